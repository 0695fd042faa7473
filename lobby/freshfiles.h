// Several doors (one per node, and the sysop at the console) work on one door directory at
// once, so every command decides on what is on disk now: it takes the door's lock, reads the
// index (and the game it changes) afresh, applies its change, commits it, and lets the lock
// go. The lock is never kept while the door waits for the caller. Used by the lobby and the
// game screen.
#pragma once
#include <string>

namespace lobby {

// A listing or a view: the index, and the game's file when game is 1..9, read afresh under the
// shared lock, which is let go again before anything is shown. False (after one line to the
// caller) when the files stayed busy, the index in memory then as it was, or when the game is
// damaged (GameFileLoadable), its file then not read. With remember, the game read is the one
// of the caller's game screen (RememberLoadedGame).
bool ReadFreshFiles(int game = 0, bool remember = false);

// A change: the exclusive lock, the index read afresh and, when game is 1..9, the game's file.
// When the caller is on that game's screen, the game on disk must still be the one loaded
// there, and the game must not be damaged. True with the lock held until EndChange; false
// (after one line to the caller) with nothing locked and nothing changed. The command ends
// with store::CommitDoorFiles and then EndChange, whether it changed the game or refused: the
// read itself may have made a fresh index.
bool LockForChange(int game = 0);

// The save of the game loaded at P and changed in memory since: the exclusive lock, the check
// that its file and index record on disk are still the ones loaded, and every other game's
// record read afresh (this game's record stays as the turn changed it). True with the lock
// held; false as LockForChange. With savedLater the caller, told that the files are busy, is
// told too that the turn will be saved in a moment (the save is tried again after the key).
bool LockLoadedGame(bool savedLater = false);

// Lets the lock go. Only what store::CommitDoorFiles landed before it is saved.
void EndChange();

// The game on the caller's game screen: its file and index record as they are on disk now
// (called under the lock, right after the game was loaded or saved). Forgotten when the caller
// leaves the game screen.
void RememberLoadedGame(int game);
void ForgetLoadedGame();
// As at the start of a call: no game remembered, none known to be damaged.
void ResetFreshFiles();
// True once a check found the remembered game changed on another line: the visit is over.
bool LoadedGameLost();

// A damaged game (listed in the index, its file gone) as the caller is told of it, wherever it
// shows: "Game #3 cannot be opened; the sysop has been told." The sysop is told in
// "Errors.Dat" whenever a read finds it, but only once for as long as it stays damaged: a line
// is added only when the log's last line about the game is not that report already.
std::string DamagedGameText(int game);
// True when the last ReadFreshFiles found game 1..9 damaged (the listings show it so).
bool GameDamaged(int game);
// The sysop's K cleared a damaged game: said in the log, so that a later damage of the same
// slot is reported anew.
void NoteDamagedGameCleared(int game);

}  // namespace lobby
