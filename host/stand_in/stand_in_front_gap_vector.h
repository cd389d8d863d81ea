// A vector whose front may be taken away without moving the rest: the elements sit in one block from
// a first place on, and taking the first one away only moves that place. An element's list of
// children is one: scripts empty an element child by child from the front (`while (e.firstChild)
// e.removeChild(e.firstChild)`, jQuery's empty()), which a vector answers by moving every later child
// each time. Taking an element away nearer the front than the back moves the ones before it instead;
// putting one before the first takes a free place before it when there is one. Reading by index and
// adding at the end cost what they cost in a vector.
//
// The same size as a vector (a pointer and three 32-bit counts): a node of the tree holds one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

namespace stand_in {

template <typename T>
class FrontGapVector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<T*>;
  using const_reverse_iterator = std::reverse_iterator<const T*>;

  FrontGapVector() = default;
  FrontGapVector(const FrontGapVector&) = delete;
  FrontGapVector& operator=(const FrontGapVector&) = delete;
  FrontGapVector(FrontGapVector&& other) noexcept { swap(other); }
  FrontGapVector& operator=(FrontGapVector&& other) noexcept {
    FrontGapVector(std::move(other)).swap(*this);
    return *this;
  }
  ~FrontGapVector() {
    clear();
    ::operator delete(block_);
  }

  T* begin() { return block_ + first_; }
  T* end() { return block_ + first_ + size_; }
  const T* begin() const { return block_ + first_; }
  const T* end() const { return block_ + first_ + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The elements the block holds room for from the first place on (a vector's capacity).
  size_t capacity() const { return capacity_ - first_; }
  T& operator[](size_t at) { return block_[first_ + at]; }
  const T& operator[](size_t at) const { return block_[first_ + at]; }
  T& front() { return block_[first_]; }
  const T& front() const { return block_[first_]; }
  T& back() { return block_[first_ + size_ - 1]; }
  const T& back() const { return block_[first_ + size_ - 1]; }

  void reserve(size_t count) {
    if (count > capacity()) Move(static_cast<uint32_t>(count));
  }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (first_ + size_ == capacity_) RoomAtTheEnd();
    T* place = new (block_ + first_ + size_) T(std::forward<Args>(args)...);
    ++size_;
    return *place;
  }

  // Puts the value before `at` (end(): last); answers where it is.
  T* insert(const T* at, T value) {
    const size_t index = static_cast<size_t>(at - begin());
    if (index == 0 && first_ > 0) {
      new (block_ + first_ - 1) T(std::move(value));
      --first_;
      ++size_;
      return begin();
    }
    if (first_ + size_ == capacity_) RoomAtTheEnd();
    T* place = begin() + index;
    if (place == end()) {
      new (place) T(std::move(value));
    } else {
      new (end()) T(std::move(*(end() - 1)));
      std::move_backward(place, end() - 1, end());
      *place = std::move(value);
    }
    ++size_;
    return place;
  }

  // Takes the element at `at` away, moving the ones on its shorter side; answers the place of the one
  // after it.
  T* erase(const T* at) {
    const size_t index = static_cast<size_t>(at - begin());
    if (index < size_ / 2) {
      std::move_backward(begin(), begin() + index, begin() + index + 1);
      begin()->~T();
      ++first_;
      --size_;
    } else {
      std::move(begin() + index + 1, end(), begin() + index);
      (end() - 1)->~T();
      --size_;
    }
    if (size_ == 0) first_ = 0;
    return begin() + index;
  }

  void clear() {
    for (T* at = begin(); at != end(); ++at) at->~T();
    first_ = 0;
    size_ = 0;
  }

  void swap(FrontGapVector& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(first_, other.first_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  // Makes room for one more at the end: the elements go to the block's start when at least half of it
  // is free before them (the removals that freed it paid for the move), to a block twice their count
  // otherwise.
  void RoomAtTheEnd() {
    if (first_ > 0 && size_ < capacity_ / 2) {
      T* to = block_;
      for (T* from = begin(); from != end(); ++from, ++to) {
        new (to) T(std::move(*from));
        from->~T();
      }
      first_ = 0;
      return;
    }
    Move(std::max<uint32_t>(1, 2 * size_));
  }

  // Moves the elements to the start of a new block of room for `count`.
  void Move(uint32_t count) {
    T* block = static_cast<T*>(::operator new(sizeof(T) * count));
    T* to = block;
    for (T* from = begin(); from != end(); ++from, ++to) {
      new (to) T(std::move(*from));
      from->~T();
    }
    ::operator delete(block_);
    block_ = block;
    first_ = 0;
    capacity_ = count;
  }

  T* block_ = nullptr;
  uint32_t first_ = 0;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace stand_in
