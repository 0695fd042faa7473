// The session record of the call: who the caller is, how the line is set up and how much time
// is left. One instance lives from start to exit and every part of the door reads it. Program
// entry (door/doormain.h) fills it at start-up and closes the call.
#pragma once
#include <cstdint>
#include <string>

namespace session {

inline constexpr const char* ProgramTitle = "Lexicade v3.0f";

struct DoorSessionRecord {
  int16_t ComPort = 1;
  bool LocalEcho = true;
  bool LocalMode = false;
  bool AnsiGraphics = false;
  bool IsSysop = false;
  std::string UserName;        // text 25
  std::string UserLocation;    // text 25
  std::string SysopFirstName;  // text 25
  std::string SysopLastName;   // text 25
  std::string ConnectSpeed;    // text 25
  int16_t MinutesAllowed = 0;
  int32_t SessionStart = 0;    // seconds since midnight
  int16_t MinutesRemaining = 0;
  int32_t IdleSince = 0;       // seconds since midnight
  // The last key wait ended without a key (the idle time-out, the minutes, the carrier): the
  // idle time goes on from IdleSince, so that pauses which follow do not each wait it out anew.
  bool IdleWaitUnanswered = false;
  bool GamesChanged = false;
  // The caller stopped taking output for longer than the idle time-out (or past the end of his
  // minutes): the time is up for the rest of the call, so nothing waits on him again.
  bool OutputStalled = false;
};

extern DoorSessionRecord DoorSession;

// The sysop's error log: program entry's end handler writes run-time errors in it.
inline constexpr const char* ErrorLogName = "Errors.Dat";
// The three lines a new "Errors.Dat" begins with.
std::string ErrorLogHeading();
// Tells the sysop, in "Errors.Dat", of a lasting fault that the door works around (a damaged
// game): the line is added unless the log's last line beginning with subject is this one.
void ReportToSysop(const std::string& subject, const std::string& line);

// A text of width n keeps its first n characters.
std::string CutText(const std::string& text, std::size_t width);

}  // namespace session
