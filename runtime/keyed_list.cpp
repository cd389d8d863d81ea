// KeyedList, LLITEM nodes and the list utilities kept with them.
#include "runtime/keyed_list.h"

#include <algorithm>
#include <cstring>

#include "runtime/hook_slot.h"
#include "runtime/locks.h"

// ---------------------------------------------------------------------------
// LLITEM

LLITEM::LLITEM()
    : TaggedRecord(kLLITEMTag),
      user1(0),
      id(0),
      next(nullptr),
      releaseCallback(nullptr),
      releaseContext(nullptr),
      user2(0),
      user3(0),
      position(0),
      key(nullptr),
      keyLength(0),
      tickStamp(0),
      flags(0),
      data(nullptr),
      object(nullptr),
      value(0.0),
      user4(0),
      user5(0),
      user6(0),
      slots{} {}

// Clears only the variant slots. Key, data and object are not freed here, so ReleaseItem has to
// run before a node that owns any of them is deleted.
LLITEM::~LLITEM() { ClearSlots(); }

LLITEM* LLITEM::Create() { return new LLITEM(); }

void LLITEM::Delete(LLITEM* node) { delete node; }

// The order of the tests matters: the tag is read only after the block has passed the null and
// memory checks.
bool LLITEM::IsValid(const void* pointer) {
  return pointer && IsWritableBlock(pointer, sizeof(LLITEM)) &&
         CheckRecordTag(kLLITEMTag, pointer);
}

// Takes over the old node's place in the chain, its id, its release callback and the user fields.
// Key, data, object, flags, stamp and slots stay as they are in this node, so the caller fills
// those separately.
void LLITEM::CopyLinks(const LLITEM* from) {
  user1 = from->user1;
  id = from->id;
  next = from->next;
  releaseCallback = from->releaseCallback;
  releaseContext = from->releaseContext;
  user2 = from->user2;
  user3 = from->user3;
  user4 = from->user4;
  user5 = from->user5;
  user6 = from->user6;
}

// Setting the count to zero makes a repeated call harmless, which matters because ReleaseItem, the
// removal code and the destructor each call this for the same node.
void LLITEM::ClearSlots() {
  LONG used = slots.count;
  // Bounds the loop whatever the count says: a count of 20 clears 16 entries, and a negative one
  // clears none.
  if (used > 16) used = 16;
  for (LONG i = 0; i < used; ++i) VariantClear(&slots.values[i]);
  slots.count = 0;
}

// ---------------------------------------------------------------------------
// Key comparison

