// Discards: the bag limit, the whole hand, chosen letters, and aborting.
#include "play/discard.h"

#include <gtest/gtest.h>

#include "playfixture.h"
#include "store/gamefile.h"

namespace {

using playfixture::PlayTest;
using support::ConsoleScreen;

// H discards the whole hand, L takes letters up to Enter and Q aborts, in either case. Choosing no
// letter, or one not on the rack, still returns true with nothing moved.
TEST_F(PlayTest, DiscardsFollowTheirAnswers) {
  struct Case {
    const char* name;
    std::size_t bag;
    const char* rack;
    // Letters inside a terminal's key sequence must not count: the D of a left arrow is on that
    // rack, and the H of Home would discard the hand. After a lone ESC the next key does count.
    std::string keys;
    bool discarded;
    // A dot is an emptied slot; DiscardTiles does not refill the rack.
    const char* rackAfter;
    const char* added;  // what the bag gained at its end
  };
  const Case cases[] = {
      {"six in the bag", 6, "CATSXYZ", "x", false, "CATSXYZ", ""},
      {"seven in the bag, whole hand", 7, "CATSXYZ", "H", true, ".......", "CATSXYZ"},
      {"letters, none chosen", 20, "CATSXYZ", "L\r", true, "CATSXYZ", ""},
      {"letter not on the rack", 20, "CATSXYZ", "LQ\r", true, "CATSXYZ", ""},
      {"a letter held twice, typed twice", 20, "CAATSXY", "lAa\r", true, "C..TSXY", "AA"},
      {"a blank", 20, "CATSXY?", "L?\r", true, "CATSXY.", "?"},
      {"an arrow key of a terminal", 20, "CADSXYZ", "L\x1b[D\r", true, "CADSXYZ", ""},
      {"a lone ESC, then a letter", 20, "CATSXYZ", "L\x1b" "A\r", true, "C.TSXYZ", "A"},
      {"the Home key of a terminal, then abort", 20, "CATSXYZ", "\x1b[Hq", false, "CATSXYZ", ""},
      {"a lone ESC, then the whole hand", 20, "CATSXYZ", "\x1b" "H", true, ".......", "CATSXYZ"},
      {"abort", 20, "CATSXYZ", "q", false, "CATSXYZ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Rack(1, c.rack);
    // No rack above holds an E, so whatever follows the E's in the bag came from the discard.
    store::CurrentGame.Bag = std::string(c.bag, 'E');
    platform::testing::QueueKeys(c.keys);
    EXPECT_EQ(play::DiscardTiles(1), c.discarded);
    EXPECT_EQ(store::CurrentGame.Bag, std::string(c.bag, 'E') + c.added);
    EXPECT_EQ(RackText(1), c.rackAfter);
  }
}

TEST_F(PlayTest, DiscardIsRefusedWithItsMessageBelowSevenTiles) {
  store::CurrentGame.Bag = "EEEEEE";
  platform::testing::QueueKeys("x");
  EXPECT_FALSE(play::DiscardTiles(1));
  EXPECT_EQ(ConsoleScreen().Line(22), "Discards are not allowed with fewer than 7 Tiles Remaining!");
}

}  // namespace
