// Test support for window tests: a recording page that answers events by
// name, and helpers to pump and wait for windows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/message_pump.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/page_events.h"
#include "ui/process_state.h"
#include "ui/window_lists.h"

// A page standing in for the script object model: records every event and
// answers from a table (VYNACTION_CONTINUE when the event is not listed).
class FakePage : public PageEventDelivery {
 public:
  struct Call {
    HWND target;
    std::string name;
    DWORD flags;
    std::vector<VARIANT> args;
    DWORD thread;
    HWND source;  // the window of the call's source container, or null
  };

  FakePage() { previous_ = SetPageEventDelivery(this); }
  ~FakePage() override {
    SetPageEventDelivery(previous_);
    for (Call& call : calls_)
      for (VARIANT& v : call.args) VariantClear(&v);
  }

  void RecordPositionNotices(bool record) { recordPositions_ = record; }
  static bool IsWindowNotice(const char* name) {
    for (const char* notice : {"VYNOnWindowMoved", "VYNOnWindowSized", "VYNOnActivateWindow", "VYNOnDeactivateWindow",
                               "VYNOnWindowFocus", "VYNOnWindowBlur", "VYNOnEnableWindow", "VYNOnDisableWindow",
                               "VYNOnBeforeWindowVisible", "VYNOnAfterWindowVisible", "VYNOnVYNCCActivate",
                               "VYNOnVYNCCDeactivate"}) {
      if (strcmp(name, notice) == 0) return true;
    }
    return false;
  }
  void Answer(const std::string& name, LONG answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[name] = answer;
  }
  LONG Deliver(HWND target, const char* eventName, DWORD flags, const VARIANT* args, int argCount,
               VARIANT* result, const ContainerPointer& container) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Notices the window raises by itself (moves, sizes, activation, focus)
    // are left out unless asked for.
    if (!recordPositions_ && IsWindowNotice(eventName)) return VYNACTION_CONTINUE;
    Call call{target, eventName, flags, {}, GetCurrentThreadId(), container.IsSet() ? container->hostWindow : nullptr};
    for (int i = 0; i < argCount; ++i) {
      VARIANT copy;
      VariantInit(&copy);
      VariantCopy(&copy, const_cast<VARIANT*>(&args[i]));
      call.args.push_back(copy);
    }
    calls_.push_back(call);
    auto it = answers_.find(eventName);
    return it == answers_.end() ? VYNACTION_CONTINUE : it->second;
  }
  std::vector<std::string> Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const Call& call : calls_) names.push_back(call.name);
    return names;
  }
  int Count(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const Call& call : calls_) n += call.name == name;
    return n;
  }
  const Call* Last(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, LONG> answers_;
  std::vector<Call> calls_;
  PageEventDelivery* previous_ = nullptr;
  bool recordPositions_ = false;
};

// A container window on this thread (no rectangle unless given).
inline HWND MakeWindow(DWORD flags, const RECT* rect = nullptr, const char* name = "w",
                       const char* url = "vyn:/page.htm") {
  HWND window = nullptr;
  VYNIBCCreate(nullptr, "Test", url, rect, nullptr, name, flags, 0, &window, ContainerPointer(),
               ContainerPointer());
  return window;
}

// Destroys a window of this thread and drains the queue.
inline void DestroyNow(HWND window) {
  if (IsWindow(window)) DestroyWindow(window);
  PumpFor(1);
}

// Takes a window object made with VYNCreateWindowParam on a plain window
// off the window and out of the list of window objects.
inline void DropWindowObject(HWND window, WindowPointer* object) {
  WindowObjectList()->RemoveKey(object->Get());
  object->Release();
  VYNRemoveWindowParam(window);
}

inline void EnsureWindowClasses() {
  static int registered = RegisterContainerWindowClasses();
  (void)registered;
}

// A fixture that makes container windows on the test's thread (at 40,40
// sized 260 x 160 unless given) and destroys them after the test.
class ContainerWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWindowClasses();
    SetProcessState(kProcessStateRunning);
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyNow(w);
  }
  HWND Make(DWORD flags, const RECT* rect = nullptr) {
    RECT def = {40, 40, 300, 200};
    HWND w = MakeWindow(flags, rect ? rect : &def);
    windows_.push_back(w);
    return w;
  }
  std::vector<HWND> windows_;
};
