// Discard: the whole hand or chosen tiles go back to the end of the bag at once; the rack is
// refilled from the bag when the turn ends, so a discarded tile may be drawn again.
#include "play/discard.h"

#include <string>

#include "play/boarddisplay.h"
#include "play/moveeditor.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"

namespace play {

namespace {

// Fewer tiles than a full rack left in the bag: no discards.
constexpr std::size_t MinimumBagForDiscard = 7;

using session::WaitOver;

void Ask(const std::string& text) {
  session::At(22, 1);
  session::ClearLine();
  session::Out(text);
}

void ReturnToBag(std::string& slot) {
  if (slot.empty()) return;
  store::CurrentGame.Bag += slot;
  slot.clear();
}

}  // namespace

bool DiscardTiles(int seat) {
  store::GamePlayer& player = store::CurrentGame.Players[seat];
  if (store::CurrentGame.Bag.size() < MinimumBagForDiscard) {
    session::At(22, 1);
    session::ClearLine();
    session::OutLine("Discards are not allowed with fewer than 7 Tiles Remaining!");
    session::RefusalPause();
    return false;
  }

  Ask("Do you want to Discard your H>and or L>etters? [Q to Abort] ");
  // A terminal's Home key (ESC [ H) is no answer: the whole hand would go.
  uint8_t key = session::WaitForKey("HLQ");
  if (key == 'Q' || WaitOver()) return false;

  if (key == 'H') {
    for (int s = 1; s <= store::RackSize; ++s) ReturnToBag(player.Rack[s]);
    return true;
  }
  if (key != 'L') return true;
  do {
    Ask("Enter Letter of Tile to Discard. [Enter] when Done: ");
    // An arrow key of a remote caller's terminal discards nothing: its sequence ends in a
    // letter that is not a typed one.
    key = session::NextKey();
    if (key != 13) {
      for (int s = 1; s <= store::RackSize; ++s) {
        if (player.Rack[s] == std::string(1, static_cast<char>(key))) {
          ReturnToBag(player.Rack[s]);
          break;
        }
      }
      session::BeginScreenUpdate();
      DrawRack(seat);
      session::EndScreenUpdate();
    }
  } while (key != 13 && !WaitOver());
  return true;
}

}  // namespace play
