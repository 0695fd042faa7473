// The nightly event: run by the BBS's nightly event or by cron with no caller on the line, it
// passes turns that have waited too long, removes players who keep missing theirs and clears
// games that ended long ago, so that a board whose sysop is away keeps its nine slots in play.
// What it did to a player's games is told to that player once, at the next call.
#pragma once
#include <string>

#include "session/stamps.h"

namespace lobby {

struct EventOptionsRecord {
  int PassAfterDays = 0;      // 0: no turn is passed
  int RemoveAfterPasses = 0;  // 0: nobody is removed (needs PassAfterDays)
  int ClearAfterDays = 0;     // 0: no game is cleared
  bool DryRun = false;        // say what would be done, change nothing
};

// The exit code of an event that found the files busy for a whole minute at some game and
// left that game for the next run.
inline constexpr int EventBusyExitCode = 1;

// Runs the event over the nine games of the door directory (the current directory): one line
// on standard output and in the call log for each action. Returns the exit code: 0 when all
// went well, whether or not anything changed.
int RunNightlyEvent(const EventOptionsRecord& options);

// At the start of a call: the notices the event left for the caller, shown once and then
// forgotten.
void TellEventNotices();

// A last-played date of the index ("12/21/90  3:07 PM") in minutes of the door's calendar
// count; false when it does not read as one. Its two-digit year is taken in the century that
// puts it nearest to nowYear, and a date more than a day after now does not read either.
bool LastPlayedMinutes(const std::string& text, long nowMinutes, int nowYear, long& minutes);
// Minutes of the same count for a date and time.
using session::CalendarMinutes;

}  // namespace lobby
