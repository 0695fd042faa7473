// Terminal input as PC keys: the escape sequences of arrows, function and editing keys become
// 0 followed by the key's scan code, Backspace (127) becomes 8, and on a UTF-8 terminal typed
// characters are mapped back to the code page where it has them.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Decodes input into PC key codes appended to keys and returns how many bytes it used. With
// moreMayFollow set, an escape sequence or UTF-8 character cut off at the end is left unused so
// the caller can wait briefly for the rest; without it, a lone ESC is the Escape key (27).
std::size_t DecodeKeys(const std::string& input, bool moreMayFollow, bool utf8, std::string& keys);

}  // namespace platform
