// Reading the door's command line. Besides its one argument it takes options, before or after
// it, so that a BBS's launch line can pass the per-call drop file and line: "--line fd:5,telnet"
// or "--line=fd:5,telnet". After "--" everything is an argument.
#include "session/commandline.h"

#include "session/config.h"
#include "session/textutil.h"

namespace session {
namespace {

// "PATH,KEYWORD" when what follows the last comma is a BBS keyword; a comma elsewhere belongs
// to the path.
void SplitDropFile(const std::string& value, CommandLineRecord& c) {
  // A value such as "node3/door.sys,gap" splits into the path "node3/door.sys" and the keyword
  // "gap", kept as typed, since capitals serve only the test. In "a,b/door.sys" the text after the
  // comma holds no keyword, so the whole value becomes the path and DropKeyword is left alone.
  std::size_t comma = value.rfind(',');
  if (comma != std::string::npos) {
    std::string keyword = value.substr(comma + 1);
    if (!keyword.empty() && DoorTypeOfKeyword(UpperText(keyword)) != '0') {
      c.DropFile = value.substr(0, comma);
      c.DropKeyword = keyword;
      return;
    }
  }
  c.DropFile = value;
}

// A whole number from low to high, nothing else.
bool ReadCount(const std::string& text, int low, int high, int& value) {
  // std::stoi throws on text without digits and on a number too large for an int. Digits alone,
  // and at most five of them, rule out both: the largest value that gets through is 99999. A sign
  // or a blank is refused here too.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // The number is stored before its range is tested, so a refused one such as 0 or 4000 stays in
  // value. The result must be checked before value is used.
  value = std::stoi(text);
  return value >= low && value <= high;
}

// The event's limits: true when name is one of them (its value read, or the problem set).
bool EventLimit(const std::string& name, const std::string& value, CommandLineRecord& c) {
  struct Limit { const char* Name; int* Value; int High; const char* What; };
  // Each row points at the record's own field, so ReadCount writes straight into c. Accepted
  // values start at 1, which leaves 0 in a field to mean that the limit was not given.
  const Limit limits[] = {{"--pass-after", &c.PassAfterDays, 3650, "days"},
                          {"--remove-after", &c.RemoveAfterPasses, 99, "missed turns"},
                          {"--clear-after", &c.ClearAfterDays, 3650, "days"}};
  for (const Limit& l : limits) {
    if (name != l.Name) continue;
    if (!ReadCount(value, 1, l.High, *l.Value))
      c.Problem = "The option " + name + " takes a number of " + l.What + " from 1 to " +
                  std::to_string(l.High) + ", not " + value;
    // True says only that the name was a limit, even when its value was refused; the caller learns
    // of a refusal from c.Problem.
    return true;
  }
  return false;
}

}  // namespace

// One pass sorts the arguments into options, stored in c, and plain ones; combinations are judged
// after the loop, so options may come in any order. Valid is set in one place near the end, so
// every early return leaves it false. Help and Version do not set it: "--help" alone comes back
// with Valid false and Problem empty.
CommandLineRecord ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineRecord c;
  std::vector<std::string> plain;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A lone "-" and an empty argument are too short to be options and count as plain arguments.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      plain.push_back(a);
      continue;
    }
    // Only the first "--" is dropped; a second one is already past the end of the options and is
    // kept as an argument.
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "-h" || a == "--help") {
      c.Help = true;
      continue;
    }
    if (a == "-V" || a == "--version") {
      c.Version = true;
      continue;
    }
    if (a == "--event" || a == "--dry-run") {
      (a == "--event" ? c.Event : c.DryRun) = true;
      continue;
    }
    if (a == "--league" || a == "--league-status") {
      (a == "--league" ? c.League : c.LeagueStatus) = true;
      continue;
    }
    if (a == "--sysop-local-only") {
      c.SysopLocalOnly = true;
      continue;
    }
    std::string name = a, value;
    bool hasValue = false;
    // The first "=" splits, so a value may itself contain one.
    if (std::size_t eq = a.find('='); eq != std::string::npos && a.compare(0, 2, "--") == 0) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    const bool limit = name == "--pass-after" || name == "--remove-after" || name == "--clear-after";
    // Options that take no value were matched whole above, so "--event=1" ends here as unknown.
    if (name != "--dropfile" && name != "--line" && !limit) {
      c.Problem = "Unknown option: " + a;
      return c;
    }
    if (!hasValue) {
      if (i + 1 >= arguments.size()) {
        c.Problem = "The option " + name + " needs a value";
        return c;
      }
      // Moving i on keeps the loop from reading the value again as an argument. The value is taken
      // as it stands, even if it begins with a dash.
      value = arguments[++i];
    }
    // Catches "--line=" as well as an empty argument after the option.
    if (value.empty()) {
      c.Problem = "The option " + name + " needs a value";
      return c;
    }
    if (EventLimit(name, value, c)) {
      if (!c.Problem.empty()) return c;
    } else if (name == "--line") {
      c.Line = value;
    } else {
      // The name test above let through only the limits, --line and --dropfile, so this is
      // --dropfile.
      SplitDropFile(value, c);
    }
  }
  const bool limits = c.PassAfterDays > 0 || c.RemoveAfterPasses > 0 || c.ClearAfterDays > 0;
  if ((limits || c.DryRun) && !c.Event) {
    c.Problem = "--pass-after, --remove-after, --clear-after and --dry-run go with --event";
    return c;
  }
  if (c.RemoveAfterPasses > 0 && c.PassAfterDays == 0) {
    c.Problem = "--remove-after counts the turns that --pass-after passes: give both";
    return c;
  }
  // Each flag counts as 0 or 1, so a sum above 1 means that two kinds of run were asked for
  // together.
  if (int(c.Event) + int(c.League) + int(c.LeagueStatus) > 1) {
    c.Problem = "--event, --league and --league-status are one at a time";
    return c;
  }
  const bool run = c.Event || c.League || c.LeagueStatus;
  // LOCAL, in any mix of capitals, is accepted for a call but not for a run, which needs a real
  // path.
  if (plain.size() == 1 && (!run || UpperText(plain[0]) != "LOCAL")) {
    c.Argument = plain[0];
    c.Valid = true;
  } else if (run) {
    c.Problem = std::string(c.Event ? "--event" : c.League ? "--league" : "--league-status") +
                " needs the path of the door's configuration file";
  }
  // For a call, no argument or several give an invalid record with an empty Problem.
  return c;
}

