// The door directory's lock: an open-file-description lock on "Lexicade.Lck", taken with a
// bounded wait. The grouping of changes lives in files.cpp beside the files it gathers.
#include "platform/doorfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/dos.h"

namespace platform {
namespace {

int LockFd = -1;
bool Exclusive = false;

uint64_t MonotonicMicroseconds() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

bool TryLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  if (errno != EINVAL) return false;
#endif
  return fcntl(fd, F_SETLK, &lock) == 0;
}

}  // namespace

bool LockDoorFiles(DoorLock kind) {
  if (LockFd >= 0) UnlockDoorFiles();
  std::string path = ResolvePath(DoorLockFileName);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const short type = kind == DoorLock::Exclusive ? F_WRLCK : F_RDLCK;
  // A save holds the lock for milliseconds: the first retries come soon, later ones less often.
  const uint64_t start = MonotonicMicroseconds();
  for (useconds_t pause = 500;; pause = pause < 16000 ? pause * 2 : pause) {
    if (TryLock(fd, type)) break;
    if (MonotonicMicroseconds() - start >= uint64_t{DoorLockWaitMilliseconds} * 1000) {
      close(fd);
      return false;
    }
    usleep(pause);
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

// Until the journal is built, changes are applied as they are made.
void BeginFileChanges() {}
int CommitFileChanges() { return 0; }
void DiscardFileChanges() {}
bool FileChangesPending() { return false; }
void RecoverFileChanges() {}

}  // namespace platform
