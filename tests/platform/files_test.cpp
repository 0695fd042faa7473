// Files whatever their letter case: resolving paths in a temporary tree, creating under a
// case-matched directory, the DOS error numbers, and the atomic rewrite that leaves the old
// file alone when it fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "platform/logfile.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/lexifilesXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::create_directories(root + "/Home/BBS");
    fs::create_directories(root + "/Both");
    fs::create_directories(root + "/both");
    Write(root + "/Home/BBS/LexiGam.Ndx", "index");
    Write(root + "/Both/A.TXT", "upper");
    Write(root + "/both/a.txt", "lower");
    Write(root + "/Home/plain", "p");
  }
  void TearDown() override { fs::remove_all(root); }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root;
};

TEST_F(FilesTest, ComponentsMatchWhateverTheirCase) {
  struct Case { std::string given, expected; };
  for (const Case& c : {
           Case{"/HOME/BBS/LEXIGAM.NDX", "/Home/BBS/LexiGam.Ndx"},
           {"/home/bbs/lexigam.ndx", "/Home/BBS/LexiGam.Ndx"},
           {"\\Home\\bbs\\Lexigam.Ndx", "/Home/BBS/LexiGam.Ndx"},
           {"/Both/a.txt", "/Both/A.TXT"},     // only the spelling that is missing is matched
           {"/both/A.TXT", "/both/a.txt"},
           {"/Both/A.TXT", "/Both/A.TXT"},     // the exact spelling wins over another match
           {"/both/a.txt", "/both/a.txt"},
           {"/HOME/BBS/", "/Home/BBS/"},
           {"/HOME/New.Dat", "/Home/New.Dat"},  // a new file keeps the spelling given
           {"/NOPE/BBS/X", "/NOPE/BBS/X"},      // nothing below a missing directory is matched
       }) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(platform::ResolvePath(root + c.given), root + c.expected);
  }
}

TEST_F(FilesTest, RelativePathsResolveInTheCurrentDirectory) {
  fs::path old = fs::current_path();
  fs::current_path(root + "/Home");
  std::string resolved = platform::ResolvePath("bbs\\LEXIGAM.NDX");
  std::string contents;
  int error = platform::ReadWholeFile("BBS/lexigam.ndx", contents);
  fs::current_path(old);
  EXPECT_EQ(resolved, "BBS/LexiGam.Ndx");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(contents, "index");
}

TEST_F(FilesTest, CreatedFileGoesIntoTheMatchedDirectory) {
  platform::DosFile f;
  ASSERT_EQ(platform::OpenFile(f, root + "/HOME/bbs/Errors.Dat", platform::OpenMode::Create), 0);
  ASSERT_EQ(platform::WriteFile(f, "abc", 3), 0);
  EXPECT_EQ(platform::CloseFile(f), 0);
  EXPECT_EQ(Read(root + "/Home/BBS/Errors.Dat"), "abc");
  EXPECT_FALSE(fs::exists(root + "/HOME"));
}

TEST_F(FilesTest, ErrorsAreDosNumbers) {
  platform::DosFile f;
  struct Case { std::string path; platform::OpenMode mode; int error; };
  for (const Case& c : {
           Case{"/Home/missing.dat", platform::OpenMode::Read, platform::ErrFileNotFound},
           {"/Home/missing.dat", platform::OpenMode::ReadWrite, platform::ErrFileNotFound},
           {"/NoDir/x.dat", platform::OpenMode::Read, platform::ErrPathNotFound},
           {"/NoDir/x.dat", platform::OpenMode::Create, platform::ErrPathNotFound},
           {"/Home/plain/x.dat", platform::OpenMode::Create, platform::ErrPathNotFound},
           {"/Home", platform::OpenMode::Read, platform::ErrAccessDenied},
       }) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::OpenFile(f, root + c.path, c.mode), c.error);
    EXPECT_EQ(f.Handle, -1);
  }
  EXPECT_EQ(platform::DeleteFile(root + "/Home/missing.dat"), platform::ErrFileNotFound);
  EXPECT_EQ(platform::DeleteFile(root + "/home/PLAIN"), 0);
  EXPECT_FALSE(fs::exists(root + "/Home/plain"));
}

