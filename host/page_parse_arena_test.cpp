// The arena the HTML parser's memory comes from: pieces aligned and apart,
// pieces given back serving later requests, large pieces given back to the
// heap at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/stand_in/stand_in_parse_arena.h"
#include "runtime/heap.h"
#include "runtime/heap_pages.h"

namespace {

using stand_in::ParseArena;

// malloc's alignment: 16 bytes on x64.
constexpr uintptr_t kAlignment = 2 * sizeof(void*);

TEST(PageParseArenaTest, PiecesAreAlignedAndKeepWhatIsWrittenInThem) {
  ParseArena arena;
  struct Piece {
    unsigned char* data;
    size_t size;
  };
  std::vector<Piece> pieces;
  // Sizes of every kind, some pieces given back on the way (every third one).
  for (size_t i = 0; i < 3000; ++i) {
    const size_t size = i % 7 == 0 ? (i * 37) % 5000 : i % 200;
    auto* data = static_cast<unsigned char*>(arena.Allocate(size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % kAlignment, 0u) << size;
    memset(data, static_cast<int>(i & 0xff), size);
    pieces.push_back({data, size});
    if (i % 3 == 2) {
      arena.Free(pieces[i - 1].data);
      pieces[i - 1].data = nullptr;
    }
  }
  unsigned char* large = static_cast<unsigned char*>(arena.Allocate(300000));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % kAlignment, 0u);
  memset(large, 0x5a, 300000);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].data) continue;
    for (size_t at = 0; at < pieces[i].size; ++at) {
      ASSERT_EQ(pieces[i].data[at], static_cast<unsigned char>(i & 0xff)) << "piece " << i << " byte " << at;
    }
  }
  for (size_t at = 0; at < 300000; ++at) ASSERT_EQ(large[at], 0x5a);
}

TEST(PageParseArenaTest, APieceGivenBackServesTheNextRequestOfItsSize) {
  ParseArena arena;
  void* first = arena.Allocate(40);
  void* second = arena.Allocate(40);
  void* other = arena.Allocate(100);
  arena.Free(first);
  // Another size does not take it; the same size does (sizes round to 16 bytes).
  void* bigger = arena.Allocate(100);
  EXPECT_NE(bigger, first);
  EXPECT_EQ(arena.Allocate(36), first);
  // The last piece handed out goes back where it came from.
  arena.Free(bigger);
  EXPECT_EQ(arena.Allocate(100), bigger);
  arena.Free(nullptr);
  EXPECT_NE(second, other);
}

TEST(PageParseArenaTest, ALargePieceGoesBackToTheHeapWhenGivenBack) {
  ParseArena arena;
  arena.Allocate(10);
  const size_t small = arena.BytesHeld();
  EXPECT_GT(small, 0u);
  void* large = arena.Allocate(2 * 1024 * 1024);
  void* larger = arena.Allocate(3 * 1024 * 1024);
  EXPECT_GE(arena.BytesHeld(), small + 5 * 1024 * 1024);
  arena.Free(large);
  EXPECT_GE(arena.BytesHeld(), small + 3 * 1024 * 1024);
  EXPECT_LT(arena.BytesHeld(), small + 4 * 1024 * 1024);
  arena.Free(larger);
  EXPECT_EQ(arena.BytesHeld(), small);
  // Blocks grow for a parse of many pieces, and never hold more than a few times what was asked.
  for (int i = 0; i < 100000; ++i) arena.Allocate(64);
  EXPECT_GE(arena.BytesHeld(), 100000u * 64);
  EXPECT_LT(arena.BytesHeld(), 100000u * 64 * 3);
}

}  // namespace

namespace {

// The blocks an arena carves pieces from go to the runtime's cache of pages when it goes: the next
// arena takes them again, zero-filled, and a block in the cache is no live block.
TEST(PageParseArenaTest, TheBlocksOfAnArenaServeTheNextZeroFilled) {
  MemReleaseIdlePages(0);
  std::vector<unsigned char*> written;
  written.reserve(5000);
  const LONG liveBefore = LiveHeapBlocks();
  {
    ParseArena arena;
    for (int i = 0; i < 5000; ++i) {
      auto* piece = static_cast<unsigned char*>(arena.Allocate(48));
      memset(piece, 0xa5, 48);
      written.push_back(piece);
    }
    EXPECT_GT(LiveHeapBlocks(), liveBefore);
  }
  EXPECT_EQ(liveBefore, LiveHeapBlocks());
  EXPECT_GE(MemCachedPageBlocks(), 2);  // the arena's first two blocks at least
  {
    ParseArena arena;
    for (size_t i = 0; i < written.size(); ++i) {
      auto* piece = static_cast<unsigned char*>(arena.Allocate(48));
      // Pieces come in the same order from the same blocks.
      ASSERT_EQ(written[i], piece) << i;
      for (int at = 0; at < 48; ++at) ASSERT_EQ(0, piece[at]) << i;
    }
  }
  MemReleaseIdlePages(0);
  EXPECT_EQ(0, MemCachedPageBlocks());
  // A parse larger than the cache is for (a whole large document's) gives its blocks back to the
  // system at once.
  {
    ParseArena arena;
    while (arena.BytesHeld() <= ParseArena::kCachedUpTo) arena.Allocate(1000);
  }
  EXPECT_EQ(0, MemCachedPageBlocks());
  EXPECT_EQ(liveBefore, LiveHeapBlocks());
}

}  // namespace
