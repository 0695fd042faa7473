// Callers one after another in one door directory: the input is up to six calls split at each
// byte 255, each a byte that picks who calls (one of them the sysop) and how (at the keyboard,
// or remote on COM1 with the BBS's DORINFO1.DEF, whose bytes then come over the line, with CTS
// or XON/XOFF flow control), and then the keys. Whatever is typed or sent, the door must not fault, and what it leaves on disk
// after each call (the index and the game files) it must read again on the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bbs/serial.h"
#include "door/doormain.h"
#include "fuzz/fuzzing.h"
#include "platform/dos.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "session/config.h"
#include "session/session.h"
#include "store/gamefile.h"
#include "store/gameindex.h"

namespace {

constexpr char Separator = '\xff';
struct Caller {
  const char* First;
  const char* Last;
};
const Caller Callers[] = {{"Ann", "Lee"}, {"Bo", "Chan"}, {"Joe", "Sysop"}};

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
                           "Errors.Dat", "Lexicade.Log", "Lexicade.Jnl", "Lexicade.Lck", "Dorinfo1.Def"})
    fuzzing::RemoveFile(name);
  for (int g = 1; g <= store::GameCount; ++g) fuzzing::RemoveFile(store::GameFileName(g));
}

void Call(uint32_t number, const Caller& caller, bool remote, bool xonXoff, const std::string& keys) {
  platform::testing::Reset();
  platform::testing::ResetLines();
  platform::testing::SetRandomSeed(number);
  session::DoorSession = {};
  session::DoorConfig = {};
  static char program[] = "lexidoor", local[] = "LOCAL", configFile[] = "Lexicade.Cfg";
  static char* localArgv[] = {program, local, nullptr};
  static char* remoteArgv[] = {program, configFile, nullptr};
  platform::SetCommandLine(2, remote ? remoteArgv : localArgv);
  platform::ExitProc = nullptr;
  static const std::string shippedConfig = SourceFile("data/Lexicade.Cfg");
  std::string config = shippedConfig;
  if (xonXoff) config.replace(config.rfind("YES"), 3, "NO");
  fuzzing::WriteFile("Lexicade.Cfg", config);
  if (remote) {
    // The shipped configuration's drop file, a QBBS DORINFO1.DEF in the door directory.
    fuzzing::WriteFile("Dorinfo1.Def", std::string("THE TEST BOARD\r\nJOE\r\nSYSOP\r\nCOM1\r\n") +
                                           "2400 BAUD,N,8,1\r\n 0\r\n" + caller.First + "\r\n" +
                                           caller.Last + "\r\nSPRINGFIELD, IL\r\n1\r\n100\r\n45\r\n");
    platform::testing::FeedLine(1, keys);
  } else {
    platform::testing::QueueConsoleLine(std::string(caller.First) + " " + caller.Last);
    platform::testing::QueueKeys(keys);
  }
  fuzzing::Refusable([] { session::DoorMain(); });
  for (int port = 1; port <= 4; ++port) bbs::ComClose(port, false);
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
    const auto who = static_cast<uint8_t>(input[at]);
    Call(call, Callers[who % 3], (who & 4) != 0, (who & 8) != 0, input.substr(at + 1, end - at - 1));
    CheckDoorState();
    at = end + 1;
  }
  return 0;
}
