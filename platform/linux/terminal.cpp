// The local console's terminal. Raw mode while the door runs: no echo, no line editing, no
// signal keys and no output processing, so the door's CR LF and escape sequences reach the
// screen as sent and every key reaches the door. Standard input and output are not used when
// they are the caller's line (LEXIDOOR_COMn=stdio).
#include "platform/linux/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/localconsole.h"
#include "platform/linux/lines.h"
#include "platform/linux/waitsources.h"

namespace platform {
namespace {
bool opened = false;
int inputFd = -1;
int outputFd = -1;
bool ownDescriptor = false;  // /dev/tty opened here
bool utf8 = false;
bool rawMode = false;
bool written = false;  // the door wrote to the screen: colours are reset at the end
std::string gathered;  // written by the door, not yet passed to the terminal
constexpr std::size_t GatherLimit = 4096;
std::size_t flushAt = GatherLimit;  // the size of gathered at which the next write is tried
// The screen is written through a descriptor of its own that never blocks (the terminal
// opened again), so that its mode does not change the one the user's shell shares. When the
// terminal cannot be opened again, the output descriptor is written only when it has room.
int writerFd = -1;
bool ownWriter = false;
// While a caller is served, a terminal that stops reading (a stalled session of the sysop)
// must not hold the call up: at most this much waits for it, the rest is dropped, and the
// screen is drawn again whole once the terminal takes output again.
constexpr std::size_t BacklogLimit = 65536;
bool dropping = false;   // output was dropped: nothing more is kept until the screen is redrawn
bool roomAgain = false;  // the terminal took output again since
struct termios savedMode;
struct termios rawSettings;

bool StdioIsCallersLine() {
  for (int n = 1; n <= 4; ++n) {
    std::string name = "LEXIDOOR_COM" + std::to_string(n);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) continue;
    if (std::strcmp(value, "stdio") == 0 || std::strncmp(value, "stdio,", 6) == 0) return true;
  }
  return false;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

// LEXIDOOR_LOCAL=cp437 or utf8 decides; otherwise the locale does, the first of LC_ALL,
// LC_CTYPE and LANG that is set. With none set at all (a bare service environment) the screen
// is taken for UTF-8, as today's terminals are, rather than shown raw CP437 bytes.
bool LocaleIsUtf8() {
  if (const char* chosen = std::getenv("LEXIDOOR_LOCAL")) {
    std::string choice = UpperAscii(chosen);
    if (choice == "CP437") return false;
    if (choice == "UTF8" || choice == "UTF-8") return true;
  }
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text = UpperAscii(value);
    return text.find("UTF-8") != std::string::npos || text.find("UTF8") != std::string::npos;
  }
  return true;
}

void OpenWriter() {
  std::string path = "/proc/self/fd/" + std::to_string(outputFd);
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const char* name = ttyname(outputFd);
    if (name != nullptr) fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  ownWriter = fd >= 0;
  writerFd = ownWriter ? fd : outputFd;
}

bool HasRoom() {
  pollfd p = {writerFd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT);
}

// Writes what the terminal takes now; false when it is gone.
bool WriteWhatFits() {
  while (!gathered.empty()) {
    std::size_t count = gathered.size();
    if (!ownWriter) {
      // A blocking descriptor: only a little at a time, and only when poll sees room.
      if (!HasRoom()) return true;
      count = std::min<std::size_t>(count, 256);
    }
    ssize_t n = write(writerFd, gathered.data(), count);
    if (n > 0) {
      gathered.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      return false;
    }
  }
  return true;
}

// A terminal is the sysop's screen only for the door running in its foreground: a door
// started in the background of someone's terminal (several doors under one launcher that did
// not give each a session of its own) would mix its screens into theirs and, saving a mode
// another door had set, leave the terminal raw.
bool InForeground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground >= 0 && foreground == getpgrp();
}

void EnterRawMode() {
  if (tcgetattr(inputFd, &savedMode) != 0) return;
  struct termios raw = savedMode;
  cfmakeraw(&raw);  // eight bits, no echo, no line editing, no signal keys, VMIN 1
  rawSettings = raw;
  if (tcsetattr(inputFd, TCSANOW, &raw) == 0) rawMode = true;
}

// A crash, or any other signal whose default is to end the program (SIGTERM, SIGINT and
// SIGHUP go through the exit chain instead), leaves the terminal as the user had it, then
// takes its ordinary course.
void OnCrash(int sig) {
  RestoreTerminalFromSignal();
  raise(sig);
}

// A door stopped from outside and continued finds its terminal in raw mode again.
void OnContinue(int) {
  if (rawMode && inputFd >= 0) tcsetattr(inputFd, TCSANOW, &rawSettings);
}

