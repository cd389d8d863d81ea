#include <gtest/gtest.h>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "testing/resource_growth.h"

namespace {

// The counts the resource-growth check of every test program compares
// follow what a test makes and gives back.
TEST(ResourceCounts, FollowHandlesGdiObjectsAndHeapBlocks) {
  ResourceCounts before = CountResources();
  ResourceCounts during;
  {
    ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ScopedGdiObject brush(CreateSolidBrush(RGB(1, 2, 3)));
    HeapUniquePtr<char> block(static_cast<char*>(MemAlloc(10)));
    during = CountResources();
  }
  ResourceCounts after = CountResources();
  ASSERT_GE(before.handles, 0);
  EXPECT_EQ(during.handles, before.handles + 1);
  EXPECT_EQ(after.handles, before.handles);
  ASSERT_GE(before.heapBlocks, 0);
  EXPECT_EQ(during.heapBlocks, before.heapBlocks + 1);
  EXPECT_EQ(after.heapBlocks, before.heapBlocks);
  if (before.gdiObjects >= 0) {
    EXPECT_EQ(during.gdiObjects, before.gdiObjects + 1);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  }
}

// Cache blocks are not live blocks.
TEST(ResourceCounts, CacheBlocksDoNotCount) {
  LONG before = LiveHeapBlocks();
  void* block = MemAllocCacheBlock(100);
  EXPECT_EQ(LiveHeapBlocks(), before);
  MemFreeCacheBlock(block);
  EXPECT_EQ(LiveHeapBlocks(), before);
}

}  // namespace
