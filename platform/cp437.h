// The PC's character set (code page 437) and Unicode, for terminals that speak UTF-8: the
// door's bytes 80h to FFh shown as their characters, and typed characters mapped back.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The UTF-8 form of one CP437 byte; bytes below 80h are returned as they are.
std::string Cp437ToUtf8(uint8_t c);
// The whole text converted byte by byte.
std::string Cp437TextToUtf8(const std::string& text);
// The CP437 byte of a Unicode character, or -1 when the code page has no such character.
int UnicodeToCp437(uint32_t codePoint);

}  // namespace platform
