// The changes a turn makes to a game, apart from any screen: a pass, a discard, a play of the
// tiles laid on the board and the end of the turn. Each takes the game as loaded and who makes
// the change, checks it and returns the new game or the reason it was refused, with no key
// wait, no output and no file access but the dictionary's. The game screen asks, calls them
// and shows their answer; tests drive the rules of a turn through them with no screen.
#pragma once
#include <string>

#include "play/validation.h"
#include "store/gamechange.h"
#include "store/gamefile.h"

namespace play {

inline constexpr int BonusPoints = 50;

// Refusals as the game screen shows them, trailing blanks and all.
inline constexpr const char* NotYourTurnText = "Sorry, It is NOT your turn!  ";
inline constexpr const char* GameCompletedText = "Sorry, This game has been completed!  ";
inline constexpr const char* FewTilesText =
    "Discards are not allowed with fewer than 7 Tiles Remaining!";

// The refusal as one line of plain text (the first line of what the game screen shows).
std::string PlayRefusalText(const PlayRefusal& refusal);

// What a play came to.
struct PlayOutcome {
  store::GameChange Change;  // the game the play leaves, or the refusal and the game as it was
  PlayRefusal Refusal;       // what the refusal's screen needs
  int TilesLaid = 0;         // 0: every tile was taken back, no move was made
  bool PlayedOut = false;    // bag and the mover's rack are empty: the end of the turn ends the game
};

// Why the player named may make no move in the game now (the game is completed, or the turn
// is another's); empty when the player may. Every change below refuses with it first.
std::string MoveRefusal(const store::LoadedGame& game, const std::string& name);

// A pass of the player named: the turn is not ended until EndTurnChange.
store::GameChange PassChange(const store::LoadedGame& game, const std::string& name);

// A discard of the tiles named (letters and "?", each the first rack slot holding it, in
// order; none at all is a discard too) back to the end of the bag, refused with fewer than 7
// tiles in the bag. The rack is refilled at the end of the turn.
store::GameChange DiscardChange(const store::LoadedGame& game, const std::string& name,
                                const std::string& tiles);

// The play of the tiles the player named laid on the board: the squares marked PlacedBy with
// the player's seat, their letters taken from the rack (a blank's square with LetterFactor 0),
// as the move editor leaves them. Checked (one line, connected, through the centre, every new
// word in the dictionary), then credited: the word points, the bonus for seven tiles with
// seven in the bag, the premiums under the tiles used up.
PlayOutcome PlayChange(const store::LoadedGame& game, const std::string& name);

// Lays one tile of the player in seat from the rack on the empty square (row, column), the
// blank when the rack holds no such letter. False, with nothing changed, when neither is held
// or the square is taken. How a test describes a play for PlayChange.
bool LayTile(store::GameFileRecord& file, int seat, int row, int column, const std::string& letter);

// Whether a tile on (row, column) keeps the tiles laid by seat in one row or column.
bool TileKeepsLine(const store::GameFileRecord& file, int seat, int row, int column);

// The end of the turn of the player named, dated with date (cut to the index's 20 characters):
// the tiles laid become ordinary tiles, the rack is refilled from the bag, the turn goes to the
// next player and the play number counts on. When the play emptied both the bag and the
// mover's rack the game ends instead: the racks are settled in the mover's favour and the game
// is completed.
store::GameChange EndTurnChange(const store::LoadedGame& game, const std::string& name,
                                const std::string& date);

// The tiles of this turn become ordinary tiles (every square's PlacedBy 0).
using store::ClearPlacedBy;

}  // namespace play
