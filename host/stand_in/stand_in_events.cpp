// Events of the page's tree: the event object, the listeners of elements
// and the way an event travels (down to its target for capturing
// listeners, then up through the handlers, attached functions and
// listeners of each ancestor to the document).
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <mutex>
#include <new>
#include <typeinfo>
#include <utility>

#include "host/com_object.h"
#include "host/stand_in/stand_in_events.h"
#include "host/stand_in/stand_in_kept_blocks.h"

namespace stand_in {

const wchar_t* const EventObject::kMemberNames[kMemberCount] = {
    L"type",       L"bubbles",    L"cancelable", L"timeStamp", L"srcElement", L"target",   L"currentTarget",
    L"eventPhase", L"returnValue", L"cancelBubble", L"clientX", L"clientY",  L"x",        L"y",
    L"button",     L"keyCode",    L"which",      L"shiftKey",  L"ctrlKey",   L"altKey",   L"metaKey",
    L"screenX",    L"screenY",    L"view",       L"detail",    L"relatedTarget"};

namespace {

// Answers the page's event object itself.
constexpr IID kIidEventObject = {0x51C7E2A4, 0x0B3D, 0x4F69, {0x8A, 0x2E, 0x6D, 0x14, 0xF0, 0x93, 0xB7, 0x5C}};

void SetBool(Bag* bag, const wchar_t* name, bool value) {
  VARIANT item;
  V_VT(&item) = VT_BOOL;
  V_BOOL(&item) = value ? VARIANT_TRUE : VARIANT_FALSE;
  bag->Set(name, item);
}

}  // namespace

std::wstring EventTypeKey(const std::wstring& type) {
  std::wstring lower = type;
  for (auto& c : lower) c = FoldName(c);
  if (lower.compare(0, 2, L"on") == 0) lower.erase(0, 2);
  return lower;
}

EventObject* AsEventObject(IUnknown* object) {
  EventObject* event = nullptr;
  if (object) object->QueryInterface(kIidEventObject, reinterpret_cast<void**>(&event));
  return event;
}

namespace {

// Lets a value go before another is put in its place, or as the event goes (values that hold nothing
// need no call; objects and texts, which an event's way puts, are let go directly).
// True for the kinds of value that hold nothing (most of an event's values): one test of a bit, no
// jump through the kinds (an event going asks it of each of its values).
bool HoldsNothing(VARTYPE kind) {
  constexpr unsigned kPlain = (1u << VT_EMPTY) | (1u << VT_NULL) | (1u << VT_BOOL) | (1u << VT_I4);
  return kind < 32 && ((kPlain >> kind) & 1u) != 0;
}

void LetGo(VARIANT* value) {
  switch (V_VT(value)) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_BOOL:
    case VT_I4:
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (V_UNKNOWN(value)) V_UNKNOWN(value)->Release();
      break;
    case VT_BSTR:
      SysFreeString(V_BSTR(value));
      break;
    default:
      VariantClear(value);
      return;
  }
  V_VT(value) = VT_EMPTY;
}

// The blocks of event objects gone, kept for the next ones (kept for the process's life).
KeptBlocks& EventBlocks() {
  static KeptBlocks* blocks = new KeptBlocks(16);
  return *blocks;
}

}  // namespace

EventObject::~EventObject() {
  for (unsigned lent = lent_; lent; lent &= lent - 1) V_VT(&members_[__builtin_ctz(lent)]) = VT_EMPTY;
  for (VARIANT& value : members_) {
    if (!HoldsNothing(V_VT(&value))) LetGo(&value);
  }
}

void EventObject::Clear(Member member) {
  VARIANT& stored = members_[member];
  const unsigned bit = 1u << member;
  if (lent_ & bit) {
    lent_ &= ~bit;
    V_VT(&stored) = VT_EMPTY;
  } else {
    LetGo(&stored);
  }
}

void EventObject::ClearValue(VARIANT* value) {
  if (value >= members_ && value < members_ + kMemberCount) return Clear(static_cast<Member>(value - members_));
  Bag::ClearValue(value);
}

STDMETHODIMP EventObject::QueryInterface(REFIID iid, void** out) {
  if (out && iid == kIidEventObject) {
    *out = this;
    AddRef();
    return S_OK;
  }
  return Bag::QueryInterface(iid, out);
}

