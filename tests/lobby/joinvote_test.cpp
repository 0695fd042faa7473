// Joining a game and voting: the refusals, the seat and the vote saved, and the start that
// the votes allow.
#include "lobby/joinvote.h"

#include <gtest/gtest.h>

#include "lobby/listings.h"
#include "platform/crt.h"
#include "platform/testing.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;
using support::Field;
using support::Int16;
using support::Put;
using support::ReadBytes;

class JoinGameTest : public LobbyTest {
 protected:
  // A caller joins game digit with the vote key; extra keys answer the start's pauses.
  static void Join(const std::string& name, const std::string& keys) {
    session::DoorSession.UserName = name;
    platform::testing::QueueKeys(keys);
    lobby::JoinGame();
  }
};

TEST_F(JoinGameTest, TheFirstJoinCreatesTheGameFileAndRecordsTheVote) {
  store::SaveGameIndex();
  Join("Ann Lee", "3y");
  const support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), "Your name has been added to Game: 3");
  EXPECT_EQ(screen.Line(3), "Current Players:");
  EXPECT_EQ(screen.Line(4), std::string(49, '-'));
  EXPECT_EQ(screen.Line(5), "");  // nobody seated before the caller
  EXPECT_EQ(screen.Line(7), "You may now place your Vote to:");
  EXPECT_EQ(screen.Line(9), "(Y) Start the Game ASAP  OR");
  EXPECT_EQ(screen.Line(10), "(N) Wait until more Players have joined");
  EXPECT_EQ(screen.Line(12), "Your Vote [Y/N]?");

  EXPECT_EQ(lobby::MyGameCount, 1);
  const std::string game = ReadBytes("GameFil.3");
  ASSERT_EQ(game.size(), 7427u);
  EXPECT_EQ(game.substr(2250, 26), Field("Ann Lee", 25));
  EXPECT_EQ(game.substr(2418, 2), Int16(1));
  const std::string record = ReadBytes("Lexigam.Ndx").substr(2 * 226, 226);
  EXPECT_EQ(record.substr(0, 26), Field("Ann Lee", 25));
  EXPECT_EQ(record[221], '\x01');
  EXPECT_EQ(record[216], '\x00');
  EXPECT_FALSE(session::DoorSession.GamesChanged);
}

TEST_F(JoinGameTest, TheSecondPlayersVoteDecidesTheStart) {
  struct Case { char firstVote, secondVote; bool starts; };
  for (Case c : {Case{'Y', 'Y', true}, {'Y', 'N', false}, {'N', 'Y', false}}) {
    SCOPED_TRACE(std::string(1, c.firstVote) + c.secondVote);
    for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    store::SaveGameIndex();
    std::remove("GameFil.1");
    lobby::MyGameCount = 0;
    Join("Ann Lee", std::string("1") + c.firstVote);
    Join("Bo Chan", std::string("1") + c.secondVote + "xx");
    EXPECT_EQ(store::GameIndex[1].Started, c.starts);
    EXPECT_EQ(session::DoorSession.GamesChanged, c.starts);
    EXPECT_EQ(store::GameIndex[1].VoteStart[2], c.secondVote == 'Y');
    EXPECT_EQ(store::CurrentGame.PlayerCount, 2);
    const std::string record = ReadBytes("Lexigam.Ndx").substr(0, 226);
    EXPECT_EQ(record[216], c.starts ? '\x01' : '\x00');
    EXPECT_EQ(record.substr(190, 26), Field(c.starts ? store::CurrentGame.Players[1].Name : "", 25));
    EXPECT_EQ(store::CurrentGame.Bag.size(), c.starts ? 86u : 100u);
    session::DoorSession.GamesChanged = false;
  }
}

TEST_F(JoinGameTest, ThreePlayersNeedTwoVotesToStartAndAFourthAlwaysStarts) {
  session::DoorConfig.MaxGamesPerPlayer = 9;  // the count is the caller's; these are several
  Join("Ann Lee", "2n");
  Join("Bo Chan", "2n");
  Join("Cy Dunn", "2y");
  EXPECT_FALSE(store::GameIndex[2].Started);
  Join("Di Eve", "2nxx");
  EXPECT_TRUE(store::GameIndex[2].Started);
  EXPECT_EQ(store::CurrentGame.Bag.size(), 72u);

  for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
  Join("Ann Lee", "4n");
  Join("Bo Chan", "4y");
  Join("Cy Dunn", "4yxx");
  EXPECT_TRUE(store::GameIndex[4].Started);
}

TEST_F(JoinGameTest, TheConfirmationListsThePlayersSeatedBefore) {
  Join("Ann Lee", "5y");
  Join("Bo Chan", "5n");
  Join("Cy Dunn", "5n");
  const support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(5), "Ann Lee   Who votes to start the game ASAP!");
  EXPECT_EQ(screen.Line(6), "Bo Chan   Who votes to wait for more players!");
  EXPECT_EQ(screen.Line(7), "");
}

