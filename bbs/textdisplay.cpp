// Paged display of text files with a line index over the open file, kept in a large block of
// the program's heap. The index is sized from the memory actually free, so a file with more
// lines than fit is still shown as far as indexed.
#include "bbs/textdisplay.h"

#include <algorithm>
#include <cstring>

#include "platform/heap.h"
#include "session/console.h"
#include "session/session.h"
#include "session/textutil.h"

namespace bbs {

namespace {

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t EndOfText = 0x1A;
constexpr uint32_t KeptBack = 4096;        // left free for the read buffer
constexpr uint16_t LineTextCapacity = 255;
constexpr uint32_t PageStep = PageLines - 1;  // a page begins with the last line of the one before
// No heap block is smaller than the free-list entry it holds once released.
constexpr uint32_t SmallestBlock =
    (sizeof(platform::FreeBlock) + platform::HeapGranularity - 1) / platform::HeapGranularity *
    platform::HeapGranularity;

bool Attached(const RawFileView& view) {
  return view.UserData.Signature[0] == 'T' && view.UserData.Signature[1] == 'J';
}

void PutEntry(uint8_t* at, uint32_t offset, uint16_t length) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(offset >> (8 * i));
  at[4] = static_cast<uint8_t>(length);
  at[5] = static_cast<uint8_t>(length >> 8);
}

platform::FreeBlock* AsFree(uint8_t* p) { return reinterpret_cast<platform::FreeBlock*>(p); }
uint8_t* EndOf(platform::FreeBlock* b) { return reinterpret_cast<uint8_t*>(b) + b->Size; }

// The raw view's scan of the file: the line rule applied block by block.
struct LineScanner {
  uint8_t* Index;
  uint32_t MaxEntries;
  uint32_t Count = 0;
  uint32_t LineStart = 0;
  uint32_t Length = 0;
  bool AfterCr = false;
  bool Stopped = false;  // ^Z seen or the index is full
  bool Full = false;

  void EndLine(uint32_t position) {
    PutEntry(HugeOffset(Index, IndexEntrySize, Count), LineStart,
             static_cast<uint16_t>(std::min<uint32_t>(Length, 0xFFFF)));
    ++Count;
    LineStart = position + 1;
    Length = 0;
    if (Count >= MaxEntries) Full = Stopped = true;
  }

  void Take(uint8_t b, uint32_t position) {
    if (AfterCr) {
      AfterCr = false;
      if (b == LineFeed) {
        EndLine(position);
      } else {
        Length += 2;  // the CR and this byte, which is not examined again
      }
      return;
    }
    if (b == EndOfText) {
      Stopped = true;
    } else if (b == LineFeed) {
      EndLine(position);  // files saved on Linux end their lines with LF alone
    } else if (b == CarriageReturn) {
      AfterCr = true;
    } else {
      ++Length;
    }
  }
};

}  // namespace

using platform::FreeBlock;

LineIndexEntry IndexEntry(const RawFileView& view, uint32_t line) {
  const uint8_t* at = HugeOffset(view.UserData.IndexAddress, IndexEntrySize, line - 1);
  LineIndexEntry entry;
  entry.Offset = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                 static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
  entry.Length = static_cast<uint16_t>(at[4] | at[5] << 8);
  return entry;
}

