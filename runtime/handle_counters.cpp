#include "runtime/handle_counters.h"

#include <cstdio>

#include "runtime/keyed_list.h"

namespace {

// The usage counters of script handles: text keys "%08X.%08X" (kind,
// identity), the count in the node's user word 1. Its section is the counter
// lock. Never destroyed.
KeyedList* HandleCounters() {
  static KeyedList* list = KeyedList::Create();
  return list;
}

void FormatCounterKey(const VYNHANDLE* handle, char* key, size_t size) {
  std::snprintf(key, size, "%08llX.%08llX",
                static_cast<unsigned long long>(static_cast<ULONG>(handle->kind)),
                static_cast<unsigned long long>(handle->identity));
}

}  // namespace

LONG AdjustHandleCounter(LONG delta, LockedSharedPointer<VYNHANDLE> holder) {
  VYNHANDLE* handle = holder.Get();
  if (!handle) return 0;
  char key[40];
  FormatCounterKey(handle, key, sizeof(key));
  KeyedList* counters = HandleCounters();
  KeyedListLock lock(counters);
  LLITEM* node = nullptr;
  LONG position = counters->FindString(key, 1);
  if (position >= 0) {
    node = counters->GetNodeAt(position);
  } else if (delta < 0) {
    // Forgotten by a forced close: the resource is gone and no holder left
    // may close it again.
    return 1;
  } else {
    node = counters->SetString(key, 0, nullptr, nullptr, 1);
  }
  if (!node) return 0;
  LONG count = static_cast<LONG>(node->user1) + delta;
  node->user1 = static_cast<uintptr_t>(static_cast<intptr_t>(count));
  // A resource nobody uses any more leaves the table; otherwise every
  // resource ever counted would keep a node for the life of the process.
  if (count == 0) counters->RemoveAt(counters->FindString(key, 1));
  return count;
}

void ForgetHandleCounter(LockedSharedPointer<VYNHANDLE> holder) {
  VYNHANDLE* handle = holder.Get();
  if (!handle) return;
  char key[40];
  FormatCounterKey(handle, key, sizeof(key));
  KeyedList* counters = HandleCounters();
  KeyedListLock lock(counters);
  LONG position = counters->FindString(key, 1);
  if (position >= 0) counters->RemoveAt(position);
}

bool IsVYNHANDLEOfKind(LONG kind, LockedSharedPointer<VYNHANDLE> holder) {
  VYNHANDLE* handle = holder.Get();
  return handle && handle->kind == kind;
}
