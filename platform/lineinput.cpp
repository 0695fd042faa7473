// The console's line input: a line typed at the local keyboard with echo and Backspace.
#include <string>

#include "platform/crt.h"
#include "platform/localconsole.h"

namespace platform {

std::string EditLine(int maxLength) {
  std::string line;
  for (;;) {
    uint8_t key = ReadKey();
    if (key == 0) {
      ReadKey();  // the scan code of an extended key: no use in a line
    } else if (key == 13) {
      ConsoleWrite("\r\n");
      return line;
    } else if (key == 3) {
      // Ctrl-C, which the raw terminal delivers as a key: the line is abandoned, as an empty
      // answer is (the log-in is given up, a question answered no).
      ConsoleWrite("^C\r\n");
      return "";
    } else if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        ConsoleWrite("\b \b");
      }
    } else if (key >= 32 && key != 127 && static_cast<int>(line.size()) < maxLength) {
      line.push_back(static_cast<char>(key));
      ConsoleWrite(std::string(1, static_cast<char>(key)));
    }
  }
}

}  // namespace platform
