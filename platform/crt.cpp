// The local screen's output calls, shared by both builds: the video BIOS calls become ANSI
// sequences, so the window is a scroll region and colours are SGR codes.
#include "platform/crt.h"

#include <string>

#include "platform/localconsole.h"

namespace platform {
namespace {
int windowLeft = 1, windowTop = 1, windowRight = 80, windowBottom = 25;
int foreground = 7, background = 0;

// PC colour order (blue before red) to the ANSI order.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void SendAttributes() {
  std::string sgr = "\x1b[0;";
  if (foreground >= 8) sgr += "1;";
  sgr += std::to_string(30 + AnsiColour[foreground & 7]) + ";" +
         std::to_string(40 + AnsiColour[background & 7]) + "m";
  ConsoleWrite(sgr);
}
}  // namespace

void ResetCrt() {
  windowLeft = 1;
  windowTop = 1;
  windowRight = 80;
  windowBottom = 25;
  foreground = 7;
  background = 0;
}

bool CrtWindowNarrowed() {
  return windowLeft != 1 || windowTop != 1 || windowRight != 80 || windowBottom != 25;
}

void StdOutWrite(uint8_t c) { ConsoleWrite(std::string(1, static_cast<char>(c))); }
// Messages (unlike the echo of the caller's screens) are not lost when nobody sees the screen.
void StdOutText(const std::string& text) {
  ConsoleWrite(text);
  if (!LocalConsolePresent()) ConsoleMessage(text);
}
void StdOutLine(const std::string& text) { StdOutText(text + "\r\n"); }


void CrtWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > 80 || y2 > 25 || x1 > x2 || y1 > y2) return;  // as the BIOS call
  windowLeft = x1;
  windowTop = y1;
  windowRight = x2;
  windowBottom = y2;
  ConsoleWrite("\x1b[" + std::to_string(y1) + ";" + std::to_string(y2) + "r" + CursorTo(y1, x1));
}

void CrtClrScr() {
  if (windowLeft == 1 && windowTop == 1 && windowRight == 80 && windowBottom == 25) {
    ConsoleWrite("\x1b[2J\x1b[1;1H");
    return;
  }
  std::string out;
  bool fullWidth = windowLeft == 1 && windowRight == 80;
  for (int row = windowTop; row <= windowBottom; ++row) {
    out += CursorTo(row, windowLeft);
    out += fullWidth ? std::string("\x1b[2K") : std::string(windowRight - windowLeft + 1, ' ');
  }
  out += CursorTo(windowTop, windowLeft);
  ConsoleWrite(out);
}

void CrtGotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > windowRight - windowLeft + 1 || y > windowBottom - windowTop + 1)
    return;  // outside the window: ignored, as the BIOS call does
  ConsoleWrite(CursorTo(windowTop + y - 1, windowLeft + x - 1));
}

void CrtTextColor(int colour) {
  foreground = colour & 15;
  SendAttributes();
}

void CrtTextBackground(int colour) {
  background = colour & 7;
  SendAttributes();
}

void CrtWrite(const std::string& text) { ConsoleWrite(text); }

}  // namespace platform
