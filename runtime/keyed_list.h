// KeyedList: the general container of the system.
//
// A singly linked chain of LLITEM nodes in a fixed order, mirrored by an
// index array (the node at a position is found at once), optionally kept
// sorted by key (lookups are binary searches). Every list has its own
// recursive critical section and every operation takes it, so a list may be
// shared between threads without an outer lock; callers that need a
// consistent view over several calls hold it through EnterSection() /
// LeaveSection() (or KeyedListHolder::Lock()).
//
// Keys: a key length is the number of key bytes copied into the node
// (strlen + 1 for ANSI text, 2 * wcslen + 2 for wide text); length 0 means a
// pointer key: the key pointer itself is the key, compared by value (as an
// unsigned pointer-sized number) and never freed. A case flag of 0 compares
// text case-insensitively (ASCII letters), nonzero exactly.
//
// Ownership: the list owns its nodes and their copied keys and, as the node
// flags say, the heap blocks (MemAlloc) or BSTRs in the data and object
// words. A node's release callback, when set, replaces the flag rules and
// runs inside the list's lock.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>

#include "runtime/heap.h"
#include "runtime/locks.h"

// Node flags.
constexpr DWORD LLF_DATA_HEAP = 0x2;        // data word is a heap block
constexpr DWORD LLF_DATA_BSTR = 0x4;        // data word is a BSTR
constexpr DWORD LLF_OBJECT_HEAP = 0x8;      // object word is a heap block
constexpr DWORD LLF_OBJECT_BSTR = 0x10;     // object word is a BSTR
constexpr DWORD LLF_TEXT_KEY = 0x10000000;  // key is text (string variants)
constexpr DWORD LLF_POINTER_KEY = 0x80000000;

// List flags.
constexpr DWORD KLF_SORTED = 0x40000000;

// Position that appends.
constexpr LONG kListAppend = 0x7FFFFFFF;
// Index array growth step (and size after a reset).
constexpr LONG kListIndexStep = 512;

// Join options.
constexpr DWORD kJoinReleaseItems = 0x1;

constexpr char kLLITEMTag[] = "+LLITEM";

struct LLITEM;

// Release callback of a node: called instead of the flag rules when the
// node's contents are released (inside the owning list's lock).
typedef int(__stdcall* LLITEMReleaseCallback)(LLITEM* node, void* context);

// VARIANT slots of a node (used by the list script objects); the list only
// clears the used slots when it releases a node.
struct VariantSlots {
  VARIANT values[16];
  LONG count;
};

struct LLITEM : TaggedRecord {
  uintptr_t user1;  // carried over to a replacement node
  LONG id;          // list's last id + 1 at insertion
  LLITEM* next;
  LLITEMReleaseCallback releaseCallback;
  void* releaseContext;
  uintptr_t user2;
  uintptr_t user3;
  LONG position;     // position given at insertion, -1 in a sorted list
  const void* key;   // copied key bytes, or the pointer key itself
  LONG keyLength;    // 0 for a pointer key
  DWORD tickStamp;   // GetTickCount at insertion or replacement
  DWORD flags;       // LLF_* and owner bits
  void* data;
  void* object;
  double value;
  uintptr_t user4;
  uintptr_t user5;
  uintptr_t user6;
  VariantSlots slots;

  LLITEM();
  ~LLITEM();  // clears the VARIANT slots

  // A zero-filled heap node, constructed.
  static LLITEM* Create();
  // Destroys and frees a node (null is a no-op).
  static void Delete(LLITEM* node);
  // Non-null, writable for a whole node and tagged "+LLITEM".
  static bool IsValid(const void* pointer);
  static const void* GetKey(const LLITEM* node) { return node ? node->key : nullptr; }
  // Copies user word 1, id, next link, release callback and context and
  // user words 2 to 6 from another node.
  void CopyLinks(const LLITEM* from);
  // VariantClear on each used slot; count 0.
  void ClearSlots();
};

class KeyedList {
 public:
  // Allocates the critical section, then Reset().
  KeyedList();
  // Clear(true), deletes and frees the critical section.
  ~KeyedList();
  KeyedList(const KeyedList&) = delete;
  KeyedList& operator=(const KeyedList&) = delete;

  // A new heap list / destroys and frees one (null is a no-op).
  static KeyedList* Create();
  static void Delete(KeyedList* list);

  // Under the lock: flags, chain, count, byte total, last id and guards 0;
  // a new index array of 512 slots. Does not free an old index array (use
  // on a fresh list or after Clear(true)).
  void Reset();
  // Releases every node's contents (with slots) and frees the nodes; frees
  // the index. Unless destroying, ends with Reset() (empty, unsorted, next
  // id 1).
  void Clear(bool destroying = false);
  // Twin of the destructor's work for embedded lists (Clear(true); the
  // section is kept until destruction).
  void Destroy() { Clear(true); }

