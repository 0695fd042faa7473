// The call log: one line for each call, however it ended, with its node, caller and the games
// it changed; a log that cannot be written leaves the call as it was.
#include "session/calllog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "door/doormain.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/session.h"
#include "sessionfixture.h"
#include "store/gamefile.h"

using namespace session;
using namespace sessionfixture;
using namespace support;

namespace {

std::string Dorinfo(int minutes, const std::string& first = "MARY",
                    const std::string& last = "JONES") {
  return DosLines({"THE BOARD", "JOE", "SYSOP", "COM1", "2400 BAUD,N,8,1", "0", first, last,
                   "SPRINGFIELD", "1", "5", std::to_string(minutes)});
}

// Whole-door tests: each one runs the door to its end and then reads the log it left in the
// current directory.
class CallLogTest : public DoorRunTest {
 protected:
  void SetUp() override {
    DoorRunTest::SetUp();
    platform::testing::ResetLines();
    lines_[0] = "COM1";
    lines_[4] = "./QBBS";
    // Both opening screens must exist, since a door that finds its screen gone stops with a
    // start-up problem instead of the ending under test.
    WriteBytes("openscr.ans", "\x1b[2JLEXICADE\r\n");
    WriteBytes("openscr.asc", "LEXICADE\r\n");
  }

