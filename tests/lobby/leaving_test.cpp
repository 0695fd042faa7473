// Leaving games: the seat moves of a concession and a removal, the turn, the tiles back to
// the bag, the votes kept with their names, the kill, and the bytes of "Removed.Dat".
#include "lobby/leaving.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "bbs/serial.h"
#include "lobby/finalscores.h"
#include "lobby/joinvote.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/console.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;
using support::Field;
using support::Int16;
using support::ReadBytes;
using support::WriteBytes;

// Game 1..9's sum of removed points as "Removed.Dat" holds it (signed, little-endian, at
// 2 x (game - 1)); 0 when there is no file.
int16_t RemovedPoints(int game) {
  if (!support::Exists(lobby::RemovedFileName)) return 0;
  const std::string bytes = ReadBytes(lobby::RemovedFileName);
  const std::size_t at = 2 * static_cast<std::size_t>(game - 1);
  if (bytes.size() < at + 2) return 0;
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

class LeavingTest : public LobbyTest {
 protected:
  // Game 1 with the seated names in order, their dates, votes, scores and racks, saved to disk
  // as a game in progress (or waiting, when current is empty).
  void SaveGameOne(const std::vector<std::string>& names, const std::string& current,
                   const std::vector<bool>& votes) {
    store::NewGameState();
    store::GameIndexRecord& record = store::GameIndex[1];
    const std::string racks[] = {"ABCDEFG", "HIJKLMN", "OPRSTUV", "WXYZ?EE"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      const int p = static_cast<int>(i) + 1;
      record.PlayerNames[p] = names[i];
      record.LastPlayed[p] = "12/0" + std::to_string(p) + "/26  1:00 PM";
      record.VoteStart[p] = votes[i];
      store::CurrentGame.Players[p].Name = names[i];
      store::CurrentGame.Players[p].Score = static_cast<int16_t>(10 * p);
      if (!current.empty()) {
        for (int s = 1; s <= 7; ++s) store::CurrentGame.Players[p].Rack[s] = racks[i].substr(s - 1, 1);
      }
    }
    store::CurrentGame.PlayerCount = static_cast<int16_t>(names.size());
    record.Started = !current.empty();
    record.CurrentPlayer = current;
    // The racks were drawn from the bag.
    for (int p = 1; p <= store::CurrentGame.PlayerCount; ++p)
      for (int s = 1; s <= 7; ++s)
        if (!store::CurrentGame.Players[p].Rack[s].empty()) store::CurrentGame.Bag.erase(store::CurrentGame.Bag.find(store::CurrentGame.Players[p].Rack[s]), 1);
    store::SaveGame(1);
  }
};

TEST_F(LeavingTest, AConcessionMovesTheSeatsUpAndPassesTheTurn) {
  struct Case {
    std::string leaver, current;
    std::vector<std::string> order;   // after the concession
    std::string nextCurrent;
    std::vector<std::string> dates;   // the dates moved with their names
  };
  const Case cases[] = {
      {"Bo Chan", "Bo Chan", {"Ann Lee", "Cy Dunn"}, "Cy Dunn", {"12/01/26  1:00 PM", "12/03/26  1:00 PM"}},
      {"Cy Dunn", "Cy Dunn", {"Ann Lee", "Bo Chan"}, "Ann Lee", {"12/01/26  1:00 PM", "12/02/26  1:00 PM"}},
      {"Ann Lee", "Cy Dunn", {"Bo Chan", "Cy Dunn"}, "Cy Dunn", {"12/02/26  1:00 PM", "12/03/26  1:00 PM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaver);
    for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    std::remove("Removed.Dat");
    SaveGameOne({"Ann Lee", "Bo Chan", "Cy Dunn"}, c.current, {true, false, true});
    const int leaverSeat = c.leaver == "Ann Lee" ? 1 : c.leaver == "Bo Chan" ? 2 : 3;
    std::string leaverRack;
    for (int s = 1; s <= 7; ++s) leaverRack += store::CurrentGame.Players[leaverSeat].Rack[s];
    const std::string bagBefore = store::CurrentGame.Bag;
    const int16_t playBefore = store::CurrentGame.PlayNumber;

    session::DoorSession.UserName = c.leaver;
    platform::testing::QueueKeys("yx");
    EXPECT_TRUE(lobby::Concede('1'));

    EXPECT_EQ(store::CurrentGame.PlayerCount, 2);
    const store::GameIndexRecord& record = store::GameIndex[1];
    for (int p = 1; p <= 2; ++p) {
      EXPECT_EQ(record.PlayerNames[p], c.order[p - 1]);
      EXPECT_EQ(record.LastPlayed[p], c.dates[p - 1]);
      EXPECT_EQ(store::CurrentGame.Players[p].Name, c.order[p - 1]);
      const int before = c.order[p - 1] == "Ann Lee" ? 1 : c.order[p - 1] == "Bo Chan" ? 2 : 3;
      EXPECT_EQ(store::CurrentGame.Players[p].Score, 10 * before);  // scores move with their players
    }
    EXPECT_EQ(record.PlayerNames[3], "");
    EXPECT_EQ(store::CurrentGame.Players[3].Name, "");
    EXPECT_EQ(store::CurrentGame.Players[3].Score, 0);
    EXPECT_EQ(record.CurrentPlayer, c.nextCurrent);
    EXPECT_EQ(store::CurrentGame.Bag, bagBefore + leaverRack);  // the leaver's tiles go back at the end
    for (int s = 1; s <= 7; ++s) EXPECT_EQ(store::CurrentGame.Players[3].Rack[s], "");
    EXPECT_EQ(store::CurrentGame.PlayNumber, playBefore + 1);
    EXPECT_EQ(store::CurrentGame.History[1].Word, "^");
    EXPECT_EQ(store::CurrentGame.History[1].PlayerName, c.leaver);
    EXPECT_EQ(RemovedPoints(1), 10 * leaverSeat);
    EXPECT_TRUE(session::DoorSession.GamesChanged);

    // What was saved is what is in memory: both files hold the new seats.
    const std::string index = ReadBytes("Lexigam.Ndx");
    ASSERT_EQ(index.size(), 2034u);
    EXPECT_EQ(index.substr(0, 26), Field(c.order[0], 25));
    EXPECT_EQ(index.substr(52, 26), Field("", 25));
    EXPECT_EQ(index.substr(190, 26), Field(c.nextCurrent, 25));
    const std::string game = ReadBytes("GameFil.1");
    ASSERT_EQ(game.size(), 7427u);
    EXPECT_EQ(game.substr(2418, 2), Int16(2));
    EXPECT_EQ(game.substr(2250 + 42, 26), Field(c.order[1], 25));
  }
}

TEST_F(LeavingTest, BeforeTheStartTheOthersKeepTheirOwnVotes) {
  SaveGameOne({"Ann Lee", "Bo Chan", "Cy Dunn"}, "", {true, false, false});
  platform::testing::QueueKeys("Yx");
  ASSERT_TRUE(lobby::Concede('1'));
  const store::GameIndexRecord& record = store::GameIndex[1];
  EXPECT_EQ(record.PlayerNames[1], "Bo Chan");
  EXPECT_EQ(record.PlayerNames[2], "Cy Dunn");
  EXPECT_FALSE(record.VoteStart[1]);
  EXPECT_FALSE(record.VoteStart[2]);
  EXPECT_EQ(record.CurrentPlayer, "");
  EXPECT_EQ(store::CurrentGame.Bag.size(), 100u);
}

TEST_F(LeavingTest, ConcedeAskedAndRefused) {
  SaveGameOne({"Ann Lee", "Bo Chan"}, "Ann Lee", {true, true});
  const std::string indexBefore = ReadBytes("Lexigam.Ndx");

  // "N" returns at once, with no pause; an accepted key after it stays unread.
  platform::testing::QueueKeys("n");
  EXPECT_FALSE(lobby::Concede('1'));
  EXPECT_EQ(ConsoleScreen().Line(22), "");

  // A caller who is not seated is told so.
  session::DoorSession.UserName = "Di Eve";
  platform::testing::QueueKeys("Yx");
  EXPECT_FALSE(lobby::Concede('1'));
  EXPECT_EQ(ConsoleScreen().Line(22), "You are NOT a Player in that Game!");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), indexBefore);
  EXPECT_FALSE(support::Exists("Removed.Dat"));
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

TEST_F(LeavingTest, TheSysopRemovesAPlayerTypedInLowerCase) {
  SaveGameOne({"Ann Lee", "Bo Chan", "Cy Dunn"}, "Bo Chan", {true, true, true});
  session::DoorSession.UserName = "Sy Sop";
  platform::testing::QueueKeys("1");
  platform::testing::QueueConsoleLine("bo chan");
  platform::testing::QueueKeys("x");
  lobby::RemovePlayer();
  EXPECT_EQ(ConsoleScreen().Line(22), "Bo Chan has been removed from Game Number 1");
  EXPECT_EQ(store::GameIndex[1].PlayerNames[2], "Cy Dunn");
  EXPECT_EQ(store::GameIndex[1].CurrentPlayer, "Cy Dunn");
  EXPECT_EQ(store::CurrentGame.PlayerCount, 2);
  EXPECT_EQ(store::CurrentGame.History[1].Word, "");  // no history entry, no new play
  EXPECT_EQ(store::CurrentGame.PlayNumber, 1);
  EXPECT_EQ(RemovedPoints(1), 20);
  EXPECT_TRUE(session::DoorSession.GamesChanged);
}

// A remote sysop whose time runs out (here the idle time-out) in the middle of the name: the
// letters typed so far spell a seated player, but a cut-off line is no answer.
TEST_F(LeavingTest, ANameCutOffByTheEndOfTheTimeRemovesNobody) {
  SaveGameOne({"Ann Lee", "Bo Chan"}, "Ann Lee", {true, true});
  const std::string indexBefore = ReadBytes("Lexigam.Ndx");
  const std::string gameBefore = ReadBytes("GameFil.1");
  constexpr int Port = 2;
  platform::testing::ResetLines();
  bbs::ComInit();
  session::DoorSession.LocalMode = false;
  session::DoorSession.ComPort = Port;
  session::DoorSession.ConnectSpeed = "2400";
  session::DoorConfig.IdleTimeout = 60;
  ASSERT_TRUE(session::OpenComPort(Port));
  platform::testing::FeedLine(Port, "1Bo Chan");
  lobby::RemovePlayer();
  bbs::ComClose(Port, false);
  EXPECT_EQ(session::DoorSession.MinutesRemaining, 0);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), indexBefore);
  EXPECT_EQ(ReadBytes("GameFil.1"), gameBefore);
  EXPECT_FALSE(support::Exists("Removed.Dat"));
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

TEST_F(LeavingTest, RemovingANameThatIsNotSeatedChangesNothing) {
  SaveGameOne({"Ann Lee", "Bo Chan"}, "Ann Lee", {true, true});
  const std::string indexBefore = ReadBytes("Lexigam.Ndx");
  platform::testing::QueueKeys("1");
  platform::testing::QueueConsoleLine("cy dunn");
  platform::testing::QueueKeys("x");
  lobby::RemovePlayer();
  EXPECT_EQ(ConsoleScreen().Line(22), "Cy Dunn is NOT a Player in that Game!");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), indexBefore);
  EXPECT_FALSE(support::Exists("Removed.Dat"));
}

