// The one bridge between the standard engine and COM: every IDispatch a page meets (window.external, the
// script classes, the objects of the page engine) is an engine object whose members are the dispatch's
// members by name, and every engine value native code is handed is a dispatch object (see
// stand_in_script_bridge.h).
#include "host/stand_in/stand_in_script_bridge.h"

#include <oleauto.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "host/browser_ids.h"
#include "host/com_object.h"
#include "host/stand_in/stand_in_collection_objects.h"
#include "host/stand_in/stand_in_engine_members.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_node_objects.h"
#include "host/stand_in/stand_in_typed_members.h"

namespace stand_in {

namespace {

JSClassID g_foreignClass = 0;        // a COM object (opaque: Foreign)
JSClassID g_memberClass = 0;         // a member of a COM object read to be called (opaque: Member)
// A method of the page's DOM read as a value: a function (typeof "function"), as in a browser.
JSClassID g_domFunctionClass = 0;      // a method object of the DOM (opaque: Foreign)
JSClassID g_domMemberClass = 0;        // a member of a DOM object read to be called (opaque: Member)
JSClassID g_windowMembersClass = 0;  // the window's members under the global object (opaque: Foreign)
JSClassID g_safeArrayClass = 0;      // a SAFEARRAY (opaque: SAFEARRAY*), VBArray's instances
JSClassID g_enumeratorClass = 0;     // Enumerator's instances (opaque: Enumeration)
JSClassID g_anchorClass = 0;         // a tree's anchor while the sweep collects (opaque: HeldTree)

constexpr HRESULT kScriptErrorReported = static_cast<HRESULT>(0x80020101L);

// Asked of a dispatch: answers the engine value's own dispatch object (JsDispatch), so that a value going
// back to the engine is found without a search.
constexpr IID kIidJsDispatch = {0x8E2C4F19, 0x5A63, 0x4B7D, {0x91, 0x0C, 0x3E, 0xA5, 0x72, 0xD8, 0x16, 0x4B}};

struct Foreign {
  IDispatch* dispatch = nullptr;
  IDispatchEx* ex = nullptr;  // when the object has it
  IUnknown* identity = nullptr;
  ScriptContext* owner = nullptr;
  // An object of the page's DOM (it has its interface's prototype): names its dispatch does not
  // answer are the object's own properties, as expandos are in a browser.
  bool dom = false;
  // A node object of the page's tree, and the members its prototypes carry (the context's): those
  // names are not its own properties while it has its node. For the document (no element), its own
  // members on its prototype.
  Element* element = nullptr;
  const DomAccessors* accessors = nullptr;
  // A live collection: its list answers indexes and names (stand_in_collection_class.cpp).
  CollectionView* collection = nullptr;
  // The node under which the object is in the context's nodes (not held: the element holds it).
  const DomNode* node = nullptr;
  // In the context's foreign objects by identity; a node object made from its node is found by its node
  // alone (NodeObjectOfIdentity).
  bool byIdentity = true;
  // The dispatch, its IDispatchEx and its identity are one pointer, held once (an object of the page
  // engine made without asking it what it is).
  bool heldOnce = false;
  // A node object made without the page's element of its node (no dispatch, element or identity yet):
  // it holds its node, and its typed members read the tree; the element is made when something needs
  // it (ElementNow).
  std::shared_ptr<DomNode> lazyNode;
  // While the page's sweep has the engine's collector look at the tree of the object's node (a tree out
  // of the document held by nothing but its elements' objects), the tree's anchor, held (see HeldTree).
  JSValue anchor = JS_UNDEFINED;
};

Element* ElementNow(Foreign* foreign, Element* given = nullptr);

// A Foreign in the runtime's small blocks (the process heap takes a lock at every block), and back.
Foreign* NewForeign(JSContext* context) {
  void* memory = js_malloc(context, sizeof(Foreign));
  return memory ? new (memory) Foreign() : nullptr;
}

void DeleteForeign(JSRuntime* runtime, Foreign* foreign) {
  foreign->~Foreign();
  js_free_rt(runtime, foreign);
}

// The member that the object's prototypes carry for the name (of the tree's nodes, or the document's),
// or null.
inline __attribute__((always_inline)) const DomAccessor* AccessorOf(const Foreign* foreign, JSAtom atom) {
  if (!foreign->accessors || (foreign->element && !foreign->element->Node())) return nullptr;
  const auto found = foreign->accessors->find(atom);
  return found == foreign->accessors->end() ? nullptr : &found->second;
}

struct Member {
  IDispatch* dispatch = nullptr;
  DISPID id = DISPID_UNKNOWN;
};

struct Enumeration {
  IEnumVARIANT* items = nullptr;
  VARIANT current;
  bool atEnd = true;
};

JSValue ThrowFailure(JSContext* context, HRESULT hr, EXCEPINFO* exception) {
  std::wstring message;
  if (exception && exception->bstrDescription) message = exception->bstrDescription;
  // (A failure told through the exception: the DOM's errors through COM.)
  if (hr == DISP_E_EXCEPTION && exception) {
    if (const DomError* dom = DomErrorOfException(*exception)) hr = dom->failure;
  }
  if (exception) {
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
  }
  if (hr == kScriptErrorReported) {
    // The error was told to the site where it happened: the script stops, and it is not told again.
    JSValue error = JS_NewError(context);
    JS_DefinePropertyValueStr(context, error, "number", JS_NewInt32(context, static_cast<int32_t>(hr)),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    return JS_Throw(context, error);
  }
  if (hr == kSelectorSyntaxError) {
    // As the DOM's SyntaxError: its name, and code 12 (SYNTAX_ERR).
    JS_ThrowSyntaxError(context, "The selector is not valid");
    JSValue error = JS_GetException(context);
    JS_DefinePropertyValueStr(context, error, "code", JS_NewInt32(context, 12),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    return JS_Throw(context, error);
  }
  if (const DomError* dom = DomErrorOf(hr); dom && dom->IsTypeError()) {
    // A TypeError with the browsers' message, and the number a call through COM fails with.
    JS_ThrowTypeError(context, "%s", dom->message);
    JSValue error = JS_GetException(context);
    JS_DefinePropertyValueStr(context, error, "number", JS_NewInt32(context, static_cast<int32_t>(dom->Reported())),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    return JS_Throw(context, error);
  }
  if (const DomError* dom = DomErrorOf(hr)) {
    // As the DOM's error of its name: its code and the browsers' message.
    JSValue error = JS_NewError(context);
    JS_DefinePropertyValueStr(context, error, "message", JS_NewString(context, dom->message),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_DefinePropertyValueStr(context, error, "name", JS_NewString(context, dom->name),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_DefinePropertyValueStr(context, error, "code", JS_NewInt32(context, dom->Code()),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_DefinePropertyValueStr(context, error, "number", JS_NewInt32(context, static_cast<int32_t>(hr)),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    return JS_Throw(context, error);
  }
  if (message.empty()) {
    wchar_t text[64];
    swprintf(text, 64, L"Object call failed (0x%08lX)", static_cast<unsigned long>(hr));
    message = text;
  }
  JSValue error = JS_NewError(context);
  JS_DefinePropertyValueStr(context, error, "message", JsString(context, message),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_DefinePropertyValueStr(context, error, "number", JS_NewInt32(context, static_cast<int32_t>(hr)),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  return JS_Throw(context, error);
}

// The names a page reads through the bridge are few and read again and again: their texts are kept
// by atom (up to a bound, then begun again).
constexpr size_t kNamesKept = 4096;

std::wstring AtomText(JSContext* context, JSAtom atom) {
  ScriptContext* owner = ScriptContext::Of(context);
  std::unordered_map<JSAtom, std::wstring>* names = owner ? &owner->Internal().names : nullptr;
  if (names) {
    const auto found = names->find(atom);
    if (found != names->end()) return found->second;
  }
  JSValue value = JS_AtomToValue(context, atom);
  std::wstring text;
  const bool symbol = JS_IsSymbol(value);
  if (!symbol) text = JsText(context, value);
  JS_FreeValue(context, value);
  if (names && !symbol) {
    if (names->size() >= kNamesKept) {
      for (auto& entry : *names) JS_FreeAtom(context, entry.first);
      names->clear();
    }
    names->emplace(JS_DupAtom(context, atom), text);
  }
  return text;
}

bool IsSymbolAtom(JSContext* context, JSAtom atom) {
  if (ScriptContext* owner = ScriptContext::Of(context)) {
    if (owner->Internal().names.count(atom)) return false;
  }
  JSValue value = JS_AtomToValue(context, atom);
  const bool symbol = JS_IsSymbol(value);
  JS_FreeValue(context, value);
  return symbol;
}

// The member number of a name (ensure: made for a put), or DISPID_UNKNOWN; *failure (when asked) gets
// what the object answered when it failed otherwise than by not knowing the name (a gone page's
// objects refuse every question).
DISPID FindMember(const Foreign* foreign, const std::wstring& name, bool ensure, HRESULT* failure = nullptr) {
  DISPID id = DISPID_UNKNOWN;
  if (foreign->lazyNode && !ElementNow(const_cast<Foreign*>(foreign))) {
    if (failure) *failure = E_UNEXPECTED;
    return id;
  }
  const NameArgument key(name);
  HRESULT hr;
  if (foreign->ex) {
    hr = foreign->ex->GetDispID(key.Get(), fdexNameCaseSensitive | (ensure ? fdexNameEnsure : 0), &id);
  } else {
    LPOLESTR names[] = {key.Get()};
    hr = foreign->dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  }
  if (failure) {
    *failure = FAILED(hr) && hr != DISP_E_UNKNOWNNAME && hr != DISP_E_MEMBERNOTFOUND && hr != E_NOTIMPL ? hr : S_OK;
  }
  return SUCCEEDED(hr) ? id : DISPID_UNKNOWN;
}

// Calls a dispatch member with engine arguments (in script order) and `this` as the named argument
// where the object has IDispatchEx.
JSValue InvokeMember(JSContext* context, IDispatch* dispatch, DISPID id, WORD flags, int count, JSValueConst* arguments,
                     JSValueConst self) {
  ScriptContext* owner = ScriptContext::Of(context);
  // The arguments: on the stack for the usual few.
  VARIANT few[8];
  std::vector<VARIANT> many;
  VARIANT* values = few;
  const size_t slots = static_cast<size_t>(count) + 1;
  if (slots > sizeof(few) / sizeof(few[0])) {
    many.resize(slots);
    values = many.data();
  }
  for (size_t i = 0; i < slots; ++i) VariantInit(&values[i]);
  // Positional arguments go in reverse order after the named one.
  for (int i = 0; i < count; ++i) owner->ToVariant(arguments[i], &values[static_cast<size_t>(count - i)]);
  DISPID named = DISPID_THIS;
  DISPPARAMS params = {values + 1, nullptr, static_cast<UINT>(count), 0};
  IDispatchEx* ex = nullptr;
  dispatch->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&ex));
  const bool withThis = ex && JS_IsObject(self) && (flags & DISPATCH_METHOD) && id == DISPID_VALUE;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // The value of a put is the named argument DISPID_PROPERTYPUT.
    named = DISPID_PROPERTYPUT;
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  } else if (withThis) {
    owner->ToVariant(self, &values[0]);
    params.rgvarg = values;
    params.cArgs = static_cast<UINT>(count + 1);
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  HRESULT hr = ex ? ex->InvokeEx(id, LOCALE_USER_DEFAULT, flags, &params, &result, &exception, nullptr)
                  : dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception, nullptr);
  if (hr == DISP_E_MEMBERNOTFOUND && flags == DISPATCH_METHOD) {
    // A property with arguments called as a function (`dictionary.Item('a')`), as typed objects want it.
    const WORD either = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    hr = ex ? ex->InvokeEx(id, LOCALE_USER_DEFAULT, either, &params, &result, &exception, nullptr)
            : dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, either, &params, &result, &exception, nullptr);
  }
  if (ex) ex->Release();
  for (size_t i = 0; i < slots; ++i) VariantClear(&values[i]);
  if (FAILED(hr)) {
    VariantClear(&result);
    return ThrowFailure(context, hr, &exception);
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  JSValue answer = owner->FromVariant(result);
  VariantClear(&result);
  return answer;
}

Foreign* ForeignOf(JSValueConst object) {
  // (Most are of the first class: one call of the engine for them.)
  if (void* foreign = JS_GetOpaque(object, g_foreignClass)) return static_cast<Foreign*>(foreign);
  const JSClassID id = JS_GetClassID(object);
  if (id != g_foreignClass && id != g_windowMembersClass && id != g_domFunctionClass) return nullptr;
  return static_cast<Foreign*>(JS_GetOpaque(object, id));
}

// A node object made without its element takes its element now: the one given, else the page's element
// of its node (found or made), as though it had been made over it. The element (null when the page is
// gone); any other object's own.
Element* ElementNow(Foreign* foreign, Element* given) {
  if (!foreign->lazyNode) return foreign->element;
  Page* page = foreign->owner ? foreign->owner->OwnerPage() : nullptr;
  Element* element = given ? given : page ? page->WrapAny(foreign->lazyNode) : nullptr;
  if (!element) return nullptr;
  element->AddRef();
  foreign->dispatch = element;
  foreign->ex = element;
  foreign->identity = static_cast<IDispatchEx*>(element);
  foreign->heldOnce = true;
  foreign->element = element;
  foreign->lazyNode.reset();  // the element holds it
  return element;
}

// The engine object of the element's node (its Foreign, and the object in *object when asked), or null
// when the context has none that stands for the element.
Foreign* NodeObjectOfElement(ScriptContext* owner, const Element* element, JSValue* object) {
  const ScriptContext::State& state = owner->Internal();
  const DomNode* node = element->Node().get();
  const auto found = node ? state.nodes.find(node) : state.nodes.end();
  if (found == state.nodes.end()) return nullptr;
  Foreign* foreign = ForeignOf(found->second);
  if (!foreign || foreign->element != element) return nullptr;
  if (object) *object = found->second;
  return foreign;
}

// The engine object made over the node alone (without its element), or null.
Foreign* LazyNodeObjectOf(ScriptContext* owner, const DomNode* node) {
  const ScriptContext::State& state = owner->Internal();
  const auto found = state.nodes.find(node);
  if (found == state.nodes.end()) return nullptr;
  Foreign* foreign = ForeignOf(found->second);
  return foreign && foreign->lazyNode.get() == node ? foreign : nullptr;
}

// The references to its element (or other COM object) that an engine object holds.
ULONG ReferencesHeld(const Foreign* foreign) {
  if (foreign->heldOnce) return foreign->identity ? 1 : 0;
  return (foreign->dispatch ? 1 : 0) + (foreign->ex ? 1 : 0) + (foreign->identity ? 1 : 0);
}

// The engine object of the element's node that only the context's kept objects hold, or null.
void* KeptOnlyNodeObject(ScriptContext* owner, const Element* element, Foreign** foreign) {
  const ScriptContext::State& state = owner->Internal();
  JSValue value = JS_UNDEFINED;
  *foreign = NodeObjectOfElement(owner, element, &value);
  if (!*foreign) return nullptr;
  void* object = JS_VALUE_GET_PTR(value);
  if (state.kept.find(object) == state.kept.end() || static_cast<JSRefCountHeader*>(object)->ref_count != 1) {
    return nullptr;
  }
  return object;
}

// The context's nodes lose a node object the engine frees.
void ForgetNodeObject(ScriptContext* owner, const DomNode* node, JSValueConst object) {
  if (!node) return;
  auto& nodes = owner->Internal().nodes;
  const auto found = nodes.find(node);
  if (found != nodes.end() && JS_VALUE_GET_PTR(found->second) == JS_VALUE_GET_PTR(object)) nodes.erase(found);
}

// A node object of the tree is found by its node from now on (by the node its element stands for now).
void RememberNodeObject(ScriptContext* owner, Foreign* foreign, JSValueConst object) {
  const DomNode* node = foreign->element->Node().get();
  if (!node) return;
  foreign->node = node;
  owner->Internal().nodes[node] = object;  // not held
}

void FreeForeign(JSRuntime* runtime, JSValue object) {
  Foreign* foreign = ForeignOf(object);
  if (!foreign) return;
  if (foreign->lazyNode && foreign->owner) KeepTreeWhole(foreign->owner->OwnerPage(), foreign->lazyNode);
  if (foreign->collection && foreign->collection->scriptObject == JS_VALUE_GET_PTR(object)) {
    foreign->collection->scriptOwner = nullptr;
    foreign->collection->scriptObject = nullptr;
  }
  if (foreign->owner) {
    auto& map = foreign->owner->Internal().foreign;
    auto found = foreign->byIdentity ? map.find(foreign->identity) : map.end();
    if (found != map.end() && found->second == JS_VALUE_GET_PTR(object)) map.erase(found);
    ForgetNodeObject(foreign->owner, foreign->node, object);
  }
  if (JS_IsObject(foreign->anchor)) JS_FreeValueRT(runtime, foreign->anchor);
  if (foreign->heldOnce) {
    if (foreign->identity) foreign->identity->Release();
  } else {
    if (foreign->ex) foreign->ex->Release();
    if (foreign->dispatch) foreign->dispatch->Release();
    if (foreign->identity) foreign->identity->Release();
  }
  DeleteForeign(runtime, foreign);
}

// What a node object holds in the engine beyond its properties: its tree's anchor while it has one.
void MarkForeign(JSRuntime* runtime, JSValueConst object, JS_MarkFunc* mark) {
  const Foreign* foreign = ForeignOf(object);
  if (foreign) JS_MarkValue(runtime, foreign->anchor, mark);
}

JSValue CallForeign(JSContext* context, JSValueConst function, JSValueConst self, int count, JSValueConst* arguments,
                    int flags) {
  Foreign* foreign = ForeignOf(function);
  if (!foreign || (foreign->lazyNode && !ElementNow(foreign))) return JS_ThrowTypeError(context, "not an object of the page");
  const bool construct = (flags & JS_CALL_FLAG_CONSTRUCTOR) != 0;
  return InvokeMember(context, foreign->dispatch, DISPID_VALUE, construct ? DISPATCH_CONSTRUCT : DISPATCH_METHOD,
                      count, arguments, construct ? JS_UNDEFINED : self);
}

// A member of a COM object read as a value: what reading it answers. A DOM object's method that cannot
// be read is answered as a callable member; any other object's refusal is thrown with its error number,
// as JScript throws it (a member that may not be read, a method read as a property).
JSValue ReadMember(JSContext* context, Foreign* foreign, DISPID id, JSValueConst object) {
  if (!JS_IsReadForCall(context, object)) {
    JSValue value = InvokeMember(context, foreign->dispatch, id, DISPATCH_PROPERTYGET, 0, nullptr, JS_UNDEFINED);
    if (!JS_IsException(value) || (!foreign->dom && JS_GetClassID(object) == g_foreignClass)) return value;
    JSValue error = JS_GetException(context);
    JSValue number = JS_GetPropertyStr(context, error, "number");
    int32_t code = 0;
    JS_ToInt32(context, &code, number);
    JS_FreeValue(context, number);
    if (code == static_cast<int32_t>(kScriptErrorReported)) return JS_Throw(context, error);
    JS_FreeValue(context, error);
  }
  JSValue member = JS_NewObjectClass(context, static_cast<int>(foreign->dom ? g_domMemberClass : g_memberClass));
  Member* data = new Member{foreign->dispatch, id};
  foreign->dispatch->AddRef();
  JS_SetOpaque(member, data);
  return member;
}

// A COM object as a primitive value: its value member (DISPID_VALUE), as JScript converts it; its kind
// when it has none.
JSValue ForeignToPrimitive(JSContext* context, JSValueConst self, int, JSValueConst*) {
  Foreign* foreign = ForeignOf(self);
  if (foreign && (!foreign->lazyNode || ElementNow(foreign))) {
    JSValue value = InvokeMember(context, foreign->dispatch, DISPID_VALUE, DISPATCH_PROPERTYGET, 0, nullptr,
                                 JS_UNDEFINED);
    if (!JS_IsException(value) && !JS_IsObject(value)) return value;
    if (JS_IsException(value)) {
      JS_FreeValue(context, JS_GetException(context));
    } else {
      JS_FreeValue(context, value);
    }
  }
  return JS_NewString(context, "[object Object]");
}

// A member of a node object of the tree (or of the document) by its number: its typed path, else COM's.
// A node object without its element reads the tree while the member needs no element, and takes its
// element first otherwise.
JSValue CallNodeObjectMember(JSContext* context, Foreign* foreign, DISPID id, WORD flags, int count,
                             JSValueConst* arguments) {
  JSValue typed = JS_UNDEFINED;
  if (foreign->lazyNode) {
    if (CallTypedLazyNodeMember(context, foreign->lazyNode.get(), id, flags, count, arguments, &typed)) return typed;
    if (!ElementNow(foreign)) return ThrowMemberFailure(context, E_UNEXPECTED);
  }
  if (foreign->element && CallTypedNodeMember(context, foreign->element, id, flags, count, arguments, &typed)) {
    return typed;
  }
  return InvokeMember(context, foreign->dispatch, id, flags, count, arguments, JS_UNDEFINED);
}

// An own property of a COM object that its prototypes do not carry: a collection's index or name, or a
// name its dispatch answers.
__attribute__((noinline)) int ForeignOwnAsked(JSContext* context, JSPropertyDescriptor* descriptor,
                                              JSValueConst object, JSAtom atom, Foreign* foreign) {
  if (foreign->collection) {
    const int answer = CollectionOwnProperty(context, descriptor, foreign->collection, atom);
    if (answer != kAskTheDispatch) return answer;
  }
  if (IsSymbolAtom(context, atom)) return FALSE;
  HRESULT failure = S_OK;
  const DISPID id = FindMember(foreign, AtomText(context, atom), false, &failure);
  if (FAILED(failure)) {
    ThrowFailure(context, failure, nullptr);
    return -1;
  }
  if (id == DISPID_UNKNOWN) return FALSE;
  if (!descriptor) return TRUE;
  return OwnValueProperty(descriptor, ReadMember(context, foreign, id, object));
}

// Asked at every read of such an object that its shape does not hold, mostly for a member its prototypes
// carry (a node's firstChild, an event's type): that answer comes first, without the rest's frame.
int ForeignGetOwn(JSContext* context, JSPropertyDescriptor* descriptor, JSValueConst object, JSAtom atom) {
  Foreign* foreign = ForeignOf(object);
  if (!foreign || AccessorOf(foreign, atom)) return FALSE;
  return ForeignOwnAsked(context, descriptor, object, atom, foreign);
}

// The same for the window's members below the global, asked at every global name the script reads that
// the global does not own (`document`, `setTimeout`...): found by their class at once.
int WindowMembersGetOwn(JSContext* context, JSPropertyDescriptor* descriptor, JSValueConst object, JSAtom atom) {
  auto* foreign = static_cast<Foreign*>(JS_GetOpaque(object, g_windowMembersClass));
  if (!foreign || AccessorOf(foreign, atom)) return FALSE;
  return ForeignOwnAsked(context, descriptor, object, atom, foreign);
}

int ForeignSet(JSContext* context, JSValueConst object, JSAtom atom, JSValueConst value, JSValueConst receiver,
               int flags) {
  Foreign* foreign = ForeignOf(object);
  if (!foreign || IsSymbolAtom(context, atom)) return FALSE;
  if (const DomAccessor* accessor = AccessorOf(foreign, atom)) {
    // A member of the tree's nodes: a property is put; a method set is the object's own (it hides the
    // prototype's).
    if (accessor->method) {
      return JS_DefinePropertyValue(context, receiver, atom, JS_DupValue(context, value), JS_PROP_C_W_E);
    }
    JSValue ignored =
        CallNodeObjectMember(context, foreign, accessor->id, DISPATCH_PROPERTYPUT, 1, const_cast<JSValue*>(&value));
    if (JS_IsException(ignored)) return (flags & JS_PROP_THROW) || (flags & JS_PROP_THROW_STRICT) ? -1 : FALSE;
    JS_FreeValue(context, ignored);
    return TRUE;
  }
  const std::wstring name = AtomText(context, atom);
  const bool window = JS_GetClassID(object) == g_windowMembersClass;
  // Under the global object: names the window does not own become the global's own properties, and
  // so do a DOM object's expandos; its event handlers ("onclick", and the object model's
  // "VYNOnInterfaceUpdate" that behaviours call on their element) are its dispatch's.
  const bool handler = name.compare(0, 2, L"on") == 0 || name.compare(0, 5, L"VYNOn") == 0;
  const bool expando = window || (foreign->dom && !handler);
  const DISPID id = FindMember(foreign, name, !expando);
  if (id == DISPID_UNKNOWN) {
    if (expando) {
      // The object holds what script puts on it from now on: it stays while the page's scripts may
      // read it again, as the wrapper of a browser's object does.
      if (foreign->dom && foreign->owner) foreign->owner->Internal().KeepObject(context, receiver);
      return JS_DefinePropertyValue(context, receiver, atom, JS_DupValue(context, value), JS_PROP_C_W_E);
    }
    if (!(flags & (JS_PROP_THROW | JS_PROP_THROW_STRICT))) return FALSE;
    JS_ThrowTypeError(context, "Object doesn't support this property or method");
    return -1;
  }
  JSValue ignored = InvokeMember(context, foreign->dispatch, id, DISPATCH_PROPERTYPUT, 1, &value, JS_UNDEFINED);
  if (JS_IsException(ignored)) return (flags & JS_PROP_THROW) || (flags & JS_PROP_THROW_STRICT) ? -1 : FALSE;
  JS_FreeValue(context, ignored);
  return TRUE;
}

int ForeignDelete(JSContext* context, JSValueConst object, JSAtom atom) {
  Foreign* foreign = ForeignOf(object);
  if (foreign && foreign->lazyNode) ElementNow(foreign);
  if (!foreign || !foreign->ex || IsSymbolAtom(context, atom)) return TRUE;
  BSTR key = SysAllocString(AtomText(context, atom).c_str());
  const HRESULT hr = foreign->ex->DeleteMemberByName(key, fdexNameCaseSensitive);
  SysFreeString(key);
  return hr == E_NOTIMPL || SUCCEEDED(hr) || hr == DISP_E_UNKNOWNNAME ? TRUE : FALSE;
}

int ForeignNames(JSContext* context, JSPropertyEnum** table, uint32_t* length, JSValueConst object) {
  *table = nullptr;
  *length = 0;
  Foreign* foreign = ForeignOf(object);
  if (foreign && foreign->collection) return CollectionOwnNames(context, table, length, foreign->collection);
  if (foreign && foreign->lazyNode) ElementNow(foreign);
  if (!foreign || !foreign->ex) return 0;
  std::vector<std::wstring> names;
  DISPID id = DISPID_STARTENUM;
  for (int guard = 0; guard < 100000; ++guard) {
    if (foreign->ex->GetNextDispID(fdexEnumAll, id, &id) != S_OK) break;
    BSTR name = nullptr;
    if (SUCCEEDED(foreign->ex->GetMemberName(id, &name)) && name) names.emplace_back(name);
    SysFreeString(name);
  }
  if (names.empty()) return 0;
  auto* entries = static_cast<JSPropertyEnum*>(js_malloc(context, sizeof(JSPropertyEnum) * names.size()));
  if (!entries) return -1;
  for (size_t i = 0; i < names.size(); ++i) {
    JSValue text = JsString(context, names[i]);
    entries[i].is_enumerable = TRUE;
    entries[i].atom = JS_ValueToAtom(context, text);
    JS_FreeValue(context, text);
  }
  *table = entries;
  *length = static_cast<uint32_t>(names.size());
  return 0;
}

JSClassExoticMethods g_foreignExotic = {};

}  // namespace

JSValue CallDomMember(JSContext* context, JSValueConst self, DISPID id, JSAtom name, WORD flags, int count,
                      JSValueConst* arguments) {
  Foreign* foreign = ForeignOf(self);
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  if (foreign && (foreign->lazyNode || (foreign->element && foreign->element->Node()))) {
    return CallNodeObjectMember(context, foreign, id, flags, count, arguments);
  }
  if (foreign && !foreign->element) {
    // The document's own member, by its number.
    const DomAccessor* accessor = AccessorOf(foreign, name);
    if (accessor && accessor->id == id) {
      if (put) {
        JSValue done = InvokeMember(context, foreign->dispatch, id, DISPATCH_PROPERTYPUT, count > 0 ? 1 : 0, arguments,
                                    JS_UNDEFINED);
        if (JS_IsException(done)) return done;
        JS_FreeValue(context, done);
        return JS_UNDEFINED;
      }
      return ReadMember(context, foreign, id, self);
    }
  }
  if (!foreign) {
    // An object of the engine's own over the prototype (document.implementation's documents, Attr): a
    // value put is its own property.
    if (put && count > 0 && JS_IsObject(self)) {
      if (JS_DefinePropertyValue(context, self, name, JS_DupValue(context, arguments[0]), JS_PROP_C_W_E) < 0) {
        return JS_EXCEPTION;
      }
      return JS_UNDEFINED;
    }
    if (flags & DISPATCH_METHOD) return JS_ThrowTypeError(context, "Illegal invocation");
    return JS_UNDEFINED;
  }
  // Another page object (the document, an element outside the tree): the member of that name.
  if (put) {
    const int done = count > 0 ? ForeignSet(context, self, name, arguments[0], self, JS_PROP_THROW) : TRUE;
    return done < 0 ? JS_EXCEPTION : JS_UNDEFINED;
  }
  const DISPID other = FindMember(foreign, AtomText(context, name), false);
  if (other == DISPID_UNKNOWN) {
    if (flags & DISPATCH_METHOD) return JS_ThrowTypeError(context, "Object doesn't support this property or method");
    return JS_UNDEFINED;
  }
  if (flags & DISPATCH_METHOD) return InvokeMember(context, foreign->dispatch, other, flags, count, arguments, JS_UNDEFINED);
  return ReadMember(context, foreign, other, self);
}

CollectionView* CollectionOf(JSValueConst value) {
  Foreign* foreign = JS_GetClassID(value) == g_foreignClass ? ForeignOf(value) : nullptr;
  return foreign ? foreign->collection : nullptr;
}

JSValue CallCollectionMember(JSContext* context, JSValueConst self, DISPID id, WORD flags, int count,
                             JSValueConst* arguments) {
  Foreign* foreign = JS_GetClassID(self) == g_foreignClass ? ForeignOf(self) : nullptr;
  if (!foreign || !foreign->collection) {
    if (flags & DISPATCH_METHOD) return JS_ThrowTypeError(context, "Illegal invocation");
    return JS_UNDEFINED;
  }
  if (flags & DISPATCH_PROPERTYGET) return ReadMember(context, foreign, id, self);
  return InvokeMember(context, foreign->dispatch, id, flags, count, arguments, JS_UNDEFINED);
}

JSValue CallWindowMember(JSContext* context, DISPID id, WORD flags, int count, JSValueConst* arguments) {
  ScriptContext* owner = ScriptContext::Of(context);
  if (!owner) return JS_UNDEFINED;
  // The window's dispatch, as the object below the global holds it (it refuses once the page is gone).
  JSValue members = JS_GetPrototype(context, owner->Window());
  Foreign* foreign = JS_GetClassID(members) == g_windowMembersClass ? ForeignOf(members) : nullptr;
  JSValue answer = foreign ? InvokeMember(context, foreign->dispatch, id, flags, count, arguments, JS_UNDEFINED)
                           : JS_UNDEFINED;
  JS_FreeValue(context, members);
  return answer;
}
Element* BridgedElement(JSValueConst value) {
  auto* foreign = static_cast<Foreign*>(JS_GetOpaque(value, g_foreignClass));
  return foreign ? ElementNow(foreign) : nullptr;
}

IDispatch* BridgedDispatch(JSValueConst value) {
  Foreign* foreign = ForeignOf(value);
  if (foreign && foreign->lazyNode) ElementNow(foreign);
  return foreign ? foreign->dispatch : nullptr;
}

JSValue CalledElementObject(ScriptContext* owner, Element* element) {
  if (!element) return JS_NULL;
  ScriptContext::State& state = owner->Internal();
  for (const auto& called : state.calledElements) {
    if (called.element == element) return JS_DupValue(owner->Js(), JS_MKPTR(JS_TAG_OBJECT, called.object));
  }
  JSValue object = ElementObjectOf(owner, element);
  if (!JS_IsObject(object)) return object;
  state.KeepObject(owner->Js(), object);
  state.calledElements[state.calledNext++ % 4] = {element, JS_VALUE_GET_PTR(object)};
  return object;
}

IDispatch* BridgedDispatchWith(JSValueConst value, const DomAccessors* accessors) {
  const auto* foreign = static_cast<const Foreign*>(JS_GetOpaque(value, g_foreignClass));
  return foreign && accessors && foreign->accessors == accessors ? foreign->dispatch : nullptr;
}

JSValue ThrowMemberFailure(JSContext* context, HRESULT hr) { return ThrowFailure(context, hr, nullptr); }
namespace {

// An object of the page engine as an engine object of the DOM (the page engine's objects are their own
// identity, dispatch and IDispatchEx), not yet found by anything.
JSValue NewScriptObject(ScriptContext* owner, IDispatchEx* object, JSValueConst prototype,
                        const DomAccessors* accessors, bool taken = false) {
  auto* foreign = NewForeign(owner->Js());
  foreign->dispatch = object;
  foreign->ex = object;
  foreign->identity = object;
  if (!taken) object->AddRef();
  foreign->heldOnce = true;
  foreign->owner = owner;
  foreign->dom = true;
  foreign->accessors = accessors;
  JSValue answer = JS_NewObjectProtoClass(owner->Js(), prototype, g_foreignClass);
  JS_SetOpaque(answer, foreign);
  JS_SetConstructorBit(owner->Js(), answer, TRUE);
  return answer;
}

}  // namespace

namespace {

// The engine object of an object of the page, found by its identity from now on.
JSValue FoundByIdentity(ScriptContext* owner, IDispatchEx* object, JSValue answer) {
  owner->Internal().foreign[object] = JS_VALUE_GET_PTR(answer);
  return answer;
}

}  // namespace

JSValue WrapNewScriptObject(ScriptContext* owner, IDispatchEx* object, JSValueConst prototype,
                            const DomAccessors* accessors) {
  return FoundByIdentity(owner, object, NewScriptObject(owner, object, prototype, accessors));
}

JSValue WrapMadeScriptObject(ScriptContext* owner, IDispatchEx* object, JSValueConst prototype,
                             const DomAccessors* accessors) {
  return FoundByIdentity(owner, object, NewScriptObject(owner, object, prototype, accessors, true));
}

JSValue WrapNewNodeObject(ScriptContext* owner, Element* element, JSValueConst prototype,
                          const DomAccessors* accessors) {
  JSValue answer = NewScriptObject(owner, element, prototype, accessors);
  Foreign* foreign = ForeignOf(answer);
  foreign->element = element;  // held through the dispatch
  foreign->byIdentity = false;
  RememberNodeObject(owner, foreign, answer);
  return answer;
}

JSValue WrapNewLazyNodeObject(ScriptContext* owner, const std::shared_ptr<DomNode>& node, JSValueConst prototype,
                              const DomAccessors* accessors) {
  auto* foreign = NewForeign(owner->Js());
  foreign->owner = owner;
  foreign->dom = true;
  foreign->accessors = accessors;
  foreign->byIdentity = false;
  foreign->lazyNode = node;
  foreign->node = node.get();
  JSValue answer = JS_NewObjectProtoClass(owner->Js(), prototype, g_foreignClass);
  JS_SetOpaque(answer, foreign);
  JS_SetConstructorBit(owner->Js(), answer, TRUE);
  owner->Internal().nodes[node.get()] = answer;  // not held
  return answer;
}

DomNode* BridgedLazyNode(JSValueConst value) {
  Foreign* foreign = JS_GetClassID(value) == g_foreignClass ? ForeignOf(value) : nullptr;
  return foreign ? foreign->lazyNode.get() : nullptr;
}

bool TakeElementIfLazy(JSValueConst value, Element* element) {
  Foreign* foreign = JS_GetClassID(value) == g_foreignClass ? ForeignOf(value) : nullptr;
  if (!foreign || !foreign->lazyNode || element->Node() != foreign->lazyNode) return false;
  return ElementNow(foreign, element) == element;
}

JSValue WrapNewCollectionObject(ScriptContext* owner, IDispatchEx* object, CollectionView* view,
                                JSValueConst prototype, const DomAccessors* accessors) {
  JSValue answer = NewScriptObject(owner, object, prototype, accessors);
  Foreign* foreign = ForeignOf(answer);
  foreign->collection = view;
  if (view->scriptObject) {
    owner->Internal().foreign[object] = JS_VALUE_GET_PTR(answer);  // another context's is there
  } else {
    // Found by the collection from now on.
    foreign->byIdentity = false;
    view->scriptOwner = owner;
    view->scriptObject = JS_VALUE_GET_PTR(answer);
  }
  return answer;
}

namespace {

JSClassExoticMethods g_windowMembersExotic = {};

void FreeMember(JSRuntime*, JSValue object) {
  auto* member = static_cast<Member*>(JS_GetOpaque(object, JS_GetClassID(object)));
  if (!member) return;
  if (member->dispatch) member->dispatch->Release();
  delete member;
}

JSValue CallMember(JSContext* context, JSValueConst function, JSValueConst, int count, JSValueConst* arguments,
                   int flags) {
  const JSClassID id = JS_GetClassID(function);
  auto* member = id == g_memberClass || id == g_domMemberClass ? static_cast<Member*>(JS_GetOpaque(function, id))
                                                               : nullptr;
  if (!member) return JS_ThrowTypeError(context, "not a member of the page");
  const WORD how = (flags & JS_CALL_FLAG_CONSTRUCTOR) ? DISPATCH_CONSTRUCT : DISPATCH_METHOD;
  return InvokeMember(context, member->dispatch, member->id, how, count, arguments, JS_UNDEFINED);
}

void FreeSafeArray(JSRuntime*, JSValue object) {
  auto* array = static_cast<SAFEARRAY*>(JS_GetOpaque(object, g_safeArrayClass));
  if (array) SafeArrayDestroy(array);
}

SAFEARRAY* SafeArrayOf(JSContext* context, JSValueConst value) {
  auto* array = static_cast<SAFEARRAY*>(JS_GetOpaque(value, g_safeArrayClass));
  if (!array) JS_ThrowTypeError(context, "VBArray expected");
  return array;
}

JSValue NewSafeArrayObject(JSContext* context, SAFEARRAY* array) {
  ScriptContext* owner = ScriptContext::Of(context);
  JSValue object = JS_NewObjectProtoClass(context, owner->Prototype("VBArray"), g_safeArrayClass);
  JS_SetOpaque(object, array);
  return object;
}

// new VBArray(array): the array as the methods of a VBArray see it.
JSValue VBArrayConstruct(JSContext* context, JSValueConst, int count, JSValueConst* arguments) {
  SAFEARRAY* array = count > 0 ? SafeArrayOf(context, arguments[0]) : SafeArrayOf(context, JS_UNDEFINED);
  if (!array) return JS_EXCEPTION;
  SAFEARRAY* copy = nullptr;
  if (FAILED(SafeArrayCopy(array, &copy))) return JS_ThrowInternalError(context, "out of memory");
  return NewSafeArrayObject(context, copy);
}

LONG Dimension(JSContext* context, int count, JSValueConst* arguments) {
  int32_t dimension = 1;
  if (count > 0 && !JS_IsUndefined(arguments[0])) JS_ToInt32(context, &dimension, arguments[0]);
  return dimension;
}

JSValue VBArrayBound(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int upper) {
  SAFEARRAY* array = SafeArrayOf(context, self);
  if (!array) return JS_EXCEPTION;
  LONG bound = 0;
  const LONG dimension = Dimension(context, count, arguments);
  const HRESULT hr = upper ? SafeArrayGetUBound(array, static_cast<UINT>(dimension), &bound)
                           : SafeArrayGetLBound(array, static_cast<UINT>(dimension), &bound);
  if (FAILED(hr)) return JS_ThrowRangeError(context, "Subscript out of range");
  return JS_NewInt32(context, bound);
}

JSValue ElementValue(JSContext* context, SAFEARRAY* array, LONG* indices) {
  VARTYPE type = VT_EMPTY;
  SafeArrayGetVartype(array, &type);
  VARIANT value;
  VariantInit(&value);
  HRESULT hr;
  if (type == VT_VARIANT) {
    hr = SafeArrayGetElement(array, indices, &value);
  } else {
    V_VT(&value) = type;
    hr = SafeArrayGetElement(array, indices, &V_UI1(&value));
  }
  if (FAILED(hr)) return JS_ThrowRangeError(context, "Subscript out of range");
  JSValue answer = ScriptContext::Of(context)->FromVariant(value);
  VariantClear(&value);
  return answer;
}

JSValue VBArrayMethod(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int which) {
  SAFEARRAY* array = SafeArrayOf(context, self);
  if (!array) return JS_EXCEPTION;
  const UINT dimensions = SafeArrayGetDim(array);
  switch (which) {
    case 0:  // dimensions()
      return JS_NewInt32(context, static_cast<int32_t>(dimensions));
    case 1: {  // getItem(i, j...)
      std::vector<LONG> indices(dimensions, 0);
      for (UINT i = 0; i < dimensions; ++i) {
        int32_t index = 0;
        if (static_cast<int>(i) < count) JS_ToInt32(context, &index, arguments[i]);
        indices[i] = index;
      }
      return ElementValue(context, array, indices.data());
    }
    default: {  // toArray(): every element, the first dimension changing fastest
      JSValue result = JS_NewArray(context);
      std::vector<LONG> lower(dimensions), upper(dimensions), indices(dimensions);
      for (UINT i = 0; i < dimensions; ++i) {
        SafeArrayGetLBound(array, i + 1, &lower[i]);
        SafeArrayGetUBound(array, i + 1, &upper[i]);
        if (upper[i] < lower[i]) return result;
        indices[i] = lower[i];
      }
      uint32_t at = 0;
      while (dimensions) {
        JSValue item = ElementValue(context, array, indices.data());
        if (JS_IsException(item)) {
          JS_FreeValue(context, result);
          return item;
        }
        JS_SetPropertyUint32(context, result, at++, item);
        UINT d = 0;
        while (d < dimensions && ++indices[d] > upper[d]) {
          indices[d] = lower[d];
          ++d;
        }
        if (d == dimensions) break;
      }
      return result;
    }
  }
}

void FreeEnumerator(JSRuntime*, JSValue object) {
  auto* enumeration = static_cast<Enumeration*>(JS_GetOpaque(object, g_enumeratorClass));
  if (!enumeration) return;
  if (enumeration->items) enumeration->items->Release();
  VariantClear(&enumeration->current);
  delete enumeration;
}

void NextItem(Enumeration* enumeration) {
  VariantClear(&enumeration->current);
  ULONG fetched = 0;
  enumeration->atEnd =
      !enumeration->items || enumeration->items->Next(1, &enumeration->current, &fetched) != S_OK || fetched != 1;
}

// new Enumerator(collection): the collection's items through its _NewEnum.
JSValue EnumeratorConstruct(JSContext* context, JSValueConst, int count, JSValueConst* arguments) {
  auto* enumeration = new Enumeration();
  VariantInit(&enumeration->current);
  if (count > 0 && !JS_IsUndefined(arguments[0])) {
    VARIANT collection;
    VariantInit(&collection);
    ScriptContext::Of(context)->ToVariant(arguments[0], &collection);
    if (V_VT(&collection) == VT_DISPATCH && V_DISPATCH(&collection)) {
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      VARIANT result;
      VariantInit(&result);
      if (SUCCEEDED(V_DISPATCH(&collection)->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                                                    DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                                    nullptr)) &&
          (V_VT(&result) == VT_UNKNOWN || V_VT(&result) == VT_DISPATCH) && V_UNKNOWN(&result)) {
        V_UNKNOWN(&result)->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumeration->items));
      }
      VariantClear(&result);
    }
    VariantClear(&collection);
    if (!enumeration->items) {
      delete enumeration;
      return JS_ThrowTypeError(context, "Object is not a collection");
    }
  }
  NextItem(enumeration);
  JSValue object =
      JS_NewObjectProtoClass(context, ScriptContext::Of(context)->Prototype("Enumerator"), g_enumeratorClass);
  JS_SetOpaque(object, enumeration);
  return object;
}

JSValue EnumeratorMethod(JSContext* context, JSValueConst self, int, JSValueConst*, int which) {
  auto* enumeration = static_cast<Enumeration*>(JS_GetOpaque(self, g_enumeratorClass));
  if (!enumeration) return JS_ThrowTypeError(context, "Enumerator expected");
  switch (which) {
    case 0:  // atEnd()
      return JS_NewBool(context, enumeration->atEnd);
    case 1:  // item()
      return enumeration->atEnd ? JS_UNDEFINED : ScriptContext::Of(context)->FromVariant(enumeration->current);
    case 2:  // moveNext()
      NextItem(enumeration);
      return JS_UNDEFINED;
    default:  // moveFirst()
      if (enumeration->items) enumeration->items->Reset();
      NextItem(enumeration);
      return JS_UNDEFINED;
  }
}

// new ActiveXObject(progId): the registered class's dispatch.
JSValue ActiveXConstruct(JSContext* context, JSValueConst, int count, JSValueConst* arguments) {
  const std::wstring name = count > 0 ? JsText(context, arguments[0]) : std::wstring();
  CLSID clsid;
  if (name.empty() || FAILED(CLSIDFromProgID(name.c_str(), &clsid))) {
    return JS_ThrowTypeError(context, "Automation server can't create object");
  }
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&object))) ||
      !object) {
    return JS_ThrowTypeError(context, "Automation server can't create object");
  }
  VARIANT value;
  V_VT(&value) = VT_DISPATCH;
  V_DISPATCH(&value) = object;
  JSValue answer = ScriptContext::Of(context)->FromVariant(value);
  object->Release();
  return answer;
}

void Register(JSRuntime* runtime, JSClassID* id, const char* name, JSClassFinalizer* finalizer, JSClassCall* call,
              JSClassExoticMethods* exotic, bool typeofFunction = false, JSClassGCMark* mark = nullptr) {
  JSClassDef definition = {};
  definition.class_name = name;
  definition.finalizer = finalizer;
  definition.gc_mark = mark;
  definition.call = call;
  definition.exotic = exotic;
  JS_NewClass(runtime, *id, &definition);
  // Objects of the page answer "object" to typeof although they can be called, as in the control.
  if (call && !typeofFunction) JS_SetClassTypeofObject(runtime, *id);
}

void SetFunction(JSContext* context, JSValueConst target, const char* name, JSCFunctionMagic* function, int length,
                 int magic) {
  JS_DefinePropertyValueStr(
      context, target, name,
      JS_NewCFunction2(context, reinterpret_cast<JSCFunction*>(function), name, length, JS_CFUNC_generic_magic, magic),
      JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

// A constructor on the window with its prototype kept by the context under its name.
JSValue InstallConstructor(ScriptContext* owner, const char* name, JSCFunction* construct, JSValue prototype) {
  JSContext* context = owner->Js();
  JSValue constructor = JS_NewCFunction2(context, construct, name, 1, JS_CFUNC_constructor_or_func, 0);
  JS_SetConstructor(context, constructor, prototype);
  JS_DefinePropertyValueStr(context, owner->Window(), name, constructor, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  owner->SetPrototype(name, JS_DupValue(context, prototype));
  return prototype;
}

}  // namespace

// ---------------------------------------------------------------------------
namespace {

// The table of functions of the bridge's dispatch objects (the class is final: every one has the same),
// taken from the first one made.
std::atomic<const void*> g_jsDispatchTable{nullptr};
const void* JsDispatchTable() { return g_jsDispatchTable.load(std::memory_order_relaxed); }
void RememberTable(const IUnknown* made) {
  if (!JsDispatchTable()) g_jsDispatchTable.store(*reinterpret_cast<void* const*>(made), std::memory_order_relaxed);
}

}  // namespace

// An engine value as a dispatch object: names are its properties (numbered from 1 on as they are asked
// for), DISPID_VALUE calls it, with `this` from the named argument DISPID_THIS.
class JsDispatch final : public NamelessDispatch<IDispatchEx> {
 public:
  JsDispatch(ScriptContext* owner, JSValueConst value, bool ownOnly)
      : owner_(owner), value_(JS_DupValue(owner->Js(), value)), ownOnly_(ownOnly) {
    RememberTable(this);
  }

  // Freeing the value may free what held this object's last reference elsewhere (a request's handler
  // that its own closure keeps): the object forgets the value before it lets it go.
  void Detach() {
    if (!owner_) return;
    JSContext* context = owner_->Js();
    const JSValue value = value_;
    value_ = JS_UNDEFINED;
    owner_ = nullptr;
    JS_FreeValue(context, value);
  }
  JSValueConst Value() const { return value_; }
  ScriptContext* Owner() const { return owner_; }
  LONG References() const { return refs_; }
  // The value went with what held this object (the engine's collector freed it): the object is no
  // longer its value's dispatch and lets it go (it answers E_UNEXPECTED from then on).
  void LetValueGo() {
    if (!owner_) return;
    auto& map = owner_->Internal().dispatches;
    const auto found = map.find(JS_VALUE_GET_PTR(value_));
    if (found != map.end() && found->second == this) map.erase(found);
    Detach();
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == kIidJsDispatch) {
      // Known as ours: the object itself, held.
      *out = this;
      AddRef();
      return S_OK;
    }
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != kIidIDispatchExShared) return E_NOINTERFACE;
    *out = static_cast<IDispatchEx*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      if (owner_) {
        auto& map = owner_->Internal().dispatches;
        auto found = map.find(JS_VALUE_GET_PTR(value_));
        if (found != map.end() && found->second == this) map.erase(found);
        if (owner_->Internal().globalDispatch == this) owner_->Internal().globalDispatch = nullptr;
      }
      Detach();
      delete this;
    }
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return GetDispID(names[0], fdexNameCaseSensitive, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    return InvokeEx(id, locale, flags, params, result, exception, nullptr);
  }
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    *id = DISPID_UNKNOWN;
    if (!owner_) return E_UNEXPECTED;
    JSContext* context = owner_->Js();
    if (!(flags & fdexNameEnsure)) {
      JSValue key = JsString(context, name);
      JSAtom atom = JS_ValueToAtom(context, key);
      JS_FreeValue(context, key);
      int has;
      if (ownOnly_) {
        has = JS_GetOwnProperty(context, nullptr, value_, atom);
      } else {
        has = JS_HasProperty(context, value_, atom);
      }
      JS_FreeAtom(context, atom);
      if (has < 0) JS_FreeValue(context, JS_GetException(context));
      if (has <= 0) return DISP_E_UNKNOWNNAME;
    }
    *id = names_.Find(name);
    return S_OK;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    if (!owner_) return E_UNEXPECTED;
    JSContext* context = owner_->Js();
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    // Positional arguments in script order, and `this`.
    JSValue self = JS_UNDEFINED;
    std::vector<JSValue> arguments;
    for (UINT i = 0; i < params->cNamedArgs; ++i) {
      if (params->rgdispidNamedArgs[i] == DISPID_THIS) self = owner_->FromVariant(params->rgvarg[i]);
    }
    for (UINT i = params->cArgs; i > params->cNamedArgs; --i) arguments.push_back(owner_->FromVariant(params->rgvarg[i - 1]));
    // A put's value comes as the named argument DISPID_PROPERTYPUT (or alone).
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && arguments.empty() && params->cArgs >= 1) {
      arguments.push_back(owner_->FromVariant(params->rgvarg[0]));
    }
    HRESULT hr = S_OK;
    JSValue answer = JS_UNDEFINED;
    const int count = static_cast<int>(arguments.size());
    if (id == DISPID_VALUE) {
      if ((flags & (DISPATCH_METHOD | DISPATCH_CONSTRUCT)) && JS_IsFunction(context, value_)) {
        answer = (flags & DISPATCH_CONSTRUCT) ? JS_CallConstructor(context, value_, count, arguments.data())
                                              : owner_->Call(value_, self, count, arguments.data());
        if (JS_IsException(answer)) {
          if (flags & DISPATCH_CONSTRUCT) owner_->ReportError(owner_->TakeError());
          hr = kScriptErrorReported;
        }
      } else if (flags & DISPATCH_PROPERTYGET) {
        answer = JS_DupValue(context, value_);
      } else {
        hr = DISP_E_MEMBERNOTFOUND;
      }
    } else if (const std::wstring* name = names_.Name(id)) {
      JSValue key = JsString(context, *name);
      JSAtom atom = JS_ValueToAtom(context, key);
      JS_FreeValue(context, key);
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (arguments.empty()) {
          hr = DISP_E_BADPARAMCOUNT;
        } else if (ownOnly_) {
          // The global object: a new global, or the one there.
          if (JS_DefinePropertyValue(context, value_, atom, JS_DupValue(context, arguments.back()),
                                     JS_PROP_C_W_E) < 0) {
            JS_FreeValue(context, JS_GetException(context));
            hr = DISP_E_EXCEPTION;
          }
        } else if (JS_SetProperty(context, value_, atom, JS_DupValue(context, arguments.back())) < 0) {
          owner_->ReportError(owner_->TakeError());
          hr = kScriptErrorReported;
        }
      } else {
        JSValue member = JS_GetProperty(context, value_, atom);
        if (JS_IsException(member)) {
          owner_->ReportError(owner_->TakeError());
          hr = kScriptErrorReported;
        } else if ((flags & DISPATCH_METHOD) && JS_IsFunction(context, member)) {
          answer = owner_->Call(member, value_, count, arguments.data());
          if (JS_IsException(answer)) hr = kScriptErrorReported;
          JS_FreeValue(context, member);
        } else if (flags & DISPATCH_PROPERTYGET) {
          answer = member;
        } else {
          JS_FreeValue(context, member);
          hr = DISP_E_MEMBERNOTFOUND;
        }
      }
      JS_FreeAtom(context, atom);
    } else {
      hr = DISP_E_MEMBERNOTFOUND;
    }
    for (JSValue& argument : arguments) JS_FreeValue(context, argument);
    JS_FreeValue(context, self);
    if (SUCCEEDED(hr) && result && owner_) owner_->ToVariant(answer, result);
    if (owner_) JS_FreeValue(context, JS_IsException(answer) ? JS_UNDEFINED : answer);
    return hr;
  }
  STDMETHODIMP DeleteMemberByName(BSTR name, DWORD) override {
    if (!owner_ || !name) return E_UNEXPECTED;
    JSContext* context = owner_->Js();
    JSValue key = JsString(context, name);
    JSAtom atom = JS_ValueToAtom(context, key);
    JS_FreeValue(context, key);
    const int done = JS_DeleteProperty(context, value_, atom, 0);
    JS_FreeAtom(context, atom);
    if (done < 0) JS_FreeValue(context, JS_GetException(context));
    return done > 0 ? S_OK : S_FALSE;
  }
  STDMETHODIMP DeleteMemberByDispID(DISPID id) override {
    const std::wstring* known = names_.Name(id);
    if (!known) return DISP_E_MEMBERNOTFOUND;
    BSTR name = SysAllocString(known->c_str());
    const HRESULT hr = DeleteMemberByName(name, 0);
    SysFreeString(name);
    return hr;
  }
  STDMETHODIMP GetMemberProperties(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberName(DISPID id, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    const std::wstring* known = names_.Name(id);
    if (!known) return DISP_E_MEMBERNOTFOUND;
    *name = SysAllocString(known->c_str());
    return S_OK;
  }
  // The value's own enumerable names, in the engine's order.
  STDMETHODIMP GetNextDispID(DWORD, DISPID id, DISPID* next) override {
    if (!next) return E_POINTER;
    *next = DISPID_UNKNOWN;
    if (!owner_) return E_UNEXPECTED;
    JSContext* context = owner_->Js();
    JSPropertyEnum* table = nullptr;
    uint32_t length = 0;
    if (JS_GetOwnPropertyNames(context, &table, &length, value_, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
      JS_FreeValue(context, JS_GetException(context));
      return S_FALSE;
    }
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < length; ++i) {
      names.push_back(AtomText(context, table[i].atom));
      JS_FreeAtom(context, table[i].atom);
    }
    js_free(context, table);
    size_t start = 0;
    const std::wstring* previous = id != DISPID_STARTENUM ? names_.Name(id) : nullptr;
    for (size_t i = 0; previous && i < names.size(); ++i) {
      if (names[i] == *previous) start = i + 1;
    }
    if (start >= names.size()) return S_FALSE;
    BSTR key = SysAllocString(names[start].c_str());
    const HRESULT hr = GetDispID(key, fdexNameEnsure, next);
    SysFreeString(key);
    return SUCCEEDED(hr) ? S_OK : S_FALSE;
  }
  STDMETHODIMP GetNameSpaceParent(IUnknown** parent) override {
    if (parent) *parent = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~JsDispatch() = default;
  volatile LONG refs_ = 1;
  ScriptContext* owner_;
  JSValue value_;
  bool ownOnly_;
  NameList names_;  // the names native code asked for, by their numbers
};

std::wstring JsText(JSContext* context, JSValueConst value) {
  const ScriptUtf8 text(context, value);
  return Utf16OfScriptText(text.Text(), text.Length());
}

BSTR JsBstr(JSContext* context, JSValueConst value) {
  const ScriptUtf8 text(context, value);
  const size_t length = text.Length();
  if (AsciiOnly(text.Text(), length)) {
    // ASCII, as most values are: widened straight into the BSTR, without a text between.
    BSTR answer = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    for (size_t i = 0; i < length; ++i) answer[i] = static_cast<unsigned char>(text.Text()[i]);
    return answer;
  }
  const std::wstring wide = Utf16OfScriptText(text.Text(), length);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

JSValue JsString(JSContext* context, const std::wstring& text) {
  if (text.empty()) return JS_NewStringLen(context, "", 0);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return JS_NewStringLen(context, narrow.data(), narrow.size());
}

IDispatchEx* MakeJsDispatch(ScriptContext* context, JSValueConst value, bool ownOnly) {
  auto& map = context->Internal().dispatches;
  void* key = JS_VALUE_GET_PTR(value);
  if (!ownOnly) {
    auto found = map.find(key);
    if (found != map.end()) {
      found->second->AddRef();
      return found->second;
    }
  }
  auto* made = new JsDispatch(context, value, ownOnly);
  if (!ownOnly) map[key] = made;
  return made;
}

JSValue OwnValueOf(ScriptContext* context, IUnknown* object) {
  if (!object) return JS_UNDEFINED;
  // The bridge's own dispatch is known by its table of functions (the first word of any COM object)
  // without a call that asks it and holds it: a listener or handler of script is one at every event.
  if (*reinterpret_cast<void* const*>(object) == JsDispatchTable()) {
    const JsDispatch* own = static_cast<const JsDispatch*>(object);
    return own->Owner() == context ? JS_DupValue(context->Js(), own->Value()) : JS_UNDEFINED;
  }
  JsDispatch* own = nullptr;
  if (FAILED(object->QueryInterface(kIidJsDispatch, reinterpret_cast<void**>(&own))) || !own) {
    return JS_UNDEFINED;
  }
  const JSValue value = own->Owner() == context ? JS_DupValue(context->Js(), own->Value()) : JS_UNDEFINED;
  own->Release();
  return value;
}

void DetachJsDispatches(ScriptContext* context) {
  auto& state = context->Internal();
  std::unordered_map<void*, JsDispatch*> dispatches;
  dispatches.swap(state.dispatches);
  // Held while they let their values go: one's value may hold the last reference to another.
  for (auto& entry : dispatches) entry.second->AddRef();
  for (auto& entry : dispatches) entry.second->Detach();
  for (auto& entry : dispatches) entry.second->Release();
  if (state.globalDispatch) {
    static_cast<JsDispatch*>(state.globalDispatch)->Detach();
    state.globalDispatch->Release();
    state.globalDispatch = nullptr;
  }
}

namespace {

// A tree out of the document that nothing but its elements' engine objects holds, while the engine's
// collector looks at it (CollectHeldTrees). What the host holds for script of such a tree (the values of
// the dispatch objects its elements alone hold: their handlers, listeners and values put through COM; the
// context's kept references to its node objects) is not a root of the collector's: it is the anchor's, an
// engine object that every node object of the tree holds and marks. So a tree that script still reaches
// through any of its objects keeps all of it, and one whose objects reach each other only through what
// the tree holds (an element whose handler closes over its object) is a cycle the collector frees; the
// anchor's finalizer then lets go of what the host held for the tree.
struct HeldTree {
  ScriptContext* owner = nullptr;
  std::vector<JsDispatch*> dispatches;  // each held by the tree's elements alone
  std::vector<void*> keptObjects;       // the node objects of the tree among the context's kept objects
  bool collected = false;               // the collector freed the tree's objects
};

void MarkAnchor(JSRuntime* runtime, JSValueConst object, JS_MarkFunc* mark) {
  const auto* tree = static_cast<const HeldTree*>(JS_GetOpaque(object, g_anchorClass));
  if (!tree) return;
  for (const JsDispatch* dispatch : tree->dispatches) JS_MarkValue(runtime, dispatch->Value(), mark);
  for (void* kept : tree->keptObjects) JS_MarkValue(runtime, JS_MKPTR(JS_TAG_OBJECT, kept), mark);
}

void FreeAnchor(JSRuntime* runtime, JSValue object) {
  auto* tree = static_cast<HeldTree*>(JS_GetOpaque(object, g_anchorClass));
  if (!tree) return;
  // Freed by the collector with the tree's objects: what the anchor stood for goes with them (while
  // the collector frees, a value let go of is only counted down; it is freed with the rest of the cycle).
  tree->collected = true;
  for (JsDispatch* dispatch : tree->dispatches) dispatch->LetValueGo();
  ScriptContext::State& state = tree->owner->Internal();
  for (void* kept : tree->keptObjects) {
    const auto found = state.kept.find(kept);
    if (found == state.kept.end()) continue;
    const JSValue value = found->second;
    state.kept.erase(found);
    JS_FreeValueRT(runtime, value);
  }
  if (!tree->keptObjects.empty()) {
    for (auto& called : state.calledElements) called = {};
  }
}

// The dispatch objects of the context's values among what the tree's elements hold for script, each with
// the references the elements hold to it.
void CountTreeDispatches(ScriptContext* owner, Element* const* elements, size_t count,
                         std::vector<std::pair<JsDispatch*, LONG>>* found) {
  std::vector<IUnknown*> held;
  for (size_t i = 0; i < count; ++i) {
    held.clear();
    elements[i]->HeldScriptObjects(&held);
    for (IUnknown* object : held) {
      if (*reinterpret_cast<void* const*>(object) != JsDispatchTable()) continue;
      auto* dispatch = static_cast<JsDispatch*>(object);
      if (dispatch->Owner() != owner) continue;
      auto at = std::find_if(found->begin(), found->end(), [dispatch](const auto& entry) { return entry.first == dispatch; });
      if (at == found->end()) {
        found->push_back({dispatch, 1});
      } else {
        ++at->second;
      }
    }
  }
}

}  // namespace

void CollectHeldTrees(ScriptContext* owner, const ScriptHeldTrees& trees) {
  JSContext* context = owner->Js();
  ScriptContext::State& state = owner->Internal();
  std::vector<std::unique_ptr<HeldTree>> anchored;
  std::vector<void*> anchors;  // each tree's anchor (not held: its node objects hold it)
  std::vector<std::pair<JsDispatch*, LONG>> dispatches;
  std::vector<Foreign*> holders;
  size_t begin = 0;
  for (size_t at = 0; at < trees.ends.size(); ++at) {
    const size_t end = trees.ends[at];
    Element* const* elements = trees.elements.data() + begin;
    const size_t count = end - begin;
    begin = end;
    // (Made first: the collector may run as the engine makes an object, and free node objects that
    // script no longer reaches.)
    JSValue anchor = JS_NewObjectClass(context, static_cast<int>(g_anchorClass));
    if (JS_IsException(anchor)) {
      JS_FreeValue(context, JS_GetException(context));
      break;
    }
    auto tree = std::make_unique<HeldTree>();
    tree->owner = owner;
    holders.clear();
    for (size_t i = 0; i < count; ++i) {
      JSValue object = JS_UNDEFINED;
      Foreign* foreign = NodeObjectOfElement(owner, elements[i], &object);
      if (!foreign || JS_IsObject(foreign->anchor)) continue;
      holders.push_back(foreign);
      if (state.kept.count(JS_VALUE_GET_PTR(object))) tree->keptObjects.push_back(JS_VALUE_GET_PTR(object));
    }
    // The objects script holds of the tree's nodes that have no elements (a text or a cell read and kept
    // in a closure) keep the tree too.
    const DomNode* root = trees.roots[at];
    for (const DomNode* node = root; node; node = DomNextInTree(node, root)) {
      Foreign* foreign = LazyNodeObjectOf(owner, node);
      if (foreign && !JS_IsObject(foreign->anchor)) holders.push_back(foreign);
    }
    if (holders.empty()) {
      JS_FreeValue(context, anchor);
      continue;
    }
    // A dispatch that anything beyond the tree's elements holds (another element, native code, a timer)
    // keeps its value as a root.
    dispatches.clear();
    CountTreeDispatches(owner, elements, count, &dispatches);
    for (const auto& entry : dispatches) {
      if (entry.first->References() == entry.second) tree->dispatches.push_back(entry.first);
    }
    JS_SetOpaque(anchor, tree.get());
    for (Foreign* holder : holders) holder->anchor = JS_DupValue(context, anchor);
    anchors.push_back(JS_VALUE_GET_PTR(anchor));
    anchored.push_back(std::move(tree));
    JS_FreeValue(context, anchor);
  }
  if (anchored.empty()) return;
  JS_RunGC(JS_GetRuntime(context));
  // The trees script still reaches keep what they hold as before: their anchors stand for nothing more,
  // and their objects let go of them.
  for (size_t i = 0; i < anchored.size(); ++i) {
    if (!anchored[i]->collected) JS_SetOpaque(JS_MKPTR(JS_TAG_OBJECT, anchors[i]), nullptr);
  }
  auto letGo = [context](Foreign* foreign) {
    if (!foreign || !JS_IsObject(foreign->anchor)) return;
    const JSValue anchor = foreign->anchor;
    foreign->anchor = JS_UNDEFINED;
    JS_FreeValue(context, anchor);
  };
  for (Element* element : trees.elements) letGo(NodeObjectOfElement(owner, element, nullptr));
  for (const DomNode* root : trees.roots) {
    for (const DomNode* node = root; node; node = DomNextInTree(node, root)) letGo(LazyNodeObjectOf(owner, node));
  }
}

JSValue ScriptContext::FromVariant(const VARIANT& given) {
  JSContext* context = context_;
  const VARIANT* value = &given;
  VARIANT copy;
  VariantInit(&copy);
  if (V_VT(value) & VT_BYREF) {
    if (FAILED(VariantCopyInd(&copy, const_cast<VARIANT*>(value)))) return JS_UNDEFINED;
    value = &copy;
  }
  JSValue answer = JS_UNDEFINED;
  const VARTYPE type = V_VT(value);
  if (type & VT_ARRAY) {
    SAFEARRAY* array = nullptr;
    if (V_ARRAY(value) && SUCCEEDED(SafeArrayCopy(V_ARRAY(value), &array))) {
      answer = NewSafeArrayObject(context, array);
    } else {
      answer = JS_NULL;
    }
  } else {
    switch (type) {
      case VT_EMPTY:
      case VT_ERROR:
        break;
      case VT_NULL:
        answer = JS_NULL;
        break;
      case VT_BOOL:
        answer = JS_NewBool(context, V_BOOL(value) != VARIANT_FALSE);
        break;
      case VT_I1: answer = JS_NewInt32(context, V_I1(value)); break;
      case VT_UI1: answer = JS_NewInt32(context, V_UI1(value)); break;
      case VT_I2: answer = JS_NewInt32(context, V_I2(value)); break;
      case VT_UI2: answer = JS_NewInt32(context, V_UI2(value)); break;
      case VT_I4: answer = JS_NewInt32(context, V_I4(value)); break;
      case VT_INT: answer = JS_NewInt32(context, V_INT(value)); break;
      case VT_UI4: answer = JS_NewUint32(context, V_UI4(value)); break;
      case VT_UINT: answer = JS_NewUint32(context, V_UINT(value)); break;
      case VT_I8: answer = JS_NewInt64(context, V_I8(value)); break;
      case VT_UI8: answer = JS_NewFloat64(context, static_cast<double>(V_UI8(value))); break;
      case VT_R4: answer = JS_NewFloat64(context, V_R4(value)); break;
      case VT_R8: answer = JS_NewFloat64(context, V_R8(value)); break;
      case VT_BSTR:
        answer = JsString(context, V_BSTR(value) ? std::wstring(V_BSTR(value), SysStringLen(V_BSTR(value)))
                                                 : std::wstring());
        break;
      case VT_DATE: {
        // A local time, as the engine's Date reads its parts.
        SYSTEMTIME time = {};
        VariantTimeToSystemTime(V_DATE(value), &time);
        JSValue date = JS_GetPropertyStr(context, window_, "Date");
        JSValue parts[] = {JS_NewInt32(context, time.wYear), JS_NewInt32(context, time.wMonth - 1),
                           JS_NewInt32(context, time.wDay), JS_NewInt32(context, time.wHour),
                           JS_NewInt32(context, time.wMinute), JS_NewInt32(context, time.wSecond),
                           JS_NewInt32(context, time.wMilliseconds)};
        answer = JS_CallConstructor(context, date, 7, parts);
        JS_FreeValue(context, date);
        break;
      }
      case VT_DISPATCH:
      case VT_UNKNOWN: {
        IUnknown* unknown = V_UNKNOWN(value);
        if (!unknown) {
          answer = JS_NULL;
          break;
        }
        IUnknown* identity = nullptr;
        unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        if (!identity) {
          answer = JS_NULL;
          break;
        }
        if (identity == state_->windowIdentity) {
          answer = JS_DupValue(context, window_);
          identity->Release();
          break;
        }
        // One of ours going back: the value itself.
        bool ours = false;
        if (state_->globalDispatch && static_cast<IUnknown*>(state_->globalDispatch) == identity) {
          answer = JS_DupValue(context, window_);
          identity->Release();
          break;
        }
        JsDispatch* own = nullptr;
        if (SUCCEEDED(identity->QueryInterface(kIidJsDispatch, reinterpret_cast<void**>(&own))) && own) {
          if (own->Owner() == this) {
            answer = JS_DupValue(context, own->Value());
            ours = true;
          }
          own->Release();
        }
        if (ours) {
          identity->Release();
          break;
        }
        auto found = state_->foreign.find(identity);
        if (found != state_->foreign.end()) {
          answer = JS_DupValue(context, JS_MKPTR(JS_TAG_OBJECT, found->second));
          identity->Release();
          break;
        }
        // A live collection of the tree: made with its interface's prototype found once.
        if (CollectionObjectOfIdentity(this, identity, &answer)) {
          identity->Release();
          break;
        }
        // A node of the tree: found by its node, or made from it.
        if (NodeObjectOfIdentity(this, identity, &answer)) {
          identity->Release();
          break;
        }
        IDispatch* dispatch = nullptr;
        if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
          identity->Release();
          answer = JS_NULL;
          break;
        }
        auto* foreign = NewForeign(context);
        foreign->dispatch = dispatch;
        foreign->identity = identity;
        foreign->owner = this;
        dispatch->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&foreign->ex));
        // An object of the page's DOM takes its interface's prototype; its methods are functions.
        const std::string kind = ScriptInterfaceOf(identity);
        const JSClassID classId = kind == "Function" ? g_domFunctionClass : g_foreignClass;
        JSValueConst prototype = Prototype(kind);
        // Made over its prototype at once (no shape of the class's default to leave).
        answer = JS_IsObject(prototype) ? JS_NewObjectProtoClass(context, prototype, classId)
                                        : JS_NewObjectClass(context, static_cast<int>(classId));
        JS_SetOpaque(answer, foreign);
        if (JS_IsObject(prototype)) {
          foreign->dom = true;
          const bool list = kind == "NodeList" || kind.find("Collection") != std::string::npos;
          if (CollectionView* collection = list ? CollectionViewOf(identity) : nullptr) {
            const auto members = state_->accessors.find(kCollectionMembers);
            foreign->collection = collection;
            if (members != state_->accessors.end()) foreign->accessors = &members->second;
          }
          const auto members = state_->accessors.find(kind);
          const auto document = kind == "HTMLDocument" ? state_->accessors.find(kDocumentMembers)
                                                         : state_->accessors.end();
          if (document != state_->accessors.end()) {
            foreign->accessors = &document->second;
          } else if (members != state_->accessors.end() && !members->second.empty()) {
            Bag* bag = AsBag(identity);
            if (auto* element = dynamic_cast<Element*>(bag)) {
              foreign->element = element;  // held through the dispatch
              foreign->accessors = &members->second;
              RememberNodeObject(this, foreign, answer);
            } else if (bag) {
              foreign->accessors = &members->second;  // an event: its members are its prototype's
            }
            if (bag) bag->Release();
          }
        }
        // `new` reaches the object's constructor member (the script classes).
        JS_SetConstructorBit(context, answer, TRUE);
        state_->foreign[identity] = JS_VALUE_GET_PTR(answer);
        break;
      }
      default: {
        VARIANT converted;
        VariantInit(&converted);
        if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_R8))) {
          answer = JS_NewFloat64(context, V_R8(&converted));
        } else if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_BSTR))) {
          answer = JsString(context, V_BSTR(&converted) ? V_BSTR(&converted) : L"");
        }
        VariantClear(&converted);
        break;
      }
    }
  }
  VariantClear(&copy);
  return answer;
}

