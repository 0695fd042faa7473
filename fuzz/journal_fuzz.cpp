// Feeds bytes to the reader of the door's journal "Lexicade.Jnl" (a file any node's user can
// write), and every entry it accepts to the check of which files a journal may name. Neither
// may crash, hang or read out of bounds, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/doorfiles.h"
#include "platform/filechanges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool permitted = [] {
    for (const char* name : {"Lexigam.Ndx", "GameFil.1", "Removed.Dat", "Winners.Blt",
                             "bulletins/lexiblt.ans"})
      platform::PermitJournalTarget(name);
    return true;
  }();
  (void)permitted;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<platform::JournalEntry> entries;
  if (platform::DecodeJournal(bytes, entries)) {
    for (const platform::JournalEntry& entry : entries) {
      const std::string refusal = platform::JournalEntryRefusal(entry);
      if (refusal.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }
  }
  return 0;
}
