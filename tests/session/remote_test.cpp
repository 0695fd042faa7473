// The console layer with a remote caller on a simulated line: keys from the port, the idle
// time-out, a lost carrier, the line input, the chat from the caller's side, the file sender,
// and the port opened at the speed of the connect text and released with the line kept up.
#include <gtest/gtest.h>

#include <string>

#include "bbs/serial.h"
#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/config.h"
#include "session/console.h"
#include "door/menu.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "sessionfixture.h"
#include "tests/support/caller.h"

using namespace session;
using namespace sessionfixture;
using namespace support;
using platform::testing::FeedLine;
using platform::testing::TakeConsoleOutput;
using platform::testing::TakeLineOutput;

namespace {

constexpr int Port = RemoteCallerTest::Port;

class RemoteTest : public RemoteCallerTest {};

}  // namespace

TEST_F(RemoteTest, PortOpensAtTheSpeedOfTheConnectText) {
  struct Case {
    const char* speed;
    uint32_t baud;
  };
  for (Case c : {Case{"19200", 19200}, {"14400", 1200}, {"38400", 38400}, {"Local", 2400}}) {
    SCOPED_TRACE(c.speed);
    DoorSession.ConnectSpeed = c.speed;
    ASSERT_TRUE(OpenComPort(Port));
    EXPECT_EQ(platform::testing::LineBaud(Port), c.baud);
    EXPECT_EQ(platform::testing::LineFrame(Port) & 0x3F, 0x03);  // 8 data bits, 1 stop, no parity
    EXPECT_TRUE(platform::testing::LineDtr(Port));
    EXPECT_TRUE(platform::testing::LineRts(Port));
    CloseComPort(Port);
    // Released without hanging up: the BBS keeps the caller.
    EXPECT_TRUE(platform::testing::LineDtr(Port));
    EXPECT_TRUE(CarrierPresent(Port) == false);  // the port is no longer open
  }
}

TEST_F(RemoteTest, PortThatCannotBeOpenedStopsTheDoor) {
  platform::HeapReset(64);  // no room for the port's record and rings
  TakeConsoleOutput();
  EXPECT_EQ(ExitCodeOf([] { OpenComPort(Port); }), 0);
  EXPECT_EQ(TakeConsoleOutput(), "Unable to initialize Com2\r\n");
  EXPECT_FALSE(platform::testing::LineWasOpened(Port));
}

TEST_F(RemoteTest, LocalModeOpensNoPort) {
  DoorSession.LocalMode = true;
  EXPECT_TRUE(OpenComPort(Port));
  EXPECT_FALSE(platform::testing::LineWasOpened(Port));
  EXPECT_TRUE(CarrierPresent(Port));
}

TEST_F(RemoteTest, OutputGoesToTheCallerAndTheLocalScreen) {
  Open();
  SendLine(Port, true, "Hi\xCD");
  GotoXY(Port, false, 22, 1);
  EXPECT_EQ(TakeLineOutput(Port), "Hi\xCD\n\r\x1b[22;1H");
  EXPECT_EQ(TakeConsoleOutput(), "Hi\xCD\n\r");
}

TEST_F(RemoteTest, GetKeyReturnsTheCallersByteUnchanged) {
  Open();
  FeedLine(Port, "\xE1q");
  EXPECT_EQ(GetKey(Port, true), 0xE1);
  EXPECT_EQ(GetKey(Port, true), 'q');
  EXPECT_EQ(TakeLineOutput(Port), "");  // never echoed
}

TEST_F(RemoteTest, LocalKeyWinsOverTheCaller) {
  Open();
  platform::testing::QueueKeys("L");
  FeedLine(Port, "r");
  EXPECT_EQ(GetKey(Port, true), 'L');
}

TEST_F(RemoteTest, IdleTimeoutEndsAWaitForAKey) {
  Open();
  const uint32_t start = platform::testing::ClockMillisecondsSinceMidnight();
  EXPECT_EQ(GetKey(Port, true), 0);
  EXPECT_EQ(DoorSession.MinutesRemaining, 0);
  const uint32_t waited = platform::testing::ClockMillisecondsSinceMidnight() - start;
  EXPECT_GT(waited, 600u * 1000);
  EXPECT_LT(waited, 605u * 1000);
}

