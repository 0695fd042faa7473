// The Linux build's serial lines: each simulated UART's far side is the stream named by
// LEXIDOOR_COMn. Bytes are moved between the streams and the UARTs here, and the poll step of
// the door's key waits sleeps in the kernel on the lines, the local keyboard and the signal
// wake-up, so that an idle door uses no CPU.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/crt.h"
#include "platform/hardware.h"
#include "platform/line.h"
#include "platform/linux/lines.h"
#include "platform/linux/terminal.h"
#include "platform/linux/waitsources.h"
#include "platform/localconsole.h"
#include "platform/signals.h"

namespace platform {
namespace {

constexpr std::size_t SendBufferLimit = 8192;     // beyond it the transmitter waits
constexpr std::size_t ReceiveBufferLimit = 4096;  // beyond it the caller's bytes wait in the kernel
constexpr std::size_t ReceiveBurstLimit = 65536;  // what one wake-up reads at most
constexpr int ClosingFlushMs = 2000;              // how long a hang-up or exit waits for output
// The bytes of a screen are gathered and written together rather than one packet per byte;
// they go out at the latest when the door waits (IdleWait, Delay) or the gathering is this big.
constexpr std::size_t GatherLimit = 4096;
// A serial device's modem lines (carrier, CTS) wake no poll: a wait looks at them this often.
constexpr int DeviceModemPollMs = 250;

std::array<LinuxLine, LineCount + 1> lines;
bool exitFlushRegistered = false;
std::string namedLine, offeredLine;
// Counts every carrier a line lost or a SIGHUP dropped: a wait that sees it move before it
// sleeps returns at once, so the door hears of the hang-up now rather than at its next time-out.
unsigned carrierChanges = 0;
bool callerServed = false;

LinuxLine* LineOf(int com) { return com >= 1 && com <= LineCount ? &lines[com] : nullptr; }

void UpdateHangupClaim() {
  bool any = false;
  for (int com = 1; com <= LineCount; ++com) any = any || lines[com].Connected;
  LineClaimsHangup = any;
}

void LoseCarrier(LinuxLine& l) {
  if (!l.Connected) return;
  l.Connected = false;
  ++carrierChanges;
  l.Outgoing.clear();
  TelnetEnd(l);
  RestoreLineMode(l.In);
  RestoreLineMode(l.Out);
  CloseLineDescriptors(l);
  UpdateHangupClaim();
}

// Writes what the stream takes now without blocking, in as few writes as it takes it.
void Flush(LinuxLine& l) {
  while (l.Connected && !l.Outgoing.empty()) {
    std::size_t chunk = l.Outgoing.size();
    if (!l.Socket && !l.OwnsDescriptor && l.Writer < 0) {
      // An inherited descriptor stays blocking (the BBS shares it) and could not be opened
      // again: write only a little, and only when poll sees room.
      pollfd p = {l.Out, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0) return;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        LoseCarrier(l);
        return;
      }
      chunk = std::min<std::size_t>(chunk, 512);
    }
    ssize_t n = l.Socket ? send(l.Out, l.Outgoing.data(), chunk, MSG_NOSIGNAL | MSG_DONTWAIT)
                         : write(l.Writer >= 0 ? l.Writer : l.Out, l.Outgoing.data(), chunk);
    if (n > 0) {
      l.Outgoing.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return;
    } else {
      LoseCarrier(l);
      return;
    }
  }
}

// Waits up to ms for the output to go out, for a hang-up or the end of the program.
void FlushFor(LinuxLine& l, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Flush(l);
    if (!l.Connected || l.Outgoing.empty()) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    pollfd p = {l.Out, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

void HangUp(LinuxLine& l) {
  FlushFor(l, ClosingFlushMs);
  if (l.Connected && l.Socket && l.OwnsDescriptor) shutdown(l.In, SHUT_RDWR);
  LoseCarrier(l);
}

void FlushAtExit() {
  for (int com = 1; com <= LineCount; ++com) FlushFor(lines[com], ClosingFlushMs);
}

// What the door sent and the telnet answers both wait in Outgoing. A caller who does not
// read what is sent is not read from either once it is full, so that the answers to what the
// caller sends can never pile up: the caller's bytes wait in the kernel, and the caller's own
// sending is held up.
bool OutgoingFull(const LinuxLine& l) { return l.Outgoing.size() >= SendBufferLimit; }

void Note(int com, const std::string& text);

// Takes everything that has arrived (up to a bound per wake-up): a stream left part-read is
// not always reported readable again at once, so a flood would otherwise trickle in long after
// it ended. What the UART cannot take is dropped there, as on a real line.
void Receive(LinuxLine& l) {
  uint8_t buffer[1024];
  for (std::size_t taken = 0; l.Connected && taken < ReceiveBurstLimit && !OutgoingFull(l);) {
    ssize_t n = read(l.In, buffer, sizeof buffer);
    if (n > 0) {
      TelnetReceived(l, buffer, static_cast<std::size_t>(n));
      if (!l.TelnetFault.empty()) {
        Note(l.Com, l.TelnetFault);
        LoseCarrier(l);
        return;
      }
      Flush(l);  // telnet may have answered a negotiation
      taken += static_cast<std::size_t>(n);
      if (!l.OwnsDescriptor) return;  // an inherited descriptor may block: one read a wake-up
    } else {
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        LoseCarrier(l);  // end of file or a broken connection: the caller is gone
      return;
    }
  }
}

// The next CP437 byte of a UTF-8 caller's input, if a whole character with a CP437 form has
// arrived: plain ASCII passes, a character the code page lacks and malformed bytes are dropped,
// and a character cut off between reads waits for the rest.
bool TakeUtf8Byte(LinuxLine& l, uint8_t& byte) {
  while (!l.Incoming.empty()) {
    uint8_t c = l.Incoming.front();
    if (l.Utf8Left > 0 && (c & 0xC0) == 0x80) {
      l.Incoming.pop_front();
      l.Utf8Code = (l.Utf8Code << 6) | (c & 0x3F);
      if (--l.Utf8Left > 0) continue;
      int mapped = UnicodeToCp437(l.Utf8Code);
      if (mapped < 0x80) continue;  // none, or an overlong form of a plain character
      byte = static_cast<uint8_t>(mapped);
      return true;
    }
    l.Utf8Left = 0;  // a character cut short: dropped, and c starts afresh
    l.Incoming.pop_front();
    if (c < 0x80) {
      byte = c;
      return true;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      l.Utf8Code = c & 0x1F;
      l.Utf8Left = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      l.Utf8Code = c & 0x0F;
      l.Utf8Left = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      l.Utf8Code = c & 0x07;
      l.Utf8Left = 3;
    }
  }
  return false;
}

void Note(int com, const std::string& text) {
  StdOutLine("Com" + std::to_string(com) + ": " + text);
}

// A launcher that hands the caller over on standard input (inetd, socat, a pipe) but names no
// line would leave the caller unserved while the door waits on the serial device.
bool StandardInputIsAStream() {
  struct stat st;
  return fstat(STDIN_FILENO, &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode));
}

}  // namespace

std::string ChosenLineSetting(int com) {
  if (!namedLine.empty()) return namedLine;
  std::string name = "LEXIDOOR_COM" + std::to_string(com);
  if (const char* env = std::getenv(name.c_str()); env != nullptr) return env;
  return offeredLine;
}

bool CallerServed() { return callerServed; }

bool LineDescriptorsOf(int com, int fd) {
  LinuxLine* l = LineOf(com);
  return l != nullptr && l->Connected &&
         (SameFileOrTerminal(fd, l->In) || SameFileOrTerminal(fd, l->Out));
}

void NameCallersLine(const std::string& setting) { namedLine = setting; }
void OfferCallersLine(const std::string& setting) { offeredLine = setting; }

bool CallersLineNamed(int com) {
  if (!namedLine.empty()) return true;
  std::string name = "LEXIDOOR_COM" + std::to_string(com);
  const char* env = std::getenv(name.c_str());
  return env != nullptr && *env != '\0';
}

std::string LineFailure(int com) {
  LinuxLine* l = LineOf(com);
  return l != nullptr ? l->Failure : std::string();
}

void LineOpen(int com) {
  LinuxLine* l = LineOf(com);
  if (l == nullptr || l->Opened) return;
  l->Opened = true;
  l->Com = com;
  std::string setting = ChosenLineSetting(com);
  if (setting.empty()) {
    setting = "/dev/ttyS" + std::to_string(com - 1);
    if (StandardInputIsAStream())
      Note(com, "no line is named, so the door serves " + setting +
                    "; for the caller on standard input name it: LEXIDOOR_COM" +
                    std::to_string(com) + "=stdio or --line stdio");
  }
  // The reason is kept for the console layer, which reports the port it could not open.
  if (!ParseLineSetting(setting, *l)) {
    l->Failure = setting + " names no line";
    return;
  }
  if (!ConnectLine(*l, l->Failure)) {
    if (l->Failure.empty()) l->Failure = setting + ": cannot be opened";
    return;
  }
  l->Failure.clear();
  l->Connected = true;
  callerServed = true;
  // The sysop's screen is never the caller's own terminal (a BBS that runs the door on a
  // pseudo-terminal makes it the door's controlling terminal as well).
  ReleaseConsoleIfSame(l->In);
  ReleaseConsoleIfSame(l->Out);
  if (l->Kind == LineKind::Stdio || l->Kind == LineKind::Descriptor) {
    MakeLineRaw(l->In);
    if (l->Out != l->In) MakeLineRaw(l->Out);
  }
  if (l->Telnet && !TelnetAvailable()) Note(com, "built without libtelnet; telnet is not spoken");
  TelnetStart(*l);
  Flush(*l);
  if (l->Kind == LineKind::Device) l->DeviceModem = ReadDeviceModemBits(*l);
  UpdateHangupClaim();
  if (!exitFlushRegistered) {
    // After the line modes' restoring was registered: atexit runs the other way round, so the
    // last bytes go out before a terminal line gets its modes back.
    exitFlushRegistered = true;
    std::atexit(FlushAtExit);
  }
}

void LineModemControl(int com, bool dtr, bool rts) {
  LinuxLine* l = LineOf(com);
  if (l == nullptr) return;
  bool falling = l->Dtr && !dtr;
  l->Dtr = dtr;
  if (l->Kind == LineKind::Device) {
    SetDeviceModemControl(*l, dtr, rts);
    if (falling) FlushFor(*l, ClosingFlushMs);
  } else if (falling) {
    HangUp(*l);
  }
}

void LineSettings(int com, uint32_t baud, uint8_t lineControl) {
  if (LinuxLine* l = LineOf(com); l != nullptr && l->Connected)
    ApplyDeviceSettings(*l, baud, lineControl);
}

bool LineReadByte(int com, uint8_t& byte) {
  LinuxLine* l = LineOf(com);
  if (l == nullptr || l->Incoming.empty()) return false;
  if (l->Utf8) return TakeUtf8Byte(*l, byte);
  byte = l->Incoming.front();
  l->Incoming.pop_front();
  return true;
}

void LineWriteByte(int com, uint8_t byte) {
  LinuxLine* l = LineOf(com);
  if (l == nullptr || !l->Connected) return;  // nobody there: the byte goes nowhere
  if (l->Utf8 && byte >= 0x80) {
    for (char c : Cp437ToUtf8(byte)) TelnetSend(*l, static_cast<uint8_t>(c));
  } else {
    TelnetSend(*l, byte);
  }
  if (l->Outgoing.size() >= GatherLimit) Flush(*l);
}

void FlushLines() {
  for (int com = 1; com <= LineCount; ++com) Flush(lines[com]);
  FlushConsole();
}

bool LineCanTake(int com) {
  LinuxLine* l = LineOf(com);
  return l == nullptr || !l->Connected || l->Outgoing.size() < SendBufferLimit;
}

bool LineDrained(int com) {
  LinuxLine* l = LineOf(com);
  return l == nullptr || !l->Connected || l->Outgoing.empty();
}

uint8_t LineModemBits(int com) {
  LinuxLine* l = LineOf(com);
  if (l == nullptr || !l->Opened) return 0;
  if (l->Kind == LineKind::Device && !l->NoCarrier) {
    if (!l->Connected) return 0;
    return l->HungUp ? static_cast<uint8_t>(l->DeviceModem & ~LineCarrier) : l->DeviceModem;
  }
  // A stream, or a device without modem lines: carrier while it is open (and not hung up by
  // a SIGHUP); CTS is always on.
  return l->Connected && !l->HungUp ? LineCts | LineDsr | LineCarrier : LineCts;
}

namespace {

// A SIGHUP taken: a device line keeps its descriptor with its carrier down, a stream is gone.
void TakeHangups() {
  if (!TakeHangup()) return;
  for (int com = 1; com <= LineCount; ++com) {
    LinuxLine& l = lines[com];
    if (!l.Connected) continue;
    if (l.Kind == LineKind::Device) {
      l.HungUp = true;
      ++carrierChanges;
    } else {
      LoseCarrier(l);
    }
  }
}

// Before the wait: what each line has gathered goes out, and a device's modem lines are read.
// True when a device line with modem lines is connected (its carrier is polled for).
bool FlushAndReadModems() {
  bool deviceLine = false;
  for (int com = 1; com <= LineCount; ++com) {
    LinuxLine& l = lines[com];
    Flush(l);
    if (l.Connected && l.Kind == LineKind::Device && !l.NoCarrier) {
      l.DeviceModem = ReadDeviceModemBits(l);
      deviceLine = true;
    }
  }
  return deviceLine;
}

// What the wait watches, and the COM number of each entry (0 for the others).
struct WaitSet {
  std::vector<pollfd> Fds;
  std::vector<int> Owner;
  std::size_t ScreenEntry = 0;
  bool ScreenWatched = false;
};

WaitSet WatchedDescriptors() {
  WaitSet set;
  set.Fds.push_back({SignalWakeDescriptor(), POLLIN, 0});
  set.Owner.push_back(0);
  if (int keyboard = LocalConsoleDescriptor(); keyboard >= 0) {
    set.Fds.push_back({keyboard, POLLIN, 0});
    set.Owner.push_back(0);
  }
  // The sysop's screen, while output waits for it or it is to be drawn again: the wait ends
  // when it has room.
  set.ScreenEntry = set.Fds.size();
  set.ScreenWatched = TerminalOutputWaitDescriptor() >= 0;
  if (set.ScreenWatched) {
    set.Fds.push_back({TerminalOutputWaitDescriptor(), POLLOUT, 0});
    set.Owner.push_back(0);
  }
  for (int com = 1; com <= LineCount; ++com) {
    LinuxLine& l = lines[com];
    if (!l.Connected) continue;
    short inEvents = l.Incoming.size() < ReceiveBufferLimit && !OutgoingFull(l) ? POLLIN : 0;
    short outEvents = l.Outgoing.empty() ? 0 : POLLOUT;
    // The caller's side is watched even when nothing is to be read or written now (the door's
    // input is full): a hang-up the stream or device reports (POLLHUP, POLLERR) is a lost
    // carrier on every kind of line.
    if (l.In == l.Out) {
      set.Fds.push_back({l.In, static_cast<short>(inEvents | outEvents), 0});
      set.Owner.push_back(com);
    } else {
      set.Fds.push_back({l.In, inEvents, 0});
      set.Owner.push_back(com);
      if (outEvents) {
        set.Fds.push_back({l.Out, outEvents, 0});
        set.Owner.push_back(com);
      }
    }
  }
  return set;
}

// After the wait: the screen and each line do what their descriptors became ready for.
void ServeReady(const WaitSet& set) {
  if (set.ScreenWatched && set.Fds[set.ScreenEntry].revents != 0) TerminalOutputReady();
  for (std::size_t i = 0; i < set.Fds.size(); ++i) {
    int com = set.Owner[i];
    if (com == 0 || set.Fds[i].revents == 0) continue;
    LinuxLine& l = lines[com];
    if (!l.Connected) continue;
    const short revents = set.Fds[i].revents;
    if ((revents & POLLIN) && set.Fds[i].fd == l.In) Receive(l);
    else if ((revents & (POLLHUP | POLLERR | POLLNVAL)) && set.Fds[i].fd == l.In) LoseCarrier(l);
    if (l.Connected && (revents & POLLOUT)) Flush(l);
  }
}

}  // namespace

void IdleWait(int maxMilliseconds) {
  const unsigned changesBefore = carrierChanges;
  FlushConsole();
  ServiceSignals();
  TakeHangups();
  const bool deviceLine = FlushAndReadModems();
  ServiceUarts();

  // KeyPressed empties the signals' wake-up: a SIGHUP that came in since the look above is
  // taken now, or the wait below would sleep through the hang-up until its time-out.
  const bool keyWaiting = KeyPressed();
  TakeHangups();
  WaitSet set = WatchedDescriptors();
  int timeout = keyWaiting ? 0 : std::max(maxMilliseconds, 0);
  if (deviceLine) timeout = std::min(timeout, DeviceModemPollMs);
  // A write that found the caller gone (a reset after a hang-up during a save) took the line
  // out of the set above: the rest must not be slept on for the whole time-out.
  if (carrierChanges != changesBefore) timeout = 0;
  if (poll(set.Fds.data(), set.Fds.size(), timeout) > 0) ServeReady(set);
  ServiceSignals();
  TakeHangups();
  ServiceUarts();
}

}  // namespace platform
