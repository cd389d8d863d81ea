/*
 * Exercises KeyedList, its holder and the process-wide named values through their public calls,
 * from single operations up to eight threads sharing lists. Helpers read keys back as strings and
 * walk the node chain against the index, so a test can change a list and then compare its whole
 * state. Ownership is checked by counting: blocks of one unusual size are found by walking the
 * process heap, and release callbacks bump atomic counters. Those tests keep their lists in an
 * inner scope, so that the list destructors have run before the final counts are taken.
 */
#include "runtime/keyed_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Null from GetAt (position out of range, read guard set, key already released) becomes an empty
// string, so callers cannot tell these cases apart. The key is read up to its 0 byte, which suits
// ANSI text keys but not wide or pointer keys. The copy is made after GetAt has left the lock, so
// no other thread may change the list meanwhile.
std::string KeyText(KeyedList& list, LONG position) {
  const char* key = static_cast<const char*>(list.GetAt(position, false));
  return key ? key : "";
}

std::vector<std::string> Keys(KeyedList& list) {
  std::vector<std::string> keys;
  for (LONG i = 0; i < list.Count(); ++i) keys.push_back(KeyText(list, i));
  return keys;
}

// The chain, the index and the count agree.
void ExpectConsistent(KeyedList& list) {
  // Held for the whole walk so that chain, index and count belong to one state. The section is
  // recursive, so GetNodeAt can take it again inside.
  KeyedListLock lock(&list);
  LONG position = 0;
  LLITEM* last = nullptr;
  for (LLITEM* node = list.Head(); node; node = node->next, ++position) {
    // Checked before anything else, so a chain that is too long or loops back on itself ends the
    // walk.
    ASSERT_LT(position, list.Count());
    // The node comes from the index array here and from the next links in the loop, so equality
    // shows that the two mirror each other.
    ASSERT_EQ(list.GetNodeAt(position), node) << "position " << position;
    ASSERT_TRUE(LLITEM::IsValid(node));
    last = node;
  }
  // The position has moved once per node and is now the chain's length. For an empty list it is 0
  // and the tail must be null.
  EXPECT_EQ(position, list.Count());
  EXPECT_EQ(list.Tail(), last);
}

char* HeapText(const std::string& text) { return MemStrDup(text.c_str()); }

// Owned blocks of the stress test have a size of their own, so the heap can
// be asked how many of them are alive.
constexpr size_t kMarkedBlockSize = 2999;

char* MarkedBlock(const std::string& text) {
  char* block = static_cast<char*>(MemAlloc(kMarkedBlockSize));
  // At most 2998 bytes are copied and no terminator is written, so reading the block back as text
  // relies on MemAlloc returning zeroed bytes.
  memcpy(block, text.c_str(), std::min(text.size(), kMarkedBlockSize - 1));
  return block;
}

// Walks the process heap and counts busy blocks of the marked size. The result covers the whole
// process, so a test using it first asserts that the count is 0.
size_t LiveMarkedBlocks() {
  HANDLE heap = GetProcessHeap();
  size_t live = 0;
  // Keeps other threads from allocating or freeing while the walk is under way.
  HeapLock(heap);
  // HeapWalk starts at the first block when the entry is zeroed and afterwards continues from what
  // it left in the entry, so the entry must not be reset in the loop.
  PROCESS_HEAP_ENTRY entry = {};
  while (HeapWalk(heap, &entry)) {
    // The match relies on MemAlloc asking the heap for two bytes more than its caller did: a
    // request for 2999 shows up as 3001.
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.cbData == kMarkedBlockSize + 2) ++live;
  }
  HeapUnlock(heap);
  return live;
}

TEST(KeyedList, InsertClampsPositions) {
  KeyedList list;
  for (const char* key : {"a", "b", "c"}) list.InsertString(key, 0, kListAppend, nullptr, nullptr);
  struct Case {
    const char* key;
    LONG position;
    LONG expected;
  } cases[] = {{"five", 5, 3}, {"minus", -7, 0}, {"one", 1, 1}, {"end", kListAppend, 6}};
  // Each row works on the list left by the rows before it, so their order matters. With three
  // nodes, 5 lies past the end and becomes 3; -7 becomes 0; 1 then lands just behind "minus"; the
  // append comes last, at 6.
  for (const Case& c : cases) {
    LLITEM* node = list.InsertString(c.key, 0, c.position, nullptr, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(list.Find(c.key, static_cast<LONG>(strlen(c.key) + 1), 1), c.expected) << c.key;
    // The node records the position it really got, not the one asked for: 3 for "five", not 5.
    EXPECT_EQ(node->position, c.expected);
  }
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"minus", "one", "a", "b", "c", "five", "end"}));
  ExpectConsistent(list);
  // Ids follow insertion order and byte totals count copied keys.
  EXPECT_EQ(list.LastId(), 7);
  // Terminators count as well: 2 for each one-letter key, then 5, 6, 4 and 4, which makes 25.
  EXPECT_EQ(list.ByteTotal(), 2 + 2 + 2 + 5 + 6 + 4 + 4);
}

