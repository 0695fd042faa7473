// Each drop-file layout read from a small file written by hand from its table: the caller's
// fields, local calls, graphics, minutes, the sysop's name, and the malformed files that stop
// the door.
#include "bbs/dropfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/hardware.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/session.h"
#include "session/textutil.h"
#include "tests/support/files.h"

namespace {

using session::DoorSession;
using support::DosLines;
using support::Int16;
using support::WriteBytes;

// Bytes laid into a record of the given size at their offsets.
std::string Record(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& fields,
                   char fill = '\0') {
  // Each field replaces as many bytes as it brings, so the record keeps its size as long as the
  // field ends within it. A field running over the end would lengthen the record, and an offset
  // beyond the end throws.
  std::string record(size, fill);
  for (const auto& [offset, bytes] : fields) record.replace(offset, bytes.size(), bytes);
  return record;
}

std::vector<std::string> Dorinfo(const std::string& port = "COM1", const std::string& first = "JOHN",
                                 const std::string& last = "SMITH",
                                 const std::string& graphics = "1",
                                 const std::string& minutes = "45") {
  return {"THE TEST BOARD", "JANE", "OPERATOR", port, "2400 BAUD,N,8,1", " 0", first, last,
          "SPRINGFIELD, IL", graphics, "100", minutes};
}

std::vector<std::string> DoorSys(const std::string& port = "COM1:",
                                 const std::string& minutes = "45",
                                 const std::string& graphics = "GR") {
  std::vector<std::string> lines = {port, "9600"};
  for (int i = 3; i <= 9; ++i) lines.push_back("skip" + std::to_string(i));
  lines.push_back("JOHN SMITH");
  lines.push_back("SPRINGFIELD, IL");
  for (int i = 12; i <= 18; ++i) lines.push_back("skip" + std::to_string(i));
  lines.push_back(minutes);
  lines.push_back(graphics);
  lines.push_back("the rest is ignored");
  return lines;
}

std::vector<std::string> CallInfo(const std::string& speedCode = "0", const std::string& line5 = "30",
                                  const std::string& line9 = "45", const std::string& line28 = "R") {
  std::vector<std::string> lines = {"JOHN SMITH", speedCode, "SPRINGFIELD, IL", "PASSWORD", line5,
                                    "COLOR", "7", "8", line9};
  for (int i = 10; i <= 27; ++i) lines.push_back("x");
  lines.push_back(line28);
  return lines;
}

// The reader reports through the global DoorSession, so every test starts from a fresh one with a
// known sysop. Tests that loop over cases clear it again themselves where a value left from the
// case before could hide a mistake.
class DropFiles : public support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    DoorSession = {};
    DoorSession.SysopFirstName = "Joe";
    DoorSession.SysopLastName = "Sysop";
    // A fixed clock makes the session's start predictable: 13:30:15 is 48615 seconds after
    // midnight.
    platform::testing::SetClock(2026, 1, 1, 13, 30, 15);
  }
  // Reads the file; the exit code when the door stopped, or -1 when it went on.
  static int Read(char type, const std::string& path) {
    // In the tests a stop of the door arrives as an exception instead of ending the process, so
    // its exit code can be compared like any other result.
    try {
      bbs::ReadDropFile(type, path);
    } catch (const platform::testing::HaltException& e) {
      return e.Code;
    }
    return -1;
  }
};

TEST_F(DropFiles, QbbsDorinfo) {
  WriteBytes("Dorinfo1.Def", DosLines(Dorinfo()));
  ASSERT_EQ(Read('1', "DORINFO1.DEF"), -1);  // the configured line comes in capitals
  EXPECT_EQ(DoorSession.UserName, "JOHN SMITH");
  EXPECT_EQ(DoorSession.UserLocation, "SPRINGFIELD, IL");
  EXPECT_EQ(DoorSession.ConnectSpeed, "2400 BAUD,N,8,1");
  EXPECT_FALSE(DoorSession.LocalMode);
  EXPECT_TRUE(DoorSession.AnsiGraphics);
  EXPECT_EQ(DoorSession.MinutesAllowed, 45);
  EXPECT_EQ(DoorSession.SessionStart, session::SecondsSinceMidnight()) << "the time of the reading";
  // The lower bound is 13:29, or 48540 seconds. It rules out a start left at zero, which the
  // comparison above could miss if both sides were wrong in the same way.
  EXPECT_GT(DoorSession.SessionStart, 13 * 3600 + 29 * 60);
  EXPECT_EQ(DoorSession.SysopFirstName, "Joe") << "only the RBBS form names the sysop";
}

