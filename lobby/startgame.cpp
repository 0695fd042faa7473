// Starting a game: the vote rule, the draw of a tile per player for the order of play, the
// deal of the racks and the save of the game and the index, and the screens that tell of it
// (shown once the files are saved, so that no lock is held while the caller reads them).
#include "lobby/startgame.h"

#include "lobby/dialogue.h"
#include "session/console.h"
#include "session/session.h"
#include "session/textutil.h"
#include "platform/dos.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace lobby {

namespace {

// The tile each seat drew for the order of play, shown once the game is saved.
std::string PickedTiles[store::MaxPlayers + 1];

}  // namespace

bool VotesAllowStart(int game) {
  const bool* v = store::GameIndex[game].VoteStart;
  switch (store::CurrentGame.PlayerCount) {
    case 2: return v[1] && v[2];
    case 3: return (v[1] ? 1 : 0) + (v[2] ? 1 : 0) + (v[3] ? 1 : 0) >= 2;
    case 4: return true;  // a full game always starts
    default: return false;
  }
}

bool BeginGame(int game) {
  if (store::CurrentGame.PlayerCount < 2) return false;
  store::GameIndex[game].Started = true;
  DrawPlayOrder(game);
  session::DoorSession.GamesChanged = true;
  return true;
}

void ShowGameStart() {
  At(22, 1);
  ClearLine();
  OutLine("The Game is now ready to begin!");
  ClearLine();
  Pause();
  ShowPlayOrder();
}

void DrawPlayOrder(int game) {
  const int n = store::CurrentGame.PlayerCount;
  // Each player draws from the full bag and the tile stays in it, so two players can draw
  // the same letter; the drawn tile is held in the first rack slot until the deal.
  for (int i = 1; i <= n; ++i) {
    const int k = platform::Random(static_cast<int>(store::CurrentGame.Bag.size()));
    store::CurrentGame.Players[i].Rack[1] = store::CurrentGame.Bag.substr(static_cast<std::size_t>(k), 1);
  }
  // Lowest tile first, the blank "?" lowest of all. This exact exchange sort decides where
  // players with equal tiles end up.
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      if (store::CurrentGame.Players[i].Rack[1] > store::CurrentGame.Players[j].Rack[1]) {
        session::SwapText(store::CurrentGame.Players[i].Name, store::CurrentGame.Players[j].Name);
        session::SwapText(store::CurrentGame.Players[i].Rack[1], store::CurrentGame.Players[j].Rack[1]);
      }
    }
  }
  for (int i = 1; i <= store::MaxPlayers; ++i) {
    PickedTiles[i] = store::CurrentGame.Players[i].Rack[1];
    store::CurrentGame.Players[i].Rack[1].clear();
  }

  store::GameIndexRecord& record = store::GameIndex[game];
  record.CurrentPlayer = store::CurrentGame.Players[1].Name;
  for (int i = 1; i <= n; ++i) {
    record.PlayerNames[i] = store::CurrentGame.Players[i].Name;
    store::DrawTiles(store::CurrentGame.Players[i]);
  }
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