TEST(KeyedList, EmptyTextsAreRefused) {
  KeyedList list;
  // The zero flags matter: with LLF_POINTER_KEY the text pointer itself would be taken as the key
  // and the call would not be refused.
  EXPECT_EQ(list.InsertString("", 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(list.InsertString(nullptr, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(list.SetString("", 0, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FindString("", 0), -1);
  EXPECT_EQ(list.FindString(nullptr, 0), -1);
  EXPECT_EQ(list.FindWideString(L"", 0), -1);
}

TEST(KeyedList, CompareKeys) {
  const char zero[1] = {0};
  struct Case {
    const char* a;
    const char* b;
    LONG n;
    int caseFlag;
    int sign;
  } cases[] = {
      {zero, "", 1, 1, 0},        // a single 0 byte and an empty key are equal
      {nullptr, "", 1, 1, 0},
      {"", "b", 1, 1, -1},        // empty first key is less
      {"b", nullptr, 2, 1, 1},    // empty second key is greater
      {"ABC", "abc", 4, 0, 0},
      {"ABC", "abc", 4, 1, -1},
      {"abc", "abd", 4, 1, -1},
      {"abcd", "abc", 5, 1, 1},   // the shorter stored key differs at its terminator
      {"ab", "abc", 2, 1, 0},     // only the searched length counts
  };
  for (const Case& c : cases) {
    int result = KeyedList::CompareKeys(c.n, c.a, c.b, c.caseFlag);
    // CompareKeys promises a sign, not a particular number, so the result is folded to -1, 0 or 1
    // before it is compared. Null keys are swapped for a printable text because streaming a null
    // char pointer is undefined.
    EXPECT_EQ((result > 0) - (result < 0), c.sign)
        << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
  }
}

TEST(KeyedList, SetKeepsOneSortedNodePerKey) {
  KeyedList list;
  // Starts at a value FindKey does not report for an empty list, so the check below proves that
  // the call wrote it.
  LONG probe = 0;
  EXPECT_EQ(list.FindKey("x", 2, 0, &probe), -1);
  EXPECT_EQ(probe, 0x7FFFFFFF);
  LLITEM* first = list.SetString("delta", 0, nullptr, nullptr, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(list.GetNodeAt(0), first);  // Set on an empty list inserts at 0
  EXPECT_TRUE(list.IsSorted());
  // "Echo" tests the case flag: ignoring case it belongs between "delta" and "foxtrot", while an
  // exact comparison would put it first, as 'E' is below 'a'.
  for (const char* key : {"alpha", "Echo", "charlie", "bravo", "foxtrot"}) {
    list.SetString(key, 0, nullptr, nullptr, 0);
  }
  EXPECT_EQ(Keys(list),
            (std::vector<std::string>{"alpha", "bravo", "charlie", "delta", "Echo", "foxtrot"}));
  // "delta" was set first but now stands at 3, behind alpha, bravo and charlie. Its id is saved as
  // a number so that the old node need not be read after the replacement.
  LONG id = list.GetNodeAt(3)->id;
  // A key that differs only in letter case replaces the node, with the new
  // spelling, and the node keeps its id.
  LLITEM* replaced = list.SetString("DELTA", 0, nullptr, nullptr, 0);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(KeyText(list, 3), "DELTA");
  EXPECT_EQ(replaced->id, id);
  EXPECT_EQ(replaced->position, -1);
  // The case flag belongs to each call, not to the list: the same spelling is found when case is
  // ignored and missed when it counts.
  EXPECT_EQ(list.FindString("Charlie", 0), 2);
  EXPECT_EQ(list.FindString("Charlie", 1), -1);
  EXPECT_EQ(list.FindString("golf", 0), -1);
  ExpectConsistent(list);

  // Many random keys stay ordered and findable.
  std::mt19937 random(7);
  KeyedList big;
  std::vector<std::string> keys;
  // 3000 draws from 5000 values bring repeats, so both the insert and the replace path of
  // SetString run. The fixed seed gives the same keys in each run.
  for (int i = 0; i < 3000; ++i) {
    std::string key = "k" + std::to_string(random() % 5000);
    big.SetString(key.c_str(), 0, nullptr, nullptr, 1);
    keys.push_back(key);
  }
  // std::string orders these ASCII keys by bytes, as the exact case flag does, so the sorted and
  // deduplicated vector is the expected list. Both put "k10" before "k9".
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(Keys(big), keys);
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(big.FindString(keys[i].c_str(), 1), static_cast<LONG>(i));
  }
  // The keys overrun the 512 slots of a fresh index, so this also shows that the array has grown
  // and still has room.
  EXPECT_GT(big.Capacity(), big.Count());
  ExpectConsistent(big);
}

TEST(KeyedList, PointerKeysSortAsUnsignedValues) {
  KeyedList list;
  // Read as signed numbers, -8 and the top-bit value would be negative and sort ahead of 1. As
  // unsigned numbers they come last, with -8 the largest.
  std::vector<uintptr_t> values = {5, 1, static_cast<uintptr_t>(-8), 0x80000000u, 3,
                                   static_cast<uintptr_t>(1) << (sizeof(void*) * 8 - 1)};
  for (uintptr_t v : values) {
    // Length 0 makes the pointer itself the key. LLF_TEXT_KEY is passed as well to show that it
    // does not turn the value into text to be read: these numbers are not addresses of anything.
    list.Set(reinterpret_cast<void*>(v), 0, reinterpret_cast<void*>(v), nullptr, 1,
             LLF_POINTER_KEY | LLF_TEXT_KEY);
  }
  std::vector<uintptr_t> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(list.Count(), static_cast<LONG>(sorted.size()));
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.GetAt(static_cast<LONG>(i), false)), sorted[i]);
    EXPECT_EQ(list.FindKey(reinterpret_cast<void*>(sorted[i]), 0, 1), static_cast<LONG>(i));
  }
  EXPECT_EQ(list.RemoveKey(reinterpret_cast<void*>(uintptr_t{3})), 1);
  // 4 falls between stored values, so the binary search has to end without a match and leave the
  // list alone.
  EXPECT_EQ(list.RemoveKey(reinterpret_cast<void*>(uintptr_t{4})), 0);
  EXPECT_EQ(list.Count(), static_cast<LONG>(sorted.size() - 1));
  ExpectConsistent(list);
}

TEST(KeyedList, ClearReturnsToAFreshList) {
  KeyedList list;
  list.SetString("b", 0, nullptr, nullptr, 0);
  list.SetString("a", 0, nullptr, nullptr, 0);
  list.Clear(false);
  EXPECT_EQ(list.Count(), 0);
  // The sorted mode came from SetString and goes with the Reset at the end of Clear, so the plain
  // append below is an ordinary unsorted insertion.
  EXPECT_FALSE(list.IsSorted());
  EXPECT_EQ(list.ByteTotal(), 0);
  EXPECT_EQ(list.GetAt(0, true), nullptr);
  LLITEM* node = list.InsertString("c", 0, kListAppend, nullptr, nullptr);
  // The last id went back to 0 with the rest, so numbering starts at 1 again.
  EXPECT_EQ(node->id, 1);
  EXPECT_EQ(list.Capacity(), kListIndexStep);
}

TEST(KeyedList, JoinKeys) {
  KeyedList list;
  list.InsertString("a", 0, kListAppend, nullptr, nullptr);
  list.InsertString("bc", 0, kListAppend, nullptr, nullptr);
  char* joined = nullptr;
  list.Join(&joined, nullptr, ",", 0);
  // The key bytes are 2 + 3, so the buffer has 5 + 1 * 2 + 3 = 10 bytes, of which the text and its
  // terminator use 5.
  EXPECT_STREQ(joined, "a,bc");
  MemFree(joined);
  LONG length = -1;
  list.Join(&joined, &length, nullptr, 0);
  EXPECT_STREQ(joined, "abc");
  // Counts key bytes without terminators: 1 for "a" and 2 for "bc".
  EXPECT_EQ(length, 3);
  MemFree(joined);

  // Each key is copied out before its node is released, so the text is still complete. The
  // released keys are then taken off the byte total, which ends at 0.
  list.Join(&joined, &length, "", kJoinReleaseItems);
  EXPECT_STREQ(joined, "abc");
  MemFree(joined);
  EXPECT_EQ(list.Count(), 2);  // the nodes stay, with empty keys
  EXPECT_EQ(list.GetAt(0, false), nullptr);
  EXPECT_EQ(list.ByteTotal(), 0);
}

TEST(KeyedList, PositionsOutOfRange) {
  KeyedList list;
  list.InsertString("a", 0, 0, nullptr, nullptr);
  list.InsertString("b", 0, 1, nullptr, nullptr);
  EXPECT_EQ(list.GetAt(2, true), nullptr);  // position equal to the count
  EXPECT_EQ(list.GetAt(-1, true), nullptr);
  EXPECT_EQ(list.ReplaceAt("x", 2, 2, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(list.SwapAt(5, nullptr), nullptr);
  EXPECT_EQ(list.RemoveAt(2), 0);
  EXPECT_EQ(list.RemoveAt(-1), 0);
  EXPECT_EQ(list.GetItemDataAt(9), nullptr);
  // The refused calls report failure as null or 0, and none of them may have added or removed a
  // node.
  EXPECT_EQ(list.Count(), 2);
}

TEST(KeyedList, GuardsRefuse) {
  KeyedList list;
  list.InsertString("a", 0, 0, nullptr, nullptr);
  list.SetGuards(1, 0, 0);
  EXPECT_EQ(list.InsertString("b", 0, 0, nullptr, nullptr), nullptr);
  // SetGuards writes all three words, so each of these calls also lifts the guard set before it
  // and the refusals are tested one at a time.
  list.SetGuards(0, 1, 0);
  EXPECT_EQ(list.GetAt(0, true), nullptr);
  list.SetGuards(0, 0, 1);
  EXPECT_EQ(list.ReplaceAt("c", 2, 0, nullptr, nullptr, 0), nullptr);
  list.SetGuards(0, 0, 0);
  // A refused insert at 0 would have moved "a" to position 1, and a refused replacement would have
  // renamed it.
  EXPECT_EQ(KeyText(list, 0), "a");
}

TEST(KeyedList, ReplaceAndSwapKeepLinksAndIds) {
  KeyedList list;
  for (const char* key : {"a", "b", "c"}) list.InsertString(key, 0, kListAppend, nullptr, nullptr);
  LLITEM* middle = list.GetNodeAt(1);
  // The first and last user words are marked, the two ends of the range that a replacement node
  // must take over.
  middle->user1 = 11;
  middle->user6 = 66;
  LLITEM* fresh = LLITEM::Create();
  // The list takes over the fresh node and, through LLF_DATA_HEAP, the text block, so the test
  // frees neither of them.
  LLITEM* result = list.ReplaceAt("bee", 4, 1, HeapText("data"), nullptr, LLF_DATA_HEAP, fresh);
  EXPECT_EQ(result, fresh);
  // The id is that of "b", the second insertion: a replacement takes over the old id and does not
  // draw a new one.
  EXPECT_EQ(fresh->id, 2);
  EXPECT_EQ(fresh->user1, 11u);
  EXPECT_EQ(fresh->user6, 66u);
  EXPECT_EQ(fresh->position, 1);
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"a", "bee", "c"}));
  // Replacing the tail moves the tail.
  LLITEM* tail = list.ReplaceAt("sea", 4, 2, nullptr, nullptr, 0, LLITEM::Create());
  EXPECT_EQ(list.Tail(), tail);
  // A key taken from the node being replaced stays readable.
  list.ReplaceAt(list.GetAt(0, false), 2, 0, nullptr, nullptr, 0);
  // The key argument pointed into the node being refilled, so this holds only if the new key is
  // copied before the old one is freed.
  EXPECT_EQ(KeyText(list, 0), "a");
  EXPECT_EQ(list.ReplaceFirstKey("first", 6)->id, 1);
  // Replacing takes the old key's bytes off the total and adds the new ones: it began at 2 + 2 + 2
  // and is now 14 for "first", "bee" and "sea".
  EXPECT_EQ(list.ByteTotal(), 6 + 4 + 4);
  ExpectConsistent(list);
}

TEST(KeyedList, SortByInsertion) {
  KeyedList list;
  for (const char* key : {"m", "c", "x", "a"}) list.SetString(key, 0, nullptr, nullptr, 1);
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"a", "c", "m", "x"}));
  // The ids are m 1, c 2, x 3 and a 4, so ordering by id undoes the key order that Set had kept.
  list.SortByInsertion();
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"m", "c", "x", "a"}));
  ExpectConsistent(list);
  KeyedList empty;
  empty.SortByInsertion();
  EXPECT_EQ(empty.Count(), 0);
}

