// The end of a turn on disk: the game file and the index saved. "Single" replaces each file
// on its own (temporary file, fsync, rename, directory fsync), as the door did before its
// saves were grouped; "Grouped" takes the door lock and lands both through the journal, as
// every command does now. The directory is LEXI_SAVE_DIR (default: a new one under the
// current directory), so the figures are those of a real disk, not of a memory file system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/benchfiles.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "store/commit.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

// A door directory of its own holding a started game 1 and its index.
class SaveDirectory {
 public:
  SaveDirectory() : previous_(std::filesystem::current_path()) {
    std::string base = bench::EnvOr("LEXI_SAVE_DIR", ".");
    path_ = std::filesystem::path(base) / ("lexicade-save-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
    platform::testing::Reset();
    store::NewGameState();
    store::CreateGameIndex();
    store::LoadGameIndex();
    store::CurrentGame.PlayerCount = 2;
    store::CurrentGame.Players[1].Name = "Ann Smith";
    store::CurrentGame.Players[2].Name = "Bob Jones";
    store::GameIndex[1].PlayerNames[1] = "Ann Smith";
    store::GameIndex[1].PlayerNames[2] = "Bob Jones";
    store::GameIndex[1].CurrentPlayer = "Ann Smith";
    store::GameIndex[1].Started = true;
    store::SaveGame(1);
    store::SaveGameIndex();
  }
  ~SaveDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path previous_, path_;
};

void Single(benchmark::State& state) {
  SaveDirectory directory;
  for (auto _ : state) {
    store::SaveGame(1);
    store::SaveGameIndex();
  }
}

void Grouped(benchmark::State& state) {
  SaveDirectory directory;
  for (auto _ : state) {
    if (!platform::LockDoorFiles(platform::DoorLock::Exclusive)) state.SkipWithError("lock busy");
    store::SaveGame(1);
    store::SaveGameIndex();
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
  }
}

// The lock alone, with nothing saved: what a command that changes nothing pays.
void LockOnly(benchmark::State& state) {
  SaveDirectory directory;
  for (auto _ : state) {
    if (!platform::LockDoorFiles(platform::DoorLock::Exclusive)) state.SkipWithError("lock busy");
    platform::UnlockDoorFiles();
  }
}

BENCHMARK(Single)->Name("TurnSave/Single")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Grouped)->Name("TurnSave/GroupedUnderLock")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LockOnly)->Name("TurnSave/LockOnly")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
