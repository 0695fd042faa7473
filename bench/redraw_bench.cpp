// Bytes a caller receives for a whole game-screen redraw of a mid-game board, with the
// colour and the plain picture: the clear, the picture file, then the tiles, players,
// scores, bag count and rack by cursor positioning. The local status line is not counted:
// it is drawn on the sysop's screen only. Reported as counters (bytes, seconds at 2400 bps).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/benchfiles.h"
#include "platform/testing.h"
#include "play/boarddisplay.h"
#include "session/console.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

// The board of the validation benchmark: 95 tiles after some twenty plays.
constexpr const char* MidGameBoard[store::BoardSize] = {
    ".......GAU....P", ".......I....S.U", ".......SCAM.N.R", ".......M..IRATE",
    "......F.LAD.GI.", ".....MI.Y.G..C.", ".....OS.M.E.GAY", "....PITAPAT..LI",
    "....U...H..HAST", "...CH.DAS.....E", "...H.PEW...CUZ.", "...I..BLUNGES.T",
    ".D.E....H..R..E", "GUSLE....CATE.N", ".X.S.......SEME",
};

void LayMidGame() {
  platform::testing::Reset();
  store::NewGameState();
  session::DoorSession = session::DoorSessionRecord{};
  session::DoorSession.LocalMode = true;
  session::DoorSession.LocalEcho = true;
  session::DoorSession.UserName = "Ann Lee";
  for (int r = 1; r <= store::BoardSize; ++r)
    for (int c = 1; c <= store::BoardSize; ++c)
      if (char letter = MidGameBoard[r - 1][c - 1]; letter != '.')
        store::CurrentGame.Board[r][c].Letter = std::string(1, letter);
  store::CurrentGame.Board[8][8].LetterFactor = 0;  // one blank on the board
  store::GameIndex[1] = store::EmptyGameIndexRecord(1);
  store::GameIndex[1].PlayerNames[1] = "Ann Lee";
  store::GameIndex[1].PlayerNames[2] = "Bob Ray";
  store::GameIndex[1].CurrentPlayer = "Ann Lee";
  store::CurrentGame.PlayerCount = 2;
  store::CurrentGame.Players[1].Score = 187;
  store::CurrentGame.Players[2].Score = 164;
  const std::string rack = "AEINRT?";
  for (int s = 1; s <= store::RackSize; ++s) store::CurrentGame.Players[1].Rack[s] = rack.substr(s - 1, 1);
  store::CurrentGame.Bag = "";  // 95 tiles down and two racks: the bag is spent
}

// What ShowBoardScreen and DrawGameState send to the caller.
std::size_t RedrawBytes() {
  platform::testing::TakeConsoleOutput();
  const int port = session::DoorSession.ComPort;
  const bool echo = session::DoorSession.LocalEcho;
  session::SendText(port, echo, session::ColourReset);
  session::ClearScreen(port, echo);
  session::SendFile(port, echo, session::DoorSession.AnsiGraphics ? "gamebrd.ans" : "gamebrd.asc");
  play::DrawGameState(1, 1);
  return platform::testing::TakeConsoleOutput().size();
}

void Redraw(benchmark::State& state, bool colour) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(bench::EnvOr("LEXI_DOOR_DIR", "build/door"));
  LayMidGame();
  session::DoorSession.AnsiGraphics = colour;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = RedrawBytes();
  std::filesystem::current_path(before);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["s_at_2400bps"] = static_cast<double>(bytes) * 10 / 2400;
}

void BM_GameScreenRedrawColour(benchmark::State& state) { Redraw(state, true); }
void BM_GameScreenRedrawPlain(benchmark::State& state) { Redraw(state, false); }

}  // namespace

BENCHMARK(BM_GameScreenRedrawColour);
BENCHMARK(BM_GameScreenRedrawPlain);