TEST(KeyedList, WideKeys) {
  KeyedList list;
  list.SetWideString(L"Zulu", 0, nullptr, nullptr, 1);
  list.SetWideString(L"alpha", 0, nullptr, nullptr, 1);
  // Exact comparison: "Zulu" sorts before "alpha".
  EXPECT_EQ(list.FindWideString(L"Zulu", 1), 0);
  EXPECT_EQ(list.FindWideString(L"alpha", 1), 1);
  EXPECT_EQ(list.FindWideString(L"ALPHA", 1), -1);
  // Two bytes per character and two for the terminator: 2 * 4 + 2 and 2 * 5 + 2.
  EXPECT_EQ(list.ByteTotal(), 10 + 12);
  list.InsertWideString(L"x", 0, kListAppend, nullptr, nullptr);
  EXPECT_EQ(list.Count(), 3);
}

// --- Ownership ---------------------------------------------------------------

TEST(KeyedList, OwnedBlocksAndStringsAreFreedWithTheirNode) {
  ASSERT_EQ(LiveMarkedBlocks(), 0u);
  char* kept = MarkedBlock("kept");
  {
    KeyedList list;
    list.InsertString("owned", LLF_DATA_HEAP, kListAppend, MarkedBlock("owned"), nullptr);
    list.InsertString("kept", 0, kListAppend, kept, nullptr);
    list.InsertString("bstr", LLF_DATA_BSTR | LLF_OBJECT_BSTR, kListAppend,
                      SysAllocString(L"data"), SysAllocString(L"object"));
    list.InsertString("object", LLF_OBJECT_HEAP, kListAppend, nullptr, MarkedBlock("o"));
    list.InsertString("both", LLF_DATA_HEAP | LLF_OBJECT_HEAP, kListAppend, MarkedBlock("d"),
                      MarkedBlock("o"));
    // One block each from "kept", "owned" and "object" and two from "both". The BSTRs are not
    // marked blocks and do not count.
    EXPECT_EQ(LiveMarkedBlocks(), 5u);
    EXPECT_EQ(list.RemoveAt(0), 1);
    EXPECT_EQ(LiveMarkedBlocks(), 4u);
    EXPECT_EQ(list.RemoveAt(0), 1);  // no ownership bit: the block survives
    EXPECT_EQ(LiveMarkedBlocks(), 4u);
    // The rest goes with the list.
  }
  EXPECT_EQ(LiveMarkedBlocks(), 1u);
  // With a pointer HeapValidate checks that one block; with null, as further down, it checks the
  // whole heap.
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, kept));
  MemFree(kept);
  EXPECT_EQ(LiveMarkedBlocks(), 0u);
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

