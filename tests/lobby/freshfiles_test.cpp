// The lock-and-read-afresh step: what a command decides on is the files on disk, not what this
// door held in memory, and the game of a game screen is saved only while it is the one loaded.
#include "lobby/freshfiles.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "bbs/serial.h"
#include "platform/doorfiles.h"
#include "platform/testing_line.h"
#include "session/console.h"
#include "store/commit.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;
using support::Field;
using support::ReadBytes;
using support::WriteBytes;

// The two rows that tell the caller of a game changed meanwhile.
constexpr const char* ChangedText = "This game was changed meanwhile, by another player or the sysop:";
constexpr const char* ChangedTurnText = "your turn was not saved.  Press Any Key...";

class FreshFilesTest : public LobbyTest {
 protected:
  void TearDown() override {
    lobby::ForgetLoadedGame();
    LobbyTest::TearDown();
  }

  // Game 3 under way on disk and in memory (Ann Lee to play), remembered as the game screen's.
  static void GameThreeOnScreen() {
    Seat(3, {"Ann Lee", "Bo Chan"});
    store::GameIndex[3].Started = true;
    store::GameIndex[3].CurrentPlayer = "Ann Lee";
    store::SaveGame(3);
    lobby::RememberLoadedGame(3);
  }
};

TEST_F(FreshFilesTest, ReadsTheIndexOnDiskAndLetsTheLockGo) {
  Seat(2, {"Bo Chan"});
  store::SaveGameIndex();
  store::GameIndex[2] = store::EmptyGameIndexRecord(2);  // this door's copy is behind
  store::GameIndex[4].PlayerNames[1] = "Not On Disk";
  ASSERT_TRUE(lobby::ReadFreshFiles());
  EXPECT_FALSE(platform::DoorFilesLocked());
  EXPECT_EQ(store::GameIndex[2].PlayerNames[1], "Bo Chan");
  EXPECT_EQ(store::GameIndex[4].PlayerNames[1], "");
}

TEST_F(FreshFilesTest, ASaveOfTheLoadedGameKeepsItsRecordAndTakesTheOthersFromDisk) {
  GameThreeOnScreen();
  // Another line seats a player in game 5; game 3's bytes on disk stay as they were loaded.
  store::GameIndex[5].PlayerNames[1] = "Cy Dunn";
  store::SaveGameIndex();
  store::GameIndex[5] = store::EmptyGameIndexRecord(5);
  store::GameIndex[3].LastPlayed[1] = "12/24/26  1:00 AM";  // the turn, in memory only

  ASSERT_TRUE(lobby::LockLoadedGame());
  EXPECT_TRUE(platform::DoorFilesLocked());
  EXPECT_EQ(store::GameIndex[5].PlayerNames[1], "Cy Dunn");
  EXPECT_EQ(store::GameIndex[3].LastPlayed[1], "12/24/26  1:00 AM");
  lobby::EndChange();
  EXPECT_FALSE(platform::DoorFilesLocked());
  EXPECT_FALSE(lobby::LoadedGameLost());
}

TEST_F(FreshFilesTest, AGameChangedOnDiskSinceItWasLoadedIsNotSavedOver) {
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"the game file", [] {
         std::string game = ReadBytes("GameFil.3");
         support::Put(game, 2250 + 26, support::Int16(12));  // Ann Lee's score
         WriteBytes("GameFil.3", game);
       }},
      {"the index record", [] {
         std::string index = ReadBytes("Lexigam.Ndx");
         support::Put(index, 2 * 226 + 190, Field("Bo Chan", 25));  // the current player
         WriteBytes("Lexigam.Ndx", index);
       }},
      {"the game killed", [] {
         std::remove("GameFil.3");
         std::string index = ReadBytes("Lexigam.Ndx");
         support::Put(index, 2 * 226, std::string(226, '\0'));  // an empty slot, numbered 3
         support::Put(index, 2 * 226 + 188, Field("3", 1));
         WriteBytes("Lexigam.Ndx", index);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("GameFil.3");
    GameThreeOnScreen();
    c.change();
    const std::string index = ReadBytes("Lexigam.Ndx");
    const std::string game = ReadBytes("GameFil.3");
    platform::testing::TakeConsoleOutput();
    platform::testing::QueueKeys("x");
    EXPECT_FALSE(lobby::LockLoadedGame());
    EXPECT_FALSE(platform::DoorFilesLocked());
    EXPECT_TRUE(lobby::LoadedGameLost());
    const support::Terminal screen = ConsoleScreen();
    EXPECT_EQ(screen.Line(22), ChangedText);
    EXPECT_EQ(screen.Line(23), ChangedTurnText);
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
    EXPECT_EQ(ReadBytes("GameFil.3"), game);
    // A lobby command on the same game is held to the same check (a concession from the
    // game screen), and any other game is not.
    GameThreeOnScreen();
    c.change();
    platform::testing::QueueKeys("x");
    EXPECT_FALSE(lobby::LockForChange(3));
    EXPECT_TRUE(lobby::LockForChange(4));
    lobby::EndChange();
    lobby::ForgetLoadedGame();
    EXPECT_TRUE(lobby::LockForChange(3));
    lobby::EndChange();
  }
}

TEST_F(FreshFilesTest, TheGuardCountsKeysAndOutputUnderTheLock) {
  ASSERT_TRUE(lobby::LockForChange());
  platform::testing::QueueKeys("x");
  session::GetKey(0, false);
  session::SendText(0, true, "x");
  store::CommitDoorFiles();
  lobby::EndChange();
  session::SendText(0, true, "y");
  EXPECT_EQ(platform::testing::KeysReadUnderLock(), 1);
  EXPECT_EQ(platform::testing::OutputUnderLock(), 1);
  platform::testing::Reset();  // this test's key and text under the lock were on purpose
}

// A remote caller's line too: the door's first byte of a text goes out at once.
TEST_F(FreshFilesTest, TheGuardCountsWhatGoesToACallersLineUnderTheLock) {
  constexpr int Port = 2;
  platform::testing::ResetLines();
  bbs::ComInit();
  session::DoorSession.LocalMode = false;
  session::DoorSession.ComPort = Port;
  ASSERT_TRUE(session::OpenComPort(Port));
  const int before = platform::testing::LineOutputUnderLock();
  session::SendText(Port, false, "a");
  EXPECT_EQ(platform::testing::LineOutputUnderLock(), before);
  ASSERT_TRUE(lobby::LockForChange());
  session::SendText(Port, false, "x");
  store::CommitDoorFiles();
  lobby::EndChange();
  EXPECT_EQ(platform::testing::LineOutputUnderLock(), before + 1);
  bbs::ComClose(Port, false);
  platform::testing::ResetLines();  // this test's text under the lock was on purpose
}

}  // namespace
