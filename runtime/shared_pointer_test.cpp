/*
 * Follows shared objects from creation to destruction, first on one thread, then on eight.
 * Widget's destructor counts into g_destroyed, a counter shared by the whole process, so a test
 * that checks it sets it to 0 first and must not overlap another test that uses widgets. Checks on
 * the handle table compare with a count taken at the start of the test, because the table may
 * already hold other entries. The remaining tests use the same holders for variants, GDI handles
 * and records, where the last release must also free a system resource.
 */
#include "runtime/shared_pointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "runtime/keyed_list_group.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"

namespace {

// A widget carries kAlive from construction until its destructor writes kDead. The stress test
// compares with kAlive to notice a lookup that yields an object already being destroyed.
constexpr unsigned kAlive = 0xA11CE;
constexpr unsigned kDead = 0xDEAD;

// Atomic because in the stress test a widget is destroyed on whichever thread drops its last
// share.
std::atomic<int> g_destroyed{0};

struct Widget {
  explicit Widget(int n) : number(n) {}
  ~Widget() {
    magic = kDead;
    g_destroyed.fetch_add(1);
  }
  unsigned magic = kAlive;
  int number;
};

// A second pointee type. SharedTypeKey gives it a different address from Widget's, which is what
// makes a widget's handle fail to resolve as a Gadget.
struct Gadget {
  int value = 3;
};

TEST(LockedSharedPointer, TwoHoldersDestroyTheObjectOnce) {
  g_destroyed = 0;
  LockedSharedPointer<Widget> first(new Widget(1));
  EXPECT_TRUE(first.IsSet());
  EXPECT_EQ(first.ShareCount(), 1);
  LockedSharedPointer<Widget> second(first);
  EXPECT_EQ(second.Get(), first.Get());
  EXPECT_EQ(first.ShareCount(), 2);
  // Source() is the address of the holder that was copied from. It carries no share, and it stays
  // set in second after first has released its own.
  EXPECT_EQ(second.Source(), &first);

  // The count drops from 2 to 1, so nothing is destroyed yet; second's release takes it to 0.
  first.Release();
  EXPECT_FALSE(first.IsSet());
  EXPECT_EQ(second.ShareCount(), 1);
  EXPECT_EQ(g_destroyed, 0);
  second.Release();
  EXPECT_EQ(g_destroyed, 1);
  second.Release();  // empty: nothing
  EXPECT_EQ(g_destroyed, 1);
}

TEST(LockedSharedPointer, AssignmentRules) {
  g_destroyed = 0;
  LockedSharedPointer<Widget> holder(new Widget(1));
  // Assign compares addresses before it releases anything. Without that check the count would go
  // from 1 to 0 and the widget would be destroyed by its own assignment.
  holder.Assign(holder);  // itself: nothing changes
  EXPECT_EQ(holder.ShareCount(), 1);
  EXPECT_TRUE(holder.IsSet());

  LockedSharedPointer<Widget> empty;
  // The destination lets go before it looks at the source, so an empty source still ends Widget 1.
  holder = empty;  // an empty source releases the destination's share
  EXPECT_FALSE(holder.IsSet());
  EXPECT_EQ(g_destroyed, 1);

  LockedSharedPointer<Widget> a(new Widget(2));
  LockedSharedPointer<Widget> b(new Widget(3));
  // b held the only share of Widget 3, so that widget dies here and the total goes from 1 to 2
  // before b joins Widget 2.
  b = a;
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(b->number, 2);
  EXPECT_EQ(a.ShareCount(), 2);
}

TEST(LockedSharedPointer, HandlesNumberObjectsAndRetireWithThem) {
  g_destroyed = 0;
  LONG tableBefore = ObjectHandleTable::Count();
  LockedSharedPointer<Widget> one(new Widget(1));
  LockedSharedPointer<Widget> two(new Widget(2));
  DWORD h1 = one.GetHandle();
  EXPECT_NE(h1, 0u);
  EXPECT_EQ(one.GetHandle(), h1);
  DWORD h2 = two.GetHandle();
  // Numbers are handed out in sequence, so this holds as long as nothing else numbers an object
  // between the two calls.
  EXPECT_EQ(h2, h1 + 1);
  EXPECT_EQ(ObjectHandleTable::Count(), tableBefore + 2);

  LockedSharedPointer<Widget> found;
  // The lookup's heap holder raises the count to 2, found makes it 3, and destroying the heap
  // holder brings it back to 2.
  EXPECT_TRUE(found.TakeHandle(h2));
  EXPECT_EQ(found->number, 2);
  EXPECT_EQ(two.ShareCount(), 2);

  int wasFound = -1;
  LockedSharedPointer<Widget>* heapHolder = LockedSharedPointer<Widget>::FromHandleChecked(h1, &wasFound);
  EXPECT_EQ(wasFound, 1);
  EXPECT_TRUE(heapHolder->IsHeapMade());
  EXPECT_TRUE(heapHolder->IsSet());
  LockedSharedPointer<Widget> taken;
  // heapHolder is a dangling pointer after this call and must not be deleted again. one and taken
  // are now the two shares of Widget 1, so releasing both destroys it.
  taken.AssignFromHeapHolder(heapHolder);  // destroys the heap holder
  EXPECT_EQ(taken->number, 1);

  one.Release();
  taken.Release();
  EXPECT_EQ(g_destroyed, 1);
  // The last release removed h1 from the table. A failed lookup still returns an allocated, empty
  // holder, which the caller has to free.
  heapHolder = LockedSharedPointer<Widget>::FromHandleChecked(h1, &wasFound);
  EXPECT_EQ(wasFound, 0);
  EXPECT_FALSE(heapHolder->IsSet());
  LockedSharedPointer<Widget>::Delete(heapHolder);

  heapHolder = LockedSharedPointer<Widget>::FromHandleChecked(0, &wasFound);
  EXPECT_EQ(wasFound, 1);  // handle 0 counts as found, and gives an empty holder
  EXPECT_FALSE(heapHolder->IsSet());
  LockedSharedPointer<Widget>::Delete(heapHolder);

  // A handle is only looked up as the type it was given for.
  LockedSharedPointer<Gadget> other;
  // h2 is in the table but was registered with Widget's type key, so the lookup as Gadget finds
  // nothing. The entry itself is untouched: with h1 retired, h2 is the one left over tableBefore.
  EXPECT_FALSE(other.TakeHandle(h2));
  EXPECT_EQ(ObjectHandleTable::Count(), tableBefore + 1);
  two.Release();
  found.Release();
  EXPECT_EQ(ObjectHandleTable::Count(), tableBefore);
  EXPECT_EQ(LockedSharedPointer<Widget>().GetHandle(), 0u);
}

TEST(LockedSharedPointer, BoxesOwnedAndUnowned) {
  g_destroyed = 0;
  LockedSharedPointer<Widget> origin(new Widget(7));

  // Owned: the first receiver deletes it.
  LockedSharedPointerBox<Widget>* owned = origin.NewBox(true);
  EXPECT_EQ(origin.ShareCount(), 2);
  // The receiver's share makes the count 3, then deleting the owned box drops its heap holder and
  // leaves 2. The pointer owned must not be used after this.
  LockedSharedPointer<Widget> receiver(owned);
  EXPECT_EQ(receiver->number, 7);
  EXPECT_EQ(receiver.LastBox(), nullptr);
  EXPECT_EQ(origin.ShareCount(), 2);  // the box's own share went with it

  // Unowned: survives and is remembered until DeleteSourceBox.
  LockedSharedPointerBox<Widget>* kept = origin.NewBox(false);
  LockedSharedPointer<Widget> user;
  user.AssignFromBox(kept);
  EXPECT_EQ(user.LastBox(), kept);
  // The four shares are origin, receiver, the heap holder inside kept, and user.
  EXPECT_EQ(origin.ShareCount(), 4);
  LockedSharedPointer<Widget> second(kept);
  EXPECT_EQ(origin.ShareCount(), 5);
  // Release also forgets the remembered box. second had stored kept as well, so this leaves user
  // as the one holder that refers to the box when it is deleted next.
  second.Release();
  user.DeleteSourceBox();
  EXPECT_EQ(user.LastBox(), nullptr);
  EXPECT_EQ(origin.ShareCount(), 3);  // box gone; user keeps its share

  // Without a box: a holder that took its share from another is released,
  // one that attached its object itself is left alone.
  user.Reset();
  EXPECT_FALSE(user.IsSet());
  LockedSharedPointer<Widget> attached(new Widget(8));
  // Attach leaves the source null, which is how a holder that brought its own object is told apart
  // and kept.
  attached.AssignFromBox(nullptr);
  EXPECT_TRUE(attached.IsSet());

  receiver.Release();
  origin.Release();
  // receiver and origin were the last two shares of Widget 7. Widget 8 still lives in attached, so
  // the total is 1.
  EXPECT_EQ(g_destroyed, 1);
  LockedSharedPointerBox<Widget>::Delete(nullptr);
}

// Lives on the test's stack, so Release only counts down and never deletes. That keeps the count
// readable after the VARIANT has dropped its reference.
class CountedUnknown : public IUnknown {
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
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  std::atomic<ULONG> count{1};
};

TEST(LockedSharedPointer, SharedVariantIsClearedOnceOnTheLastRelease) {
  CountedUnknown object;
  LockedSharedPointer<HeapBlock> holder;
  CreateSharedVariant(&holder);
  VARIANT* value = SharedVariant(holder);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(V_VT(value), VT_EMPTY);
  // Storing a pointer with V_UNKNOWN adds no reference, so the VARIANT's own one is taken by hand:
  // the count goes from 1 to 2, and clearing the VARIANT gives it back.
  object.AddRef();
  V_VT(value) = VT_UNKNOWN;
  V_UNKNOWN(value) = &object;
  {
    // The copy carries the deleter along with the share, so the VARIANT is still cleared although
    // the holder that was set up first lets go earlier.
    LockedSharedPointer<HeapBlock> copy(holder);
    holder.Release();
    EXPECT_EQ(object.count, 2u);
  }
  EXPECT_EQ(object.count, 1u);
}

TEST(LockedSharedPointer, GdiHandlesAndRecords) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 9);
  ReleaseOwnedDC(nullptr, screen);
  ASSERT_NE(bitmap, nullptr);
  {
    LockedSharedPointer<GdiObjectRecord> image;
    GdiObjectRecord::CreateShared(&image, bitmap);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 9);
    EXPECT_EQ(image->ownsHandle, 1);
    // Leaving the scope releases copy and then image; the second of these is the last share and
    // destroys the bitmap.
    LockedSharedPointer<GdiObjectRecord> copy(image);
  }
  EXPECT_EQ(GetObjectType(bitmap), 0u);  // destroyed with the last holder

  {
    LockedSharedPointer<GdiObjectRecord> empty;
    // A null handle still produces a record, so IsSet says that a record exists, not that it holds
    // a bitmap.
    GdiObjectRecord::CreateShared(&empty, nullptr);
    EXPECT_TRUE(empty.IsSet());
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->handle, nullptr);
  }

  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  {
    LockedSharedPointer<HGDIOBJ> handle;
    CreateSharedGdiHandle(&handle, brush);
    // The shared object is the one-word block, so Get returns the address of the slot and the
    // brush is read through it.
    EXPECT_EQ(*handle.Get(), brush);
  }
  EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST(DestroyGdiHandle, IconsBitmapsAndEmptySlots) {
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseOwnedDC(nullptr, screen);
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
  ICONINFO info = {TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  // CreateIconIndirect made its own copies of both bitmaps, so the originals can go while the icon
  // stays valid.
  DeleteOwnedGdiObject(mask);
  DeleteOwnedGdiObject(colour);
  HGDIOBJ slot = icon;
  EXPECT_TRUE(DestroyGdiHandle(&slot));
  EXPECT_EQ(slot, nullptr);
  ICONINFO gone = {};
  EXPECT_FALSE(GetIconInfo(icon, &gone));

  // A plain bitmap is not accepted by GetIconInfo, so this takes the DeleteObject path.
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  slot = bitmap;
  EXPECT_TRUE(DestroyGdiHandle(&slot));
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(GetObjectType(bitmap), 0u);

  slot = nullptr;
  EXPECT_FALSE(DestroyGdiHandle(&slot));
  EXPECT_EQ(slot, nullptr);
}

TEST(KeyedListGroup, CreatedSharedAndDestroyedWithTheLastHolder) {
  LockedSharedPointer<KeyedListGroup> group;
  KeyedListGroup::CreateShared(&group);
  ASSERT_TRUE(group.IsSet());
  EXPECT_EQ(group->alive, 1);
  ASSERT_NE(group->listA, nullptr);
  ASSERT_NE(group->holderD->List(), nullptr);
  group->listA->InsertString("m", LLF_DATA_HEAP, kListAppend, MemStrDup("v"), nullptr);
  LockedSharedPointer<KeyedListGroup> other(group);
  group.Release();
  EXPECT_EQ(other->listA->Count(), 1);
}

TEST(VYNHANDLE, ConstructedEmptyAndReleasesWhatItHolds) {
  LockedSharedPointer<VYNHANDLE> handle(new VYNHANDLE());
  EXPECT_TRUE(CheckRecordTag("+VYNHANDLE", handle.Get()));
  EXPECT_TRUE(IsVYNHANDLE(handle.Get()));
  EXPECT_EQ(handle->kind, 0);
  EXPECT_TRUE(handle->name.IsEmpty());
  handle->name.Assign("named");
  handle->text.Assign("127.0.0.1");
  handle->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  handle->mutex = INVALID_HANDLE_VALUE;  // not closed
  handle->data = MemAlloc(100);
  handle->EnsureLock("TCP");
  EXPECT_STREQ(handle->lock->name, "TCP");
  // The value is copied out first because the record no longer exists after Release.
  HANDLE event = handle->event;
  handle.Release();
  EXPECT_FALSE(CloseKernelHandle(event));  // closed with the record
}

// --- Threads -------------------------------------------------------------

// Eight threads look objects up by handle, share them, pass them through
// boxes and drop them, while the first holders of the objects are released
// at random moments. Every object is destroyed exactly once, and a lookup
// never yields an object whose destruction has begun.
TEST(LockedSharedPointerStress, EightThreadsShareReleaseAndLookUp) {
  constexpr int kObjects = 512;
  constexpr int kThreads = 8;
  constexpr int kSteps = 8000;
  g_destroyed = 0;
  LONG tableBefore = ObjectHandleTable::Count();

  // exchange(nullptr) hands each root to at most one thread, so no first holder is deleted twice.
  std::vector<std::atomic<LockedSharedPointer<Widget>*>> roots(kObjects);
  std::vector<DWORD> handles(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    roots[i] = new LockedSharedPointer<Widget>(new Widget(i));
    // Every object is numbered before the worker threads start; after that the handles vector is
    // only read and needs no lock.
    handles[i] = roots[i].load()->GetHandle();
  }
  std::atomic<int> stale{0};
  std::atomic<int> wrong{0};

  // Many threads numbering one fresh object get the same handle.
  LockedSharedPointer<Widget> fresh(new Widget(-1));
  std::vector<DWORD> seen(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        LockedSharedPointer<Widget> mine(fresh);
        // Each thread writes its own element, so seen needs no lock either.
        seen[t] = mine.GetHandle();
      });
    }
    for (auto& thread : threads) thread.join();
  }
  for (DWORD h : seen) EXPECT_EQ(h, seen[0]);
  fresh.Release();

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Fixed seeds repeat each thread's choice of objects and operations, though not how the
      // threads interleave.
      std::mt19937 random(100 + t);
      for (int step = 0; step < kSteps; ++step) {
        int i = static_cast<int>(random() % kObjects);
        unsigned op = random() % 16;
        if (op == 0) {
          // Drop the object's first holder (once, by whoever claims it).
          LockedSharedPointer<Widget>* root = roots[i].exchange(nullptr);
          if (root) LockedSharedPointer<Widget>::Delete(root);
          continue;
        }
        LockedSharedPointer<Widget> found;
        // The heap holder is destroyed here even when the handle was already retired and it came
        // back empty.
        found.AssignFromHeapHolder(LockedSharedPointer<Widget>::FromHandle(handles[i]));
        Widget* widget = found.Get();
        if (!widget) continue;
        if (widget->magic != kAlive) stale.fetch_add(1);
        if (widget->number != i) wrong.fetch_add(1);
        // The raw widget pointer is used further down, so copy must hold a share before found
        // gives its own up.
        LockedSharedPointer<Widget> copy(found);
        found.Release();
        if (op < 6) {
          // Operations 1, 3 and 5 make an owned box, which fromBox deletes on taking it; 2 and 4
          // make an unowned one, which this thread must delete itself.
          LockedSharedPointerBox<Widget>* box = copy.NewBox(op & 1);
          LockedSharedPointer<Widget> fromBox(box);
          if (!(op & 1)) LockedSharedPointerBox<Widget>::Delete(box);
          if (fromBox.Get() != widget || widget->magic != kAlive) stale.fetch_add(1);
        }
        if (copy.GetHandle() != handles[i]) wrong.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(wrong, 0);
  for (int i = 0; i < kObjects; ++i) {
    LockedSharedPointer<Widget>* root = roots[i].exchange(nullptr);
    if (root) LockedSharedPointer<Widget>::Delete(root);
  }
  // 512 widgets from the roots plus the one in fresh: 513 destructions, each counted once.
  EXPECT_EQ(g_destroyed, kObjects + 1);
  EXPECT_EQ(ObjectHandleTable::Count(), tableBefore);
  for (int i = 0; i < kObjects; ++i) {
    int found = -1;
    LockedSharedPointer<Widget>* holder = LockedSharedPointer<Widget>::FromHandleChecked(handles[i], &found);
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(holder->IsSet());
    LockedSharedPointer<Widget>::Delete(holder);
  }
}

}  // namespace