TEST_F(JoinGameTest, TheSeatIsTakenInTheGameAsItIsOnDisk) {
  // Another line seated Bo Chan in game 1; this door's index in memory knows nothing of him.
  Seat(1, {"Bo Chan"}, {true});
  store::SaveGame(1);
  store::GameIndex[1] = store::EmptyGameIndexRecord(1);
  store::NewGameState();
  Join("Ann Lee", "1nx");
  EXPECT_EQ(ConsoleScreen().Line(5), "Bo Chan   Who votes to start the game ASAP!");
  const std::string record = ReadBytes("Lexigam.Ndx").substr(0, 226);
  EXPECT_EQ(record.substr(0, 52), Field("Bo Chan", 25) + Field("Ann Lee", 25));
  EXPECT_EQ(record.substr(221, 2), std::string("\x01\x00", 2));
  const std::string game = ReadBytes("GameFil.1");
  EXPECT_EQ(game.substr(2418, 2), Int16(2));
  EXPECT_EQ(game.substr(2250, 26) + game.substr(2292, 26), Field("Bo Chan", 25) + Field("Ann Lee", 25));
}

// What another line does while the caller votes never takes the seat back: the seat was saved
// before the caller read that it was taken, and the vote goes into the game as it is then.
TEST_F(JoinGameTest, TheSeatStandsWhateverAnotherLineDoesDuringTheVote) {
  Seat(1, {"Bo Chan", "Cy Dunn"}, {true, false});
  store::SaveGame(1);
  store::NewGameState();
  for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
  struct Case { const char* other; void (*change)(std::string& record); bool started; };
  const Case cases[] = {
      // A fourth player joined and the game started with the caller in it: no vote to record.
      {"starts the game", [](std::string& r) { Put(r, 78, Field("Di Eve", 25)); r[216] = 1; },
       true},
      // Bo Chan took his vote back: the caller's vote is one of three and starts nothing.
      {"changes a vote", [](std::string& r) { r[221] = 0; }, false},
  };
  const std::string index = ReadBytes("Lexigam.Ndx");
  const std::string game = ReadBytes("GameFil.1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    support::WriteBytes("Lexigam.Ndx", index);
    support::WriteBytes("GameFil.1", game);
    lobby::MyGameCount = 0;
    session::DoorSession.UserName = "Ann Lee";
    platform::testing::TakeConsoleOutput();
    platform::testing::QueueKeys("1");
    platform::testing::AtNextQueuedKey([&] {
      // The seat is on disk when the caller reads that it is taken.
      std::string record = ReadBytes("Lexigam.Ndx").substr(0, 226);
      EXPECT_EQ(record.substr(52, 26), Field("Ann Lee", 25));
      c.change(record);
      std::string bytes = ReadBytes("Lexigam.Ndx");
      bytes.replace(0, 226, record);
      support::WriteBytes("Lexigam.Ndx", bytes);
    });
    platform::testing::QueueKeys("yxx");  // the vote, then the start's pauses
    lobby::JoinGame();
    const std::string output = platform::testing::TakeConsoleOutput();
    EXPECT_NE(output.find("Your name has been added to Game: 1"), std::string::npos);
    EXPECT_EQ(output.find("This game is already underway!"), std::string::npos);
    EXPECT_EQ(output.find("There is no more room"), std::string::npos);
    const std::string record = ReadBytes("Lexigam.Ndx").substr(0, 226);
    EXPECT_EQ(record.substr(52, 26), Field("Ann Lee", 25));
    EXPECT_EQ(record[223], c.started ? '\x00' : '\x01');
    EXPECT_EQ(record[221], c.started ? '\x01' : '\x00');  // the other line's vote kept
    EXPECT_EQ(record[216], c.started ? '\x01' : '\x00');
    EXPECT_EQ(lobby::MyGameCount, 1);
  }
}

