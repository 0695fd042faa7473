// The layout of "Removed.Dat": the points of the players who left each game, one record of
// nine 16-bit sums (18 bytes). The lobby keeps it; a league carries each game's sum with the game.
#pragma once
#include <cstddef>

namespace store {

inline constexpr const char* RemovedFileName = "Removed.Dat";
inline constexpr std::size_t RemovedRecordSize = 18;

}  // namespace store