int BuildLineIndex(platform::DosFile& text, RawFileView& view, uint32_t& lineCount) {
  lineCount = 0;
  view = RawFileView{};
  if (text.Handle < 0) return IndexNotOpen;
  if (platform::IsDevice(text)) return IndexIsDevice;

  view.File = text;
  view.Open = true;
  view.RecordSize = 1;
  view.Name = text.Path;

  const uint32_t largest = platform::MaxAvail();
  uint32_t capacity = largest > KeptBack ? largest - KeptBack : largest / 2;
  capacity = capacity / platform::HeapGranularity * platform::HeapGranularity;
  if (capacity < IndexEntrySize) return IndexNoMemory;
  auto* index = static_cast<uint8_t*>(AllocHuge(capacity));
  const uint32_t bufferSize = std::min(platform::MaxAvail(), platform::MaxOrdinaryBlock);
  if (bufferSize == 0) {
    FreeHuge(index, static_cast<int32_t>(capacity));
    return IndexNoMemory;
  }
  auto* buffer = static_cast<uint8_t*>(AllocHuge(bufferSize));

  LineScanner scan{index, capacity / static_cast<uint32_t>(IndexEntrySize)};
  int error = platform::SeekFile(view.File, 0);
  if (error != 0) platform::RunError(error);
  uint32_t position = 0;
  while (!scan.Stopped) {
    std::size_t got = 0;
    error = platform::ReadFile(view.File, buffer, bufferSize, got);
    if (error != 0) platform::RunError(error);
    if (got == 0) break;
    for (std::size_t i = 0; i < got && !scan.Stopped; ++i, ++position) scan.Take(buffer[i], position);
  }
  FreeHuge(buffer, static_cast<int32_t>(bufferSize));

  // The index is trimmed to its entries; a block and a released tail must each be able to
  // hold a free-list entry, so the kept size is a whole block and a tail too small for an
  // entry stays with it.
  const uint32_t used = scan.Count * static_cast<uint32_t>(IndexEntrySize);
  uint32_t kept = used == 0 ? 0 : std::max(platform::RoundBlock(used), SmallestBlock);
  if (capacity - kept < SmallestBlock && kept != 0) kept = capacity;
  if (kept < capacity) FreeHuge(index + kept, static_cast<int32_t>(capacity - kept));

  platform::SeekFile(view.File, 0);
  view.UserData.Signature[0] = 'T';
  view.UserData.Signature[1] = 'J';
  view.UserData.IndexAddress = used == 0 ? nullptr : index;
  view.UserData.IndexSize = kept;
  view.UserData.LineCount = scan.Count;
  lineCount = scan.Count;
  return scan.Full ? IndexFull : IndexOk;
}

int ReadIndexedLine(RawFileView& view, uint32_t line, uint8_t* buffer, uint16_t size,
                    uint16_t& length) {
  length = 0;
  if (!Attached(view)) return IndexNotOpen;
  if (!view.Open) return IndexIsDevice;
  if (line < 1 || line > view.UserData.LineCount) return IndexNoMemory;
  const LineIndexEntry entry = IndexEntry(view, line);
  length = entry.Length;
  const long back = platform::FilePosition(view.File);
  const std::size_t wanted = std::min(entry.Length, size);
  std::size_t got = 0;
  int error = platform::SeekFile(view.File, static_cast<long>(entry.Offset));
  if (error == 0) error = platform::ReadFile(view.File, buffer, wanted, got);
  platform::SeekFile(view.File, back);
  if (error != 0 || got < wanted) return IndexShortRead;
  return entry.Length > size ? IndexFull : IndexOk;
}

int ReadLineText(RawFileView& view, uint32_t line, std::string& text) {
  uint8_t buffer[LineTextCapacity];
  uint16_t length = 0;
  const int result = ReadIndexedLine(view, line, buffer, LineTextCapacity, length);
  const std::size_t got = result == IndexOk || result == IndexFull
                              ? std::min<std::size_t>(length, LineTextCapacity)
                              : 0;
  text.assign(reinterpret_cast<const char*>(buffer), got);
  return result;
}

int CloseLineIndex(RawFileView& view) {
  if (!Attached(view)) return IndexNotOpen;
  if (!view.Open) return IndexIsDevice;
  if (view.UserData.IndexAddress == nullptr || view.UserData.IndexSize == 0) return IndexNoMemory;
  FreeHuge(view.UserData.IndexAddress, static_cast<int32_t>(view.UserData.IndexSize));
  view.Open = false;
  view.UserData = LineIndexDescriptor{};
  return IndexOk;
}

