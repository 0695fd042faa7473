// The BBS drop files: the file the BBS leaves for the door, read once at start-up in the
// layout of the configured door type, filling the caller's fields of the session record.
// Nothing is ever written back.
#pragma once
#include <string>

namespace bbs {

// Door type codes '1'..'9' as chosen from the configuration's drop-file line.
// Fills UserName, UserLocation, ConnectSpeed, LocalMode, AnsiGraphics, MinutesAllowed and
// SessionStart (and the sysop's names for the RBBS layout), or ends the program. The name is
// trimmed of trailing blanks and NULs; a drop file that gives no name logs nobody in.
void ReadDropFile(char doorType, const std::string& path);

// The nine layouts, each given the drop file's path.
void ReadDorinfoQbbs(const std::string& path);    // 1: Dorinfo1.Def
void ReadDoorSys(const std::string& path);        // 2: Door.Sys
void ReadPcboardSys(const std::string& path);     // 3: PCBoard.Sys, 128-byte record
void ReadGtUser(const std::string& path);         // 4: GTUser.BBS, a word stream
void ReadCallInfoGenesis(const std::string& path);  // 5: CallInfo.BBS
void ReadCallInfoWildcat(const std::string& path);  // 6: CallInfo.BBS
void ReadDorinfoRbbs(const std::string& path);    // 7: DorInfo<node>.Def
void ReadDoor32Sys(const std::string& path);      // 8: Door32.Sys
void ReadLynxExtInfo(const std::string& path);    // 9: ExtInfo<node>.QBS, 177-byte record

}  // namespace bbs
