// A test game made whole: a door never saves a game whose board, racks and bag do not hold
// the 100 tiles of the set, and loads none. Tests that set up a few racks and a small bag lay
// the rest of the set on the board first, as tiles of finished turns far from the centre.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "store/gamefile.h"
#include "store/tiles.h"

namespace support {

// The squares the rest of the set goes to, in order: two-row bands at the bottom (rows 14-15,
// then 12-13) and at the top (rows 1-2, then 3-4), column by column, so that every band's tiles touch
// one another and no word of them ever reaches the play around the centre.
inline bool NextFillerSquare(int& row, int& column, int n) {
  // Each band's first row is the one beside the band before it.
  static const int rows[4][2] = {{15, 14}, {13, 12}, {1, 2}, {3, 4}};
  const int band = n / 30, within = n % 30;
  if (band >= 4) return false;
  row = rows[band][within % 2];
  column = 1 + within / 2;
  return true;
}

// The tiles of the set that are on no seated player's rack, not in the bag and not on the
// board, laid on empty squares of the filler bands (a blank as an E worth nothing).
inline void CompleteTileSet() {
  int missing[256] = {};
  for (const char* t = store::TileDistribution; *t != '\0'; ++t) ++missing[static_cast<uint8_t>(*t)];
  for (int r = 1; r <= store::BoardSize; ++r)
    for (int c = 1; c <= store::BoardSize; ++c) {
      const store::BoardSquare& square = store::CurrentGame.Board[r][c];
      if (!square.Letter.empty()) --missing[square.LetterFactor == 0 ? '?' : static_cast<uint8_t>(square.Letter[0])];
    }
  for (int k = 1; k <= store::CurrentGame.PlayerCount; ++k)
    for (int s = 1; s <= store::RackSize; ++s)
      if (!store::CurrentGame.Players[k].Rack[s].empty()) --missing[static_cast<uint8_t>(store::CurrentGame.Players[k].Rack[s][0])];
  for (char t : store::CurrentGame.Bag) --missing[static_cast<uint8_t>(t)];
  std::string rest;
  for (int t = 0; t < 256; ++t) {
    if (missing[t] < 0) ADD_FAILURE() << "more " << static_cast<char>(t) << " tiles than the set has";
    if (missing[t] > 0) rest += std::string(missing[t], static_cast<char>(t));
  }
  int n = 0;
  for (char t : rest) {
    int row = 0, column = 0;
    do {
      if (!NextFillerSquare(row, column, n++)) {
        ADD_FAILURE() << "no room left for the rest of the tile set";
        return;
      }
    } while (!store::CurrentGame.Board[row][column].Letter.empty());
    store::BoardSquare& square = store::CurrentGame.Board[row][column];
    square.Letter = t == '?' ? "E" : std::string(1, t);
    square.LetterFactor = t == '?' ? 0 : 1;
    square.DoubleWord = false;
    square.TripleWord = false;
    square.PlacedBy = 0;
  }
  // One or two tiles alone in a band would be a tile or a word touching nothing.
  if ((n > 0 && n < 3) || (n > 60 && n < 63)) ADD_FAILURE() << "too few filler tiles to touch";
}

}  // namespace support
