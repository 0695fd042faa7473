// Changes to several files as one step: what reads see while a group is open, what a commit
// leaves, how the next door completes a whole journal or drops a torn one, the temporaries
// of a dead door, permissions, and write errors met half-way (a file size limit stands in
// for a full disk).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/filechanges.h"
#include "platform/testing.h"
#include "tests/support/files.h"

using support::Exists;
using support::ReadBytes;
using support::WriteBytes;
namespace fs = std::filesystem;

namespace {

const char* const JournalName = "Lexicade.Jnl";

class FileChangesTest : public support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    WriteBytes("Lexigam.Ndx", "old index");
    WriteBytes("GameFil.1", "old game");
    WriteBytes("Removed.Dat", "old removed");
    for (const char* name : {"Lexigam.Ndx", "GameFil.1", "GameFil.2", "GameFil.9", "Removed.Dat",
                             "Winners.Blt", "bulletins/lexiblt.ans", "bulletins/lexiblt.asc"})
      platform::PermitJournalTarget(name);
  }
  void TearDown() override { platform::DiscardFileChanges(); }

  // Every name in the door directory, dot files included.
  static std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
  }
  static const std::set<std::string>& OldNames() {
    static const std::set<std::string> names{"GameFil.1", "Lexigam.Ndx", "Removed.Dat"};
    return names;
  }
};

std::string Text(const std::string& path) {
  std::string contents;
  EXPECT_EQ(platform::ReadWholeFile(path, contents), 0) << path;
  return contents;
}

// The id of a process that has ended: what a door killed mid-save leaves in its file names.
pid_t DeadProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string Word(uint32_t value) {
  std::string bytes;
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>((value >> (8 * k)) & 0xFF);
  return bytes;
}

uint32_t Crc32(const std::string& bytes) {  // the reflected 0xEDB88320 polynomial, bit by bit
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool odd = ((crc ^ (c >> bit)) & 1u) != 0;
      crc = (crc >> 1) ^ (odd ? 0xEDB88320u : 0u);
    }
  }
  return ~crc;
}

struct Entry {
  char Kind;  // 'R' rename temporary over target, 'D' delete target
  std::string Temporary, Target;
  std::string Contents = "";  // of a rename: the new contents its size and CRC-32 record
};

// "LXJNL2" CR LF, the entry count, each entry as its kind byte and two length-prefixed paths
// (a rename then the size and CRC-32 of its new contents), then the CRC-32 of all that; every
// number a 32-bit little-endian word. The earlier layout, "LXJNL1", records no contents.
std::string Journal(const std::vector<Entry>& entries, bool checked = true) {
  std::string bytes = std::string(checked ? "LXJNL2\r\n" : "LXJNL1\r\n") +
                      Word(static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    bytes += e.Kind;
    bytes += Word(static_cast<uint32_t>(e.Temporary.size())) + e.Temporary;
    bytes += Word(static_cast<uint32_t>(e.Target.size())) + e.Target;
    if (checked && e.Kind == 'R')
      bytes += Word(static_cast<uint32_t>(e.Contents.size())) + Word(Crc32(e.Contents));
  }
  return bytes + Word(Crc32(bytes));
}

// What the dead door's journal and temporaries were, to see that nothing of them was touched.
std::map<std::string, std::string> Contents(const std::set<std::string>& names) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : names)
    contents[name] = fs::is_directory(name) ? "(directory)" : Exists(name) ? ReadBytes(name) : "(gone)";
  return contents;
}

// Runs body in a child process; its exit code is what body returned.
template <typename Body>
int ForkAndWait(Body body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a child process whose files may grow to limit bytes at most, so a write past
// it fails as on a full disk; the child's exit code is what body returned.
template <typename Body>
int WithFileSizeLimit(rlim_t limit, Body body) {
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(FileChangesTest, ReadsSeeTheGroupAndTheDiskSeesItOnlyOnCommit) {
  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GAMEFIL.1", "new game", 8), 0);
  ASSERT_EQ(platform::SaveFileAtomic("Lexigam.Ndx", "new index", 9), 0);
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.2", "made", 4), 0);
  ASSERT_EQ(platform::DeleteFile("removed.dat"), 0);
  EXPECT_TRUE(platform::FileChangesPending());

  EXPECT_EQ(Names(), OldNames());  // nothing written yet
  EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
  EXPECT_EQ(Text("gamefil.1"), "new game");
  EXPECT_EQ(Text("Lexigam.Ndx"), "new index");
  EXPECT_EQ(Text("GameFil.2"), "made");
  EXPECT_TRUE(platform::FileExists("GAMEFIL.2"));  // a file not on disk yet, whatever its case
  EXPECT_FALSE(platform::FileExists("Removed.Dat"));
  std::string ignored;
  EXPECT_EQ(platform::ReadWholeFile("Removed.Dat", ignored), platform::ErrFileNotFound);
  EXPECT_EQ(platform::DeleteFile("Removed.Dat"), platform::ErrFileNotFound);
  EXPECT_EQ(platform::DeleteFile("GameFil.9"), platform::ErrFileNotFound);

  // A later change to the same file replaces the earlier one; a read by handle sees it too.
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "newer game", 10), 0);
  platform::DosFile f;
  ASSERT_EQ(platform::OpenFile(f, "GameFil.1", platform::OpenMode::Read), 0);
  EXPECT_EQ(platform::FileSize(f), 10);
  char buffer[16];
  std::size_t got = 0;
  ASSERT_EQ(platform::SeekFile(f, 6), 0);
  ASSERT_EQ(platform::ReadFile(f, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "game");
  platform::CloseFile(f);

  ASSERT_EQ(platform::CommitFileChanges(), 0);
  EXPECT_FALSE(platform::FileChangesPending());
  EXPECT_EQ(Names(), (std::set<std::string>{"GameFil.1", "GameFil.2", "Lexigam.Ndx"}));
  EXPECT_EQ(ReadBytes("GameFil.1"), "newer game");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "new index");
  EXPECT_EQ(ReadBytes("GameFil.2"), "made");

  // Outside a group every change lands at once, as it always did.
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.2", "direct", 6), 0);
  EXPECT_EQ(ReadBytes("GameFil.2"), "direct");
  ASSERT_EQ(platform::DeleteFile("GameFil.2"), 0);
  EXPECT_FALSE(Exists("GameFil.2"));
}

