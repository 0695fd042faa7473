// The start of a game: the vote rule, the order drawn by tiles, the deal and the saved files.
#include "lobby/startgame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/dos.h"
#include "platform/testing.h"
#include "store/tiles.h"
#include "tests/lobby/lobbyfixture.h"

namespace {

using lobbyfixture::LobbyTest;
using support::ConsoleScreen;

// Drives the start of a game through the two records that describe it: the current game in memory
// and its entry in the game index. The tests fill both by hand, call the vote rule, the order draw
// or the whole start, and then compare state, the captured console screen and the bytes of the
// saved files. The order tests rely on the random generator being seeded just before the draw.
// Keys are queued before a screen is shown, since reading an empty key script throws.
class StartGameTest : public LobbyTest {};

// The rule the table pins: two players need both votes, three need any two among seats 1 to 3,
// four start with no votes at all, and fewer than two cannot start.
TEST_F(StartGameTest, VotesAllowStartFollowsThePlayersAndTheirVotes) {
  struct Case { int players; std::vector<bool> votes; bool starts; };
  const Case cases[] = {
      {0, {false, false, false, false}, false},
      {1, {true, false, false, false}, false},
      {2, {true, true, false, false}, true},
      {2, {true, false, false, false}, false},
      {2, {false, true, false, false}, false},
      {2, {false, false, false, false}, false},
      {2, {true, false, true, true}, false},  // votes past the seated players do not count
      {3, {true, true, false, false}, true},
      {3, {true, false, true, false}, true},
      {3, {false, true, true, false}, true},
      {3, {true, true, true, false}, true},
      {3, {false, false, true, true}, false},
      {3, {false, true, false, true}, false},
      {3, {false, false, false, false}, false},
      {4, {false, false, false, false}, true},
      {4, {true, true, true, true}, true},
  };
  // The player count comes from the current game and the votes from index record 5, so a row has
  // to set both. All four vote flags are rewritten for a row, which keeps a vote of the row before
  // from counting.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, votes " << c.votes[0] << c.votes[1]
                                    << c.votes[2] << c.votes[3]);
    store::CurrentGame.PlayerCount = static_cast<int16_t>(c.players);
    for (int p = 1; p <= 4; ++p) store::GameIndex[5].VoteStart[p] = c.votes[p - 1];
    EXPECT_EQ(lobby::VotesAllowStart(5), c.starts);
  }
}

// A bag for which the generator, seeded as the test seeds it, hands seat i the tile drawn[i]:
// the positions the draws will pick are found by replaying the seeded generator, and the
// wanted tiles are put there.
std::string BagForDraws(const std::vector<char>& drawn) {
  // A seed is rejected when two draws land on one position but want different letters. 'E' marks a
  // position not yet taken, so the wanted letters must not be 'E'. Two equal letters, such as the
  // 'K', 'K' case, may share a position.
  for (uint32_t seed = 1;; ++seed) {
    platform::testing::SetRandomSeed(seed);
    std::string bag(100, 'E');
    bool fits = true;
    for (char tile : drawn) {
      const std::size_t at = static_cast<std::size_t>(platform::Random(100));
      fits = fits && (bag[at] == 'E' || bag[at] == tile);
      bag[at] = tile;
    }
    if (fits) {
      // The search used up draws, so the seed is set again. The caller must draw the order before
      // anything else uses the generator, or the seats get other tiles.
      platform::testing::SetRandomSeed(seed);
      return bag;
    }
  }
}

