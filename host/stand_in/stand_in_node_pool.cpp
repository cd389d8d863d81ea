// The blocks of the element trees' nodes (a node with its shared count, one
// block each): a node freed leaves its block on a list that the next node
// made takes, so that a page that drops and makes many nodes (innerHTML
// written again and again, rows cleared and built) asks the process heap
// for neither. Each block still comes from the process heap at first (the
// node's constructor sets every member, so a block taken again is not
// cleared first); the list keeps a bounded number, the rest go back to the heap.
//
// Nodes are made and freed on the threads of their pages (a kept answer may
// be let go of on another page's thread): the list is the process's,
// behind a lock that costs no call to the system when no other thread
// holds it.
#include "host/stand_in/stand_in_dom.h"

#include <new>

#include "host/stand_in/stand_in_kept_blocks.h"

namespace stand_in {
namespace {

KeptBlocks& Pool() {
  static KeptBlocks* pool = new KeptBlocks(kDomNodePoolMostKept);  // never destroyed: nodes may go after the statics
  return *pool;
}

void* TakeBlock(size_t size) { return Pool().Take(size); }

void GiveBlock(void* block, size_t size) { Pool().Give(block, size); }

// The allocator make_shared's block is asked of (rebound to the block of the
// node and its shared count).
template <typename T>
struct NodeAllocator {
  using value_type = T;
  NodeAllocator() = default;
  template <typename U>
  NodeAllocator(const NodeAllocator<U>&) {}
  T* allocate(size_t count) {
    if (count != 1) return static_cast<T*>(::operator new(count * sizeof(T)));
    return static_cast<T*>(TakeBlock(sizeof(T)));
  }
  void deallocate(T* block, size_t count) {
    if (count != 1) {
      ::operator delete(block);
      return;
    }
    GiveBlock(block, sizeof(T));
  }
  template <typename U>
  bool operator==(const NodeAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const NodeAllocator<U>&) const {
    return false;
  }
};

}  // namespace

std::shared_ptr<DomNode> DomNewNode() { return std::allocate_shared<DomNode>(NodeAllocator<DomNode>()); }

DomNodePoolFigures DomNodePoolNow() {
  const KeptBlocks::Figures now = Pool().Now();
  DomNodePoolFigures figures;
  figures.fromHeap = now.fromHeap;
  figures.reused = now.reused;
  figures.kept = now.kept;
  return figures;
}

}  // namespace stand_in