TEST_F(FileChangesTest, ADiscardedGroupOrARunTimeErrorChangesNothing) {
  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  platform::DiscardFileChanges();
  EXPECT_EQ(Text("GameFil.1"), "old game");
  EXPECT_EQ(platform::CommitFileChanges(), 0);
  EXPECT_EQ(ReadBytes("GameFil.1"), "old game");

  // A run-time error half-way through a command ends it with the files as they were.
  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  EXPECT_THROW(platform::RunError(platform::ErrDiskRead), platform::testing::HaltException);
  EXPECT_FALSE(platform::FileChangesPending());
  EXPECT_EQ(platform::CommitFileChanges(), 0);
  EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
  EXPECT_EQ(Names(), OldNames());
}

TEST_F(FileChangesTest, AppendingAddsToTheFileAsTheGroupHasIt) {
  // Outside a group: a missing file is made, an existing one grows.
  ASSERT_EQ(platform::AppendFileAtomic("Winners.Blt", "head\r\n", 6), 0);
  ASSERT_EQ(platform::AppendFileAtomic("WINNERS.BLT", "one\r\n", 5), 0);
  EXPECT_EQ(ReadBytes("Winners.Blt"), "head\r\none\r\n");

  platform::BeginFileChanges();
  ASSERT_EQ(platform::AppendFileAtomic("Winners.Blt", "two\r\n", 5), 0);
  ASSERT_EQ(platform::AppendFileAtomic("Winners.Blt", "three\r\n", 7), 0);
  EXPECT_EQ(ReadBytes("Winners.Blt"), "head\r\none\r\n");
  ASSERT_EQ(platform::CommitFileChanges(), 0);
  EXPECT_EQ(ReadBytes("Winners.Blt"), "head\r\none\r\ntwo\r\nthree\r\n");

  fs::create_directory("Dir.Blt");
  EXPECT_EQ(platform::AppendFileAtomic("Dir.Blt", "x", 1), platform::ErrAccessDenied);
}

TEST_F(FileChangesTest, ReplacedFilesKeepTheirPermissions) {
  fs::permissions(".", fs::perms(0755));  // no group to share the files with
  const mode_t mask = umask(027);
  fs::permissions("GameFil.1", fs::perms(0604));
  fs::permissions("Lexigam.Ndx", fs::perms(0660));

  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  ASSERT_EQ(platform::SaveFileAtomic("Lexigam.Ndx", "new index", 9), 0);
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.2", "made", 4), 0);
  ASSERT_EQ(platform::CommitFileChanges(), 0);
  umask(mask);

  auto perms = [](const char* name) { return fs::status(name).permissions() & fs::perms::all; };
  EXPECT_EQ(perms("GameFil.1"), fs::perms(0604));
  EXPECT_EQ(perms("Lexigam.Ndx"), fs::perms(0660));
  EXPECT_EQ(perms("GameFil.2"), fs::perms(0640));  // a new file as creating it gives
}

// An appended file of the door's (the winners) with a link planted in its place is refused
// at once: the file the link names is neither read into the group nor written.
TEST_F(FileChangesTest, AnAppendedFileThatIsALinkIsRefused) {
  fs::create_directory("shared");
  WriteBytes("shared/secret", "not the door's");
  fs::create_symlink("shared/secret", "Winners.Blt");
  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  EXPECT_EQ(platform::AppendFileAtomic("Winners.Blt", "+", 1), platform::ErrAccessDenied);
  EXPECT_NE(platform::FileRefusal().find("Winners.Blt is a symbolic link"), std::string::npos)
      << platform::FileRefusal();
  ASSERT_EQ(platform::CommitFileChanges(), 0);
  EXPECT_TRUE(fs::is_symlink("Winners.Blt"));
  EXPECT_EQ(ReadBytes("shared/secret"), "not the door's");
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
}

