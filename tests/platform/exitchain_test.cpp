// The end-of-program chain, the test build's keyboard, clock and console, and the random
// generator's seeding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/testing.h"

namespace {

std::string trace;
platform::ExitProcedure savedFirst, savedSecond;

void FirstHandler() {
  trace += "first(" + std::to_string(platform::ExitCode) + ")";
  // Putting the saved handler back is what keeps the chain going: the platform runs whatever
  // ExitProc holds after a handler returns.
  platform::ExitProc = savedFirst;
}
void SecondHandler() {
  trace += platform::ErrorAddr != 0 ? "second-error" : "second";
  platform::ExitProc = savedSecond;
}
// Restores nothing, so the chain ends here with ExitProc null.
void LastHandler() { trace += "last"; }

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::Reset();
    trace.clear();
    platform::ExitProc = LastHandler;
    // A handler's predecessor must be saved before the handler is installed. Saved afterwards, it
    // would be the handler itself and the chain would loop.
    savedFirst = platform::ExitProc;
    platform::ExitProc = FirstHandler;
    savedSecond = platform::ExitProc;
    platform::ExitProc = SecondHandler;
  }
};

TEST_F(PlatformTest, HaltRunsTheHandlersNewestFirst) {
  try {
    platform::Halt(1);
    FAIL();
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, 1);
    EXPECT_EQ(e.ErrorAddress, 0u);
  }
  EXPECT_EQ(trace, "secondfirst(1)last");
  EXPECT_EQ(platform::ExitProc, nullptr);
}

TEST_F(PlatformTest, RunErrorGivesTheHandlersAnAddress) {
  try {
    platform::RunError(platform::ErrDiskRead);
    FAIL();
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, 100);
    EXPECT_NE(e.ErrorAddress, 0u);
  }
  EXPECT_EQ(trace, "second-errorfirst(100)last");
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
}

TEST_F(PlatformTest, HandlerThatDropsTheChainEndsIt) {
  platform::ExitProc = LastHandler;  // replaces the others without keeping them
  EXPECT_THROW(platform::Halt(0), platform::testing::HaltException);
  EXPECT_EQ(trace, "last");
}

TEST_F(PlatformTest, ScriptedKeysThenOutOfKeys) {
  // The explicit length keeps the zero byte, which would otherwise end the string after "a". A
  // special key arrives as 0 followed by a scan code, here 'H', 72.
  platform::testing::QueueKeys(std::string("a\0H", 3));
  EXPECT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 'a');
  EXPECT_EQ(platform::ReadKey(), 0);
  EXPECT_EQ(platform::ReadKey(), 72);
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_THROW(platform::ReadKey(), platform::testing::OutOfKeys);
}

TEST_F(PlatformTest, PollingAnEmptyScriptEndsInOutOfKeys) {
  for (unsigned step : {50u, 0u}) {  // a wait loop that moves the clock, and one that does not
    SCOPED_TRACE(step);
    platform::testing::Reset();
    platform::testing::QueueKeys("x");
    ASSERT_TRUE(platform::KeyPressed());
    platform::ReadKey();
    // The loop has no other way out once the script is empty, so the exception is what stops a
    // test from hanging.
    EXPECT_THROW(
        for (;;) {
          if (platform::KeyPressed()) break;
          if (step != 0) platform::Delay(step);
        },
        platform::testing::OutOfKeys);
  }
  // A wait of an hour without keys is an ordinary idle time-out, not a script run out.
  platform::testing::Reset();
  for (int i = 0; i < 3600; ++i) {
    ASSERT_FALSE(platform::KeyPressed());
    platform::Delay(1000);
  }
}

TEST_F(PlatformTest, LineInputEditsAndEchoes) {
  platform::testing::QueueKeys("Jo\bohn Smithers\r");
  // The limit of 10 is reached at "John Smith", so "ers" is neither kept nor echoed. The backspace
  // is echoed as back, space, back to wipe the "o".
  EXPECT_EQ(platform::CrtReadLine(10), "John Smith");
  EXPECT_EQ(platform::testing::TakeConsoleOutput(), "Jo\b \bohn Smith\r\n");
  platform::testing::QueueConsoleLine("Ann Lee");
  EXPECT_EQ(platform::CrtReadLine(25), "Ann Lee");
  platform::testing::QueueKeys("Ann\x03Lee\r");  // Ctrl-C gives the line up
  EXPECT_EQ(platform::CrtReadLine(25), "");
  // Ctrl-C drops only what was typed before it; the keys after it stay queued for the next read.
  EXPECT_EQ(platform::CrtReadLine(25), "Lee");
}

