// "Event.Dat", the nightly event's memory and the players' notices: any bytes read as the file
// give entries that write back as a text which reads back to the same entries, with no field
// holding a control character (a crafted file adds no entry and reaches no terminal raw).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lobby/eventfile.h"

namespace {

bool Clean(const std::string& field) {
  for (char c : field)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const lobby::EventFileRecord record = lobby::ParseEventFile(text);
  for (const lobby::NoticeRecord& n : record.Notices)
    if (!Clean(n.Name) || !Clean(n.Text)) std::abort();
  for (const lobby::MissedTurnsRecord& m : record.Missed)
    if (!Clean(m.Name) || !Clean(m.LastPlayed) || m.Game < 1 || m.Game > 9) std::abort();
  const std::string written = lobby::EventFileText(record);
  if (lobby::EventFileText(lobby::ParseEventFile(written)) != written) std::abort();
  return 0;
}
