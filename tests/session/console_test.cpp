// The console layer in local mode (what the local screen receives), the keeping of the
// caller's minutes and idle time, and the speed table of the port.
#include "session/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"
#include "session/textutil.h"
#include "sessionfixture.h"

using namespace session;
using namespace sessionfixture;
using namespace support;
using platform::testing::TakeConsoleOutput;

namespace {

// Local calls with echo on, 60 minutes allowed and no time used, so a test that changes one value
// sees the effect of that value alone.
class ConsoleTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    DoorSession.LocalMode = true;
    DoorSession.LocalEcho = true;
    DoorSession.ComPort = 1;
    DoorSession.MinutesAllowed = 60;
    DoorSession.SessionStart = SecondsSinceMidnight();
    DoorSession.IdleSince = DoorSession.SessionStart;
    DoorConfig.IdleTimeout = 600;
    // Drops what the set-up may have written, so that each test compares only its own output.
    TakeConsoleOutput();
  }
};

}  // namespace

TEST_F(ConsoleTest, OutputBytes) {
  struct Case {
    const char* what;
    void (*send)();
    std::string bytes;
  };
  // The position goes out as row, then column, and a line ends in line feed and carriage return,
  // in that order. The second argument is the echo: when it is false, nothing reaches the local
  // screen.
  const Case cases[] = {
      {"GotoXY 22,1", [] { GotoXY(1, true, 22, 1); }, "\x1b[22;1H"},
      {"GotoXY 1,15", [] { GotoXY(1, true, 1, 15); }, "\x1b[1;15H"},
      {"SendLine empty", [] { SendLine(1, true, ""); }, "\n\r"},
      {"SendLine text", [] { SendLine(1, true, "Hi"); }, "Hi\n\r"},
      {"SendText", [] { SendText(1, true, "\x1b[33mA\xCD"); }, "\x1b[33mA\xCD"},
      {"SendChar", [] { SendChar(1, true, 0xB3); }, "\xB3"},
      {"ClearScreen", [] { ClearScreen(1, true); }, "\x1b[2J\x1b[H"},
      {"ClearToEndOfLine", [] { ClearToEndOfLine(1, true); }, "\x1b[K"},
      {"no echo", [] { SendLine(1, false, "unseen"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.send();
    EXPECT_EQ(TakeConsoleOutput(), c.bytes);
  }
}

// Two keys are queued, and the y must still be there afterwards: the prompt takes exactly one. The
// colour before the prompt depends on ANSI graphics, while the reset after it is sent in both
// cases.
TEST_F(ConsoleTest, PressAnyKeyPromptsTakesOneKeyAndResetsColour) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi);
    DoorSession.AnsiGraphics = ansi;
    platform::testing::QueueKeys("xy");
    PressAnyKey(1, true);
    EXPECT_EQ(TakeConsoleOutput(), std::string(ansi ? "\x1b[36m" : "") + "Press Any Key..." +
                                       "\x1b[0m\x1b[1m\x1b[33m");
    EXPECT_EQ(GetKey(1, true), 'y');
  }
}

TEST_F(ConsoleTest, LocalGetKeyGivesExtendedKeysAsTwoCodes) {
  // The length is given because the text contains zero bytes, at which a plain literal would end.
  // A zero announces an extended key, and the next call returns its code: 72 for cursor up, 68 for
  // F10.
  platform::testing::QueueKeys(std::string("a\0\x48\0\x44", 5));
  EXPECT_EQ(GetKey(1, true), 'a');
  EXPECT_EQ(GetKey(1, true), 0);
  EXPECT_EQ(GetKey(1, true), 72);
  EXPECT_EQ(GetKey(1, true), 0);
  EXPECT_EQ(GetKey(1, true), 68);
  EXPECT_EQ(TakeConsoleOutput(), "");  // keys are never echoed
}

// Ten of the 60 minutes have passed, so taking a key must leave 50 in the session and move the
// idle start from 0 to the present second.
TEST_F(ConsoleTest, LocalGetKeyRefreshesTheMinutesAndIdleStart) {
  platform::testing::AdvanceClock(10 * 60 * 1000);
  DoorSession.IdleSince = 0;
  platform::testing::QueueKeys("k");
  EXPECT_EQ(GetKey(1, true), 'k');
  EXPECT_EQ(DoorSession.MinutesRemaining, 50);
  EXPECT_EQ(DoorSession.IdleSince, SecondsSinceMidnight());
}

