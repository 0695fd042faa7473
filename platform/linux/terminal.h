// The terminal that is the local console: which descriptors it is, its raw mode while the door
// runs and the restoring of the user's settings on every way out.
#pragma once

namespace platform {

// Opens the console on first use: standard input and output when both are a terminal (and are
// not the caller's line), else /dev/tty, else none.
bool TerminalOpen();
int TerminalInput();   // -1 when there is no console
bool TerminalUtf8();   // the terminal shows UTF-8: the door's upper half is converted
void TerminalGone();   // the terminal hung up or closed: no console from now on
// The caller's line turned out to be the console's terminal: no console from now on.
void ReleaseConsoleIfSame(int fd);
// Gathered and written in one go when about 4 KB are waiting or at TerminalFlush, which every
// wait calls first: the sysop's screen costs a system call per burst, not per byte.
// While a caller is served the screen never holds the door up: what the terminal does not take
// waits, up to a bound; beyond it the output is dropped until the screen is drawn again whole.
void TerminalWrite(const char* bytes, unsigned long count);
void TerminalFlush();
// The descriptor a wait watches for room on the screen (-1: nothing waits for it), and what
// the wait does when it has room.
int TerminalOutputWaitDescriptor();
void TerminalOutputReady();
// True once when output was dropped and the terminal takes output again: the screen is to be
// drawn again whole now.
bool TerminalTakeRepaint();

// Puts the terminal's handler at the tail of the exit chain (before main runs) and registers
// the same restoring with atexit.
void InstallTerminalExitHandler();
void RestoreTerminal();
void RestoreTerminalFromSignal();  // only async-signal-safe calls

}  // namespace platform
