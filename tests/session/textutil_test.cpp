// The text and clock utilities: EditString and its wrappers, the name rule, the code page 437
// case mapping, hexadecimal words, the seconds clock and the date and time texts.
#include "session/textutil.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"

using namespace session;
using std::string_literals::operator""s;

TEST(EditString, FlagTable) {
  struct Case {
    std::string text;
    uint16_t flags;
    std::string expected;
  };
  // The flags are bits that add up. By the rows, 1 drops blanks and tabs, 2 and 4 trim the left
  // and right ends, 8 turns each run of them into one blank, 32 raises and 64 lowers letters, and
  // 128 drops NUL, CR, LF, VT and FF but keeps tab, bell and escape. Adding 16 exempts quoted
  // parts from the other edits: "two words" keeps its blank under 1 + 16 and loses it under 1
  // alone.
  const Case cases[] = {
      {"say \"two words\" here", 1 + 16, "say\"two words\"here"},
      {"say \"two words\" here", 1, "say\"twowords\"here"},
      {"x \"it's a\" y", 1 + 16, "x\"it's a\"y"},     // an apostrophe does not close "
      {"a 'b c d", 1 + 16, "a'b c d"},                // an unmatched quote runs to the end
      {"a 'b c' d 'e f'", 1 + 16, "a'b c'd'e f'"},
      {"  \t ab  cd \t ", 2, "ab  cd \t "},
      {"  \t ab  cd \t ", 4, "  \t ab  cd"},
      {"  \t ab  cd \t ", 2 + 4, "ab  cd"},
      {"one\ttwo   three", 8, "one two three"},
      {"a  \"b   c\"  d", 8 + 16, "a \"b   c\" d"},
      {"abc z{\x81\x84\xA4", 32, "ABC Z{\x9A\x8E\xA5"},
      {"ab\"cd\"ef", 32 + 16, "AB\"cd\"EF"},
      {"'a'b", 32 + 16, "'a'B"},                      // the closing quote ends the quoted part
      {"ABC\x9A\x8E\x90", 64, "abc\x81\x84\x82"},
      {"a\r\nb\x07\x1b"s + '\0' + "c\x0B\x0C\x09", 128, "ab\x07\x1b" "c\x09"},
      {"\"a\r\"\r", 128 + 16, "\"a\r\""},
      {" a b ", 1 + 32, "AB"},
      {"", 1 + 2 + 4 + 8 + 32 + 128, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.flags));
    EXPECT_EQ(EditString(c.text, c.flags), c.expected);
  }
}

TEST(EditString, Wrappers) {
  EXPECT_EQ(RemoveBlanks(" a b\tc "), "abc");
  EXPECT_EQ(UpperText("local"), "LOCAL");
  EXPECT_EQ(UpperText("Local"), "LOCAL");
  EXPECT_EQ(TrimRightAndNuls("JOHN  "), "JOHN");
  // The s suffix matters: with a plain literal, + '\0' would be pointer arithmetic adding zero,
  // and no NUL would reach the text.
  EXPECT_EQ(TrimRightAndNuls("JO"s + '\0' + "HN" + '\0' + '\0'), "JOHN");
  // Blanks are trimmed before the NULs go, so blanks in front of NUL padding remain.
  EXPECT_EQ(TrimRightAndNuls("JOHN "s + '\0'), "JOHN ");
}

TEST(SafeText, ControlsBecomeQuestionMarksAndCp437Stays) {
  struct Case {
    std::string text, expected;
  };
  // One question mark replaces one control byte, 7Fh included, so the length stays the same and
  // the printable rest of an escape sequence is left as text. Literals are split after \x07 and
  // \x1b because a following e or c would be read as another hexadecimal digit.
  const Case cases[] = {
      {"Ann Lee", "Ann Lee"},
      {"\x1b]2;pwned\x07" "eve", "?]2;pwned?eve"},
      {"\x1b" "c", "?c"},
      {"Eve\x1b", "Eve?"},
      {"a"s + '\0' + "\x01\x0e\x1f\x7f" + "z", "a?????z"},
      {"\r\n\t\x08", "????"},
      // Code page 437's letters and symbols from 80h up, the range that holds C-cedilla, e acute
      // and the pound sign included, are characters of their own.
      {"\x80\x82\x9b\x9c\x9f\xa0\xe1\xff", "\x80\x82\x9b\x9c\x9f\xa0\xe1\xff"},
      {" !~", " !~"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SafeText(c.text), c.expected);
  }
}

TEST(KitCase, CodePage437Pairs) {
  struct Case {
    uint8_t c, upper, lower;
  };
  // The mapping is not symmetric. 87h and 80h turn into each other, but 83h and 98h rise to plain
  // A and Y, which lower to a and y, so raising and then lowering does not restore every byte. E1h
  // has no partner and stays.
  const Case cases[] = {
      {'a', 'A', 'a'},   {'A', 'A', 'a'},   {'z', 'Z', 'z'},   {'{', '{', '{'},
      {'1', '1', '1'},   {0x81, 0x9A, 0x81}, {0x9A, 0x9A, 0x81}, {0x83, 'A', 0x83},
      {0x87, 0x80, 0x87}, {0x80, 0x80, 0x87}, {0x98, 'Y', 0x98}, {0xA4, 0xA5, 0xA4},
      {0xA5, 0xA5, 0xA4}, {0x91, 0x92, 0x91}, {0x92, 0x92, 0x91}, {0xE1, 0xE1, 0xE1},
  };
  for (const Case& c : cases) {
    // The cast prints the code as a number; a uint8_t would be streamed as a raw character.
    SCOPED_TRACE(int(c.c));
    EXPECT_EQ(KitUpCase(c.c), c.upper);
    EXPECT_EQ(KitLowCase(c.c), c.lower);
  }
}

