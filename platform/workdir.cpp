// The door's working directory: the door directory whose files every command reads and writes
// by their plain names. A run that names its configuration file by a path elsewhere (the
// nightly event from cron) moves there first.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"

namespace platform {

int ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return 0;
  if (errno == ENOENT || errno == ENOTDIR) return ErrPathNotFound;
  return ErrAccessDenied;
}

}  // namespace platform
