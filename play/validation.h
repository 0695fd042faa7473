// Placement validation: when a play is committed, every column and then every row of the board
// is cut into runs of tiles; lone tiles and unconnected words are refused, and every word that
// holds a tile of this play is scored and recorded (scoring.h). Called by the move editor.
#pragma once
#include <string>

namespace play {

// Clears PlayRejected, checks that this play's tiles lie in one unbroken line, scans the board
// and leaves in store::CurrentGame.PointsTally the word points of this play. Any refusal shows its message,
// sets PlayRejected and stops the scan; the board itself is never changed here.
void ValidateBoard();

// True when the tiles marked PlacedBy lie in one row or one column with no empty square
// between the first and the last of them (also true when there are none). Shows nothing.
bool NewTilesInOneLine();

// The refusal of tiles off one line ("Letters must ALL be placed in the same Column or Row!"
// at row 22); sets PlayRejected. Shown by ValidateBoard and by the move editor's own check.
void RefuseTilesOffLine();

// True (after showing its message) when the tile on (row, column) has no neighbour.
bool IsMisplaced(int row, int column);

// True (after showing its message) when the word from (firstRow, firstColumn) to
// (lastRow, lastColumn) neither touches a tile beside it nor covers the centre square.
bool CheckWordPlacement(const std::string& word, int firstRow, int firstColumn, int lastRow,
                        int lastColumn);

}  // namespace play
