// The caller's screen as the door knows it: 80 x 25 cells with character and attributes, the
// cursor and the current attributes, kept up to date with every byte the door sends. Redraws
// and the move editor compose their output against a copy of it and send only the cells that
// change, with the shortest cursor moves and the fewest attribute changes.
#pragma once
#include <cstdint>
#include <string>

namespace session {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;

// Attribute flags as the SGR codes 1, 3, 4, 5, 7 and 9 set them.
inline constexpr uint8_t AttrBold = 1, AttrItalic = 2, AttrUnderline = 4, AttrBlink = 8,
                         AttrReverse = 16, AttrStrike = 32;

struct ScreenAttributes {
  int8_t Foreground = -1;  // 0..7 as SGR 30..37; -1 the terminal's default
  int8_t Background = -1;  // 0..7 as SGR 40..47; -1 the terminal's default
  uint8_t Flags = 0;
  bool operator==(const ScreenAttributes&) const = default;
};

struct ScreenCell {
  uint8_t Character = ' ';
  ScreenAttributes Attributes;
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenModel {
  ScreenCell Cells[ScreenRows][ScreenColumns];
  int Row = 1, Column = 1;  // from 1; Column 81: a character went into column 80 and the next wraps
  ScreenAttributes Pen;     // what the next character is drawn with
  bool ContentKnown = false;  // the screen was cleared since the door started
  bool CursorKnown = false;   // the cursor was placed absolutely since then
  // Where an escape sequence stands between bytes.
  int EscapeState = 0;  // 0 text, 1 after ESC, 2 inside a control sequence
  std::string Parameters;
};

// Applies one byte as a terminal does: printable characters (wrapping after column 80 and
// scrolling at the bottom), CR, LF, BS, TAB, and the control sequences for cursor moves (A B C
// D H f), erasing (J K) and attributes (m). Other bytes and sequences change nothing.
void FeedScreen(ScreenModel& screen, uint8_t byte);
void FeedScreen(ScreenModel& screen, const std::string& bytes);

// Bytes that turn a terminal showing `from` into one showing `to`: every cell as it looks
// (a blank's foreground is not seen unless it is underlined, struck through or reversed), the
// cursor and the current attributes.
std::string ScreenDifference(const ScreenModel& from, const ScreenModel& to);

// The shared model of what the caller sees (SendChar feeds it).
extern ScreenModel CallerScreen;
void ResetCallerScreen();
// The sysop's screen no longer shows what the model does (the chat window): the next composed
// update is sent whole.
void ForgetCallerScreen();

// Between these two, everything sent is composed in memory; the end sends whichever is
// shorter, the difference or the composed bytes as they are. Nests; a key wait sends what is
// composed so far. With whole redraws chosen (LEXIDOOR_WHOLE_REDRAW=1) the bytes go out as they
// are sent.
void BeginScreenUpdate();
void EndScreenUpdate();
bool ComposingScreen();
void ComposeByte(uint8_t byte);  // SendChar's way in while composing
void SendComposedSoFar();        // before a key wait or a pause
// The local status line is drawn after a composed update went out, so that the update's
// cursor moves find the sysop's cursor where the caller's is.
void DeferStatusLine();
// The sysop's cursor and attributes set to the caller's again, after writing on the local
// screen alone.
void ResyncLocalScreen();

// The sysop's screen drawn again whole from the model, the status line on its rows unless the
// caller's screen uses them: after the terminal dropped output it could not take. At a key
// wait, where the model and the local echo agree; not in the chat's window.
void RepaintLocalScreen();
void RepaintLocalScreenIfDue();

bool WholeRedraws();
void SetWholeRedraws(bool whole);  // for tests; the door takes LEXIDOOR_WHOLE_REDRAW

}  // namespace session
