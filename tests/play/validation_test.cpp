// Placement validation: which boards a play may leave, the refusal each other board gets, and
// the squares the connection test looks at.
#include "play/validation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "play/turn.h"
#include "session/config.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "tests/play/wordfixture.h"
#include "tests/support/doorstate.h"

namespace {

using wordfixture::Lay;
using wordfixture::Tiles;
using wordfixture::ValidateBoard;

// Checks the validation of a play on the shared board store::CurrentGame, both through its verdict
// and through the text it puts on the console. Most tests lay tiles, queue a key for the prompt
// that follows a refusal, call ValidateBoard, then read play::PlayRejected and the captured
// output. Two others call CheckWordPlacement and NewTilesInOneLine directly to test one rule apart
// from the rest. Since the state is global, SetUp has to run before each board, and the table
// tests call it themselves.
constexpr const char* LineRefusal = "Letters must ALL be placed in the same Column or Row!";

class Validation : public ::testing::Test {
 protected:
  // Besides the call the test framework makes, the loops below call this by hand for each case.
  // Whatever is added here must therefore stand being run repeatedly within one test.
  void SetUp() override {
    support::ResetDoorState();
    session::DoorSession.LocalMode = true;
    session::DoorSession.LocalEcho = true;
    session::DoorSession.AnsiGraphics = false;
    session::DoorSession.UserName = "Ann Smith";
    // Cross words count too, so short words such as CA, TA and XA are listed to let tiles beside
    // CAT pass the dictionary. A case then fails only on the rule it is about.
    session::DoorConfig.DictionaryPath = wordfixture::WriteDictionary(
        "validation.dic", {"AT", "CA", "CAT", "CATS", "TA", "XA"});
    play::PlayRejected = false;
    // The result is dropped on purpose: it empties the captured output, so that the next read
    // holds only what the case itself printed.
    platform::testing::TakeConsoleOutput();
  }
};

TEST_F(Validation, PlaysAndTheirRefusals) {
  struct Case {
    const char* name;
    std::vector<Tiles> tiles;
    const char* refusal;  // nullptr: the play stands
  };
  // Each refused board breaks one rule while the rest hold. In the case of two groups, the A's at
  // (9,7) and (9,9) make CA and TA with the old CAT, both valid words, so only the empty (9,8)
  // between them can refuse the play. In the accepted case C and S stand apart, but the old AT
  // fills the squares between them and the row reads CATS. A word ending at (8,7) stops one square
  // short of the centre.
  const std::vector<Case> cases = {
      {"one tile on the centre", {{8, 8, false, "A", 1}}, "The Tile A is MisPlaced!"},
      {"a first word across the centre", {{8, 7, false, "CAT", 1}}, nullptr},
      {"a first word down through the centre", {{6, 8, true, "CAT", 1}}, nullptr},
      {"a first word ending at (8,7)", {{8, 5, false, "CAT", 1}},
       "The word CAT is either NOT connected to any other"},
      {"a first word elsewhere", {{3, 3, false, "CAT", 1}},
       "The word CAT is either NOT connected to any other"},
      {"a lone tile at (15,15)", {{8, 7, false, "CAT", 0}, {15, 15, false, "A", 1}},
       "The Tile A is MisPlaced!"},
      {"a lone tile beyond an empty square", {{8, 7, false, "CAT", 0}, {8, 11, false, "A", 1}},
       "The Tile A is MisPlaced!"},
      {"a word touching only diagonally", {{8, 7, false, "CAT", 0}, {9, 10, false, "AT", 1}},
       "The word AT is either NOT connected to any other"},
      {"two separate groups in one row",
       {{8, 7, false, "CAT", 0}, {9, 7, false, "A", 1}, {9, 9, false, "A", 1}}, LineRefusal},
      {"new tiles in two rows", {{8, 7, false, "CAT", 0}, {9, 7, false, "A", 1}, {7, 9, false, "A", 1}},
       LineRefusal},
      {"new tiles joined by old ones",
       {{8, 8, false, "AT", 0}, {8, 7, false, "C", 1}, {8, 10, false, "S", 1}}, nullptr},
      {"a cross word down from an old word", {{8, 7, false, "CAT", 0}, {9, 9, true, "A", 1}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the tiles of the previous case would still lie on the shared board.
    SetUp();
    for (const Tiles& t : c.tiles) Lay(t.row, t.column, t.down, t.word, t.placedBy);
    // Has to be queued before ValidateBoard, because showing a refusal waits for a key inside that
    // call.
    platform::testing::QueueKeys(" ");
    ValidateBoard();
    std::string shown = platform::testing::TakeConsoleOutput();
    EXPECT_EQ(play::PlayRejected, c.refusal != nullptr);
    // The text is looked up only as a fragment, since a long message is broken over several lines
    // on the screen.
    if (c.refusal) {
      EXPECT_NE(shown.find(c.refusal), std::string::npos) << shown;
    }
  }
}

TEST_F(Validation, UnconnectedWordMessage) {
  // CAT is in the dictionary and its tiles lie in one row, so the missing connection is the only
  // thing left to refuse.
  Lay(3, 3, false, "CAT", 1);
  platform::testing::QueueKeys(" ");
  ValidateBoard();
  // A cleared screen, then the lines in this order, each ended by LF CR, before the key prompt.
  EXPECT_EQ(platform::testing::TakeConsoleOutput().find(
                "\x1b[2J\x1b[HThe word CAT is either NOT connected to any other\n\r"
                "word OR is NOT covering the center square!\n\r\n\r"
                "Please position words so that they are connected!\n\r"
                "Plus, the first word MUST cover the Center Square!\n\r\n\r"),
            0u);
}

// With ANSI graphics the refusals carry their colours around the letter or word.
TEST_F(Validation, ColouredRefusals) {
  struct Case {
    const char* name;
    std::vector<Tiles> tiles;
    const char* shown;
  };
  // The codes are part of the expected text: 31, 32 and 33 are red, green and yellow, 1 is bold
  // and 0 resets. CAX covers the centre at (8,8), so it passes the placement test and reaches the
  // dictionary.
  const std::vector<Case> cases = {
      {"lone tile", {{8, 8, false, "A", 1}},
       "\x1b[1m\x1b[31mThe Tile \x1b[33mA\x1b[31m is MisPlaced!"},
      {"not connected", {{3, 3, false, "CAT", 1}},
       "\x1b[0m\x1b[1m\x1b[33mThe word \x1b[1m\x1b[32mCAT\x1b[0m\x1b[1m\x1b[33m is either NOT "
       "connected to any other"},
      {"not in the dictionary", {{8, 7, false, "CAX", 1}},
       "\x1b[1m\x1b[32mThe word \x1b[33mCAX\x1b[32m was not found in the Dictionary."},
      {"off the line", {{8, 7, false, "C", 1}, {8, 9, false, "T", 1}},
       "\x1b[32mLetters must ALL be placed in the same Column or Row!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Must follow SetUp, which turns the colours off.
    session::DoorSession.AnsiGraphics = true;
    for (const Tiles& t : c.tiles) Lay(t.row, t.column, t.down, t.word, t.placedBy);
    platform::testing::QueueKeys(" ");
    ValidateBoard();
    EXPECT_TRUE(play::PlayRejected);
    EXPECT_NE(platform::testing::TakeConsoleOutput().find(c.shown), std::string::npos);
  }
}

// The connection test looks at the squares on either side of the word, on the board only:
// squares outside it (row 0, column 0 of the arrays) are marked to show they are not read.
TEST_F(Validation, ConnectionLooksBesideTheWordOnTheBoard) {
  struct Case {
    const char* name;
    int firstRow, firstColumn, lastRow, lastColumn;
    int tileRow, tileColumn;  // 0: no other tile on the board
    bool refused;
  };
  // Only the coordinates of the word are given; its letters are not laid. A neighbour counts if it
  // lies beside the length of the word: for (3,3) to (3,4), tiles at (3,6) and (4,5) do not
  // connect it. Lying on the centre also suffices, while rows 6 to 9 of column 7 pass next to
  // (8,8) without covering it.
  const std::vector<Case> cases = {
      {"row 1 against row 2", 1, 3, 1, 4, 2, 4, false},
      {"row 1 beside nothing", 1, 3, 1, 4, 0, 0, true},
      {"row 15 against row 14", 15, 3, 15, 4, 14, 3, false},
      {"column 15 against column 14", 3, 15, 5, 15, 5, 14, false},
      {"column 1 beside nothing", 3, 1, 5, 1, 0, 0, true},
      {"column 1 against column 2", 3, 1, 5, 1, 4, 2, false},
      {"a tile in line beyond the end", 3, 3, 3, 4, 3, 6, true},
      {"a tile diagonally beyond the end", 3, 3, 3, 4, 4, 5, true},
      {"across the centre", 8, 8, 8, 9, 0, 0, false},
      {"down onto the centre", 6, 8, 8, 8, 0, 0, false},
      {"down column 7 beside the centre", 6, 7, 9, 7, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // If the test read outside the board, the Q's would pass for neighbours and the two cases at
    // an edge beside nothing would come out as connected.
    for (int i = 0; i <= store::BoardSize; ++i) {
      store::CurrentGame.Board[0][i].Letter = "Q";
      store::CurrentGame.Board[i][0].Letter = "Q";
    }
    if (c.tileRow != 0) store::CurrentGame.Board[c.tileRow][c.tileColumn].Letter = "A";
    platform::testing::QueueKeys(" ");
    // The result is true when the placement is refused, not when it is good.
    EXPECT_EQ(play::CheckWordPlacement(store::CurrentGame, c.firstRow, c.firstColumn, c.lastRow, c.lastColumn),
              c.refused);
  }
}

TEST_F(Validation, NewTilesInOneLine) {
  struct Case {
    const char* name;
    std::vector<Tiles> tiles;
    bool oneLine;
  };
  // Only tiles with a non-zero PlacedBy must share a line, and old tiles may fill the gaps between
  // them. A board without new tiles passes, so a caller cannot take true to mean that something
  // was laid. The column from (1,1) to (15,1) tests a gap that spans the whole board.
  const std::vector<Case> cases = {
      {"no new tiles", {{8, 7, false, "CAT", 0}}, true},
      {"one new tile", {{2, 2, false, "A", 1}}, true},
      {"a row without gaps", {{8, 7, false, "CAT", 1}}, true},
      {"a column without gaps", {{2, 15, true, "CATS", 1}}, true},
      {"a gap filled by an old tile", {{8, 7, false, "C", 1}, {8, 8, false, "A", 0}, {8, 9, false, "T", 1}},
       true},
      {"an empty square in the row", {{8, 7, false, "C", 1}, {8, 9, false, "T", 1}}, false},
      {"an empty square in the column", {{1, 1, true, "C", 1}, {15, 1, true, "T", 1}}, false},
      {"two rows", {{8, 7, false, "C", 1}, {9, 8, false, "T", 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const Tiles& t : c.tiles) Lay(t.row, t.column, t.down, t.word, t.placedBy);
    EXPECT_EQ(play::NewTilesInOneLine(store::CurrentGame), c.oneLine);
  }
}

// The first refusal ends the scan: the column pass refuses AX in column 8, so neither TA in
// column 9 nor XA in row 9 is looked at or recorded.
TEST_F(Validation, RefusalStopsTheScan) {
  // With XA under the A and T of CAT, column 8 reads AX, column 9 TA and row 9 XA. Only AX is
  // missing from the dictionary, so the other two would have been recorded had the scan gone on.
  Lay(8, 7, false, "CAT", 0);
  Lay(9, 8, false, "XA", 1);
  store::CurrentGame.PointsTally = 77;
  platform::testing::QueueKeys(" ");
  ValidateBoard();
  EXPECT_TRUE(play::PlayRejected);
  EXPECT_TRUE(store::CurrentGame.History[1].Word.empty());
  // The tally set above comes through a refusal untouched, as no points are counted for the play.
  EXPECT_EQ(store::CurrentGame.PointsTally, 77);
  // A refusal does not take the tiles back: they stay on the board, still marked as this play's.
  EXPECT_EQ(store::CurrentGame.Board[9][8].Letter, "X");
  EXPECT_EQ(store::CurrentGame.Board[9][8].PlacedBy, 1);
}

}  // namespace
