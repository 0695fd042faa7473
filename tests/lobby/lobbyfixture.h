// Fixtures of the lobby tests: a door directory of its own for each test (the current
// directory), a local caller, empty games and players seated in them; the files, fields and
// the terminal that reads the caller's screen back are the shared ones of tests/support.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "lobby/listings.h"
#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/terminal.h"

namespace lobbyfixture {

// Each test runs in a fresh directory as a local caller with nine empty games in memory.
class LobbyTest : public support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    support::LocalCaller("Ann Lee");
    session::DoorConfig = session::DoorConfigRecord{};
    session::DoorConfig.MaxGamesPerPlayer = 3;
    session::DoorConfig.BulletinTitle = "The Test Board";
    for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
    store::NewGameState();
    lobby::MyGameCount = 0;
  }

  // Seats the names in game g, in memory, in both the index and the game state, with votes.
  static void Seat(int g, std::initializer_list<std::string> names,
                   std::initializer_list<bool> votes = {}) {
    store::GameIndexRecord& record = store::GameIndex[g];
    int p = 0;
    for (const std::string& name : names) {
      ++p;
      record.PlayerNames[p] = name;
      store::CurrentGame.Players[p].Name = name;
    }
    store::CurrentGame.PlayerCount = static_cast<int16_t>(p);
    p = 0;
    for (bool vote : votes) record.VoteStart[++p] = vote;
  }
};

}  // namespace lobbyfixture
