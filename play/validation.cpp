// Placement validation: the column pass and then the row pass over the whole board, each line
// cut into runs of adjacent tiles; a run of one tile must touch another, a longer run is a word
// that must touch the rest of the board or cover the centre, and it is then scored.
#include "play/validation.h"

#include "play/dictionary.h"

#include "play/scoring.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/session.h"
#include "store/gamefile.h"

namespace play {

namespace {

constexpr int Centre = 8;

bool HasTile(const store::GameFileRecord& file, int row, int column) {
  return row >= 1 && row <= store::BoardSize && column >= 1 && column <= store::BoardSize &&
         !file.Board[row][column].Letter.empty();
}

// The run of adjacent tiles being collected in one line of the scan.
struct Run {
  std::string Word;
  int FirstRow = 0;
  int FirstColumn = 0;
};

// One scan of the board for one play.
struct Scan {
  store::GameFileRecord& File;
  const std::string& Mover;
  PlayRefusal Refusal;
};

// Ends the run at its last square; endRow/endColumn is the square that ended the scan (the empty
// square after the run, or the last letter at the edge), which forms the word's history key.
void CheckRun(Scan& scan, Run& run, int lastRow, int lastColumn, int endRow, int endColumn) {
  if (run.Word.size() >= 2) {
    if (CheckWordPlacement(scan.File, run.FirstRow, run.FirstColumn, lastRow, lastColumn))
      scan.Refusal = {PlayRefused::NotConnected, run.Word};
    else if (!ScoreWord(scan.File, run.Word, run.FirstRow, run.FirstColumn, endRow, endColumn, scan.Mover))
      scan.Refusal = {PlayRefused::NotInDictionary, run.Word};
  } else if (run.Word.size() == 1) {
    if (IsMisplaced(scan.File, run.FirstRow, run.FirstColumn))
      scan.Refusal = {PlayRefused::MisplacedTile, run.Word};
  }
  run = Run{};
}

// One pass over the board: columns top to bottom when down, else rows left to right.
// Returns false once a run was refused.
bool ScanLines(Scan& scan, bool down) {
  for (int line = 1; line <= store::BoardSize; ++line) {
    Run run;
    for (int step = 1; step <= store::BoardSize; ++step) {
      if (scan.Refusal.Refused()) return false;
      const int r = down ? step : line;
      const int c = down ? line : step;
      if (HasTile(scan.File, r, c)) {
        if (run.Word.empty()) {
          run.FirstRow = r;
          run.FirstColumn = c;
        }
        run.Word += scan.File.Board[r][c].Letter;
        if (step == store::BoardSize) CheckRun(scan, run, r, c, r, c);
      } else if (!run.Word.empty()) {
        CheckRun(scan, run, down ? r - 1 : r, down ? c : c - 1, r, c);
      }
    }
  }
  return !scan.Refusal.Refused();
}

void ShowTilesOffLine() {
  session::At(22, 1);
  session::ClearLine();
  session::Colour(session::Green);
  session::OutLine("Letters must ALL be placed in the same Column or Row!");
  session::ClearLine();
  session::RefusalPause();
}

void ShowMisplacedTile(const std::string& letter) {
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
}

void ShowWordNotConnected(const std::string& word) {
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
}

}  // namespace

bool NewTilesInOneLine(const store::GameFileRecord& file) {
  int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
  bool sameRow = true, sameColumn = true;
  for (int r = 1; r <= store::BoardSize; ++r)
    for (int c = 1; c <= store::BoardSize; ++c) {
      if (file.Board[r][c].PlacedBy == 0) continue;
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
    if (!HasTile(file, r, c)) return false;
  return true;
}

PlayRefusal ValidatePlay(store::GameFileRecord& file, const std::string& mover) {
  StartPlayScoring();
  if (!NewTilesInOneLine(file)) return {PlayRefused::OffLine, ""};
  Scan scan{file, mover, {}};
  OpenDictionary();  // one open for every word of the play
  const bool scanned = ScanLines(scan, true) && ScanLines(scan, false);
  CloseDictionary();
  if (scanned) ComputePointsTally(file);
  return scan.Refusal;
}

bool IsMisplaced(const store::GameFileRecord& file, int row, int column) {
  return !(HasTile(file, row - 1, column) || HasTile(file, row + 1, column) ||
           HasTile(file, row, column - 1) || HasTile(file, row, column + 1));
}

bool CheckWordPlacement(const store::GameFileRecord& file, int firstRow, int firstColumn,
                        int lastRow, int lastColumn) {
  if (firstRow == lastRow) {
    if (firstRow == Centre && firstColumn <= Centre && Centre <= lastColumn) return false;
    for (int c = firstColumn; c <= lastColumn; ++c)
      if (HasTile(file, firstRow - 1, c) || HasTile(file, firstRow + 1, c)) return false;
  } else {
    if (firstColumn == Centre && firstRow <= Centre && Centre <= lastRow) return false;
    for (int r = firstRow; r <= lastRow; ++r)
      if (HasTile(file, r, firstColumn - 1) || HasTile(file, r, firstColumn + 1)) return false;
  }
  return true;
}

void ShowPlayRefusal(const PlayRefusal& refusal) {
  switch (refusal.Why) {
    case PlayRefused::OffLine: ShowTilesOffLine(); break;
    case PlayRefused::MisplacedTile: ShowMisplacedTile(refusal.Word); break;
    case PlayRefused::NotConnected: ShowWordNotConnected(refusal.Word); break;
    case PlayRefused::NotInDictionary: ShowWordNotFound(refusal.Word); break;
    default: break;
  }
}

}  // namespace play
