// Which league, if any, this door directory plays in, and what that makes of its callers'
// names: the part of the league that the lobby's screens ask about, kept apart from the
// replication so that the lobby needs nothing of the packets.
#pragma once
#include <string>

#include "league/leaguefile.h"

namespace league {

// Plays in this league from now on (the replication's UseLeague sets it), or on its own again.
void SetCurrentLeague(const LeagueFileRecord& league);
void ClearCurrentLeague();
bool InLeague();
bool IsLeagueHost();
const LeagueFileRecord& CurrentLeague();

// A caller's stored name in a league: "Name@BOARD", the name cut so that the whole fits the
// 25 characters of the files (a long name loses its last letters, never its board).
std::string LeagueCallerName(const std::string& name);
// Whether a stored name is of a caller of this board (on its own every name is).
bool OfThisBoard(const std::string& storedName);
// A name the sysop typed (capitalised as the door does) as it is stored: one without a board is
// of this board's callers, a board named after "@" is in capitals as the league file has it.
std::string TypedPlayerName(const std::string& typed);

// Whether a change of this board to the game still waits for the host's confirmation.
bool ChangeWaiting(int game);

}  // namespace league
