// Leaving games: a caller's concession, the sysop's removal of a player and kill of a game,
// and the removed-points file "Removed.Dat" (one record of nine 16-bit sums, 18 bytes) that
// keeps the points of the players who left each game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace lobby {

inline constexpr const char* RemovedFileName = "Removed.Dat";
inline constexpr std::size_t RemovedRecordSize = 18;

// The game-number prompt of C, F and K: '1'..'9', or 'Q' for quit or a wait that gave up.
char AskGameNumber();
// The concession dialogue for game digit '1'..'9'; true when the caller was removed. A game
// left with one player is finished in the same change (FinishConcededGame).
bool Concede(char gameDigit);
void RemovePlayer();
void KillGame(int game);

// Every way out of a game (a concession, the sysop's R, the nightly event's removal) for
// game SelectedGame, under the lock: the game is loaded afresh, the leaver's points go to
// "Removed.Dat", the turn moves on and the seat comes out of the game file and the index.
// Nothing is saved yet.
void VacateSeat(const std::string& name);

void AddRemovedScore(int game, const std::string& name);
void ClearRemovedScore(int game);

bool DeleteGameFile(int game);
// A game that never started and that nobody is seated in any more (the loaded game and its
// index record) is no game: its file goes and its index record is cleared, so that the slot
// is empty again. Anything else is left as it is.
void ReleaseEmptyGame(int game);
void RemoveGamePlayer(const std::string& name);
void RemoveIndexPlayer(int game, const std::string& name);

}  // namespace lobby
