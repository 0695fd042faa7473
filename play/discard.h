// Discard: instead of playing, the current player gives the whole hand or chosen tiles back
// to the bag; the rack is refilled when the turn ends.
#pragma once

namespace play {

// The game screen's D command for seat (1..4): asks which tiles and holds the discard's change
// (DiscardChange) in memory. True when the caller chose to discard (even if no tile was given
// back); false when refused or aborted.
bool DiscardTiles(int seat);

}  // namespace play
