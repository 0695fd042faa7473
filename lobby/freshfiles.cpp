// The lock-and-read-afresh step of every command, and the check that the game on the caller's
// game screen is still the one loaded there.
#include "lobby/freshfiles.h"

#include <string>

#include "lobby/dialogue.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "session/session.h"
#include "store/commit.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace lobby {

namespace {

constexpr const char* BusyText = "The game files are busy, please try again.";
// A finished turn is not given up for busy files: it is saved once the caller has read this.
constexpr const char* BusySavingText = "The game files are busy; your turn will be saved in a moment.";
// Two rows: the caller learns who may have changed the game, and what became of the turn.
constexpr const char* ChangedText =
    "This game was changed meanwhile, by another player or the sysop:\n"
    "your turn was not saved.";
// The part of the lock's wait that passes without a word: most waits end within it.
constexpr unsigned QuietWaitMilliseconds = 1000;

// What was on disk for the game on the caller's game screen when it was loaded (or last saved).
struct LoadedGame {
  int Game = 0;  // 0: none
  bool FileFound = false;
  std::string FileBytes;
  std::string RecordBytes;
};

LoadedGame Loaded;
bool Lost = false;
// The games the last fresh read found damaged.
bool Damaged[store::GameCount + 1] = {};

bool IsGameNumber(int game) { return game >= 1 && game <= store::GameCount; }

void Tell(const char* text) {
  At(22, 1);
  ClearLine();
  Colour(BoldRed);
  // The pause follows on the same row where both fit, else on the row below; a text of two
  // rows has it after the second.
  std::string line = text;
  if (const std::size_t end = line.find('\n'); end != std::string::npos) {
    OutLine(line.substr(0, end));
    ClearLine();
    line.erase(0, end + 1);
  }
  if (line.size() + 2 + std::string("Press Any Key...").size() < 80) {
    Out(line + "  ");
  } else {
    OutLine(line);
    ClearLine();
  }
  RefusalPause();
}

// The game's file and index record as they are on disk now.
LoadedGame OnDisk(int game) {
  LoadedGame now;
  now.Game = game;
  int rc = platform::ReadWholeFile(store::GameFileName(game), now.FileBytes);
  now.FileFound = rc == 0;
  if (rc != 0 && rc != platform::ErrFileNotFound) platform::RunError(rc);
  std::string index;
  rc = platform::ReadWholeFile(store::GameIndexFileName, index);
  if (rc != 0 && rc != platform::ErrFileNotFound) platform::RunError(rc);
  const std::size_t at = static_cast<std::size_t>(game - 1) * store::IndexRecordSize;
  if (index.size() > at) now.RecordBytes = index.substr(at, store::IndexRecordSize);
  return now;
}

bool SameAsLoaded() {
  const LoadedGame now = OnDisk(Loaded.Game);
  return now.FileFound == Loaded.FileFound && now.FileBytes == Loaded.FileBytes &&
         now.RecordBytes == Loaded.RecordBytes;
}

// The log's lines about a game begin so (see ReportToSysop).
std::string DamageSubject(int game) { return "Game #" + std::to_string(game) + " "; }

// The sysop learns of a damaged game from the error log, once for as long as it stays so.
void ReportDamagedGame(int game) {
  const std::string n = std::to_string(game);
  const std::string file = store::GameFileName(game);
  const std::string why = platform::FileExists(file)
                              ? file + " holds what no game can (K deletes it)."
                              : store::GameIndexFileName + std::string(" lists it, but ") + file +
                                    " is missing (K clears the slot).";
  session::ReportToSysop(DamageSubject(game), "Game #" + n + " cannot be opened: " + why);
}

// Under the lock, with the index just read: which games are damaged.
void NoteDamagedGames() {
  for (int g = 1; g <= store::GameCount; ++g) {
    Damaged[g] = !store::GameFileLoadable(g);
    if (Damaged[g]) ReportDamagedGame(g);
  }
}

// Under the lock, with the index just read: false (lock let go, caller told) when the game is
// damaged, listed in the index while its file is gone, or its file holding what no game can.
// Loaded, the one would be an empty game that a save writes over the index's players, the
// other a game played as it was made; only the sysop's K, which loads nothing, clears it.
bool GameCanBeOpened(int game) {
  if (store::GameFileLoadable(game)) return true;
  ReportDamagedGame(game);
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
  const std::string text = DamagedGameText(game);
  Tell(text.c_str());
  return false;
}

// The lock within the door's wait. A wait of more than a moment is said on the message row,
// so that the caller does not take the silence for a hang; the cursor goes back to the row's
// start, where the command's own message (longer than this) takes its place.
bool TakeLock(platform::DoorLock kind, const char* busyText = BusyText) {
  if (platform::LockDoorFilesWithin(kind, QuietWaitMilliseconds)) return true;
  At(22, 1);
  ClearLine();
  Out("Please wait...");
  At(22, 1);
  if (platform::LockDoorFilesWithin(kind, platform::DoorLockWaitMilliseconds - QuietWaitMilliseconds))
    return true;
  Tell(busyText);
  return false;
}

// Under the exclusive lock: false (lock let go, caller told) when the remembered game of this
// number changed on disk since it was loaded.
bool LoadedGameStands(int game) {
  if (Loaded.Game == 0 || Loaded.Game != game || SameAsLoaded()) return true;
  platform::UnlockDoorFiles();
  Lost = true;
  Loaded = LoadedGame{};
  Tell(ChangedText);
  return false;
}

}  // namespace

