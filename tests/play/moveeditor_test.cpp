// The move editor driven by keys as a caller types them: tiles laid and taken back, blanks,
// the line the new tiles must keep, and the crediting of accepted plays.
#include "play/moveeditor.h"

#include <gtest/gtest.h>

#include "bbs/serial.h"
#include "play/boarddisplay.h"
#include "platform/testing_line.h"
#include "play/turn.h"
#include "playfixture.h"
#include "session/screenmodel.h"
#include "store/gamefile.h"

namespace {

using playfixture::PlayTest;
using support::ConsoleScreen;
auto& Board = store::CurrentGame.Board;
auto& Players = store::CurrentGame.Players;

const std::string LineMessage = "Letters must ALL be placed in the same Column or Row!";

void Type(const std::string& keys) { platform::testing::QueueKeys(keys); }

TEST_F(PlayTest, BlankStandsForAMissingLetterAndComesBackAsBlank) {
  Rack(1, "CAT?XYZ");
  // Q goes on (9,9), a double-letter square, from the blank, and is taken back.
  Type("26Q-\r");
  play::EnterPlay();
  EXPECT_EQ(RackText(1), "CAT?XYZ");
  EXPECT_TRUE(Board[9][9].Letter.empty());
  EXPECT_EQ(Board[9][9].LetterFactor, 2);
  EXPECT_EQ(Board[9][9].PlacedBy, 0);
  EXPECT_FALSE(play::TurnTaken);
}

TEST_F(PlayTest, BlankOnTheBoardScoresNothingAndShowsItsMarker) {
  Rack(1, "CA?SXYZ");
  Type("C6A6T\r");  // T comes from the blank
  play::EnterPlay();
  ASSERT_FALSE(play::PlayRejected);
  EXPECT_EQ(Board[8][10].Letter, "T");
  EXPECT_EQ(Board[8][10].LetterFactor, 0);
  EXPECT_EQ(Board[8][10].SquareLetterFactor, 1);
  EXPECT_EQ(RackText(1), "...SXYZ");
  EXPECT_EQ(Players[1].Score, (3 + 1 + 0) * 2);

  platform::testing::TakeConsoleOutput();
  play::DrawBoardTiles();
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.At(10, 29, 2), "T\xfe");  // square (8,10)
}

