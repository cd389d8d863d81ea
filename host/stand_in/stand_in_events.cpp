// Events of the page's tree: the event object, the listeners of elements
// and the way an event travels (down to its target for capturing
// listeners, then up through the handlers, attached functions and
// listeners of each ancestor to the document).
#include <cwchar>
#include <cwctype>

#include "host/com_object.h"
#include "host/stand_in/stand_in_internal.h"

namespace stand_in {
namespace {

enum : DISPID {
  kIdPreventDefault = 0x7A1F0001,
  kIdStopPropagation,
  kIdStopImmediatePropagation,
  kIdDefaultPrevented,
  kIdInitEvent,
  kIdInitUiEvent,
  kIdInitMouseEvent,
};

std::wstring LowerType(const std::wstring& type) {
  std::wstring lower = type;
  for (auto& c : lower) c = FoldName(c);
  if (lower.compare(0, 2, L"on") == 0) lower.erase(0, 2);
  return lower;
}

void SetBool(Bag* bag, const wchar_t* name, bool value) {
  VARIANT item;
  V_VT(&item) = VT_BOOL;
  V_BOOL(&item) = value ? VARIANT_TRUE : VARIANT_FALSE;
  bag->Set(name, item);
}

class EventObject final : public Bag {
 public:
  // Room for the members every dispatch sets.
  EventObject() { Reserve(16); }
  const char* InterfaceName() const override { return "Event"; }
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override {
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
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override {
    switch (id) {
      case kIdPreventDefault:
        if (result) VariantInit(result);
        SetBool(this, L"returnValue", false);
        return S_OK;
      case kIdStopImmediatePropagation:
        immediate = true;
        [[fallthrough]];
      case kIdStopPropagation:
        if (result) VariantInit(result);
        SetBool(this, L"cancelBubble", true);
        return S_OK;
      case kIdDefaultPrevented:
        if (result) {
          V_VT(result) = VT_BOOL;
          V_BOOL(result) = ReturnedFalse() ? VARIANT_TRUE : VARIANT_FALSE;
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
        SetText(L"type", LowerType(ArgumentText(Argument(params, 0))).c_str());
        SetBool(this, L"bubbles", ArgumentTruth(Argument(params, 1)));
        SetBool(this, L"cancelable", ArgumentTruth(Argument(params, 2)));
        if (id == kIdInitEvent) return S_OK;
        static const wchar_t* const kMouse[] = {L"view",    L"detail",   L"screenX", L"screenY",
                                                L"clientX", L"clientY",  L"ctrlKey", L"altKey",
                                                L"shiftKey", L"metaKey", L"button",  L"relatedTarget"};
        const UINT count = id == kIdInitUiEvent ? 2 : 12;
        for (UINT i = 0; i < count; ++i) {
          const VARIANT* value = Argument(params, 3 + i);
          if (i >= 6 && i <= 9) {
            SetBool(this, kMouse[i], ArgumentTruth(value));
          } else if (value) {
            Set(kMouse[i], *value);
          } else {
            VARIANT none;
            V_VT(&none) = i == 0 || i == 11 ? VT_NULL : VT_I4;
            V_I4(&none) = 0;
            Set(kMouse[i], none);
          }
        }
        LONG button = 0;
        if (id == kIdInitMouseEvent && ArgumentNumber(Argument(params, 13), &button)) SetNumber(L"which", button + 1);
        return S_OK;
      }
      default:
        return Bag::InvokeEx(id, locale, flags, params, result, exception, caller);
    }
  }
  bool immediate = false;
};

bool BubbleStopped(Bag* event) {
  const VARIANT* stored = event->Value(L"cancelBubble");
  if (!stored || V_VT(stored) == VT_EMPTY) return false;
  if (V_VT(stored) == VT_BOOL) return V_BOOL(stored) != VARIANT_FALSE;
  const std::wstring cancel = ArgumentText(stored);
  return cancel == L"true" || cancel == L"True" || cancel == L"-1" || cancel == L"1";
}

void SetObject(Bag* bag, const wchar_t* name, IDispatch* object) {
  VARIANT value;
  if (object) {
    V_VT(&value) = VT_DISPATCH;
    V_DISPATCH(&value) = object;
  } else {
    V_VT(&value) = VT_NULL;
  }
  bag->Set(name, value);
}

}  // namespace

Bag* MakeEventObject() { return new EventObject(); }

bool ImmediateStopped(Bag* event) {
  auto* object = dynamic_cast<EventObject*>(event);
  return object && object->immediate;
}

void Element::AddListener(const std::wstring& type, IDispatch* function, ListenerKind kind) {
  if (!function) return;
  const std::wstring key = LowerType(type);
  for (const Listener& listener : listeners_) {
    if (listener.type == key && listener.function == function && listener.kind == kind) return;
  }
  function->AddRef();
  listeners_.push_back({key, function, kind});
}

void Element::RemoveListener(const std::wstring& type, IDispatch* function, ListenerKind kind) {
  const std::wstring key = LowerType(type);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->type != key || it->function != function || it->kind != kind) continue;
    it->function->Release();
    listeners_.erase(it);
    return;
  }
}

std::vector<std::pair<IDispatch*, Element::ListenerKind>> Element::ListenersFor(const std::wstring& type,
                                                                               Phase phase) const {
  std::vector<std::pair<IDispatch*, ListenerKind>> found;
  if (listeners_.empty()) return found;
  const std::wstring key = LowerType(type);
  for (const Listener& listener : listeners_) {
    if (listener.type != key) continue;
    if (phase == Phase::kCapturing && listener.kind != ListenerKind::kCapture) continue;
    if (phase == Phase::kBubbling && listener.kind == ListenerKind::kCapture) continue;
    listener.function->AddRef();
    found.emplace_back(listener.function, listener.kind);
  }
  return found;
}

