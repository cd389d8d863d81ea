// The engine objects of the live collections (see stand_in_collection_objects.h). A collection's object
// is the bridge's object of its dispatch as FromVariant made it by the collection's interface name, made
// here with the prototype and the collections' members found by that name once per context
// (State::collectionClasses), so that a member answering a new collection (`childNodes`,
// `getElementsByTagName`) pays for no search by name; the collection knows its object (not in the
// bridge's objects by identity), so that it is found again without a search either.
#include "host/stand_in/stand_in_collection_objects.h"

#include <cstring>
#include <string>

#include "host/browser_ids.h"
#include "host/stand_in/stand_in_engine_members.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_script_bridge.h"
#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

namespace {

using NodeClass = ScriptContext::State::NodeClass;

// The prototype and members of the collections of an interface, found on the context's first question.
NodeClass CollectionClassOf(ScriptContext* owner, const char* name) {
  ScriptContext::State& state = owner->Internal();
  // The names are the collections' texts: the same text is most often the same pointer.
  for (const auto& entry : state.collectionClasses) {
    if (entry.first == name || std::strcmp(entry.first, name) == 0) return entry.second;
  }
  NodeClass kind;
  kind.found = true;
  kind.prototype = owner->Prototype(name);
  const auto members = state.accessors.find(kCollectionMembers);
  if (members != state.accessors.end()) kind.accessors = &members->second;
  state.collectionClasses.emplace_back(name, kind);
  return kind;
}

}  // namespace

bool CollectionObjectOfIdentity(ScriptContext* owner, IUnknown* identity, JSValue* answer) {
  CollectionView* view = CollectionViewOf(identity);
  if (view && view->scriptObject && view->scriptOwner == owner) {
    *answer = JS_DupValue(owner->Js(), JS_MKPTR(JS_TAG_OBJECT, view->scriptObject));
    return true;
  }
  const char* name = view ? view->InterfaceName() : nullptr;
  if (!name) return false;
  IDispatchEx* object = nullptr;
  if (FAILED(identity->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&object))) || !object) {
    return false;
  }
  object->Release();  // the identity holds it
  // Found again by its identity: the collection's dispatch is its identity.
  if (static_cast<IUnknown*>(object) != identity) return false;
  const NodeClass kind = CollectionClassOf(owner, name);
  if (!JS_IsObject(kind.prototype) || !kind.accessors) return false;
  *answer = WrapNewCollectionObject(owner, object, view, kind.prototype, kind.accessors);
  return true;
}

}  // namespace stand_in
