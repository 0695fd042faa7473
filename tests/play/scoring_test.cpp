// Word scoring: boards of new and old tiles, their premiums, what the history records and
// the points of the play.
#include "play/scoring.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "play/turn.h"
#include "play/turnchanges.h"
#include "play/validation.h"
#include "session/config.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "tests/play/wordfixture.h"
#include "tests/support/doorstate.h"
#include "tests/support/files.h"

namespace {

using wordfixture::Lay;
using wordfixture::Tiles;
using wordfixture::ValidateBoard;

struct Premium {
  int row, column;
  int16_t letterFactor;
  bool doubleWord, tripleWord;
};

class Scoring : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState();
    wordfixture::PlainBoard();
    session::DoorSession.LocalMode = true;
    session::DoorSession.LocalEcho = true;
    session::DoorSession.AnsiGraphics = false;
    session::DoorSession.UserName = "Ann Smith";
    session::DoorConfig.DictionaryPath = wordfixture::WriteDictionary(
        "scoring.dic", {"AA", "AT", "CABBAGE", "CABBAGES", "CAT", "CATS", "INTERNATIONALLY", "TA",
                        "TT", "ZA", "ZAS"});
    play::PlayRejected = false;
  }

  static void Build(const std::vector<Tiles>& tiles, const std::vector<Premium>& premiums) {
    for (const Tiles& t : tiles) Lay(t.row, t.column, t.down, t.word, t.placedBy);
    for (const Premium& p : premiums) {
      store::BoardSquare& square = store::CurrentGame.Board[p.row][p.column];
      square.LetterFactor = p.letterFactor;
      square.DoubleWord = p.doubleWord;
      square.TripleWord = p.tripleWord;
    }
  }

  // The words and points of the history entries in use.
  static std::vector<std::pair<std::string, int>> Recorded() {
    std::vector<std::pair<std::string, int>> words;
    for (int i = 1; i <= store::HistorySize && !store::CurrentGame.History[i].Word.empty(); ++i)
      words.emplace_back(store::CurrentGame.History[i].Word, store::CurrentGame.History[i].Points);
    return words;
  }
};

TEST_F(Scoring, BoardsOfOnePlay) {
  struct Case {
    const char* name;
    std::vector<Tiles> tiles;
    std::vector<Premium> premiums;
    std::vector<std::pair<std::string, int>> recorded;
    int tally;
  };
  const std::vector<Case> cases = {
      {"CAT across the double-word centre", {{8, 7, false, "CAT", 1}}, {{8, 8, 1, true, false}},
       {{"CAT", 10}}, 10},
      {"a new letter on a triple-letter square",
       {{8, 8, false, "AT", 0}, {8, 7, false, "C", 1}}, {{8, 7, 3, false, false}},
       {{"CAT", 11}}, 11},
      {"the same letter once its premium is used", {{8, 7, false, "CAT", 0}, {8, 10, false, "S", 1}},
       {}, {{"CATS", 6}}, 6},
      {"a blank Z scores 0 and still doubles", {{8, 8, false, "ZA", 1}}, {{8, 8, 0, true, false}},
       {{"ZA", 2}}, 2},
      {"a main word and two cross words",
       {{8, 7, false, "CAT", 0}, {9, 8, false, "AT", 1}}, {},
       {{"AA", 2}, {"TT", 2}, {"AT", 2}}, 6},
      {"double-word squares at both ends", {{8, 5, false, "CABBAGE", 1}},
       {{8, 5, 1, true, false}, {8, 11, 1, true, false}}, {{"CABBAGE", 56}}, 56},
      {"two double-word squares, the word running on", {{8, 5, false, "CABBAGES", 1}},
       {{8, 5, 1, true, false}, {8, 11, 1, true, false}}, {{"CABBAGES", 60}}, 60},
      {"two double-word squares inside the word", {{8, 5, false, "CABBAGE", 1}},
       {{8, 7, 1, true, false}, {8, 9, 1, true, false}}, {{"CABBAGE", 56}}, 56},
      {"two triple-word squares", {{8, 5, false, "CABBAGE", 1}},
       {{8, 5, 1, false, true}, {8, 11, 1, false, true}}, {{"CABBAGE", 126}}, 126},
      {"a double then a triple", {{8, 5, false, "CABBAGE", 1}},
       {{8, 5, 1, true, false}, {8, 8, 1, false, true}}, {{"CABBAGE", 84}}, 84},
      {"a triple then a double", {{8, 5, false, "CABBAGE", 1}},
       {{8, 6, 1, false, true}, {8, 11, 1, true, false}}, {{"CABBAGE", 84}}, 84},
      {"an old blank still scores 0", {{8, 8, false, "ZA", 0}, {8, 10, false, "S", 1}},
       {{8, 8, 0, false, false}}, {{"ZAS", 2}}, 2},
      {"one new tile below an old word: its one-letter row is no word",
       {{8, 7, false, "CAT", 0}, {9, 9, true, "A", 1}}, {}, {{"TA", 2}}, 2},
      {"fifteen letters from edge to edge across the centre", {{8, 1, false, "INTERNATIONALLY", 1}},
       {{8, 8, 1, true, false}}, {{"INTERNATIONALLY", 36}}, 36},
      {"premiums and letter factors down a column", {{7, 8, true, "CABBAGE", 1}},
       {{7, 8, 2, false, false}, {9, 8, 3, true, false}}, {{"CABBAGE", 46}}, 46},  // (6+1+9+3+1+2+1) x 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Build(c.tiles, c.premiums);
    ValidateBoard();
    EXPECT_FALSE(play::PlayRejected);
    EXPECT_EQ(Recorded(), c.recorded);
    EXPECT_EQ(store::CurrentGame.PointsTally, c.tally);
  }
}

