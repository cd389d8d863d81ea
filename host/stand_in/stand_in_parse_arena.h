// The memory of one run of the HTML parser: gumbo asks for many small pieces
// (a node, a string, a vector's array) and gives many back before the end.
// The arena hands them out of large blocks, keeps what is given back for the
// next request of its size, and lets everything go at once when the parse's
// tree has been read: no call of the process heap per piece, and no walk of
// the parser's tree to free it. A large piece (a long text's buffer) has a
// block of its own, given back to the heap as soon as the parser gives it up.
//
// The blocks of the usual sizes are pages of their own (MemAllocPages), given
// back to the runtime's cache of pages when the arena goes, the first sizes
// first (those of a parse larger than the cache is for go back to the system
// at once): the next parse within a while takes them again as they are,
// where blocks of the heap's, freed, went back to the system and came again
// as fresh pages, each a fault of the kernel's; and a parse's blocks leave
// no holes in the heap.
#pragma once

#include <cstddef>

namespace stand_in {

class ParseArena {
 public:
  ParseArena() = default;
  ~ParseArena();
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;

  // A piece of at least size bytes, aligned as the heap's blocks (16 bytes on x64). Its blocks come
  // from the process heap (MemAlloc): out of memory raises as there.
  void* Allocate(size_t size);
  // Gives a piece back (null is allowed): a small one serves a later request of its size.
  void Free(void* piece);
  // The bytes of the blocks the arena holds now (all of them go with it).
  size_t BytesHeld() const { return held_; }
  // The most an arena may hold for its blocks to go to the cache of pages: a parse of 2,000 rows
  // by innerHTML (about 120 KB of text, 10,000 nodes) holds 2.5 MB.
  static constexpr size_t kCachedUpTo = 4 * 1024 * 1024;

 private:
  struct Block {
    Block* previous;
    Block* next;
    size_t size;
  };
  // A piece is a multiple of kGrain bytes; the 8 bytes before it keep that size.
  static constexpr size_t kGrain = 16;
  static constexpr size_t kPieceSizeField = 8;
  // A block starts with its Block record, then the size of its first piece, then the piece, on a
  // multiple of 16 bytes from the block's start (each next piece too).
  static constexpr size_t kFirstPieceSizeField =
      ((sizeof(Block) + kPieceSizeField + kGrain - 1) & ~(kGrain - 1)) - kPieceSizeField;
  // Pieces up to this size are kept for reuse when given back.
  static constexpr size_t kReusedUpTo = 2048;
  // Pieces larger than this have a block of their own.
  static constexpr size_t kOwnBlockFrom = 64 * 1024;
  static constexpr size_t kFirstBlock = 64 * 1024;
  static constexpr size_t kLargestBlock = 256 * 1024;

  // The size kept before a piece.
  static size_t& SizeOf(void* piece);
  Block* NewBlock(size_t size);
  void DropBlock(Block* block);
  // The sizes of the blocks pieces are carved from (not a large piece's own block).
  static bool UsualSize(size_t size) { return size % kFirstBlock == 0 && size <= kLargestBlock; }
  // Gives a block back where it came from.
  static void Release(Block* block);

  Block* blocks_ = nullptr;
  char* at_ = nullptr;   // where the next piece's size goes in the current block
  char* end_ = nullptr;  // the end of the current block
  size_t held_ = 0;
  size_t nextBlock_ = kFirstBlock;
  void* freed_[kReusedUpTo / kGrain + 1] = {};
};

}  // namespace stand_in
