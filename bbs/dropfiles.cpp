// The drop-file readers of the text layouts (DORINFO in its QBBS and RBBS forms, Door.Sys and
// CallInfo.BBS in its WILDCAT and GENESIS forms), and the choice of reader by door type.
#include "bbs/dropfiles.h"

#include "bbs/dropfilereader.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/hardware.h"
#include "session/calllog.h"
#include "session/session.h"
#include "session/textutil.h"

namespace bbs {
namespace {

session::DoorSessionRecord& Caller() { return session::DoorSession; }

std::string Cut(const std::string& text) { return session::CutText(text, DropTextWidth); }

constexpr const char* NotFound = " File NOT Found!";

// The fourth character "0" of a port line (COM0) marks a local call, unless the launch line
// names the caller's line: Unix BBS packages write COM0 for a door that serves its caller on
// its own terminal, standard input and output or a socket.
void PortLine(DropFileText& f) {
  std::string port = ReadLineField(f);
  Caller().LocalMode = port.size() >= 4 && port[3] == '0' &&
                       !platform::CallersLineNamed(Caller().ComPort);
}

void SpeedLine(DropFileText& f) {
  std::string speed = ReadLineField(f);
  Caller().ConnectSpeed = Caller().LocalMode ? "Local" : speed;
}

// The speed code of CallInfo.BBS, by its first character.
void SpeedCodeLine(DropFileText& f) {
  std::string code = ReadLineField(f);
  if (code.empty()) return;
  switch (code[0]) {
    case '0': Caller().ConnectSpeed = "2400"; break;
    case '1': Caller().ConnectSpeed = "300"; break;
    case '2': Caller().ConnectSpeed = "1200"; break;
    case '3': Caller().ConnectSpeed = "9600"; break;
    case '4': Caller().ConnectSpeed = "19200"; break;
    default: break;
  }
}

void LocalFlagLine(DropFileText& f) {
  std::string flag = ReadLineField(f);
  if (!flag.empty() && flag[0] == 'L') {
    Caller().LocalMode = true;
    Caller().ConnectSpeed = "Local";
  }
}

// Lines 1 to 6 of CallInfo.BBS, the same in both forms; the minutes line is read by each.
void CallInfoHead(DropFileText& f) {
  Caller().UserName = ReadLineField(f);
  SpeedCodeLine(f);
  Caller().UserLocation = ReadLineField(f);
  SkipLines(f, 1);
}

}  // namespace

void ReadDorinfoQbbs(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", " not found!");
  SkipLines(f, 3);
  PortLine(f);
  SpeedLine(f);
  SkipLines(f, 1);
  std::string first = ReadLineField(f);
  std::string last = ReadLineField(f, 255);
  Caller().UserName = Cut(first + " " + last);
  Caller().UserLocation = ReadLineField(f);
  std::string graphics = ReadLineField(f, 255);
  Caller().AnsiGraphics = !graphics.empty() && graphics[0] == '1';
  SkipLines(f, 1);
  Caller().MinutesAllowed = ReadNumberField(f);
  DropFileDone();
}

void ReadDorinfoRbbs(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", NotFound);
  SkipLines(f, 1);
  Caller().SysopFirstName = ReadLineField(f);
  Caller().SysopLastName = ReadLineField(f);
  PortLine(f);
  SpeedLine(f);
  SkipLines(f, 1);
  std::string first = ReadLineField(f);
  // Only a caller logged in under the name SYSOP is the sysop; a name that merely contains
  // the word (Sysophie) is an ordinary caller's.
  if (session::UpperText(first) == "SYSOP") {
    Caller().UserName = Cut(Caller().SysopFirstName + " " + Caller().SysopLastName);
    SkipLines(f, 1);
  } else {
    std::string last = ReadLineField(f);
    Caller().UserName = Cut(first + " " + last);
  }
  Caller().UserLocation = ReadLineField(f);
  std::string graphics = ReadLineField(f);
  Caller().AnsiGraphics = graphics.find_first_of("23") != std::string::npos;
  SkipLines(f, 1);
  Caller().MinutesAllowed = ReadNumberField(f);
  DropFileDone();
}

void ReadDoorSys(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", NotFound);
  PortLine(f);
  SpeedLine(f);
  SkipLines(f, 7);
  Caller().UserName = ReadLineField(f);
  Caller().UserLocation = ReadLineField(f);
  SkipLines(f, 7);
  Caller().MinutesAllowed = ConvertedNumber(ReadLineField(f));
  Caller().AnsiGraphics = ReadLineField(f) == "GR";
  Caller().UserLocation = Cut("(GAP Interface to Lexicade)");
  DropFileDone();
}

void ReadCallInfoWildcat(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", NotFound);
  CallInfoHead(f);
  Caller().MinutesAllowed = ConvertedNumber(ReadLineField(f));
  Caller().AnsiGraphics = ReadLineField(f) == "COLOR";
  SkipLines(f, 21);
  LocalFlagLine(f);
  DropFileDone();
}

void ReadCallInfoGenesis(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", NotFound);
  CallInfoHead(f);
  int allowed = ReadNumberField(f);
  // The number is read from the start of its line; the rest of that line goes with it.
  ReadLineField(f, 0);
  Caller().AnsiGraphics = ReadLineField(f) == "COLOR";
  SkipLines(f, 2);
  int used = ReadNumberField(f);
  ReadLineField(f, 0);
  Caller().MinutesAllowed = static_cast<int16_t>(allowed - used);
  SkipLines(f, 18);
  LocalFlagLine(f);
  DropFileDone();
}

void ReadDropFile(char doorType, const std::string& path) {
  switch (doorType) {
    case '8': ReadDoor32Sys(path); break;
    case '1': ReadDorinfoQbbs(path); break;
    case '2': ReadDoorSys(path); break;
    case '3': ReadPcboardSys(path); break;
    case '4': ReadGtUser(path); break;
    case '5': ReadCallInfoGenesis(path); break;
    case '6': ReadCallInfoWildcat(path); break;
    case '7': ReadDorinfoRbbs(path); break;
    case '9': ReadLynxExtInfo(path); break;
    default: return;  // the configuration has already refused any other type
  }
  // "Ann Lee " would be a second player who looks like "Ann Lee" on every screen, and a name of
  // nothing at all an invisible one.
  Caller().UserName = session::TrimNameEnd(Caller().UserName);
  // What the file says reaches other people's terminals: the name every caller who lists the
  // games or reads the bulletins, the place and speed the sysop's status line.
  for (std::string* text : {&Caller().UserName, &Caller().UserLocation, &Caller().ConnectSpeed,
                            &Caller().SysopFirstName, &Caller().SysopLastName})
    *text = session::SafeText(*text);
  if (Caller().UserName.empty()) {
    // Named as it was found, in its own spelling.
    const std::string found = platform::ResolvePath(path);
    session::NoteStopMessage(found + " gives no User Name!");
    platform::StdOutLine(found + " gives no User Name!");
    platform::Halt(0);
  }
}

}  // namespace bbs
