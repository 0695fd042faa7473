// The league's packets on the wire: the "LXPKT 1" line, the head's "Key: value" lines, an
// empty line, the body, and the Auth line with the league secret's HMAC-SHA-256 over every
// byte before it. Everything read from a packet is outside input from another machine, so the
// reader checks the whole layout and the HMAC before a single field is handed on.
#include "league/packet.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>

namespace league {
namespace {

constexpr const char* Magic = "LXPKT ";
constexpr const char* Version = "1";
constexpr const char* LengthKey = "Length";
constexpr const char* AuthHead = "Auth: ";
constexpr std::size_t AuthHexDigits = crypto_auth_hmacsha256_BYTES * 2;
constexpr std::size_t MaxKeyBytes = 32;

void StartSodium() {
  // Idempotent and safe to call from anywhere; -1 would mean no usable random source, which
  // the functions used here (HMAC, SHA-256) do not depend on.
  static const int started = sodium_init();
  (void)started;
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string text(count * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, count);
  text.pop_back();
  return text;
}

void Hmac(const std::string& secret, const char* data, std::size_t count,
          unsigned char mac[crypto_auth_hmacsha256_BYTES]) {
  StartSodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()),
                              secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(data), count);
  crypto_auth_hmacsha256_final(&state, mac);
  sodium_memzero(&state, sizeof state);
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

bool Malformed(std::string& reason, const std::string& what) {
  reason = "malformed: " + what;
  return false;
}

// The line starting at at, without its CR LF; false when no CR LF ends it within limit bytes
// (a bare LF is no line end).
bool TakeLine(const std::string& bytes, std::size_t& at, std::size_t limit, std::string& line) {
  const std::size_t end = bytes.find("\r\n", at);
  if (end == std::string::npos || end - at > limit) return false;
  line = bytes.substr(at, end - at);
  at = end + 2;
  return true;
}

}  // namespace

