// Fuzz target of the game file reader: the bytes are taken as the file of game 1. A file the
// door accepts is then scored word by word over a scan of its whole board, every word taken as
// new, and validated as a play, so that undefined behaviour on loaded content would show.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/testing.h"
#include "play/scoring.h"
#include "play/validation.h"
#include "session/config.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

// A door directory of the run's own, the current directory for the whole run.
void EnterScratchDirectory() {
  static const bool entered = [] {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lexicade-gamefile-fuzz-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    return true;
  }();
  (void)entered;
}

void SetUpCall(bool completed) {
  platform::testing::Reset();
  session::DoorSession = session::DoorSessionRecord{};
  session::DoorSession.LocalMode = true;
  session::DoorSession.LocalEcho = true;
  session::DoorSession.ComPort = 0;
  session::DoorSession.UserName = "Ann Lee";
  session::DoorSession.MinutesAllowed = 60;
  session::DoorSession.MinutesRemaining = 60;
  session::DoorConfig = session::DoorConfigRecord{};
  session::DoorConfig.DictionaryPath = "words.dic";  // none: every look-up fails
  for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
  store::GameIndexRecord& game = store::GameIndex[1];
  game.PlayerNames[1] = "Ann Lee";
  game.PlayerNames[2] = "Bob Ray";
  game.Started = true;
  game.Completed = completed;
  game.CurrentPlayer = "Ann Lee";
  store::SelectedGame = 1;
  store::PlayerPosition = 1;
}

// Scores one run of the board as a word of this play: its first tile is marked as new, so
// that the word premiums are applied as for a play.
void ScoreRun(const std::string& word, int firstRow, int firstColumn, int endRow, int endColumn) {
  if (word.size() < 2) return;
  store::BoardSquare& first = store::CurrentGame.Board[firstRow][firstColumn];
  const int16_t mark = first.PlacedBy;
  first.PlacedBy = 1;
  play::ScoreWord(store::CurrentGame, word, firstRow, firstColumn, endRow, endColumn,
                  session::DoorSession.UserName);
  first.PlacedBy = mark;
}

void ScoreEveryRun() {
  play::StartPlayScoring();
  for (int down = 0; down < 2; ++down) {
    for (int line = 1; line <= store::BoardSize; ++line) {
      std::string word;
      int start = 0;
      for (int i = 1; i <= store::BoardSize + 1; ++i) {
        const int r = down ? i : line, c = down ? line : i;
        const bool tile = i <= store::BoardSize && !store::CurrentGame.Board[r][c].Letter.empty();
        if (tile) {
          if (word.empty()) start = i;
          word += store::CurrentGame.Board[r][c].Letter;
          continue;
        }
        const int end = i <= store::BoardSize ? i : store::BoardSize;
        if (down) ScoreRun(word, start, line, end, line);
        else ScoreRun(word, line, start, line, end);
        word.clear();
      }
    }
  }
  play::ComputePointsTally(store::CurrentGame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  std::ofstream("GameFil.1", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The index decides whether the marks of a last play may stand: both ways.
  for (bool completed : {false, true}) {
    SetUpCall(completed);
    try {
      if (!store::GameFileLoadable(1)) continue;
      store::NewGameState();
      store::LoadGame(1);
      ScoreEveryRun();
      platform::testing::QueueKeys("    ");  // the keys of the validation's refusals
      play::ShowPlayRefusal(play::ValidatePlay(store::CurrentGame, session::DoorSession.UserName));
    } catch (const platform::testing::OutOfKeys&) {
    } catch (const platform::testing::HaltException&) {
      // A file accepted as a game must load: a run-time error here is a fault.
      __builtin_trap();
    }
    platform::testing::TakeConsoleOutput();
  }
  return 0;
}
