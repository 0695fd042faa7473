// The BBS drop files: the file the BBS leaves for the door, read once at start-up in the
// layout of the configured door type, filling the caller's fields of the session record.
#pragma once
#include <string>

namespace bbs {

// Door type codes '1'..'9' as chosen from the configuration's drop-file line.
// Fills UserName, UserLocation, ConnectSpeed, LocalMode, AnsiGraphics, MinutesAllowed and
// SessionStart (and the sysop's names for the RBBS layout), or ends the program.
void ReadDropFile(char doorType, const std::string& path);

}  // namespace bbs
