// The model of the caller's screen: what each byte of the door's ANSI subset does to it, and
// that the difference between two screens turns one into the other, cell, cursor and pen.
#include "session/screenmodel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/testing.h"
#include "tests/support/doorstate.h"
#include "session/console.h"
#include "session/session.h"
#include "tests/support/caller.h"

namespace {

using session::FeedScreen;
using session::ScreenAttributes;
using session::ScreenModel;

ScreenModel Shown(const std::string& bytes) {
  ScreenModel s;
  FeedScreen(s, bytes);
  return s;
}

char At(const ScreenModel& s, int row, int column) {
  return static_cast<char>(s.Cells[row - 1][column - 1].Character);
}

// Cells as a terminal shows them: a plain blank shows only its background.
bool LookAlike(const session::ScreenCell& a, const session::ScreenCell& b) {
  if (a == b) return true;
  const uint8_t seen = session::AttrUnderline | session::AttrStrike | session::AttrReverse;
  return a.Character == ' ' && b.Character == ' ' && a.Attributes.Background == b.Attributes.Background &&
         !((a.Attributes.Flags | b.Attributes.Flags) & seen);
}

// Where the two differ, as text for the failure message; empty when they are alike.
std::string Unlike(const ScreenModel& a, const ScreenModel& b) {
  for (int r = 1; r <= session::ScreenRows; ++r)
    for (int c = 1; c <= session::ScreenColumns; ++c)
      if (!LookAlike(a.Cells[r - 1][c - 1], b.Cells[r - 1][c - 1]))
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " '" + At(a, r, c) + "' vs '" +
               At(b, r, c) + "'";
  if (a.Row != b.Row || a.Column != b.Column)
    return "cursor " + std::to_string(a.Row) + "," + std::to_string(a.Column) + " vs " +
           std::to_string(b.Row) + "," + std::to_string(b.Column);
  if (!(a.Pen == b.Pen)) return "pen";
  return "";
}

TEST(ScreenModel, BytesMoveTheCursorAsATerminalDoes) {
  struct Case { const char* bytes; int row, column; };
  for (Case c : {
           Case{"\x1b[5;7H", 5, 7},
           {"\x1b[99;200H", 25, 80},           // clamped to the screen
           {"\x1b[H", 1, 1},
           {"\x1b[3;4H\x1b[2A", 1, 4},         // not above row 1
           {"\x1b[3;4H\x1b[B\x1b[3C", 4, 7},   // no number is one
           {"\x1b[3;4H\x1b[9D", 3, 1},
           {"\x1b[3;78Habc", 3, 81},           // after column 80 the cursor waits
           {"\x1b[3;78Habcd", 4, 2},           // and the next character wraps
           {"\x1b[3;78Habc\r", 3, 1},
           {"\x1b[3;78Habc\x1b[D", 3, 79},     // back from the waiting place counts from 80
           {"\x1b[3;78Habc\b", 3, 79},
           {"\x1b[25;1H\n", 25, 1},            // the last row scrolls instead
           {"ab\tc", 1, 10},
           {"\x1b[1;75H\t", 1, 80},
           {"\x1b[2;3H\x1b[?25l", 2, 3},       // a mode change moves nothing
       }) {
    SCOPED_TRACE(c.bytes);
    ScreenModel s = Shown(c.bytes);
    EXPECT_EQ(s.Row, c.row);
    EXPECT_EQ(s.Column, c.column);
  }
}

TEST(ScreenModel, ErasingFillsWithTheCurrentAttributesAndScrollingWithPlainBlanks) {
  ScreenModel s = Shown("\x1b[2J\x1b[1;1Hxyz\x1b[0;1;33;44m\x1b[1;2H\x1b[K");
  EXPECT_TRUE(s.ContentKnown);
  EXPECT_EQ(At(s, 1, 1), 'x');
  EXPECT_EQ(At(s, 1, 2), ' ');
  const ScreenAttributes erased{3, 4, session::AttrBold};
  EXPECT_EQ(s.Cells[0][1].Attributes, erased);
  EXPECT_EQ(s.Cells[0][79].Attributes, erased);
  EXPECT_EQ(s.Cells[0][0].Attributes, ScreenAttributes{});

  FeedScreen(s, "\x1b[25;1Hlast\n");
  EXPECT_EQ(At(s, 24, 1), 'l');                     // moved up with the scroll
  EXPECT_EQ(s.Cells[24][0], session::ScreenCell{});  // the new row is plain
  FeedScreen(s, "\x1b[1;1H\x1b[1J");
  EXPECT_EQ(s.Cells[0][0].Attributes, erased);  // up to and with the cursor's cell
}

TEST(ScreenModel, AttributesFollowTheCodes) {
  struct Case { const char* bytes; ScreenAttributes pen; };
  for (Case c : {
           Case{"\x1b[0m\x1b[1m\x1b[33m", {3, -1, session::AttrBold}},
           {"\x1b[47m\x1b[30m", {0, 7, 0}},
           {"\x1b[1;31;5m\x1b[m", {}},
           {"\x1b[1;7;36m\x1b[22;39m", {-1, -1, session::AttrReverse}},
       }) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Shown(c.bytes).Pen, c.pen);
  }
}

