// Reading and writing "League.Dat" (one entry a line: "SERIAL", "GAME", "PENDING", "MEMBER" or
// "SPOOL", then its fields apart by tabs, each line ended by CR LF), and a game's state as the
// three files of the door directory hold it.
#include "league/leaguestate.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dos.h"
#include "session/textutil.h"
#include "store/gamefile.h"
#include "store/gameindex.h"
#include "store/indexrecord.h"
#include "store/removedfile.h"

namespace league {

namespace {

// Far more than nine games and a league of members ever leave; a longer file is not the
// door's own and is not read past this.
constexpr std::size_t MaxFileBytes = 512 * 1024;
constexpr std::size_t MaxFieldBytes = 200;
// Nine slots of 226 bytes, 2034 in all, with game g at offset (g - 1) * 226.
constexpr std::size_t IndexFileSize = store::IndexRecordSize * store::GameCount;

// Takes digits alone, since strtoull would also accept a sign or leading blanks. Twenty digits is
// the length of the largest 64-bit number; a larger one of the same length comes back as that
// maximum, which the test against high refuses for any smaller limit. After a false return value
// may still have been written, so callers read into a local first.
bool ReadUnsigned(const std::string& text, uint64_t high, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return value <= high;
}

// Leaves value as it was when the text is refused.
bool ReadSerial(const std::string& text, uint32_t& value) {
  uint64_t v = 0;
  if (!ReadUnsigned(text, UINT32_MAX, v)) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// Lets through 1 to 9 only, which is what makes the result usable as an index into Games and as a
// slot number.
bool ReadGame(const std::string& text, int& game) {
  uint64_t v = 0;
  if (!ReadUnsigned(text, store::GameCount, v) || v < 1) return false;
  game = static_cast<int>(v);
  return true;
}

// A state's hash as Sha256Hex writes it, or "" for the empty game's.
bool HashField(const std::string& text) {
  if (text.empty()) return true;
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// At most 16 digits, so the shifts never push a bit out of the 64: "1f" gives 1 * 16 + 15 = 31.
// Capitals are refused, as Hex64 writes none. On a bad digit value holds what was read so far.
bool ReadHex64(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 16) return false;
  value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

// Fills the digits from the right and always gives 16 of them: 31 becomes "000000000000001f".
std::string Hex64(uint64_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int k = 15; k >= 0; --k, value >>= 4) text[k] = digits[value & 15];
  return text;
}

// Takes one entry into the record. GAME, PENDING and MEMBER are built in a local and stored only
// once their checked fields have all been read, so a damaged line changes nothing. An unknown word
// or a wrong number of fields falls through and is dropped.
void ReadLine(const std::vector<std::string>& f, LeagueStateRecord& record) {
  int game = 0;
  if (f[0] == "SERIAL" && f.size() == 2) {
    // The result can be ignored: a number that does not read leaves the serial at its earlier
    // value.
    ReadSerial(f[1], record.Serial);
  } else if (f[0] == "GAME" && f.size() == 5 && ReadGame(f[1], game)) {
    GameStateRecord g;
    if (ReadSerial(f[2], g.Seq) && HashField(f[3]) && HashField(f[4])) {
      g.Confirmed = f[3];
      g.Head = f[4];
      // A second line for the same game replaces the first.
      record.Games[game] = g;
    }
  } else if (f[0] == "PENDING" && f.size() == 8) {
    PendingRecord p;
    if (ReadSerial(f[1], p.Serial) && ReadGame(f[2], p.Game) && HashField(f[3]) &&
        HashField(f[4])) {
      p.Base = f[3];
      p.New = f[4];
      p.Who = f[5];
      p.What = f[6];
      p.Date = f[7];
      record.Pending.push_back(p);
    }
  } else if (f[0] == "MEMBER" && f.size() == 6 && !f[1].empty()) {
    MemberStateRecord m;
    m.Address = f[1];
    if (ReadSerial(f[2], m.Window.Highest) && ReadHex64(f[3], m.Window.Seen) &&
        ReadSerial(f[4], m.Applied)) {
      m.LastDate = f[5];
      // The last line for an address wins. MemberState returns the first match, so an older
      // duplicate left here would hide the newer one.
      std::erase_if(record.Members,
                    [&m](const MemberStateRecord& old) { return old.Address == m.Address; });
      record.Members.push_back(m);
    }
  } else if (f[0] == "SPOOL" && f.size() == 3 && !f[1].empty() && !f[2].empty() &&
             f[1].find('/') == std::string::npos && f[1][0] != '.') {
    // With no slash and no leading dot the name can only be a plain entry of one folder, never a
    // path or "..".
    record.Spool.push_back(SpoolRecord{f[1], f[2]});
  }
}

// The bytes of the index file as nine whole records, the missing ones empty.
std::string IndexFileBytes() {
  std::string contents;
  const int rc = platform::ReadRecordFile(store::GameIndexFileName, contents, IndexFileSize);
  if (rc != 0 && rc != platform::ErrFileNotFound) platform::RunError(rc);
  if (rc == platform::ErrFileNotFound) contents.clear();
  // Drops a record cut short at the end: 500 bytes give two whole records, 452 bytes, and the loop
  // then fills slots 3 to 9.
  contents.resize(contents.size() / store::IndexRecordSize * store::IndexRecordSize);
  for (int k = static_cast<int>(contents.size() / store::IndexRecordSize) + 1; k <= store::GameCount;
       ++k) {
    // An empty slot is encoded for its own game and not filled with zeros, as GameStateValid
    // compares the game number in it.
    uint8_t bytes[store::IndexRecordSize];
    store::EncodeIndexRecord(store::EmptyGameIndexRecord(k), bytes);
    contents.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  return contents;
}

std::string RemovedFileBytes() {
  std::string bytes;
  const int rc = platform::ReadRecordFile(store::RemovedFileName, bytes, store::RemovedRecordSize);
  if (rc != 0 && rc != platform::ErrFileNotFound) platform::RunError(rc);
  if (rc == platform::ErrFileNotFound) bytes.clear();
  // Pads a missing or short file with zeros, the same two bytes per game that EmptyGameStateBytes
  // ends with.
  bytes.resize(store::RemovedRecordSize, '\0');
  return bytes;
}

std::string EmptyIndexRecordBytes(int game) {
  uint8_t bytes[store::IndexRecordSize];
  store::EncodeIndexRecord(store::EmptyGameIndexRecord(game), bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void Save(const std::string& path, const std::string& bytes) {
  if (int rc = platform::SaveFileAtomic(path, bytes.data(), bytes.size()); rc != 0)
    platform::RunError(rc);
}

}  // namespace

LeagueStateRecord ParseLeagueState(const std::string& text) {
  LeagueStateRecord record;
  for (const std::vector<std::string>& f : session::ReadTabEntries(text, MaxFieldBytes))
    ReadLine(f, record);
  return record;
}

// Fields go out as they stand, so none may hold a tab or a line end: an extra tab changes the
// field count by which ReadLine knows an entry.
std::string LeagueStateText(const LeagueStateRecord& record) {
  std::string text = "SERIAL\t" + std::to_string(record.Serial) + "\r\n";
  for (int g = 1; g <= store::GameCount; ++g) {
    const GameStateRecord& s = record.Games[g];
    // ParseLeagueState starts from the same defaults, so a game left out here reads back
    // unchanged.
    if (s.Seq == 0 && s.Confirmed.empty() && s.Head.empty()) continue;
    text += "GAME\t" + std::to_string(g) + "\t" + std::to_string(s.Seq) + "\t" + s.Confirmed +
            "\t" + s.Head + "\r\n";
  }
  for (const PendingRecord& p : record.Pending)
    text += "PENDING\t" + std::to_string(p.Serial) + "\t" + std::to_string(p.Game) + "\t" + p.Base +
            "\t" + p.New + "\t" + p.Who + "\t" + p.What + "\t" + p.Date + "\r\n";
  for (const MemberStateRecord& m : record.Members)
    text += "MEMBER\t" + m.Address + "\t" + std::to_string(m.Window.Highest) + "\t" +
            Hex64(m.Window.Seen) + "\t" + std::to_string(m.Applied) + "\t" + m.LastDate + "\r\n";
  for (const SpoolRecord& s : record.Spool) text += "SPOOL\t" + s.Name + "\t" + s.To + "\r\n";
  return text;
}

LeagueStateRecord ReadLeagueState() {
  std::string text;
  const int rc = platform::ReadWholeFile(LeagueStateFileName, text, MaxFileBytes);
  if (rc == platform::ErrFileNotFound) return LeagueStateRecord{};
  if (rc != 0) platform::RunError(rc);
  return ParseLeagueState(text);
}

void SaveLeagueState(const LeagueStateRecord& record) {
  Save(LeagueStateFileName, LeagueStateText(record));
}

// Finds the member by the exact text of its address, or adds a fresh one. The reference points
// into Members, so it must not be used after anything that adds or removes a member, another call
// of this function included.
MemberStateRecord& MemberState(LeagueStateRecord& record, const std::string& address) {
  for (MemberStateRecord& m : record.Members)
    if (m.Address == address) return m;
  record.Members.push_back(MemberStateRecord{});
  record.Members.back().Address = address;
  return record.Members.back();
}

// For game 3 this joins 226 bytes from offset 452 of the index, the flag byte, the game file if
// there is one, and 2 bytes from offset 4 of the removed-points file.
std::string GameStateBytes(int game) {
  std::string state =
      IndexFileBytes().substr((game - 1) * store::IndexRecordSize, store::IndexRecordSize);
  std::string file;
  const int rc = platform::ReadWholeFile(store::GameFileName(game), file, MaxStateBytes);
  if (rc != 0 && rc != platform::ErrFileNotFound) platform::RunError(rc);
  // The flag keeps a game file of no bytes apart from a missing one.
  state += rc == 0 ? '\1' : '\0';
  if (rc == 0) state += file;
  state += RemovedFileBytes().substr((game - 1) * 2, 2);
  return state;
}

std::string EmptyGameStateBytes(int game) {
  return EmptyIndexRecordBytes(game) + std::string(1, '\0') + std::string(2, '\0');
}

// The empty state differs from game to game through its index record, so it is compared with that
// of the same game.
std::string StateHash(int game, const std::string& state) {
  return state == EmptyGameStateBytes(game) ? std::string() : Sha256Hex(state);
}

bool GameStateValid(int game, const std::string& state) {
  const std::size_t head = store::IndexRecordSize + 1;
  // The least a state can be is 226 + 1 + 2 = 229 bytes; this test must come first, as the reads
  // and the subtraction below rely on it.
  if (state.size() < head + 2 || state.size() > MaxStateBytes) return false;
  const store::GameIndexRecord record =
      store::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(state.data()));
  // The record must carry this game's single digit, so a state made for game 3 is refused for game
  // 4.
  if (record.GameNumber != std::string(1, static_cast<char>('0' + game))) return false;
  const char exists = state[store::IndexRecordSize];
  const std::string file = state.substr(head, state.size() - head - 2);
  if (exists == '\0') {
    if (!file.empty()) return false;
    // Only a slot that tells of no game may be without its file.
    if (record.Started || record.Completed) return false;
    for (int p = 1; p <= store::MaxPlayers; ++p)
      if (!record.PlayerNames[p].empty()) return false;
    return true;
  }
  // A flag byte other than 0 or 1 is refused too.
  return exists == '\1' && store::GameRecordHoldsAGame(file, record.Completed);
}

// Expects a game from 1 to 9 and a state laid out as GameStateBytes does it; neither is checked
// here, so bytes from elsewhere need GameStateValid first.
void PutGameState(int game, const std::string& state) {
  const std::size_t head = store::IndexRecordSize + 1;
  std::string index = IndexFileBytes();
  // Only this game's slot changes; the other eight are written back as read, or as empty records
  // where the file lacked them.
  index.replace((game - 1) * store::IndexRecordSize, store::IndexRecordSize,
                state.substr(0, store::IndexRecordSize));
  Save(store::GameIndexFileName, index);
  if (state[store::IndexRecordSize] == '\1') {
    Save(store::GameFileName(game), state.substr(head, state.size() - head - 2));
  } else if (platform::FileExists(store::GameFileName(game))) {
    // A leftover file would make GameStateBytes set the flag to 1, and the game's hash would no
    // longer be that of the state put here.
    if (int rc = platform::DeleteFile(store::GameFileName(game)); rc != 0) platform::RunError(rc);
  }
  // A board that never had a player leave keeps no removed-points file of noughts.
  std::string removed = RemovedFileBytes();
  const std::string before = removed;
  removed.replace((game - 1) * 2, 2, state.substr(state.size() - 2));
  if (removed != before) Save(store::RemovedFileName, removed);
  store::CountGameChanged(game);
}

}  // namespace league
