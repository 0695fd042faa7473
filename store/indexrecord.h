// One record of the game index as it lies on disk (226 bytes), with its reader and writer.
// Kept apart from the rest of the store so that the index converter can use it alone.
#pragma once
#include <cstdint>
#include <string>

namespace store {

inline constexpr int GameCount = 9;
inline constexpr int MaxPlayers = 4;
inline constexpr std::size_t IndexRecordSize = 226;

struct GameIndexRecord {
  std::string PlayerNames[MaxPlayers + 1];  // 1..4, string[25]
  std::string LastPlayed[MaxPlayers + 1];   // 1..4, string[20]
  std::string GameNumber;                   // string[1]
  std::string CurrentPlayer;                // string[25]
  bool Started = false;
  bool Passed[MaxPlayers + 1] = {};
  bool VoteStart[MaxPlayers + 1] = {};
  bool Completed = false;
};

GameIndexRecord EmptyGameIndexRecord(int game);  // no players, GameNumber the digit of game
void EncodeIndexRecord(const GameIndexRecord& record, uint8_t* bytes);  // IndexRecordSize bytes
GameIndexRecord DecodeIndexRecord(const uint8_t* bytes);

// Length-prefixed strings as all the door's files keep them: a length byte, then capacity
// bytes of which the first length count (bytes past it are written as zeros).
void PutString(uint8_t* at, const std::string& text, std::size_t capacity);
std::string GetString(const uint8_t* at, std::size_t capacity);
void PutInt16(uint8_t* at, int16_t value);
int16_t GetInt16(const uint8_t* at);

}  // namespace store
