// A per-thread object that is freed when its thread ends.
//
// ThreadSlot<T> gives each thread an object of its own: made (value-
// initialised) by the thread's first Get, destroyed when the thread ends. It
// stands where a C++ thread_local of a type with a destructor (a vector, a
// map, a string, an owning pointer) would: this runtime gives back a
// thread's thread_local storage before it runs those destructors, which then
// work on freed memory as the thread ends (a fault there once left the
// runtime's thread-key lock held, and the process hung at its exit). The
// object is kept in a fiber-local slot of the system's, whose callback
// destroys it; the system runs those callbacks first as a thread ends, while
// its windows, its thread_local values and the heap are still there.
// Thread_locals of plain data (pointers, numbers) need none of this.
//
// Reaching the object is one atomic read, FlsGetValue and the thread's last
// error kept (no lock). A slot is constant-initialised and has no destructor:
// declare it at namespace scope (or as a function's static), in the program
// itself, not in a library that can be unloaded (the callback is its code).
// The system's slot is taken on first use and kept for the life of the
// process.
//
// Not freed: the objects of threads still running when the process ends
// (the system takes the memory back; destructors then could meet locks that
// threads killed by the exit held), and, where the system has no fiber-local
// slot left, every object (then kept in a thread-local slot without a
// callback). A thread that runs fibers has one object per fiber.
#pragma once

#include <windows.h>

#include <atomic>
#include <new>

namespace thread_slot {

constexpr DWORD kNotTaken = 0xFFFFFFFF;
// Marks an index of a thread-local slot (TlsAlloc), taken where no
// fiber-local one was left.
constexpr DWORD kPlainSlot = 0x80000000;

// The system's slot for *slot, taken on the first call (by one thread when
// several race): a fiber-local slot's index whose callback is free, or a
// thread-local one's marked kPlainSlot. The process ends when neither can
// be had.
DWORD Take(std::atomic<DWORD>* slot, PFLS_CALLBACK_FUNCTION free);
// True once the process has begun to end (ExitProcess).
bool ProcessEnding();

inline void* Value(DWORD index) {
  return (index & kPlainSlot) ? TlsGetValue(index & ~kPlainSlot) : FlsGetValue(index);
}
inline bool SetValue(DWORD index, void* value) {
  return (index & kPlainSlot) ? TlsSetValue(index & ~kPlainSlot, value) : FlsSetValue(index, value);
}

}  // namespace thread_slot

template <typename T>
class ThreadSlot {
 public:
  constexpr ThreadSlot() = default;
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  // The calling thread's object, made on its first call. The reference
  // holds until the thread ends. Throws std::bad_alloc where it cannot be
  // made.
  T& Get() {
    const DWORD index = Index();
    const DWORD error = GetLastError();
    void* known = thread_slot::Value(index);
    SetLastError(error);
    return known ? *static_cast<T*>(known) : Make(index);
  }

  // The calling thread's object if it has made one, else null (nothing is
  // made).
  T* Find() {
    const DWORD index = Index();
    const DWORD error = GetLastError();
    void* known = thread_slot::Value(index);
    SetLastError(error);
    return static_cast<T*>(known);
  }

 private:
  DWORD Index() {
    const DWORD index = slot_.load(std::memory_order_acquire);
    return index != thread_slot::kNotTaken ? index : thread_slot::Take(&slot_, &Free);
  }

  static void WINAPI Free(void* object) {
    if (thread_slot::ProcessEnding()) return;
    delete static_cast<T*>(object);
  }

  T& Make(DWORD index) {
    const DWORD error = GetLastError();
    T* made = new T();
    if (!thread_slot::SetValue(index, made)) {
      delete made;
      throw std::bad_alloc();
    }
    SetLastError(error);
    return *made;
  }

  std::atomic<DWORD> slot_{thread_slot::kNotTaken};
};