TEST_F(LeavingTest, KillEmptiesTheSlotAndItsRemovedPoints) {
  SaveGameOne({"Ann Lee", "Bo Chan"}, "Ann Lee", {true, true});
  WriteBytes("Removed.Dat", Int16(7) + Int16(-3) + std::string(14, '\0'));
  const std::string indexBefore = ReadBytes("Lexigam.Ndx");

  platform::testing::QueueKeys("N");
  lobby::KillGame(1);
  EXPECT_TRUE(support::Exists("GameFil.1"));
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), indexBefore);

  platform::testing::QueueKeys("Yx");
  lobby::KillGame(1);
  EXPECT_EQ(ConsoleScreen().Line(22), "Game #1 has been Deleted!  Press Any Key...");
  EXPECT_FALSE(support::Exists("GameFil.1"));
  EXPECT_EQ(ReadBytes("Removed.Dat"), Int16(0) + Int16(-3) + std::string(14, '\0'));
  const std::string index = ReadBytes("Lexigam.Ndx");
  EXPECT_EQ(index.substr(0, 226).substr(0, 26), Field("", 25));
  EXPECT_EQ(index.substr(188, 2), Field("1", 1));
  EXPECT_EQ(index.substr(226), indexBefore.substr(226));  // the other games as they were
  EXPECT_TRUE(session::DoorSession.GamesChanged);

  // A slot without a game file cannot be killed.
  session::DoorSession.GamesChanged = false;
  platform::testing::QueueKeys("yx");
  lobby::KillGame(5);
  EXPECT_EQ(ConsoleScreen().Line(22), "I was unable to find that Game to Kill!   Press Any Key...");
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

