// The end-of-program handler chain shared by both builds: Halt and RunError record the exit
// code and address here, then each build ends the program its own way once the chain has run.
#pragma once
#include <cstdint>

namespace platform {

// Sets ExitCode and ErrorAddr, then calls the handlers in ExitProc until the head stays empty.
// A handler that calls Halt itself gets the rest of the chain run by that call.
void RunExitChain(int code, uint32_t errorAddress);

}  // namespace platform
