// What a league game costs: the bytes a join and a turn of a four-player game put on the
// network (the member's CHANGE and the host's RESULT to each member), the time the host takes
// to import one change, and what one change costs a host of 50 members (the time to write the
// fan-out, and its bytes). The boards live in a scratch directory of their own in outbox mode.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "league/leaguestate.h"
#include "league/mailer.h"
#include "league/replication.h"
#include "platform/doorfiles.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "session/session.h"
#include "store/commit.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace fs = std::filesystem;

namespace {

std::string MemberName(int k) { return k == 0 ? "HUB" : "B" + std::to_string(k); }
std::string MemberAddress(int k) { return "21:3/" + std::to_string(100 + k); }

// A league of members boards (board 0 the host), each a folder with its door, outbox and inbound.
class LeagueBoards {
 public:
  explicit LeagueBoards(int members) : members_(members), previous_(fs::current_path()) {
    root_ = fs::absolute(fs::path("lexicade-league-bench-" + std::to_string(getpid())));
    for (int k = 0; k < members; ++k)
      for (const char* sub : {"door", "out", "in"}) fs::create_directories(root_ / MemberName(k) / sub);
    platform::testing::Reset();
  }
  ~LeagueBoards() {
    league::LeaveLeague();
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  void At(int board) {
    fs::current_path(root_ / MemberName(board) / "door");
    league::LeagueFileRecord r;
    r.Name = "BENCH";
    league::ReadAddress(MemberAddress(board), r.Board);
    r.BoardName = MemberName(board);
    league::ReadAddress(MemberAddress(0), r.Host);
    for (int k = 0; k < members_; ++k) {
      league::MemberRecord m;
      league::ReadAddress(MemberAddress(k), m.Address);
      m.Name = MemberName(k);
      r.Members.push_back(m);
    }
    r.Outbox = (root_ / MemberName(board) / "out").string();
    r.Inbound = (root_ / MemberName(board) / "in").string();
    r.Secret = "the league's secret for the benchmark";
    league::UseLeague(r);
    session::DoorSession.UserName = league::LeagueCallerName("Ann Lee");
  }

  // The bytes of the packets in the board's outbox, which are then moved to board to's inbound
  // (or removed when to is negative).
  std::size_t Sent(int board, int to) {
    std::size_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(root_ / MemberName(board) / "out")) {
      bytes += fs::file_size(entry.path());
      if (to >= 0)
        fs::rename(entry.path(), root_ / MemberName(to) / "in" / entry.path().filename());
      else
        fs::remove(entry.path());
    }
    return bytes;
  }