  // The log's one line without its date and time, which are checked for their form.
  std::string OnlyLine() {
    const std::string log = ReadBytes(CallLogName);
    // The date and the hour are fixed, so tests that use this pattern depend on the test clock
    // standing at 12 o'clock on 2026-01-01; only minutes and seconds may move on during a call.
    static const std::regex line("2026-01-01 12:[0-5][0-9]:[0-5][0-9] \\| ([^\r\n]*)\r\n");
    std::smatch m;
    // The pattern must match the whole file and its text part cannot cross a line end, so an empty
    // log and a log of two lines both come back as this message, with the log's content shown in
    // the failed comparison.
    if (!std::regex_match(log, m, line)) return "not one line: " + log;
    return m[1];
  }
};

// Every row is a complete run of the door with its own arguments, configuration, drop file,
// carrier and input. Both the exit code and the text after the date and time are compared.
TEST_F(CallLogTest, EachWayACallEndsGetsItsLine) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int configLine;  // 1-based, 0 for none
    const char* configText;
    const char* dropFile;  // nullptr: none
    bool carrier;
    // With nullptr no line is queued. An empty string is queued as an empty answer to the log-in,
    // which abandons it.
    const char* consoleLine;  // the local log-in
    const char* keys;         // local keys
    // Start-up problems end with 0 here, except the invalid door type with 1; a run-time error
    // ends with its own number, 106 for the word "three" where a number belongs.
    int exitCode;
    const char* line;
    // Stops before the configuration is read make no log of their own: one is there already.
    bool logThere = false;
  };
  // The table keeps bare pointers into these strings, so they need names that outlive it; c_str()
  // of a temporary would dangle before the loop starts.
  const std::string dorinfo45 = Dorinfo(45), dorinfo0 = Dorinfo(0), nobody = Dorinfo(45, "", "");
  const Case cases[] = {
      {"quit", {"LOCAL"}, 0, "", nullptr, true, "ann lee", "  Q", 0,
       "node local | Ann Lee | quit | games -"},
      {"carrier loss", {"Lexicade.Cfg"}, 0, "", dorinfo45.c_str(), false, nullptr, "", 0,
       "node 1 | Mary Jones | carrier loss | games -"},
      {"time used up", {"Lexicade.Cfg"}, 0, "", dorinfo0.c_str(), true, nullptr, "", 0,
       "node 1 | Mary Jones | time used up | games -"},
      // No key at all from the caller: the idle time-out of line 10 (1 minute) ends the call.
      {"idle time-out", {"Lexicade.Cfg"}, 10, "1", dorinfo45.c_str(), true, nullptr, "", 0,
       "node 1 | Mary Jones | idle time-out | games -"},
      // A local call is the local node from the start, its configuration's faults included.
      {"run-time error", {"LOCAL"}, 9, "three", nullptr, true, nullptr, "", 106,
       "node local | - | run-time error 106 | games -"},
      {"syntax", {}, 0, "", nullptr, true, nullptr, "", 0,
       "node - | - | start-up problem: Syntax:  LexiDoor [Lexicade.Cfg \xC2\xA6 Local] | games -",
       true},
      {"no configuration", {"Other.Cfg"}, 0, "", nullptr, true, nullptr, "", 0,
       "node - | - | start-up problem: Other.Cfg file not found!  Halting... | games -", true},
      {"door type", {"Lexicade.Cfg"}, 5, "./NOBBS", nullptr, true, nullptr, "", 1,
       "node - | - | start-up problem: Invalid Door Type in Lexicade.Cfg File! | games -"},
      {"no drop file", {"Lexicade.Cfg"}, 5, "node7/RBBS7", nullptr, true, nullptr, "", 0,
       "node 7 | - | start-up problem: node7/DorInfo7.Def File NOT Found! | games -"},
      {"no user name", {"Lexicade.Cfg"}, 0, "", nobody.c_str(), true, nullptr, "", 0,
       "node 1 | - | start-up problem: ./Dorinfo1.Def gives no User Name! | games -"},
      {"log-in abandoned", {"LOCAL"}, 0, "", nullptr, true, "", "", 0,
       "node local | - | start-up problem: Local Play Aborted! | games -"},
      // DOOR32.SYS names its node on line 11, whatever its directory.
      {"door32 node", {"Lexicade.Cfg", "--dropfile", "node2/Door32.Sys"}, 0, "", nullptr, false,
       nullptr, "", 0, "node 4 | Mary Jones | carrier loss | games -"},
  };
  // All rows share one process and one directory, so each pass first takes away what the row
  // before left: log, drop file, session record and changed configuration line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(CallLogName);
    // An empty file is enough to count as a log that is already there, and OnlyLine still finds
    // just the one line added to it.
    if (c.logThere) WriteBytes(CallLogName, "");
    std::filesystem::remove("Dorinfo1.Def");
    // Without a new record the caller's name of the row before could show up in a line that
    // expects "-".
    DoorSession = DoorSessionRecord{};
    lines_ = SampleConfigLines();
    lines_[0] = "COM1";
    lines_[4] = "./QBBS";
    if (c.configLine > 0) lines_[c.configLine - 1] = c.configText;
    if (c.dropFile != nullptr) WriteBytes("Dorinfo1.Def", c.dropFile);
    std::filesystem::create_directory("node2");
    // Written for every row but named only by the --dropfile one. Its eleventh line is 4 while its
    // directory is node2, so "node 4" in the log shows which of the two decides.
    WriteBytes("node2/Door32.Sys", "1\r\n-1\r\n38400\r\nMy BBS 1.0\r\n12\r\nMary Jones\r\nmary jones\r\n"
                                   "20\r\n45\r\n1\r\n4\r\n");
    // The reset has to come before the carrier is set, or the row's own carrier state would not
    // last until the run.
    platform::testing::ResetLines();
    platform::testing::SetCarrier(1, c.carrier);
    if (c.consoleLine != nullptr) platform::testing::QueueConsoleLine(c.consoleLine);
    platform::testing::QueueKeys(c.keys);
    EXPECT_EQ(Run(c.args), c.exitCode);
    EXPECT_EQ(OnlyLine(), c.line);
  }
}

// The screen is sent after the log-in, so the line already has the caller's name although the
// problem counts as one of start-up.
TEST_F(CallLogTest, AMissingOpeningScreenIsAStartUpProblem) {
  std::filesystem::remove("openscr.ans");
  WriteBytes(CallLogName, "");  // a door directory's log, which the screen went missing from
  platform::testing::QueueConsoleLine("Ann Lee");
  EXPECT_EQ(Run({"LOCAL"}), 0);
  // On the screen this message takes two lines, with a line end before "Looked for"; in the log a
  // space stands there, which keeps the entry on one line.
  EXPECT_EQ(OnlyLine(), "node local | Ann Lee | start-up problem: "
                        "The file: openscr.ans was not found! Looked for " +
                            std::filesystem::current_path().string() +
                            "/openscr.ans (the door reads its files in the directory it starts "
                            "in) | games -");
}

