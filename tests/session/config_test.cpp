// The configuration file: positional lines, number lines that skip empty lines, cut text
// lines, the derived port, time-out and flow control, and the drop file chosen by line 5.
#include "session/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "session/session.h"
#include "sessionfixture.h"

using namespace session;
using namespace sessionfixture;
using namespace support;

namespace {

// Each test writes a configuration file, has ReadConfig read it and looks at the results in the
// globals DoorConfig and DoorSession.
class ConfigTest : public SessionTest {
 protected:
  // Writes the sample configuration with line n (1-based) replaced, and reads it.
  void ReadWithLine(int n, const std::string& text) {
    std::vector<std::string> lines = SampleConfigLines();
    // Line numbers count from 1, as in the configuration's own description, so line n is element n
    // - 1; n must lie within the sample's lines.
    lines[n - 1] = text;
    ReadBytesAsConfig(DosLines(lines));
  }

  // Takes the bytes as they are, so that a test can choose its own line ends or put a Ctrl-Z in
  // the middle. The argument LOCAL makes ReadConfig look for Lexicade.Cfg in the current
  // directory.
  void ReadBytesAsConfig(const std::string& bytes) {
    WriteBytes("Lexicade.Cfg", bytes);
    char type = 0;
    ReadConfig("LOCAL", type);
    // The door type is given back twice, through the parameter and in DoorConfig, and the two must
    // agree after every read.
    EXPECT_EQ(type, DoorConfig.DoorType);
  }
};

}  // namespace

TEST_F(ConfigTest, SampleLinesLandInTheirFields) {
  // At one minute past midnight the clock reads 60 seconds, the value expected in IdleSince below:
  // reading the configuration starts the idle time.
  platform::testing::SetClock(2026, 1, 1, 0, 1, 0);
  ReadBytesAsConfig(DosLines(SampleConfigLines()));
  EXPECT_EQ(DoorConfig.ComPortName, "COM2");
  EXPECT_EQ(DoorSession.ComPort, 2);
  EXPECT_EQ(DoorSession.SysopFirstName, "Joe");
  EXPECT_EQ(DoorSession.SysopLastName, "Sysop");
  EXPECT_EQ(DoorConfig.BulletinTitle, "The Test Board");
  EXPECT_EQ(DoorConfig.DoorType, '1');
  EXPECT_EQ(DoorConfig.DropFileLine, "C:\\BBS\\QBBS\\Dorinfo1.Def");
  EXPECT_EQ(DoorConfig.DictionaryPath, "lexicade.dic");
  EXPECT_EQ(DoorConfig.AnsiBulletinPath, "lexiblt.ans");
  EXPECT_EQ(DoorConfig.AsciiBulletinPath, "lexiblt.asc");
  EXPECT_EQ(DoorConfig.MaxGamesPerPlayer, 3);
  EXPECT_EQ(DoorConfig.IdleTimeout, 600);
  EXPECT_EQ(DoorConfig.LockedSpeed, "NONE");
  EXPECT_TRUE(DoorConfig.CtsFlowControl);
  EXPECT_EQ(DoorSession.IdleSince, 60);
}

// Minutes from 1 to 30 are taken and kept as seconds, so 30 gives 1800; 0, 31 and -5 lie outside
// and give the default of 600. Blanks and tabs before the number are skipped, a plus sign is
// allowed, and the number ends at the next blank: "  12  minutes" is 12, or 720 seconds.
TEST_F(ConfigTest, IdleTimeoutFromLineTen) {
  struct Case {
    const char* line;
    int32_t seconds;
  };
  for (Case c : {Case{"0", 600}, {"1", 60}, {"30", 1800}, {"31", 600}, {"-5", 600}, {"+7", 420},
                 {"  12  minutes", 720}, {"\t5\t", 300}}) {
    SCOPED_TRACE(c.line);
    ReadWithLine(10, c.line);
    EXPECT_EQ(DoorConfig.IdleTimeout, c.seconds);
  }
}

