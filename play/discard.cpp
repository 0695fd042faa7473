// Discard: the whole hand or chosen tiles go back to the end of the bag at once; the rack is
// refilled from the bag when the turn ends, so a discarded tile may be drawn again. The
// dialogue asks which tiles and holds what the discard's change makes of them.
#include "play/discard.h"

#include <string>

#include "play/boarddisplay.h"
#include "play/turnchanges.h"
#include "session/console.h"
#include "session/dialogue.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamechange.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace play {

namespace {

using session::WaitOver;

void Ask(const std::string& text) {
  session::At(22, 1);
  session::ClearLine();
  session::Out(text);
}

bool RackHolds(const store::GamePlayer& player, const std::string& tile) {
  for (int s = 1; s <= store::RackSize; ++s) {
    if (player.Rack[s] == tile) return true;
  }
  return false;
}

// The discard as chosen so far, from the game as it was before it: what the screen shows, and
// what the end of the turn saves.
struct Discarding {
  store::LoadedGame Before;
  std::string Tiles;

  void Hold() const {
    store::HoldGame(DiscardChange(Before, session::DoorSession.UserName, Tiles).Game);
  }
};

}  // namespace

bool DiscardTiles(int seat) {
  Discarding discard{store::HeldGame(store::SelectedGame), ""};
  const store::GameChange check = DiscardChange(discard.Before, session::DoorSession.UserName, "");
  if (check.Refused()) {
    session::At(22, 1);
    session::ClearLine();
    session::OutLine(check.Refusal);
    session::RefusalPause();
    return false;
  }

  Ask("Do you want to Discard your H>and or L>etters? [Q to Abort] ");
  // A terminal's Home key (ESC [ H) is no answer: the whole hand would go.
  uint8_t key = session::WaitForKey("HLQ");
  if (key == 'Q' || WaitOver()) return false;

  if (key == 'H') {
    for (int s = 1; s <= store::RackSize; ++s) discard.Tiles += discard.Before.File.Players[seat].Rack[s];
    discard.Hold();
    return true;
  }
  discard.Hold();  // a discard of no tile is a discard too
  if (key != 'L') return true;
  do {
    Ask("Enter Letter of Tile to Discard. [Enter] when Done: ");
    // An arrow key of a remote caller's terminal discards nothing: its sequence ends in a
    // letter that is not a typed one.
    key = session::NextKey();
    if (key != 13) {
      const std::string tile(1, static_cast<char>(key));
      if (RackHolds(store::CurrentGame.Players[seat], tile)) {
        discard.Tiles += tile;
        discard.Hold();
      }
      session::BeginScreenUpdate();
      DrawRack(seat);
      session::EndScreenUpdate();
    }
  } while (key != 13 && !WaitOver());
  return true;
}

}  // namespace play
