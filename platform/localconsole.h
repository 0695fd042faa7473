// What the shared console code needs from each build: where the local screen's bytes go. The
// Linux build writes them to the terminal, the test build captures them.
#pragma once
#include <string>

namespace platform {

void ConsoleWrite(const std::string& bytes);  // CP437 bytes and escape sequences, as they are
// With no local screen: a message for the sysop, written where a program started without a
// terminal reports (standard error), and the line input, read from standard input.
void ConsoleMessage(const std::string& text);
std::string HeadlessReadLine(int maxLength);
void FlushConsole();  // what ConsoleWrite gathered goes to the screen; before every wait

// The line input behind CrtReadLine, on ReadKey and the local echo: printable characters are
// kept and echoed up to maxLength, Backspace takes the last back, Enter ends the line.
std::string EditLine(int maxLength);

void ResetCrt();  // whole screen as the window, light grey on black
bool CrtWindowNarrowed();  // a window smaller than the screen is in force

}  // namespace platform
