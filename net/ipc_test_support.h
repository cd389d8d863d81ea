// A fake page for the inter-instance tests: installs itself as the page
// event delivery and as the main container, records every call (name, flags,
// arguments as texts) and answers with a fixed value.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <utility>
#include <vector>

#include "net/ipc_message.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "testing/message_pump.h"
#include "ui/page_events.h"
#include "ui/window_lists.h"
#include "ui/window_object.h"

class FakeIpcPage : public PageEventDelivery {
 public:
  struct Call {
    std::string name;
    DWORD flags;
    std::vector<std::wstring> args;
  };

  FakeIpcPage() : container_(new VYNBASECONTAINER()) {
    previous_ = SetPageEventDelivery(this);
    SetIpcMainContainer(nullptr, container_);
  }
  ~FakeIpcPage() override {
    SetIpcMainContainer(nullptr, ContainerPointer());
    SetPageEventDelivery(previous_);
    if (windowObject_.IsSet()) {
      WindowObjectList()->RemoveKey(windowObject_.Get());
      windowObject_.Release();
      VYNRemoveWindowParam(window_);
    }
    if (window_) DestroyWindow(window_);
  }

  // Gives the fake a main container window, as the program's is: a plain
  // window of this thread whose window object holds the container.
  HWND MakeMainWindow() {
    window_ = CreateWindowA("STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!window_) return nullptr;
    VYNCreateWindowParam(&windowObject_, window_, nullptr, "main", 0);
    if (windowObject_.IsSet()) windowObject_->container.Assign(container_);
    SetIpcMainContainer(window_, container_);
    return window_;
  }
  WindowPointer& windowObject() { return windowObject_; }

  LONG Deliver(HWND target, const char* eventName, DWORD flags, const VARIANT* args, int argCount,
               VARIANT* result, const ContainerPointer& container) override {
    Call call{eventName, flags, {}};
    for (int i = 0; i < argCount; ++i) {
      VARIANT text;
      VariantInit(&text);
      if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&args[i]), VARIANT_ALPHABOOL, VT_BSTR)))
        call.args.emplace_back(text.bstrVal, SysStringLen(text.bstrVal));
      VariantClear(&text);
    }
    {
      SectionLock lock(lock_);
      calls.push_back(call);
    }
    if (result) {
      VariantInit(result);
      if (answerNumber) {
        result->vt = VT_I4;
        result->lVal = number;
      } else if (!answer.empty()) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(answer.data(), static_cast<UINT>(answer.size()));
      }
    }
    return answerNumber ? number : 0;
  }

  // The container the fake stands for (the main container).
  const ContainerPointer& container() const { return container_; }

  size_t CallCount() {
    SectionLock lock(lock_);
    return calls.size();
  }

  std::vector<Call> calls;
  std::wstring answer;      // a text answer (when not empty)
  bool answerNumber = false;
  LONG number = 0;

 private:
  CriticalSection lock_;
  PageEventDelivery* previous_ = nullptr;
  ContainerPointer container_;
  HWND window_ = nullptr;
  WindowPointer windowObject_;
};

// Starts a second copy of the test executable with the variables set (for
// its static-initialiser client), serves this thread's messages until it
// ends and answers its exit code (1000 when it could not run).
inline UINT RunSelfWithVariables(const std::vector<std::pair<std::string, std::string>>& variables) {
  for (const auto& variable : variables) SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
  char exe[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string command = std::string("\"") + exe + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &info);
  for (const auto& variable : variables) SetEnvironmentVariableA(variable.first.c_str(), nullptr);
  if (!started) return 1000;
  ScopedHandle thread(info.hThread);
  ScopedHandle process(info.hProcess);
  if (!PumpUntilSignalled(process.get(), 120000)) {
    TerminateProcess(process.get(), 1001);
    WaitForSingleObject(process.get(), 5000);
  }
  DWORD code = 1000;
  GetExitCodeProcess(process.get(), &code);
  return code;
}
