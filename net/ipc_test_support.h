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
#include "ui/page_events.h"

class FakeIpcPage : public PageEventDelivery {
 public:
  struct Call {
    std::string name;
    DWORD flags;
    std::vector<std::wstring> args;
  };

  FakeIpcPage() : container_(new VYNBASECONTAINER()) {
    InitializeCriticalSection(&lock_);
    previous_ = SetPageEventDelivery(this);
    SetIpcMainContainer(nullptr, container_);
  }
  ~FakeIpcPage() override {
    SetIpcMainContainer(nullptr, ContainerPointer());
    SetPageEventDelivery(previous_);
    DeleteCriticalSection(&lock_);
  }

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
    EnterCriticalSection(&lock_);
    calls.push_back(call);
    LeaveCriticalSection(&lock_);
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

  size_t CallCount() {
    EnterCriticalSection(&lock_);
    size_t count = calls.size();
    LeaveCriticalSection(&lock_);
    return count;
  }

  std::vector<Call> calls;
  std::wstring answer;      // a text answer (when not empty)
  bool answerNumber = false;
  LONG number = 0;

 private:
  CRITICAL_SECTION lock_;
  PageEventDelivery* previous_ = nullptr;
  ContainerPointer container_;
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
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &process);
  for (const auto& variable : variables) SetEnvironmentVariableA(variable.first.c_str(), nullptr);
  if (!started) return 1000;
  DWORD start = GetTickCount();
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 1000, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    if (GetTickCount() - start > 120000) {
      TerminateProcess(process.hProcess, 1001);
      break;
    }
  }
  DWORD code = 1000;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}