TEST_F(DropFiles, DorinfoPortLineAndGraphics) {
  struct Case { char type; std::string port, graphics; bool local, ansi; };
  // COM0 alone makes the call local. The same graphics code means different things in the two
  // forms: under '1', "1" and "10" give ANSI while "2" and "3" do not; under '7', "2" and "3" give
  // it, even after other text as in "GR 32", while "1" does not.
  const Case cases[] = {
      {'1', "COM0", "1", true, true},  {'7', "COM0", "0", true, false},
      {'1', "COM2", "2", false, false}, {'1', "COM2", "3", false, false},
      {'1', "COM2", "10", false, true}, {'7', "COM2", "3", false, true},
      {'7', "COM2", "2", false, true},  {'7', "COM2", "1", false, false},
      {'7', "COM2", "GR 32", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.port + " " + c.graphics);
    // Without this, LocalMode or AnsiGraphics set by the case before could pass for the result of
    // this one.
    DoorSession = {};
    std::string name = c.type == '1' ? "Dorinfo1.Def" : "DorInfo3.Def";
    WriteBytes(name, DosLines(Dorinfo(c.port, "JOHN", "SMITH", c.graphics)));
    ASSERT_EQ(Read(c.type, name), -1);
    EXPECT_EQ(DoorSession.LocalMode, c.local);
    EXPECT_EQ(DoorSession.ConnectSpeed, c.local ? "Local" : "2400 BAUD,N,8,1");
    EXPECT_EQ(DoorSession.AnsiGraphics, c.ansi);
  }
}

TEST_F(DropFiles, SysopNameOnlyForTheNameSysopItself) {
  struct Case { char type; std::string first; std::string name; };
  const Case cases[] = {
      {'7', "SYSOP", "JANE OPERATOR"},
      {'7', "Sysop", "JANE OPERATOR"},
      {'7', "SYSOPHIE", "SYSOPHIE SMITH"},
      {'7', "MRSYSOP", "MRSYSOP SMITH"},
      {'1', "SYSOP", "SYSOP SMITH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.first);
    WriteBytes("DorInfo1.Def", DosLines(Dorinfo("COM1", c.first)));
    ASSERT_EQ(Read(c.type, "DorInfo1.Def"), -1);
    EXPECT_EQ(DoorSession.UserName, c.name);
    EXPECT_EQ(DoorSession.UserLocation, "SPRINGFIELD, IL") << "line 8 skipped, not shifted";
  }
  // The session is not cleared between the cases, so these names come from the '7' files and have
  // outlived the last case, a '1' file that leaves them alone.
  EXPECT_EQ(DoorSession.SysopFirstName, "JANE");
  EXPECT_EQ(DoorSession.SysopLastName, "OPERATOR");
}

TEST_F(DropFiles, LongNamesAreCutTo25) {
  // The first name and its blank take 12 characters, which leaves 13 for the last name:
  // "MONTGOMERY-WO".
  WriteBytes("Dorinfo1.Def", DosLines(Dorinfo("COM1", "CHRISTOPHER", "MONTGOMERY-WORTHINGTON")));
  ASSERT_EQ(Read('1', "Dorinfo1.Def"), -1);
  EXPECT_EQ(DoorSession.UserName, "CHRISTOPHER MONTGOMERY-WO");
}

TEST_F(DropFiles, DoorSys) {
  struct Case { std::string port, minutes, graphics; bool local; int minutesAllowed; bool ansi; };
  // Minutes may have blanks before them but not after: " 45" gives 45, while "45 ", "x45" and an
  // empty line give 0 and the door goes on. Graphics must be exactly "GR"; "GR " and "gr" both
  // mean none.
  const Case cases[] = {
      {"COM1:", "45", "GR", false, 45, true},  {"COM1:", "45 ", "GR", false, 0, true},
      {"COM0:", " 45", "NG", true, 45, false}, {"COM2:", "x45", "GR ", false, 0, false},
      {"COM2:", "", "gr", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port + "|" + c.minutes + "|" + c.graphics);
    WriteBytes("Door.Sys", DosLines(DoorSys(c.port, c.minutes, c.graphics)));
    ASSERT_EQ(Read('2', "DOOR.SYS"), -1);
    EXPECT_EQ(DoorSession.UserName, "JOHN SMITH");
    EXPECT_EQ(DoorSession.UserLocation, "(GAP Interface to Lexicad");
    EXPECT_EQ(DoorSession.LocalMode, c.local);
    EXPECT_EQ(DoorSession.ConnectSpeed, c.local ? "Local" : "9600");
    EXPECT_EQ(DoorSession.MinutesAllowed, c.minutesAllowed);
    EXPECT_EQ(DoorSession.AnsiGraphics, c.ansi);
  }
}

// A line named on the launch line (--line, or LEXIDOOR_COMn of the configured port) makes a
// COM0 call a remote one on it; LEXIDOOR_COMn of another port does not, nor a line the drop
// file itself offers.
TEST_F(DropFiles, NamedLineMakesComZeroARemoteCall) {
  struct Case { const char* named; const char* environment; int comPort; bool local; };
  const Case cases[] = {
      {"", nullptr, 1, true},
      {"stdio", nullptr, 1, false},
      {"", "LEXIDOOR_COM1", 1, false},
      {"", "LEXIDOOR_COM2", 2, false},
      {"", "LEXIDOOR_COM2", 1, true},
  };
  for (const Case& c : cases) {
    for (char type : {'2', '1', '7'}) {
      SCOPED_TRACE(std::string(c.named) + "|" + (c.environment ? c.environment : "-") + "|" +
                   std::to_string(c.comPort) + "|" + type);
      DoorSession = {};
      DoorSession.ComPort = static_cast<int16_t>(c.comPort);
      platform::NameCallersLine(c.named);
      // A line is offered in every case, so the local cases prove that an offer alone does not
      // turn a COM0 call into a remote one.
      platform::OfferCallersLine("fd:5");
      if (c.environment != nullptr) setenv(c.environment, "stdio", 1);
      std::string name = type == '2' ? "Door.Sys" : type == '1' ? "Dorinfo1.Def" : "DorInfo1.Def";
      WriteBytes(name, DosLines(type == '2' ? DoorSys("COM0:") : Dorinfo("COM0")));
      // The result is kept and compared only after the environment and both lines are restored. A
      // failing ASSERT_EQ leaves the test at once, and a variable still set would then change what
      // later tests read.
      int code = Read(type, name);
      if (c.environment != nullptr) unsetenv(c.environment);
      platform::NameCallersLine("");
      platform::OfferCallersLine("");
      ASSERT_EQ(code, -1);
      EXPECT_EQ(DoorSession.LocalMode, c.local);
      EXPECT_EQ(DoorSession.ConnectSpeed,
                c.local ? "Local" : type == '2' ? "9600" : "2400 BAUD,N,8,1");
    }
  }
}

TEST_F(DropFiles, CallInfoSpeedCodes) {
  struct Case { std::string code, speed; };
  // "42" counts as code 4. An unknown or empty code leaves the speed as it was, which is why each
  // case first puts a marker text there.
  const Case cases[] = {{"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"},
                        {"4", "19200"}, {"42", "19200"}, {"9", "unchanged"}, {"", "unchanged"}};
  for (char type : {'5', '6'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(1, type) + " code " + c.code);
      DoorSession.ConnectSpeed = "unchanged";
      WriteBytes("CallInfo.BBS", DosLines(CallInfo(c.code)));
      ASSERT_EQ(Read(type, "CALLINFO.BBS"), -1);
      EXPECT_EQ(DoorSession.ConnectSpeed, c.speed);
      EXPECT_EQ(DoorSession.UserName, "JOHN SMITH");
      EXPECT_EQ(DoorSession.UserLocation, "SPRINGFIELD, IL");
      EXPECT_TRUE(DoorSession.AnsiGraphics);
    }
  }
}

