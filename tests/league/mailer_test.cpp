// The door and the mailer on real directories: flow files where a binkley-style mailer looks
// for them (own zone, other zones, points, each flavour), the busy flag both ways, the plain
// outbox, and the inbound: the door's own packets only, oldest first, refused ones kept in
// "bad" with their reason.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "league/mailer.h"
#include "league/packet.h"
#include "platform/spool.h"

namespace {

namespace fs = std::filesystem;
using league::AddressRecord;
using league::FlavourKind;
using league::LeagueFileRecord;

// Each test gets its own directory tree, removed afterwards. Outbox stays empty in the record, so
// HandToMailer writes flow files unless a test sets it, and OutboundZone makes 21 the zone whose
// directory has no suffix.
class MailerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the chosen name over the six X's in place.
    char name[] = "/tmp/lexmailerXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::create_directories(root + "/outbound");
    fs::create_directories(root + "/inbound");
    fs::create_directories(root + "/outbox");
    fs::create_directories(root + "/door/League");
    league.Outbound = root + "/outbound";
    league.OutboundZone = 21;
    league.Inbound = root + "/inbound";
    packet = root + "/door/League/lx0badf00d_00000001.lxp";
    Write(packet, "LXPKT 1\r\n...");
  }
  void TearDown() override { fs::remove_all(root); }

  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the door's code looks at it. A file already there is replaced.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Directory order is unspecified, so the names are sorted before they are compared.
  // Subdirectories are listed too, but not entered.
  std::vector<std::string> Files(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root, packet;
  LeagueFileRecord league;
};

