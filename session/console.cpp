// The console layer: every screen goes to the caller over the serial port and is echoed on the
// local screen, every key comes from the caller or the local keyboard. Also keeps the caller's
// time, tests the carrier, runs the sysop's chat, draws the local status line, and opens and
// closes the port.
#include "session/console.h"

#include <cmath>
#include <string>

#include "bbs/serial.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/fullpath.h"
#include "platform/hardware.h"
#include "session/calllog.h"
#include "session/config.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"

namespace session {

namespace {

constexpr int IdlePassMs = 30;  // one pass of a wait for the line's room or for CTS
constexpr int ChatPassMs = 60000;  // the chat has no clock: it wakes for keys and the line
constexpr std::size_t FileBlockSize = 3072;
constexpr uint16_t ReceiveRingSize = 128;
constexpr uint16_t TransmitRingSize = 4096;

constexpr uint8_t Esc = 27;
// How long the rest of a caller's key sequence may take after its ESC, and one pass of that wait.
constexpr int SequenceWaitMs = 50;
constexpr int SequencePassMs = 10;
constexpr int TypeAheadPasses = 64;  // poll steps that may bring in more typed-ahead bytes

// A wait for the caller to take output (XOFF held, CTS low, a peer that does not read) ends as
// a wait for a key does: at the idle time-out, counted from the first key wait after the
// caller's last key, or when the minutes run out. After that the call's time is up and no output waits again.
bool OutputWaitOver() {
  if (!DoorSession.OutputStalled &&
      MinutesLeft(DoorSession.SessionStart, DoorSession.MinutesAllowed) == 0)
    DoorSession.OutputStalled = true;
  if (DoorSession.OutputStalled) DoorSession.MinutesRemaining = 0;
  return DoorSession.OutputStalled;
}

// When the modem dropped clear-to-send since the last look, hold on until it is back; a lost
// carrier ends the wait too, since a modem that hung up never raises CTS again.
void WaitForClearToSend(int port) {
  uint8_t status = bbs::ComModemStatus(port);
  if (!(status & bbs::MsrDeltaCts)) return;
  while (!(status & bbs::MsrCts) && (status & bbs::MsrCarrier) && !OutputWaitOver()) {
    platform::IdleWait(IdlePassMs);
    status = bbs::ComModemStatus(port);
  }
}

int32_t SecondsSince(int32_t then, int32_t now) {
  int32_t d = now - then;
  return now < then ? d + 86400 : d;
}

// Hundredths of a second since midnight: fine enough to time the rest of a key sequence.
int32_t HundredthsNow() {
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
  platform::GetTime(hour, minute, second, hundredths);
  return ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
}

// After an ESC: whether the "[" or "O" of a key sequence follows within the time a terminal
// takes to send one, and if so takes it. A lone ESC is a key of its own, and the key typed
// after it must not be eaten as the rest of a sequence. A local key is looked at first, as
// GetKey takes it first.
bool SequenceFollows(int port) {
  const int32_t start = HundredthsNow();
  for (;;) {
    uint8_t next = 0;
    if (platform::PeekKey(next) || (!DoorSession.LocalMode && bbs::ComPeekByte(port, next))) {
      if (next != '[' && next != 'O') return false;
      GetKey(port, false);
      return true;
    }
    if (!CarrierPresent(port)) return false;
    int32_t waited = HundredthsNow() - start;
    if (waited < 0) waited += 24 * 60 * 60 * 100;  // midnight passed
    if (waited * 10 >= SequenceWaitMs) return false;
    platform::IdleWait(SequencePassMs);
  }
}

// How long a key wait may sleep: until the minutes left can next change (used minutes are
// rounded, so at each half minute of the call) or the idle time-out strikes. Keys, the line and
// the carrier wake the sleep before that.
int MillisecondsUntilTimeMoves() {
  const int32_t now = SecondsSinceMidnight();
  const int32_t elapsed = SecondsSince(DoorSession.SessionStart, now);
  int32_t seconds = 60 - (elapsed + 30) % 60;
  const int32_t idle = SecondsSince(DoorSession.IdleSince, now);
  if (DoorConfig.IdleTimeout + 1 - idle < seconds) seconds = DoorConfig.IdleTimeout + 1 - idle;
  if (seconds < 1) seconds = 1;
  return static_cast<int>(seconds) * 1000;
}

// What a chat passes between the two keyboards and screens: printable characters (code page
// 437's from 80h up among them), CR and LF, and backspace; DEL, which most terminals send for
// their Backspace key, is taken as backspace. Any other control character (SO switching to line
// drawing, BEL, ENQ, ESC) would re-program the terminal at the other end: 0, dropped.
uint8_t ChatCharacter(uint8_t c) {
  if (c == 127) return 8;
  if (c >= 32 || c == 8 || c == 10 || c == 13) return c;
  return 0;
}

[[noreturn]] void PortFailed(int port, const std::string& reason = "") {
  NoteStopMessage("Unable to initialize Com" + std::to_string(port) +
                  (reason.empty() ? "" : ": " + reason));
  platform::StdOutLine("Unable to initialize Com" + std::to_string(port));
  if (!reason.empty()) platform::StdOutLine(reason);
  platform::Halt(0);
}

}  // namespace

void SendChar(int port, bool echo, uint8_t c) {
  if (ComposingScreen()) {
    ComposeByte(c);
    return;
  }
  FeedScreen(CallerScreen, c);
  if (!DoorSession.LocalMode) {
    if (DoorConfig.CtsFlowControl) WaitForClearToSend(port);
    for (;;) {
      bool carrierGone = !CarrierPresent(port);
      // A caller who reads nothing holds the output up only until the idle time-out: then
      // the byte is dropped, as with the carrier gone, and the waits that follow give up.
      if (bbs::ComPutByte(port, c) || carrierGone || OutputWaitOver()) break;
      platform::IdleWait(IdlePassMs);
    }
  }
  if (echo) EchoLocal(c);
}

void SendText(int port, bool echo, const std::string& text) {
  for (char c : text) SendChar(port, echo, static_cast<uint8_t>(c));
}

void SendLine(int port, bool echo, const std::string& text) {
  SendText(port, echo, text);
  SendChar(port, echo, 10);
  SendChar(port, echo, 13);
}

// The home after the clear is what the DOS console and BBS terminals do on their own; an
// xterm-like client would otherwise start the next screen where the cursor happened to be.
void ClearScreen(int port, bool echo) { SendText(port, echo, "\x1b[2J\x1b[H"); }

void ClearToEndOfLine(int port, bool echo) { SendText(port, echo, "\x1b[K"); }

void GotoXY(int port, bool echo, int row, int column) {
  SendText(port, echo, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void EchoLocal(uint8_t c) { platform::StdOutWrite(c); }

bool CarrierPresent(int port) {
  if (DoorSession.LocalMode) return true;
  return (bbs::ComModemStatus(port) & bbs::MsrCarrier) != 0;
}

uint8_t GetKey(int port, bool /*echo*/) {
  SendComposedSoFar();  // the caller sees the screen before being asked for a key
  // The idle time counts from the first wait after the caller's last key: a wait that ended
  // without one leaves the count running for the next.
  if (!DoorSession.IdleWaitUnanswered) DoorSession.IdleSince = SecondsSinceMidnight();
  DoorSession.IdleWaitUnanswered = false;
  if (DoorSession.LocalMode) {
    DoorSession.MinutesRemaining = MinutesLeft(DoorSession.SessionStart, DoorSession.MinutesAllowed);
    return platform::ReadKey();
  }
  if (DoorConfig.CtsFlowControl) WaitForClearToSend(port);
  uint8_t received = 0;
  bool localKey = false, carrier = false;
  for (;;) {
    RepaintLocalScreenIfDue();
    DoorSession.MinutesRemaining = MinutesLeft(DoorSession.SessionStart, DoorSession.MinutesAllowed);
    carrier = CarrierPresent(port);
    localKey = platform::KeyPressed();
    bool got = bbs::ComGetByte(port, received);
    if (got || localKey || DoorSession.MinutesRemaining == 0 || !carrier) break;
    platform::IdleWait(MillisecondsUntilTimeMoves());
  }
  if (!localKey && carrier && DoorSession.MinutesRemaining > 0) return received;
  if (localKey) return platform::ReadKey();
  DoorSession.IdleWaitUnanswered = true;
  return 0;
}

std::string ReadLine(int port, bool /*echo*/) {
  if (DoorSession.LocalMode) return CutText(platform::CrtReadLine(25), 25);
  std::string text;
  for (;;) {
    uint8_t c = GetKey(port, false);
    if (!CarrierPresent(port) || DoorSession.MinutesRemaining == 0) break;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ') {
      if (text.size() < 25) text += static_cast<char>(c);
    } else if (c == 8 || c == 127) {  // most terminals send DEL for their Backspace key
      if (!text.empty()) text.pop_back();
    } else if (c == 13 || c == 10) {
      break;
    } else if (c == Esc) {
      text.clear();
      break;
    }
  }
  return text;
}

uint8_t ScanCodeOfSequence(int port, bool echo) {
  if (!SequenceFollows(port)) return 0;
  switch (GetKey(port, echo)) {
    case 'A': return 'H';
    case 'B': return 'P';
    case 'C': return 'M';
    case 'D': return 'K';
    case '3': return GetKey(port, echo) == '~' ? 'S' : 0;
    default: return 0;
  }
}

void DiscardTypeAhead(int port) {
  uint8_t byte = 0;
  // Bytes still on their way in are brought in by poll steps; a caller who never stops
  // sending is not waited out.
  for (int pass = 0; pass < TypeAheadPasses; ++pass) {
    bool dropped = false;
    platform::DiscardKeys();
    while (!DoorSession.LocalMode && bbs::ComGetByte(port, byte)) dropped = true;
    if (!dropped && pass > 0) break;
    platform::IdleWait(0);
  }
}

void PressAnyKey(int port, bool echo) {
  SendText(port, echo, DoorSession.AnsiGraphics ? "\x1b[36mPress Any Key..." : "Press Any Key...");
  GetKey(port, false);
  SendText(port, echo, ColourReset);
}

int16_t MinutesLeft(int32_t start, int16_t allowed) {
  if (DoorSession.OutputStalled) return 0;
  int32_t now = SecondsSinceMidnight();
  int32_t used = static_cast<int32_t>(std::lround(SecondsSince(start, now) / 60.0));
  int32_t left = allowed - used;
  if (left < 0) left = 0;
  if (left > 0 && SecondsSince(DoorSession.IdleSince, now) > DoorConfig.IdleTimeout) left = 0;
  return static_cast<int16_t>(left);
}

void ChatMode(int port) {
  platform::CrtWindow(1, 19, 80, 25);
  platform::CrtClrScr();
  platform::CrtWrite("Chat Mode Active - Press <ESC> to Quit\r\n");
  SendLine(port, true, "Hello, this is " + DoorSession.SysopFirstName);
  for (;;) {
    uint8_t waiting = 0;
    // A caller who hung up has left the talk: the sysop is not kept chatting to nobody.
    if (!CarrierPresent(port)) break;
    if (platform::KeyPressed()) {
      uint8_t k = platform::ReadKey();
      if (k == 0) k = platform::ReadKey();
      if (k == Esc) break;
      if (k == 13 || k == 10)
        SendLine(port, true, "");
      else if (uint8_t shown = ChatCharacter(k); shown != 0)
        SendChar(port, true, shown);
    } else if (bbs::ComPeekByte(port, waiting)) {
      const uint8_t c = GetKey(port, true);
      // The caller's ESC ends the chat unechoed: sent on, it would leave both terminals in an
      // escape sequence that swallows the start of the next screen.
      if (c == Esc) break;
      const uint8_t shown = ChatCharacter(c);
      if (shown == 0) continue;
      SendChar(port, true, shown);
      if (shown == 13 || shown == 10) SendLine(port, true, "");
    } else {
      platform::IdleWait(ChatPassMs);
    }
  }
  platform::CrtWindow(1, 1, 80, 25);
  // The chat window scrolled the sysop's screen on its own: the next screen goes out whole.
  ForgetCallerScreen();
  ResyncLocalScreen();
}

void ShowStatusLine() {
  if (ComposingScreen()) {
    DeferStatusLine();
    return;
  }
  DoorSessionRecord& s = DoorSession;
  platform::CrtTextColor(0);
  platform::CrtTextBackground(7);
  if (s.UserLocation.empty() || s.UserLocation[0] != '(') s.UserLocation = CapitalizeName(s.UserLocation);
  if (!s.ConnectSpeed.empty() && s.ConnectSpeed[0] == 'L') s.ConnectSpeed = "Local";
  const std::string blanks(79, ' ');
  platform::CrtGotoXY(1, 24);
  platform::CrtWrite(blanks);
  platform::CrtGotoXY(1, 25);
  platform::CrtWrite(blanks);
  // Kept within its row: a long name and place must not run into row 25 or scroll the screen.
  platform::CrtGotoXY(1, 24);
  platform::CrtWrite(CutText(s.UserName + "  " + s.UserLocation + "   Time=" +
                                 std::to_string(s.MinutesAllowed) + " Baud=" + s.ConnectSpeed,
                             79));
  platform::CrtGotoXY(1, 25);
  platform::CrtWrite("[F10]=Chat Mode");
  platform::CrtGotoXY(65, 25);
  platform::CrtWrite(ProgramTitle);
  platform::CrtTextColor(14);
  platform::CrtTextBackground(0);
  // Relative cursor moves that follow must find the sysop's cursor where the caller's is.
  ResyncLocalScreen();
}

uint16_t BaudFromSpeed(const std::string& speed) {
  char first = speed.size() > 0 ? speed[0] : ' ';
  char second = speed.size() > 1 ? speed[1] : ' ';
  switch (first) {
    case '1': return second == '9' ? 19200 : 1200;
    case '2': return 2400;
    case '3': return second == '8' ? 38400 : 300;
    case '4': return 4800;
    case '9': return 9600;
    default: return 2400;
  }
}

bool OpenComPort(int port) {
  uint16_t baud = BaudFromSpeed(DoorSession.ConnectSpeed);
  ResetCallerScreen();  // nothing is known of the caller's screen until the door clears it
  if (!DoorSession.LocalMode) {
    if (!bbs::ComOpen(port, baud, 'N', 8, 1, ReceiveRingSize, TransmitRingSize, true)) PortFailed(port);
    // The line behind the port (a descriptor, a connection, a device) could not be set up: no
    // caller ever connected, so this is no loss of carrier.
    if (std::string reason = platform::LineFailure(port); !reason.empty()) PortFailed(port, reason);
    if (!bbs::ComSetFlowControl(port, !DoorConfig.CtsFlowControl)) PortFailed(port);
  }
  return true;
}

void CloseComPort(int port) {
  if (!DoorSession.LocalMode) bbs::ComClose(port, false);
}

void SendFile(int port, bool echo, const std::string& name, bool ownFile) {
  platform::DosFile f;
  if (int error = platform::OpenFile(f, name, ownFile ? platform::OpenMode::ReadOwn
                                                      : platform::OpenMode::Read);
      error != 0) {
    // Something that is no text file in the file's place (a FIFO, a device) is no missing file.
    if (!platform::FileRefusal().empty()) platform::RunError(error);
    // Where it looked: a door started outside its directory misses its screens first.
    const bool relative = name.empty() || (name[0] != '/' && name[0] != '\\');
    std::string where = "Looked for " + platform::FullPath(name);
    if (relative) where += " (the door reads its files in the directory it starts in)";
    NoteStopMessage("The file: " + name + " was not found! " + where);
    platform::StdOutLine("The file: " + name + " was not found!");
    platform::StdOutText(where);
    platform::Halt(0);
  }
  uint8_t block[FileBlockSize];
  for (;;) {
    std::size_t got = 0;
    int err = platform::ReadFile(f, block, sizeof block, got);
    if (err != 0) platform::RunError(err);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) SendChar(port, echo, block[i]);
    if (!CarrierPresent(port)) break;
  }
  platform::CloseFile(f);
}

}  // namespace session
