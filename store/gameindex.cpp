// The game index in memory and its file: loading (with a fresh file of nine empty games when
// none exists yet), whole-file saves, clearing a slot, and finding and advancing players.
#include "store/gameindex.h"

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "session/textutil.h"
#include "store/gamefile.h"

namespace store {

// Before the first load the table holds nine empty games numbered 1 to 9, so that the games
// a short index file does not cover still carry their numbers on screen and in later saves.
GameIndexRecord GameIndex[GameCount + 1] = {
    {},
    EmptyGameIndexRecord(1), EmptyGameIndexRecord(2), EmptyGameIndexRecord(3),
    EmptyGameIndexRecord(4), EmptyGameIndexRecord(5), EmptyGameIndexRecord(6),
    EmptyGameIndexRecord(7), EmptyGameIndexRecord(8), EmptyGameIndexRecord(9)};
int16_t SelectedGame = 0;
int16_t PlayerPosition = 0;

namespace {

constexpr std::size_t IndexFileSize = IndexRecordSize * GameCount;

void WriteIndexFile() {
  uint8_t bytes[IndexFileSize];
  for (int k = 1; k <= GameCount; ++k) EncodeIndexRecord(GameIndex[k], bytes + (k - 1) * IndexRecordSize);
  int rc = platform::SaveFileAtomic(GameIndexFileName, bytes, sizeof bytes);
  if (rc != 0) platform::RunError(rc);
}

bool IsGameNumber(int game) { return game >= 1 && game <= GameCount; }

// Every text of the index goes to callers' screens and into the bulletins; a file written
// before names were made safe, or planted, may hold control characters in them.
GameIndexRecord WithSafeTexts(GameIndexRecord record) {
  for (int p = 1; p <= MaxPlayers; ++p) {
    record.PlayerNames[p] = session::SafeText(record.PlayerNames[p]);
    record.LastPlayed[p] = session::SafeText(record.LastPlayed[p]);
  }
  record.GameNumber = session::SafeText(record.GameNumber);
  record.CurrentPlayer = session::SafeText(record.CurrentPlayer);
  return record;
}

}  // namespace

void LoadGameIndex() {
  std::string contents;
  int rc = platform::ReadRecordFile(GameIndexFileName, contents, IndexFileSize);
  // Only a file that is not there yet is replaced by empty games: one that exists but cannot
  // be read still holds the sysop's games and must not be overwritten.
  if (rc == platform::ErrFileNotFound) {
    CreateGameIndex();
    rc = platform::ReadRecordFile(GameIndexFileName, contents, IndexFileSize);
  }
  if (rc != 0) platform::RunError(rc);
  // Whole records only: a short file fills the leading games, records past the ninth and a
  // trailing partial record are ignored. The games it does not cover are empty, whatever this
  // door held for them before: every read stands for the file as it is now.
  std::size_t records = contents.size() / IndexRecordSize;
  const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
  for (std::size_t k = 1; k <= static_cast<std::size_t>(GameCount); ++k) {
    GameIndex[k] = k <= records ? WithSafeTexts(DecodeIndexRecord(bytes + (k - 1) * IndexRecordSize))
                                : EmptyGameIndexRecord(static_cast<int>(k));
  }
}

void CreateGameIndex() {
  for (int k = 1; k <= GameCount; ++k) GameIndex[k] = EmptyGameIndexRecord(k);
  WriteIndexFile();
}

void SaveGameIndex() { WriteIndexFile(); }

void ClearGameIndexRecord(int game) {
  if (!IsGameNumber(game)) return;
  GameIndex[game] = EmptyGameIndexRecord(game);
  SaveGameIndex();
}

void ResetGameIndex() {
  for (int k = 1; k <= GameCount; ++k) GameIndex[k] = EmptyGameIndexRecord(k);
  SelectedGame = 0;
  PlayerPosition = 0;
}

bool IsEmptySlot(int game) { return IsGameNumber(game) && IsEmptySlot(GameIndex[game]); }

bool IsEmptySlot(const GameIndexRecord& record) {
  if (record.Started || record.Completed) return false;
  for (int p = 1; p <= MaxPlayers; ++p) {
    if (!record.PlayerNames[p].empty()) return false;
  }
  return true;
}

int SeatOf(const GameIndexRecord& record, const std::string& name) {
  for (int p = 1; p <= MaxPlayers; ++p) {
    if (!record.PlayerNames[p].empty() && record.PlayerNames[p] == name) return p;
  }
  return 0;
}

bool FindPlayerInGame(char gameDigit, const std::string& name) {
  int game = gameDigit - '0';
  if (!IsGameNumber(game)) return false;
  SelectedGame = static_cast<int16_t>(game);
  const int seat = SeatOf(GameIndex[game], name);
  if (seat == 0) return false;
  PlayerPosition = static_cast<int16_t>(seat);
  return true;
}

void AdvanceCurrentPlayer(const std::string& name) {
  if (!IsGameNumber(SelectedGame)) return;
  AdvanceCurrentPlayer(GameIndex[SelectedGame], CurrentGame.PlayerCount, name);
}

void AdvanceCurrentPlayer(GameIndexRecord& record, int playerCount, const std::string& name) {
  int n = playerCount < MaxPlayers ? playerCount : MaxPlayers;
  int next = 1;
  for (int p = 1; p <= n; ++p) {
    if (record.PlayerNames[p] == name) {
      next = p + 1 > n ? 1 : p + 1;
      break;
    }
  }
  record.CurrentPlayer = record.PlayerNames[next];
}

}  // namespace store