TEST_F(FileChangesTest, AGroupRefusesAtOnceWhatItsCommitCouldNotDo) {
  fs::create_directory("Removed.Dir");
  WriteBytes("plain", "p");
  struct Case {
    const char* path;
    int error;
  } cases[] = {
      {"Missing/GameFil.1", platform::ErrPathNotFound},
      {"plain/GameFil.1", platform::ErrPathNotFound},
      {"Removed.Dir", platform::ErrAccessDenied},
  };
  platform::BeginFileChanges();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::SaveFileAtomic(c.path, "x", 1), c.error);
  }
  EXPECT_EQ(platform::DeleteFile("Removed.Dir"), platform::ErrAccessDenied);
  EXPECT_FALSE(platform::FileChangesPending());

  // A write-protected file stays as it is. Run as an ordinary user, since root writes anything.
  fs::permissions(".", fs::perms(0777));
  fs::permissions("Lexigam.Ndx", fs::perms(0444));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    _exit(platform::SaveFileAtomic("Lexigam.Ndx", "new index", 9));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), platform::ErrAccessDenied);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "old index");
}

TEST_F(FileChangesTest, AWriteErrorLeavesTheOldFilesAndNothingElse) {
  // The new contents are 12 and 13 bytes and their journal about 130: the limit decides
  // which write of the commit fails.
  struct Case {
    const char* what;
    rlim_t limit;
  } cases[] = {{"the first file", 4}, {"the second file", 12}, {"the journal", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int result = WithFileSizeLimit(c.limit, [] {
      platform::BeginFileChanges();
      if (platform::SaveFileAtomic("GameFil.1", "new game 123", 12) != 0) return 90;
      if (platform::SaveFileAtomic("Lexigam.Ndx", "new index 123", 13) != 0) return 91;
      return platform::CommitFileChanges();
    });
    EXPECT_EQ(result, platform::ErrDiskWrite);
    EXPECT_EQ(Names(), OldNames());
    EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "old index");
  }
  // A single rewrite outside a group, likewise.
  EXPECT_EQ(WithFileSizeLimit(4, [] { return platform::SaveFileAtomic("GameFil.1", "new game", 8); }),
            platform::ErrDiskWrite);
  EXPECT_EQ(Names(), OldNames());
  EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
}

TEST_F(FileChangesTest, AWholeJournalIsCompletedByTheNextDoor) {
  // Of either layout: the earlier one, without the contents' record, as its door did.
  for (bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "with sizes and checksums" : "the earlier layout");
    WriteBytes("GameFil.1", "old game");
    WriteBytes("Lexigam.Ndx", "old index");
    WriteBytes("Removed.Dat", "old removed");
    const std::string dead = std::to_string(DeadProcess());
    const std::string gameTemp = ".GameFil.1.lxt" + dead + ".a1B2c3";
    const std::string indexTemp = "./.Lexigam.Ndx.lxt" + dead + ".Zz9yY8";
    const std::string madeTemp = ".GameFil.2.lxt" + dead + ".000000";
    WriteBytes(gameTemp, "new game");
    WriteBytes(indexTemp, "new index");
    // The dead door had already renamed the new game file when it was stopped.
    WriteBytes("GameFil.2", "made");
    WriteBytes(JournalName, Journal({{'R', gameTemp, "GameFil.1", "new game"},
                                     {'R', madeTemp, "GameFil.2", "made"},
                                     {'D', "", "Removed.Dat"},
                                     {'R', indexTemp, "Lexigam.Ndx", "new index"}},
                                    checked));

    EXPECT_EQ(platform::RecoverFileChanges(), 0) << platform::ErrorText;
    EXPECT_EQ(Names(), (std::set<std::string>{"GameFil.1", "GameFil.2", "Lexigam.Ndx"}));
    EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
    EXPECT_EQ(ReadBytes("GameFil.2"), "made");
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "new index");

    // Done again, it changes nothing.
    EXPECT_EQ(platform::RecoverFileChanges(), 0);
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "new index");
    fs::remove("GameFil.2");
  }
}

// A rename is taken as done only when the target holds what the journal recorded of it, and
// done only with a temporary that holds it: a crash that lost a temporary's name, or one
// changed since, leaves the journal and the files for the sysop rather than half the change.
TEST_F(FileChangesTest, AJournalIsCompletedOnlyFromWhatTheFilesHold) {
  struct Case {
    const char* what;
    const char* gameTemporary;  // nullptr: gone
    const char* game;           // what GameFil.1 holds
    bool completed;
  } cases[] = {
      {"temporary there", "new game", "old game", true},
      {"renamed already", nullptr, "new game", true},
      {"temporary lost", nullptr, "old game", false},
      {"temporary changed", "new gamE", "old game", false},
      {"temporary cut short", "new ga", "old game", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : Names()) fs::remove(name);
    WriteBytes("GameFil.1", c.game);
    WriteBytes("Lexigam.Ndx", "old index");
    const std::string dead = std::to_string(DeadProcess());
    const std::string gameTemp = ".GameFil.1.lxt" + dead + ".a1B2c3";
    const std::string indexTemp = ".Lexigam.Ndx.lxt" + dead + ".Zz9yY8";
    if (c.gameTemporary != nullptr) WriteBytes(gameTemp, c.gameTemporary);
    WriteBytes(indexTemp, "new index");
    WriteBytes(JournalName, Journal({{'R', gameTemp, "GameFil.1", "new game"},
                                     {'R', indexTemp, "Lexigam.Ndx", "new index"}}));
    const auto before = Contents(Names());
    platform::ErrorText.clear();
    const int result = platform::RecoverFileChanges();
    if (c.completed) {
      EXPECT_EQ(result, 0) << platform::ErrorText;
      EXPECT_EQ(Names(), (std::set<std::string>{"GameFil.1", "Lexigam.Ndx"}));
      EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
      EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "new index");
    } else {
      EXPECT_EQ(result, platform::ErrDiskRead);
      EXPECT_EQ(Contents(Names()), before);  // the index not renamed, no temporary removed
      EXPECT_NE(platform::ErrorText.find("Lexicade.Jnl entry 1"), std::string::npos)
          << platform::ErrorText;
      EXPECT_NE(platform::ErrorText.find("the game files need the sysop"), std::string::npos);
    }
  }
}