TEST_F(JoinGameTest, RefusalsChangeNothing) {
  Join("Ann Lee", "6n");
  const std::string index = ReadBytes("Lexigam.Ndx");
  const std::string game = ReadBytes("GameFil.6");
  struct Case { std::string name, keys, message; int count, limit; };
  const Case cases[] = {
      {"Bo Chan", "", "You are already involved in the Maximum Number of games per player!", 3, 3},
      {"Bo Chan", "", "You are already involved in the Maximum Number of games per player!", 0, 0},
      {"Ann Lee", "6", "You already are playing in this game!", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    lobby::MyGameCount = static_cast<uint8_t>(c.count);
    session::DoorConfig.MaxGamesPerPlayer = static_cast<uint8_t>(c.limit);
    platform::testing::TakeConsoleOutput();
    Join(c.name, c.keys + "x");
    EXPECT_EQ(ConsoleScreen().Line(22), c.message);
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
    EXPECT_EQ(ReadBytes("GameFil.6"), game);
    EXPECT_EQ(lobby::MyGameCount, c.count);
  }

  store::GameIndex[8].Started = true;
  store::GameIndex[5].Completed = true;  // finished before it started
  Seat(7, {"A A", "B B", "C C", "D D"});
  store::SaveGameIndex();
  // Games that players joined have their files; any game's bytes serve, J decides from the
  // index.
  const char* files[] = {"GameFil.5", "GameFil.7", "GameFil.8"};
  for (const char* file : files) support::WriteBytes(file, game);
  const std::string full = ReadBytes("Lexigam.Ndx");
  session::DoorConfig.MaxGamesPerPlayer = 3;
  Join("Bo Chan", "8x");
  EXPECT_EQ(ConsoleScreen().Line(22), "This game is already underway!");
  Join("Bo Chan", "5x");
  EXPECT_EQ(ConsoleScreen().Line(22), "This game is already underway!");
  Join("Bo Chan", "7x");
  EXPECT_EQ(ConsoleScreen().Line(22), "There is no more room in this Game!");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), full);
  for (const char* file : files) EXPECT_EQ(ReadBytes(file), game);
}

// The caller's count of games was taken at the Y screen; the same caller on another line may
// have joined games since. The limit holds for the games the files give now, whether the other
// line's join came before the question or while the caller typed the game number.
TEST_F(JoinGameTest, TheLimitCountsTheGamesTheCallerHasOnDiskNow) {
  session::DoorConfig.MaxGamesPerPlayer = 2;
  Seat(1, {"Ann Lee"});
  store::SaveGame(1);
  const std::string oneGame = ReadBytes("Lexigam.Ndx");
  store::NewGameState();
  Seat(2, {"Bo Chan", "Ann Lee"});
  store::SaveGame(2);
  const std::string twoGames = ReadBytes("Lexigam.Ndx");
  const std::string game2 = ReadBytes("GameFil.2");

  struct Case { const char* when; bool joinedBeforeTheQuestion; };
  for (Case c : {Case{"before the question", true}, {"while the caller typed", false}}) {
    SCOPED_TRACE(c.when);
    support::WriteBytes("Lexigam.Ndx", c.joinedBeforeTheQuestion ? twoGames : oneGame);
    std::remove("GameFil.3");
    for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    store::NewGameState();
    lobby::MyGameCount = 1;  // as the Y screen counted them
    session::DoorSession.UserName = "Ann Lee";
    platform::testing::TakeConsoleOutput();
    if (!c.joinedBeforeTheQuestion)
      platform::testing::AtNextQueuedKey([&] { support::WriteBytes("Lexigam.Ndx", twoGames); });
    platform::testing::QueueKeys("3x");  // the game, then the refusal's pause
    EXPECT_NO_THROW(lobby::JoinGame());
    EXPECT_EQ(ConsoleScreen().Line(22),
              "You are already involved in the Maximum Number of games per player!");
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), twoGames);
    EXPECT_EQ(ReadBytes("GameFil.2"), game2);
    EXPECT_FALSE(support::Exists("GameFil.3"));
    EXPECT_EQ(lobby::MyGameCount, 1);
  }
}

TEST_F(JoinGameTest, KeysTypedAheadOfARefusalAreDropped) {
  struct Case { const char* name; bool fileKept; std::string message; };
  const Case cases[] = {
      {"game underway", true, "This game is already underway!"},
      {"game damaged", false, "Game #8 cannot be opened; the sysop has been told.  Press Any Key..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::GameIndex[8].Started = true;
    store::SaveGameIndex();
    store::NewGameState();
    if (c.fileKept) store::SaveGame(8);
    else std::remove("GameFil.8");
    session::DoorSession.UserName = "Bo Chan";
    platform::testing::TypeAhead("8" "C8Y");  // the game, and a concession typed on
    platform::testing::QueueKeys("x");       // typed once the refusal is shown
    lobby::JoinGame();
    EXPECT_EQ(ConsoleScreen().Line(22), c.message);
    EXPECT_THROW(platform::ReadKey(), platform::testing::OutOfKeys);  // x answered the pause
  }
}

TEST_F(JoinGameTest, ALostCarrierAtTheGameNumberJoinsNothing) {
  store::SaveGameIndex();
  const std::string index = ReadBytes("Lexigam.Ndx");
  session::DoorSession.LocalMode = false;  // the port was never opened: no carrier
  lobby::JoinGame();
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), index);
  EXPECT_FALSE(support::Exists("GameFil.1"));
  EXPECT_EQ(lobby::MyGameCount, 0);
}

}  // namespace
