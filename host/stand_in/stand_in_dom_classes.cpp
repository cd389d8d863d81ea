// The DOM's classes on the standard engine: Node > Element > HTMLElement > its kinds, the document,
// events, styles and collections as the engine's own prototypes and interface objects over the one
// element tree. A page object met by the bridge takes the prototype of its interface, so that
// `instanceof`, `Object.getPrototypeOf` and `toString` ("[object HTMLDivElement]") answer as in a
// browser; its members stay those of its dispatch.
#include "host/stand_in/stand_in_script_context.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "host/com_object.h"
#include "host/stand_in/stand_in_engine_members.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_node_objects.h"
#include "host/stand_in/stand_in_script_bridge.h"
#include "host/stand_in/stand_in_typed_members.h"
#include "host/stand_in/stand_in_script_events.h"

namespace stand_in {

namespace {

// An interface and the one it extends (none: it extends Object), parents first. The window's is made
// with the context (the global object's chain passes its prototype); the others when first used (see
// MakeInterface), those of the core (the document's, the elements', the collections' and the events',
// whose prototypes carry more than their members' rows) all together at the first use of any.
struct InterfaceDefinition {
  const char* name;
  const char* parent;
  bool core;
};

// The HTML elements' interfaces by tag, as the browsers name them.
struct TagInterface {
  const char* tag;
  const char* name;
};

constexpr TagInterface kTagInterfaces[] = {
    {"a", "HTMLAnchorElement"},         {"area", "HTMLAreaElement"},
    {"body", "HTMLBodyElement"},        {"br", "HTMLBRElement"},
    {"button", "HTMLButtonElement"},    {"caption", "HTMLTableCaptionElement"},
    {"col", "HTMLTableColElement"},     {"colgroup", "HTMLTableColElement"},
    {"div", "HTMLDivElement"},          {"dl", "HTMLDListElement"},
    {"embed", "HTMLEmbedElement"},      {"fieldset", "HTMLFieldSetElement"},
    {"form", "HTMLFormElement"},        {"frame", "HTMLFrameElement"},
    {"h1", "HTMLHeadingElement"},       {"h2", "HTMLHeadingElement"},
    {"h3", "HTMLHeadingElement"},       {"h4", "HTMLHeadingElement"},
    {"h5", "HTMLHeadingElement"},       {"h6", "HTMLHeadingElement"},
    {"head", "HTMLHeadElement"},        {"hr", "HTMLHRElement"},
    {"html", "HTMLHtmlElement"},        {"iframe", "HTMLIFrameElement"},
    {"img", "HTMLImageElement"},        {"input", "HTMLInputElement"},
    {"label", "HTMLLabelElement"},      {"legend", "HTMLLegendElement"},
    {"li", "HTMLLIElement"},            {"link", "HTMLLinkElement"},
    {"meta", "HTMLMetaElement"},        {"object", "HTMLObjectElement"},
    {"ol", "HTMLOListElement"},         {"optgroup", "HTMLOptGroupElement"},
    {"option", "HTMLOptionElement"},    {"p", "HTMLParagraphElement"},
    {"pre", "HTMLPreElement"},          {"q", "HTMLQuoteElement"},
    {"blockquote", "HTMLQuoteElement"}, {"script", "HTMLScriptElement"},
    {"select", "HTMLSelectElement"},    {"span", "HTMLSpanElement"},
    {"style", "HTMLStyleElement"},      {"table", "HTMLTableElement"},
    {"tbody", "HTMLTableSectionElement"}, {"thead", "HTMLTableSectionElement"},
    {"tfoot", "HTMLTableSectionElement"}, {"td", "HTMLTableCellElement"},
    {"th", "HTMLTableCellElement"},     {"textarea", "HTMLTextAreaElement"},
    {"title", "HTMLTitleElement"},      {"tr", "HTMLTableRowElement"},
    {"ul", "HTMLUListElement"},
};

constexpr InterfaceDefinition kInterfaces[] = {
    {"Node", nullptr, true},
    {"Document", "Node", true},
    {"HTMLDocument", "Document", true},
    {"CharacterData", "Node", false},
    {"Text", "CharacterData", false},
    {"Comment", "CharacterData", false},
    {"DocumentFragment", "Node", false},
    {"Element", "Node", true},
    {"HTMLElement", "Element", true},
    {"HTMLCollection", nullptr, true},
    {"HTMLOptionsCollection", "HTMLCollection", false},
    {"HTMLAllCollection", nullptr, true},
    {"NodeList", nullptr, true},
    {"CSSStyleDeclaration", nullptr, false},
    {"Event", nullptr, true},
    {"Window", nullptr, false},
    {"Attr", "Node", false},
    {"NamedNodeMap", nullptr, false},
};

// The event handler properties ("onclick" in element) elements and the document have, and those the
// window has besides; null until a handler is set.
constexpr const char* kElementHandlers[] = {
    "onabort",     "onblur",       "onchange",     "onclick",     "oncontextmenu", "ondblclick",
    "ondrag",      "ondragend",    "ondragenter",  "ondragleave", "ondragover",    "ondragstart",
    "ondrop",      "onerror",      "onfocus",      "onfocusin",   "onfocusout",    "oninput",
    "onkeydown",   "onkeypress",
    "onkeyup",     "onload",       "onmousedown",  "onmouseenter", "onmouseleave", "onmousemove",
    "onmouseout",  "onmouseover",  "onmouseup",    "onmousewheel", "onreset",      "onresize",
    "onscroll",    "onselect",     "onsubmit",
};
constexpr const char* kWindowHandlers[] = {"onbeforeunload", "onhashchange", "onmessage", "onunload"};

// The constants of Node, on the interface object and its prototype.
struct NamedNumber {
  const char* name;
  int value;
};
constexpr NamedNumber kNodeConstants[] = {
    {"ELEMENT_NODE", 1},
    {"ATTRIBUTE_NODE", 2},
    {"TEXT_NODE", 3},
    {"CDATA_SECTION_NODE", 4},
    {"ENTITY_REFERENCE_NODE", 5},
    {"ENTITY_NODE", 6},
    {"PROCESSING_INSTRUCTION_NODE", 7},
    {"COMMENT_NODE", 8},
    {"DOCUMENT_NODE", 9},
    {"DOCUMENT_TYPE_NODE", 10},
    {"DOCUMENT_FRAGMENT_NODE", 11},
    {"NOTATION_NODE", 12},
    {"DOCUMENT_POSITION_DISCONNECTED", 1},
    {"DOCUMENT_POSITION_PRECEDING", 2},
    {"DOCUMENT_POSITION_FOLLOWING", 4},
    {"DOCUMENT_POSITION_CONTAINS", 8},
    {"DOCUMENT_POSITION_CONTAINED_BY", 16},
    {"DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC", 32},
};

// The node of the tree behind a value of the engine, or null.
DomNode* NodeOfValue(ScriptContext* owner, JSValueConst value) {
  Page* page = owner->OwnerPage();
  if (!page || !JS_IsObject(value)) return nullptr;
  VARIANT variant;
  owner->ToVariant(value, &variant);
  Element* element = page->ElementOf(&variant);
  VariantClear(&variant);
  return element && element->Node() ? element->Node().get() : nullptr;
}

// An attribute of an element as an Attr: its name and value (a copy, as read now).
JSValue MakeAttr(ScriptContext* owner, const std::pair<std::string, std::string>& attribute) {
  JSContext* context = owner->Js();
  JSValue attr = JS_NewObjectProto(context, owner->Prototype("Attr"));
  JS_SetPropertyStr(context, attr, "name", JsString(context, Utf16Of(attribute.first)));
  JS_SetPropertyStr(context, attr, "nodeName", JsString(context, Utf16Of(attribute.first)));
  JS_SetPropertyStr(context, attr, "value", JsString(context, Utf16Of(attribute.second)));
  JS_SetPropertyStr(context, attr, "nodeValue", JsString(context, Utf16Of(attribute.second)));
  JS_SetPropertyStr(context, attr, "nodeType", JS_NewInt32(context, 2));
  JS_SetPropertyStr(context, attr, "specified", JS_TRUE);
  return attr;
}

// element.attributes: the element's attributes by index and by name, with length, item() and
// getNamedItem().
JSValue Attributes(JSContext* context, JSValueConst self, int, JSValueConst*) {
  ScriptContext* owner = ScriptContext::Of(context);
  DomNode* node = owner ? NodeOfValue(owner, self) : nullptr;
  if (!node) return JS_UNDEFINED;
  JSValue map = JS_NewObjectProto(context, owner->Prototype("NamedNodeMap"));
  uint32_t index = 0;
  for (const auto& attribute : node->attributes) {
    JSValue attr = MakeAttr(owner, attribute);
    JS_SetPropertyStr(context, map, attribute.first.c_str(), JS_DupValue(context, attr));
    JS_SetPropertyUint32(context, map, index++, attr);
  }
  JS_DefinePropertyValueStr(context, map, "length", JS_NewUint32(context, index), JS_PROP_CONFIGURABLE);
  return map;
}

JSValue MapItem(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int byName) {
  if (count < 1) return JS_NULL;
  JSAtom atom = JS_ValueToAtom(context, arguments[0]);
  JSValue value = JS_GetProperty(context, self, atom);
  JS_FreeAtom(context, atom);
  if (JS_IsUndefined(value) || (byName && !JS_IsObject(value))) {
    JS_FreeValue(context, value);
    return JS_NULL;
  }
  return value;
}

// element.getAttributeNode(name): the attribute as an Attr, or null.
JSValue GetAttributeNode(JSContext* context, JSValueConst self, int count, JSValueConst* arguments) {
  ScriptContext* owner = ScriptContext::Of(context);
  DomNode* node = owner ? NodeOfValue(owner, self) : nullptr;
  if (!node || count < 1) return JS_NULL;
  const std::string name = Utf8Of(JsText(context, arguments[0]));
  for (const auto& attribute : node->attributes) {
    if (_stricmp(attribute.first.c_str(), name.c_str()) == 0) return MakeAttr(owner, attribute);
  }
  return JS_NULL;
}

// document.implementation: createHTMLDocument makes a document of its own elements (html, head, body)
// outside the page, whose factories make the page's nodes; nothing of it is laid out or run.
constexpr char kImplementation[] = R"(({
  hasFeature: function () { return true; },
  createHTMLDocument: function (title) {
    var made = Object.create(HTMLDocument.prototype);
    var html = document.createElement('html'), head = document.createElement('head');
    var body = document.createElement('body');
    html.appendChild(head);
    html.appendChild(body);
    var factories = ['createElement', 'createTextNode', 'createComment', 'createDocumentFragment', 'createEvent'];
    for (var i = 0; i < factories.length; i++) {
      (function (name) {
        made[name] = function () { return document[name].apply(document, arguments); };
      })(factories[i]);
    }
    made.documentElement = html;
    made.head = head;
    made.body = body;
    made.title = title === undefined ? '' : String(title);
    made.nodeType = 9;
    made.nodeName = '#document';
    made.getElementsByTagName = function (tag) { return html.getElementsByTagName(tag); };
    made.querySelectorAll = function (selector) { return html.querySelectorAll(selector); };
    made.querySelector = function (selector) { return html.querySelector(selector); };
    return made;
  }
}))";

