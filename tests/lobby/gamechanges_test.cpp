// The lobby's changes of a game driven with no screen and no files: each change is given a
// game of its own (not the one held in memory) and its answer is read field by field.
#include "lobby/gamechanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "store/tiles.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;

const std::string Racks[] = {"ABCDEFG", "HIJKLMN", "OPRSTUV", "WXYZ?EE"};

std::string IndexBytes(const store::GameIndexRecord& record) {
  uint8_t bytes[store::IndexRecordSize];
  store::EncodeIndexRecord(record, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string RackOf(const store::GamePlayer& player) {
  std::string rack;
  for (int s = 1; s <= store::RackSize; ++s) rack += player.Rack[s];
  return rack;
}

std::string Sorted(std::string tiles) {
  std::sort(tiles.begin(), tiles.end());
  return tiles;
}

// Every tile of the game that is not on the board: the racks and the bag.
std::string TilesOffBoard(const store::GameFileRecord& file) {
  std::string tiles = file.Bag;
  for (int p = 1; p <= store::MaxPlayers; ++p) tiles += RackOf(file.Players[p]);
  return Sorted(tiles);
}

// Game `number` with the names seated in order, seat p scoring 10 x p; a started game has
// the first name's turn and a rack for everyone, drawn out of the bag.
store::LoadedGame Game(int number, const std::vector<std::string>& names, bool started) {
  store::LoadedGame game;
  game.Number = number;
  game.Index = store::EmptyGameIndexRecord(number);
  game.File = store::EmptyGameFileRecord();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int p = static_cast<int>(i) + 1;
    game.Index.PlayerNames[p] = names[i];
    game.Index.LastPlayed[p] = "12/0" + std::to_string(p) + "/26  1:00 PM";
    game.File.Players[p].Name = names[i];
    game.File.Players[p].Score = static_cast<int16_t>(10 * p);
    if (!started) continue;
    for (int s = 1; s <= store::RackSize; ++s) {
      game.File.Players[p].Rack[s] = Racks[i].substr(static_cast<std::size_t>(s - 1), 1);
      game.File.Bag.erase(game.File.Bag.find(Racks[i][static_cast<std::size_t>(s - 1)]), 1);
    }
  }
  game.File.PlayerCount = static_cast<int16_t>(names.size());
  game.Index.Started = started;
  if (started) game.Index.CurrentPlayer = names[0];
  return game;
}

// Each change is a rule on the records alone: it writes nothing to the screen or the door
// directory and leaves the game held in memory as it was.
class GameChangesTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    platform::testing::TakeConsoleOutput();
    held = IndexBytes(store::GameIndex[1]);
  }
  void TearDown() override {
    EXPECT_EQ(platform::testing::TakeConsoleOutput(), "");
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
    EXPECT_EQ(IndexBytes(store::GameIndex[1]), held);
    EXPECT_EQ(store::CurrentGame.PlayerCount, 0);
    LobbyTest::TearDown();
  }
  std::string held;
};

// A refused change hands back the game exactly as it came.
void ExpectRefused(const store::GameChange& change, const store::LoadedGame& game,
                   const std::string& why) {
  EXPECT_EQ(change.Refusal, why);
  EXPECT_TRUE(change.Refused());
  EXPECT_EQ(change.Game.Number, game.Number);
  EXPECT_EQ(IndexBytes(change.Game.Index), IndexBytes(game.Index));
  EXPECT_EQ(change.Game.File.PlayerCount, game.File.PlayerCount);
  EXPECT_EQ(change.Game.File.Bag, game.File.Bag);
  EXPECT_EQ(change.Game.File.PlayNumber, game.File.PlayNumber);
  for (int p = 1; p <= store::MaxPlayers; ++p) {
    EXPECT_EQ(change.Game.File.Players[p].Name, game.File.Players[p].Name);
    EXPECT_EQ(change.Game.File.Players[p].Score, game.File.Players[p].Score);
    EXPECT_EQ(RackOf(change.Game.File.Players[p]), RackOf(game.File.Players[p]));
  }
  EXPECT_EQ(change.Game.File.History[1].Word, game.File.History[1].Word);
}

