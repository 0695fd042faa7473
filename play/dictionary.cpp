// Dictionary look-up by bisection over the sorted records of the dictionary file. Each probe
// reads one record; a word is found or known absent after about log2(size) + 1 reads.
#include "play/dictionary.h"

#include <cstdint>

#include "platform/dos.h"
#include "play/turn.h"
#include "session/config.h"
#include "session/console.h"
#include "session/session.h"
#include "session/textutil.h"

namespace play {

uint64_t LookUpRecordsRead = 0;

namespace {

// Record number n of the open dictionary, its blanks removed as the file's words may be
// padded. A file that cannot be read once it is open is damaged: a run-time error.
std::string ReadRecord(platform::DosFile& file, long n) {
  uint8_t bytes[DictionaryRecordSize];
  std::size_t got = 0;
  int error = platform::SeekFile(file, n * static_cast<long>(DictionaryRecordSize));
  if (error == 0) error = platform::ReadFile(file, bytes, sizeof bytes, got);
  if (error == 0 && got != sizeof bytes) error = platform::ErrDiskRead;
  if (error != 0) {
    platform::CloseFile(file);
    platform::RunError(error);
  }
  ++LookUpRecordsRead;
  std::size_t length = bytes[0] <= DictionaryWordCapacity ? bytes[0] : DictionaryWordCapacity;
  return session::RemoveBlanks(std::string(reinterpret_cast<const char*>(bytes + 1), length));
}

}  // namespace

bool LookUpWordIn(const std::string& path, const std::string& word) {
  platform::DosFile file;
  if (platform::OpenFile(file, path, platform::OpenMode::Read) != 0) return false;
  long size = platform::FileSize(file) / static_cast<long>(DictionaryRecordSize);
  // The records from lo up to (not including) hi may still hold the word.
  long lo = 0;
  long hi = size;
  bool found = false;
  while (lo < hi && !found) {
    long mid = lo + (hi - lo) / 2;
    std::string record = ReadRecord(file, mid);
    int order = record.compare(word);
    if (order == 0)
      found = true;
    else if (order < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  platform::CloseFile(file);
  return found;
}

bool LookUpWord(const std::string& word) {
  return LookUpWordIn(session::DoorConfig.DictionaryPath, word);
}

void ShowWordNotFound(const std::string& word) {
  const int port = session::DoorSession.ComPort;
  const bool echo = session::DoorSession.LocalEcho;
  session::ClearScreen(port, echo);
  if (session::DoorSession.AnsiGraphics) {
    session::SendText(port, echo, "\x1b[1m\x1b[32m");
    session::SendLine(port, echo, "The word \x1b[33m" + word + "\x1b[32m was not found in the Dictionary.");
  } else {
    session::SendLine(port, echo, "The word " + word + " was not found in the Dictionary.");
  }
  session::SendLine(port, echo, " ");
  session::SendLine(port, echo, "You will NOT be able to use this word at this time!");
  session::SendLine(port, echo, "If you feel that it is a valid word, please leave a message to the Sysop.");
  session::SendLine(port, echo, "After verification, the Sysop may add it to the dictionary for later use.");
  session::SendLine(port, echo, " ");
  session::DiscardTypeAhead(port);
  session::PressAnyKey(port, echo);
  session::SendLine(port, echo, session::ColourReset);
  PlayRejected = true;
}

}  // namespace play
