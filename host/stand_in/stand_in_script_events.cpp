// Events on the standard engine. An event object script sees is the page's event object (one engine
// object for it, as for any object of the page); the members every event has are accessors on
// Event.prototype that read its values by their place, and its methods are functions there that call
// the event object's own, the same ones its dispatch calls for the system's engines. Handlers and
// listeners that are functions of the page's context are called directly with the element and the
// event's engine objects, without going through their dispatch.
#include "host/stand_in/stand_in_script_events.h"

#include <cwchar>
#include <string>
#include <typeinfo>

#include "host/stand_in/stand_in_events.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_node_objects.h"
#include "host/stand_in/stand_in_script_bridge.h"
#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

namespace {

// The page's event object an engine value stands for (not a new reference: the value holds it), or null.
// The page's event objects carry Event's members: they are found without asking the object.
EventObject* EventOfValue(JSContext* context, JSValueConst value) {
  ScriptContext* owner = ScriptContext::Of(context);
  IDispatch* object = owner ? BridgedDispatchWith(value, owner->Internal().eventMembers) : nullptr;
  if (object && typeid(*object) == typeid(EventObject)) return static_cast<EventObject*>(object);
  object = BridgedDispatch(value);
  EventObject* event = object ? AsEventObject(object) : nullptr;
  if (event) event->Release();
  return event;
}

// The event object of `this` for a member's call (held by `this`).
class ThisEvent {
 public:
  ThisEvent(JSContext* context, JSValueConst self) : event_(EventOfValue(context, self)) {}
  EventObject* operator->() const { return event_; }
  explicit operator bool() const { return event_ != nullptr; }

