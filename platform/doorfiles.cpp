// The door directory's lock: an open-file-description lock on "Lexicade.Lck", taken with a
// bounded wait. The grouping of changes lives in filechanges.cpp.
#include "platform/doorfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/filechanges.h"

namespace platform {
namespace {

int LockFd = -1;
bool Exclusive = false;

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
  // A reader must not see the half-applied changes of a door that died: the journal it left
  // is completed first (and its temporaries removed), under the exclusive lock that needs.
  if (kind == DoorLock::Shared && FileChangesLeftBehind()) {
    if (!LockDoorFiles(DoorLock::Exclusive)) return false;
    UnlockDoorFiles();
  }
  std::string path = ResolvePath(DoorLockFileName);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const short type = kind == DoorLock::Exclusive ? F_WRLCK : F_RDLCK;
  for (unsigned waited = 0;; waited += 20) {
    if (TryLock(fd, type)) break;
    if (waited >= DoorLockWaitMilliseconds) {
      close(fd);
      return false;
    }
    usleep(20000);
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