TEST_F(StartGameTest, TheLowestDrawnTilePlaysFirst) {
  struct Case { std::vector<std::string> seats; std::vector<char> drawn; std::vector<std::string> order; };
  // '?' is ASCII 63 and sorts below 'A' at 65, so Al Bo goes first. Ties need not keep seat order:
  // with B, B, A the first and third seats change places, which leaves Bea Two ahead of Bea One.
  const Case cases[] = {
      {{"Mo Ray", "Cy Dunn"}, {'M', 'C'}, {"Cy Dunn", "Mo Ray"}},
      {{"Zed Ames", "Al Bo"}, {'A', '?'}, {"Al Bo", "Zed Ames"}},
      {{"Bea One", "Bea Two", "Abe Three"}, {'B', 'B', 'A'}, {"Abe Three", "Bea Two", "Bea One"}},
      {{"First Kay", "Second Kay"}, {'K', 'K'}, {"First Kay", "Second Kay"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seats[0]);
    store::NewGameState();
    for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    for (std::size_t i = 0; i < c.seats.size(); ++i) {
      // The name goes into both the game and the index record, because the draw has to reorder the
      // two alike.
      store::CurrentGame.Players[i + 1].Name = c.seats[i];
      store::GameIndex[2].PlayerNames[i + 1] = c.seats[i];
    }
    store::CurrentGame.PlayerCount = static_cast<int16_t>(c.seats.size());
    store::CurrentGame.Bag = BagForDraws(c.drawn);
    // Drops the output of the case before, so that the screen built below shows this case alone.
    platform::testing::TakeConsoleOutput();
    platform::testing::QueueKeys("x");
    lobby::DrawPlayOrder(2);
    lobby::ShowPlayOrder();

    const support::Terminal screen = ConsoleScreen();
    const int n = static_cast<int>(c.seats.size());
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(store::CurrentGame.Players[i].Name, c.order[i - 1]);
      EXPECT_EQ(store::GameIndex[2].PlayerNames[i], c.order[i - 1]);
      // each seat's picked tile is shown beside it on rows 4 on, from column 40
      const std::string row = screen.Line(i + 3);
      // "Player 1 - " takes 11 characters, so a 7-letter name such as Cy Dunn is followed by 21
      // spaces to fill the 39 columns before the tile text.
      EXPECT_EQ(row.substr(0, 39), ("Player " + std::to_string(i) + " - " + c.order[i - 1]) +
                                       std::string(39 - 11 - c.order[i - 1].size(), ' '));
      // The tile belongs to the person, not the new place: Cy Dunn now plays first but sat second,
      // so the tile looked up is drawn[1], 'C'.
      const std::size_t seat = std::find(c.seats.begin(), c.seats.end(), c.order[i - 1]) - c.seats.begin();
      EXPECT_EQ(row.substr(39), std::string("You picked  -  ") + c.drawn[seat]);
    }
    EXPECT_EQ(screen.Line(1), "The First Tile has been picked to determine the order of play.");
    EXPECT_EQ(screen.Line(2), "The game will proceed in the following order:");
    EXPECT_EQ(store::GameIndex[2].CurrentPlayer, c.order[0]);
  }
}

TEST_F(StartGameTest, ThePlainOrderScreenCarriesNoColourCodes) {
  for (bool graphics : {true, false}) {
    SCOPED_TRACE(graphics);
    session::DoorSession.AnsiGraphics = graphics;
    store::NewGameState();
    for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    store::CurrentGame.Players[1].Name = store::GameIndex[2].PlayerNames[1] = "Mo Ray";
    store::CurrentGame.Players[2].Name = store::GameIndex[2].PlayerNames[2] = "Cy Dunn";
    store::CurrentGame.PlayerCount = 2;
    platform::testing::TakeConsoleOutput();
    platform::testing::QueueKeys("x");
    lobby::DrawPlayOrder(2);
    lobby::ShowPlayOrder();
    const std::string sent = platform::testing::TakeConsoleOutput();
    // Comparing with the flag tests both ways at once: the colour code must be present with
    // graphics on and absent with it off. The order itself is left to chance here.
    EXPECT_EQ(sent.find("\x1b[32m") != std::string::npos, graphics);
    EXPECT_EQ(sent.find("\x1b[33mYou picked") != std::string::npos, graphics);
  }
}

