// The test build's local console: keys come from a script, output is captured, and Reset
// puts the whole platform back to the state of a fresh process.
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/crt.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/filechanges.h"
#include "platform/heap.h"
#include "platform/localconsole.h"
#include "platform/random.h"
#include "platform/signals.h"
#include "platform/testing.h"
#include "platform/testing/testclock.h"

namespace platform {
namespace {
std::deque<uint8_t> keys;
std::size_t keysTypedAhead = 0;  // the first keys of the queue, typed before the door asked
std::deque<std::string> lines;
uint64_t keysRead = 0;
// Actions to run as the key with this number (counted from the first key read) is read.
std::deque<std::pair<uint64_t, std::function<void()>>> keyActions;
std::string output;
std::string messages;  // what went to standard error with no console
bool consolePresent = true;
bool repaintDue = false;  // the local screen lost output and wants drawing again

// A door that polls for keys the script will never give would spin for ever: after a
// simulated day of waiting, or a great many polls with the clock standing still, the script
// counts as run out.
constexpr uint64_t LongestKeyWaitMilliseconds = 24ull * 60 * 60 * 1000;
constexpr uint64_t MostEmptyPolls = 20'000'000;
uint64_t emptyPolls = 0;
uint64_t waitingSince = 0;
// Keys read while this door held the lock on the door files: a door that waits for its
// caller with the lock held stops every other line.
int keysUnderLock = 0;
// Output to the local screen under the lock: a caller's XOFF would hold the lock with it.
int outputUnderLock = 0;
// What the system's random source gives: a test decides it, so draws never depend on chance.
uint32_t systemRandom = 0;

void KeyActivity() { emptyPolls = 0; }
}  // namespace

uint32_t SystemRandomSeed() { return systemRandom; }

void ConsoleWrite(const std::string& bytes) {
  if (DoorFilesLocked()) ++outputUnderLock;
  if (consolePresent) output += bytes;
}

void FlushConsole() {}  // captured at once

bool LocalConsolePresent() { return consolePresent; }

bool TakeLocalRepaint() {
  bool due = repaintDue;
  repaintDue = false;
  return due;
}

void ConsoleMessage(const std::string& text) { messages += text; }

std::string HeadlessReadLine(int maxLength) {
  if (lines.empty()) return "";
  std::string line = lines.front();
  lines.pop_front();
  if (maxLength >= 0 && line.size() > static_cast<std::size_t>(maxLength))
    line.resize(static_cast<std::size_t>(maxLength));
  return line;
}

bool KeyPressed() {
  if (consolePresent && !keys.empty()) return true;
  uint64_t now = testing::ElapsedMilliseconds();
  if (emptyPolls++ == 0) waitingSince = now;
  if (emptyPolls > MostEmptyPolls || now - waitingSince > LongestKeyWaitMilliseconds) {
    KeyActivity();
    throw testing::OutOfKeys{};
  }
  return false;
}

bool PeekKey(uint8_t& key) {
  if (!consolePresent || keys.empty()) return false;
  key = keys.front();
  return true;
}

uint8_t ReadKey() {
  if (!consolePresent || keys.empty()) throw testing::OutOfKeys{};
  KeyActivity();
  while (!keyActions.empty() && keyActions.front().first <= keysRead) {
    std::function<void()> action = std::move(keyActions.front().second);
    keyActions.pop_front();
    action();
  }
  ++keysRead;
  if (DoorFilesLocked()) ++keysUnderLock;
  uint8_t key = keys.front();
  keys.pop_front();
  if (keysTypedAhead > 0) --keysTypedAhead;
  return key;
}

void DiscardKeys() {
  keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keysTypedAhead));
  keysTypedAhead = 0;
}

std::string CrtReadLine(int maxLength) {
  if (!consolePresent) return HeadlessReadLine(maxLength);
  if (lines.empty()) return EditLine(maxLength);
  std::string line = lines.front();
  lines.pop_front();
  if (maxLength < 0) maxLength = 0;
  if (line.size() > static_cast<std::size_t>(maxLength)) line.resize(static_cast<std::size_t>(maxLength));
  ConsoleWrite(line + "\r\n");  // shown as if it had been typed
  return line;
}

namespace testing {

void Reset() {
  keys.clear();
  keysRead = 0;
  keyActions.clear();
  keysTypedAhead = 0;
  lines.clear();
  output.clear();
  messages.clear();
  consolePresent = true;
  repaintDue = false;
  KeyActivity();
  ResetCrt();
  SetClock(2026, 1, 1, 12, 0, 0);
  HeapReset(512 * 1024);
  ResetRandom();
  systemRandom = 0;
  ExitProc = nullptr;
  ExitCode = 0;
  ErrorAddr = 0;
  ErrorText.clear();
  LineClaimsHangup = false;
  keysUnderLock = 0;
  outputUnderLock = 0;
  // A test may end with the lock still held (the end chain lets it go, but a test's own
  // assertion may stop it first).
  DiscardFileChanges();
  UnlockDoorFiles();
  UncommittedGroupsDropped = 0;
}

void QueueKeys(const std::string& text) {
  KeyActivity();
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
}

void TypeAhead(const std::string& text) {
  QueueKeys(text);
  keysTypedAhead = keys.size();
}

void SetConsolePresent(bool present) { consolePresent = present; }

void DropLocalOutput() { repaintDue = true; }

void AtNextQueuedKey(std::function<void()> action) {
  keyActions.emplace_back(keysRead + keys.size(), std::move(action));
}

std::string TakeConsoleOutput() {
  std::string taken;
  taken.swap(output);
  return taken;
}

void QueueConsoleLine(const std::string& line) { lines.push_back(line); }

std::string TakeMessageOutput() {
  std::string taken;
  taken.swap(messages);
  return taken;
}

void SetRandomSeed(uint32_t seed) { SetSeed(seed, true); }

void SetSystemRandom(uint32_t value) { systemRandom = value; }

int KeysReadUnderLock() { return keysUnderLock; }
int OutputUnderLock() { return outputUnderLock; }
int UncommittedGroups() { return UncommittedGroupsDropped; }

}  // namespace testing
}  // namespace platform
