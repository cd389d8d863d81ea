/*
 * Checks that a slot hands over an installed struct whole, first on one thread and then while a
 * writer races a reader. Both tests use one small struct whose function is called with the context
 * stored beside it. The second test picks functions that reject a foreign context, so mixed pairs
 * can be counted.
 */
#include "runtime/hook_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct TestHooks {
  void* context = nullptr;
  int (*answer)(void* context) = nullptr;
};

int AnswerContext(void* context) { return *static_cast<int*>(context); }

TEST(HookSlot, EmptyUntilInstalledAndAnswersTheOldHooks) {
  static HookSlot<TestHooks> slot;
  EXPECT_EQ(slot.Get().answer, nullptr);
  int value = 7;
  TestHooks hooks;
  hooks.context = &value;
  hooks.answer = AnswerContext;
  TestHooks old = slot.Install(hooks);
  EXPECT_EQ(old.answer, nullptr);
  TestHooks now = slot.Get();
  EXPECT_EQ(now.answer(now.context), 7);
  old = slot.Install(TestHooks());
  EXPECT_EQ(old.context, &value);
  EXPECT_EQ(slot.Get().context, nullptr);
}

// A reader on another thread sees a whole installation: the context always
// belongs to the function it comes with.
TEST(HookSlot, ReadersNeverSeeHalfAnInstallation) {
  static HookSlot<TestHooks> slot;
  static int first = 1;
  static int second = 2;
  // Each function answers -1 for the other's context: &first paired with two would add one to
  // torn.
  auto one = [](void* context) { return context == &first ? 1 : -1; };
  auto two = [](void* context) { return context == &second ? 2 : -1; };
  TestHooks a{&first, one};
  TestHooks b{&second, two};
  slot.Install(a);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      TestHooks hooks = slot.Get();
      if (hooks.answer(hooks.context) < 0) ++torn;
    }
  });
  for (int i = 0; i < 20000; ++i) slot.Install(i % 2 ? a : b);
  // Must come before join, since the reader loops until it sees the flag.
  stop = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
