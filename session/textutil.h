// Small shared operations on texts and the clock: the flag-driven EditString and its wrappers,
// name capitalisation, hexadecimal words, seconds since midnight and the date and time texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace session {

// EditString flags.
inline constexpr uint16_t EditRemoveBlanks = 1;
inline constexpr uint16_t EditRemoveLeading = 2;
inline constexpr uint16_t EditRemoveTrailing = 4;
inline constexpr uint16_t EditSqueezeBlanks = 8;
inline constexpr uint16_t EditQuoteMode = 16;
inline constexpr uint16_t EditUpperCase = 32;
inline constexpr uint16_t EditLowerCase = 64;
inline constexpr uint16_t EditRemoveControls = 128;

std::string EditString(const std::string& text, uint16_t flags);
bool QuoteState(char c, char& quote);
std::string RemoveBlanks(const std::string& text);
std::string TrimRightAndNuls(const std::string& text);
// A name as a player is known by: trailing blanks, tabs and NULs in any mix removed.
std::string TrimNameEnd(const std::string& text);
// A text from outside the door (a caller's name from a drop file, the console or a door file)
// made safe to show on anybody's terminal: every control character, 00h-1Fh and 7Fh, becomes
// "?", so that no name can move a cursor, set a window title or reset a terminal. Bytes from
// 80h up stay: they are characters of code page 437, the door's own (80h-9Fh are its letters
// from the C cedilla to the f hook, not controls), which a UTF-8 terminal is sent converted and
// a terminal that takes the door's bytes as they are shows as CP437.
std::string SafeText(const std::string& text);
std::string UpperText(const std::string& text);
std::string CapitalizeName(const std::string& text);
void SwapText(std::string& a, std::string& b);
std::string HexWord(uint16_t value);
int32_t SecondsSinceMidnight();
std::string TimeText();
std::string DateText(uint16_t year, uint16_t month, uint16_t day, uint16_t style);
std::string DateTimeText();

uint8_t KitUpCase(uint8_t c);
uint8_t KitLowCase(uint8_t c);

// The door's own text files of entries (Event.Dat, League.Dat): a line an entry (CR LF or LF),
// its fields apart by tabs. A line with a field holding a control character or longer than
// maxFieldBytes is dropped, so a crafted field adds no line or field of its own.
std::vector<std::vector<std::string>> ReadTabEntries(const std::string& text,
                                                     std::size_t maxFieldBytes);

}  // namespace session
