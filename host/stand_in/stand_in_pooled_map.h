// A hash map whose nodes come from free lists of its own (PooledMap), for the maps that take a node for
// each element or node object a page makes and give it back when the sweep frees it: the process heap
// takes a lock and zero-fills every block, the lists only as they grow. What the lists hold is kept until
// the map goes (its largest size). One thread uses a map at a time, as the page's maps are used.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace stand_in {

// Free lists of single blocks by size class (8 bytes apart, up to kLargest), carved from chunks.
class BlockLists {
 public:
  static constexpr size_t kLargest = 64;
  BlockLists() = default;
  BlockLists(const BlockLists&) = delete;
  BlockLists& operator=(const BlockLists&) = delete;
  ~BlockLists() {
    for (void* chunk : chunks_) ::operator delete(chunk);
  }
  void* Take(size_t size) {
    const size_t kind = (size + 7) / 8 - 1;
    if (!free_[kind]) Carve(kind);
    Free* block = free_[kind];
    free_[kind] = block->next;
    return block;
  }
  void Give(void* block, size_t size) {
    const size_t kind = (size + 7) / 8 - 1;
    Free* freed = static_cast<Free*>(block);
    freed->next = free_[kind];
    free_[kind] = freed;
  }

 private:
  struct Free {
    Free* next;
  };
  // A chunk grows with the blocks made so far (from 32 blocks to 1,024).
  void Carve(size_t kind) {
    const size_t size = (kind + 1) * 8;
    const size_t count = carved_[kind] < 32 ? 32 : carved_[kind] > 1024 ? 1024 : carved_[kind];
    char* chunk = static_cast<char*>(::operator new(size * count));
    chunks_.push_back(chunk);
    for (size_t i = count; i-- > 0;) Give(chunk + i * size, size);
    carved_[kind] += count;
  }
  Free* free_[kLargest / 8] = {};
  size_t carved_[kLargest / 8] = {};
  std::vector<void*> chunks_;
};

// An allocator whose single blocks up to BlockLists::kLargest come from the lists its copies share;
// anything else (a map's buckets) from the heap.
template <typename T>
class PooledAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  PooledAllocator() : lists_(std::make_shared<BlockLists>()) {}
  template <typename U>
  PooledAllocator(const PooledAllocator<U>& other) : lists_(other.Lists()) {}
  T* allocate(size_t count) {
    if (count == 1 && sizeof(T) <= BlockLists::kLargest) return static_cast<T*>(lists_->Take(sizeof(T)));
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* block, size_t count) {
    if (count == 1 && sizeof(T) <= BlockLists::kLargest) {
      lists_->Give(block, sizeof(T));
    } else {
      ::operator delete(block);
    }
  }
  const std::shared_ptr<BlockLists>& Lists() const { return lists_; }
  template <typename U>
  bool operator==(const PooledAllocator<U>& other) const {
    return lists_ == other.Lists();
  }
  template <typename U>
  bool operator!=(const PooledAllocator<U>& other) const {
    return lists_ != other.Lists();
  }

 private:
  std::shared_ptr<BlockLists> lists_;
};

template <typename Key, typename Value>
using PooledMap = std::unordered_map<Key, Value, std::hash<Key>, std::equal_to<Key>,
                                     PooledAllocator<std::pair<const Key, Value>>>;

}  // namespace stand_in
