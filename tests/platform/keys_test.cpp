// Terminal input decoded as PC keys, and the code page's upper half on a UTF-8 terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

// Feeds raw terminal bytes to the key decoder and compares the result with PC key strings, then
// turns code page 437 bytes into UTF-8. A plain key decodes to one byte, an extended key to a zero
// byte followed by its scan code, which Ext builds. Decode runs whole inputs, while the cut-off
// test calls the decoder directly to see what it leaves unread.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::string Decode(const std::string& input, bool utf8 = true) {
  std::string keys;
  // With the second argument false nothing more is awaited, so a lone escape comes out as a key
  // and every input byte must be used up, even where it yields no key.
  EXPECT_EQ(platform::DecodeKeys(input, false, utf8, keys), input.size());
  return keys;
}

TEST(KeyDecoding, SequencesBecomePcKeys) {
  struct Case { const char* name; std::string input, keys; };
  for (const Case& c : {
           Case{"up", "\x1b[A", Ext(72)}, {"down", "\x1b[B", Ext(80)},
           {"left", "\x1b[D", Ext(75)}, {"right", "\x1b[C", Ext(77)},
           {"up app", "\x1bOA", Ext(72)}, {"left app", "\x1bOD", Ext(75)},
           {"ctrl right", "\x1b[1;5C", Ext(77)},
           {"delete", "\x1b[3~", Ext(83)}, {"insert", "\x1b[2~", Ext(82)},
           {"home", "\x1b[H", Ext(71)}, {"home vt", "\x1b[1~", Ext(71)},
           {"end", "\x1b[F", Ext(79)}, {"end vt", "\x1b[4~", Ext(79)},
           {"pgup", "\x1b[5~", Ext(73)}, {"pgdn", "\x1b[6~", Ext(81)},
           {"f1", "\x1bOP", Ext(59)}, {"f4", "\x1bOS", Ext(62)},
           {"f1 vt", "\x1b[11~", Ext(59)}, {"f5", "\x1b[15~", Ext(63)},
           {"f6", "\x1b[17~", Ext(64)}, {"f10", "\x1b[21~", Ext(68)},
           {"f1 linux", "\x1b[[A", Ext(59)}, {"f5 linux", "\x1b[[E", Ext(63)},
           {"lone esc", "\x1b", "\x1b"},
           {"esc then key", "\x1bq", "\x1bq"},
           {"unknown sequence dropped", "\x1b[99~x", "x"},
           {"enter", "\r", "\r"}, {"backspace", "\x7f", "\b"},
           {"keys around", "a\x1b[Ab", "a" + Ext(72) + "b"},
           {"nul dropped", std::string("a\0b", 3), "ab"},
           {"accent", "\xc3\xa9", "\x82"}, {"block", "\xe2\x96\x91", "\xb0"},
           {"unmapped", "\xe2\x82\xac", ""},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.input), c.keys);
  }
  EXPECT_EQ(Decode("\x82", false), "\x82");  // a terminal that is not UTF-8 sends the byte
}

TEST(KeyDecoding, CutOffSequenceWaitsForItsRest) {
  for (std::string prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1bO", "\x1b[[", "\xe2\x96"}) {
    SCOPED_TRACE(prefix.size());
    std::string keys;
    // With the second argument true, only the x is consumed. The count of 1 tells the caller to
    // keep the prefix and put later bytes after it.
    EXPECT_EQ(platform::DecodeKeys("x" + prefix, true, true, keys), 1u);
    EXPECT_EQ(keys, "x");
  }
}

TEST(Cp437, UpperHalfAsUtf8) {
  struct Case { uint8_t byte; const char* utf8; };
  for (Case c : {Case{0x41, "A"}, {0x1b, "\x1b"}, {0x80, "\xc3\x87"}, {0x9e, "\xe2\x82\xa7"},
                 {0xb0, "\xe2\x96\x91"}, {0xc9, "\xe2\x95\x94"}, {0xdb, "\xe2\x96\x88"},
                 {0xe1, "\xc3\x9f"}, {0xfe, "\xe2\x96\xa0"}, {0xff, "\xc2\xa0"}}) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(platform::Cp437ToUtf8(c.byte), c.utf8);
  }
  // Escape sequences pass through unchanged, and only the upper-half byte 0xcd grows, to three
  // bytes.
  EXPECT_EQ(platform::Cp437TextToUtf8("\x1b[2J\xcd"), "\x1b[2J\xe2\x95\x90");
}

}  // namespace
