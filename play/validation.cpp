// Placement validation: the column pass and then the row pass over the whole board, each line
// cut into runs of adjacent tiles; a run of one tile must touch another, a longer run is a word
// that must touch the rest of the board or cover the centre, and it is then scored.
#include "play/validation.h"

#include "play/dictionary.h"

#include "play/scoring.h"
#include "play/turn.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/session.h"
#include "store/gamefile.h"

namespace play {

namespace {

constexpr int Centre = 8;

bool HasTile(int row, int column) {
  return row >= 1 && row <= store::BoardSize && column >= 1 && column <= store::BoardSize &&
         !store::CurrentGame.Board[row][column].Letter.empty();
}

// The run of adjacent tiles being collected in one line of the scan.
struct Run {
  std::string Word;
  int FirstRow = 0;
  int FirstColumn = 0;
};

// Ends the run at its last square; endRow/endColumn is the square that ended the scan (the empty
// square after the run, or the last letter at the edge), which forms the word's history key.
void CheckRun(Run& run, int lastRow, int lastColumn, int endRow, int endColumn) {
  if (run.Word.size() >= 2) {
    PlayRejected = CheckWordPlacement(run.Word, run.FirstRow, run.FirstColumn, lastRow, lastColumn);
    if (!PlayRejected) ScoreWord(run.Word, run.FirstRow, run.FirstColumn, endRow, endColumn);
  } else if (run.Word.size() == 1) {
    PlayRejected = IsMisplaced(run.FirstRow, run.FirstColumn);
  }
  run = Run{};
}

// One pass over the board: columns top to bottom when down, else rows left to right.
// Returns false once a run was refused.
bool ScanLines(bool down) {
  for (int line = 1; line <= store::BoardSize; ++line) {
    Run run;
    for (int step = 1; step <= store::BoardSize; ++step) {
      if (PlayRejected) return false;
      const int r = down ? step : line;
      const int c = down ? line : step;
      if (HasTile(r, c)) {
        if (run.Word.empty()) {
          run.FirstRow = r;
          run.FirstColumn = c;
        }
        run.Word += store::CurrentGame.Board[r][c].Letter;
        if (step == store::BoardSize) CheckRun(run, r, c, r, c);
      } else if (!run.Word.empty()) {
        CheckRun(run, down ? r - 1 : r, down ? c : c - 1, r, c);
      }
    }
  }
  return !PlayRejected;
}

}  // namespace

bool NewTilesInOneLine() {
  int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
  bool sameRow = true, sameColumn = true;
  for (int r = 1; r <= store::BoardSize; ++r)
    for (int c = 1; c <= store::BoardSize; ++c) {
      if (store::CurrentGame.Board[r][c].PlacedBy == 0) continue;
      if (firstRow == 0) {
        firstRow = r;
        firstColumn = c;
      }
      sameRow = sameRow && r == firstRow;
      sameColumn = sameColumn && c == firstColumn;
      lastRow = r;
      lastColumn = c;
    }
  if (firstRow == 0) return true;
  if (!sameRow && !sameColumn) return false;
  // Squares are visited row by row, so the last one found is the far end of the line.
  for (int r = firstRow, c = firstColumn; r <= lastRow && c <= lastColumn; sameRow ? ++c : ++r)
    if (!HasTile(r, c)) return false;
  return true;
}

void RefuseTilesOffLine() {
  PlayRejected = true;
  session::At(22, 1);
  session::ClearLine();
  session::Colour(session::Green);
  session::OutLine("Letters must ALL be placed in the same Column or Row!");
  session::ClearLine();
  session::RefusalPause();
}

void ValidateBoard() {
  PlayRejected = false;
  StartPlayScoring();
  if (!NewTilesInOneLine()) {
    RefuseTilesOffLine();
    return;
  }
  OpenDictionary();  // one open for every word of the play
  const bool scanned = ScanLines(true) && ScanLines(false);
  CloseDictionary();
  if (!scanned) return;
  ComputePointsTally();
}

bool IsMisplaced(int row, int column) {
  if (HasTile(row - 1, column) || HasTile(row + 1, column) || HasTile(row, column - 1) ||
      HasTile(row, column + 1))
    return false;
  const std::string letter = store::CurrentGame.Board[row][column].Letter;
  session::At(22, 1);
  session::ClearLine();
  session::At(23, 1);
  session::ClearLine();
  session::At(22, 1);
  if (session::DoorSession.AnsiGraphics)
    session::OutLine(std::string(session::BoldRed) + "The Tile " + session::Yellow + letter +
                     session::Red + " is MisPlaced!");
  else
    session::OutLine("The Tile " + letter + " is MisPlaced!");
  session::RefusalPause();
  session::At(22, 1);
  session::ClearLine();
  return true;
}

bool CheckWordPlacement(const std::string& word, int firstRow, int firstColumn, int lastRow,
                        int lastColumn) {
  if (firstRow == lastRow) {
    if (firstRow == Centre && firstColumn <= Centre && Centre <= lastColumn) return false;
    for (int c = firstColumn; c <= lastColumn; ++c)
      if (HasTile(firstRow - 1, c) || HasTile(firstRow + 1, c)) return false;
  } else {
    if (firstColumn == Centre && firstRow <= Centre && Centre <= lastRow) return false;
    for (int r = firstRow; r <= lastRow; ++r)
      if (HasTile(r, firstColumn - 1) || HasTile(r, firstColumn + 1)) return false;
  }
  session::Clear();
  if (session::DoorSession.AnsiGraphics)
    session::OutLine(std::string(session::ColourReset) + "The word " + session::BoldGreen + word +
                     session::ColourReset + " is either NOT connected to any other");
  else
    session::OutLine("The word " + word + " is either NOT connected to any other");
  session::OutLine("word OR is NOT covering the center square!");
  session::OutLine("");
  session::OutLine("Please position words so that they are connected!");
  session::OutLine("Plus, the first word MUST cover the Center Square!");
  session::OutLine("");
  session::RefusalPause();
  return true;
}

}  // namespace play
