// The league file "League.Cfg": a whole file as the sysop writes it, every wrong line told with
// its number and what is wrong, the checks of the file as a whole, addresses, and the secret's
// file refused whenever someone other than the door's user could have read or changed it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "league/leaguefile.h"

namespace {

namespace fs = std::filesystem;
using league::AddressRecord;
using league::LeagueFileRecord;

// Checks the parsing of the league file from text in memory, the reading and showing of addresses,
// and the reading of the secret from real files in a temporary directory. Most cases start from
// this valid text, spoil one thing in it and compare the whole problem message. The expected
// messages name its lines by number, such as 9 for Outbound and 12 for Secret, so a line added or
// moved here changes them. Its mixed case, tabs, comments, blank line and CR LF ends are part of
// what the parser has to accept.
const std::string Valid =
    "; the WORDS league\r\n"
    "League   WORDS                      ; the league's name\r\n"
    "board    21:3/110  MYBBS\r\n"
    "HOST     21:3/100\r\n"
    "\r\n"
    "Member   21:3/100  HUBBBS\r\n"
    "Member\t21:3/110\tMYBBS\r\n"
    "MEMBER   21:4/7.2    OTHER\r\n"
    "Outbound /var/spool/binkd/outbound 21\r\n"
    "Inbound  /var/spool/binkd/inbound\r\n"
    "Flavour  Crash\r\n"
    "Secret   /etc/lexicade/words.key\r\n";

TEST(LeagueFile, AWholeFileAsTheSysopWritesIt) {
  LeagueFileRecord league;
  std::string problem;
  ASSERT_TRUE(league::ParseLeagueFile(Valid, "League.Cfg", league, problem)) << problem;
  EXPECT_EQ(league.Name, "WORDS");
  EXPECT_EQ(league::AddressText(league.Board), "21:3/110");
  EXPECT_EQ(league.BoardName, "MYBBS");
  EXPECT_EQ(league::AddressText(league.Host), "21:3/100");
  ASSERT_EQ(league.Members.size(), 3u);
  EXPECT_EQ(league.Members[2].Name, "OTHER");
  EXPECT_EQ(league::AddressText(league.Members[2].Address), "21:4/7.2");
  EXPECT_EQ(league.Outbound, "/var/spool/binkd/outbound");
  EXPECT_EQ(league.OutboundZone, 21);
  EXPECT_EQ(league.Outbox, "");
  EXPECT_EQ(league.Inbound, "/var/spool/binkd/inbound");
  EXPECT_EQ(league.Flavour, league::FlavourKind::Crash);
  EXPECT_EQ(league.SecretPath, "/etc/lexicade/words.key");
  EXPECT_EQ(league.Secret, "");  // only ReadLeagueFile reads it
  EXPECT_FALSE(league::IsHost(league));
  ASSERT_NE(league::FindMember(league, AddressRecord{21, 4, 7, 2}), nullptr);
  EXPECT_EQ(league::FindMember(league, AddressRecord{21, 4, 7, 2})->Name, "OTHER");
  // The point counts in the search: the member is 21:4/7.2, so 21:4/7 finds nobody.
  EXPECT_EQ(league::FindMember(league, AddressRecord{21, 4, 7, 0}), nullptr);

  // The host's own file, with an outbox and no flavour (normal), LF line ends.
  std::string host = "League WORDS\nBoard 21:3/100 HUBBBS\nHost 21:3/100\nMember 21:3/100 HUBBBS\n"
                     "Outbox /srv/out\nInbound /srv/in\nSecret key";
  // The record still holds the first file's values, so the empty Outbound and the Normal flavour
  // below also show that a parse starts from a cleared record. The last line has no line end and
  // must be read all the same.
  ASSERT_TRUE(league::ParseLeagueFile(host, "League.Cfg", league, problem)) << problem;
  EXPECT_TRUE(league::IsHost(league));
  EXPECT_EQ(league.Outbox, "/srv/out");
  EXPECT_EQ(league.Outbound, "");
  EXPECT_EQ(league.Flavour, league::FlavourKind::Normal);
}

TEST(LeagueFile, AWrongLineIsToldWithItsNumber) {
  // Each case replaces line 9 (Outbound) of the valid file, or adds a line 13 after it.
  struct Case { const char* line; bool added; const char* problem; };
  const Case cases[] = {
      {"Outbound /out", false, "line 9: Outbound needs the outbound's directory and its zone (1-32767)"},
      {"Outbound /out 0", false, "line 9: Outbound needs the outbound's directory and its zone (1-32767)"},
      {"Outbound /out 21x", false, "line 9: Outbound needs the outbound's directory and its zone (1-32767)"},
      {"Outbox /a /b", false, "line 9: Outbox needs one directory"},
      {"Colour blue", false, "line 9: \"Colour\" is not a keyword of the league file"},
      {"Member 21:3/110 SECOND", false, "line 9: member 21:3/110 given twice (first on line 7)"},
      {"Member 21:5/1 mybbs", false, "line 9: member name mybbs given twice (first on line 7)"},
      {"Member 21:5/1", false, "line 9: Member needs an address and a name of 1-8 letters or digits"},
      {"Member 21:5/1 TOOLONGNAME", false, "line 9: \"TOOLONGNAME\" is not a name of 1-8 letters or digits"},
      {"Member 21:5/1 MY-BBS", false, "line 9: \"MY-BBS\" is not a name of 1-8 letters or digits"},
      {"Member 0:5/1 ZERO", false, "line 9: \"0:5/1\" is not an address zone:net/node or zone:net/node.point"},
      {"Member 21:5 NONODE", false, "line 9: \"21:5\" is not an address zone:net/node or zone:net/node.point"},
      {"Member 21:5/32768 BIG", false, "line 9: \"21:5/32768\" is not an address zone:net/node or zone:net/node.point"},
      {"Member 21:5/1. DOT", false, "line 9: \"21:5/1.\" is not an address zone:net/node or zone:net/node.point"},
      {"Member 21:-5/1 MINUS", false, "line 9: \"21:-5/1\" is not an address zone:net/node or zone:net/node.point"},
      {"Member 21:5/1@fido AT", false, "line 9: \"21:5/1@fido\" is not an address zone:net/node or zone:net/node.point"},
      {"Member 21:5/1\x01 CTRL", false, "line 9: a control character"},
      {"League OTHER", false, "line 9: League given twice (first on line 2)"},
      {"League TOOLONGNAME", false, "line 9: League given twice (first on line 2)"},
      {"Host 21:3/100 21:3/110", false, "line 9: Host given twice (first on line 4)"},
      {"Outbox /srv/out", true, "line 13: Outbound and Outbox both given (Outbound on line 9)"},
      {"Flavour normal", true, "line 13: Flavour given twice (first on line 11)"},
      {"Secret /other", true, "line 13: Secret given twice (first on line 12)"},
      {"Inbound /a /b", true, "line 13: Inbound given twice (first on line 10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = Valid;
    if (c.added) {
      text += std::string(c.line) + "\r\n";
    } else {
      // The capital O finds the keyword and not the lower-case directory in its path. The
      // replacement stops before the CR, so the line end stays and the later lines keep their
      // numbers.
      const std::size_t at = text.find("Outbound");
      text.replace(at, text.find('\r', at) - at, c.line);
    }
    LeagueFileRecord league;
    league.Name = "stale";
    std::string problem;
    EXPECT_FALSE(league::ParseLeagueFile(text, "/bbs/door/League.Cfg", league, problem));
    EXPECT_EQ(problem, std::string("/bbs/door/League.Cfg ") + c.problem);
    EXPECT_EQ(league.Name, "");
  }
  // Lines of their own, each in a file of that line alone before the valid file's lines.
  struct First { const char* line; const char* problem; };
  for (const First& c : {First{"League", "line 1: League needs the league's name, 1-8 letters or digits"},
                         First{"Flavour fast", "line 1: Flavour is normal, crash or hold"},
                         First{"Flavour", "line 1: Flavour is normal, crash or hold"},
                         First{"Secret a b", "line 1: Secret needs the path of the file holding the secret"},
                         First{"Board 21:3/110", "line 1: Board needs an address and a name of 1-8 letters or digits"},
                         First{"Host", "line 1: Host needs the host's address"}}) {
    SCOPED_TRACE(c.line);
    LeagueFileRecord league;
    std::string problem;
    EXPECT_FALSE(league::ParseLeagueFile(std::string(c.line) + "\n", "League.Cfg", league, problem));
    EXPECT_EQ(problem, std::string("League.Cfg ") + c.problem);
  }
}

TEST(LeagueFile, TheFileAsAWholeIsChecked) {
  struct Case { const char* what; std::string from, to; const char* problem; };
  // Here each line is right by itself and the fault shows only once all are read. A removed line
  // leaves its line end, and for League its comment too, so the numbering holds. OTHER is the name
  // of a real member, but not of the one at 21:3/110, so the name is checked against the Board's
  // own address.
  const Case cases[] = {
      {"no League", "League   WORDS", "", "League.Cfg: no League line"},
      {"no Board", "board    21:3/110  MYBBS", "", "League.Cfg: no Board line"},
      {"no Host", "HOST     21:3/100", "", "League.Cfg: no Host line"},
      {"no outbound", "Outbound /var/spool/binkd/outbound 21", "", "League.Cfg: no Outbound or Outbox line"},
      {"no Inbound", "Inbound  /var/spool/binkd/inbound", "", "League.Cfg: no Inbound line"},
      {"no Secret", "Secret   /etc/lexicade/words.key", "", "League.Cfg: no Secret line"},
      {"board not a member", "board    21:3/110", "board 21:3/111", "League.Cfg line 3: the Board 21:3/111 is not a Member"},
      {"board's other name", "board    21:3/110  MYBBS", "Board 21:3/110 OTHER",
       "League.Cfg line 3: the Board's name OTHER is not its Member name MYBBS"},
      {"host not a member", "HOST     21:3/100", "Host 21:3/101", "League.Cfg line 4: the Host 21:3/101 is not a Member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Valid;
    const std::size_t at = text.find(c.from);
    // Guards the exact spacing of the table's text: replace at npos would throw instead of naming
    // the case.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    LeagueFileRecord league;
    std::string problem;
    EXPECT_FALSE(league::ParseLeagueFile(text, "League.Cfg", league, problem));
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(LeagueFile, AddressesReadAndShown) {
  struct Case { const char* text; bool valid; AddressRecord address; const char* shown; };
  // The zone runs from 1 to 32767, while net, node and point may also be 0. A point of 0 is the
  // same as none and is not shown, so 2:5020/1042.0 comes back as 2:5020/1042. The text must match
  // from end to end, without blanks or signs, and 0000001 is refused although its value would be
  // 1.
  const Case cases[] = {
      {"21:3/110", true, {21, 3, 110, 0}, "21:3/110"},
      {"21:3/110.2", true, {21, 3, 110, 2}, "21:3/110.2"},
      {"1:0/0", true, {1, 0, 0, 0}, "1:0/0"},
      {"32767:32767/32767.32767", true, {32767, 32767, 32767, 32767}, "32767:32767/32767.32767"},
      {"2:5020/1042.0", true, {2, 5020, 1042, 0}, "2:5020/1042"},
      {"32768:1/1", false, {}, ""}, {"0:1/1", false, {}, ""}, {"1:32768/1", false, {}, ""},
      {"1:1/1.32768", false, {}, ""}, {"1:1/1.2.3", false, {}, ""}, {"1:1", false, {}, ""},
      {"1/1", false, {}, ""}, {"", false, {}, ""}, {" 1:1/1", false, {}, ""}, {"1:1/1 ", false, {}, ""},
      {"1:+1/1", false, {}, ""}, {"0000001:1/1", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The nines show what a read touches: a valid text replaces all four numbers, a missing point
    // becoming 0, and a refused text leaves all four as they were.
    AddressRecord address{9, 9, 9, 9};
    EXPECT_EQ(league::ReadAddress(c.text, address), c.valid);
    if (c.valid) {
      EXPECT_TRUE(league::SameAddress(address, c.address));
      EXPECT_EQ(league::AddressText(address), c.shown);
    } else {
      EXPECT_TRUE(league::SameAddress(address, AddressRecord{9, 9, 9, 9}));
    }
  }
  EXPECT_FALSE(league::SameAddress(AddressRecord{1, 2, 3, 4}, AddressRecord{1, 2, 3, 0}));
}

// Uses real files because owner, mode and kind of file are what is checked. Each test gets a fresh
// directory with a League.Cfg that names words.key beside it; the secret itself is left for the
// test to create.
class LeagueSecretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, since mkdtemp writes the final name over the X's.
    char name[] = "/tmp/lexileagueXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    secret = root + "/words.key";
    std::string text = Valid;
    text.replace(text.find("/etc/lexicade/words.key"), 23, secret);
    cfg = root + "/League.Cfg";
    std::ofstream(cfg, std::ios::binary) << text;
  }
  void TearDown() override { fs::remove_all(root); }
  void WriteSecret(const std::string& bytes, mode_t mode) {
    // A file left with mode 0400 by the case before could not be opened for writing by an ordinary
    // user, so it is removed first. The mode is set after the write because the umask would alter
    // the one given at creation.
    fs::remove(secret);
    std::ofstream(secret, std::ios::binary) << bytes;
    ASSERT_EQ(chmod(secret.c_str(), mode), 0);
  }
  std::string root, secret, cfg;
};

TEST_F(LeagueSecretTest, OnlyAFileNobodyElseCouldReadIsTheSecret) {
  const std::string key = "0123456789abcdef0123456789abcdef\n";
  WriteSecret(key, 0600);
  LeagueFileRecord league;
  std::string problem;
  ASSERT_TRUE(league::ReadLeagueFile(cfg, league, problem)) << problem;
  // The secret is the file's bytes as they stand: the newline at the end stays, making 33 bytes.
  EXPECT_EQ(league.Secret, key);
  EXPECT_EQ(league.Name, "WORDS");

  const std::string head = cfg + " line 12: the secret file " + secret + " ";
  struct Case { const char* what; std::string bytes; mode_t mode; std::string why; };
  // Both limits are inclusive: 16 and 4096 bytes pass, 15 and 4097 do not. The owner may lack
  // write permission, but a single bit for group or others is enough to refuse the file, even the
  // execute bit of 0601. An empty reason marks a case that must be read.
  const Case cases[] = {
      {"16 bytes", std::string(16, 'k'), 0600, ""},
      {"4096 bytes", std::string(4096, 'k'), 0400, ""},
      {"15 bytes", std::string(15, 'k'), 0600, "holds fewer than 16 bytes"},
      {"4097 bytes", std::string(4097, 'k'), 0600, "holds more than 4096 bytes"},
      {"group may read", key, 0640, "may be read or changed by others: chmod 600 " + secret},
      {"others may read", key, 0604, "may be read or changed by others: chmod 600 " + secret},
      {"group may write", key, 0620, "may be read or changed by others: chmod 600 " + secret},
      {"others may run it", key, 0601, "may be read or changed by others: chmod 600 " + secret},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSecret(c.bytes, c.mode);
    league = LeagueFileRecord{};
    const bool read = league::ReadLeagueFile(cfg, league, problem);
    EXPECT_EQ(read, c.why.empty());
    if (read) {
      EXPECT_EQ(league.Secret, c.bytes);
    } else {
      EXPECT_EQ(problem, head + c.why);
      EXPECT_EQ(league.Secret, "");
      // A message must not quote the secret. The files of the wrong size are filled with k, so any
      // stretch of their bytes would show up here.
      EXPECT_EQ(problem.find("kkkk"), std::string::npos);
    }
  }
}

TEST_F(LeagueSecretTest, ALinkADirectoryAFifoOrAnotherOwnersFileIsRefused) {
  const std::string key(32, 'k');
  const std::string real = root + "/real.key";
  std::ofstream(real, std::ios::binary) << key;
  // The target would pass by itself, with 32 bytes, mode 0600 and the right owner, so the link is
  // the only reason left to refuse it.
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  const std::string head = cfg + " line 12: the secret file " + secret + " ";
  LeagueFileRecord league;
  std::string problem;

  ASSERT_EQ(symlink(real.c_str(), secret.c_str()), 0);
  EXPECT_FALSE(league::ReadLeagueFile(cfg, league, problem));
  EXPECT_EQ(problem, head + "is a symbolic link, not the file itself");
  fs::remove(secret);

  EXPECT_FALSE(league::ReadLeagueFile(cfg, league, problem));
  EXPECT_EQ(problem, head + "does not exist");

  fs::create_directory(secret);
  chmod(secret.c_str(), 0700);
  EXPECT_FALSE(league::ReadLeagueFile(cfg, league, problem));
  EXPECT_EQ(problem, head + "is not a regular file");
  fs::remove(secret);

  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened it
  // plainly would hang the test here rather than fail it.
  ASSERT_EQ(mkfifo(secret.c_str(), 0600), 0);  // refused without waiting for a writer
  EXPECT_FALSE(league::ReadLeagueFile(cfg, league, problem));
  EXPECT_EQ(problem, head + "is not a regular file");
  fs::remove(secret);

  // Giving a file to another user normally takes root, so this step is left out for anyone else.
  // Size and mode are right, which leaves the owner as the only fault.
  if (geteuid() == 0) {
    WriteSecret(key, 0600);
    ASSERT_EQ(chown(secret.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(league::ReadLeagueFile(cfg, league, problem));
    EXPECT_EQ(problem, head + "is not owned by the user the door runs as");
  }

  fs::remove(cfg);
  EXPECT_FALSE(league::ReadLeagueFile(cfg, league, problem));
  EXPECT_EQ(problem, cfg + ": no such file");
}

}  // namespace
