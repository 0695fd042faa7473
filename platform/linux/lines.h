// Inside the Linux build: the far side of each simulated UART, a real byte stream named by
// LEXIDOOR_COM1..4 (standard input and output, an inherited descriptor, a TCP caller that
// connects to us or that we call, or a serial device), optionally speaking telnet, in UTF-8,
// or (a device without modem lines) counting as connected while it is open.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

struct termios;

namespace platform {

enum class LineKind { Stdio, Descriptor, Listen, Connect, Device };

struct LinuxLine {
  int Com = 0;              // 1..4
  LineKind Kind = LineKind::Device;
  std::string Where;        // descriptor number, [host:]port, host:port or device path
  bool Telnet = false;
  bool Utf8 = false;        // the caller's terminal speaks UTF-8: CP437 is converted both ways
  bool NoCarrier = false;   // a device without modem lines: carrier while it is open
  bool Opened = false;      // LineOpen ran
  bool Connected = false;   // carrier: the stream is open
  bool OwnsDescriptor = false;  // ours: non-blocking, and closed at hang-up
  bool Socket = false;
  bool HungUp = false;      // a device whose carrier we dropped for a SIGHUP
  int In = -1, Out = -1;
  // An inherited pipe or terminal opened again for writing, ours and never blocking, so that
  // a burst goes out in as few writes as the kernel takes; -1 when Out is written itself.
  int Writer = -1;
  std::deque<uint8_t> Incoming;  // what the caller sent, not yet taken by the UART
  std::string Outgoing;          // what the door sent, not yet written to the stream
  uint8_t DeviceModem = 0;       // modem lines of a serial device as last read
  bool Dtr = false;
  void* TelnetState = nullptr;
  bool AfterCr = false;          // telnet: a NUL or LF right after CR is dropped
  std::string TelnetFault;       // telnet: why the caller's stream was refused; the call ends
  uint32_t Utf8Code = 0;         // UTF-8 input: the character read so far
  int Utf8Left = 0;              // and how many of its bytes are still to come
  std::string Failure;           // why the line could not be set up
};

// The setting of COM n's line: the one named on the command line, else LEXIDOOR_COMn, else the
// one the drop file handed over; empty when none names it (the port then uses /dev/ttyS(n-1)).
std::string ChosenLineSetting(int com);
// Whether a caller's line was set up in this run: from then on nothing waits for the sysop's
// screen.
bool CallerServed();
// Whether COM n's line is set up and one of its descriptors is the same file as fd.
bool LineDescriptorsOf(int com, int fd);
// Whether fd is the same file (for terminals: the same device) as one of the caller's lines,
// whether or not the line is set up yet.
bool IsCallersLine(int fd);
bool SameFileOrTerminal(int a, int b);
// A line that is a terminal: raw while the door runs; its modes are put back by
// RestoreLineMode (the line is let go) and RestoreLineModes (every way out; signal-safe).
void MakeLineRaw(int fd);
void RememberLineMode(int fd, const struct termios& mode);
void RestoreLineMode(int fd);
void RestoreLineModes();

// Splits LEXIDOOR_COMn (unset: /dev/ttyS(n-1)) into the line's kind, its place and the
// options after it (,telnet ,utf8 ,nocarrier, in any order and letter case).
bool ParseLineSetting(const std::string& value, LinuxLine& line);
// Sets up the stream; a listening line waits here for its caller. False with a reason.
bool ConnectLine(LinuxLine& line, std::string& reason);
// Speed and frame of a serial device, DTR and RTS, and its modem lines as MSR bits.
void ApplyDeviceSettings(LinuxLine& line, uint32_t baud, uint8_t lineControl);
void SetDeviceModemControl(LinuxLine& line, bool dtr, bool rts);
uint8_t ReadDeviceModemBits(LinuxLine& line);
void CloseLineDescriptors(LinuxLine& line);

// Telnet on the stream: negotiation at the start, IAC removed from what arrives, 255 doubled
// in what goes out. Without telnet the bytes pass as they are. A caller who breaks the
// protocol, or starts compression the door never offered, is refused: TelnetReceived then sets
// TelnetFault and takes nothing more.
bool TelnetAvailable();  // built with libtelnet
void TelnetStart(LinuxLine& line);
void TelnetReceived(LinuxLine& line, const uint8_t* bytes, std::size_t count);
void TelnetSend(LinuxLine& line, uint8_t byte);
void TelnetEnd(LinuxLine& line);

}  // namespace platform
