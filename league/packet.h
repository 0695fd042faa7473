// The league's packets: what one board sends another through the mailer. A packet is a short
// text head of named fields, a body of bytes, and the league secret's HMAC over both, so that
// a board takes only what a board of its league wrote, unchanged. Also the replay window that
// refuses a packet seen before, and the compression and hashing of game states in bodies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace league {

inline constexpr std::size_t MaxPacketBytes = 16384;

struct PacketRecord {
  std::vector<std::pair<std::string, std::string>> Fields;  // in order; keys A-Z a-z 0-9 '-'
  std::string Body;
};

std::string FieldOf(const PacketRecord& packet, const std::string& key);  // "" when absent
void SetField(PacketRecord& packet, const std::string& key, const std::string& value);

// The packet's bytes, signed with the secret.
std::string WritePacket(const PacketRecord& packet, const std::string& secret);
// False with the reason ("oversized", "malformed: ...", "unsigned", "forged", "version N is
// not known") when the bytes are not a packet of this secret; nothing is taken from them then.
bool ReadPacket(const std::string& bytes, const std::string& secret, PacketRecord& packet,
                std::string& reason);

// The serials a sender's packets carry: each taken once. A serial below the window (64 behind
// the highest) or seen before is refused.
struct ReplayWindowRecord {
  uint32_t Highest = 0;
  uint64_t Seen = 0;  // bit i: Highest - i was taken
};
bool TakeSerial(ReplayWindowRecord& window, uint32_t serial);

std::string Deflate(const std::string& bytes);
// False when the bytes are not a deflated stream or would inflate past limit.
bool Inflate(const std::string& bytes, std::size_t limit, std::string& out);
std::string Sha256Hex(const std::string& bytes);

}  // namespace league
