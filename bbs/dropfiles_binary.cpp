// The drop-file readers of PCBoard's and Lynx's binary records and of GT's word stream.
#include <string>

#include "platform/dos.h"

#include "bbs/dropfilereader.h"
#include "bbs/dropfiles.h"
#include "session/session.h"
#include "session/textutil.h"

namespace bbs {
namespace {

session::DoorSessionRecord& Caller() { return session::DoorSession; }

std::string Cut(const std::string& text) { return session::CutText(text, DropTextWidth); }

// Up to and including the first blank as it stands, then only the non-blank characters: a
// blank-padded "first last" becomes "first last".
std::string Squeeze(const std::string& field) {
  std::string out;
  std::size_t i = 0;
  for (; i < field.size(); ++i) {
    out += field[i];
    if (field[i] == ' ') break;
  }
  for (++i; i < field.size(); ++i)
    if (field[i] != ' ') out += field[i];
  return out;
}

std::string TrimRightBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

constexpr uint8_t Blank = ' ';

void SkipBlanks(DropFileText& f, uint8_t& byte) {
  byte = RequireByte(f);
  while (byte == Blank) byte = RequireByte(f);
}

// A word of the GT stream from its first character c up to the next blank, which is read
// but not kept. At the last word the end of the file also ends it.
std::string WordFrom(DropFileText& f, uint8_t c, bool mayEndFile) {
  std::string word(1, static_cast<char>(c));
  for (;;) {
    uint8_t byte = 0;
    if (!NextByte(f, byte)) {
      if (mayEndFile) return word;
      platform::RunError(platform::ErrDiskRead);
    }
    if (byte == Blank) return word;
    if (word.size() < 255) word += static_cast<char>(byte);
  }
}

std::string NextWord(DropFileText& f, bool mayEndFile = false) {
  uint8_t c = 0;
  SkipBlanks(f, c);
  return WordFrom(f, c, mayEndFile);
}

}  // namespace

void ReadPcboardSys(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", " File NOT Found!");
  std::string record = FirstRecord(f, 128);
  Caller().AnsiGraphics = record[11] == 'Y';
  std::string speed = Squeeze(record.substr(18, 5));
  Caller().ConnectSpeed = Cut(speed);
  Caller().LocalMode = !speed.empty() && speed[0] == 'L';
  Caller().UserName = Cut(Squeeze(record.substr(84, 25)));
  Caller().MinutesAllowed = Int16At(record, 109);
  // Only the caller whose name is SYSOP itself is the sysop; a name that merely contains the
  // word ("Sysophie Smith") stays the caller's own.
  if (TrimRightBlanks(session::UpperText(Caller().UserName)) == "SYSOP")
    Caller().UserName = Cut(Caller().SysopFirstName + " " + Caller().SysopLastName);
  Caller().UserLocation = Cut("(PCBoard Interface to Lexicade)");
  DropFileDone();
}

void ReadLynxExtInfo(const std::string& path) {
  DropFileText f = LoadDropFile(path, "Cannot find ", " file!");
  std::string record = FirstRecord(f, 177);
  Caller().UserName = session::TrimRightAndNuls(record.substr(0, 25));
  // Kept as a 16-bit word; read without sign, so 38400 and 57600 stay the speeds they are.
  Caller().ConnectSpeed = std::to_string(static_cast<uint16_t>(Int16At(record, 40)));
  Caller().MinutesAllowed = Int16At(record, 52);
  Caller().AnsiGraphics = Int16At(record, 54) == 1;
  Caller().LocalMode = Int16At(record, 56) == 1;
  if (Caller().LocalMode) Caller().ConnectSpeed = "Local";
  Caller().UserLocation = Cut("(Lynx Interface to Lexicade)");
  DropFileDone();
}

void ReadGtUser(const std::string& path) {
  DropFileText f = LoadDropFile(path, "", " File NOT Found!");
  RequireByte(f);  // the first byte, whatever it is
  // The first name keeps the blank that ends it; the last name follows directly, so two
  // blanks after the first name leave it empty.
  std::string first = NextWord(f) + " ";
  std::string last;
  for (uint8_t byte = RequireByte(f); byte != Blank; byte = RequireByte(f))
    if (last.size() < 255) last += static_cast<char>(byte);
  Caller().UserName = Cut(session::CapitalizeName(first + last));
  for (uint8_t byte = RequireByte(f); byte != Blank; byte = RequireByte(f)) {
  }
  std::string speed = NextWord(f);
  Caller().ConnectSpeed = Cut(speed);
  Caller().LocalMode = speed[0] == 'L';
  Caller().AnsiGraphics = NextWord(f)[0] == 'A';
  NextWord(f);
  Caller().MinutesAllowed = ConvertedNumber(NextWord(f, true));
  Caller().UserLocation = Cut("(GT Interface to Lexicade)");
  DropFileDone();
}

}  // namespace bbs