struct ReleaseCounter {
  std::atomic<int> calls{0};
};

// Stands in for the flag rules: it counts the call and forgets the data word without freeing it,
// so the block outlives the node.
int __stdcall CountRelease(LLITEM* node, void* context) {
  static_cast<ReleaseCounter*>(context)->calls.fetch_add(1);
  node->data = nullptr;
  return 1;
}

TEST(KeyedList, ReleaseCallbackReplacesTheFlagRules) {
  // Declared outside the inner scope because the list's destructor still calls back into it.
  ReleaseCounter counter;
  char* block = HeapText("callback keeps me");
  {
    KeyedList list;
    // LLF_DATA_HEAP is set on purpose: by the flag rules the list would free the block, so its
    // survival shows that the callback ran in their place.
    LLITEM* node = list.InsertString("k", LLF_DATA_HEAP, kListAppend, block, nullptr);
    node->releaseCallback = CountRelease;
    node->releaseContext = &counter;
    // Replacing through SwapAt carries the callback to the new node.
    list.ReplaceAt("k", 2, 0, nullptr, nullptr, 0, LLITEM::Create());
    EXPECT_EQ(counter.calls, 1);
  }
  // The first call was for the replaced node. The second is for its successor, which inherited the
  // callback and context and was released with the list.
  EXPECT_EQ(counter.calls, 2);
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, block));
  MemFree(block);
}

