// The engine objects of the tree's nodes on the standard engine (stand_in_node_objects.cpp): one for each
// node while script can see it, found by node, and made straight from the node and its element object
// with the prototype and members of the node's interface, found once per tag on the context. What the
// bridge finds for the same element later (FromVariant, by its identity) is the same object.
#pragma once

#include <unknwn.h>

#include <memory>

#include <quickjs/quickjs.h>

namespace stand_in {

class Element;
class Page;
class ScriptContext;
struct DomNode;

// The one engine object of a node of a page's tree: the one script holds, else made over the page's
// element object of the node (made when the page has none). JS_NULL for null. A new value.
JSValue NodeObjectOf(ScriptContext* owner, Page* page, DomNode* node);
// The one engine object of an element object of the page (a node's, or one of its own: a script, a
// frame). JS_NULL for null. A new value.
JSValue ElementObjectOf(ScriptContext* owner, Element* element);

// For the bridge (FromVariant) meeting an object it has not met by identity: when it is an element
// object of a node of the tree, its one engine object (found by node, or made), a new value in *answer.
bool NodeObjectOfIdentity(ScriptContext* owner, IUnknown* identity, JSValue* answer);

// A node object made without its element lets go of its node: when it held the last reference to the
// root of a tree out of the document while something else still holds a node of the tree (a live
// collection, a node's element), the page keeps the tree whole until its sweep judges it, as the
// root's element would have.
void KeepTreeWhole(Page* page, const std::shared_ptr<DomNode>& root);

}  // namespace stand_in
