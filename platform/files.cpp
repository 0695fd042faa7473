// Files as DOS gave them to the door: names found whatever their letter case, backslashes as
// separators, and errors as DOS error numbers. Reads open nothing but regular files, without
// ever waiting on a FIFO, and read no further than a limit. Whole-file rewrites go through a
// temporary file in the same directory that is renamed over the old one; inside a group of
// changes (filechanges.cpp) rewrites and deletions are gathered, and reads see what was
// gathered.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/filechanges.h"

namespace platform {
namespace {

std::string Refusal;  // why the last file refused was refused; empty after any other failure

int Refuse(const std::string& path, const std::string& why) {
  Refusal = path + " " + why;
  return ErrAccessDenied;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The entry of the directory whose name matches ignoring case; the first in name order, so
// the choice does not depend on the order the file system lists them in.
bool FindIgnoringCase(const std::string& directory, const std::string& name, std::string& found) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    if (!SameIgnoringCase(name, entry->d_name)) continue;
    if (!any || found > entry->d_name) found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

int OpenError(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      // A missing directory on the way is "path not found", a missing file "file not found".
      std::string::size_type slash = path.rfind('/');
      if (slash != std::string::npos && slash > 0 && !Exists(path.substr(0, slash)))
        return ErrPathNotFound;
      return ErrFileNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
      return ErrPathNotFound;
    case ENOSPC:
    case EDQUOT:
      return ErrDiskWrite;
    default:
      return ErrAccessDenied;
  }
}

// A file the door has gathered in a group of changes, opened for reading: its contents as the
// group has them, in an anonymous memory file so every read call works on it as on disk.
int OpenGathered(DosFile& f, const GatheredFile& gathered, const std::string& resolved) {
  if (gathered.Deleted) return ErrFileNotFound;
  int fd = memfd_create("lexicade-gathered", MFD_CLOEXEC);
  if (fd < 0) return ErrAccessDenied;
  DosFile memory;
  memory.Handle = fd;
  if (WriteFile(memory, gathered.Contents.data(), gathered.Contents.size()) != 0 ||
      lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return ErrDiskRead;
  }
  f.Handle = fd;
  f.Path = resolved;
  return 0;
}

// Where a whole-file rewrite of path lands: the name itself. A symbolic link there is replaced
// by the new file, never followed: anyone who may write the door's directories could plant
// one pointing at a file of the door's user elsewhere. A file that may not be written stays
// as it is, as it would when rewritten in place: the rename alone would replace it whatever
// its permissions.
int SaveTarget(const std::string& resolved, std::string& target) {
  target = resolved;
  if (target.empty() || target.back() == '/') return ErrPathNotFound;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return ErrAccessDenied;
  return 0;
}

// What a rewrite that is gathered now would meet when committed: the same errors, told at once.
int CheckSaveTarget(const std::string& target) {
  struct stat st;
  const std::string directory = DirectoryOf(target);
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ErrPathNotFound;
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ErrAccessDenied;
  if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ErrAccessDenied;
  return 0;
}

}  // namespace

int FileError(int error, const std::string& path) {
  // EFBIG: past the file-size limit (ulimit -f), a write error like a full disk; an I/O
  // error on a rename is the disk refusing a write, as a full one does.
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO
             ? ErrDiskWrite
             : OpenError(error, path);
}

std::string FileRefusal() { return Refusal; }

void NoteFileRefusal(const std::string& why) { Refusal = why; }

int OpenForReading(const std::string& resolved, bool ownFile, int& fd) {
  // O_NONBLOCK: a FIFO in the file's place would hold open() until someone writes to it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (ownFile ? O_NOFOLLOW : 0);
  do {
    fd = open(resolved.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    struct stat link;
    if (ownFile && errno == ELOOP && lstat(resolved.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return Refuse(resolved, "is a symbolic link, not the door's own file");
    return OpenError(errno, resolved);
  }
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = ErrAccessDenied;
  } else if (S_ISDIR(st.st_mode)) {
    error = ErrAccessDenied;  // as DOS answers a directory opened as a file
  } else if (!S_ISREG(st.st_mode)) {
    error = Refuse(resolved, "is not a regular file");
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = ErrAccessDenied;
  }
  if (error != 0) {
    close(fd);
    fd = -1;
  }
  return error;
}

unsigned NewFileMode(const std::string& directory) {
  const mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0666 & ~mask;
  // The nodes' doors may run as several users of one group: in a directory that group may
  // write to, a file one door makes must stay writable to the others whatever its umask.
  struct stat st;
  if (stat(directory.c_str(), &st) == 0 && (st.st_mode & S_IWGRP) != 0)
    mode |= S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
  return mode;
}

int OpenCreating(const std::string& path, int flags) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd;
    do {
      fd = open(path.c_str(), flags & ~O_CREAT);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT) return fd;
    const mode_t mode = NewFileMode(DirectoryOf(path));
    do {
      fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      // open() took the umask off the mode.
      fchmod(fd, mode);
      return fd;
    }
    if (errno != EEXIST) return fd;  // another door made it meanwhile: open that one
  }
  errno = EAGAIN;
  return -1;
}

std::string ResolvePath(const std::string& path) {
  std::string spelled = path;
  for (char& c : spelled)
    if (c == '\\') c = '/';
  std::string resolved;
  bool missing = false;  // once a directory is missing, the rest stays as spelled
  std::string::size_type start = 0;
  if (!spelled.empty() && spelled[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= spelled.size()) {
    std::string::size_type end = spelled.find('/', start);
    if (end == std::string::npos) end = spelled.size();
    std::string component = spelled.substr(start, end - start);
    bool last = end == spelled.size();
    if (!component.empty()) {
      std::string candidate = resolved + component;
      if (!missing && component != "." && component != ".." && !Exists(candidate)) {
        std::string found;
        if (FindIgnoringCase(resolved, component, found)) {
          candidate = resolved + found;
        } else {
          missing = true;
        }
      }
      resolved = candidate;
      if (!last) resolved += '/';
    } else if (!last && !resolved.empty() && resolved.back() != '/') {
      resolved += '/';
    }
    start = end + 1;
  }
  return resolved;
}

int OpenFile(DosFile& f, const std::string& path, OpenMode mode) {
  if (f.Handle >= 0) CloseFile(f);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read:
    case OpenMode::ReadOwn: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  Refusal.clear();
  std::string resolved = ResolvePath(path);
  if (mode == OpenMode::Read || mode == OpenMode::ReadOwn) {
    if (const GatheredFile* gathered = FindGatheredFile(resolved))
      return OpenGathered(f, *gathered, resolved);
    int fd = -1;
    if (int error = OpenForReading(resolved, mode == OpenMode::ReadOwn, fd); error != 0) return error;
    f.Handle = fd;
    f.Path = resolved;
    return 0;
  }
  int fd;
  do {
    fd = open(resolved.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenError(errno, resolved);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return ErrAccessDenied;
  }
  f.Handle = fd;
  f.Path = resolved;
  return 0;
}

int ReadFile(DosFile& f, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (f.Handle < 0) return ErrFileNotOpen;
  auto* p = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = read(f.Handle, p + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrDiskRead;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadFileAt(DosFile& f, long position, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (f.Handle < 0) return ErrFileNotOpen;
  if (position < 0) return ErrDiskRead;
  auto* p = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = pread(f.Handle, p + got, count - got, static_cast<off_t>(position) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrDiskRead;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteFile(DosFile& f, const void* data, std::size_t count) {
  if (f.Handle < 0) return ErrFileNotOpen;
  auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = write(f.Handle, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrDiskWrite;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int SeekFile(DosFile& f, long position) {
  if (f.Handle < 0) return ErrFileNotOpen;
  if (position < 0 || lseek(f.Handle, position, SEEK_SET) < 0) return ErrDiskRead;
  return 0;
}

long FilePosition(const DosFile& f) {
  if (f.Handle < 0) return -1;
  return static_cast<long>(lseek(f.Handle, 0, SEEK_CUR));
}

long FileSize(const DosFile& f) {
  struct stat st;
  if (f.Handle < 0 || fstat(f.Handle, &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

int CloseFile(DosFile& f) {
  if (f.Handle < 0) return ErrFileNotOpen;
  int result = close(f.Handle);
  f.Handle = -1;
  // A close that fails reports a write the disk did not take.
  return result == 0 || errno == EINTR ? 0 : ErrDiskWrite;
}

bool IsDevice(const DosFile& f) {
  struct stat st;
  return f.Handle >= 0 && fstat(f.Handle, &st) == 0 && S_ISCHR(st.st_mode);
}

bool FileExists(const std::string& path) {
  const std::string resolved = ResolvePath(path);
  if (const GatheredFile* gathered = FindGatheredFile(resolved)) return !gathered->Deleted;
  struct stat st;
  return stat(resolved.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int DeleteFile(const std::string& path) {
  std::string resolved = ResolvePath(path);
  if (GatheringFileChanges()) {
    const GatheredFile* gathered = FindGatheredFile(resolved);
    struct stat st;
    if (gathered != nullptr ? gathered->Deleted : lstat(resolved.c_str(), &st) != 0)
      return OpenError(ENOENT, resolved);
    if (gathered == nullptr && S_ISDIR(st.st_mode)) return ErrAccessDenied;
    if (faccessat(AT_FDCWD, DirectoryOf(resolved).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
      return ErrAccessDenied;
    GatherDelete(resolved);
    return 0;
  }
  if (unlink(resolved.c_str()) == 0) return 0;
  return errno == EISDIR ? ErrAccessDenied : OpenError(errno, resolved);
}

namespace {

int TooLong(const std::string& path, std::size_t limit, std::string& contents) {
  contents.clear();
  Refusal = ResolvePath(path) + " is longer than the " + std::to_string(limit) +
            " bytes it may hold";
  return ErrDiskRead;
}

// At most limit + 1 bytes, so that a file longer than limit is told from one that fits.
int ReadAtMost(const std::string& path, OpenMode mode, std::string& contents, std::size_t limit) {
  contents.clear();
  DosFile f;
  int error = OpenFile(f, path, mode);
  if (error != 0) return error;
  char buffer[65536];
  while (contents.size() <= limit) {
    std::size_t got = 0;
    const std::size_t want = std::min(sizeof buffer, limit + 1 - contents.size());
    error = ReadFile(f, buffer, want, got);
    if (error != 0) break;
    contents.append(buffer, got);
    if (got < want) break;
  }
  CloseFile(f);
  if (error != 0) contents.clear();
  return error;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& contents, std::size_t limit) {
  int error = ReadAtMost(path, OpenMode::Read, contents, limit);
  if (error == 0 && contents.size() > limit) error = TooLong(path, limit, contents);
  return error;
}

int ReadRecordFile(const std::string& path, std::string& contents, std::size_t count) {
  int error = ReadAtMost(path, OpenMode::ReadOwn, contents, count);
  if (contents.size() > count) contents.resize(count);
  return error;
}

int SaveFileAtomic(const std::string& path, const void* data, std::size_t count) {
  const std::string resolved = ResolvePath(path);
  std::string target;
  if (int error = SaveTarget(resolved, target); error != 0) return error;
  if (GatheringFileChanges()) {
    if (int error = CheckSaveTarget(target); error != 0) return error;
    GatherSave(resolved, target, data, count);
    return 0;
  }
  std::string temporary;
  if (int error = WriteTemporaryFile(target, data, count, temporary); error != 0) return error;
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = FileError(errno, target);
    unlink(temporary.c_str());
    return error;
  }
  return SyncDirectory(DirectoryOf(target));  // makes the rename itself durable
}

int AppendFileAtomic(const std::string& path, const void* data, std::size_t count) {
  // The door's own file: what a link in its place points at is neither read nor written.
  std::string contents;
  int error = ReadAtMost(path, OpenMode::ReadOwn, contents, WholeFileLimit);
  if (error == 0 && contents.size() > WholeFileLimit) error = TooLong(path, WholeFileLimit, contents);
  if (error != 0 && error != ErrFileNotFound) return error;
  contents.append(static_cast<const char*>(data), count);
  return SaveFileAtomic(path, contents.data(), contents.size());
}

}  // namespace platform
