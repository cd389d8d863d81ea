// The engine objects of the tree's nodes (see stand_in_node_objects.h). A node's object is the bridge's
// object of the page's element object of the node, as FromVariant would make it, but made without
// asking the element what it is: the prototype and the members of its interface are found by the node's
// kind and tag once per context (State::elementClasses), and the object is put where the bridge looks
// for it (State::foreign by identity, State::nodes by node). Objects whose interface has no such members
// (none of the tree's today) and elements without a node take the bridge's own way.
#include "host/stand_in/stand_in_node_objects.h"

#include <string>

#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_script_bridge.h"
#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

namespace {

using NodeClass = ScriptContext::State::NodeClass;

// The interface a node's object has ("Text", "HTMLDivElement"), as its element object names it.
const char* NodeInterfaceName(const DomNode& node) {
  if (node.kind == DomNode::kText) return "Text";
  if (node.kind == DomNode::kComment) return "Comment";
  if (node.IsFragment()) return "DocumentFragment";
  return ElementInterfaceName(node.tag);
}

// The prototype and members of the objects of the node's kind and tag, found on the context's first
// question for them.
const NodeClass& ClassOf(ScriptContext* owner, const DomNode& node) {
  ScriptContext::State& state = owner->Internal();
  NodeClass* kind = node.kind == DomNode::kText      ? &state.textClass
                    : node.kind == DomNode::kComment ? &state.commentClass
                                                     : &state.elementClasses[node.tag];
  if (!kind->found) {
    const char* name = NodeInterfaceName(node);
    kind->found = true;
    kind->prototype = owner->Prototype(name);
    const auto members = state.accessors.find(name);
    if (members != state.accessors.end() && !members->second.empty()) kind->accessors = &members->second;
  }
  return *kind;
}

// The bridge's own way: the element object as a dispatch.
JSValue BridgedObject(ScriptContext* owner, Element* element) {
  VARIANT value;
  V_VT(&value) = VT_DISPATCH;
  V_DISPATCH(&value) = static_cast<IDispatchEx*>(element);
  return owner->FromVariant(value);
}

}  // namespace

JSValue ElementObjectOf(ScriptContext* owner, Element* element) {
  if (!element) return JS_NULL;
  ScriptContext::State& state = owner->Internal();
  const DomNode* node = element->Node().get();
  if (node) {
    // The element the page knows its node by is the one its object stands for.
    const auto found = state.nodes.find(node);
    if (found != state.nodes.end() && BridgedElement(found->second) == element) {
      return JS_DupValue(owner->Js(), found->second);
    }
  }
  IUnknown* identity = static_cast<IDispatchEx*>(element);
  const auto met = state.foreign.find(identity);
  if (met != state.foreign.end()) return JS_DupValue(owner->Js(), JS_MKPTR(JS_TAG_OBJECT, met->second));
  if (!node) return BridgedObject(owner, element);
  const NodeClass& kind = ClassOf(owner, *node);
  if (!JS_IsObject(kind.prototype) || !kind.accessors) return BridgedObject(owner, element);
  return WrapNewNodeObject(owner, element, kind.prototype, kind.accessors);
}

JSValue NodeObjectOf(ScriptContext* owner, Page* page, DomNode* node) {
  if (!node) return JS_NULL;
  auto& nodes = owner->Internal().nodes;
  const auto found = nodes.find(node);
  if (found != nodes.end()) return JS_DupValue(owner->Js(), found->second);
  Element* element = page ? page->WrapAny(node->shared_from_this()) : nullptr;
  return element ? ElementObjectOf(owner, element) : JS_NULL;
}

}  // namespace stand_in
