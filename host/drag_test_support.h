// Test support for drag and drop: a page element and a page that records
// the events it receives and answers them from tables.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <map>
#include <string>
#include <vector>

#include "ui/page_events.h"

// An element of a page (a plain dispatch object, so its scope is null).
class FakeElement final : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  ULONG refs = 1;
};

// The page: records each event with its arguments (as text, null for an
// empty object) and answers from a table.
struct Event {
  std::string name;
  DWORD flags;
  std::vector<std::wstring> args;
};

class RecordingPage final : public PageEventDelivery {
 public:
  LONG Deliver(HWND, const char* name, DWORD flags, const VARIANT* args, int count, VARIANT* result,
               const ContainerPointer&) override {
    Event event{name, flags, {}};
    for (int i = 0; i < count; ++i) {
      if (V_VT(&args[i]) == VT_DISPATCH) {
        event.args.push_back(V_DISPATCH(&args[i]) ? L"object" : L"null");
        continue;
      }
      VARIANT text;
      VariantInit(&text);
      VariantChangeType(&text, const_cast<VARIANT*>(&args[i]), 0, VT_BSTR);
      event.args.push_back(V_BSTR(&text));
      VariantClear(&text);
    }
    events.push_back(event);
    auto answer = answers.find(name);
    if (result && answer != answers.end()) {
      V_VT(result) = VT_I4;
      V_I4(result) = answer->second;
    }
    auto text = textAnswers.find(name);
    if (result && text != textAnswers.end()) {
      V_VT(result) = VT_BSTR;
      V_BSTR(result) = SysAllocString(text->second.c_str());
    }
    return 0;
  }
  std::vector<Event> events;
  std::map<std::string, LONG> answers;
  std::map<std::string, std::wstring> textAnswers;
};

// Installs the page for the test's lifetime.
class InstalledPage {
 public:
  explicit InstalledPage(PageEventDelivery* page) : previous_(SetPageEventDelivery(page)) {}
  ~InstalledPage() { SetPageEventDelivery(previous_); }

 private:
  PageEventDelivery* previous_;
};