// With the carrier gone nobody can answer, so 0 comes back instead of an endless wait.
TEST_F(ConsoleTest, RemoteGetKeyWithoutCarrierGivesUpAtOnce) {
  DoorSession.LocalMode = false;
  DoorConfig.CtsFlowControl = false;
  EXPECT_EQ(GetKey(3, true), 0);
  platform::testing::QueueKeys("L");
  EXPECT_EQ(GetKey(3, true), 'L');  // a waiting local key still wins
}

TEST_F(ConsoleTest, LocalReadLineUsesTheConsoleLineInput) {
  platform::testing::QueueConsoleLine("John Smith");
  EXPECT_EQ(ReadLine(1, true), "John Smith");
  // Input is cut to 25 characters, the same length that the configuration keeps of a name.
  platform::testing::QueueConsoleLine(std::string(30, 'a'));
  EXPECT_EQ(ReadLine(1, true), std::string(25, 'a'));
}

TEST_F(ConsoleTest, MinutesLeftRoundsTheMinutesUsed) {
  struct Case {
    int32_t secondsAgo;
    int16_t allowed;
    int16_t left;
  };
  // Seconds used are rounded to the nearest minute with the half going up: 29 count as 0, 30 and
  // 89 as 1, 90 as 2. The result stops at 0, so 150 seconds of 2 minutes give 0 and not -1, as
  // does a negative allowance.
  const Case cases[] = {
      {0, 60, 60},  {29, 60, 60}, {30, 60, 59}, {89, 60, 59}, {90, 60, 58},
      {150, 2, 0},  {29, 1, 1},   {30, 1, 0},   {0, 0, 0},    {600, -5, 0},
  };
  const int32_t now = SecondsSinceMidnight();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.secondsAgo) + "s of " + std::to_string(c.allowed));
    // An idle start of now keeps the idle time-out out of these results.
    DoorSession.IdleSince = now;
    EXPECT_EQ(MinutesLeft(now - c.secondsAgo, c.allowed), c.left);
  }
}

// The session began at 86280, two minutes before midnight, and it is now 60 seconds after it: 120
// + 60 = 180 seconds, or 3 of the 60 minutes. A plain difference would be negative, so a day has
// to be added, for the idle time as well.
TEST_F(ConsoleTest, MinutesLeftAcrossMidnight) {
  platform::testing::SetClock(2026, 1, 2, 0, 1, 0);
  ASSERT_EQ(SecondsSinceMidnight(), 60);
  DoorSession.IdleSince = 30;  // 30 seconds idle, not a day
  EXPECT_EQ(MinutesLeft(86280, 60), 57);
  DoorSession.IdleSince = 86000;  // began before midnight: 460 seconds
  EXPECT_EQ(MinutesLeft(86280, 60), 57);
  DoorSession.IdleSince = 85000;  // 1,460 seconds
  EXPECT_EQ(MinutesLeft(86280, 60), 0);
}

// The limit itself is still allowed: 600 idle seconds of 600 leave the full hour and 601 leave
// nothing. The session starts at the present second, so only the idle time can lower the 60.
TEST_F(ConsoleTest, IdleTimeoutEndsTheTime) {
  struct Case {
    int32_t idle;
    int32_t timeout;
    int16_t left;
  };
  for (Case c : {Case{600, 600, 60}, {601, 600, 0}, {61, 60, 0}, {60, 60, 60}, {1801, 1800, 0}}) {
    SCOPED_TRACE(std::to_string(c.idle) + " of " + std::to_string(c.timeout));
    const int32_t now = SecondsSinceMidnight();
    DoorConfig.IdleTimeout = c.timeout;
    DoorSession.IdleSince = now - c.idle;
    EXPECT_EQ(MinutesLeft(now, 60), c.left);
  }
}

TEST_F(ConsoleTest, SendFileSendsTheBytesUnchanged) {
  // The Ctrl-Z and the text behind it must go out too: a screen file is sent to its real end,
  // unlike the configuration, which stops at that byte.
  std::string bytes = "\x1b[2J\x1b[1;33mHello\r\n\xC9\xCD\xBB\x1a tail";
  WriteBytes("openscr.ans", bytes);
  SendFile(1, true, "openscr.ans");
  EXPECT_EQ(TakeConsoleOutput(), bytes);

  std::string big;  // three blocks and a bit
  // The values run from 1 to 251 and repeat out of step with the 3072-byte blocks, which start
  // with 1, 61 and 121, so a block that is lost, repeated or out of order shows up in the
  // comparison.
  for (int i = 0; i < 3 * 3072 + 100; ++i) big += static_cast<char>(i % 251 + 1);
  WriteBytes("big.asc", big);
  SendFile(1, true, "BIG.ASC");  // found whatever the case
  EXPECT_EQ(TakeConsoleOutput(), big);
}

