// Program entry: the command line, the local log-in, the error log written by the end
// handler, and a whole local call from the opening screen to the closing texts.
#include "door/doormain.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/commandline.h"
#include "session/config.h"
#include "session/session.h"
#include "tests/session/sessionfixture.h"

using namespace session;
using namespace sessionfixture;
using namespace support;
using platform::testing::TakeConsoleOutput;

namespace {

class EntryTest : public DoorRunTest {
 protected:
  void SetUp() override {
    DoorRunTest::SetUp();
    WriteBytes("openscr.ans", "\x1b[2J\x1b[1;33mLEXICADE COLOUR\r\n");
    WriteBytes("openscr.asc", "LEXICADE PLAIN\r\n");
  }
};

// The text that opens Errors.Dat, byte for byte. Tests compare it first and then cut it off by its
// length, so that what is left is entries only.
const std::string ErrorLogHeader =
    "The following Error Codes and Addresses were generated!\r\n"
    "Please notify your Sysop\r\n"
    "\r\n";

// One entry for run-time error 106, which the door raises for a malformed number. The address is
// matched by its form alone, four hex digits on each side of the colon, as its value depends on
// where the error arose.
const std::regex ErrorLine("Error Code Generated: 106 Address: [0-9A-F]{4}:[0-9A-F]{4}\r\n");

}  // namespace

TEST_F(EntryTest, NotExactlyOneArgumentGivesTheSyntax) {
  // No argument and one too many are the two sides of the rule. Both end with exit code 0 and
  // before the welcome of the local log-in.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"LOCAL", "extra"}}) {
    SCOPED_TRACE(args.size());
    EXPECT_EQ(Run(args), 0);
    std::string out = TakeConsoleOutput();
    EXPECT_NE(out.find("Syntax:  LexiDoor [Lexicade.Cfg | Local]\r\n"), std::string::npos);
    EXPECT_EQ(out.find("Welcome"), std::string::npos);
  }
}

