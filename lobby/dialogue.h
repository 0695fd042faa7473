// The screen dialogue shared by the lobby commands: texts to the caller (echoed locally) on
// the session's port, colour sent only in graphics mode, and the key waits that give up when
// the carrier is lost or the caller's time has run out.
#pragma once
#include <cstdint>
#include <string>

namespace lobby {

void Out(const std::string& text);      // SendText
void OutLine(const std::string& text);  // SendLine
void Colour(const std::string& text);   // SendText, only when AnsiGraphics is on
void At(int row, int column);           // GotoXY
void ClearLine();                       // ClearToEndOfLine
void Clear();                           // ClearScreen
void Pause();                           // PressAnyKey
void RefusalPause();                    // DiscardTypeAhead, then PressAnyKey

// Reads keys, each upper-cased, until one of accepted comes; 0 when the wait ended because
// the carrier was lost or no minutes are left.
uint8_t WaitForKey(const std::string& accepted);

}  // namespace lobby
