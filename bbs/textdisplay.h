// Paged display of text files (the help file), with a line index over the open file that
// tells where each line starts and how long it is. The index is kept in a block of the
// program's heap that may exceed the 64 KB of one ordinary allocation (AllocHuge, FreeHuge).
#pragma once
#include <cstdint>
#include <string>
#include "platform/dos.h"

namespace bbs {

// Result codes of the line index operations.
inline constexpr int IndexOk = 0;
inline constexpr int IndexNotOpen = 1;      // build: text file not open; others: no index
inline constexpr int IndexIsDevice = 2;     // build: a device; others: the view is not open
inline constexpr int IndexNoMemory = 3;     // build: no memory; read: bad line; close: no block
inline constexpr int IndexFull = 4;         // build: lines found so far kept; read: line cut
inline constexpr int IndexShortRead = 5;    // read: fewer bytes than asked

inline constexpr std::size_t IndexEntrySize = 6;  // offset (32-bit) and length (16-bit)
inline constexpr int PageLines = 24;              // lines on one page; the last is repeated

// The descriptor a view carries while an index is attached.
struct LineIndexDescriptor {
  char Signature[2] = {0, 0};  // "TJ" while attached
  uint8_t* IndexAddress = nullptr;
  uint32_t IndexSize = 0;
  uint32_t LineCount = 0;
};

// A second, raw view of an open text file: the same handle, read with a record size of 1.
struct RawFileView {
  platform::DosFile File;  // shares the handle of the text file
  bool Open = false;       // false: marked closed
  uint16_t RecordSize = 0;
  std::string Name;
  LineIndexDescriptor UserData;
};

// Index entry n - 1 describes line n.
struct LineIndexEntry {
  uint32_t Offset = 0;
  uint16_t Length = 0;
};

void ShowTextFilePaged(int port, bool echo, const std::string& name);

int BuildLineIndex(platform::DosFile& text, RawFileView& view, uint32_t& lineCount);
int ReadIndexedLine(RawFileView& view, uint32_t line, uint8_t* buffer, uint16_t size,
                    uint16_t& length);
int ReadLineText(RawFileView& view, uint32_t line, std::string& text);  // at most 255 bytes
int CloseLineIndex(RawFileView& view);
LineIndexEntry IndexEntry(const RawFileView& view, uint32_t line);  // line from 1

// Large blocks on the program's heap; errors stop the program as occurring in the caller.
void* AllocHuge(uint32_t size);
void FreeHuge(void* block, int32_t size);  // a size of 0 or less is an invalid release
uint8_t* HugeOffset(void* base, uint32_t elementSize, uint32_t element);

}  // namespace bbs
