// The live collections on the standard engine: `coll[i]`, `coll.name`, `length`, `item()` and
// `namedItem()` read the collection's list directly (its exotic object answers indexes and names, the
// prototypes carry the members), so that a loop over a collection calls no dispatch. What the list does
// not answer (a member of the collection's kind, a name several elements have, a gone page) is the
// collection's dispatch's, by name, as before.
#include "host/stand_in/stand_in_engine_members.h"

#include <atomic>
#include <string>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_script_bridge.h"

namespace stand_in {

namespace {

JSValue NodeValue(JSContext* context, DomNode* node) {
  return MakeNodeObject(ScriptContext::Of(context), node->shared_from_this());
}

// The index a collection's index text names ("0".."65535", digits only), as the dispatch reads it.
bool IndexText(const char* text, size_t length, uint32_t* index) {
  if (length == 0 || length > 5) return false;
  uint32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (value > 0xFFFF) return false;
  *index = value;
  return true;
}

// The engine keeps an index below 2^31 in the atom itself, marked by its top bit (checked once against
// the engine's own atom of an index; where it were not so, no atom is taken for an index and the
// dispatch answers indexes).
constexpr JSAtom kIndexAtomBit = 0x80000000u;
std::atomic<bool> g_indexAtoms{false};

bool AtomIndex(JSAtom atom, uint32_t* index) {
  if (!g_indexAtoms || !(atom & kIndexAtomBit)) return false;
  *index = atom & ~kIndexAtomBit;
  return true;
}

// The text of a string value (UTF-8), or false for other values.
bool StringText(JSContext* context, JSValueConst value, std::string* text) {
  if (!JS_IsString(value)) return false;
  const ScriptUtf8 chars(context, value);
  if (!chars.Got()) return false;
  text->assign(chars.Text(), chars.Length());
  return true;
}

// data[0]: the member's number in the collection's dispatch.
JSValue ByDispatch(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, JSValue* data,
                   WORD flags) {
  int32_t id = 0;
  JS_ToInt32(context, &id, data[0]);
  return CallCollectionMember(context, self, id, flags, count, arguments);
}

// The collection's list answers, or null where the dispatch does (not a collection of the page's, or the
// page is gone).
CollectionView* LiveView(JSValueConst self) {
  CollectionView* view = CollectionOf(self);
  return view && view->Live() ? view : nullptr;
}

JSValue LengthGetter(JSContext* context, JSValueConst self, int, JSValueConst*, int, JSValue* data) {
  CollectionView* view = LiveView(self);
  if (!view) return ByDispatch(context, self, 0, nullptr, data, DISPATCH_PROPERTYGET);
  return JS_NewUint32(context, static_cast<uint32_t>(view->Length()));
}

// options.length = n drops the options past n; other collections refuse (the dispatch answers).
JSValue LengthSetter(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int, JSValue* data) {
  JSValue done = ByDispatch(context, self, count > 0 ? 1 : 0, arguments, data, DISPATCH_PROPERTYPUT);
  if (JS_IsException(done)) return done;
  JS_FreeValue(context, done);
  return JS_UNDEFINED;
}

// The one element of the name, null for none; several are the dispatch's (a collection of them).
JSValue NamedValue(JSContext* context, CollectionView* view, const std::string& name, bool* several) {
  std::vector<DomNode*> found;
  view->Named(name, &found);
  *several = found.size() > 1;
  return found.size() == 1 ? NodeValue(context, found[0]) : JS_NULL;
}

// item(index), item(name): the listed node, null past the end or for no such name.
JSValue ItemMethod(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int, JSValue* data) {
  CollectionView* view = LiveView(self);
  if (view && count > 0) {
    JSValueConst key = arguments[0];
    std::string text;
    uint32_t index = 0;
    bool indexed = false;
    if (JS_VALUE_GET_TAG(key) == JS_TAG_INT) {
      if (JS_VALUE_GET_INT(key) < 0) return JS_NULL;
      index = static_cast<uint32_t>(JS_VALUE_GET_INT(key));
      indexed = true;
    } else if (StringText(context, key, &text)) {
      indexed = IndexText(text.data(), text.size(), &index);
      if (!indexed) {
        bool several = false;
        JSValue value = NamedValue(context, view, text, &several);
        if (!several) return value;
      }
    } else if (JS_IsUndefined(key) || JS_IsNull(key)) {
      return JS_NULL;
    }
    if (indexed) {
      const std::shared_ptr<std::vector<DomNode*>> nodes = view->Nodes();
      return index < nodes->size() ? NodeValue(context, (*nodes)[index]) : JS_NULL;
    }
  } else if (view) {
    return JS_NULL;
  }
  return ByDispatch(context, self, count, arguments, data, DISPATCH_METHOD);
}

// namedItem(name): the element of that id or name, null for none.
JSValue NamedItemMethod(JSContext* context, JSValueConst self, int count, JSValueConst* arguments, int,
                        JSValue* data) {
  CollectionView* view = LiveView(self);
  std::string name;
  if (view && count > 0 && StringText(context, arguments[0], &name)) {
    bool several = false;
    JSValue value = NamedValue(context, view, name, &several);
    if (!several) return value;
  }
  return ByDispatch(context, self, count, arguments, data, DISPATCH_METHOD);
}

}  // namespace

int CollectionOwnProperty(JSContext* context, JSPropertyDescriptor* descriptor, CollectionView* view, JSAtom atom) {
  if (!view->Live() || !g_indexAtoms) return kAskTheDispatch;
  uint32_t index = 0;
  if (AtomIndex(atom, &index)) {
    // An index: the listed node, none past the end.
    const std::shared_ptr<std::vector<DomNode*>> nodes = view->Nodes();
    if (index >= nodes->size()) return FALSE;
    return descriptor ? OwnValueProperty(descriptor, NodeValue(context, (*nodes)[index])) : TRUE;
  }
  JSValue key = JS_AtomToValue(context, atom);
  std::string name;
  const bool text = StringText(context, key, &name);
  JS_FreeValue(context, key);
  if (!text) return FALSE;  // a symbol
  if (view->IsMemberName(name)) return kAskTheDispatch;
  std::vector<DomNode*> found;
  view->Named(name, &found);
  if (found.empty()) return FALSE;
  if (found.size() > 1) return kAskTheDispatch;
  return descriptor ? OwnValueProperty(descriptor, NodeValue(context, found[0])) : TRUE;
}

int CollectionOwnNames(JSContext* context, JSPropertyEnum** table, uint32_t* length, CollectionView* view) {
  *table = nullptr;
  *length = 0;
  if (!view->Live() || !g_indexAtoms) return 0;
  const std::shared_ptr<std::vector<DomNode*>> nodes = view->Nodes();
  if (nodes->empty()) return 0;
  auto* entries = static_cast<JSPropertyEnum*>(js_malloc(context, sizeof(JSPropertyEnum) * nodes->size()));
  if (!entries) return -1;
  for (size_t i = 0; i < nodes->size(); ++i) {
    entries[i].is_enumerable = TRUE;
    entries[i].atom = JS_NewAtomUInt32(context, static_cast<uint32_t>(i));
  }
  *table = entries;
  *length = static_cast<uint32_t>(nodes->size());
  return 0;
}

void DefineCollectionMembers(ScriptContext* owner) {
  JSContext* context = owner->Js();
  const JSAtom seven = JS_NewAtomUInt32(context, 7);
  g_indexAtoms = seven == (7 | kIndexAtomBit);
  JS_FreeAtom(context, seven);
  ScriptContext::State& state = owner->Internal();
  DomAccessors& members = state.accessors[kCollectionMembers];
  for (const CollectionMember& member : CollectionMembers()) {
    const std::string text = Utf8Of(member.name);
    const JSAtom atom = JS_NewAtom(context, text.c_str());
    state.atoms.push_back(atom);
    members[atom] = DomAccessor{member.id, member.method};
    JSValue data[] = {JS_NewInt32(context, member.id)};
    for (const char* name : {"NodeList", "HTMLCollection", "HTMLAllCollection"}) {
      JSValueConst prototype = owner->Prototype(name);
      if (!JS_IsObject(prototype)) continue;
      if (!member.method) {
        JSValue getter = JS_NewCFunctionData(context, LengthGetter, 0, 0, 1, data);
        JSValue setter = JS_NewCFunctionData(context, LengthSetter, 1, 0, 1, data);
        JS_DefinePropertyGetSet(context, prototype, atom, getter, setter, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
        continue;
      }
      JSValue function =
          JS_NewCFunctionData(context, text == "namedItem" ? NamedItemMethod : ItemMethod, 1, 0, 1, data);
      JS_DefinePropertyValueStr(context, function, "name", JS_NewString(context, text.c_str()), JS_PROP_CONFIGURABLE);
      JS_DefinePropertyValue(context, prototype, atom, function, JS_PROP_C_W_E);
    }
  }
}

}  // namespace stand_in
