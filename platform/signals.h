// Signals that end the door (SIGTERM, SIGINT, SIGHUP) only set a flag; the end-of-program chain
// then runs from the main line at the next wait or poll point, never inside the handler.
#pragma once

namespace platform {

// Called at every wait or poll point (ReadKey, KeyPressed, Delay, IdleWait): runs the chain and
// ends the program with 128 + the signal number when an ending signal has arrived.
void ServiceSignals();

// Set by the line layer while a remote caller's line is open: a SIGHUP then means the caller
// hung up rather than the end of the program.
extern bool LineClaimsHangup;
// True once for each SIGHUP that arrived while LineClaimsHangup was set.
bool TakeHangup();

}  // namespace platform
