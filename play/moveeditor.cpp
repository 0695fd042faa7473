// The move editor: a cursor over the board, tiles laid from the rack and taken back, the line
// the new tiles must keep, and on Enter the validation and the crediting of an accepted play.
#include "play/moveeditor.h"

#include <string>

#include "lobby/finalscores.h"
#include "play/boarddisplay.h"
#include "play/turn.h"
#include "play/validation.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace play {

namespace {

constexpr uint8_t EnterKey = 13;
constexpr uint8_t TakeBackKey = 14;
constexpr uint8_t ExtendedKey = 0;
constexpr uint8_t EscapeKey = 27;
// As the board's redraw draws a tile, so that the redraw after the play finds the tiles laid.
constexpr const char* TileColour = session::BlackOnWhite;

// The editor's state for one run of EnterMove.
struct EditorState {
  int Row = 8;
  int Column = 8;
  int TilesLeft = store::RackSize;  // counts placements, not the real rack
  bool PlacedOnce = false;
  bool Done = false;
  bool Validated = false;  // Enter was pressed with tiles down and the board was checked
};

using session::At;
using session::ClearLine;
using session::Out;
using session::OutLine;
using session::WaitOver;

bool EditorKey(uint8_t key) {
  return key == ExtendedKey || key == EscapeKey || key == EnterKey || key == TakeBackKey || key == '-' || key == '2' ||
         key == '4' || key == '6' || key == '8' || (key >= 'A' && key <= 'Z');
}

// Whether a tile on (row, column) keeps the new tiles in one row or column. The line is
// decided by the tiles of this turn that lie on the board now, so a tile taken back no longer
// fixes it, and a letter that was not on the rack never did.
bool KeepsLine(int row, int column) {
  int count = 0, firstRow = 0, firstColumn = 0;
  bool oneRow = true, oneColumn = true;
  for (int r = 1; r <= store::BoardSize; ++r) {
    for (int c = 1; c <= store::BoardSize; ++c) {
      const store::BoardSquare& square = store::CurrentGame.Board[r][c];
      if (square.Letter.empty() || square.PlacedBy != store::PlayerPosition) continue;
      if (count++ == 0) {
        firstRow = r;
        firstColumn = c;
      }
      oneRow = oneRow && r == firstRow;
      oneColumn = oneColumn && c == firstColumn;
    }
  }
  if (count == 0) return true;
  if (count == 1) return row == firstRow || column == firstColumn;
  return (oneRow && row == firstRow) || (oneColumn && column == firstColumn);
}

void Commit(EditorState& state) {
  if (state.TilesLeft < store::RackSize || state.PlacedOnce) {
    TurnTaken = true;
    store::GameIndex[store::SelectedGame].Passed[store::PlayerPosition] = false;
    At(22, 1);
    Out("Verifying words.  Please Wait!");
    ClearLine();
    OutLine("");
    ClearLine();
    ValidateBoard();
    state.Validated = true;
  }
  if (state.TilesLeft >= store::RackSize) TurnTaken = false;
  state.Done = true;
}

void TakeBack(EditorState& state) {
  if (store::CurrentGame.Board[state.Row][state.Column].PlacedBy != store::PlayerPosition) return;
  // Composed: only the square, the rack slot that changed and one cursor move go out.
  session::BeginScreenUpdate();
  PlaceCursor(state.Row, state.Column);
  Out("  ");
  ReturnTile(store::PlayerPosition, state.Row, state.Column);
  DrawRack(store::PlayerPosition);
  PlaceCursor(state.Row, state.Column);
  session::EndScreenUpdate();
  ++state.TilesLeft;
}

// Returns false when the line is broken and the editor must end.
bool PutLetter(EditorState& state, uint8_t key) {
  store::BoardSquare& square = store::CurrentGame.Board[state.Row][state.Column];
  if (!square.Letter.empty()) return true;
  if (!KeepsLine(state.Row, state.Column)) {
    RefuseTilesOffLine();
    return false;
  }
  const std::string letter(1, static_cast<char>(key));
  session::BeginScreenUpdate();
  Out(TileColour);
  Out(letter + " ");
  bool blank = false;
  if (!TakeFromRack(store::CurrentGame.Players[store::PlayerPosition], letter, blank)) {
    // The square must look empty again, in the screen's colour rather than as a white tile.
    PlaceCursor(state.Row, state.Column);
    Out(session::ColourReset);
    Out("  ");
  } else {
    TurnTaken = true;
    state.PlacedOnce = true;
    --state.TilesLeft;
    square.Letter = letter;
    square.PlacedBy = store::PlayerPosition;
    square.SquareLetterFactor = square.LetterFactor;
    if (blank) square.LetterFactor = 0;
  }
  DrawRack(store::PlayerPosition);
  PlaceCursor(state.Row, state.Column);
  session::EndScreenUpdate();
  return true;
}

bool RackEmpty(const store::GamePlayer& player) {
  for (int s = 1; s <= store::RackSize; ++s) {
    if (!player.Rack[s].empty()) return false;
  }
  return true;
}

// The tiles the mover put down in this play: an emptied rack may have held fewer than seven
// (the bag ran short at its last refill and a player's leaving filled it again).
int TilesLaid() {
  int laid = 0;
  for (int r = 1; r <= store::BoardSize; ++r) {
    for (int c = 1; c <= store::BoardSize; ++c) {
      const store::BoardSquare& square = store::CurrentGame.Board[r][c];
      if (!square.Letter.empty() && square.PlacedBy == store::PlayerPosition) ++laid;
    }
  }
  return laid;
}

// Credits an accepted play: the bonus for all seven tiles laid, the word points validation
// left in PointsTally, the premiums used up, and the end of the game when bag and rack are
// both empty.
void CloseAcceptedPlay() {
  store::GamePlayer& player = store::CurrentGame.Players[store::PlayerPosition];
  const bool rackEmpty = RackEmpty(player);
  if (TilesLaid() == store::RackSize && store::CurrentGame.Bag.size() >= static_cast<std::size_t>(store::RackSize)) {
    player.Score = static_cast<int16_t>(player.Score + BonusPoints);
    ++store::CurrentGame.BonusCount;
    store::AddHistoryCode('%', session::DoorSession.UserName);
  }
  player.Score = static_cast<int16_t>(player.Score + store::CurrentGame.PointsTally);
  CommitPremiums();
  if (store::CurrentGame.Bag.empty() && rackEmpty) {
    store::GameCompleted = true;
    FinishPlayedOutGame();
  }
}

}  // namespace

