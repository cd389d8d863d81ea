// Blocks of one size kept for the process when their objects go, for the next object of that kind to
// take instead of asking the process heap (which takes its own lock and zero-fills every block): the
// tree's nodes and the pages' event objects are made and freed at a high rate. At most `most` blocks are
// kept; the rest go back to the heap. Objects are made and freed on several pages' threads, so the list
// is behind a lock that is only ever tried (one exchange): a thread that finds it taken asks the heap or
// gives its block back to it instead of waiting (the system's lock made a call and a wake at every
// release, at every event object made and freed).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace stand_in {

class KeptBlocks {
 public:
  explicit KeptBlocks(size_t most) : most_(most) {}
  KeptBlocks(const KeptBlocks&) = delete;
  KeptBlocks& operator=(const KeptBlocks&) = delete;

  // A block of the size: one kept (as the last object left it) or a new one from the heap.
  void* Take(size_t size) {
    Free* block = nullptr;
    if (TryLock()) {
      if (size_ == size && free_) {
        block = free_;
        free_ = block->next;
        --kept_;
        ++reused_;
        // The next block kept was left by an object freed long ago (a list cleared, its rows freed),
        // mostly out of the processor's cache by now: fetched while the caller works, so that the
        // next object made does not wait for it (making a node waited there more than anywhere).
        if (free_) {
          for (size_t at = 0; at < size; at += kCacheLine) __builtin_prefetch(reinterpret_cast<char*>(free_) + at, 1);
        }
      } else {
        ++fromHeap_;
      }
      ++out_;
      Unlock();
    } else {
      outWithoutLock_.fetch_add(1, std::memory_order_relaxed);
    }
    return block ? block : ::operator new(size);
  }
  // Keeps the block for the next Take, or gives it back to the heap when the list is full (the size of
  // the first block given is the one kept).
  void Give(void* block, size_t size) {
    if (TryLock()) {
      if (!size_) size_ = size;
      if (size_ == size && kept_ < most_) {
        auto* kept = static_cast<Free*>(block);
        kept->next = free_;
        free_ = kept;
        ++kept_;
        block = nullptr;
      }
      --out_;
      Unlock();
    } else {
      outWithoutLock_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (block) ::operator delete(block);
  }
  // The blocks taken and not given back: the objects of the kind alive now (counted here rather than by
  // an interlocked count of their own, which cost an event object a tenth of its making and freeing).
  long Out() {
    while (!TryLock()) SwitchToThread();
    const long out = out_;
    Unlock();
    return out + outWithoutLock_.load(std::memory_order_relaxed);
  }

  // What the list has done: blocks asked of the heap (while the lock was had), blocks taken again, blocks
  // kept now.
  struct Figures {
    size_t fromHeap = 0;
    size_t reused = 0;
    size_t kept = 0;
  };
  Figures Now() {
    while (!TryLock()) SwitchToThread();
    const Figures figures{fromHeap_, reused_, kept_};
    Unlock();
    return figures;
  }

 private:
  static constexpr size_t kCacheLine = 64;
  struct Free {
    Free* next;
  };
  bool TryLock() { return !taken_.exchange(true, std::memory_order_acquire); }
  void Unlock() { taken_.store(false, std::memory_order_release); }
  std::atomic<bool> taken_{false};
  Free* free_ = nullptr;
  size_t kept_ = 0;
  size_t size_ = 0;
  const size_t most_;
  size_t fromHeap_ = 0;
  size_t reused_ = 0;
  long out_ = 0;
  std::atomic<long> outWithoutLock_{0};  // taken or given while another thread had the list
};

}  // namespace stand_in
