// One line appended to a log file with a single write() on an O_APPEND descriptor; an entry
// of a log with a header, under a record lock on the log itself.
#include "platform/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"
#include "platform/filechanges.h"
#include "platform/recordlock.h"

namespace platform {

namespace {

// -1 with errno set when the log cannot be opened.
int OpenLog(const std::string& path) {
  std::string resolved = ResolvePath(path);
  // O_NONBLOCK: a FIFO put in the log's place with nobody reading it fails rather than hangs.
  // O_NOFOLLOW: a symbolic link planted in its place is refused, never appended through.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  return OpenCreating(resolved, flags);
}

int OpenError() { return errno == ENOENT || errno == ENOTDIR ? ErrPathNotFound : ErrAccessDenied; }

// One write. Where the disk took only part of it, the rest follows only on a locked log
// (whole): on an unlocked one another door's line may already stand right after the part.
int WriteAll(int fd, const std::string& bytes, bool whole) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrDiskWrite;
    done += static_cast<std::size_t>(n);
    if (!whole && done < bytes.size()) return ErrDiskWrite;
  }
  return 0;
}

int CloseLog(int fd, int result) {
  if (close(fd) != 0 && result == 0) result = ErrDiskWrite;
  return result;
}

// The whole log for writing, waiting while another door writes its entry (a moment: the lock
// is never held for more than one write). A log the lock cannot be had on (a FIFO) goes
// unlocked.
void LockLog(int fd) {
  while (!RequestRecordLock(fd, F_WRLCK, true) && errno == EINTR) {
  }
}

}  // namespace

int AppendLogLine(const std::string& path, const std::string& bytes) {
  int fd = OpenLog(path);
  if (fd < 0) return OpenError();
  return CloseLog(fd, WriteAll(fd, bytes, false));
}

int AppendLogEntry(const std::string& path, const std::string& header, const std::string& bytes) {
  int fd = OpenLog(path);
  if (fd < 0) return OpenError();
  LockLog(fd);
  struct stat st;
  const bool empty = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  // Closing the descriptor lets the lock go.
  return CloseLog(fd, WriteAll(fd, empty ? header + bytes : bytes, true));
}

namespace {

// The last line of the text that begins with subject, its line end dropped; empty when none.
std::string LastLineAbout(const std::string& text, const std::string& subject) {
  std::string last;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, subject.size(), subject) == 0) last = line;
    at = end + 1;
  }
  return last;
}

}  // namespace

int AppendLogEntryOnce(const std::string& path, const std::string& header,
                       const std::string& subject, const std::string& bytes) {
  int fd = OpenLog(path);
  if (fd < 0) return OpenError();
  LockLog(fd);
  // Only a log that is a file is read back; anything else (a FIFO) takes the entry as it is.
  struct stat st;
  const bool file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string text;
  if (file && ReadWholeFile(path, text) != 0) text.clear();
  std::string entry = bytes;
  while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
  if (file && LastLineAbout(text, subject) == entry) return CloseLog(fd, 0);
  return CloseLog(fd, WriteAll(fd, file && text.empty() ? header + bytes : bytes, true));
}

}  // namespace platform
