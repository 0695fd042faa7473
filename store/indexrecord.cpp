// Field-by-field reader and writer of the 226-byte game index record, and the small encoders
// of the length-prefixed strings and little-endian numbers that every door file uses.
#include "store/indexrecord.h"

#include <algorithm>
#include <cstring>

namespace store {
namespace {

// Offsets within a record.
constexpr std::size_t NameWidth = 25;
constexpr std::size_t DateWidth = 20;
constexpr std::size_t PlayerNamesAt = 0;    // 4 x 26
constexpr std::size_t LastPlayedAt = 104;   // 4 x 21
constexpr std::size_t GameNumberAt = 188;
constexpr std::size_t CurrentPlayerAt = 190;
constexpr std::size_t StartedAt = 216;
constexpr std::size_t PassedAt = 217;       // 4 x 1
constexpr std::size_t VoteStartAt = 221;    // 4 x 1
constexpr std::size_t CompletedAt = 225;

// A string field takes its width plus a length byte: four names fill 4 x 26 = 104 bytes, and four
// dates the next 84, up to 188. A width changed without its offsets stops the build here instead
// of shifting fields in files already written.
static_assert(CompletedAt + 1 == IndexRecordSize);
static_assert(PlayerNamesAt + MaxPlayers * (NameWidth + 1) == LastPlayedAt);
static_assert(LastPlayedAt + MaxPlayers * (DateWidth + 1) == GameNumberAt);

}  // namespace

// Writes capacity + 1 bytes whatever the length of the text, and cuts a longer text silently.
// Capacity may not exceed 255, the most the length byte can hold. The zeros must go in before the
// text, or they would wipe it.
void PutString(uint8_t* at, const std::string& text, std::size_t capacity) {
  std::size_t length = std::min(text.size(), capacity);
  at[0] = static_cast<uint8_t>(length);
  std::memset(at + 1, 0, capacity);
  std::memcpy(at + 1, text.data(), length);
}

std::string GetString(const uint8_t* at, std::size_t capacity) {
  // A length byte beyond the field's capacity can only come from a damaged file; the field
  // never holds more than its capacity.
  std::size_t length = std::min<std::size_t>(at[0], capacity);
  // The explicit length keeps NUL bytes inside the text, which a plain C string would end at.
  return std::string(reinterpret_cast<const char*>(at + 1), length);
}

void PutInt16(uint8_t* at, int16_t value) {
  // Splitting the unsigned bits keeps negative values whole: -2 is 0xFFFE and is stored as FE FF.
  auto bits = static_cast<uint16_t>(value);
  at[0] = static_cast<uint8_t>(bits & 0xFF);
  at[1] = static_cast<uint8_t>(bits >> 8);
}

int16_t GetInt16(const uint8_t* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

GameIndexRecord EmptyGameIndexRecord(int game) {
  GameIndexRecord record;
  // Gives a digit only for games 0 to 9; the record has room for a single character.
  record.GameNumber = std::string(1, static_cast<char>('0' + game));
  return record;
}

void EncodeIndexRecord(const GameIndexRecord& record, uint8_t* bytes) {
  // Players count from 1 but lie in the record from slot 0, so element 0 of the arrays is not
  // stored.
  for (int p = 1; p <= MaxPlayers; ++p) {
    PutString(bytes + PlayerNamesAt + (p - 1) * (NameWidth + 1), record.PlayerNames[p], NameWidth);
    PutString(bytes + LastPlayedAt + (p - 1) * (DateWidth + 1), record.LastPlayed[p], DateWidth);
    bytes[PassedAt + p - 1] = record.Passed[p] ? 1 : 0;
    bytes[VoteStartAt + p - 1] = record.VoteStart[p] ? 1 : 0;
  }
  PutString(bytes + GameNumberAt, record.GameNumber, 1);
  PutString(bytes + CurrentPlayerAt, record.CurrentPlayer, NameWidth);
  bytes[StartedAt] = record.Started ? 1 : 0;
  bytes[CompletedAt] = record.Completed ? 1 : 0;
}

GameIndexRecord DecodeIndexRecord(const uint8_t* bytes) {
  GameIndexRecord record;
  for (int p = 1; p <= MaxPlayers; ++p) {
    record.PlayerNames[p] = GetString(bytes + PlayerNamesAt + (p - 1) * (NameWidth + 1), NameWidth);
    record.LastPlayed[p] = GetString(bytes + LastPlayedAt + (p - 1) * (DateWidth + 1), DateWidth);
    // A flag counts as set for any byte but zero, though the encoder writes only 0 or 1.
    record.Passed[p] = bytes[PassedAt + p - 1] != 0;
    record.VoteStart[p] = bytes[VoteStartAt + p - 1] != 0;
  }
  record.GameNumber = GetString(bytes + GameNumberAt, 1);
  record.CurrentPlayer = GetString(bytes + CurrentPlayerAt, NameWidth);
  record.Started = bytes[StartedAt] != 0;
  record.Completed = bytes[CompletedAt] != 0;
  return record;
}

}  // namespace store
