// The configuration file "Lexicade.Cfg": twelve positional lines read once at start-up, and
// the choice of the BBS drop file from the keyword and directory of line 5.
#include "session/config.h"

#include <string>

#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/fullpath.h"
#include "session/calllog.h"
#include "session/session.h"
#include "session/textutil.h"

namespace session {

DoorConfigRecord DoorConfig;

namespace {

constexpr const char* ConfigFileName = "Lexicade.Cfg";
constexpr char CtrlZ = 26;
// Twelve lines of at most 255 characters fill far less: anything longer is no configuration.
constexpr std::size_t ConfigFileLimit = 65536;
constexpr char CR = 13;
constexpr char LF = 10;

// The file's text as DOS reads it: a carriage return ends a line (a line feed after it is
// part of the line end) and Ctrl-Z ends the file. A lone line feed ends a line too: a sysop
// who edits the file with a Linux editor saves it that way, and no value holds a line feed.
struct ConfigReader {
  std::string Data;
  std::size_t Pos = 0;
  std::string Path;  // as the door found it, for the sysop's messages
};

bool AtEnd(const ConfigReader& r) { return r.Pos >= r.Data.size() || r.Data[r.Pos] == CtrlZ; }

bool AtLineEnd(const ConfigReader& r) {
  return AtEnd(r) || r.Data[r.Pos] == CR || r.Data[r.Pos] == LF;
}

void SkipLine(ConfigReader& r) {
  while (!AtLineEnd(r)) ++r.Pos;
  if (AtEnd(r)) return;
  const bool cr = r.Data[r.Pos] == CR;
  ++r.Pos;
  if (cr && r.Pos < r.Data.size() && r.Data[r.Pos] == LF) ++r.Pos;
}

std::string ReadTextLine(ConfigReader& r, std::size_t width) {
  std::string text;
  while (!AtLineEnd(r) && text.size() < width) text += r.Data[r.Pos++];
  SkipLine(r);
  return text;
}

// The line of the file that position is on, counted as the reader counts line ends.
int LineNumberAt(const ConfigReader& r, std::size_t position) {
  int line = 1;
  for (std::size_t i = 0; i < position; ++i) {
    if (r.Data[i] == CR) {
      ++line;
      if (i + 1 < position && r.Data[i + 1] == LF) ++i;
    } else if (r.Data[i] == LF) {
      ++line;
    }
  }
  return line;
}

// A number the sysop mistyped stops the door as run-time error 106; the sysop is told first
// which file and line, and what it holds, since Errors.Dat gives only the number.
[[noreturn]] void NotANumber(const ConfigReader& r, std::size_t start, const std::string& word) {
  platform::StdOutLine(r.Path + ", line " + std::to_string(LineNumberAt(r, start)) + ", holds \"" +
                       CutText(word, 40) + "\", which is not a number.");
  platform::RunError(platform::ErrInvalidNumeric);
}

// A number starts at the next character above blank, wherever it stands (an empty line is
// skipped), and runs to the next character of code 32 or less; the rest of its line is skipped.
int32_t ReadNumberLine(ConfigReader& r) {
  while (!AtEnd(r) && static_cast<uint8_t>(r.Data[r.Pos]) <= 32) ++r.Pos;
  const std::size_t start = r.Pos;
  std::string word;
  while (!AtEnd(r) && static_cast<uint8_t>(r.Data[r.Pos]) > 32) word += r.Data[r.Pos++];
  SkipLine(r);
  if (word.empty()) return 0;  // the file ended first
  std::size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  if (i == word.size()) NotANumber(r, start, word);
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') NotANumber(r, start, word);
    value = value * 10 + (word[i] - '0');
    if (value > 2147483648LL) NotANumber(r, start, word);
  }
  if (negative) value = -value;
  if (value > 2147483647LL) NotANumber(r, start, word);
  return static_cast<int32_t>(value);
}

int16_t PortFromName(const std::string& name) {
  if (name.size() < 4) return 1;
  char c = name[3];
  return (c >= '1' && c <= '4') ? static_cast<int16_t>(c - '0') : 1;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void ReadConfig(const std::string& argument, char& doorType, bool selectDropFile) {
  const std::string path = UpperText(argument) == "LOCAL" ? ConfigFileName : argument;
  ConfigReader r;
  int err = platform::ReadWholeFile(path, r.Data, ConfigFileLimit);
  // A file that is there but no configuration file (a FIFO, a device) is no missing one.
  if (!platform::FileRefusal().empty()) platform::RunError(err);
  if (err == platform::ErrFileNotFound || err == platform::ErrPathNotFound ||
      err == platform::ErrAccessDenied) {
    NoteStopMessage(argument + " file not found!  Halting...");
    platform::StdOutLine(argument + " file not found!  Halting...");
    platform::Delay(500);
    platform::Halt(0);
  }
  if (err != 0) platform::RunError(err);
  NoteConfigurationFound();
  r.Path = platform::FullPath(path);

  DoorConfig.ComPortName = ReadTextLine(r, 25);
  DoorSession.SysopFirstName = ReadTextLine(r, 25);
  DoorSession.SysopLastName = ReadTextLine(r, 25);
  DoorConfig.BulletinTitle = ReadTextLine(r, 25);
  DoorConfig.DropFileLine = ReadTextLine(r, 79);
  DoorConfig.DictionaryPath = ReadTextLine(r, 79);
  DoorConfig.AnsiBulletinPath = ReadTextLine(r, 79);
  DoorConfig.AsciiBulletinPath = ReadTextLine(r, 79);
  DoorConfig.MaxGamesPerPlayer = static_cast<uint8_t>(ReadNumberLine(r) & 0xFF);
  int32_t minutes = ReadNumberLine(r);
  DoorConfig.IdleTimeout = (minutes > 0 && minutes <= 30) ? minutes * 60 : 600;
  DoorSession.IdleSince = SecondsSinceMidnight();
  DoorSession.ComPort = PortFromName(DoorConfig.ComPortName);
  DoorConfig.LockedSpeed = UpperText(ReadTextLine(r, 25));
  DoorConfig.CtsFlowControl = UpperText(ReadTextLine(r, 255)).find("NO") == std::string::npos;

  if (!selectDropFile) return;
  std::string dropFile;
  doorType = SelectDropFile(DoorConfig.DropFileLine, dropFile);
  DoorConfig.DoorType = doorType;
  DoorConfig.DropFileLine = dropFile;
}

char DoorTypeOfKeyword(const std::string& line) {
  struct Keyword {
    const char* Word;
    char Type;
  };
  // In the order they are tested: the last one found wins. DOOR32, the drop file of today's
  // socket doors, comes last so that a directory named for another package cannot hide it.
  static constexpr Keyword Keywords[] = {{"QBBS", '1'},    {"GAP", '2'},     {"PCB", '3'},
                                         {"GT", '4'},      {"GENESIS", '5'}, {"WILDCAT", '6'},
                                         {"RBBS", '7'},    {"LYNX", '9'},    {"DOOR32", '8'}};
  char type = '0';
  for (const Keyword& k : Keywords)
    if (line.find(k.Word) != std::string::npos) type = k.Type;
  return type;
}

char DoorTypeOfDropFile(const std::string& path, const std::string& keyword) {
  if (!keyword.empty()) return DoorTypeOfKeyword(UpperText(keyword));
  std::size_t split = path.size();
  while (split > 0 && !IsSeparator(path[split - 1])) --split;
  const std::string name = UpperText(path.substr(split));
  auto named = [&](const char* head, const char* tail) {
    std::size_t h = std::char_traits<char>::length(head), t = std::char_traits<char>::length(tail);
    return name.size() == h + 1 + t && name.compare(0, h, head) == 0 &&
           name.compare(h + 1, t, tail) == 0;
  };
  if (name == "DOOR32.SYS") return '8';
  if (name == "DOOR.SYS") return '2';
  if (name == "PCBOARD.SYS") return '3';
  if (name == "GTUSER.BBS") return '4';
  if (named("DORINFO", ".DEF")) return '7';  // a node's DORINFO: the form that names any node
  if (named("EXTINFO", ".QBS")) return '9';
  return '0';  // CallInfo.BBS has two forms, and other names none: the keyword must say
}

char SelectDropFile(const std::string& line, std::string& path) {
  // The keyword and the node are read in capitals; the directory keeps the sysop's spelling,
  // so that the door looks for (and names) the directory the line gives.
  const std::string upper = UpperText(line);
  const char type = DoorTypeOfKeyword(upper);

  std::size_t split = line.size();
  while (split > 0 && !IsSeparator(line[split - 1])) --split;
  const std::string dir = line.substr(0, split);
  std::string name = upper.substr(split);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  name = CutText(name, 8);
  // A line that ends in its directory names no node; such a BBS runs one node, node 1.
  const char node = name.empty() ? '1' : name.back();

  switch (type) {
    case '0':
      NoteStopMessage("Invalid Door Type in Lexicade.Cfg File!");
      platform::StdOutLine("Invalid Door Type in Lexicade.Cfg File!");
      platform::Halt(1);
    case '1': path = dir + "Dorinfo1.Def"; break;
    case '2': path = dir + "Door.Sys"; break;
    case '3': path = dir + "PCBoard.Sys"; break;
    case '4': path = dir + "GTUser.BBS"; break;
    case '5':
    case '6': path = dir + "CallInfo.BBS"; break;
    case '7': path = dir + "DorInfo" + node + ".Def"; break;
    case '8': path = dir + "Door32.Sys"; break;
    case '9': path = dir + "ExtInfo" + node + ".QBS"; break;
  }
  path = CutText(path, 79);
  return type;
}

}  // namespace session
