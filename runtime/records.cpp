// GdiObjectRecord and VYNHANDLE.
#include "runtime/records.h"

#include "runtime/hook_slot.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

namespace {

// Both sizes are zeroed first, so a null handle or a failed query leaves 0 by 0 rather than the
// size of an earlier bitmap.
void ReadBitmapSize(HGDIOBJ handle, LONG* width, LONG* height) {
  *width = 0;
  *height = 0;
  if (!handle) return;
  BITMAP bitmap = {};
  if (GetObjectA(handle, sizeof(bitmap), &bitmap)) {
    *width = bitmap.bmWidth;
    *height = bitmap.bmHeight;
  }
}

HookSlot<RecordHandleHooks> g_recordHandleHooks;

}  // namespace

RecordHandleHooks SetRecordHandleHooks(const RecordHandleHooks& hooks) {
  return g_recordHandleHooks.Install(hooks);
}

BOOL CloseRecordHandle(HANDLE handle) {
  if (!IsValidHandle(handle)) return FALSE;
  // Works on a local copy, so the function and the context it is called with come from the same
  // installed set.
  RecordHandleHooks hooks = g_recordHandleHooks.Get();
  return hooks.closeHandle ? hooks.closeHandle(hooks.context, handle) : CloseKernelHandle(handle);
}

GdiObjectRecord::GdiObjectRecord(HGDIOBJ gdiHandle) : handle(gdiHandle) {
  ReadBitmapSize(handle, &width, &height);
}

void GdiObjectRecord::Delete(GdiObjectRecord* record) {
  if (!record) return;
  // A handle the record does not own is left open; only the record's memory goes.
  if (record->ownsHandle) {
    DestroyGdiHandle(&record->handle);
    record->ownsHandle = 0;
  }
  delete record;
}

void GdiObjectRecord::Attach(HGDIOBJ gdiHandle) {
  // Attaching the handle already held must not destroy it. In that case the processed flag also
  // stays, since the pixels are the same.
  if (ownsHandle && handle && handle != gdiHandle) {
    DestroyGdiHandle(&handle);
    processed = 0;
  }
  handle = gdiHandle;
  ReadBitmapSize(handle, &width, &height);
  ownsHandle = 1;
}

void GdiObjectRecord::CreateShared(LockedSharedPointer<GdiObjectRecord>* holder,
                                   HGDIOBJ gdiHandle) {
  holder->Release();
  holder->Attach(new GdiObjectRecord(gdiHandle));
}

VYNHANDLE::VYNHANDLE() : TaggedRecord(kVYNHANDLETag) {}

VYNHANDLE::~VYNHANDLE() {
  // Handles that were never set need no test here, because CloseRecordHandle ignores 0 and -1.
  CloseRecordHandle(mutex);
  mutex = nullptr;
  CloseRecordHandle(event);
  event = nullptr;
  MemFree(data);
  data = nullptr;
  if (lock) {
    DeleteObjectLock(lock);
    delete lock;
    lock = nullptr;
  }
  name.Free();
  text.Free();
}

LockBlock* VYNHANDLE::EnsureLock(const char* lockName) {
  // The name counts only on the call that makes the block; later calls return the existing one
  // whatever name they pass.
  if (!lock) lock = new LockBlock(lockName);
  return lock;
}

BEGINTHREADEXPARAM::BEGINTHREADEXPARAM() : TaggedRecord(kBEGINTHREADEXPARAMTag) {
  // Manual reset keeps the signal up, so the starter does not miss it when the thread calls Taken
  // before the wait begins.
  ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

BEGINTHREADEXPARAM::~BEGINTHREADEXPARAM() {
  CloseRecordHandle(ready);
  ready = nullptr;
  MarkDying();
}

void BEGINTHREADEXPARAM::Taken() const {
  // From this signal on the starter may free the record, so the thread must not touch it
  // afterwards.
  if (ready) SetEvent(ready);
}

void BEGINTHREADEXPARAM::WaitUntilTaken() const {
  // There is no timeout: a thread routine that returns without calling Taken would leave the
  // starter blocked here.
  if (ready) WaitForSingleObject(ready, INFINITE);
}

VYNTHUNKDATA::VYNTHUNKDATA() : TaggedRecord(kVYNTHUNKDATATag) {}

VYNTHUNKDATA* VYNTHUNKDATA::CreateWithEvent(const char* eventName, BOOL manualReset) {
  auto* record = new VYNTHUNKDATA();
  record->event = CreateEventA(nullptr, manualReset, FALSE, eventName);
  if (!record->event) {
    // A plain delete is enough, as the record holds neither an event nor a process handle yet.
    delete record;
    return nullptr;
  }
  return record;
}

void VYNTHUNKDATA::Delete(VYNTHUNKDATA* record) {
  if (!record) return;
  CloseRecordHandle(record->event);
  record->event = nullptr;
  CloseRecordHandle(record->process);
  record->process = nullptr;
  record->MarkDying();
  delete record;
}

BOOL HTTPRequestEventGuard::Leave() {
  if (!event) return 0;
  const BOOL result = signal ? SetEvent(event) : ResetEvent(event);
  // Clearing the handle makes the destructor's own Leave do nothing after an early call.
  event = nullptr;
  return result;
}
