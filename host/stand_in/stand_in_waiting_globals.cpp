// The window's globals put from outside before the page's script engine is made.
#include "host/stand_in/stand_in_waiting_globals.h"

#include <dispex.h>

#include <cwchar>

#include "host/browser_ids.h"

namespace stand_in {

DISPID WaitingGlobals::Find(const wchar_t* name, DWORD flags) {
  if (!name) return DISPID_UNKNOWN;
  // New names are taken only while the next number, kFirst plus the count so far, is still within
  // kLast; after 0x10000 names an unknown one gets DISPID_UNKNOWN.
  const bool ensure = (flags & fdexNameEnsure) && kFirst + static_cast<DISPID>(names_.Count()) <= kLast;
  const DISPID number = names_.Find(name, ensure);
  if (!number) return DISPID_UNKNOWN;
  // names_ counts from one, so a number past the size of entries_ is a name just added. Its entry
  // is made here, which keeps both lists in step.
  if (static_cast<size_t>(number) > entries_.size()) {
    entries_.emplace_back();
    entries_.back().lookUp = flags;
    VariantInit(&entries_.back().value);
  }
  return kFirst + number - 1;
}

const std::wstring* WaitingGlobals::Name(DISPID id) const { return Holds(id) ? names_.Name(id - kFirst + 1) : nullptr; }

bool WaitingGlobals::Waits(const wchar_t* name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].waiting && _wcsicmp(names_.Name(static_cast<DISPID>(i + 1))->c_str(), name) == 0) return true;
  }
  return false;
}

bool WaitingGlobals::Keep(DISPID id, LCID locale, WORD flags, const DISPPARAMS* params) {
  if (!Holds(id) || (flags & ~(DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) || !flags || !params ||
      params->cArgs != 1) {
    return false;
  }
  Entry& entry = entries_[static_cast<size_t>(id - kFirst)];
  if (!entry.waiting) return false;
  // Copied into a local first: when the copy fails, the value kept before is still whole.
  VARIANT value;
  VariantInit(&value);
  if (FAILED(VariantCopy(&value, &params->rgvarg[0]))) return false;
  VariantClear(&entry.value);
  entry.value = value;
  entry.put = flags;
  entry.locale = locale;
  return true;
}

void WaitingGlobals::PutInto(IDispatch* global) {
  IDispatchEx* globalEx = nullptr;
  if (global) global->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&globalEx));
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (!entry.waiting) continue;
    // Cleared before the engine is called, so that Keep refuses any later put to this entry.
    entry.waiting = false;
    if (!globalEx) {
      VariantClear(&entry.value);
      continue;
    }
    BSTR name = SysAllocString(names_.Name(static_cast<DISPID>(i + 1))->c_str());
    DISPID id = DISPID_UNKNOWN;
    // A name looked up but never put is still looked up in the global with its own flags; only the
    // put is left out.
    if (SUCCEEDED(globalEx->GetDispID(name, entry.lookUp, &id)) && entry.put) {
      // A put must name its one argument DISPID_PROPERTYPUT.
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS params = {&entry.value, &named, 1, 1};
      globalEx->InvokeEx(id, entry.locale, entry.put, &params, nullptr, nullptr, nullptr);
    }
    SysFreeString(name);
    VariantClear(&entry.value);
  }
  if (globalEx) globalEx->Release();
}

// Names and entries stay, so numbers given out are still held, but Keep takes no more values.
void WaitingGlobals::Clear() {
  for (Entry& entry : entries_) {
    entry.waiting = false;
    VariantClear(&entry.value);
  }
}

}  // namespace stand_in
