// Program entry of the door, above every Part: start-up, the main menu and the closing texts
// of a call, the nightly event's and the league's runs from cron, the local log-in and the end
// handler that logs run-time errors.
#pragma once

namespace session {

// Start-up, main menu and closing; returns the exit code of a normal end.
int DoorMain();
void LocalLogin();
void ErrorExitHandler();

}  // namespace session
