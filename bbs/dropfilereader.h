// Reading a drop file: the whole file is taken in at once (it is opened, read and closed in
// one go), then read line by line or byte by byte by the rules all the layouts share. Every
// fault of a malformed file ends the program with a run-time error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace bbs {

struct DropFileText {
  std::string Bytes;
  std::size_t Pos = 0;
};

// Opens and reads the file; when it cannot be opened writes the message (before, the file the
// door looked for, after) on the local screen and ends the program with exit code 0.
DropFileText LoadDropFile(const std::string& path, const std::string& missingBefore,
                          const std::string& missingAfter);
// Once the values are read: SessionStart is the time of day now.
void DropFileDone();

// A line's first width characters (the rest of the line is skipped). A line ends at CR, LF
// or CR LF; Ctrl-Z ends the file. Reading past the end is run-time error 100.
std::string ReadLineField(DropFileText& f, std::size_t width = 25);
void SkipLines(DropFileText& f, int count);
// What is left of the current line, and its end; nothing at the end of the file.
void SkipRestOfLine(DropFileText& f);
// Blanks and line ends skipped, then a signed 16-bit decimal number followed by a blank or a
// line end; anything else is run-time error 106.
int16_t ReadNumberField(DropFileText& f);
// A whole text as a number: leading blanks skipped; 0 unless the rest is exactly a number.
int16_t ConvertedNumber(const std::string& text);

// The GT stream: one byte at a time; false at the end of the file.
bool NextByte(DropFileText& f, uint8_t& byte);
uint8_t RequireByte(DropFileText& f);  // run-time error 100 at the end of the file

// A binary layout's first record: run-time error 100 when the file is shorter.
std::string FirstRecord(const DropFileText& f, std::size_t size);
int16_t Int16At(const std::string& record, std::size_t offset);

// The session's text fields hold at most 25 characters.
inline constexpr std::size_t DropTextWidth = 25;

}  // namespace bbs
