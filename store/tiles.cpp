// The letter values and the random draw of tiles from a bag into a rack.
#include "store/tiles.h"

#include "platform/dos.h"

namespace store {
namespace {
constexpr const char* Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ?";
constexpr const char* ValueCodes = "1332142418513113A11114484A0";
}  // namespace

std::string LetterValue(const std::string& letter) {
  std::size_t p = letter.empty() ? std::string::npos : std::string(Letters).find(letter);
  char code = ValueCodes[p == std::string::npos ? 0 : p];
  return code == 'A' ? "10" : std::string(1, code);
}

void DrawTiles(GamePlayer& player) { DrawTiles(player, CurrentGame.Bag); }

void DrawTiles(GamePlayer& player, std::string& bag) {
  for (int s = 1; s <= RackSize; ++s) {
    if (bag.empty() || !player.Rack[s].empty()) continue;
    char tile = bag[static_cast<std::size_t>(platform::Random(static_cast<int>(bag.size())))];
    // The first tile of that letter goes, not necessarily the one picked: the bag's order is
    // what a replayed game's later draws depend on.
    bag.erase(bag.find(tile), 1);
    player.Rack[s] = std::string(1, tile);
  }
}

}  // namespace store
