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
  char DoorType = '0';           // '1'..'9': the drop-file layout
};

extern DoorConfigRecord DoorConfig;

void ReadConfig(const std::string& argument, char& doorType);
// Returns the door type and puts the drop file's path in path; ends the program on type 0.
char SelectDropFile(const std::string& line, std::string& path);

}  // namespace session
