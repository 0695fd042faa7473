// The move editor: the current player moves a cursor over the board, lays tiles from the rack
// in one row or column, takes them back, and commits with Enter. An accepted play is credited
// here (word points, bonus, premiums used up, end of game); the board and rack change in memory
// only, and the turn controller saves them or reloads the game.
#pragma once
#include <cstdint>
#include <string>
#include "store/gamefile.h"

namespace play {

inline constexpr int BonusPoints = 50;

// The game screen's P command for the current player.
void EnterMove();

// Moves (row, column) one square by the scan code key ('H' up, 'P' down, 'K' left, 'M' right)
// and sends the matching relative cursor move; at an edge nothing moves and nothing is sent.
void MoveCursor(int& row, int& column, uint8_t key);

// Empties the first rack slot holding the letter, else the first holding "?" (blank := true).
// False when neither is there.
bool TakeFromRack(store::GamePlayer& player, const std::string& letter, bool& blank);

// Puts a tile laid in this turn by seat on (row, column) back into the first empty rack slot
// (a blank as "?", its square's letter premium restored). Nothing happens if the rack is full.
void ReturnTile(int seat, int row, int column);

// The premiums under the tiles on the board are used up: letter factors become 1 (a blank
// keeps 0), word premiums are cleared.
void CommitPremiums();

}  // namespace play
