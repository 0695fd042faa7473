// The end of a game and what it leaves behind: the racks settled against the scores, the
// winner appended to the high-scorers file "Winners.Blt" (shown by W), the sysop's F command,
// and the exit bulletin (a colour and a plain file) written when games changed during a call.
#pragma once
#include <string>

#include "store/gamefile.h"

namespace lobby {

inline constexpr const char* WinnersFileName = "Winners.Blt";

inline constexpr int NobodyOut = 0;

// Settles the loaded game's racks and marks it completed. outSeat is the seat of the player
// who went out (a play that emptied the bag and the mover's rack): that player gains what
// the others still hold. With NobodyOut (a concession, the sysop's F) each only loses the
// rack's value; a player who holds nothing but blanks is not thereby out.
void ApplyFinalScores(int outSeat);
// The same settling of a game file's racks, which marks nothing.
void ApplyFinalScores(store::GameFileRecord& game, int outSeat);
// Appends the loaded game's winner to "Winners.Blt"; a game with nobody seated has no
// winner and writes nothing.
void RecordHighScorer();
// The winner's seat in the loaded game: the highest score, the earlier seat on a tie.
int WinningSeat();
int WinningSeat(const store::GameFileRecord& game);
// Who won the loaded game, as the end of game 1..9 is told: "Ann Lee won with 45 points.".
// Empty for a game that never started (or has nobody seated): it has no winner.
std::string WinnerText(int game);
// On a league's member a winner is written from the host's confirmed result, never from the
// member's own play (whose change the host may yet refuse).
extern bool WinnersFromHostOnly;
void SysopFinalScore();
void ShowWinners();
void WriteDoorBulletin();

}  // namespace lobby