TEST_F(LeavingTest, RemovedPointsFileLayout) {
  // Missing: not created by a clear, created by the first removal from nine zeros.
  lobby::ClearRemovedScore(4);
  EXPECT_FALSE(support::Exists("Removed.Dat"));

  Seat(3, {"Ann Lee", "Bo Chan"});
  store::CurrentGame.Players[2].Score = 25;
  lobby::AddRemovedScore(3, "Bo Chan");
  EXPECT_EQ(ReadBytes("Removed.Dat"), std::string(4, '\0') + Int16(25) + std::string(12, '\0'));

  // Each field at 2 x (g - 1), signed little-endian; a removal adds to what is there.
  WriteBytes("Removed.Dat", Int16(1) + Int16(2) + Int16(-300) + Int16(4) + Int16(5) + Int16(6) +
                                Int16(7) + Int16(8) + Int16(-1));
  store::CurrentGame.Players[1].Score = -12;
  lobby::AddRemovedScore(9, "Ann Lee");
  EXPECT_EQ(ReadBytes("Removed.Dat"), Int16(1) + Int16(2) + Int16(-300) + Int16(4) + Int16(5) +
                                          Int16(6) + Int16(7) + Int16(8) + Int16(-13));
  lobby::AddRemovedScore(3, "Bo Chan");
  EXPECT_EQ(ReadBytes("Removed.Dat"), Int16(1) + Int16(2) + Int16(-275) + Int16(4) + Int16(5) +
                                          Int16(6) + Int16(7) + Int16(8) + Int16(-13));
  lobby::ClearRemovedScore(3);
  EXPECT_EQ(ReadBytes("Removed.Dat"), Int16(1) + Int16(2) + Int16(0) + Int16(4) + Int16(5) +
                                          Int16(6) + Int16(7) + Int16(8) + Int16(-13));
}

