// Lock-guarded shared pointers and the process-wide object-handle table.
//
// LockedSharedPointer<T> is a holder with its own critical section; every
// holder of one object points at the same SharedControlBlock, whose count
// changes only with interlocked operations. The decision that a release is
// the last one is taken under the table lock (the ObjectHandleTable's list
// section); the last release removes the object's handle from the table,
// frees the control block and destroys the object (SharedPointerTraits<T>)
// under the releasing holder's own lock.
//
// An object can be given a number (GetHandle) through which script, window
// messages and call records refer to it without a pointer. FromHandle gives a
// new heap holder that shares the object, or an empty one when the handle is
// 0, unknown, retired or belongs to an object of another type: never a
// dangling pointer.
//
// A LockedSharedPointerBox<T> carries a share to another thread, a window
// property or a list item. An owned box is deleted by the first holder that
// takes the object from it; an unowned box by its keeper.
//
// Lock order: a holder's own lock before the table lock. A holder is used by
// one thread at a time (every operation takes its lock).
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"

struct SharedControlBlock {
  volatile LONG count;  // holders sharing the object (interlocked)
  void* object;
  DWORD handle;         // 0 until GetHandle numbers the object
  const void* type;     // identifies T: a handle is only looked up as its own type
};

// How the last release destroys an object of type T. The default runs T's
// destructor and frees the block (operator delete). Types destroyed another
// way specialise this in their own header (the header must be included
// wherever LockedSharedPointer<T> is used).
template <typename T>
struct SharedPointerTraits {
  static void Destroy(T* object) { delete object; }
};

// An untyped heap block (MemAlloc) shared through a holder; the last release
// runs the holder's deleter, then frees the block.
struct HeapBlock;
template <>
struct SharedPointerTraits<HeapBlock> {
  static void Destroy(HeapBlock* object);
};

// A one-word heap block holding a GDI handle: the last release destroys the
// handle (DestroyGdiHandle) and frees the block.
template <>
struct SharedPointerTraits<HGDIOBJ> {
  static void Destroy(HGDIOBJ* object);
};

// The process-wide table of object handles: a sorted keyed list of pointer
// keys (the handle) whose data word is the control block. Its list section
// is the table lock.
class ObjectHandleTable {
 public:
  static KeyedList* List();
  static CRITICAL_SECTION* Lock() { return List()->Section(); }
  // Number of objects that currently have a handle.
  static LONG Count() { return List()->Count(); }
  // Removes every entry (process exit): later lookups find nothing. Objects
  // still shared stay alive with their holders.
  static void Shutdown();

  // Numbers a control block (under the table lock); returns its handle.
  static DWORD Assign(SharedControlBlock* block);
  // The control block of a handle whose type matches, or null. Called
  // under the table lock.
  static SharedControlBlock* Find(DWORD handle, const void* type);
};

template <typename T>
class LockedSharedPointerBox;

// A distinct address per pointee type.
template <typename T>
const void* SharedTypeKey() {
  static const char key = 0;
  return &key;
}

template <typename T>
class LockedSharedPointer {
 public:
  using Deleter = void (*)(T* object);

  // An empty holder with its own lock.
  LockedSharedPointer() { InitializeCriticalSection(&lock_); }
  // Construction and Attach in one (InitAttach).
  explicit LockedSharedPointer(T* object) : LockedSharedPointer() { Attach(object); }
  // Construction and AttachControlBlock in one (InitWithControlBlock).
  LockedSharedPointer(T* object, SharedControlBlock* block) : LockedSharedPointer() {
    AttachControlBlock(object, block);
  }
  // Copy construction (InitCopy): shares the source's object.
  LockedSharedPointer(const LockedSharedPointer& source) : LockedSharedPointer() {
    SectionLock sourceLock(&source.lock_);
    Release();
    ShareFrom(source);
  }
  // InitFromBox: construction followed by AssignFromBox.
  explicit LockedSharedPointer(LockedSharedPointerBox<T>* box) : LockedSharedPointer() {
    AssignFromBox(box);
  }
  ~LockedSharedPointer() {
    Release();
    DeleteCriticalSection(&lock_);
  }
  LockedSharedPointer& operator=(const LockedSharedPointer& source) {
    Assign(source);
    return *this;
  }

