// Controls of the test build of the platform: scripted local keys, captured console output, a
// settable clock, and a Halt that unwinds to the test instead of ending the process. Unit
// tests include this; the door itself never does.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform::testing {

// Thrown by Halt and RunError in the test build, after the end-of-program chain has run.
struct HaltException {
  int Code;
  uint32_t ErrorAddress;  // non-zero for a run-time error
};

// Thrown by ReadKey when the script of queued keys has run out, so a test never hangs; and by
// KeyPressed when the door has polled an empty script for a simulated day (Delay and IdleWait
// move the clock) or twenty million times with the clock standing still.
struct OutOfKeys {};

void Reset();  // empty key queue and captured output, clock at 2026-01-01 12:00:00, fresh heap

// The local keyboard. Extended keys are queued as their two codes (0, scan code). Queued keys
// are typed one by one as the door asks for them; keys typed ahead are already there (with
// every key queued before them), so that the door's dropping of typed-ahead keys drops them.
void QueueKeys(const std::string& keys);
void TypeAhead(const std::string& keys);
void SetConsolePresent(bool present);
// The local screen lost output it could not take and has room again: the door's next key
// wait is to draw it again whole.
void DropLocalOutput();
// Runs the action when the door reads the next key queued after this call: what another line
// does while this door waits for its caller.
void AtNextQueuedKey(std::function<void()> action);

// Everything written to the local console since the last call (StdOut and Crt alike).
std::string TakeConsoleOutput();
// The messages written to standard error while there was no console.
std::string TakeMessageOutput();
// Lines read by CrtReadLine come from here, one per call, before the key queue is consulted;
// with no console they stand for standard input.
void QueueConsoleLine(const std::string& line);

// The clock. Delay and IdleWait advance it by the time they would have waited.
void SetClock(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
              uint16_t second, uint16_t hundredths = 0);
void AdvanceClock(uint32_t milliseconds);
uint32_t ClockMillisecondsSinceMidnight();

// Seeds the generator as LEXIDOOR_SEED does: Randomize then keeps the sequence going.
void SetRandomSeed(uint32_t seed);
// What the system's random source gives Randomize from now on (Reset makes it 0).
void SetSystemRandom(uint32_t value);

// Local keys read, and writes to the local screen made, while the door files were locked (the
// door must never wait so, nor send to a caller whose flow control could hold it there).
int KeysReadUnderLock();
int OutputUnderLock();
// Groups of file changes let go at the unlock without their commit: changes the door gathered
// and never committed, lost.
int UncommittedGroups();

}  // namespace platform::testing