TEST_F(EntryTest, HelpAndVersionAnswerOnStandardOutputAndTouchNothingElse) {
  struct Case { std::vector<std::string> args; const char* starts; };
  // The two questions are answered wherever they stand and before the arguments are counted, so "a
  // b --help" gives the help although two arguments would otherwise be refused.
  const Case cases[] = {
      {{"--version"}, "Lexicade v3.0f\n"}, {{"-V"}, "Lexicade v3.0f\n"},
      {{"LOCAL", "--version"}, "Lexicade v3.0f\n"}, {{"--help"}, "Usage:  lexidoor "},
      {{"-h"}, "Usage:  lexidoor "}, {{"a", "b", "--help"}, "Usage:  lexidoor "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ::testing::internal::CaptureStdout();
    const int code = Run(c.args);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the text and nothing is printed before it.
    EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
    EXPECT_EQ(TakeConsoleOutput(), "") << "the screen is not cleared for a question from a shell";
  }
  ::testing::internal::CaptureStdout();
  Run({"--help"});
  const std::string help = ::testing::internal::GetCapturedStdout();
  for (const char* part : {"--dropfile PATH[,KEYWORD]", "--line VALUE", "--sysop-local-only", "LEXIDOOR_COM1",
                           "Exit codes:"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST_F(EntryTest, BadOptionsGiveTheSyntaxSaying) {
  struct Case { std::vector<std::string> args; const char* problem; };
  // An empty value, as in "--line=", counts as a missing one. The last two cases have no message
  // of their own: the options are good, but the value fd:5 belongs to --line, which leaves two
  // arguments in one case and none in the other.
  const Case cases[] = {
      {{"--line"}, "The option --line needs a value\r\n"},
      {{"LOCAL", "--dropfile"}, "The option --dropfile needs a value\r\n"},
      {{"--line=", "LOCAL"}, "The option --line needs a value\r\n"},
      {{"--colour", "LOCAL"}, "Unknown option: --colour\r\n"},
      {{"--line", "fd:5", "a", "b"}, ""},
      {{"--line", "fd:5"}, ""},
  };
  for (const Case& c : cases) {
    // The index 1 % size picks the second argument where there is one and the first again where
    // there is not, so a single-argument case does not read past the end.
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    EXPECT_EQ(Run(c.args), 0);
    const std::string out = TakeConsoleOutput();
    // Searching for the message and the syntax as one string also checks that the message stands
    // directly above the syntax.
    EXPECT_NE(out.find(std::string(c.problem) + "Syntax:  LexiDoor [Lexicade.Cfg | Local]\r\n"),
              std::string::npos) << out;
  }
}

TEST(CommandLine, OptionsAroundTheOneArgument) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    const char* argument;
    const char* dropFile;
    const char* keyword;
    const char* line;
  };
  // Options may stand before or after the argument, with the value as the next word or after "=".
  // "--" ends the options, so "--odd.cfg" behind it is a file name, and a lone "-" is an ordinary
  // argument too.
  const Case cases[] = {
      {{"LOCAL"}, true, "LOCAL", "", "", ""},
      {{"--line", "fd:5,telnet", "/bbs/Lexicade.Cfg"}, true, "/bbs/Lexicade.Cfg", "", "", "fd:5,telnet"},
      {{"cfg", "--line=stdio"}, true, "cfg", "", "", "stdio"},
      {{"--dropfile", "/n1/door32.sys", "cfg"}, true, "cfg", "/n1/door32.sys", "", ""},
      {{"--dropfile=/n1/CALLINFO.BBS,wildcat", "cfg"}, true, "cfg", "/n1/CALLINFO.BBS", "wildcat", ""},
      // A comma that is not followed by a keyword belongs to the path.
      {{"--dropfile", "/n1,2/drop,file", "cfg"}, true, "cfg", "/n1,2/drop,file", "", ""},
      {{"--", "--odd.cfg"}, true, "--odd.cfg", "", "", ""},
      {{"-"}, true, "-", "", "", ""},
      {{}, false, "", "", "", ""},
      {{"a", "b"}, false, "", "", "", ""},
      {{"--line", "fd:5"}, false, "", "", "", "fd:5"},
      {{"--sysop-local-only", "cfg"}, true, "cfg", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    CommandLineRecord r = ParseCommandLine(c.args);
    EXPECT_EQ(r.Valid, c.valid);
    // The argument is compared only for a valid command line. The option values are compared in
    // both cases, because they are kept even when the argument is missing, as with "--line fd:5"
    // alone.
    if (c.valid) {
      EXPECT_EQ(r.Argument, c.argument);
    }
    EXPECT_EQ(r.DropFile, c.dropFile);
    EXPECT_EQ(r.DropKeyword, c.keyword);
    EXPECT_EQ(r.Line, c.line);
    // Works out the expected flag from the case itself, so the table needs no column for the one
    // row that sets it.
    EXPECT_EQ(r.SysopLocalOnly, c.args.size() == 2 && c.args[0] == "--sysop-local-only");
  }
  EXPECT_FALSE(ParseCommandLine({"--sysop-local-only=yes", "cfg"}).Valid) << "takes no value";
}

TEST(CommandLine, TheLeaguesRunsTakeTheConfigurationAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    bool valid;
    bool league;
    bool status;
    const char* problem;
  };
  // The league and status flags are set even when the line is refused, so the two are checked
  // apart from Valid. LOCAL is no configuration file and is refused like a missing path, and a run
  // that takes only the configuration also refuses the options that belong to --event.
  const Case cases[] = {
      {{"--league", "/bbs/Lexicade.Cfg"}, true, true, false, ""},
      {{"/bbs/Lexicade.Cfg", "--league-status"}, true, false, true, ""},
      {{"--league"}, false, true, false, "--league needs the path of the door's configuration file"},
      {{"--league-status", "LOCAL"}, false, false, true,
       "--league-status needs the path of the door's configuration file"},
      {{"--league", "--event", "cfg"}, false, true, false,
       "--event, --league and --league-status are one at a time"},
      {{"--league", "--dry-run", "cfg"}, false, true, false,
       "--pass-after, --remove-after, --clear-after and --dry-run go with --event"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    // Parsing alone is tested here; no run of the league is started.
    const CommandLineRecord r = ParseCommandLine(c.args);
    EXPECT_EQ(r.Valid, c.valid);
    EXPECT_EQ(r.League, c.league);
    EXPECT_EQ(r.LeagueStatus, c.status);
    EXPECT_EQ(r.Problem, c.problem);
  }
}

TEST(CommandLine, TheHelpFitsEightyColumnsAndNamesTheLeaguesRuns) {
  const std::string help = session::UsageText();
  std::size_t start = 0;
  // Walks the help line by line and measures each without its line feed. The walk relies on the
  // text ending with a line feed, since the end of each line is looked for and the next line
  // begins one past it.
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_NE(help.find("--league "), std::string::npos);
  EXPECT_NE(help.find("--league-status"), std::string::npos);
}

TEST_F(EntryTest, DropFileAndLineNamedOnTheCommandLine) {
  lines_[4] = "C:\\NO\\KEYWORD\\";  // not used when the command line names the drop file
  WriteBytes("door32.sys", DosLines({"0", "0", "38400", "Test BBS", "1", "Ann Lee", "ann", "10",
                                     "30", "1", "1"}));
  // One key for the opening screen, one for the status listing, then Q at the menu.
  platform::testing::QueueKeys("  Q");
  EXPECT_EQ(Run({"--dropfile", "./DOOR32.SYS", "--line", "fd:9,telnet", "Lexicade.Cfg"}), 0);
  EXPECT_EQ(DoorSession.UserName, "Ann");  // the handle, capitalised
  EXPECT_EQ(DoorSession.UserLocation, "Test Bbs");  // as the status line shows a place
  EXPECT_TRUE(DoorSession.LocalMode);
  EXPECT_EQ(DoorSession.MinutesAllowed, 30);
  EXPECT_EQ(DoorConfig.DoorType, '8');
  // The line given by --line is passed to the platform even for this call, whose comm type 0 on
  // the first line makes it a local one.
  EXPECT_EQ(platform::testing::NamedCallersLine(), "fd:9,telnet");
  EXPECT_NE(TakeConsoleOutput().find("Thank you for playing"), std::string::npos);

  platform::testing::Reset();  // a second start of the door
  DoorSession = DoorSessionRecord{};
  // The name callinfo.bbs alone does not settle the layout, so without a keyword after a comma the
  // door stops with exit code 1 rather than guess.
  EXPECT_EQ(Run({"--dropfile", "./callinfo.bbs", "Lexicade.Cfg"}), 1);
  EXPECT_NE(TakeConsoleOutput().find("Cannot tell the layout of ./callinfo.bbs!"), std::string::npos);
}

TEST_F(EntryTest, SysopCommandsFollowTheDropFileNameOrOnlyTheConsole) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string realName, handle;  // of a DOOR32.SYS call; the LOCAL log-in types the handle
    const char* name;
    bool sysop;
  };
  // Only the handle is compared with the sysop's name, which is why a caller whose real name is
  // "Joe Sysop" gets nothing from it. With --sysop-local-only the name from a drop file no longer
  // counts, even for a call at the console, while the LOCAL log-in keeps its sysop commands.
  const Case cases[] = {
      {"a real name that reads as the sysop's", {"Lexicade.Cfg"}, "Joe Sysop", "mallory",
       "Mallory", false},
      {"the sysop's handle", {"Lexicade.Cfg"}, "Joseph Q. Public", "joe sysop", "Joe Sysop", true},
      {"the sysop's handle, kept to the console", {"--sysop-local-only", "Lexicade.Cfg"},
       "Joseph Q. Public", "joe sysop", "Joe Sysop", false},
      {"the local log-in, kept to the console", {"LOCAL", "--sysop-local-only"}, "", "joe sysop",
       "Joe Sysop", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    DoorSession = DoorSessionRecord{};
    lines_[4] = "./DOOR32";
    // Comm type 0: a call at the BBS's console, so that no line is needed.
    WriteBytes("Door32.Sys", DosLines({"0", "0", "38400", "Test BBS", "1", c.realName, c.handle,
                                       "10", "30", "1", "1"}));
    // Only the LOCAL run asks for a name; queued for the others, the line would be taken as key
    // presses at the first pause.
    if (c.args[0] == "LOCAL") platform::testing::QueueConsoleLine(c.handle);
    platform::testing::QueueKeys("  Q");
    EXPECT_EQ(Run(c.args), 0);
    EXPECT_EQ(DoorSession.UserName, c.name);
    EXPECT_EQ(DoorSession.IsSysop, c.sysop);
    // The menu must agree with the flag: "Sysop Commands" appears exactly when the caller is the
    // sysop.
    EXPECT_EQ(TakeConsoleOutput().find("Sysop Commands") != std::string::npos, c.sysop);
  }
}

TEST_F(EntryTest, StartUpMessagesGoToStandardErrorWithNoConsole) {
  struct Case { std::vector<std::string> args; const char* message; int code; };
  // Without a console the start-up messages go to standard error and nothing is drawn. The exit
  // code stays 0 for these stops, so a calling program learns of them from the text only.
  const Case cases[] = {
      {{}, "Syntax:  LexiDoor [Lexicade.Cfg | Local]\r\n", 0},
      {{"/nowhere/x.cfg"}, "/nowhere/x.cfg file not found!  Halting...\r\n", 0},
      // Backslashes are separators: the file looked for is C:/BBS/QBBS/Dorinfo1.Def.
      {{"Lexicade.Cfg"}, "C:/BBS/QBBS/Dorinfo1.Def not found!\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    platform::testing::Reset();
    DoorSession = DoorSessionRecord{};
    platform::testing::SetConsolePresent(false);
    platform::testing::TakeMessageOutput();
    EXPECT_EQ(Run(c.args), c.code);
    EXPECT_EQ(platform::testing::TakeMessageOutput(), c.message);
    EXPECT_EQ(TakeConsoleOutput(), "");
  }
}

TEST_F(EntryTest, DropFileMessagesNameTheFileLookedForOrFound) {
  // Made in small letters, so that the second case's "Node3" differs from the name on the disk and
  // the message shows which of the two spellings is used.
  std::filesystem::create_directory("node3");
  struct Case { const char* line5; const char* file; const char* message; };
  const Case cases[] = {
      // Neither the directory nor the file: the path as the line spells it.
      {"node7/RBBS7", nullptr, "node7/DorInfo7.Def File NOT Found!\r\n"},
      // The directory found in another spelling, the file not: the directory as it is.
      {"Node3/qbbs", nullptr, "node3/Dorinfo1.Def not found!\r\n"},
      // A file found in another spelling is named as it is on the disk.
      {"./qbbs", "DORINFO1.DEF", "./DORINFO1.DEF gives no User Name!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line5);
    platform::testing::Reset();
    DoorSession = DoorSessionRecord{};
    platform::testing::SetConsolePresent(false);
    platform::testing::TakeMessageOutput();
    if (c.file != nullptr)
      WriteBytes(c.file, DosLines({"BBS", "JOE", "SYSOP", "COM1", "2400 BAUD,N,8,1", "0", "", "",
                                   "TOWN", "1", "5", "45"}));
    lines_[4] = c.line5;
    EXPECT_EQ(Run({"Lexicade.Cfg"}), 0);
    EXPECT_EQ(platform::testing::TakeMessageOutput(), c.message);
  }
}

TEST_F(EntryTest, MalformedNumberIsLoggedInErrorsDat) {
  lines_[9] = "ten";
  EXPECT_EQ(Run({"LOCAL"}), 106);
  std::string log = ReadBytes("Errors.Dat");
  ASSERT_EQ(log.substr(0, ErrorLogHeader.size()), ErrorLogHeader);
  EXPECT_TRUE(std::regex_match(log.substr(ErrorLogHeader.size()), ErrorLine)) << log;
  // The console says which file and line, and what the line holds.
  EXPECT_NE(TakeConsoleOutput().find(
                std::filesystem::current_path().string() +
                "/Lexicade.Cfg, line 10, holds \"ten\", which is not a number.\r\n"),
            std::string::npos);
  // The end handler has dealt with the error and clears its address, so it is not reported a
  // second time as the program ends.
  EXPECT_EQ(platform::ErrorAddr, 0u);

  // A second error adds its line only.
  EXPECT_EQ(Run({"LOCAL"}), 106);
  log = ReadBytes("Errors.Dat");
  ASSERT_EQ(log.substr(0, ErrorLogHeader.size()), ErrorLogHeader);
  const std::string lines = log.substr(ErrorLogHeader.size());
  // Both entries have the same length, since the code is 106 in both and the address has a fixed
  // width. The log can therefore be cut in the middle, and each half must be one whole entry, with
  // no second header between them.
  ASSERT_EQ(lines.size() % 2, 0u);
  EXPECT_TRUE(std::regex_match(lines.substr(0, lines.size() / 2), ErrorLine));
  EXPECT_TRUE(std::regex_match(lines.substr(lines.size() / 2), ErrorLine));
}

TEST_F(EntryTest, AnErrorLogThatIsEmptyGetsItsHeader) {
  // A full disk can leave the log made but empty; the next error starts it properly.
  WriteBytes("Errors.Dat", "");
  lines_[9] = "ten";
  EXPECT_EQ(Run({"LOCAL"}), 106);
  std::string log = ReadBytes("Errors.Dat");
  ASSERT_EQ(log.substr(0, ErrorLogHeader.size()), ErrorLogHeader);
  EXPECT_TRUE(std::regex_match(log.substr(ErrorLogHeader.size()), ErrorLine)) << log;
}

TEST_F(EntryTest, AWriteErrorIsLoggedAndToldToTheSysop) {
  struct Case {
    int code;
    // Both errors are logged, but only the failed write brings the message about the disk and the
    // game files; a read error must not claim anything about them.
    bool told;
  } cases[] = {{platform::ErrDiskWrite, true}, {platform::ErrDiskRead, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    platform::testing::SetConsolePresent(true);
    TakeConsoleOutput();
    // The handler is hooked in by hand because no door is running here. It is set again in each
    // round, before the RunError that is to run it.
    platform::ExitProc = ErrorExitHandler;
    EXPECT_THROW(platform::RunError(c.code), platform::testing::HaltException);
    const std::string out = TakeConsoleOutput();
    EXPECT_EQ(out.find("Disk full or write error: the game files were not changed.\r\n") !=
                  std::string::npos,
              c.told)
        << out;
    const std::string log = ReadBytes("Errors.Dat");
    EXPECT_NE(log.find("Error Code Generated: " + std::to_string(c.code) + " Address: "),
              std::string::npos);
  }
}

// An error that knows more than its number (a save stopped after its journal was made) gives
// that line in the log below its own, and on the console in place of the usual one.
TEST_F(EntryTest, AnErrorsOwnLineGoesToTheLogAndTheConsole) {
  const std::string text = "Disk full or write error: the change is kept and will be completed.";
  platform::testing::SetConsolePresent(true);
  TakeConsoleOutput();
  platform::ExitProc = ErrorExitHandler;
  // ErrorText has to be set before RunError, as the handler reads it while the error is being
  // handled.
  platform::ErrorText = text;
  EXPECT_THROW(platform::RunError(platform::ErrDiskWrite), platform::testing::HaltException);
  const std::string out = TakeConsoleOutput();
  EXPECT_NE(out.find(text + "\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("the game files were not changed"), std::string::npos) << out;
  const std::string log = ReadBytes("Errors.Dat");
  ASSERT_EQ(log.substr(0, ErrorLogHeader.size()), ErrorLogHeader);
  // The text goes into the pattern unescaped. Its only special character is the final period,
  // which also matches itself.
  EXPECT_TRUE(std::regex_match(log.substr(ErrorLogHeader.size()),
                               std::regex("Error Code Generated: 101 Address: [0-9A-F]{4}:[0-9A-F]{4}"
                                          "\r\n" + text + "\r\n")))
      << log;
}

TEST_F(EntryTest, OrderlyStopsLeaveNoErrorLog) {
  lines_[4] = "NOWHERE";
  EXPECT_EQ(Run({"local"}), 1);
  EXPECT_NE(TakeConsoleOutput().find("Invalid Door Type in Lexicade.Cfg File!\r\n"), std::string::npos);
  EXPECT_FALSE(platform::FileExists("Errors.Dat"));
}

TEST_F(EntryTest, LocalLogInDecidesTheSysop) {
  struct Case {
    const char* first;
    const char* last;
    const char* typed;
    const char* name;
    bool sysop;
  };
  // The typed name is capitalised word by word and trimmed at its end before it is compared. Two
  // spaces break the match: "Joe  Sysop" becomes "Joe  sysop", a different name. The sysop's name
  // is compared as it stands in the session record, so "JOE" and "SYSOP" set here directly do not
  // match "Joe Sysop".
  const Case cases[] = {
      {"Joe", "Sysop", "joe sysop", "Joe Sysop", true},
      {"Joe", "Sysop", "JOE SYSOP", "Joe Sysop", true},
      {"Joe", "Sysop", "Joe  Sysop", "Joe  sysop", false},
      {"Joe", "Sysop", "Ann Lee", "Ann Lee", false},
      {"Joe", "Sysop", "Ann Lee  ", "Ann Lee", false},  // no second "Ann Lee" who looks the same
      {"Joe", "Sysop", "joe sysop ", "Joe Sysop", true},
      {"JOE", "SYSOP", "joe sysop", "Joe Sysop", false},  // not capitalised on this side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    DoorSession.SysopFirstName = c.first;
    DoorSession.SysopLastName = c.last;
    platform::testing::QueueConsoleLine(c.typed);
    TakeConsoleOutput();
    LocalLogin();
    EXPECT_EQ(DoorSession.UserName, c.name);
    EXPECT_EQ(DoorSession.IsSysop, c.sysop);
    // The prompt shows the name as typed, with its case and its trailing spaces, although the
    // stored name is tidied.
    EXPECT_EQ(TakeConsoleOutput(),
              "Welcome to Lexicade Door v3.0f!\r\n\r\n"
              "Local Playing Mode - Please enter your Full Name below!\r\n\r\n"
              "Please Log-In: " + std::string(c.typed) + "\r\n");
  }
}

TEST_F(EntryTest, EmptyOrBlankNameAbortsLocalPlay) {
  // A name of spaces only is trimmed to nothing and so counts as empty.
  for (const char* typed : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + typed + "'");
    platform::testing::QueueConsoleLine(typed);
    EXPECT_EQ(Run({"LOCAL"}), 0);
    std::string out = TakeConsoleOutput();
    EXPECT_NE(out.find("Please Log-In: "), std::string::npos);
    EXPECT_NE(out.find("Local Play Aborted!\r\n"), std::string::npos);
    // The search is for capitals: the welcome text says "Lexicade", and only the opening screens
    // contain "LEXICADE".
    EXPECT_EQ(out.find("LEXICADE"), std::string::npos);
  }
}

TEST_F(EntryTest, MissingOpeningScreenStopsTheDoor) {
  // openscr.asc is still there, so this also shows that the plain screen does not stand in for the
  // missing colour one. The message names the full path that was tried.
  std::filesystem::remove("openscr.ans");
  platform::testing::QueueConsoleLine("Ann Lee");
  EXPECT_EQ(Run({"LOCAL"}), 0);
  std::string out = TakeConsoleOutput();
  EXPECT_NE(out.find("The file: openscr.ans was not found!\r\nLooked for " +
                     std::filesystem::current_path().string() + "/openscr.ans"),
            std::string::npos);
}

TEST_F(EntryTest, LocalCallFromOpeningScreenToClosingTexts) {
  platform::testing::QueueConsoleLine("ann lee");
  // Any key after the opening screen and after the status listing, then Q at the menu.
  platform::testing::QueueKeys("  Q");
  EXPECT_EQ(Run({"Local"}), 0);
  std::string out = TakeConsoleOutput();
  // Typed as "ann lee", the name is stored capitalised. A local call has no drop file, so the
  // place, the speed and the 60 minutes are the values the local log-in fills in.
  EXPECT_EQ(DoorSession.UserName, "Ann Lee");
  EXPECT_EQ(DoorSession.UserLocation, "(Local Mode)");
  EXPECT_EQ(DoorSession.ConnectSpeed, "Local");
  EXPECT_EQ(DoorSession.MinutesAllowed, 60);
  EXPECT_TRUE(DoorSession.AnsiGraphics);
  // Notes where each stage of the call appears, so that their order can be compared. The positions
  // are checked for npos first, because npos is the largest value and a missing closing text would
  // otherwise pass as coming last.
  const std::size_t screen = out.find("LEXICADE COLOUR");
  const std::size_t press = out.find("\x1b[36mPress Any Key...\x1b[0m\x1b[1m\x1b[33m");
  const std::size_t menu = out.find("(\x1b[33m60\x1b[36m min Remain)\x1b[32m Your Command? ");
  const std::size_t thanks =
      out.find("\x1b[2J\x1b[H\x1b[1m\x1b[32mThank you for playing Lexicade (TM) Door v3.0f\n\r"
               "\x1b[0m\x1b[1m\x1b[33m\n\r"
               "Returning to Board!\n\r"
               "Please Wait!\n\r"
               "\x1b[0m\x1b[1m\x1b[33m\n\r");
  ASSERT_NE(screen, std::string::npos);
  ASSERT_NE(press, std::string::npos);
  ASSERT_NE(menu, std::string::npos);
  ASSERT_NE(thanks, std::string::npos);
  EXPECT_LT(screen, press);
  EXPECT_LT(press, menu);
  EXPECT_LT(menu, thanks);
  EXPECT_EQ(out.find("Sysop Commands"), std::string::npos);
  EXPECT_FALSE(platform::FileExists("Errors.Dat"));
}

namespace {

// A QBBS drop file for a caller: port line, speed, first and last name, place, graphics and
// the minutes left on lines 4, 5, 7, 8, 9, 10 and 12.
std::string Dorinfo(const std::string& port, const std::string& speed, const std::string& first,
                    const std::string& last, int minutes) {
  return DosLines({"THE BOARD", "JOE", "SYSOP", port, speed, "0", first, last, "SPRINGFIELD",
                   "1", "5", std::to_string(minutes)});
}

}  // namespace

TEST_F(EntryTest, BbsCallerFromTheDropFile) {
  struct Case {
    const char* what;
    const char* sysopFirst;
    const char* sysopLast;
    const char* port;
    const char* locked;
    const char* userFirst;
    const char* userLast;
    const char* name;
    bool sysop;
    const char* speed;
    uint32_t baud;  // 0: no port opened
  };
  // "NONE", "NO" and an empty locked speed leave the 2400 from the drop file in force, while 19200
  // replaces it for both the line and the speed shown. COM0 marks a local call, for which no port
  // is opened whatever the configuration says. In the sysop case both names differ in case only,
  // and they match after both have been capitalised.
  const Case cases[] = {
      {"caller", "Joe", "Sysop", "COM1", "NONE", "MARY", "JONES", "Mary Jones", false, "2400", 2400},
      {"sysop, both capitalised", "JOE", "SYSOP", "COM1", "NO", "joe", "sysop", "Joe Sysop", true,
       "2400", 2400},
      {"locked speed", "Joe", "Sysop", "COM1", "19200", "Mary", "Jones", "Mary Jones", false, "19200",
       19200},
      {"empty locked speed", "Joe", "Sysop", "COM1", "", "Mary", "Jones", "Mary Jones", false, "2400",
       2400},
      {"local call", "Joe", "Sysop", "COM0", "19200", "Mary", "Jones", "Mary Jones", false, "Local", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    platform::testing::ResetLines();
    DoorSession = DoorSessionRecord{};
    // Starts again from the sample lines, so that a change made for one case does not reach the
    // next.
    lines_ = SampleConfigLines();
    lines_[0] = "COM1";
    lines_[1] = c.sysopFirst;
    lines_[2] = c.sysopLast;
    lines_[4] = "./QBBS";
    lines_[10] = c.locked;
    WriteBytes("Dorinfo1.Def", Dorinfo(c.port, "2400", c.userFirst, c.userLast, 45));
    // A key for the opening screen, one for the status listing, then Q.
    if (c.baud == 0)
      platform::testing::QueueKeys("  Q");
    else
      platform::testing::FeedLine(1, "  Q");
    // The configuration is asked for in capitals, so it too is found without regard to case.
    EXPECT_EQ(Run({"./LEXICADE.CFG"}), 0);
    EXPECT_EQ(DoorSession.UserName, c.name);
    EXPECT_EQ(DoorSession.IsSysop, c.sysop);
    EXPECT_EQ(DoorSession.ConnectSpeed, c.speed);
    EXPECT_EQ(DoorSession.MinutesAllowed, 45);
    EXPECT_EQ(platform::testing::LineWasOpened(1), c.baud != 0);
    if (c.baud != 0) {
      EXPECT_EQ(platform::testing::LineBaud(1), c.baud);
      const std::string sent = platform::testing::TakeLineOutput(1);
      EXPECT_NE(sent.find("LEXICADE COLOUR"), std::string::npos);
      EXPECT_NE(sent.find("(\x1b[33m45\x1b[36m min Remain)"), std::string::npos) << sent;
      EXPECT_NE(sent.find("Thank you for playing Lexicade (TM) Door v3.0f"), std::string::npos);
      EXPECT_EQ(sent.find("Sysop Commands") != std::string::npos, c.sysop);
      // DTR has to stay up after the door has closed its port; dropping it would hang up on a
      // caller who is to return to the board.
      EXPECT_TRUE(platform::testing::LineDtr(1));  // the BBS keeps the caller
    }
  }
}

TEST_F(EntryTest, CallerGoneBeforeTheOpeningScreen) {
  lines_[0] = "COM2";
  lines_[4] = "./QBBS";
  platform::testing::ResetLines();
  WriteBytes("Dorinfo1.Def", Dorinfo("COM2", "2400", "Mary", "Jones", 45));
  // Carrier is dropped after ResetLines, which would set the line back, and before Run, so the
  // door finds the caller gone when it first looks. Nothing may then be sent to the line, and the
  // notice goes to the console only.
  platform::testing::SetCarrier(2, false);
  EXPECT_EQ(Run({"./LEXICADE.CFG"}), 0);
  EXPECT_EQ(platform::testing::TakeLineOutput(2), "");
  const std::string out = TakeConsoleOutput();
  EXPECT_NE(out.find("\r\nLoss of Carrier (Com2) Detected!\r\n"), std::string::npos);
  EXPECT_EQ(out.find("LEXICADE"), std::string::npos);
  EXPECT_EQ(out.find("Thank you"), std::string::npos);
}

TEST_F(EntryTest, CallerWithNoMinutesLeftGoesStraightToTheClosing) {
  lines_[0] = "COM1";
  lines_[4] = "./QBBS";
  platform::testing::ResetLines();
  // 0 minutes are left. The caller still sees the opening screen and the status listing, then the
  // message that the time is up, and never the command prompt.
  WriteBytes("Dorinfo1.Def", Dorinfo("COM1", "2400", "Mary", "Jones", 0));
  EXPECT_EQ(Run({"Lexicade.Cfg"}), 0);
  const std::string sent = platform::testing::TakeLineOutput(1);
  const std::size_t screen = sent.find("LEXICADE COLOUR");
  const std::size_t press = sent.find("Press Any Key...");
  const std::size_t status = sent.find("Games you are involved in:");
  const std::size_t up = sent.find("Your Time is Up!  You will be able to play again tomorrow.");
  const std::size_t thanks = sent.find("Thank you for playing Lexicade (TM) Door v3.0f");
  // This one check is enough for all five positions: each is below the next, and none can be npos,
  // the largest value, when the last is not.
  ASSERT_NE(thanks, std::string::npos);
  EXPECT_LT(screen, press);
  EXPECT_LT(press, status);
  EXPECT_LT(status, up);
  EXPECT_LT(up, thanks);
  EXPECT_EQ(sent.find("Your Command?"), std::string::npos);
}

TEST_F(EntryTest, CallerWhoNeverTypesIsDroppedAfterOneIdlePeriod) {
  // The opening screen's pause and the status listing's pause are one wait for the caller's
  // first key: the line-10 minutes count once, from the first of them.
  struct Case { const char* minutes; uint32_t seconds; };
  for (Case c : {Case{"1", 60}, {"10", 600}}) {
    SCOPED_TRACE(c.minutes);
    platform::testing::Reset();
    platform::testing::ResetLines();
    DoorSession = DoorSessionRecord{};
    lines_ = SampleConfigLines();
    lines_[0] = "COM1";
    lines_[4] = "./QBBS";
    lines_[9] = c.minutes;
    WriteBytes("Dorinfo1.Def", Dorinfo("COM1", "2400", "Mary", "Jones", 45));
    // No key is fed in this test. The time the door spends waiting is the difference between this
    // reading of the platform's clock and the one after Run.
    const uint32_t start = platform::testing::ClockMillisecondsSinceMidnight();
    EXPECT_EQ(Run({"Lexicade.Cfg"}), 0);
    const uint32_t waited = platform::testing::ClockMillisecondsSinceMidnight() - start;
    const std::string sent = platform::testing::TakeLineOutput(1);
    const std::size_t status = sent.find("Games you are involved in:");
    const std::size_t thanks = sent.find("Thank you for playing Lexicade (TM) Door v3.0f");
    ASSERT_NE(status, std::string::npos);
    ASSERT_NE(thanks, std::string::npos);
    EXPECT_LT(status, thanks);
    // One period and the few seconds of the closing texts, not a second period.
    EXPECT_GT(waited, c.seconds * 1000);
    // For one minute the wait must lie between 60000 and 70000 ms. If each pause had its own
    // period it would come to at least 120000 ms and fail here.
    EXPECT_LT(waited, (c.seconds + 10) * 1000);
  }
}

// Doors on several nodes may fail at the same moment. Each child process here logs its entries
// through the door's own end handler, all released at once onto a log that does not exist yet:
// the log must come out as one header and then whole lines only, every entry there once.
TEST_F(EntryTest, ErrorLogEntriesOfDoorsFailingAtOnceNeverMix) {
  constexpr int Doors = 6, EntriesEach = 40, Rounds = 8;
  // Matches the codes used here, 100 to 105, in an entry whose CR and LF have already been taken
  // off.
  const std::regex AnyErrorLine("Error Code Generated: 1[0-9][0-9] Address: [0-9A-F]{4}:[0-9A-F]{4}");
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE(round);
    // Each round starts without a log, so that the making of the file and the writing of its
    // header are also part of the race.
    std::remove("Errors.Dat");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int d = 0; d < Doors; ++d) {
      pid_t child = fork();
      if (child == 0) {
        // The child must close its copy of the write end. The read below ends only when no process
        // holds that end open, so one copy left in a child would keep them all waiting.
        close(go[1]);
        char byte;
        // Nothing is ever written to the pipe. The read blocks until the last write end is closed
        // and then returns 0; another result means the gate did not work, and exit code 2 makes
        // the parent's check fail.
        if (read(go[0], &byte, 1) != 0) _exit(2);  // waits until every door is ready
        for (int e = 0; e < EntriesEach; ++e) {
          platform::ExitCode = 100 + d;
          // The door number goes into the upper half and the entry number into the lower: for d =
          // 2 and e = 5 the address is 0x00030005. No two entries of a round are alike, so a lost
          // or doubled one shows in the counts.
          platform::ErrorAddr = 0x00010000u * static_cast<uint32_t>(d + 1) + static_cast<uint32_t>(e);
          ErrorExitHandler();
        }
        // Ends the child at once with _exit, so that it neither returns into the test run nor
        // writes out buffers copied from the parent.
        _exit(0);
      }
      children.push_back(child);
    }
    // The parent does not read, and closes its write end only after the last fork, so no child can
    // start while others are still being made.
    close(go[0]);
    close(go[1]);  // releases them all at once
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string log = ReadBytes("Errors.Dat");
    ASSERT_EQ(log.substr(0, ErrorLogHeader.size()), ErrorLogHeader);
    std::istringstream rest(log.substr(ErrorLogHeader.size()));
    std::set<std::string> seen;
    int count = 0;
    for (std::string line; std::getline(rest, line, '\n');) {
      // getline has removed the LF, so the CR must be the last character. An empty line or one
      // without a CR means that two writes have mixed.
      ASSERT_FALSE(line.empty() || line.back() != '\r') << line;
      line.pop_back();
      EXPECT_TRUE(std::regex_match(line, AnyErrorLine)) << line;
      seen.insert(line);
      ++count;
    }
    // 6 doors with 40 entries each must give 240 lines. The number of lines shows that none was
    // lost, and the size of the set that none stands there twice. A second header would already
    // have failed the pattern above.
    EXPECT_EQ(count, Doors * EntriesEach);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Doors * EntriesEach));
  }
}
