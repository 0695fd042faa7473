// The door's commit: what a command gathered under the exclusive lock lands, and a commit that
// fails ends the door with its run-time error, the lock let go before the end handlers run.
#include "store/commit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/support/files.h"

namespace {

using support::ReadBytes;
using support::WriteBytes;

class StoreCommit : public support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    WriteBytes("GameFil.1", "old game");
  }
};

TEST_F(StoreCommit, WhatTheCommandGatheredLandsAndTheLockStaysForTheUnlock) {
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
  store::CommitDoorFiles();
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
  EXPECT_TRUE(platform::DoorFilesLocked());
  platform::UnlockDoorFiles();
  // Under a shared lock, or none, there is nothing to land and nothing ends.
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Shared));
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
  store::CommitDoorFiles();
}

TEST_F(StoreCommit, AFailedCommitIsTheRunTimeErrorWithTheLockLetGoFirst) {
  bool lockedInHandler = true;
  static bool* seen = nullptr;
  seen = &lockedInHandler;
  platform::ExitProc = [] { *seen = platform::DoorFilesLocked(); };
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  std::filesystem::remove("GameFil.1");
  std::filesystem::create_directory("GameFil.1");
  try {
    store::CommitDoorFiles();
    FAIL() << "a failed commit went on";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrAccessDenied);
    EXPECT_NE(e.ErrorAddress, 0u);
  }
  EXPECT_FALSE(lockedInHandler);
  EXPECT_FALSE(platform::DoorFilesLocked());
  EXPECT_TRUE(std::filesystem::is_directory("GameFil.1"));
}

}  // namespace