TEST_F(DropFiles, CallInfoMinutesAndLocalFlag) {
  struct Case { char type; std::string line5, line9, line28; int minutes; bool local; };
  const Case cases[] = {
      {'6', "30", "45", "R", 30, false},  {'6', "30 ", "45", "L", 0, true},
      {'5', "30", "45", "R", -15, false}, {'5', "60", "15", "LOCAL", 45, true},
      {'5', " 60 junk", "15", "R", 45, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.line5 + "-" + c.line9);
    DoorSession = {};
    WriteBytes("CallInfo.BBS", DosLines(CallInfo("0", c.line5, c.line9, c.line28)));
    ASSERT_EQ(Read(c.type, "CallInfo.BBS"), -1);
    EXPECT_EQ(DoorSession.MinutesAllowed, c.minutes);
    EXPECT_EQ(DoorSession.LocalMode, c.local);
    // The speed code in these files is "0", so a remote call shows 2400; a local call replaces
    // whatever the code gave.
    EXPECT_EQ(DoorSession.ConnectSpeed, c.local ? "Local" : "2400");
  }
}

TEST_F(DropFiles, GtWordStream) {
  // name: first name, its blank and last name as the stream gives them, before capitalising.
  struct Case { std::string stream, name, speed; bool local, ansi; int minutes; };
  // The first byte is dropped, then words follow: first name, last name, one skipped, speed,
  // graphics, one skipped, minutes. A second blank after the first name makes the last name empty,
  // so in "JOHN  SMITH" the word SMITH falls into the skipped place. Later runs of blanks count as
  // one. "6O" ends in a letter, so the minutes become 0.
  const Case cases[] = {
      {"\x01JOHN SMITH PW 2400 ANSI X 60", "JOHN SMITH", "2400", false, true, 60},
      {"\n  mary jones 3 LOCAL MONO 9 45 more", "mary jones", "LOCAL", true, false, 45},
      {"?JOHN  SMITH 14400 A Z 30", "JOHN", "14400", false, true, 30},
      {"?JOHN SMITH PW  2400   ANSI X 6O", "JOHN SMITH", "2400", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    WriteBytes("GTUser.BBS", c.stream);
    ASSERT_EQ(Read('4', "GTUSER.BBS"), -1);
    // The expected name goes through the same capitalising as the reader's, so this test pins how
    // the stream is split and leaves the capitalising rules out.
    EXPECT_EQ(DoorSession.UserName, session::CapitalizeName(c.name));
    EXPECT_EQ(DoorSession.ConnectSpeed, c.speed);
    EXPECT_EQ(DoorSession.LocalMode, c.local);
    EXPECT_EQ(DoorSession.AnsiGraphics, c.ansi);
    EXPECT_EQ(DoorSession.MinutesAllowed, c.minutes);
    EXPECT_EQ(DoorSession.UserLocation, "(GT Interface to Lexicade");
  }
}

std::string Pcboard(const std::string& name, const std::string& speed = "2400 ",
                    char graphics = 'Y', int minutes = 50) {
  // The name must have at most 25 characters: the subtraction is unsigned, and a longer name would
  // ask for an enormous padding. The padding fills the name field from 84 up to the minutes at
  // 109.
  std::string paddedName = name + std::string(25 - name.size(), ' ');
  return Record(128, {{11, std::string(1, graphics)}, {18, speed}, {84, paddedName},
                      {109, Int16(minutes)}}, ' ');
}

TEST_F(DropFiles, PcboardRecord) {
  struct Case { std::string name, expected; std::string speed; char graphics; bool local; };
  // Only the first blank of a name survives inside it, so "MARY ANN SMITH" becomes "MARY
  // ANNSMITH". A name that is just SYSOP, in either case, becomes the configured sysop's; SYSOPHIE
  // SMITH and JOHN SYSOP do not match. The speed text LOCAL is what marks a local call.
  const Case cases[] = {
      {"JOHN SMITH", "JOHN SMITH", "2400 ", 'Y', false},
      {"MARY ANN SMITH", "MARY ANNSMITH", "9600 ", 'N', false},
      {"SYSOP", "Joe Sysop", "LOCAL", 'Y', true},
      {"sysop", "Joe Sysop", "2400 ", 'Y', false},
      {"SYSOPHIE SMITH", "SYSOPHIE SMITH", "2400 ", 'Y', false},
      {"JOHN SYSOP", "JOHN SYSOP", "2400 ", 'Y', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Minus three shows that the minutes are read as a signed 16-bit number and handed on without
    // being raised to zero.
    WriteBytes("PCBoard.Sys", Pcboard(c.name, c.speed, c.graphics, -3));
    ASSERT_EQ(Read('3', "PCBOARD.SYS"), -1);
    EXPECT_EQ(DoorSession.UserName, c.expected);
    EXPECT_EQ(DoorSession.AnsiGraphics, c.graphics == 'Y');
    EXPECT_EQ(DoorSession.LocalMode, c.local);
    EXPECT_EQ(DoorSession.MinutesAllowed, -3);
    EXPECT_EQ(DoorSession.UserLocation, "(PCBoard Interface to Lex");
  }
  EXPECT_EQ(DoorSession.SysopFirstName, "Joe");
}

TEST_F(DropFiles, PcboardSpeedIsSqueezed) {
  // The speed field follows the name's rule: the first blank stays and the next one goes, so "1 9
  // 2" becomes "1 92".
  WriteBytes("PCBoard.Sys", Pcboard("JOHN SMITH", "1 9 2"));
  ASSERT_EQ(Read('3', "PCBoard.Sys"), -1);
  EXPECT_EQ(DoorSession.ConnectSpeed, "1 92");
}

TEST_F(DropFiles, LynxRecord) {
  struct Case { int speed, ansi, local; std::string connect; bool localMode; };
  // 38400 and 57600 do not fit a signed 16-bit number; read as signed, 38400 would come out as
  // -27136. The ANSI and local fields count only when they are exactly 1, so the case with 2 in
  // both is a remote call without graphics.
  const Case cases[] = {{9600, 1, 0, "9600", false}, {2400, 0, 1, "Local", true},
                        {38400, 2, 2, "38400", false}, {57600, 0, 0, "57600", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // The NULs are added as a counted string because a literal holding them would be cut at the
    // first one.
    std::string name = std::string("JOHN SMITH \t") + std::string(3, '\0') + "XYZ";
    WriteBytes("ExtInfo2.QBS", Record(177, {{0, name}, {40, Int16(c.speed)}, {52, Int16(75)},
                                       {54, Int16(c.ansi)}, {56, Int16(c.local)}}));
    ASSERT_EQ(Read('9', "EXTINFO2.QBS"), -1);
    // The first 25 bytes: the name, blank, tab, three NULs, XYZ, then NUL padding. The tab,
    // a control character, would move the cursor of whoever is shown the name.
    EXPECT_EQ(DoorSession.UserName, "JOHN SMITH ?XYZ");
    EXPECT_EQ(DoorSession.ConnectSpeed, c.connect);
    EXPECT_EQ(DoorSession.MinutesAllowed, 75);
    EXPECT_EQ(DoorSession.AnsiGraphics, c.ansi == 1);
    EXPECT_EQ(DoorSession.LocalMode, c.localMode);
    EXPECT_EQ(DoorSession.UserLocation, "(Lynx Interface to Lexica");
  }
}

TEST_F(DropFiles, MissingFileMessagesEndWithCodeZero) {
  struct Case { char type; std::string path, message; };
  // Each layout has its own wording, and the path is repeated as it was given, with its directory.
  // A missing file is an orderly stop with code 0, unlike the damaged files further down.
  const Case cases[] = {
      {'1', "NODE/DORINFO1.DEF", "NODE/DORINFO1.DEF not found!\r\n"},
      {'7', "NODE/DORINFO1.DEF", "NODE/DORINFO1.DEF File NOT Found!\r\n"},
      {'2', "DOOR.SYS", "DOOR.SYS File NOT Found!\r\n"},
      {'3', "PCBOARD.SYS", "PCBOARD.SYS File NOT Found!\r\n"},
      {'4', "GTUSER.BBS", "GTUSER.BBS File NOT Found!\r\n"},
      {'5', "CALLINFO.BBS", "CALLINFO.BBS File NOT Found!\r\n"},
      {'6', "CALLINFO.BBS", "CALLINFO.BBS File NOT Found!\r\n"},
      {'9', "EXTINFO1.QBS", "Cannot find EXTINFO1.QBS file!\r\n"},
      {'8', "NODE/DOOR32.SYS", "NODE/DOOR32.SYS File NOT Found!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Takes away what earlier output left behind, so the comparison below sees this case's message
    // alone.
    platform::testing::TakeConsoleOutput();
    EXPECT_EQ(Read(c.type, c.path), 0);
    EXPECT_EQ(platform::testing::TakeConsoleOutput(), c.message);
  }
}

TEST_F(DropFiles, MalformedFilesAreRunTimeErrors) {
  std::vector<std::string> shortDorinfo = Dorinfo();
  // Six lines end just before the caller's first name.
  shortDorinfo.resize(6);
  std::vector<std::string> shortCallInfo = CallInfo();
  shortCallInfo.resize(27);
  struct Case { const char* what; char type; std::string name, bytes; int code; };
  // Two codes are told apart. 106 answers text that is no 16-bit number, such as "4x5" or 40000,
  // which is above 32767. 100 answers a file that ends before the value is found, including an
  // empty last line where the minutes should be and records one byte short of 128 or 177.
  const Case cases[] = {
      {"minutes not a number", '1', "Dorinfo1.Def", DosLines(Dorinfo("COM1", "A", "B", "1", "4x5")), 106},
      {"minutes missing", '7', "DorInfo1.Def", DosLines(Dorinfo("COM1", "A", "B", "1", "")), 100},
      {"minutes beyond 16 bits", '1', "Dorinfo1.Def", DosLines(Dorinfo("COM1", "A", "B", "1", "40000")), 106},
      {"short DORINFO", '1', "Dorinfo1.Def", DosLines(shortDorinfo), 100},
      {"GENESIS time used not a number", '5', "CallInfo.BBS", DosLines(CallInfo("0", "30", "ten")), 106},
      {"short CallInfo", '6', "CallInfo.BBS", DosLines(shortCallInfo), 100},
      {"PCBoard record short", '3', "PCBoard.Sys", Pcboard("JOHN SMITH").substr(0, 127), 100},
      {"Lynx record short", '9', "ExtInfo1.QBS", std::string(176, '\0'), 100},
      {"GT stream ends early", '4', "GTUser.BBS", "?JOHN SMITH PW 2400 ANSI", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(c.name, c.bytes);
    // Read() is not used here because it returns only the exit code, and the error address is
    // needed as well to tell a run-time error from an orderly stop.
    try {
      bbs::ReadDropFile(c.type, c.name);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "read on";
    } catch (const platform::testing::HaltException& e) {
      EXPECT_EQ(e.Code, c.code);
      EXPECT_NE(e.ErrorAddress, 0u) << "a run-time error, not an orderly stop";
    }
  }
}

// The eleven lines of DOOR32.SYS: comm type, handle, baud, BBS software, user record, real
// name, handle (alias), security level, minutes left, emulation, node.
std::vector<std::string> Door32(const std::string& comm = "2", const std::string& handle = "5",
                                const std::string& real = "Ann Lee", const std::string& alias = "annie",
                                const std::string& minutes = "42", const std::string& emulation = "1") {
  // The defaults describe a telnet call on handle 5 whose real name and alias differ, so a case
  // shows which of the two was taken.
  return {comm, handle, "38400", "Mystery BBS 1.12 for Linux and more", "17", real, alias, "20",
          minutes, emulation, "3"};
}

TEST_F(DropFiles, Door32Sys) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string name, speed, line;  // line: the caller's line the file hands over
    bool local, ansi;
    int minutes;
  };
  // The alias is the caller's name unless it is empty or blank; then the real name steps in. Comm
  // type 2 hands over the handle as a telnet line, type 1 as a plain one, and type 0 makes the
  // call local. Type 3 stays remote but offers no line. Emulation 0 alone means no ANSI. Numbers
  // may have text after a blank: "9 left" gives 9, where Door.Sys would not even accept a trailing
  // blank.
  const Case cases[] = {
      {"telnet socket", Door32(), "annie", "38400", "fd:5,telnet", false, true, 42},
      {"serial handle", Door32("1", "7"), "annie", "38400", "fd:7", false, true, 42},
      {"local call", Door32("0", "0"), "annie", "Local", "", true, true, 42},
      {"unknown comm type", Door32("3", "9"), "annie", "38400", "", false, true, 42},
      {"no real name", Door32("2", "5", "", "annie"), "annie", "38400", "fd:5,telnet", false,
       true, 42},
      {"no handle: the real name", Door32("2", "5", "Ann Lee", ""), "Ann Lee", "38400",
       "fd:5,telnet", false, true, 42},
      {"blank handle: the real name", Door32("2", "5", "Ann Lee", "  \t "), "Ann Lee", "38400",
       "fd:5,telnet", false, true, 42},
      {"ASCII", Door32("2", "5", "Ann Lee", "x", "42", "0"), "x", "38400", "fd:5,telnet", false,
       false, 42},
      {"emulation above ANSI", Door32("2", "5", "Ann Lee", "x", "42", "4"), "x", "38400",
       "fd:5,telnet", false, true, 42},
      {"number lines with blanks after", Door32("2 ", " 6 ", "Ann Lee", "x", "9 left", "1 ANSI"),
       "x", "38400", "fd:6,telnet", false, true, 9},
      {"long handle cut", Door32("2", "5", "Ann Lee", "Bartholomew Fitzwilliamson-Smythe"),
       "Bartholomew Fitzwilliamso", "38400", "fd:5,telnet", false, true, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession = {};
    // Clears the line offered by the case before; otherwise the local call and the unknown comm
    // type, which expect none, would find it still there.
    platform::testing::ResetLines();
    WriteBytes("door32.sys", DosLines(c.lines));
    ASSERT_EQ(Read('8', "DOOR32.SYS"), -1)
        << "found whatever its case";
    EXPECT_EQ(DoorSession.UserName, c.name);
    EXPECT_EQ(DoorSession.UserLocation, "Mystery BBS 1.12 for Linu");
    EXPECT_EQ(DoorSession.ConnectSpeed, c.speed);
    EXPECT_EQ(DoorSession.LocalMode, c.local);
    EXPECT_EQ(DoorSession.AnsiGraphics, c.ansi);
    EXPECT_EQ(DoorSession.MinutesAllowed, c.minutes);
    EXPECT_EQ(platform::testing::OfferedCallersLine(), c.line);
  }
}

TEST_F(DropFiles, Door32SysEndingEarlyOrMalformed) {
  std::vector<std::string> tenLines = Door32();
  tenLines.resize(10);
  std::string noLastLineEnd = DosLines(tenLines);
  // Removes the final CR and LF too, so the emulation line ends with the file itself and must
  // still be read.
  noLastLineEnd.resize(noLastLineEnd.size() - 2);
  // The comma operator writes the file before reading it within one assertion; the extra
  // parentheses keep the macro from taking the pair as separate arguments.
  ASSERT_EQ((WriteBytes("Door32.Sys", noLastLineEnd), Read('8', "Door32.Sys")), -1)
      << "the node line is not needed";
  EXPECT_TRUE(DoorSession.AnsiGraphics);

  std::vector<std::string> nineLines = Door32();
  nineLines.resize(9);
  struct Case { const char* what; std::string bytes; int code; };
  const Case cases[] = {
      {"no emulation line", DosLines(nineLines), 100},
      {"comm type not a number", DosLines(Door32("telnet")), 106},
      {"minutes not a number", DosLines(Door32("2", "5", "Ann", "a", "lots")), 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("Door32.Sys", c.bytes);
    try {
      bbs::ReadDropFile('8', "Door32.Sys");
      ADD_FAILURE() << "read on";
    } catch (const platform::testing::HaltException& e) {
      EXPECT_EQ(e.Code, c.code);
      EXPECT_NE(e.ErrorAddress, 0u);
    }
  }
}

TEST_F(DropFiles, NamesAreTrimmedOfTrailingBlanksAndNuls) {
  std::vector<std::string> doorSys = DoorSys();
  doorSys[9] = "ANN LEE  \t ";
  struct Case { const char* what; char type; std::string name, bytes, expected; };
  // Blanks, tabs and NULs at the end all go, even when mixed. With no last name, the blank that
  // joins the two names is trimmed as well. The Lynx literal needs its explicit length of 12,
  // which counts its closing NUL, because without it the string would stop at the first NUL
  // inside.
  const Case cases[] = {
      {"Door.Sys", '2', "Door.Sys", DosLines(doorSys), "ANN LEE"},
      {"DORINFO with no last name", '1', "Dorinfo1.Def", DosLines(Dorinfo("COM1", "ANN", "")), "ANN"},
      {"PCBoard single name", '3', "PCBoard.Sys", Pcboard("ANN"), "ANN"},
      {"Lynx NULs and blanks", '9', "ExtInfo1.QBS",
       Record(177, {{0, std::string("ANN LEE \0 \0", 12)}, {40, Int16(2400)}}), "ANN LEE"},
      {"DOOR32 handle", '8', "Door32.Sys", DosLines(Door32("2", "5", "Ann Lee", "annie \t ")),
       "annie"},
      {"DOOR32 real name", '8', "Door32.Sys", DosLines(Door32("2", "5", "Ann Lee   ", "")),
       "Ann Lee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(c.name, c.bytes);
    ASSERT_EQ(Read(c.type, c.name), -1);
    EXPECT_EQ(DoorSession.UserName, c.expected);
  }
}

// A name that sets a window title (OSC 2 ... BEL) and one that resets the terminal (ESC c), as
// a BBS user may type them, and a name that ends inside an escape sequence.
const std::string TitleFirst = "\x1b]2;pwned\x07" "eve";
// The literal is split because a hex escape takes every hex digit that follows: "\x1bc" would be
// read as one character. The same holds for the bell before "eve" above.
const std::string ResetLast = "\x1b" "c";
// Each control character turns into one question mark and the rest stays, so the text keeps its
// length. At 16 characters it also stays clear of the cut at 25.
const std::string SafeFullName = "?]2;pwned?eve ?c";

TEST_F(DropFiles, ControlCharactersOfEveryLayoutReachNobody) {
  std::vector<std::string> dorinfo = Dorinfo("COM1", TitleFirst, ResetLast);
  dorinfo[8] = "\x1b[2JTOWN";          // the place, on the sysop's status line
  dorinfo[4] = "2400\x1b[5m BAUD";      // the speed, there too
  // Copied after the place and speed were changed, so the RBBS file carries those sequences as
  // well as its own in the sysop's name.
  std::vector<std::string> rbbs = dorinfo;
  rbbs[1] = "\x1b]0;x\x07";            // the sysop's first name, greeting the caller in a chat
  std::vector<std::string> doorSys = DoorSys();
  doorSys[9] = TitleFirst + " " + ResetLast;
  std::vector<std::string> endsInEscape = DoorSys();
  // The escape is the last character of the line, so a reader that waits for the rest of a
  // sequence would miss it.
  endsInEscape[9] = "Eve Lee\x1b";
  std::vector<std::string> callInfo = CallInfo();
  callInfo[0] = TitleFirst + " " + ResetLast;
  std::vector<std::string> door32 =
      Door32("2", "5", TitleFirst + " " + ResetLast, TitleFirst + " " + ResetLast);
  door32[3] = "BBS\x1b[31m";
  struct Case { const char* what; char type; std::string name, bytes, expected; };
  // Types '1' to '9' all appear, so a layout that stores a text by a path of its own is caught
  // here.
  const Case cases[] = {
      {"QBBS", '1', "Dorinfo1.Def", DosLines(dorinfo), SafeFullName},
      {"RBBS", '7', "DorInfo1.Def", DosLines(rbbs), SafeFullName},
      {"Door.Sys", '2', "Door.Sys", DosLines(doorSys), SafeFullName},
      {"Door.Sys ending in ESC", '2', "Door.Sys", DosLines(endsInEscape), "Eve Lee?"},
      {"WILDCAT", '6', "CallInfo.BBS", DosLines(callInfo), SafeFullName},
      {"GENESIS", '5', "CallInfo.BBS", DosLines(callInfo), SafeFullName},
      {"GT", '4', "GTUser.BBS", "\x01" + TitleFirst + " " + ResetLast + " PW 2400 ANSI X 60",
       SafeFullName},
      {"PCBoard", '3', "PCBoard.Sys", Pcboard(TitleFirst + " " + ResetLast), SafeFullName},
      {"Lynx", '9', "ExtInfo1.QBS",
       Record(177, {{0, TitleFirst + " " + ResetLast}, {40, Int16(2400)}}), SafeFullName},
      {"DOOR32", '8', "Door32.Sys", DosLines(door32), SafeFullName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The RBBS case replaces the sysop's names, so they are set afresh to keep its result out of
    // the later cases.
    DoorSession = {};
    DoorSession.SysopFirstName = "Joe";
    DoorSession.SysopLastName = "Sysop";
    WriteBytes(c.name, c.bytes);
    ASSERT_EQ(Read(c.type, c.name), -1);
    EXPECT_EQ(DoorSession.UserName, c.expected);
    // These are the session texts a drop file can fill or that stand in for the caller's name. The
    // cast below matters where char is signed: bytes from 128 up would be negative and fail the
    // test for 32, though they are allowed.
    for (const std::string* text : {&DoorSession.UserName, &DoorSession.UserLocation,
                                    &DoorSession.ConnectSpeed, &DoorSession.SysopFirstName,
                                    &DoorSession.SysopLastName})
      for (char ch : *text)
        EXPECT_TRUE(static_cast<uint8_t>(ch) >= 32 && ch != 127) << *text;
  }
  // The loop has since overwritten the session, so the file is read once more to check the exact
  // texts of the place, speed and sysop's name.
  WriteBytes("DorInfo1.Def", DosLines(rbbs));
  ASSERT_EQ(Read('7', "DorInfo1.Def"), -1);
  EXPECT_EQ(DoorSession.UserLocation, "?[2JTOWN");
  EXPECT_EQ(DoorSession.ConnectSpeed, "2400?[5m BAUD");
  EXPECT_EQ(DoorSession.SysopFirstName, "?]0;x?");
  // Here the place comes from the BBS software line, which must be cleaned like a name.
  WriteBytes("Door32.Sys", DosLines(door32));
  ASSERT_EQ(Read('8', "Door32.Sys"), -1);
  EXPECT_EQ(DoorSession.UserLocation, "BBS?[31m");
}

TEST_F(DropFiles, ADropFileThatGivesNoNameLogsNobodyIn) {
  std::vector<std::string> doorSys = DoorSys();
  doorSys[9] = "";
  std::vector<std::string> blankDoorSys = DoorSys();
  blankDoorSys[9] = "    ";
  struct Case { const char* what; char type; std::string name, bytes; };
  // An empty name, one of blanks only and one of NULs only count alike, since nothing is left
  // after trimming. For DOOR32 both the alias and the real name have to be blank before the door
  // gives up.
  const Case cases[] = {
      {"empty Door.Sys line 10", '2', "Door.Sys", DosLines(doorSys)},
      {"blank Door.Sys line 10", '2', "Door.Sys", DosLines(blankDoorSys)},
      {"DORINFO without names", '1', "Dorinfo1.Def", DosLines(Dorinfo("COM1", "", ""))},
      {"all-blank PCBoard name", '3', "PCBoard.Sys", Pcboard("")},
      {"all-NUL Lynx name", '9', "ExtInfo1.QBS", Record(177, {{40, Int16(2400)}})},
      {"CallInfo blank name", '6', "CallInfo.BBS", DosLines([] {
         std::vector<std::string> lines = CallInfo();
         lines[0] = " ";
         return lines;
       }())},
      {"DOOR32 neither name", '8', "Door32.Sys", DosLines(Door32("2", "5", "", " "))},
  };
  // With a console the message goes to the screen and nowhere else; without one it goes to the
  // message output alone. Both are compared in each round, so a message sent to both places fails
  // too.
  for (bool console : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (console ? "" : ", no console"));
      platform::testing::SetConsolePresent(console);
      // Both outputs are emptied first, so text from an earlier round cannot pass for this one.
      platform::testing::TakeConsoleOutput();
      platform::testing::TakeMessageOutput();
      WriteBytes(c.name, c.bytes);
      // Code 0 marks an orderly stop, as with a missing file, and not one of the run-time errors
      // for damaged content.
      EXPECT_EQ(Read(c.type, c.name), 0);
      const std::string message = c.name + " gives no User Name!\r\n";
      EXPECT_EQ(platform::testing::TakeConsoleOutput(), console ? message : "");
      EXPECT_EQ(platform::testing::TakeMessageOutput(), console ? "" : message)
          << "standard error, when nobody sees the screen";
    }
  }
}

TEST_F(DropFiles, UnixLineEndsAreReadToo) {
  std::string bytes;
  // Lines end in LF alone. A reader that relied on CR would run them together, and the name and
  // the minutes would both come out wrong.
  for (const std::string& line : Dorinfo()) bytes += line + "\n";
  WriteBytes("Dorinfo1.Def", bytes);
  ASSERT_EQ(Read('1', "Dorinfo1.Def"), -1);
  EXPECT_EQ(DoorSession.UserName, "JOHN SMITH");
  EXPECT_EQ(DoorSession.MinutesAllowed, 45);
}

}  // namespace
