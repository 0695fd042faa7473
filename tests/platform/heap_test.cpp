// The heap: first fit in the free list, merging of neighbours, the top given back, the
// largest-free-block query and the two heap errors.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/testing.h"

namespace {

using platform::FreeMem;
using platform::GetMem;

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::Reset();
    platform::HeapReset(4096);
  }
  static uint8_t* At(uint32_t offset) { return platform::HeapOrg + offset; }
  static uint32_t Top() { return static_cast<uint32_t>(platform::HeapPtr - platform::HeapOrg); }
};

TEST_F(HeapTest, BlocksAreRoundedAndTakenFromTheBottomUp) {
  EXPECT_EQ(GetMem(1), At(0));    // no block is smaller than its free-list entry
  EXPECT_EQ(GetMem(9), At(16));
  EXPECT_EQ(GetMem(17), At(32));  // 24
  EXPECT_EQ(Top(), 56u);
  EXPECT_EQ(platform::MaxAvail(), 4096u - 56);
  EXPECT_EQ(platform::MemAvail(), 4096u - 56);
}

TEST_F(HeapTest, ReleasingTheSmallestBlockLeavesItsNeighbourAlone) {
  void* a = GetMem(1);
  auto* b = static_cast<uint8_t*>(GetMem(8));
  GetMem(8);
  for (int i = 0; i < 8; ++i) b[i] = 0xAB;
  FreeMem(a, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0xAB) << i;
  EXPECT_EQ(GetMem(8), a);
}

TEST_F(HeapTest, FirstFitInTheFreeListThenTheTop) {
  void* a = GetMem(16);
  GetMem(16);
  void* c = GetMem(48);
  GetMem(16);
  FreeMem(a, 16);
  FreeMem(c, 48);
  EXPECT_EQ(GetMem(24), c);       // the first free block, of 16, is too small
  EXPECT_EQ(GetMem(16), a);       // an exact fit
  EXPECT_EQ(GetMem(16), At(96));  // the 24 left of the 48 would keep 8, too few to list
  EXPECT_EQ(GetMem(24), At(56));
  EXPECT_EQ(platform::FreeList, nullptr);
}

TEST_F(HeapTest, EveryRequestUpToMaxAvailIsGranted) {
  // A free block of 24 is all there is: a request of 16 takes it whole, since the 8 left
  // could not be listed, and the 8 come back with it.
  platform::HeapReset(40);
  void* a = GetMem(24);
  GetMem(16);
  FreeMem(a, 24);
  ASSERT_EQ(platform::MaxAvail(), 24u);
  EXPECT_EQ(GetMem(16), a);
  EXPECT_EQ(platform::MemAvail(), 0u);
  FreeMem(a, 16);
  EXPECT_EQ(platform::MemAvail(), 24u);
  EXPECT_EQ(GetMem(24), a);
}

TEST_F(HeapTest, FreedNeighboursMergeAndTheTopComesDown) {
  void* a = GetMem(16);
  void* b = GetMem(16);
  void* c = GetMem(16);
  GetMem(16);
  FreeMem(a, 16);
  FreeMem(c, 16);
  FreeMem(b, 16);  // joins both neighbours
  ASSERT_NE(platform::FreeList, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(platform::FreeList), At(0));
  EXPECT_EQ(platform::FreeList->Size, 48u);
  EXPECT_EQ(platform::FreeList->Next, nullptr);
  EXPECT_EQ(Top(), 64u);

  FreeMem(At(48), 16);  // the last block: everything goes back to the top
  EXPECT_EQ(platform::FreeList, nullptr);
  EXPECT_EQ(Top(), 0u);
  EXPECT_EQ(platform::MaxAvail(), 4096u);
}

TEST_F(HeapTest, MaxAvailIsTheLargestFreeBlockWhereverItIs) {
  void* a = GetMem(3000);
  GetMem(8);
  FreeMem(a, 3000);
  EXPECT_EQ(platform::MaxAvail(), 3000u);
  EXPECT_EQ(platform::MemAvail(), 4096u - 16);
}

TEST_F(HeapTest, ExhaustionIsError203) {
  GetMem(4000);
  try {
    GetMem(100);
    FAIL() << "no error";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrHeapOverflow);
    EXPECT_NE(e.ErrorAddress, 0u);
  }
  platform::HeapReset(128 * 1024);
  try {
    GetMem(platform::MaxOrdinaryBlock + 1);
    FAIL() << "no error";
  } catch (const platform::testing::HaltException& e) {
    EXPECT_EQ(e.Code, platform::ErrHeapOverflow);
  }
  EXPECT_NO_THROW(GetMem(platform::MaxOrdinaryBlock));
}

TEST_F(HeapTest, BadReleaseIsError204) {
  void* a = GetMem(16);
  GetMem(16);
  FreeMem(a, 16);
  int outside = 0;
  for (void* p : {static_cast<void*>(&outside), static_cast<void*>(At(64)),  // above the top
                  static_cast<void*>(At(4)),                                  // inside a block
                  a}) {                                                       // freed twice
    try {
      FreeMem(p, 8);
      ADD_FAILURE() << "no error";
    } catch (const platform::testing::HaltException& e) {
      EXPECT_EQ(e.Code, platform::ErrInvalidPointer);
    }
  }
}

}  // namespace