TEST_F(PlayTest, TypedLetterTilesAndTakeBackFollowTheLine) {
  struct Case {
    const char* name;
    std::string keys;
    bool rejected;
    bool lineMessage;
    int score;
  };
  const Case cases[] = {
      // The third tile leaves the row the first two fixed.
      {"off the line", "C6A2Tx", true, true, 0},
      // A letter that is not on the rack does not fix the line: Q typed at (9,8), then the
      // row goes on with A at (8,9).
      {"missing letter keeps the line", "C2Q86A6T\r", false, false, 10},
      // Two tiles laid and both taken back: the line is free again, here column 8.
      {"taken back frees the line", "C6A-4-8C2A2T\r", false, false, (3 + 1 + 1) * 2},
      // C and A laid along row 8, A taken back: C alone decides the line, here column 8.
      {"one of two taken back frees the line", "C6A-42A2T\r", false, false, (3 + 1 + 1) * 2},
      // The first of the two taken back: A alone at (8,8) decides, and CAT goes down column 8.
      {"first of two taken back", "4C6A4-6" "8C22T\r", false, false, (3 + 1 + 1) * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Type(c.keys);
    play::EnterPlay();
    EXPECT_EQ(play::PlayRejected, c.rejected);
    EXPECT_EQ(ConsoleScreen().Shows(LineMessage), c.lineMessage);
    EXPECT_EQ(Players[1].Score, c.score);
  }
}

TEST_F(PlayTest, NewTilesInTwoGroupsOfOneRowAreRefused) {
  // CAT lies on the board from an earlier turn, with an A below (8,13).
  const char* old = "CAT";
  for (int i = 0; i < 3; ++i) Board[8][8 + i].Letter = std::string(1, old[i]);
  Board[9][13].Letter = "A";
  Board[9][12].Letter = "T";  // TA along row 9 keeps (9,13) from standing alone
  Rack(1, "STXYZQQ");
  // S at (8,11) makes CATS, T at (8,13) makes TA down column 13: two groups in row 8.
  Type("666S66T\rx");
  play::EnterPlay();
  EXPECT_TRUE(play::PlayRejected);
  EXPECT_TRUE(ConsoleScreen().Shows(LineMessage));
  EXPECT_EQ(Players[1].Score, 0);
}

TEST_F(PlayTest, EnterWithoutTilesEndsWithNoMoveAndNoValidation) {
  Board[1][1].Letter = "Q";  // a lone tile that validation would refuse
  Type("\r");
  play::EnterPlay();
  EXPECT_FALSE(play::TurnTaken);
  EXPECT_FALSE(play::PlayRejected);
  EXPECT_FALSE(ConsoleScreen().Shows("MisPlaced"));
}

TEST_F(PlayTest, PlayingOutTheRackEarnsTheBonusOnlyWithSevenInTheBag) {
  struct Case {
    std::size_t bag;
    int score;
    int bonusCount;
    bool completed;
  };
  // PLAYERS across from the centre: P3 L1 A1 Y4 E1 (double letter at (8,12)) R1 S1, the
  // centre doubling the word: (3+1+1+4+2+1+1) x 2 = 26.
  for (Case c : {Case{7, 26 + 50, 1, false}, Case{6, 26, 0, false}, Case{0, 26, 0, true}}) {
    SCOPED_TRACE(c.bag);
    Fresh();
    Dictionary({"PLAYERS"});
    Rack(1, "PLAYERS");
    store::CurrentGame.Bag = std::string(c.bag, 'E');
    Type("P6L6A6Y6E6R6S\r");
    play::EnterPlay();
    ASSERT_FALSE(play::PlayRejected);
    EXPECT_TRUE(play::TurnTaken);
    EXPECT_EQ(store::CurrentGame.BonusCount, c.bonusCount);
    EXPECT_EQ(store::GameCompleted, c.completed);
    EXPECT_EQ(store::CurrentGame.History[1].Word, "PLAYERS");
    EXPECT_EQ(store::CurrentGame.History[2].Word, c.bonusCount ? "%" : "");
    if (!c.completed) {
      EXPECT_EQ(Players[1].Score, c.score);
    }
    // Premiums under the play are used up.
    EXPECT_FALSE(Board[8][8].DoubleWord);
    EXPECT_EQ(Board[8][12].LetterFactor, 1);
  }
}

TEST_F(PlayTest, EmptyingAShortRackEarnsNoBonusHoweverFullTheBag) {
  // The bag ran out at Ann's last refill and a player's leaving filled it again: Ann holds
  // only C, A and T and lays them all, with 8 tiles in the bag.
  struct Case {
    const char* rack;
    const char* keys;
    int score;
  };
  const Case cases[] = {
      {"CAT", "C6A6T\r", 10},      // three tiles: (3 + 1 + 1) x 2, no bonus
      {"CATS", "C6A6T6S\r", 12},   // four tiles: (3 + 1 + 1 + 1) x 2, no bonus
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rack);
    Fresh();
    Rack(1, c.rack);
    Type(c.keys);
    play::EnterPlay();
    ASSERT_FALSE(play::PlayRejected);
    EXPECT_EQ(RackText(1), ".......");
    EXPECT_EQ(Players[1].Score, c.score);
    EXPECT_EQ(store::CurrentGame.BonusCount, 0);
    EXPECT_EQ(store::CurrentGame.History[2].Word, "");  // no "%" entry after the word
    EXPECT_FALSE(store::GameCompleted);
  }
}

TEST_F(PlayTest, GameThatEndsWithThePlayIsSavedCompleted) {
  Dictionary({"PLAYERS"});
  Rack(1, "PLAYERS");
  Rack(2, "QZ");
  store::CurrentGame.Bag.clear();
  Type("P6L6A6Y6E6R6S\r");
  play::EnterPlay();
  ASSERT_TRUE(store::GameCompleted);
  // Bob's Q and Z (10 + 10) go from his score to Ann's.
  EXPECT_EQ(Players[1].Score, 26 + 20);
  EXPECT_EQ(Players[2].Score, -20);
  EXPECT_TRUE(session::DoorSession.GamesChanged);
  EXPECT_EQ(support::ReadBytes("GameFil.1").size(), store::GameFileRecordSize);
  EXPECT_TRUE(store::GameIndex[1].Completed);
}

TEST_F(PlayTest, CursorStopsAtTheEdgesAndSendsNothingThere) {
  struct Case {
    int row, column;
    uint8_t key;
    int wantRow, wantColumn;
    const char* sent;
  };
  const Case cases[] = {
      {1, 5, 'H', 1, 5, ""},         {15, 5, 'P', 15, 5, ""},       {5, 1, 'K', 5, 1, ""},
      {5, 15, 'M', 5, 15, ""},       {2, 5, 'H', 1, 5, "\x1b[1A"},  {14, 5, 'P', 15, 5, "\x1b[1B"},
      {5, 2, 'K', 5, 1, "\x1b[3D"},  {5, 14, 'M', 5, 15, "\x1b[3C"},
  };
  for (const Case& c : cases) {
    int row = c.row, column = c.column;
    platform::testing::TakeConsoleOutput();
    play::MoveCursor(row, column, c.key);
    EXPECT_EQ(row, c.wantRow);
    EXPECT_EQ(column, c.wantColumn);
    EXPECT_EQ(platform::testing::TakeConsoleOutput(), c.sent);
  }
}

