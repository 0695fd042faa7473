// The board display as the caller's terminal shows it: tiles, blank markers, the rack with its
// values, empty slots, scores, the bag count and the read-only view of any game.
#include "play/boarddisplay.h"

#include <gtest/gtest.h>

#include "playfixture.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

using playfixture::PlayTest;
using support::ConsoleScreen;

// The blank in the rack text leaves slot 4 empty, and slot 7 lies past the end of the text. Empty
// slots must show no white tile, while the blank tile ? is a real one worth 0.
TEST_F(PlayTest, RackShowsLettersValuesAndEmptySlots) {
  Rack(1, "QA? Z");
  play::DrawRack(1);
  support::Terminal screen = ConsoleScreen();
  struct Case { int slot; const char* letter; const char* value; bool white; };
  const Case cases[] = {
      {1, "Q ", "10", true}, {2, "A ", " 1", true}, {3, "? ", " 0", true},
      {4, "  ", "  ", false}, {5, "Z ", "10", true}, {7, "  ", "  ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // Each slot takes three columns, two for the tile and one as a gap: slot 1 starts at column
    // 52, slot 7 at column 70.
    const int column = 3 * c.slot + 49;
    EXPECT_EQ(screen.At(16, column, 2), c.letter);
    EXPECT_EQ(screen.At(17, column, 2), c.value);
    EXPECT_EQ(screen.WhiteAt(16, column), c.white);
    EXPECT_EQ(screen.WhiteAt(17, column + 1), c.white);
  }
}

// Square (row, column) appears at screen row + 2 and column 3 * column - 1, so (8,8) is at (10,23)
// and (15,15) at (17,44).
TEST_F(PlayTest, BoardTilesShowTheirLettersAndBlanksTheirMarker) {
  store::CurrentGame.Board[1][1].Letter = "C";
  store::CurrentGame.Board[8][8].Letter = "E";
  store::CurrentGame.Board[8][8].LetterFactor = 0;  // a blank played as E
  store::CurrentGame.Board[15][15].Letter = "Z";
  play::DrawBoardTiles();
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.At(3, 2, 2), "C ");
  // The marker fills the second cell of the tile, where an ordinary letter has a space.
  EXPECT_EQ(screen.At(10, 23, 2), "E\xfe");
  EXPECT_EQ(screen.At(17, 44, 2), "Z ");
  EXPECT_TRUE(screen.WhiteAt(10, 23));
  // Board row 2 holds no tiles, so nothing at all may be drawn on its line.
  EXPECT_EQ(screen.Line(4), "");
}

// A score that is too long keeps its leading digits: 1234 shows as 123, not 234.
TEST_F(PlayTest, ScoresShowAtMostThreeDigitsAndNothingForZero) {
  store::CurrentGame.Players[1].Score = 1234;
  store::CurrentGame.Players[2].Score = 0;
  store::GameIndex[1].CurrentPlayer = "Bob Ray";
  play::DrawScores(1);
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(5), std::string(50, ' ') + "Ann Lee" + std::string(14, ' ') + "123");
  EXPECT_EQ(screen.Line(6), std::string(50, ' ') + "Bob Ray");
  EXPECT_EQ(screen.At(9, 65, 1), "1");
  EXPECT_EQ(screen.Line(11), std::string(50, ' ') + "Bob Ray");
}

// Key 5 picks the game slot and Q leaves the view.
TEST_F(PlayTest, ViewingAnEmptySlotShowsAnEmptyBoardAndAFullBag) {
  platform::testing::QueueKeys("5Q");
  play::ViewGame();
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.At(13, 71, 4), "100 ");
  // Screen rows 3 to 17 are the fifteen board rows, and 46 columns reach past the last tile, which
  // ends at column 45.
  for (int row = 3; row <= 17; ++row) EXPECT_EQ(screen.At(row, 1, 46), std::string(46, ' ')) << row;
  EXPECT_EQ(screen.Line(22), "Your Command? [L/Q]:");
  EXPECT_EQ(store::SelectedGame, 5);
}

TEST_F(PlayTest, PlainPictureIsSentButTilesStayColoured) {
  support::WriteBytes("gamebrd.asc", "PLAIN\r\n");
  support::WriteBytes("gamebrd.ans", "COLOUR\r\n");
  session::DoorSession.AnsiGraphics = false;
  store::CurrentGame.Board[8][8].Letter = "A";
  play::ShowBoardScreen();
  play::DrawGameState(1, 1);
  // The raw bytes are kept because the test needs both the rendered screen and the colour
  // sequences themselves.
  const std::string output = platform::testing::TakeConsoleOutput();
  support::Terminal screen;
  screen.Feed(output);
  EXPECT_EQ(screen.Line(1), "PLAIN");
  EXPECT_TRUE(screen.WhiteAt(10, 23));
  // 47 sets a white background and 30 black text, sent for the tile even though AnsiGraphics is
  // off.
  EXPECT_NE(output.find("\x1b[47m\x1b[30m"), std::string::npos);
}

}  // namespace
