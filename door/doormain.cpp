// Program entry of the door: start-up in its fixed order (error log handler, configuration,
// caller, port, opening screen), the main menu, and the closing texts with the exit code that
// tells the BBS whether the game bulletin was rewritten. Also the local log-in and the handler
// that logs every run-time error in "Errors.Dat".
#include "door/doormain.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bbs/dropfiles.h"
#include "bbs/serial.h"
#include "door/menu.h"
#include "league/replication.h"
#include "lobby/eventfile.h"
#include "lobby/finalscores.h"
#include "lobby/leaving.h"
#include "lobby/listings.h"
#include "lobby/nightlyevent.h"
#include "platform/crt.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/hardware.h"
#include "platform/logfile.h"
#include "session/calllog.h"
#include "session/commandline.h"
#include "session/config.h"
#include "session/console.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace session {

namespace {

platform::ExitProcedure ReplacedExitProc = nullptr;

void AddLogLine(std::string& entry, const std::string& line) { entry += line + "\r\n"; }

// The call log lists the games saved during the run: the store's mask, fresh for the run.
void StartRunLog() {
  store::ChangedGames = 0;
  StartCallLog(&store::ChangedGames);
}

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

// The files a journal left by a dead door may change: those the door writes and no other.
void PermitDoorFiles() {
  platform::PermitJournalTarget(store::GameIndexFileName);
  for (int game = 1; game <= store::GameCount; ++game)
    platform::PermitJournalTarget(store::GameFileName(game));
  platform::PermitJournalTarget(lobby::RemovedFileName);
  platform::PermitJournalTarget(lobby::WinnersFileName);
  platform::PermitJournalTarget(lobby::EventFileName);
  platform::PermitJournalTarget(DoorConfig.AnsiBulletinPath);
  platform::PermitJournalTarget(DoorConfig.AsciiBulletinPath);
}

// The games are the files beside the configuration file, wherever cron started the run: false
// (the problem told on standard error) when there is none to work beside.
bool EnterDoorDirectory(const CommandLineRecord& commandLine, const char* option,
                        std::string& config) {
  if (!commandLine.Valid) {
    const std::string problem = commandLine.Problem.empty()
                                    ? std::string(option) + " takes one configuration file"
                                    : commandLine.Problem;
    std::fputs(("lexidoor: " + problem + "\n").c_str(), stderr);
    return false;
  }
  config = commandLine.Argument;
  const std::size_t slash = config.find_last_of('/');
  if (slash != std::string::npos) {
    const std::string directory = config.substr(0, slash == 0 ? 1 : slash);
    if (platform::ChangeDirectory(directory) != 0) {
      std::fputs(("lexidoor: cannot work in the door directory " + directory + "\n").c_str(), stderr);
      return false;
    }
    config = config.substr(slash + 1);
  }
  if (!platform::FileExists(config)) {
    std::fputs(("lexidoor: " + commandLine.Argument + " file not found\n").c_str(), stderr);
    return false;
  }
  return true;
}

// The nightly event: no caller, no screen; its lines go to standard output. A wrong command
// line ends with 2, so that a cron job's mail tells the sysop.
int RunEvent(const CommandLineRecord& commandLine) {
  std::string config;
  if (!EnterDoorDirectory(commandLine, "--event", config)) return 2;
  ReplacedExitProc = platform::ExitProc;
  platform::ExitProc = ErrorExitHandler;
  // A dry run changes nothing, the call log included.
  if (!commandLine.DryRun) {
    StartRunLog();
    SetCallNode("event");
  }
  char doorType = '0';
  ReadConfig(config, doorType, false);
  PermitDoorFiles();
  // A league's games change only at its host, which sends every member the result.
  std::string problem;
  const int league = league::OpenLeague(league::LeagueFileName, problem);
  if (league < 0) {
    std::fputs(("lexidoor: " + problem + "\n").c_str(), stderr);
    return 2;
  }
  if (league > 0 && !league::IsLeagueHost()) {
    std::fputs("Event done: the league's games are looked after by the league's host\n", stdout);
    return 0;
  }
  store::NewGameState();
  lobby::EventOptionsRecord options;
  options.PassAfterDays = commandLine.PassAfterDays;
  options.RemoveAfterPasses = commandLine.RemoveAfterPasses;
  options.ClearAfterDays = commandLine.ClearAfterDays;
  options.DryRun = commandLine.DryRun;
  return lobby::RunNightlyEvent(options);
}

// The league's import (or its status) from cron or the BBS's event: no caller, one line a
// packet on standard output, the problems on standard error.
int RunLeague(const CommandLineRecord& commandLine) {
  std::string config;
  if (!EnterDoorDirectory(commandLine, commandLine.League ? "--league" : "--league-status", config))
    return 2;
  ReplacedExitProc = platform::ExitProc;
  platform::ExitProc = ErrorExitHandler;
  if (commandLine.League) {
    StartRunLog();
    SetCallNode("league");
  }
  char doorType = '0';
  ReadConfig(config, doorType, false);
  PermitDoorFiles();
  std::string problem;
  const int in = league::OpenLeague(league::LeagueFileName, problem);
  if (in <= 0) {
    if (in == 0) problem = std::string(league::LeagueFileName) + " not found beside " + config;
    std::fputs(("lexidoor: " + problem + "\n").c_str(), stderr);
    return 2;
  }
  if (commandLine.LeagueStatus) {
    for (const std::string& line : league::LeagueStatusLines())
      std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  store::NewGameState();
  const league::ImportRecord r = league::ImportPackets();
  for (const std::string& line : r.Lines) {
    std::fputs((line + "\n").c_str(), stdout);
    LogCallAction("-", line, 0);
  }
  if (r.Busy) std::fputs("The door files stayed busy: the rest waits for the next run\n", stdout);
  std::fflush(stdout);
  if (r.Changed) {
    DoorSession.GamesChanged = true;
    lobby::WriteDoorBulletin();
  }
  LogRunEnd("league done: " + std::to_string(r.Lines.size()) + " lines, " +
            std::to_string(r.Refused) + " refused");
  return r.Refused > 0 || r.Busy ? 1 : 0;
}

// Asked from a shell: answered on standard output before anything touches the screen. False
// when the command line asks for something else.
bool AnsweredFromShell(const CommandLineRecord& commandLine) {
  if (!commandLine.Help && !commandLine.Version) return false;
  const std::string text = commandLine.Help ? UsageText() : std::string(ProgramTitle) + "\n";
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  return true;
}

// The start of a call, before the configuration is read: the caller's line named, the serial
// driver, the error log's end handler, the call log, and a session of nobody yet.
void StartCall(const CommandLineRecord& commandLine) {
  // Named before the local screen is chosen, which must not be the caller's line.
  if (commandLine.Valid && !commandLine.Line.empty()) platform::NameCallersLine(commandLine.Line);

  bbs::ComInit();
  ReplacedExitProc = platform::ExitProc;
  platform::ExitProc = ErrorExitHandler;
  StartRunLog();

  DoorSessionRecord& s = DoorSession;
  s.GamesChanged = false;
  s.IsSysop = false;
  s.LocalEcho = true;
  store::NewGameState();
  platform::CrtClrScr();
}

// A command line the door cannot run with: the problem and the syntax, then an orderly end.
[[noreturn]] void StopForSyntax(const CommandLineRecord& commandLine) {
  NoteStopMessage(commandLine.Problem.empty() ? "Syntax:  LexiDoor [Lexicade.Cfg | Local]"
                                              : commandLine.Problem);
  if (!commandLine.Problem.empty()) platform::StdOutLine(commandLine.Problem);
  platform::StdOutLine("Syntax:  LexiDoor [Lexicade.Cfg | Local]");
  platform::Delay(500);
  platform::Halt(0);
}

// The sysop (or a player) at the console: the configuration, then the name typed at the
// log-in, with an hour to play.
void LogInLocally(const CommandLineRecord& commandLine) {
  DoorSessionRecord& s = DoorSession;
  char doorType = '0';
  s.LocalMode = true;
  SetCallNode("local");
  ReadConfig(commandLine.Argument, doorType, commandLine.DropFile.empty());
  LocalLogin();
  s.ConnectSpeed = "Local";
  s.UserLocation = "(Local Mode)";
  s.AnsiGraphics = true;
  s.SessionStart = SecondsSinceMidnight();
  s.MinutesAllowed = 60;
}

// A caller handed over by the BBS: the configuration, then the drop file that it or the
// command line names, which says who calls, on which line and for how long.
void TakeCallerFromBbs(const CommandLineRecord& commandLine) {
  DoorSessionRecord& s = DoorSession;
  const bool dropFileNamed = !commandLine.DropFile.empty();
  char doorType = '0';
  ReadConfig(commandLine.Argument, doorType, !dropFileNamed);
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
  // The sysop commands follow the name the BBS gives; a sysop who cannot trust the names his
  // callers give themselves keeps them to the console.
  s.IsSysop = !commandLine.SysopLocalOnly &&
              s.UserName == CapitalizeName(s.SysopFirstName + " " + s.SysopLastName);
}

// A door directory in a league (League.Cfg beside the configuration file) takes in what the
// mail brought before the caller sees a game; its callers' names carry the board's.
void TakeInLeagueMail(const std::string& argument) {
  DoorSessionRecord& s = DoorSession;
  const std::size_t slash = argument.find_last_of('/');
  const std::string beside =
      UpperText(argument) == "LOCAL" || slash == std::string::npos ? "" : argument.substr(0, slash + 1);
  std::string problem;
  const int league = league::OpenLeague(beside + league::LeagueFileName, problem);
  if (league < 0) StartUpStop(problem, 0);
  if (league > 0) {
    s.UserName = league::LeagueCallerName(s.UserName);
    const league::ImportRecord r = league::ImportPackets();
    for (const std::string& line : r.Lines) LogCallAction("league", line, 0);
    if (r.Changed) s.GamesChanged = true;
  }
}

// The call itself: the port, the opening screen, then the notices, the caller's games and the
// main menu, for as long as the caller stays on the line.
void PlayCall() {
  DoorSessionRecord& s = DoorSession;
  s.MinutesRemaining = MinutesLeft(s.SessionStart, s.MinutesAllowed);
  OpenComPort(s.ComPort);
  if (CarrierPresent(s.ComPort))
    SendFile(s.ComPort, s.LocalEcho, s.AnsiGraphics ? OpeningScreenColour : OpeningScreenPlain);
  if (CarrierPresent(s.ComPort)) {
    NoteCallUnderway();
    PressAnyKey(s.ComPort, s.LocalEcho);
    ClearScreen(s.ComPort, s.LocalEcho);
    lobby::TellEventNotices();
    lobby::ShowYourStatus();
    MainMenu();
  }
}

// The end of the call: the closing texts (and the bulletin, when the games changed) for a
// caller still on the line, the call log's last line either way. 1 tells the BBS that the
// bulletin was rewritten.
int EndCall() {
  DoorSessionRecord& s = DoorSession;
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

}  // namespace

void ErrorExitHandler() {
  platform::ExitProc = ReplacedExitProc;
  if (platform::ErrorAddr == 0) return;
  // The header goes into a log that has no line yet: a new one, or one that a full disk
  // left empty. Two doors failing at once never mix their lines, nor both write the header.
  const std::string header = ErrorLogHeading();
  std::string entry;
  const uint32_t address = platform::ErrorAddr;
  const std::string where = HexWord(static_cast<uint16_t>(address >> 16)) + ":" +
                            HexWord(static_cast<uint16_t>(address & 0xFFFF));
  AddLogLine(entry, "Error Code Generated: " + std::to_string(platform::ExitCode) +
                        " Address: " + where);
  if (!platform::ErrorText.empty()) AddLogLine(entry, platform::ErrorText);
  platform::AppendLogEntry(ErrorLogName, header, entry);
  // The error log itself may not have taken the line (a door directory the door may not
  // write), so the sysop is told at once (on standard error when nobody sees the screen).
  std::string said = "Run-time error " + std::to_string(platform::ExitCode) + " at " + where;
  const std::string refusal = platform::FileRefusal();
  if (!refusal.empty() && (platform::ExitCode == platform::ErrAccessDenied ||
                           platform::ExitCode == platform::ErrDiskRead))
    said += ": " + refusal;
  platform::StdOutLine(said + ".");
  if (!platform::ErrorText.empty())
    platform::StdOutLine(platform::ErrorText);
  else if (platform::ExitCode == platform::ErrDiskWrite)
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
  DoorSession.UserName = CapitalizeName(SafeText(name));
  DoorSession.IsSysop =
      DoorSession.UserName == DoorSession.SysopFirstName + " " + DoorSession.SysopLastName;
}

int DoorMain() {
  std::vector<std::string> arguments;
  for (int i = 1; i <= platform::ParamCount(); ++i) arguments.push_back(platform::ParamStr(i));
  const CommandLineRecord commandLine = ParseCommandLine(arguments);
  if (AnsweredFromShell(commandLine)) return 0;
  if (std::find(arguments.begin(), arguments.end(), "--event") != arguments.end())
    return RunEvent(commandLine);
  for (const char* option : {"--league", "--league-status"})
    if (std::find(arguments.begin(), arguments.end(), option) != arguments.end())
      return RunLeague(commandLine);

  StartCall(commandLine);
  if (!commandLine.Valid) StopForSyntax(commandLine);
  if (UpperText(commandLine.Argument) == "LOCAL") {
    LogInLocally(commandLine);
  } else {
    TakeCallerFromBbs(commandLine);
  }
  PermitDoorFiles();
  TakeInLeagueMail(commandLine.Argument);
  PlayCall();
  return EndCall();
}

}  // namespace session
