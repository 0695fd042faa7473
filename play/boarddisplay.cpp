// The game screen's picture and its live content: the board file first, then every tile, the
// players and scores, the bag count and the rack, each written at its fixed place.
#include "play/boarddisplay.h"

#include <string>

#include "bbs/textdisplay.h"
#include "lobby/freshfiles.h"
#include "play/history.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace play {

namespace {

// Black on white: a tile, on the board or in the rack.
constexpr const char* TileColour = session::BlackOnWhite;

using session::At;
using session::Out;
using session::WaitOver;

std::string ScoreText(int16_t score) {
  if (score <= 0) return "";
  return std::to_string(score).substr(0, 3);
}

}  // namespace

void ShowBoardScreen() {
  Out(session::ColourReset);
  session::Clear();
  session::SendFile(session::DoorSession.ComPort, session::DoorSession.LocalEcho,
                    session::DoorSession.AnsiGraphics ? "gamebrd.ans" : "gamebrd.asc");
  session::ShowStatusLine();
}

void DrawGameState(int game, int seat) {
  DrawBoardTiles();
  DrawScores(game);
  DrawRack(seat);
  DrawBagCount();
}

void DrawBoardTiles() {
  Out(TileColour);
  for (int r = 1; r <= store::BoardSize; ++r) {
    for (int c = 1; c <= store::BoardSize; ++c) {
      const store::BoardSquare& square = store::CurrentGame.Board[r][c];
      if (square.Letter.empty()) continue;
      PlaceCursor(r, c);
      std::string cell = square.Letter.substr(0, 1);
      cell += square.LetterFactor == 0 ? static_cast<char>(BlankMarker) : ' ';
      Out(cell);
    }
  }
  Out(session::ColourReset);
}

void DrawScores(int game) {
  const store::GameIndexRecord& record = store::GameIndex[game];
  At(9, 65);
  Out(std::to_string(game));
  for (int i = 1; i <= store::MaxPlayers; ++i) {
    At(4 + i, 51);
    Out(record.PlayerNames[i]);
    At(4 + i, 72);
    Out(ScoreText(store::CurrentGame.Players[i].Score));
  }
  At(11, 51);
  Out(record.CurrentPlayer);
}

void DrawRack(int seat) {
  const store::GamePlayer& player = store::CurrentGame.Players[seat];
  Out(TileColour);
  for (int s = 1; s <= store::RackSize; ++s) {
    const int column = 3 * s + 49;
    const std::string& tile = player.Rack[s];
    if (!tile.empty()) {
      At(16, column);
      Out(tile + " ");
      At(17, column);
      std::string value = store::LetterValue(tile);
      Out(value.size() < 2 ? " " + value : value);
    } else {
      // An empty slot is painted in the screen's own colour, not as a white tile.
      Out(session::ColourReset);
      At(16, column);
      Out("  ");
      At(17, column);
      Out("  ");
      Out(TileColour);
    }
  }
  Out(session::ColourReset);
}

void DrawBagCount() {
  At(13, 71);
  Out(std::to_string(store::CurrentGame.Bag.size()));
}

void PlaceCursor(int row, int column) { At(row + 2, 3 * column - 1); }

void ViewGame() {
  uint8_t key = session::AskForKey(22, "Enter Game # to View (Q to Abort): ", "123456789Q", true);
  if (!(key >= '1' && key <= '9')) return;

  store::SelectedGame = static_cast<int16_t>(key - '0');
  if (!lobby::ReadFreshFiles(store::SelectedGame)) return;
  // The first picture is drawn whole; back from the history only what differs goes out.
  for (bool backFromHistory = false;;) {
    if (backFromHistory) session::BeginScreenUpdate();
    ShowBoardScreen();
    DrawBoardTiles();
    DrawScores(store::SelectedGame);
    DrawBagCount();
    if (backFromHistory) session::EndScreenUpdate();
    key = session::AskForKey(22, "Your Command? [L/Q]: ", "LQ");
    if (key != 'L' || WaitOver()) return;
    ShowHistory();
    backFromHistory = true;
  }
}

void ShowHelp() {
  session::Clear();
  bbs::ShowTextFilePaged(session::DoorSession.ComPort, session::DoorSession.LocalEcho,
                         "lexicade.hlp");
}

}  // namespace play
