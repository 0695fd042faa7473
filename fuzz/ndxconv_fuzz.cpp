// The index converter's reader of the previous release's index: any file is converted or
// refused without fault; a converted one is an index of the current layout that the door
// reads, holding the old one's names as they were, and a second run leaves it as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzing.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "store/gameindex.h"
#include "store/indexrecord.h"
#include "tools/ndxconv/ndxconv.h"

namespace {

std::string Contents(const char* name) {
  std::string bytes;
  fuzzing::Refusable([&] {
    if (platform::ReadWholeFile(name, bytes) != 0) bytes.clear();
  });
  return bytes;
}

bool Converted() {
  platform::testing::QueueConsoleLine("y");
  return fuzzing::Refusable([] { ndxconv::NdxConv(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("ndxconv");
  const std::string old(reinterpret_cast<const char*>(data), size);
  fuzzing::WriteFile(ndxconv::IndexFileName, old);

  platform::testing::Reset();
  if (!Converted()) return 0;
  const std::string converted = Contents(ndxconv::IndexFileName);
  if (size != ndxconv::OldIndexFileSize) {
    if (converted != old) std::abort();  // refused: nothing was changed
    return 0;
  }
  if (converted.size() != store::IndexRecordSize * store::GameCount) std::abort();
  if (!fuzzing::Refusable([] { store::LoadGameIndex(); })) std::abort();
  const auto* bytes = reinterpret_cast<const uint8_t*>(converted.data());
  for (int g = 1; g <= store::GameCount; ++g) {
    const store::GameIndexRecord record = store::DecodeIndexRecord(bytes + (g - 1) * store::IndexRecordSize);
    for (int p = 1; p <= store::MaxPlayers; ++p) {
      const auto* name = data + (g - 1) * ndxconv::OldIndexRecordSize + (p - 1) * 26;
      if (record.PlayerNames[p] != store::GetString(name, 25)) std::abort();
    }
  }
  if (!Converted() || Contents(ndxconv::IndexFileName) != converted) std::abort();
  return 0;
}