TEST_F(FilesTest, ClosedFileIsError103) {
  platform::DosFile f;
  char buffer[4];
  std::size_t got = 99;
  EXPECT_EQ(platform::ReadFile(f, buffer, sizeof buffer, got), platform::ErrFileNotOpen);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(platform::WriteFile(f, "x", 1), platform::ErrFileNotOpen);
  EXPECT_EQ(platform::SeekFile(f, 0), platform::ErrFileNotOpen);
  EXPECT_EQ(platform::CloseFile(f), platform::ErrFileNotOpen);
}

TEST_F(FilesTest, ReadStopsShortAtTheEnd) {
  platform::DosFile f;
  ASSERT_EQ(platform::OpenFile(f, root + "/both/A.TXT", platform::OpenMode::Read), 0);
  EXPECT_EQ(platform::FileSize(f), 5);
  ASSERT_EQ(platform::SeekFile(f, 2), 0);
  char buffer[10];
  std::size_t got = 0;
  EXPECT_EQ(platform::ReadFile(f, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "wer");
  EXPECT_EQ(platform::FilePosition(f), 5);
  EXPECT_FALSE(platform::IsDevice(f));
  platform::CloseFile(f);

  ASSERT_EQ(platform::OpenFile(f, "/dev/null", platform::OpenMode::ReadWrite), 0);
  EXPECT_TRUE(platform::IsDevice(f));
  platform::CloseFile(f);
}

TEST_F(FilesTest, AppendAddsAtTheEnd) {
  platform::DosFile f;
  ASSERT_EQ(platform::OpenFile(f, root + "/HOME/PLAIN", platform::OpenMode::Append), 0);
  ASSERT_EQ(platform::WriteFile(f, "q", 1), 0);
  platform::CloseFile(f);
  EXPECT_EQ(Read(root + "/Home/plain"), "pq");
}

TEST_F(FilesTest, AtomicSaveReplacesTheFileWhole) {
  fs::permissions(root + "/Home/BBS/LexiGam.Ndx", fs::perms(0640));
  ASSERT_EQ(platform::SaveFileAtomic(root + "/home/bbs/LEXIGAM.NDX", "new index", 9), 0);
  EXPECT_EQ(Read(root + "/Home/BBS/LexiGam.Ndx"), "new index");
  EXPECT_EQ(fs::status(root + "/Home/BBS/LexiGam.Ndx").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/Home/BBS"), fs::directory_iterator()), 1);

  ASSERT_EQ(platform::SaveFileAtomic(root + "/Home/BBS/GameFil.1", "", 0), 0);
  EXPECT_TRUE(fs::exists(root + "/Home/BBS/GameFil.1"));
  EXPECT_EQ(fs::file_size(root + "/Home/BBS/GameFil.1"), 0u);
}

TEST_F(FilesTest, FailedAtomicSaveLeavesTheOldFileAndNoTemporary) {
  // The target is a directory: the rename over it fails after the temporary was written.
  fs::create_directories(root + "/Home/BBS/Removed.Dat/inside");
  EXPECT_EQ(platform::SaveFileAtomic(root + "/Home/BBS/Removed.Dat", "data", 4),
            platform::ErrAccessDenied);
  EXPECT_TRUE(fs::is_directory(root + "/Home/BBS/Removed.Dat/inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/Home/BBS"), fs::directory_iterator()), 2);
  EXPECT_EQ(Read(root + "/Home/BBS/LexiGam.Ndx"), "index");

  // The directory is a file: nothing can be created in it.
  EXPECT_EQ(platform::SaveFileAtomic(root + "/Home/plain/x.dat", "data", 4), platform::ErrPathNotFound);
  EXPECT_EQ(Read(root + "/Home/plain"), "p");
  EXPECT_EQ(platform::SaveFileAtomic(root + "/Missing/x.dat", "data", 4), platform::ErrPathNotFound);
}

// A link planted at a file the door rewrites (a bulletin) points anywhere the planter likes:
// the new file takes the link's place, and what it pointed at is never written.
TEST_F(FilesTest, AtomicSaveReplacesASymbolicLinkNotItsTarget) {
  Write(root + "/Home/shared.dat", "old");
  fs::permissions(root + "/Home/shared.dat", fs::perms(0600));
  fs::create_symlink("../shared.dat", root + "/Home/BBS/Lexicade.Ans");
  fs::create_symlink("../nowhere.dat", root + "/Home/BBS/Lexicade.Asc");  // dangling
  fs::permissions(root + "/Home/BBS", fs::perms(0755));
  const mode_t mask = umask(022);
  ASSERT_EQ(platform::SaveFileAtomic(root + "/home/bbs/LEXICADE.ANS", "new", 3), 0);
  ASSERT_EQ(platform::SaveFileAtomic(root + "/home/bbs/LEXICADE.ASC", "new", 3), 0);
  umask(mask);
  for (const char* name : {"/Home/BBS/Lexicade.Ans", "/Home/BBS/Lexicade.Asc"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + name)));
    EXPECT_EQ(Read(root + name), "new");
    // A new file's permissions, not the target's.
    EXPECT_EQ(fs::status(root + name).permissions() & fs::perms::all, fs::perms(0644));
  }
  EXPECT_EQ(Read(root + "/Home/shared.dat"), "old");
  EXPECT_FALSE(fs::exists(root + "/Home/nowhere.dat"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/Home"), fs::directory_iterator()), 3);
}

TEST_F(FilesTest, AtomicSaveLeavesAFileThatMayNotBeWritten) {
  // In a directory anyone may write to, a read-only file is still not replaced. Run as an
  // ordinary user, since root may write to any file.
  fs::permissions(root, fs::perms(0755));
  fs::permissions(root + "/Home", fs::perms(0755));
  fs::permissions(root + "/Home/BBS", fs::perms(0777));
  fs::permissions(root + "/Home/BBS/LexiGam.Ndx", fs::perms(0444));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    _exit(platform::SaveFileAtomic(root + "/Home/BBS/LexiGam.Ndx", "new index", 9));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), platform::ErrAccessDenied);
  EXPECT_EQ(Read(root + "/Home/BBS/LexiGam.Ndx"), "index");
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/Home/BBS"), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Files planted in the shared door directory: the door reads only regular files, never waits
// on a FIFO nobody writes to, never reads without end, and never follows a link where one of
// its own files belongs. Each case runs in a child with a watchdog, so that a door that would
// hang fails the test instead of holding it.
class PlantedFilesTest : public FilesTest {
 protected:
  // What the reading gives, from a child that the alarm ends after ten seconds (exit 99).
  static int InChild(const std::function<int()>& read) {
    pid_t child = fork();
    if (child == 0) {
      alarm(10);
      _exit(read());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  }
};

TEST_F(PlantedFilesTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
  const std::string dir = root + "/Home/BBS/";
  ASSERT_EQ(mkfifo((dir + "Fifo").c_str(), 0666), 0);
  fs::create_symlink("/dev/zero", dir + "Zero");
  struct Case { const char* what; std::function<int(const std::string&)> read; };
  const Case reads[] = {
      {"OpenFile", [](const std::string& p) { platform::DosFile f; return platform::OpenFile(f, p, platform::OpenMode::Read); }},
      {"ReadWholeFile", [](const std::string& p) { std::string c; return platform::ReadWholeFile(p, c); }},
      {"ReadRecordFile", [](const std::string& p) { std::string c; return platform::ReadRecordFile(p, c, 100); }},
  };
  for (const char* name : {"Fifo", "Zero"}) {
    for (const Case& c : reads) {
      SCOPED_TRACE(std::string(name) + " " + c.what);
      const std::string path = dir + name;
      // The refusal's words go with the error, so the child sends back whether they were right.
      EXPECT_EQ(InChild([&] {
                  const int error = c.read(path);
                  const bool said = platform::FileRefusal().find(" is not a regular file") !=
                                        std::string::npos ||
                                    platform::FileRefusal().find(" is a symbolic link") !=
                                        std::string::npos;
                  return error == platform::ErrAccessDenied && said ? 0 : 1;
                }),
                0);
    }
  }
}

TEST_F(PlantedFilesTest, ALinkIsFollowedOnlyToTheSysopsFiles) {
  const std::string dir = root + "/Home/BBS/";
  Write(root + "/Home/outside", "elsewhere");
  fs::create_symlink("../outside", dir + "GameFil.1");
  std::string contents;
  EXPECT_EQ(platform::ReadRecordFile(dir + "GameFil.1", contents, 100), platform::ErrAccessDenied);
  EXPECT_EQ(platform::FileRefusal(), dir + "GameFil.1 is a symbolic link, not the door's own file");
  EXPECT_EQ(contents, "");
  platform::DosFile f;
  EXPECT_EQ(platform::OpenFile(f, dir + "GameFil.1", platform::OpenMode::ReadOwn),
            platform::ErrAccessDenied);
  // A configuration or a dictionary the sysop links in from elsewhere is read through it.
  EXPECT_EQ(platform::ReadWholeFile(dir + "GameFil.1", contents), 0);
  EXPECT_EQ(contents, "elsewhere");
  EXPECT_EQ(platform::FileRefusal(), "");
}

TEST_F(PlantedFilesTest, AFileIsReadNoFurtherThanItsLayoutHolds) {
  const std::string path = root + "/Home/plain";
  struct Case { std::size_t size, limit; int whole; std::size_t record; };
  for (Case c : {Case{10, 10, 0, 10}, {11, 10, platform::ErrDiskRead, 10}, {9, 10, 0, 9},
                 {200000, 10, platform::ErrDiskRead, 10}}) {
    SCOPED_TRACE(c.size);
    Write(path, std::string(c.size, 'x'));
    std::string contents = "stale";
    EXPECT_EQ(platform::ReadWholeFile(path, contents, c.limit), c.whole);
    EXPECT_EQ(contents.size(), c.whole == 0 ? c.size : 0u);
    if (c.whole != 0) {
      EXPECT_EQ(platform::FileRefusal(), path + " is longer than the 10 bytes it may hold");
    }
    EXPECT_EQ(platform::ReadRecordFile(path, contents, c.limit), 0);
    EXPECT_EQ(contents.size(), c.record);
  }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

class LogAndModeTest : public FilesTest {};

// A link planted at a log is refused: the file it names is neither appended to nor made.
TEST_F(LogAndModeTest, ALogThatIsALinkIsNeverWrittenThrough) {
  const std::string dir = root + "/Home/BBS/";
  Write(root + "/Home/outside", "keep");
  fs::create_symlink("../outside", dir + "Lexicade.Log");
  fs::create_symlink("../made", dir + "Errors.Dat");
  EXPECT_NE(platform::AppendLogLine(dir + "Lexicade.Log", "line\r\n"), 0);
  EXPECT_NE(platform::AppendLogEntry(dir + "Errors.Dat", "header\r\n", "entry\r\n"), 0);
  EXPECT_EQ(Read(root + "/Home/outside"), "keep");
  EXPECT_FALSE(fs::exists(root + "/Home/made"));
}

// Nodes run as several users of one group share a directory that group may write: a file one
// of them makes there stays writable to the others under the usual umask. Elsewhere a new
// file gets what the umask gives.
TEST_F(LogAndModeTest, ANewFileInAGroupWritableDirectoryStaysGroupWritable) {
  struct Case { fs::perms directory, file; };
  const mode_t mask = umask(022);
  for (Case c : {Case{fs::perms(0775), fs::perms(0664)}, {fs::perms(02775), fs::perms(0664)},
                 {fs::perms(0755), fs::perms(0644)}}) {
    SCOPED_TRACE(static_cast<int>(c.directory));
    const std::string dir = root + "/Shared";
    fs::remove_all(dir);
    fs::create_directory(dir);
    fs::permissions(dir, c.directory);
    ASSERT_EQ(platform::SaveFileAtomic(dir + "/Lexigam.Ndx", "new", 3), 0);
    ASSERT_EQ(platform::AppendLogLine(dir + "/Lexicade.Log", "line\r\n"), 0);
    ASSERT_EQ(platform::AppendLogEntry(dir + "/Errors.Dat", "header\r\n", "entry\r\n"), 0);
    for (const char* name : {"/Lexigam.Ndx", "/Lexicade.Log", "/Errors.Dat"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(fs::status(dir + name).permissions() & fs::perms::all, c.file);
    }
    // A file replaced keeps its own permissions, as before.
    fs::permissions(dir + "/Lexigam.Ndx", fs::perms(0600));
    ASSERT_EQ(platform::SaveFileAtomic(dir + "/Lexigam.Ndx", "newer", 5), 0);
    EXPECT_EQ(fs::status(dir + "/Lexigam.Ndx").permissions() & fs::perms::all, fs::perms(0600));
  }
  umask(mask);
}

}  // namespace
