#include "runtime/window_timers.h"

#include <cstdio>

#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/keyed_list.h"
#include "runtime/records.h"

namespace {

// Keys compare exactly.
constexpr int kExactCase = 1;

// The registry: text keys, sorted; the node's data word is the record,
// which the registry frees itself (the node carries no ownership flag). The
// list's own section is the registry lock. Never destroyed.
KeyedList* Registry() {
  static KeyedList* list = KeyedList::Create();
  return list;
}

HookSlot<HandleWindowHooks> g_windowHooks;

W32TimerRecord* RecordAt(KeyedList* list, LONG position) {
  LLITEM* node = list->GetNodeAt(position);
  if (!LLITEM::IsValid(node)) return nullptr;
  return static_cast<W32TimerRecord*>(node->data);
}

}  // namespace

void FormatW32TimerKey(HWND window, UINT_PTR timerId, char* key) {
  // The ids of window-less timers are the system's per thread (two threads
  // may both be handed the same one): such a timer is keyed by its thread,
  // which alone can reset, kill or be called by it.
  if (!window) {
    std::snprintf(key, kW32TimerKeySize, "VYNCC.W32TIMER.T%08lX.%08llX",
                  static_cast<unsigned long>(GetCurrentThreadId()), static_cast<unsigned long long>(timerId));
    return;
  }
  std::snprintf(key, kW32TimerKeySize, "VYNCC.W32TIMER.%08llX.%08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)),
                static_cast<unsigned long long>(timerId));
}

UINT_PTR SetW32Timer(HWND window, UINT_PTR timerId, UINT interval, TIMERPROC callback,
                     void* data) {
  UINT_PTR result = SetTimer(window, timerId, interval, callback);
  if (!result) return 0;
  // A timer with a window keeps the id asked for; a window-less one gets the
  // system's.
  UINT_PTR id = window ? timerId : result;
  char key[kW32TimerKeySize];
  FormatW32TimerKey(window, id, key);
  KeyedList* list = Registry();
  KeyedListLock lock(list);
  LONG position = list->FindString(key, kExactCase);
  W32TimerRecord* record = position >= 0 ? RecordAt(list, position) : nullptr;
  if (!record) {
    record = static_cast<W32TimerRecord*>(MemAlloc(sizeof(W32TimerRecord)));
    list->SetString(key, 0, record, nullptr, kExactCase);
  }
  record->data = data;
  record->interval = interval;
  record->callback = callback;
  return result;
}

BOOL KillW32Timer(UINT_PTR timerId, HWND window) {
  if (!timerId) return FALSE;
  char key[kW32TimerKeySize];
  FormatW32TimerKey(window, timerId, key);
  {
    KeyedList* list = Registry();
    KeyedListLock lock(list);
    LONG position = list->FindString(key, kExactCase);
    if (position >= 0) {
      W32TimerRecord* record = RecordAt(list, position);
      list->RemoveAt(position);
      MemFree(record);
    }
  }
  return KillTimer(window, timerId);
}

BOOL KillW32TimerAndClear(UINT_PTR* timerId, HWND window) {
  if (!timerId || !*timerId) return FALSE;
  BOOL result = KillW32Timer(*timerId, window);
  *timerId = 0;
  return result;
}

bool GetW32TimerRecord(HWND window, UINT_PTR timerId, W32TimerRecord* record) {
  char key[kW32TimerKeySize];
  FormatW32TimerKey(window, timerId, key);
  KeyedList* list = Registry();
  KeyedListLock lock(list);
  LONG position = list->FindString(key, kExactCase);
  W32TimerRecord* found = position >= 0 ? RecordAt(list, position) : nullptr;
  if (!found) return false;
  if (record) *record = *found;
  return true;
}

void* GetW32TimerData(HWND window, UINT_PTR timerId) {
  W32TimerRecord record;
  return GetW32TimerRecord(window, timerId, &record) ? record.data : nullptr;
}

LONG W32TimerCount() { return Registry()->Count(); }

HandleWindowHooks SetHandleWindowHooks(const HandleWindowHooks& hooks) {
  return g_windowHooks.Install(hooks);
}

HRESULT VYNHandleMemberAnswer(const VYNHANDLE* handle, LONG member, WORD callFlags,
                              VARIANT* result) {
  if (callFlags & kMemberCallException) return DISP_E_EXCEPTION;
  if (member != kVYNHandleMemberId && member != kVYNHandleMemberValue) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (!(callFlags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (!handle || !result) return S_OK;
  if (member == kVYNHandleMemberId) {
    DWORD id = static_cast<DWORD>(handle->value);
    HandleWindowHooks hooks = g_windowHooks.Get();
    if (handle->kind == kVYNHandleKindWindow && hooks.windowSerial) {
      id = hooks.windowSerial(hooks.context, handle);
    } else if (handle->kind == kVYNHandleKindDownload) {
      id = static_cast<DWORD>(handle->value2);  // the download's serial number
    }
    VariantClear(result);
    V_VT(result) = VT_UI4;
    V_UI4(result) = id;
    return S_OK;
  }
  if (handle->kind == kVYNHandleKindWindowTimer) {
    W32TimerRecord record = {};
    GetW32TimerRecord(nullptr, static_cast<UINT_PTR>(handle->value), &record);
    VariantClear(result);
    V_VT(result) = VT_UI4;
    V_UI4(result) = record.interval;
  }
  return S_OK;
}