TEST_F(RemoteTest, IdleTimeGoesOnAcrossWaitsUntilAKeyArrives) {
  Open();
  const auto now = [] { return platform::testing::ClockMillisecondsSinceMidnight(); };
  // A key ends the count: the next wait has its whole period again, however long the door
  // worked in between.
  FeedLine(Port, "k");
  EXPECT_EQ(GetKey(Port, true), 'k');
  platform::testing::AdvanceClock(300 * 1000);
  uint32_t start = now();
  EXPECT_EQ(GetKey(Port, true), 0);
  EXPECT_GT(now() - start, 600u * 1000);
  EXPECT_LT(now() - start, 605u * 1000);
  // A wait that ended without a key leaves the next one nothing to wait.
  start = now();
  PressAnyKey(Port, true);
  EXPECT_EQ(DoorSession.MinutesRemaining, 0);
  EXPECT_LT(now() - start, 1000u);
}

TEST_F(RemoteTest, LostCarrierEndsWaitsAtOnce) {
  Open();
  platform::testing::SetCarrier(Port, false);
  EXPECT_FALSE(CarrierPresent(Port));
  EXPECT_EQ(GetKey(Port, true), 0);
  EXPECT_EQ(ReadLine(Port, true), "");
  EXPECT_GT(DoorSession.MinutesRemaining, 0);
}

TEST_F(RemoteTest, ReadLineTakesLettersAndBlanks) {
  struct Case {
    std::string typed;
    std::string line;
  };
  const Case cases[] = {
      {"John Smith\r", "John Smith"},
      {"Jo3hn Sm.ith\n", "John Smith"},
      {"Jon\bhn\r", "John"},
      {"\b\bAb\r", "Ab"},
      {"Jox\x7fhn\r", "John"},
      {"John\x1b", ""},
      {std::string(30, 'x') + "\r", std::string(25, 'x')},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FeedLine(Port, c.typed);
    EXPECT_EQ(ReadLine(Port, true), c.line);
  }
  EXPECT_EQ(TakeLineOutput(Port), "");
  EXPECT_EQ(TakeConsoleOutput(), "");
}

TEST_F(RemoteTest, SendFileStopsAfterTheBlockInWhichTheCarrierWasLost) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>('a' + i % 26);
  WriteBytes("gamebrd.asc", bytes);
  Open();
  platform::testing::SetCarrier(Port, false);
  SendFile(Port, true, "gamebrd.asc");
  EXPECT_EQ(TakeConsoleOutput(), bytes.substr(0, 3072));
}

TEST_F(RemoteTest, SendCharWithoutCarrierDoesNotWaitForClearToSend) {
  Open();
  platform::testing::SetCts(Port, false);
  platform::testing::SetCarrier(Port, false);
  SendChar(Port, true, 'x');  // returns: a modem that hung up never raises CTS again
  EXPECT_EQ(TakeConsoleOutput(), "x");
}

TEST_F(RemoteTest, OutputHeldUpByACallerWhoReadsNothingEndsAtTheIdleTimeout) {
  Open();
  DoorConfig.IdleTimeout = 60;
  platform::testing::SetLineAccepting(Port, false);
  const uint32_t start = platform::testing::ClockMillisecondsSinceMidnight();
  SendText(Port, true, std::string(6000, 'x'));  // more than the transmit ring holds
  const uint32_t waited = platform::testing::ClockMillisecondsSinceMidnight() - start;
  EXPECT_GT(waited, 60u * 1000);
  EXPECT_LT(waited, 62u * 1000);  // the rest dropped at once, not waited for byte by byte
  EXPECT_EQ(DoorSession.MinutesRemaining, 0);
  EXPECT_EQ(TakeConsoleOutput(), std::string(6000, 'x'));  // the sysop still sees it all
}

