// The bridge between the standard engine and COM (stand_in_script_bridge.cpp), shared by the context.
#pragma once

#include <dispex.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/stand_in/stand_in_open_map.h"
#include "host/stand_in/stand_in_pooled_map.h"
#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

class CollectionView;
class Element;
struct ScriptHeldTrees;
class JsDispatch;

// A member of the tree's nodes on an interface's prototype: its number, and whether it is a method.
struct DomAccessor {
  DISPID id;
  bool method;
};
using DomAccessors = OpenMap<JSAtom, DomAccessor>;  // read at every read of a node's property
// The key of ScriptContext::State::accessors under which the document's own members are (their
// numbers are the document's, not the tree's nodes').
constexpr const char kDocumentMembers[] = "#document";

struct ScriptContext::State {
  std::map<std::string, JSValue> prototypes;
  // The interface objects the DOM's classes made, by name (an interface's window property answers its
  // own when first read), and Symbol.toStringTag's atom that names their prototypes.
  std::map<std::string, JSValue> interfaces;
  JSAtom toStringTag = JS_ATOM_NULL;
  // By interface name: the members of the tree's nodes its prototype chain carries (the context holds
  // the atoms). A node object of the interface leaves those names to its prototypes.
  std::map<std::string, DomAccessors> accessors;
  // Event's prototype (kept by prototypes) and its members: a new event object's engine object is made
  // with them (stand_in_script_events.cpp).
  JSValue eventPrototype = JS_UNDEFINED;
  const DomAccessors* eventMembers = nullptr;
  // The event types script read (`event.type`), a few, each with its atom (held in atoms below): a read
  // answers the atom's string rather than a string made for it (stand_in_script_events.cpp).
  struct EventTypeName {
    std::wstring text;
    JSAtom atom;
  };
  std::vector<EventTypeName> eventTypes;
  std::vector<JSAtom> atoms;  // held by the context until it goes
  // The engine object of each COM object met (by its IUnknown), not held: a wrapper leaves the map when
  // the engine frees it, so that one COM object is one engine object while script can see it.
  OpenMap<IUnknown*, void*> foreign;
  // The dispatch object of each engine object handed to native code, not held (see JsDispatch).
  std::unordered_map<void*, JsDispatch*> dispatches;
  // The node objects of the tree, by node, not held: an object leaves the map when the engine frees it
  // (one node is one engine object while script can see it; see NodeObject).
  PooledMap<const DomNode*, JSValue> nodes;
  // The window's dispatch (IUnknown identity) that stands for the global object, and the global's own
  // dispatch (what the window forwards names it does not own to).
  IUnknown* windowIdentity = nullptr;
  IDispatchEx* globalDispatch = nullptr;  // held
  // The DOM objects of COM that script gave properties of their own, held until the context ends (one
  // let go before forgets calledElements below).
  std::unordered_map<void*, JSValue> kept;
  void KeepObject(JSContext* context, JSValueConst object) {
    if (JS_IsObject(object) && kept.find(JS_VALUE_GET_PTR(object)) == kept.end()) {
      kept[JS_VALUE_GET_PTR(object)] = JS_DupValue(context, object);
    }
  }
  // The kept objects of the elements whose listeners or handlers were called last, found again without a
  // search (CalledElementObject) until a kept object is let go (ForgetKeptNodeObject forgets them all).
  struct CalledElement {
    const Element* element;
    void* object;
  };
  CalledElement calledElements[4] = {};
  unsigned calledNext = 0;
  // The text of the names met through the bridge, by atom (each held by the context while it is here).
  std::unordered_map<JSAtom, std::wstring> names;
  // How deep native code has entered the engine (the stack's top is taken at the outermost entry).
  int depth = 0;
  // The prototype and members of the node objects of each kind and tag, found once (not held; see
  // stand_in_node_objects.cpp).
  struct NodeClass {
    bool found = false;
    JSValue prototype = JS_UNDEFINED;
    const DomAccessors* accessors = nullptr;
  };
  std::unordered_map<std::string, NodeClass> elementClasses;  // by the element's tag (a bounded number)
  NodeClass textClass, commentClass;
  // The same for the live collections, by their interface's name (a few; stand_in_collection_objects.cpp).
  std::vector<std::pair<const char*, NodeClass>> collectionClasses;  // the names not held
};

// A script value's text as the engine holds it (UTF-8) while the object lives; empty, and Got() false,
// when the value gives none (its exception taken away).
class ScriptUtf8 {
 public:
  ScriptUtf8(JSContext* context, JSValueConst value) : context_(context) {
    text_ = JS_ToCStringLen(context, &length_, value);
    if (!text_) JS_FreeValue(context, JS_GetException(context));
  }
  ~ScriptUtf8() {
    if (text_) JS_FreeCString(context_, text_);
  }
  ScriptUtf8(const ScriptUtf8&) = delete;
  ScriptUtf8& operator=(const ScriptUtf8&) = delete;
  bool Got() const { return text_ != nullptr; }
  const char* Text() const { return text_ ? text_ : ""; }
  size_t Length() const { return text_ ? length_ : 0; }

 private:
  JSContext* context_;
  const char* text_ = nullptr;
  size_t length_ = 0;
};