// Flow control is on unless the line contains "no" somewhere, in any case. That is why NORMAL
// switches it off, and "yes, not now" too, while an empty line leaves it on.
TEST_F(ConfigTest, CtsLineTwelve) {
  struct Case {
    const char* line;
    bool cts;
  };
  for (Case c : {Case{"YES", true}, {"", true}, {"rts/cts", true}, {"NO", false}, {"NONE", false},
                 {"NORMAL", false}, {"no", false}, {"yes, not now", false}}) {
    SCOPED_TRACE(c.line);
    ReadWithLine(12, c.line);
    EXPECT_EQ(DoorConfig.CtsFlowControl, c.cts);
  }
}

TEST_F(ConfigTest, LockedSpeedLineElevenIsUpperCased) {
  for (auto [line, stored] : {std::pair{"19200", "19200"}, {"none", "NONE"}, {"N", "N"}, {"", ""}}) {
    SCOPED_TRACE(line);
    ReadWithLine(11, line);
    EXPECT_EQ(DoorConfig.LockedSpeed, stored);
  }
}

// Only COM1 to COM4 name a port, in any case and with any text after the digit; everything else,
// COM5 and the empty line included, falls back to port 1.
TEST_F(ConfigTest, PortFromLineOne) {
  struct Case {
    const char* line;
    int port;
  };
  for (Case c : {Case{"COM1", 1}, {"COM3", 3}, {"com4", 4}, {"COM5", 1}, {"AUX", 1}, {"COM", 1},
                 {"", 1}, {"COM2 fast", 2}}) {
    SCOPED_TRACE(c.line);
    ReadWithLine(1, c.line);
    EXPECT_EQ(DoorSession.ComPort, c.port);
  }
}

// The number is kept in one byte: 260 is 256 + 4 and leaves 4, and -1 leaves 255.
TEST_F(ConfigTest, MaxGamesKeepsTheLowEightBits) {
  for (auto [line, games] : {std::pair{"3", 3}, {"260", 4}, {"0", 0}, {"-1", 255}}) {
    SCOPED_TRACE(line);
    ReadWithLine(9, line);
    EXPECT_EQ(DoorConfig.MaxGamesPerPlayer, games);
  }
}

TEST_F(ConfigTest, LongTextLinesAreCutAndTheNextLineStillReads) {
  std::vector<std::string> lines = SampleConfigLines();
  lines[1] = std::string(30, 'F');                       // text 25
  lines[5] = "/dict/" + std::string(90, 'd') + ".dic";  // text 79
  ReadBytesAsConfig(DosLines(lines));
  EXPECT_EQ(DoorSession.SysopFirstName, std::string(25, 'F'));
  EXPECT_EQ(DoorSession.SysopLastName, "Sysop");
  EXPECT_EQ(DoorConfig.DictionaryPath, "/dict/" + std::string(73, 'd'));
  EXPECT_EQ(DoorConfig.AnsiBulletinPath, "lexiblt.ans");
}

// Only number lines pass over empty lines. The 5 becomes the games, the 7 becomes 7 * 60 = 420
// seconds, and the texts after them move up by one line as well.
TEST_F(ConfigTest, EmptyNumberLineShiftsTheRest) {
  // Line 9 empty: its number comes from line 10, line 10's from line 11, and so on.
  ReadBytesAsConfig(DosLines({"COM1", "Joe", "Sysop", "Board", "QBBS", "dic", "a", "b", "", "5",
                              "7", "19200", "NO"}));
  EXPECT_EQ(DoorConfig.MaxGamesPerPlayer, 5);
  EXPECT_EQ(DoorConfig.IdleTimeout, 420);
  EXPECT_EQ(DoorConfig.LockedSpeed, "19200");
  EXPECT_FALSE(DoorConfig.CtsFlowControl);
}

TEST_F(ConfigTest, ShortFileGivesEmptyTextsAndZeroNumbers) {
  // Ctrl-Z ends the file: what follows it is never read.
  ReadBytesAsConfig(DosLines({"COM1", "Joe", "Sysop", "Board", "QBBS", "dic"}) +
                    "\x1a" "a\r\nb\r\n9\r\n1\r\n");
  EXPECT_EQ(DoorConfig.AnsiBulletinPath, "");
  EXPECT_EQ(DoorConfig.MaxGamesPerPlayer, 0);
  EXPECT_EQ(DoorConfig.IdleTimeout, 600);
  EXPECT_EQ(DoorConfig.LockedSpeed, "");
  EXPECT_TRUE(DoorConfig.CtsFlowControl);
}

