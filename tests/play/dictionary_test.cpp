// Dictionary look-up over small hand-built dictionary files.
#include "play/dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "session/config.h"
#include "platform/dos.h"
#include "tests/play/wordfixture.h"
#include "tests/support/files.h"

namespace {

using wordfixture::Record;
using wordfixture::WriteDictionary;
using wordfixture::WriteFile;

struct LookUpCase {
  const char* word;
  bool found;
};

void ExpectLookUps(const std::string& path, const std::vector<LookUpCase>& cases) {
  for (const LookUpCase& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(play::LookUpWordIn(path, c.word), c.found);
  }
}

TEST(LookUpWord, FindsEveryWordAndNothingElse) {
  std::string path = WriteDictionary(
      "groups.dic", {"AA", "AAH", "AAL", "AB", "ABA", "BE", "BED", "BEE", "CAT", "ZZZ"});
  ExpectLookUps(path, {{"AA", true},   {"AAH", true},  {"AAL", true},  {"AB", true},
                       {"ABA", true},  {"BE", true},   {"BED", true},  {"BEE", true},
                       {"CAT", true},  {"ZZZ", true},  {"A", false},   {"AAA", false},
                       {"AAX", false}, {"ABAC", false}, {"BEDS", false}, {"CA", false},
                       {"ZZZZ", false}, {"ZZ", false}, {"", false},    {"aa", false}});
}

TEST(LookUpWord, WordsAloneInTheirGroupAtBothEnds) {
  // AX alone at record 0 and ZO alone at the last record, each the only word of its group.
  std::string path = WriteDictionary("ends.dic", {"AX", "BA", "BAD", "BAT", "ME", "ZO"});
  ExpectLookUps(path, {{"AX", true}, {"ZO", true}, {"BAT", true}, {"ME", true},
                       {"AA", false}, {"ZOO", false}, {"ZZ", false}, {"AXE", false}});
}

TEST(LookUpWord, SmallDictionaries) {
  ExpectLookUps(WriteDictionary("one.dic", {"QI"}), {{"QI", true}, {"QA", false}, {"QIS", false}});
  ExpectLookUps(WriteDictionary("two.dic", {"AB", "AD"}),
                {{"AB", true}, {"AD", true}, {"AC", false}, {"AE", false}});
  ExpectLookUps(WriteFile("empty.dic", ""), {{"QI", false}, {"", false}});
}

TEST(LookUpWord, BlanksInRecordsAreIgnored) {
  std::string bytes = Record("CAT            ") + Record(" DOG") + Record("E G G") +
                      std::string(1, '\3') + "HEN" + std::string(12, 'X');
  std::string path = WriteFile("padded.dic", bytes);
  ExpectLookUps(path, {{"CAT", true}, {"DOG", true}, {"EGG", true}, {"HEN", true},
                       {"CAT ", false}, {"HENX", false}});
}

// A FIFO planted as the dictionary stops the door with a run-time error, for the sysop to
// hear of, where a missing one only finds no word.
TEST(LookUpWord, AFifoInPlaceOfTheDictionaryStopsTheDoor) {
  std::string path = wordfixture::FixtureDirectory() + "fifo.dic";
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  EXPECT_EQ(support::HaltCodeInChild([&] { play::LookUpWordIn(path, "CAT"); }),
            platform::ErrAccessDenied);
  session::DoorConfig.DictionaryPath = path;
  EXPECT_EQ(support::HaltCodeInChild([] {
              play::OpenDictionary();
              play::LookUpWord("CAT");
            }),
            platform::ErrAccessDenied);
  std::filesystem::remove(path);
}

TEST(LookUpWord, MissingDictionaryFindsNothing) {
  std::string path = wordfixture::FixtureDirectory() + "absent.dic";
  EXPECT_FALSE(play::LookUpWordIn(path, "CAT"));
  session::DoorConfig.DictionaryPath = path;
  EXPECT_FALSE(play::LookUpWord("CAT"));
}

TEST(LookUpWord, UsesTheConfiguredDictionary) {
  session::DoorConfig.DictionaryPath = WriteDictionary("configured.dic", {"CAT", "DOG"});
  EXPECT_TRUE(play::LookUpWord("DOG"));
  EXPECT_FALSE(play::LookUpWord("COW"));
}

// Every present and absent word of dictionaries of 1 to 70 words is decided within
// floor(log2(size)) + 1 record reads.
TEST(LookUpWord, ReadsAboutLog2OfTheRecords) {
  for (int size = 1; size <= 70; ++size) {
    std::vector<std::string> words;
    for (int i = 0; i < size; ++i)
      words.push_back(std::string(1, static_cast<char>('A' + i / 26 % 26)) +
                      static_cast<char>('A' + i % 26) + "B");
    std::string path = WriteDictionary("sizes.dic", words);
    const uint64_t limit = static_cast<uint64_t>(std::floor(std::log2(size))) + 1;
    std::vector<std::string> probes = words;
    for (const std::string& w : words) probes.push_back(w.substr(0, 2) + "A");  // just before
    probes.push_back(words.back() + "Z");                                      // after the last
    for (const std::string& probe : probes) {
      SCOPED_TRACE(std::to_string(size) + " " + probe);
      uint64_t before = play::LookUpRecordsRead;
      EXPECT_EQ(play::LookUpWordIn(path, probe), probe.back() == 'B');
      EXPECT_LE(play::LookUpRecordsRead - before, limit);
    }
  }
}

// One validation opens the file once, at its first word: a dictionary removed after that is
// still read for the other words.
TEST(LookUpWord, TheDictionaryOpenedForAValidationServesEveryWord) {
  session::DoorConfig.DictionaryPath = WriteDictionary("held.dic", {"CAT", "DOG", "EMU"});
  play::OpenDictionary();
  EXPECT_TRUE(play::LookUpWord("CAT"));
  ASSERT_TRUE(std::filesystem::remove(session::DoorConfig.DictionaryPath));
  EXPECT_TRUE(play::LookUpWord("DOG"));
  EXPECT_TRUE(play::LookUpWord("EMU"));
  EXPECT_FALSE(play::LookUpWord("COW"));
  play::CloseDictionary();
  EXPECT_FALSE(play::LookUpWord("DOG"));  // closed: the file is gone
}

// While a validation holds the dictionary, the blocks read last are kept: the same word again
// reads nothing from the file, while every look-up still counts the records it probes. The
// next opening reads afresh.
TEST(LookUpWord, RecentBlocksComeFromMemory) {
  std::vector<std::string> words;
  for (int i = 0; i < 2000; ++i)
    words.push_back(std::string(1, static_cast<char>('A' + i / 676)) + static_cast<char>('A' + i / 26 % 26) +
                    static_cast<char>('A' + i % 26));
  session::DoorConfig.DictionaryPath = WriteDictionary("blocks.dic", words);
  play::OpenDictionary();
  ASSERT_TRUE(play::LookUpWord("BCD"));
  const uint64_t blocks = play::LookUpBlocksRead, records = play::LookUpRecordsRead;
  EXPECT_TRUE(play::LookUpWord("BCD"));
  EXPECT_EQ(play::LookUpBlocksRead, blocks);
  EXPECT_GT(play::LookUpRecordsRead, records);
  play::CloseDictionary();
  play::OpenDictionary();
  EXPECT_TRUE(play::LookUpWord("BCD"));
  EXPECT_GT(play::LookUpBlocksRead, blocks);
  play::CloseDictionary();
}

// A dictionary larger than the probes kept from memory: in an open dictionary, words in any
// order are decided right within floor(log2(size)) + 1 record reads, and once the probes every
// bisection shares are known, a word costs about one read of the file (two where its last
// records straddle two blocks).
TEST(LookUpWord, ALargeOpenDictionaryReadsAboutOneBlockAWord) {
  auto word = [](int n) {
    std::string w(4, 'A');
    for (int i = 3; i >= 0; --i, n /= 26) w[static_cast<std::size_t>(i)] = static_cast<char>('A' + n % 26);
    return w;
  };
  constexpr int Size = 50000;
  std::vector<std::string> words;
  for (int i = 0; i < Size; ++i) words.push_back(word(i * 7 + 1));
  session::DoorConfig.DictionaryPath = WriteDictionary("large.dic", words);
  const uint64_t limit = static_cast<uint64_t>(std::floor(std::log2(Size))) + 1;
  play::OpenDictionary();
  for (int pass = 0; pass < 2; ++pass) {
    const uint64_t passBlocks = play::LookUpBlocksRead;
    int lookUps = 0;
    for (int i = 0; i < Size; i += 97) {
      const int n = (i * 7919) % Size;  // scattered over the file
      for (bool present : {true, false}) {
        const std::string probe = word(n * 7 + (present ? 1 : 4));
        SCOPED_TRACE(probe);
        const uint64_t records = play::LookUpRecordsRead, blocks = play::LookUpBlocksRead;
        EXPECT_EQ(play::LookUpWord(probe), present);
        ++lookUps;
        EXPECT_LE(play::LookUpRecordsRead - records, limit);
        if (pass == 1) {
          EXPECT_LE(play::LookUpBlocksRead - blocks, 2u);
        }
      }
    }
    if (pass == 1) {
      EXPECT_LE(play::LookUpBlocksRead - passBlocks, static_cast<uint64_t>(lookUps) * 11 / 10);
    }
  }
  play::CloseDictionary();
}

// A dictionary rewritten in place, even to the same size, is read afresh.
TEST(LookUpWord, ARewrittenDictionaryIsReadAfresh) {
  std::string path = WriteDictionary("changed.dic", {"CAT", "DOG"});
  EXPECT_TRUE(play::LookUpWordIn(path, "DOG"));
  WriteDictionary("changed.dic", {"CAT", "DOT"});
  EXPECT_FALSE(play::LookUpWordIn(path, "DOG"));
  EXPECT_TRUE(play::LookUpWordIn(path, "DOT"));
}

// A file cut inside its last record holds only its whole records.
TEST(LookUpWord, APartRecordAtTheEndIsNotRead) {
  std::string bytes = Record("CAT") + Record("DOG") + Record("EMU").substr(0, 9);
  std::string path = WriteFile("cut.dic", bytes);
  ExpectLookUps(path, {{"CAT", true}, {"DOG", true}, {"EMU", false}});
}

}  // namespace
