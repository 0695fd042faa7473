// Bytes a remote caller receives on the game screen, with difference redraws and, beside them,
// with whole redraws (LEXIDOOR_WHOLE_REDRAW=1), colour and plain: a whole three-letter play
// (P, 7 cursor keys, 3 letters, a take-back and a re-lay, Enter, up to the next prompt), the
// redraw after the accepted play, one letter laid and one cursor key in the editor. The door
// runs on the test platform with a simulated line; each figure is the difference between two
// scripts that differ only in the keys measured. Also the CPU time of one difference redraw
// with the sysop's screen attached.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bbs/serial.h"
#include "bench/benchfiles.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "play/boarddisplay.h"
#include "play/moveeditor.h"
#include "play/turn.h"
#include "session/config.h"
#include "session/console.h"
#include "session/screenmodel.h"
#include "session/session.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "store/tiles.h"

namespace {

constexpr int Port = 1;
const std::string Up = "\x1b[A", Down = "\x1b[B", Right = "\x1b[C", Left = "\x1b[D";

// A door directory of the bench's own: the shipped pictures and dictionary.
const std::filesystem::path& Directory() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path source = bench::EnvOr("LEXI_DOOR_DIR", "build/door");
    std::filesystem::path d = std::filesystem::temp_directory_path() / "lexicade-screen-bench";
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    for (const char* name : {"gamebrd.ans", "gamebrd.asc", "lexicade.dic"})
      std::filesystem::copy_file(source / name, d / name);
    return d;
  }();
  return dir;
}

// A remote caller, Ann Lee, whose turn it is in game 1 against Bob Ray, on the empty board with
// CATSXYZ on the rack (or on a board with CAT played across the centre, and the rack given);
// saved, so that the game screen loads it.
void NewCall(bool colour, bool whole, bool catOnBoard = false, const std::string& rack = "CATSXYZ") {
  platform::testing::Reset();
  platform::testing::ResetLines();
  bbs::ComInit();
  session::DoorSession = session::DoorSessionRecord{};
  session::DoorSessionRecord& s = session::DoorSession;
  s.LocalMode = false;
  s.LocalEcho = true;
  s.ComPort = Port;
  s.ConnectSpeed = "2400";
  s.UserName = "Ann Lee";
  s.AnsiGraphics = colour;
  s.MinutesAllowed = 60;
  s.MinutesRemaining = 60;
  s.SessionStart = session::SecondsSinceMidnight();
  s.IdleSince = s.SessionStart;
  session::DoorConfig = session::DoorConfigRecord{};
  session::DoorConfig.DictionaryPath = "lexicade.dic";
  session::DoorConfig.IdleTimeout = 600;
  session::SetWholeRedraws(whole);
  session::OpenComPort(Port);

  for (int g = 1; g <= store::GameCount; ++g) store::GameIndex[g] = store::EmptyGameIndexRecord(g);
  store::NewGameState();
  store::GameIndexRecord& game = store::GameIndex[1];
  game.PlayerNames[1] = "Ann Lee";
  game.PlayerNames[2] = "Bob Ray";
  game.Started = true;
  game.VoteStart[1] = game.VoteStart[2] = true;
  game.CurrentPlayer = "Ann Lee";
  store::CurrentGame.Players[1].Name = "Ann Lee";
  store::CurrentGame.Players[2].Name = "Bob Ray";
  store::CurrentGame.Players[1].Score = 0;
  store::CurrentGame.PlayerCount = 2;
  if (catOnBoard) {
    for (int c = 7; c <= 9; ++c) {
      store::BoardSquare& square = store::CurrentGame.Board[8][c];
      square.Letter = std::string(1, "CAT"[c - 7]);
      square.LetterFactor = 1;
      square.DoubleWord = false;
      square.TripleWord = false;
    }
    store::CurrentGame.Players[2].Score = 10;
  }
  for (int slot = 1; slot <= store::RackSize; ++slot) {
    store::CurrentGame.Players[1].Rack[slot] = rack.substr(slot - 1, 1);
    store::CurrentGame.Players[2].Rack[slot] = "E";
  }
  // The bag holds the rest of the set: a game file that does not hold all 100 tiles is refused.
  store::CurrentGame.Bag = store::TileDistribution;
  for (int p = 1; p <= 2; ++p)
    for (int slot = 1; slot <= store::RackSize; ++slot)
      store::CurrentGame.Bag.erase(store::CurrentGame.Bag.find(store::CurrentGame.Players[p].Rack[slot]), 1);
  if (catOnBoard)
    for (char tile : std::string("CAT")) store::CurrentGame.Bag.erase(store::CurrentGame.Bag.find(tile), 1);
  store::SaveGame(1);
  // The game screen's own choice of game and seat, which the measures that skip its prompt
  // and start in the editor need as well.
  store::SelectedGame = 1;
  store::PlayerPosition = 1;
  platform::testing::TakeLineOutput(Port);
}

