// The read-only lobby screens: the caller's own games and the games still open (Y, and once at
// the start of a call), the list of all nine games (L) and the status of one game (S). The Y
// screen is where the game index is read from disk and where the caller's games are counted.
#pragma once
#include <cstdint>
#include <string>

namespace lobby {

// Games whose seats hold the caller's name (completed ones too), as counted by the last Y
// screen and raised by one for each join since; the join limit is tested against it.
extern uint8_t MyGameCount;
// The listings' state as at the start of a call: no games counted.
void ResetListings();

void ShowYourStatus();
void ListMyGames(const std::string& name);  // recounts MyGameCount from the index in memory
void ListOpenGames();
void ListGames();
void ShowGameStatus();

}  // namespace lobby