TEST_F(RemoteTest, CallerTypingEscapeEndsTheChatUnechoed) {
  Open();
  FeedLine(Port, "ok\r\x1b" "z");
  ChatMode(Port);
  // An echoed ESC would make both terminals take the next screen's first bytes as its sequence.
  EXPECT_EQ(TakeLineOutput(Port), "Hello, this is Joe\n\rok\r\n\r");
  const std::string local = TakeConsoleOutput();
  EXPECT_NE(local.find("Hello, this is Joe\n\rok\r\n\r\x1b[1;25r"), std::string::npos)
      << "the sysop's screen gets its whole window back, not an ESC in front of it";
  EXPECT_EQ(GetKey(Port, true), 'z');
}

TEST_F(RemoteTest, ChatPassesOnlyPrintableCharactersLineEndsAndBackspace) {
  Open();
  // SO, ENQ, BEL, NUL, a DEL for Backspace, a tab and a CP437 letter, then the ESC that ends it.
  FeedLine(Port, std::string("a\x0e" "b\x05\x07", 5) + '\0' + "c\x08\x7f\t\x82\r\x1b");
  ChatMode(Port);
  const std::string greeting = "Hello, this is Joe\n\r";
  const std::string typed = "abc\x08\x08\x82\r\n\r";
  EXPECT_EQ(TakeLineOutput(Port), greeting + typed);
  const std::string local = TakeConsoleOutput();
  EXPECT_NE(local.find(greeting + typed), std::string::npos) << "the sysop sees the same";
  for (char control : {'\x0e', '\x05', '\x07', '\t', '\x7f'})
    EXPECT_EQ(local.find(control), std::string::npos) << static_cast<int>(control);
}

TEST_F(RemoteTest, ChatEndsWhenTheCallerHangsUp) {
  Open();
  FeedLine(Port, "bye");
  platform::testing::SetCarrier(Port, false);
  ChatMode(Port);  // returns without an ESC from either side
  EXPECT_EQ(TakeLineOutput(Port).find("bye"), std::string::npos) << "nobody is echoed";
}

TEST_F(RemoteTest, CallersDAtTheMenuOpensNoChat) {
  Open();
  FeedLine(Port, "dDq");
  MainMenu();
  const std::string sent = TakeLineOutput(Port);
  EXPECT_EQ(sent.find("Hello, this is"), std::string::npos);
  EXPECT_NE(sent.find("Your Command? "), std::string::npos);
  EXPECT_EQ(sent.find("Your Command? "), sent.rfind("Your Command? "));
}

TEST_F(RemoteTest, CallersArrowKeysAtTheMenuRunNoCommand) {
  Open();
  FeedLine(Port, "\x1b[C\x1b[D\x1b[Bq");  // right, left, down: C, K (sysop) and P if misread
  MainMenu();
  const std::string sent = TakeLineOutput(Port);
  EXPECT_EQ(sent.find("Enter Game Number"), std::string::npos);
  EXPECT_EQ(sent.find("Your Command? "), sent.rfind("Your Command? "));
}