bool ReadFreshFiles(int game, bool remember) {
  // A door directory without an index gets one on the first read, which is a change.
  const bool creates = !platform::FileExists(store::GameIndexFileName);
  if (!TakeLock(creates ? platform::DoorLock::Exclusive : platform::DoorLock::Shared)) return false;
  store::LoadGameIndex();
  NoteDamagedGames();
  if (IsGameNumber(game)) {
    if (!GameCanBeOpened(game)) return false;
    store::NewGameState();
    store::LoadGame(game);
    if (remember) RememberLoadedGame(game);
  }
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
  return true;
}

bool LockForChange(int game) {
  if (!TakeLock(platform::DoorLock::Exclusive)) return false;
  if (IsGameNumber(game) && !LoadedGameStands(game)) return false;
  store::LoadGameIndex();
  if (IsGameNumber(game)) {
    if (!GameCanBeOpened(game)) return false;
    store::NewGameState();
    store::LoadGame(game);
  }
  return true;
}

bool LockLoadedGame(bool savedLater) {
  if (!TakeLock(platform::DoorLock::Exclusive, savedLater ? BusySavingText : BusyText)) return false;
  // Without a remembered game (nothing was loaded at P) there is nothing to hold the save
  // against, but the other games still come from disk.
  const int game = Loaded.Game != 0 ? Loaded.Game : store::SelectedGame;
  if (!IsGameNumber(game)) return true;
  if (!LoadedGameStands(game)) return false;
  const store::GameIndexRecord mine = store::GameIndex[game];
  store::LoadGameIndex();
  store::GameIndex[game] = mine;
  return true;
}

void EndChange() { platform::UnlockDoorFiles(); }

void RememberLoadedGame(int game) {
  Lost = false;
  Loaded = IsGameNumber(game) ? OnDisk(game) : LoadedGame{};
}

void ForgetLoadedGame() {
  Loaded = LoadedGame{};
  Lost = false;
}

void ResetFreshFiles() {
  ForgetLoadedGame();
  for (bool& damaged : Damaged) damaged = false;
}

bool LoadedGameLost() { return Lost; }

std::string DamagedGameText(int game) {
  return "Game #" + std::to_string(game) + " cannot be opened; the sysop has been told.";
}

bool GameDamaged(int game) { return IsGameNumber(game) && Damaged[game]; }

void NoteDamagedGameCleared(int game) {
  const std::string n = std::to_string(game);
  session::ReportToSysop(DamageSubject(game),
                         "Game #" + n + " was cleared with K: it could not be opened.");
}

}  // namespace lobby
