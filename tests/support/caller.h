// The caller a unit test runs the door for: a call of an hour that begins as the test does,
// and the local caller at the sysop's own keyboard that most screens are checked with.
#pragma once
#include <string>

#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"

namespace support {

// The call begins now with 60 minutes to go; the time left and the idle time-out count from
// this moment.
inline void BeginHourLongCall() {
  session::ResetCallerScreen();
  session::DoorSession.MinutesAllowed = 60;
  session::DoorSession.MinutesRemaining = 60;
  session::DoorSession.SessionStart = session::SecondsSinceMidnight();
  session::DoorSession.IdleSince = session::DoorSession.SessionStart;
}

// A fresh session of a local caller of the name, echoed on the console, with an hour to go.
inline void LocalCaller(const std::string& name) {
  session::DoorSession = session::DoorSessionRecord{};
  session::DoorSession.LocalMode = true;
  session::DoorSession.LocalEcho = true;
  session::DoorSession.UserName = name;
  BeginHourLongCall();
}

}  // namespace support