  // --- Insertion and replacement (the node, or null when refused) ---
  // Position <= 0 prepends, > count - 1 appends (kListAppend). length 0
  // keeps the key pointer as a pointer key. node: a node to use, or null.
  LLITEM* Insert(const void* key, LONG length, LONG position, void* data, void* object,
                 DWORD flags, LLITEM* node = nullptr);
  // Length strlen + 1, flags | LLF_TEXT_KEY; null for a null or empty text
  // unless flags has LLF_POINTER_KEY (then the text pointer is the key).
  LLITEM* InsertString(const char* text, DWORD flags, LONG position, void* data,
                       void* object);
  // Length 2 * wcslen + 2.
  LLITEM* InsertWideString(const wchar_t* text, DWORD flags, LONG position, void* data,
                           void* object, LLITEM* node = nullptr);
  // Pointer key, flags LLF_POINTER_KEY.
  LLITEM* InsertObject(void* object, const void* key, LONG position, void* data);
  // Sorted insert-or-replace: sets the sorted mode; an equal key (by the
  // case flag) is replaced (the node takes the new spelling), else the key
  // is inserted in order. Never makes two nodes with equal keys.
  LLITEM* Set(const void* key, LONG length, void* data, void* object, int caseFlag,
              DWORD flags, LLITEM* node = nullptr);
  // Set with length strlen + 1 and flags | LLF_TEXT_KEY; null for a null or
  // empty text unless flags has LLF_POINTER_KEY.
  LLITEM* SetString(const char* text, DWORD flags, void* data, void* object, int caseFlag);
  LLITEM* SetWideString(const wchar_t* text, DWORD flags, void* data, void* object,
                        int caseFlag);
  // Refills the node at a position (keeps its id); null when out of range.
  LLITEM* ReplaceAt(const void* key, LONG length, LONG position, void* data, void* object,
                    DWORD flags, LLITEM* node = nullptr);
  LLITEM* ReplaceFirstKey(const void* key, LONG length);

  // --- Lookup ---
  // Linear search from the head; the position of the first match or -1.
  LONG Find(const void* key, LONG length, int caseFlag);
  // Binary search over the index of a sorted list; the position or -1.
  // outPosition receives the last probed position (0x7FFFFFFF when the list
  // is empty).
  LONG FindKey(const void* key, LONG length, int caseFlag, LONG* outPosition = nullptr);
  // FindKey with length strlen + 1; with LLF_POINTER_KEY in mode a pointer
  // search. -1 for a null or empty text.
  LONG FindString(const char* text, int caseFlag, DWORD mode = 0);
  LONG FindWideString(const wchar_t* text, int caseFlag);
  // The node (wholeNode) or its key pointer at a position; null when out of
  // range or the read guard is set.
  void* GetAt(LONG position, bool wholeNode);
  LLITEM* GetNodeAt(LONG position) { return static_cast<LLITEM*>(GetAt(position, true)); }
  // The data word of the node at a position when it is a valid node.
  void* GetItemDataAt(LONG position);

  // --- Removal ---
  // 1 when a node was unlinked and freed, 0 when out of range.
  LONG RemoveAt(LONG position);
  // Removes the node whose key pointer equals the pointer (binary search in
  // a sorted list, linear otherwise). 0 when not found.
  LONG RemoveKey(const void* key);
  // With a new node: it replaces the old one (links copied), the old node's
  // contents are released and it is freed; the new node is returned.
  // Without: the old node's contents and slots are released and it is
  // returned for refilling. Null when out of range.
  LLITEM* SwapAt(LONG position, LLITEM* newNode);

  // --- Whole list ---
  // Allocates byte total + strlen(separator) * count + 3 zero bytes into
  // *outBuffer (the caller frees it with MemFree) and writes the keys in
  // order (text keys without terminator), the separator between items.
  // *outLength receives the key bytes written. kJoinReleaseItems releases
  // each node's contents after its key was copied. Returns 1.
  int Join(char** outBuffer, LONG* outLength, const char* separator, DWORD options);
  // Orders chain and index by node id (insertion order).
  void SortByInsertion();

