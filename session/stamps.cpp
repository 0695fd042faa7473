// The door's time stamps and the days between them.
#include "session/stamps.h"

#include <cstdio>

#include "platform/dos.h"

namespace session {

namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days since 1 March of year 0 of the proleptic Gregorian calendar.
long DayNumber(int y, int m, int d) {
  // The year is counted from March, so a leap day falls at its very end: January and February
  // belong to the year before. 2024-02-29 gives 739250 and 2024-03-01 gives 739251.
  if (m <= 2) --y;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  const long dayOfYear = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

}  // namespace

bool ValidDate(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes the table in the next line.
  if (m < 1 || m > 12 || d < 1) return false;
  return d <= days[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
}

long CalendarMinutes(int year, int month, int day, int hour, int minute) {
  return (DayNumber(year, month, day) * 24 + hour) * 60 + minute;
}

// The padding gives every four-digit year a stamp of exactly 16 characters, the shape that
// StampMinutes insists on.
std::string Stamp(int year, int month, int day, int hour, int minute) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
  return stamp;
}

std::string StampNow() {
  uint16_t year, month, day, weekday, hour, minute, second, hundredths;
  platform::GetDate(year, month, day, weekday);
  platform::GetTime(hour, minute, second, hundredths);
  return Stamp(year, month, day, hour, minute);
}

// minutes is written only on success; after false it still holds what the caller put there.
bool StampMinutes(const std::string& text, long& minutes) {
  // A 'd' stands for any digit; every other character must match exactly.
  static const std::string shape = "dddd-dd-dd dd:dd";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
  }
  // The shape check has already proved these positions to be digits, so the conversion needs no
  // test of its own.
  const auto number = [&text](std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int y = number(0, 4), m = number(5, 2), d = number(8, 2), h = number(11, 2),
            min = number(14, 2);
  // CalendarMinutes checks nothing itself, so a 30 February has to be turned away here.
  if (!ValidDate(y, m, d) || h > 23 || min > 59) return false;
  minutes = CalendarMinutes(y, m, d, h, min);
  return true;
}

}  // namespace session
