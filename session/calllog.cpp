// The call log: the record of the call kept while it runs, and its one line at the end.
#include "session/calllog.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/logfile.h"
#include "session/session.h"

namespace session {

namespace {

platform::ExitProcedure ReplacedExitProc = nullptr;
bool Logged = false;
bool Underway = false;
bool ConfigurationFound = false;
std::string Node = "-";
std::string StopMessage;
const uint16_t* ChangedGames = nullptr;

// A name or message from a drop file or the console stays on its one line of the log.
std::string OneLine(const std::string& text) {
  std::string shown;
  for (char c : text) shown += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  return shown;
}

// The length of the UTF-8 sequence that the byte begins, 0 for a byte that begins none.
std::size_t Utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// A field as the log holds it: on its one line, in UTF-8 (the door's own texts are CP437;
// a message that is UTF-8 already, such as a path of the file system, stays as it is), and
// with every "|" written as the broken bar, so that the separators are the line's only bars.
std::string Field(const std::string& text, bool cp437) {
  const std::string line = OneLine(text);
  const std::string utf8 = cp437 || !IsUtf8(line) ? platform::Cp437TextToUtf8(line) : line;
  std::string field;
  for (char c : utf8) field += c == '|' ? std::string("\xC2\xA6") : std::string(1, c);
  return field;
}

// The log belongs to a door directory: one holding the opening screen, where the door found
// its configuration. A door started anywhere else adds to a log it finds there but makes none.
bool MayWriteLog() {
  if (platform::FileExists(CallLogName)) return true;
  return ConfigurationFound &&
         (platform::FileExists(OpeningScreenColour) || platform::FileExists(OpeningScreenPlain));
}

std::string Now() {
  uint16_t year, month, day, weekday, hour, minute, second, hundredths;
  platform::GetDate(year, month, day, weekday);
  platform::GetTime(hour, minute, second, hundredths);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute,
                second);
  return text;
}

void WriteLine(const std::string& ending) {
  if (Logged) return;
  Logged = true;
  if (!MayWriteLog()) return;
  const std::string& name = DoorSession.UserName;
  platform::AppendLogLine(CallLogName, CallLogLine(Now(), Node, name.empty() ? "-" : name,
                                                   ending, ChangedGames ? *ChangedGames : 0));
}

// Runs before the error log's handler, while the run-time error's address is still set; it
// changes nothing the handlers after it see.
void CallLogExitHandler() {
  platform::ExitProc = ReplacedExitProc;
  if (Logged) return;
  const int code = platform::ExitCode;
  if (platform::ErrorAddr != 0) {
    WriteLine("run-time error " + std::to_string(code));
  } else if (!StopMessage.empty()) {
    WriteLine((Underway ? "stopped: " : "start-up problem: ") + StopMessage);
  } else if (code > 128 && code < 128 + 65) {
    WriteLine("ended by signal " + std::to_string(code - 128));
  } else {
    WriteLine("ended with exit code " + std::to_string(code));
  }
}

}  // namespace

void StartCallLog(const uint16_t* changedGames) {
  ChangedGames = changedGames;
  Logged = false;
  Underway = false;
  ConfigurationFound = false;
  Node.assign(1, '-');  // (not = "-": g++ 12 warns about that falsely)
  StopMessage.clear();
  ReplacedExitProc = platform::ExitProc;
  platform::ExitProc = CallLogExitHandler;
}

void SetCallNode(const std::string& node) { Node = node; }

void NoteCallUnderway() { Underway = true; }

void NoteConfigurationFound() { ConfigurationFound = true; }

void NoteStopMessage(const std::string& message) { StopMessage = OneLine(message); }

void LogCallEnd(CallEnding how) {
  switch (how) {
    case CallEnding::Quit: WriteLine("quit"); break;
    case CallEnding::CarrierLoss: WriteLine("carrier loss"); break;
    case CallEnding::IdleTimeout: WriteLine("idle time-out"); break;
    case CallEnding::TimeUsedUp: WriteLine("time used up"); break;
  }
}

void LogCallAction(const std::string& who, const std::string& what, uint16_t games) {
  platform::AppendLogLine(CallLogName, CallLogLine(Now(), Node, who, what, games));
}

void LogRunEnd(const std::string& ending) { WriteLine(ending); }

std::string NodeOfDropFile(char doorType, const std::string& path) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t slash = path.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (doorType == '7' || doorType == '9') {
    std::size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    if (!stem.empty()) return std::string(1, stem.back());
  }
  while (!directory.empty() && (directory.back() == '/' || directory.back() == '\\'))
    directory.pop_back();
  std::size_t end = directory.size(), start = end;
  while (start > 0 && isDigit(directory[start - 1])) --start;
  if (start < end) return directory.substr(start);
  return "1";
}

std::string CallLogLine(const std::string& when, const std::string& node,
                        const std::string& caller, const std::string& ending, uint16_t games) {
  std::string changed;
  for (int game = 1; game <= 9; ++game)
    if (games & (1u << game)) changed += " " + std::to_string(game);
  if (changed.empty()) changed = " -";
  return when + " | node " + Field(node, true) + " | " + Field(caller, true) + " | " +
         Field(ending, false) + " | games" + changed + "\r\n";
}

}  // namespace session
