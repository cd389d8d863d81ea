#include "runtime/thread_slot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "testing/thread_end.h"

namespace {

// Counts the objects alive; each owns heap blocks, as the objects kept per
// thread do.
struct Counted {
  static LONG& Alive() {
    static LONG alive = 0;
    return alive;
  }
  Counted() { InterlockedIncrement(&Alive()); }
  ~Counted() { InterlockedDecrement(&Alive()); }
  std::vector<std::string> names;
  std::map<int, std::string> table;
};

ThreadSlot<Counted> g_counted;
ThreadSlot<std::vector<std::string>> g_firstChain;
ThreadSlot<std::vector<std::string>> g_secondChain;

TEST(ThreadSlotTest, EachThreadHasItsOwnObjectMadeOnFirstUse) {
  Counted& mine = g_counted.Get();
  mine.names.assign(1, "test thread");  // a run before in this process left its own
  EXPECT_EQ(&mine, &g_counted.Get());
  EXPECT_EQ(&mine, g_counted.Find());
  const DWORD answer = RunOnThreadThatEnds([&]() -> DWORD {
    if (g_counted.Find()) return 1;  // nothing made before the first Get
    Counted& theirs = g_counted.Get();
    if (&theirs == &mine || !theirs.names.empty()) return 2;
    theirs.names.push_back("worker");
    return g_counted.Find() == &theirs ? 0 : 3;
  });
  EXPECT_EQ(0u, answer);
  ASSERT_EQ(1u, mine.names.size());
  EXPECT_EQ("test thread", mine.names[0]);
}

TEST(ThreadSlotTest, SlotsOfTheSameTypeKeepObjectsApart) {
  g_firstChain.Get().push_back("a");
  g_secondChain.Get().push_back("b");
  EXPECT_NE(&g_firstChain.Get(), &g_secondChain.Get());
  EXPECT_EQ(std::vector<std::string>{"a"}, g_firstChain.Get());
  EXPECT_EQ(std::vector<std::string>{"b"}, g_secondChain.Get());
  g_firstChain.Get().clear();
  g_secondChain.Get().clear();
}

// Threads that end, by returning or by ExitThread, destroy their objects and
// give back every block they held; none faults or hangs as it ends.
TEST(ThreadSlotTest, AThreadsObjectIsDestroyedWhenTheThreadEnds) {
  g_counted.Get();
  g_firstChain.Get();
  const LONG aliveBefore = Counted::Alive();
  const LONG blocksBefore = LiveHeapBlocks();
  for (int round = 0; round < 20; ++round) {
    const bool exitThread = round % 2 == 1;
    const DWORD answer = RunOnThreadThatEnds([exitThread]() -> DWORD {
      Counted& counted = g_counted.Get();
      for (int i = 0; i < 50; ++i) {
        counted.names.push_back(std::string(100, static_cast<char>('a' + i % 26)));
        counted.table[i] = counted.names.back();
      }
      g_firstChain.Get().assign(10, std::string(64, 'x'));
      if (exitThread) ExitThread(7);
      return 7;
    });
    EXPECT_EQ(7u, answer) << "round " << round;
  }
  EXPECT_EQ(aliveBefore, Counted::Alive());
  EXPECT_EQ(blocksBefore, LiveHeapBlocks());
}

TEST(ThreadSlotTest, ReachingTheObjectKeepsTheLastError) {
  const DWORD answer = RunOnThreadThatEnds([]() -> DWORD {
    SetLastError(ERROR_FILE_NOT_FOUND);
    g_counted.Get();  // made
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return 1;
    SetLastError(ERROR_ACCESS_DENIED);
    g_counted.Get();  // found
    g_counted.Find();
    return GetLastError() == ERROR_ACCESS_DENIED ? 0 : 2;
  });
  EXPECT_EQ(0u, answer);
}

// Many threads at once take the slot on their first use and each keeps its
// own object.
TEST(ThreadSlotTest, ThreadsStartingTogetherEachGetTheirOwn) {
  static ThreadSlot<std::string> fresh;
  constexpr int kThreads = 8;
  ScopedHandle startEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE start = startEvent.get();
  struct Context {
    HANDLE start;
    int number;
  };
  struct Thread {
    static DWORD WINAPI Run(void* argument) {
      auto* context = static_cast<Context*>(argument);
      WaitForSingleObject(context->start, INFINITE);
      fresh.Get() = std::to_string(context->number);
      Sleep(10);
      return fresh.Get() == std::to_string(context->number) ? 0 : 1;
    }
  };
  Context contexts[kThreads];
  ScopedHandle owned[kThreads];
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    contexts[i] = {start, i};
    owned[i].reset(CreateThread(nullptr, 0, &Thread::Run, &contexts[i], 0, nullptr));
    threads[i] = owned[i].get();
    ASSERT_NE(nullptr, threads[i]);
  }
  SetEvent(start);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(kThreads, threads, TRUE, 10000));
  for (HANDLE thread : threads) {
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(0u, code);
  }
}

}  // namespace

namespace {

// What reaching a thread's object costs, beside a C++ thread_local of the
// same type. Disabled in the normal run; run it with
//   runtime_tests --gtest_also_run_disabled_tests --gtest_filter=*ThreadSlotBenchmark*
TEST(ThreadSlotBenchmark, DISABLED_NanosecondsToReachTheObject) {
  static ThreadSlot<std::vector<int>> slot;
  thread_local std::vector<int>* plain = nullptr;  // a pointer: nothing to destroy
  constexpr int kCalls = 10000000;
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  auto nanoseconds = [&]() {
    return 1e9 * static_cast<double>(stop.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) /
           kCalls;
  };
  size_t sum = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kCalls; ++i) sum += slot.Get().size();
    QueryPerformanceCounter(&stop);
    printf("thread slot: %.1f ns a call to Get\n", nanoseconds());
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kCalls; ++i) {
      if (!plain) plain = new std::vector<int>();
      sum += plain->size();
    }
    QueryPerformanceCounter(&stop);
    printf("thread slot: %.1f ns a read of a thread_local pointer\n", nanoseconds());
  }
  delete plain;
  plain = nullptr;
  EXPECT_EQ(0u, sum);
}

}  // namespace
