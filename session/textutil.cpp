// Small shared operations on texts and the clock: the flag-driven EditString and its wrappers,
// name capitalisation with the code page 437 case mapping, hexadecimal words for the error log,
// the seconds-since-midnight clock and the date and time texts stored with each turn.
#include "session/textutil.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/dos.h"

namespace session {

namespace {

// Small accented letters of code page 437 and the capitals they map to. Where the capital is a
// plain letter the pair only works upwards: A to Z are lowered by the ASCII rule first.
struct CasePair {
  uint8_t Small;
  uint8_t Capital;
};
constexpr CasePair CaseTable[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x85, 'A'},
    {0x86, 0x8F}, {0x87, 0x80}, {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},
    {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},  {0x91, 0x92}, {0x93, 'O'},
    {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},  {0x97, 'U'},  {0x98, 'Y'},
    {0xA0, 'A'},  {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'},  {0xA4, 0xA5},
};

constexpr const char* MonthNames[12] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
// February has 29 here; DateText rules out the 29th in other years by a test of its own.
constexpr int MonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Code page 437 letters pass through unchanged, unlike in KitUpCase.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Tells for each character of a text whether it lies inside quotes, following QuoteState from
// a fresh start (no quote open); all false when quote mode is off.
struct QuoteScan {
  // While this is false, Inside answers false and Quote is never touched.
  bool On;
  char Quote = ' ';
};

// Each call advances the scan, so it must see every character once and in order. That is why
// EditString puts it first in its || conditions: placed after !IsBlank(c), it would be skipped for
// the quote characters themselves and no quote would ever open.
bool Inside(QuoteScan& scan, char c) { return scan.On && QuoteState(c, scan.Quote); }

std::string TwoDigits(unsigned v) {
  std::string s = std::to_string(v % 100);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

uint8_t KitUpCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c > 'z')
    for (const CasePair& p : CaseTable)
      if (p.Small == c) return p.Capital;
  return c;
}

uint8_t KitLowCase(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  // ASCII codes up to 'z' skip the table. Without this test 'A' would still be safe, being lowered
  // above, but the search would run for every plain character. Above 'z' a capital occurs at most
  // once in the table, so the first match is the only one.
  if (c > 'z')
    for (const CasePair& p : CaseTable)
      if (p.Capital == c) return p.Small;
  return c;
}

// The opening quote counts as inside, the closing one as outside. The other kind of quote within
// an open one is ordinary text, so the apostrophe in "it's" between double quotes closes nothing.
// A quote that is never closed holds to the end of the text.
bool QuoteState(char c, char& quote) {
  if (IsQuote(c)) {
    if (c == quote) {
      quote = ' ';
      return false;
    }
    if (!IsQuote(quote)) quote = c;
    return true;
  }
  return IsQuote(quote);
}

// The steps run in this fixed order whatever the flags, each on the result of the one before, and
// each step that heeds quotes starts a fresh scan. Trimming the two ends ignores quotes.
std::string EditString(const std::string& text, uint16_t flags) {
  const bool quotes = (flags & EditQuoteMode) != 0;
  std::string s = text;

  if (flags & EditRemoveBlanks) {
    QuoteScan scan{quotes};
    std::string out;
    for (char c : s)
      if (Inside(scan, c) || !IsBlank(c)) out += c;
    s = out;
  }
  if (flags & EditRemoveLeading) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    s.erase(0, i);
  }
  if (flags & EditRemoveTrailing) {
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    s.resize(n);
  }
  // A run of blanks outside quotes becomes one space, and even a single tab turns into a space.
  // Blanks inside quotes stay as they are.
  if (flags & EditSqueezeBlanks) {
    QuoteScan scan{quotes};
    std::string out;
    bool inRun = false;
    for (char c : s) {
      bool inside = Inside(scan, c);
      if (inside || !IsBlank(c)) {
        out += c;
        inRun = false;
      } else if (!inRun) {
        out += ' ';
        inRun = true;
      }
    }
    s = out;
  }
  if (flags & (EditUpperCase | EditLowerCase)) {
    // With both flags set the text is raised first and then lowered, so it ends in small letters.
    for (uint16_t flag : {EditUpperCase, EditLowerCase}) {
      if (!(flags & flag)) continue;
      QuoteScan scan{quotes};
      for (char& c : s) {
        if (Inside(scan, c)) continue;
        uint8_t b = static_cast<uint8_t>(c);
        c = static_cast<char>(flag == EditUpperCase ? KitUpCase(b) : KitLowCase(b));
      }
    }
  }
  // Only NUL and the codes 10 to 13 go; tab and ESC stay. Codes above 127 are kept whether char is
  // signed or not.
  if (flags & EditRemoveControls) {
    QuoteScan scan{quotes};
    std::string out;
    for (char c : s)
      if (Inside(scan, c) || (c != 0 && (c < 10 || c > 13))) out += c;
    s = out;
  }
  return s;
}

std::string RemoveBlanks(const std::string& text) { return EditString(text, EditRemoveBlanks); }

// The blanks are trimmed before the NULs are dropped, so a blank standing before a final NUL
// survives: "AB", a space and a NUL give "AB" and the space. TrimNameEnd takes off both in any
// mixture, but leaves NULs further in.
std::string TrimRightAndNuls(const std::string& text) {
  std::string out;
  for (char c : EditString(text, EditRemoveTrailing))
    if (c != 0) out += c;
  return out;
}

