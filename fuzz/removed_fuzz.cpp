// The removed-points file: the first input byte picks a game, the next two a leaver's points,
// the rest is the file. Adding the leaver's points either stops the door or leaves a whole
// record in which that game's sum changed by them and no other; clearing it then leaves zero
// there and the rest as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzzing.h"
#include "lobby/leaving.h"
#include "platform/testing.h"
#include "store/gamefile.h"
#include "store/indexrecord.h"

namespace {

std::string RemovedFile() {
  std::ifstream in(lobby::RemovedFileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int16_t Sum(const std::string& record, int game) {
  return store::GetInt16(reinterpret_cast<const uint8_t*>(record.data()) + 2 * (game - 1));
}

// The saved record is whole and holds the sums expected, game by game.
void CheckRecord(const std::string& before, int game, int16_t expected) {
  const std::string after = RemovedFile();
  if (after.size() != lobby::RemovedRecordSize) std::abort();
  for (int g = 1; g <= store::GameCount; ++g) {
    if (Sum(after, g) != (g == game ? expected : Sum(before, g))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("removed");
  fuzzing::Input in{data, size};
  const int game = 1 + in.Byte() % store::GameCount;
  const auto points = static_cast<int16_t>(in.Byte() | in.Byte() << 8);
  const std::string file = in.Rest();
  fuzzing::WriteFile(lobby::RemovedFileName, file);

  platform::testing::Reset();
  store::NewGameState();
  store::CurrentGame.PlayerCount = 1;
  store::CurrentGame.Players[1].Name = "Ann Lee";
  store::CurrentGame.Players[1].Score = points;

  if (!fuzzing::Refusable([&] { lobby::AddRemovedScore(game, "Ann Lee"); })) {
    if (file.size() >= lobby::RemovedRecordSize) std::abort();  // a whole record can be added to
    return 0;
  }
  if (file.size() < lobby::RemovedRecordSize) std::abort();  // a short file is refused
  const std::string before = file.substr(0, lobby::RemovedRecordSize);
  CheckRecord(before, game, static_cast<int16_t>(Sum(before, game) + points));
  lobby::ClearRemovedScore(game);
  CheckRecord(before, game, 0);
  return 0;
}
