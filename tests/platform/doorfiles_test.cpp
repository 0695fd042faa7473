// The lock on the door directory as other doors see it: an exclusive lock keeps every other
// door out, a shared one only writers, and unlocking lets the next door in at once. The other
// door is another open description of the lock file, as another process would hold.
#include "platform/doorfiles.h"
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/testing.h"
#include "tests/support/files.h"

namespace {

class DoorLockTest : public support::ScratchDirectoryTest {
 protected:
  void TearDown() override {
    if (other_ >= 0) close(other_);
    platform::UnlockDoorFiles();
    ScratchDirectoryTest::TearDown();
  }

  // Whether another door could take a lock of this type now, without waiting.
  bool OtherDoorGets(short type) {
    if (other_ < 0) other_ = open(platform::DoorLockFileName, O_RDWR | O_CREAT, 0666);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fcntl(other_, F_OFD_SETLK, &lock) != 0) return false;
    lock.l_type = F_UNLCK;
    fcntl(other_, F_OFD_SETLK, &lock);
    return true;
  }

  int other_ = -1;
};

TEST_F(DoorLockTest, WhatAnotherDoorMayTakeBesideThisDoorsLock) {
  struct Case { const char* what; platform::DoorLock kind; bool readers, writers; };
  for (Case c : {Case{"shared", platform::DoorLock::Shared, true, false},
                 {"exclusive", platform::DoorLock::Exclusive, false, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::LockDoorFiles(c.kind));
    EXPECT_TRUE(platform::DoorFilesLocked());
    EXPECT_EQ(OtherDoorGets(F_RDLCK), c.readers);
    EXPECT_EQ(OtherDoorGets(F_WRLCK), c.writers);
    platform::UnlockDoorFiles();
    EXPECT_FALSE(platform::DoorFilesLocked());
    EXPECT_TRUE(OtherDoorGets(F_WRLCK));
  }
}

// A lock file that cannot be opened for writing (here a directory in its place, which keeps
// even root out) is reported, never taken for another door holding the lock.
TEST_F(DoorLockTest, ALockFileThatCannotBeOpenedIsARunTimeError) {
  ASSERT_EQ(mkdir(platform::DoorLockFileName, 0755), 0);
  for (platform::DoorLock kind : {platform::DoorLock::Shared, platform::DoorLock::Exclusive}) {
    try {
      platform::LockDoorFiles(kind);
      ADD_FAILURE() << "the lock was taken";
    } catch (const platform::testing::HaltException& halt) {
      EXPECT_EQ(halt.Code, platform::ErrAccessDenied);
      EXPECT_NE(halt.ErrorAddress, 0u);
    }
    EXPECT_FALSE(platform::DoorFilesLocked());
  }
}

TEST_F(DoorLockTest, ASharedLockIsHadWhileAnotherDoorReads) {
  other_ = open(platform::DoorLockFileName, O_RDWR | O_CREAT, 0666);
  ASSERT_GE(other_, 0);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other_, F_OFD_SETLK, &lock), 0);
  EXPECT_TRUE(platform::LockDoorFiles(platform::DoorLock::Shared));
  // Taking the lock again, of another kind, lets the first go rather than holding two.
  platform::UnlockDoorFiles();
  lock.l_type = F_UNLCK;
  fcntl(other_, F_OFD_SETLK, &lock);
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Shared));
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  EXPECT_FALSE(OtherDoorGets(F_RDLCK));
}

}  // namespace

namespace {

bool lockedDuringChain = true;
bool otherDoorInDuringChain = false;

void RecordTheLockAtExit() {
  lockedDuringChain = platform::DoorFilesLocked();
  int other = open(platform::DoorLockFileName, O_RDWR);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  otherDoorInDuringChain = other >= 0 && fcntl(other, F_OFD_SETLK, &lock) == 0;
  if (other >= 0) close(other);
}

// A run-time error met while the door holds the lock (a damaged file read under it) ends the
// program through the end handlers, which write to the caller's line and the console and may
// wait on them: the other lines get the files back before any of that, and nothing gathered
// under the lock is saved.
TEST_F(DoorLockTest, ARunTimeErrorUnderTheLockLetsItGoBeforeTheEndHandlers) {
  for (platform::DoorLock kind : {platform::DoorLock::Shared, platform::DoorLock::Exclusive}) {
    lockedDuringChain = true;
    otherDoorInDuringChain = false;
    ASSERT_TRUE(platform::LockDoorFiles(kind));
    if (kind == platform::DoorLock::Exclusive) {
      ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "half", 4), 0);
    }
    platform::ExitProc = RecordTheLockAtExit;
    EXPECT_THROW(platform::RunError(platform::ErrDiskRead), platform::testing::HaltException);
    EXPECT_FALSE(lockedDuringChain);
    EXPECT_TRUE(otherDoorInDuringChain);
    EXPECT_FALSE(platform::DoorFilesLocked());
    EXPECT_FALSE(platform::FileExists("GameFil.1"));
  }
}

}  // namespace

namespace {

// Another door, in a process of its own, holding the exclusive lock until told to let go.
class OtherDoor {
 public:
  OtherDoor() {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      char byte = platform::LockDoorFiles(platform::DoorLock::Exclusive) ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char byte = 0;
    holds_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
  }
  ~OtherDoor() { LetGo(); }
  bool Holds() const { return holds_; }
  void LetGo() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holds_ = false;
};

// Whoever may write the door directory may delete the lock file, or rename another over it,
// while a door holds the lock: the next door still waits for the first, and gets the lock
// the moment it lets go.
TEST_F(DoorLockTest, ALockFileDeletedOrReplacedWhileHeldStillKeepsTheNextDoorOut) {
  struct Case { const char* what; void (*change)(); };
  for (Case c : {Case{"deleted", [] { unlink(platform::DoorLockFileName); }},
                 {"replaced", [] {
                    support::WriteBytes("new.lck", "");
                    rename("new.lck", platform::DoorLockFileName);
                  }}}) {
    SCOPED_TRACE(c.what);
    OtherDoor other;
    ASSERT_TRUE(other.Holds());
    c.change();
    EXPECT_FALSE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
    other.LetGo();
    EXPECT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
    platform::UnlockDoorFiles();
  }
}

// Something planted where the lock file belongs is refused with a run-time error that says
// what it is, rather than followed or waited on.
TEST_F(DoorLockTest, ALockFileThatIsNoPlainFileIsARunTimeError) {
  support::WriteBytes("elsewhere", "");
  struct Case { const char* what; void (*plant)(); const char* said; };
  for (Case c : {Case{"fifo", [] { mkfifo(platform::DoorLockFileName, 0666); }, "is not a regular file"},
                 {"link", [] { symlink("elsewhere", platform::DoorLockFileName); }, "is a symbolic link"},
                 {"dangling link", [] { symlink("nowhere", platform::DoorLockFileName); }, "is a symbolic link"}}) {
    SCOPED_TRACE(c.what);
    unlink(platform::DoorLockFileName);
    c.plant();
    try {
      platform::LockDoorFiles(platform::DoorLock::Exclusive);
      ADD_FAILURE() << "the lock was taken";
    } catch (const platform::testing::HaltException& halt) {
      EXPECT_EQ(halt.Code, platform::ErrAccessDenied);
      EXPECT_NE(platform::FileRefusal().find(c.said), std::string::npos) << platform::FileRefusal();
    }
    EXPECT_FALSE(platform::DoorFilesLocked());
    EXPECT_FALSE(support::Exists("nowhere"));
  }
}

}  // namespace
