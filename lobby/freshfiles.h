// Several doors (one per node, and the sysop at the console) work on one door directory at
// once, so every command decides on what is on disk now: it takes the door's lock, reads the
// index (and the game it changes) afresh, applies its change, saves, and lets the lock go. The
// lock is never kept while the door waits for the caller. Used by the lobby and the game screen.
#pragma once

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
// (after one line to the caller) with nothing locked and nothing changed.
bool LockForChange(int game = 0);

// The save of the game loaded at P and changed in memory since: the exclusive lock, the check
// that its file and index record on disk are still the ones loaded, and every other game's
// record read afresh (this game's record stays as the turn changed it). True with the lock
// held; false as LockForChange. With savedLater the caller, told that the files are busy, is
// told too that the turn will be saved in a moment (the save is tried again after the key).
bool LockLoadedGame(bool savedLater = false);

// Saves what the change gathered and lets the lock go.
void EndChange();

// The game on the caller's game screen: its file and index record as they are on disk now
// (called under the lock, right after the game was loaded or saved). Forgotten when the caller
// leaves the game screen.
void RememberLoadedGame(int game);
void ForgetLoadedGame();
// True once a check found the remembered game changed on another line: the visit is over.
bool LoadedGameLost();

}  // namespace lobby
