// The engine objects of the tree's nodes (see stand_in_node_objects.h). A node's object is the bridge's
// object of the page's element object of the node, as FromVariant would make it, but made without
// asking the element what it is: the prototype and the members of its interface are found by the node's
// kind and tag once per context (State::elementClasses), and the object is put where the bridge looks
// for it (State::nodes by node: the bridge asks there for an element it meets, NodeObjectOfIdentity).
// Objects whose interface has no such members (none of the tree's today) and elements without a node
// take the bridge's own way (State::foreign by identity).
#include "host/stand_in/stand_in_node_objects.h"

#include <string>
#include <vector>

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

// The prototype and members of the objects of an interface.
NodeClass ClassNamed(ScriptContext* owner, const char* name) {
  ScriptContext::State& state = owner->Internal();
  NodeClass kind;
  kind.found = true;
  kind.prototype = owner->Prototype(name);
  const auto members = state.accessors.find(name);
  if (members != state.accessors.end() && !members->second.empty()) kind.accessors = &members->second;
  return kind;
}

// Tags kept: a page that makes elements of ever new names (any name is an HTMLElement) keeps no more.
constexpr size_t kTagsKept = 256;

// The prototype and members of the objects of the node's kind and tag, found on the context's first
// question for them.
NodeClass ClassOf(ScriptContext* owner, const DomNode& node) {
  ScriptContext::State& state = owner->Internal();
  if (node.kind != DomNode::kElement) {
    NodeClass& kind = node.kind == DomNode::kText ? state.textClass : state.commentClass;
    if (!kind.found) kind = ClassNamed(owner, NodeInterfaceName(node));
    return kind;
  }
  const auto found = state.elementClasses.find(node.tag);
  if (found != state.elementClasses.end()) return found->second;
  const NodeClass kind = ClassNamed(owner, NodeInterfaceName(node));
  if (state.elementClasses.size() < kTagsKept) state.elementClasses.emplace(node.tag, kind);
  return kind;
}

// The bridge's own way: the element object as a dispatch.
JSValue BridgedObject(ScriptContext* owner, Element* element) {
  VARIANT value;
  V_VT(&value) = VT_DISPATCH;
  V_DISPATCH(&value) = static_cast<IDispatchEx*>(element);
  return owner->FromVariant(value);
}

// The object of an element of the tree found by its node, or made from it; false (nothing done) for
// the bridge's own way: an element without a node, a node another element stands for, an interface
// without members of the tree.
bool NodeObjectByNode(ScriptContext* owner, Element* element, JSValue* answer) {
  const DomNode* node = element->Node().get();
  if (!node) return false;
  ScriptContext::State& state = owner->Internal();
  const auto found = state.nodes.find(node);
  if (found != state.nodes.end()) {
    // (One made without its element takes this one: it stands for the node.)
    if (!TakeElementIfLazy(found->second, element) && BridgedElement(found->second) != element) return false;
    *answer = JS_DupValue(owner->Js(), found->second);
    return true;
  }
  const NodeClass kind = ClassOf(owner, *node);
  if (!JS_IsObject(kind.prototype) || !kind.accessors) return false;
  *answer = WrapNewNodeObject(owner, element, kind.prototype, kind.accessors);
  return true;
}

}  // namespace

JSValue ElementObjectOf(ScriptContext* owner, Element* element) {
  if (!element) return JS_NULL;
  JSValue answer;
  return NodeObjectByNode(owner, element, &answer) ? answer : BridgedObject(owner, element);
}

bool NodeObjectOfIdentity(ScriptContext* owner, IUnknown* identity, JSValue* answer) {
  Bag* bag = AsBag(identity);
  auto* element = dynamic_cast<Element*>(bag);
  const bool found = element && NodeObjectByNode(owner, element, answer);
  if (bag) bag->Release();
  return found;
}

void KeepTreeWhole(Page* page, const std::shared_ptr<DomNode>& root) {
  if (!page || page->stopped || root->parent || root.use_count() != 1) return;
  std::vector<const DomNode*> pending(1, root.get());
  while (!pending.empty()) {
    const DomNode* node = pending.back();
    pending.pop_back();
    for (const auto& child : node->children) {
      if (child.use_count() > 1) {
        page->KeepTreeUntilSwept(root);
        return;
      }
      pending.push_back(child.get());
    }
  }
}

JSValue NodeObjectOf(ScriptContext* owner, Page* page, DomNode* node) {
  if (!node) return JS_NULL;
  auto& nodes = owner->Internal().nodes;
  const auto found = nodes.find(node);
  if (found != nodes.end()) return JS_DupValue(owner->Js(), found->second);
  if (!page) return JS_NULL;
  // A node the page has no element object for yet: an object over the node alone, which makes the
  // element when something needs it.
  if (page == owner->OwnerPage() && !page->WrapperOf(node)) {
    const NodeClass kind = ClassOf(owner, *node);
    if (JS_IsObject(kind.prototype) && kind.accessors) {
      return WrapNewLazyNodeObject(owner, node->shared_from_this(), kind.prototype, kind.accessors);
    }
  }
  Element* element = page->WrapAny(node->shared_from_this());
  return element ? ElementObjectOf(owner, element) : JS_NULL;
}

}  // namespace stand_in
