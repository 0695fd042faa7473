// The move editor: the current player moves a cursor over the board, lays tiles from the rack
// in one row or column, takes them back, and commits with Enter. The play's change checks and
// credits the board as laid (turnchanges.h); the board and rack change in memory only, and the
// turn controller saves them or reloads the game.
#pragma once
#include <cstdint>
#include <string>
#include "play/turnchanges.h"
#include "store/gamefile.h"

namespace play {

// How a run of the editor ended: Checked when the play went to its change (Enter with tiles
// laid in this run, or a tile off the line, refused at once), with what the change came to;
// not when there was nothing to check (Enter before any tile, or the caller's line or time
// ended the run).
struct MoveResult {
  bool Checked = false;
  PlayOutcome Play;
};

// The editor for the current player: an accepted play is held in memory, and the play that
// ended the game is saved with it (FinishPlayedOutGame); a refusal is shown.
MoveResult EnterMove();

// Moves (row, column) one square by the scan code key ('H' up, 'P' down, 'K' left, 'M' right)
// and sends the matching relative cursor move; at an edge nothing moves and nothing is sent.
void MoveCursor(int& row, int& column, uint8_t key);

// Puts a tile laid in this turn by seat on (row, column) back into the first empty rack slot
// (a blank as "?", its square's letter premium restored). Nothing happens if the rack is full.
void ReturnTile(int seat, int row, int column);

}  // namespace play
