// Leaving games: concession, the sysop's removal and kill, and the removed-points file.
#include "lobby/leaving.h"

#include <array>

#include "league/membership.h"
#include "lobby/gamechanges.h"
#include "lobby/dialogue.h"
#include "lobby/finalscores.h"
#include "lobby/freshfiles.h"
#include "platform/dos.h"
#include "session/console.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/commit.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace lobby {

namespace {

using RemovedScores = std::array<int16_t, store::GameCount + 1>;  // entries 1..9

// Reads "Removed.Dat"; false when it does not exist. Any other failure, a short file
// included, is a run-time error: the points of the players who left must not be lost.
bool ReadRemovedFile(RemovedScores& scores) {
  scores.fill(0);
  std::string bytes;
  const int result = platform::ReadRecordFile(RemovedFileName, bytes, RemovedRecordSize);
  if (result == platform::ErrFileNotFound) return false;
  if (result != 0) platform::RunError(result);
  if (bytes.size() < RemovedRecordSize) platform::RunError(platform::ErrDiskRead);
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  for (int g = 1; g <= store::GameCount; ++g) scores[g] = store::GetInt16(at + 2 * (g - 1));
  return true;
}

void WriteRemovedFile(const RemovedScores& scores) {
  uint8_t bytes[RemovedRecordSize];
  for (int g = 1; g <= store::GameCount; ++g) store::PutInt16(bytes + 2 * (g - 1), scores[g]);
  const int result = platform::SaveFileAtomic(RemovedFileName, bytes, sizeof bytes);
  if (result != 0) platform::RunError(result);
}

void ShowKillQuestion(const std::string& n) {
  if (session::DoorSession.AnsiGraphics) {
    Out(std::string(BoldRed) + "Kill Game # " + Yellow + n + BoldRed + "  Are you Sure? [Y/N] ");
  } else {
    Out("Kill Game # " + n + "  Are you Sure? [Y/N] ");
  }
}

}  // namespace

void SaveLeaving(const LeaveChangeRecord& leave) {
  const int game = leave.Change.Game.Number;
  AddRemovedPoints(game, leave.LeaverPoints);
  store::HoldGame(leave.Change.Game);
  store::SaveGame(game);
  // The save above already holds the freed slot's empty index record.
  if (leave.Released) DeleteGameFile(game);
  if (leave.Finished) {
    session::DoorSession.GamesChanged = true;
    RecordHighScorer();
  }
}

char AskGameNumber() {
  At(22, 1);
  ClearLine();
  Out("Enter Game Number [1..9] (Q to Quit): ");
  const uint8_t key = WaitForKey("123456789Q");
  return key == 0 ? 'Q' : static_cast<char>(key);
}

bool Concede(char gameDigit) {
  At(22, 1);
  ClearLine();
  Out("Do you really want to Concede this Game? [Y/N]: ");
  const uint8_t key = WaitForKey("YN");
  At(22, 1);
  ClearLine();
  if (key != 'Y') return false;

  const std::string name = session::DoorSession.UserName;
  if (!LockForChange(gameDigit - '0')) return false;
  store::SelectedGame = static_cast<int16_t>(gameDigit - '0');
  const LeaveChangeRecord leave = ConcedeChange(store::HeldGame(store::SelectedGame), name);
  if (leave.Change.Refused()) {
    store::CommitDoorFiles();
    EndChange();
    At(22, 1);
    ClearLine();
    OutLine(leave.Change.Refusal);
    RefusalPause();
    return false;
  }
  SaveLeaving(leave);
  session::DoorSession.GamesChanged = true;
  store::CommitDoorFiles();
  EndChange();
  At(22, 1);
  ClearLine();
  OutLine(std::string("You have been removed from Game Number ") + gameDigit);
  ClearLine();
  Pause();
  return true;
}

void RemovePlayer() {
  At(22, 1);
  ClearLine();
  Out("Enter Game # (Q to Quit): ");
  const uint8_t key = WaitForKey("123456789Q");
  if (key < '1' || key > '9') return;
  const char digit = static_cast<char>(key);

  At(22, 1);
  Out("Enter Full Name of Player to Remove : ");
  const std::string name = league::TypedPlayerName(session::CapitalizeName(
      session::ReadLine(session::DoorSession.ComPort, session::DoorSession.LocalEcho)));
  // A line cut short by a lost carrier or the end of the time is no answer, even when the
  // letters typed so far spell a seated name.
  if (!session::CarrierPresent(session::DoorSession.ComPort) ||
      session::DoorSession.MinutesRemaining <= 0) {
    return;
  }
  if (!league::IsLeagueHost() && !league::OfThisBoard(name)) {
    At(22, 1);
    ClearLine();
    OutLine("Only the league's host can remove a caller of another board!");
    RefusalPause();
    return;
  }
  if (!LockForChange(digit - '0')) return;
  store::SelectedGame = static_cast<int16_t>(digit - '0');
  const LeaveChangeRecord leave = RemoveChange(store::HeldGame(store::SelectedGame), name);
  if (leave.Change.Refused()) {
    store::CommitDoorFiles();
    EndChange();
    At(22, 1);
    ClearLine();  // the longer prompt and the typed name would show behind the message
    OutLine(leave.Change.Refusal);
    RefusalPause();
    return;
  }
  SaveLeaving(leave);
  session::DoorSession.GamesChanged = true;
  store::CommitDoorFiles();
  EndChange();
  At(22, 1);
  ClearLine();
  OutLine(name + " has been removed from Game Number " + digit);
  Pause();
}

