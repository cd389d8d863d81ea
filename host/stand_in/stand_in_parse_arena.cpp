// The parser's arena (see stand_in_parse_arena.h).
#include "host/stand_in/stand_in_parse_arena.h"

#include <cstdint>

#include "runtime/heap.h"
#include "runtime/heap_pages.h"

namespace stand_in {

size_t& ParseArena::SizeOf(void* piece) {
  return *reinterpret_cast<size_t*>(static_cast<char*>(piece) - kPieceSizeField);
}

ParseArena::~ParseArena() {
  // The oldest first: every parse starts with the first sizes, so those find room in the cache of
  // pages before the larger ones. A parse that held more than the cache is for (a whole large
  // document's, once a navigation) gives every block back to the system at once.
  const bool cached = held_ <= kCachedUpTo;
  Block* oldest = blocks_;
  while (oldest && oldest->next) oldest = oldest->next;
  while (oldest) {
    Block* newer = oldest->previous;
    if (cached || !UsualSize(oldest->size)) {
      Release(oldest);
    } else {
      MemFreePages(oldest);
    }
    oldest = newer;
  }
  blocks_ = nullptr;
}

ParseArena::Block* ParseArena::NewBlock(size_t size) {
  auto* block = static_cast<Block*>(UsualSize(size) ? MemAllocPages(size) : MemAlloc(size));
  block->previous = nullptr;
  block->next = blocks_;
  block->size = size;
  if (blocks_) blocks_->previous = block;
  blocks_ = block;
  held_ += size;
  return block;
}

void ParseArena::DropBlock(Block* block) {
  if (block->previous) block->previous->next = block->next;
  if (block->next) block->next->previous = block->previous;
  if (blocks_ == block) blocks_ = block->next;
  held_ -= block->size;
  Release(block);
}

void ParseArena::Release(Block* block) {
  if (UsualSize(block->size)) {
    MemFreePages(block, block->size);
  } else {
    MemFree(block);
  }
}

void* ParseArena::Allocate(size_t size) {
  // Beyond any heap: MemAlloc raises.
  if (size > SIZE_MAX / 2) return MemAlloc(size);
  // The piece and its size field, rounded up to the grain.
  const size_t chunk = (size + kPieceSizeField + kGrain - 1) & ~(kGrain - 1);
  if (chunk <= kReusedUpTo) {
    void*& reused = freed_[chunk / kGrain];
    if (reused) {
      void* piece = reused;
      reused = *static_cast<void**>(piece);
      return piece;
    }
  }
  if (chunk >= kOwnBlockFrom) {
    Block* block = NewBlock(kFirstPieceSizeField + chunk);
    char* piece = reinterpret_cast<char*>(block) + kFirstPieceSizeField + kPieceSizeField;
    SizeOf(piece) = chunk;
    return piece;
  }
  if (static_cast<size_t>(end_ - at_) < chunk) {
    const size_t size = nextBlock_ < kFirstPieceSizeField + chunk ? kFirstPieceSizeField + chunk : nextBlock_;
    if (nextBlock_ < kLargestBlock) nextBlock_ *= 2;
    Block* block = NewBlock(size);
    at_ = reinterpret_cast<char*>(block) + kFirstPieceSizeField;
    end_ = reinterpret_cast<char*>(block) + size;
  }
  char* piece = at_ + kPieceSizeField;
  SizeOf(piece) = chunk;
  at_ += chunk;
  return piece;
}

void ParseArena::Free(void* piece) {
  if (!piece) return;
  const size_t chunk = SizeOf(piece);
  if (chunk >= kOwnBlockFrom) {
    DropBlock(reinterpret_cast<Block*>(static_cast<char*>(piece) - kPieceSizeField - kFirstPieceSizeField));
    return;
  }
  // The last piece handed out goes back to the block.
  if (static_cast<char*>(piece) - kPieceSizeField + chunk == at_) {
    at_ -= chunk;
    return;
  }
  if (chunk <= kReusedUpTo) {
    void*& reused = freed_[chunk / kGrain];
    *static_cast<void**>(piece) = reused;
    reused = piece;
  }
}

}  // namespace stand_in
