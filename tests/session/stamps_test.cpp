// The door's time stamps: what reads as one, and the minutes between two.
#include "session/stamps.h"

#include <gtest/gtest.h>

namespace {

TEST(Stamps, OnlyAStampOfARealDayAndTimeReads) {
  struct Case { const char* text; bool reads; };
  // Rows sit just past a limit: 2024 is a leap year and 2026 is not, April ends at 30, hour 24 and
  // minute 60 are one too high. Width counts too, so a one-digit month or a blank at either end is
  // refused.
  const Case cases[] = {
      {"2026-12-25 23:59", true},  {"2024-02-29 00:00", true},  {"2026-02-29 00:00", false},
      {"2026-04-31 10:00", false}, {"2026-13-01 10:00", false}, {"2026-12-25 24:00", false},
      {"2026-12-25 10:60", false}, {"2026-1-05 10:00", false},  {"2026-12-25 10:00 ", false},
      {" 2026-12-25 10:00", false}, {"2026/12/25 10:00", false}, {"", false},
  };
  for (const Case& c : cases) {
    long minutes = -1;
    EXPECT_EQ(session::StampMinutes(c.text, minutes), c.reads) << c.text;
  }
}

TEST(Stamps, MinutesCountAcrossMonthsYearsAndLeapDays) {
  long a = 0, b = 0;
  ASSERT_TRUE(session::StampMinutes("2023-12-31 23:30", a));
  ASSERT_TRUE(session::StampMinutes("2024-03-01 00:30", b));
  // From 23:30 on December 31, 31 + 29 whole days reach 23:30 on February 29; 60 minutes more
  // cross into March 1.
  EXPECT_EQ(b - a, (31 + 29) * session::MinutesADay + 60);  // January, February of a leap year
  EXPECT_EQ(session::Stamp(2026, 3, 7, 9, 5), "2026-03-07 09:05");
  ASSERT_TRUE(session::StampMinutes(session::Stamp(2026, 3, 7, 9, 5), a));
  EXPECT_EQ(a, session::CalendarMinutes(2026, 3, 7, 9, 5));
}

}  // namespace
