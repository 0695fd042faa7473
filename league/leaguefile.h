// The league file "League.Cfg" beside the door's configuration file: which league the door
// directory plays in, this board's and the host's FidoNet-style addresses, every member, where
// the mailer's outbound and inbound are, and the file holding the league's secret. A door
// directory without it is on its own.
#pragma once
#include <string>
#include <vector>

namespace league {

inline constexpr const char* LeagueFileName = "League.Cfg";

// zone:net/node or zone:net/node.point
struct AddressRecord {
  int Zone = 0;
  int Net = 0;
  int Node = 0;
  int Point = 0;
};

bool ReadAddress(const std::string& text, AddressRecord& address);
std::string AddressText(const AddressRecord& address);  // "21:3/110", "21:3/110.2"
bool SameAddress(const AddressRecord& a, const AddressRecord& b);

struct MemberRecord {
  AddressRecord Address;
  std::string Name;  // the board's short name, 1-8 letters or digits, as "Name@BOARD" shows it
};

enum class FlavourKind { Normal, Crash, Hold };

struct LeagueFileRecord {
  std::string Name;                    // League: 1-8 letters or digits
  AddressRecord Board;                 // Board: this board
  std::string BoardName;
  AddressRecord Host;                  // Host
  std::vector<MemberRecord> Members;   // Member: every board, the host and this one included
  std::string Outbound;                // Outbound: a binkley-style outbound root ...
  int OutboundZone = 0;                // ... and the zone its plain "outbound" is for
  std::string Outbox;                  // Outbox: or a plain directory for any other mailer
  std::string Inbound;                 // Inbound
  FlavourKind Flavour = FlavourKind::Normal;
  std::string SecretPath;              // Secret: the file ...
  std::string Secret;                  // ... and its bytes; never shown, logged or written
};

// The file's text checked line by line and as a whole; false with problem "NAME line N: what
// is wrong" (or "NAME: what is missing"), shownName naming the file.
bool ParseLeagueFile(const std::string& text, const std::string& shownName,
                     LeagueFileRecord& league, std::string& problem);
// The file at path and the secret it names (a regular file only its owner may read or write,
// of 16 to 4096 bytes); false with problem as above.
bool ReadLeagueFile(const std::string& path, LeagueFileRecord& league, std::string& problem);

bool IsHost(const LeagueFileRecord& league);
const MemberRecord* FindMember(const LeagueFileRecord& league, const AddressRecord& address);

}  // namespace league
