// Starting the game held in memory: the start rule on the players' votes, and the start
// itself (StartChange), which draws a tile per player for the order of play, deals the racks
// and saves the game and the index; and the screens that tell of it.
#pragma once
#include "lobby/gamechanges.h"

namespace lobby {

// The start rule for game 1..9 on the loaded game's PlayerCount and the index record's votes.
bool VotesAllowStart(int game);
// The start itself, under the exclusive lock: the order drawn, the racks dealt, the game and
// the index saved. False (nothing done) with fewer than two players.
bool BeginGame(int game);
// The screens of the start that BeginGame made: "ready to begin" and the order of play.
void ShowGameStart();
void DrawPlayOrder(int game);  // the draw, the deal and the save
// The draw of a start made by a change (VoteChange), for the order screen that follows.
void KeepPickedTiles(const StartChangeRecord& start);
void ShowPlayOrder();          // the order screen of the last draw

}  // namespace lobby
