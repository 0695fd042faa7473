// The lobby screens: the caller's games and the open ones (Y), all games (L), one game (S).
#include "lobby/listings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;

// Runs the lobby's listing screens on games prepared by the test, then compares the rows on the
// caller's screen or the raw bytes sent. The usual path is to seat players in the index, set flags
// there, save the index so the screen finds it on disk, queue the keys the screen will wait for,
// and call the screen function. The index and the current game are globals shared by all these
// steps. GameFiles reuses the one current game for each file it writes, so it builds every file
// from the index and leaves the current game empty.
class ListingsTest : public LobbyTest {
 protected:
  // Games that players joined have their files (L and S never read them, but a game listed
  // without its file is a damaged one).
  static void GameFiles(std::initializer_list<int> games) {
    for (int g : games) {
      store::NewGameState();
      const store::GameIndexRecord& record = store::GameIndex[g];
      // Stops at the first empty seat, so a game with names in seats 1 and 3 gets a file with one
      // player.
      for (int p = 1; p <= store::MaxPlayers && !record.PlayerNames[p].empty(); ++p) {
        store::CurrentGame.Players[p].Name = record.PlayerNames[p];
        store::CurrentGame.PlayerCount = static_cast<int16_t>(p);
      }
      // The completed flag lives in the index and beside the game state; both must agree before
      // the save.
      store::GameCompleted = record.Completed;
      store::SaveGame(g);  // the index as the test has it, with this game's file beside it
    }
    store::NewGameState();
  }
};

TEST_F(ListingsTest, YourGamesTakeNineLinesAndAreCounted) {
  Seat(2, {"Bo Chan", "Ann Lee"});
  store::GameIndex[2].Started = true;
  store::GameIndex[2].CurrentPlayer = "Ann Lee";
  Seat(7, {"Ann Lee", "Cy Dunn"});
  store::GameIndex[7].Started = true;
  // Game 7 is completed while Ann is still its current player, so the test shows that "Completed!"
  // wins over "YOUR Turn!".
  store::GameIndex[7].Completed = true;
  store::GameIndex[7].CurrentPlayer = "Ann Lee";
  Seat(9, {"Bo Chan", "Cy Dunn", "Di Eve", "Ed Fox"});
  store::GameIndex[9].Started = true;
  store::SaveGameIndex();
  // Wiping the index in memory proves that ShowYourStatus loads it: without that load, games 2 and
  // 7 would be missing from the screen.
  for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);  // read back from disk

  platform::testing::QueueKeys("x");
  lobby::ShowYourStatus();
  const support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), "Games you are involved in:");
  for (int g = 1; g <= 9; ++g) {
    SCOPED_TRACE(g);
    const std::string expected = g == 2   ? "You are a player in Game 2 and it is YOUR Turn!"
                                 : g == 7 ? "You are a player in Game 7 Completed!"
                                          : "";
    // Each game keeps its own row even when Ann is not in it: game 2 is on row 4, game 7 on row 9,
    // and the others stay blank.
    EXPECT_EQ(screen.Line(2 + g), expected);
  }
  EXPECT_EQ(screen.Line(14), "Games needing another player:");
  // Games 2, 7 and 9 are left out because they have started; games 2 and 7 still have free seats.
  EXPECT_EQ(screen.Line(16), "1 3 4 5 6 8");
  EXPECT_EQ(screen.Line(18), "Press Any Key...");
  // The completed game counts too: games 2 and 7 make two.
  EXPECT_EQ(lobby::MyGameCount, 2);
}

TEST_F(ListingsTest, NoIndexMeansNoGamesAndNineOpenSlots) {
  platform::testing::QueueKeys("x");
  lobby::ShowYourStatus();
  const support::Terminal screen = ConsoleScreen();
  for (int g = 1; g <= 9; ++g) EXPECT_EQ(screen.Line(2 + g), "");
  // "None" takes a row of its own, so the heading below it is on row 15 here, not on row 14 as
  // when games are found.
  EXPECT_EQ(screen.Line(12), "None");
  EXPECT_EQ(screen.Line(15), "Games needing another player:");
  EXPECT_EQ(screen.Line(17), "1 2 3 4 5 6 7 8 9");
  // No index was saved before the call, so showing the screen is what creates the file.
  EXPECT_EQ(support::ReadBytes("Lexigam.Ndx").size(), 2034u);
  EXPECT_EQ(lobby::MyGameCount, 0);
}

