// Starting the game held in memory (its rule, draw and deal are StartChange's): the save of the
// game and the index, and the screens that tell of it (shown once the files are saved, so that
// no lock is held while the caller reads them).
#include "lobby/startgame.h"

#include <array>

#include "lobby/dialogue.h"
#include "lobby/gamechanges.h"
#include "session/console.h"
#include "session/session.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace lobby {

namespace {

// The tile each seat drew for the order of play, shown once the game is saved.
std::array<std::string, store::MaxPlayers + 1> PickedTiles;

}  // namespace

bool VotesAllowStart(int game) { return VotesAllowStart(store::HeldGame(game)); }

bool BeginGame(int game) {
  const StartChangeRecord start = StartChange(store::HeldGame(game));
  if (start.Change.Refused()) return false;
  store::HoldGame(start.Change.Game);
  KeepPickedTiles(start);
  store::SaveGame(game);
  session::DoorSession.GamesChanged = true;
  return true;
}

void KeepPickedTiles(const StartChangeRecord& start) { PickedTiles = start.PickedTiles; }

void ShowGameStart() {
  At(22, 1);
  ClearLine();
  OutLine("The Game is now ready to begin!");
  ClearLine();
  Pause();
  ShowPlayOrder();
}

void DrawPlayOrder(int game) {
  store::LoadedGame drawn = store::HeldGame(game);
  DrawPlayOrder(drawn, PickedTiles);
  store::HoldGame(drawn);
  store::SaveGame(game);
}

void ShowPlayOrder() {
  Clear();
  OutLine("The First Tile has been picked to determine the order of play.");
  OutLine("The game will proceed in the following order:");
  OutLine(" ");
  for (int i = 1; i <= store::MaxPlayers; ++i) {
    if (i > 2 && store::CurrentGame.Players[i].Name.empty()) continue;
    // Colour goes only to a caller whose terminal shows it; a plain one would print the codes.
    if (i == 1) Colour(Green);
    Out("Player " + std::to_string(i) + " - ");
    Out(store::CurrentGame.Players[i].Name);
    At(i + 3, 40);
    Colour(Yellow);
    Out("You picked  -  ");
    Colour(Green);
    OutLine(PickedTiles[i]);
  }
  OutLine(" ");
  Pause();
  Out(session::ColourReset);
}

}  // namespace lobby