void ShowTextFilePaged(int port, bool echo, const std::string& name) {
  platform::DosFile text;
  if (int error = platform::OpenFile(text, name, platform::OpenMode::Read); error != 0) {
    // A missing text is not shown; something that is no text file in its place is an error.
    if (!platform::FileRefusal().empty()) platform::RunError(error);
    return;
  }
  session::SendText(port, echo, session::ColourReset);

  RawFileView view;
  uint32_t count = 0;
  const int result = BuildLineIndex(text, view, count);
  std::string line;
  if (result != IndexOk || count <= PageStep) {
    // Shown whole, without prompts: a short file, or one indexed only in part.
    for (uint32_t n = 1; n <= count; ++n) {
      ReadLineText(view, n, line);
      session::SendLine(port, echo, line);
    }
  } else {
    const uint32_t pages = (count - 1 + PageStep - 1) / PageStep;
    for (uint32_t k = 1; k <= pages; ++k) {
      if (!session::CarrierPresent(port)) continue;
      const uint32_t first = PageStep * (k - 1) + 1;
      const uint32_t last = std::min<uint32_t>(first + PageLines - 1, count);
      for (uint32_t n = first; n <= last; ++n) {
        ReadLineText(view, n, line);
        session::SendLine(port, echo, line);
      }
      // Colour only for a caller who has it; the reset goes to both, as everywhere.
      if (session::DoorSession.AnsiGraphics) session::SendText(port, echo, "\x1b[36m");
      session::SendText(port, echo, "More? ([Y]/n)? ");
      uint8_t key = 0;
      bool more = false;
      for (;;) {
        key = session::KitUpCase(session::GetKey(port, echo));
        if (key == 'Y' || key == CarriageReturn) { more = true; break; }
        if (key == 'N') break;
        if (!session::CarrierPresent(port) || session::DoorSession.MinutesRemaining <= 0) break;
      }
      session::SendLine(port, echo, session::ColourReset);
      if (!more) break;
    }
  }
  session::PressAnyKey(port, echo);
  CloseLineIndex(view);
  platform::CloseFile(text);
}

void* AllocHuge(uint32_t size) {
  const uint32_t caller = platform::CallerAddress(__builtin_return_address(0));
  if (size <= platform::MaxOrdinaryBlock) return platform::GetMem(size);
  const uint32_t need = platform::RoundBlock(size);
  for (FreeBlock** link = &platform::FreeList; *link != nullptr; link = &(*link)->Next) {
    FreeBlock* b = *link;
    if (b->Size < need) continue;
    // A remainder too small to carry a free-list entry goes with the block.
    if (b->Size - need < sizeof(FreeBlock)) {
      *link = b->Next;
    } else {
      FreeBlock* rest = AsFree(reinterpret_cast<uint8_t*>(b) + need);
      rest->Next = b->Next;
      rest->Size = b->Size - need;
      *link = rest;
    }
    return b;
  }
  if (static_cast<uint32_t>(platform::HeapEnd - platform::HeapPtr) < need)
    platform::RunErrorAt(platform::ErrHeapOverflow, caller);
  void* block = platform::HeapPtr;
  platform::HeapPtr += need;
  return block;
}

void FreeHuge(void* block, int32_t size) {
  const uint32_t caller = platform::CallerAddress(__builtin_return_address(0));
  auto* start = static_cast<uint8_t*>(block);
  if (start == nullptr || start < platform::HeapOrg || start > platform::HeapPtr || size <= 0)
    platform::RunErrorAt(platform::ErrInvalidPointer, caller);
  if (static_cast<uint32_t>(size) <= platform::MaxOrdinaryBlock) {
    platform::FreeMem(block, static_cast<uint32_t>(size));
    return;
  }
  uint32_t length = platform::RoundBlock(static_cast<uint32_t>(size));
  if (start + length > platform::HeapPtr) platform::RunErrorAt(platform::ErrInvalidPointer, caller);

  if (start + length == platform::HeapPtr) {
    platform::HeapPtr = start;
    // Free blocks that now end at the top go back to it too; the list is in address order,
    // so such a block is the last one.
    for (bool absorbed = true; absorbed;) {
      absorbed = false;
      for (FreeBlock** link = &platform::FreeList; *link != nullptr; link = &(*link)->Next) {
        if (EndOf(*link) == platform::HeapPtr) {
          platform::HeapPtr = reinterpret_cast<uint8_t*>(*link);
          *link = (*link)->Next;
          absorbed = true;
          break;
        }
      }
    }
    return;
  }

  FreeBlock* before = nullptr;
  FreeBlock** link = &platform::FreeList;
  while (*link != nullptr && reinterpret_cast<uint8_t*>(*link) < start) {
    before = *link;
    link = &(*link)->Next;
  }
  FreeBlock* after = *link;
  if ((before != nullptr && EndOf(before) > start) ||
      (after != nullptr && reinterpret_cast<uint8_t*>(after) < start + length))
    platform::RunErrorAt(platform::ErrInvalidPointer, caller);  // overlaps a free block
  platform::ListFreeBlock(start, length, before, after);
}

uint8_t* HugeOffset(void* base, uint32_t elementSize, uint32_t element) {
  return static_cast<uint8_t*>(base) + static_cast<uint32_t>(elementSize * element);
}

}  // namespace bbs