TEST_F(FileChangesTest, ATornJournalIsDroppedWithItsTemporaries) {
  const std::string dead = std::to_string(DeadProcess());
  const std::string gameTemp = ".GameFil.1.lxt" + dead + ".a1B2c3";
  const std::string whole = Journal({{'R', gameTemp, "GameFil.1"}, {'D', "", "Removed.Dat"}});
  std::string flipped = whole;
  flipped[20] ^= 0x01;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in the header", whole.substr(0, 6)},
      {"cut in an entry", whole.substr(0, 30)},
      {"cut in the checksum", whole.substr(0, whole.size() - 1)},
      {"a byte changed", flipped},
      {"bytes after the end", whole + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(gameTemp, "new game");
    WriteBytes(JournalName, c.bytes);
    platform::RecoverFileChanges();
    EXPECT_EQ(Names(), OldNames());
    EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
  }
}

TEST_F(FileChangesTest, OnlyTheTemporariesOfDeadDoorsAreStrays) {
  const std::string dead = std::to_string(DeadProcess());
  const std::string live = std::to_string(getppid());
  const std::set<std::string> kept{
      ".GameFil.1.lxt" + live + ".abcdef",  // a door still at work
      ".GameFil.1.abcdef",                  // not a name the door makes
      "GameFil.1.lxt" + dead + ".abcdef",   // not hidden
      ".GameFil.1.lxt" + dead + ".abc",     // too short a tail
      ".GameFil.1.lxt.abcdef",              // no process
      ".lxt" + dead + ".abcdef",            // no file it belonged to
  };
  const std::set<std::string> strays{".GameFil.1.lxt" + dead + ".abcdef",
                                     ".Lexigam.Ndx.lxt" + dead + ".Q1w2E3"};
  for (const std::string& name : kept) WriteBytes(name, "x");
  for (const std::string& name : strays) WriteBytes(name, "x");

  platform::RecoverFileChanges();
  std::set<std::string> expected = OldNames();
  expected.insert(kept.begin(), kept.end());
  EXPECT_EQ(Names(), expected);
}

TEST_F(FileChangesTest, TheDoorLockCompletesAJournalAndGroupsTheChangesMadeUnderIt) {
  for (platform::DoorLock kind : {platform::DoorLock::Shared, platform::DoorLock::Exclusive}) {
    SCOPED_TRACE(kind == platform::DoorLock::Shared ? "shared" : "exclusive");
    const std::string temp = ".GameFil.1.lxt" + std::to_string(DeadProcess()) + ".a1B2c3";
    WriteBytes("GameFil.1", "old game");
    WriteBytes(temp, "new game");
    WriteBytes(JournalName, Journal({{'R', temp, "GameFil.1", "new game"}, {'D', "", "GameFil.9"}}));
    ASSERT_TRUE(platform::LockDoorFiles(kind));
    EXPECT_EQ(ReadBytes("GameFil.1"), "new game");  // a reader sees the finished change
    EXPECT_FALSE(Exists(JournalName));
    platform::UnlockDoorFiles();
    // A stray alone, with no journal, goes too.
    const std::string stray = ".Removed.Dat.lxt" + std::to_string(DeadProcess()) + ".zzzzzz";
    WriteBytes(stray, "x");
    ASSERT_TRUE(platform::LockDoorFiles(kind));
    EXPECT_FALSE(Exists(stray));
    EXPECT_EQ(platform::FileChangesPending(), false);
    platform::UnlockDoorFiles();
  }
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "locked game", 11), 0);
  ASSERT_EQ(platform::SaveFileAtomic("Lexigam.Ndx", "locked index", 12), 0);
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
  ASSERT_EQ(platform::CommitDoorFileChanges(), 0);
  platform::UnlockDoorFiles();
  EXPECT_EQ(ReadBytes("GameFil.1"), "locked game");
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "locked index");
  EXPECT_EQ(Names(), (std::set<std::string>{"GameFil.1", "Lexicade.Lck", "Lexigam.Ndx", "Removed.Dat"}));
}