std::string TrimNameEnd(const std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\0')) --n;
  return text.substr(0, n);
}

// The length stays the same, one '?' for each control character. The cast keeps codes above 127
// from looking negative and being replaced with them.
std::string SafeText(const std::string& text) {
  std::string safe = text;
  for (char& c : safe)
    if (static_cast<uint8_t>(c) < 32 || c == 127) c = '?';
  return safe;
}

std::string UpperText(const std::string& text) { return EditString(text, EditUpperCase); }

// Everything is lowered first, then the first letter, the one after the first blank and the one
// after the first comma are raised. Later words stay small: "VAN DER BERG" gives "Van Der berg".
std::string CapitalizeName(const std::string& text) {
  std::string t = EditString(text, EditLowerCase);
  if (t.empty()) return t;
  t[0] = AsciiUpper(t[0]);
  std::size_t blank = t.find(' ');
  if (blank != std::string::npos && blank + 1 < t.size()) t[blank + 1] = AsciiUpper(t[blank + 1]);
  std::size_t comma = t.find(',');
  if (comma != std::string::npos) {
    auto small = [&](std::size_t i) { return i < t.size() && t[i] >= 'a' && t[i] <= 'z'; };
    // The name after the comma may follow directly or after one more character: "SMITH,JOHN" gives
    // "Smith,John", and "DE VRIES, JAN" gives "De Vries, Jan", where the first blank was already
    // used up by "Vries".
    if (small(comma + 1))
      t[comma + 1] = AsciiUpper(t[comma + 1]);
    else if (small(comma + 2))
      t[comma + 2] = AsciiUpper(t[comma + 2]);
  }
  return t;
}

void SwapText(std::string& a, std::string& b) { a.swap(b); }

// Always four digits, leading zeros included: 2623 gives 0, 10, 3 and 15, so "0A3F".
std::string HexWord(uint16_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  s[0] = Digits[value / 4096];
  s[1] = Digits[(value % 4096) / 256];
  s[2] = Digits[(value % 256) / 16];
  s[3] = Digits[value % 16];
  return s;
}

int32_t SecondsSinceMidnight() {
  // The tick count is divided by the ticks in a second and rounded to the nearest second: 1821
  // ticks give 100.
  return static_cast<int32_t>(std::lround(platform::BiosTicks() / 18.21));
}

std::string TimeText() {
  uint16_t hour, minute, second, hundredths;
  platform::GetTime(hour, minute, second, hundredths);
  // Seconds above 30 round up to the next minute, and the carry can run through the hour and past
  // midnight: 23:59:31 becomes "12:00 AM".
  if (second > 30) {
    minute = (minute + 1) % 60;
    if (minute == 0) hour = (hour + 1) % 24;
  }
  const char* half = hour >= 12 ? " PM" : " AM";
  // Hours 0 and 12 both show as 12. The hour is not padded but the minute is, as in "1:05 PM".
  unsigned shown = hour % 12 == 0 ? 12 : hour % 12;
  return std::to_string(shown) + ":" + TwoDigits(minute) + half;
}

// An impossible date or an unknown style gives an empty text. For 7 March 1995 the styles 0 to 4
// give "03/07/95", "07-03-95", "03/07/1995", "07 Mar 95" and "March 7, 1995".
std::string DateText(uint16_t year, uint16_t month, uint16_t day, uint16_t style) {
  // A year below 100 is taken as 19xx, so 95 means 1995.
  unsigned y = year < 100 ? year + 1900u : year;
  if (month < 1 || month > 12) return "";
  if (day == 0 || day > MonthDays[month - 1]) return "";
  if (month == 2 && day == 29 && y % 4 != 0) return "";
  const std::string y4 = std::to_string(y);
  const std::string yy = y4.size() > 2 ? y4.substr(2, 2) : "";
  const std::string mm = TwoDigits(month), dd = TwoDigits(day);
  const std::string name = MonthNames[month - 1];
  switch (style) {
    case 0: return mm + "/" + dd + "/" + yy;
    case 1: return dd + "-" + mm + "-" + yy;
    case 2: return mm + "/" + dd + "/" + y4;
    case 3: return dd + " " + name.substr(0, 3) + " " + yy;
    case 4: return name + " " + std::to_string(day) + ", " + y4;
    default: return "";
  }
}

std::string DateTimeText() {
  uint16_t year, month, day, dayOfWeek;
  platform::GetDate(year, month, day, dayOfWeek);
  return DateText(year, month, day, 0) + "  " + TimeText();
}

// One bad field, too long or with a control character in it, drops its whole line, while the other
// lines are still returned. The number of fields is not checked, and an empty line yields an entry
// with one empty field, so callers must look at the size before indexing.
std::vector<std::vector<std::string>> ReadTabEntries(const std::string& text,
                                                     std::size_t maxFieldBytes) {
  std::vector<std::vector<std::string>> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Only one CR is taken off; a second would count as a control character and drop the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    bool clean = true;
    // The loop runs at least once, and empty fields are kept: a final tab adds an empty last
    // field, since substr accepts a start equal to the length.
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      std::string field = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
      clean = clean && field.size() <= maxFieldBytes &&
              std::none_of(field.begin(), field.end(), [](char c) {
                return static_cast<unsigned char>(c) < 32 || c == 127;
              });
      fields.push_back(std::move(field));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (clean) entries.push_back(std::move(fields));
  }
  return entries;
}

}  // namespace session
