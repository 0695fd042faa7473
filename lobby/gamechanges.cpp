// The lobby's changes of a game as rules on the game's records alone: who may join, vote,
// start, leave, pass, and what the sysop's R, K and F do to a game, with the texts of refusal.
#include "lobby/gamechanges.h"

#include "lobby/finalscores.h"
#include "lobby/leaving.h"
#include "platform/dos.h"
#include "session/config.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace lobby {

namespace {

constexpr std::size_t LastPlayedWidth = 20;
constexpr const char* NotSeatedText = "You are NOT a Player in that Game!";

// The first empty player entry of the game file, 0 when there is none.
int FreeGameSeat(const store::GameFileRecord& file) {
  for (int i = 1; i <= store::MaxPlayers; ++i) {
    if (file.Players[i].Name.empty()) return i;
  }
  return 0;
}

using store::RefusedChange;
using store::SeatOf;

// Every way out of a game: the leaver's points are kept for "Removed.Dat" and the seat comes
// out of the game file and the index. The turn moves on while the leaver is still seated, so
// it goes to the seat after.
LeaveChangeRecord Leave(const store::LoadedGame& game, const std::string& name,
                        const std::string& notSeated) {
  LeaveChangeRecord leave;
  leave.Change.Game = game;
  if (SeatOf(game.Index, name) == 0) {
    leave.Change.Refusal = notSeated;
    return leave;
  }
  store::LoadedGame& after = leave.Change.Game;
  int16_t points = 0;
  for (int i = 1; i <= after.File.PlayerCount; ++i) {
    if (after.File.Players[i].Name == name) points = static_cast<int16_t>(points + after.File.Players[i].Score);
  }
  leave.LeaverPoints = points;
  if (after.Index.CurrentPlayer == name) {
    store::AdvanceCurrentPlayer(after.Index, after.File.PlayerCount, name);
  }
  RemoveGamePlayer(after.File, name);
  RemoveIndexPlayer(after.Index, name);
  return leave;
}

// A game that never started and that nobody is seated in any more is no game: its slot is
// empty again. Anything else is left as it is.
void ReleaseIfEmpty(LeaveChangeRecord& leave) {
  store::LoadedGame& game = leave.Change.Game;
  if (game.File.PlayerCount != 0 || !store::IsEmptySlot(game.Index)) return;
  game.Index = store::EmptyGameIndexRecord(game.Number);
  leave.Released = true;
}

}  // namespace

void FinishLeftGame(LeaveChangeRecord& leave) {
  store::LoadedGame& game = leave.Change.Game;
  if (game.File.PlayerCount >= 2 || game.Index.Completed) return;
  if (!game.Index.Started) {
    ReleaseIfEmpty(leave);
    return;
  }
  ApplyFinalScores(game.File, NobodyOut);
  game.Index.Completed = true;
  leave.Finished = true;
  if (game.File.PlayerCount >= 1) leave.WinnerSeat = WinningSeat(game.File);
}

store::GameChange JoinChange(const store::LoadedGame& game, const std::string& name,
                             int gamesSeatedIn) {
  const store::GameIndexRecord& record = game.Index;
  // A game finished before it started (a concession, the sysop's final score) is over: it
  // takes no new players until the sysop kills it and frees the slot.
  if (record.Started || record.Completed) return RefusedChange(game, "This game is already underway!");
  int seat = 0;
  for (int p = 1; p <= store::MaxPlayers && seat == 0; ++p) {
    if (record.PlayerNames[p].empty()) {
      seat = p;
    } else if (record.PlayerNames[p] == name) {
      return RefusedChange(game, "You already are playing in this game!");
    }
  }
  // The count of the caller's games taken at the Y screen may be out of date: the same caller
  // on another line may have joined games since, and the limit holds for the games now.
  if (!name.empty() && gamesSeatedIn >= session::DoorConfig.MaxGamesPerPlayer)
    return RefusedChange(game, MaximumGamesText);
  // The index and the game file are kept in step; a game file without a free entry for
  // a free index seat is treated as full rather than seating the caller in one only.
  const int entry = FreeGameSeat(game.File);
  if (seat == 0 || entry == 0) return RefusedChange(game, "There is no more room in this Game!");
  store::GameChange change;
  change.Game = game;
  change.Game.Index.PlayerNames[seat] = name;
  change.Game.Index.VoteStart[seat] = false;
  change.Game.File.Players[entry].Name = name;
  ++change.Game.File.PlayerCount;
  return change;
}

bool VotesAllowStart(const store::LoadedGame& game) {
  const bool* v = game.Index.VoteStart;
  switch (game.File.PlayerCount) {
    case 2: return v[1] && v[2];
    case 3: return (v[1] ? 1 : 0) + (v[2] ? 1 : 0) + (v[3] ? 1 : 0) >= 2;
    case 4: return true;  // a full game always starts
    default: return false;
  }
}