TEST_F(ListingsTest, AllGamesWithTheirPlayersInColumns) {
  Seat(1, {"Ann Lee", "Bo Chan", "Cy Dunn", "Di Eve"});
  Seat(4, {"Ed Fox"});
  Seat(6, {"Ann Lee", "Bo Chan"});
  store::GameIndex[6].Completed = true;
  store::SaveGameIndex();  // L lists the index on disk
  GameFiles({1, 4, 6});
  platform::testing::QueueKeys("x");
  lobby::ListGames();
  const support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), "Current Lexicade Games and Players:");
  EXPECT_EQ(screen.Line(3), "Number  Players Names (In Order of Play)");
  EXPECT_EQ(screen.Line(4), std::string(78, '-'));
  // Names start at columns 3, 23, 42 and 61, and game g is on row 5 + g.
  EXPECT_EQ(screen.Line(6), "1 Ann Lee             Bo Chan            Cy Dunn            Di Eve");
  EXPECT_EQ(screen.Line(7), "2");
  EXPECT_EQ(screen.Line(9), "4 Ed Fox");
  // The completed text replaces the names, although Ann and Bo are still in the index.
  EXPECT_EQ(screen.Line(11), "6 This Game is Completed!");
  EXPECT_EQ(screen.Line(14), "9");
}

// The list of games moves the cursor only where a name follows it: none for an empty seat,
// none after the last name of a row, unless that name ran past the right edge (the lines
// after the list count from its row).
TEST_F(ListingsTest, TheListMovesTheCursorOnlyToTheNamesItShows) {
  Seat(1, {"Ann Lee", "Bo Chan"});
  Seat(3, {"Cy Dunn"});
  store::GameIndex[5].PlayerNames[1] = "Di Eve";
  store::GameIndex[5].PlayerNames[3] = "Ed Fox";  // the seat between them empty
  const std::string longName = "Abcdefghijk Lmnopqrstuvwx";  // 25 characters
  Seat(9, {"Fay Gee", "Gus Hay", "Hal Ivy", longName});
  store::SaveGameIndex();
  GameFiles({1, 3, 5, 9});
  // Drops output sent earlier, so that the moves collected below come from ListGames alone.
  platform::testing::TakeConsoleOutput();
  platform::testing::QueueKeys("x");
  lobby::ListGames();
  const std::string output = platform::testing::TakeConsoleOutput();

  std::vector<std::pair<int, int>> moves;
  for (std::size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    int row = 0, column = 0;
    char end = 0;
    // Only a full row;column sequence ending in H counts as a move. A colour such as "\x1b[33m"
    // stops at the missing semicolon with one value read, and is skipped.
    if (std::sscanf(output.c_str() + at, "\x1b[%d;%d%c", &row, &column, &end) == 3 && end == 'H')
      moves.emplace_back(row, column);
  }
  // Row 10 goes from column 3 to 42 with no stop at 23, the empty seat of game 5. The last move,
  // to row 14 column 80, brings the cursor back after the long name wrapped.
  const std::vector<std::pair<int, int>> expected = {
      {6, 1}, {6, 3}, {6, 23}, {7, 1}, {8, 1}, {8, 3}, {9, 1}, {10, 1}, {10, 3}, {10, 42},
      {11, 1}, {12, 1}, {13, 1}, {14, 1}, {14, 3}, {14, 23}, {14, 42}, {14, 61}, {14, 80}};
  EXPECT_EQ(moves, expected);

  support::Terminal screen;
  screen.Feed(output);
  EXPECT_EQ(screen.Line(6), "1 Ann Lee             Bo Chan");
  EXPECT_EQ(screen.Line(7), "2");
  EXPECT_EQ(screen.Line(8), "3 Cy Dunn");
  EXPECT_EQ(screen.Line(10), "5 Di Eve" + std::string(33, ' ') + "Ed Fox");
  // From column 61 to column 80 there is room for 20 of the 25 characters; the other five wrap to
  // row 15.
  EXPECT_EQ(screen.Line(14), "9 Fay Gee             Gus Hay            Hal Ivy            " +
                                 longName.substr(0, 20));
  EXPECT_EQ(screen.Line(15), longName.substr(20));
  EXPECT_EQ(screen.Line(16), "Press Any Key...");
}

