// The configuration file: twelve positional lines read once at start-up. The values live in
// DoorConfig for the whole run; the port number and the sysop's names go into DoorSession.
#pragma once
#include <cstdint>
#include <string>

namespace session {

struct DoorConfigRecord {
  std::string ComPortName;       // line 1, text 25
  std::string BulletinTitle;     // line 4, text 25
  std::string DropFileLine;      // line 5, text 79; the drop file's full path after ReadConfig
  std::string DictionaryPath;    // line 6, text 79
  std::string AnsiBulletinPath;  // line 7, text 79
  std::string AsciiBulletinPath; // line 8, text 79
  uint8_t MaxGamesPerPlayer = 0; // line 9
  int32_t IdleTimeout = 600;     // line 10, kept in seconds
  std::string LockedSpeed;       // line 11, text 25, upper case
  bool CtsFlowControl = true;    // line 12
  char DoorType = '0';           // '1'..'9': the drop-file layout (8: DOOR32.SYS)
};

extern DoorConfigRecord DoorConfig;

// selectDropFile false: the drop file was named on the command line, and line 5 is not used.
void ReadConfig(const std::string& argument, char& doorType, bool selectDropFile = true);
// Returns the door type and puts the drop file's path in path (the line's directory as it is
// spelled); ends the program on type 0.
char SelectDropFile(const std::string& line, std::string& path);
// The door type of the keyword found in an upper-cased text ('0' for none); the last of the
// keywords in their test order wins.
char DoorTypeOfKeyword(const std::string& line);
// The layout of a drop file named on the command line: the keyword given with it, else its
// file name (Door32.Sys, Door.Sys, PCBoard.Sys, GTUser.BBS, DorInfoN.Def, ExtInfoN.QBS);
// '0' when neither tells.
char DoorTypeOfDropFile(const std::string& path, const std::string& keyword);

}  // namespace session
