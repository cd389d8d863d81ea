// The page's event object (stand_in_events.cpp): a bag of named values whose members every event has
// are at fixed places, so that the way an event travels and the standard engine's members of Event
// (stand_in_script_events.cpp) reach them by number; the system's engines and native code reach the
// same values by name.
#pragma once

#include "host/stand_in/stand_in_internal.h"

namespace stand_in {

class EventObject final : public Bag {
 public:
  // The members at fixed places (kEventMemberNames names them in this order).
  enum Member : size_t {
    kType,
    kBubbles,
    kCancelable,
    kTimeStamp,
    kSrcElement,
    kTarget,
    kCurrentTarget,
    kEventPhase,
    kReturnValue,
    kCancelBubble,
    kClientX,
    kClientY,
    kX,
    kY,
    kButton,
    kKeyCode,
    kWhich,
    kShiftKey,
    kCtrlKey,
    kAltKey,
    kMetaKey,
    kScreenX,
    kScreenY,
    kView,
    kDetail,
    kRelatedTarget,
    kMemberCount
  };
  static const wchar_t* const kMemberNames[kMemberCount];
  // The numbers of the event's methods and of defaultPrevented, as GetDispID answers them.
  enum Method : DISPID {
    kIdPreventDefault = 0x7A1F0001,
    kIdStopPropagation,
    kIdStopImmediatePropagation,
    kIdDefaultPrevented,
    kIdInitEvent,
    kIdInitUiEvent,
    kIdInitMouseEvent,
  };

  // (Each value is empty but where the event is: nowhere, as a browser's new event, with no target yet;
  // nothing else of the object is zeroed first: events are many.)
  EventObject() : Bag(kCountedApart) {
    for (VARIANT& value : members_) V_VT(&value) = VT_EMPTY;
    V_VT(&members_[kSrcElement]) = VT_NULL;
    V_VT(&members_[kTarget]) = VT_NULL;
    V_VT(&members_[kCurrentTarget]) = VT_NULL;
    V_VT(&members_[kEventPhase]) = VT_I4;
    V_I4(&members_[kEventPhase]) = 0;
  }
  const char* InterfaceName() const override { return "Event"; }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override;

  // A member's value (VT_EMPTY while none was put).
  const VARIANT& Get(Member member) const { return members_[member]; }
  void Put(Member member, const VARIANT& value);
  void PutText(Member member, const wchar_t* text);
  void PutNumber(Member member, LONG value);
  void PutBool(Member member, bool value);
  // An object, or null for none (not held by the caller).
  void PutObject(Member member, IDispatch* object);
  // A value the event keeps without holding it: an object that outlives the value (the current target
  // of an event on its way, which the page's elements hold while the way runs), or a text kept for the
  // process's life (an event type's, KeptEventTypeText). It is let go of without a release when another
  // value takes its place, whoever puts that.
  void LendObject(Member member, IDispatch* object);
  void LendText(Member member, BSTR text);

  // What the DOM's and IE's methods of an event do, whichever engine calls them.
  void PreventDefault() { PutBool(kReturnValue, false); }
  void StopPropagation(bool immediate) {
    if (immediate) immediate_ = true;
    PutBool(kCancelBubble, true);
  }
  bool DefaultPrevented() { return FalseValue(&Get(kReturnValue)); }
  // A handler or the DOM's methods stopped the event's way up (cancelBubble set true).
  bool BubbleStopped() {
    const VARIANT& stop = Get(kCancelBubble);  // (asked at every step of a way: mostly empty or a truth)
    if (V_VT(&stop) == VT_EMPTY || V_VT(&stop) == VT_BOOL) return V_VT(&stop) == VT_BOOL && V_BOOL(&stop) != VARIANT_FALSE;
    return TrueValue(&stop);
  }
  // True for a cancelBubble that stops (true, or a text or number that reads as true).
  static bool TrueValue(const VARIANT* value);
  // A listener asked that no other listener of the event run.
  bool ImmediateStopped() const { return immediate_; }
  // A stop lasts for one dispatch: the event dispatched again goes its whole way.
  void EndStops() {
    immediate_ = false;
    if (BubbleStopped()) PutBool(kCancelBubble, false);
  }
  // initEvent(type, bubbles, cancelable): the type in lower case without "on" (the key: as EventTypeKey
  // gives it; a type met before is the process's kept text of it, not a copy).
  void Init(const std::wstring& type, bool bubbles, bool cancelable);
  void InitWithKey(const wchar_t* key, bool bubbles, bool cancelable);

  // Event objects are many and short-lived: their blocks are kept for the next (a few, for the process),
  // and counted as they are taken and given back (LiveEventObjects).
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  ~EventObject() override;
  void ClearValue(VARIANT* value) override;
  // Lets the member's value go (a lent one without a release): empty.
  void Clear(Member member);
  bool immediate_ = false;
  // The members whose values are lent (LendObject, LendText): a bit each.
  unsigned lent_ = 0;
  const FixedPlaces* Places() const override { return &places_; }
  VARIANT members_[kMemberCount];  // each VT_EMPTY until put
  const FixedPlaces places_ = {kMemberNames, members_, kMemberCount};
};

// The event objects alive now (counted apart from the other objects of the page engine).
long LiveEventObjects();
// The page's event object behind an object (one reference), or null.
EventObject* AsEventObject(IUnknown* object);
// dispatchEvent(event) on a node: the event goes its way with the type and bubbling it was given; false
// when a handler cancelled it or it has no type.
bool DispatchScriptEvent(Page* page, DomNode* target, Bag* event);
// An event's type as listeners are kept by it: in lower case, without "on".
std::wstring EventTypeKey(const std::wstring& type);
// The text of an event type kept for the process's life (the first types the process meets), or null
// past those.
BSTR KeptEventTypeText(const wchar_t* type);

}  // namespace stand_in
