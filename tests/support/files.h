// What the unit tests share about the door's files: a scratch door directory of each test's own
// as the current directory, files written and read as raw bytes, and the little-endian fields
// built by hand, so that expected bytes never come from the code under test.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/doorfiles.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "tests/support/doorstate.h"

namespace support {

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// Runs the action in a child process and gives the code it ended the door with: the Halt's
// code, 0 when it returned, or 99 when a watchdog of ten seconds had to end it (a door that
// would have waited for good fails the test instead of holding it).
inline int HaltCodeInChild(const std::function<void()>& action) {
  pid_t child = fork();
  if (child == 0) {
    alarm(10);
    try {
      action();
    } catch (const platform::testing::HaltException& halt) {
      _exit(halt.Code);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The lines as a DOS editor saves them, each ended by CR LF.
inline std::string DosLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A 16-bit little-endian integer as two bytes.
inline std::string Int16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A length byte, the text, zeros up to the capacity.
inline std::string Field(const std::string& text, std::size_t capacity) {
  std::string bytes(capacity + 1, '\0');
  bytes[0] = static_cast<char>(text.size());
  bytes.replace(1, text.size(), text);
  return bytes;
}

// Puts bytes into a fixture at an offset of the layout tables.
inline void Put(std::string& fixture, std::size_t offset, const std::string& bytes) {
  fixture.replace(offset, bytes.size(), bytes);
}

// A fresh directory of the running test's own, the current directory while this lives, then
// removed with all it holds. Tests run in parallel processes, from several build trees at once,
// so the name adds a random number to the test's names.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("lexicade-") + info->test_suite_name() + "-" + info->name() +
                       "-" + std::to_string(std::random_device{}());
    std::replace(name.begin(), name.end(), '/', '-');
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path previous_, path_;
};

// A test in its own scratch directory on a freshly reset test platform, every door module as
// a new process has it. Fixtures built on it call this SetUp first; the directory goes when
// the test object does, whatever TearDown does.
class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    lineOutputBefore_ = platform::testing::LineOutputUnderLock();
  }
  // No test may see the door wait for a key while it keeps the other lines out of the files,
  // nor end with the lock still held (a command that returned early with it, or a run-time
  // error that kept it), nor let the lock go on changes it never committed.
  void TearDown() override {
    EXPECT_EQ(platform::testing::KeysReadUnderLock(), 0) << "a key was read under the door lock";
    EXPECT_EQ(platform::testing::OutputUnderLock(), 0) << "the door wrote under the door lock";
    EXPECT_EQ(platform::testing::LineOutputUnderLock(), lineOutputBefore_)
        << "the door sent to a caller under the door lock";
    EXPECT_FALSE(platform::DoorFilesLocked()) << "the door lock is still held";
    EXPECT_EQ(platform::testing::UncommittedGroups(), 0)
        << "a change was let go without its commit";
  }
  const std::filesystem::path& Directory() const { return directory_.Path(); }

 private:
  ScratchDirectory directory_;
  int lineOutputBefore_ = 0;  // the lines are reset only by the tests that use them
};

}  // namespace support
