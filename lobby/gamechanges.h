// The lobby's changes of a game, one function each: a join (J), a vote and the start it allows,
// a concession (C), the sysop's removal of a player (R), kill (K) and final score (F), and the
// nightly event's pass of a turn and removal of a player who keeps missing turns. Each takes
// the game as loaded and who asks for what, checks the change against the game's rules and
// returns the game it leaves or the text of its refusal. None of them shows anything, waits
// for a key, reads or writes a file or takes the lock: the dialogues ask, lock and load, call
// the change, hold and save what it returns and then tell the caller; the nightly event calls
// the same functions with nobody on the line.
#pragma once
#include <array>
#include <string>

#include "store/gamechange.h"

namespace lobby {

inline constexpr const char* MaximumGamesText =
    "You are already involved in the Maximum Number of games per player!";

// The start of a game, by a vote or on its own: what the change left, and the draw for the
// order of play that the start screen shows.
struct StartChangeRecord {
  store::GameChange Change;
  bool VoteChanged = false;  // the voter's recorded vote is another one now
  bool Started = false;      // the game started: the order drawn, the racks dealt
  std::array<std::string, store::MaxPlayers + 1> PickedTiles;  // seats 1..4, in the new order
};

// A way out of a game: what the change left and what else it leaves on disk.
struct LeaveChangeRecord {
  store::GameChange Change;
  int LeaverPoints = 0;   // the leaver's score, added to the game's sum in "Removed.Dat"
  bool Finished = false;  // the game is over, its racks settled; a player left alone won it
  int WinnerSeat = 0;     // that winner's seat (1), whose line goes to "Winners.Blt"; 0: none
  bool Released = false;  // a game that never started and has nobody left: its file goes
};

// J: a seat for name in a game that has not started, with a vote to wait. gamesSeatedIn is
// the number of games the index seats the name in now, held against the board's limit
// (MaxGamesPerPlayer of the configuration).
store::GameChange JoinChange(const store::LoadedGame& game, const std::string& name,
                             int gamesSeatedIn);

// The start rule on the game's PlayerCount and its index record's votes.
bool VotesAllowStart(const store::LoadedGame& game);
// The start itself: Started set, a tile drawn by each player for the order of play (the bag
// stays whole), the players put in order and their racks dealt. Refused with fewer than two.
StartChangeRecord StartChange(const store::LoadedGame& game);
// The draw and the deal of StartChange, without its check and its Started: picked gets the
// tile each seat drew, in the order of play it decided.
void DrawPlayOrder(store::LoadedGame& game, std::array<std::string, store::MaxPlayers + 1>& picked);
// The vote of the seated voter on a game that has not started, and the start the votes then
// allow (a full game starts whatever the vote).
StartChangeRecord VoteChange(const store::LoadedGame& game, const std::string& name, bool vote);

// C: name gives up the seat. The leaver's points are kept for "Removed.Dat", the turn moves
// on, the seat comes out of the game file and the index, the history tells of it and the
// play number moves on; a started game left with one player is finished then and there, and
// a game that never started and has nobody left is no game any more.
LeaveChangeRecord ConcedeChange(const store::LoadedGame& game, const std::string& name);
// R: the sysop takes name out of the game; a game that never started and has nobody left is
// no game any more.
LeaveChangeRecord RemoveChange(const store::LoadedGame& game, const std::string& name);
// The nightly event takes out name, who kept missing turns; a started game left with one
// player is finished.
LeaveChangeRecord MissedTurnsChange(const store::LoadedGame& game, const std::string& name);

// What follows a way out (of C and of the nightly event's removal): when at most one player is
// left in a started game it is finished (final scores with nobody out), but never a game that
// was completed already, whose scores were settled and whose winner is recorded. A game that
// never started is not finished: left with a player it waits for others, left with nobody its
// slot is freed.
void FinishLeftGame(LeaveChangeRecord& leave);

// K (and the nightly event's clearing of a game that ended long ago): the slot emptied.
// gameFound: the game has a file, or is listed in the index with its file gone (damaged).
store::GameChange KillChange(const store::LoadedGame& game, bool gameFound);

// F: the racks settled against the scores with nobody out, and the game completed.
store::GameChange FinalScoreChange(const store::LoadedGame& game);

// A turn passed for name, whose turn it is, and ended at once: the pass in the history, the
// turn dated (date as session::DateTimeText gives it), the turn's marks off the board, the
// rack filled, the turn to the next player and the play number moved on.
store::GameChange PassChange(const store::LoadedGame& game, const std::string& name,
                             const std::string& date);

// The turn of the player in seat dated (cut to the index's 20 characters) and the pass mark
// off: how every turn ends, the one that ends the game too.
void DateTurn(store::LoadedGame& game, int seat, const std::string& date);
// The end of a turn of name in seat, which the nightly event's pass and the game screen's end
// of a turn share: the turn dated (DateTurn), the turn's marks off the board, the rack filled, the turn to the next player and the play number
// moved on.
void CloseTurn(store::LoadedGame& game, int seat, const std::string& name, const std::string& date);

}  // namespace lobby