  // Takes a new object (count 1, no handle). Meant for an empty holder; a
  // share the holder still has is released first.
  void Attach(T* object) {
    SectionLock lock(&lock_);
    if (block_) Release();
    deleter_ = nullptr;
    source_ = nullptr;
    object_ = object;
    block_ = NewControlBlock(object);
  }
  // Shares an existing control block (count + 1), or makes a new one.
  void AttachControlBlock(T* object, SharedControlBlock* block) {
    SectionLock lock(&lock_);
    if (block_) Release();
    deleter_ = nullptr;
    source_ = nullptr;
    object_ = object;
    if (block) {
      InterlockedIncrement(&block->count);
      block_ = block;
    } else {
      block_ = NewControlBlock(object);
    }
  }

  // Shares the source's object (releasing the own share first). Assigning
  // a holder to itself does nothing.
  void Assign(const LockedSharedPointer& source) {
    SectionLock sourceLock(&source.lock_);
    if (&source == this) return;
    Release();
    ShareFrom(source);
  }

  // Gives up the share; the last one destroys the object. Afterwards the
  // holder is empty.
  void Release() {
    SectionLock lock(&lock_);
    if (block_) {
      SharedControlBlock* block = block_;
      bool last = false;
      {
        SectionLock tableLock(ObjectHandleTable::Lock());
        if (InterlockedDecrement(&block->count) == 0) {
          last = true;
          if (block->handle) {
            ObjectHandleTable::List()->RemoveKey(
                reinterpret_cast<const void*>(static_cast<uintptr_t>(block->handle)));
          }
        }
      }
      if (last) {
        delete block;
        if (!noDelete_ && object_) {
          if (deleter_) deleter_(object_);
          SharedPointerTraits<T>::Destroy(object_);
        }
      }
    }
    deleter_ = nullptr;
    reserved_ = 0;
    source_ = nullptr;
    lastBox_ = nullptr;
    block_ = nullptr;
    object_ = nullptr;
    noDelete_ = 0;
  }

  // True when the holder shares an object.
  bool IsSet() const {
    SectionLock lock(&lock_);
    return object_ != nullptr;
  }
  explicit operator bool() const { return IsSet(); }
  // The object; valid while this holder keeps its share.
  T* Get() const {
    SectionLock lock(&lock_);
    return object_;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }

  // Sets the function run on the object just before the last release
  // destroys it (every holder copied from this one carries it too).
  void SetDeleter(Deleter deleter) {
    SectionLock lock(&lock_);
    deleter_ = deleter;
  }
  // The count of the shared object (0 for an empty holder); for tests and
  // logs only.
  LONG ShareCount() const {
    SectionLock lock(&lock_);
    return block_ ? block_->count : 0;
  }

  // The object's handle, numbering it on first use. 0 for an empty holder.
  DWORD GetHandle() {
    SectionLock lock(&lock_);
    if (!block_) return 0;
    return ObjectHandleTable::Assign(block_);
  }

  // A new heap holder sharing the object with that handle, or an empty heap
  // holder when there is none. Take it over with AssignFromHeapHolder (or
  // free it with Delete).
  static LockedSharedPointer* FromHandle(DWORD handle) { return FromHandleChecked(handle, nullptr); }
  // The same; *found is 1 when the handle was 0 or was found, 0 when a
  // nonzero handle was not found.
  static LockedSharedPointer* FromHandleChecked(DWORD handle, int* found) {
    LockedSharedPointer* holder = new LockedSharedPointer();
    {
      SectionLock tableLock(ObjectHandleTable::Lock());
      SharedControlBlock* block =
          handle ? ObjectHandleTable::Find(handle, SharedTypeKey<T>()) : nullptr;
      if (block) {
        // The count is at least 1 here: the last release removes the handle
        // under this same lock.
        holder->AttachControlBlock(static_cast<T*>(block->object), block);
      }
      if (found) *found = (handle == 0 || block) ? 1 : 0;
    }
    holder->heapMade_ = 1;
    return holder;
  }
  // Shares the heap holder's object; a heap-made holder is then destroyed.
  void AssignFromHeapHolder(LockedSharedPointer* heapHolder) {
    if (!heapHolder) return;
    Assign(*heapHolder);
    if (heapHolder->heapMade_) Delete(heapHolder);
  }
  // This holder from a handle (empty when the handle is not found).
  bool TakeHandle(DWORD handle) {
    int found = 0;
    AssignFromHeapHolder(FromHandleChecked(handle, &found));
    return IsSet();
  }

  // A new box whose heap holder shares this holder's object.
  LockedSharedPointerBox<T>* NewBox(bool owned);
  // Shares the object carried by a box; an owned box is deleted at once, an
  // unowned one is remembered until DeleteSourceBox. Without a box, the
  // holder is released when it took its share from another holder.
  void AssignFromBox(LockedSharedPointerBox<T>* box);
  // The same under the holder's own lock.
  void AssignFromBoxLocked(LockedSharedPointerBox<T>* box) {
    SectionLock lock(&lock_);
    AssignFromBox(box);
  }
  // Under the own lock, AssignFromBox with no box.
  void Reset() { AssignFromBoxLocked(nullptr); }
  // Deletes the remembered last box (and its heap holder), if any.
  void DeleteSourceBox();

