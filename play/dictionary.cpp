// Dictionary look-up by bisection over the sorted records of the dictionary file. Each probe
// reads one record; a word is found or known absent after at most floor(log2(size)) + 1 of
// them, and the records come from a few blocks read with pread and kept for the call.
#include "play/dictionary.h"

#include <cstdint>
#include <iterator>

#include "platform/dos.h"
#include "session/config.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/session.h"
#include "session/textutil.h"

namespace play {

uint64_t LookUpRecordsRead = 0;
uint64_t LookUpBlocksRead = 0;

namespace {

// The dictionary is read in blocks of 256 records; the few blocks read last are kept while the
// file stays open (one validation), so neighbouring words share their reads. The first levels
// of every bisection probe the same records (the middle of the file, its quarters, ...), so
// those records are kept too, by their place in the bisection, and a word read from the file
// costs about one block. All is dropped at every opening: a dictionary rebuilt during the call
// cannot be told apart reliably by its size and times, and a stale record would refuse good
// words.
constexpr std::size_t BlockSize = 256 * DictionaryRecordSize;
constexpr int CachedBlockCount = 16;  // 64 KB
constexpr int KeptLevels = 14;        // 16,383 records, 256 KB: the probes every word shares
constexpr long TailRecords = 32;

struct CachedBlock {
  long Number = -1;  // -1: the slot is free
  std::size_t Length = 0;
  uint64_t LastUse = 0;
  uint8_t Bytes[BlockSize];
};

// The records probed at the first levels of the bisection, by node: 1 the middle record, then
// 2n and 2n + 1 the middles of the lower and upper halves of node n's records.
struct KeptRecord {
  uint64_t Opening = 0;  // the opening it was read in; 0: never read
  std::string Word;
};

CachedBlock cache[CachedBlockCount];
uint64_t useCount = 0;
KeptRecord kept[1 << KeptLevels];
long lastTailBlock = -1;
uint64_t opening = 1;  // counts the openings, so forgetting the kept records costs nothing

// The dictionary held open for one validation.
platform::DosFile validationFile;
std::string validationPath;
bool validationWanted = false;  // between OpenDictionary and CloseDictionary
bool validationOpen = false;    // opened at the first look-up of the validation
long validationBytes = 0;

void ForgetBlocks() {
  for (CachedBlock& block : cache) block.Number = -1;
  ++opening;
  lastTailBlock = -1;
}

[[noreturn]] void ReadFailed(platform::DosFile& file, bool ownFile, int error) {
  if (ownFile) platform::CloseFile(file);
  platform::RunError(error);
}

const CachedBlock& Block(platform::DosFile& file, bool ownFile, long number) {
  CachedBlock* slot = &cache[0];
  for (CachedBlock& block : cache) {
    if (block.Number == number) {
      block.LastUse = ++useCount;
      return block;
    }
    if (block.Number < 0 || block.LastUse < slot->LastUse) slot = &block;
  }
  std::size_t got = 0;
  slot->Number = -1;
  int error = platform::ReadFileAt(file, number * static_cast<long>(BlockSize), slot->Bytes, BlockSize, got);
  if (error != 0) ReadFailed(file, ownFile, error);
  ++LookUpBlocksRead;
  slot->Number = number;
  slot->Length = got;
  slot->LastUse = ++useCount;
  return *slot;
}

// Record number n of the dictionary, its blanks removed as the file's words may be padded. A
// file that cannot be read once it is open is damaged: a run-time error.
std::string RecordWord(const uint8_t* bytes);

std::string ReadRecord(platform::DosFile& file, bool ownFile, long n) {
  const long at = n * static_cast<long>(DictionaryRecordSize);
  const CachedBlock& block = Block(file, ownFile, at / static_cast<long>(BlockSize));
  const std::size_t offset = static_cast<std::size_t>(at % static_cast<long>(BlockSize));
  if (offset + DictionaryRecordSize > block.Length) ReadFailed(file, ownFile, platform::ErrDiskRead);
  ++LookUpRecordsRead;
  return RecordWord(block.Bytes + offset);
}

std::string RecordWord(const uint8_t* bytes) {
  std::size_t length = bytes[0] <= DictionaryWordCapacity ? bytes[0] : DictionaryWordCapacity;
  std::string record(reinterpret_cast<const char*>(bytes + 1), length);
  if (record.find_first_of(" \t") == std::string::npos) return record;  // the usual record
  return session::RemoveBlanks(record);
}

// Whether the rest of a bisection goes through the blocks: when its block is kept, or when the
// word before ended in the same block (words in order, as a sorted list looks them up).
bool TailInKeptBlock(long record) {
  const long number = record * static_cast<long>(DictionaryRecordSize) / static_cast<long>(BlockSize);
  const bool again = number == lastTailBlock;
  lastTailBlock = number;
  if (again) return true;
  for (const CachedBlock& block : cache)
    if (block.Number == number) return true;
  return false;
}

// The last few records a bisection still has to probe, read with one small read rather than
// a block of their own: the words of a validation seldom share them.
bool SearchTail(platform::DosFile& file, bool ownFile, long lo, long hi, const std::string& word) {
  uint8_t bytes[TailRecords * DictionaryRecordSize];
  const long first = lo;
  std::size_t got = 0;
  const std::size_t wanted = static_cast<std::size_t>(hi - lo) * DictionaryRecordSize;
  int error = platform::ReadFileAt(file, first * static_cast<long>(DictionaryRecordSize), bytes, wanted, got);
  if (error != 0) ReadFailed(file, ownFile, error);
  if (got < wanted) ReadFailed(file, ownFile, platform::ErrDiskRead);
  ++LookUpBlocksRead;
  while (lo < hi) {
    long mid = lo + (hi - lo) / 2;
    ++LookUpRecordsRead;
    std::string record = RecordWord(bytes + (mid - first) * DictionaryRecordSize);
    int order = record.compare(word);
    if (order == 0) return true;
    if (order < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

bool Search(platform::DosFile& file, bool ownFile, long bytes, const std::string& word) {
  long size = bytes / static_cast<long>(DictionaryRecordSize);
  // The records from lo up to (not including) hi may still hold the word.
  long lo = 0;
  long hi = size;
  std::size_t node = 1;
  bool found = false;
  while (lo < hi && !found) {
    long mid = lo + (hi - lo) / 2;
    std::string fromFile;
    const std::string* record = &fromFile;
    if (node < std::size(kept)) {
      KeptRecord& probe = kept[node];
      if (probe.Opening != opening) {
        probe.Word = ReadRecord(file, ownFile, mid);
        probe.Opening = opening;
      } else {
        ++LookUpRecordsRead;
      }
      record = &probe.Word;
    } else if (hi - lo <= TailRecords && !TailInKeptBlock(lo)) {
      return SearchTail(file, ownFile, lo, hi, word);
    } else {
      fromFile = ReadRecord(file, ownFile, mid);
    }
    int order = record->compare(word);
    if (order == 0) {
      found = true;
    } else if (order < 0) {
      lo = mid + 1;
      node = 2 * node + 1;
    } else {
      hi = mid;
      node = 2 * node;
    }
  }
  return found;
}

// A dictionary that cannot be opened finds no word; something that is no dictionary file in
// its place (a FIFO, a device) stops the door, so that the sysop hears of it.
void RefusedDictionary(int error) {
  if (error != 0 && !platform::FileRefusal().empty()) platform::RunError(error);
}

// A validation whose play forms no new word never opens the file.
void OpenForValidation() {
  validationWanted = false;
  const int error = platform::OpenFile(validationFile, validationPath, platform::OpenMode::Read);
  validationOpen = error == 0;
  RefusedDictionary(error);
  if (!validationOpen) return;
  validationBytes = platform::FileSize(validationFile);
  ForgetBlocks();
}

}  // namespace

void OpenDictionary() {
  CloseDictionary();
  validationPath = session::DoorConfig.DictionaryPath;
  validationWanted = true;
}

void CloseDictionary() {
  if (validationOpen) platform::CloseFile(validationFile);
  validationOpen = false;
  validationWanted = false;
}

bool LookUpWordIn(const std::string& path, const std::string& word) {
  platform::DosFile file;
  if (int error = platform::OpenFile(file, path, platform::OpenMode::Read); error != 0) {
    RefusedDictionary(error);
    return false;
  }
  ForgetBlocks();
  bool found = Search(file, true, platform::FileSize(file), word);
  platform::CloseFile(file);
  return found;
}

bool LookUpWord(const std::string& word) {
  if (validationWanted && validationPath == session::DoorConfig.DictionaryPath) OpenForValidation();
  if (validationOpen && validationPath == session::DoorConfig.DictionaryPath)
    return Search(validationFile, false, validationBytes, word);
  return LookUpWordIn(session::DoorConfig.DictionaryPath, word);
}

void ShowWordNotFound(const std::string& word) {
  session::Clear();
  if (session::DoorSession.AnsiGraphics) {
    session::Out(session::BoldGreen);
    session::OutLine("The word " + std::string(session::Yellow) + word + session::Green +
                     " was not found in the Dictionary.");
  } else {
    session::OutLine("The word " + word + " was not found in the Dictionary.");
  }
  session::OutLine(" ");
  session::OutLine("You will NOT be able to use this word at this time!");
  session::OutLine("If you feel that it is a valid word, please leave a message to the Sysop.");
  session::OutLine("After verification, the Sysop may add it to the dictionary for later use.");
  session::OutLine(" ");
  session::RefusalPause();
  session::OutLine(session::ColourReset);
}

}  // namespace play
