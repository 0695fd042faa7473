// The move editor: a cursor over the board, tiles laid from the rack and taken back, the line
// the new tiles must keep, and on Enter the play's change with its refusal shown or its game
// held.
#include "play/moveeditor.h"

#include <string>

#include "play/boarddisplay.h"
#include "play/turn.h"
#include "play/turnchanges.h"
#include "play/validation.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamechange.h"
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
  MoveResult Result;  // Checked once Enter was pressed with tiles down, or a tile left the line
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

// Enter: the board as laid goes to the play's change, and its refusal is shown at once.
void Commit(EditorState& state) {
  if (state.TilesLeft < store::RackSize || state.PlacedOnce) {
    At(22, 1);
    Out("Verifying words.  Please Wait!");
    ClearLine();
    OutLine("");
    ClearLine();
    state.Result.Checked = true;
    state.Result.Play = PlayChange(store::HeldGame(store::SelectedGame), session::DoorSession.UserName);
    ShowPlayRefusal(state.Result.Play.Refusal);
  }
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
  if (!TileKeepsLine(store::CurrentGame, store::PlayerPosition, state.Row, state.Column)) {
    // Refused at once, as the play's change refuses tiles off one line.
    PlayOutcome& play = state.Result.Play;
    state.Result.Checked = true;
    play.Refusal = {PlayRefused::OffLine, ""};
    play.Change = {store::HeldGame(store::SelectedGame), PlayRefusalText(play.Refusal)};
    ShowPlayRefusal(play.Refusal);
    return false;
  }
  const std::string letter(1, static_cast<char>(key));
  session::BeginScreenUpdate();
  Out(TileColour);
  Out(letter + " ");
  if (!LayTile(store::CurrentGame, store::PlayerPosition, state.Row, state.Column, letter)) {
    // The square must look empty again, in the screen's colour rather than as a white tile.
    PlaceCursor(state.Row, state.Column);
    Out(session::ColourReset);
    Out("  ");
  } else {
    state.PlacedOnce = true;
    --state.TilesLeft;
  }
  DrawRack(store::PlayerPosition);
  PlaceCursor(state.Row, state.Column);
  session::EndScreenUpdate();
  return true;
}

// What an accepted play leaves is held in memory for the end of the turn; the play that ended
// the game is saved at once, being the game's last.
void HoldAcceptedPlay(const PlayOutcome& play) {
  store::HoldGame(play.Change.Game);
  if (play.PlayedOut) FinishPlayedOutGame();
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

MoveResult EnterMove() {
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
      if (!PutLetter(state, key)) return state.Result;
    }
  }
  // Only a play that was committed and checked is credited: tiles left on the board by a
  // lost line or the end of the caller's time were never validated, and crediting them could
  // even end and save the game.
  if (state.Result.Checked && !state.Result.Play.Change.Refused()) HoldAcceptedPlay(state.Result.Play);
  Out(session::ColourReset);
  return state.Result;
}

}  // namespace play