 private:
  int members_;
  fs::path previous_, root_;
};

// A four-player game under way: full racks, a few words on the board, a history; the 100
// tiles of the set between them and the bag, as the door's checks of a game file ask.
void FourPlayerGame(int turn) {
  std::string pool =
      "AAAAAAAAABBCCDDDDEEEEEEEEEEEEFFGGGHHIIIIIIIIIJKLLLLMMNNNNNNOOOOOOOOPPQRRRRRRSSSSTTTTTTUUUUVVWWXYYZ??";
  auto take = [&pool](char c) { pool.erase(pool.find(c), 1); };
  store::NewGameState();
  store::LoadGameIndex();
  store::GameIndexRecord& record = store::GameIndex[1];
  const char* names[] = {"Ann Lee@HUB", "Bo Chan@B1", "Cy Dee@B2", "Di Fox@B3"};
  const std::string words[] = {"QUARTZ", "GLOVES", "WHISK", "BANJO", "FLYER", "MIGHT"};
  for (int w = 0; w < 6; ++w)
    for (std::size_t i = 0; i < words[w].size(); ++i) {
      store::BoardSquare& square = store::CurrentGame.Board[2 + 2 * w][3 + static_cast<int>(i)];
      square.Letter = std::string(1, words[w][i]);
      square.LetterFactor = 1;  // a covered square's premiums are used up
      square.DoubleWord = square.TripleWord = false;
      take(words[w][i]);
    }
  store::CurrentGame.PlayerCount = 4;
  for (int p = 1; p <= 4; ++p) {
    record.PlayerNames[p] = names[p - 1];
    record.LastPlayed[p] = "12/24/26 10:00 AM";
    store::CurrentGame.Players[p].Name = names[p - 1];
    store::CurrentGame.Players[p].Score = static_cast<int16_t>(20 * p + turn);
    for (int s = 1; s <= store::RackSize; ++s) {
      store::CurrentGame.Players[p].Rack[s] = pool.substr(0, 1);
      pool.erase(0, 1);
    }
  }
  store::CurrentGame.Bag = pool;
  record.Started = true;
  record.CurrentPlayer = names[turn % 4];
  for (int h = 1; h <= 6; ++h) {
    store::CurrentGame.History[h].PlayNo = static_cast<uint8_t>(h);
    store::CurrentGame.History[h].Word = words[h - 1];
    store::CurrentGame.History[h].Points = 12;
    store::CurrentGame.History[h].PlayerName = names[(h - 1) % 4];
    store::CurrentGame.History[h].KeyRow = store::CurrentGame.History[h].KeyEndRow = static_cast<uint8_t>(2 * h);
    // The square after the word's last letter, as the play's scan left it.
    store::CurrentGame.History[h].KeyCol = store::CurrentGame.History[h].KeyEndCol = static_cast<uint8_t>(3 + words[h - 1].size());
  }
  store::CurrentGame.PlayNumber = 7;
}

void Change(int turn) {
  platform::LockDoorFiles(platform::DoorLock::Exclusive);
  FourPlayerGame(turn);
  store::SaveGameIndex();
  store::SaveGame(1);
  store::CommitDoorFiles();
  platform::UnlockDoorFiles();
}

// A turn of a four-player game: the member's CHANGE, then the host's RESULT to each of the
// three members.
void BytesPerTurn(benchmark::State& state) {
  LeagueBoards boards(4);
  int turn = 0;
  std::size_t change = 0, results = 0;
  for (auto _ : state) {
    boards.At(1);
    Change(++turn);
    change = boards.Sent(1, 0);
    boards.At(0);
    league::ImportPackets();
    results = boards.Sent(0, -1);
  }
  state.counters["change_bytes"] = static_cast<double>(change);
  state.counters["result_bytes_each"] = static_cast<double>(results) / 3;
  state.counters["network_bytes"] = static_cast<double>(change + results);
}
BENCHMARK(BytesPerTurn)->Unit(benchmark::kMillisecond);

// A join of a new game: one name in the index and a game file of one player.
void BytesPerJoin(benchmark::State& state) {
  LeagueBoards boards(4);
  std::size_t change = 0, results = 0;
  int game = 0, joins = 0;
  for (auto _ : state) {
    game = game % store::GameCount + 1;
    boards.At(1);
    platform::LockDoorFiles(platform::DoorLock::Exclusive);
    store::LoadGameIndex();
    store::NewGameState();
    store::GameIndex[game] = store::EmptyGameIndexRecord(game);
    const std::string name = "Joiner " + std::to_string(++joins) + "@B1";
    store::GameIndex[game].PlayerNames[1] = name;
    store::CurrentGame.Players[1].Name = name;
    store::CurrentGame.PlayerCount = 1;
    store::SaveGameIndex();
    store::SaveGame(game);
    store::CommitDoorFiles();
    platform::UnlockDoorFiles();
    change = boards.Sent(1, 0);
    boards.At(0);
    league::ImportPackets();
    results = boards.Sent(0, -1);
  }
  state.counters["change_bytes"] = static_cast<double>(change);
  state.counters["result_bytes_each"] = static_cast<double>(results) / 3;
}
BENCHMARK(BytesPerJoin)->Unit(benchmark::kMillisecond);

// The host's import of one member's turn, fan-out to three members included.
void ImportPerPacket(benchmark::State& state) {
  LeagueBoards boards(4);
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    boards.At(1);
    Change(++turn);
    boards.Sent(1, 0);
    boards.At(0);
    state.ResumeTiming();
    league::ImportPackets();
    state.PauseTiming();
    boards.Sent(0, -1);
    state.ResumeTiming();
  }
}
BENCHMARK(ImportPerPacket)->Unit(benchmark::kMillisecond);

// One change of the host's own caller in a league of 50 boards: 49 RESULT packets written,
// made durable and handed over with the change.
void HostFanOut(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  LeagueBoards boards(members);
  boards.At(0);
  int turn = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Change(++turn);
    state.PauseTiming();
    bytes = boards.Sent(0, -1);
    state.ResumeTiming();
  }
  state.counters["fanout_bytes"] = static_cast<double>(bytes);
  state.counters["packets"] = members - 1;
}
BENCHMARK(HostFanOut)->Arg(4)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
