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
inline constexpr std::size_t MaxFieldValueBytes = 200;
inline constexpr std::size_t MaxFieldLines = 32;  // head lines, Length included

// The bytes of version 1, every line ended by CR LF:
//   LXPKT 1
//   Key: value          one line a field, in order (keys 1-32 of A-Z a-z 0-9 '-', each key
//   ...                 once; values 0-200 bytes of printable ASCII 0x20-0x7E)
//   Length: N           the body's byte count, written by WritePacket, not among Fields
//   (empty line)
//   BODY CR LF          N bytes of anything, then CR LF
//   Auth: HEX           64 lower-case hex digits: HMAC-SHA-256 (libsodium's
//                       crypto_auth_hmacsha256, the secret's bytes as key) of every byte
//                       before "Auth: "
// at most MaxPacketBytes in all.
bool IsFieldKey(const std::string& key);
bool IsFieldValue(const std::string& value);

struct PacketRecord {
  std::vector<std::pair<std::string, std::string>> Fields;  // in order; keys A-Z a-z 0-9 '-'
  std::string Body;
};

std::string FieldOf(const PacketRecord& packet, const std::string& key);  // "" when absent
void SetField(PacketRecord& packet, const std::string& key, const std::string& value);

// The packet's bytes, signed with the secret; "" when it cannot be written as it stands (a key
// or value outside the layout, a key twice or one named Length, more than 31 fields, or
// longer than MaxPacketBytes), so no value can ever add a line of its own.
std::string WritePacket(const PacketRecord& packet, const std::string& secret);
// False with the reason ("oversized", "malformed: ...", "unsigned", "forged", "version N is
// not known") when the bytes are not a packet of this secret; nothing is taken from them then.
bool ReadPacket(const std::string& bytes, const std::string& secret, PacketRecord& packet,
                std::string& reason);

// The serials a sender's packets carry, from 1 up: each taken once. A serial below the window
// (64 behind the highest), seen before, or 0 is refused.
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
