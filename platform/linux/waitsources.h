// What the waits of the Linux build sleep on: a descriptor that becomes readable when an
// ending signal or a hangup arrives, and the local console's keyboard. The poll step of the
// serial layer adds both to the descriptors it waits on, so that neither is missed.
#pragma once

namespace platform {

void EnsureSignalHandling();      // from now on SIGTERM, SIGINT and SIGHUP end through the chain
int SignalWakeDescriptor();      // readable while a signal waits to be serviced
int LocalConsoleDescriptor();    // the console's input, -1 when there is none
// Called after a wait saw the signal descriptor readable: empties it.
void DrainSignalWake();

}  // namespace platform
