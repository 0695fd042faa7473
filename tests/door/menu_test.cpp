// The main menu in local mode: the screen it draws, the keys it takes and ignores, the
// graphics toggle, the sysop line, the chat key and the end of the caller's time.
#include "door/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "session/config.h"
#include "session/console.h"
#include "session/session.h"
#include "session/textutil.h"
#include "tests/session/sessionfixture.h"
#include "tests/support/caller.h"

using namespace session;
using namespace sessionfixture;
using platform::testing::QueueKeys;
using platform::testing::TakeConsoleOutput;

namespace {

// Runs MainMenu on keys queued beforehand and checks the console output it leaves, down to the
// escape sequences. The fixture puts the shared DoorSession and DoorConfig into a known local
// call, and a test changes what it needs there before it enters the menu. A queue ends in Q or q,
// which quits the menu, unless the test is about the time running out.
class MenuTest : public SessionTest {
 protected:
  // The base runs first so that the values below stand over its own. IsSysop is left alone here; a
  // test that needs the sysop's keys sets it.
  void SetUp() override {
    SessionTest::SetUp();
    support::LocalCaller("Ann Lee");
    DoorSessionRecord& s = DoorSession;
    s.AnsiGraphics = true;
    s.UserLocation = "(Local Mode)";
    s.ConnectSpeed = "Local";
    s.SysopFirstName = "Joe";
    DoorConfig.IdleTimeout = 600;
  }

  // Overlapping matches count too, since the search resumes one character after the last hit: "aa"
  // is found twice in "aaa".
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

const std::string MenuLines =
    "     <C>oncede (Resign)            <S>tatus of Game\n\r\n\r"
    "     <G>raphics Toggle             <V>iew Game in Progress\n\r\n\r"
    "     <J>oin a Game                 <Y>our Status in Games\n\r\n\r"
    "     <L>ist Games and Players      <W>inners Bulletin\n\r\n\r"
    "     <P>lay your Hand              <Q>uit to BBS\n\r";
const std::string SysopLine =
    "Sysop Commands:  <F>inal Score    <K>ill Game    <R>emove InActive Players\n\r";
// Attributes off, then bold and yellow. It has a name of its own because it follows the sysop line
// even when graphics are off.
const std::string Reset = "\x1b[0m\x1b[1m\x1b[33m";

}  // namespace

TEST_F(MenuTest, GraphicsToggleRedrawsInPlainText) {
  DoorSession.IsSysop = true;
  QueueKeys("gQ");
  MainMenu();
  const std::string out = TakeConsoleOutput();
  // The search starts at 1 to pass over a clear at the very start of the output, so the hit is the
  // redraw that g caused. Splitting there keeps text of the colour screen from satisfying a check
  // on the plain one.
  const std::size_t second = out.find("\x1b[2J", 1);
  ASSERT_NE(second, std::string::npos);
  const std::string colour = out.substr(0, second), plain = out.substr(second);
  EXPECT_NE(colour.find("\x1b[1;15H\x1b[1m\x1b[32mWelcome to Lexicade Door v3.0f\n\r \n\r\x1b[33m" +
                        MenuLines + " \n\r\x1b[1m\x1b[31m" + SysopLine + Reset + "\n\r"),
            std::string::npos);
  EXPECT_NE(colour.find("\x1b[22;1H\x1b[1m\x1b[36m(\x1b[33m60\x1b[36m min Remain)\x1b[32m Your Command? " +
                        Reset),
            std::string::npos);
  // Plain: cursor positioning and the colour reset after the sysop line only.
  EXPECT_NE(plain.find("\x1b[1;15HWelcome to Lexicade Door v3.0f\n\r \n\r" + MenuLines + " \n\r" +
                       SysopLine + Reset + "\n\r\x1b[22;1H(60 min Remain) Your Command? "),
            std::string::npos);
  EXPECT_FALSE(DoorSession.AnsiGraphics);
}

TEST_F(MenuTest, PlayerSeesNoSysopLineAndSysopKeysDoNothing) {
  // F, K and R are the sysop's and must do nothing for a player. The capital of d has code 0x44,
  // the second half of F10, but typed alone it must not open the chat.
  QueueKeys("FKRdxZ1q");
  MainMenu();
  const std::string out = TakeConsoleOutput();
  EXPECT_EQ(Count(out, "Welcome to Lexicade Door v3.0f"), 1u);  // no key redrew the menu
  EXPECT_EQ(out.find("Sysop Commands"), std::string::npos);
  EXPECT_EQ(out.find("Chat Mode Active"), std::string::npos);
}

TEST_F(MenuTest, ExtendedKeysOtherThanF10AreNoCommands) {
  // Left arrow, Down, Delete and Up read as 0 and the codes of K, P, S and H.
  DoorSession.IsSysop = true;
  // The length is given because the text holds zero bytes: built from the pointer alone, the
  // string would end at the first one and be empty. Four pairs and the Q make 9.
  QueueKeys(std::string("\0K\0P\0S\0HQ", 9));
  MainMenu();
  const std::string out = TakeConsoleOutput();
  EXPECT_EQ(out.find("Enter Game Number"), std::string::npos);
  EXPECT_EQ(out.find("Chat Mode Active"), std::string::npos);
  EXPECT_EQ(Count(out, "Welcome to Lexicade Door v3.0f"), 5u);  // each ended a pass, no more
}

TEST_F(MenuTest, F10OpensTheChatAndTheMenuComesBack) {
  // F10 reads as 0 and 0x44, hello goes to the chat, ESC closes it and Q is left for the menu.
  QueueKeys(std::string("\0\x44", 2) + "hello\x1b" "Q");
  MainMenu();
  const std::string out = TakeConsoleOutput();
  EXPECT_NE(out.find("Chat Mode Active - Press <ESC> to Quit"), std::string::npos);
  EXPECT_NE(out.find("Hello, this is Joe\n\rhello"), std::string::npos);
  EXPECT_EQ(Count(out, "Welcome to Lexicade Door v3.0f"), 2u);
}

TEST_F(MenuTest, PromptShowsTheMinutesLeft) {
  DoorSession.AnsiGraphics = false;
  DoorSession.MinutesAllowed = 1;
  DoorSession.MinutesRemaining = 1;
  QueueKeys("Q");
  MainMenu();
  EXPECT_NE(TakeConsoleOutput().find("\x1b[22;1H(1 min Remain) Your Command? "), std::string::npos);
}

TEST_F(MenuTest, TimeUsedUpEndsTheMenuWithItsMessage) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi);
    DoorSession.AnsiGraphics = ansi;
    DoorSession.MinutesRemaining = 0;
    const uint32_t before = platform::testing::ClockMillisecondsSinceMidnight();
    MainMenu();
    // The whole output is compared, so the menu must not be drawn before the message. No key is
    // queued either: the menu has to leave without waiting for one.
    EXPECT_EQ(TakeConsoleOutput(),
              std::string("\x1b[22;1H") + (ansi ? "\x1b[1m\x1b[32m" : "") +
                  "Your Time is Up!  You will be able to play again tomorrow.\n\r \n\r");
    EXPECT_EQ(platform::testing::ClockMillisecondsSinceMidnight() - before, 3000u);
  }
}