// A picture as the game screen has one: coloured rows, a long row that wraps, tiles in black
// on white, and the cursor and pen left where the drawing ends.
const char* const Picture =
    "\x1b[0m\x1b[1m\x1b[33m\x1b[2J\x1b[H\x1b[1;36mLexicade board\r\n\x1b[0;36m"
    "+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+\r\n"
    "\x1b[32mDW\x1b[3CTL\x1b[0m\x1b[47m\x1b[30m\x1b[5;5HC \x1b[5;8HA \x1b[0m\x1b[1m\x1b[33m\x1b[13;71H86";

TEST(ScreenDifference, TurnsOneScreenIntoTheOther) {
  struct Case { const char* name; std::string from, to; };
  const std::string picture = Picture;
  for (const Case& c : {
           Case{"from blank", "\x1b[2J", picture},
           {"a tile added", picture, picture + "\x1b[0m\x1b[47m\x1b[30m\x1b[5;11HT \x1b[0m\x1b[1m\x1b[33m"},
           {"a cleared tail", picture + "\x1b[22;1HSorry, It is NOT your turn!", picture + "\x1b[22;1H\x1b[K"},
           {"cursor waiting after column 80", picture, picture + "\x1b[20;78Hxyz"},
           {"from a waiting cursor", picture + "\x1b[20;78Hxyz", picture + "\x1b[7;7H"},
           {"to the other picture", picture, std::string("\x1b[2J\x1b[Hplain\r\n") + "\x1b[5;5HC"},
           {"only the pen", picture, picture + "\x1b[0;1;5;7;31;42m"},
           // A screen file may end inside a sequence: the terminal is still in it.
           {"from inside an escape", "\x1b[2J\x1b[H\x1b", "\x1b[2J\x1b[HX"},
           {"from inside a control sequence", "\x1b[2J\x1b[H\x1b[1;3", "\x1b[2J\x1b[HX"},
       }) {
    SCOPED_TRACE(c.name);
    const ScreenModel from = Shown(c.from);
    const ScreenModel to = Shown(c.to);
    ScreenModel result = from;
    FeedScreen(result, session::ScreenDifference(from, to));
    EXPECT_EQ(Unlike(result, to), "");
  }
}

// Random screens of the door's subset: whatever the two are, the difference makes them alike.
TEST(ScreenDifference, HoldsForRandomScreens) {
  std::mt19937 random(1234);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto scribble = [&](int steps) {
    std::string bytes = "\x1b[2J";
    for (int i = 0; i < steps; ++i) {
      switch (pick(9)) {
        case 0: bytes += "\x1b[" + std::to_string(pick(27)) + ";" + std::to_string(pick(82)) + "H"; break;
        case 1: bytes += "\x1b[" + std::to_string(pick(4)) + "ABCD"[pick(4)]; break;
        case 2: bytes += "\x1b[" + std::to_string(pick(3)) + "KJ"[pick(2)]; break;
        case 3: {
          static const char* const Codes[] = {"0", "1", "5", "7", "30", "31", "37", "40", "44", "47", "39", "49", "22"};
          bytes += std::string("\x1b[") + Codes[pick(13)] + ";" + Codes[pick(13)] + "m";
          break;
        }
        case 4: bytes += "\r\n\b\t"[pick(4)]; break;
        default:
          for (int k = pick(30); k > 0; --k) bytes += static_cast<char>(pick(3) == 0 ? 128 + pick(128) : 32 + pick(95));
      }
    }
    return Shown(bytes);
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const ScreenModel from = scribble(pick(60));
    const ScreenModel to = scribble(pick(60));
    ScreenModel result = from;
    FeedScreen(result, session::ScreenDifference(from, to));
    ASSERT_EQ(Unlike(result, to), "");
  }
}