TEST_F(ConfigTest, CarriageReturnLineFeedOrEitherAloneEndsALine) {
  ReadBytesAsConfig("COM3\rJoe\nSysop\r\n\r\nQBBS\r\n");
  EXPECT_EQ(DoorSession.ComPort, 3);
  EXPECT_EQ(DoorSession.SysopFirstName, "Joe");
  EXPECT_EQ(DoorSession.SysopLastName, "Sysop");
  EXPECT_EQ(DoorConfig.BulletinTitle, "");
  EXPECT_EQ(DoorConfig.DoorType, '1');

  // The whole sample saved with Linux line ends reads as it does with DOS ones.
  std::string lfOnly = DosLines(SampleConfigLines());
  // Each pass removes the carriage return of the first pair still found and keeps its line feed,
  // until no pair is left.
  for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
  ReadBytesAsConfig(lfOnly);
  EXPECT_EQ(DoorSession.SysopLastName, "Sysop");
  EXPECT_EQ(DoorConfig.DropFileLine, "C:\\BBS\\QBBS\\Dorinfo1.Def");
  EXPECT_EQ(DoorConfig.MaxGamesPerPlayer, 3);
  EXPECT_EQ(DoorConfig.LockedSpeed, "NONE");
  EXPECT_TRUE(DoorConfig.CtsFlowControl);
}

// A bad number halts with error 106 after a message that gives the full path, the line and the
// word that failed.
TEST_F(ConfigTest, MalformedNumberIsRunTimeError106AndTheSysopIsToldWhere) {
  std::filesystem::create_directory("node2");
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    const char* file;  // as given on the command line
    int line;          // 9 or 10 (an empty line 9 shifts line 10's value onto it)
    const char* text;
    const char* told;  // the line number and text the sysop is told of
  };
  const Case cases[] = {
      {"Lexicade.Cfg", 9, "3x", "line 9, holds \"3x\""},
      {"Lexicade.Cfg", 9, "x", "line 9, holds \"x\""},
      {"Lexicade.Cfg", 9, "-", "line 9, holds \"-\""},
      {"Lexicade.Cfg", 10, "1.5 minutes", "line 10, holds \"1.5\""},
      {"Lexicade.Cfg", 10, "99999999999", "line 10, holds \"99999999999\""},
      {"Lexicade.Cfg", 9, "", "line 11, holds \"NONE\""},
      {"node2/Node2.Cfg", 10, "three", "line 10, holds \"three\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    std::vector<std::string> lines = SampleConfigLines();
    lines[c.line - 1] = c.text;
    WriteBytes(c.file, DosLines(lines));
    // Empties the captured output, so that the comparison at the end of the pass sees this read's
    // message alone.
    platform::testing::TakeConsoleOutput();
    char type = 0;
    // The default file is reached through LOCAL and the other by its path, so both ways of naming
    // a configuration are covered.
    const char* argument = std::string(c.file) == "Lexicade.Cfg" ? "LOCAL" : c.file;
    try {
      ReadConfig(argument, type);
      // Reached only if ReadConfig returns normally; without it such a row would skip the checks
      // in the handler unnoticed.
      ADD_FAILURE() << "no run-time error";
    } catch (const platform::testing::HaltException& e) {
      EXPECT_EQ(e.Code, platform::ErrInvalidNumeric);
      EXPECT_NE(e.ErrorAddress, 0u);
    }
    EXPECT_EQ(platform::testing::TakeConsoleOutput(),
              here + "/" + c.file + ", " + c.told + ", which is not a number.\r\n");
  }
}

// A file that cannot be found is an ordinary stop with exit code 0, not a run-time error, and the
// message repeats the argument letter for letter, even when it is a spelling of LOCAL.
TEST_F(ConfigTest, MissingFileNamesTheArgumentAsTyped) {
  for (const char* argument : {"local", "Local", "/no/such/dir/door.cfg"}) {
    SCOPED_TRACE(argument);
    platform::testing::TakeConsoleOutput();
    char type = 0;
    EXPECT_EQ(ExitCodeOf([&] { ReadConfig(argument, type); }), 0);
    EXPECT_EQ(platform::testing::TakeConsoleOutput(),
              std::string(argument) + " file not found!  Halting...\r\n");
  }
}

