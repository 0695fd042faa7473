// Word scoring and recording: the points of each word the board scan finds, its look-up in the
// dictionary and its entry in the play history. A word is new, and is scored, exactly when one
// of its tiles was put down in this play; the play's points are the sum over its new words.
#pragma once
#include <cstdint>
#include <string>

#include "store/gamefile.h"

namespace play {

// Starts a play's scoring: the sum of its word points goes back to 0.
void StartPlayScoring();

// The word runs down firstColumn when firstColumn = endColumn, else along firstRow of the
// file's board. The end square is the one the scan gives (the empty square after the word, or
// its last letter at the board's edge) and forms the history key. A word with no tile of this
// play is skipped; false when a new word is not in the dictionary (the play is refused).
bool ScoreWord(store::GameFileRecord& file, const std::string& word, int firstRow, int firstColumn,
               int endRow, int endColumn, const std::string& mover);

// The points of the letter on (row, column), its letter premium applied; multiplies
// wordFactor by the square's word premium (2 for double, 3 for triple).
int ScoreLetter(const store::GameFileRecord& file, const std::string& letter, int row, int column,
                int& wordFactor);

// Looks the new word up; false when it is absent, otherwise adds its points to this play's sum
// and writes it in the mover's name into the first free history entry while one is left.
bool RecordWord(store::GameFileRecord& file, const std::string& word, int points, uint8_t keyRow,
                uint8_t keyEndRow, uint8_t keyCol, uint8_t keyEndCol, const std::string& mover);

// file.PointsTally := the sum of the points of this play's new words.
void ComputePointsTally(store::GameFileRecord& file);

}  // namespace play