bool Page::CallListeners(Element* element, const std::wstring& type, Element::Phase phase, Bag* event) {
  if (!element) return true;
  bool goOn = true;
  for (auto& entry : element->ListenersFor(type, phase)) {
    if (goOn && !stopped) {
      // attachEvent's functions run with `this` the window; the DOM's
      // with the element and the event as their argument.
      const bool attached = entry.second == Element::ListenerKind::kAttached;
      if (!CallFunction(entry.first, attached ? nullptr : element, event) && attached) {
        SetBool(event, L"returnValue", false);
      }
      if (ImmediateStopped(event)) goOn = false;
    }
    entry.first->Release();
  }
  return goOn;
}

bool Page::DispatchDomEvent(DomNode* target, const wchar_t* type, Bag* event, bool bubbles) {
  if (!target || stopped) return true;
  const std::wstring name = std::wstring(L"on") + type;
  const std::string attribute = Utf8Of(name);
  event->SetText(L"type", type);
  SetBool(event, L"bubbles", bubbles);
  if (!event->Value(L"cancelable")) SetBool(event, L"cancelable", true);
  if (!event->Value(L"timeStamp")) event->SetNumber(L"timeStamp", static_cast<LONG>(GetTickCount()));
  Element* source = WrapAny(target->shared_from_this());
  SetObject(event, L"srcElement", source);
  SetObject(event, L"target", source);
  std::shared_ptr<DomNode> keep = target->shared_from_this();
  // The path from the html element down to the target, each held.
  std::vector<std::shared_ptr<DomNode>> path;
  path.reserve(16);
  for (DomNode* node = target; node; node = node->parent) path.push_back(node->shared_from_this());
  Bag* previous = this->event;
  this->event = event;
  auto wrapperOf = [this](DomNode* node) -> Element* {
    auto wrapper = wrappers_.find(node->serial);
    return wrapper != wrappers_.end() ? wrapper->second : nullptr;
  };
  // Capturing listeners of the ancestors, outermost first.
  for (size_t i = path.size(); i-- > 1 && !stopped && !BubbleStopped(event);) {
    Element* element = wrapperOf(path[i].get());
    if (!element) continue;
    SetObject(event, L"currentTarget", element);
    event->SetNumber(L"eventPhase", static_cast<LONG>(Element::Phase::kCapturing));
    if (!CallListeners(element, type, Element::Phase::kCapturing, event)) break;
  }
  for (size_t i = 0; i < path.size() && !stopped && !BubbleStopped(event); ++i) {
    DomNode* node = path[i].get();
    if (i > 0 && !bubbles) break;
    // A handler script set (or cleared) on the element wins over its
    // attribute.
    Element* element = wrapperOf(node);
    IDispatch* function = nullptr;
    bool set = false;
    if (element) {
      const NameArgument key(name);
      DISPID id = DISPID_UNKNOWN;
      if (SUCCEEDED(element->Bag::GetDispID(key.Get(), 0, &id)) && id != DISPID_UNKNOWN) {
        set = true;
        VARIANT value;
        VariantInit(&value);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        element->Bag::InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        if (V_VT(&value) == VT_DISPATCH && V_DISPATCH(&value)) {
          function = V_DISPATCH(&value);
          function->AddRef();
        } else if (V_VT(&value) == VT_BSTR && V_BSTR(&value)) {
          function = CompileHandler(V_BSTR(&value), element);
        }
        VariantClear(&value);
      }
    }
    Element* self = element;
    if (!set && node->Attribute(attribute)) {
      if (!self) self = WrapNode(node->shared_from_this());
      function = CompileHandler(Utf16Of(*node->Attribute(attribute)), self);
    }
    if (function && !self) self = WrapNode(node->shared_from_this());
    SetObject(event, L"currentTarget", self);
    event->SetNumber(L"eventPhase",
                     static_cast<LONG>(i == 0 ? Element::Phase::kAtTarget : Element::Phase::kBubbling));
    if (function) {
      if (self) self->AddRef();
      // A handler that returns false cancels the default action.
      if (!CallFunction(function, self, event)) SetBool(event, L"returnValue", false);
      if (self) self->Release();
      function->Release();
    }
    if (!stopped && !ImmediateStopped(event) &&
        !CallListeners(self, type, i == 0 ? Element::Phase::kAtTarget : Element::Phase::kBubbling, event)) {
      break;
    }
  }
  // Past the html element the event reaches the document's handlers.
  if (bubbles && !stopped && !BubbleStopped(event)) {
    SetObject(event, L"currentTarget", document);
    CallDocumentHandlers(name, event);
  }
  this->event = previous;
  return !event->ReturnedFalse();
}

bool Page::RaiseDomEvent(DomNode* target, const wchar_t* type, bool bubbles, POINT point, LONG button, LONG key) {
  Bag* event = MakeEventObject();
  event->SetNumber(L"clientX", point.x);
  event->SetNumber(L"clientY", point.y);
  event->SetNumber(L"x", point.x);
  event->SetNumber(L"y", point.y);
  event->SetNumber(L"button", button);
  event->SetNumber(L"keyCode", key);
  event->SetNumber(L"which", key ? key : button);
  event->SetNumber(L"shiftKey", GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
  event->SetNumber(L"ctrlKey", GetKeyState(VK_CONTROL) < 0 ? 1 : 0);
  event->SetNumber(L"altKey", GetKeyState(VK_MENU) < 0 ? 1 : 0);
  bool answer = DispatchDomEvent(target, type, event, bubbles);
  event->Release();
  return answer;
}

}  // namespace stand_in