void EventObject::Put(Member member, const VARIANT& value) {
  Clear(member);
  VariantCopy(&members_[member], const_cast<VARIANT*>(&value));
}

void EventObject::PutText(Member member, const wchar_t* text) {
  VARIANT& stored = members_[member];
  if (!text) text = L"";
  if (V_VT(&stored) == VT_BSTR && V_BSTR(&stored) && (V_BSTR(&stored) == text || wcscmp(V_BSTR(&stored), text) == 0)) {
    return;
  }
  if (member == kType) {
    if (BSTR kept = KeptEventTypeText(text)) return LendText(member, kept);
  }
  // (A copy first: the text may be the value it replaces.)
  BSTR copy = SysAllocString(text);
  Clear(member);
  V_VT(&stored) = VT_BSTR;
  V_BSTR(&stored) = copy;
}

void EventObject::LendText(Member member, BSTR text) {
  VARIANT& stored = members_[member];
  if (V_VT(&stored) == VT_BSTR && V_BSTR(&stored) == text) return;
  Clear(member);
  V_VT(&stored) = VT_BSTR;
  V_BSTR(&stored) = text;
  lent_ |= 1u << member;
}

void EventObject::PutNumber(Member member, LONG value) {
  Clear(member);
  VARIANT& stored = members_[member];
  V_VT(&stored) = VT_I4;
  V_I4(&stored) = value;
}

void EventObject::PutBool(Member member, bool value) {
  Clear(member);
  VARIANT& stored = members_[member];
  V_VT(&stored) = VT_BOOL;
  V_BOOL(&stored) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void EventObject::PutObject(Member member, IDispatch* object) {
  VARIANT& stored = members_[member];
  if (V_VT(&stored) == VT_DISPATCH && V_DISPATCH(&stored) == object && !(lent_ & (1u << member))) return;
  if (object) object->AddRef();  // (before the value it replaces goes: it may be the same object)
  Clear(member);
  if (object) {
    V_VT(&stored) = VT_DISPATCH;
    V_DISPATCH(&stored) = object;
  } else {
    V_VT(&stored) = VT_NULL;
  }
}

void EventObject::LendObject(Member member, IDispatch* object) {
  VARIANT& stored = members_[member];
  if (V_VT(&stored) == VT_DISPATCH && V_DISPATCH(&stored) == object && (lent_ & (1u << member))) return;
  Clear(member);
  if (!object) {
    V_VT(&stored) = VT_NULL;
    return;
  }
  V_VT(&stored) = VT_DISPATCH;
  V_DISPATCH(&stored) = object;
  lent_ |= 1u << member;
}

bool EventObject::TrueValue(const VARIANT* stored) {
  if (!stored || V_VT(stored) == VT_EMPTY) return false;
  if (V_VT(stored) == VT_BOOL) return V_BOOL(stored) != VARIANT_FALSE;
  const std::wstring cancel = ArgumentText(stored);
  return cancel == L"true" || cancel == L"True" || cancel == L"-1" || cancel == L"1";
}

void EventObject::Init(const std::wstring& type, bool bubbles, bool cancelable) {
  InitWithKey(EventTypeKey(type).c_str(), bubbles, cancelable);
}

void EventObject::InitWithKey(const wchar_t* key, bool bubbles, bool cancelable) {
  PutText(kType, key);
  PutBool(kBubbles, bubbles);
  PutBool(kCancelable, cancelable);
}

long LiveEventObjects() { return EventBlocks().Out(); }

void* EventObject::operator new(size_t size) { return EventBlocks().Take(size); }

void EventObject::operator delete(void* block, size_t size) { EventBlocks().Give(block, size); }

STDMETHODIMP EventObject::GetDispID(BSTR name, DWORD flags, DISPID* id) {
  if (!name || !id) return E_INVALIDARG;
  static const NamedId kMethods[] = {{L"preventDefault", kIdPreventDefault},
                                     {L"stopPropagation", kIdStopPropagation},
                                     {L"stopImmediatePropagation", kIdStopImmediatePropagation},
                                     {L"defaultPrevented", kIdDefaultPrevented},
                                     {L"initEvent", kIdInitEvent},
                                     {L"initUIEvent", kIdInitUiEvent},
                                     {L"initMouseEvent", kIdInitMouseEvent}};
  *id = FindName(kMethods, name, fdexNameCaseSensitive);
  if (*id != DISPID_UNKNOWN) return S_OK;
  // What a handler sets to stop the event or its default is the event's before it is first set, so
  // that a put reaches it whoever asks (a script engine that keeps the names an object lacks to
  // itself asks without fdexNameEnsure).
  if (wcscmp(name, L"cancelBubble") == 0 || wcscmp(name, L"returnValue") == 0) flags |= fdexNameEnsure;
  return Bag::GetDispID(name, flags, id);
}

STDMETHODIMP EventObject::InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, IServiceProvider* caller) {
  switch (id) {
    case kIdPreventDefault:
      if (result) VariantInit(result);
      PreventDefault();
      return S_OK;
    case kIdStopImmediatePropagation:
    case kIdStopPropagation:
      if (result) VariantInit(result);
      StopPropagation(id == kIdStopImmediatePropagation);
      return S_OK;
    case kIdDefaultPrevented:
      if (result) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = DefaultPrevented() ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    case kIdInitEvent:
    case kIdInitUiEvent:
    case kIdInitMouseEvent: {
      // initEvent(type, bubbles, cancelable) of a created event;
      // initUIEvent adds (view, detail), initMouseEvent (view, detail,
      // screenX, screenY, clientX, clientY, ctrlKey, altKey, shiftKey,
      // metaKey, button, relatedTarget).
      if (result) VariantInit(result);
      Init(ArgumentText(Argument(params, 0)), ArgumentTruth(Argument(params, 1)),
           ArgumentTruth(Argument(params, 2)));
      if (id == kIdInitEvent) return S_OK;
      static const Member kMouse[] = {kView,    kDetail,  kScreenX,  kScreenY,  kClientX, kClientY,
                                      kCtrlKey, kAltKey,  kShiftKey, kMetaKey,  kButton,  kRelatedTarget};
      const UINT count = id == kIdInitUiEvent ? 2 : 12;
      for (UINT i = 0; i < count; ++i) {
        const VARIANT* value = Argument(params, 3 + i);
        if (i >= 6 && i <= 9) {
          PutBool(kMouse[i], ArgumentTruth(value));
        } else if (value) {
          Put(kMouse[i], *value);
        } else if (i == 0 || i == 11) {
          PutObject(kMouse[i], nullptr);
        } else {
          PutNumber(kMouse[i], 0);
        }
      }
      LONG button = 0;
      if (id == kIdInitMouseEvent && ArgumentNumber(Argument(params, 13), &button)) PutNumber(kWhich, button + 1);
      return S_OK;
    }
    default:
      return Bag::InvokeEx(id, locale, flags, params, result, exception, caller);
  }
}

