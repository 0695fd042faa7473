// The end-of-program chain: the head is taken and cleared before it is called, so a handler
// that wants the chain to go on puts back the one it replaced.
#include "platform/exitchain.h"

#include "platform/doorfiles.h"
#include "platform/dos.h"

// Start of the program image, provided by the linker.
extern "C" char __executable_start;

namespace platform {

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;
uint32_t ErrorAddr = 0;
std::string ErrorText;

void RunExitChain(int code, uint32_t errorAddress) {
  // A group of file changes still open was not finished by its command: the files stay as
  // they were, and nothing an end handler writes joins it. The lock goes with it, before the
  // handlers write to the caller's line and the console and wait for them to take it.
  DiscardFileChanges();
  UnlockDoorFiles();
  ExitCode = code;
  ErrorAddr = errorAddress;
  while (ExitProc != nullptr) {
    ExitProcedure handler = ExitProc;
    ExitProc = nullptr;
    handler();
  }
}

uint32_t CallerAddress(const void* returnAddress) {
  // Taken as an offset into the program image so the same failure logs the same address on
  // every run whatever the load address; the high half is folded in so it fits 32 bits.
  auto full = reinterpret_cast<uintptr_t>(returnAddress);
  auto base = reinterpret_cast<uintptr_t>(&__executable_start);
  if (full >= base) full -= base;
  auto folded = static_cast<uint32_t>(full) ^ static_cast<uint32_t>(static_cast<uint64_t>(full) >> 32);
  return folded != 0 ? folded : 1;
}

}  // namespace platform