// A relative name is shown with the current directory in front and the reason for it; an absolute
// one is shown as it is, because the starting directory plays no part there. The stop has exit
// code 0.
TEST_F(ConsoleTest, SendFileOfAMissingFileSaysWhereItLookedAndStopsTheDoor) {
  const std::string here = std::filesystem::current_path().string();
  struct Case { const char* name; std::string message; };
  const Case cases[] = {
      {"openscr.asc", "The file: openscr.asc was not found!\r\nLooked for " + here +
                          "/openscr.asc (the door reads its files in the directory it starts in)"},
      {"/nowhere/lexiblt.ans", "The file: /nowhere/lexiblt.ans was not found!\r\n"
                               "Looked for /nowhere/lexiblt.ans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExitCodeOf([&] { SendFile(1, true, c.name); }), 0);
    EXPECT_EQ(TakeConsoleOutput(), c.message);
  }
}

// A location is put into capitals and small letters word by word unless it starts with a bracket,
// and a speed starting with "Lo", in any case, becomes "Local". The tidied values are written back
// to the session as well as shown.
TEST_F(ConsoleTest, StatusLineTidiesLocationAndSpeed) {
  struct Case {
    const char* location;
    const char* speed;
    const char* shownLocation;
    const char* shownSpeed;
  };
  const Case cases[] = {
      {"(Local Mode)", "Local", "(Local Mode)", "Local"},
      {"NEW YORK, NY", "LOCAL", "New York, Ny", "Local"},
      {"(via TELNET)", "Lo", "(via TELNET)", "Local"},
      {"springfield", "19200", "Springfield", "19200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    DoorSession.UserName = "Ann Lee";
    DoorSession.UserLocation = c.location;
    DoorSession.ConnectSpeed = c.speed;
    ShowStatusLine();
    EXPECT_EQ(DoorSession.UserLocation, c.shownLocation);
    EXPECT_EQ(DoorSession.ConnectSpeed, c.shownSpeed);
    const std::string out = TakeConsoleOutput();
    EXPECT_NE(out.find("Ann Lee  " + std::string(c.shownLocation) + "   Time=60 Baud=" + c.shownSpeed),
              std::string::npos);
    EXPECT_NE(out.find("[F10]=Chat Mode"), std::string::npos);
    EXPECT_NE(out.find("Lexicade v3.0f"), std::string::npos);
    EXPECT_EQ(out.find('\n'), std::string::npos);  // nothing written with a line end
  }
}

TEST_F(ConsoleTest, ChatEchoesLocalKeysUntilEscape) {
  DoorSession.SysopFirstName = "Joe";
  // Eight bytes, counted by hand because of the zero in the middle. Enter is echoed as line feed
  // and carriage return, and ESC ends the chat without being shown.
  platform::testing::QueueKeys(std::string("Hi\r\0\x48!\x1bZ", 8));
  ChatMode(1);
  const std::string out = TakeConsoleOutput();
  EXPECT_NE(out.find("Chat Mode Active - Press <ESC> to Quit"), std::string::npos);
  // An extended key sends its second code: 72 is H.
  EXPECT_NE(out.find("Hello, this is Joe\n\rHi\n\rH!"), std::string::npos);
  EXPECT_EQ(GetKey(1, true), 'Z');  // the key after ESC is left for the menu

  // The sysop's control keys are dropped as the caller's are; Backspace stays.
  platform::testing::QueueKeys("x\x0e\x07\x7fy\x1b");
  TakeConsoleOutput();
  ChatMode(1);
  const std::string chat = TakeConsoleOutput();
  EXPECT_NE(chat.find("Hello, this is Joe\n\rx\x08y"), std::string::npos);
  EXPECT_EQ(chat.find('\x0e'), std::string::npos);
  EXPECT_EQ(chat.find('\x07'), std::string::npos);
}

// Two characters tell 19200 from 1200; any other speed that starts with 1, such as 14400, counts
// as 1200. What matches no entry, like 57600, "Local" or an empty text, gives 2400.
TEST(BaudFromSpeed, FirstTwoCharacters) {
  struct Case {
    const char* speed;
    uint16_t baud;
  };
  const Case cases[] = {
      {"19200", 19200}, {"14400", 1200}, {"1200", 1200}, {"2400", 2400}, {"38400", 38400},
      {"300", 300},     {"4800", 4800},  {"9600", 9600}, {"57600", 2400}, {"Local", 2400},
      {"", 2400},       {"1", 1200},     {"3", 300},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(BaudFromSpeed(c.speed), c.baud);
  }
}