TEST_F(PlatformTest, WindowPositionsAreRelative) {
  platform::CrtWindow(1, 19, 80, 25);
  // Row 2 of a window whose top is row 19 is screen row 19 + 2 - 1 = 20, as the expected codes
  // show.
  platform::CrtGotoXY(3, 2);
  platform::CrtWindow(1, 1, 80, 25);
  platform::CrtGotoXY(3, 2);
  EXPECT_EQ(platform::testing::TakeConsoleOutput(),
            "\x1b[19;25r\x1b[19;1H\x1b[20;3H\x1b[1;25r\x1b[1;1H\x1b[2;3H");
}

TEST_F(PlatformTest, ClockMovesWithDelayAcrossMidnight) {
  platform::testing::SetClock(2026, 12, 31, 23, 59, 59, 50);
  uint32_t before = platform::BiosTicks();
  EXPECT_EQ(before, 1573030u);  // 86399.5 s * 1193180 / 65536, rounded down
  // From 23:59:59.50, 600 ms lead to 00:00:00.10 on the next day. A tenth of a second is 1.8
  // ticks, rounded down to 1, so the tick count starts over at midnight.
  platform::Delay(600);
  uint16_t y, m, d, dow, h, min, s, hs;
  platform::GetDate(y, m, d, dow);
  platform::GetTime(h, min, s, hs);
  EXPECT_EQ(y, 2027);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(dow, 5);  // a Friday
  EXPECT_EQ(h * 3600 + min * 60 + s, 0);
  EXPECT_EQ(hs, 10);
  EXPECT_EQ(platform::BiosTicks(), 1u);
}

// Without LEXIDOOR_SEED the draws follow the system's random source, whatever the time of day:
// a player who knows when a draw happens learns nothing from it.
TEST_F(PlatformTest, UnseededDrawsFollowTheSystemRandomSourceNotTheClock) {
  unsetenv("LEXIDOOR_SEED");
  const auto draws = [] {
    platform::Randomize();
    // Eight draws are packed into a string, one character for a draw below 100, so whole sequences
    // compare with a single ==.
    std::string d;
    for (int i = 0; i < 8; ++i) d += static_cast<char>(platform::Random(100));
    return d;
  };
  struct Case { const char* what; uint32_t source; uint32_t laterMs; bool same; };
  const Case cases[] = {
      {"the same value an hour later", 1234, 3600 * 1000, true},
      {"another value at the same moment", 99, 0, false},
      {"another value a hundredth later", 1235, 10, false},
  };
  platform::testing::SetSystemRandom(1234);
  const std::string first = draws();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    platform::testing::SetSystemRandom(c.source);
    platform::testing::AdvanceClock(c.laterMs);
    EXPECT_EQ(draws() == first, c.same);
  }
  // Each Randomize takes a new value from the source.
  platform::testing::Reset();
  platform::testing::SetSystemRandom(1234);
  EXPECT_EQ(draws(), first);
  platform::testing::SetSystemRandom(4321);
  EXPECT_NE(draws(), first);
}

TEST_F(PlatformTest, SeedReplaysAndLaterRandomizeKeepsTheSequence) {
  setenv("LEXIDOOR_SEED", "1234", 1);
  platform::Randomize();
  int first[4];
  for (int& r : first) r = platform::Random(100);
  platform::Randomize();  // keeps going: the next draws differ from the first ones
  int next[4];
  for (int& r : next) r = platform::Random(100);

  // After a reset the next Randomize takes the seed from the variable again, which replays the
  // first draws. The variable is then removed, so the second Randomize must carry on the sequence
  // without it.
  platform::testing::Reset();
  platform::Randomize();
  unsetenv("LEXIDOOR_SEED");
  for (int r : first) EXPECT_EQ(platform::Random(100), r);
  platform::Randomize();
  for (int r : next) EXPECT_EQ(platform::Random(100), r);
  // Guards the replay checks: with a generator that started over at the second Randomize, both
  // groups would be equal and the loops above would still pass.
  EXPECT_NE(std::string(first, first + 4), std::string(next, next + 4));
  for (int i = 0; i < 1000; ++i) {
    int r = platform::Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
  // An empty range gives 0 rather than a division by zero.
  EXPECT_EQ(platform::Random(0), 0);
}

}  // namespace
