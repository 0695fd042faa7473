// The terminal's bytes as PC keys: any input decodes without fault, all of it is used when no
// more may follow, every extended key is a NUL and a scan code (a stray NUL would swallow the
// next key), and the same bytes give the same keys however the reads split them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzing.h"
#include "platform/keys.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckWellFormed(const std::string& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '\0') continue;
    Check(i + 1 < keys.size() && keys[i + 1] != '\0');
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::Input in{data, size};
  const bool utf8 = (in.Byte() & 1) != 0;
  const std::size_t split = in.Byte();
  const std::string bytes = in.Rest();

  std::string whole;
  Check(platform::DecodeKeys(bytes, false, utf8, whole) == bytes.size());
  CheckWellFormed(whole);

  // As the console reads them: what a first read leaves unused waits for the second.
  const std::size_t at = bytes.empty() ? 0 : split % (bytes.size() + 1);
  std::string pending = bytes.substr(0, at), streamed;
  const std::size_t used = platform::DecodeKeys(pending, true, utf8, streamed);
  Check(used <= pending.size());
  pending = pending.substr(used) + bytes.substr(at);
  Check(platform::DecodeKeys(pending, false, utf8, streamed) == pending.size());
  Check(streamed == whole);
  return 0;
}