// The drop file names and keywords listed here mirror DoorTypeOfDropFile and DoorTypeOfKeyword,
// and the options mirror ParseCommandLine; a change there needs one here. The upper bounds of the
// limits appear only in EventLimit's message.
std::string UsageText() {
  return "Usage:  lexidoor [OPTIONS] Lexicade.Cfg | LOCAL\n"
         "\n"
         "Lexicade, the crossword tile game door. The argument is the path of the\n"
         "configuration file, or LOCAL to play at this terminal with Lexicade.Cfg of the\n"
         "current directory.\n"
         "\n"
         "Options:\n"
         "  --dropfile PATH[,KEYWORD]  read this drop file instead of the one that line 5\n"
         "                     of the configuration names; its layout is taken from its\n"
         "                     name (Door32.Sys, Door.Sys, PCBoard.Sys, GTUser.BBS,\n"
         "                     DorInfoN.Def, ExtInfoN.QBS) or from the KEYWORD (QBBS, GAP,\n"
         "                     PCB, GT, GENESIS, WILDCAT, RBBS, LYNX, DOOR32)\n"
         "  --line VALUE       the caller's line, as LEXIDOOR_COMn takes it; wins over it\n"
         "  --event [--pass-after DAYS] [--remove-after PASSES] [--clear-after DAYS]\n"
         "                     [--dry-run]  the nightly event instead of a call: pass\n"
         "                     turns waiting more than DAYS days, remove a player after\n"
         "                     PASSES such passes in a row, clear games ended more than\n"
         "                     DAYS days ago; --dry-run only says what it would do\n"
         "  --league           take in the league's packets waiting in the inbound, then\n"
         "                     hand the mailer what is due; one line a packet\n"
         "  --league-status    show the league: members, waiting changes, the games\n"
         "  --sysop-local-only  the sysop commands F, K and R at a LOCAL log-in only;\n"
         "                     without it also for a caller whose drop-file name\n"
         "                     (DOOR32.SYS: the handle) is the sysop's of lines 2 and 3\n"
         "  -h, --help         show this text\n"
         "  -V, --version      show the version\n"
         "\n"
         "Environment:\n"
         "  LEXIDOOR_COM1..LEXIDOOR_COM4  the caller's line of each port: stdio, fd:N,\n"
         "                     listen:[HOST:]PORT, connect:HOST:PORT or a device path,\n"
         "                     each with options ,telnet ,utf8 (a UTF-8 terminal) and\n"
         "                     ,nocarrier (a device without modem lines); unset:\n"
         "                     /dev/ttyS0..3\n"
         "  LEXIDOOR_SEED=N    seed the tile draws with N\n"
         "  LEXIDOOR_LOCAL=cp437|utf8  the sysop's screen's characters (else the locale's)\n"
         "  LEXIDOOR_WHOLE_REDRAW=1  send every redraw of the game screen whole\n"
         "\n"
         "Each call adds a line to Lexicade.Log; see lexidoor(6).\n"
         "\n"
         "Exit codes:\n"
         "  0    the call ended and no game changed, or the door stopped at start-up\n"
         "       (syntax, missing files, a line that cannot be opened, no user name)\n"
         "  1    a game changed (the bulletins were rewritten), or an invalid door type\n"
         "  other  a run-time error, logged in Errors.Dat\n"
         "  --event: 0 done, 1 the files stayed busy (run it again), 2 a wrong\n"
         "       command line\n"
         "  --league: 0 done, 1 a packet was refused or the files stayed busy, 2 a\n"
         "       wrong command line or league file (League.Cfg beside the\n"
         "       configuration file)\n";
}

}  // namespace session
