// One line appended to a log file with a single write() on an O_APPEND descriptor.
#include "platform/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace platform {

int AppendLogLine(const std::string& path, const std::string& bytes) {
  std::string resolved = ResolvePath(path);
  // O_NONBLOCK: a FIFO put in the log's place with nobody reading it fails rather than hangs.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = open(resolved.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ErrPathNotFound : ErrAccessDenied;
  ssize_t n;
  do {
    n = write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  int result = n == static_cast<ssize_t>(bytes.size()) ? 0 : ErrDiskWrite;
  if (close(fd) != 0 && result == 0) result = ErrDiskWrite;
  return result;
}

}  // namespace platform
