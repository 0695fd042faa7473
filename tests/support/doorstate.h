// The state of every door module as a new process has it. Each unit test starts from here, so
// that no test sees what an earlier one left behind, whatever order the tests run in.
#pragma once
#include "lobby/freshfiles.h"
#include "lobby/listings.h"
#include "platform/testing.h"
#include "play/dictionary.h"
#include "play/turn.h"
#include "session/config.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace support {

inline void ResetDoorState() {
  platform::testing::Reset();
  session::DoorSession = session::DoorSessionRecord{};
  session::DoorConfig = session::DoorConfigRecord{};
  session::ResetCallerScreen();
  store::ResetGameIndex();
  store::NewGameState();
  store::ChangedGames = 0;
  lobby::ResetListings();
  lobby::ResetFreshFiles();
  play::ResetTurnState();
  play::CloseDictionary();
}

}  // namespace support
