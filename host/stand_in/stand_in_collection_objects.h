// The engine objects of the page's live collections on the standard engine
// (stand_in_collection_objects.cpp): made straight from the collection with the prototype and members of
// its interface, found once per context, without asking the object what it is by name.
#pragma once

#include <unknwn.h>

#include <quickjs/quickjs.h>

namespace stand_in {

class ScriptContext;

// For the bridge (FromVariant) meeting an object it has not met by identity: when it is a live
// collection of the page whose interface the context has, its engine object, a new value in *answer.
bool CollectionObjectOfIdentity(ScriptContext* owner, IUnknown* identity, JSValue* answer);

}  // namespace stand_in