 private:
  EventObject* event_;
};

// A text of the event as an engine string: ASCII texts (types, most values) without a conversion.
JSValue TextValue(JSContext* context, const wchar_t* text, size_t length) {
  char ascii[64];
  if (length <= sizeof(ascii)) {
    size_t i = 0;
    for (; i < length && text[i] < 0x80; ++i) ascii[i] = static_cast<char>(text[i]);
    if (i == length) return JS_NewStringLen(context, ascii, length);
  }
  return JsString(context, std::wstring(text, length));
}

// A value of the event as the engine sees it (what reading it through the event's dispatch answers).
JSValue EngineValue(JSContext* context, const VARIANT& value) {
  switch (V_VT(&value)) {
    case VT_EMPTY:
      return JS_UNDEFINED;
    case VT_NULL:
      return JS_NULL;
    case VT_BOOL:
      return JS_NewBool(context, V_BOOL(&value) != VARIANT_FALSE);
    case VT_I4:
      return JS_NewInt32(context, V_I4(&value));
    case VT_BSTR:
      return V_BSTR(&value) ? TextValue(context, V_BSTR(&value), SysStringLen(V_BSTR(&value)))
                            : JS_NewStringLen(context, "", 0);
    default:
      return ScriptContext::Of(context)->FromVariant(value);
  }
}

// A value of the engine as a VARIANT (cleared by the caller), as the event's dispatch is handed it.
void ToVariantOf(JSContext* context, JSValueConst value, VARIANT* out) {
  ScriptContext::Of(context)->ToVariant(value, out);
}

// The text and truth of an argument as the event's dispatch reads them (ArgumentText, ArgumentTruth).
std::wstring ArgumentTextOf(JSContext* context, int count, JSValueConst* arguments, int index) {
  if (index >= count) return std::wstring();
  if (JS_IsString(arguments[index])) return JsText(context, arguments[index]);
  VARIANT value;
  ToVariantOf(context, arguments[index], &value);
  std::wstring text = ArgumentText(&value);
  VariantClear(&value);
  return text;
}
bool ArgumentTruthOf(JSContext* context, int count, JSValueConst* arguments, int index) {
  if (index >= count) return false;
  if (JS_IsBool(arguments[index])) return JS_ToBool(context, arguments[index]) != 0;
  VARIANT value;
  ToVariantOf(context, arguments[index], &value);
  const bool truth = ArgumentTruth(&value);
  VariantClear(&value);
  return truth;
}

// An event type given as a short ASCII string (as types are) read straight into key as EventTypeKey
// gives it (lower case, without "on"); false for any other value.
template <size_t N>
bool ShortAsciiTypeKey(JSContext* context, JSValueConst value, wchar_t (&key)[N]) {
  if (!JS_IsString(value)) return false;
  const ScriptUtf8 text(context, value);
  if (!text.Got()) return false;
  const size_t length = text.Length();
  bool ascii = length < N;
  for (size_t i = 0; ascii && i < length; ++i) {
    const auto c = static_cast<unsigned char>(text.Text()[i]);
    ascii = c != 0 && c < 0x80;
    key[i] = FoldName(static_cast<wchar_t>(c));
  }
  if (!ascii) return false;
  key[length] = 0;
  if (key[0] == L'o' && key[1] == L'n') {
    for (size_t i = 2; i <= length; ++i) key[i - 2] = key[i];
  }
  return true;
}

// An event's type as an engine string: the same string for the same type, kept as an atom by the
// context for the first kEventTypesKept types read (a listener reads the type of every event it hears;
// a string made for each read was a third of the read's cost).
JSValue TypeValue(JSContext* context, const wchar_t* text, size_t length) {
  constexpr size_t kEventTypesKept = 16;
  ScriptContext::State& state = ScriptContext::Of(context)->Internal();
  for (const auto& type : state.eventTypes) {
    if (type.text.size() == length && wmemcmp(type.text.data(), text, length) == 0) {
      return JS_AtomToString(context, type.atom);
    }
  }
  JSValue made = TextValue(context, text, length);
  if (state.eventTypes.size() < kEventTypesKept && JS_IsString(made)) {
    const JSAtom atom = JS_ValueToAtom(context, made);
    if (atom != JS_ATOM_NULL) {
      state.atoms.push_back(atom);
      state.eventTypes.push_back({std::wstring(text, length), atom});
    }
  }
  return made;
}

// The members at the event's fixed places: magic is the place.
JSValue GetMember(JSContext* context, JSValueConst self, int magic) {
  ThisEvent event(context, self);
  if (!event) return JS_UNDEFINED;
  const VARIANT& value = event->Get(static_cast<EventObject::Member>(magic));
  if (magic == EventObject::kType && V_VT(&value) == VT_BSTR && V_BSTR(&value)) {
    return TypeValue(context, V_BSTR(&value), SysStringLen(V_BSTR(&value)));
  }
  return EngineValue(context, value);
}
// Puts on an event reach its dispatch first (the bridge's objects take puts themselves); this one
// serves the objects of the engine's own over the prototype, whose value is then their own.
JSValue SetMember(JSContext* context, JSValueConst self, JSValueConst value, int magic) {
  ThisEvent event(context, self);
  if (event) {
    VARIANT stored;
    ToVariantOf(context, value, &stored);
    event->Put(static_cast<EventObject::Member>(magic), stored);
    VariantClear(&stored);
    return JS_UNDEFINED;
  }
  if (!JS_IsObject(self)) return JS_UNDEFINED;
  const JSAtom name = JS_NewAtom(context, Utf8Of(EventObject::kMemberNames[magic]).c_str());
  const int done = JS_DefinePropertyValue(context, self, name, JS_DupValue(context, value), JS_PROP_C_W_E);
  JS_FreeAtom(context, name);
  return done < 0 ? JS_EXCEPTION : JS_UNDEFINED;
}

JSValue GetDefaultPrevented(JSContext* context, JSValueConst self, int) {
  ThisEvent event(context, self);
  if (!event) return JS_UNDEFINED;
  return JS_NewBool(context, event->DefaultPrevented());
}
JSValue SetNothing(JSContext*, JSValueConst, JSValueConst, int) { return JS_UNDEFINED; }

struct EventMethod {
  const char* name;
  EventObject::Method id;
  int length;
};
constexpr EventMethod kEventMethods[] = {
    {"preventDefault", EventObject::kIdPreventDefault, 0},
    {"stopPropagation", EventObject::kIdStopPropagation, 0},
    {"stopImmediatePropagation", EventObject::kIdStopImmediatePropagation, 0},
    {"initEvent", EventObject::kIdInitEvent, 3},
};

// The event's methods: magic is the method's place in kEventMethods (the engine keeps 16 bits of it).
JSValue CallMethod(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int magic) {
  ThisEvent event(context, self);
  if (!event) return JS_ThrowTypeError(context, "Illegal invocation");
  const EventObject::Method method = kEventMethods[magic].id;
  switch (method) {
    case EventObject::kIdPreventDefault:
      event->PreventDefault();
      break;
    case EventObject::kIdStopPropagation:
    case EventObject::kIdStopImmediatePropagation:
      event->StopPropagation(method == EventObject::kIdStopImmediatePropagation);
      break;
    case EventObject::kIdInitEvent: {
      const bool bubbles = ArgumentTruthOf(context, count, arguments, 1);
      const bool cancelable = ArgumentTruthOf(context, count, arguments, 2);
      wchar_t key[64];
      if (count > 0 && ShortAsciiTypeKey(context, arguments[0], key)) {
        event->InitWithKey(key, bubbles, cancelable);
      } else {
        event->Init(ArgumentTextOf(context, count, arguments, 0), bubbles, cancelable);
      }
      break;
    }
    default:
      break;
  }
  return JS_UNDEFINED;
}

// document.createEvent(kind): a new event object of the page, as the document's dispatch makes it.
JSValue CreateEvent(JSContext* context, JSValueConst, int, JSValueConst*) {
  ScriptContext* owner = ScriptContext::Of(context);
  const ScriptContext::State& state = owner->Internal();
  return WrapMadeScriptObject(owner, MakeEventObject(), state.eventPrototype, state.eventMembers);
}

// element.dispatchEvent(event) on an element of the tree with an event object of the page (a bag): the
// event's way, as the member's row of the element's table goes it for the system's engines. Anything else
// is the row's (data: the member's number and its name's atom).
JSValue DispatchEventMethod(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int,
                            JSValue* data) {
  Element* element = BridgedElement(self);  // held by self
  // The page's event object (held by its value), or any other bag (held here).
  Bag* event = count > 0 ? EventOfValue(context, arguments[0]) : nullptr;
  Bag* other = nullptr;
  if (!event && count > 0) {
    IDispatch* given = BridgedDispatch(arguments[0]);
    event = other = given ? AsBag(given) : nullptr;
  }
  JSValue answer;
  if (element && element->Node() && element->Node()->kind == DomNode::kElement && element->OwnerPage() && event) {
    answer = JS_NewBool(context, DispatchScriptEvent(element->OwnerPage(), element->Node().get(), event));
  } else {
    int32_t id = 0, atom = 0;
    JS_ToInt32(context, &id, data[0]);
    JS_ToInt32(context, &atom, data[1]);
    answer = CallDomMember(context, self, id, static_cast<JSAtom>(atom), DISPATCH_METHOD, count, arguments);
  }
  if (other) other->Release();
  return answer;
}

// A named function of the engine.
JSValue Named(JSContext* context, JSValue function, const std::string& name) {
  JS_DefinePropertyValueStr(context, function, "name", JS_NewString(context, name.c_str()), JS_PROP_CONFIGURABLE);
  return function;
}

}  // namespace

