// The league's packets: what signing and checking a packet that carries a whole game state
// costs (the import of one packet before its change is applied), how many bytes such a packet
// is, and what handing one packet to each of a league's members costs in a binkley-style
// outbound on a real disk (LEXI_SAVE_DIR, default the current directory).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/benchfiles.h"
#include "league/mailer.h"
#include "league/packet.h"

namespace {

// A game's state as a packet carries it: an index record, a game file with a board part-way
// through a game, and the removed-points entry; mostly blanks, as the files are.
std::string GameState() {
  std::string state(226 + 1 + 7427 + 2, ' ');
  for (std::size_t i = 0; i < state.size(); i += 11) state[i] = static_cast<char>('A' + (i * 7) % 26);
  for (std::size_t i = 300; i < 900; i += 3) state[i] = '\0';
  return state;
}

league::PacketRecord ResultPacket() {
  league::PacketRecord packet;
  for (const auto& [key, value] : {std::pair<const char*, const char*>{"League", "WORDS"},
                                   {"From", "21:3/100"}, {"To", "21:3/110"}, {"Serial", "4711"},
                                   {"Kind", "RESULT"}, {"Version", "1"}, {"Game", "3"},
                                   {"Seq", "42"}})
    league::SetField(packet, key, value);
  packet.Body = league::Deflate(GameState());
  return packet;
}

const std::string Secret = "a-league-secret-of-thirty-two-b";

void BM_WriteResultPacket(benchmark::State& state) {
  const league::PacketRecord packet = ResultPacket();
  std::string bytes;
  for (auto _ : state) {
    bytes = league::WritePacket(packet, Secret);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["packet_bytes"] = static_cast<double>(bytes.size());
  state.counters["state_bytes"] = static_cast<double>(GameState().size());
}
BENCHMARK(BM_WriteResultPacket);

void BM_ImportPacket(benchmark::State& state) {
  const std::string bytes = league::WritePacket(ResultPacket(), Secret);
  for (auto _ : state) {
    league::PacketRecord packet;
    std::string reason, inflated;
    if (!league::ReadPacket(bytes, Secret, packet, reason) ||
        !league::Inflate(packet.Body, 16384, inflated))
      state.SkipWithError("the packet did not read back");
    benchmark::DoNotOptimize(inflated);
  }
  state.counters["packet_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ImportPacket);

// One packet to each member: its file written and its flow line appended under the node's
// busy flag, every step durable.
void BM_FanOut(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  std::string pattern =
      (std::filesystem::path(bench::EnvOr("LEXI_SAVE_DIR", ".")) / "lexi-fanout-XXXXXX").string();
  const std::string root = mkdtemp(pattern.data());
  std::filesystem::create_directories(root + "/outbound");
  std::filesystem::create_directories(root + "/League");
  league::LeagueFileRecord league;
  league.Outbound = root + "/outbound";
  league.OutboundZone = 21;
  const std::string bytes = league::WritePacket(ResultPacket(), Secret);
  uint32_t serial = 0;
  for (auto _ : state) {
    for (int m = 0; m < members; ++m) {
      const std::string path = root + "/League/" + league::PacketFileName(league::AddressRecord{21, 3, 100, 0}, ++serial);
      std::ofstream(path, std::ios::binary) << bytes;
      bool busy = false;
      if (league::HandToMailer(league, league::AddressRecord{21, 4, m + 1, 0}, path, busy) != 0 || busy)
        state.SkipWithError("a hand-over failed");
    }
    state.PauseTiming();
    std::filesystem::remove_all(root + "/outbound");
    std::filesystem::create_directories(root + "/outbound");
    state.ResumeTiming();
  }
  state.counters["bytes_per_change"] = static_cast<double>(bytes.size() * members);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_FanOut)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