// What the caller receives while the game screen runs the keys: the game number, then the
// keys, until the caller's time runs out at the next key wait.
std::size_t GameScreenBytes(bool colour, bool whole, const std::string& keys,
                            bool catOnBoard = false, const std::string& rack = "CATSXYZ") {
  NewCall(colour, whole, catOnBoard, rack);
  platform::testing::FeedLine(Port, "1" + keys);
  play::PlayYourHand();
  return platform::testing::TakeLineOutput(Port).size();
}

// What the caller receives while the move editor runs the keys, on a game screen drawn whole.
std::size_t EditorBytes(bool colour, bool whole, const std::string& keys) {
  NewCall(colour, whole);
  store::NewGameState();
  store::LoadGame(1);
  play::ShowBoardScreen();
  play::DrawGameState(1, 1);
  platform::testing::TakeLineOutput(Port);
  platform::testing::FeedLine(Port, keys);
  play::EnterPlay();
  return platform::testing::TakeLineOutput(Port).size();
}

// C A T laid from (8,7) across the centre with seven cursor keys, T taken back and laid again.
const std::string Play = "P" + Up + Down + Left + Right + Left + "C" + Right + "A" + Right + "T" + "-" + "T" + "\r";

// Plays on a board that holds CAT across the centre, each with the words it forms: BE below
// A and T (AB, TE, BE) and HYE below CAT (CH, AY, TE, HYE); and CAT itself on the empty board.
struct SeveralWordPlay {
  bool CatOnBoard;
  const char* Rack;
  std::string Keys;  // from the editor's start at the centre, Enter included
  int Words;
};
const SeveralWordPlay SeveralWordPlays[] = {
    {false, "CATSXYZ", Left + "C" + Right + "A" + Right + "T" + "\r", 1},
    {true, "BESTOXZ", Down + "B" + Right + "E" + "\r", 3},
    {true, "HYESTOX", Down + Left + "H" + Right + "Y" + Right + "E" + "\r", 4},
};

// The redraw after an accepted play of the table above, measured as RedrawAfterPlayBytes.
std::size_t RedrawAfterSeveralWordPlayBytes(bool colour, bool whole, const SeveralWordPlay& p) {
  NewCall(colour, whole, p.CatOnBoard, p.Rack);
  store::NewGameState();
  store::LoadGame(1);
  play::ShowBoardScreen();
  play::DrawGameState(1, 1);
  platform::testing::FeedLine(Port, p.Keys);
  play::EnterPlay();
  if (play::PlayRejected) return 0;
  platform::testing::TakeLineOutput(Port);
  session::BeginScreenUpdate();
  play::ShowBoardScreen();
  play::DrawGameState(1, 1);
  session::EndScreenUpdate();
  return platform::testing::TakeLineOutput(Port).size();
}

// The redraw after the accepted play: what the game screen sends after the play, less what the
// editor sent for the same keys before its redraw.
std::size_t RedrawAfterPlayBytes(bool colour, bool whole) {
  return RedrawAfterSeveralWordPlayBytes(colour, whole, {false, "CATSXYZ", Play.substr(1), 1});
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["s_at_2400bps"] = static_cast<double>(bytes) * 10 / 2400;
  state.counters["s_at_9600bps"] = static_cast<double>(bytes) * 10 / 9600;
}