TEST_F(GameChangesTest, EveryChangeRefusesWhatTheGameDoesNotAllow) {
  const store::LoadedGame waiting = Game(3, {"Ann Lee", "Bo Chan"}, false);
  const store::LoadedGame started = Game(3, {"Ann Lee", "Bo Chan"}, true);
  store::LoadedGame completed = started;
  completed.Index.Completed = true;
  store::LoadedGame finishedUnstarted = waiting;
  finishedUnstarted.Index.Completed = true;
  const store::LoadedGame full = Game(3, {"Ann Lee", "Bo Chan", "Cy Dunn", "Di Eng"}, false);
  // A free seat in the index with no free entry in the game file is no room either.
  store::LoadedGame fileFull = Game(3, {"Ann Lee", "Bo Chan", "Cy Dunn"}, false);
  fileFull.File.Players[4].Name = "Stray Entry";
  const store::LoadedGame empty = Game(3, {}, false);
  const store::LoadedGame alone = Game(3, {"Ann Lee"}, false);

  struct Case {
    const char* what;
    store::LoadedGame game;
    std::function<store::GameChange(const store::LoadedGame&)> change;
    std::string refusal;
  };
  const auto join = [](const std::string& name, int seatedIn) {
    return [=](const store::LoadedGame& g) { return lobby::JoinChange(g, name, seatedIn); };
  };
  const auto vote = [](const std::string& name) {
    return [=](const store::LoadedGame& g) { return lobby::VoteChange(g, name, true).Change; };
  };
  const auto concede = [](const std::string& name) {
    return [=](const store::LoadedGame& g) { return lobby::ConcedeChange(g, name).Change; };
  };
  const auto pass = [](const std::string& name) {
    return [=](const store::LoadedGame& g) { return lobby::PassChange(g, name, "12/25/26  3:07 PM"); };
  };
  const Case cases[] = {
      {"a join of a started game", started, join("Cy Dunn", 0), "This game is already underway!"},
      {"a join of a game finished before it started", finishedUnstarted, join("Cy Dunn", 0),
       "This game is already underway!"},
      {"a join by a seated player", waiting, join("Bo Chan", 1), "You already are playing in this game!"},
      {"a join over the limit of games", waiting, join("Cy Dunn", 3), lobby::MaximumGamesText},
      {"a join of a full game", full, join("Ed Fox", 0), "There is no more room in this Game!"},
      {"a join of a game whose file has no free entry", fileFull, join("Ed Fox", 0),
       "There is no more room in this Game!"},
      {"a vote in a started game", started, vote("Ann Lee"), "This game is already underway!"},
      {"a vote in a completed game", finishedUnstarted, vote("Ann Lee"), "This game is already underway!"},
      {"a vote by a name not seated", waiting, vote("Cy Dunn"), "You are NOT a Player in that Game!"},
      {"a vote by no name", waiting, vote(""), "You are NOT a Player in that Game!"},
      {"a start with one player", alone,
       [](const store::LoadedGame& g) { return lobby::StartChange(g).Change; },
       "There must be at least TWO Players to Start!"},
      {"a concession by a name not seated", started, concede("Cy Dunn"), "You are NOT a Player in that Game!"},
      {"a concession by no name", started, concede(""), "You are NOT a Player in that Game!"},
      {"a removal of a name not seated", started,
       [](const store::LoadedGame& g) { return lobby::RemoveChange(g, "Cy Dunn").Change; },
       "Cy Dunn is NOT a Player in that Game!"},
      {"a removal of no name", started,
       [](const store::LoadedGame& g) { return lobby::RemoveChange(g, "").Change; },
       " is NOT a Player in that Game!"},
      {"a kill of a game that is not there", empty,
       [](const store::LoadedGame& g) { return lobby::KillChange(g, false); },
       "I was unable to find that Game to Kill!"},
      {"a final score of a completed game", completed,
       [](const store::LoadedGame& g) { return lobby::FinalScoreChange(g); }, "Game #3 is already Completed!"},
      {"a final score of a slot nobody joined", empty,
       [](const store::LoadedGame& g) { return lobby::FinalScoreChange(g); },
       "Nobody has joined Game #3: there is nothing to Finish!"},
      {"a pass by a name not seated", started, pass("Cy Dunn"), "You are NOT a Player in that Game!"},
      {"a pass out of turn", started, pass("Bo Chan"), "Sorry, It is NOT your turn!"},
      {"a pass before the start", waiting, pass("Ann Lee"), "Sorry, It is NOT your turn!"},
      {"a pass in a completed game", completed, pass("Ann Lee"), "This game has been completed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.change(c.game), c.game, c.refusal);
  }
}

TEST_F(GameChangesTest, AJoinTakesTheFirstFreeSeatWithAVoteToWait) {
  store::LoadedGame game = Game(5, {"Ann Lee"}, false);
  game.Index.VoteStart[1] = true;
  game.Index.VoteStart[2] = true;  // left by a player who went
  const store::GameChange joined = lobby::JoinChange(game, "Bo Chan", 2);
  ASSERT_FALSE(joined.Refused());
  const store::LoadedGame& after = joined.Game;
  EXPECT_EQ(after.Number, 5);
  EXPECT_EQ(after.Index.PlayerNames[1], "Ann Lee");
  EXPECT_EQ(after.Index.PlayerNames[2], "Bo Chan");
  EXPECT_EQ(after.Index.PlayerNames[3], "");
  EXPECT_TRUE(after.Index.VoteStart[1]);
  EXPECT_FALSE(after.Index.VoteStart[2]);
  EXPECT_FALSE(after.Index.Started);
  EXPECT_EQ(after.Index.CurrentPlayer, "");
  EXPECT_EQ(after.File.PlayerCount, 2);
  EXPECT_EQ(after.File.Players[2].Name, "Bo Chan");
  EXPECT_EQ(after.File.Players[2].Score, 0);
  EXPECT_EQ(RackOf(after.File.Players[2]), "");
  EXPECT_EQ(after.File.Bag, store::TileDistribution);
}

// The vote is recorded at the voter's seat; the start follows when the votes allow it (both of
// two, two of three, any full game), with the order drawn and the racks dealt from the bag.
TEST_F(GameChangesTest, AVoteRecordsTheSeatsVoteAndStartsTheGameTheVotesAllow) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<bool> votes;
    std::string voter;
    bool vote, changed, starts;
  };
  const Case cases[] = {
      {"the second of two votes to start", {"Ann Lee", "Bo Chan"}, {true, false}, "Bo Chan", true, true, true},
      {"one of two votes to start", {"Ann Lee", "Bo Chan"}, {false, false}, "Ann Lee", true, true, false},
      {"a vote to wait given again", {"Ann Lee", "Bo Chan"}, {true, false}, "Bo Chan", false, false, false},
      {"a vote taken back", {"Ann Lee", "Bo Chan"}, {true, false}, "Ann Lee", false, true, false},
      {"two of three", {"Ann Lee", "Bo Chan", "Cy Dunn"}, {false, true, false}, "Cy Dunn", true, true, true},
      {"a full game, whatever the vote", {"Ann Lee", "Bo Chan", "Cy Dunn", "Di Eng"}, {false, false, false, false},
       "Di Eng", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::LoadedGame game = Game(2, c.names, false);
    for (std::size_t i = 0; i < c.votes.size(); ++i) game.Index.VoteStart[i + 1] = c.votes[i];
    const lobby::StartChangeRecord voted = lobby::VoteChange(game, c.voter, c.vote);
    ASSERT_FALSE(voted.Change.Refused());
    EXPECT_EQ(voted.VoteChanged, c.changed);
    EXPECT_EQ(voted.Started, c.starts);
    const store::LoadedGame& after = voted.Change.Game;
    EXPECT_EQ(after.Index.Started, c.starts);
    const int n = static_cast<int>(c.names.size());
    if (!c.starts) {
      const int seat = static_cast<int>(std::find(c.names.begin(), c.names.end(), c.voter) - c.names.begin()) + 1;
      EXPECT_EQ(after.Index.VoteStart[seat], c.vote);
      EXPECT_EQ(after.Index.CurrentPlayer, "");
      EXPECT_EQ(after.File.Bag, store::TileDistribution);
      continue;
    }
    // The players in the order of the tiles they drew, the lowest first, in both records.
    std::vector<std::string> seated;
    for (int p = 1; p <= n; ++p) {
      EXPECT_EQ(after.Index.PlayerNames[p], after.File.Players[p].Name);
      EXPECT_EQ(voted.PickedTiles[p].size(), 1u);
      if (p > 1) {
        EXPECT_LE(voted.PickedTiles[p - 1], voted.PickedTiles[p]);
      }
      EXPECT_EQ(RackOf(after.File.Players[p]).size(), 7u);
      seated.push_back(after.File.Players[p].Name);
    }
    for (int p = n + 1; p <= store::MaxPlayers; ++p) EXPECT_EQ(voted.PickedTiles[p], "");
    std::vector<std::string> names = c.names;
    std::sort(names.begin(), names.end());
    std::sort(seated.begin(), seated.end());
    EXPECT_EQ(seated, names);
    EXPECT_EQ(after.Index.CurrentPlayer, after.File.Players[1].Name);
    EXPECT_EQ(after.File.Bag.size(), 100u - 7u * static_cast<std::size_t>(n));
    EXPECT_EQ(TilesOffBoard(after.File), Sorted(store::TileDistribution));
    EXPECT_EQ(after.File.PlayNumber, 1);
  }
}

