// A mailer's spool directories: durable writes through a temporary name, the exclusive flag
// files mailers use to keep off each other's nodes, durable appends to flow files, and reads
// that take nothing but a regular file of the expected name.
#include "platform/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/dos.h"
#include "platform/filechanges.h"

namespace platform {
namespace {

// An empty directory stands for the current one, so the name stays relative; a slash already at
// the end is not doubled ("out/" and "a" give "out/a").
std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

int Sync(int fd) {
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : ErrDiskWrite;
}

int WriteAll(int fd, const char* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as a plain disk error instead of
    // through FileError.
    if (n <= 0) return n < 0 ? FileError(errno, "") : ErrDiskWrite;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The temporaries of name that a copy killed before its rename left in the directory: a dot,
// the name, ".tmp", the pid of a process that is gone, and the unique tail. The copy of the
// same name that is written now takes their place, so a retried hand-over leaves no litter.
void RemoveDeadTemporaries(const std::string& directory, const std::string& name) {
  const std::string prefix = "." + name + ".tmp";
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> dead;
  while (dirent* entry = readdir(dir)) {
    const std::string found = entry->d_name;
    if (found.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t dot = found.find('.', prefix.size());
    // For the name "a.pkt", ".a.pkt.tmp1234.Ab12Cd" has a prefix of 10 characters, the dot at 14
    // and the digits "1234"; its length of 21 less 14 is 7, the dot and the six characters
    // mkostemp fills in. With no second dot the digits come out empty, which ends the test below
    // before dot is used in the subtraction. At most nine digits are taken, so the number fits a
    // pid.
    const std::string digits = found.substr(prefix.size(), dot == std::string::npos ? 0 : dot - prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
        found.size() - dot != 7)
      continue;
    const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
    // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it
    // gone: EPERM means it lives under another user, and its temporary may still be in use.
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) dead.push_back(found);
  }
  closedir(dir);
  // Deleted after the scan, so the directory does not change while it is read. A failed unlink is
  // ignored, as the new file does not depend on it.
  for (const std::string& found : dead) unlink(Join(directory, found).c_str());
}

}  // namespace

int SpoolFile(const std::string& directory, const std::string& name, const void* data,
              std::size_t count) {
  const std::string target = Join(directory, name);
  RemoveDeadTemporaries(directory, name);
  // The temporary lies in the target's own directory because rename cannot cross file systems.
  // RemoveDeadTemporaries parses this exact pattern, so the two must change together.
  std::string pattern = Join(directory, "." + name + ".tmp" + std::to_string(getpid()) + ".XXXXXX");
  // mkostemp writes the chosen name over the X characters, so it needs a writable buffer with its
  // own terminating zero.
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return FileError(errno, target);
  // mkostemp makes it 0600: the mailer, perhaps another user of the group, must read it.
  fchmod(fd, static_cast<mode_t>(NewFileMode(directory.empty() ? "." : directory)));
  int error = WriteAll(fd, static_cast<const char*>(data), count);
  // The data must be on disk before the rename; otherwise a crash could leave the final name on an
  // empty or partial file.
  if (error == 0) error = Sync(fd);
  // On Linux an interrupted close has still released the descriptor, and the data is synced by
  // then, so EINTR is no failure and close is not repeated.
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = ErrDiskWrite;
  if (error == 0 && rename(temporary.data(), target.c_str()) != 0) error = FileError(errno, target);
  if (error != 0) {
    unlink(temporary.data());
    return error;
  }
  return SyncDirectory(directory.empty() ? "." : directory);
}

int CreateFlagFile(const std::string& path, bool& taken) {
  taken = false;
  int fd;
  do {
    // O_EXCL makes the test and the creation one step, so of two processes trying at once only one
    // takes the flag.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? 0 : FileError(errno, path);
  taken = true;
  // The process id, as mailers write theirs, so that a sysop can tell whose flag it is.
  const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
  int error = WriteAll(fd, pid.data(), pid.size());
  close(fd);
  // A flag whose pid could not be written is withdrawn, so a failed call does not keep the node
  // blocked.
  if (error != 0) {
    unlink(path.c_str());
    taken = false;
  }
  return error;
}

int RemoveFlagFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return FileError(errno, path);
  // A flag that came back after a crash would keep the mailer off the node.
  return SyncDirectory(DirectoryOf(path));
}

int AppendLineDurably(const std::string& path, const std::string& line) {
  struct stat before;
  // Looked up before the open, because O_CREAT does not tell whether it made the file; the answer
  // decides on the directory sync at the end.
  const bool existed = lstat(path.c_str(), &before) == 0;
  int fd;
  do {
    // Read access is needed for the look at the last byte; O_APPEND puts the write at the end
    // wherever that is by then.
    fd = OpenCreating(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileError(errno, path);
  struct stat st;
  int error = 0;
  std::string bytes = line + "\r\n";
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = ErrAccessDenied;
  } else if (st.st_size > 0) {
    // A file ending in "abc" gets CR LF, the line and CR LF in one buffer; one ending in a line
    // feed gets just the line and its end. An empty file has no last byte to read and skips this.
    char last = '\n';
    if (pread(fd, &last, 1, st.st_size - 1) != 1) error = ErrDiskRead;
    if (last != '\n') bytes = "\r\n" + bytes;
  }
  if (error == 0) error = WriteAll(fd, bytes.data(), bytes.size());
  if (error == 0) error = Sync(fd);
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = ErrDiskWrite;
  if (error == 0 && !existed) error = SyncDirectory(DirectoryOf(path));
  return error;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) {
    // The new entry is recorded in the parent, so that is what gets synced. Trailing slashes go
    // first ("out/sub/" becomes "out/sub"), while a lone "/" is kept.
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    return SyncDirectory(DirectoryOf(parent));
  }
  struct stat st;
  // stat follows links, so a link to a directory is accepted as well; a file of that name is
  // refused.
  if (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return errno == EEXIST ? ErrAccessDenied : FileError(errno, path);
}

int ListRegularFiles(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return FileError(errno, directory);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    // An entry deleted between readdir and lstat is passed over, not reported. The names keep the
    // order readdir gives, which is not sorted.
    if (name == "." || name == ".." || lstat(Join(directory, name).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    names.push_back(name);
  }
  closedir(dir);
  return 0;
}

int FileChangedAt(const std::string& path, int64_t& nanoseconds) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return FileError(errno, path);
  // Widened before the multiplication, so the product is computed in 64 bits: 2 s and 5 ns give
  // 2000000005.
  nanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return 0;
}

int ReadSpoolFile(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? ErrAccessDenied : FileError(errno, path);
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = ErrAccessDenied;
  } else {
    // The whole limit is allocated up front, whatever the file's size, then cut to what was read.
    // A longer file is truncated without an error.
    bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
      const ssize_t n = read(fd, bytes.data() + got, limit - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = ErrDiskRead;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(error == 0 ? got : 0);
  }
  close(fd);
  return error;
}

int RemoveSpoolFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return FileError(errno, path);
  return SyncDirectory(DirectoryOf(path));
}

int MoveIntoSubdirectory(const std::string& directory, const std::string& name,
                         const std::string& subdirectory, const std::string& newName) {
  const std::string into = Join(directory, subdirectory);
  if (int error = MakeDirectory(into); error != 0) return error;
  if (rename(Join(directory, name).c_str(), Join(into, newName).c_str()) != 0)
    return FileError(errno, Join(directory, name));
  // The new name is made durable before the loss of the old one.
  if (int error = SyncDirectory(into); error != 0) return error;
  return SyncDirectory(directory.empty() ? "." : directory);
}

std::string AbsolutePath(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the directory has to exist and is resolved; the last name is added as spelled, even if it
  // is missing or a link.
  char* real = realpath(directory.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string absolute = Join(real, name);
  free(real);
  return absolute;
}

}  // namespace platform