// Texts between the engine and COM.
std::wstring JsText(JSContext* context, JSValueConst value);
// The same text as a new BSTR (what the bridge hands COM for a string).
BSTR JsBstr(JSContext* context, JSValueConst value);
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
// A member of the tree's nodes called on an engine value (a prototype's accessor or method): a node
// object of the tree answers the member's number directly; another page object answers by the name; any
// other value gets nothing for a read and a TypeError for a call. flags: DISPATCH_PROPERTYGET,
// DISPATCH_PROPERTYPUT (one argument) or DISPATCH_METHOD.
JSValue CallDomMember(JSContext* context, JSValueConst self, DISPID id, JSAtom name, WORD flags, int count,
                      JSValueConst* arguments);
// The atom of a member's name for a table of members being filled (the context holds it), or
// JS_ATOM_NULL when the table has the name already: the first of a name is the one the object answers.
JSAtom NewMemberAtom(ScriptContext* context, const DomAccessors& table, const std::string& name);
// The engine object of an object of the page engine that script has not met, made with the prototype
// and the members its interface has (as FromVariant finds them), without asking the object what it is.
// A new value.
JSValue WrapNewScriptObject(ScriptContext* context, IDispatchEx* object, JSValueConst prototype,
                            const DomAccessors* accessors);
// The same for an object just made, whose one reference the engine object takes (no reference taken
// and let go as it is handed over).
JSValue WrapMadeScriptObject(ScriptContext* context, IDispatchEx* object, JSValueConst prototype,
                             const DomAccessors* accessors);
// The engine object of an element object of the page that script has not met, made as FromVariant
// makes it (with the prototype and the members of its interface, found by the caller) without asking
// the object what it is; it is found by its node from then on (State::nodes; not in State::foreign).
// A new value.
JSValue WrapNewNodeObject(ScriptContext* context, Element* element, JSValueConst prototype,
                          const DomAccessors* accessors);
// The engine object of a node of the tree that script has not met and whose page has no element object
// for yet, made with the prototype and members of its interface (found by the caller) over the node
// alone: its typed members that need no element read the tree; anything else (a member that needs the
// element, an expando, a listener, COM, native code) makes the page's element of the node first, and the
// object stands for it from then on (the same object). Found by its node (State::nodes). A new value.
JSValue WrapNewLazyNodeObject(ScriptContext* context, const std::shared_ptr<DomNode>& node, JSValueConst prototype,
                              const DomAccessors* accessors);
// The node of such an object while it has no element (null for any other value), and the element given
// to one that has none yet for its node (false when the value is no such object).
DomNode* BridgedLazyNode(JSValueConst value);
bool TakeElementIfLazy(JSValueConst value, Element* element);
// The engine object of a live collection of the page that script has not met, made as FromVariant
// makes it (with the prototype and the members of the collections, found by the caller): its list
// answers its indexes and names (stand_in_collection_class.cpp). A new value.
JSValue WrapNewCollectionObject(ScriptContext* context, IDispatchEx* object, CollectionView* view,
                                JSValueConst prototype, const DomAccessors* accessors);
// The engine value of a dispatch the context made for one (MakeJsDispatch; a new value), or JS_UNDEFINED
// for any other object.
JSValue OwnValueOf(ScriptContext* context, IUnknown* object);

// What the typed path (stand_in_typed_members.cpp) asks of the bridge's objects: the element of a node
// object of the tree, and the COM object behind any object of the bridge (not new references; null for
// other values); and the error a failed COM member call throws (its HRESULT as the error's number).
// (A node object without its element takes it here.)
Element* BridgedElement(JSValueConst value);
IDispatch* BridgedDispatch(JSValueConst value);
// The element's one object (ElementObjectOf), kept among the context's kept objects (KeepObject) as
// the object of an element whose handlers are called is: a new value.
JSValue CalledElementObject(ScriptContext* context, Element* element);
// The COM object behind an object of the bridge whose prototype carries these members (not a new
// reference), or null: the page's own objects of one interface, found without asking them.
IDispatch* BridgedDispatchWith(JSValueConst value, const DomAccessors* accessors);
JSValue ThrowMemberFailure(JSContext* context, HRESULT hr);

// The engine object of an element's node that the context keeps only because script gave it properties
// or handlers (its list of kept objects) while nothing else holds it, so script can no longer reach it: the
// references to the element it holds, 0 when there is none such (the page's sweep, stand_in_sweep.cpp).
ULONG KeptOnlyReferences(ScriptContext* owner, const Element* element);
// The context lets go of that object (the engine frees it, and it lets go of the element).
void ForgetKeptNodeObject(ScriptContext* owner, const Element* element);
// The references to an element that its node's engine object holds, 0 when the context has none; and
// those to a node that its engine object made without the node's element holds.
ULONG NodeObjectReferences(ScriptContext* owner, const Element* element);
ULONG LazyNodeObjectReferences(ScriptContext* owner, const DomNode* node);
// The engine's collector frees the node objects of the trees (out of the document, held by nothing but
// those objects) that script can no longer reach, with what the trees' elements held for script
// (PageScriptEngine::CollectHeldTrees).
void CollectHeldTrees(ScriptContext* owner, const ScriptHeldTrees& trees);

}  // namespace stand_in