TEST_F(MenuTest, TimeRunningOutDuringTheWaitEndsTheCall) {
  // The call began an hour ago; the key pressed now finds no minutes left.
  DoorSession.SessionStart = SecondsSinceMidnight() - 3600;
  // x is no command and no Q follows it, so it is the check of the time that has to end the menu.
  QueueKeys("x");
  MainMenu();
  const std::string out = TakeConsoleOutput();
  EXPECT_EQ(DoorSession.MinutesRemaining, 0);
  EXPECT_NE(out.find("Your Time is Up!"), std::string::npos);
}

TEST_F(MenuTest, CommandKeysReachTheirOwners) {
  // Each command's first screen or question; Q or any key leads back to the menu, Q ends it.
  struct Case {
    const char* keys;
    bool sysop;
    const char* shows;
  };
  const Case cases[] = {
      {"cQQ", false, "Enter Game Number [1..9] (Q to Quit): "},
      {"fQQ", true, "Enter Game Number [1..9] (Q to Quit): "},
      {"jQQ", false, "What game # would you like to join? [Q to Quit] "},
      {"kQQ", true, "Enter Game Number [1..9] (Q to Quit): "},
      {"l Q", false, "Current Lexicade Games and Players:"},
      {"pQQ", false, "Enter Game Number [1..9] (Q to Quit): "},
      {"rQQ", true, "Enter Game # (Q to Quit): "},
      {"sQQ", false, "What game # [1..9] Q to Quit? "},
      {"vQQ", false, "Enter Game # to View (Q to Abort): "},
      {"w Q", false, "There are no scores available at this time!"},
      {"y Q", false, "Games you are involved in:"},
  };
  DoorConfig.MaxGamesPerPlayer = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Set for each case, so that the sysop flag of one case does not carry over to a player's case
    // after it.
    DoorSession.IsSysop = c.sysop;
    QueueKeys(c.keys);
    MainMenu();
    const std::string out = TakeConsoleOutput();
    EXPECT_NE(out.find(c.shows), std::string::npos);
    EXPECT_EQ(out.find("Do you really want to Concede"), std::string::npos);
    EXPECT_EQ(Count(out, "Welcome to Lexicade Door v3.0f"), 2u);  // back to the menu once
  }
}
