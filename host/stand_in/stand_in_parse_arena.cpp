// The parser's arena (see stand_in_parse_arena.h).
#include "host/stand_in/stand_in_parse_arena.h"

#include <cstdint>
#include <cstring>

#include "runtime/heap.h"

namespace stand_in {
namespace {

// The blocks kept for the next arenas: the process's (pages parse on threads of their own), never
// destroyed (an arena may go after the statics).
struct KeptBlocks {
  SRWLOCK lock = SRWLOCK_INIT;
  void* first = nullptr;  // a Block, linked by next
  size_t bytes = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks();
  return *kept;
}

}  // namespace

size_t ParseArena::BytesKept() {
  KeptBlocks& kept = Kept();
  AcquireSRWLockShared(&kept.lock);
  const size_t bytes = kept.bytes;
  ReleaseSRWLockShared(&kept.lock);
  return bytes;
}

ParseArena::Block* ParseArena::TakeBlock(size_t size) {
  KeptBlocks& kept = Kept();
  Block* found = nullptr;
  AcquireSRWLockExclusive(&kept.lock);
  for (Block** at = reinterpret_cast<Block**>(&kept.first); *at; at = &(*at)->next) {
    if ((*at)->size == size) {
      found = *at;
      *at = found->next;
      kept.bytes -= size;
      break;
    }
  }
  ReleaseSRWLockExclusive(&kept.lock);
  if (!found) return static_cast<Block*>(MemAlloc(size));
  memset(found, 0, size);
  return found;
}

void ParseArena::KeepBlock(Block* block) {
  KeptBlocks& kept = Kept();
  const size_t size = block->size;
  AcquireSRWLockExclusive(&kept.lock);
  // The usual sizes alone (a large piece's own block is of another size).
  if (size % kFirstBlock == 0 && size <= kLargestBlock && kept.bytes + size <= kMostKept) {
    block->next = static_cast<Block*>(kept.first);
    kept.first = block;
    kept.bytes += size;
    block = nullptr;
  }
  ReleaseSRWLockExclusive(&kept.lock);
  if (block) MemFree(block);
}

size_t& ParseArena::SizeOf(void* piece) {
  return *reinterpret_cast<size_t*>(static_cast<char*>(piece) - kPieceSizeField);
}

ParseArena::~ParseArena() {
  // The oldest first: every parse starts with the first sizes, so those are kept before the bound.
  Block* oldest = blocks_;
  while (oldest && oldest->next) oldest = oldest->next;
  while (oldest) {
    Block* newer = oldest->previous;
    KeepBlock(oldest);
    oldest = newer;
  }
  blocks_ = nullptr;
}

ParseArena::Block* ParseArena::NewBlock(size_t size) {
  Block* block = TakeBlock(size);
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
  MemFree(block);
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