Bag* MakeEventObject() { return new EventObject; }

namespace {

// The members of an event on its way: at their places on the page's event objects, by name on any
// other bag (an event object script made with createEventObject).
class EventMembers {
 public:
  // (The page's event objects are of one final class: its type says it without a search of the bases.)
  explicit EventMembers(Bag* bag)
      : bag_(bag), event_(bag && typeid(*bag) == typeid(EventObject) ? static_cast<EventObject*>(bag) : nullptr) {}
  void PutObject(EventObject::Member member, IDispatch* object) {
    if (event_) return event_->PutObject(member, object);
    VARIANT value;
    V_VT(&value) = object ? VT_DISPATCH : VT_NULL;
    V_DISPATCH(&value) = object;
    bag_->Set(EventObject::kMemberNames[member], value);
  }
  void PutNumber(EventObject::Member member, LONG number) {
    if (event_) return event_->PutNumber(member, number);
    bag_->SetNumber(EventObject::kMemberNames[member], number);
  }
  void PutBool(EventObject::Member member, bool value) {
    if (event_) return event_->PutBool(member, value);
    SetBool(bag_, EventObject::kMemberNames[member], value);
  }
  void PutText(EventObject::Member member, const wchar_t* text) {
    if (event_) return event_->PutText(member, text);
    bag_->SetText(EventObject::kMemberNames[member], text);
  }
  // An object that outlives the value (the page's event objects keep it without a reference).
  void LendObject(EventObject::Member member, IDispatch* object) {
    if (event_) return event_->LendObject(member, object);
    PutObject(member, object);
  }
  // The member's value, or null while it has none.
  const VARIANT* Value(EventObject::Member member) {
    if (!event_) return bag_->Value(EventObject::kMemberNames[member]);
    const VARIANT& value = event_->Get(member);
    return V_VT(&value) == VT_EMPTY ? nullptr : &value;
  }
  bool Has(EventObject::Member member) { return Value(member) != nullptr; }
  bool BubbleStopped() {
    return event_ ? event_->BubbleStopped() : EventObject::TrueValue(bag_->Value(L"cancelBubble"));
  }
  bool ImmediateStopped() const { return event_ && event_->ImmediateStopped(); }
  void EndStops() {
    if (event_) return event_->EndStops();
    if (BubbleStopped()) SetBool(bag_, L"cancelBubble", false);
  }
  bool ReturnedFalse() { return event_ ? event_->DefaultPrevented() : bag_->ReturnedFalse(); }
  // The page's event object, or null for another bag.
  EventObject* Fixed() const { return event_; }

