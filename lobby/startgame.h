// Starting a game: the start rule on the players' votes, and the start itself, which draws a
// tile per player for the order of play, deals the racks and saves the game and the index.
#pragma once

namespace lobby {

// The start rule for game 1..9 on the loaded game's PlayerCount and the index record's votes.
bool VotesAllowStart(int game);
// Starts game 1..9, whose state must be loaded in memory.
void StartGame(int game);
void DecidePlayOrder(int game);

}  // namespace lobby