TEST_F(RemoteTest, EscapeStartsAKeySequenceOnlyWhenBracketOrOFollows) {
  struct Case {
    const char* name;
    std::string fed;  // after the ESC that GetKey has taken
    uint8_t scan;
    std::string left;  // what the next reads still find
  };
  const Case cases[] = {
      {"up", "[A", 'H', ""},
      {"down, application mode", "OB", 'P', ""},
      {"right", "[C", 'M', ""},
      {"left", "[D", 'K', ""},
      {"delete", "[3~", 'S', ""},
      {"lone ESC, a key typed after it", "q", 0, "q"},
      {"two ESC, then an arrow", "\x1b[A", 0, "\x1b[A"},
      {"lone ESC, nothing after it", "", 0, ""},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedLine(Port, "\x1b" + c.fed);
    ASSERT_EQ(GetKey(Port, true), 27);
    const uint32_t start = platform::testing::ClockMillisecondsSinceMidnight();
    EXPECT_EQ(ScanCodeOfSequence(Port, true), c.scan);
    EXPECT_LE(platform::testing::ClockMillisecondsSinceMidnight() - start, 100u);
    std::string left;
    uint8_t byte = 0;
    while (bbs::ComGetByte(Port, byte)) left += static_cast<char>(byte);
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(RemoteTest, TypedAheadKeysAreDroppedFromTheLineAndTheKeyboard) {
  Open();
  FeedLine(Port, std::string(300, 'k'));  // more than the receive ring holds at once
  platform::testing::TypeAhead("ab");
  platform::testing::QueueKeys("L");  // typed after: kept
  DiscardTypeAhead(Port);
  EXPECT_EQ(platform::testing::LineWaiting(Port), 0u);
  EXPECT_EQ(GetKey(Port, true), 'L');
  FeedLine(Port, "z");
  EXPECT_EQ(GetKey(Port, true), 'z');
}

TEST_F(RemoteTest, LoneEscapeAtTheMenuLeavesTheNextKeyItsCommand) {
  Open();
  FeedLine(Port, "\x1bq");
  MainMenu();
  const std::string sent = TakeLineOutput(Port);
  EXPECT_EQ(sent.find("Your Command? "), sent.rfind("Your Command? "));
  EXPECT_EQ(sent.find("Your Time is Up!"), std::string::npos);
  EXPECT_GT(DoorSession.MinutesRemaining, 0);
}

TEST_F(RemoteTest, TimeUpWhileTheMenuWaits) {
  Open();
  DoorSession.SessionStart = SecondsSinceMidnight() - 59 * 60 - 20;
  DoorSession.MinutesRemaining = 1;
  MainMenu();
  const std::string sent = TakeLineOutput(Port);
  EXPECT_NE(sent.find("(1 min Remain) Your Command? "), std::string::npos);
  EXPECT_NE(sent.find("\x1b[22;1HYour Time is Up!  You will be able to play again tomorrow.\n\r \n\r"),
            std::string::npos);
}

TEST_F(RemoteTest, PortWhoseLineCannotBeSetUpSaysWhyAndIsNoCarrierLoss) {
  for (bool console : {true, false}) {
    SCOPED_TRACE(console ? "console" : "no console");
    platform::testing::ResetLines();
    platform::testing::SetLineFailure(Port, "fd:77: Bad file descriptor");
    platform::testing::SetConsolePresent(console);
    TakeConsoleOutput();
    platform::testing::TakeMessageOutput();
    EXPECT_EQ(ExitCodeOf([] { OpenComPort(Port); }), 0);
    const std::string message = "Unable to initialize Com2\r\nfd:77: Bad file descriptor\r\n";
    EXPECT_EQ(TakeConsoleOutput(), console ? message : "");
    EXPECT_EQ(platform::testing::TakeMessageOutput(), console ? "" : message);
    bbs::ComClose(Port, false);
  }
}

// A caller who stops taking output is waited for as long as one who stops typing: the idle
// time-out (600 s here) after the last key wait began, and then the time is up for good.
TEST_F(RemoteTest, WaitForRoomToSendEndsAtTheIdleTimeout) {
  struct Case {
    const char* what;
    bool cts;          // CTS flow control (else XON/XOFF)
    void (*hold)();    // how the caller stops taking output
  };
  const Case cases[] = {
      {"XOFF held", false, [] { FeedLine(Port, "\x13"); }},
      {"CTS low", true, [] { platform::testing::SetCts(Port, false); }},
      {"peer does not read", false, [] { platform::testing::SetLineAccepting(Port, false); }},
  };
  const std::string screen(6000, 'x');  // more than the transmit ring holds
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::ResetLines();
    DoorSession.OutputStalled = false;
    support::BeginHourLongCall();
    DoorConfig.CtsFlowControl = c.cts;
    Open();
    DoorSession.IdleSince = SecondsSinceMidnight();
    c.hold();
    const uint32_t start = platform::testing::ClockMillisecondsSinceMidnight();
    SendText(Port, false, screen);
    const uint32_t waited = platform::testing::ClockMillisecondsSinceMidnight() - start;
    EXPECT_GT(waited, 600u * 1000);
    EXPECT_LT(waited, 605u * 1000);
    EXPECT_EQ(DoorSession.MinutesRemaining, 0);
    // Nothing waits on this caller again: a key wait returns at once, and so does more output.
    const uint32_t after = platform::testing::ClockMillisecondsSinceMidnight();
    EXPECT_EQ(GetKey(Port, false), 0);
    SendText(Port, false, screen);
    EXPECT_LT(platform::testing::ClockMillisecondsSinceMidnight() - after, 1000u);
    EXPECT_EQ(MinutesLeft(DoorSession.SessionStart, DoorSession.MinutesAllowed), 0);
    CloseComPort(Port);
  }
}

TEST_F(RemoteTest, WaitForRoomToSendEndsWhenTheMinutesRunOut) {
  DoorConfig.CtsFlowControl = false;
  Open();
  DoorSession.SessionStart = SecondsSinceMidnight() - 59 * 60;  // a minute left
  DoorSession.IdleSince = SecondsSinceMidnight();
  FeedLine(Port, "\x13");
  const uint32_t start = platform::testing::ClockMillisecondsSinceMidnight();
  SendText(Port, false, std::string(6000, 'x'));
  const uint32_t waited = platform::testing::ClockMillisecondsSinceMidnight() - start;
  EXPECT_GT(waited, 29u * 1000);  // 59.5 minutes count as 60
  EXPECT_LT(waited, 91u * 1000);
  EXPECT_EQ(DoorSession.MinutesRemaining, 0);
}

// A sysop's screen that lost output draws again whole at the next key wait: fed to a terminal
// left in any state (here mid-sequence, with old text), the bytes leave it showing every cell
// of the caller's screen, with the status line on rows 24 and 25 when the caller's screen
// leaves them free, and nothing when no output was lost.
TEST_F(RemoteTest, LocalScreenThatLostOutputIsDrawnAgainWholeAtTheNextKeyWait) {
  struct Case {
    const char* callerScreen;
    bool lost;
    bool statusLine;
  };
  const Case cases[] = {
      {"\x1b[2J\x1b[H\x1b[1;33mScores\r\n\x1b[0;44m  blue  \x1b[0m\x1b[10;5HYour Command? ", true,
       true},
      {"\x1b[2J\x1b[25;1H\x1b[7mBottom row prompt: ", true, false},
      {"\x1b[2J\x1b[HAnything", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callerScreen);
    Open();
    SendText(Port, true, c.callerScreen);
    TakeLineOutput(Port);
    TakeConsoleOutput();
    if (c.lost) platform::testing::DropLocalOutput();
    FeedLine(Port, "x");
    EXPECT_EQ(GetKey(Port, false), 'x');
    const std::string repaint = TakeConsoleOutput();
    EXPECT_EQ(TakeLineOutput(Port), "") << "the caller gets nothing of it";
    if (!c.lost) {
      EXPECT_EQ(repaint, "");
      CloseComPort(Port);
      continue;
    }
    ScreenModel sysop;
    FeedScreen(sysop, "\x1b[2J\x1b[HStale text everywhere \x1b[31;4");  // cut off mid-sequence
    FeedScreen(sysop, repaint);
    for (int row = 1; row <= ScreenRows - 2; ++row)
      for (int column = 1; column <= ScreenColumns; ++column)
        EXPECT_EQ(sysop.Cells[row - 1][column - 1].Character,
                  CallerScreen.Cells[row - 1][column - 1].Character)
            << row << "," << column;
    EXPECT_EQ(sysop.Cells[1][2].Attributes, CallerScreen.Cells[1][2].Attributes);
    EXPECT_EQ(sysop.Cells[0][0].Attributes, CallerScreen.Cells[0][0].Attributes);
    std::string row24;
    for (const ScreenCell& cell : sysop.Cells[23]) row24 += static_cast<char>(cell.Character);
    EXPECT_EQ(row24.find("Ann Lee") != std::string::npos, c.statusLine) << row24;
    if (!c.statusLine) {
      std::string row25;
      for (const ScreenCell& cell : sysop.Cells[24]) row25 += static_cast<char>(cell.Character);
      EXPECT_EQ(row25.substr(0, 19), "Bottom row prompt: ");
    }
    EXPECT_EQ(sysop.Row, CallerScreen.Row);
    EXPECT_EQ(sysop.Column, CallerScreen.Column);
    CloseComPort(Port);
  }
}
