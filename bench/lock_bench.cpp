// How long a second line waits for the door lock while the first holds it through a save of a
// game and the index (one step through the journal, with its fsyncs). The first line is a
// child process, as another node's door would be; the times are the second line's wait. The
// directory is made under LEXI_SAVE_DIR (default the current directory): a real disk.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/benchfiles.h"
#include "platform/doorfiles.h"
#include "platform/testing.h"
#include "store/commit.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

// A door directory of the benchmark's own, the current directory while it runs.
class ScratchDoor {
 public:
  ScratchDoor() {
    std::string pattern =
        (std::filesystem::path(bench::EnvOr("LEXI_SAVE_DIR", ".")) / "lexi-lock-XXXXXX").string();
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

void SaveGameOne() { store::SaveGame(1); }  // the game file and the index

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
    store::CommitDoorFiles();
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
