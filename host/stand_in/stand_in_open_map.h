// A map by pointer or number kept as one table of open addressing (linear probing, at most half full, a
// slot freed by backward shifting when one is erased; the null key marks a free slot): the bridge's map
// of the engine objects it made by COM identity gains and loses an entry for every object a page's script
// meets and lets go, with no block of the heap for each as a node-based map takes, and its tables of the
// prototypes' members (by atom) are asked at every read of a node's property, found by one
// multiplication and most often one probe.
// The interface is the part of std::unordered_map the bridge uses: find, end, erase at a found entry
// (which moves others: no entry found before an erase is used after it), operator[], count, clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace stand_in {

template <typename Key, typename Value>
class OpenMap {
 public:
  struct Entry {
    Key first{};  // null: a free slot
    Value second{};
  };
  using iterator = Entry*;
  using const_iterator = const Entry*;

  iterator find(Key key) { return const_cast<iterator>(static_cast<const OpenMap*>(this)->find(key)); }
  const_iterator find(Key key) const {
    if (entries_.empty() || !key) return nullptr;
    for (size_t at = Slot(key);; at = Next(at)) {
      const Entry& entry = entries_[at];
      if (entry.first == key) return &entry;
      if (!entry.first) return nullptr;
    }
  }
  iterator end() { return nullptr; }
  const_iterator end() const { return nullptr; }
  size_t count(Key key) const { return find(key) ? 1 : 0; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The value of the key (not null), added value-initialized when the map lacks it.
  Value& operator[](Key key) {
    if ((size_ + 1) * 2 > entries_.size()) Grow();
    return Place(key)->second;
  }

  void erase(iterator found) {
    if (!found) return;
    size_t hole = static_cast<size_t>(found - entries_.data());
    // The entries after the hole that probed past it move back into it.
    for (size_t at = Next(hole); entries_[at].first; at = Next(at)) {
      const size_t home = Slot(entries_[at].first);
      if (((at - home) & Mask()) >= ((at - hole) & Mask())) {
        entries_[hole] = entries_[at];
        hole = at;
      }
    }
    entries_[hole] = Entry();
    --size_;
  }

  void clear() {
    entries_.clear();
    bits_ = 0;
    size_ = 0;
  }

 private:
  size_t Mask() const { return entries_.size() - 1; }
  size_t Next(size_t at) const { return (at + 1) & Mask(); }
  size_t Slot(Key key) const {
    uint64_t value;
    if constexpr (std::is_pointer_v<Key>) {
      value = reinterpret_cast<uintptr_t>(key);
    } else {
      value = static_cast<uint64_t>(key);
    }
    const uint64_t bits = value * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(bits >> (64 - bits_));
  }
  Entry* Place(Key key) {
    for (size_t at = Slot(key);; at = Next(at)) {
      Entry& entry = entries_[at];
      if (entry.first == key) return &entry;
      if (!entry.first) {
        entry.first = key;
        ++size_;
        return &entry;
      }
    }
  }
  void Grow() {
    std::vector<Entry> old;
    old.swap(entries_);
    bits_ = old.empty() ? 5 : bits_ + 1;
    entries_.assign(static_cast<size_t>(1) << bits_, Entry());
    size_ = 0;
    for (const Entry& entry : old) {
      if (entry.first) Place(entry.first)->second = entry.second;
    }
  }

  std::vector<Entry> entries_;  // a power of two of them
  unsigned bits_ = 0;
  size_t size_ = 0;
};

}  // namespace stand_in
