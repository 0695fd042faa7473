// A damaged game, listed in the index while its game file is gone or holds what no game can:
// every command that would load it tells the caller so and writes nothing; the sysop's K
// clears the slot.
#include <gtest/gtest.h>

#include <string>

#include "lobby/finalscores.h"
#include "lobby/joinvote.h"
#include "lobby/leaving.h"
#include "platform/doorfiles.h"
#include "platform/testing.h"
#include "play/boarddisplay.h"
#include "play/turn.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;
using support::Exists;
using support::ReadBytes;

const std::string DamagedLine = "Game #1 cannot be opened; the sysop has been told.";
// What the sysop reads of it in the error log, after the log's heading.
const std::string LogHeading =
    "The following Error Codes and Addresses were generated!\r\nPlease notify your Sysop\r\n\r\n";
const std::string DamageLogLine =
    "Game #1 cannot be opened: Lexigam.Ndx lists it, but GameFil.1 is missing (K clears the "
    "slot).\r\n";
const std::string CraftedLogLine =
    "Game #1 cannot be opened: GameFil.1 holds what no game can (K deletes it).\r\n";
const std::string ClearedLogLine = "Game #1 was cleared with K: it could not be opened.\r\n";

class DamagedGameTest : public LobbyTest {
 protected:
  // Game 1 lists Ann Lee and Bo Chan, waiting or started with Ann to play; game 2 is a
  // sound game of Cy Dunn's. Only the index and game 2's file are on disk.
  static void ListGameOne(bool started) {
    Seat(2, {"Cy Dunn"}, {false});
    store::SaveGame(2);
    Seat(1, {"Ann Lee", "Bo Chan"}, {true, false});
    store::GameIndex[1].Started = started;
    store::GameIndex[1].CurrentPlayer = started ? "Ann Lee" : "";
    store::SaveGameIndex();
    store::NewGameState();
  }

  static std::string IndexRecordInMemory(int game) {
    std::string bytes(store::IndexRecordSize, '\0');
    store::EncodeIndexRecord(store::GameIndex[game], reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
  }
};

void ConcedeFromTheMenu() { lobby::Concede('1'); }

TEST_F(DamagedGameTest, EveryCommandRefusesItAndWritesNothing) {
  struct Case {
    const char* command;
    bool started;
    const char* caller;
    std::string keys;
    std::string typedLine;  // a line read after the keys, when the command asks for one
    void (*run)();
  };
  const Case cases[] = {
      {"J", false, "Cy Dunn", "1", "", lobby::JoinGame},
      {"C", false, "Ann Lee", "Y", "", ConcedeFromTheMenu},
      {"C", true, "Bo Chan", "Y", "", ConcedeFromTheMenu},
      {"P", false, "Ann Lee", "1", "", play::PlayYourHand},
      {"P", true, "Ann Lee", "1", "", play::PlayYourHand},
      {"V", true, "Cy Dunn", "1", "", play::ViewGame},
      {"F", false, "Joe Sysop", "1", "", lobby::SysopFinalScore},
      {"F", true, "Joe Sysop", "1", "", lobby::SysopFinalScore},
      {"R", true, "Joe Sysop", "1", "bo chan", lobby::RemovePlayer},
  };
  // The game file gone, or there but made by hand: a letter factor no square has.
  for (bool crafted : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.command) + (c.started ? " started" : " waiting") +
                   (crafted ? ", crafted file" : ", no file"));
      ListGameOne(c.started);
      std::string file;
      if (crafted) {
        store::SaveGame(1);  // an empty game, the index as it was
        file = ReadBytes("GameFil.1");
        file.replace(4 * 150 + 5 * 10 + 2, 2, std::string("\xff\x7f", 2));  // (5,6)
        support::WriteBytes("GameFil.1", file);
        store::NewGameState();
      }
      const std::string index = ReadBytes("Lexigam.Ndx");
      const std::string record = IndexRecordInMemory(1);
      session::DoorSession.UserName = c.caller;
      session::DoorSession.GamesChanged = false;
      platform::testing::TakeConsoleOutput();
      platform::testing::QueueKeys(c.keys);
      if (!c.typedLine.empty()) platform::testing::QueueConsoleLine(c.typedLine);
      platform::testing::QueueKeys("x");  // the key wait after the message

      c.run();
      const support::Terminal screen = ConsoleScreen();
      EXPECT_EQ(screen.Line(22), DamagedLine + "  Press Any Key...");
      EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
      EXPECT_EQ(IndexRecordInMemory(1), record);  // nothing left in memory for a later save
      EXPECT_EQ(Exists("GameFil.1"), crafted);
      if (crafted) {
        EXPECT_EQ(ReadBytes("GameFil.1"), file);
      }
      EXPECT_FALSE(Exists("Removed.Dat"));
      EXPECT_FALSE(Exists("Winners.Blt"));
      EXPECT_FALSE(session::DoorSession.GamesChanged);
      EXPECT_EQ(lobby::MyGameCount, 0);
      EXPECT_FALSE(platform::DoorFilesLocked());  // let go before the caller was told
      // However many commands met it, the sysop was told once of each damage.
      EXPECT_EQ(ReadBytes("Errors.Dat"),
                LogHeading + DamageLogLine + (crafted ? CraftedLogLine : std::string()));
    }
  }
}

