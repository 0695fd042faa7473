// Fixtures of the session tests: each test in a scratch directory of its own (the current
// directory) with a fresh test platform, the lines of a working configuration file, and the
// exit code of a door run that stops.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"
#include "tests/support/files.h"

namespace sessionfixture {

// A working configuration, line by line; tests replace the lines they are about.
inline std::vector<std::string> SampleConfigLines() {
  return {"COM2",        "Joe",         "Sysop", "The Test Board", "C:\\BBS\\QBBS\\",
          "lexicade.dic", "lexiblt.ans", "lexiblt.asc", "3",    "10",
          "NONE",        "YES"};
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

// Each test runs in a scratch directory of its own with no caller and no configuration.
class SessionTest : public support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    session::DoorSession = session::DoorSessionRecord{};
    session::DoorConfig = session::DoorConfigRecord{};
  }
};

}  // namespace sessionfixture
