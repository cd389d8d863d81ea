// The window's members on the standard engine: `document`, `location`, `navigator`, `setTimeout`... are
// accessors and functions on Window.prototype that reach the window's member by its number, so that a
// script reading `document` asks no dispatch for the name. The object below the global leaves those names
// to the prototype and still answers, by name, what the window adds as the page runs (the object model's
// script classes, constants and objects, the page's VBScript names).
#include "host/stand_in/stand_in_engine_members.h"

#include <string>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_script_bridge.h"

namespace stand_in {

namespace {

// data[0]: the member's number in the window's dispatch.
JSValue WindowMember(JSContext* context, int count, JSValueConst* arguments, JSValue* data, WORD flags) {
  return CallWindowMember(context, JS_VALUE_GET_INT(data[0]), flags, count, arguments);
}

JSValue WindowGetter(JSContext* context, JSValueConst, int, JSValueConst*, int, JSValue* data) {
  return WindowMember(context, 0, nullptr, data, DISPATCH_PROPERTYGET);
}

JSValue WindowSetter(JSContext* context, JSValueConst, int count, JSValueConst* arguments, int, JSValue* data) {
  JSValue done = WindowMember(context, count > 0 ? 1 : 0, arguments, data, DISPATCH_PROPERTYPUT);
  if (JS_IsException(done)) return done;
  JS_FreeValue(context, done);
  return JS_UNDEFINED;
}

// window.document: the page's document object is the same while the page lives, so its engine object is
// kept with the getter (data[1]) after the first read; once the page is gone the window answers (and
// refuses).
JSValue DocumentGetter(JSContext* context, JSValueConst, int, JSValueConst*, int, JSValue* data) {
  ScriptContext* owner = ScriptContext::Of(context);
  const bool live = owner && owner->OwnerPage() && !owner->OwnerPage()->stopped;
  if (live && JS_IsObject(data[1])) return JS_DupValue(context, data[1]);
  JSValue document = WindowMember(context, 0, nullptr, data, DISPATCH_PROPERTYGET);
  if (live && JS_IsObject(document)) {
    JS_FreeValue(context, data[1]);
    data[1] = JS_DupValue(context, document);
  }
  return document;
}

JSValue WindowMethod(JSContext* context, JSValueConst, int count, JSValueConst* arguments, int, JSValue* data) {
  return WindowMember(context, count, arguments, data, DISPATCH_METHOD);
}

}  // namespace

void DefineWindowMembers(ScriptContext* owner) {
  JSContext* context = owner->Js();
  ScriptContext::State& state = owner->Internal();
  JSValueConst prototype = owner->Prototype("Window");
  if (!JS_IsObject(prototype)) return;
  DomAccessors& members = state.accessors[kWindowMembers];
  for (const InterfaceMember& member : WindowMemberNames()) {
    const std::string text = Utf8Of(member.name);
    const JSAtom atom = NewMemberAtom(owner, members, text);
    if (atom == JS_ATOM_NULL) continue;
    members[atom] = DomAccessor{member.id, member.method};
    JSValue data[] = {JS_NewInt32(context, member.id)};
    if (member.method) {
      JSValue function = JS_NewCFunctionData(context, WindowMethod, 0, 0, 1, data);
      JS_DefinePropertyValueStr(context, function, "name", JS_NewString(context, text.c_str()), JS_PROP_CONFIGURABLE);
      JS_DefinePropertyValue(context, prototype, atom, function, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    } else {
      const bool document = text == "document";
      JSValue kept[] = {data[0], JS_UNDEFINED};
      JSValue getter = document ? JS_NewCFunctionData(context, DocumentGetter, 0, 0, 2, kept)
                                : JS_NewCFunctionData(context, WindowGetter, 0, 0, 1, data);
      JSValue setter = JS_NewCFunctionData(context, WindowSetter, 1, 0, 1, data);
      JS_DefinePropertyGetSet(context, prototype, atom, getter, setter, JS_PROP_CONFIGURABLE);
    }
  }
}

}  // namespace stand_in