// The file is rewritten through a new file renamed over it, never in place: a second name
// for the old file still shows the old bytes afterwards.
TEST_F(LeavingTest, RemovedPointsAreWrittenToANewFile) {
  const std::string before = Int16(4) + std::string(16, '\0');
  WriteBytes("Removed.Dat", before);
  std::filesystem::create_hard_link("Removed.Dat", "old-removed");
  Seat(1, {"Ann Lee"});
  store::CurrentGame.Players[1].Score = 3;
  lobby::AddRemovedScore(1, "Ann Lee");
  EXPECT_EQ(ReadBytes("Removed.Dat"), Int16(7) + std::string(16, '\0'));
  EXPECT_EQ(ReadBytes("old-removed"), before);
  lobby::ClearRemovedScore(1);
  EXPECT_EQ(ReadBytes("Removed.Dat"), std::string(18, '\0'));
  EXPECT_EQ(ReadBytes("old-removed"), before);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);  // no temporary file left behind
}

TEST_F(LeavingTest, AShortRemovedPointsFileIsARunTimeErrorAndStaysAsItWas) {
  WriteBytes("Removed.Dat", Int16(9) + Int16(9));
  Seat(1, {"Ann Lee"});
  store::CurrentGame.Players[1].Score = 5;
  try {
    lobby::AddRemovedScore(1, "Ann Lee");
    FAIL() << "no run-time error";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrDiskRead);
    EXPECT_NE(e.ErrorAddress, 0u);
  }
  EXPECT_EQ(ReadBytes("Removed.Dat"), Int16(9) + Int16(9));
}

TEST_F(LeavingTest, AskGameNumberTakesADigitOrQuit) {
  struct Case { std::string keys; char answer; };
  for (const Case& c : {Case{"5", '5'}, {"x0q", 'Q'}, {"Q", 'Q'}, {"a9", '9'}}) {
    SCOPED_TRACE(c.keys);
    platform::testing::QueueKeys(c.keys);
    EXPECT_EQ(lobby::AskGameNumber(), c.answer);
    EXPECT_EQ(ConsoleScreen().Line(22), "Enter Game Number [1..9] (Q to Quit):");
  }
}

// A concession in a game that is already over gives up the seat, but the game is not
// finished again: no second settling of the racks, no second winner's line.
TEST_F(LeavingTest, ConcedingACompletedGameDoesNotFinishItAgain) {
  SaveGameOne({"Ann Lee", "Bo Chan"}, "Ann Lee", {true, true});
  store::GameCompleted = true;
  store::SaveGame(1);
  platform::testing::QueueKeys("Yx");
  ASSERT_TRUE(lobby::Concede('1'));
  ASSERT_EQ(store::CurrentGame.PlayerCount, 1);
  EXPECT_FALSE(support::Exists("Winners.Blt"));
  store::NewGameState();
  store::LoadGame(1);
  EXPECT_EQ(store::CurrentGame.Players[1].Name, "Bo Chan");
  EXPECT_EQ(store::CurrentGame.Players[1].Score, 20);  // the rack was not taken off a second time
}

