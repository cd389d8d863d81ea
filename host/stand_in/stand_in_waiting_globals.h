// The window's globals put from outside before the page's script engine is made.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "host/stand_in/stand_in_name_list.h"

namespace stand_in {

// The object model puts its script classes and constants on the window of every page as the page is
// shown, before the page's first script (a page that runs none makes no engine, stand_in_page.cpp): each
// such name gets a member number of the window's own, its value waits here, and when the engine is made
// they are put into its global in the order they came, as each was put from outside. A number given
// before reaches the global's member of its name from then on. Page thread only.
class WaitingGlobals {
 public:
  WaitingGlobals() = default;
  ~WaitingGlobals() { Clear(); }
  WaitingGlobals(const WaitingGlobals&) = delete;
  WaitingGlobals& operator=(const WaitingGlobals&) = delete;
  // The member number of a name asked before (its case exactly), else DISPID_UNKNOWN; a name not asked
  // before is kept with the flags of its look-up when they ensure it.
  DISPID Find(const wchar_t* name, DWORD flags);
  bool Holds(DISPID id) const { return id >= kFirst && id < kFirst + static_cast<DISPID>(names_.Count()); }
  // The name of a member number, or null.
  const std::wstring* Name(DISPID id) const;
  // True when a name waits (in any case) to be put into the engine.
  bool Waits(const wchar_t* name) const;
  // Keeps the value of a put (DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF, the value its one
  // argument); false for any other call, which needs the engine.
  bool Keep(DISPID id, LCID locale, WORD flags, const DISPPARAMS* params);
  // Puts the names waiting into the engine's global as a caller from outside would have (each looked up
  // with its flags, its value put), in the order they came, and lets their values go.
  void PutInto(IDispatch* global);
  // Lets the values go (the page closes).
  void Clear();

 private:
  static constexpr DISPID kFirst = 0x7A630000;
  static constexpr DISPID kLast = 0x7A63FFFF;
  // A name's number in names_ is its place in entries_ and its member number less kFirst, plus one.
  struct Entry {
    DWORD lookUp = 0;      // the flags it was ensured with
    bool waiting = true;   // not yet put into the engine
    WORD put = 0;          // the flags of its last put (0: none)
    LCID locale = 0;
    VARIANT value;         // of its last put
  };
  NameList names_;
  std::vector<Entry> entries_;
};

}  // namespace stand_in
