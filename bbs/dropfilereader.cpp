// The reading rules shared by the drop-file layouts.
#include "bbs/dropfilereader.h"

#include <cstdlib>

#include "platform/crt.h"
#include "platform/dos.h"
#include "session/calllog.h"
#include "session/session.h"
#include "session/textutil.h"

namespace bbs {
namespace {
constexpr char CtrlZ = 26;
// The longest layout (DOOR.SYS, 52 lines) is a few hundred bytes; no drop file comes near.
constexpr std::size_t DropFileLimit = 65536;

bool AtEnd(const DropFileText& f) { return f.Pos >= f.Bytes.size() || f.Bytes[f.Pos] == CtrlZ; }

void SkipLineEnd(DropFileText& f) {
  if (AtEnd(f)) return;
  if (f.Bytes[f.Pos] == '\r') {
    ++f.Pos;
    if (!AtEnd(f) && f.Bytes[f.Pos] == '\n') ++f.Pos;
  } else if (f.Bytes[f.Pos] == '\n') {
    ++f.Pos;
  }
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

DropFileText LoadDropFile(const std::string& path, const std::string& missingBefore,
                          const std::string& missingAfter) {
  DropFileText text;
  const int rc = platform::ReadWholeFile(path, text.Bytes, DropFileLimit);
  if (rc == 0) return text;
  // A file that is there but no drop file (a FIFO, a device, one far too long) is no
  // missing one: the BBS or someone else put it there, and the sysop must hear of it.
  if (!platform::FileRefusal().empty() || rc == platform::ErrDiskRead) platform::RunError(rc);
  // The path as the door looked for it: each part that exists in its own spelling.
  const std::string missingMessage = missingBefore + platform::ResolvePath(path) + missingAfter;
  session::NoteStopMessage(missingMessage);
  platform::StdOutLine(missingMessage);
  platform::Halt(0);
}

void DropFileDone() { session::DoorSession.SessionStart = session::SecondsSinceMidnight(); }

std::string ReadLineField(DropFileText& f, std::size_t width) {
  if (AtEnd(f)) platform::RunError(platform::ErrDiskRead);
  std::size_t start = f.Pos;
  while (!AtEnd(f) && !IsLineEnd(f.Bytes[f.Pos])) ++f.Pos;
  std::string line = f.Bytes.substr(start, f.Pos - start);
  SkipLineEnd(f);
  return line.size() > width ? line.substr(0, width) : line;
}

void SkipLines(DropFileText& f, int count) {
  for (int i = 0; i < count; ++i) ReadLineField(f, 0);
}

void SkipRestOfLine(DropFileText& f) {
  while (!AtEnd(f) && !IsLineEnd(f.Bytes[f.Pos])) ++f.Pos;
  SkipLineEnd(f);
}

int16_t ReadNumberField(DropFileText& f) {
  while (!AtEnd(f) && static_cast<uint8_t>(f.Bytes[f.Pos]) <= 32) ++f.Pos;
  std::size_t start = f.Pos;
  while (!AtEnd(f) && static_cast<uint8_t>(f.Bytes[f.Pos]) > 32) ++f.Pos;
  std::string token = f.Bytes.substr(start, f.Pos - start);
  if (token.empty()) platform::RunError(platform::ErrDiskRead);  // the file ended first
  char* end = nullptr;
  long value = std::strtol(token.c_str(), &end, 10);
  bool digits = token.find_first_of("0123456789") != std::string::npos;
  if (!digits || *end != '\0' || value < -32768 || value > 32767)
    platform::RunError(platform::ErrInvalidNumeric);
  return static_cast<int16_t>(value);
}

int16_t ConvertedNumber(const std::string& text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  std::string number = text.substr(start);
  std::size_t i = number[0] == '+' || number[0] == '-' ? 1 : 0;
  if (i >= number.size()) return 0;
  for (std::size_t j = i; j < number.size(); ++j)
    if (number[j] < '0' || number[j] > '9') return 0;
  long value = std::strtol(number.c_str(), nullptr, 10);
  if (value < -32768 || value > 32767) return 0;
  return static_cast<int16_t>(value);
}

bool NextByte(DropFileText& f, uint8_t& byte) {
  if (f.Pos >= f.Bytes.size()) return false;
  byte = static_cast<uint8_t>(f.Bytes[f.Pos++]);
  return true;
}

uint8_t RequireByte(DropFileText& f) {
  uint8_t byte = 0;
  if (!NextByte(f, byte)) platform::RunError(platform::ErrDiskRead);
  return byte;
}

std::string FirstRecord(const DropFileText& f, std::size_t size) {
  if (f.Bytes.size() < size) platform::RunError(platform::ErrDiskRead);
  return f.Bytes.substr(0, size);
}

int16_t Int16At(const std::string& record, std::size_t offset) {
  auto low = static_cast<uint8_t>(record[offset]);
  auto high = static_cast<uint8_t>(record[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

}  // namespace bbs
