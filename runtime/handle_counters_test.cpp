#include "runtime/handle_counters.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(IsVYNHANDLEOfKind(0, LockedSharedPointer<VYNHANDLE>()));
  EXPECT_EQ(1, first.ShareCount());
}

}  // namespace
