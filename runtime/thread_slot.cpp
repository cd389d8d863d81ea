#include "runtime/thread_slot.h"

#include <cstdlib>

namespace thread_slot {

namespace {

using ShutdownAsk = BOOLEAN(WINAPI*)();
// The system's answer to "is the process ending", found as the first slot is
// taken (before any callback can run), so that a callback takes no lock.
std::atomic<ShutdownAsk> g_shutdownAsk{nullptr};

}  // namespace

DWORD Take(std::atomic<DWORD>* slot, PFLS_CALLBACK_FUNCTION free) {
  if (!g_shutdownAsk.load(std::memory_order_acquire)) {
    g_shutdownAsk.store(reinterpret_cast<ShutdownAsk>(reinterpret_cast<void*>(
                            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress"))),
                        std::memory_order_release);
  }
  DWORD taken = FlsAlloc(free);
  if (taken == FLS_OUT_OF_INDEXES) {
    const DWORD plain = TlsAlloc();
    if (plain == TLS_OUT_OF_INDEXES || (plain & kPlainSlot)) {
      OutputDebugStringA("VYNCC: no thread slot is left for a per-thread object\n");
      std::abort();
    }
    taken = plain | kPlainSlot;
  }
  DWORD expected = kNotTaken;
  if (slot->compare_exchange_strong(expected, taken, std::memory_order_acq_rel)) return taken;
  // Another thread took one first: this one was never given a value.
  if (taken & kPlainSlot) {
    TlsFree(taken & ~kPlainSlot);
  } else {
    FlsFree(taken);
  }
  return expected;
}

bool ProcessEnding() {
  const ShutdownAsk ask = g_shutdownAsk.load(std::memory_order_acquire);
  return ask && ask();
}

}  // namespace thread_slot