void CatchCrashes() {
  struct sigaction crash = {};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND;
  // SIGXFSZ is not among them: it is ignored (exit.cpp), so that a write past the file-size
  // limit fails as a write error.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU,
                  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF})
    sigaction(sig, &crash, nullptr);
  struct sigaction resume = {};
  resume.sa_handler = OnContinue;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, nullptr);
}

void TerminalExitHandler() {
  // The shell gets the whole screen and plain colours back; the cursor stays where it is.
  if (written && outputFd >= 0) {
    std::string reset = "\x1b[0m";
    if (CrtWindowNarrowed()) reset += "\x1b" "7\x1b[r\x1b" "8";
    TerminalWrite(reset.data(), reset.size());
  }
  RestoreTerminal();
  // The caller's line gets its modes back at exit, after its last bytes went out.
}
}  // namespace

bool TerminalOpen() {
  if (!opened) {
    opened = true;
    // The caller's own terminal is never the sysop's screen: under a BBS that runs the door
    // on a pseudo-terminal, /dev/tty is the caller's line too.
    if (!StdioIsCallersLine() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) &&
        !IsCallersLine(STDIN_FILENO) && !IsCallersLine(STDOUT_FILENO) &&
        InForeground(STDIN_FILENO)) {
      inputFd = STDIN_FILENO;
      outputFd = STDOUT_FILENO;
    } else {
      int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0 && isatty(fd) && !IsCallersLine(fd) && InForeground(fd)) {
        inputFd = outputFd = fd;
        ownDescriptor = true;
      } else if (fd >= 0) {
        close(fd);
      }
    }
    if (inputFd >= 0) {
      OpenWriter();
      EnsureSignalHandling();
      utf8 = LocaleIsUtf8();
      EnterRawMode();
      CatchCrashes();
    }
  }
  return inputFd >= 0;
}

int TerminalInput() { return TerminalOpen() ? inputFd : -1; }

bool TerminalUtf8() { return utf8; }

void TerminalGone() {
  gathered.clear();  // nowhere to go now
  dropping = false;
  RestoreTerminal();
  if (ownDescriptor && inputFd >= 0) close(inputFd);
  if (ownWriter && writerFd >= 0) close(writerFd);
  inputFd = outputFd = writerFd = -1;
  ownWriter = false;
}

void ReleaseConsoleIfSame(int fd) {
  if (!opened || inputFd < 0) return;
  if (!SameFileOrTerminal(fd, inputFd) && !SameFileOrTerminal(fd, outputFd)) return;
  gathered.clear();  // meant for the sysop, not for the caller
  TerminalGone();
}

void TerminalWrite(const char* bytes, unsigned long count) {
  if (!TerminalOpen()) return;
  written = true;
  if (dropping) return;  // the screen is drawn again whole anyway
  gathered.append(bytes, count);
  if (gathered.size() >= flushAt) TerminalFlush();
}

void TerminalFlush() {
  if (outputFd < 0) gathered.clear();
  if (gathered.empty()) return;
  if (!WriteWhatFits()) {
    TerminalGone();
    return;
  }
  if (!CallerServed()) {
    // A local game: the player's own screen is waited for, as a terminal always was.
    while (!gathered.empty()) {
      pollfd p = {writerFd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
      if (!WriteWhatFits() || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        TerminalGone();
        return;
      }
    }
  } else if (gathered.size() > BacklogLimit) {
    gathered.clear();
    dropping = true;
    roomAgain = false;
  }
  flushAt = gathered.size() + GatherLimit;
}

int TerminalOutputWaitDescriptor() {
  if (outputFd < 0) return -1;
  return !gathered.empty() || (dropping && !roomAgain) ? writerFd : -1;
}

void TerminalOutputReady() {
  if (dropping) roomAgain = true;
  else TerminalFlush();
}

bool TerminalTakeRepaint() {
  if (!dropping || outputFd < 0) return false;
  if (!roomAgain && !HasRoom()) return false;
  dropping = roomAgain = false;
  return true;
}

void RestoreTerminal() {
  TerminalFlush();
  // The last lines (the end of a call) get a moment to go out, as the caller's line does; a
  // terminal that reads nothing does not keep the door from ending.
  constexpr int EndingFlushMs = 2000;
  for (int waited = 0; !gathered.empty() && outputFd >= 0 && waited < EndingFlushMs;
       waited += 50) {
    pollfd p = {writerFd, POLLOUT, 0};
    poll(&p, 1, 50);
    if (!WriteWhatFits()) {
      gathered.clear();
      break;
    }
  }
  if (rawMode && inputFd >= 0) tcsetattr(inputFd, TCSANOW, &savedMode);
  rawMode = false;
}

void RestoreTerminalFromSignal() {
  if (rawMode && inputFd >= 0) tcsetattr(inputFd, TCSANOW, &savedMode);
  RestoreLineModes();
}

void InstallTerminalExitHandler() {
  ExitProc = TerminalExitHandler;
  std::atexit(RestoreTerminal);
}

}  // namespace platform
