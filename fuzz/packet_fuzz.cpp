// Feeds bytes to the reader of the league's packets (what any board of the network, or anyone
// who can put a file in the mailer's inbound, may hand the door) and inflates every body it
// accepts. Neither may crash, hang, read out of bounds or allocate past its limit; a packet
// read must write again, and read back as the same fields and body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "league/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string secret = "fuzzing-secret-of-the-league";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  league::PacketRecord packet;
  std::string reason;
  // Bytes signed with another key: the layout checks before the HMAC are what is reached.
  league::ReadPacket(bytes, "another-secret-entirely", packet, reason);
  if (league::ReadPacket(bytes, secret, packet, reason)) {
    const std::string written = league::WritePacket(packet, secret);
    league::PacketRecord again;
    if (written.empty() || !league::ReadPacket(written, secret, again, reason) ||
        again.Fields != packet.Fields || again.Body != packet.Body)
      __builtin_trap();
  } else if (reason.empty()) {
    __builtin_trap();
  }
  std::string inflated;
  if (league::Inflate(bytes, 16384, inflated) && inflated.size() > 16384) __builtin_trap();
  return 0;
}
