// A DOS-like heap of fixed size: blocks handed out from the bottom up, a free list of released
// blocks, and the largest-free-block query that the serial driver and the line index size
// themselves by. Exhausting it is run-time error 203, a bad release 204.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr uint32_t MaxOrdinaryBlock = 65521;  // the largest block GetMem hands out
inline constexpr uint32_t HeapGranularity = 8;       // block sizes are rounded up to this
// (and no block is smaller than a FreeBlock, which it must hold once released)

// A released block, kept in the block itself; the free list is in address order.
struct FreeBlock {
  FreeBlock* Next;
  uint32_t Size;
};

extern uint8_t* HeapOrg;   // start of the heap
extern uint8_t* HeapPtr;   // top of the used part: blocks above it are free
extern uint8_t* HeapEnd;   // end of the heap
extern FreeBlock* FreeList;

void HeapReset(uint32_t size);         // (re)create an empty heap of that many bytes
void* GetMem(uint32_t size);           // run-time error 203 when no block fits
void FreeMem(void* block, uint32_t size);  // run-time error 204 on a block not from the heap
uint32_t MaxAvail();                   // size of the largest free block (free list or top)
uint32_t MemAvail();                   // all free bytes
uint32_t RoundBlock(uint32_t size);    // size rounded up to the granularity
// Lists the released bytes [start, start + length) between the free blocks before (null: at
// the head) and after, merged with each neighbour they touch, which keeps the list in the
// shape its walkers expect. Returns the free block that now holds them.
FreeBlock* ListFreeBlock(void* start, uint32_t length, FreeBlock* before, FreeBlock* after);

}  // namespace platform
