// The game screen: the caller picks a game, sees the board, the players and the rack, and plays
// a word, passes, discards, reads the history or the help, concedes, undoes or leaves. A move
// is built in memory during one visit and saved only when the caller leaves with Q (EndTurn).
#pragma once

namespace play {

// The visit's own state, set here alone from what the turn's changes answered
// (turnchanges.h). The caller made a move in this visit (an accepted play, a pass or a
// discard) that is not yet ended with Q: cleared on entry, by U and when a play is rejected.
extern bool TurnTaken;
// The last play the caller committed was refused (by its change or the editor's line check).
// Cleared on entry and by U.
extern bool PlayRejected;

// The game screen's state as at the start of a call: no move made, none refused, no visit lost.
void ResetTurnState();

// The main menu's P command.
void PlayYourHand();

// The P command's play once the checks of the game screen let it begin: the move editor, and
// the turn flags set from what the play's change answered.
void EnterPlay();

// Ends the turn of the caller (EndTurnChange: dated, the rack refilled, the turn passed on)
// and saves the game, unless the game on disk is no longer the one loaded at P (the caller is
// told; nothing saved).
void EndTurn();
// The end of a game whose bag and rack a play emptied (EndTurnChange: the turn dated, final
// scores), its save and the winner's line, under the same condition as EndTurn. That save is
// the game's last: the game screen then refuses every move, and Q leaves it without saving.
void FinishPlayedOutGame();

}  // namespace play
