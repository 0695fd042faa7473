// The door directory's lock: an open-file-description lock on "Lexicade.Lck", taken with a
// bounded blocking wait. The grouping of changes lives in filechanges.cpp.
#include "platform/doorfiles.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/dos.h"
#include "platform/filechanges.h"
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

namespace {

int LockFd = -1;
bool Exclusive = false;

uint64_t MonotonicMicroseconds() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

void TimerTick(int) {}

// Waits for the lock at most the given time. The kernel grants it the moment the other door
// lets go; a repeating timer breaks into the wait so that it can give up in time (a tick
// that comes just before the wait begins only costs the next tick).
bool WaitForLock(int fd, short type, unsigned milliseconds) {
  if (RequestRecordLock(fd, type, false)) return true;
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
    if (RequestRecordLock(fd, type, true)) {
      got = true;
      break;
    }
    if (errno != EINTR || MonotonicMicroseconds() - start >= uint64_t{milliseconds} * 1000) break;
  }
  setitimer(ITIMER_REAL, &before, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  return got;
}

}  // namespace

namespace {

// The lock of this kind, waited for a bounded time; an exclusive one first completes what a
// dead door left and begins a group.
bool TakeLock(DoorLock kind) {
  std::string path = ResolvePath(DoorLockFileName);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // A lock file the door may not open (another user's, a read-only directory) is no busy
  // door: waiting would never end, so it is the run-time error of a file that cannot be opened.
  if (fd < 0) RunError(errno == ENOENT || errno == ENOTDIR ? ErrPathNotFound : ErrAccessDenied);
  const short type = kind == DoorLock::Exclusive ? F_WRLCK : F_RDLCK;
  if (!WaitForLock(fd, type, DoorLockWaitMilliseconds)) {
    close(fd);
    return false;
  }
  LockFd = fd;
  Exclusive = kind == DoorLock::Exclusive;
  if (Exclusive) {
    // What a dead door left that cannot be completed stops this door before it reads or
    // writes anything; the lock goes first.
    if (int error = RecoverFileChanges(); error != 0) {
      close(LockFd);
      LockFd = -1;
      Exclusive = false;
      RunError(error);
    }
    BeginFileChanges();
  }
  return true;
}

}  // namespace

bool LockDoorFiles(DoorLock kind) {
  if (LockFd >= 0) UnlockDoorFiles();
  if (kind == DoorLock::Exclusive) return TakeLock(kind);
  // A reader must not see the half-applied changes of a door that died. Only under the lock is
  // a journal surely a dead door's (a live one writes and removes its journal under the
  // exclusive lock); it is completed (and stray temporaries removed) under the exclusive lock,
  // and then looked for again, since another door may have died meanwhile.
  bool first = true;
  for (;;) {
    if (!TakeLock(DoorLock::Shared)) return false;
    if (!(first ? FileChangesLeftBehind() : JournalLeftBehind())) return true;
    first = false;
    UnlockDoorFiles();
    if (!TakeLock(DoorLock::Exclusive)) return false;
    UnlockDoorFiles();
  }
}

void UnlockDoorFiles() {
  if (LockFd < 0) return;
  if (Exclusive) {
    if (int error = CommitFileChanges(); error != 0) {
      close(LockFd);
      LockFd = -1;
      Exclusive = false;
      RunError(error);
    }
  }
  DiscardFileChanges();
  close(LockFd);  // closing the description releases its lock
  LockFd = -1;
  Exclusive = false;
}

bool DoorFilesLocked() { return LockFd >= 0; }

}  // namespace platform