  // Destroys and frees a heap holder.
  static void Delete(LockedSharedPointer* heapHolder) { delete heapHolder; }
  bool IsHeapMade() const { return heapMade_ != 0; }
  const LockedSharedPointer* Source() const { return source_; }
  LockedSharedPointerBox<T>* LastBox() const { return lastBox_; }
  DWORD HandleIfAny() const {
    SectionLock lock(&lock_);
    return block_ ? block_->handle : 0;
  }
  CRITICAL_SECTION* Section() const { return &lock_; }

 private:
  static SharedControlBlock* NewControlBlock(T* object) {
    SharedControlBlock* block = new SharedControlBlock();
    block->count = 1;
    block->object = object;
    block->handle = 0;
    block->type = SharedTypeKey<T>();
    return block;
  }
  // Step 3 of copy construction; the caller holds the source's lock and
  // this holder is empty.
  void ShareFrom(const LockedSharedPointer& source) {
    if (!source.block_) return;
    SectionLock lock(&lock_);
    deleter_ = source.deleter_;
    source_ = &source;
    object_ = source.object_;
    block_ = source.block_;
    InterlockedIncrement(&block_->count);
  }

  Deleter deleter_ = nullptr;
  uintptr_t reserved_ = 0;
  mutable CRITICAL_SECTION lock_;
  const LockedSharedPointer* source_ = nullptr;
  LockedSharedPointerBox<T>* lastBox_ = nullptr;
  SharedControlBlock* block_ = nullptr;
  T* object_ = nullptr;
  LONG heapMade_ = 0;
  LONG noDelete_ = 0;
};

template <typename T>
class LockedSharedPointerBox {
 public:
  LockedSharedPointer<T>* holder = nullptr;  // heap holder sharing the object
  LONG owned = 0;  // 1: the receiver deletes the box when it takes the object

  // Destroys the heap holder (releasing its share) and frees the box.
  static void Delete(LockedSharedPointerBox* box) {
    if (!box) return;
    LockedSharedPointer<T>::Delete(box->holder);
    box->holder = nullptr;
    delete box;
  }
};

template <typename T>
LockedSharedPointerBox<T>* LockedSharedPointer<T>::NewBox(bool owned) {
  LockedSharedPointerBox<T>* box = new LockedSharedPointerBox<T>();
  box->holder = new LockedSharedPointer<T>(*this);
  box->owned = owned ? 1 : 0;
  return box;
}

template <typename T>
void LockedSharedPointer<T>::AssignFromBox(LockedSharedPointerBox<T>* box) {
  if (box) {
    if (box->holder) {
      SectionLock boxLock(&box->holder->lock_);
      Release();
      ShareFrom(*box->holder);
    } else {
      Release();
    }
    if (box->owned) {
      LockedSharedPointerBox<T>::Delete(box);
      box = nullptr;
    }
  } else {
    SectionLock lock(&lock_);
    if (source_) Release();
  }
  SectionLock lock(&lock_);
  lastBox_ = box;
}

template <typename T>
void LockedSharedPointer<T>::DeleteSourceBox() {
  SectionLock lock(&lock_);
  if (lastBox_) {
    LockedSharedPointerBox<T>* box = lastBox_;
    lastBox_ = nullptr;
    // The box's heap holder is not this holder, so this holder's share is
    // untouched.
    LockedSharedPointerBox<T>::Delete(box);
  }
}

// Makes a heap VARIANT (VariantInit) shared by holder, whose deleter clears
// the VARIANT on the last release.
void CreateSharedVariant(LockedSharedPointer<HeapBlock>* holder);
inline VARIANT* SharedVariant(const LockedSharedPointer<HeapBlock>& holder) {
  return reinterpret_cast<VARIANT*>(holder.Get());
}
// Makes a one-word heap block holding the GDI handle, attached to holder.
void CreateSharedGdiHandle(LockedSharedPointer<HGDIOBJ>* holder, HGDIOBJ handle);

// Reads the handle in the slot and sets the slot to 0; destroys it as an
// icon (its two bitmaps deleted) when GetIconInfo takes it, else with
// DeleteObject. Returns the system call's result; 0 for a null handle.
BOOL DestroyGdiHandle(HGDIOBJ* slot);
