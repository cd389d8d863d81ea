// The parser's arena (see stand_in_parse_arena.h).
#include "host/stand_in/stand_in_parse_arena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace stand_in {
namespace {

// A block starts with its Block record (32 bytes) and 8 bytes left free, then the size of its first
// piece (8 bytes), then the piece, which lands on a multiple of 16 when the block does (as malloc's
// do). Pieces are multiples of 16 bytes: each next one lands there too.
constexpr size_t kPieceSizeField = 8;
constexpr size_t kFirstPieceSizeField = 40;

size_t& PieceSize(void* piece) { return *reinterpret_cast<size_t*>(static_cast<char*>(piece) - kPieceSizeField); }

}  // namespace

ParseArena::~ParseArena() {
  while (blocks_) {
    Block* next = blocks_->next;
    free(blocks_);
    blocks_ = next;
  }
}

ParseArena::Block* ParseArena::NewBlock(size_t size) {
  static_assert(sizeof(Block) + kPieceSizeField == kFirstPieceSizeField, "a block's first piece lands on 16 bytes");
  auto* block = static_cast<Block*>(malloc(size));
  if (!block) return nullptr;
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
  free(block);
}

void* ParseArena::Allocate(size_t size) {
  if (size > SIZE_MAX / 2) return nullptr;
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
    if (!block) return nullptr;
    char* piece = reinterpret_cast<char*>(block) + kFirstPieceSizeField + kPieceSizeField;
    PieceSize(piece) = chunk;
    return piece;
  }
  if (static_cast<size_t>(end_ - at_) < chunk) {
    const size_t size = nextBlock_ < kFirstPieceSizeField + chunk ? kFirstPieceSizeField + chunk : nextBlock_;
    if (nextBlock_ < kLargestBlock) nextBlock_ *= 2;
    Block* block = NewBlock(size);
    if (!block) return nullptr;
    at_ = reinterpret_cast<char*>(block) + kFirstPieceSizeField;
    end_ = reinterpret_cast<char*>(block) + size;
  }
  char* piece = at_ + kPieceSizeField;
  PieceSize(piece) = chunk;
  at_ += chunk;
  return piece;
}

void ParseArena::Free(void* piece) {
  if (!piece) return;
  const size_t chunk = PieceSize(piece);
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
