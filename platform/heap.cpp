// The DOS-like heap: one fixed arena, blocks taken first-fit from the free list and otherwise
// from the top (HeapPtr), released blocks merged with their neighbours and given back to the
// top when they end there. The large-block allocator of the text display walks FreeList and
// lowers HeapPtr itself, so the list is kept exactly in this shape: in address order, each
// entry a FreeBlock header at the start of the free bytes.
#include "platform/heap.h"

#include <map>
#include <memory>

#include "platform/dos.h"

namespace platform {

uint8_t* HeapOrg = nullptr;
uint8_t* HeapPtr = nullptr;
uint8_t* HeapEnd = nullptr;
FreeBlock* FreeList = nullptr;

namespace {
constexpr uint32_t DefaultHeapSize = 512 * 1024;
std::unique_ptr<uint64_t[]> arena;  // 8-byte aligned storage
// A free block only a few bytes larger than a request, when nothing else fits, is handed out
// whole; the bytes too few to list are kept here by the address of the block's end and go
// back with the block when it is released.
std::map<const uint8_t*, uint32_t> spareAfter;

void EnsureHeap() {
  if (HeapOrg == nullptr) HeapReset(DefaultHeapSize);
}

uint8_t* BlockEnd(FreeBlock* b) { return reinterpret_cast<uint8_t*>(b) + b->Size; }

// Every block must be able to hold its free-list entry once it is released, so none is
// smaller than the entry; and a free block is only split when the rest can hold one too.
constexpr uint32_t SmallestBlock = (sizeof(FreeBlock) + HeapGranularity - 1) / HeapGranularity * HeapGranularity;

uint32_t BlockSize(uint32_t size) {
  uint32_t rounded = RoundBlock(size);
  return rounded < SmallestBlock ? SmallestBlock : rounded;
}
}  // namespace

uint32_t RoundBlock(uint32_t size) {
  if (size == 0) size = 1;
  return (size + HeapGranularity - 1) / HeapGranularity * HeapGranularity;
}

void HeapReset(uint32_t size) {
  size = size / HeapGranularity * HeapGranularity;
  arena.reset(new uint64_t[size / sizeof(uint64_t) + 1]);
  HeapOrg = reinterpret_cast<uint8_t*>(arena.get());
  HeapPtr = HeapOrg;
  HeapEnd = HeapOrg + size;
  FreeList = nullptr;
  spareAfter.clear();
}

void* GetMem(uint32_t size) {
  EnsureHeap();
  if (size > MaxOrdinaryBlock) RunErrorAt(ErrHeapOverflow, CallerAddress(__builtin_return_address(0)));
  uint32_t need = BlockSize(size);
  FreeBlock** almost = nullptr;  // the first block that fits with too few bytes left to list
  for (FreeBlock** link = &FreeList; *link != nullptr; link = &(*link)->Next) {
    FreeBlock* b = *link;
    if (b->Size < need) continue;
    if (b->Size > need && b->Size - need < SmallestBlock) {
      if (almost == nullptr) almost = link;
      continue;
    }
    if (b->Size == need) {
      *link = b->Next;
    } else {
      auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<uint8_t*>(b) + need);
      rest->Next = b->Next;
      rest->Size = b->Size - need;
      *link = rest;
    }
    return b;
  }
  if (static_cast<uint32_t>(HeapEnd - HeapPtr) < need) {
    if (almost == nullptr) RunErrorAt(ErrHeapOverflow, CallerAddress(__builtin_return_address(0)));
    FreeBlock* b = *almost;
    *almost = b->Next;
    spareAfter[reinterpret_cast<uint8_t*>(b) + need] = b->Size - need;
    return b;
  }
  void* block = HeapPtr;
  HeapPtr += need;
  return block;
}

void FreeMem(void* block, uint32_t size) {
  EnsureHeap();
  auto* p = static_cast<uint8_t*>(block);
  uint32_t length = BlockSize(size);
  auto spare = spareAfter.find(p + length);
  if (spare != spareAfter.end()) length += spare->second;
  bool outside = p == nullptr || p < HeapOrg || p + length > HeapPtr ||
                 (p - HeapOrg) % HeapGranularity != 0;
  // Releasing a block that overlaps one already free is as bad as a foreign pointer.
  FreeBlock* before = nullptr;
  FreeBlock* after = FreeList;
  while (!outside && after != nullptr && reinterpret_cast<uint8_t*>(after) < p + length) {
    if (BlockEnd(after) > p) outside = true;
    before = after;
    after = after->Next;
  }
  if (outside) RunErrorAt(ErrInvalidPointer, CallerAddress(__builtin_return_address(0)));
  if (spare != spareAfter.end()) spareAfter.erase(spare);

  FreeBlock* freed = ListFreeBlock(p, length, before, after);
  // A free block that reaches the top goes back to the top; it is the last in the list.
  if (BlockEnd(freed) == HeapPtr) {
    HeapPtr = reinterpret_cast<uint8_t*>(freed);
    FreeBlock** link = &FreeList;
    while (*link != freed) link = &(*link)->Next;
    *link = nullptr;
  }
}

FreeBlock* ListFreeBlock(void* start, uint32_t length, FreeBlock* before, FreeBlock* after) {
  auto* freed = static_cast<FreeBlock*>(start);
  freed->Size = length;
  freed->Next = after;
  if (after != nullptr && BlockEnd(freed) == reinterpret_cast<uint8_t*>(after)) {
    freed->Size += after->Size;
    freed->Next = after->Next;
  }
  if (before != nullptr && BlockEnd(before) == start) {
    before->Size += freed->Size;
    before->Next = freed->Next;
    return before;
  }
  if (before != nullptr) {
    before->Next = freed;
  } else {
    FreeList = freed;
  }
  return freed;
}

uint32_t MaxAvail() {
  EnsureHeap();
  uint32_t largest = static_cast<uint32_t>(HeapEnd - HeapPtr);
  for (FreeBlock* b = FreeList; b != nullptr; b = b->Next)
    if (b->Size > largest) largest = b->Size;
  return largest;
}

uint32_t MemAvail() {
  EnsureHeap();
  uint32_t total = static_cast<uint32_t>(HeapEnd - HeapPtr);
  for (FreeBlock* b = FreeList; b != nullptr; b = b->Next) total += b->Size;
  return total;
}

}  // namespace platform