 private:
  Bag* bag_;
  EventObject* event_;
};

}  // namespace

void Element::AddListener(const std::wstring& type, IDispatch* function, ListenerKind kind) {
  if (!function) return;
  const std::wstring key = EventTypeKey(type);
  for (const Listener& listener : listeners_) {
    if (listener.type == key && listener.function == function && listener.kind == kind) return;
  }
  function->AddRef();
  listeners_.push_back({key, function, kind, ++listenerAdditions_});
}

void Element::RemoveListener(const std::wstring& type, IDispatch* function, ListenerKind kind) {
  const std::wstring key = EventTypeKey(type);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->type != key || it->function != function || it->kind != kind) continue;
    it->function->Release();
    listeners_.erase(it);
    ++listenerRemovals_;
    return;
  }
}

void Element::HeldScriptObjects(std::vector<IUnknown*>* out) {
  HeldObjects(out);
  for (const Listener& listener : listeners_) out->push_back(listener.function);
}

bool Element::HasListener(const std::wstring& key, IDispatch* function, ListenerKind kind, unsigned added) const {
  for (const Listener& listener : listeners_) {
    if (listener.function == function && listener.kind == kind && listener.type == key) return listener.added <= added;
  }
  return false;
}

size_t Element::ListenersFor(const std::wstring& key, Phase phase, std::pair<IDispatch*, ListenerKind>* found,
                             size_t room) const {
  size_t count = 0;
  for (const Listener& listener : listeners_) {
    if (listener.type != key) continue;
    if (phase == Phase::kCapturing && listener.kind != ListenerKind::kCapture) continue;
    if (phase == Phase::kBubbling && listener.kind == ListenerKind::kCapture) continue;
    if (count < room) new (&found[count]) std::pair<IDispatch*, ListenerKind>(listener.function, listener.kind);
    ++count;
  }
  return count;
}

bool Page::CallListeners(Element* element, const std::wstring& key, Element::Phase phase, Bag* event) {
  if (!element || !element->HasListeners()) return true;
  // The listeners as they were when the element's turn came: one added by a listener is the next
  // event's; one removed by a listener is not called after. They are not held: each is called only
  // while the element still holds it (asked once any was removed, or all went with the element's
  // page), and the call holds the one it runs (the standard engine its function's value, a COM
  // function a reference); one let go is only compared after (a reference taken and let go for each
  // listener was a tenth of an event's way).
  // (Room for a few in place, not made before they are found: they are made as they are.)
  using Entry = std::pair<IDispatch*, Element::ListenerKind>;
  constexpr size_t kFew = 8;
  alignas(Entry) unsigned char room[kFew * sizeof(Entry)];
  auto* few = reinterpret_cast<Entry*>(room);
  std::vector<Entry> many;
  auto* listeners = few;
  size_t count = element->ListenersFor(key, phase, few, kFew);
  if (count > kFew) {
    many.resize(count);
    count = element->ListenersFor(key, phase, many.data(), count);
    listeners = many.data();
  }
  if (count == 0) return true;
  EventMembers members(event);
  bool goOn = true;
  const unsigned removals = element->ListenerRemovals(), additions = element->ListenerAdditions();
  for (size_t i = 0; i < count; ++i) {
    auto& entry = listeners[i];
    const bool removed = (element->ListenerRemovals() != removals || !element->HasListeners()) &&
                         !element->HasListener(key, entry.first, entry.second, additions);
    if (goOn && !stopped && !removed) {
      // attachEvent's functions run with `this` the window; the DOM's
      // with the element and the event as their argument.
      const bool attached = entry.second == Element::ListenerKind::kAttached;
      if (!CallFunction(entry.first, attached ? nullptr : element, event) && attached) {
        members.PutBool(EventObject::kReturnValue, false);
      }
      if (members.ImmediateStopped()) goOn = false;
    }
  }
  return goOn;
}