HRESULT ScriptContext::ToVariant(JSValueConst value, VARIANT* out) {
  VariantInit(out);
  JSContext* context = context_;
  const int tag = JS_VALUE_GET_NORM_TAG(value);
  switch (tag) {
    case JS_TAG_UNDEFINED:
      return S_OK;
    case JS_TAG_NULL:
      V_VT(out) = VT_NULL;
      return S_OK;
    case JS_TAG_BOOL:
      V_VT(out) = VT_BOOL;
      V_BOOL(out) = JS_VALUE_GET_BOOL(value) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case JS_TAG_INT:
      V_VT(out) = VT_I4;
      V_I4(out) = JS_VALUE_GET_INT(value);
      return S_OK;
    case JS_TAG_FLOAT64: {
      const double number = JS_VALUE_GET_FLOAT64(value);
      if (std::isfinite(number) && number == std::floor(number) && number >= -2147483648.0 &&
          number <= 2147483647.0 && !(number == 0 && std::signbit(number))) {
        V_VT(out) = VT_I4;
        V_I4(out) = static_cast<LONG>(number);
      } else {
        V_VT(out) = VT_R8;
        V_R8(out) = number;
      }
      return S_OK;
    }
    case JS_TAG_STRING: {
      V_VT(out) = VT_BSTR;
      V_BSTR(out) = JsBstr(context, value);
      return S_OK;
    }
    case JS_TAG_OBJECT: {
      if (Foreign* foreign = ForeignOf(value)) {
        if (foreign->lazyNode && !ElementNow(foreign)) return E_UNEXPECTED;
        V_VT(out) = VT_DISPATCH;
        V_DISPATCH(out) = foreign->dispatch;
        foreign->dispatch->AddRef();
        return S_OK;
      }
      if (auto* array = static_cast<SAFEARRAY*>(JS_GetOpaque(value, g_safeArrayClass))) {
        SAFEARRAY* copy = nullptr;
        VARTYPE type = VT_VARIANT;
        SafeArrayGetVartype(array, &type);
        if (FAILED(SafeArrayCopy(array, &copy))) return E_OUTOFMEMORY;
        V_VT(out) = static_cast<VARTYPE>(VT_ARRAY | type);
        V_ARRAY(out) = copy;
        return S_OK;
      }
      if (JS_VALUE_GET_PTR(value) == JS_VALUE_GET_PTR(window_) && state_->windowIdentity) {
        IDispatch* window = nullptr;
        state_->windowIdentity->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&window));
        V_VT(out) = VT_DISPATCH;
        V_DISPATCH(out) = window;
        return S_OK;
      }
      V_VT(out) = VT_DISPATCH;
      V_DISPATCH(out) = MakeJsDispatch(this, value, false);
      return S_OK;
    }
    default: {
      // Big integers, symbols: their text.
      const std::wstring text = JsText(context, value);
      V_VT(out) = VT_BSTR;
      V_BSTR(out) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      return S_OK;
    }
  }
}