namespace {

// Folds only A to Z, independent of the locale; bytes from 128 up compare unchanged.
inline unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Compares n bytes of a (the searched key) with b. storedLimit is the
// number of bytes that may be read from b (a copied key block holds its
// length + 3 zero bytes); bytes past it read as zero. Stops at the first
// difference.
int CompareBytes(LONG n, const unsigned char* a, const unsigned char* b, size_t storedLimit,
                 int caseFlag) {
  // The length is that of the searched key. Text keys include their terminator, so "ab" against a
  // stored "abc" still differs: at index 2 the result is 0 - 99 = -99, and a prefix is not taken
  // for a match.
  for (LONG i = 0; i < n; ++i) {
    unsigned char ca = a[i];
    unsigned char cb = static_cast<size_t>(i) < storedLimit ? b[i] : 0;
    if (!caseFlag) {
      ca = FoldAscii(ca);
      cb = FoldAscii(cb);
    }
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
  }
  return 0;
}

// A null key, or one whose first byte is zero, counts as empty. Two empty keys are equal and an
// empty key sorts before any other; only the sign of the result carries the order.
int CompareKeysBounded(LONG n, const void* a, const void* b, size_t storedLimit, int caseFlag) {
  const unsigned char* ka = static_cast<const unsigned char*>(a);
  const unsigned char* kb = static_cast<const unsigned char*>(b);
  bool emptyA = !ka || ka[0] == 0;
  bool emptyB = !kb || storedLimit == 0 || kb[0] == 0;
  if (emptyA && emptyB) return 0;
  if (emptyA) return -static_cast<int>(kb[0]);
  if (emptyB) return static_cast<int>(ka[0]);
  return CompareBytes(n, ka, kb, storedLimit, caseFlag);
}

// Compares as integers, because the language leaves the order of unrelated pointers with <
// unspecified.
inline int ComparePointers(const void* a, const void* b) {
  uintptr_t ua = reinterpret_cast<uintptr_t>(a);
  uintptr_t ub = reinterpret_cast<uintptr_t>(b);
  return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

// A null key with a positive length gives a block without copied bytes, which later compares as an
// empty key.
void* CopyKey(const void* key, LONG length) {
  void* copy = MemAlloc(static_cast<size_t>(length) + 1);  // length + 3 zero bytes
  if (key) memcpy(copy, key, static_cast<size_t>(length));
  return copy;
}

}  // namespace

// Passes the largest size_t as the limit, so b is read for up to n bytes and must really be that
// long.
int KeyedList::CompareKeys(LONG n, const void* a, const void* b, int caseFlag) {
  return CompareKeysBounded(n, a, b, static_cast<size_t>(-1), caseFlag);
}

// Length 0 marks a key that is its address rather than its bytes. If either side is such a key,
// the addresses are compared and the contents are not read.
int KeyedList::CompareWithNode(const void* key, LONG length, const LLITEM* node, int caseFlag) {
  if (node->keyLength == 0 || length == 0) return ComparePointers(key, node->key);
  return CompareKeysBounded(length, key, node->key, static_cast<size_t>(node->keyLength) + 3,
                            caseFlag);
}

// ---------------------------------------------------------------------------
// Construction

KeyedList::KeyedList() {
  // The section must exist before Reset, which already locks it.
  section_ = new CRITICAL_SECTION;
  InitializeCriticalSection(section_);
  Reset();
}

// Clear still takes the lock, so the section can go only after it returns. No other thread may use
// the list by then.
KeyedList::~KeyedList() {
  Clear(true);
  DeleteCriticalSection(section_);
  delete section_;
  section_ = nullptr;
}

KeyedList* KeyedList::Create() { return new KeyedList(); }

void KeyedList::Delete(KeyedList* list) { delete list; }

// Starts an empty list without freeing nodes, so it may run only on a new list or after Clear has
// deleted them. It also drops the sorted flag and the guards, and ids start again from 1.
void KeyedList::Reset() {
  SectionLock lock(section_);
  flags_ = 0;
  head_ = tail_ = nullptr;
  count_ = 0;
  byteTotal_ = 0;
  lastId_ = 0;
  insertGuard_ = readGuard_ = replaceGuard_ = 0;
  MemFree(index_);  // null after Clear
  index_ = MemAllocArray<LLITEM*>(kListIndexStep);
  capacity_ = kListIndexStep;
}

// Deletes the nodes along the chain, reading next before each node goes. When destroying, the
// index stays null; otherwise Reset allocates a new one, for which the lock is entered a second
// time, as a critical section allows its owner.
void KeyedList::Clear(bool destroying) {
  SectionLock lock(section_);
  LLITEM* node = head_;
  while (node) {
    LLITEM* next = node->next;
    ReleaseItem(node, true);
    node->ClearSlots();
    LLITEM::Delete(node);
    node = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
  byteTotal_ = 0;
  MemFree(index_);
  index_ = nullptr;
  capacity_ = 0;
  if (!destroying) Reset();
}

// A nonzero guard makes the matching call answer null: Insert, GetAt or ReplaceAt. Removal and
// Clear do not ask the guards.
void KeyedList::SetGuards(LONG insertGuard, LONG readGuard, LONG replaceGuard) {
  SectionLock lock(section_);
  insertGuard_ = insertGuard;
  readGuard_ = readGuard;
  replaceGuard_ = replaceGuard;
}

// ---------------------------------------------------------------------------
// Index and node contents

void KeyedList::UpdateIndex(IndexOp op, LONG position, LLITEM* node) {
  // The count changes first and the moves below use the new value. Inserting at 1 into three
  // entries makes the count 4 and moves 4 - 1 - 1 = 2 pointers up; removing at 1 from four makes
  // it 3, moves 3 - 1 = 2 down and nulls entry 3.
  SectionLock lock(section_);
  if (op == kIndexInsert || op == kIndexRemove) {
    count_ += (op == kIndexInsert) ? 1 : -1;
    // Keeps the capacity above the count, so at least one spare entry remains after each insertion
    // or removal.
    if (capacity_ <= count_ || !index_) {
      LONG capacity = capacity_;
      while (capacity <= count_) capacity += kListIndexStep;
      index_ = static_cast<LLITEM**>(
          MemReAlloc(static_cast<size_t>(capacity) * sizeof(LLITEM*), index_));
      capacity_ = capacity;
    }
  }
  switch (op) {
    case kIndexSet:
      index_[position] = node;
      break;
    case kIndexInsert:
      memmove(index_ + position + 1, index_ + position,
              static_cast<size_t>(count_ - 1 - position) * sizeof(LLITEM*));
      index_[position] = node;
      break;
    case kIndexRemove:
      memmove(index_ + position, index_ + position + 1,
              static_cast<size_t>(count_ - position) * sizeof(LLITEM*));
      index_[count_] = nullptr;
      break;
  }
}

// Overwrites the contents without releasing anything, so a node handed in must not own a key, data
// or object. A positive length copies the key and adds to byteTotal_; otherwise only the pointer
// is kept, and whatever it points to must outlive its use by the list.
void KeyedList::FillNode(LLITEM* node, const void* key, LONG length, void* data, void* object,
                         DWORD flags) {
  if (length > 0) {
    node->key = CopyKey(key, length);
    byteTotal_ += length;
    node->keyLength = length;
  } else {
    node->key = key;
    node->keyLength = 0;
  }
  node->tickStamp = GetTickCount();
  node->data = data;
  node->object = object;
  node->flags = flags;
}

// Empties a node but neither unlinks nor deletes it, so SwapAt can fill the same node again. The
// key goes last, which lets a release callback still read it.
void KeyedList::ReleaseItem(LLITEM* node, bool withSlots) {
  if (!node) return;
  SectionLock lock(section_);
  // A callback replaces the flag-driven freeing entirely: it has to deal with both data and
  // object, and the pointers are not nulled for it.
  if (node->releaseCallback) {
    node->releaseCallback(node, node->releaseContext);
  } else {
    // Without a heap or BSTR flag the pointer is merely forgotten and the memory remains its
    // owner's.
    if (node->data) {
      if (node->flags & LLF_DATA_HEAP) {
        MemFree(node->data);
      } else if (node->flags & LLF_DATA_BSTR) {
        SysFreeString(static_cast<BSTR>(node->data));
      }
    }
    if (node->object) {
      if (node->flags & LLF_OBJECT_HEAP) {
        MemFree(node->object);
      } else if (node->flags & LLF_OBJECT_BSTR) {
        SysFreeString(static_cast<BSTR>(node->object));
      }
    }
    node->data = nullptr;
    node->object = nullptr;
  }
  if (withSlots) node->ClearSlots();
  // A positive length means the key is the list's own copy; a pointer key is never freed and was
  // never counted in byteTotal_.
  if (node->keyLength > 0) {
    MemFree(const_cast<void*>(node->key));
    byteTotal_ -= node->keyLength;
  }
  node->key = nullptr;
  node->keyLength = 0;
}

// ---------------------------------------------------------------------------
// Insertion and replacement

LLITEM* KeyedList::Insert(const void* key, LONG length, LONG position, void* data, void* object,
                          DWORD flags, LLITEM* node) {
  SectionLock lock(section_);
  if (insertGuard_) return nullptr;
  if (position <= 0) {
    position = 0;
  } else if (position > count_ - 1) {
    position = count_;
  }
  if (!node) node = LLITEM::Create();
  node->position = position;
  FillNode(node, key, length < 0 ? 0 : length, data, object, flags);
  // Ids only grow until the next Reset, which is what lets SortByInsertion restore the order of
  // arrival.
  node->id = ++lastId_;

  // Linking comes before UpdateIndex because these tests need the old count and the old neighbour
  // at position - 1. The first two branches also set the other end when the list was empty.
  if (position == 0) {
    node->next = head_;
    head_ = node;
    if (!tail_) tail_ = node;
  } else if (position == count_) {
    node->next = nullptr;
    if (tail_) tail_->next = node;
    tail_ = node;
    if (!head_) head_ = node;
  } else {
    LLITEM* previous = index_[position - 1];
    node->next = previous->next;
    previous->next = node;
  }
  UpdateIndex(kIndexInsert, position, node);
  // Later insertions shift sorted items, so no position is recorded for them.
  if (flags_ & KLF_SORTED) node->position = -1;
  return node;
}

LLITEM* KeyedList::InsertString(const char* text, DWORD flags, LONG position, void* data,
                                void* object) {
  if (flags & LLF_POINTER_KEY) {
    return Insert(text, 0, position, data, object, flags | LLF_TEXT_KEY);
  }
  if (!text || !*text) return nullptr;
  // The terminator is part of the key: "abc" is stored as 4 bytes. Lookups must use the same
  // length rule.
  return Insert(text, static_cast<LONG>(strlen(text) + 1), position, data, object,
                flags | LLF_TEXT_KEY);
}

LLITEM* KeyedList::InsertWideString(const wchar_t* text, DWORD flags, LONG position, void* data,
                                    void* object, LLITEM* node) {
  if (flags & LLF_POINTER_KEY) {
    return Insert(text, 0, position, data, object, flags | LLF_TEXT_KEY, node);
  }
  if (!text || !*text) return nullptr;
  // Lengths are in bytes, with two per character and two for the terminator: "abc" takes 8.
  return Insert(text, static_cast<LONG>(2 * wcslen(text) + 2), position, data, object,
                flags | LLF_TEXT_KEY, node);
}

// The key is kept as an address and no ownership flag is set, so the object is not freed with the
// node unless a release callback does it.
LLITEM* KeyedList::InsertObject(void* object, const void* key, LONG position, void* data) {
  return Insert(key, 0, position, data, object, LLF_POINTER_KEY);
}

// Adds or replaces by key in a list kept in key order. All calls on one list need the same kind of
// key and the same caseFlag: "B" sorts before "_" (66 < 95) when case counts, but after it (98 >
// 95) when folded.
LLITEM* KeyedList::Set(const void* key, LONG length, void* data, void* object, int caseFlag,
                       DWORD flags, LLITEM* node) {
  SectionLock lock(section_);
  flags_ |= KLF_SORTED;
  LONG effectiveLength = (flags & LLF_POINTER_KEY) ? 0 : length;
  LONG probe = 0x7FFFFFFF;
  LONG found = FindKey(key, effectiveLength, caseFlag, &probe);
  if (found >= 0) {
    return ReplaceAt(key, effectiveLength, found, data, object, flags, node);
  }
  // The probe is the last entry the search looked at, so the new key belongs directly before or
  // after it. With addresses 10, 20, 30, a search for 25 ends at probe 2 and inserts there; 35
  // also ends at probe 2 but is greater, giving position 3. On an empty list the probe stays at
  // 0x7FFFFFFF and Insert clamps it.
  LONG position = probe;
  if (probe >= 0 && probe < count_) {
    const LLITEM* there = index_[probe];
    bool greater;
    if (flags & LLF_POINTER_KEY) {
      greater = ComparePointers(key, there->key) > 0;
    } else {
      greater = CompareWithNode(key, effectiveLength, there, caseFlag) > 0;
    }
    if (greater) position = probe + 1;
  }
  return Insert(key, effectiveLength, position, data, object, flags, node);
}

LLITEM* KeyedList::SetString(const char* text, DWORD flags, void* data, void* object,
                             int caseFlag) {
  // In pointer mode the text itself is not copied or compared, so equal strings at different
  // addresses are different keys.
  if (flags & LLF_POINTER_KEY) {
    return Set(text, 0, data, object, caseFlag, flags | LLF_TEXT_KEY);
  }
  if (!text || !*text) return nullptr;
  return Set(text, static_cast<LONG>(strlen(text) + 1), data, object, caseFlag,
             flags | LLF_TEXT_KEY);
}

LLITEM* KeyedList::SetWideString(const wchar_t* text, DWORD flags, void* data, void* object,
                                 int caseFlag) {
  if (flags & LLF_POINTER_KEY) {
    return Set(text, 0, data, object, caseFlag, flags | LLF_TEXT_KEY);
  }
  if (!text || !*text) return nullptr;
  return Set(text, static_cast<LONG>(2 * wcslen(text) + 2), data, object, caseFlag,
             flags | LLF_TEXT_KEY);
}

// Replaces the contents while the item keeps its id and place in the chain. Null means the guard
// or the range check refused, and nothing was changed.
LLITEM* KeyedList::ReplaceAt(const void* key, LONG length, LONG position, void* data,
                             void* object, DWORD flags, LLITEM* node) {
  SectionLock lock(section_);
  if (replaceGuard_ || position < 0 || position >= count_) return nullptr;
  // The new key is copied before the old contents are released, so a key
  // that points into the old node stays readable.
  void* copy = length > 0 ? CopyKey(key, length) : nullptr;
  // Releases the old data and object before the new ones are stored, so those must not be blocks
  // that the old node owns and frees.
  LLITEM* target = SwapAt(position, node);
  if (length > 0) {
    target->key = copy;
    target->keyLength = length;
    byteTotal_ += length;
  } else {
    target->key = key;
    target->keyLength = 0;
  }
  target->tickStamp = GetTickCount();
  target->data = data;
  target->object = object;
  target->flags = flags;
  target->position = (flags_ & KLF_SORTED) ? -1 : position;
  return target;
}

// Data and object become null and the flags zero, so Join treats the new key as raw bytes, not as
// text. An empty list gives null.
LLITEM* KeyedList::ReplaceFirstKey(const void* key, LONG length) {
  return ReplaceAt(key, length, 0, nullptr, nullptr, 0, nullptr);
}

// Leaves an emptied node at the position, or newNode in its place. The key, data and flags are the
// caller's to fill, as ReplaceAt does.
LLITEM* KeyedList::SwapAt(LONG position, LLITEM* newNode) {
  SectionLock lock(section_);
  if (position < 0 || position >= count_) return nullptr;
  LLITEM* old = index_[position];
  if (!newNode) {
    ReleaseItem(old, true);
    return old;
  }
  // Passing the node already there must stop here, or the steps below would delete the node they
  // have just put in place.
  if (newNode == old) {
    ReleaseItem(old, true);
    return old;
  }
  // Has to precede the release and deletion of old, because next, the id and the callback are
  // taken from it.
  newNode->CopyLinks(old);
  if (position == 0) {
    head_ = newNode;
  } else {
    index_[position - 1]->next = newNode;
  }
  if (tail_ == old) tail_ = newNode;
  ReleaseItem(old, true);
  UpdateIndex(kIndexSet, position, newNode);
  LLITEM::Delete(old);
  return newNode;
}

// ---------------------------------------------------------------------------
// Lookup

LONG KeyedList::Find(const void* key, LONG length, int caseFlag) {
  SectionLock lock(section_);
  LONG position = 0;
  for (LLITEM* node = head_; node; node = node->next, ++position) {
    if (length == 0) {
      if (node->key == key) return position;
    } else if (CompareWithNode(key, length, node, caseFlag) == 0) {
      return position;
    }
  }
  return -1;
}

// Binary search, valid only while the index is in the order that CompareWithNode gives for this
// caseFlag. Among equal keys it may answer any of them. On a miss, outPosition holds the last
// entry probed, or 0x7FFFFFFF for an empty list.
LONG KeyedList::FindKey(const void* key, LONG length, int caseFlag, LONG* outPosition) {
  SectionLock lock(section_);
  if (outPosition) *outPosition = 0x7FFFFFFF;
  LONG low = 0;
  LONG high = count_ - 1;
  while (low <= high) {
    LONG middle = low + (high - low) / 2;
    if (outPosition) *outPosition = middle;
    int c = CompareWithNode(key, length, index_[middle], caseFlag);
    if (c == 0) return middle;
    if (c < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

LONG KeyedList::FindString(const char* text, int caseFlag, DWORD mode) {
  if (mode & LLF_POINTER_KEY) return FindKey(text, 0, caseFlag);
  if (!text || !*text) return -1;
  return FindKey(text, static_cast<LONG>(strlen(text) + 1), caseFlag);
}

LONG KeyedList::FindWideString(const wchar_t* text, int caseFlag) {
  if (!text || !*text) return -1;
  return FindKey(text, static_cast<LONG>(2 * wcslen(text) + 2), caseFlag);
}

// The lock ends with this call. A caller that goes on using the node or key must hold the list's
// lock around both steps if other threads can change the list.
void* KeyedList::GetAt(LONG position, bool wholeNode) {
  SectionLock lock(section_);
  if (readGuard_ || position < 0 || position >= count_) return nullptr;
  LLITEM* node = index_[position];
  return wholeNode ? static_cast<void*>(node) : const_cast<void*>(node->key);
}

void* KeyedList::GetItemDataAt(LONG position) {
  SectionLock lock(section_);
  LLITEM* node = GetNodeAt(position);
  return LLITEM::IsValid(node) ? node->data : nullptr;
}

// ---------------------------------------------------------------------------
// Removal

LONG KeyedList::RemoveAt(LONG position) {
  SectionLock lock(section_);
  if (position < 0 || position >= count_) return 0;
  LLITEM* node = index_[position];
  LLITEM* previous = position > 0 ? index_[position - 1] : nullptr;
  if (previous) {
    previous->next = node->next;
  } else {
    head_ = node->next;
  }
  if (tail_ == node) tail_ = previous;
  ReleaseItem(node, true);
  node->ClearSlots();
  LLITEM::Delete(node);
  UpdateIndex(kIndexRemove, position, nullptr);
  return 1;
}

// Takes no lock of its own; RemoveKey holds it. A hit in the binary search is an exact address
// match and so valid in any order, while a miss proves nothing until the scan has run.
LONG KeyedList::FindPointer(const void* key) {
  if (flags_ & KLF_SORTED) {
    LONG low = 0;
    LONG high = count_ - 1;
    while (low <= high) {
      LONG middle = low + (high - low) / 2;
      int c = ComparePointers(key, index_[middle]->key);
      if (c == 0) return middle;
      if (c < 0) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
    // Text keys are not ordered by address: fall back to a scan.
  }
  LONG position = 0;
  for (LLITEM* node = head_; node; node = node->next, ++position) {
    if (node->key == key) return position;
  }
  return -1;
}

// Matches the stored pointer, not the contents: a key that was copied is found only by the address
// of the list's copy.
LONG KeyedList::RemoveKey(const void* key) {
  SectionLock lock(section_);
  LONG position = FindPointer(key);
  return position >= 0 ? RemoveAt(position) : 0;
}

// ---------------------------------------------------------------------------
// Whole list

int KeyedList::Join(char** outBuffer, LONG* outLength, const char* separator, DWORD options) {
  SectionLock lock(section_);
  size_t separatorLength = separator ? strlen(separator) : 0;
  // Computed before the loop, because releasing items lowers byteTotal_ on the way. For "ab" and
  // "c" joined by ";" it is 5 + 2 + 3 = 10 bytes, of which "ab;c" fills 4.
  size_t total = static_cast<size_t>(byteTotal_ < 0 ? 0 : byteTotal_) +
                 separatorLength * static_cast<size_t>(count_) + 3;
  char* buffer = static_cast<char*>(MemAlloc(total));
  size_t written = 0;
  size_t at = 0;
  LONG position = 0;
  for (LLITEM* node = head_; node; node = node->next, ++position) {
    if (position > 0 && separatorLength) {
      memcpy(buffer + at, separator, separatorLength);
      at += separatorLength;
    }
    if (node->key && node->keyLength > 0) {
      size_t n = static_cast<size_t>(node->keyLength);
      // Cuts a text key at its first zero byte, so stored terminators do not end up between the
      // parts.
      if (node->flags & LLF_TEXT_KEY) {
        n = strnlen(static_cast<const char*>(node->key), n);
      }
      memcpy(buffer + at, node->key, n);
      at += n;
      // Counts key bytes only, so outLength leaves out the separators: 3 for "ab;c".
      written += n;
    }
    // Empties the node but keeps it in the list, so following next stays valid.
    if (options & kJoinReleaseItems) ReleaseItem(node, true);
  }
  if (outBuffer) {
    *outBuffer = buffer;
  } else {
    MemFree(buffer);
  }
  if (outLength) *outLength = static_cast<LONG>(written);
  return 1;
}

// Orders the index by id, then rebuilds the chain from it so that both agree again. A replaced
// item keeps its id and therefore its original place.
void KeyedList::SortByInsertion() {
  SectionLock lock(section_);
  if (count_ <= 0) return;
  std::stable_sort(index_, index_ + count_,
                   [](const LLITEM* a, const LLITEM* b) { return a->id < b->id; });
  for (LONG i = 0; i < count_; ++i) {
    index_[i]->next = (i + 1 < count_) ? index_[i + 1] : nullptr;
  }
  head_ = index_[0];
  tail_ = index_[count_ - 1];
}

// ---------------------------------------------------------------------------
// Utilities

namespace {

HookSlot<HandleNodeHooks> g_handleNodeHooks;

// Created on first use; the language makes threads that arrive together wait for a single
// construction.
KeyedList* ProcessNamedValues() {
  // Deliberately never destroyed: other objects may still use it while the
  // process exits.
  static KeyedList* list = KeyedList::Create();
  return list;
}

}  // namespace

HandleNodeHooks SetHandleNodeHooks(const HandleNodeHooks& hooks) {
  return g_handleNodeHooks.Install(hooks);
}

// A release callback for nodes whose object is a heap record. It frees only that record;
// ReleaseItem frees the key afterwards.
int __stdcall ReleaseHandleNode(LLITEM* node, void*) {
  if (!LLITEM::IsValid(node)) return 0;
  void* record = node->object;
  // Detached before the hook runs, so a second release of the same node finds null and does not
  // free the record twice.
  node->object = nullptr;
  if (record) {
    // Works on a copy, so the hook runs without the slot's lock held. The record is still
    // allocated during the call and is freed right after it.
    HandleNodeHooks hooks = g_handleNodeHooks.Get();
    if (hooks.closeRecord) hooks.closeRecord(hooks.context, record);
    MemFree(record);
  }
  return 1;
}

// Names ignore ASCII case. The list owns a duplicate of the value, and setting a name again frees
// the earlier one; a null value is stored as "".
void SetProcessNamedValue(const char* name, const char* value) {
  if (!name || !*name) return;
  ProcessNamedValues()->SetString(name, LLF_DATA_HEAP, MemStrDup(value ? value : ""), nullptr,
                                  0);
}

char* GetProcessNamedValue(const char* name) {
  if (!name || !*name) return nullptr;
  KeyedList* list = ProcessNamedValues();
  // Held from the search until the value is duplicated, since a SetProcessNamedValue on another
  // thread could otherwise free it in between. The caller owns the copy and releases it with
  // MemFree.
  KeyedListLock lock(list);
  LONG position = list->FindString(name, 0);
  if (position < 0) return nullptr;
  LLITEM* node = list->GetNodeAt(position);
  return node ? MemStrDup(static_cast<const char*>(node->data)) : nullptr;
}
