// The validation of a play (ValidatePlay) on a full mid-game board (95 tiles, 38 words) from
// the shipped dictionary: the last play (D and X around an old U, making DUX) is validated and
// scored per call.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/benchfiles.h"
#include "platform/testing.h"
#include "play/validation.h"
#include "session/config.h"
#include "session/session.h"
#include "store/gamefile.h"

namespace {

constexpr const char* MidGameBoard[store::BoardSize] = {
    ".......GAU....P", ".......I....S.U", ".......SCAM.N.R", ".......M..IRATE",
    "......F.LAD.GI.", ".....MI.Y.G..C.", ".....OS.M.E.GAY", "....PITAPAT..LI",
    "....U...H..HAST", "...CH.DAS.....E", "...H.PEW...CUZ.", "...I..BLUNGES.T",
    ".D.E....H..R..E", "GUSLE....CATE.N", ".X.S.......SEME",
};

void LayBoard(bool withLastPlay) {
  platform::testing::Reset();
  store::NewGameState();
  session::DoorSession.LocalMode = true;
  session::DoorSession.UserName = "Bench Player";
  session::DoorConfig.DictionaryPath = bench::DictionaryFile();
  for (int r = 1; r <= store::BoardSize; ++r)
    for (int c = 1; c <= store::BoardSize; ++c)
      if (char letter = MidGameBoard[r - 1][c - 1]; letter != '.') {
        // Earlier plays have used up the premiums under their tiles.
        store::BoardSquare& square = store::CurrentGame.Board[r][c];
        square.Letter = std::string(1, letter);
        square.LetterFactor = 1;
        square.DoubleWord = false;
        square.TripleWord = false;
      }
  if (withLastPlay) {
    store::CurrentGame.Board[13][2].PlacedBy = 1;
    store::CurrentGame.Board[15][2].PlacedBy = 1;
  }
}

void Validate(benchmark::State& state, bool withLastPlay, int expectedPoints) {
  LayBoard(withLastPlay);
  play::PlayRefusal refusal;
  for (auto _ : state) {
    refusal = play::ValidatePlay(store::CurrentGame, session::DoorSession.UserName);
    // Forget the entries this call wrote, so every call records into the same free entry.
    for (int i = 1; i <= store::HistorySize; ++i) store::CurrentGame.History[i].Word.clear();
    benchmark::DoNotOptimize(store::CurrentGame.PointsTally);
  }
  if (refusal.Refused() || store::CurrentGame.PointsTally != expectedPoints)
    state.SkipWithError(("the board was refused or scored " + std::to_string(store::CurrentGame.PointsTally) +
                         " (is the dictionary built?)").c_str());
}

// D(2) + U(1) + X(8) on plain squares.
void BM_ValidateBoardMidGamePlay(benchmark::State& state) { Validate(state, true, 11); }
// The same board between turns: the whole scan with no word to look up.
void BM_ValidateBoardMidGameScanOnly(benchmark::State& state) { Validate(state, false, 0); }

}  // namespace

BENCHMARK(BM_ValidateBoardMidGamePlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateBoardMidGameScanOnly)->Unit(benchmark::kMicrosecond);
