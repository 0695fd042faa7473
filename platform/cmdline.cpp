// The command line as the door's main() received it.
#include <string>
#include <vector>

#include "platform/dos.h"

namespace platform {
namespace {
std::vector<std::string> arguments;  // arguments[0] is the program name
}

void SetCommandLine(int argc, char** argv) {
  arguments.assign(argv, argv + argc);
}

int ParamCount() {
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

std::string ParamStr(int i) {
  if (i < 0 || i >= static_cast<int>(arguments.size())) return "";
  return arguments[static_cast<std::size_t>(i)];
}

}  // namespace platform