// A COM object that counts its references, for the VARIANT slots.
class Counted : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  // Does not delete at 0, since the test keeps the object on the stack. The count starts at 1 for
  // the test's own reference.
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  std::atomic<ULONG> count{1};
};

TEST(KeyedList, VariantSlotsAreClearedWithTheNode) {
  // Declared before the list and so destroyed after it, which keeps the object alive for as long
  // as a slot could refer to it.
  Counted object;
  KeyedList list;
  LLITEM* node = list.InsertString("slots", 0, kListAppend, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    object.AddRef();
    V_VT(&node->slots.values[i]) = VT_UNKNOWN;
    V_UNKNOWN(&node->slots.values[i]) = &object;
  }
  // The list clears just the slots counted here; left at 0, the three references would never be
  // given back.
  node->slots.count = 3;
  EXPECT_EQ(object.count, 4u);
  list.RemoveAt(0);
  EXPECT_EQ(object.count, 1u);
}

TEST(KeyedListHolder, OwnsItsList) {
  KeyedListHolder* holder = KeyedListHolder::Create();
  ASSERT_NE(holder->List(), nullptr);
  holder->List()->InsertString("x", LLF_DATA_HEAP, 0, HeapText("1"), nullptr);
  EXPECT_NE(holder->GetItemData(0), nullptr);
  holder->Lock();
  // The section is recursive, so the thread that holds it gets in again, and each successful entry
  // needs its own Unlock.
  EXPECT_TRUE(holder->TryLock());
  holder->Unlock();
  holder->Unlock();
  KeyedListHolder::Delete(holder);
}