TEST_F(ConfigTest, ArgumentOtherThanLocalIsThePath) {
  std::vector<std::string> lines = SampleConfigLines();
  // The sample names COM2, so port 4 can only have come from this file.
  lines[0] = "COM4";
  std::filesystem::create_directories("node1");
  WriteBytes("node1/door.cfg", DosLines(lines));
  char type = 0;
  ReadConfig("node1/door.cfg", type);
  EXPECT_EQ(DoorSession.ComPort, 4);
}

TEST_F(ConfigTest, ConfigNameFoundWhateverItsCase) {
  std::vector<std::string> lines = SampleConfigLines();
  lines[0] = "COM3";
  // The door asks for Lexicade.Cfg; on a file system that tells case apart, the file is found only
  // if the search ignores case.
  WriteBytes("LEXICADE.CFG", DosLines(lines));
  char type = 0;
  ReadConfig("LOCAL", type);
  EXPECT_EQ(DoorSession.ComPort, 3);
}

// A directory such as NODE1 names a node but no package, so it cannot choose a layout. This stop
// ends with exit code 1, where the missing configuration file ends with 0.
TEST_F(ConfigTest, NoKeywordInLineFiveIsAnInvalidDoorType) {
  for (const char* line : {"", "C:\\BBS\\NODE1\\", "MAXIMUS"}) {
    SCOPED_TRACE(line);
    std::vector<std::string> lines = SampleConfigLines();
    lines[4] = line;
    WriteBytes("Lexicade.Cfg", DosLines(lines));
    platform::testing::TakeConsoleOutput();
    char type = 0;
    EXPECT_EQ(ExitCodeOf([&] { ReadConfig("LOCAL", type); }), 1);
    EXPECT_EQ(platform::testing::TakeConsoleOutput(), "Invalid Door Type in Lexicade.Cfg File!\r\n");
  }
}

// Keywords match in any case and the directory is copied as typed, which matters where the file
// system tells case apart. The last part of the line is replaced by the drop file's name, and its
// final character supplies the node, upper-cased: "lynxa" gives ExtInfoA.QBS.
TEST_F(ConfigTest, LineFiveChoosesInAnyCaseAndKeepsTheDirectorysSpelling) {
  struct Case { const char* line; char type; const char* path; };
  for (Case c : {Case{"/home/bbs/rbbs/node2", '7', "/home/bbs/rbbs/DorInfo2.Def"},
                 {"/home/Bbs/Node1/qbbs", '1', "/home/Bbs/Node1/Dorinfo1.Def"},
                 {"./lynxa", '9', "./ExtInfoA.QBS"}}) {
    SCOPED_TRACE(c.line);
    ReadWithLine(5, c.line);
    EXPECT_EQ(DoorConfig.DoorType, c.type);
    EXPECT_EQ(DoorConfig.DropFileLine, c.path);
  }
}

