#include "ui/process_state.h"

namespace {
volatile LONG g_processState = 0;
}  // namespace

DWORD GetProcessState() {
  return static_cast<DWORD>(InterlockedCompareExchange(&g_processState, 0, 0));
}

DWORD SetProcessState(DWORD state) {
  return static_cast<DWORD>(InterlockedExchange(&g_processState, static_cast<LONG>(state)));
}