// The door's files lie in a subdirectory while the door starts in its parent. None of these starts
// may leave a log, neither where it was started nor beside the configuration.
TEST_F(CallLogTest, NoLogIsMadeOutsideADoorDirectory) {
  std::filesystem::create_directory("door");
  WriteBytes("door/Lexicade.Cfg", DosLines(lines_));
  WriteBytes("door/Dorinfo1.Def", Dorinfo(45));
  WriteBytes("door/openscr.ans", "LEXICADE\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool screens;  // the current directory holds the opening screens
    int exitCode;
  };
  const Case cases[] = {
      {"no configuration here", {"LOCAL"}, true, 0},
      {"a configuration that is missing", {"door/Other.Cfg"}, true, 0},
      {"no argument", {}, true, 0},
      // Configuration and drop file found by their paths, but the door runs elsewhere.
      {"started outside the door directory", {"door/Lexicade.Cfg", "--dropfile",
                                              "door/Dorinfo1.Def,QBBS"}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The screens are not written again, so the row without them has to stay the last one.
    if (!c.screens) {
      std::filesystem::remove("openscr.ans");
      std::filesystem::remove("openscr.asc");
    }
    platform::testing::ResetLines();
    platform::testing::SetCarrier(1, true);
    platform::testing::QueueConsoleLine("ann lee");
    // The current directory must hold no configuration, so the command line is built here by hand
    // instead of through Run, which works from lines_.
    std::filesystem::remove("Lexicade.Cfg");
    argv_.clear();
    std::vector<std::string> args = c.args;
    // The program's name takes the place of argv[0]. It goes in before the pointers are taken,
    // because inserting moves the strings.
    args.insert(args.begin(), "lexidoor");
    // argv_ points into args, which therefore has to live until DoorMain has ended; clearing argv_
    // first drops the pointers into the args of the pass before.
    for (std::string& a : args) argv_.push_back(a.data());
    platform::SetCommandLine(static_cast<int>(args.size()), argv_.data());
    // No exit procedure of an earlier run may be left in the chain when the door starts again in
    // the same process.
    platform::ExitProc = nullptr;
    EXPECT_EQ(ExitCodeOf([] { DoorMain(); }), c.exitCode);
    EXPECT_FALSE(std::filesystem::exists(CallLogName));
    EXPECT_FALSE(std::filesystem::exists("door/Lexicade.Log"));
  }
}

// Two calls follow a line that is already in the file. The pattern covers the whole log, so it
// fails if the old line is lost, if the order changes or if a call adds more than one line.
TEST_F(CallLogTest, CallsAreAppendedOneLineEach) {
  WriteBytes(CallLogName, "an older line\r\n");
  for (const char* name : {"ann lee", "bob ray"}) {
    platform::testing::QueueConsoleLine(name);
    platform::testing::QueueKeys("  Q");
    EXPECT_EQ(Run({"LOCAL"}), 0);
  }
  const std::string log = ReadBytes(CallLogName);
  EXPECT_TRUE(std::regex_match(
      log, std::regex("an older line\r\n"
                      "[-0-9]{10} [:0-9]{8} \\| node local \\| Ann Lee \\| quit \\| games -\r\n"
                      "[-0-9]{10} [:0-9]{8} \\| node local \\| Bob Ray \\| quit \\| games -\r\n")))
      << log;
}

TEST_F(CallLogTest, ALogThatCannotBeWrittenLeavesTheCallAsItWas) {
  // A directory with the log's name makes opening it as a file fail, whatever rights the test runs
  // with.
  std::filesystem::create_directory(CallLogName);
  platform::testing::QueueConsoleLine("ann lee");
  platform::testing::QueueKeys("  Q");
  EXPECT_EQ(Run({"LOCAL"}), 0);
  EXPECT_NE(platform::testing::TakeConsoleOutput().find("Thank you for playing"),
            std::string::npos);
  EXPECT_FALSE(platform::FileExists("Errors.Dat"));
}

// The log gets the address of the changed-games mask while the mask is still 0, and the saves come
// later, so the listed games show that it is read when the call ends. Games 7, 3 and 7 set bits 7
// and 3, hence "3 7": ascending, and each once.
TEST_F(CallLogTest, GamesSavedOrKilledDuringTheCallAreListed) {
  store::ChangedGames = 0;
  StartCallLog(&store::ChangedGames);
  store::NewGameState();
  store::SaveGame(7);
  store::SaveGame(3);
  store::SaveGame(7);
  // No configuration is read in this test. This call stands in for that step, before which a stop
  // makes no log of its own.
  NoteConfigurationFound();
  DoorSession.UserName = "Mary Jones";
  SetCallNode("2");
  LogCallEnd(CallEnding::Quit);
  LogCallEnd(CallEnding::CarrierLoss);  // a call has one line only
  EXPECT_EQ(OnlyLine(), "node 2 | Mary Jones | quit | games 3 7");
  platform::ExitProc = nullptr;
}

// Carriage return, line feed and escape each become one question mark, so text from a caller can
// neither start a second line nor send a screen code. Bit n of the mask stands for game n: 0x3FE
// has bits 1 to 9 set and bit 0 clear, which lists games 1 to 9.
TEST(CallLogLineTest, FieldsStayOnTheirOneLine) {
  EXPECT_EQ(CallLogLine("2026-12-24 01:35:31", "3", "Mary\r\nJones\x1b[2J", "quit", 0x3FE),
            "2026-12-24 01:35:31 | node 3 | Mary??Jones?[2J | quit | games 1 2 3 4 5 6 7 8 9\r\n");
}

TEST(CallLogLineTest, TheLineIsUtf8AndSplitsIntoItsFiveFields) {
  struct Case { const char* node; const char* caller; const char* ending; const char* line; };
  // Some expected texts are split in two literals because a hex escape takes in every hex digit
  // after it: "\xA6" followed directly by 2 or B would be read as one longer escape.
  const Case cases[] = {
      // The separator inside a field is written as the broken bar.
      {"1", "Ann | Lee", "quit", "node 1 | Ann \xC2\xA6 Lee | quit"},
      {"1|2", "A|B", "stopped: x | y", "node 1\xC2\xA6" "2 | A\xC2\xA6" "B | stopped: x \xC2\xA6 y"},
      // Names come in CP437 from drop files and the console: the log has them in UTF-8.
      {"1", "J\x81rgen M\x81ller \xB3\xE1", "quit",
       "node 1 | J\xC3\xBCrgen M\xC3\xBCller \xE2\x94\x82\xC3\x9F | quit"},
      // A message holding a path of the file system is UTF-8 already and stays so; one that
      // is not UTF-8 is taken as CP437.
      {"2", "Ann Lee", "start-up problem: /home/j\xC3\xBCrgen/x.cfg file not found!",
       "node 2 | Ann Lee | start-up problem: /home/j\xC3\xBCrgen/x.cfg file not found!"},
      {"2", "Ann Lee", "start-up problem: /bbs/M\x81ller/Door.Sys File NOT Found!",
       "node 2 | Ann Lee | start-up problem: /bbs/M\xC3\xBCller/Door.Sys File NOT Found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    const std::string line = CallLogLine("2026-12-24 01:35:31", c.node, c.caller, c.ending, 0);
    EXPECT_EQ(line, std::string("2026-12-24 01:35:31 | ") + c.line + " | games -\r\n");
    // The fields are date and time, node, caller, ending and games, so a whole line has four
    // separators. The search steps on by 3, the length of " | ", and counts one field more than it
    // finds.
    std::size_t fields = 1;
    for (std::size_t at = 0; (at = line.find(" | ", at)) != std::string::npos; at += 3) ++fields;
    EXPECT_EQ(fields, 5u);
  }
}

// Types 7 and 9 carry the node as the last character of the file's name, which wins over a node
// directory: node2/ExtInfo5.QBS is node 5. For types 1, 2 and 3 the NODE directory gives it, so
// NODE4\Dorinfo1.Def is node 4 in spite of the 1 in its name; without such a directory it is node
// 1.
TEST(CallLogNodeTest, NodeOfTheDropFile) {
  struct Case { char type; const char* path; const char* node; };
  for (Case c : {Case{'7', "C:/RBBS/DorInfo3.Def", "3"}, {'9', "/bbs/node2/ExtInfo5.QBS", "5"},
                 {'2', "/home/bbs/node12/Door.Sys", "12"},
                 {'1', "C:\\BBS\\NODE4\\Dorinfo1.Def", "4"},
                 {'1', "./Dorinfo1.Def", "1"}, {'3', "PCBoard.Sys", "1"},
                 {'7', "/bbs/node6/DorInfoA.Def", "A"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NodeOfDropFile(c.type, c.path), c.node);
  }
}

}  // namespace