namespace {

// The names an event's type goes by on its way: made once for each type a page dispatches (the first
// kTypesKept of the process kept for its life, read without a lock; later ones made for their
// dispatch), so that an event dispatched again asks the heap for no text.
struct EventNames {
  EventNames() = default;
  EventNames(const EventNames&) = delete;
  EventNames& operator=(const EventNames&) = delete;
  ~EventNames() { SysFreeString(text); }
  std::wstring type;
  std::wstring handler;   // "on" + type: the handler's property
  std::string attribute;  // the same, as the handler's attribute is named
  std::wstring key;       // as listeners are kept (EventTypeKey)
  BSTR text = nullptr;    // the type as the event objects keep it (lent to them)
};

class KeptEventNames {
 public:
  // The names of the type: kept ones, or made into *made.
  const EventNames* Of(const wchar_t* type, std::unique_ptr<EventNames>* made) {
    if (const EventNames* names = Find(type, count_.load(std::memory_order_acquire))) return names;
    std::lock_guard<std::mutex> lock(adding_);
    const size_t count = count_.load(std::memory_order_relaxed);
    if (const EventNames* names = Find(type, count)) return names;
    auto names = std::make_unique<EventNames>();
    names->type = type;
    names->handler = L"on" + names->type;
    names->attribute = Utf8Of(names->handler);
    names->key = EventTypeKey(names->type);
    names->text = SysAllocString(type);
    if (count == kTypesKept) {
      *made = std::move(names);
      return made->get();
    }
    kept_[count] = names.release();
    count_.store(count + 1, std::memory_order_release);
    return kept_[count];
  }

 private:
  static constexpr size_t kTypesKept = 64;
  // (The type found last first: a page dispatches one type many times over. A call that compares texts
  // only for the types of the same first letter.)
  const EventNames* Find(const wchar_t* type, size_t count) {
    const size_t last = last_.load(std::memory_order_relaxed);
    if (last < count && Same(kept_[last]->type, type)) return kept_[last];
    for (size_t i = 0; i < count; ++i) {
      if (Same(kept_[i]->type, type)) {
        last_.store(i, std::memory_order_relaxed);
        return kept_[i];
      }
    }
    return nullptr;
  }
  static bool Same(const std::wstring& kept, const wchar_t* type) {
    return kept.c_str()[0] == type[0] && (!type[0] || wcscmp(kept.c_str() + 1, type + 1) == 0);
  }
  const EventNames* kept_[kTypesKept] = {};
  std::atomic<size_t> count_{0};
  std::atomic<size_t> last_{0};
  std::mutex adding_;
};
KeptEventNames g_eventNames;

}  // namespace

BSTR KeptEventTypeText(const wchar_t* type) {
  std::unique_ptr<EventNames> made;
  const EventNames* names = g_eventNames.Of(type, &made);
  return made ? nullptr : names->text;
}

namespace {

// False when the node has no attribute of the name's length (most nodes of a way have none of a
// handler's name: no search by the name).
bool MayHaveAttribute(const DomNode& node, const std::string& name) {
  for (const auto& attribute : node.attributes) {
    if (attribute.first.size() == name.size()) return true;
  }
  return false;
}

// The nodes of an event's way, from the target up, with their elements when script met them. A node
// with an element is held by it (the page's elements stay while an event goes its way, and an element's
// node is read from it, as the document's body is given the node of a document written again); one
// without is held here, as a handler may take it out of the tree (a hold of each node was a third of
// the way's own cost).
struct Step {
  Element* element = nullptr;      // held through the page's list of elements
  std::shared_ptr<DomNode> held;   // the node while no element held it when the way was taken
  DomNode* Node() const { return held ? held.get() : element->Node().get(); }
};

// The steps of a way: the first few in place, made only as far as the way goes (a way is short; an
// array of them all made and let go at every event cost as much as the rest of the way).
class Way {
 public:
  Way() = default;
  Way(const Way&) = delete;
  Way& operator=(const Way&) = delete;
  ~Way() {
    for (size_t i = 0; i < length_ && i < kFew; ++i) At(i).~Step();
  }
  Step& Add() {
    if (length_ < kFew) {
      new (few_ + length_ * sizeof(Step)) Step();
    } else {
      more_.emplace_back();
    }
    return At(length_++);
  }
  Step& At(size_t i) { return i < kFew ? reinterpret_cast<Step*>(few_)[i] : more_[i - kFew]; }
  size_t Length() const { return length_; }

