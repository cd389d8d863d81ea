// The seam between start-up and the page host.
//
// Start-up calls SetUp on the main thread after the hidden main window
// exists and before the application is loaded (it starts the local HTTP
// listener, registers the "vyn:" namespace handler, writes the browser's
// feature-control values and registers the script object's class factory),
// and TearDown on the main thread after the main message loop has ended
// (revokes the class factory, unregisters the namespace). Until a host is
// installed both calls do nothing and pages are not shown: container windows
// stay empty skinned windows.
//
// The context belongs to the installer and must live until TearDown has
// returned. Installed once, from app/layer_wiring.cpp, before start-up.
#pragma once

struct PageHostHooks {
  void* context = nullptr;
  // 1 when the page host is ready; 0 stops start-up with its fatal error.
  int (*setUp)(void* context) = nullptr;
  void (*tearDown)(void* context) = nullptr;
};

// Answers the hooks installed before.
PageHostHooks SetPageHostHooks(const PageHostHooks& hooks);
// True once a host with a set-up call is installed.
bool IsPageHostInstalled();
// Null-safe calls of the installed hooks: SetUp answers 1 without a host.
int RunPageHostSetUp();
void RunPageHostTearDown();
