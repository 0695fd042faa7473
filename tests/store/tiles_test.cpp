// The tile set: the new bag, the letter values, and drawing tiles into a rack.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/dos.h"
#include "platform/testing.h"
#include "store/gamefile.h"
#include "store/tiles.h"

namespace {

TEST(StoreTiles, ANewBagHoldsTheHundredTilesOfTheSet) {
  // These tests use no fixture, so the ones that depend on the platform's state or its random
  // numbers reset it themselves.
  platform::testing::Reset();
  store::NewGameState();
  ASSERT_EQ(store::CurrentGame.Bag.size(), 100u);
  // Counting by letter leaves the order of the bag out of the comparison, while a letter foreign
  // to the set would still add an entry and fail it.
  std::map<char, int> counts;
  for (char t : store::CurrentGame.Bag) ++counts[t];
  const std::map<char, int> expected = {
      {'A', 9}, {'B', 2}, {'C', 2}, {'D', 4}, {'E', 12}, {'F', 2}, {'G', 3}, {'H', 2}, {'I', 9},
      {'J', 1}, {'K', 1}, {'L', 4}, {'M', 2}, {'N', 6},  {'O', 8}, {'P', 2}, {'Q', 1}, {'R', 6},
      {'S', 4}, {'T', 6}, {'U', 4}, {'V', 2}, {'W', 2},  {'X', 1}, {'Y', 2}, {'Z', 1}, {'?', 2}};
  EXPECT_EQ(counts, expected);
  int total = 0;
  // The sum also covers letters that the table of values below does not list. The two blanks add 0
  // to it.
  for (char t : store::CurrentGame.Bag) total += std::stoi(store::LetterValue(std::string(1, t)));
  EXPECT_EQ(total, 187);
}

TEST(StoreTiles, LetterValues) {
  struct Case { const char* letter; const char* value; };
  // The last three cases show the fallback: text that is no capital letter or blank is worth 1,
  // the empty string included.
  for (Case c : {Case{"Q", "10"}, {"Z", "10"}, {"?", "0"}, {"K", "5"}, {"A", "1"}, {"D", "2"},
                 {"G", "2"}, {"B", "3"}, {"P", "3"}, {"F", "4"}, {"Y", "4"}, {"J", "8"}, {"X", "8"},
                 {"a", "1"}, {"*", "1"}, {"", "1"}}) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(store::LetterValue(c.letter), c.value);
  }
}

TEST(StoreTiles, DrawingFillsEmptySlotsInOrderUntilTheBagRunsOut) {
  platform::testing::Reset();
  store::GamePlayer player;
  player.Rack[1] = "M";
  player.Rack[3] = "N";
  store::CurrentGame.Bag = "XYZ";
  store::DrawTiles(player);
  EXPECT_EQ(store::CurrentGame.Bag, "");
  EXPECT_EQ(player.Rack[1], "M");
  EXPECT_EQ(player.Rack[3], "N");
  std::string drawn = player.Rack[2] + player.Rack[4] + player.Rack[5];
  // Which tile lands in which slot is random, so only the three letters together are compared.
  // Slots 2, 4 and 5 are the first empty ones, and 6 and 7 stay empty once the bag is used up.
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, "XYZ");
  EXPECT_EQ(player.Rack[6], "");
  EXPECT_EQ(player.Rack[7], "");
}

TEST(StoreTiles, AFullRackTakesNothing) {
  platform::testing::Reset();
  store::GamePlayer player;
  for (int s = 1; s <= 7; ++s) player.Rack[s] = "E";
  store::CurrentGame.Bag = "ABC";
  store::DrawTiles(player);
  EXPECT_EQ(store::CurrentGame.Bag, "ABC");
}

TEST(StoreTiles, ADrawnLetterLeavesFromItsFirstPlaceInTheBag) {
  // Which tile of a letter leaves decides the bag's order, and so every later draw of a game
  // replayed from a seed.
  platform::testing::Reset();
  uint32_t seed = 1;
  for (; seed < 1000; ++seed) {
    platform::testing::SetRandomSeed(seed);
    // Looks for a seed whose first draw from three tiles is index 2, the second A of ABA.
    if (platform::Random(3) == 2) break;
  }
  ASSERT_LT(seed, 1000u);
  // The search has used up that first number, so the seed is set again just before the draw.
  platform::testing::SetRandomSeed(seed);
  store::GamePlayer player;
  for (int s = 2; s <= 7; ++s) player.Rack[s] = "E";
  store::CurrentGame.Bag = "ABA";
  store::DrawTiles(player);
  EXPECT_EQ(player.Rack[1], "A");
  // Taking the A at index 0 leaves BA; taking the one at the drawn index 2 would leave AB.
  EXPECT_EQ(store::CurrentGame.Bag, "BA");
}

}  // namespace
