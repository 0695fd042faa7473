// "League.Dat", what a board of a league remembers between its runs: for each of the nine games
// the host's sequence number and the hashes of the last confirmed state and of the state its
// own files hold, the changes sent to the host and not yet settled, its own count of packets
// sent, what it took from each member (the replay window, the last packet's date, and on the
// host the last of the member's changes dealt with) and the packets of the spool folder still
// to hand to the mailer. Also a game's state: the bytes every board stores alike for it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/packet.h"

namespace league {

inline constexpr const char* LeagueStateFileName = "League.Dat";
// The folder of the door directory where packets wait until the mailer has them.
inline constexpr const char* SpoolFolderName = "League";
// A game's state inflates to no more than this: anything longer is no state of the door's.
inline constexpr std::size_t MaxStateBytes = 16384;

struct GameStateRecord {
  uint32_t Seq = 0;        // the host's count of confirmed states of the game
  std::string Confirmed;   // hash of the last confirmed state ("" = the empty game's)
  std::string Head;        // hash of the state the files hold now ("" = the empty game's)
};

// A change sent to the host; What is a word for the command (join, vote, turn, ...).
struct PendingRecord {
  uint32_t Serial = 0;
  int Game = 0;
  std::string Base;
  std::string New;
  std::string Who;
  std::string What;
  std::string Date;  // "YYYY-MM-DD HH:MM"
};

struct MemberStateRecord {
  std::string Address;       // as AddressText writes it
  ReplayWindowRecord Window;
  std::string LastDate;      // of the last packet taken from it
  uint32_t Applied = 0;      // on the host: the member's last change dealt with
};

// A packet of the spool folder not yet handed to the mailer, and whom it is for.
struct SpoolRecord {
  std::string Name;
  std::string To;
};

struct LeagueStateRecord {
  uint32_t Serial = 0;  // of the last packet this board wrote
  GameStateRecord Games[10];  // 1..9
  std::vector<PendingRecord> Pending;
  std::vector<MemberStateRecord> Members;
  std::vector<SpoolRecord> Spool;
};

// The file as it is now (reads see a group's gathered contents); a missing file is an empty
// record, a line that does not read as an entry is dropped.
LeagueStateRecord ReadLeagueState();
// Replaces the file (gathered with the other changes under the lock).
void SaveLeagueState(const LeagueStateRecord& record);
std::string LeagueStateText(const LeagueStateRecord& record);
LeagueStateRecord ParseLeagueState(const std::string& text);

MemberStateRecord& MemberState(LeagueStateRecord& record, const std::string& address);

// ---- A game's state ----------------------------------------------------------------------
// Its index record (226 bytes), one byte 1 or 0 for whether its game file exists, the file's
// bytes, and its 2-byte entry of "Removed.Dat", as the files hold them now. A missing index
// record or removed-points file reads as the empty game's.
std::string GameStateBytes(int game);
std::string EmptyGameStateBytes(int game);
// The hash League.Dat keeps: "" for the empty game's state, so that a board new to the league
// and one whose games were never played agree.
std::string StateHash(int game, const std::string& state);
// Whether bytes are a state of this game the door can hold: a whole index record of the game,
// and a game file that the door's own checks take (or none where the index tells of no game).
bool GameStateValid(int game, const std::string& state);
// Writes the state into the game's files (gathered under the lock like any change).
void PutGameState(int game, const std::string& state);

}  // namespace league
