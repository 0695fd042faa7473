// A league door directory's games kept equal on every board: each change a board makes to a
// game goes, in the same group of file changes, into a packet of the spool folder (on a member
// a CHANGE to the host, on the host a RESULT with the game's next sequence number to every
// member), and the packets that arrive are taken in under the door lock. The host orders
// every change; a member's copy follows the host's results.
#pragma once
#include <string>
#include <vector>

#include "league/leaguefile.h"
#include "league/membership.h"

namespace league {

// Reads the league file at path when there is one and plays in its league from now on:
// 1 in a league, 0 on its own (no such file), -1 with problem when the file is wrong.
int OpenLeague(const std::string& path, std::string& problem);
// Plays in this league (the tests give one without a file).
void UseLeague(const LeagueFileRecord& league);
void LeaveLeague();

// The command a caller's change comes from, for the word the host is told (join, turn, ...).
void NoteCommand(char key);

// The hook the platform runs before a group is committed (see SetBeforeCommit).
void PacketsForChanges();

// One line per packet, "NAME: accepted ..." or "NAME: refused: REASON".
struct ImportRecord {
  std::vector<std::string> Lines;
  int Refused = 0;
  bool Busy = false;      // the door files stayed busy: the rest waits for the next run
  bool Changed = false;   // a game's files changed
};
// Takes every packet waiting in the inbound, oldest first, each under the door lock, then
// hands the spool's packets to the mailer and asks the host again for changes long waiting.
ImportRecord ImportPackets();
// Hands the spool's packets to the mailer (a node the mailer holds busy is tried next time).
void HandOverPackets(std::vector<std::string>& lines);

// What --league-status prints.
std::vector<std::string> LeagueStatusLines();

}  // namespace league
