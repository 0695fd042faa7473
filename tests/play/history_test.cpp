// The play history listing as the caller's terminal shows it: one line per play, the code
// captions, paging by twenty plays and the end of a full history.
#include "play/history.h"

#include <gtest/gtest.h>

#include "playfixture.h"
#include "store/gamefile.h"

namespace {

using playfixture::PlayTest;
using support::ConsoleScreen;

void Entry(int i, int play, const std::string& word, int points, const std::string& name) {
  store::PlayRecord& entry = store::CurrentGame.History[i];
  entry.PlayNo = static_cast<uint8_t>(play);
  entry.Word = word;
  entry.Points = static_cast<int16_t>(points);
  entry.PlayerName = name;
}

// n plays, one entry each, named after their number.
void Plays(int n) {
  for (int i = 1; i <= n; ++i) Entry(i, i, "W" + std::to_string(i), i, "Ann Lee");
}

const std::string Heading = "History of every Play in Game with Words and Point Values:";

TEST_F(PlayTest, NewGameShowsOnlyTheHeading) {
  session::DoorSession.AnsiGraphics = false;
  platform::testing::QueueKeys("x");
  play::ShowHistory();
  support::Terminal screen = ConsoleScreen();
  EXPECT_EQ(screen.Line(1), Heading);
  EXPECT_EQ(screen.Line(2), "");
  EXPECT_EQ(screen.Line(3), "");
  EXPECT_TRUE(screen.Shows("Press Any Key"));
}

TEST_F(PlayTest, WordsAndCodesOfOnePlayShareItsLine) {
  Entry(1, 1, "CATS", 12, "Ann Lee");
  Entry(2, 1, "SO", 4, "Ann Lee");
  Entry(3, 2, "$", 0, "Bob Ray");
  Entry(4, 3, "PLAYERS", 26, "Ann Lee");
  Entry(5, 3, "%", 0, "Ann Lee");
  Entry(6, 4, "#", 0, "Bob Ray");
  Entry(7, 5, "^", 0, "A Very Long Player Name Indeed");
  platform::testing::QueueKeys("x");
  play::ShowHistory();
  support::Terminal screen = ConsoleScreen();
  struct Case { int line; std::string text; };
  const Case cases[] = {
      {3, "Play 1 Ann Lee" + std::string(15, ' ') + "CATS - 12  SO - 4"},
      {4, "Play 2 Bob Ray" + std::string(15, ' ') + "PASS"},
      {5, "Play 3 Ann Lee" + std::string(15, ' ') + "PLAYERS - 26  50 Point Bonus"},
      {6, "Play 4 Bob Ray" + std::string(15, ' ') + "DISCARD"},
      {7, "Play 5 A Very Long Player NamCONCEDE"},
  };
  for (const Case& c : cases) EXPECT_EQ(screen.Line(c.line), c.text);
}

// Words of fifteen letters take 23 columns each with their points: two fit between column 30
// and the end of the line, the third goes on below.
const std::string LongA = "ABCDEFGHIJKLMNO", LongB = "PQRSTUVWXYZABCD", LongC = "EFGHIJKLMNOPQRS";

void LongPlay(int first, int play) {
  Entry(first, play, LongA, 120, "Ann Lee");
  Entry(first + 1, play, LongB, 110, "Ann Lee");
  Entry(first + 2, play, LongC, 100, "Ann Lee");
  Entry(first + 3, play, "%", 0, "Ann Lee");
}

TEST_F(PlayTest, LongPlaysGoOnBelowTheirWordsWithoutOverwritingTheNext) {
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi);
    Fresh();
    session::DoorSession.AnsiGraphics = ansi;
    LongPlay(1, 1);
    Entry(5, 2, "CAT", 10, "Bob Ray");
    platform::testing::QueueKeys("x");
    play::ShowHistory();
    support::Terminal screen = ConsoleScreen();
    const std::string indent(29, ' ');
    EXPECT_EQ(screen.Line(3), "Play 1 Ann Lee" + std::string(15, ' ') + LongA + " - 120  " + LongB +
                                  " - 110");
    EXPECT_EQ(screen.Line(4), indent + LongC + " - 100  50 Point Bonus");
    EXPECT_EQ(screen.Line(5), "Play 2 Bob Ray" + std::string(15, ' ') + "CAT - 10");
    EXPECT_EQ(screen.Line(6), "");
  }
}

TEST_F(PlayTest, PlayThatDoesNotFitTheScreenGoesWholeOnTheNext) {
  Plays(19);
  LongPlay(20, 20);
  platform::testing::QueueKeys("Yx");
  play::ShowHistory();
  const std::string output = platform::testing::TakeConsoleOutput();
  support::Terminal first;
  first.Feed(output.substr(0, output.find("Continue [Y/N]? ") + 16));
  EXPECT_EQ(first.At(21, 1, 8), "Play 19 ");
  EXPECT_EQ(first.Line(22), "");
  EXPECT_EQ(first.Line(24), "Continue [Y/N]?");
  support::Terminal last;
  last.Feed(output);
  EXPECT_EQ(last.At(3, 1, 8), "Play 20 ");
  EXPECT_EQ(last.At(4, 30, 15), LongC);
  EXPECT_EQ(last.Line(5), "");
}

TEST_F(PlayTest, TwentyPlaysToAScreenThenAsk) {
  struct Case { const char* keys; bool secondScreen; };
  for (Case c : {Case{"Yx", true}, Case{"n", false}}) {
    SCOPED_TRACE(c.keys);
    Fresh();
    Plays(25);
    platform::testing::QueueKeys(c.keys);
    play::ShowHistory();  // the keys must be exactly enough: N waits for no further key
    const std::string output = platform::testing::TakeConsoleOutput();
    support::Terminal first;
    first.Feed(output.substr(0, output.find("Continue [Y/N]? ") + 16));
    EXPECT_EQ(first.At(22, 1, 8), "Play 20 ");
    EXPECT_EQ(first.Line(23), "");
    EXPECT_EQ(first.Line(24), "Continue [Y/N]?");
    support::Terminal last;
    last.Feed(output);
    if (c.secondScreen) {
      EXPECT_EQ(last.At(3, 1, 8), "Play 21 ");
      EXPECT_EQ(last.At(7, 1, 8), "Play 25 ");
      EXPECT_EQ(last.Line(8), "");
    }
    EXPECT_EQ(output.find("Play 21 ") != std::string::npos, c.secondScreen);
  }
}

TEST_F(PlayTest, FullHistoryEndsAfterTheLastEntryWithoutAnEmptyLine) {
  // 100 entries in 20 plays of 5 entries: one screen, no prompt.
  for (int i = 1; i <= store::HistorySize; ++i) Entry(i, (i - 1) / 5 + 1, "AB", 1, "Ann Lee");
  platform::testing::QueueKeys("x");
  play::ShowHistory();
  const std::string output = platform::testing::TakeConsoleOutput();
  EXPECT_EQ(output.find("Continue"), std::string::npos);
  // Twenty plays fill lines 3 to 22; the key prompt follows on line 23, with no empty line.
  support::Terminal screen;
  screen.Feed(output);
  EXPECT_EQ(screen.At(22, 1, 8), "Play 20 ");
  EXPECT_EQ(screen.Line(23), "Press Any Key...");
}

}  // namespace
