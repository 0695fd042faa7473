// The door's screen dialogue with a remote caller on a simulated line: the key waits, the
// question asked again before each key, the command prompt and the colour that only a
// graphics terminal is sent.
#include "session/dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/session.h"
#include "sessionfixture.h"

using namespace session;
using platform::testing::FeedLine;
using platform::testing::TakeLineOutput;

namespace {

class DialogueTest : public sessionfixture::RemoteCallerTest {
 protected:
  // The base set-up runs first because Open works on the line and session state it prepares; each
  // test then starts with the port already open.
  void SetUp() override {
    RemoteCallerTest::SetUp();
    Open();
  }
};

}  // namespace

TEST_F(DialogueTest, WaitForKeyTakesTheFirstAcceptedKeyUpperCasedAndNoSequenceLetter) {
  struct Case {
    const char* name;
    std::string fed;
    const char* accepted;
    uint8_t key;
  };
  // Both sequence rows contain an accepted character, the D of ESC [ D and the 1 of ESC [ 1 ~, so
  // a wait that took bytes singly would return that instead of the key typed after the sequence.
  const Case cases[] = {
      {"lower case", "xn", "YN", 'N'},
      {"left arrow, whose last letter is accepted", "\x1b[Dy", "DY", 'Y'},
      {"home as ESC [ 1 ~, whose digit is accepted", "\x1b[1~2", "123456789Q", '2'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedLine(Port, c.fed);
    EXPECT_EQ(WaitForKey(c.accepted), c.key);
  }
}

TEST_F(DialogueTest, WaitsEndWithZeroOnALostCarrierOrTheEndOfTheTime) {
  platform::testing::SetCarrier(Port, false);
  EXPECT_EQ(WaitForKey("YN"), 0);
  EXPECT_EQ(AskForKey(22, "Sure? ", "YN"), 0);
  // With the carrier back, only the used-up time can end the next wait; the x is not in "YN", so
  // it cannot end it either.
  platform::testing::SetCarrier(Port, true);
  DoorSession.MinutesAllowed = 0;
  FeedLine(Port, "x");
  EXPECT_EQ(WaitForKey("YN"), 0);
}

TEST_F(DialogueTest, AskForKeyAsksAgainBeforeEachKey) {
  // Two keys give two questions: x is refused, then y is accepted and returned as Y.
  FeedLine(Port, "xy");
  EXPECT_EQ(AskForKey(24, "Continue [Y/N]? ", "YN"), 'Y');
  EXPECT_EQ(TakeLineOutput(Port), "\x1b[24;1HContinue [Y/N]? \x1b[24;1HContinue [Y/N]? ");
  FeedLine(Port, "3");
  // The fourth argument adds ESC [ K, which clears the row before the question is written.
  EXPECT_EQ(AskForKey(22, "Game: ", "123456789Q", true), '3');
  EXPECT_EQ(TakeLineOutput(Port), "\x1b[22;1H\x1b[KGame: ");
}

TEST_F(DialogueTest, CommandPromptAndColourFollowTheGraphicsMode) {
  DoorSession.MinutesAllowed = 60;
  // Differs from the 60 allowed, so the 42 in the prompt can only be the remaining minutes.
  DoorSession.MinutesRemaining = 42;
  DoorSession.AnsiGraphics = true;
  CommandPrompt(23);
  Colour(BoldRed);
  EXPECT_EQ(TakeLineOutput(Port),
            "\x1b[23;1H\x1b[1m\x1b[36m(\x1b[33m42\x1b[36m min Remain)\x1b[32m Your Command? "
            "\x1b[1m\x1b[31m");
  DoorSession.AnsiGraphics = false;
  CommandPrompt(22);
  Colour(BoldRed);
  // The cursor move is still sent without graphics; only the colour codes go, so Colour adds
  // nothing.
  EXPECT_EQ(TakeLineOutput(Port), "\x1b[22;1H(42 min Remain) Your Command? ");
}
