// The door's side of the mailer: the binkley-style outbound as the networks lay it out (flow
// files named by net and node in hex, other zones in "ROOT.ZZZ", points under "NNNNnnnn.pnt",
// the ".bsy" flag a mailer holds while it works on a node), a plain outbox for any other
// mailer, and the inbound, of which the door takes its own packets only.
#include "league/mailer.h"

#include <algorithm>
#include <cstdio>

#include "league/packet.h"
#include "platform/dos.h"
#include "platform/spool.h"

namespace league {
namespace {

constexpr const char* BadFolder = "bad";
constexpr std::size_t MaxHandedPacketBytes = std::size_t{1} << 20;

std::string HexDigits(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string Join(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string Root(const LeagueFileRecord& league) {
  std::string root = league.Outbound;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The directory that holds the node's flow file, and the name before its extension.
void NodePlace(const LeagueFileRecord& league, const AddressRecord& to, std::string& zoneDirectory,
               std::string& pointDirectory, std::string& stem) {
  zoneDirectory = Root(league);
  if (to.Zone != league.OutboundZone) zoneDirectory += "." + HexDigits(static_cast<unsigned>(to.Zone), 3);
  const std::string node = HexDigits(static_cast<unsigned>(to.Net), 4) + HexDigits(static_cast<unsigned>(to.Node), 4);
  if (to.Point != 0) {
    pointDirectory = Join(zoneDirectory, node + ".pnt");
    stem = Join(pointDirectory, HexDigits(static_cast<unsigned>(to.Point), 8));
  } else {
    pointDirectory.clear();
    stem = Join(zoneDirectory, node);
  }
}

const char* FlowExtension(FlavourKind flavour) {
  switch (flavour) {
    case FlavourKind::Crash: return ".clo";
    case FlavourKind::Hold: return ".hlo";
    case FlavourKind::Normal: break;
  }
  return ".flo";
}

std::string BaseName(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int HandToOutbound(const LeagueFileRecord& league, const AddressRecord& to, const std::string& path,
                   bool& busy) {
  const std::string absolute = platform::AbsolutePath(path);
  if (absolute.empty()) return platform::ErrPathNotFound;
  // A line end in the path would give the mailer a second line of the door's making.
  if (absolute.find_first_of("\r\n") != std::string::npos) return platform::ErrAccessDenied;
  // The mailer makes the root; a missing one is a wrong league file, not a directory to make.
  if (!platform::IsDirectory(Root(league))) return platform::ErrPathNotFound;
  std::string zoneDirectory, pointDirectory, stem;
  NodePlace(league, to, zoneDirectory, pointDirectory, stem);
  if (zoneDirectory != Root(league))
    if (int error = platform::MakeDirectory(zoneDirectory); error != 0) return error;
  if (!pointDirectory.empty())
    if (int error = platform::MakeDirectory(pointDirectory); error != 0) return error;
  bool taken = false;
  const std::string flag = stem + ".bsy";
  if (int error = platform::CreateFlagFile(flag, taken); error != 0) return error;
  if (!taken) {
    busy = true;
    return 0;
  }
  const int error = platform::AppendLineDurably(stem + FlowExtension(league.Flavour), "^" + absolute);
  const int removed = platform::RemoveFlagFile(flag);
  return error != 0 ? error : removed;
}

int HandToOutbox(const LeagueFileRecord& league, const std::string& path) {
  std::string bytes;
  if (int error = platform::ReadSpoolFile(path, MaxHandedPacketBytes + 1, bytes); error != 0) return error;
  if (bytes.size() > MaxHandedPacketBytes) return platform::ErrDiskRead;
  return platform::SpoolFile(league.Outbox, BaseName(path), bytes.data(), bytes.size());
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string PacketFileName(const AddressRecord& from, uint32_t serial) {
  // Eight hex digits of the sender's address: the first of its SHA-256, since a whole
  // zone:net/node.point does not fit them and a net/node alone is not unique across zones.
  return "lx" + Sha256Hex(AddressText(from)).substr(0, 8) + "_" + HexDigits(serial, 8) + ".lxp";
}

bool IsPacketFileName(const std::string& name) {
  // "lx" 8 hex "_" 8 hex ".lxp", letters in either case (some mailers change it).
  if (name.size() != 23) return false;
  auto same = [&](std::size_t at, const char* text) {
    for (std::size_t i = 0; text[i] != '\0'; ++i)
      if ((name[at + i] | 0x20) != text[i]) return false;
    return true;
  };
  if (!same(0, "lx") || name[10] != '_' || !same(19, ".lxp")) return false;
  for (std::size_t i : {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18})
    if (!IsHexDigit(name[i])) return false;
  return true;
}

std::string FlowFilePath(const LeagueFileRecord& league, const AddressRecord& to) {
  std::string zoneDirectory, pointDirectory, stem;
  NodePlace(league, to, zoneDirectory, pointDirectory, stem);
  return stem + FlowExtension(league.Flavour);
}

std::string BusyFlagPath(const LeagueFileRecord& league, const AddressRecord& to) {
  std::string zoneDirectory, pointDirectory, stem;
  NodePlace(league, to, zoneDirectory, pointDirectory, stem);
  return stem + ".bsy";
}

int HandToMailer(const LeagueFileRecord& league, const AddressRecord& to, const std::string& path,
                 bool& busy) {
  busy = false;
  if (!league.Outbox.empty()) return HandToOutbox(league, path);
  if (league.Outbound.empty()) return platform::ErrPathNotFound;
  return HandToOutbound(league, to, path, busy);
}

std::vector<std::string> InboundPackets(const LeagueFileRecord& league) {
  std::vector<std::string> names;
  InboundPackets(league, names);
  return names;
}

int InboundPackets(const LeagueFileRecord& league, std::vector<std::string>& names) {
  if (int error = platform::ListRegularFiles(league.Inbound, names); error != 0) {
    names.clear();
    return error;
  }
  struct Waiting {
    int64_t changed;
    std::string name;
  };
  std::vector<Waiting> waiting;
  for (const std::string& name : names) {
    int64_t changed = 0;
    if (IsPacketFileName(name) && platform::FileChangedAt(Join(league.Inbound, name), changed) == 0)
      waiting.push_back(Waiting{changed, name});
  }
  std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
    return a.changed != b.changed ? a.changed < b.changed : a.name < b.name;
  });
  names.clear();
  for (const Waiting& w : waiting) names.push_back(w.name);
  return 0;
}

int ReadInboundPacket(const LeagueFileRecord& league, const std::string& name, std::string& bytes) {
  bytes.clear();
  if (!IsPacketFileName(name)) return platform::ErrAccessDenied;
  return platform::ReadSpoolFile(Join(league.Inbound, name), MaxPacketBytes + 1, bytes);
}

int RemoveInboundPacket(const LeagueFileRecord& league, const std::string& name) {
  if (!IsPacketFileName(name)) return platform::ErrAccessDenied;
  return platform::RemoveSpoolFile(Join(league.Inbound, name));
}

int MoveToBad(const LeagueFileRecord& league, const std::string& name, const std::string& reason) {
  if (!IsPacketFileName(name)) return platform::ErrAccessDenied;
  const std::string bad = Join(league.Inbound, BadFolder);
  if (int error = platform::MakeDirectory(bad); error != 0) return error;
  // A packet of the same name refused before keeps its file and its reason.
  std::string kept = name;
  for (int n = 1; platform::FileExists(Join(bad, kept)) || platform::FileExists(Join(bad, kept + ".why")); ++n) {
    if (n > 999) return platform::ErrAccessDenied;
    kept = name + "." + std::to_string(n);
  }
  const std::string why = reason + "\n";
  if (int error = platform::SpoolFile(bad, kept + ".why", why.data(), why.size()); error != 0) return error;
  return platform::MoveIntoSubdirectory(league.Inbound, name, BadFolder, kept);
}

}  // namespace league