void InstallEventMembers(ScriptContext* owner) {
  JSContext* context = owner->Js();
  ScriptContext::State& state = owner->Internal();
  JSValueConst prototype = owner->Prototype("Event");
  if (!JS_IsObject(prototype)) return;
  // The event objects leave these names to the prototype (their puts go to the event's dispatch by
  // the member's number).
  DomAccessors& members = state.accessors["Event"];
  state.eventPrototype = prototype;
  state.eventMembers = &members;
  auto atomOf = [&](const char* name) {
    const JSAtom atom = JS_NewAtom(context, name);
    state.atoms.push_back(atom);
    return atom;
  };
  for (size_t i = 0; i < EventObject::kMemberCount; ++i) {
    const std::string name = Utf8Of(EventObject::kMemberNames[i]);
    const JSAtom atom = atomOf(name.c_str());
    const int magic = static_cast<int>(i);
    JSValue getter = Named(context,
                           JS_NewCFunction2(context, reinterpret_cast<JSCFunction*>(GetMember), "get", 0,
                                            JS_CFUNC_getter_magic, magic),
                           "get " + name);
    JSValue setter = Named(context,
                           JS_NewCFunction2(context, reinterpret_cast<JSCFunction*>(SetMember), "set", 1,
                                            JS_CFUNC_setter_magic, magic),
                           "set " + name);
    JS_DefinePropertyGetSet(context, prototype, atom, getter, setter, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
    members[atom] = DomAccessor{kDispBagBase + static_cast<DISPID>(i), false};
  }
  const JSAtom prevented = atomOf("defaultPrevented");
  JS_DefinePropertyGetSet(
      context, prototype, prevented,
      Named(context,
            JS_NewCFunction2(context, reinterpret_cast<JSCFunction*>(GetDefaultPrevented), "get", 0,
                             JS_CFUNC_getter_magic, 0),
            "get defaultPrevented"),
      Named(context,
            JS_NewCFunction2(context, reinterpret_cast<JSCFunction*>(SetNothing), "set", 1, JS_CFUNC_setter_magic, 0),
            "set defaultPrevented"),
      JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
  members[prevented] = DomAccessor{EventObject::kIdDefaultPrevented, false};
  for (size_t i = 0; i < sizeof(kEventMethods) / sizeof(kEventMethods[0]); ++i) {
    const EventMethod& method = kEventMethods[i];
    const JSAtom atom = atomOf(method.name);
    JS_DefinePropertyValue(context, prototype, atom,
                           JS_NewCFunctionMagic(context, CallMethod, method.name, method.length,
                                                JS_CFUNC_generic_magic, static_cast<int>(i)),
                           JS_PROP_C_W_E);
    members[atom] = DomAccessor{method.id, true};
  }
  // The elements' dispatchEvent: a function of its own in place of the member's row.
  JSValueConst elementPrototype = owner->Prototype("Element");
  const auto elementMembers = state.accessors.find("Element");
  const JSAtom dispatchAtom = JS_NewAtom(context, "dispatchEvent");
  const auto row = elementMembers != state.accessors.end() ? elementMembers->second.find(dispatchAtom)
                                                            : DomAccessors::const_iterator();
  if (JS_IsObject(elementPrototype) && elementMembers != state.accessors.end() &&
      row != elementMembers->second.end() && row->second.method) {
    JSValue data[] = {JS_NewInt32(context, row->second.id), JS_NewInt32(context, static_cast<int32_t>(row->first))};
    JS_DefinePropertyValue(context, elementPrototype, dispatchAtom,
                           Named(context, JS_NewCFunctionData(context, DispatchEventMethod, 1, 0, 2, data),
                                 "dispatchEvent"),
                           JS_PROP_C_W_E);
  }
  JS_FreeAtom(context, dispatchAtom);
  // The document's createEvent: a function on its prototype in place of the accessor of its member.
  JSValueConst documentPrototype = owner->Prototype("HTMLDocument");
  if (JS_IsObject(documentPrototype)) {
    JS_DefinePropertyValueStr(context, documentPrototype, "createEvent",
                              JS_NewCFunction(context, CreateEvent, "createEvent", 1), JS_PROP_C_W_E);
  }
}

bool CallOwnFunction(ScriptContext* owner, IDispatch* function, Element* self, IDispatch* argument,
                     bool* returnedFalse) {
  *returnedFalse = false;
  if (!owner || !function) return false;
  JSContext* context = owner->Js();
  // Only the context's own functions: any other object is called through its dispatch, as before.
  JSValue callee = OwnValueOf(owner, function);
  if (!JS_IsFunction(context, callee)) {
    JS_FreeValue(context, callee);
    return false;
  }
  // The element's one object (found by its node); an element whose handlers are called keeps it while
  // the page lives, as an element given values of script's own does: the next event finds it.
  JSValue thisValue = self ? CalledElementObject(owner, self) : JS_UNDEFINED;
  // The event met before is found by the pointer: its identity.
  JSValue event = JS_UNDEFINED;
  if (argument) {
    const auto& met = owner->Internal().foreign;
    const auto found = met.find(argument);
    if (found != met.end()) {
      event = JS_DupValue(context, JS_MKPTR(JS_TAG_OBJECT, found->second));
    } else {
      VARIANT value;
      V_VT(&value) = VT_DISPATCH;
      V_DISPATCH(&value) = argument;
      event = owner->FromVariant(value);
    }
  }
  JSValue answer = owner->Call(callee, thisValue, argument ? 1 : 0, &event);
  *returnedFalse = JS_IsBool(answer) && !JS_VALUE_GET_BOOL(answer);
  for (JSValue value : {answer, event, thisValue, callee}) JS_FreeValue(context, value);
  return true;
}

}  // namespace stand_in
