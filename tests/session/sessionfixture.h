// Fixtures of the session tests: each test in a scratch directory of its own (the current
// directory) with a fresh test platform, the lines of a working configuration file, and the
// exit code of a door run that stops.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/serial.h"
#include "door/doormain.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/config.h"
#include "session/console.h"
#include "session/session.h"
#include "tests/support/caller.h"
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

// A remote caller on a simulated line at Port, with an hour to go; Open opens the port.
class RemoteCallerTest : public SessionTest {
 public:
  static constexpr int Port = 2;

 protected:
  void SetUp() override {
    SessionTest::SetUp();
    platform::testing::ResetLines();
    bbs::ComInit();
    session::DoorSessionRecord& s = session::DoorSession;
    s.LocalMode = false;
    s.LocalEcho = true;
    s.ComPort = Port;
    s.ConnectSpeed = "2400";
    s.UserName = "Ann Lee";
    s.UserLocation = "Springfield";
    s.SysopFirstName = "Joe";
    support::BeginHourLongCall();
    session::DoorConfig.IdleTimeout = 600;
    session::DoorConfig.CtsFlowControl = true;
  }

  void TearDown() override {
    for (int port = 1; port <= 4; ++port) bbs::ComClose(port, false);
    SessionTest::TearDown();
  }

  void Open() {
    ASSERT_TRUE(session::OpenComPort(Port));
    platform::testing::TakeLineOutput(Port);
    platform::testing::TakeConsoleOutput();
  }
};

// A door run as from the command line, in a new process's state: the configuration file
// written from lines_ first, and the exit code whether the run returned or halted.
class DoorRunTest : public SessionTest {
 protected:
  // A line named on a run's command line stays named in this process, and would make a later
  // test's COM0 drop file a remote call: a new process starts with none.
  void TearDown() override {
    platform::testing::ResetLines();
    SessionTest::TearDown();
  }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "lexidoor");
    argv_.clear();
    for (std::string& a : args) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    platform::SetCommandLine(static_cast<int>(args.size()), argv_.data());
    support::WriteBytes("Lexicade.Cfg", support::DosLines(lines_));
    platform::testing::TakeConsoleOutput();
    // A fresh chain as in a new process: a run that returned has left its handlers there.
    platform::ExitProc = nullptr;
    try {
      return session::DoorMain();
    } catch (const platform::testing::HaltException& e) {
      return e.Code;
    }
  }

  std::vector<std::string> lines_ = SampleConfigLines();
  std::vector<char*> argv_;
};

}  // namespace sessionfixture
