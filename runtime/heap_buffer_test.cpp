/*
 * Checks the two buffer types by reading their public size, count and data fields directly and by
 * asking the process heap how large a block really is. The cases follow a block through its life:
 * allocated, replaced, wiped, moved, detached and freed. Blocks attached from outside are made
 * with MemStrDup, because the buffers release what they own through MemFree.
 */
#include "runtime/heap_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool AllBytesZero(const void* block, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < length; ++i) {
    if (p[i]) return false;
  }
  return true;
}

// HeapSize reports the bytes asked of the heap without rounding, so the results include the
// terminator and the spare bytes that MemAlloc adds.
size_t BlockSize(const void* block) { return HeapSize(GetProcessHeap(), 0, block); }

TEST(HeapBuffer, AllocateSizes) {
  for (int n : {0, -5}) {
    HeapBuffer buffer;
    buffer.Allocate(n);
    EXPECT_EQ(buffer.size, 0);
    EXPECT_EQ(buffer.data, nullptr);
  }
  HeapBuffer one;
  one.Allocate(1);
  EXPECT_EQ(one.size, 1);
  ASSERT_NE(one.data, nullptr);
  EXPECT_EQ(BlockSize(one.data), 4u);  // n + 3 zero bytes
  EXPECT_TRUE(AllBytesZero(one.data, 4));

  WideHeapBuffer wide;
  wide.Allocate(3);
  EXPECT_EQ(wide.count, 3);
  EXPECT_EQ(BlockSize(wide.data), 9u);  // three characters, a zero one and a byte
  EXPECT_TRUE(AllBytesZero(wide.data, 9));
  wcscpy(wide.data, L"abc");
  EXPECT_STREQ(wide.Text(), L"abc");
  WideHeapBuffer none;
  none.Allocate(0);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_STREQ(none.Text(), L"");
}

TEST(HeapBuffer, AttachAndFreeKeepTheSize) {
  HeapBuffer buffer;
  buffer.Allocate(10);
  char* block = MemStrDup("attached");
  EXPECT_EQ(buffer.Attach(block), block);
  // The 10 still comes from Allocate. Attach does not measure the new block.
  EXPECT_EQ(buffer.size, 10);
  EXPECT_STREQ(buffer.Text(), "attached");
  buffer.Free();
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 10);
  buffer.Free();  // freeing an empty buffer does nothing
  EXPECT_STREQ(buffer.Text(), "");
}

TEST(HeapBuffer, ResetGivesTheDataSlot) {
  HeapString empty;
  char** slot = empty.Reset();
  EXPECT_EQ(slot, &empty.data);
  EXPECT_EQ(*slot, nullptr);
  *slot = MemStrDup("made elsewhere");
  EXPECT_STREQ(empty.Get(), "made elsewhere");
  // The second Reset frees the text that was stored through the slot, which shows that the buffer
  // owns it.
  empty.Reset();
  EXPECT_TRUE(empty.IsEmpty());
}

// Wiping covers the allocated size, not the text length, and happens before
// the block goes back to the heap (SecureFree and SecureAttach wipe first).
TEST(HeapBuffer, WipeCoversTheAllocatedSize) {
  HeapBuffer buffer;
  buffer.Allocate(16);
  // The block has 16 + 1 + 2 = 19 bytes, so filling 18 stays inside it and marks two bytes beyond
  // size.
  memset(buffer.data, 'k', 18);  // 16 bytes and the terminator and one spare
  buffer.Wipe();
  EXPECT_TRUE(AllBytesZero(buffer.data, 16));
  // Byte 16 lies just past size, so its surviving mark shows where Wipe stops.
  EXPECT_EQ(buffer.data[16], 'k');
  buffer.SecureFree();
  EXPECT_EQ(buffer.data, nullptr);
  buffer.SecureFree();  // empty: nothing

  HeapBuffer attached;
  attached.Allocate(8);
  char* fresh = MemStrDup("new");
  EXPECT_EQ(attached.SecureAttach(fresh), fresh);
  EXPECT_STREQ(attached.Text(), "new");
  EXPECT_EQ(attached.size, 8);

  HeapBuffer unsized(MemStrDup("no size"));
  unsized.Wipe();  // size 0 wipes nothing
  EXPECT_STREQ(unsized.Text(), "no size");
  unsized.SecureFree();
  EXPECT_TRUE(unsized.IsEmpty());

  WideHeapBuffer wide;
  wide.Allocate(4);
  // Four characters and the zero one take 10 of the 11 bytes that Allocate(4) gives.
  wcscpy(wide.data, L"pass");
  wide.Wipe();
  // A count of 4 is wiped as 8 bytes.
  EXPECT_TRUE(AllBytesZero(wide.data, 8));
  wide.SecureFree();
  EXPECT_TRUE(wide.IsEmpty());
}

TEST(HeapBuffer, MoveAssignAndDetach) {
  HeapString text;
  text.Assign("hello");
  HeapString moved(std::move(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_STREQ(moved.Text(), "hello");
  HeapString target;
  target.Assign("old");
  // Frees "old" before taking over "hello", and leaves moved empty.
  target = std::move(moved);
  EXPECT_STREQ(target.Text(), "hello");
  char* block = target.Detach();
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_STREQ(block, "hello");
  // After Detach the buffer no longer frees the block, so the caller has to.
  MemFree(block);

  HeapBuffer bytes;
  // The zero in the middle shows that this form copies by length and does not stop at a
  // terminator.
  const unsigned char raw[3] = {1, 0, 2};
  bytes.Assign(raw, 3);
  EXPECT_EQ(memcmp(bytes.data, raw, 3), 0);
  EXPECT_EQ(bytes.data[3], 0);

  WideHeapBuffer wide;
  wide.Assign(L"w");
  WideHeapBuffer other(std::move(wide));
  EXPECT_STREQ(other.Text(), L"w");
  EXPECT_TRUE(wide.IsEmpty());
}

}  // namespace