// A concession: the seats move up, the turn moves on, the leaver's tiles go back to the bag,
// the history tells of it; a started game left with one player is finished with the racks
// settled, a waiting game left with nobody is no game, a completed one is not finished again.
TEST_F(GameChangesTest, AConcessionGivesUpTheSeatAndFinishesAGameLeftWithOnePlayer) {
  const store::LoadedGame game = Game(4, {"Ann Lee", "Bo Chan", "Cy Dunn"}, true);
  const lobby::LeaveChangeRecord left = lobby::ConcedeChange(game, "Ann Lee");
  ASSERT_FALSE(left.Change.Refused());
  const store::LoadedGame& after = left.Change.Game;
  EXPECT_EQ(left.LeaverPoints, 10);
  EXPECT_FALSE(left.Finished);
  EXPECT_FALSE(left.Released);
  EXPECT_EQ(after.Number, 4);
  EXPECT_EQ(after.Index.PlayerNames[1], "Bo Chan");
  EXPECT_EQ(after.Index.LastPlayed[1], "12/02/26  1:00 PM");
  EXPECT_EQ(after.Index.PlayerNames[2], "Cy Dunn");
  EXPECT_EQ(after.Index.PlayerNames[3], "");
  EXPECT_EQ(after.Index.CurrentPlayer, "Bo Chan");
  EXPECT_FALSE(after.Index.Completed);
  EXPECT_EQ(after.File.PlayerCount, 2);
  EXPECT_EQ(after.File.Players[1].Name, "Bo Chan");
  EXPECT_EQ(after.File.Players[1].Score, 20);
  EXPECT_EQ(after.File.Players[3].Name, "");
  EXPECT_EQ(RackOf(after.File.Players[3]), "");
  EXPECT_EQ(after.File.Bag, game.File.Bag + Racks[0]);
  EXPECT_EQ(after.File.History[1].Word, "^");
  EXPECT_EQ(after.File.History[1].PlayerName, "Ann Lee");
  EXPECT_EQ(after.File.History[1].PlayNo, 1);
  EXPECT_EQ(after.File.PlayNumber, 2);

  // Bo Chan, left alone, loses the rack HIJKLMN (23) off 20 points and wins.
  const lobby::LeaveChangeRecord last = lobby::ConcedeChange(Game(4, {"Ann Lee", "Bo Chan"}, true), "Ann Lee");
  EXPECT_TRUE(last.Finished);
  EXPECT_EQ(last.WinnerSeat, 1);
  EXPECT_FALSE(last.Released);
  EXPECT_TRUE(last.Change.Game.Index.Completed);
  EXPECT_EQ(last.Change.Game.File.Players[1].Score, -3);

  // A started game that nobody is left in is over, with nobody to name as its winner.
  const lobby::LeaveChangeRecord over = lobby::ConcedeChange(Game(4, {"Ann Lee"}, true), "Ann Lee");
  EXPECT_TRUE(over.Finished);
  EXPECT_EQ(over.WinnerSeat, 0);
  EXPECT_FALSE(over.Released);
  EXPECT_TRUE(over.Change.Game.Index.Completed);

  store::LoadedGame completed = Game(4, {"Ann Lee", "Bo Chan"}, true);
  completed.Index.Completed = true;
  const lobby::LeaveChangeRecord again = lobby::ConcedeChange(completed, "Ann Lee");
  EXPECT_FALSE(again.Finished);
  EXPECT_EQ(again.WinnerSeat, 0);
  EXPECT_EQ(again.Change.Game.File.Players[1].Score, 20);

  const lobby::LeaveChangeRecord waiting = lobby::ConcedeChange(Game(4, {"Ann Lee", "Bo Chan"}, false), "Bo Chan");
  EXPECT_FALSE(waiting.Finished);
  EXPECT_FALSE(waiting.Released);
  EXPECT_EQ(waiting.Change.Game.Index.PlayerNames[1], "Ann Lee");

  const lobby::LeaveChangeRecord nobody = lobby::ConcedeChange(Game(4, {"Ann Lee"}, false), "Ann Lee");
  EXPECT_TRUE(nobody.Released);
  EXPECT_FALSE(nobody.Finished);
  EXPECT_EQ(IndexBytes(nobody.Change.Game.Index), IndexBytes(store::EmptyGameIndexRecord(4)));
}

