// Callers at the keyboard, one call after another in one door directory: the input is up to
// six calls split at each byte 255, each a byte that picks who logs in (one of them the sysop)
// and then the keys typed. Whatever is typed, the door must not fault, and what it leaves on
// disk after each call (the index and the game files) it must read again on the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzzing.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "session/config.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

constexpr char Separator = '\xff';
const char* const Names[] = {"Ann Lee", "Bo Chan", "Joe Sysop"};

std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(LEXICADE_SOURCE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The door directory's own files, the same for every input: the shipped configuration,
// screens and help, and a dictionary of the shipped list's words of two to four letters,
// sorted as the dictionary builder writes them.
void ShippedFiles() {
  for (const char* name : {"Lexicade.Cfg", "openscr.ans", "openscr.asc", "gamebrd.ans",
                           "gamebrd.asc", "lexicade.hlp"})
    fuzzing::WriteFile(name, SourceFile(std::string("data/") + name));
  std::vector<std::string> words;
  std::string list = SourceFile("data/words.txt");
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string word = list.substr(at, end - at);
    at = end + 1;
    if (word.size() < 2 || word.size() > 4) continue;
    for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  std::string dictionary;
  for (const std::string& word : words) {
    std::string record(16, '\0');
    record[0] = static_cast<char>(word.size());
    record.replace(1, word.size(), word);
    dictionary += record;
  }
  fuzzing::WriteFile("lexicade.dic", dictionary);
}

// What the calls write; each input starts without any of it.
void RemoveDoorState() {
  for (const char* name : {"Lexigam.Ndx", "Removed.Dat", "Winners.Blt", "lexiblt.ans", "lexiblt.asc",
                           "Errors.Dat", "Lexicade.Log", "Lexicade.Jnl", "Lexicade.Lck"})
    fuzzing::RemoveFile(name);
  for (int g = 1; g <= store::GameCount; ++g) fuzzing::RemoveFile(store::GameFileName(g));
}

void Call(uint32_t number, const std::string& name, const std::string& keys) {
  platform::testing::Reset();
  platform::testing::SetRandomSeed(number);
  session::DoorSession = {};
  session::DoorConfig = {};
  static char program[] = "lexidoor", local[] = "LOCAL";
  static char* argv[] = {program, local, nullptr};
  platform::SetCommandLine(2, argv);
  platform::ExitProc = nullptr;
  platform::testing::QueueConsoleLine(name);
  platform::testing::QueueKeys(keys);
  fuzzing::Refusable([] { session::DoorMain(); });
  platform::testing::TakeConsoleOutput();
}

// The next call reads what this one left: the index whole, and every game it lists.
void CheckDoorState() {
  platform::testing::Reset();
  if (!fuzzing::Refusable([] { store::LoadGameIndex(); })) std::abort();
  for (int g = 1; g <= store::GameCount; ++g) {
    if (store::IsEmptySlot(g)) continue;
    if (!store::GameFileLoadable(g) || !fuzzing::Refusable([g] { store::LoadGame(g); })) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzzing::InScratchDirectory scratch("caller");
  static const bool shipped = (ShippedFiles(), true);
  (void)shipped;
  RemoveDoorState();

  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  for (uint32_t call = 1; call <= 6 && at < input.size(); ++call) {
    std::size_t end = input.find(Separator, at);
    if (end == std::string::npos) end = input.size();
    const std::string name = Names[static_cast<uint8_t>(input[at]) % 3];
    Call(call, name, input.substr(at + 1, end - at - 1));
    CheckDoorState();
    at = end + 1;
  }
  return 0;
}
