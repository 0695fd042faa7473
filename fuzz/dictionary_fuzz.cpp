// The dictionary file, which the sysop builds or replaces: the first input byte counts the
// words to look up (up to 8), each given as a length byte and its letters, and the rest is
// the file. Any file is searched without fault, and the words looked up in one validation
// (the file held open, its blocks and first probes kept) are found exactly when each looked
// up alone is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzing.h"
#include "platform/testing.h"
#include "play/dictionary.h"
#include "session/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("dictionary");
  fuzzing::Input in{data, size};
  std::vector<std::string> words(in.Byte() % 9);
  for (std::string& word : words) {
    std::size_t length = in.Byte() % 17;
    while (length-- > 0 && in.Size > 0) word += static_cast<char>(in.Byte());
  }
  fuzzing::WriteFile("lexicade.dic", in.Rest());

  platform::testing::Reset();
  session::DoorConfig = {};
  session::DoorConfig.DictionaryPath = "lexicade.dic";
  std::vector<bool> alone, together;
  if (!fuzzing::Refusable([&] {
        for (const std::string& word : words) alone.push_back(play::LookUpWordIn("lexicade.dic", word));
      }))
    return 0;
  const bool ran = fuzzing::Refusable([&] {
    play::OpenDictionary();
    for (const std::string& word : words) together.push_back(play::LookUpWord(word));
    play::CloseDictionary();
  });
  if (!ran || alone != together) std::abort();
  return 0;
}
