// The door's working directory: the door directory whose files every command reads and writes
// by their plain names. A run that names its configuration file by a path elsewhere (the
// nightly event from cron) moves there first.
#include <sys/stat.h>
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

std::string CurrentDirectory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

int MakeDirectory(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ErrAccessDenied;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno == ENOENT || errno == ENOTDIR) return ErrPathNotFound;
  return ErrAccessDenied;
}

}  // namespace platform
