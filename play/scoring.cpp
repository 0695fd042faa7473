// Word scoring: each word holding a tile of this play is worth its letters, with the letter
// premiums of its squares, times every word premium under it; it must be in the dictionary,
// and it is written into the play history while the history has room.
#include "play/scoring.h"

#include "play/dictionary.h"
#include "store/gamefile.h"
#include "store/tiles.h"

namespace play {

namespace {

// The points of the new words of the play being validated. The history cannot hold this sum:
// it runs full after 100 entries and leaves out the points of players who left.
int PlayPoints = 0;

int NumberValue(const std::string& digits) {
  int value = 0;
  for (char c : digits)
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  return value;
}

}  // namespace

void StartPlayScoring() { PlayPoints = 0; }

int ScoreLetter(const store::GameFileRecord& file, const std::string& letter, int row, int column,
                int& wordFactor) {
  const store::BoardSquare& square = file.Board[row][column];
  if (square.DoubleWord) wordFactor *= 2;
  if (square.TripleWord) wordFactor *= 3;
  return NumberValue(store::LetterValue(letter)) * square.LetterFactor;
}

bool ScoreWord(store::GameFileRecord& file, const std::string& word, int firstRow, int firstColumn,
               int endRow, int endColumn, const std::string& mover) {
  const bool down = firstColumn == endColumn;
  const int length = static_cast<int>(word.size());
  bool isNew = false;
  int points = 0;
  int wordFactor = 1;
  for (int i = 0; i < length; ++i) {
    int r = down ? firstRow + i : firstRow;
    int c = down ? firstColumn : firstColumn + i;
    if (file.Board[r][c].PlacedBy != 0) isNew = true;
    points += ScoreLetter(file, word.substr(i, 1), r, c, wordFactor);
  }
  // A word made wholly of tiles of earlier plays was paid for when it was made.
  if (!isNew) return true;
  points *= wordFactor;
  if (down)
    return RecordWord(file, word, points, static_cast<uint8_t>(firstRow + length), static_cast<uint8_t>(endRow),
                      static_cast<uint8_t>(firstColumn), static_cast<uint8_t>(firstColumn), mover);
  return RecordWord(file, word, points, static_cast<uint8_t>(firstRow), static_cast<uint8_t>(firstRow),
                    static_cast<uint8_t>(firstColumn + length), static_cast<uint8_t>(endColumn), mover);
}

bool RecordWord(store::GameFileRecord& file, const std::string& word, int points, uint8_t keyRow,
                uint8_t keyEndRow, uint8_t keyCol, uint8_t keyEndCol, const std::string& mover) {
  if (!LookUpWord(word)) return false;
  PlayPoints += points;
  for (int i = 1; i <= store::HistorySize; ++i) {
    store::PlayRecord& entry = file.History[i];
    if (!entry.Word.empty()) continue;
    entry.Word = word;
    entry.Points = static_cast<int16_t>(points);
    entry.PlayNo = static_cast<uint8_t>(file.PlayNumber & 0xFF);
    entry.PlayerName = mover;
    entry.KeyRow = keyRow;
    entry.KeyEndRow = keyEndRow;
    entry.KeyCol = keyCol;
    entry.KeyEndCol = keyEndCol;
    return true;
  }
  return true;
}

void ComputePointsTally(store::GameFileRecord& file) { file.PointsTally = static_cast<int16_t>(PlayPoints); }

}  // namespace play