TEST_F(FileChangesTest, AChangeThatCannotBeAppliedWholeStaysInTheJournalUntilItIs) {
  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  ASSERT_EQ(platform::SaveFileAtomic("Lexigam.Ndx", "new index", 9), 0);
  // Between the decision and the commit the index's name comes to hold a directory, so its
  // rename fails after the journal was made durable.
  fs::remove("Lexigam.Ndx");
  fs::create_directory("Lexigam.Ndx");
  EXPECT_EQ(platform::CommitFileChanges(), platform::ErrAccessDenied);
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
  EXPECT_TRUE(Exists(JournalName));
  // What the sysop is told is what is true: the change is not lost, and which step is stuck.
  EXPECT_NE(platform::ErrorText.find("the change is kept and will be completed by the next door"),
            std::string::npos)
      << platform::ErrorText;
  EXPECT_NE(platform::ErrorText.find("Lexicade.Jnl entry 2"), std::string::npos);
  EXPECT_NE(platform::ErrorText.find("over Lexigam.Ndx"), std::string::npos);

  // Still in the way: nothing is given up, and the door is told why it cannot go on.
  platform::ErrorText.clear();
  EXPECT_EQ(platform::RecoverFileChanges(), platform::ErrAccessDenied);
  EXPECT_TRUE(Exists(JournalName));
  EXPECT_NE(platform::ErrorText.find("Lexicade.Jnl entry 2"), std::string::npos);
  EXPECT_NE(platform::ErrorText.find("the game files need the sysop"), std::string::npos)
      << platform::ErrorText;
  // Every lock stops there, once it has let the lock go, before anything is read or saved.
  for (platform::DoorLock kind : {platform::DoorLock::Shared, platform::DoorLock::Exclusive}) {
    try {
      platform::LockDoorFiles(kind);
      ADD_FAILURE() << "the lock was taken";
    } catch (const platform::testing::HaltException& halt) {
      EXPECT_EQ(halt.Code, platform::ErrAccessDenied);
    }
    EXPECT_FALSE(platform::DoorFilesLocked());
  }
  // Nor is it overwritten by the next change, which is refused whole.
  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "newer game", 10), 0);
  ASSERT_EQ(platform::SaveFileAtomic("Removed.Dat", "new removed", 11), 0);
  EXPECT_EQ(platform::CommitFileChanges(), platform::ErrAccessDenied);
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
  EXPECT_EQ(ReadBytes("Removed.Dat"), "old removed");
  // A change of one file meanwhile leaves the temporaries the journal still renames.
  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("Removed.Dat", "newer removed", 13), 0);
  EXPECT_EQ(platform::CommitFileChanges(), 0);
  EXPECT_EQ(ReadBytes("Removed.Dat"), "newer removed");
  fs::remove("Lexigam.Ndx");
  EXPECT_EQ(platform::RecoverFileChanges(), 0);
  EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "new index");
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
  EXPECT_EQ(ReadBytes("Removed.Dat"), "newer removed");
  EXPECT_EQ(Names(), (std::set<std::string>{"GameFil.1", "Lexicade.Lck", "Lexigam.Ndx", "Removed.Dat"}));
}

