// Dictionary look-up on the shipped dictionary: words per second for words that are in it and
// for near misses that are not, and the records read per word over the whole word list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/benchfiles.h"
#include "play/dictionary.h"

namespace {

struct WordSets {
  std::vector<std::string> Present;
  std::vector<std::string> Absent;  // each a letter away from a word of the list
};

const WordSets& Words() {
  static const WordSets sets = [] {
    WordSets s;
    std::ifstream list(bench::WordListFile());
    for (std::string line; std::getline(list, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (line.empty()) continue;
      for (char& c : line) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      s.Present.push_back(line);
    }
    std::unordered_set<std::string> known(s.Present.begin(), s.Present.end());
    for (const std::string& w : s.Present) {
      std::string miss = w;
      for (int step = 1; step < 26 && known.count(miss); ++step)
        miss.back() = static_cast<char>('A' + (w.back() - 'A' + step) % 26);
      if (!known.count(miss)) s.Absent.push_back(miss);
    }
    s.Absent.push_back("A");                // before the first record
    s.Absent.push_back("ZZZZZZZZZZZZZZZ");  // after the last
    return s;
  }();
  return sets;
}

struct ReadCount {
  uint64_t Total = 0, Worst = 0, Wrong = 0;
};

// One untimed pass over a whole set: records read per look-up, and how many look-ups gave the
// wrong answer (0 when every word of the list is found and no miss is).
ReadCount CountReads(const std::vector<std::string>& words, bool present) {
  ReadCount count;
  const std::string path = bench::DictionaryFile();
  for (const std::string& w : words) {
    uint64_t before = play::LookUpRecordsRead;
    if (play::LookUpWordIn(path, w) != present) ++count.Wrong;
    uint64_t reads = play::LookUpRecordsRead - before;
    count.Total += reads;
    count.Worst = std::max(count.Worst, reads);
  }
  return count;
}

void ReportReads(benchmark::State& state, const std::vector<std::string>& words, bool present) {
  // The benchmark body runs more than once; the pass over the whole list is made once.
  static std::map<const void*, ReadCount> counted;
  auto it = counted.find(&words);
  if (it == counted.end()) it = counted.emplace(&words, CountReads(words, present)).first;
  const ReadCount& count = it->second;
  state.counters["set_words"] = static_cast<double>(words.size());
  state.counters["set_reads_mean"] = static_cast<double>(count.Total) / words.size();
  state.counters["set_reads_worst"] = static_cast<double>(count.Worst);
  state.counters["set_wrong"] = static_cast<double>(count.Wrong);
}

void TimeLookUps(benchmark::State& state, const std::vector<std::string>& words, bool present) {
  if (words.empty()) {
    state.SkipWithError("no word list: set LEXI_WORDS and LEXI_DICTIONARY");
    return;
  }
  const std::string path = bench::DictionaryFile();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(play::LookUpWordIn(path, words[i]));
    if (++i == words.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  ReportReads(state, words, present);
}

void BM_LookUpListedWords(benchmark::State& state) { TimeLookUps(state, Words().Present, true); }
void BM_LookUpAbsentWords(benchmark::State& state) { TimeLookUps(state, Words().Absent, false); }

}  // namespace

BENCHMARK(BM_LookUpListedWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpAbsentWords)->Unit(benchmark::kMicrosecond);
