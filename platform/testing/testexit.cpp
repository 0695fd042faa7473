// The test build's way out: the end-of-program chain runs as in the door, then the test gets
// a HaltException instead of the process ending.
#include "platform/dos.h"
#include "platform/exitchain.h"
#include "platform/signals.h"
#include "platform/testing.h"

namespace platform {

bool LineClaimsHangup = false;

void Halt(int code) {
  RunExitChain(code, 0);
  throw testing::HaltException{ExitCode, ErrorAddr};
}

void RunErrorAt(int code, uint32_t address) {
  RunExitChain(code, address != 0 ? address : 1);
  throw testing::HaltException{ExitCode, ErrorAddr};
}

void RunError(int code) {
  RunErrorAt(code, CallerAddress(__builtin_return_address(0)));
}

void ServiceSignals() {}

bool TakeHangup() { return false; }

}  // namespace platform