TEST_F(LeavingTest, AConcessionThatLeavesOnePlayerFinishesTheGame) {
  SaveGameOne({"Ann Lee", "Bo Chan"}, "Ann Lee", {true, true});
  platform::testing::QueueKeys("Yx");
  ASSERT_TRUE(lobby::Concede('1'));
  // Bo Chan's rack HIJKLMN is worth 4+1+8+5+1+3+1 = 23, taken off the 20 points.
  const std::string winners = ReadBytes("Winners.Blt");
  EXPECT_EQ(winners.substr(winners.size() - 35), "Bo Chan" + std::string(24, ' ') + "-3\r\n");
  EXPECT_TRUE(store::GameIndex[1].Completed);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx")[225], '\x01');
}

// The last players to leave a game: a game that never started has no winner; left with a
// player it waits for others, left with nobody its slot is empty again. A started game
// that nobody is left in is over, but there is nobody to name as its winner.
TEST_F(LeavingTest, TheLastPlayersToLeaveAGame) {
  struct Leave { char how; std::string name; };  // 'C' concedes, 'R' the sysop removes
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool started;
    std::vector<Leave> leaves;
    std::vector<std::string> left;  // the names the index lists afterwards
    bool freed, completed;
  };
  const Case cases[] = {
      {"the only waiting player concedes", {"Ann Lee"}, false, {{'C', "Ann Lee"}}, {}, true, false},
      {"one of two waiting players concedes", {"Ann Lee", "Bo Chan"}, false,
       {{'C', "Ann Lee"}}, {"Bo Chan"}, false, false},
      {"both waiting players concede", {"Ann Lee", "Bo Chan"}, false,
       {{'C', "Bo Chan"}, {'C', "Ann Lee"}}, {}, true, false},
      {"the sysop removes the only waiting player", {"Ann Lee"}, false, {{'R', "ann lee"}}, {},
       true, false},
      {"the last player of a started game concedes", {"Ann Lee", "Bo Chan"}, true,
       {{'R', "bo chan"}, {'C', "Ann Lee"}}, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    for (const char* name : {"Removed.Dat", "Winners.Blt", "GameFil.1"}) std::remove(name);
    std::vector<bool> votes(c.names.size(), false);
    SaveGameOne(c.names, c.started ? c.names[0] : "", votes);
    for (const Leave& leave : c.leaves) {
      if (leave.how == 'C') {
        session::DoorSession.UserName = leave.name;
        platform::testing::QueueKeys("Yx");
        lobby::Concede('1');
      } else {
        session::DoorSession.UserName = "Joe Sysop";
        platform::testing::QueueKeys("1");
        platform::testing::QueueConsoleLine(leave.name);
        platform::testing::QueueKeys("x");
        lobby::RemovePlayer();
      }
    }

    EXPECT_FALSE(support::Exists("Winners.Blt"));
    const std::string record = ReadBytes("Lexigam.Ndx").substr(0, 226);
    if (c.freed) {
      std::string empty(226, '\0');
      empty[188] = 1;
      empty[189] = '1';
      EXPECT_EQ(record, empty);
      EXPECT_FALSE(support::Exists("GameFil.1"));
      EXPECT_EQ(RemovedPoints(1), 0);
      // The next caller finds an empty slot to join.
      session::DoorSession.UserName = "Cy Dunn";
      platform::testing::TakeConsoleOutput();
      platform::testing::QueueKeys("1n");
      lobby::JoinGame();
      EXPECT_EQ(ConsoleScreen().Line(1), "Your name has been added to Game: 1");
      EXPECT_EQ(ReadBytes("GameFil.1").substr(2418, 2), Int16(1));
    } else {
      for (std::size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(record.substr(26 * p, 26), Field(p < c.left.size() ? c.left[p] : "", 25));
      }
      EXPECT_EQ(record[225], c.completed ? '\x01' : '\x00');
      EXPECT_EQ(ReadBytes("GameFil.1").substr(2418, 2), Int16(static_cast<int>(c.left.size())));
    }
  }
}

// A remote caller whose carrier is gone: every prompt gives up at once and nothing changes.
TEST_F(LeavingTest, PromptsGiveUpWhenTheCarrierIsLost) {
  SaveGameOne({"Ann Lee", "Bo Chan"}, "Ann Lee", {true, true});
  const std::string index = ReadBytes("Lexigam.Ndx");
  session::DoorSession.LocalMode = false;  // the port was never opened: no carrier
  EXPECT_EQ(lobby::AskGameNumber(), 'Q');
  EXPECT_FALSE(lobby::Concede('1'));
  lobby::KillGame(1);
  lobby::RemovePlayer();
  lobby::SysopFinalScore();
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
  EXPECT_TRUE(support::Exists("GameFil.1"));
  EXPECT_FALSE(support::Exists("Removed.Dat"));
  EXPECT_FALSE(support::Exists("Winners.Blt"));
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

}  // namespace
