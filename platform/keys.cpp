// Terminal key sequences to PC keys. xterm and VT100 send arrows as ESC [ A or ESC O A,
// editing and function keys as ESC [ n ~; the Linux console sends F1 to F5 as ESC [ [ A..E.
#include "platform/keys.h"

#include <cstdint>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr char Esc = 27;
constexpr std::size_t LongestSequence = 16;  // anything longer is not a key: dropped

enum Scan : uint8_t {
  F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68,
  Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PageDown = 81,
  Insert = 82, Delete = 83, ShiftTab = 15, F11 = 133, F12 = 134
};

void Extended(std::string& keys, uint8_t scan) {
  keys += '\0';
  keys += static_cast<char>(scan);
}

// The scan code for the final letter of ESC [ x or ESC O x; 0 for none.
uint8_t LetterKey(char c) {
  switch (c) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': return F1;
    case 'Q': return F2;
    case 'R': return F3;
    case 'S': return F4;
    case 'Z': return ShiftTab;
    default: return 0;
  }
}

// The scan code for ESC [ n ~.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Home;
    case 2: return Insert;
    case 3: return Delete;
    case 4: case 8: return End;
    case 5: return PageUp;
    case 6: return PageDown;
    case 11: return F1;
    case 12: return F2;
    case 13: return F3;
    case 14: return F4;
    case 15: return F5;
    case 17: return F6;
    case 18: return F7;
    case 19: return F8;
    case 20: return F9;
    case 21: return F10;
    case 23: return F11;
    case 24: return F12;
    default: return 0;
  }
}

// Length of the escape sequence at input[at], 0 when it is cut off, and its scan code (0 for
// a sequence that is no key we know). input[at] is ESC and input[at + 1] exists.
std::size_t EscapeSequence(const std::string& input, std::size_t at, uint8_t& scan) {
  scan = 0;
  std::size_t n = input.size() - at;
  char second = input[at + 1];
  if (second == 'O') {
    if (n < 3) return 0;
    scan = LetterKey(input[at + 2]);
    return 3;
  }
  // second == '['
  if (n < 3) return 0;
  if (input[at + 2] == '[') {  // the Linux console's F1..F5
    if (n < 4) return 0;
    char c = input[at + 3];
    if (c >= 'A' && c <= 'E') scan = static_cast<uint8_t>(F1 + (c - 'A'));
    return 4;
  }
  int first = -1;
  bool inFirst = true;
  for (std::size_t i = at + 2; i < input.size(); ++i) {
    auto c = static_cast<unsigned char>(input[i]);
    if (i - at >= LongestSequence) return i - at;  // runaway: dropped
    if (c >= '0' && c <= '9') {
      if (inFirst) first = (first < 0 ? 0 : first * 10) + (c - '0');
      if (first > 1000) first = 1000;
    } else if (c == ';') {
      inFirst = false;
    } else if (c >= 0x40 && c <= 0x7E) {  // the final byte; modifiers are ignored
      scan = c == '~' ? TildeKey(first) : LetterKey(static_cast<char>(c));
      return i - at + 1;
    } else if (c < 0x20 || c > 0x3F) {
      return i - at;  // not a sequence after all: dropped up to here
    }
  }
  return 0;
}

// Length of the UTF-8 character starting with lead byte c; 0 for a byte that cannot lead one.
std::size_t Utf8Length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::size_t DecodeKeys(const std::string& input, bool moreMayFollow, bool utf8, std::string& keys) {
  std::size_t at = 0;
  while (at < input.size()) {
    auto c = static_cast<unsigned char>(input[at]);
    if (c == Esc) {
      bool introducer = at + 1 < input.size() && (input[at + 1] == '[' || input[at + 1] == 'O');
      if (at + 1 == input.size()) {
        if (moreMayFollow) break;
        keys += Esc;
        ++at;
        continue;
      }
      if (!introducer) {  // ESC then an ordinary key: both count
        keys += Esc;
        ++at;
        continue;
      }
      uint8_t scan = 0;
      std::size_t length = EscapeSequence(input, at, scan);
      if (length == 0) {
        if (moreMayFollow) break;
        keys += Esc;  // cut off for good: what came is ESC and its keys
        ++at;
        continue;
      }
      if (scan != 0) Extended(keys, scan);
      at += length;
    } else if (c == 127) {
      keys += '\b';
      ++at;
    } else if (c == 0) {
      ++at;  // a NUL would read as the first half of an extended key
    } else if (c >= 0x80 && utf8) {
      std::size_t length = Utf8Length(c);
      if (length == 0) {
        ++at;  // a stray continuation byte
        continue;
      }
      if (at + length > input.size()) {
        if (moreMayFollow) break;
        at = input.size();
        continue;
      }
      uint32_t cp = c & (0xFF >> (length + 1));
      bool valid = true;
      for (std::size_t i = 1; i < length; ++i) {
        auto next = static_cast<unsigned char>(input[at + i]);
        if ((next & 0xC0) != 0x80) valid = false;
        cp = (cp << 6) | (next & 0x3F);
      }
      if (!valid) {
        ++at;
        continue;
      }
      int mapped = UnicodeToCp437(cp);
      if (mapped > 0) keys += static_cast<char>(mapped);
      at += length;
    } else {
      keys += static_cast<char>(c);
      ++at;
    }
  }
  return at;
}

}  // namespace platform
