// Fixtures of the session tests: each test in a scratch directory of its own (the current
// directory) with a fresh test platform, files written and read as raw bytes, and the
// configuration file built from its lines with the CR LF ends a DOS editor writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"

namespace sessionfixture {

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

// A working configuration, line by line; tests replace the lines they are about.
inline std::vector<std::string> SampleConfigLines() {
  return {"COM2",        "Joe",         "Sysop", "The Test Board", "C:\\BBS\\QBBS\\",
          "lexicade.dic", "lexiblt.ans", "lexiblt.asc", "3",    "10",
          "NONE",        "YES"};
}

inline std::string ConfigBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Halt and RunError end a test's door run by throwing; this gives the exit code.
template <typename F>
int ExitCodeOf(F&& run) {
  try {
    run();
  } catch (const platform::testing::HaltException& e) {
    return e.Code;
  }
  ADD_FAILURE() << "the door did not stop";
  return -1;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::Reset();
    previous_ = std::filesystem::current_path();
    directory_ = std::filesystem::temp_directory_path() /
                 ("session-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
    session::DoorSession = session::DoorSessionRecord{};
    session::DoorConfig = session::DoorConfigRecord{};
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

}  // namespace sessionfixture
