// Program entry of the door: start-up in its fixed order (error log handler, configuration,
// caller, port, opening screen), the main menu, and the closing texts with the exit code that
// tells the BBS whether the game bulletin was rewritten. Also the local log-in and the handler
// that logs every run-time error in "Errors.Dat".
#include "session/session.h"

#include <cstdio>
#include <string>
#include <vector>

#include "bbs/dropfiles.h"
#include "bbs/serial.h"
#include "lobby/finalscores.h"
#include "lobby/listings.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/hardware.h"
#include "platform/logfile.h"
#include "session/calllog.h"
#include "session/commandline.h"
#include "session/config.h"
#include "session/console.h"
#include "session/menu.h"
#include "session/textutil.h"
#include "store/gamefile.h"

namespace session {

DoorSessionRecord DoorSession;

namespace {

// Who the sysop should tell about the errors logged; the second line of a new "Errors.Dat".
constexpr const char* SupportContact = "your Sysop";
constexpr const char* ErrorLogName = "Errors.Dat";

platform::ExitProcedure ReplacedExitProc = nullptr;

void AddLogLine(std::string& entry, const std::string& line) { entry += line + "\r\n"; }

[[noreturn]] void StartUpStop(const std::string& message, int code) {
  NoteStopMessage(message);
  platform::StdOutLine(message);
  platform::Halt(code);
}

// A name of nothing but blanks is no name: it would seat a player nobody can be told apart by.
bool IsBlankName(const std::string& name) {
  return name.find_first_not_of(" \t") == std::string::npos;
}

// The caller's minutes ran out, rather than the idle time-out ending the wait for a key.
bool AllowedTimeUsedUp() {
  DoorSessionRecord& s = DoorSession;
  const int32_t idleSince = s.IdleSince;
  s.IdleSince = SecondsSinceMidnight();
  const bool up = MinutesLeft(s.SessionStart, s.MinutesAllowed) <= 0;
  s.IdleSince = idleSince;
  return up;
}

void ClosingTexts() {
  const int port = DoorSession.ComPort;
  const bool echo = DoorSession.LocalEcho;
  ClearScreen(port, echo);
  if (DoorSession.AnsiGraphics) SendText(port, echo, "\x1b[1m\x1b[32m");
  SendLine(port, echo, "Thank you for playing Lexicade (TM) Door v3.0f");
  SendLine(port, echo, ColourReset);
  platform::Delay(2000);
  SendLine(port, echo, "Returning to Board!");
  SendLine(port, echo, "Please Wait!");
  SendLine(port, echo, ColourReset);
}

}  // namespace

std::string CutText(const std::string& text, std::size_t width) {
  return text.size() > width ? text.substr(0, width) : text;
}

void ErrorExitHandler() {
  platform::ExitProc = ReplacedExitProc;
  if (platform::ErrorAddr == 0) return;
  // The header goes into a log that has no line yet: a new one, or one that a full disk
  // left empty. Two doors failing at once never mix their lines, nor both write the header.
  std::string header;
  AddLogLine(header, "The following Error Codes and Addresses were generated!");
  AddLogLine(header, std::string("Please notify ") + SupportContact);
  AddLogLine(header, "");
  std::string entry;
  const uint32_t address = platform::ErrorAddr;
  AddLogLine(entry, "Error Code Generated: " + std::to_string(platform::ExitCode) +
                        " Address: " + HexWord(static_cast<uint16_t>(address >> 16)) + ":" +
                        HexWord(static_cast<uint16_t>(address & 0xFFFF)));
  platform::AppendLogEntry(ErrorLogName, header, entry);
  // The error log itself may not have taken the line, so the sysop is told at once (on
  // standard error when nobody sees the screen).
  if (platform::ExitCode == platform::ErrDiskWrite)
    platform::StdOutLine("Disk full or write error: the game files were not changed.");
  platform::ErrorAddr = 0;
}

void LocalLogin() {
  platform::StdOutLine("Welcome to Lexicade Door v3.0f!");
  platform::StdOutLine("");
  platform::StdOutLine("Local Playing Mode - Please enter your Full Name below!");
  platform::StdOutLine("");
  platform::StdOutText("Please Log-In: ");
  std::string name = TrimNameEnd(CutText(platform::CrtReadLine(25), 25));
  if (IsBlankName(name)) StartUpStop("Local Play Aborted!", 0);
  DoorSession.UserName = CapitalizeName(name);
  DoorSession.IsSysop =
      DoorSession.UserName == DoorSession.SysopFirstName + " " + DoorSession.SysopLastName;
}

int DoorMain() {
  std::vector<std::string> arguments;
  for (int i = 1; i <= platform::ParamCount(); ++i) arguments.push_back(platform::ParamStr(i));
  const CommandLineRecord commandLine = ParseCommandLine(arguments);
  // Asked from a shell: answered on standard output before anything touches the screen.
  if (commandLine.Help || commandLine.Version) {
    const std::string text = commandLine.Help ? UsageText() : std::string(ProgramTitle) + "\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  // Named before the local screen is chosen, which must not be the caller's line.
  if (commandLine.Valid && !commandLine.Line.empty()) platform::NameCallersLine(commandLine.Line);

  bbs::ComInit();
  ReplacedExitProc = platform::ExitProc;
  platform::ExitProc = ErrorExitHandler;
  StartCallLog();

  DoorSessionRecord& s = DoorSession;
  s.GamesChanged = false;
  s.IsSysop = false;
  s.LocalEcho = true;
  store::NewGameState();
  platform::CrtClrScr();

  if (!commandLine.Valid) {
    NoteStopMessage(commandLine.Problem.empty() ? "Syntax:  LexiDoor [Lexicade.Cfg | Local]"
                                                : commandLine.Problem);
    if (!commandLine.Problem.empty()) platform::StdOutLine(commandLine.Problem);
    platform::StdOutLine("Syntax:  LexiDoor [Lexicade.Cfg | Local]");
    platform::Delay(500);
    platform::Halt(0);
  }
  const std::string& argument = commandLine.Argument;
  const bool dropFileNamed = !commandLine.DropFile.empty();
  char doorType = '0';
  if (UpperText(argument) == "LOCAL") {
    s.LocalMode = true;
    SetCallNode("local");
    ReadConfig(argument, doorType, !dropFileNamed);
    LocalLogin();
    s.ConnectSpeed = "Local";
    s.UserLocation = "(Local Mode)";
    s.AnsiGraphics = true;
    s.SessionStart = SecondsSinceMidnight();
    s.MinutesAllowed = 60;
  } else {
    ReadConfig(argument, doorType, !dropFileNamed);
    if (dropFileNamed) {
      doorType = DoorTypeOfDropFile(commandLine.DropFile, commandLine.DropKeyword);
      if (doorType == '0') {
        NoteStopMessage("Cannot tell the layout of " + commandLine.DropFile + "!");
        platform::StdOutLine("Cannot tell the layout of " + commandLine.DropFile +
                             "!  Name its BBS: --dropfile PATH,KEYWORD");
        platform::Halt(1);
      }
      DoorConfig.DoorType = doorType;
      DoorConfig.DropFileLine = commandLine.DropFile;
    }
    SetCallNode(NodeOfDropFile(doorType, DoorConfig.DropFileLine));
    bbs::ReadDropFile(doorType, DoorConfig.DropFileLine);
    // An empty line 11 locks no speed, like NO or NONE.
    if (!s.LocalMode && !DoorConfig.LockedSpeed.empty() && DoorConfig.LockedSpeed[0] != 'N')
      s.ConnectSpeed = DoorConfig.LockedSpeed;
    s.UserName = CapitalizeName(s.UserName);
    s.IsSysop = s.UserName == CapitalizeName(s.SysopFirstName + " " + s.SysopLastName);
  }

  s.MinutesRemaining = MinutesLeft(s.SessionStart, s.MinutesAllowed);
  OpenComPort(s.ComPort);
  if (CarrierPresent(s.ComPort))
    SendFile(s.ComPort, s.LocalEcho, s.AnsiGraphics ? OpeningScreenColour : OpeningScreenPlain);
  if (CarrierPresent(s.ComPort)) {
    NoteCallUnderway();
    PressAnyKey(s.ComPort, s.LocalEcho);
    ClearScreen(s.ComPort, s.LocalEcho);
    lobby::ShowYourStatus();
    MainMenu();
  }

  if (CarrierPresent(s.ComPort)) {
    const CallEnding ending = s.MinutesRemaining > 0 ? CallEnding::Quit
                              : AllowedTimeUsedUp()  ? CallEnding::TimeUsedUp
                                                     : CallEnding::IdleTimeout;
    ClosingTexts();
    if (s.GamesChanged) {
      lobby::WriteDoorBulletin();
      LogCallEnd(ending);
      CloseComPort(s.ComPort);
      return 1;
    }
    LogCallEnd(ending);
  } else {
    // On a line of its own: the caller may have hung up with the cursor anywhere on a screen.
    platform::StdOutLine("");
    platform::StdOutLine("Loss of Carrier (Com" + std::to_string(s.ComPort) + ") Detected!");
    LogCallEnd(CallEnding::CarrierLoss);
  }
  CloseComPort(s.ComPort);
  return 0;
}

}  // namespace session
