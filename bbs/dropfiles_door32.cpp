// The DOOR32.SYS drop file that today's BBS packages write for doors: eleven lines, the first two
// of which hand the door the caller's connection (a serial handle or a telnet socket) as an
// inherited descriptor.
#include <string>

#include "bbs/dropfilereader.h"
#include "bbs/dropfiles.h"
#include "platform/hardware.h"
#include "session/calllog.h"
#include "session/session.h"
#include "session/textutil.h"

namespace bbs {
namespace {

session::DoorSessionRecord& Caller() { return session::DoorSession; }

std::string Cut(const std::string& text) { return session::CutText(text, DropTextWidth); }

// A number field that has a line of its own: the rest of its line goes with it.
int16_t NumberLine(DropFileText& f) {
  int16_t value = ReadNumberField(f);
  SkipRestOfLine(f);
  return value;
}

constexpr int CommLocal = 0;
constexpr int CommSerial = 1;
constexpr int CommTelnet = 2;

}  // namespace

void ReadDoor32Sys(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", " File NOT Found!");
  const int commType = NumberLine(f);
  const int handle = NumberLine(f);
  const std::string baud = ReadLineField(f);
  const std::string software = ReadLineField(f);
  SkipLines(f, 1);  // the user's record number
  const std::string realName = ReadLineField(f);
  const std::string logIn = session::TrimNameEnd(ReadLineField(f));
  SkipLines(f, 1);  // security level
  Caller().MinutesAllowed = NumberLine(f);
  Caller().AnsiGraphics = NumberLine(f) >= 1;  // 0 ASCII; ANSI and every emulation above it
  // Line 11, the node number, names the call's node in the call log; a file that ends before
  // it keeps the node its directory gives.
  if (f.Pos < f.Bytes.size() && f.Bytes[f.Pos] != '\x1a') {
    const std::string node = session::RemoveBlanks(ReadLineField(f));
    if (!node.empty()) session::SetCallNode(node);
  }

  // The handle is the caller's log-in, unique on the BBS; the real name is whatever the caller
  // typed, so two accounts (or one that calls itself after the sysop) may share it.
  Caller().UserName = logIn.empty() ? realName : logIn;
  Caller().UserLocation = Cut(software);
  Caller().LocalMode = commType == CommLocal;
  Caller().ConnectSpeed = Caller().LocalMode ? "Local" : Cut(baud);
  // The BBS's handle is the caller's line unless the sysop named one (LEXIDOOR_COMn or the
  // command line); any other comm type leaves the line as configured.
  if (handle >= 0 && commType == CommSerial) platform::OfferCallersLine("fd:" + std::to_string(handle));
  if (handle >= 0 && commType == CommTelnet)
    platform::OfferCallersLine("fd:" + std::to_string(handle) + ",telnet");
  DropFileDone();
}

}  // namespace bbs
