// The tile set: the 100 tiles of a new bag, the letter values, and drawing tiles from a bag
// (the current game's, or a game's record) into a rack.
#pragma once
#include <string>
#include "store/gamefile.h"

namespace store {

inline constexpr const char* TileDistribution =
    "AAAAAAAAABBCCDDDDEEEEEEEEEEEEFFGGGHHIIIIIIIIIJKLLLLMMNNNNNNOOOOOOOOPPQRRRRRRSSSSTTTTTTUUUUVVWWXYYZ??";

std::string LetterValue(const std::string& letter);  // "0".."8" or "10"
void DrawTiles(GamePlayer& player);
// The same draw from a given bag (the bag of a game that is not the one held in memory).
void DrawTiles(GamePlayer& player, std::string& bag);

}  // namespace store