TEST(SelectDropFile, KeywordsDirectoriesAndNodes) {
  struct Case {
    const char* line;
    char type;
    const char* path;
  };
  // The directory is everything up to the last slash or backslash, and the keyword may stand
  // anywhere in the line. For types 7 and 9 the node is the last character of the remaining name
  // without its extension, so EXTINFO2.QBS gives 2 and RBBSLYNX gives X, with no directory at all.
  const Case cases[] = {
      {"C:\\QBBS\\", '1', "C:\\QBBS\\Dorinfo1.Def"},
      {"./QBBS", '1', "./Dorinfo1.Def"},
      {"C:\\GAP\\DOOR.SYS", '2', "C:\\GAP\\Door.Sys"},
      {"D:\\PCB\\NODE1\\", '3', "D:\\PCB\\NODE1\\PCBoard.Sys"},
      {"C:\\GT\\", '4', "C:\\GT\\GTUser.BBS"},
      {"C:\\GENESIS\\", '5', "C:\\GENESIS\\CallInfo.BBS"},
      {"C:\\WILDCAT\\", '6', "C:\\WILDCAT\\CallInfo.BBS"},
      {"C:\\RBBS\\NODE3", '7', "C:\\RBBS\\DorInfo3.Def"},
      {"C:\\GT\\RBBS\\NODE3", '7', "C:\\GT\\RBBS\\DorInfo3.Def"},  // the later keyword wins
      {"C:\\RBBS\\DORINFO5.DEF", '7', "C:\\RBBS\\DorInfo5.Def"},
      {"C:\\RBBS\\NODENAME97", '7', "C:\\RBBS\\DorInfoE.Def"},     // name cut to 8: NODENAME
      {"C:\\RBBS\\", '7', "C:\\RBBS\\DorInfo1.Def"},               // no node named: node 1
      {"C:\\LYNX\\EXTINFO2.QBS", '9', "C:\\LYNX\\ExtInfo2.QBS"},
      {"/BBS/LYNX/NODE4", '9', "/BBS/LYNX/ExtInfo4.QBS"},
      {"RBBSLYNX", '9', "ExtInfoX.QBS"},
      {"/BBS/NODE1/DOOR32.SYS", '8', "/BBS/NODE1/Door32.Sys"},
      {"/BBS/NODE1/DOOR32", '8', "/BBS/NODE1/Door32.Sys"},
      // Tested after the others, so DOOR32 wins over a package named in the directory.
      {"/GT/RBBS/LYNX/DOOR32.SYS", '8', "/GT/RBBS/LYNX/Door32.Sys"},
      {"/DOOR32/NODE1/DOOR.SYS", '8', "/DOOR32/NODE1/Door32.Sys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string path;
    EXPECT_EQ(SelectDropFile(c.line, path), c.type);
    EXPECT_EQ(path, c.path);
  }
}

// Type '0' means that the layout is not known. Without a keyword only the last part of the path is
// looked at: dorinfo1.def counts as type 7 unless qbbs makes it type 1, and callinfo.bbs stays
// open because two packages use that name. Dorinfo12.def has one character too many for a node. An
// unknown keyword gives '0' even where the name alone would do.
TEST(SelectDropFile, LayoutOfADropFileNamedOnTheCommandLine) {
  struct Case {
    const char* path;
    const char* keyword;
    char type;
  };
  const Case cases[] = {
      {"/bbs/node1/door32.sys", "", '8'},  {"/bbs/node1/DOOR32.SYS", "", '8'},
      {"C:\\BBS\\Door.Sys", "", '2'},     {"pcboard.sys", "", '3'},
      {"/bbs/GTUSER.BBS", "", '4'},        {"/bbs/dorinfo1.def", "", '7'},
      {"/bbs/DORINFO3.DEF", "", '7'},      {"/bbs/extinfo2.qbs", "", '9'},
      // The keyword says what the name cannot, and wins over the name.
      {"/bbs/callinfo.bbs", "", '0'},      {"/bbs/callinfo.bbs", "genesis", '5'},
      {"/bbs/callinfo.bbs", "WILDCAT", '6'}, {"/bbs/dorinfo1.def", "qbbs", '1'},
      {"/bbs/drop.txt", "door32", '8'},    {"/bbs/drop.txt", "", '0'},
      {"/bbs/dorinfo12.def", "", '0'},     {"/door32.sys/info", "", '0'},
      {"/bbs/door.sys", "nonsense", '0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + "," + c.keyword);
    EXPECT_EQ(DoorTypeOfDropFile(c.path, c.keyword), c.type);
  }
}

// The directory alone is 6 + 75 + 1 = 82 characters, so the cut falls inside it: 73 of the Ns stay
// and nothing of the file's name. The keyword is still found, so the type is unaffected by the
// cut.
TEST(SelectDropFile, PathIsCutToSeventyNine) {
  const std::string dir = "/QBBS/" + std::string(75, 'N') + "/";
  std::string path;
  EXPECT_EQ(SelectDropFile(dir, path), '1');
  EXPECT_EQ(path, (dir + "Dorinfo1.Def").substr(0, 79));
}
