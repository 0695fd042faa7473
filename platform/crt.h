// The local console: the sysop's keyboard and screen. Output written here is what DOS standard
// output showed through the ANSI driver (escape sequences are interpreted by the terminal);
// the window, cursor and colour calls stand in for the BIOS video routines.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

bool LocalConsolePresent();  // false for a headless door: nothing shown, no local keys
bool KeyPressed();           // a local key is waiting
uint8_t ReadKey();           // waits; an extended key reads as 0 followed by its scan code
bool PeekKey(uint8_t& key);  // the next local key if one is waiting, left for ReadKey
void DiscardKeys();          // drops the local keys typed so far
// True once after the local screen lost output it could not take (a terminal that stopped
// reading while a caller is served) and takes output again: it is to be drawn again whole.
bool TakeLocalRepaint();

void StdOutWrite(uint8_t c);  // one CP437 byte to the local screen, passed on at once
void StdOutText(const std::string& text);
void StdOutLine(const std::string& text);  // text, then CR LF

// Video BIOS output, for the status line and the chat window; columns x and rows y from 1,
// relative to the current window.
void CrtWindow(int x1, int y1, int x2, int y2);
void CrtClrScr();
void CrtGotoXY(int x, int y);
void CrtTextColor(int colour);       // PC colour numbers 0..15
void CrtTextBackground(int colour);  // 0..7
void CrtWrite(const std::string& text);
// The console's own line input, with its editing and echo; at most maxLength characters kept.
std::string CrtReadLine(int maxLength);

}  // namespace platform
