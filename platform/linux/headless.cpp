// A program with no local screen (started by a BBS with no terminal): the messages it would
// show the sysop go to standard error instead, unless standard error is the caller's line, and
// the console's line input reads standard input.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/localconsole.h"
#include "platform/linux/lines.h"

namespace platform {
namespace {

bool lineOpen = false;  // the last message did not end its line
bool atExitRegistered = false;

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool StandardErrorUsable() {
  return fcntl(STDERR_FILENO, F_GETFD) >= 0 && !IsCallersLine(STDERR_FILENO);
}

// A message cut off at the end (a prompt, "The file: ... was not found!") still ends its line.
void EndOpenLine() {
  if (lineOpen && StandardErrorUsable()) WriteAll(STDERR_FILENO, "\n");
  lineOpen = false;
}

}  // namespace

void ConsoleMessage(const std::string& text) {
  if (text.empty() || !StandardErrorUsable()) return;
  // Line ends as the rest of the system writes them on standard error.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  if (out.empty()) return;
  WriteAll(STDERR_FILENO, out);
  lineOpen = out.back() != '\n';
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(EndOpenLine);
  }
}

std::string HeadlessReadLine(int maxLength) {
  std::string line;
  if (isatty(STDIN_FILENO) || IsCallersLine(STDIN_FILENO)) return line;
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (c == '\r') continue;
    if (maxLength >= 0 && line.size() < static_cast<std::size_t>(maxLength)) line += c;
  }
  ConsoleMessage(line + "\r\n");  // the answer shows after its prompt, as if typed
  return line;
}

}  // namespace platform
