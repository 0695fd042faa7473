// The test build's clock: a settable date and time that only moves when the door waits.
#include <cstdint>

#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing/testclock.h"

namespace platform {
namespace {
constexpr uint32_t MillisecondsPerDay = 24u * 60 * 60 * 1000;
int clockYear = 2026, clockMonth = 1, clockDay = 1;
uint32_t clockMilliseconds = 12u * 60 * 60 * 1000;
// Moved only by AdvanceClock; SetClock leaves it alone, so a wait measured as the difference of
// two readings survives midnight and a reset date.
uint64_t elapsed = 0;  // all the clock has advanced by

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

void NextDay() {
  if (++clockDay > DaysInMonth(clockYear, clockMonth)) {
    clockDay = 1;
    if (++clockMonth > 12) {
      clockMonth = 1;
      ++clockYear;
    }
  }
}

// 0 = Sunday, as DOS counts.
int DayOfWeek(int y, int m, int d) {
  static constexpr int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. For 2026-01-01, y becomes 2025 and the sum 2025 + 506 - 20 + 5 + 0 + 1 =
  // 2517 leaves 4, a Thursday.
  if (m < 3) --y;
  return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}
}  // namespace

uint32_t BiosTicks() {
  // 1193180 / 65536 is about 18.2 ticks a second. The product needs 64 bits: noon gives 786520
  // ticks, but passes through about 5 * 10^13.
  return static_cast<uint32_t>(static_cast<uint64_t>(clockMilliseconds) * 1193180 / 65536000);
}

void GetDate(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dayOfWeek) {
  year = static_cast<uint16_t>(clockYear);
  month = static_cast<uint16_t>(clockMonth);
  day = static_cast<uint16_t>(clockDay);
  dayOfWeek = static_cast<uint16_t>(DayOfWeek(clockYear, clockMonth, clockDay));
}

void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths) {
  uint32_t ms = clockMilliseconds;
  hour = static_cast<uint16_t>(ms / 3600000);
  minute = static_cast<uint16_t>(ms / 60000 % 60);
  second = static_cast<uint16_t>(ms / 1000 % 60);
  hundredths = static_cast<uint16_t>(ms / 10 % 100);
}

void Delay(unsigned milliseconds) { testing::AdvanceClock(milliseconds); }

namespace testing {

void SetClock(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
              uint16_t second, uint16_t hundredths) {
  clockYear = year;
  clockMonth = month;
  clockDay = day;
  clockMilliseconds = ((hour * 60u + minute) * 60u + second) * 1000u + hundredths * 10u;
}

void AdvanceClock(uint32_t milliseconds) {
  elapsed += milliseconds;
  // Summed in 64 bits because a long wait could overflow 32.
  uint64_t total = static_cast<uint64_t>(clockMilliseconds) + milliseconds;
  // One wait may cross several midnights, each moving the date on by a day.
  while (total >= MillisecondsPerDay) {
    total -= MillisecondsPerDay;
    NextDay();
  }
  clockMilliseconds = static_cast<uint32_t>(total);
}

uint32_t ClockMillisecondsSinceMidnight() { return clockMilliseconds; }

uint64_t ElapsedMilliseconds() { return elapsed; }

}  // namespace testing
}  // namespace platform
