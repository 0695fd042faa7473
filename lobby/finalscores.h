// The end of a game and what it leaves behind: the racks settled against the scores, the
// winner appended to the high-scorers file "Winners.Blt" (shown by W), the sysop's F command,
// and the exit bulletin (a colour and a plain file) written when games changed during a call.
#pragma once

namespace lobby {

inline constexpr const char* WinnersFileName = "Winners.Blt";

void ApplyFinalScores();  // settles the loaded game's racks and marks it completed
void RecordHighScorer();  // appends the loaded game's winner to "Winners.Blt"
void SysopFinalScore();
void ShowWinners();
void WriteDoorBulletin();

// What Concede does, under its lock, once the seat is given up: when at most one player is left,
// finish the game (final scores, the winner's line, the save), but never a game that was
// completed already, whose scores were settled and whose winner is recorded.
void FinishConcededGame(char gameDigit);

}  // namespace lobby