// Document.prototype.implementation: made from its script at its first read (most pages never read it),
// then kept in data[0], the one object every document of the page answers.
JSValue ImplementationGetter(JSContext* context, JSValueConst, int, JSValueConst*, int, JSValue* data) {
  if (!JS_IsObject(data[0])) {
    JSValue made = JS_Eval(context, kImplementation, sizeof(kImplementation) - 1, "<dom>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(made)) return made;
    JS_FreeValue(context, data[0]);
    data[0] = made;
  }
  return JS_DupValue(context, data[0]);
}

// The members of the tree's nodes on the prototypes: data[0] the member's number, data[1] its name's atom.
JSValue DomMemberOf(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, JSValue* data,
                    WORD flags) {
  // Both were made as integers.
  const int32_t id = JS_VALUE_GET_INT(data[0]), atom = JS_VALUE_GET_INT(data[1]);
  return CallDomMember(context, self, id, static_cast<JSAtom>(atom), flags, count, arguments);
}
JSValue DomGetter(JSContext* context, JSValueConst self, int, JSValueConst*, int, JSValue* data) {
  return DomMemberOf(context, self, 0, nullptr, data, DISPATCH_PROPERTYGET);
}
JSValue DomSetter(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int, JSValue* data) {
  JSValue done = DomMemberOf(context, self, count > 0 ? 1 : 0, arguments, data, DISPATCH_PROPERTYPUT);
  if (JS_IsException(done)) return done;
  JS_FreeValue(context, done);
  return JS_UNDEFINED;
}
JSValue DomMethod(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int, JSValue* data) {
  return DomMemberOf(context, self, count, arguments, data, DISPATCH_METHOD);
}

// Puts the members the interface adds on its prototype (accessors for properties, functions for
// methods), and keeps what its prototype chain carries for its node objects.
void DefineMembers(ScriptContext* owner, const char* name, const char* parent) {
  JSContext* context = owner->Js();
  ScriptContext::State& state = owner->Internal();
  if (state.accessors.count(name)) return;
  DomAccessors chain;
  if (parent) {
    const auto inherited = state.accessors.find(parent);
    if (inherited != state.accessors.end()) chain = inherited->second;
  }
  JSValueConst prototype = owner->Prototype(name);
  for (const InterfaceMember& member : InterfaceMembers(name)) {
    const std::string text = Utf8Of(member.name);
    const JSAtom atom = JS_NewAtom(context, text.c_str());
    state.atoms.push_back(atom);
    JSValue data[] = {JS_NewInt32(context, member.id), JS_NewInt32(context, static_cast<int32_t>(atom))};
    auto named = [&](JSValue function, const std::string& functionName) {
      JS_DefinePropertyValueStr(context, function, "name", JS_NewString(context, functionName.c_str()),
                                JS_PROP_CONFIGURABLE);
      return function;
    };
    if (member.method) {
      JSValue function = named(JS_NewCFunctionData(context, DomMethod, 0, 0, 2, data), text);
      JS_DefinePropertyValue(context, prototype, atom, function, JS_PROP_C_W_E);
    } else {
      JSValue getter = named(JS_NewCFunctionData(context, DomGetter, 0, 0, 2, data), "get " + text);
      JSValue setter = named(JS_NewCFunctionData(context, DomSetter, 1, 0, 2, data), "set " + text);
      JS_DefinePropertyGetSet(context, prototype, atom, getter, setter, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
    }
    chain[atom] = DomAccessor{member.id, member.method};
  }
  state.accessors.emplace(name, std::move(chain));
}

// The document's members on its interface's prototype: accessors that reach the document's member by
// its number (a member read to be called answers a function, as a read by name does). The document's
// objects keep the names to their prototype; other objects over the prototype answer as before.
void DefineDocumentMembers(ScriptContext* owner) {
  JSContext* context = owner->Js();
  ScriptContext::State& state = owner->Internal();
  JSValueConst prototype = owner->Prototype("HTMLDocument");
  DomAccessors own;
  for (const NamedId& member : DocumentMemberNames()) {
    const JSAtom atom = NewMemberAtom(owner, own, Utf8Of(member.name));
    if (atom == JS_ATOM_NULL) continue;
    JSValue data[] = {JS_NewInt32(context, member.id), JS_NewInt32(context, static_cast<int32_t>(atom))};
    // The factories and look-ups scripts call most read as functions of the engine's own.
    JSValue getter = MakeTypedDocumentGetter(owner, member.name, DomGetter, 2, data);
    if (JS_IsUndefined(getter)) getter = JS_NewCFunctionData(context, DomGetter, 0, 0, 2, data);
    JSValue setter = JS_NewCFunctionData(context, DomSetter, 1, 0, 2, data);
    JS_DefinePropertyGetSet(context, prototype, atom, getter, setter, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
    own[atom] = DomAccessor{member.id, false};
  }
  state.accessors.emplace(kDocumentMembers, std::move(own));
}

JSValue IllegalConstructor(JSContext* context, JSValueConst, int, JSValueConst*) {
  return JS_ThrowTypeError(context, "Illegal constructor");
}

// True when the window's own members (below the global object) answer the name: those stay the
// window's (`Image`, `Option`, `XMLHttpRequest` construct elements and requests).
bool WindowAnswers(JSContext* context, JSValueConst window, const char* name) {
  JSValue members = JS_GetPrototype(context, window);
  if (!JS_IsObject(members)) {
    JS_FreeValue(context, members);
    return false;
  }
  JSAtom atom = JS_NewAtom(context, name);
  const int owned = JS_GetOwnProperty(context, nullptr, members, atom);
  JS_FreeAtom(context, atom);
  JS_FreeValue(context, members);
  return owned > 0;
}

// Every interface once, the elements' by tag after the others (the order of the window's properties): an
// interface's place here is what its window property keeps until it is first read.
const std::vector<InterfaceDefinition>& AllInterfaces() {
  static const std::vector<InterfaceDefinition> all = [] {
    std::vector<InterfaceDefinition> list(std::begin(kInterfaces), std::end(kInterfaces));
    for (const TagInterface& entry : kTagInterfaces) {
      bool listed = false;
      for (const InterfaceDefinition& definition : list) {
        listed = listed || std::strcmp(definition.name, entry.name) == 0;
      }
      if (!listed) list.push_back({entry.name, "HTMLElement", false});
    }
    return list;
  }();
  return all;
}

const InterfaceDefinition* FindInterface(const std::string& name) {
  static const std::unordered_map<std::string, size_t> places = [] {
    std::unordered_map<std::string, size_t> made;
    for (size_t i = 0; i < AllInterfaces().size(); ++i) made.emplace(AllInterfaces()[i].name, i);
    return made;
  }();
  const auto found = places.find(name);
  return found == places.end() ? nullptr : &AllInterfaces()[found->second];
}

// The prototype of an interface made already, JS_UNDEFINED for one not made.
JSValueConst MadePrototype(ScriptContext* owner, const std::string& name) {
  const auto& prototypes = owner->Internal().prototypes;
  const auto found = prototypes.find(name);
  return found == prototypes.end() ? JS_UNDEFINED : found->second;
}

// Makes an interface: its prototype (extending the parent's, made before), its interface object (a
// function that refuses to be called, whose prototype chain follows the interfaces'), both kept by the
// context. The window's property answers the interface object.
void DefineInterface(ScriptContext* owner, const InterfaceDefinition& definition) {
  JSContext* context = owner->Js();
  ScriptContext::State& state = owner->Internal();
  const char* name = definition.name;
  if (state.interfaces.count(name)) return;
  JSValue object = JS_NewObject(context);
  JSValue objectPrototype = JS_GetPrototype(context, object);  // the engine's own, whatever script did
  JS_FreeValue(context, object);
  JSValueConst parentPrototype = definition.parent ? MadePrototype(owner, definition.parent) : objectPrototype;
  JSValue prototype = JS_NewObjectProto(context, parentPrototype);
  JS_FreeValue(context, objectPrototype);
  JS_DefinePropertyValue(context, prototype, state.toStringTag, JS_NewString(context, name), JS_PROP_CONFIGURABLE);
  JSValue constructor = JS_NewCFunction2(context, IllegalConstructor, name, 0, JS_CFUNC_constructor_or_func, 0);
  JS_SetConstructor(context, constructor, prototype);
  if (definition.parent) {
    const auto parent = state.interfaces.find(definition.parent);
    if (parent != state.interfaces.end()) JS_SetPrototype(context, constructor, parent->second);
  }
  if (std::strcmp(name, "Node") == 0) {
    for (const NamedNumber& constant : kNodeConstants) {
      JS_DefinePropertyValueStr(context, constructor, constant.name, JS_NewInt32(context, constant.value),
                                JS_PROP_ENUMERABLE);
      JS_DefinePropertyValueStr(context, prototype, constant.name, JS_NewInt32(context, constant.value),
                                JS_PROP_ENUMERABLE);
    }
  }
  state.interfaces.emplace(name, constructor);
  owner->SetPrototype(name, prototype);
}

// What an interface made on first use adds besides its members' rows.
void FinishInterface(ScriptContext* owner, const std::string& name) {
  JSContext* context = owner->Js();
  if (name == "NamedNodeMap") {
    JSValueConst mapPrototype = MadePrototype(owner, name);
    JS_SetPropertyStr(context, mapPrototype, "item",
                      JS_NewCFunctionMagic(context, MapItem, "item", 1, JS_CFUNC_generic_magic, 0));
    JS_SetPropertyStr(context, mapPrototype, "getNamedItem",
                      JS_NewCFunctionMagic(context, MapItem, "getNamedItem", 1, JS_CFUNC_generic_magic, 1));
  }
}

// The interfaces of the core with their members and what their prototypes carry besides, made together
// at the first use of any interface (a page that runs no script, as about:blank, makes none).
void MakeCoreInterfaces(ScriptContext* owner) {
  if (owner->Internal().interfaces.count("Node")) return;
  JSContext* context = owner->Js();
  for (const InterfaceDefinition& definition : kInterfaces) {
    if (definition.core) DefineInterface(owner, definition);
  }
  // The members of the tree's nodes, parents first.
  for (const InterfaceDefinition& definition : kInterfaces) {
    if (definition.core) DefineMembers(owner, definition.name, definition.parent);
  }
  DefineDocumentMembers(owner);
  DefineCollectionMembers(owner);
  for (const char* prototypeName : {"HTMLElement", "Document"}) {
    JSValueConst prototype = MadePrototype(owner, prototypeName);
    for (const char* handler : kElementHandlers) {
      JS_DefinePropertyValueStr(context, prototype, handler, JS_NULL, JS_PROP_C_W_E);
    }
  }
  JSValueConst elementPrototype = MadePrototype(owner, "Element");
  JSValue attributes = JS_NewCFunction(context, Attributes, "attributes", 0);
  JSAtom attributesAtom = JS_NewAtom(context, "attributes");
  JS_DefinePropertyGetSet(context, elementPrototype, attributesAtom, attributes, JS_UNDEFINED,
                          JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
  JS_FreeAtom(context, attributesAtom);
  JS_SetPropertyStr(context, elementPrototype, "getAttributeNode",
                    JS_NewCFunction(context, GetAttributeNode, "getAttributeNode", 1));
  JSValue kept[] = {JS_UNDEFINED};
  JSValue implementation = JS_NewCFunctionData(context, ImplementationGetter, 0, 0, 1, kept);
  JS_DefinePropertyValueStr(context, implementation, "name", JS_NewString(context, "get implementation"),
                            JS_PROP_CONFIGURABLE);
  const JSAtom implementationAtom = JS_NewAtom(context, "implementation");
  JS_DefinePropertyGetSet(context, MadePrototype(owner, "Document"), implementationAtom, implementation, JS_UNDEFINED,
                          JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
  JS_FreeAtom(context, implementationAtom);
  InstallEventMembers(owner);
}

// An interface with its members, its parents made first, on its first use (its window property first
// read, a node of it first met, its prototype first asked for), so that a page pays for the interfaces
// it uses.
void MakeInterface(ScriptContext* owner, const InterfaceDefinition& definition) {
  if (owner->Internal().interfaces.count(definition.name)) return;
  MakeCoreInterfaces(owner);
  if (owner->Internal().interfaces.count(definition.name)) return;
  if (definition.parent) {
    const InterfaceDefinition* parent = FindInterface(definition.parent);
    if (parent) MakeInterface(owner, *parent);
  }
  DefineInterface(owner, definition);
  DefineMembers(owner, definition.name, definition.parent);
  FinishInterface(owner, definition.name);
}

// The window's property of an interface, first reached: the interface object, made now where it was not.
JSValue InterfaceOnFirstRead(JSContext* context, JSValueConst, JSAtom, void* opaque) {
  ScriptContext* owner = ScriptContext::Of(context);
  const size_t place = reinterpret_cast<uintptr_t>(opaque);
  if (!owner || place >= AllInterfaces().size()) return JS_UNDEFINED;
  const InterfaceDefinition& definition = AllInterfaces()[place];
  MakeInterface(owner, definition);
  const auto& interfaces = owner->Internal().interfaces;
  const auto found = interfaces.find(definition.name);
  return found == interfaces.end() ? JS_UNDEFINED : JS_DupValue(context, found->second);
}

}  // namespace

JSAtom NewMemberAtom(ScriptContext* owner, const DomAccessors& table, const std::string& name) {
  JSContext* context = owner->Js();
  const JSAtom atom = JS_NewAtom(context, name.c_str());
  if (table.count(atom)) {
    JS_FreeAtom(context, atom);
    return JS_ATOM_NULL;
  }
  owner->Internal().atoms.push_back(atom);
  return atom;
}

const char* ElementInterfaceName(const std::string& tag) {
  for (const TagInterface& entry : kTagInterfaces) {
    if (tag == entry.tag) return entry.name;
  }
  return "HTMLElement";
}

JSValueConst PrototypeOnFirstUse(ScriptContext* owner, const std::string& interfaceName) {
  const InterfaceDefinition* definition = FindInterface(interfaceName);
  if (!definition || owner->Internal().toStringTag == JS_ATOM_NULL) return JS_UNDEFINED;
  MakeInterface(owner, *definition);
  return MadePrototype(owner, interfaceName);
}

void InstallDomClasses(ScriptContext* owner) {
  JSContext* context = owner->Js();
  ScriptContext::State& state = owner->Internal();
  JSValue symbol = JS_GetPropertyStr(context, owner->Window(), "Symbol");
  JSValue tagSymbol = JS_GetPropertyStr(context, symbol, "toStringTag");
  state.toStringTag = JS_ValueToAtom(context, tagSymbol);
  // Each interface's window property, made on its first read; those the window answers stay the
  // window's (`Image`, `Option`, `XMLHttpRequest` construct elements and requests).
  JS_SetHostAutoInit(JS_GetRuntime(context), InterfaceOnFirstRead);
  const std::vector<InterfaceDefinition>& all = AllInterfaces();
  for (size_t place = 0; place < all.size(); ++place) {
    if (WindowAnswers(context, owner->Window(), all[place].name)) continue;
    const JSAtom atom = JS_NewAtom(context, all[place].name);
    JS_DefineHostAutoInitProperty(context, owner->Window(), atom, reinterpret_cast<void*>(place),
                                  JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_FreeAtom(context, atom);
  }
  // The window's members on Window.prototype, which the window's members (the global object's
  // prototype) extend.
  const InterfaceDefinition* window = FindInterface("Window");
  DefineInterface(owner, *window);
  DefineMembers(owner, window->name, window->parent);
  DefineWindowMembers(owner);
  JSValueConst windowPrototype = owner->Prototype("Window");
  for (const char* handler : kElementHandlers) {
    JS_DefinePropertyValueStr(context, windowPrototype, handler, JS_NULL, JS_PROP_C_W_E);
  }
  for (const char* handler : kWindowHandlers) {
    JS_DefinePropertyValueStr(context, windowPrototype, handler, JS_NULL, JS_PROP_C_W_E);
  }
  JSValue members = JS_GetPrototype(context, owner->Window());
  JSValue object = JS_NewObject(context);
  JSValue objectPrototype = JS_GetPrototype(context, object);
  if (JS_IsObject(members) && JS_VALUE_GET_PTR(members) != JS_VALUE_GET_PTR(objectPrototype)) {
    JS_SetPrototype(context, members, windowPrototype);
  }
  // A method of a page object read as a value is a function of the engine's.
  JSValue function = JS_GetPropertyStr(context, owner->Window(), "Function");
  owner->SetPrototype("Function", JS_GetPropertyStr(context, function, "prototype"));
  for (JSValue value : {members, object, objectPrototype, symbol, tagSymbol, function}) JS_FreeValue(context, value);
}

JSValue MakeNodeObject(ScriptContext* context, const std::shared_ptr<DomNode>& node) {
  return NodeObjectOf(context, context->OwnerPage(), node.get());
}

}  // namespace stand_in
