// The door's own time stamps, "YYYY-MM-DD HH:MM", as Event.Dat and League.Dat keep them, and
// the calendar arithmetic that tells how long ago one was.
#pragma once
#include <string>

namespace session {

inline constexpr long MinutesADay = 24 * 60;

// Whether day d of month m is a day of year y (the Gregorian calendar).
bool ValidDate(int y, int m, int d);
// Minutes since an epoch of the proleptic Gregorian calendar.
long CalendarMinutes(int year, int month, int day, int hour, int minute);

// The stamp of a moment, and of now by the door's clock.
std::string Stamp(int year, int month, int day, int hour, int minute);
std::string StampNow();
// A stamp as CalendarMinutes; false for anything but a stamp of a real day and time.
bool StampMinutes(const std::string& text, long& minutes);

}  // namespace session
