/*
 * Checks that usage counts are shared by handles with equal kind and identity, and that a count
 * back at zero leaves no heap blocks. The counter table is process-wide, so the tests use
 * different kinds and take their counts back to zero.
 */
#include "runtime/handle_counters.h"

#include <gtest/gtest.h>

#include "runtime/heap.h"

namespace {

TEST(HandleCountersTest, HandleCountersPerKindAndIdentity) {
  LockedSharedPointer<VYNHANDLE> first(new VYNHANDLE());
  first->kind = 20;
  first->identity = 0xABC;
  LockedSharedPointer<VYNHANDLE> sameResource(new VYNHANDLE());
  sameResource->kind = 20;
  sameResource->identity = 0xABC;
  LockedSharedPointer<VYNHANDLE> otherKind(new VYNHANDLE());
  otherKind->kind = 21;
  otherKind->identity = 0xABC;

  // Kind 20 is hex 14, so first and sameResource both count under "00000014.00000ABC"; either one
  // can undo the other's increment.
  EXPECT_EQ(1, AdjustHandleCounter(1, first));
  EXPECT_EQ(2, AdjustHandleCounter(1, sameResource));
  EXPECT_EQ(1, AdjustHandleCounter(1, otherKind));
  EXPECT_EQ(1, AdjustHandleCounter(-1, first));
  EXPECT_EQ(0, AdjustHandleCounter(-1, first));
  EXPECT_EQ(0, AdjustHandleCounter(1, LockedSharedPointer<VYNHANDLE>()));
  // The holder copies are released again: only the originals share.
  EXPECT_EQ(1, first.ShareCount());

  EXPECT_TRUE(IsVYNHANDLEOfKind(20, first));
  EXPECT_FALSE(IsVYNHANDLEOfKind(21, first));
  // Kind 0 shows that an empty holder fails on its null handle, not on a kind mismatch.
  EXPECT_FALSE(IsVYNHANDLEOfKind(0, LockedSharedPointer<VYNHANDLE>()));
  EXPECT_EQ(1, first.ShareCount());
  EXPECT_EQ(0, AdjustHandleCounter(-1, otherKind));
}

// A resource whose count is back at 0 leaves nothing behind in the table.
TEST(HandleCountersTest, CountsBackAtZeroLeaveNoBlocks) {
  LockedSharedPointer<VYNHANDLE> warm(new VYNHANDLE());
  warm->kind = 22;
  AdjustHandleCounter(1, warm);  // the table exists from here on
  LONG before = LiveHeapBlocks();
  for (uintptr_t identity = 1; identity <= 50; ++identity) {
    LockedSharedPointer<VYNHANDLE> handle(new VYNHANDLE());
    handle->kind = 22;
    // Gives 50 distinct keys, 0x1001 to 0x1032, so nodes left behind would add up.
    handle->identity = identity + 0x1000;
    EXPECT_EQ(1, AdjustHandleCounter(1, handle));
    EXPECT_EQ(0, AdjustHandleCounter(-1, handle));
  }
  EXPECT_EQ(LiveHeapBlocks(), before);
  EXPECT_EQ(0, AdjustHandleCounter(-1, warm));
}

}  // namespace
