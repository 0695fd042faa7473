// The Linux build's way out and its signals. SIGTERM, SIGINT and SIGHUP only note the signal
// and wake the current wait; the end-of-program chain then runs from the main line, at the next
// ServiceSignals, so no handler of the chain ever runs inside a signal handler.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/exitchain.h"
#include "platform/linux/terminal.h"
#include "platform/linux/waitsources.h"
#include "platform/signals.h"

namespace platform {

bool LineClaimsHangup = false;

namespace {
volatile sig_atomic_t endingSignal = 0;   // signal number that ends the program
volatile sig_atomic_t hangupPending = 0;  // a SIGHUP the line layer claimed
volatile sig_atomic_t ending = 0;         // the chain is running
volatile sig_atomic_t signalsWhileEnding = 0;
int wakePipe[2] = {-1, -1};

void OnSignal(int sig) {
  int saved = errno;
  bool claimedHangup = sig == SIGHUP && LineClaimsHangup;
  if (ending && !claimedHangup) {
    // The chain is already running: a first signal changes nothing; a second one means the
    // user insists, and the program leaves at once with the terminal restored.
    if (signalsWhileEnding != 0) {
      RestoreTerminalFromSignal();
      _exit(128 + sig);
    }
    signalsWhileEnding = 1;
    errno = saved;
    return;
  }
  if (claimedHangup) {
    hangupPending = 1;
  } else if (endingSignal == 0) {
    endingSignal = sig;
  }
  if (wakePipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wakePipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

[[noreturn]] void EndProgram(int code, uint32_t address) {
  ending = 1;
  RunExitChain(code, address);
  RestoreTerminal();  // in case a handler of the chain did not pass it on
  std::exit(ExitCode & 0xFF);
}

// Before main() runs, so that the handlers the door adds later come before the terminal's own
// handler at the tail of the chain. A write past the file-size limit (ulimit -f) then fails
// with EFBIG, a write error like a full disk, instead of SIGXFSZ killing the door mid-save.
struct ChainTail {
  ChainTail() {
    InstallTerminalExitHandler();
    signal(SIGXFSZ, SIG_IGN);
  }
} chainTail;
bool signalsInstalled = false;
}  // namespace

// Taken over at the first wait, or when the console goes into raw mode, whichever is first; a
// utility that never waits keeps the ordinary meaning of Ctrl-C.
void EnsureSignalHandling() {
  if (signalsInstalled) return;
  signalsInstalled = true;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR and its wait ends
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A caller's socket or pipe that closed is noticed by the write's error, not by a signal.
  signal(SIGPIPE, SIG_IGN);
}

int SignalWakeDescriptor() {
  EnsureSignalHandling();
  return wakePipe[0];
}

void DrainSignalWake() {
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void ServiceSignals() {
  EnsureSignalHandling();
  if (ending) return;
  // Emptied before the flags are looked at, so a signal that comes in between leaves its
  // byte behind and wakes the next wait.
  DrainSignalWake();
  if (endingSignal != 0) EndProgram(128 + endingSignal, 0);
}

bool TakeHangup() {
  if (!hangupPending) return false;
  hangupPending = 0;
  return true;
}

void Halt(int code) { EndProgram(code, 0); }

void RunErrorAt(int code, uint32_t address) { EndProgram(code, address != 0 ? address : 1); }

void RunError(int code) { RunErrorAt(code, CallerAddress(__builtin_return_address(0))); }

}  // namespace platform