 private:
  static constexpr size_t kFew = 32;
  alignas(Step) unsigned char few_[kFew * sizeof(Step)];
  std::vector<Step> more_;
  size_t length_ = 0;
};

}  // namespace

bool Page::DispatchDomEvent(DomNode* target, const wchar_t* type, Bag* event, bool bubbles) {
  if (!target || stopped) return true;
  PageBusy busy(busyFrames);
  std::unique_ptr<EventNames> madeNames;
  const EventNames* names = g_eventNames.Of(type, &madeNames);
  const std::wstring& key = names->key;
  EventMembers members(event);
  if (members.Fixed() && !madeNames && names->text) {
    members.Fixed()->LendText(EventObject::kType, names->text);  // (type may be the text it replaces: not read after)
  } else {
    members.PutText(EventObject::kType, type);
  }
  members.PutBool(EventObject::kBubbles, bubbles);
  if (!members.Has(EventObject::kCancelable)) members.PutBool(EventObject::kCancelable, true);
  if (!members.Has(EventObject::kTimeStamp)) members.PutNumber(EventObject::kTimeStamp, static_cast<LONG>(GetTickCount()));
  // The way from the target up to the root (a handler may take any of it out of the tree).
  Way way;
  // (A node no element ever held, marked so by the element that takes it, has none: no search.)
  for (DomNode* node = target; node; node = node->parent) {
    Step& step = way.Add();
    if (node->marks & kDomHeldByElement) {
      const auto wrapper = wrappers_.find(node->serial);
      if (wrapper != wrappers_.end() && wrapper->second->Node().get() == node) step.element = wrapper->second;
    }
    if (!step.element) step.held = node->shared_from_this();
  }
  const size_t length = way.Length();
  // The target's element: made now when script has not met it.
  Element* source = way.At(0).element;
  if (!source) source = way.At(0).element = WrapAny(way.At(0).held);
  members.PutObject(EventObject::kSrcElement, source);
  members.PutObject(EventObject::kTarget, source);
  auto stepAt = [&](size_t i) -> Step& { return way.At(i); };
  // A node's element: a handler before its turn may have made it (the page then has more elements: none
  // goes while the event is on its way).
  size_t wrapped = wrappers_.size();
  auto elementAt = [&](size_t i) {
    Step& step = stepAt(i);
    if (!step.element && wrappers_.size() != wrapped && step.held->serial) {
      const auto wrapper = wrappers_.find(step.held->serial);
      if (wrapper != wrappers_.end()) step.element = wrapper->second;
    }
    return step.element;
  };
  // Where the event is (its currentTarget and eventPhase): put on the event before anything is called
  // there, not held (the page's elements and document stay while the way runs: no reference taken and
  // let go at each place with listeners). Once its way ends it is
  // nowhere: no currentTarget, phase 0 (what script reads of an event it kept or dispatched).
  IDispatch* at = nullptr;
  Element::Phase phase = Element::Phase::kCapturing;
  bool moved = false;
  auto moveTo = [&](IDispatch* where, Element::Phase now) {
    at = where;
    phase = now;
    moved = true;
  };
  auto show = [&]() {
    if (!moved) return;
    members.LendObject(EventObject::kCurrentTarget, at);
    members.PutNumber(EventObject::kEventPhase, static_cast<LONG>(phase));
  };
  Bag* previous = this->event;
  this->event = event;
  // The document's capturing listeners, then those of the ancestors, outermost first.
  if (!documentHandlers_.empty()) {
    moveTo(document, Element::Phase::kCapturing);
    show();
    CallDocumentCapturingListeners(names->handler, event);
  }
  for (size_t i = length; i-- > 1 && !stopped && !members.BubbleStopped();) {
    Element* element = elementAt(i);
    if (!element) continue;
    moveTo(element, Element::Phase::kCapturing);
    if (!element->HasListeners()) continue;
    show();
    if (!CallListeners(element, key, Element::Phase::kCapturing, event)) break;
  }
  for (size_t i = 0; i < length && !stopped && !members.BubbleStopped(); ++i) {
    DomNode* node = stepAt(i).Node();
    if (!node) continue;
    if (i > 0 && !bubbles) break;
    // A handler script set (or cleared) on the element wins over its
    // attribute.
    Element* element = elementAt(i);
    IDispatch* function = nullptr;
    bool set = false;
    if (element && element->MayHoldHandlers()) {
      const NameArgument handlerName(names->handler);
      DISPID id = DISPID_UNKNOWN;
      if (SUCCEEDED(element->Bag::GetDispID(handlerName.Get(), 0, &id)) && id != DISPID_UNKNOWN) {
        set = true;
        function = element->KeptHandler(id);
      }
    }
    Element* self = element;
    if (!set) {
      const std::string* attribute =
          MayHaveAttribute(*node, names->attribute) ? node->Attribute(names->attribute.c_str()) : nullptr;
      if (attribute) {
        if (!self) self = WrapNode(node->shared_from_this());
        function = CompileHandler(Utf16Of(*attribute), self);
      }
    }
    if (function && !self) self = WrapNode(node->shared_from_this());
    const Element::Phase here = i == 0 ? Element::Phase::kAtTarget : Element::Phase::kBubbling;
    moveTo(self, here);
    if (function) {
      show();
      if (self) self->AddRef();
      // A handler that returns false cancels the default action.
      if (!CallFunction(function, self, event)) members.PutBool(EventObject::kReturnValue, false);
      if (self) self->Release();
      function->Release();
    }
    if (stopped || members.ImmediateStopped() || !self || !self->HasListeners()) continue;
    show();
    if (!CallListeners(self, key, here, event)) break;
  }
  // Past the html element the event reaches the document's handlers.
  if (bubbles && !stopped && !members.BubbleStopped()) {
    moveTo(document, phase);
    if ((documentValues_ && documentValues_->MayHoldHandlers()) || !documentHandlers_.empty()) {
      show();
      CallDocumentHandlers(names->handler, event);
    }
  }
  members.PutObject(EventObject::kCurrentTarget, nullptr);
  members.PutNumber(EventObject::kEventPhase, 0);
  this->event = previous;
  members.EndStops();
  return !members.ReturnedFalse();
}

