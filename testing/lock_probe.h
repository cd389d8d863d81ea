// Whether a lock is free for other threads at the moment of the call, for
// tests of what runs under a lock and what outside it. The calling thread
// may hold the lock itself (a critical section lets its owner in again, so
// another thread tries it).
#pragma once

#include <windows.h>

#include <thread>

#include "runtime/locks.h"

inline bool FreeForOtherThreads(CRITICAL_SECTION* lock) {
  bool free = false;
  std::thread other([&] {
    free = TryEnterSection(lock);
    if (free) LeaveCriticalSection(lock);
  });
  other.join();
  return free;
}
