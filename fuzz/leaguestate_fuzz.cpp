// "League.Dat", what a board of a league keeps between its runs: any bytes read as the file give
// entries that hold together (games 1 to 9, hashes as the door writes them, spool names that
// stay inside the spool folder, no field with a control character or a tab) and that write back
// as a text which reads back to the same entries and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "league/leaguestate.h"

namespace {

bool Clean(const std::string& field) {
  for (char c : field)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

bool Hash(const std::string& text) {
  if (text.empty()) return true;
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool Same(const league::LeagueStateRecord& a, const league::LeagueStateRecord& b) {
  if (a.Serial != b.Serial || a.Pending.size() != b.Pending.size() ||
      a.Members.size() != b.Members.size() || a.Spool.size() != b.Spool.size())
    return false;
  for (int g = 1; g <= 9; ++g)
    if (a.Games[g].Seq != b.Games[g].Seq || a.Games[g].Confirmed != b.Games[g].Confirmed ||
        a.Games[g].Head != b.Games[g].Head)
      return false;
  for (std::size_t k = 0; k < a.Pending.size(); ++k) {
    const league::PendingRecord& p = a.Pending[k];
    const league::PendingRecord& q = b.Pending[k];
    if (p.Serial != q.Serial || p.Game != q.Game || p.Base != q.Base || p.New != q.New ||
        p.Who != q.Who || p.What != q.What || p.Date != q.Date)
      return false;
  }
  for (std::size_t k = 0; k < a.Members.size(); ++k) {
    const league::MemberStateRecord& m = a.Members[k];
    const league::MemberStateRecord& n = b.Members[k];
    if (m.Address != n.Address || m.Window.Highest != n.Window.Highest ||
        m.Window.Seen != n.Window.Seen || m.LastDate != n.LastDate || m.Applied != n.Applied)
      return false;
  }
  for (std::size_t k = 0; k < a.Spool.size(); ++k)
    if (a.Spool[k].Name != b.Spool[k].Name || a.Spool[k].To != b.Spool[k].To) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const league::LeagueStateRecord record = league::ParseLeagueState(text);
  for (int g = 1; g <= 9; ++g)
    if (!Hash(record.Games[g].Confirmed) || !Hash(record.Games[g].Head)) std::abort();
  for (const league::PendingRecord& p : record.Pending)
    if (p.Game < 1 || p.Game > 9 || !Hash(p.Base) || !Hash(p.New) || !Clean(p.Who) ||
        !Clean(p.What) || !Clean(p.Date))
      std::abort();
  for (std::size_t k = 0; k < record.Members.size(); ++k) {
    const league::MemberStateRecord& m = record.Members[k];
    if (m.Address.empty() || !Clean(m.Address) || !Clean(m.LastDate)) std::abort();
    for (std::size_t j = 0; j < k; ++j)
      if (record.Members[j].Address == m.Address) std::abort();
  }
  for (const league::SpoolRecord& s : record.Spool)
    if (s.Name.empty() || s.Name[0] == '.' || s.Name.find('/') != std::string::npos ||
        !Clean(s.Name) || s.To.empty() || !Clean(s.To))
      std::abort();
  const std::string written = league::LeagueStateText(record);
  const league::LeagueStateRecord again = league::ParseLeagueState(written);
  if (!Same(record, again) || league::LeagueStateText(again) != written) std::abort();
  return 0;
}