TEST_F(PlayTest, TypingOnACoveredSquareDoesNothing) {
  Board[8][8].Letter = "X";
  Type("C\r");
  play::EnterPlay();
  EXPECT_EQ(Board[8][8].Letter, "X");
  EXPECT_EQ(RackText(1), "CATSXYZ");
  EXPECT_FALSE(play::TurnTaken);
}

TEST_F(PlayTest, ArrowAndDeleteKeysWorkAsTheLocalKeyboardAndTerminalsSendThem) {
  const std::string ext(1, '\0');
  struct Case { const char* name; std::string right, down, left, del; };
  const Case cases[] = {
      {"local keyboard", ext + "M", ext + "P", ext + "K", ext + "S"},
      {"ANSI terminal", "\x1b[C", "\x1b[B", "\x1b[D", "\x1b[3~"},
      {"digits and minus", "6", "2", "4", "-"},
  };
  // X laid at (9,8) and taken back; then A at (8,9), left to the centre for C, and T at (8,10).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Type(c.down + "X" + c.del + "8" + c.right + "A" + c.left + "C" + c.right + c.right + "T" + "\r");
    play::EnterPlay();
    EXPECT_FALSE(play::PlayRejected);
    EXPECT_EQ(Board[8][8].Letter + Board[8][9].Letter + Board[8][10].Letter, "CAT");
    EXPECT_TRUE(Board[9][8].Letter.empty());
    EXPECT_EQ(Players[1].Score, 10);
    EXPECT_EQ(RackText(1), "...SXYZ");
  }
}

TEST_F(PlayTest, LoneEscapeInTheEditorLeavesTheNextKeyItsMeaning) {
  // ESC before each tile and before Enter: every key after an ESC still counts.
  Type("\x1b" "C" "\x1b" "6" "\x1b" "A" "6T" "\x1b" "\r");
  EXPECT_NO_THROW(play::EnterPlay());
  EXPECT_FALSE(play::PlayRejected);
  EXPECT_EQ(Board[8][8].Letter + Board[8][9].Letter + Board[8][10].Letter, "CAT");
  EXPECT_EQ(Players[1].Score, 10);
}

TEST_F(PlayTest, TilesLeftWhenTheCallerFallsSilentAreNotCredited) {
  // A remote caller lays the last tile of the rack with the bag empty, then sends nothing
  // more: the idle time-out ends the editor before Enter.
  platform::testing::ResetLines();
  bbs::ComInit();
  ASSERT_TRUE(bbs::ComOpen(1, 2400, 'N', 8, 1, 128, 4096, true));
  session::DoorSession.LocalMode = false;
  session::DoorSession.ComPort = 1;
  session::DoorConfig.CtsFlowControl = false;
  session::DoorConfig.IdleTimeout = 60;
  Rack(1, "A");
  store::CurrentGame.Bag.clear();
  platform::testing::FeedLine(1, "A");
  play::EnterPlay();
  bbs::ComClose(1, false);
  EXPECT_EQ(Board[8][8].Letter, "A");  // laid in memory, thrown away by the turn controller
  EXPECT_FALSE(store::GameCompleted);
  EXPECT_EQ(Players[1].Score, 0);
  EXPECT_TRUE(Board[8][8].DoubleWord);
  EXPECT_FALSE(std::filesystem::exists("GameFil.1"));
}

}  // namespace

TEST_F(PlayTest, TilesLaidLookAsTheRedrawAfterThePlayDrawsThem) {
  // The redraw after an accepted play need not send the tiles again: the editor drew them in
  // the board's own colours (not in the bold of the text before them).
  play::ShowBoardScreen();
  play::DrawGameState(1, 1);
  Type("4C6A6T\r");  // CAT from (8,7)
  play::EnterPlay();
  ASSERT_FALSE(play::PlayRejected);
  const session::ScreenModel laid = session::CallerScreen;
  session::BeginScreenUpdate();
  play::ShowBoardScreen();
  play::DrawGameState(1, 1);
  session::EndScreenUpdate();
  for (int c = 7; c <= 9; ++c) {
    SCOPED_TRACE(c);
    const session::ScreenCell& before = laid.Cells[8 + 2 - 1][3 * c - 1 - 1];
    const session::ScreenCell& after = session::CallerScreen.Cells[8 + 2 - 1][3 * c - 1 - 1];
    EXPECT_EQ(after.Character, static_cast<uint8_t>("CAT"[c - 7]));
    EXPECT_TRUE(before == after) << "bold " << int(before.Attributes.Flags) << " became "
                                 << int(after.Attributes.Flags);
  }
}
