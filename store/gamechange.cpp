// The game a change works on, taken from and put back into the game held in memory.
#include "store/gamechange.h"

#include "store/gameindex.h"

namespace store {

GameChange RefusedChange(const LoadedGame& game, const std::string& why) {
  return GameChange{game, why};
}

LoadedGame HeldGame(int game) {
  LoadedGame loaded;
  loaded.Number = game;
  if (game >= 1 && game <= GameCount) loaded.Index = GameIndex[game];
  loaded.Index.Completed = GameCompleted;
  loaded.File = CurrentGame;
  return loaded;
}

void HoldGame(const LoadedGame& game) {
  if (game.Number >= 1 && game.Number <= GameCount) GameIndex[game.Number] = game.Index;
  CurrentGame = game.File;
  GameCompleted = game.Index.Completed;
}

}  // namespace store
