// A game as a change of it finds it and leaves it, and what the change came to. Every change
// of a game (a join, a vote, a turn, a concession, the sysop's R, K and F, the nightly event's
// pass) is one function that takes a LoadedGame and the change, checks the change and returns
// a GameChange: the new game, or the reason it was refused, with no key wait and no output.
// The dialogues ask, call it, save what it returns and show its answer; the nightly event and
// the tests call the same functions with nobody on the line.
#pragma once
#include <string>

#include "store/gamefile.h"
#include "store/indexrecord.h"

namespace store {

struct LoadedGame {
  int Number = 0;          // 1..9
  GameIndexRecord Index;   // its record of the game index
  GameFileRecord File;     // its game file; Index.Completed stands for GameCompleted
};

struct GameChange {
  LoadedGame Game;      // the game the change leaves (as it was, when refused)
  std::string Refusal;  // empty when the change was made, else the text a caller is shown
  bool Refused() const { return !Refusal.empty(); }
};

// The refusal of a change: the game as it was, and why.
GameChange RefusedChange(const LoadedGame& game, const std::string& why);

// Game n as the door holds it now: GameIndex[n], CurrentGame and GameCompleted.
LoadedGame HeldGame(int game);
// Puts a changed game back where the door holds it (GameIndex, CurrentGame, GameCompleted),
// ready for SaveGame.
void HoldGame(const LoadedGame& game);

}  // namespace store
