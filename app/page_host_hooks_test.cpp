/*
 * Swaps the process-wide hooks for an empty set, then for counting ones, and checks what each call
 * answers.
 */
#include "app/page_host_hooks.h"

#include <gtest/gtest.h>

namespace {

struct Calls {
  int setUp = 0;
  int tearDown = 0;
};

TEST(PageHostHooks, CallsReachTheInstalledHostAndAreSafeWithoutOne) {
  // The host the process installed comes back at the end.
  const PageHostHooks installed = SetPageHostHooks(PageHostHooks());
  EXPECT_FALSE(IsPageHostInstalled());
  EXPECT_EQ(RunPageHostSetUp(), 1);
  RunPageHostTearDown();

  Calls calls;
  PageHostHooks hooks;
  hooks.context = &calls;
  hooks.setUp = [](void* context) {
    static_cast<Calls*>(context)->setUp++;
    // Unlike the 1 answered without a host, so the hook's own result is seen to come through.
    return 0;
  };
  hooks.tearDown = [](void* context) { static_cast<Calls*>(context)->tearDown++; };
  SetPageHostHooks(hooks);
  EXPECT_TRUE(IsPageHostInstalled());
  EXPECT_EQ(RunPageHostSetUp(), 0);
  RunPageHostTearDown();
  EXPECT_EQ(calls.setUp, 1);
  EXPECT_EQ(calls.tearDown, 1);
  // Also drops the pointer to the local calls before it dies.
  SetPageHostHooks(installed);
}

}  // namespace
