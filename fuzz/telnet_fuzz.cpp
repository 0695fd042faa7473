// A caller's telnet stream, through the line's telnet filter without a socket: the first input
// byte sets how the bytes are split into reads, the rest is what the caller sends. The filter
// must never give the door more bytes than came in, nor send back more than its two offers
// and one three-byte answer for each three-byte request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzing.h"
#include "platform/linux/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::Input in{data, size};
  const std::size_t chunk = 1 + in.Byte() % 64;
  const std::string bytes = in.Rest();

  platform::LinuxLine line;
  line.Com = 1;
  line.Telnet = true;
  platform::TelnetStart(line);
  const std::size_t offers = line.Outgoing.size();
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t n = bytes.size() - at < chunk ? bytes.size() - at : chunk;
    platform::TelnetReceived(line, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
  }
  platform::TelnetSend(line, 255);
  const std::size_t sent = line.Outgoing.size();
  platform::TelnetEnd(line);
  if (line.Incoming.size() > bytes.size() || sent > offers + bytes.size() + 2) std::abort();
  return 0;
}