template <typename Measure>
void Bytes(benchmark::State& state, Measure measure) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(Directory());
  const bool colour = state.range(0) != 0, whole = state.range(1) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = measure(colour, whole);
  std::filesystem::current_path(before);
  Report(state, bytes);
  state.SetLabel(std::string(colour ? "colour" : "plain") + (whole ? ", whole redraws" : ", differences"));
}

void BM_WholeThreeLetterPlay(benchmark::State& state) {
  Bytes(state, [](bool colour, bool whole) {
    return GameScreenBytes(colour, whole, Play) - GameScreenBytes(colour, whole, "");
  });
}

void BM_RedrawAfterAcceptedPlay(benchmark::State& state) { Bytes(state, RedrawAfterPlayBytes); }

void BM_RedrawAfterSeveralWordPlay(benchmark::State& state) {
  const SeveralWordPlay& p = SeveralWordPlays[state.range(2)];
  std::size_t fromEnter = 0;
  Bytes(state, [&](bool colour, bool whole) {
    // Everything from Enter to the next prompt: the verifying message and its clearing, the
    // redraw and the prompt.
    const std::string laid = p.Keys.substr(0, p.Keys.size() - 1);
    fromEnter = GameScreenBytes(colour, whole, "P" + p.Keys, p.CatOnBoard, p.Rack) -
                GameScreenBytes(colour, whole, "P" + laid, p.CatOnBoard, p.Rack);
    return RedrawAfterSeveralWordPlayBytes(colour, whole, p);
  });
  state.counters["words"] = p.Words;
  state.counters["enter_to_prompt"] = static_cast<double>(fromEnter);
  if (state.counters["bytes"] == 0) state.SkipWithError("the play was refused (is the dictionary built?)");
}

void BM_LetterLaid(benchmark::State& state) {
  Bytes(state, [](bool colour, bool whole) {
    return EditorBytes(colour, whole, Left + "C") - EditorBytes(colour, whole, Left);
  });
}

void BM_CursorKey(benchmark::State& state) {
  Bytes(state, [](bool colour, bool whole) {
    return EditorBytes(colour, whole, Left + Right) - EditorBytes(colour, whole, Left);
  });
}

// CPU of one difference redraw after a score changed, with everything echoed on the sysop's
// screen (captured by the test platform) as well as sent on the line.
void BM_DifferenceRedrawCpu(benchmark::State& state) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(Directory());
  NewCall(true, false);
  store::NewGameState();
  store::LoadGame(1);
  play::ShowBoardScreen();
  play::DrawGameState(1, 1);
  std::size_t bytes = 0;
  for (auto _ : state) {
    store::CurrentGame.Players[1].Score = static_cast<int16_t>(store::CurrentGame.Players[1].Score == 10 ? 11 : 10);
    session::BeginScreenUpdate();
    play::ShowBoardScreen();
    play::DrawGameState(1, 1);
    session::EndScreenUpdate();
    bytes = platform::testing::TakeLineOutput(Port).size();
    platform::testing::TakeConsoleOutput();
  }
  std::filesystem::current_path(before);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"colour", "whole"});
  for (int colour : {1, 0})
    for (int whole : {0, 1}) b->Args({colour, whole});
  b->Iterations(1);
}

}  // namespace

BENCHMARK(BM_WholeThreeLetterPlay)->Apply(Modes);
BENCHMARK(BM_RedrawAfterAcceptedPlay)->Apply(Modes);
BENCHMARK(BM_RedrawAfterSeveralWordPlay)->ArgNames({"colour", "whole", "play"})
    ->Args({1, 0, 0})->Args({0, 0, 0})->Args({1, 0, 1})->Args({0, 0, 1})->Args({1, 0, 2})
    ->Args({0, 0, 2})->Iterations(1);
BENCHMARK(BM_LetterLaid)->Apply(Modes);
BENCHMARK(BM_CursorKey)->Apply(Modes);
BENCHMARK(BM_DifferenceRedrawCpu)->Unit(benchmark::kMicrosecond);
