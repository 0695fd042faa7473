// The door directory's lock: an open-file-description lock on "Lexicade.Lck" and a lock on
// the directory itself, taken with a bounded blocking wait. The grouping of changes lives in
// filechanges.cpp.
#include "platform/doorfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos.h"
#include "platform/filechanges.h"
#include "platform/line.h"
#include "platform/localconsole.h"
#include "platform/recordlock.h"

namespace platform {

bool RequestRecordLock(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
  if (errno != EINVAL) return false;
#endif
  return fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock) == 0;
}

int UncommittedGroupsDropped = 0;

namespace {

void (*BeforeCommit)() = nullptr;
int LockFd = -1;
int DirectoryFd = -1;
bool Exclusive = false;

uint64_t MonotonicMicroseconds() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

void TimerTick(int) {}

// A lock file the door may not open (another user's, a read-only directory) or that is no
// plain file of the door's (a link, a FIFO planted in its place) is no busy door: waiting
// would never end, so it is the run-time error of a file that cannot be opened.
int OpenLockFile(const std::string& path) {
  int fd = OpenCreating(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if (error == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      NoteFileRefusal(path + " is a symbolic link, not the door's own file");
    RunError(error == ENOENT || error == ENOTDIR ? ErrPathNotFound : ErrAccessDenied);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    NoteFileRefusal(path + " is not a regular file");
    RunError(ErrAccessDenied);
  }
  return fd;
}

// The lock on the door directory itself, taken after the lock file's: a door that deletes
// or replaces "Lexicade.Lck" can hand the next door a new lock file, never the directory.
// False where the file system has no such lock (the lock file's then stands alone).
bool RequestDirectoryLock(int fd, short type, bool wait) {
  const int how = (type == F_WRLCK ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  return flock(fd, how) == 0;
}

using LockRequest = bool (*)(int fd, short type, bool wait);

// Waits for the lock at most the given time. The kernel grants it the moment the other door
// lets go; a repeating timer breaks into the wait so that it can give up in time (a tick
// that comes just before the wait begins only costs the next tick).
bool WaitForLock(LockRequest request, int fd, short type, unsigned milliseconds) {
  if (request(fd, type, false)) return true;
  if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
  // What the caller and the sysop were told (a word that the door waits) goes out first.
  FlushLines();
  FlushConsole();
  struct sigaction tick {}, previous {};
  tick.sa_handler = TimerTick;
  sigemptyset(&tick.sa_mask);
  tick.sa_flags = 0;  // no restart: the tick must end the wait
  sigaction(SIGALRM, &tick, &previous);
  itimerval every {}, before {};
  every.it_interval.tv_usec = 50000;
  every.it_value.tv_usec = 50000;
  setitimer(ITIMER_REAL, &every, &before);
  const uint64_t start = MonotonicMicroseconds();
  bool got = false;
  for (;;) {
    if (request(fd, type, true)) {
      got = true;
      break;
    }
    if (errno != EINTR || MonotonicMicroseconds() - start >= uint64_t{milliseconds} * 1000) break;
  }
  const int why = errno;
  setitimer(ITIMER_REAL, &before, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  errno = why;
  return got;
}

// Closing the descriptions releases their locks.
void ReleaseLock() {
  if (DirectoryFd >= 0) close(DirectoryFd);
  DirectoryFd = -1;
  close(LockFd);
  LockFd = -1;
}

}  // namespace

namespace {

// The lock of this kind, waited for a bounded time; an exclusive one first completes what a
// dead door left and begins a group.
bool TakeLock(DoorLock kind, unsigned milliseconds) {
  const short type = kind == DoorLock::Exclusive ? F_WRLCK : F_RDLCK;
  const uint64_t start = MonotonicMicroseconds();
  int fd = -1;
  int directoryFd = -1;
  auto left = [start, milliseconds] {
    const uint64_t spent = (MonotonicMicroseconds() - start) / 1000;
    return spent >= milliseconds ? 0u : milliseconds - static_cast<unsigned>(spent);
  };
  for (;;) {
    const std::string path = ResolvePath(DoorLockFileName);
    fd = OpenLockFile(path);
    if (!WaitForLock(RequestRecordLock, fd, type, left())) {
      close(fd);
      return false;
    }
    directoryFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0 && !WaitForLock(RequestDirectoryLock, directoryFd, type, left())) {
      // No such lock here (EBADF, ENOLCK on some network file systems): the file's alone.
      const bool unsupported = errno != EINTR && errno != EWOULDBLOCK && errno != EAGAIN;
      close(directoryFd);
      directoryFd = -1;
      if (!unsupported) {
        close(fd);
        return false;
      }
    }
    // The lock holds only while the file locked is the one at the name: one deleted or
    // replaced since it was opened is locked by nobody who opens the name now.
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && lstat(path.c_str(), &named) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
      break;
    if (directoryFd >= 0) close(directoryFd);
    close(fd);
    if (left() == 0) return false;
  }
  LockFd = fd;
  DirectoryFd = directoryFd;
  Exclusive = kind == DoorLock::Exclusive;
  if (Exclusive) {
    // What a dead door left that cannot be completed stops this door before it reads or
    // writes anything; the lock goes first.
    if (int error = RecoverFileChanges(); error != 0) {
      ReleaseLock();
      Exclusive = false;
      RunError(error);
    }
    BeginFileChanges();
  }
  return true;
}

}  // namespace

bool LockDoorFiles(DoorLock kind) { return LockDoorFilesWithin(kind, DoorLockWaitMilliseconds); }

bool LockDoorFilesWithin(DoorLock kind, unsigned milliseconds) {
  if (LockFd >= 0) UnlockDoorFiles();
  if (kind == DoorLock::Exclusive) return TakeLock(kind, milliseconds);
  // A reader must not see the half-applied changes of a door that died. Only under the lock is
  // a journal surely a dead door's (a live one writes and removes its journal under the
  // exclusive lock); it is completed (and stray temporaries removed) under the exclusive lock,
  // and then looked for again, since another door may have died meanwhile.
  bool first = true;
  for (;;) {
    if (!TakeLock(DoorLock::Shared, milliseconds)) return false;
    if (!(first ? FileChangesLeftBehind() : JournalLeftBehind())) return true;
    first = false;
    UnlockDoorFiles();
    if (!TakeLock(DoorLock::Exclusive, milliseconds)) return false;
    UnlockDoorFiles();
  }
}


int CommitDoorFileChanges() {
  if (LockFd < 0 || !Exclusive) return 0;
  if (BeforeCommit != nullptr && FileChangesPending()) BeforeCommit();
  return CommitFileChanges();
}

void UnlockDoorFiles() {
  if (LockFd < 0) return;
  if (Exclusive && FileChangesPending()) ++UncommittedGroupsDropped;
  DiscardFileChanges();
  ReleaseLock();
  Exclusive = false;
}

bool DoorFilesLocked() { return LockFd >= 0; }

void SetBeforeCommit(void (*hook)()) { BeforeCommit = hook; }

}  // namespace platform
