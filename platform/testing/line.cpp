// The test build's serial lines: in-memory byte queues in place of the caller, and the poll
// step that advances the test clock instead of sleeping.
#include <array>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/doorfiles.h"
#include "platform/hardware.h"
#include "platform/line.h"
#include "platform/signals.h"
#include "platform/testing.h"
#include "platform/testing_line.h"

namespace platform {
namespace {

struct TestLine {
  std::deque<uint8_t> Incoming;
  std::string Sent;
  bool Carrier = true;
  bool Cts = true;
  bool Accepting = true;
  bool Opened = false;
  bool Dtr = false;
  bool Rts = false;
  uint32_t Baud = 0;
  uint8_t Frame = 0;
  std::string Failure;  // set by the test: the line cannot be set up
  std::string FailureReported;
};

std::array<TestLine, LineCount + 1> lines;
std::string namedLine, offeredLine;
// Bytes sent to a caller while this door held the lock on the door files: a caller's flow
// control could hold the lock with them.
int sentUnderLock = 0;

TestLine* LineOf(int com) { return com >= 1 && com <= LineCount ? &lines[com] : nullptr; }

}  // namespace

void LineOpen(int com) {
  if (TestLine* l = LineOf(com)) {
    l->Opened = true;
    if (!l->Failure.empty()) {
      l->FailureReported = l->Failure;
      l->Carrier = false;  // nobody is there
    }
  }
}

void NameCallersLine(const std::string& setting) { namedLine = setting; }
void OfferCallersLine(const std::string& setting) { offeredLine = setting; }

// As in the real build: the command line's setting, or LEXIDOOR_COMn in the environment.
bool CallersLineNamed(int com) {
  if (!namedLine.empty()) return true;
  std::string name = "LEXIDOOR_COM" + std::to_string(com);
  const char* env = std::getenv(name.c_str());
  return env != nullptr && *env != '\0';
}

std::string LineFailure(int com) {
  TestLine* l = LineOf(com);
  return l != nullptr ? l->FailureReported : std::string();
}

void LineModemControl(int com, bool dtr, bool rts) {
  TestLine* l = LineOf(com);
  if (l == nullptr) return;
  if (l->Dtr && !dtr) l->Carrier = false;  // the modem hangs up when DTR falls
  l->Dtr = dtr;
  l->Rts = rts;
}

void LineSettings(int com, uint32_t baud, uint8_t lineControl) {
  if (TestLine* l = LineOf(com)) {
    l->Baud = baud;
    l->Frame = lineControl;
  }
}

bool LineReadByte(int com, uint8_t& byte) {
  TestLine* l = LineOf(com);
  if (l == nullptr || l->Incoming.empty()) return false;
  byte = l->Incoming.front();
  l->Incoming.pop_front();
  return true;
}

void LineWriteByte(int com, uint8_t byte) {
  if (DoorFilesLocked()) ++sentUnderLock;
  if (TestLine* l = LineOf(com)) l->Sent += static_cast<char>(byte);
}

bool LineCanTake(int com) {
  TestLine* l = LineOf(com);
  return l != nullptr && l->Accepting;
}

bool LineDrained(int com) { return LineCanTake(com); }

uint8_t LineModemBits(int com) {
  TestLine* l = LineOf(com);
  if (l == nullptr) return 0;
  uint8_t bits = LineDsr;
  if (l->Cts) bits |= LineCts;
  if (l->Carrier) bits |= LineCarrier;
  return bits;
}

void FlushLines() {}  // what the door sends is in the line's buffer at once

void IdleWait(int maxMilliseconds) {
  ServiceSignals();
  testing::AdvanceClock(maxMilliseconds > 0 ? static_cast<uint32_t>(maxMilliseconds) : 0);
  ServiceUarts();
}

namespace testing {

void ResetLines() {
  lines = {};
  sentUnderLock = 0;
  namedLine.clear();
  offeredLine.clear();
  ResetUarts();
}

void FeedLine(int com, const std::string& bytes) {
  if (TestLine* l = LineOf(com)) {
    for (char c : bytes) l->Incoming.push_back(static_cast<uint8_t>(c));
    ServiceUarts();
  }
}

int LineOutputUnderLock() { return sentUnderLock; }

std::string TakeLineOutput(int com) {
  std::string taken;
  if (TestLine* l = LineOf(com)) taken.swap(l->Sent);
  return taken;
}

void SetCarrier(int com, bool present) {
  if (TestLine* l = LineOf(com)) {
    l->Carrier = present;
    ServiceUarts();
  }
}

void SetCts(int com, bool on) {
  if (TestLine* l = LineOf(com)) {
    l->Cts = on;
    ServiceUarts();
  }
}

void SetLineAccepting(int com, bool accepting) {
  if (TestLine* l = LineOf(com)) {
    l->Accepting = accepting;
    ServiceUarts();
  }
}

void SetLineFailure(int com, const std::string& reason) {
  if (TestLine* l = LineOf(com)) l->Failure = reason;
}

std::string NamedCallersLine() { return namedLine; }
std::string OfferedCallersLine() { return offeredLine; }

bool LineWasOpened(int com) { return LineOf(com) != nullptr && LineOf(com)->Opened; }
bool LineDtr(int com) { return LineOf(com) != nullptr && LineOf(com)->Dtr; }
bool LineRts(int com) { return LineOf(com) != nullptr && LineOf(com)->Rts; }
uint32_t LineBaud(int com) { return LineOf(com) != nullptr ? LineOf(com)->Baud : 0; }
uint8_t LineFrame(int com) { return LineOf(com) != nullptr ? LineOf(com)->Frame : 0; }
std::size_t LineWaiting(int com) { return LineOf(com) != nullptr ? LineOf(com)->Incoming.size() : 0; }

}  // namespace testing
}  // namespace platform