bool IsFieldKey(const std::string& key) {
  if (key.empty() || key.size() > MaxKeyBytes) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool IsFieldValue(const std::string& value) {
  if (value.size() > MaxFieldValueBytes) return false;
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string FieldOf(const PacketRecord& packet, const std::string& key) {
  for (const auto& field : packet.Fields)
    if (field.first == key) return field.second;
  return "";
}

void SetField(PacketRecord& packet, const std::string& key, const std::string& value) {
  for (auto& field : packet.Fields) {
    if (field.first == key) {
      field.second = value;
      return;
    }
  }
  packet.Fields.emplace_back(key, value);
}

std::string WritePacket(const PacketRecord& packet, const std::string& secret) {
  // Length is the layout's own, written here; a field that could not be read back (a line
  // end in a value would let a name start a field of its own) makes no packet at all.
  if (packet.Fields.size() + 1 > MaxFieldLines) return "";
  std::string bytes = std::string(Magic) + Version + "\r\n";
  for (const auto& [key, value] : packet.Fields) {
    if (!IsFieldKey(key) || !IsFieldValue(value) || key == LengthKey) return "";
    bytes += key + ": " + value + "\r\n";
  }
  for (std::size_t i = 0; i < packet.Fields.size(); ++i)
    for (std::size_t j = i + 1; j < packet.Fields.size(); ++j)
      if (packet.Fields[i].first == packet.Fields[j].first) return "";
  bytes += std::string(LengthKey) + ": " + std::to_string(packet.Body.size()) + "\r\n\r\n";
  bytes += packet.Body;
  bytes += "\r\n";
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  Hmac(secret, bytes.data(), bytes.size(), mac);
  bytes += AuthHead + Hex(mac, sizeof mac) + "\r\n";
  if (bytes.size() > MaxPacketBytes) return "";
  return bytes;
}

bool ReadPacket(const std::string& bytes, const std::string& secret, PacketRecord& packet,
                std::string& reason) {
  reason.clear();
  if (bytes.size() > MaxPacketBytes) {
    reason = "oversized";
    return false;
  }
  std::size_t at = 0;
  std::string line;
  if (!TakeLine(bytes, at, 32, line) || line.compare(0, 6, Magic) != 0)
    return Malformed(reason, "no LXPKT line");
  const std::string version = line.substr(6);
  if (version.empty() || version.size() > 9 ||
      !std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Malformed(reason, "no version on the LXPKT line");
  if (version != Version) {
    reason = "version " + version + " is not known";
    return false;
  }

  PacketRecord read;
  bool haveLength = false;
  std::size_t length = 0;
  for (std::size_t lines = 0;; ++lines) {
    if (!TakeLine(bytes, at, MaxKeyBytes + 2 + MaxFieldValueBytes, line))
      return Malformed(reason, "a head line too long or not ended by CR LF");
    if (line.empty()) break;
    if (lines == MaxFieldLines) return Malformed(reason, "more than 32 head lines");
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) return Malformed(reason, "a head line without \": \"");
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (!IsFieldKey(key)) return Malformed(reason, "a key that is not 1-32 letters, digits or -");
    if (value.size() > MaxFieldValueBytes)
      return Malformed(reason, "field " + key + " is longer than 200 bytes");
    if (!IsFieldValue(value)) return Malformed(reason, "field " + key + " is not printable");
    if (key == LengthKey) {
      if (haveLength) return Malformed(reason, "field Length twice");
      if (value.empty() || value.size() > 5 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Malformed(reason, "Length is not a number");
      length = std::stoul(value);
      haveLength = true;
      continue;
    }
    if (std::any_of(read.Fields.begin(), read.Fields.end(),
                    [&](const auto& field) { return field.first == key; }))
      return Malformed(reason, "field " + key + " twice");
    read.Fields.emplace_back(key, value);
  }
  if (!haveLength) return Malformed(reason, "no Length");
  if (bytes.size() - at < length + 2 || bytes.compare(at + length, 2, "\r\n") != 0)
    return Malformed(reason, "the body is not Length bytes ended by CR LF");
  read.Body = bytes.substr(at, length);
  at += length + 2;

  const std::size_t signedBytes = at;
  if (at == bytes.size()) {
    reason = "unsigned";
    return false;
  }
  if (!TakeLine(bytes, at, 6 + AuthHexDigits, line) || line.compare(0, 6, AuthHead) != 0)
    return Malformed(reason, "no Auth line after the body");
  if (at != bytes.size()) return Malformed(reason, "bytes after the Auth line");
  const std::string hex = line.substr(6);
  if (hex.size() != AuthHexDigits || !std::all_of(hex.begin(), hex.end(), IsLowerHex))
    return Malformed(reason, "Auth is not 64 lower-case hex digits");
  unsigned char given[crypto_auth_hmacsha256_BYTES];
  for (std::size_t i = 0; i < sizeof given; ++i)
    given[i] = static_cast<unsigned char>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  Hmac(secret, bytes.data(), signedBytes, mac);
  if (sodium_memcmp(mac, given, sizeof mac) != 0) {
    reason = "forged";
    return false;
  }
  packet = std::move(read);
  return true;
}

bool TakeSerial(ReplayWindowRecord& window, uint32_t serial) {
  if (serial == 0) return false;
  if (serial > window.Highest) {
    const uint32_t shift = serial - window.Highest;
    window.Seen = shift >= 64 ? 0 : window.Seen << shift;
    window.Seen |= 1;
    window.Highest = serial;
    return true;
  }
  const uint32_t behind = window.Highest - serial;
  if (behind >= 64) return false;
  const uint64_t bit = uint64_t{1} << behind;
  if ((window.Seen & bit) != 0) return false;
  window.Seen |= bit;
  return true;
}

std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return "";
  out.resize(size);
  return out;
}

bool Inflate(const std::string& bytes, std::size_t limit, std::string& out) {
  out.clear();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  // Output goes through a fixed buffer and is kept only while it stays within limit, so a
  // small stream that would inflate to gigabytes costs no more than limit and one buffer.
  unsigned char buffer[16384];
  int result = Z_OK;
  bool fits = true;
  while (result == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    const std::size_t got = sizeof buffer - stream.avail_out;
    if (got > limit - out.size()) {
      fits = false;
      break;
    }
    out.append(reinterpret_cast<char*>(buffer), got);
    if (result == Z_OK && got == 0 && stream.avail_in == 0) break;  // cut short
  }
  const bool whole = fits && result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) out.clear();
  return whole;
}

std::string Sha256Hex(const std::string& bytes) {
  StartSodium();
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return Hex(hash, sizeof hash);
}

}  // namespace league
