// The removed-points file: the first input byte picks a game, the next two a leaver's points,
// the rest is the file. Every game's sum is read from it or the door stops; adding the
// leaver's points changes that game's sum by them and no other, and clearing it leaves zero.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzing.h"
#include "lobby/leaving.h"
#include "platform/testing.h"
#include "store/gamefile.h"
#include "store/indexrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("removed");
  fuzzing::Input in{data, size};
  const int game = 1 + in.Byte() % store::GameCount;
  const auto points = static_cast<int16_t>(in.Byte() | in.Byte() << 8);
  fuzzing::WriteFile(lobby::RemovedFileName, in.Rest());

  platform::testing::Reset();
  store::NewGameState();
  store::PlayerCount = 1;
  store::Players[1].Name = "Ann Lee";
  store::Players[1].Score = points;

  std::array<int16_t, store::GameCount + 1> before{};
  if (!fuzzing::Refusable([&] {
        for (int g = 1; g <= store::GameCount; ++g) before[g] = lobby::ReadRemovedScore(g);
      }))
    return 0;
  bool added = fuzzing::Refusable([&] { lobby::AddRemovedScore(game, "Ann Lee"); });
  if (!added) std::abort();  // a file that was read can be added to
  for (int g = 1; g <= store::GameCount; ++g) {
    const int16_t expected = g == game ? static_cast<int16_t>(before[g] + points) : before[g];
    if (lobby::ReadRemovedScore(g) != expected) std::abort();
  }
  lobby::ClearRemovedScore(game);
  if (lobby::ReadRemovedScore(game) != 0) std::abort();
  return 0;
}