  // --- Locking and accessors ---
  void EnterSection() { ::EnterSection(section_); }
  void LeaveSection() { ::LeaveSection(section_); }
  bool TryEnterSection() { return ::TryEnterSection(section_); }
  CRITICAL_SECTION* Section() const { return section_; }
  LONG Count() const { return count_; }
  LONG LastId() const { return lastId_; }
  LONG ByteTotal() const { return byteTotal_; }
  LONG Capacity() const { return capacity_; }
  DWORD Flags() const { return flags_; }
  bool IsSorted() const { return (flags_ & KLF_SORTED) != 0; }
  LLITEM* Head() const { return head_; }
  LLITEM* Tail() const { return tail_; }
  // Guard words: while one is nonzero Insert, GetAt and ReplaceAt refuse.
  void SetGuards(LONG insertGuard, LONG readGuard, LONG replaceGuard);

  // Counter for owners sharing one list through a holder; the list's own
  // operations never change it.
  volatile LONG useCount = 0;

  // Key comparison: negative, 0 or positive. n is the searched key's
  // length; keys whose first byte is 0 (or null keys) are empty.
  static int CompareKeys(LONG n, const void* a, const void* b, int caseFlag);
  // Releases a node's contents: the release callback, or the flag rules on
  // the data and object words; with withSlots the VARIANT slots; the copied
  // key (and its length from the byte total).
  void ReleaseItem(LLITEM* node, bool withSlots);

 private:
  enum IndexOp { kIndexSet, kIndexInsert, kIndexRemove };
  void UpdateIndex(IndexOp op, LONG position, LLITEM* node);
  void FillNode(LLITEM* node, const void* key, LONG length, void* data, void* object,
                DWORD flags);
  // Compares a searched key with a stored node's key (pointer keys by
  // value, unsigned).
  static int CompareWithNode(const void* key, LONG length, const LLITEM* node, int caseFlag);
  LONG FindPointer(const void* key);

  LLITEM** index_ = nullptr;
  LONG capacity_ = 0;
  LLITEM* head_ = nullptr;
  LLITEM* tail_ = nullptr;
  LONG count_ = 0;
  LONG byteTotal_ = 0;
  LONG lastId_ = 0;
  LONG insertGuard_ = 0;
  LONG readGuard_ = 0;
  LONG replaceGuard_ = 0;
  CRITICAL_SECTION* section_ = nullptr;
  DWORD flags_ = 0;
};

// Owns one KeyedList (allocated with it). Not copyable.
class KeyedListHolder {
 public:
  KeyedListHolder() : list_(KeyedList::Create()) {}
  ~KeyedListHolder() { Destroy(); }
  KeyedListHolder(const KeyedListHolder&) = delete;
  KeyedListHolder& operator=(const KeyedListHolder&) = delete;

  static KeyedListHolder* Create() { return new KeyedListHolder(); }
  // Destroys the owned list and frees the holder (null is a no-op).
  static void Delete(KeyedListHolder* holder) { delete holder; }
  // Destroys and frees the owned list; the holder stays (empty).
  void Destroy() {
    KeyedList::Delete(list_);
    list_ = nullptr;
  }

  KeyedList* List() const { return list_; }
  KeyedList* operator->() const { return list_; }
  void Lock() { if (list_) list_->EnterSection(); }
  void Unlock() { if (list_) list_->LeaveSection(); }
  bool TryLock() { return list_ ? list_->TryEnterSection() : false; }
  void* GetItemData(LONG position) { return list_ ? list_->GetItemDataAt(position) : nullptr; }
  LONG RemoveKey(const void* key) { return list_ ? list_->RemoveKey(key) : 0; }

 private:
  KeyedList* list_;
};

// Scope guard holding a list's section.
class KeyedListLock {
 public:
  explicit KeyedListLock(KeyedList* list) : lock_(list ? list->Section() : nullptr) {}
  void Unlock() { lock_.Unlock(); }

 private:
  SectionLock lock_;
};

// Release callback for lists whose nodes hold script handle records in their
// object word: for a valid node, the object word is handed to the
// installed closeRecord hook (when there is one) and the record is freed;
// returns 1, or 0 for an invalid node.
int __stdcall ReleaseHandleNode(LLITEM* node, void* context);
// The handle-node seam, installed by start-up for the script object model.
// closeRecord closes what a handle record holds before the record is freed;
// it runs on the thread that releases the node, with the list's lock held.
// The context must stay valid until other hooks are installed.
struct HandleNodeHooks {
  void* context = nullptr;
  void (*closeRecord)(void* context, void* handleRecord) = nullptr;
};
// Installs the hooks; answers the ones installed before.
HandleNodeHooks SetHandleNodeHooks(const HandleNodeHooks& hooks);

// A process-wide table of named values (copies owned by the table). An
// empty or null name does nothing. Thread-safe.
void SetProcessNamedValue(const char* name, const char* value);
// A new heap copy of the value stored under name (MemFree it), or null.
char* GetProcessNamedValue(const char* name);