bool DispatchScriptEvent(Page* page, DomNode* target, Bag* event) {
  EventMembers members(event);
  const VARIANT* type = members.Value(EventObject::kType);
  const VARIANT* bubbles = members.Value(EventObject::kBubbles);
  // The type as the event keeps it (the page's event object keeps its text where the dispatch puts the
  // same again), or its text.
  std::wstring converted;
  const wchar_t* typeText = nullptr;
  if (members.Fixed() && type && V_VT(type) == VT_BSTR && V_BSTR(type)) {
    typeText = V_BSTR(type);
  } else {
    converted = ArgumentText(type);
    typeText = converted.c_str();
  }
  if (!*typeText) return false;
  bool bubbling = false;
  if (bubbles && V_VT(bubbles) == VT_BOOL) {
    bubbling = V_BOOL(bubbles) != VARIANT_FALSE;
  } else {
    const std::wstring text = ArgumentText(bubbles);
    bubbling = text == L"True" || text == L"-1" || text == L"true" || text == L"1";
  }
  return page->DispatchDomEvent(target, typeText, event, bubbling);  // which holds the target
}

bool Page::RaiseDomEvent(DomNode* target, const wchar_t* type, bool bubbles, POINT point, LONG button, LONG key) {
  auto* event = new EventObject;
  event->PutNumber(EventObject::kClientX, point.x);
  event->PutNumber(EventObject::kClientY, point.y);
  event->PutNumber(EventObject::kX, point.x);
  event->PutNumber(EventObject::kY, point.y);
  event->PutNumber(EventObject::kButton, button);
  event->PutNumber(EventObject::kKeyCode, key);
  event->PutNumber(EventObject::kWhich, key ? key : button);
  event->PutNumber(EventObject::kShiftKey, GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
  event->PutNumber(EventObject::kCtrlKey, GetKeyState(VK_CONTROL) < 0 ? 1 : 0);
  event->PutNumber(EventObject::kAltKey, GetKeyState(VK_MENU) < 0 ? 1 : 0);
  bool answer = DispatchDomEvent(target, type, event, bubbles);
  event->Release();
  return answer;
}

}  // namespace stand_in
