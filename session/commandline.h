// The door's command line: the configuration file's path (or LOCAL), and the options a BBS's
// launch line can fill in per call: the drop file, the caller's line, help and version; and
// whether the sysop commands are kept to the local console.
#pragma once
#include <string>
#include <vector>

namespace session {

struct CommandLineRecord {
  bool Valid = false;       // one configuration argument, every option known and complete
  bool Help = false;        // -h, --help
  bool Version = false;     // -V, --version
  std::string Argument;     // the configuration file's path, or LOCAL
  std::string DropFile;     // --dropfile PATH[,KEYWORD]: the path
  std::string DropKeyword;  // and the BBS keyword given with it
  std::string Line;         // --line VALUE, as LEXIDOOR_COMn takes it
  bool SysopLocalOnly = false;  // --sysop-local-only: F, K and R at a LOCAL log-in only
  std::string Problem;      // what was wrong with an invalid command line, if an option
  // --event: the nightly event instead of a call, with its limits (0: that action is off).
  bool Event = false;
  int PassAfterDays = 0;      // --pass-after DAYS
  int RemoveAfterPasses = 0;  // --remove-after PASSES
  int ClearAfterDays = 0;     // --clear-after DAYS
  bool DryRun = false;        // --dry-run
  // --league: the league's packets taken in and handed over instead of a call;
  // --league-status: what the league's records say.
  bool League = false;
  bool LeagueStatus = false;
};

// The arguments after the program's name.
CommandLineRecord ParseCommandLine(const std::vector<std::string>& arguments);
// What --help prints.
std::string UsageText();

}  // namespace session
