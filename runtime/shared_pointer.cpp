// The object-handle table and the shared-pointer makers.
#include "runtime/shared_pointer.h"

#include <oleauto.h>

#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

namespace {

// Guarded by the table lock.
DWORD g_handleCounter = 0;

// The number itself serves as the key, dressed as a pointer; it is compared and never
// dereferenced.
inline const void* HandleKey(DWORD handle) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(handle));
}

// Made before the program's entry runs; deliberately never destroyed, since
// holders in other static objects may still release while the process exits.
[[maybe_unused]] const bool g_handleTableMade = (ObjectHandleTable::List() != nullptr);

}  // namespace

KeyedList* ObjectHandleTable::List() {
  // Made by whichever call comes first, including one from a static initialiser elsewhere.
  static KeyedListHolder* table = new KeyedListHolder();
  return table->List();
}

void ObjectHandleTable::Shutdown() {
  KeyedList* list = List();
  SectionLock lock(list->Section());
  list->Clear(false);
}

DWORD ObjectHandleTable::Assign(SharedControlBlock* block) {
  KeyedList* list = List();
  SectionLock lock(list->Section());
  // Tested under the table lock, so two threads asking at once get the same number. Later calls
  // return the number already stored in the block.
  if (block->handle == 0) {
    // Numbers are never reused while a handle is in the table, even after
    // the counter wraps.
    do {
      ++g_handleCounter;
      // 0 means no handle, so a counter at 0xFFFFFFFF goes on to 1.
      if (g_handleCounter == 0) g_handleCounter = 1;
    } while (list->FindKey(HandleKey(g_handleCounter), 0, 1) >= 0);
    block->handle = g_handleCounter;
    list->Set(HandleKey(block->handle), 0, block, nullptr, 1, LLF_POINTER_KEY | LLF_TEXT_KEY);
  }
  return block->handle;
}

SharedControlBlock* ObjectHandleTable::Find(DWORD handle, const void* type) {
  if (!handle) return nullptr;
  KeyedList* list = List();
  SectionLock lock(list->Section());
  LONG position = list->FindKey(HandleKey(handle), 0, 1);
  if (position < 0) return nullptr;
  SharedControlBlock* block = static_cast<SharedControlBlock*>(list->GetItemDataAt(position));
  // Types are compared by address: a handle of another object type gives null, like an unknown
  // one.
  if (!block || block->type != type) return nullptr;
  return block;
}

void SharedPointerTraits<HeapBlock>::Destroy(HeapBlock* object) { MemFree(object); }

void SharedPointerTraits<HGDIOBJ>::Destroy(HGDIOBJ* object) {
  if (!object) return;
  // Runs before the slot is freed, because the handle is read from the slot.
  DestroyGdiHandle(object);
  MemFree(object);
}

namespace {
// Releases what the VARIANT holds, such as a string or a reference, but not the block's own
// memory.
void ClearSharedVariant(HeapBlock* block) { VariantClear(reinterpret_cast<VARIANT*>(block)); }
}  // namespace

void CreateSharedVariant(LockedSharedPointer<HeapBlock>* holder) {
  VARIANT* value = static_cast<VARIANT*>(MemAlloc(sizeof(VARIANT)));
  VariantInit(value);
  holder->Release();
  holder->Attach(reinterpret_cast<HeapBlock*>(value));
  holder->SetDeleter(ClearSharedVariant);
}

void CreateSharedGdiHandle(LockedSharedPointer<HGDIOBJ>* holder, HGDIOBJ handle) {
  HGDIOBJ* slot = static_cast<HGDIOBJ*>(MemAlloc(sizeof(HGDIOBJ)));
  *slot = handle;
  holder->Release();
  holder->Attach(slot);
}

BOOL DestroyGdiHandle(HGDIOBJ* slot) {
  if (!slot) return FALSE;
  HGDIOBJ handle = *slot;
  *slot = nullptr;
  // The slot has been emptied by now, so a second call with it ends here with FALSE.
  if (!handle) return FALSE;
  // An icon needs DestroyIcon, as DeleteObject does not handle icons. The temporary is destroyed
  // at the end of the condition, before the icon itself.
  if (ScopedIconInfo(static_cast<HICON>(handle)).valid) return DestroyIcon(static_cast<HICON>(handle));
  return DeleteGdiObject(handle);
}
