// Dictionary look-up on the shipped dictionary: words per second for words that are in it and
// for near misses that are not, and the records read per word over the whole word list. Side
// by side in the same run: the look-up as a validation makes it (the file opened once, blocks
// kept), a bisection over the same records held in memory, and the search look(1) makes (a
// byte bisection over the sorted text list) done in this process without a process start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/benchfiles.h"
#include "play/dictionary.h"
#include "session/config.h"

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

// The listed words in a shuffled order, as the words of real plays come.
const std::vector<std::string>& ShuffledWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w = Words().Present;
    std::mt19937 random(7);
    std::shuffle(w.begin(), w.end(), random);
    return w;
  }();
  return words;
}

// As during a validation: the dictionary opened once, every word looked up in it, in list
// order (neighbours share their blocks) or shuffled.
void BM_LookUpInOpenDictionary(benchmark::State& state) {
  const std::vector<std::string>& words = state.range(0) ? ShuffledWords() : Words().Present;
  if (words.empty()) {
    state.SkipWithError("no word list");
    return;
  }
  session::DoorConfig.DictionaryPath = bench::DictionaryFile();
  play::OpenDictionary();
  std::size_t i = 0;
  const uint64_t blocksBefore = play::LookUpBlocksRead;
  for (auto _ : state) {
    benchmark::DoNotOptimize(play::LookUpWord(words[i]));
    if (++i == words.size()) i = 0;
  }
  play::CloseDictionary();
  state.SetItemsProcessed(state.iterations());
  state.counters["blocks_read_per_word"] =
      static_cast<double>(play::LookUpBlocksRead - blocksBefore) / static_cast<double>(state.iterations());
}

// As a real play pays for its words: every validation opens the dictionary afresh (its kept
// records and blocks are dropped at each opening), and a play forms one to a few new words,
// taken here at random from the list. The time is per play; per word it is that over the
// play's words.
void BM_LookUpAsAPlayValidates(benchmark::State& state) {
  const std::vector<std::string>& words = ShuffledWords();
  if (words.empty()) {
    state.SkipWithError("no word list");
    return;
  }
  const int perPlay = static_cast<int>(state.range(0));
  session::DoorConfig.DictionaryPath = bench::DictionaryFile();
  std::size_t i = 0;
  const uint64_t blocksBefore = play::LookUpBlocksRead;
  for (auto _ : state) {
    play::OpenDictionary();
    for (int k = 0; k < perPlay; ++k) {
      benchmark::DoNotOptimize(play::LookUpWord(words[i]));
      if (++i == words.size()) i = 0;
    }
    play::CloseDictionary();
  }
  state.SetItemsProcessed(state.iterations() * perPlay);
  state.counters["blocks_read_per_word"] =
      static_cast<double>(play::LookUpBlocksRead - blocksBefore) /
      static_cast<double>(state.iterations() * perPlay);
}

// The same records in memory (blanks removed), bisected the same way.
void BM_InMemoryBisection(benchmark::State& state) {
  static const std::vector<std::string> records = [] {
    std::vector<std::string> r;
    std::ifstream file(bench::DictionaryFile(), std::ios::binary);
    char bytes[play::DictionaryRecordSize];
    while (file.read(bytes, sizeof bytes)) {
      std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(bytes[0]), play::DictionaryWordCapacity);
      std::string word(bytes + 1, length);
      word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
      r.push_back(word);
    }
    return r;
  }();
  const std::vector<std::string>& words = Words().Present;
  if (words.empty() || records.empty()) {
    state.SkipWithError("no word list or dictionary");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& w = words[i];
    std::size_t lo = 0, hi = records.size();
    bool found = false;
    while (lo < hi && !found) {
      std::size_t mid = lo + (hi - lo) / 2;
      int order = records[mid].compare(w);
      if (order == 0) found = true;
      else if (order < 0) lo = mid + 1;
      else hi = mid;
    }
    benchmark::DoNotOptimize(found);
    if (++i == words.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// What look(1) does for one word once its process has started: a bisection by byte offset over
// the sorted text list in memory, to the first line not less than the word.
void BM_LookStyleSearchInProcess(benchmark::State& state) {
  static const std::string text = [] {
    std::vector<std::string> lines = Words().Present;
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }();
  const std::vector<std::string>& words = Words().Present;
  if (words.empty()) {
    state.SkipWithError("no word list");
    return;
  }
  auto lineAt = [&](std::size_t at) {  // the line that starts after the byte at - 1
    while (at > 0 && text[at - 1] != '\n') --at;
    return at;
  };
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& w = words[i];
    std::size_t lo = 0, hi = text.size();
    while (lo < hi) {
      std::size_t mid = lineAt(lo + (hi - lo) / 2);
      std::size_t end = text.find('\n', mid);
      if (text.compare(mid, end - mid, w) < 0) lo = end + 1;
      else hi = mid;
    }
    std::size_t end = text.find('\n', lo);
    benchmark::DoNotOptimize(lo < text.size() && text.compare(lo, end - lo, w) == 0);
    if (++i == words.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_LookUpListedWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpAbsentWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpInOpenDictionary)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpAsAPlayValidates)->ArgName("words")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InMemoryBisection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookStyleSearchInProcess)->Unit(benchmark::kMicrosecond);
