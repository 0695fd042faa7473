// The game index: the first input byte picks a game for the status screen, the rest is the
// file. Loaded, shown as the lobby shows it (Y, L and S), saved and loaded again, it must come
// back as it was taken: a record the door read in is a record it can keep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzing.h"
#include "lobby/listings.h"
#include "platform/testing.h"
#include "session/config.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "tests/support/caller.h"

namespace {

bool Same(const store::GameIndexRecord& a, const store::GameIndexRecord& b) {
  for (int p = 1; p <= store::MaxPlayers; ++p) {
    if (a.PlayerNames[p] != b.PlayerNames[p] || a.LastPlayed[p] != b.LastPlayed[p] ||
        a.Passed[p] != b.Passed[p] || a.VoteStart[p] != b.VoteStart[p])
      return false;
  }
  return a.GameNumber == b.GameNumber && a.CurrentPlayer == b.CurrentPlayer &&
         a.Started == b.Started && a.Completed == b.Completed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("gameindex");
  fuzzing::Input in{data, size};
  const char game = static_cast<char>('1' + in.Byte() % 9);
  fuzzing::RemoveFile("Lexicade.Jnl");
  for (int g = 1; g <= store::GameCount; ++g) fuzzing::RemoveFile(store::GameFileName(g));
  fuzzing::WriteFile(store::GameIndexFileName, in.Rest());

  platform::testing::Reset();
  support::LocalCaller("Ann Lee");
  session::DoorConfig = {};
  session::DoorConfig.MaxGamesPerPlayer = 3;
  store::NewGameState();

  if (!fuzzing::Refusable([] { store::LoadGameIndex(); })) return 0;
  store::GameIndexRecord loaded[store::GameCount + 1];
  for (int g = 1; g <= store::GameCount; ++g) loaded[g] = store::GameIndex[g];

  platform::testing::QueueKeys(std::string("x") + "x" + game + "x");
  fuzzing::Refusable([] { lobby::ShowYourStatus(); });
  fuzzing::Refusable([] { lobby::ListGames(); });
  fuzzing::Refusable([] { lobby::ShowGameStatus(); });

  for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = loaded[g];
  if (!fuzzing::Refusable([] {
        store::SaveGameIndex();
        store::LoadGameIndex();
      }))
    std::abort();
  for (int g = 1; g <= store::GameCount; ++g)
    if (!Same(store::GameIndex[g], loaded[g])) std::abort();
  return 0;
}
