// The local console on the terminal: the door's CP437 bytes shown (as UTF-8 where the terminal
// wants it), and the terminal's keys read as PC keys.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/linux/terminal.h"
#include "platform/linux/waitsources.h"
#include "platform/localconsole.h"
#include "platform/signals.h"

namespace platform {
namespace {
constexpr int EscapeWaitMilliseconds = 50;  // how long the rest of a key sequence may take

std::string pendingInput;  // terminal bytes not yet decoded
std::deque<uint8_t> keys;  // decoded PC key codes

// The DOS console driver homes the cursor when it clears the screen; terminals leave it where
// it was. Followed across writes, since the echo comes a byte at a time.
enum class Scan { Text, Escape, Csi } scanState = Scan::Text;
std::string csiParameters;

bool ClearsScreen(unsigned char c) {
  switch (scanState) {
    case Scan::Text:
      if (c == 27) scanState = Scan::Escape;
      return false;
    case Scan::Escape:
      scanState = c == '[' ? Scan::Csi : (c == 27 ? Scan::Escape : Scan::Text);
      csiParameters.clear();
      return false;
    case Scan::Csi:
      if (c >= 0x40 && c <= 0x7E) {
        scanState = Scan::Text;
        return c == 'J' && csiParameters == "2";
      }
      if (c == 27) {
        scanState = Scan::Escape;
      } else if (csiParameters.size() < 16) {
        csiParameters += static_cast<char>(c);
      }
      return false;
  }
  return false;
}

// Reads what the terminal has; waits up to timeout milliseconds (-1: for ever) for a first byte.
// False when the wait ended without input (a signal, the time-out, or the terminal gone).
bool ReadTerminal(int timeout) {
  if (timeout != 0) TerminalFlush();  // the sysop sees the screen before the door waits
  int fd = TerminalInput();
  if (fd < 0) return false;
  struct pollfd fds[2] = {{fd, POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
  int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
  if (ready <= 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return false;
  char buffer[256];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) {
    TerminalGone();
    return false;
  }
  pendingInput.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Turns pending input into keys; an escape sequence cut off at the end gets a short while for
// the rest, then counts as the keys it is so far.
void DecodePending() {
  for (;;) {
    std::string decoded;
    std::size_t used = DecodeKeys(pendingInput, true, TerminalUtf8(), decoded);
    pendingInput.erase(0, used);
    for (char c : decoded) keys.push_back(static_cast<uint8_t>(c));
    if (pendingInput.empty()) return;
    if (!ReadTerminal(EscapeWaitMilliseconds)) {
      decoded.clear();
      DecodeKeys(pendingInput, false, TerminalUtf8(), decoded);
      pendingInput.clear();
      for (char c : decoded) keys.push_back(static_cast<uint8_t>(c));
      return;
    }
  }
}
}  // namespace

int LocalConsoleDescriptor() { return TerminalInput(); }

void ConsoleWrite(const std::string& bytes) {
  if (!TerminalOpen()) return;
  std::string out;
  bool convert = TerminalUtf8();
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (convert && c >= 0x80) {
      out += Cp437ToUtf8(c);
    } else {
      out += ch;
    }
    if (ClearsScreen(c)) out += "\x1b[H";
  }
  TerminalWrite(out.data(), out.size());
}

void FlushConsole() { TerminalFlush(); }

bool LocalConsolePresent() { return TerminalOpen(); }

bool TakeLocalRepaint() { return TerminalTakeRepaint(); }

bool KeyPressed() {
  ServiceSignals();
  if (keys.empty() && TerminalInput() >= 0 && ReadTerminal(0)) DecodePending();
  return !keys.empty();
}

bool PeekKey(uint8_t& key) {
  if (!KeyPressed()) return false;
  key = keys.front();
  return true;
}

void DiscardKeys() {
  ServiceSignals();
  while (TerminalInput() >= 0 && ReadTerminal(0)) {
  }
  pendingInput.clear();
  keys.clear();
}

uint8_t ReadKey() {
  for (;;) {
    ServiceSignals();
    if (!keys.empty()) {
      uint8_t key = keys.front();
      keys.pop_front();
      return key;
    }
    // Without a console no key will ever come; only a local player waits here.
    if (TerminalInput() < 0) Halt(0);
    if (ReadTerminal(-1)) DecodePending();
  }
}

std::string CrtReadLine(int maxLength) {
  if (TerminalInput() < 0) return HeadlessReadLine(maxLength);
  return EditLine(maxLength);
}

}  // namespace platform