TEST(ProcessNamedValues, StoreAndReplaceCopies) {
  SetProcessNamedValue("Section.Key", "one");
  SetProcessNamedValue("section.key", "two");
  SetProcessNamedValue("", "ignored");
  // A third spelling finds the entry: names ignore letter case, so the second call above replaced
  // "one". The result is a copy that the caller frees.
  char* value = GetProcessNamedValue("SECTION.KEY");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "two");
  MemFree(value);
  EXPECT_EQ(GetProcessNamedValue("missing"), nullptr);
}

// --- Threads -----------------------------------------------------------------

// Eight threads set, replace, look up and remove keys of one sorted list whose
// nodes own heap blocks, and keep callback-owned records in another list. At
// the end the list is sorted and complete, every callback record was
// released exactly once, and exactly the live nodes' blocks remain.
struct Tracked {
  std::atomic<int> released{0};
};

// Takes the record from the node's object word, so the context is not needed. The record belongs
// to the test's vector and is counted, not freed.
int __stdcall ReleaseTracked(LLITEM* node, void*) {
  static_cast<Tracked*>(node->object)->released.fetch_add(1);
  node->object = nullptr;
  return 1;
}

TEST(KeyedListStress, EightThreadsKeepOrderSortingAndOwnership) {
  constexpr int kThreads = 8;
  constexpr int kKeys = 150;
  constexpr int kRounds = 4;
  ASSERT_EQ(LiveMarkedBlocks(), 0u);
  // One record per thread, round and key, 8 * 150 * 4 = 4800. The vector is never resized and
  // outlives the lists, so the pointers kept in nodes stay good.
  std::vector<Tracked> tracked(kThreads * kKeys * kRounds);
  std::atomic<int> mismatches{0};
  {
    KeyedList sorted;
    KeyedList tracking;
    KeyedList appended;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The thread number is captured by value because the loop goes on changing it. The rest is
      // captured by reference and lives until after the joins.
      threads.emplace_back([&, t] {
        std::mt19937 random(t + 1);
        for (int round = 0; round < kRounds; ++round) {
          for (int i = 0; i < kKeys; ++i) {
            // The thread number is part of the key, so threads share the list but never write each
            // other's keys, and a value read back must be the thread's own.
            std::string key = "T" + std::to_string(t) + "-K" + std::to_string(i);
            std::string value = key + "/" + std::to_string(round);
            sorted.SetString(key.c_str(), LLF_DATA_HEAP, MarkedBlock(value), nullptr, 0);
            // Look up and read under the list lock.
            {
              // Without the outer lock another thread could insert or remove between the two
              // calls, and the position found would then belong to a different node.
              KeyedListLock lock(&sorted);
              LONG at = sorted.FindString(key.c_str(), 0);
              const char* data = at >= 0 ? static_cast<const char*>(sorted.GetItemDataAt(at))
                                         : nullptr;
              if (!data || value != data) mismatches.fetch_add(1);
            }
            // Gives each thread, round and key its own record: thread 1, round 2, key 3 gives (1 *
            // 4 + 2) * 150 + 3 = 903.
            Tracked* record = &tracked[(t * kRounds + round) * kKeys + i];
            {
              // Held until the callback is stored, so no other thread meets the node without it.
              KeyedListLock lock(&tracking);
              LLITEM* node = tracking.InsertObject(record, record, kListAppend, nullptr);
              node->releaseCallback = ReleaseTracked;
            }
            // Adding 1 keeps thread 0's first key from being null. A thread's own part reaches at
            // most 3 * 150 + 149 + 1 = 600, so dividing by 100000 gives the thread number back.
            appended.Insert(reinterpret_cast<void*>(static_cast<uintptr_t>(t * 100000 + round * kKeys + i + 1)),
                            0, kListAppend, nullptr, nullptr, LLF_POINTER_KEY);
          }
          // Remove a random third of this thread's keys, and some tracked records.
          for (int i = 0; i < kKeys; ++i) {
            if (random() % 3 == 0) {
              std::string key = "T" + std::to_string(t) + "-K" + std::to_string(i);
              KeyedListLock lock(&sorted);
              LONG at = sorted.FindString(key.c_str(), 0);
              if (at >= 0) sorted.RemoveAt(at);
            }
            if (random() % 2 == 0) {
              Tracked* record = &tracked[(t * kRounds + round) * kKeys + i];
              // A single call locks for itself, so no outer lock is needed. The records not picked
              // here are released when the list is destroyed.
              tracking.RemoveKey(record);
            }
          }
        }
        // Finally put every key back once more.
        for (int i = 0; i < kKeys; ++i) {
          std::string key = "t" + std::to_string(t) + "-k" + std::to_string(i);  // other case
          // Keys still present are replaced and take the lower-case spelling, while removed ones
          // are inserted again. Either way the data now equals the key, which the check after the
          // joins relies on.
          sorted.SetString(key.c_str(), LLF_DATA_HEAP, MarkedBlock(key), nullptr, 0);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);

    // Sorted, complete, one node per key (case-insensitively).
    ASSERT_EQ(sorted.Count(), kThreads * kKeys);
    for (LONG i = 1; i < sorted.Count(); ++i) {
      // Strictly less, so this rules out two keys that differ only in letter case as well as a
      // wrong order.
      ASSERT_LT(_stricmp(KeyText(sorted, i - 1).c_str(), KeyText(sorted, i).c_str()), 0);
    }
    for (LONG i = 0; i < sorted.Count(); ++i) {
      ASSERT_STREQ(static_cast<const char*>(sorted.GetItemDataAt(i)), KeyText(sorted, i).c_str());
    }
    ExpectConsistent(sorted);
    ExpectConsistent(tracking);
    // Every replaced or removed node freed its block: only the live nodes'
    // blocks remain.
    EXPECT_EQ(LiveMarkedBlocks(), static_cast<size_t>(sorted.Count()));

    // Appends keep each thread's order.
    ASSERT_EQ(appended.Count(), kThreads * kKeys * kRounds);
    // 0 is below the smallest key, 1, so the first key of each thread passes the comparison too.
    std::vector<uintptr_t> last(kThreads, 0);
    for (LONG i = 0; i < appended.Count(); ++i) {
      uintptr_t value = reinterpret_cast<uintptr_t>(appended.GetAt(i, false));
      int thread = static_cast<int>(value / 100000);
      // Threads may interleave freely, but each one appended rising numbers, so its own keys must
      // still rise along the list.
      ASSERT_GT(value, last[thread]);
      last[thread] = value;
    }
  }
  // Checked after the lists are gone, so records removed early and those released by the
  // destructor must both stand at exactly 1.
  for (size_t i = 0; i < tracked.size(); ++i) {
    ASSERT_EQ(tracked[i].released, 1) << "record " << i;
  }
  // No block was freed twice (the heap is intact) and none is left.
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
  EXPECT_EQ(LiveMarkedBlocks(), 0u);
}

}  // namespace