TEST_F(DamagedGameTest, KillDeletesAGameFileThatHoldsNoGame) {
  ListGameOne(true);
  store::SaveGame(1);
  std::string file = ReadBytes("GameFil.1");
  file[2420] = 99;  // a bag one tile short of the set
  support::WriteBytes("GameFil.1", file);
  ASSERT_FALSE(store::GameFileLoadable(1));
  platform::testing::QueueKeys("Yx");
  lobby::KillGame(1);
  EXPECT_EQ(ConsoleScreen().Line(22), "Game #1 has been Deleted!  Press Any Key...");
  EXPECT_FALSE(Exists("GameFil.1"));
  EXPECT_TRUE(store::GameFileLoadable(1));  // an empty slot again
}

// The listings show the damaged game as damaged, in the caller's words, where the other games
// show their players.
TEST_F(DamagedGameTest, TheListingsShowItDamaged) {
  ListGameOne(true);
  platform::testing::QueueKeys("x");
  lobby::ListGames();
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(6), "1 This Game cannot be opened; the sysop has been told.");
  EXPECT_EQ(screen.Line(7), "2 Cy Dunn");

  platform::testing::QueueKeys("1x");
  lobby::ShowGameStatus();
  screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), "Status of Game: 1");
  EXPECT_EQ(screen.Line(3), DamagedLine);
  EXPECT_EQ(screen.Line(5), "Press Any Key...");
  EXPECT_FALSE(screen.Shows("Ann Lee"));

  platform::testing::QueueKeys("2x");
  lobby::ShowGameStatus();
  EXPECT_EQ(ConsoleScreen().Line(5), "Cy Dunn               Who votes to wait for more players!");
  EXPECT_EQ(ReadBytes("Errors.Dat"), LogHeading + DamageLogLine);
}

// The log is the mark of what the sysop was told: another door, or a later call, that finds the
// game still damaged adds nothing; once K cleared it, a new damage of the slot is told again.
TEST_F(DamagedGameTest, TheSysopIsToldOnceForAsLongAsItStaysDamaged) {
  support::WriteBytes("Errors.Dat", LogHeading + "Error Code Generated: 2 Address: 0000:1234\r\n");
  const std::string before = ReadBytes("Errors.Dat");
  ListGameOne(true);
  for (int call = 1; call <= 3; ++call) {
    SCOPED_TRACE(call);
    lobby::ResetFreshFiles();  // a new call knows nothing of the last
    EXPECT_TRUE(lobby::ReadFreshFiles());
    EXPECT_TRUE(lobby::GameDamaged(1));
    EXPECT_FALSE(lobby::GameDamaged(2));
    EXPECT_EQ(ReadBytes("Errors.Dat"), before + DamageLogLine);
  }
  platform::testing::QueueKeys("Yx");
  lobby::KillGame(1);
  EXPECT_EQ(ReadBytes("Errors.Dat"), before + DamageLogLine + ClearedLogLine);
  EXPECT_TRUE(lobby::ReadFreshFiles());
  EXPECT_FALSE(lobby::GameDamaged(1));

  ListGameOne(false);  // players seated anew, and the file lost again
  EXPECT_TRUE(lobby::ReadFreshFiles());
  EXPECT_TRUE(lobby::GameDamaged(1));
  EXPECT_EQ(ReadBytes("Errors.Dat"), before + DamageLogLine + ClearedLogLine + DamageLogLine);
}

TEST_F(DamagedGameTest, KillClearsTheSlot) {
  ListGameOne(true);
  const std::string index = ReadBytes("Lexigam.Ndx");
  platform::testing::QueueKeys("Yx");
  lobby::KillGame(1);
  EXPECT_EQ(ConsoleScreen().Line(22), "Game #1 has been Deleted!  Press Any Key...");
  std::string empty(226, '\0');
  empty[188] = 1;
  empty[189] = '1';
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), empty + index.substr(226));
  EXPECT_TRUE(Exists("GameFil.2"));  // the other games keep their files
  EXPECT_TRUE(session::DoorSession.GamesChanged);

  // The slot is an empty one again, and the next caller's join makes a new game of it.
  EXPECT_TRUE(store::GameFileLoadable(1));
  session::DoorSession.UserName = "Di Eve";
  platform::testing::QueueKeys("1n");
  lobby::JoinGame();
  EXPECT_EQ(ReadBytes("GameFil.1").substr(2250, 7), std::string("\x06") + "Di Eve");
}

}  // namespace
