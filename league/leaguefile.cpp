// Reading "League.Cfg": one setting a line, each checked as it is read and the whole checked
// after, every problem told with the file and the line so that the sysop can mend it. The
// secret's file is read here too; its bytes go into the record and nowhere else.
#include "league/leaguefile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/dos.h"
#include "platform/secretfile.h"

namespace league {
namespace {

// Passed to ReadWholeFile as the limit on the league file's size; the two bounds below go to
// ReadSecretFile in the same way.
constexpr std::size_t MaxLeagueFileBytes = 65536;
constexpr std::size_t MinSecretBytes = 16;
constexpr std::size_t MaxSecretBytes = 4096;

// The ranges are spelled out rather than left to isalnum, so the locale cannot let other letters
// in. An empty name or one of nine characters is refused.
bool IsShortName(const std::string& name) {
  return !name.empty() && name.size() <= 8 &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// The cast to unsigned char is needed because tolower is undefined for the negative values a plain
// char may hold.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A number of one to five digits within [low, high].
bool TakeNumber(const std::string& text, std::size_t& at, int low, int high, int& value) {
  const std::size_t start = at;
  value = 0;
  // Stopping after five digits keeps the value at 99999 or less, so it cannot overflow an int.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 5)
    value = value * 10 + (text[at++] - '0');
  // A sixth digit is refused rather than left behind: "123456" stops before the 6, which is still
  // a digit. Any other character may follow, and the caller must look at it from the new position.
  // On failure the position and value may already have changed.
  return at > start && (at == text.size() || text[at] < '0' || text[at] > '9') && value >= low &&
         value <= high;
}

// Splits at blanks and tabs, with no quoting, so a directory with a space in it counts as two
// values and its setting is refused.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    // Blanks at the end of the line leave an empty stretch here, which is not a word.
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// The line on which each setting was given, 0 while it has not been; lines count from 1, so 0 is
// free for that.
struct Parsed {
  int LeagueLine = 0, BoardLine = 0, HostLine = 0, OutboundLine = 0, OutboxLine = 0,
      InboundLine = 0, FlavourLine = 0, SecretLine = 0;
  // Runs parallel to the league's Members: entry i is the line of member i, so both must grow
  // together.
  std::vector<int> MemberLines;
};

const char* const NotAddress = " is not an address zone:net/node or zone:net/node.point";

// The lines are read first in any order, then what ties them together is checked. On failure the
// league is left as a fresh record and the problem is set; on success the problem is empty. The
// caller must pass a fresh Parsed, or once would report settings as repeated.
bool Parse(const std::string& text, const std::string& shownName, LeagueFileRecord& league,
           std::string& problem, Parsed& at) {
  league = LeagueFileRecord{};
  problem.clear();
  int number = 0;
  std::size_t start = 0;
  // Holds the line number by reference, so it names whatever line is current when it is called. It
  // returns false so that a check can report and leave in one statement.
  auto fail = [&](const std::string& what) {
    problem = shownName + " line " + std::to_string(number) + ": " + what;
    league = LeagueFileRecord{};
    return false;
  };
  auto once = [&](int& line, const char* keyword) {
    if (line != 0)
      return fail(std::string(keyword) + " given twice (first on line " + std::to_string(line) + ")");
    line = number;
    return true;
  };
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline: end becomes the text's size, and start then passes it
    // and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // Must come before the control character check, which would refuse every line of a file with
    // CR LF endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A comment is cut off before the check below, so its characters are not checked; it also
    // means that no path can contain a semicolon.
    if (const std::size_t semicolon = line.find(';'); semicolon != std::string::npos)
      line.erase(semicolon);
    if (std::any_of(line.begin(), line.end(), [](char c) {
          // Without the cast, bytes from 0x80 up could be negative and be taken for control
          // characters; as it is, they pass.
          const auto u = static_cast<unsigned char>(c);
          return (u < 0x20 && c != '\t') || u == 0x7F;
        }))
      return fail("a control character");
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string keyword = Lower(words[0]);
    const std::size_t values = words.size() - 1;
    if (keyword == "league") {
      if (!once(at.LeagueLine, "League")) return false;
      if (values != 1 || !IsShortName(words[1]))
        return fail("League needs the league's name, 1-8 letters or digits");
      league.Name = words[1];
    } else if (keyword == "board" || keyword == "member") {
      const bool board = keyword == "board";
      if (board && !once(at.BoardLine, "Board")) return false;
      const char* shown = board ? "Board" : "Member";
      if (values != 2)
        return fail(std::string(shown) + " needs an address and a name of 1-8 letters or digits");
      AddressRecord address;
      if (!ReadAddress(words[1], address)) return fail("\"" + words[1] + "\"" + NotAddress);
      if (!IsShortName(words[2]))
        return fail("\"" + words[2] + "\" is not a name of 1-8 letters or digits");
      // The Board is not added to the members: it needs a Member line of its own, which may come
      // later and is looked for after the loop.
      if (board) {
        league.Board = address;
        league.BoardName = words[2];
        continue;
      }
      for (std::size_t i = 0; i < league.Members.size(); ++i) {
        const std::string first = " (first on line " + std::to_string(at.MemberLines[i]) + ")";
        if (SameAddress(league.Members[i].Address, address))
          return fail("member " + AddressText(address) + " given twice" + first);
        // Names that differ only in case count as the same, so "Alpha" and "ALPHA" cannot both be
        // members.
        if (Lower(league.Members[i].Name) == Lower(words[2]))
          return fail("member name " + words[2] + " given twice" + first);
      }
      league.Members.push_back(MemberRecord{address, words[2]});
      at.MemberLines.push_back(number);
    } else if (keyword == "host") {
      if (!once(at.HostLine, "Host")) return false;
      if (values != 1) return fail("Host needs the host's address");
      if (!ReadAddress(words[1], league.Host)) return fail("\"" + words[1] + "\"" + NotAddress);
    } else if (keyword == "outbound") {
      if (!once(at.OutboundLine, "Outbound")) return false;
      // Whichever of the two comes second is refused, and the message points back to the first.
      if (at.OutboxLine != 0)
        return fail("Outbound and Outbox both given (Outbox on line " + std::to_string(at.OutboxLine) + ")");
      // TakeNumber accepts a number followed by other text, so the position is compared with the
      // word's length: "2x" stops at 1 of 2 and is refused.
      std::size_t digit = 0;
      if (values != 2 || !TakeNumber(words[2], digit, 1, 32767, league.OutboundZone) ||
          digit != words[2].size())
        return fail("Outbound needs the outbound's directory and its zone (1-32767)");
      league.Outbound = words[1];
    } else if (keyword == "outbox") {
      if (!once(at.OutboxLine, "Outbox")) return false;
      if (at.OutboundLine != 0)
        return fail("Outbound and Outbox both given (Outbound on line " + std::to_string(at.OutboundLine) + ")");
      if (values != 1) return fail("Outbox needs one directory");
      league.Outbox = words[1];
    } else if (keyword == "inbound") {
      if (!once(at.InboundLine, "Inbound")) return false;
      if (values != 1) return fail("Inbound needs one directory");
      league.Inbound = words[1];
    } else if (keyword == "flavour") {
      if (!once(at.FlavourLine, "Flavour")) return false;
      const std::string flavour = values == 1 ? Lower(words[1]) : "";
      if (flavour == "normal") league.Flavour = FlavourKind::Normal;
      else if (flavour == "crash") league.Flavour = FlavourKind::Crash;
      else if (flavour == "hold") league.Flavour = FlavourKind::Hold;
      else return fail("Flavour is normal, crash or hold");
    } else if (keyword == "secret") {
      if (!once(at.SecretLine, "Secret")) return false;
      if (values != 1) return fail("Secret needs the path of the file holding the secret");
      // Only the path is kept here; ReadLeagueFile reads the secret once the whole file has
      // passed.
      league.SecretPath = words[1];
    } else {
      return fail("\"" + words[0] + "\" is not a keyword of the league file");
    }
  }

  auto missing = [&](const std::string& what) {
    problem = shownName + ": " + what;
    league = LeagueFileRecord{};
    return false;
  };
  // Flavour is not asked for, so without that line the record keeps its initial value.
  if (at.LeagueLine == 0) return missing("no League line");
  if (at.BoardLine == 0) return missing("no Board line");
  if (at.HostLine == 0) return missing("no Host line");
  if (at.OutboundLine == 0 && at.OutboxLine == 0) return missing("no Outbound or Outbox line");
  if (at.InboundLine == 0) return missing("no Inbound line");
  if (at.SecretLine == 0) return missing("no Secret line");
  // Set back to the Board's line so that fail names it and not the last line read.
  number = at.BoardLine;
  const MemberRecord* board = FindMember(league, league.Board);
  if (board == nullptr) return fail("the Board " + AddressText(league.Board) + " is not a Member");
  // Case counts here, unlike in the check for repeated names. The message is complete before fail
  // clears the league, which would leave the board pointer dangling.
  if (board->Name != league.BoardName)
    return fail("the Board's name " + league.BoardName + " is not its Member name " + board->Name);
  number = at.HostLine;
  if (FindMember(league, league.Host) == nullptr)
    return fail("the Host " + AddressText(league.Host) + " is not a Member");
  return true;
}

}  // namespace

// Reads into a record of its own, so the caller's address is unchanged when the text is refused.
// "1:2/3.4" gives zone 1, net 2, node 3, point 4; the point may be left out, and only the zone
// must be at least 1.
bool ReadAddress(const std::string& text, AddressRecord& address) {
  AddressRecord read;
  std::size_t at = 0;
  if (!TakeNumber(text, at, 1, 32767, read.Zone) || at >= text.size() || text[at++] != ':') return false;
  if (!TakeNumber(text, at, 0, 32767, read.Net) || at >= text.size() || text[at++] != '/') return false;
  if (!TakeNumber(text, at, 0, 32767, read.Node)) return false;
  if (at < text.size()) {
    if (text[at++] != '.' || !TakeNumber(text, at, 0, 32767, read.Point)) return false;
  }
  // Refuses anything after the point, as in "1:2/3.4x".
  if (at != text.size()) return false;
  address = read;
  return true;
}

std::string AddressText(const AddressRecord& address) {
  std::string text = std::to_string(address.Zone) + ":" + std::to_string(address.Net) + "/" +
                     std::to_string(address.Node);
  // Point 0 is not written, so "1:2/3.0" is shown as "1:2/3".
  if (address.Point != 0) text += "." + std::to_string(address.Point);
  return text;
}

bool SameAddress(const AddressRecord& a, const AddressRecord& b) {
  return a.Zone == b.Zone && a.Net == b.Net && a.Node == b.Node && a.Point == b.Point;
}

bool ParseLeagueFile(const std::string& text, const std::string& shownName,
                     LeagueFileRecord& league, std::string& problem) {
  // The line numbers are dropped here, and the secret's file is not opened: the record has its
  // path only.
  Parsed at;
  return Parse(text, shownName, league, problem, at);
}

bool ReadLeagueFile(const std::string& path, LeagueFileRecord& league, std::string& problem) {
  league = LeagueFileRecord{};
  std::string text;
  if (const int error = platform::ReadWholeFile(path, text, MaxLeagueFileBytes); error != 0) {
    // The platform's own refusal, when there is one, is told in preference to the error code.
    const std::string refusal = platform::FileRefusal();
    problem = path + ": " +
              (!refusal.empty()                 ? refusal
               : error == platform::ErrFileNotFound ? std::string("no such file")
                                                : "cannot be read (error " + std::to_string(error) + ")");
    return false;
  }
  // Kept after parsing so that a problem with the secret's file can be told with the line that
  // named it.
  Parsed at;
  if (!Parse(text, path, league, problem, at)) return false;
  std::string why;
  if (!platform::ReadSecretFile(league.SecretPath, MinSecretBytes, MaxSecretBytes, league.Secret, why)) {
    problem = path + " line " + std::to_string(at.SecretLine) + ": the secret file " +
              league.SecretPath + " " + why;
    // Cleared only after the message has taken the path from it; a league without its secret is
    // not handed back.
    league = LeagueFileRecord{};
    return false;
  }
  return true;
}

bool IsHost(const LeagueFileRecord& league) { return SameAddress(league.Board, league.Host); }

// The pointer leads into the league's own Members, so it lasts only until they change or the
// league goes. Parse refuses repeated addresses, so in a league it accepted there is at most one
// match.
const MemberRecord* FindMember(const LeagueFileRecord& league, const AddressRecord& address) {
  for (const MemberRecord& member : league.Members)
    if (SameAddress(member.Address, address)) return &member;
  return nullptr;
}

}  // namespace league