TEST_F(MailerTest, FlowFilesWhereTheMailerLooksForThem) {
  struct Case { AddressRecord to; FlavourKind flavour; const char* flow; };
  // Net and node are four hex digits each: 3 and 110 give 0003006e, 5020 and 1042 give 139c0412.
  // Another zone adds three hex digits to the root, so 2 gives .002 and 4095 gives .fff. A point
  // goes into a .pnt directory named for its node, under eight digits of its own: 300 is 0000012c.
  const Case cases[] = {
      {{21, 3, 110, 0}, FlavourKind::Normal, "/outbound/0003006e.flo"},
      {{21, 3, 110, 0}, FlavourKind::Crash, "/outbound/0003006e.clo"},
      {{21, 3, 110, 0}, FlavourKind::Hold, "/outbound/0003006e.hlo"},
      {{21, 0x7fff, 0x7fff, 0}, FlavourKind::Normal, "/outbound/7fff7fff.flo"},
      {{2, 5020, 1042, 0}, FlavourKind::Normal, "/outbound.002/139c0412.flo"},
      {{4095, 1, 2, 0}, FlavourKind::Hold, "/outbound.fff/00010002.hlo"},
      {{21, 4, 7, 2}, FlavourKind::Normal, "/outbound/00040007.pnt/00000002.flo"},
      {{2, 5020, 1042, 300}, FlavourKind::Crash, "/outbound.002/139c0412.pnt/0000012c.clo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flow);
    league.Flavour = c.flavour;
    const std::string flow = root + c.flow;
    EXPECT_EQ(league::FlowFilePath(league, c.to), flow);
    // One flag serves all flavours of a node, so cutting the four characters of .flo, .clo or .hlo
    // leaves its base name.
    EXPECT_EQ(league::BusyFlagPath(league, c.to), flow.substr(0, flow.size() - 4) + ".bsy");
    // Starts as true to show that HandToMailer sets it on success too.
    bool busy = true;
    // Only the plain outbound exists beforehand, so the zone and point directories in the cases
    // are made by this call.
    ASSERT_EQ(league::HandToMailer(league, c.to, packet, busy), 0);
    EXPECT_FALSE(busy);
    // The caret tells the mailer to delete the file once it is sent. Comparing the whole text also
    // shows that nothing but this one line was written.
    EXPECT_EQ(Read(flow), "^" + packet + "\r\n");
    EXPECT_FALSE(fs::exists(league::BusyFlagPath(league, c.to)));
    EXPECT_EQ(Read(packet), "LXPKT 1\r\n...");  // the mailer sends it and deletes it, not the door
    fs::remove(flow);
  }
  // A trailing slash on the root changes no name.
  league.Outbound += "/";
  // Set back because the last case left it at Crash, which would give .clo.
  league.Flavour = FlavourKind::Normal;
  EXPECT_EQ(league::FlowFilePath(league, AddressRecord{2, 5020, 1042, 0}), root + "/outbound.002/139c0412.flo");
}

TEST_F(MailerTest, LinesAreAddedToAFlowFileTheMailerWrote) {
  const AddressRecord to{21, 3, 110, 0};
  const std::string flow = root + "/outbound/0003006e.flo";
  // HandToMailer has to end this line itself first, or the packet's path would run on from the
  // mailer's and both entries would be lost.
  Write(flow, "^/var/spool/other.pkt");  // no line end after the mailer's last line
  bool busy = false;
  ASSERT_EQ(league::HandToMailer(league, to, packet, busy), 0);
  const std::string second = root + "/door/League/lx0badf00d_00000002.lxp";
  Write(second, "x");
  // A relative path is handed over as the absolute one the mailer needs.
  ASSERT_EQ(chdir((root + "/door").c_str()), 0);
  ASSERT_EQ(league::HandToMailer(league, to, "League/lx0badf00d_00000002.lxp", busy), 0);
  EXPECT_EQ(Read(flow), "^/var/spool/other.pkt\r\n^" + packet + "\r\n^" + second + "\r\n");
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(MailerTest, ANodeTheMailerHoldsBusyIsLeftAlone) {
  const AddressRecord to{21, 3, 110, 0};
  const std::string flag = root + "/outbound/0003006e.bsy";
  Write(flag, "4242\n");
  bool busy = false;
  // A busy node is no error: the result is 0 and only busy tells that nothing was handed over. A
  // caller that looks at the result alone would take the packet for delivered.
  ASSERT_EQ(league::HandToMailer(league, to, packet, busy), 0);
  EXPECT_TRUE(busy);
  EXPECT_FALSE(fs::exists(root + "/outbound/0003006e.flo"));
  EXPECT_EQ(Read(flag), "4242\n");  // the mailer's flag is not the door's to remove

  // The door's own flag, the other way: taken only by whoever makes it first, and it names
  // the process that holds it.
  fs::remove(flag);
  bool taken = false;
  ASSERT_EQ(platform::CreateFlagFile(flag, taken), 0);
  EXPECT_TRUE(taken);
  EXPECT_EQ(Read(flag), std::to_string(getpid()) + "\n");
  // A flag already there gives 0 as well, with taken false, and that holds even for the process
  // that made it. Whoever did not take the flag must not remove it.
  ASSERT_EQ(platform::CreateFlagFile(flag, taken), 0);
  EXPECT_FALSE(taken);
  EXPECT_EQ(platform::RemoveFlagFile(flag), 0);
  EXPECT_FALSE(fs::exists(flag));
  // With the flag gone the same call goes through, so a busy node only needs a later try.
  EXPECT_EQ(league::HandToMailer(league, to, packet, busy), 0);
  EXPECT_FALSE(busy);
  EXPECT_TRUE(fs::exists(root + "/outbound/0003006e.flo"));
}

TEST_F(MailerTest, AMissingOutboundIsAnError) {
  // The door makes zone directories beside an outbound that exists, but does not make up the
  // outbound itself. A mistyped root is thus reported instead of filling a directory no mailer
  // reads. The second call, for zone 2, would need nowhere.002, which must not appear either.
  league.Outbound = root + "/nowhere";
  bool busy = false;
  EXPECT_NE(league::HandToMailer(league, AddressRecord{21, 3, 110, 0}, packet, busy), 0);
  EXPECT_NE(league::HandToMailer(league, AddressRecord{2, 3, 110, 0}, packet, busy), 0);
  EXPECT_FALSE(fs::exists(root + "/nowhere.002"));
}

TEST_F(MailerTest, AnOutboxGetsACopyUnderItsOwnName) {
  // An empty Outbound with Outbox set chooses the plain copy, with no flow file and no flag.
  league.Outbound.clear();
  league.Outbox = root + "/outbox";
  bool busy = true;
  ASSERT_EQ(league::HandToMailer(league, AddressRecord{21, 3, 110, 0}, packet, busy), 0);
  EXPECT_FALSE(busy);
  // The packet is the only entry, so the copy left no temporary file for a mailer to pick up.
  EXPECT_EQ(Files(root + "/outbox"), std::vector<std::string>{"lx0badf00d_00000001.lxp"});
  EXPECT_EQ(Read(root + "/outbox/lx0badf00d_00000001.lxp"), "LXPKT 1\r\n...");
  // The door's own packet stays in place after the copy.
  EXPECT_TRUE(fs::exists(packet));
  EXPECT_TRUE(Files(root + "/outbound").empty());
  // Without the source there is nothing to copy, and that is an error, not a silent success.
  fs::remove(packet);
  EXPECT_NE(league::HandToMailer(league, AddressRecord{21, 3, 110, 0}, packet, busy), 0);
}

TEST_F(MailerTest, PacketNames) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  // The ten bytes are the address as text, point included. The first eight hex digits of its hash
  // name the receiver, and the serial follows as eight more: 0x2a gives 0000002a.
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>("21:3/110.2"), 10);
  char hex[2 * sizeof hash + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  const std::string name = league::PacketFileName(AddressRecord{21, 3, 110, 2}, 0x2a);
  EXPECT_EQ(name, "lx" + std::string(hex, 8) + "_0000002a.lxp");
  // The zone is part of what is hashed, so the same net, node and point in another zone get
  // another name.
  EXPECT_NE(league::PacketFileName(AddressRecord{1, 3, 110, 2}, 0x2a), name);
  struct Case { const char* name; bool ours; };
  // Either case is accepted. The length, the underscore, the hex digits and the ending must all
  // fit, which also keeps out temporary names, hidden files and anything with a path in it.
  for (Case c : {Case{"lx0123abcd_0000002a.lxp", true}, {"LX0123ABCD_0000002A.LXP", true},
                 {"lx0123abcd_0000002a.lxp.tmp", false}, {".lx0123abcd_0000002a.lxp", false},
                 {"lx0123abcd_0000002.lxp", false}, {"lx0123abcg_0000002a.lxp", false},
                 {"lx0123abcd-0000002a.lxp", false}, {"0003006e.pkt", false}, {"", false},
                 {"lx0123abcd_0000002a.lxq", false}, {"../x/abcd_0000002a.lxp", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(league::IsPacketFileName(c.name), c.ours);
  }
}

TEST_F(MailerTest, TheInboundGivesTheDoorsOwnPacketsOldestFirst) {
  const std::string in = root + "/inbound/";
  const auto now = fs::file_time_type::clock::now();
  struct File { const char* name; int age; };
  // Ages are in seconds and set explicitly, since files written this quickly could share a time.
  // The two aged 50 are a tie, which the name decides. The three aged 90 would come first if they
  // were the door's.
  for (File f : {File{"lx00000001_00000003.lxp", 30}, {"lx00000002_00000001.lxp", 50},
                 {"lx00000001_00000002.lxp", 50}, {"LX00000003_00000001.LXP", 10},
                 {"00030064.pkt", 90}, {"lx00000001_00000004.lxp.dt", 90}, {"0003006e.su0", 90}}) {
    Write(in + f.name, "LXPKT 1\r\n");
    fs::last_write_time(in + f.name, now - std::chrono::seconds(f.age));
  }
  // Three entries whose names fit but which are no regular files: a directory, a link and a pipe.
  // Opening a pipe to read would normally wait for a writer, so the door would hang on it.
  fs::create_directory(in + "lx00000009_00000001.lxp");
  fs::create_symlink(packet, in + "lx00000009_00000002.lxp");
  ASSERT_EQ(mkfifo((in + "lx00000009_00000003.lxp").c_str(), 0600), 0);
  EXPECT_EQ(league::InboundPackets(league),
            (std::vector<std::string>{"lx00000001_00000002.lxp", "lx00000002_00000001.lxp",
                                      "lx00000001_00000003.lxp", "LX00000003_00000001.LXP"}));

  // Old content must be replaced on success and cleared on refusal, so a caller cannot take the
  // previous packet for this one.
  std::string bytes = "stale";
  EXPECT_EQ(league::ReadInboundPacket(league, "lx00000001_00000003.lxp", bytes), 0);
  EXPECT_EQ(bytes, "LXPKT 1\r\n");
  // Not a regular file of the door's naming: refused at once, nothing read.
  for (const char* name : {"lx00000009_00000002.lxp", "lx00000009_00000003.lxp", "00030064.pkt",
                           "../inbound/00030064.pkt", "lx00000009_00000001.lxp"}) {
    SCOPED_TRACE(name);
    bytes = "stale";
    EXPECT_NE(league::ReadInboundPacket(league, name, bytes), 0);
    EXPECT_EQ(bytes, "");
  }
  // The second name leads back to a file that does exist, so the refusal comes from the name and
  // not from a missing file.
  for (const char* name : {"00030064.pkt", "../inbound/00030064.pkt"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(league::RemoveInboundPacket(league, name), 0);
    EXPECT_NE(league::MoveToBad(league, name, "not ours"), 0);
  }
  // A packet too long shows as one byte over, no more.
  Write(in + "lx00000004_00000001.lxp", std::string(league::MaxPacketBytes * 3, 'p'));
  // This still returns 0. The one byte over is enough for ReadPacket to call the packet oversized,
  // without the whole file being loaded.
  EXPECT_EQ(league::ReadInboundPacket(league, "lx00000004_00000001.lxp", bytes), 0);
  EXPECT_EQ(bytes.size(), league::MaxPacketBytes + 1);

  std::vector<std::string> names;
  // This form reports failure apart from the list. The other returns the list alone, so there a
  // missing inbound looks like an empty one, as the end of this test shows.
  EXPECT_EQ(league::InboundPackets(league, names), 0);
  EXPECT_EQ(names, league::InboundPackets(league));
  EXPECT_EQ(league::RemoveInboundPacket(league, "lx00000001_00000002.lxp"), 0);
  EXPECT_FALSE(fs::exists(in + "lx00000001_00000002.lxp"));
  EXPECT_TRUE(fs::exists(in + "00030064.pkt"));

  league.Inbound = root + "/no-inbound";
  names = {"stale"};
  EXPECT_NE(league::InboundPackets(league, names), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(league::InboundPackets(league).empty());
}

TEST_F(MailerTest, ARefusedPacketIsKeptInBadWithItsReason) {
  const std::string in = root + "/inbound/";
  Write(in + "lx00000001_00000001.lxp", "first");
  // The "bad" directory does not exist yet; the first refusal makes it.
  ASSERT_EQ(league::MoveToBad(league, "lx00000001_00000001.lxp", "forged"), 0);
  EXPECT_FALSE(fs::exists(in + "lx00000001_00000001.lxp"));
  EXPECT_EQ(Read(in + "bad/lx00000001_00000001.lxp"), "first");
  EXPECT_EQ(Read(in + "bad/lx00000001_00000001.lxp.why"), "forged\n");
  // The same name again (a replay): the first one and its reason stay.
  Write(in + "lx00000001_00000001.lxp", "again");
  // The number goes after the whole name, and the reason follows the numbered name, so each packet
  // keeps its own .why file.
  ASSERT_EQ(league::MoveToBad(league, "lx00000001_00000001.lxp", "serial 1 seen before"), 0);
  EXPECT_EQ(Read(in + "bad/lx00000001_00000001.lxp"), "first");
  EXPECT_EQ(Read(in + "bad/lx00000001_00000001.lxp.1"), "again");
  EXPECT_EQ(Read(in + "bad/lx00000001_00000001.lxp.1.why"), "serial 1 seen before\n");
  // Two packets and two reasons, nothing overwritten.
  EXPECT_EQ(Files(in + "bad").size(), 4u);
  // Packets in "bad" are not offered again, though they lie below the inbound.
  EXPECT_TRUE(league::InboundPackets(league).empty());
  EXPECT_NE(league::MoveToBad(league, "lx00000001_00000009.lxp", "missing"), 0);
}

TEST_F(MailerTest, SpooledFilesLeaveNoTemporaryBehind) {
  ASSERT_EQ(platform::SpoolFile(root + "/outbox", "a.lxp", "abc", 3), 0);
  // Shorter than the first text on purpose: writing over the old file in place would leave "dec".
  ASSERT_EQ(platform::SpoolFile(root + "/outbox", "a.lxp", "de", 2), 0);
  EXPECT_EQ(Files(root + "/outbox"), std::vector<std::string>{"a.lxp"});
  EXPECT_EQ(Read(root + "/outbox/a.lxp"), "de");
  EXPECT_NE(platform::SpoolFile(root + "/missing", "a.lxp", "abc", 3), 0);
}

// A copy killed before its rename leaves its temporary; the next copy of that name removes it,
// but never a temporary of a copy still running, of another name, or a file of another shape.
TEST_F(MailerTest, TheNextCopyOfANameRemovesWhatAKilledCopyLeft) {
  // Gives a process number that no longer runs. The child leaves through _exit so that it runs
  // none of the test program's cleanup, and waitpid collects it, since an uncollected child still
  // holds its number.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), alive = std::to_string(getpid());
  // Each name misses by one thing: a process still running, another file name, a suffix of seven
  // characters where six are expected, no process number, no leading dot.
  const std::vector<std::string> kept = {".a.lxp.tmp" + alive + ".Ab12Cd", ".b.lxp.tmp" + dead + ".Ab12Cd",
                                         ".a.lxp.tmp" + dead + ".toolong", ".a.lxp.tmpx.Ab12Cd", "a.lxp.tmp" + dead + ".Ab12Cd"};
  for (const std::string& name : kept) std::ofstream(root + "/outbox/" + name) << "x";
  // The only one that fits in every part, so the only one SpoolFile may remove.
  std::ofstream(root + "/outbox/.a.lxp.tmp" + dead + ".Zz9yY8") << "half a packet";
  ASSERT_EQ(platform::SpoolFile(root + "/outbox", "a.lxp", "abc", 3), 0);
  std::vector<std::string> expected = kept;
  expected.push_back("a.lxp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(root + "/outbox"), expected);
}

}  // namespace

namespace {

// Not a check of its own: the end-to-end test with the real mailer runs this to hand its
// packets over through the door's own code. LEXIDOOR_HANDOFF holds one hand-over a line:
// "OUTBOUND-ROOT ZONE FLAVOUR ADDRESS PACKET-PATH" ("outbox:DIRECTORY" for the root hands it to
// an outbox instead); skipped when it is not set.
TEST(MailerHandOff, ForTheMailer) {
  const char* handoff = std::getenv("LEXIDOOR_HANDOFF");
  if (handoff == nullptr) GTEST_SKIP() << "run by the end-to-end test with the real mailer";
  std::istringstream lines(handoff);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::istringstream words(line);
    // A new record for each line, so an outbox set by one line does not carry over to the next.
    LeagueFileRecord league;
    std::string flavour, address, path;
    // Words are split at blanks, so no path may contain one. The zone must be given for an outbox
    // too, though it plays no part there.
    ASSERT_TRUE(words >> league.Outbound >> league.OutboundZone >> flavour >> address >> path) << line;
    if (league.Outbound.compare(0, 7, "outbox:") == 0) {
      league.Outbox = league.Outbound.substr(7);
      league.Outbound.clear();
    }
    // Any word other than "crash" or "hold" counts as normal.
    league.Flavour = flavour == "crash" ? FlavourKind::Crash
                     : flavour == "hold" ? FlavourKind::Hold
                                         : FlavourKind::Normal;
    AddressRecord to;
    ASSERT_TRUE(league::ReadAddress(address, to)) << address;
    bool busy = false;
    ASSERT_EQ(league::HandToMailer(league, to, path, busy), 0) << line;
    // A busy node returns 0 as well, so without this check a packet that was not handed over would
    // pass.
    EXPECT_FALSE(busy) << line;
    // Printed for whoever runs this, to find the flow file. An outbox has none.
    if (league.Outbox.empty()) std::cout << league::FlowFilePath(league, to) << "\n";
  }
}

}  // namespace
