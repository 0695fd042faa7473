// Where the benchmarks find the shipped word list and the dictionary built from it
// (bench/run.sh passes both; the defaults suit a run from the source directory).
#pragma once
#include <cstdlib>
#include <string>

namespace bench {

inline std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

inline std::string DictionaryFile() { return EnvOr("LEXI_DICTIONARY", "build/door/lexicade.dic"); }
inline std::string WordListFile() { return EnvOr("LEXI_WORDS", "data/words.txt"); }

}  // namespace bench