void MoveCursor(int& row, int& column, uint8_t key) {
  switch (key) {
    case 'H':
      if (row > 1) { --row; Out("\x1b[1A"); }
      break;
    case 'P':
      if (row < store::BoardSize) { ++row; Out("\x1b[1B"); }
      break;
    case 'K':
      if (column > 1) { --column; Out("\x1b[3D"); }
      break;
    case 'M':
      if (column < store::BoardSize) { ++column; Out("\x1b[3C"); }
      break;
    default:
      break;
  }
}

bool TakeFromRack(store::GamePlayer& player, const std::string& letter, bool& blank) {
  blank = false;
  for (int s = 1; s <= store::RackSize; ++s) {
    if (player.Rack[s] == letter) {
      player.Rack[s].clear();
      return true;
    }
  }
  for (int s = 1; s <= store::RackSize; ++s) {
    if (player.Rack[s] == "?") {
      player.Rack[s].clear();
      blank = true;
      return true;
    }
  }
  return false;
}

void ReturnTile(int seat, int row, int column) {
  store::BoardSquare& square = store::CurrentGame.Board[row][column];
  if (square.Letter.empty() || square.PlacedBy != seat) return;
  store::GamePlayer& player = store::CurrentGame.Players[seat];
  for (int s = 1; s <= store::RackSize; ++s) {
    if (!player.Rack[s].empty()) continue;
    if (square.LetterFactor == 0) {
      player.Rack[s].assign(1, '?');
      square.LetterFactor = square.SquareLetterFactor;
    } else {
      player.Rack[s] = square.Letter;
    }
    square.Letter.clear();
    square.PlacedBy = 0;
    return;
  }
}

void CommitPremiums() {
  for (int r = 1; r <= store::BoardSize; ++r) {
    for (int c = 1; c <= store::BoardSize; ++c) {
      store::BoardSquare& square = store::CurrentGame.Board[r][c];
      if (square.Letter.empty()) continue;
      if (square.LetterFactor != 0) square.LetterFactor = 1;
      square.DoubleWord = false;
      square.TripleWord = false;
    }
  }
}

void EnterMove() {
  EditorState state;
  session::DoorSession.MinutesRemaining =
      session::MinutesLeft(session::DoorSession.SessionStart, session::DoorSession.MinutesAllowed);
  At(22, 1);
  ClearLine();
  OutLine("Move cursor to the proper position on the Board and enter your Letters.");
  Out("Press [Enter] when Finished");
  ClearLine();

  while (!WaitOver() && !state.Done) {
    // Nothing goes out when the cursor is already on the square.
    session::BeginScreenUpdate();
    PlaceCursor(state.Row, state.Column);
    session::EndScreenUpdate();
    uint8_t key = 0;
    do {
      key = session::KitUpCase(session::RawKey());
    } while (!EditorKey(key) && !WaitOver());
    if (!EditorKey(key) || WaitOver()) break;

    if (key == EnterKey) {
      Commit(state);
      continue;
    }
    if (key == ExtendedKey || key == EscapeKey || key == '2' || key == '4' || key == '6' ||
        key == '8') {
      // Only the scan codes and the digits move; a typed letter H, P, K or M is a tile.
      if (key == ExtendedKey) key = session::RawKey();
      if (key == EscapeKey) key = session::SequenceScanCode();
      if (key == '8') key = 'H';
      if (key == '2') key = 'P';
      if (key == '4') key = 'K';
      if (key == '6') key = 'M';
      if (key == 'S') TakeBack(state);
      else MoveCursor(state.Row, state.Column, key);
      continue;
    }
    if (key == TakeBackKey || key == '-') {
      TakeBack(state);
      continue;
    }
    if (key >= 'A' && key <= 'Z') {
      if (!PutLetter(state, key)) return;
    }
  }
  // Only a play that was committed and checked is credited: tiles left on the board by a
  // lost line or the end of the caller's time were never validated, and crediting them could
  // even end and save the game.
  if (state.Validated && !PlayRejected && TurnTaken) CloseAcceptedPlay();
  Out(session::ColourReset);
}

}  // namespace play