JSValue MakeWindowMembers(ScriptContext* owner, IDispatch* window) {
  JSContext* context = owner->Js();
  JSValue objectPrototype = JS_GetPrototype(context, owner->Window());
  JSValue members = JS_NewObjectProtoClass(context, objectPrototype, g_windowMembersClass);
  JS_FreeValue(context, objectPrototype);
  auto* foreign = NewForeign(context);
  foreign->dispatch = window;
  window->AddRef();
  window->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&foreign->ex));
  // The window's members on Window.prototype are left to it (DefineWindowMembers).
  foreign->accessors = &owner->Internal().accessors[kWindowMembers];
  JS_SetOpaque(members, foreign);
  return members;
}

void InstallBridge(ScriptContext* owner) {
  JSContext* context = owner->Js();
  JSRuntime* runtime = JS_GetRuntime(context);
  // The class numbers are the process's (pages run on threads of their own); each runtime registers them.
  static std::once_flag numbered;
  std::call_once(numbered, [] {
    for (JSClassID* id : {&g_foreignClass, &g_memberClass, &g_domFunctionClass, &g_domMemberClass,
                          &g_windowMembersClass, &g_safeArrayClass,
                          &g_enumeratorClass, &g_anchorClass}) {
      JS_NewClassID(id);
    }
  });
  g_foreignExotic.get_own_property = ForeignGetOwn;
  g_foreignExotic.get_own_property_names = ForeignNames;
  g_foreignExotic.delete_property = ForeignDelete;
  g_foreignExotic.set_property = ForeignSet;
  g_windowMembersExotic.get_own_property = WindowMembersGetOwn;
  g_windowMembersExotic.set_property = ForeignSet;
  Register(runtime, &g_foreignClass, "Object", FreeForeign, CallForeign, &g_foreignExotic, false, MarkForeign);
  Register(runtime, &g_memberClass, "Function", FreeMember, CallMember, nullptr);
  Register(runtime, &g_domFunctionClass, "Function", FreeForeign, CallForeign, &g_foreignExotic, true);
  Register(runtime, &g_domMemberClass, "Function", FreeMember, CallMember, nullptr, true);
  Register(runtime, &g_windowMembersClass, "Window", FreeForeign, nullptr, &g_windowMembersExotic);
  Register(runtime, &g_safeArrayClass, "VBArray", FreeSafeArray, nullptr, nullptr);
  Register(runtime, &g_enumeratorClass, "Enumerator", FreeEnumerator, nullptr, nullptr);
  Register(runtime, &g_anchorClass, "Anchor", FreeAnchor, nullptr, nullptr, false, MarkAnchor);
  // COM objects inherit Object's members (toString, hasOwnProperty) below their own, and their members
  // read to be called Function's.
  JSValue global = JS_GetGlobalObject(context);
  JSValue objectConstructor = JS_GetPropertyStr(context, global, "Object");
  JSValue objectPrototype = JS_GetPropertyStr(context, objectConstructor, "prototype");
  JSValue foreignPrototype = JS_NewObjectProto(context, objectPrototype);
  JSValue symbol = JS_GetPropertyStr(context, global, "Symbol");
  JSValue toPrimitiveSymbol = JS_GetPropertyStr(context, symbol, "toPrimitive");
  JSAtom toPrimitive = JS_ValueToAtom(context, toPrimitiveSymbol);
  JS_DefinePropertyValue(context, foreignPrototype, toPrimitive,
                         JS_NewCFunction(context, ForeignToPrimitive, "[Symbol.toPrimitive]", 1),
                         JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
  JS_FreeAtom(context, toPrimitive);
  JS_SetClassProto(context, g_foreignClass, foreignPrototype);
  JSValue functionConstructor = JS_GetPropertyStr(context, global, "Function");
  for (JSClassID id : {g_memberClass, g_domMemberClass, g_domFunctionClass}) {
    JS_SetClassProto(context, id, JS_GetPropertyStr(context, functionConstructor, "prototype"));
  }
  for (JSValue value : {objectConstructor, objectPrototype, symbol, toPrimitiveSymbol, functionConstructor, global}) {
    JS_FreeValue(context, value);
  }

  JSValue vbArray = JS_NewObject(context);
  SetFunction(context, vbArray, "dimensions", VBArrayMethod, 0, 0);
  SetFunction(context, vbArray, "getItem", VBArrayMethod, 1, 1);
  SetFunction(context, vbArray, "toArray", VBArrayMethod, 0, 2);
  SetFunction(context, vbArray, "lbound", reinterpret_cast<JSCFunctionMagic*>(+[](JSContext* c, JSValueConst s, int n,
                                                                                 JSValueConst* a, int) {
                return VBArrayBound(c, s, n, a, 0);
              }),
              0, 0);
  SetFunction(context, vbArray, "ubound", reinterpret_cast<JSCFunctionMagic*>(+[](JSContext* c, JSValueConst s, int n,
                                                                                 JSValueConst* a, int) {
                return VBArrayBound(c, s, n, a, 1);
              }),
              0, 0);
  JS_SetClassProto(context, g_safeArrayClass, JS_DupValue(context, vbArray));
  JS_FreeValue(context, InstallConstructor(owner, "VBArray", VBArrayConstruct, vbArray));

  JSValue enumerator = JS_NewObject(context);
  SetFunction(context, enumerator, "atEnd", EnumeratorMethod, 0, 0);
  SetFunction(context, enumerator, "item", EnumeratorMethod, 0, 1);
  SetFunction(context, enumerator, "moveNext", EnumeratorMethod, 0, 2);
  SetFunction(context, enumerator, "moveFirst", EnumeratorMethod, 0, 3);
  JS_SetClassProto(context, g_enumeratorClass, JS_DupValue(context, enumerator));
  JS_FreeValue(context, InstallConstructor(owner, "Enumerator", EnumeratorConstruct, enumerator));

  JS_FreeValue(context, InstallConstructor(owner, "ActiveXObject", ActiveXConstruct, JS_NewObject(context)));
}

ULONG KeptOnlyReferences(ScriptContext* owner, const Element* element) {
  Foreign* foreign = nullptr;
  return KeptOnlyNodeObject(owner, element, &foreign) ? ReferencesHeld(foreign) : 0;
}

ULONG NodeObjectReferences(ScriptContext* owner, const Element* element) {
  const Foreign* foreign = NodeObjectOfElement(owner, element, nullptr);
  return foreign ? ReferencesHeld(foreign) : 0;
}

ULONG LazyNodeObjectReferences(ScriptContext* owner, const DomNode* node) {
  return LazyNodeObjectOf(owner, node) ? 1 : 0;
}

void ForgetKeptNodeObject(ScriptContext* owner, const Element* element) {
  Foreign* foreign = nullptr;
  void* object = KeptOnlyNodeObject(owner, element, &foreign);
  if (!object) return;
  for (auto& called : owner->Internal().calledElements) called = {};
  auto& kept = owner->Internal().kept;
  const auto found = kept.find(object);
  JSValue value = found->second;
  kept.erase(found);
  JS_FreeValue(owner->Js(), value);
}

}  // namespace stand_in
