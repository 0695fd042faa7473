// The door lock around a save: what taking and letting go of the lock costs a save on its own,
// and how long a second line waits for the lock while the first holds it through a save of a
// game and the index (each written through a temporary file and fsync). The first line is a
// child process, as another node's door would be; times are the second line's wait.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/doorfiles.h"
#include "platform/testing.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

// A door directory of the benchmark's own, the current directory while it runs.
class ScratchDoor {
 public:
  ScratchDoor() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lexi-lock-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    platform::testing::Reset();
    store::NewGameState();
    store::CreateGameIndex();
  }
  ~ScratchDoor() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path path_, old_;
};

void SaveGameOne() { store::SaveGame(1); }

void BM_SaveWithoutLock(benchmark::State& state) {
  ScratchDoor door;
  for (auto _ : state) SaveGameOne();
}
BENCHMARK(BM_SaveWithoutLock)->Unit(benchmark::kMicrosecond);

void BM_SaveUnderExclusiveLock(benchmark::State& state) {
  ScratchDoor door;
  for (auto _ : state) {
    if (!platform::LockDoorFiles(platform::DoorLock::Exclusive)) state.SkipWithError("busy");
    SaveGameOne();
    platform::UnlockDoorFiles();
  }
}
BENCHMARK(BM_SaveUnderExclusiveLock)->Unit(benchmark::kMicrosecond);

// The first line, in a child: on each byte from `go` it takes the lock, says so on `held`,
// saves and lets the lock go.
pid_t StartFirstLine(const int go[2], const int held[2]) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  close(go[1]);  // so that the benchmark's close of its end ends this loop
  close(held[0]);
  char c;
  while (read(go[0], &c, 1) == 1) {
    if (!platform::LockDoorFiles(platform::DoorLock::Exclusive)) _exit(1);
    if (write(held[1], "h", 1) != 1) _exit(1);
    SaveGameOne();
    platform::UnlockDoorFiles();
  }
  _exit(0);
}

void BM_SecondLineWaitsForASave(benchmark::State& state) {
  ScratchDoor door;
  int go[2], held[2];
  if (pipe(go) != 0 || pipe(held) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  const pid_t first = StartFirstLine(go, held);
  for (auto _ : state) {
    char c;
    if (write(go[1], "g", 1) != 1 || read(held[0], &c, 1) != 1) {
      state.SkipWithError("first line gone");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool got = platform::LockDoorFiles(platform::DoorLock::Exclusive);
    const auto waited = std::chrono::steady_clock::now() - start;
    platform::UnlockDoorFiles();
    if (!got) state.SkipWithError("busy");
    state.SetIterationTime(std::chrono::duration<double>(waited).count());
  }
  close(go[1]);
  waitpid(first, nullptr, 0);
  close(go[0]);
  close(held[0]);
  close(held[1]);
}
BENCHMARK(BM_SecondLineWaitsForASave)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