// The sysop's R takes the seat out but adds no history and finishes nothing; the nightly
// event's removal adds no history either but finishes a game left with one player.
TEST_F(GameChangesTest, ARemovalTakesTheSeatOutAndOnlyTheEventsFinishesTheGame) {
  const store::LoadedGame game = Game(6, {"Ann Lee", "Bo Chan"}, true);
  const lobby::LeaveChangeRecord removed = lobby::RemoveChange(game, "Ann Lee");
  ASSERT_FALSE(removed.Change.Refused());
  EXPECT_EQ(removed.LeaverPoints, 10);
  EXPECT_FALSE(removed.Finished);
  EXPECT_FALSE(removed.Released);
  EXPECT_EQ(removed.Change.Game.Index.PlayerNames[1], "Bo Chan");
  EXPECT_EQ(removed.Change.Game.Index.CurrentPlayer, "Bo Chan");
  EXPECT_FALSE(removed.Change.Game.Index.Completed);
  EXPECT_EQ(removed.Change.Game.File.PlayerCount, 1);
  EXPECT_EQ(removed.Change.Game.File.Players[1].Score, 20);
  EXPECT_EQ(removed.Change.Game.File.History[1].Word, "");
  EXPECT_EQ(removed.Change.Game.File.PlayNumber, 1);

  const lobby::LeaveChangeRecord missed = lobby::MissedTurnsChange(game, "Ann Lee");
  ASSERT_FALSE(missed.Change.Refused());
  EXPECT_EQ(missed.LeaverPoints, 10);
  EXPECT_TRUE(missed.Finished);
  EXPECT_TRUE(missed.Change.Game.Index.Completed);
  EXPECT_EQ(missed.Change.Game.File.Players[1].Score, -3);
  EXPECT_EQ(missed.Change.Game.File.History[1].Word, "");
  EXPECT_EQ(missed.Change.Game.File.PlayNumber, 1);

  const lobby::LeaveChangeRecord last = lobby::RemoveChange(Game(6, {"Ann Lee"}, false), "Ann Lee");
  EXPECT_TRUE(last.Released);
  EXPECT_EQ(IndexBytes(last.Change.Game.Index), IndexBytes(store::EmptyGameIndexRecord(6)));
}

