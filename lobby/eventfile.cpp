// Reading and writing "Event.Dat": one entry a line, "MISSED", "SEEN" or "NOTICE" first, then
// the entry's fields, apart by tabs, each line ended by CR LF.
#include "lobby/eventfile.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dos.h"
#include "session/textutil.h"

namespace lobby {

namespace {

// Far more than nine games with four players each ever leave; a longer file is not the
// door's own and is not read past this.
constexpr std::size_t MaxFileBytes = 256 * 1024;
constexpr std::size_t MaxNoticesPerName = 20;
constexpr std::size_t MaxFieldBytes = 200;

// Takes digits only, so a sign, a space or an empty field fails. At most five digits keep the
// value well inside an int for atoi, and leading zeros pass: "00012" reads as 12. A number out of
// range is still left in value, so callers must use it only after true.
bool ReadNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

}  // namespace

EventFileRecord ParseEventFile(const std::string& text) {
  EventFileRecord record;
  for (const std::vector<std::string>& f : session::ReadTabEntries(text, MaxFieldBytes)) {
    int game = 0;
    // The field count is tested before any field past the first is touched; "MISSED", game, name,
    // count and date make 5.
    if (f[0] == "MISSED" && f.size() == 5 && ReadNumber(f[1], 1, 9, game)) {
      MissedTurnsRecord m;
      m.Game = game;
      m.Name = f[2];
      m.LastPlayed = f[4];
      // A count that fails here may already stand in m.Count, but m is then dropped whole.
      if (!m.Name.empty() && ReadNumber(f[3], 1, 9999, m.Count)) record.Missed.push_back(m);
    } else if (f[0] == "SEEN" && f.size() == 5 && ReadNumber(f[1], 1, 9, game) &&
               (f[2] == "T" || f[2] == "E")) {
      record.Seen.push_back(FirstSeenRecord{game, f[2][0], f[3], f[4]});
    } else if (f[0] == "NOTICE" && f.size() == 3 && !f[1].empty() && !f[2].empty()) {
      // Going through AddNotice holds a file with too many notices for one name to the same limit;
      // lines are read top down, so the later ones stay.
      AddNotice(record, f[1], f[2]);
    }
  }
  return record;
}

// Fields are written as they are, so none may hold a tab or a line break. Notices keep their
// order, on which AddNotice relies to find the oldest after the next read.
std::string EventFileText(const EventFileRecord& record) {
  std::string text;
  for (const MissedTurnsRecord& m : record.Missed)
    text += "MISSED\t" + std::to_string(m.Game) + "\t" + m.Name + "\t" + std::to_string(m.Count) +
            "\t" + m.LastPlayed + "\r\n";
  for (const FirstSeenRecord& s : record.Seen)
    text += "SEEN\t" + std::to_string(s.Game) + "\t" + std::string(1, s.What) + "\t" + s.Key +
            "\t" + s.When + "\r\n";
  for (const NoticeRecord& n : record.Notices) text += "NOTICE\t" + n.Name + "\t" + n.Text + "\r\n";
  return text;
}

EventFileRecord ReadEventFile() {
  std::string text;
  const int result = platform::ReadWholeFile(EventFileName, text);
  if (result == platform::ErrFileNotFound) return EventFileRecord{};
  if (result != 0) platform::RunError(result);
  // The cut can fall inside a line; what is left of it is parsed like any other line.
  if (text.size() > MaxFileBytes) text.resize(MaxFileBytes);
  return ParseEventFile(text);
}

void SaveEventFile(const EventFileRecord& record) {
  const std::string text = EventFileText(record);
  int result = 0;
  if (text.empty()) {
    // With no entries and no file there is nothing to do, and result stays 0.
    if (platform::FileExists(EventFileName)) result = platform::DeleteFile(EventFileName);
  } else {
    result = platform::SaveFileAtomic(EventFileName, text.data(), text.size());
  }
  if (result != 0) platform::RunError(result);
}

// Notices stay, since they carry no game number and their players have yet to read them.
void ForgetEventGame(EventFileRecord& record, int game) {
  std::erase_if(record.Missed, [game](const MissedTurnsRecord& m) { return m.Game == game; });
  std::erase_if(record.Seen, [game](const FirstSeenRecord& s) { return s.Game == game; });
}

void AddNotice(EventFileRecord& record, const std::string& name, const std::string& text) {
  record.Notices.push_back(NoticeRecord{name, text});
  const auto count = std::count_if(record.Notices.begin(), record.Notices.end(),
                                   [&name](const NoticeRecord& n) { return n.Name == name; });
  // The new notice is already counted: the 21st for a name pushes out that name's first, and other
  // names' notices are untouched.
  if (static_cast<std::size_t>(count) <= MaxNoticesPerName) return;
  const auto oldest = std::find_if(record.Notices.begin(), record.Notices.end(),
                                   [&name](const NoticeRecord& n) { return n.Name == name; });
  record.Notices.erase(oldest);
}

}  // namespace lobby
