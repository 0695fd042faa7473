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

bool LockDoorFiles(DoorLock kind) { return LockDoorFilesWithin(kind, DoorLockWaitMilliseconds); }

bool LockDoorFilesWithin(DoorLock kind, unsigned milliseconds) {
  if (LockFd >= 0) UnlockDoorFiles();
  // A reader must not see the half-applied changes of a door that died: the journal it left
  // is completed first (and its temporaries removed), under the exclusive lock that needs.
  if (kind == DoorLock::Shared && FileChangesLeftBehind()) {
    if (!LockDoorFilesWithin(DoorLock::Exclusive, milliseconds)) return false;
    UnlockDoorFiles();
  }
  std::string path = ResolvePath(DoorLockFileName);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // A lock file the door may not open (another user's, a read-only directory) is no busy
  // door: waiting would never end, so it is the run-time error of a file that cannot be opened.
  if (fd < 0) RunError(errno == ENOENT || errno == ENOTDIR ? ErrPathNotFound : ErrAccessDenied);
  const short type = kind == DoorLock::Exclusive ? F_WRLCK : F_RDLCK;
  if (!WaitForLock(fd, type, milliseconds)) {
    close(fd);
    return false;
  }
  LockFd = fd;
  Exclusive = kind == DoorLock::Exclusive;
  if (Exclusive) {
    RecoverFileChanges();
    BeginFileChanges();
  }
  return true;
}

void UnlockDoorFiles() {
  if (LockFd < 0) return;
  if (Exclusive && FileChangesPending()) {
    if (int error = CommitFileChanges(); error != 0) {
      close(LockFd);
      LockFd = -1;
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
