#include "app/page_host_hooks.h"

namespace {

// Written once before start-up, read on the main thread.
PageHostHooks g_hooks;

}  // namespace

PageHostHooks SetPageHostHooks(const PageHostHooks& hooks) {
  PageHostHooks previous = g_hooks;
  g_hooks = hooks;
  return previous;
}

bool IsPageHostInstalled() { return g_hooks.setUp != nullptr; }

int RunPageHostSetUp() { return g_hooks.setUp ? g_hooks.setUp(g_hooks.context) : 1; }

void RunPageHostTearDown() {
  if (g_hooks.tearDown) g_hooks.tearDown(g_hooks.context);
}