TEST(ScreenDifference, PicksTheShortestMovesAndCodes) {
  const std::string base = "\x1b[2J\x1b[0m\x1b[1m\x1b[33m\x1b[10;20H";
  struct Case { const char* name; std::string to; std::string bytes; };
  for (const Case& c : {
           Case{"nothing changed", "", ""},
           {"the cell under the cursor", "X\x1b[10;20H", "X\b"},
           {"one row down, same column", "\x1b[B", "\n"},
           {"three columns left", "\x1b[3D", "\b\b\b"},
           {"five columns left", "\x1b[5D", "\x1b[5D"},
           {"far away", "\x1b[2;60H", "\x1b[2;60H"},
           {"start of the line", "\x1b[10;1H", "\r"},
           {"to a tile colour", "\x1b[0m\x1b[47m\x1b[30m", "\x1b[0;30;47m"},
           {"adding a background", "\x1b[41m", "\x1b[41m"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(session::ScreenDifference(Shown(base), Shown(base + c.to)), c.bytes);
  }
}

// Composed output goes to the caller as the shorter of the difference and the bytes sent.
class ScreenUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetDoorState();
    support::LocalCaller("Ann Lee");
    session::SetWholeRedraws(false);
  }
  void TearDown() override { session::SetWholeRedraws(false); }
  static void Send(const std::string& text) { session::SendText(0, true, text); }
};

TEST_F(ScreenUpdate, OnlyTheChangeGoesOutAndTheModelFollows) {
  Send(Picture);
  platform::testing::TakeConsoleOutput();
  session::BeginScreenUpdate();
  Send(Picture);
  Send("\x1b[13;71H85");
  session::EndScreenUpdate();
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "\b5");  // back one from behind "86"
  EXPECT_EQ(Unlike(session::CallerScreen, Shown(std::string(Picture) + "\x1b[13;71H85")), "");
}

// The status line is drawn on the sysop's screen alone: during a composed update it waits
// until the update went out, and then the sysop's cursor and colours are put back where the
// caller's are, so that relative moves after it land on the same cell on both screens.
TEST_F(ScreenUpdate, TheStatusLineFollowsTheUpdateAndTheSysopsCursorIsPutBack) {
  Send(Picture);
  platform::testing::TakeConsoleOutput();
  session::BeginScreenUpdate();
  Send(Picture);
  session::ShowStatusLine();
  Send("\x1b[13;71H85");
  session::EndScreenUpdate();
  const std::string out = platform::testing::TakeConsoleOutput();
  ASSERT_EQ(out.substr(0, 2), "\b5");
  const std::size_t status = out.find("[F10]=Chat Mode");
  EXPECT_NE(status, std::string::npos);
  const std::string back = "\x1b[13;73H\x1b[0;1;33m";
  ASSERT_GE(out.size(), back.size());
  EXPECT_EQ(out.substr(out.size() - back.size()), back);
}

TEST_F(ScreenUpdate, WholeRedrawsAndUnknownScreensSendTheBytesAsTheyAre) {
  // Before the door has cleared the screen nothing is known of it.
  session::BeginScreenUpdate();
  Send("\x1b[3;3Hx");
  session::EndScreenUpdate();
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "\x1b[3;3Hx");

  Send(Picture);
  session::SetWholeRedraws(true);
  platform::testing::TakeConsoleOutput();
  session::BeginScreenUpdate();
  Send(Picture);
  session::EndScreenUpdate();
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), Picture);
}

TEST_F(ScreenUpdate, AKeyWaitSendsWhatIsComposedSoFar) {
  Send(Picture);
  platform::testing::TakeConsoleOutput();
  platform::testing::QueueKeys("k");
  session::BeginScreenUpdate();
  Send("\x1b[1;1HL");
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
  EXPECT_EQ(session::GetKey(0, true), 'k');
  // The L is drawn again: the picture has it in cyan.
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "\x1b[HL");
  session::EndScreenUpdate();
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
}

}  // namespace
