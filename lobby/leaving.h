// Leaving games: a caller's concession, the sysop's removal of a player and kill of a game,
// and the removed-points file "Removed.Dat" (one record of nine 16-bit sums, 18 bytes) that
// keeps the points of the players who left each game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "lobby/gamechanges.h"
#include "store/removedfile.h"

namespace lobby {

using store::RemovedFileName;
using store::RemovedRecordSize;

// The game-number prompt of C, F and K: '1'..'9', or 'Q' for quit or a wait that gave up.
char AskGameNumber();
// The concession dialogue for game digit '1'..'9'; true when the caller was removed. A game
// left with one player is finished in the same change (ConcedeChange).
bool Concede(char gameDigit);
void RemovePlayer();
void KillGame(int game);

// What every way out of a game (a concession, the sysop's R, the nightly event's removal)
// leaves on disk, under the lock: the leaver's points added in "Removed.Dat", the game and
// the index saved, and then the file of a freed slot deleted or the winner's line added.
void SaveLeaving(const LeaveChangeRecord& leave);

// The points of name in the loaded game added to game's sum in "Removed.Dat".
void AddRemovedScore(int game, const std::string& name);
void AddRemovedPoints(int game, int points);
void ClearRemovedScore(int game);

bool DeleteGameFile(int game);
// The seat of name out of the loaded game's file, or of a game file: the players behind move
// up and the leaver's tiles go back to the bag.
void RemoveGamePlayer(const std::string& name);
void RemoveGamePlayer(store::GameFileRecord& game, const std::string& name);
// The seat of name out of game's index record, or of an index record, with the players behind
// moved up together with their dates and votes.
void RemoveIndexPlayer(int game, const std::string& name);
void RemoveIndexPlayer(store::GameIndexRecord& record, const std::string& name);

}  // namespace lobby
