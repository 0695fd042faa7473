// The index converter's one pass: confirm, read the old index whole, check that it really is
// one, convert all nine records in memory, then replace the file in one step.
#include "tools/ndxconv/ndxconv.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "store/indexrecord.h"

namespace ndxconv {
namespace {

constexpr std::size_t NameWidth = 25;
// The part of the lock's wait that passes without a word, as a door waits.
constexpr unsigned QuietWaitMilliseconds = 1000;

store::GameIndexRecord DecodeOldRecord(const uint8_t* bytes) {
  store::GameIndexRecord record;
  for (int p = 1; p <= store::MaxPlayers; ++p) {
    record.PlayerNames[p] = store::GetString(bytes + (p - 1) * (NameWidth + 1), NameWidth);
    record.Passed[p] = bytes[133 + p - 1] != 0;
    record.VoteStart[p] = bytes[137 + p - 1] != 0;
  }
  record.GameNumber = store::GetString(bytes + 104, 1);
  record.CurrentPlayer = store::GetString(bytes + 106, NameWidth);
  record.Started = bytes[132] != 0;
  record.Completed = bytes[141] != 0;
  return record;
}

// A run-time error ends the program with its number as exit code; the sysop also gets a line
// saying what went wrong, since this program keeps no error log.
[[noreturn]] void Fail(const char* what, int code) {
  platform::StdOutLine(std::string("The Index file could not be ") + what + " (error " +
                       std::to_string(code) + ").");
  platform::RunError(code);
}

// The doors' lock on their files, waited for as a door waits: the index is never rewritten
// under a door that is reading or saving it.
bool LockIndex() {
  if (platform::LockDoorFilesWithin(platform::DoorLock::Exclusive, QuietWaitMilliseconds))
    return true;
  platform::StdOutLine("Please wait...");
  return platform::LockDoorFilesWithin(platform::DoorLock::Exclusive,
                                       platform::DoorLockWaitMilliseconds - QuietWaitMilliseconds);
}

// What the conversion under the lock came to, said once the lock is let go: the doors wait
// for nothing on this console.
struct Outcome {
  std::vector<std::string> Lines;
  const char* FailedTo = nullptr;  // "read" or "written" after a run-time error
  int Error = 0;
};

Outcome ConvertLocked() {
  Outcome outcome;
  std::string contents;
  int rc = platform::ReadWholeFile(IndexFileName, contents);
  if (rc == platform::ErrFileNotFound) {
    outcome.Lines = {"Index File NOT Found!", "",
                     "This program MUST be run from your Lexicade Directory!"};
    return outcome;
  }
  if (rc != 0) {
    outcome.FailedTo = "read";
    outcome.Error = rc;
    return outcome;
  }

  // Only a file of exactly nine old records is converted: one already in the current layout
  // would be garbled, and a damaged one would lose games.
  if (contents.size() != OldIndexFileSize) {
    if (contents.size() == store::IndexRecordSize * store::GameCount) {
      outcome.Lines.push_back("This Index file is already a v3.0f Index file.");
    } else {
      outcome.Lines.push_back("This Index file is " + std::to_string(contents.size()) +
                              " bytes long; a v3.0e Index file is " +
                              std::to_string(OldIndexFileSize) + " bytes.");
    }
    outcome.Lines.push_back("Nothing was changed.");
    return outcome;
  }

  std::string converted = ConvertIndex(contents);
  // Under the lock the save is gathered as the doors' saves are, and lands here as one step.
  rc = platform::SaveFileAtomic(IndexFileName, converted.data(), converted.size());
  if (rc == 0) rc = platform::CommitDoorFileChanges();
  if (rc != 0) {
    outcome.FailedTo = "written";
    outcome.Error = rc;
    return outcome;
  }
  outcome.Lines.push_back("Update is Complete!");
  return outcome;
}

}  // namespace

std::string ConvertIndex(const std::string& oldIndex) {
  const auto* oldBytes = reinterpret_cast<const uint8_t*>(oldIndex.data());
  std::string converted(store::IndexRecordSize * store::GameCount, '\0');
  auto* newBytes = reinterpret_cast<uint8_t*>(converted.data());
  for (int k = 1; k <= store::GameCount; ++k) {
    store::GameIndexRecord record = DecodeOldRecord(oldBytes + (k - 1) * OldIndexRecordSize);
    store::EncodeIndexRecord(record, newBytes + (k - 1) * store::IndexRecordSize);
  }
  return converted;
}

int NdxConv() {
  platform::StdOutLine("Lexicade Door Index File Converter");
  platform::StdOutLine("");
  platform::StdOutLine("This program will convert a Lexicade Door v3.0e Index file");
  platform::StdOutLine("to a v3.0f Index file Only!");
  platform::StdOutLine("");
  platform::StdOutText("Continue? [y/N]: ");
  std::string answer = platform::CrtReadLine(25);
  if (answer != "y" && answer != "Y") return 0;
  // Outside a door directory (no index at all) no lock file is left behind.
  std::string before;
  if (platform::ReadWholeFile(IndexFileName, before) == platform::ErrFileNotFound) {
    platform::StdOutLine("Index File NOT Found!");
    platform::StdOutLine("");
    platform::StdOutLine("This program MUST be run from your Lexicade Directory!");
    return 0;
  }
  if (!LockIndex()) {
    platform::StdOutLine("The game files are busy, please try again.");
    platform::StdOutLine("Nothing was changed.");
    return BusyExitCode;
  }
  const Outcome outcome = ConvertLocked();
  platform::UnlockDoorFiles();
  if (outcome.FailedTo != nullptr) Fail(outcome.FailedTo, outcome.Error);
  for (const std::string& line : outcome.Lines) platform::StdOutLine(line);
  return 0;
}

}  // namespace ndxconv
