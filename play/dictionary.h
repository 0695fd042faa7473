// Dictionary look-up: the sorted file of 16-byte records at DoorConfig.DictionaryPath (a length
// byte and 15 characters, upper case, ascending byte order), searched by bisection with a few
// record reads per word. The file is opened once for a whole validation, at its first new word,
// and the few blocks of it read last, with the records that every bisection probes first, are
// kept while it is open, never the whole file.
#pragma once
#include <cstdint>
#include <string>

namespace play {

inline constexpr std::size_t DictionaryRecordSize = 16;
inline constexpr std::size_t DictionaryWordCapacity = 15;

// True when the word is in the dictionary; false also when the file cannot be opened.
bool LookUpWord(const std::string& word);

// Between these, LookUpWord searches the one dictionary file opened here (a validation).
void OpenDictionary();
void CloseDictionary();

// The same search in the dictionary file at path (used by LookUpWord and the benchmarks).
bool LookUpWordIn(const std::string& path, const std::string& word);

// Records read by all look-ups so far (the benchmarks read it to count reads per word).
extern uint64_t LookUpRecordsRead;
extern uint64_t LookUpBlocksRead;  // blocks read from the file (the rest came from memory)

// The refusal of a word that is not in the dictionary as the game screen shows it.
void ShowWordNotFound(const std::string& word);

}  // namespace play
