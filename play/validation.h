// Placement validation: when a play is committed, every column and then every row of the board
// is cut into runs of tiles; lone tiles and unconnected words are refused, and every word that
// holds a tile of this play is scored and recorded (scoring.h). The checks only decide and
// return the refusal; the game screen shows it with ShowPlayRefusal.
#pragma once
#include <string>

#include "store/gamefile.h"

namespace play {

// Why a play was refused, with what its screen names: the tile's letter or the word.
enum class PlayRefused { No, Completed, NotYourTurn, OffLine, MisplacedTile, NotConnected, NotInDictionary };
struct PlayRefusal {
  PlayRefused Why = PlayRefused::No;
  std::string Word;
  bool Refused() const { return Why != PlayRefused::No; }
};

// Checks that this play's tiles (those marked PlacedBy) lie in one unbroken line, scans the
// board, records each new word in the history in the mover's name and leaves in
// file.PointsTally the word points of this play. The first refusal stops the scan and is
// returned, PointsTally then as it was; the board itself is never changed here.
PlayRefusal ValidatePlay(store::GameFileRecord& file, const std::string& mover);

// True when the tiles marked PlacedBy lie in one row or one column with no empty square
// between the first and the last of them (also true when there are none).
bool NewTilesInOneLine(const store::GameFileRecord& file);

// True when the tile on (row, column) has no neighbour.
bool IsMisplaced(const store::GameFileRecord& file, int row, int column);

// True when the word from (firstRow, firstColumn) to (lastRow, lastColumn) neither touches a
// tile beside it nor covers the centre square.
bool CheckWordPlacement(const store::GameFileRecord& file, int firstRow, int firstColumn,
                        int lastRow, int lastColumn);

// The refusal of a play as the game screen shows it, each with its own message and pause.
// The refusals of a move out of turn or on a completed game are the game screen's own.
void ShowPlayRefusal(const PlayRefusal& refusal);

}  // namespace play