// A journal that is there but cannot be read whole may hold a change half made: it and every
// temporary stay, and the door stops, saying so, rather than taking the temporaries for strays.
TEST_F(FileChangesTest, AJournalThatCannotBeReadIsLeftWithEveryTemporary) {
  const std::string dead = std::to_string(DeadProcess());
  const std::string indexTemp = ".Lexigam.Ndx.lxt" + dead + ".Zz9yY8";
  const std::string journal = Journal({{'R', ".GameFil.1.lxt" + dead + ".a1B2c3", "GameFil.1", "new game"},
                                       {'R', indexTemp, "Lexigam.Ndx", "new index"}});
  struct Case {
    const char* what;
    int error;
    int (*recover)();  // in a process of its own where the case needs it
  } cases[] = {
      {"a directory", platform::ErrAccessDenied, platform::RecoverFileChanges},
      {"a FIFO", platform::ErrAccessDenied, platform::RecoverFileChanges},
      {"too long to be a journal", platform::ErrAccessDenied, platform::RecoverFileChanges},
      {"not readable", platform::ErrAccessDenied,
       [] {
         return ForkAndWait([] {
           if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
           return platform::RecoverFileChanges();
         });
       }},
      {"no descriptor left", platform::ErrAccessDenied,
       [] {
         return ForkAndWait([] {
           const int lowest = dup(0);
           close(lowest);
           struct rlimit rl {static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
           setrlimit(RLIMIT_NOFILE, &rl);
           return platform::RecoverFileChanges();
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : Names()) fs::remove_all(name);
    WriteBytes("GameFil.1", "new game");  // renamed before the dead door stopped
    WriteBytes("Lexigam.Ndx", "old index");
    WriteBytes(indexTemp, "new index");
    const std::string what = c.what;
    if (what == "a directory") {
      fs::create_directory(JournalName);
    } else if (what == "a FIFO") {
      ASSERT_EQ(mkfifo(JournalName, 0666), 0);
    } else if (what == "too long to be a journal") {
      WriteBytes(JournalName, journal + std::string(2 << 20, '\0'));
    } else {
      WriteBytes(JournalName, journal);
      fs::permissions(".", fs::perms(0777));
      fs::permissions(JournalName, fs::perms::none);
    }
    const std::set<std::string> before = Names();
    platform::ErrorText.clear();
    EXPECT_EQ(c.recover(), c.error);
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(ReadBytes("Lexigam.Ndx"), "old index");
    EXPECT_EQ(ReadBytes(indexTemp), "new index");
  }
  // In the door itself, the error's line names the journal and who can complete it.
  fs::remove(JournalName);
  ASSERT_EQ(mkfifo(JournalName, 0666), 0);
  platform::ErrorText.clear();
  EXPECT_THROW(platform::LockDoorFiles(platform::DoorLock::Shared), platform::testing::HaltException);
  EXPECT_FALSE(platform::DoorFilesLocked());
  EXPECT_NE(platform::ErrorText.find("Lexicade.Jnl: it cannot be read, and the game files need the "
                                     "next door"),
            std::string::npos)
      << platform::ErrorText;
  EXPECT_TRUE(Exists(indexTemp));
}

// A journal with a right checksum may still be planted: every user of the nodes can write the
// door directory. It may name only the door's own files; else it is kept, and nothing at all
// is renamed or deleted, not even its entries that are the door's.
TEST_F(FileChangesTest, AJournalNamingAnythingButTheDoorsFilesIsRefused) {
  // The door directory is a folder of the scratch directory, so that the file outside it is
  // this test's own and not one that a test running beside it writes too.
  fs::create_directory("door");
  fs::current_path("door");
  WriteBytes("Lexicade.Cfg", "the configuration");
  WriteBytes("Lexicade.Lck", "");
  fs::create_directory("sub");
  WriteBytes("sub/.GameFil.1.lxt1.abcdef", "planted");
  const std::string outside = (fs::current_path().parent_path() / "outside.txt").string();
  WriteBytes(outside, "someone else's");
  const std::string dead = std::to_string(DeadProcess());
  const std::string gameTemp = ".GameFil.1.lxt" + dead + ".a1B2c3";
  const std::string indexTemp = ".Lexigam.Ndx.lxt" + dead + ".Zz9yY8";
  const std::string cfgTemp = ".Lexicade.Cfg.lxt" + dead + ".a1B2c3";
  struct Case {
    const char* what;
    Entry entry;
  } cases[] = {
      {"an absolute path", {'D', "", outside}},
      {"a path out of the directory", {'D', "", "../outside.txt"}},
      {"a renamed-over absolute path", {'R', fs::path(outside).parent_path().string() + "/.outside.txt.lxt" + dead + ".a1B2c3", outside, "x"}},
      {"the configuration", {'R', cfgTemp, "Lexicade.Cfg", "x"}},
      {"the configuration deleted", {'D', "", "Lexicade.Cfg"}},
      {"the lock file", {'D', "", "Lexicade.Lck"}},
      {"the journal itself", {'D', "", "Lexicade.Jnl"}},
      {"a data file as temporary", {'R', "Lexicade.Cfg", "Lexigam.Ndx", "x"}},
      {"another file's temporary", {'R', gameTemp, "Lexigam.Ndx", "x"}},
      {"a temporary elsewhere", {'R', "sub/.GameFil.1.lxt1.abcdef", "GameFil.1", "x"}},
      {"a temporary up the tree", {'R', "../.GameFil.1.lxt1.abcdef", "GameFil.1", "x"}},
      {"a temporary without its tail", {'R', ".Lexigam.Ndx.lxt" + dead, "Lexigam.Ndx", "x"}},
      {"a deletion with a temporary", {'D', indexTemp, "Lexigam.Ndx"}},
      {"a bulletin not configured", {'D', "", "bulletins/other.ans"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("GameFil.1", "old game");
    WriteBytes(gameTemp, "new game");
    WriteBytes(indexTemp, "new index");
    WriteBytes(cfgTemp, "x");
    WriteBytes(JournalName, Journal({{'R', gameTemp, "GameFil.1", "new game"}, c.entry}));
    const std::set<std::string> names = Names();
    const auto before = Contents(names);
    platform::ErrorText.clear();
    EXPECT_EQ(platform::RecoverFileChanges(), platform::ErrAccessDenied);
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(Contents(names), before);
    EXPECT_EQ(ReadBytes(outside), "someone else's");
    EXPECT_EQ(ReadBytes("sub/.GameFil.1.lxt1.abcdef"), "planted");
    EXPECT_NE(platform::ErrorText.find("Lexicade.Jnl entry 2"), std::string::npos) << platform::ErrorText;
    EXPECT_NE(platform::ErrorText.find("the journal is kept, nothing was changed"), std::string::npos);
    EXPECT_EQ(platform::ErrorText.find_first_of("\r\n"), std::string::npos);
  }
  // The configured bulletins are the door's: a journal of theirs is completed.
  fs::create_directory("bulletins");
  const std::string bulletinTemp = "bulletins/.lexiblt.ans.lxt" + dead + ".q1q1q1";
  WriteBytes(bulletinTemp, "colour");
  WriteBytes(JournalName, Journal({{'R', gameTemp, "GameFil.1", "new game"},
                                   {'R', bulletinTemp, "bulletins/lexiblt.ans", "colour"}}));
  EXPECT_EQ(platform::RecoverFileChanges(), 0) << platform::ErrorText;
  EXPECT_EQ(ReadBytes("bulletins/lexiblt.ans"), "colour");
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
  // So is the file a data file's link leads to, which is where the door writes through it.
  fs::create_directory("shared");
  WriteBytes("shared/Winners.Blt", "old winners");
  fs::create_symlink("shared/Winners.Blt", "Winners.Blt");
  const std::string shared = fs::canonical("shared").string();
  const std::string winnersTemp = shared + "/.Winners.Blt.lxt" + dead + ".w1w1w1";
  WriteBytes(winnersTemp, "new winners");
  WriteBytes(JournalName, Journal({{'R', winnersTemp, shared + "/Winners.Blt", "new winners"},
                                   {'D', "", "Removed.Dat"}}));
  EXPECT_EQ(platform::RecoverFileChanges(), 0) << platform::ErrorText;
  EXPECT_EQ(ReadBytes("Winners.Blt"), "new winners");
  EXPECT_TRUE(fs::is_symlink("Winners.Blt"));
  fs::remove(outside);
}

// The call log counts a game as changed once its save is on disk: never for a change
// discarded, nor for one whose commit failed.
TEST_F(FileChangesTest, WhatWaitsForTheCommitIsDoneOnlyWhenItSucceeds) {
  static std::vector<int> done;
  done.clear();
  auto note = [](int value) { done.push_back(value); };
  platform::WhenFileChangesCommitted(note, 1);  // no group: at once
  EXPECT_EQ(done, std::vector<int>{1});

  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  platform::WhenFileChangesCommitted(note, 2);
  platform::DiscardFileChanges();
  EXPECT_EQ(platform::CommitFileChanges(), 0);
  EXPECT_EQ(done, std::vector<int>{1});

  platform::BeginFileChanges();
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  ASSERT_EQ(platform::SaveFileAtomic("Lexigam.Ndx", "new index", 9), 0);
  platform::WhenFileChangesCommitted(note, 3);
  fs::remove("Lexigam.Ndx");
  fs::create_directory("Lexigam.Ndx");
  EXPECT_EQ(platform::CommitFileChanges(), platform::ErrAccessDenied);
  EXPECT_EQ(done, std::vector<int>{1});
  fs::remove("Lexigam.Ndx");
  ASSERT_EQ(platform::RecoverFileChanges(), 0);

  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "newer game", 10), 0);
  ASSERT_EQ(platform::SaveFileAtomic("Lexigam.Ndx", "newer index", 11), 0);
  platform::WhenFileChangesCommitted(note, 4);
  EXPECT_EQ(done, std::vector<int>{1});
  ASSERT_EQ(platform::CommitDoorFileChanges(), 0);
  platform::UnlockDoorFiles();
  EXPECT_EQ(done, (std::vector<int>{1, 4}));
}

// The bulletins may live in a directory of their own: a door killed while writing them leaves
// its temporaries there, and the next door that writes there removes them.
TEST_F(FileChangesTest, TheStraysOfADeadDoorGoFromEveryDirectoryADoorWritesIn) {
  fs::create_directory("bulletins");
  const std::string stray = "bulletins/.lexiblt.ans.lxt" + std::to_string(DeadProcess()) + ".k9k9k9";
  const std::string live = "bulletins/.lexiblt.asc.lxt" + std::to_string(getppid()) + ".k9k9k9";
  WriteBytes(stray, "half a bulletin");
  WriteBytes(live, "another door's bulletin");
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("bulletins/lexiblt.ans", "colour", 6), 0);
  ASSERT_EQ(platform::SaveFileAtomic("bulletins/lexiblt.asc", "plain", 5), 0);
  ASSERT_EQ(platform::CommitDoorFileChanges(), 0);
  platform::UnlockDoorFiles();
  EXPECT_EQ(ReadBytes("bulletins/lexiblt.ans"), "colour");
  EXPECT_FALSE(Exists(stray));
  EXPECT_TRUE(Exists(live));
}

// A reader that started waiting for the lock while a writer held it, and the writer died half
// way through applying its journal: the reader finds the journal under the lock and reads the
// whole change, never the game file new and the index old.
TEST_F(FileChangesTest, AReaderLooksForAJournalOnlyUnderTheLock) {
  int writer = open(platform::DoorLockFileName, O_RDWR | O_CREAT, 0666);
  ASSERT_GE(writer, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &lock), 0);

  std::atomic<pid_t> readerThread{0};
  std::string game, index;
  bool locked = false;
  std::thread reader([&] {
    readerThread = static_cast<pid_t>(syscall(SYS_gettid));
    locked = platform::LockDoorFiles(platform::DoorLock::Shared);
    if (locked) {
      game = ReadBytes("GameFil.1");
      index = ReadBytes("Lexigam.Ndx");
      platform::UnlockDoorFiles();
    }
  });
  // Until the reader waits in the lock request, past any look at the directory.
  bool waiting = false;
  for (int k = 0; k < 2000 && !waiting; ++k) {
    const pid_t tid = readerThread;
    if (tid != 0) {
      std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
      long number = -1;
      waiting = (in >> number) && number == SYS_fcntl;
    }
    if (!waiting) usleep(2000);
  }
  EXPECT_TRUE(waiting) << "the reader never waited for the lock";
  // The writer dies after its first rename.
  const std::string indexTemp = ".Lexigam.Ndx.lxt" + std::to_string(DeadProcess()) + ".Zz9yY8";
  WriteBytes(indexTemp, "new index");
  WriteBytes(JournalName, Journal({{'R', ".GameFil.1.lxt1.a1B2c3", "GameFil.1", "new game"},
                                   {'R', indexTemp, "Lexigam.Ndx", "new index"}}));
  WriteBytes("GameFil.1", "new game");
  close(writer);
  reader.join();
  ASSERT_TRUE(locked);
  EXPECT_EQ(game, "new game");
  EXPECT_EQ(index, "new index");
  EXPECT_FALSE(Exists(JournalName));
}

namespace {

int HookRuns = 0;
std::string HookSaw;

// What a league adds to a group: a record written from what the group holds.
void AddToGroup() {
  ++HookRuns;
  HookSaw = Text("GameFil.1");
  ASSERT_EQ(platform::SaveFileAtomic("Removed.Dat", "hooked", 6), 0);
}

bool PacketName(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".lxp"; }

}  // namespace

TEST_F(FileChangesTest, WhatRunsBeforeTheCommitLandsWithTheGroupAndOnlyForAChange) {
  HookRuns = 0;
  platform::SetBeforeCommit(AddToGroup);
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::CommitDoorFileChanges(), 0);
  platform::UnlockDoorFiles();
  EXPECT_EQ(HookRuns, 0) << "a group that changes nothing";
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Shared));
  ASSERT_EQ(platform::CommitDoorFileChanges(), 0);
  platform::UnlockDoorFiles();
  EXPECT_EQ(HookRuns, 0);
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  EXPECT_EQ(ReadBytes("Removed.Dat"), "old removed");
  ASSERT_EQ(platform::CommitDoorFileChanges(), 0);
  platform::UnlockDoorFiles();
  platform::SetBeforeCommit(nullptr);
  EXPECT_EQ(HookRuns, 1);
  EXPECT_EQ(HookSaw, "new game") << "the hook sees the group's contents";
  EXPECT_EQ(ReadBytes("GameFil.1"), "new game");
  EXPECT_EQ(ReadBytes("Removed.Dat"), "hooked");
  EXPECT_FALSE(Exists(JournalName));
}