TEST_F(StartGameTest, TheStartDealsSevenTilesEachFromTheFullBagAndSavesBothFiles) {
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(n);
    store::NewGameState();
    for (int g = 1; g <= 9; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    const std::string names[] = {"Ann Lee", "Bo Chan", "Cy Dunn", "Di Eve"};
    for (int i = 1; i <= n; ++i) {
      store::CurrentGame.Players[i].Name = names[i - 1];
      store::GameIndex[4].PlayerNames[i] = names[i - 1];
    }
    store::CurrentGame.PlayerCount = static_cast<int16_t>(n);
    platform::testing::QueueKeys("xx");
    EXPECT_TRUE(lobby::BeginGame(4));
    lobby::ShowGameStart();

    EXPECT_TRUE(session::DoorSession.GamesChanged);
    EXPECT_TRUE(store::GameIndex[4].Started);
    EXPECT_EQ(store::CurrentGame.Bag.size(), static_cast<std::size_t>(100 - 7 * n));
    // Bag and racks are joined and sorted, so they compare with the full distribution as a
    // multiset. A tile lost, doubled or swapped for another shows up even when the bag's size is
    // right.
    std::string tiles = store::CurrentGame.Bag;
    for (int i = 1; i <= n; ++i) {
      for (int s = 1; s <= 7; ++s) {
        ASSERT_EQ(store::CurrentGame.Players[i].Rack[s].size(), 1u);
        tiles += store::CurrentGame.Players[i].Rack[s];
      }
    }
    std::sort(tiles.begin(), tiles.end());
    std::string full = store::TileDistribution;
    std::sort(full.begin(), full.end());
    EXPECT_EQ(tiles, full);  // the draw for the order took nothing out of the bag

    // The index on disk: game 4's record with its names in order of play, the current
    // player and the started flag at the offsets of the record's table.
    const std::string index = support::ReadBytes("Lexigam.Ndx");
    ASSERT_EQ(index.size(), 2034u);
    // The index is nine records of 226 bytes, 2034 in all, so game 4 starts at byte 678. A name is
    // a 26-byte field, and seats past the player count must hold an empty one.
    const std::string record = index.substr(3 * 226, 226);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(record.substr(26 * (i - 1), 26),
                support::Field(i <= n ? store::CurrentGame.Players[i].Name : "", 25));
    }
    EXPECT_EQ(record.substr(188, 2), support::Field("4", 1));
    EXPECT_EQ(record.substr(190, 26), support::Field(store::CurrentGame.Players[1].Name, 25));
    EXPECT_EQ(record[216], '\x01');
    EXPECT_EQ(record[225], '\x00');

    // The game file: the player count, each player's name, zero score and full rack, the bag.
    const std::string game = support::ReadBytes("GameFil.4");
    ASSERT_EQ(game.size(), 7427u);
    EXPECT_EQ(game.substr(2418, 2), support::Int16(n));
    for (int i = 1; i <= n; ++i) {
      // A player's entry is 26 bytes of name, 2 of score and seven 2-byte rack fields, 42 in all.
      // Four entries from 2250 end at 2418, where the player count stands, whatever the number of
      // players.
      const std::string entry = game.substr(2250 + 42 * (i - 1), 42);
      EXPECT_EQ(entry.substr(0, 26), support::Field(store::CurrentGame.Players[i].Name, 25));
      EXPECT_EQ(entry.substr(26, 2), support::Int16(0));
      for (int s = 1; s <= 7; ++s) EXPECT_EQ(entry.substr(28 + 2 * (s - 1), 2), support::Field(store::CurrentGame.Players[i].Rack[s], 1));
    }
    EXPECT_EQ(game.substr(2420, 101), support::Field(store::CurrentGame.Bag, 100));
  }
}

TEST_F(StartGameTest, OnePlayerCannotStart) {
  Seat(6, {"Ann Lee"});
  // The refusal must come before any effect: no flag set, no file written and no tile dealt from
  // the bag of 100.
  EXPECT_FALSE(lobby::BeginGame(6));
  EXPECT_FALSE(store::GameIndex[6].Started);
  EXPECT_FALSE(session::DoorSession.GamesChanged);
  EXPECT_FALSE(support::Exists("GameFil.6"));
  EXPECT_EQ(store::CurrentGame.Bag.size(), 100u);
}

}  // namespace
