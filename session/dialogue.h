// The screen dialogue shared by every command of the door: texts to the caller (echoed
// locally) on the session's port, colour sent only in graphics mode, the command prompt, and
// the key waits that give up when the carrier is lost or the caller's time has run out.
#pragma once
#include <cstdint>
#include <string>

#include "session/console.h"

namespace session {

// The escape sequences the door colours its texts with, sent through Colour (or inside a text
// that is itself sent only in graphics mode).
inline constexpr const char* Bold = "\x1b[1m";
inline constexpr const char* Red = "\x1b[31m";
inline constexpr const char* Green = "\x1b[32m";
inline constexpr const char* Yellow = "\x1b[33m";
inline constexpr const char* Cyan = "\x1b[36m";
inline constexpr const char* BoldRed = "\x1b[1m\x1b[31m";
inline constexpr const char* BoldGreen = "\x1b[1m\x1b[32m";
inline constexpr const char* BoldYellow = "\x1b[1m\x1b[33m";
inline constexpr const char* BoldCyan = "\x1b[1m\x1b[36m";
// A tile, on the board or in the rack.
inline constexpr const char* BlackOnWhite = "\x1b[0m\x1b[47m\x1b[30m";

void Out(const std::string& text);      // SendText
void OutLine(const std::string& text);  // SendLine
void Colour(const std::string& text);   // SendText, only when AnsiGraphics is on
void At(int row, int column);           // GotoXY
void ClearLine();                       // ClearToEndOfLine
void Clear();                           // ClearScreen
void Pause();                           // PressAnyKey
void RefusalPause();                    // DiscardTypeAhead, then PressAnyKey

// No caller to wait for: the carrier is lost or no minutes are left.
bool WaitOver();

// One key, upper-cased. After an ESC the rest of a remote terminal's key sequence (an arrow
// key sends ESC [ A) is read too and dropped, so that its last letter is never taken for a
// typed key; the ESC itself is what is given.
uint8_t NextKey();

// One key as it came, for the move editor, which tells the arrow keys from letters itself.
uint8_t RawKey();
// Called after an ESC: the scan code of the remote key sequence (see ScanCodeOfSequence).
uint8_t SequenceScanCode();

// Reads keys (as NextKey) until one of accepted comes; 0 when the wait ended because the
// carrier was lost or no minutes are left.
uint8_t WaitForKey(const std::string& accepted);
// The same, with the question written at the start of row again before each key read
// (after clearing the row when clearRow is set).
uint8_t AskForKey(int row, const std::string& question, const std::string& accepted,
                  bool clearRow = false);

// "(N min Remain) Your Command? " at the start of row, in colour in graphics mode.
void CommandPrompt(int row);

}  // namespace session
