// The bridge between the standard engine and COM (stand_in_script_bridge.cpp), shared by the context.
#pragma once

#include <dispex.h>

#include <map>
#include <string>
#include <unordered_map>

#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

class JsDispatch;

struct ScriptContext::State {
  std::map<std::string, JSValue> prototypes;
  // The engine object of each COM object met (by its IUnknown), not held: a wrapper leaves the map when
  // the engine frees it, so that one COM object is one engine object while script can see it.
  std::unordered_map<IUnknown*, void*> foreign;
  // The dispatch object of each engine object handed to native code, not held (see JsDispatch).
  std::unordered_map<void*, JsDispatch*> dispatches;
  // The node objects of the tree, by node.
  std::unordered_map<const DomNode*, JSValue> nodes;
  // The window's dispatch (IUnknown identity) that stands for the global object, and the global's own
  // dispatch (what the window forwards names it does not own to).
  IUnknown* windowIdentity = nullptr;
  IDispatchEx* globalDispatch = nullptr;  // held
  // The DOM objects of COM that script gave properties of their own, held until the context ends.
  std::unordered_map<void*, JSValue> kept;
  void KeepObject(JSContext* context, JSValueConst object) {
    if (JS_IsObject(object) && kept.find(JS_VALUE_GET_PTR(object)) == kept.end()) {
      kept[JS_VALUE_GET_PTR(object)] = JS_DupValue(context, object);
    }
  }
  // How deep native code has entered the engine (the stack's top is taken at the outermost entry).
  int depth = 0;
};

// Texts between the engine and COM.
std::wstring JsText(JSContext* context, JSValueConst value);
JSValue JsString(JSContext* context, const std::wstring& text);

// Registers the bridge's classes in the context's runtime and installs VBArray, Enumerator and
// ActiveXObject on the window.
void InstallBridge(ScriptContext* context);
// The object whose own properties are the members of the window's dispatch (the global object's
// prototype, so that window members, script classes and constants are globals); a new value.
JSValue MakeWindowMembers(ScriptContext* context, IDispatch* window);
// The dispatch of an engine value (one reference). ownOnly: names are the value's own properties (the
// global object, whose prototype reaches the window again).
IDispatchEx* MakeJsDispatch(ScriptContext* context, JSValueConst value, bool ownOnly);
// Before a context is freed: its dispatch objects that native code still holds let their values go and
// answer E_UNEXPECTED from then on.
void DetachJsDispatches(ScriptContext* context);

}  // namespace stand_in
