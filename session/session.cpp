// The session record of the call, and the sysop's error log that every layer may add a lasting
// fault to.
#include "session/session.h"

#include <string>

#include "platform/logfile.h"

namespace session {

DoorSessionRecord DoorSession;

namespace {

// Who the sysop should tell about the errors logged; the second line of a new "Errors.Dat".
constexpr const char* SupportContact = "your Sysop";

void AddLogLine(std::string& entry, const std::string& line) { entry += line + "\r\n"; }

}  // namespace

std::string ErrorLogHeading() {
  std::string header;
  AddLogLine(header, "The following Error Codes and Addresses were generated!");
  AddLogLine(header, std::string("Please notify ") + SupportContact);
  AddLogLine(header, "");
  return header;
}

std::string CutText(const std::string& text, std::size_t width) {
  return text.size() > width ? text.substr(0, width) : text;
}

void ReportToSysop(const std::string& subject, const std::string& line) {
  // A log that cannot be written never stops the call; the caller is served all the same.
  platform::AppendLogEntryOnce(ErrorLogName, ErrorLogHeading(), subject, line + "\r\n");
}

}  // namespace session