TEST_F(Scoring, CatAcrossTheCentreOfANewGame) {
  store::NewGameState();  // the premium squares of a new game: the centre doubles the word
  Lay(8, 7, false, "CAT", 1);
  ValidateBoard();
  EXPECT_FALSE(play::PlayRejected);
  EXPECT_EQ(store::CurrentGame.PointsTally, (3 + 1 + 1) * 2);
}

TEST_F(Scoring, HistoryEntriesKeepPlayNameAndKeys) {
  store::CurrentGame.PlayNumber = 258;
  Build({{8, 7, false, "CAT", 1}}, {});
  ValidateBoard();
  ASSERT_FALSE(play::PlayRejected);
  const store::PlayRecord& across = store::CurrentGame.History[1];
  EXPECT_EQ(across.Word, "CAT");
  EXPECT_EQ(across.Points, 5);
  EXPECT_EQ(across.PlayNo, 2);  // the low 8 bits of the play number
  EXPECT_EQ(across.PlayerName, "Ann Smith");
  // Along row 8 from column 7, three letters, ended by the empty square (8,10).
  EXPECT_EQ((std::vector<int>{across.KeyRow, across.KeyEndRow, across.KeyCol, across.KeyEndCol}),
            (std::vector<int>{8, 8, 10, 10}));

  play::ClearPlacedBy(store::CurrentGame);
  Lay(9, 7, true, "ABBAGES", 1);  // CABBAGES down column 7 from the C of CAT to the bottom edge
  ValidateBoard();
  ASSERT_FALSE(play::PlayRejected);
  const store::PlayRecord& down = store::CurrentGame.History[2];
  EXPECT_EQ(down.Word, "CABBAGES");
  EXPECT_EQ(down.Points, 15);
  // Down column 7 from row 8, eight letters, ended by its last letter at row 15.
  EXPECT_EQ((std::vector<int>{down.KeyRow, down.KeyEndRow, down.KeyCol, down.KeyEndCol}),
            (std::vector<int>{16, 15, 7, 7}));
  EXPECT_EQ(store::CurrentGame.PointsTally, 15);
}

// The entry of a scored word as the saved game file holds it: record 1 of the history at
// offset 2525, its 49 bytes built by hand.
TEST_F(Scoring, HistoryEntryInTheGameFile) {
  support::ScratchDirectory scratch;
  store::CurrentGame.PlayNumber = 258;
  Build({{8, 7, false, "CAT", 1}}, {{8, 8, 1, true, false}});
  ValidateBoard();
  ASSERT_FALSE(play::PlayRejected);
  store::SaveGame(1);
  const std::string expected = std::string(1, '\2') + support::Field("CAT", 15) +
                               support::Int16(10) + support::Field("Ann Smith", 25) +
                               std::string{8, 8, 10, 10};
  EXPECT_EQ(support::ReadBytes("GameFil.1").substr(2525, 49), expected);
}

