// Feeds bytes to the reader of the league file "League.Cfg" (a sysop's hand-written text).
// It may not crash, hang or read out of bounds; what it refuses is told in one line that
// names the file, and what it accepts holds together (this board and the host are members).
#include <cstddef>
#include <cstdint>
#include <string>

#include "league/leaguefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  league::LeagueFileRecord league;
  std::string problem;
  if (league::ParseLeagueFile(text, "League.Cfg", league, problem)) {
    const league::MemberRecord* board = league::FindMember(league, league.Board);
    if (board == nullptr || board->Name != league.BoardName) __builtin_trap();
    if (league::FindMember(league, league.Host) == nullptr) __builtin_trap();
    if (league.Outbound.empty() == league.Outbox.empty()) __builtin_trap();
    for (const league::MemberRecord& member : league.Members) {
      league::AddressRecord again;
      if (!league::ReadAddress(league::AddressText(member.Address), again) ||
          !league::SameAddress(again, member.Address))
        __builtin_trap();
    }
  } else if (problem.compare(0, 10, "League.Cfg") != 0 ||
             problem.find_first_of("\r\n") != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