TEST_F(GameChangesTest, AKillEmptiesTheSlot) {
  store::LoadedGame game = Game(7, {"Ann Lee", "Bo Chan"}, true);
  game.Index.Completed = true;
  const store::GameChange killed = lobby::KillChange(game, true);
  ASSERT_FALSE(killed.Refused());
  EXPECT_EQ(killed.Game.Number, 7);
  EXPECT_EQ(IndexBytes(killed.Game.Index), IndexBytes(store::EmptyGameIndexRecord(7)));
  EXPECT_EQ(killed.Game.Index.GameNumber, "7");
  EXPECT_EQ(killed.Game.File.PlayerCount, 0);
  EXPECT_EQ(killed.Game.File.Players[1].Name, "");
  EXPECT_EQ(killed.Game.File.Bag, store::TileDistribution);
  EXPECT_EQ(killed.Game.File.PlayNumber, 1);
}

// F settles every rack with nobody out and completes the game, started or not.
TEST_F(GameChangesTest, AFinalScoreSettlesTheRacksAndCompletesTheGame) {
  const store::GameChange finished = lobby::FinalScoreChange(Game(8, {"Ann Lee", "Bo Chan"}, true));
  ASSERT_FALSE(finished.Refused());
  EXPECT_TRUE(finished.Game.Index.Completed);
  EXPECT_TRUE(finished.Game.Index.Started);
  EXPECT_EQ(finished.Game.File.Players[1].Score, 10 - 16);  // ABCDEFG
  EXPECT_EQ(finished.Game.File.Players[2].Score, 20 - 23);  // HIJKLMN
  EXPECT_EQ(RackOf(finished.Game.File.Players[1]), Racks[0]);  // the tiles stay where they are
  EXPECT_EQ(finished.Game.Index.PlayerNames[1], "Ann Lee");

  const store::GameChange unstarted = lobby::FinalScoreChange(Game(8, {"Ann Lee"}, false));
  ASSERT_FALSE(unstarted.Refused());
  EXPECT_TRUE(unstarted.Game.Index.Completed);
  EXPECT_FALSE(unstarted.Game.Index.Started);
  EXPECT_EQ(unstarted.Game.File.Players[1].Score, 10);
}