// The history key of a word that ends at the board's edge: the square just past its last
// letter, and the edge square that ended the scan.
TEST_F(Scoring, HistoryKeysAtTheEdges) {
  struct Case {
    const char* name;
    std::vector<Tiles> tiles;
    std::vector<int> keys;  // KeyRow, KeyEndRow, KeyCol, KeyEndCol of the first entry
  };
  const std::vector<Case> cases = {
      {"fifteen letters along row 8", {{8, 1, false, "INTERNATIONALLY", 1}}, {8, 8, 16, 15}},
      {"fifteen letters down column 8", {{1, 8, true, "INTERNATIONALLY", 1}}, {16, 15, 8, 8}},
      {"along row 15 into the corner", {{13, 15, true, "CAT", 0}, {15, 14, false, "A", 1}},
       {15, 15, 16, 15}},
      {"down column 1 from the top", {{1, 1, true, "C", 1}, {2, 1, true, "AT", 0}, {3, 2, false, "A", 0}},
       {4, 4, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Build(c.tiles, {});
    ValidateBoard();
    ASSERT_FALSE(play::PlayRejected);
    const store::PlayRecord& entry = store::CurrentGame.History[1];
    EXPECT_EQ((std::vector<int>{entry.KeyRow, entry.KeyEndRow, entry.KeyCol, entry.KeyEndCol}),
              c.keys);
  }
}

TEST_F(Scoring, OldWordsAreNotScoredAgain) {
  Build({{8, 7, false, "CAT", 1}}, {{8, 8, 1, true, false}});
  ValidateBoard();
  ASSERT_EQ(store::CurrentGame.PointsTally, 10);
  play::ClearPlacedBy(store::CurrentGame);
  ValidateBoard();
  EXPECT_FALSE(play::PlayRejected);
  EXPECT_EQ(store::CurrentGame.PointsTally, 0);
  EXPECT_EQ(Recorded(), (std::vector<std::pair<std::string, int>>{{"CAT", 10}}));
}

// The points of the play do not depend on earlier history entries nor on the players' scores,
// so a missing or stale record of removed points cannot change them.
TEST_F(Scoring, PlayPointsIgnoreEarlierPointsAndScores) {
  store::CurrentGame.History[1].Word = "CAT";
  store::CurrentGame.History[1].Points = 10;
  store::CurrentGame.History[2].Word = "#";
  store::CurrentGame.Players[1].Score = 99;
  store::CurrentGame.Players[2].Score = 7;
  store::CurrentGame.BonusCount = 1;
  Build({{8, 7, false, "CAT", 0}, {8, 10, false, "S", 1}}, {});
  ValidateBoard();
  EXPECT_EQ(store::CurrentGame.PointsTally, 6);
  EXPECT_EQ(store::CurrentGame.History[3].Word, "CATS");
}

TEST_F(Scoring, FullHistoryStillChecksAndScoresWords) {
  for (int i = 1; i <= store::HistorySize; ++i) {
    store::CurrentGame.History[i].Word = "AA";
    store::CurrentGame.History[i].Points = 2;
  }
  Build({{8, 7, false, "CATS", 1}}, {{8, 8, 1, true, false}});
  ValidateBoard();
  EXPECT_FALSE(play::PlayRejected);
  EXPECT_EQ(store::CurrentGame.PointsTally, 12);
  EXPECT_EQ(store::CurrentGame.History[store::HistorySize].Word, "AA");

  SetUp();
  for (int i = 1; i <= store::HistorySize; ++i) store::CurrentGame.History[i].Word = "AA";
  Build({{8, 7, false, "CAX", 1}}, {});
  platform::testing::QueueKeys(" ");
  ValidateBoard();
  EXPECT_TRUE(play::PlayRejected);
}

// A word down a column and a recorded word along a row that end beside the same empty square
// share their text and history key; the new one is still scored.
TEST_F(Scoring, NewWordWithTheKeyOfAnOldOneIsScored) {
  store::CurrentGame.History[1] = {1, "AT", 2, "Bob", 5, 5, 5, 5};
  Build({{5, 3, false, "AT", 0}, {3, 5, true, "AT", 1}}, {});
  play::StartPlayScoring();
  play::ScoreWord(store::CurrentGame, "AT", 3, 5, 5, 5, session::DoorSession.UserName);
  play::ComputePointsTally(store::CurrentGame);
  EXPECT_FALSE(play::PlayRejected);
  EXPECT_EQ(store::CurrentGame.PointsTally, 2);
  EXPECT_EQ(store::CurrentGame.History[2].Word, "AT");
  EXPECT_EQ((std::vector<int>{store::CurrentGame.History[2].KeyRow, store::CurrentGame.History[2].KeyEndRow,
                              store::CurrentGame.History[2].KeyCol, store::CurrentGame.History[2].KeyEndCol}),
            (std::vector<int>{5, 5, 5, 5}));
}

TEST_F(Scoring, WordNotInTheDictionaryIsRefused) {
  Build({{8, 7, false, "CAT", 0}, {9, 8, false, "X", 1}}, {});  // AX down column 8
  platform::testing::QueueKeys(" ");
  platform::testing::TakeConsoleOutput();
  ValidateBoard();
  EXPECT_TRUE(play::PlayRejected);
  std::string shown = platform::testing::TakeConsoleOutput();
  // A cleared screen, the lines in this order, the key prompt, then the colour reset line.
  EXPECT_NE(shown.find("\x1b[2J\x1b[HThe word AX was not found in the Dictionary.\n\r \n\r"
                       "You will NOT be able to use this word at this time!\n\r"
                       "If you feel that it is a valid word, please leave a message to the Sysop.\n\r"
                       "After verification, the Sysop may add it to the dictionary for later use.\n\r"
                       " \n\r"),
            std::string::npos)
      << shown;
  EXPECT_TRUE(shown.ends_with("\x1b[0m\x1b[1m\x1b[33m\n\r")) << shown;
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