TEST(CapitalizeName, NameRule) {
  struct Case {
    std::string text, expected;
  };
  // Two places can get a capital: the first letter, and the first letter after the first comma or
  // blank. A third word therefore stays lower case (smith in the MARY row), a digit after the
  // comma is passed over (1X), and an apostrophe starts no new word.
  const Case cases[] = {
      {"SMITH,JOHN", "Smith,John"},
      {"smith, john", "Smith, John"},
      {"o'brien", "O'brien"},
      {"MARY ANN SMITH", "Mary Ann smith"},
      {"jOHN sMITH", "John Smith"},
      {"smith,1x", "Smith,1X"},
      {"smith,", "Smith,"},
      {"\x8E\x99 LEE", "\x84\x94 Lee"},  // accented capitals are lowered, never raised
      {"john ", "John "},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CapitalizeName(c.text), c.expected);
  }
}

TEST(SwapText, ExchangesContents) {
  std::string a = "Ann", b = "Bob Smith";
  SwapText(a, b);
  EXPECT_EQ(a, "Bob Smith");
  EXPECT_EQ(b, "Ann");
}

TEST(HexWord, FourDigits) {
  struct Case {
    uint16_t v;
    const char* text;
  };
  // Both ends of the 16-bit range are here, and 1A2F has four different digits, so digits in the
  // wrong order would show. Naming Case in the first element gives the list its type.
  for (Case c : {Case{0, "0000"}, {65535, "FFFF"}, {10, "000A"}, {0x1A2F, "1A2F"}, {4096, "1000"}}) {
    EXPECT_EQ(HexWord(c.v), c.text);
  }
}

TEST(SecondsSinceMidnight, FollowsTheTickCounter) {
  platform::testing::Reset();
  platform::testing::SetClock(2026, 1, 1, 0, 0, 0);
  EXPECT_EQ(SecondsSinceMidnight(), 0);
  // 1,573,039 ticks just before midnight, divided by 18.21.
  platform::testing::SetClock(2026, 1, 1, 23, 59, 59, 99);
  // The quotient is about 86383.25, some 16 seconds short of the real 86399, because 18.21 is
  // slightly more than the true tick rate. Callers see the seconds drift behind through the day.
  EXPECT_EQ(SecondsSinceMidnight(), 86383);
  // One minute after midnight: 1,092 ticks.
  platform::testing::SetClock(2026, 1, 1, 0, 1, 0);
  // 1,092 / 18.21 is about 59.97, so the result is rounded to the nearest second; cutting off the
  // fraction would give 59.
  EXPECT_EQ(SecondsSinceMidnight(), 60);
}

TEST(TimeText, RoundsToTheMinute) {
  struct Case {
    uint16_t h, m, s;
    const char* text;
  };
  // Exactly 30 seconds stays in the minute and 31 goes up. The carry runs through the hour and the
  // half of the day: 11:59:31 becomes 12:00 PM and 23:59:45 becomes 12:00 AM. Hours 0 and 12 both
  // print as 12.
  const Case cases[] = {
      {13, 7, 31, "1:08 PM"}, {13, 7, 30, "1:07 PM"},  {0, 0, 10, "12:00 AM"},
      {12, 0, 0, "12:00 PM"}, {23, 59, 45, "12:00 AM"}, {11, 59, 31, "12:00 PM"},
      {9, 5, 0, "9:05 AM"},   {10, 59, 59, "11:00 AM"},
  };
  platform::testing::Reset();
  for (const Case& c : cases) {
    platform::testing::SetClock(1991, 3, 15, c.h, c.m, c.s);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TimeText(), c.text);
  }
}

TEST(DateText, StylesAndInvalidDates) {
  struct Case {
    uint16_t y, m, d, style;
    const char* text;
  };
  // An impossible date or an unknown style (5) gives an empty text. A two-digit year is accepted
  // and checked for leap days, so 92 has a February 29 and 91 does not. Style 3 pads the day to
  // two digits, while style 4 leaves it as 5.
  const Case cases[] = {
      {91, 2, 29, 0, ""},          {92, 2, 29, 0, "02/29/92"},  {1991, 3, 15, 0, "03/15/91"},
      {1991, 3, 15, 1, "15-03-91"}, {1991, 3, 15, 2, "03/15/1991"}, {1991, 3, 5, 3, "05 Mar 91"},
      {1991, 3, 5, 4, "March 5, 1991"}, {1991, 3, 15, 5, ""},  {1991, 13, 1, 0, ""},
      {1991, 0, 1, 0, ""},         {1991, 3, 0, 0, ""},         {1991, 4, 31, 0, ""},
      {1991, 12, 31, 0, "12/31/91"}, {2026, 1, 9, 0, "01/09/26"}, {2000, 2, 29, 2, "02/29/2000"},
  };
  for (const Case& c : cases) {
    // Several rows expect the same empty text, so the trace names the inputs to tell them apart.
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d) +
                 " style " + std::to_string(c.style));
    EXPECT_EQ(DateText(c.y, c.m, c.d, c.style), c.text);
  }
}

TEST(DateTimeText, DateTwoBlanksTime) {
  platform::testing::Reset();
  platform::testing::SetClock(1991, 3, 15, 13, 8, 0);
  EXPECT_EQ(DateTimeText(), "03/15/91  1:08 PM");
  platform::testing::SetClock(2026, 12, 22, 0, 0, 0);
  // The two blanks are a fixed separator, not padding for a short hour: with 12 the text grows
  // from 17 to 18 characters.
  EXPECT_EQ(DateTimeText(), "12/22/26  12:00 AM");
}