TEST_F(ListingsTest, StatusOfAGameInEachState) {
  Seat(3, {"Ann Lee", "Bo Chan"}, {true, false});
  store::SaveGameIndex();  // S shows the index on disk
  GameFiles({3});
  // The first x is ignored, 3 picks the game and the last x answers "Press Any Key...".
  platform::testing::QueueKeys("x3x");  // a key that is no game number is ignored
  lobby::ShowGameStatus();
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), "Status of Game: 3");
  EXPECT_EQ(screen.Line(3), "Current Players:");
  EXPECT_EQ(screen.Line(4), std::string(57, '-'));
  EXPECT_EQ(screen.Line(5), "Ann Lee               Who votes to start the game ASAP!");
  EXPECT_EQ(screen.Line(6), "Bo Chan               Who votes to wait for more players!");

  // The vote lines give way to the current player and the dates once the game has started. Bo has
  // no date, so his row holds just the name.
  store::GameIndex[3].Started = true;
  store::GameIndex[3].CurrentPlayer = "Bo Chan";
  store::GameIndex[3].LastPlayed[1] = "12/21/26  3:07 PM";
  store::SaveGameIndex();
  platform::testing::QueueKeys("3x");
  lobby::ShowGameStatus();
  screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(3), "Game is in Progress!");
  EXPECT_EQ(screen.Line(5), "Current Player:  Bo Chan");
  EXPECT_EQ(screen.Line(7), "Players in Game:        Last Date  Played:");
  EXPECT_EQ(screen.Line(9), "Ann Lee                 12/21/26  3:07 PM");
  EXPECT_EQ(screen.Line(10), "Bo Chan");

  // Started stays set, so this shows that the completed state is tested ahead of it.
  store::GameIndex[3].Completed = true;
  store::SaveGameIndex();
  platform::testing::QueueKeys("3x");
  lobby::ShowGameStatus();
  screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(3), "This Game has been Completed!");
  EXPECT_EQ(screen.Line(5), "Press Any Key...");

  // One key is enough: Q leaves at the prompt, with no status shown and no key asked for
  // afterwards.
  platform::testing::QueueKeys("q");
  lobby::ShowGameStatus();
  screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(22), "What game # [1..9] Q to Quit?");
  EXPECT_EQ(screen.Line(1), "");
}

TEST_F(ListingsTest, ColourIsSentOnlyInGraphicsModeAndTheResetAlways) {
  Seat(4, {"Ann Lee"});
  store::GameIndex[4].Started = true;
  store::GameIndex[4].CurrentPlayer = "Ann Lee";
  for (int g = 1; g <= 9; ++g) {
    // Leaves game 3 as the only open one, so the expected list is just "3 ".
    if (g != 3 && g != 4) store::GameIndex[g].Started = true;
  }
  struct Case { bool graphics; std::string open, mine; };
  const Case cases[] = {
      {false, "3 \x1b[0m\x1b[1m\x1b[33m\n\r",
       "You are a player in Game 4 and it is YOUR Turn! \n\r"},
      {true, "\x1b[1m\x1b[32m3 \x1b[0m\x1b[1m\x1b[33m\n\r",
       "\x1b[1m\x1b[32mYou are a player in Game \x1b[36m4 \x1b[1m\x1b[32mand it is YOUR Turn! \n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphics);
    session::DoorSession.AnsiGraphics = c.graphics;
    platform::testing::TakeConsoleOutput();
    // Works from the index in memory: on the first pass nothing has been saved yet, and the
    // started games are still left out.
    lobby::ListOpenGames();
    EXPECT_EQ(platform::testing::TakeConsoleOutput(), c.open);
    store::SaveGameIndex();
    lobby::ListMyGames("Ann Lee");
    const std::string mine = platform::testing::TakeConsoleOutput();
    // The lines of games 1 to 3 are three bytes each in both modes, so game 4 begins at offset 9.
    EXPECT_EQ(mine.substr(3 * 3, c.mine.size()), c.mine);  // after the lines of games 1 to 3
  }
}

}  // namespace
