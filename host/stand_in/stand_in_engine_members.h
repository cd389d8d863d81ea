// Members the standard engine reaches without asking a dispatch for a name: the window's members as
// accessors and functions on Window.prototype (stand_in_window_class.cpp), and the live collections'
// items, length, item() and namedItem() read from the collection's list (stand_in_collection_class.cpp).
// JScript reaches the same objects through their dispatch, which answers through the same functions.
#pragma once

#include <windows.h>

#include <quickjs/quickjs.h>

#include <memory>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

class DomNode;

// What a live collection of the page's tree (stand_in_collections.cpp) answers to the engine directly;
// its dispatch answers indexes, names and length through the same functions.
class CollectionView {
 public:
  // False once the page is gone or stopped: the collection's dispatch then answers, as it refuses.
  virtual bool Live() const = 0;
  // The nodes as the tree holds them now (the kept list while no tree changed), held for the caller.
  virtual std::shared_ptr<std::vector<DomNode*>> Nodes() = 0;
  // How many nodes Nodes() would list (without listing them where the collection can tell).
  virtual size_t Length() { return Nodes()->size(); }
  // The listed nodes whose id or name is the name, in order.
  virtual void Named(const std::string& name, std::vector<DomNode*>* out) = 0;
  // True for a name the dispatch answers as a member of this kind of collection (tags, add, remove,
  // selectedIndex, length, item, namedItem).
  virtual bool IsMemberName(const std::string& name) const = 0;
  // The interface of the collection's engine object ("NodeList", "HTMLCollection"...), as its dispatch
  // names it.
  virtual const char* InterfaceName() const = 0;

  // The collection's engine object on the standard engine and the context that made it, not held (the
  // object holds the collection and clears these as it goes; stand_in_collection_objects.cpp), or null.
  ScriptContext* scriptOwner = nullptr;
  void* scriptObject = nullptr;

 protected:
  ~CollectionView() = default;
};

// The collection behind a page object, or null for any other object (not held: the object holds it).
CollectionView* CollectionViewOf(IUnknown* object);
// The members every collection's prototype carries: length, item, namedItem, with their dispatch numbers.
struct CollectionMember {
  const wchar_t* name;
  DISPID id;
  bool method;
};
std::vector<CollectionMember> CollectionMembers();

// The keys of ScriptContext::State::accessors under which the window's members on Window.prototype and
// the members on the collections' prototypes are (numbers of the window's and the collections' dispatch).
constexpr const char kWindowMembers[] = "#window";
constexpr const char kCollectionMembers[] = "#collection";

// Puts the window's members on Window.prototype: properties as accessors, methods as functions, none
// enumerable (for-in over the window lists the page's globals), each reaching the window's member by its
// number. Names the window's dispatch answers otherwise stay the exotic object's below the global.
void DefineWindowMembers(ScriptContext* owner);
// Puts length, item() and namedItem() on the collections' prototypes (NodeList, HTMLCollection,
// HTMLAllCollection), answering from the collection's list.
void DefineCollectionMembers(ScriptContext* owner);

// A collection's own property as the engine asks its exotic object: an index answers the listed node
// (absent past the end), a name its one element of that id or name. kAskTheDispatch where the dispatch
// answers (a member of the collection's kind, a name several elements have, a gone page).
constexpr int kAskTheDispatch = -2;
int CollectionOwnProperty(JSContext* context, JSPropertyDescriptor* descriptor, CollectionView* view, JSAtom atom);
// The collection's own names: its indexes.
int CollectionOwnNames(JSContext* context, JSPropertyEnum** table, uint32_t* length, CollectionView* view);

// Answers an exotic object's own property as a plain value (writable, enumerable, configurable), given the
// value read (JS_EXCEPTION: -1, the engine holds the error); TRUE.
inline int OwnValueProperty(JSPropertyDescriptor* descriptor, JSValue value) {
  if (JS_IsException(value)) return -1;
  descriptor->flags = JS_PROP_WRITABLE | JS_PROP_ENUMERABLE | JS_PROP_CONFIGURABLE;
  descriptor->value = value;
  descriptor->getter = JS_UNDEFINED;
  descriptor->setter = JS_UNDEFINED;
  return TRUE;
}

// From the bridge: the collection behind an engine value (null for others); a member of a collection's
// dispatch, and of the window's, by its number (DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT with one
// argument, or DISPATCH_METHOD). Called on no collection, a read answers undefined and a call throws.
CollectionView* CollectionOf(JSValueConst value);
JSValue CallCollectionMember(JSContext* context, JSValueConst self, DISPID id, WORD flags, int count,
                             JSValueConst* arguments);
JSValue CallWindowMember(JSContext* context, DISPID id, WORD flags, int count, JSValueConst* arguments);

}  // namespace stand_in