// The event's pass ends the turn at once: the pass in the history, the turn dated, the marks
// of the turn off the board, the rack filled from the bag and the turn to the next seat.
TEST_F(GameChangesTest, APassEndsTheTurnAndGivesItToTheNextSeat) {
  store::LoadedGame game = Game(9, {"Ann Lee", "Bo Chan", "Cy Dunn"}, true);
  game.Index.CurrentPlayer = "Cy Dunn";
  game.Index.Passed[3] = true;
  game.File.PlayNumber = 7;
  game.File.Board[8][8].PlacedBy = 3;
  game.File.Players[3].Rack[2].clear();
  game.File.Players[3].Rack[5].clear();
  game.File.Bag += "PT";  // the two tiles the rack lacks
  const store::GameChange passed = lobby::PassChange(game, "Cy Dunn", "12/25/26  3:07 PM and more");
  ASSERT_FALSE(passed.Refused());
  const store::LoadedGame& after = passed.Game;
  EXPECT_EQ(after.File.History[1].Word, "$");
  EXPECT_EQ(after.File.History[1].PlayerName, "Cy Dunn");
  EXPECT_EQ(after.File.History[1].PlayNo, 7);
  EXPECT_EQ(after.File.PlayNumber, 8);
  EXPECT_FALSE(after.Index.Passed[3]);
  EXPECT_EQ(after.Index.LastPlayed[3], "12/25/26  3:07 PM an");  // cut to its 20 characters
  EXPECT_EQ(after.Index.LastPlayed[1], "12/01/26  1:00 PM");
  EXPECT_EQ(after.File.Board[8][8].PlacedBy, 0);
  EXPECT_EQ(RackOf(after.File.Players[3]).size(), 7u);
  EXPECT_EQ(after.File.Bag.size(), game.File.Bag.size() - 2);
  EXPECT_EQ(TilesOffBoard(after.File), TilesOffBoard(game.File));
  EXPECT_EQ(after.Index.CurrentPlayer, "Ann Lee");
  EXPECT_EQ(after.File.Players[3].Score, 30);
}

}  // namespace