void DrawPlayOrder(store::LoadedGame& game, std::array<std::string, store::MaxPlayers + 1>& picked) {
  store::GameFileRecord& file = game.File;
  const int n = file.PlayerCount;
  // Each player draws from the full bag and the tile stays in it, so two players can draw
  // the same letter; the drawn tile is held in the first rack slot until the deal.
  for (int i = 1; i <= n; ++i) {
    const int k = platform::Random(static_cast<int>(file.Bag.size()));
    file.Players[i].Rack[1] = file.Bag.substr(static_cast<std::size_t>(k), 1);
  }
  // Lowest tile first, the blank "?" lowest of all. This exact exchange sort decides where
  // players with equal tiles end up.
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      if (file.Players[i].Rack[1] > file.Players[j].Rack[1]) {
        session::SwapText(file.Players[i].Name, file.Players[j].Name);
        session::SwapText(file.Players[i].Rack[1], file.Players[j].Rack[1]);
      }
    }
  }
  for (int i = 1; i <= store::MaxPlayers; ++i) {
    picked[i] = file.Players[i].Rack[1];
    file.Players[i].Rack[1].clear();
  }
  game.Index.CurrentPlayer = file.Players[1].Name;
  for (int i = 1; i <= n; ++i) {
    game.Index.PlayerNames[i] = file.Players[i].Name;
    store::DrawTiles(file.Players[i], file.Bag);
  }
}

StartChangeRecord StartChange(const store::LoadedGame& game) {
  StartChangeRecord start;
  start.Change.Game = game;
  if (game.File.PlayerCount < 2) {
    start.Change.Refusal = "There must be at least TWO Players to Start!";
    return start;
  }
  start.Change.Game.Index.Started = true;
  DrawPlayOrder(start.Change.Game, start.PickedTiles);
  start.Started = true;
  return start;
}

StartChangeRecord VoteChange(const store::LoadedGame& game, const std::string& name, bool vote) {
  StartChangeRecord voted;
  voted.Change.Game = game;
  if (game.Index.Started || game.Index.Completed) {
    voted.Change.Refusal = "This game is already underway!";
    return voted;
  }
  const int seat = SeatOf(game.Index, name);
  if (seat == 0) {
    voted.Change.Refusal = NotSeatedText;
    return voted;
  }
  store::GameIndexRecord& record = voted.Change.Game.Index;
  voted.VoteChanged = record.VoteStart[seat] != vote;
  record.VoteStart[seat] = vote;
  if (!VotesAllowStart(voted.Change.Game)) return voted;
  StartChangeRecord start = StartChange(voted.Change.Game);
  start.VoteChanged = voted.VoteChanged;
  return start;
}

LeaveChangeRecord ConcedeChange(const store::LoadedGame& game, const std::string& name) {
  LeaveChangeRecord leave = Leave(game, name, NotSeatedText);
  if (leave.Change.Refused()) return leave;
  store::AddHistoryCode(leave.Change.Game.File, '^', name);
  ++leave.Change.Game.File.PlayNumber;
  // The last player left wins in the same change, so no other line ever sees the game with
  // one player and not finished.
  FinishLeftGame(leave);
  return leave;
}

LeaveChangeRecord RemoveChange(const store::LoadedGame& game, const std::string& name) {
  LeaveChangeRecord leave = Leave(game, name, name + " is NOT a Player in that Game!");
  if (!leave.Change.Refused()) ReleaseIfEmpty(leave);
  return leave;
}

LeaveChangeRecord MissedTurnsChange(const store::LoadedGame& game, const std::string& name) {
  LeaveChangeRecord leave = Leave(game, name, NotSeatedText);
  if (!leave.Change.Refused()) FinishLeftGame(leave);
  return leave;
}

store::GameChange KillChange(const store::LoadedGame& game, bool gameFound) {
  if (!gameFound) return RefusedChange(game, "I was unable to find that Game to Kill!");
  store::GameChange change;
  change.Game.Number = game.Number;
  change.Game.Index = store::EmptyGameIndexRecord(game.Number);
  change.Game.File = store::EmptyGameFileRecord();
  return change;
}

store::GameChange FinalScoreChange(const store::LoadedGame& game) {
  const std::string n = std::to_string(game.Number);
  if (game.Index.Completed) return RefusedChange(game, "Game #" + n + " is already Completed!");
  if (store::IsEmptySlot(game.Index))
    return RefusedChange(game, "Nobody has joined Game #" + n + ": there is nothing to Finish!");
  store::GameChange change;
  change.Game = game;
  ApplyFinalScores(change.Game.File, NobodyOut);
  change.Game.Index.Completed = true;
  return change;
}

store::GameChange PassChange(const store::LoadedGame& game, const std::string& name,
                             const std::string& date) {
  const int seat = SeatOf(game.Index, name);
  if (seat == 0) return RefusedChange(game, NotSeatedText);
  if (game.Index.Completed) return RefusedChange(game, "This game has been completed!");
  if (game.Index.CurrentPlayer != name) return RefusedChange(game, "Sorry, It is NOT your turn!");
  store::GameChange change;
  change.Game = game;
  store::AddHistoryCode(change.Game.File, '$', name);
  CloseTurn(change.Game, seat, name, date);
  return change;
}

void DateTurn(store::LoadedGame& game, int seat, const std::string& date) {
  game.Index.Passed[seat] = false;
  game.Index.LastPlayed[seat] = session::CutText(date, LastPlayedWidth);
}

void CloseTurn(store::LoadedGame& game, int seat, const std::string& name, const std::string& date) {
  DateTurn(game, seat, date);
  store::ClearPlacedBy(game.File);
  store::DrawTiles(game.File.Players[seat], game.File.Bag);
  store::AdvanceCurrentPlayer(game.Index, game.File.PlayerCount, name);
  ++game.File.PlayNumber;
}

}  // namespace lobby