// The commit is the caller's to make and to judge: a failure comes back as its number with
// the lock still held, and a group let go without a commit leaves the files, the pre-commit
// hook and what waits for the commit untouched.
TEST_F(FileChangesTest, TheDoorsCommitReportsAFailureAndAnUncommittedGroupChangesNothing) {
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.2", "new game", 8), 0);
  fs::create_directory("GameFil.2");
  EXPECT_EQ(platform::CommitDoorFileChanges(), platform::ErrAccessDenied);
  EXPECT_TRUE(platform::DoorFilesLocked());
  EXPECT_EQ(platform::ExitCode, 0) << "the platform ended nothing";
  platform::UnlockDoorFiles();
  EXPECT_TRUE(fs::is_directory("GameFil.2"));
  EXPECT_EQ(Names(), (std::set<std::string>{"GameFil.1", "GameFil.2", "Lexicade.Lck", "Lexigam.Ndx",
                                            "Removed.Dat"}));

  HookRuns = 0;
  static std::vector<int> done;
  done.clear();
  platform::SetBeforeCommit(AddToGroup);
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  ASSERT_EQ(platform::SaveFileAtomic("GameFil.1", "new game", 8), 0);
  platform::WhenFileChangesCommitted([](int value) { done.push_back(value); }, 1);
  platform::UnlockDoorFiles();
  platform::SetBeforeCommit(nullptr);
  EXPECT_FALSE(platform::DoorFilesLocked());
  EXPECT_EQ(platform::testing::UncommittedGroups(), 1);
  EXPECT_EQ(HookRuns, 0);
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
  EXPECT_EQ(ReadBytes("Removed.Dat"), "old removed");
  // Nothing is left over for a later commit either.
  ASSERT_TRUE(platform::LockDoorFiles(platform::DoorLock::Exclusive));
  EXPECT_EQ(platform::CommitDoorFileChanges(), 0);
  platform::UnlockDoorFiles();
  EXPECT_EQ(ReadBytes("GameFil.1"), "old game");
  EXPECT_TRUE(done.empty());
}

TEST_F(FileChangesTest, AFolderPermittedByANameRuleTakesOnlyThoseNames) {
  platform::PermitJournalFolder("Spool", PacketName);
  fs::create_directory("Spool");
  const std::string dead = std::to_string(DeadProcess());
  struct Case {
    platform::JournalEntry entry;
    bool permitted;
  } cases[] = {
      {{'R', "Spool/.a.lxp.lxt" + dead + ".a1B2c3", "Spool/a.lxp"}, true},
      {{'D', "", "Spool/a.lxp"}, true},
      {{'D', "", "Spool/a.txt"}, false},
      {{'D', "", "Other/a.lxp"}, false},
      {{'D', "", "Spool/sub/a.lxp"}, false},
      {{'D', "", "a.lxp"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.Target);
    EXPECT_EQ(platform::JournalEntryRefusal(c.entry).empty(), c.permitted)
        << platform::JournalEntryRefusal(c.entry);
  }
}
