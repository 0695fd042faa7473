// The door and the BBS's mailer: packets handed over through the mailer's own outbound (a
// binkley-style outbound with flow files, or a plain outbox directory for any other mailer) and
// taken from its inbound. The door never speaks to another board itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/leaguefile.h"

namespace league {

// The door's packet files, and the only files it takes from an inbound: "lx", eight hex digits
// of the sender, "_", eight hex digits of its serial, ".lxp".
std::string PacketFileName(const AddressRecord& from, uint32_t serial);
bool IsPacketFileName(const std::string& name);

// Where a binkley-style outbound keeps a node's flow file for the league's flavour, and the
// node's busy flag.
std::string FlowFilePath(const LeagueFileRecord& league, const AddressRecord& to);
std::string BusyFlagPath(const LeagueFileRecord& league, const AddressRecord& to);

// Hands a packet file already durable at path to the mailer for the board at address to:
// in a binkley-style outbound its line "^path" (sent, then deleted) is appended to the node's
// flow file under the node's busy flag, or nothing is done and busy is set when the mailer holds
// that flag; into an outbox it is copied under its own name (a temporary name first). The line
// or the copy is durable when this returns 0; otherwise a run-time error number.
int HandToMailer(const LeagueFileRecord& league, const AddressRecord& to, const std::string& path,
                 bool& busy);

// The door's packet files waiting in the inbound, oldest first (names only; by the time the
// file was last changed, then by name).
std::vector<std::string> InboundPackets(const LeagueFileRecord& league);
// The same, with 0 or the run-time error number of an inbound that cannot be listed (missing,
// not a directory), which the other form shows as an empty inbound.
int InboundPackets(const LeagueFileRecord& league, std::vector<std::string>& names);
// Reads one at most MaxPacketBytes + 1 bytes (so a longer one shows as oversized).
int ReadInboundPacket(const LeagueFileRecord& league, const std::string& name, std::string& bytes);
// Removes one whose change is durable.
int RemoveInboundPacket(const LeagueFileRecord& league, const std::string& name);
// Moves a refused one to the inbound's "bad" folder, with NAME.why holding the reason.
int MoveToBad(const LeagueFileRecord& league, const std::string& name, const std::string& reason);

}  // namespace league
