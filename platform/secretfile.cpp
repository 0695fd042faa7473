// Reading a secret's file: one open that follows no link and waits on no FIFO, then every
// check on that same descriptor, so the file checked is the file read.
#include "platform/secretfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"

namespace platform {

bool ReadSecretFile(const std::string& path, std::size_t minBytes, std::size_t maxBytes,
                    std::string& secret, std::string& why) {
  secret.clear();
  why.clear();
  const std::string resolved = ResolvePath(path);
  int fd;
  do {
    fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    struct stat link;
    if (errno == ELOOP && lstat(resolved.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      why = "is a symbolic link, not the file itself";
    else if (errno == ENOENT || errno == ENOTDIR)
      why = "does not exist";
    else
      why = "cannot be opened";
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = "cannot be examined";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_uid != geteuid()) {
    why = "is not owned by the user the door runs as";
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    why = "may be read or changed by others: chmod 600 " + resolved;
  } else if (static_cast<std::size_t>(st.st_size) < minBytes) {
    why = "holds fewer than " + std::to_string(minBytes) + " bytes";
  } else if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    why = "holds more than " + std::to_string(maxBytes) + " bytes";
  } else {
    // One byte more than may be held, so a file that grew since fstat is still refused.
    secret.resize(maxBytes + 1);
    std::size_t got = 0;
    while (got < secret.size()) {
      const ssize_t n = read(fd, secret.data() + got, secret.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) why = "cannot be read";
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    secret.resize(got);
    if (why.empty() && (got < minBytes || got > maxBytes))
      why = "changed its size while it was read";
  }
  close(fd);
  if (!why.empty()) {
    // The bytes of a refused file are no more kept than shown.
    secret.assign(secret.size(), '\0');
    secret.clear();
    return false;
  }
  return true;
}

}  // namespace platform