void KillGame(int game) {
  const std::string n = std::to_string(game);
  At(22, 1);
  ClearLine();
  ShowKillQuestion(n);
  const uint8_t key = WaitForKey("YN");
  At(22, 1);
  ClearLine();
  if (key != 'Y') return;
  if (!LockForChange()) return;
  // A damaged game (listed in the index, its file gone) has no file to delete, but its slot
  // is cleared all the same: nothing else can free it.
  const bool damaged = !store::GameFileLoadable(game);
  const bool found = platform::FileExists(store::GameFileName(game)) || damaged;
  const store::GameChange change = KillChange(store::HeldGame(game), found);
  if (!change.Refused()) {
    DeleteGameFile(game);
    store::HoldGame(change.Game);
    store::SaveGameIndex();
    ClearRemovedScore(game);
    session::DoorSession.GamesChanged = true;
    store::CountGameChanged(game);
    if (damaged) NoteDamagedGameCleared(game);
  }
  store::CommitDoorFiles();
  EndChange();
  if (!change.Refused()) {
    Out("Game #" + n + " has been Deleted!  ");
    Pause();
  } else {
    Out(change.Refusal + "   ");
    RefusalPause();
  }
}

void AddRemovedScore(int game, const std::string& name) {
  int16_t points = 0;
  for (int i = 1; i <= store::CurrentGame.PlayerCount; ++i) {
    if (store::CurrentGame.Players[i].Name == name) {
      points = static_cast<int16_t>(points + store::CurrentGame.Players[i].Score);
    }
  }
  AddRemovedPoints(game, points);
}

void AddRemovedPoints(int game, int points) {
  RemovedScores scores;
  ReadRemovedFile(scores);  // a missing file starts from nine zeros and is created below
  scores[game] = static_cast<int16_t>(scores[game] + points);
  WriteRemovedFile(scores);
}

void ClearRemovedScore(int game) {
  RemovedScores scores;
  if (!ReadRemovedFile(scores)) return;  // no file is created for nothing
  scores[game] = 0;
  WriteRemovedFile(scores);
}

bool DeleteGameFile(int game) {
  const std::string file = store::GameFileName(game);
  if (!platform::FileExists(file)) return false;
  const int result = platform::DeleteFile(file);
  if (result != 0) platform::RunError(result);
  ClearRemovedScore(game);
  return true;
}

void RemoveGamePlayer(const std::string& name) { RemoveGamePlayer(store::CurrentGame, name); }

void RemoveGamePlayer(store::GameFileRecord& game, const std::string& name) {
  int k = 0;
  for (int i = 1; i <= game.PlayerCount && k == 0; ++i) {
    if (game.Players[i].Name == name) k = i;
  }
  if (k == 0) return;  // not seated in the game file: nothing to take out
  // Carried to the end seat by seat, so the players behind keep their order of play.
  for (int i = k; i < game.PlayerCount; ++i) std::swap(game.Players[i], game.Players[i + 1]);
  store::GamePlayer& leaver = game.Players[game.PlayerCount];
  for (int s = 1; s <= store::RackSize; ++s) {
    game.Bag += leaver.Rack[s];
    leaver.Rack[s].clear();
  }
  leaver.Name.clear();
  leaver.Score = 0;
  --game.PlayerCount;
}

void RemoveIndexPlayer(int game, const std::string& name) { RemoveIndexPlayer(store::GameIndex[game], name); }

void RemoveIndexPlayer(store::GameIndexRecord& record, const std::string& name) {
  int p = 0;
  for (int i = 1; i <= store::MaxPlayers && p == 0; ++i) {
    if (!record.PlayerNames[i].empty() && record.PlayerNames[i] == name) p = i;
  }
  if (p == 0) return;
  // The name is carried down seat by seat rather than deleted, so the players behind it keep
  // their order together with their dates and votes.
  for (int i = p; i < store::MaxPlayers; ++i) {
    std::swap(record.PlayerNames[i], record.PlayerNames[i + 1]);
    std::swap(record.LastPlayed[i], record.LastPlayed[i + 1]);
    std::swap(record.VoteStart[i], record.VoteStart[i + 1]);
  }
  record.PlayerNames[store::MaxPlayers].clear();
}

}  // namespace lobby
