// The members of the tree's nodes as scripts see them, one table row each:
// a row names its member, the interface that has it (Node, Element, the
// kinds of HTML element) and the function that answers it. A node offers
// the rows of every interface in its chain (a select: HTMLSelectElement,
// Element, Node), so a member is written once for every kind that has it.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <vector>

#include "host/com_object.h"
#include "host/stand_in/stand_in_css.h"
#include "host/stand_in/stand_in_events.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_member_call.h"

namespace stand_in {

// Clears the attribute in both places a script's value may sit: the tree's node, and the values
// kept by name beside it. With an element object the second place is that object; without one, a
// mark on the node says that the page still keeps values waiting for it.
void MemberCall::RemoveAttribute(const std::string& name) const {
  node->RemoveAttribute(name);
  const std::wstring wide = Utf16Of(name);
  // Only a name that already has a value is overwritten, with an empty VARIANT. Removing an
  // attribute that was never set therefore leaves no new entry on the element.
  if (self && !name.empty() && self->Value(wide.c_str())) {
    VARIANT none;
    VariantInit(&none);
    self->Set(wide.c_str(), none);
  } else if (!self && page && (node->marks & kDomOwnValuesWaiting)) {
    // No element object is made just to empty a value: the page does it on its waiting entry,
    // under the same UTF-16 name the element would use.
    page->EmptyOwnValueWaiting(node, wide);
  }
}

namespace {

// The interfaces a node may have (a bit each).
enum Interface : unsigned {
  // The order of the bits is a rule. BestRow treats the row with the numerically greater owner as
  // the more specific one, so kNode must stay lowest and the kinds of HTML element must stay above
  // kElement.
  kNode = 1u << 0,
  kCharacterData = 1u << 1,
  kElement = 1u << 2,
  kForm = 1u << 3,
  kTable = 1u << 4,
  kSection = 1u << 5,  // thead, tbody, tfoot
  kRow = 1u << 6,
  kCell = 1u << 7,
  kSelect = 1u << 8,
  kOption = 1u << 9,
  // Four tags share this bit, so a row owned by kField must make sense for all of them; Type, for
  // one, branches on the tag.
  kField = 1u << 10,  // input, textarea, select, button
  kLink = 1u << 11,   // a, area
  kScript = 1u << 12,
};

// Answers the whole chain as a set of bits, from exact lower-case tag names. A select gets kNode,
// kElement, kSelect and kField, that is 1 + 4 + 256 + 1024 = 1285; a node that is no element gets
// 1 + 2 = 3, comments included.
unsigned InterfacesOf(const DomNode& node) {
  if (node.kind != DomNode::kElement) return kNode | kCharacterData;
  unsigned set = kNode | kElement;
  const std::string& tag = node.tag;
  if (tag == "form") set |= kForm;
  if (tag == "table") set |= kTable;
  if (tag == "thead" || tag == "tbody" || tag == "tfoot") set |= kSection;
  if (tag == "tr") set |= kRow;
  if (tag == "td" || tag == "th") set |= kCell;
  if (tag == "select") set |= kSelect;
  if (tag == "option") set |= kOption;
  if (tag == "input" || tag == "textarea" || tag == "select" || tag == "button") set |= kField;
  if (tag == "a" || tag == "area") set |= kLink;
  if (tag == "script") set |= kScript;
  return set;
}

using MemberFunction = HRESULT (*)(const MemberCall& call);

// One row of kMembers. Several rows may carry the same name for different owners, and BestRow
// decides between them for a given node.
struct Member {
  const wchar_t* name;
  // May hold several bits when kinds share one function, as "target" does for links and forms; one
  // bit in common with the node's set is enough for the row to apply.
  unsigned owner;  // the interface that has it
  MemberFunction function;
  // A method: read as a property it answers a function object that calls
  // it (so that `if (element.addEventListener)` asks without calling).
  bool method = false;
};

// ---------------------------------------------------------------------------
// Node

std::vector<DomNode*> ChildElements(const DomNode* node) {
  // The pointers are bare and good only while the tree still holds these children, so callers use
  // the list at once and do not keep it across a change.
  std::vector<DomNode*> out;
  for (const auto& child : node->children) {
    if (child->kind == DomNode::kElement) out.push_back(child.get());
  }
  return out;
}

// The node's sibling at an offset among its parent's children (elements
// only when asked), or null.
DomNode* Sibling(const DomNode* node, int step, bool elementsOnly) {
  // A node without a parent has no siblings, which covers the root and nodes a script has made but
  // not inserted.
  const DomNode* parent = node->parent;
  if (!parent) return nullptr;
  const auto& children = parent->children;
  const size_t at = node->IndexInParent();
  // The index is signed so that a step of -1 from place 0 gives -1 and ends the loop; an unsigned
  // one would wrap to a huge place.
  for (long i = static_cast<long>(at) + step; i >= 0 && static_cast<size_t>(i) < children.size(); i += step) {
    DomNode* candidate = children[static_cast<size_t>(i)].get();
    if (!elementsOnly || candidate->kind == DomNode::kElement) {
      // The place is known here, so it is noted on the node. A script that walks nextSibling asks
      // next for the index of this very node.
      candidate->indexHint = static_cast<size_t>(i);
      return candidate;
    }
  }
  return nullptr;
}

// Builds the copy from the node's own fields: tag, attributes and field state for an element, text
// and kind for the rest. The copy has no parent, and nothing kept on the original's element
// object, such as its listeners, is read here.
std::shared_ptr<DomNode> Clone(const DomNode& node, bool deep, Page* page) {
  std::shared_ptr<DomNode> copy;
  if (node.kind == DomNode::kElement) {
    copy = page->MakeNode(node.tag);
    copy->attributes = node.attributes;
    // A field's copy is as checked and holds the value it holds now.
    copy->checkedness = node.checkedness;
    copy->checkedChanged = node.checkedChanged;
    // The changed value is a separate string for the copy, so typing into one field later does not
    // alter the other. A field whose value was not changed leaves the pointer null.
    if (node.changedValue) copy->changedValue.reset(new std::string(*node.changedValue));
  } else {
    // Comments are made as text nodes too and then given the original's kind, which is why the
    // kind is set after the call.
    copy = DomMakeText(node.text);
    copy->kind = node.kind;
  }
  if (deep) {
    // Each child is cloned in full before it is appended, so the order of the children is kept and
    // the recursion goes as deep as the tree does.
    for (const auto& child : node.children) copy->Append(Clone(*child, true, page));
  }
  return copy;
}

// A fragment is asked about before the kind, because the kind alone would give one of the other
// numbers: 1 for an element, 3 for text, 8 for the remaining kind, comments.
HRESULT NodeType(const MemberCall& c) {
  if (c.node->IsFragment()) return c.Number(11);
  return c.Number(c.node->kind == DomNode::kElement ? 1 : c.node->kind == DomNode::kText ? 3 : 8);
}
// The fragment test comes first here as well, or its tag would be answered in upper case like an
// element's.
HRESULT NodeName(const MemberCall& c) {
  if (c.node->IsFragment()) return c.Text(kDomFragmentTag);
  if (c.node->kind == DomNode::kText) return c.Text("#text");
  if (c.node->kind == DomNode::kComment) return c.Text("#comment");
  std::string upper = c.node->tag;
  // toupper is defined only for values of an unsigned char (and EOF), so a byte of a UTF-8
  // sequence, negative in a signed char, is cast first.
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  return c.Text(upper);
}
// Serves both nodeValue and, through Data, the data member. An element has no value: reading gives
// null, and a put succeeds without changing anything.
HRESULT NodeValue(const MemberCall& c) {
  if (c.node->kind == DomNode::kElement) return c.put ? S_OK : c.Null();
  if (c.put) {
    c.node->text = c.ValueText();
    c.Changed(c.node);
    return S_OK;
  }
  return c.Text(c.node->text);
}
// The tree keeps UTF-8, while scripts count UTF-16 units, so the text is converted before it is
// measured. An accented e is two bytes but counts 1; a character outside the basic plane is four
// bytes and counts 2.
HRESULT Length(const MemberCall& c) { return c.Number(static_cast<LONG>(Utf16Of(c.node->text).size())); }
// The document object is not a node of the tree, so Node cannot answer it; it goes through the
// VARIANT on both paths.
HRESULT OwnerDocument(const MemberCall& c) { return PutObject(c.result, c.page->document); }
HRESULT ChildNodes(const MemberCall& c) { return c.Object(ChildNodesCollection(c.page, c.node)); }
// Children of every kind count here, so white space between two tags can be the answer;
// firstElementChild is the member that skips it.
HRESULT FirstChild(const MemberCall& c) { return c.Node(c.node->children.empty() ? nullptr : c.node->children.front().get()); }
HRESULT LastChild(const MemberCall& c) { return c.Node(c.node->children.empty() ? nullptr : c.node->children.back().get()); }
HRESULT NextSibling(const MemberCall& c) { return c.Node(Sibling(c.node, 1, false)); }
HRESULT PreviousSibling(const MemberCall& c) { return c.Node(Sibling(c.node, -1, false)); }
// The temporary that Clone returns lives only to the end of this statement. Whatever answers the
// node must have taken its own hold by then, since the copy has no parent to keep it.
HRESULT CloneNode(const MemberCall& c) { return c.Node(Clone(*c.node, c.ArgTruth(0), c.page).get()); }
// The arguments of contains, compareDocumentPosition and replaceChild are read as nodes: a node object
// of the standard engine that has no element yet needs none made for them.
HRESULT Contains(const MemberCall& c) {
  Element* element = nullptr;
  DomNode* other = c.ArgNode(0, &element);
  // An argument that is no node of this page gives false, not an error.
  return c.Bool(other && c.node->IsAncestorOf(other));
}
HRESULT CompareDocumentPosition(const MemberCall& c) {
  Element* element = nullptr;
  // The answer describes the argument as seen from this node: 4 means the argument follows, 2 that
  // it precedes.
  if (DomNode* other = c.ArgNode(0, &element)) return c.Number(DocumentPosition(c.page, c.node, other));
  // What is left is the document object itself, which ArgNode does not give as a node. It is
  // recognised by comparing pointers, and anything else is refused.
  const VARIANT* argument = c.Arg(0);
  if (!argument || V_VT(argument) != VT_DISPATCH || !V_DISPATCH(argument) ||
      V_DISPATCH(argument) != static_cast<IDispatch*>(c.page->document)) {
    return E_INVALIDARG;
  }
  // The document holds the node, or the node is outside it.
  const LONG fromDocument = DocumentPosition(c.page, nullptr, c.node);
  // For a node in the document DocumentPosition gives 16 + 4 = 20, seen from the document. The
  // question is asked from the node's side, so it is turned round to 8 + 2 = 10: the document
  // contains the node and precedes it. For a node outside, the 37 is handed on as it is.
  return c.Number(fromDocument & 16 ? 8 | 2 : fromDocument);
}
// matches(selectors): litehtml's matching of the selectors in the document; a node outside the
// document matches nothing.
HRESULT Matches(const MemberCall& c) {
  // The selectors are checked before anything else, so a list with a syntax error fails even for a
  // node outside the document, where the answer would otherwise be plain false.
  if (!SelectorListReadable(c.ArgText(0))) return kSelectorSyntaxError;
  DomNode* root = c.page->DomRoot();
  if (root && c.page->Layout()) {
    // The quick way matches this one node on the tree. When CssReadTreeSelectors gives nothing for
    // the list, control drops to the slower way below instead of failing.
    if (auto list = CssReadTreeSelectors(c.ArgText(0))) {
      return c.Bool((root == c.node || root->IsAncestorOf(c.node)) && CssMatches(*list, *c.node));
    }
  }
  std::vector<unsigned> serials;
  // The slower way lays the page out, has the layout select every match under the root, and then
  // looks for this node's serial among them. Serials are the link between the layout's elements
  // and the tree's nodes.
  if (!root || !c.page->LayOutForScript() || !c.page->Layout()->SelectAll(root->serial, c.ArgText(0), &serials)) {
    return E_INVALIDARG;
  }
  const bool inside = root == c.node || root->IsAncestorOf(c.node);
  return c.Bool(inside && std::find(serials.begin(), serials.end(), c.node->serial) != serials.end());
}
// The arguments are the new node and then the old one, and the old one is answered. All refusals
// except that of the insertion itself come before the tree is touched, so a refused call leaves
// both nodes where they were.
HRESULT ReplaceChild(const MemberCall& c) {
  Element* addedElement = nullptr;
  Element* oldElement = nullptr;
  DomNode* added = c.ArgNode(0, &addedElement);
  DomNode* old = c.ArgNode(1, &oldElement);
  if (!added) return DomNoNodeFailure(c.page, c.Arg(0), kDomReplacingIsNoNode, kDomChildHoldsParent);
  if (!old) return DomNoNodeFailure(c.page, c.Arg(1), kDomReplacedIsNoNode, kDomReplacedIsNoChild);
  // The old node is passed along with the flag for a replacement, since the check is made while
  // the old child is still in place.
  const HRESULT refused = DomInsertionCheck(c.node, added, old, true);
  if (FAILED(refused)) return refused;
  // Put in the old node's place (a node replacing itself stays), then the old node taken away.
  std::shared_ptr<DomNode> keep = old->shared_from_this();
  // Read before the insertion, because InsertBefore gives the added node a new parent and the
  // former one could no longer be found.
  DomNode* from = added->parent;
  if (!c.node->InsertBefore(added->shared_from_this(), keep.get())) return E_INVALIDARG;
  // When a node replaces itself, removing it here would take away the very node that was just put
  // in place.
  if (added != old) c.node->Remove(keep.get());
  // A node moved from elsewhere leaves a gap there, so the former parent is reported as well; when
  // both parents are the same, the call below covers it.
  if (from && from != c.node) c.Changed(from);
  c.Changed(c.node);
  return c.NodeOf(old, oldElement);
}
HRESULT Data(const MemberCall& c) { return NodeValue(c); }

// ---------------------------------------------------------------------------
// Element

HRESULT Children(const MemberCall& c) {
  // The collection holds the node (its owner): the producer needs no hold of its own.
  DomNode* node = c.node;
  return c.Collection([node](std::vector<DomNode*>* out) { *out = ChildElements(node); });
}
HRESULT ChildElementCount(const MemberCall& c) { return c.Number(static_cast<LONG>(ChildElements(c.node).size())); }
HRESULT FirstElementChild(const MemberCall& c) {
  auto children = ChildElements(c.node);
  return c.Node(children.empty() ? nullptr : children.front());
}
HRESULT LastElementChild(const MemberCall& c) {
  auto children = ChildElements(c.node);
  return c.Node(children.empty() ? nullptr : children.back());
}
HRESULT NextElementSibling(const MemberCall& c) { return c.Node(Sibling(c.node, 1, true)); }
HRESULT PreviousElementSibling(const MemberCall& c) { return c.Node(Sibling(c.node, -1, true)); }
HRESULT GetElementsByTagName(const MemberCall& c) {
  return c.Object(MakeListingCollection(c.page, c.node, ElementListing::kByTag, c.ArgText(0)));
}
HRESULT GetElementsByClassName(const MemberCall& c) {
  return c.Object(MakeListingCollection(c.page, c.node, ElementListing::kByClass, c.ArgText(0)));
}
HRESULT QuerySelector(const MemberCall& c) { return QuerySelect(c, false); }
HRESULT QuerySelectorAll(const MemberCall& c) { return QuerySelect(c, true); }
HRESULT All(const MemberCall& c) {
  // The listing is by the tag "*", as getElementsByTagName("*") would make it; only the
  // collection's kind differs.
  return c.Object(MakeListingCollection(c.page, c.node, ElementListing::kByTag, "*", CollectionKind::kAll));
}
// Namespaces: the document's elements are HTML's, in the XHTML namespace; an attribute set in a
// namespace keeps its qualified name ("xlink:href"), its prefix standing for that namespace.
constexpr char kXhtmlNamespace[] = "http://www.w3.org/1999/xhtml";
// A put is accepted and dropped, so a script that assigns to this member goes on running;
// LocalName and Prefix do the same.
HRESULT NamespaceUri(const MemberCall& c) { return c.put ? S_OK : c.Text(kXhtmlNamespace); }
HRESULT LocalName(const MemberCall& c) {
  if (c.put) return S_OK;
  // Only what follows the first colon is the local name: "v:rect" gives "rect", and a tag without
  // a colon is answered whole.
  const size_t colon = c.node->tag.find(':');
  return c.Text(colon == std::string::npos ? c.node->tag : c.node->tag.substr(colon + 1));
}
HRESULT Prefix(const MemberCall& c) { return c.put ? S_OK : c.Null(); }
// The namespace of an attribute's prefix ("" for a name without one).
std::string PrefixNamespace(const Page* page, const std::string& prefix) {
  // The three fixed prefixes are tested before the page's own map, which SetAttributeNs fills. A
  // prefix found in neither gives "", the same as no prefix at all.
  if (prefix.empty()) return std::string();
  if (prefix == "xlink") return "http://www.w3.org/1999/xlink";
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  if (prefix == "xmlns") return "http://www.w3.org/2000/xmlns/";
  const auto found = page->attributePrefixes.find(prefix);
  return found == page->attributePrefixes.end() ? std::string() : found->second;
}
// The name of the node's attribute of that namespace ("" and null: none) and local name, or null.
const std::string* NamespacedAttributeName(const MemberCall& c, const std::string& space, const std::string& local) {
  // Splits each attribute's name at its first colon and compares both halves: "xlink:href" is
  // found for the xlink namespace and "href". Local names match in any case, namespaces only
  // exactly. The pointer answered points into the node's attribute list and is good only until
  // that list changes.
  for (const auto& attribute : c.node->attributes) {
    const size_t colon = attribute.first.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : attribute.first.substr(0, colon);
    const std::string name = colon == std::string::npos ? attribute.first : attribute.first.substr(colon + 1);
    if (_stricmp(name.c_str(), local.c_str()) == 0 && PrefixNamespace(c.page, prefix) == space) {
      return &attribute.first;
    }
  }
  return nullptr;
}
// The namespace argument: null and undefined are no namespace, as "" is.
std::string NamespaceArgument(const MemberCall& c) {
  const VARIANT* space = c.Arg(0);
  return !space || V_VT(space) == VT_NULL || V_VT(space) == VT_EMPTY ? std::string() : c.ArgText(0);
}
HRESULT GetAttributeNs(const MemberCall& c) {
  const std::string* name = NamespacedAttributeName(c, NamespaceArgument(c), c.ArgText(1));
  const std::string* value = name ? c.node->Attribute(*name) : nullptr;
  // A missing attribute answers null, which a script can tell from one that is present with an
  // empty value.
  return value ? c.Text(*value) : c.Null();
}
HRESULT HasAttributeNs(const MemberCall& c) {
  return c.Bool(NamespacedAttributeName(c, NamespaceArgument(c), c.ArgText(1)) != nullptr);
}
HRESULT RemoveAttributeNs(const MemberCall& c) {
  if (const std::string* name = NamespacedAttributeName(c, NamespaceArgument(c), c.ArgText(1))) {
    // The name found lies inside the attribute list that is about to shrink, so it is copied
    // first; RemoveAttribute goes on using it after the node has dropped the entry.
    const std::string taken = *name;
    c.RemoveAttribute(taken);
    c.Changed(c.node);
  }
  return S_OK;
}
// Keeps the attribute in the tree under its qualified name only. Its namespace is not stored with
// it but found again later from the prefix, through PrefixNamespace.
HRESULT SetAttributeNs(const MemberCall& c) {
  const std::string space = NamespaceArgument(c), qualified = c.ArgText(1);
  const size_t colon = qualified.find(':');
  // A prefix needs a namespace, and the name a local part.
  if (qualified.empty() || colon + 1 == qualified.size() || (colon != std::string::npos && space.empty())) {
    return kDomNamespaceError;
  }
  const std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
  if (colon != std::string::npos) {
    const std::string prefix = qualified.substr(0, colon);
    // The meaning of a prefix is kept by the page, not by the attribute, so it holds for that
    // prefix on each of the page's nodes. A prefix that already gives this namespace adds no
    // entry.
    if (PrefixNamespace(c.page, prefix) != space) c.page->attributePrefixes[prefix] = space;
  }
  // The attribute of that namespace and local name keeps its place under its new name.
  if (const std::string* old = NamespacedAttributeName(c, space, local)) {
    // The same attribute may have been set under another prefix. Dropping the old name keeps one
    // attribute per namespace and local name; when only the case differs, the name is left for
    // SetAttribute to handle.
    if (_stricmp(old->c_str(), qualified.c_str()) != 0) c.node->RemoveAttribute(*old);
  }
  c.node->SetAttribute(qualified, c.ArgText(2));
  c.Changed(c.node);
  return S_OK;
}
HRESULT HasAttribute(const MemberCall& c) { return c.Bool(c.node->Attribute(c.ArgText(0)) != nullptr); }

// attachEvent(name, f) / detachEvent; addEventListener(type, f, capture) /
// removeEventListener.
HRESULT Listen(const MemberCall& c, bool add, bool dom) {
  // The four listener members differ only in the two flags: add or remove, and whether the
  // standard's rules (dom) or those of attachEvent hold. The type is kept as it was given, so
  // "onclick" and "click" stay different texts here.
  const std::wstring type = ArgumentText(c.Arg(0));
  const VARIANT* function = c.Arg(1);
  if (type.empty() || !function || V_VT(function) != VT_DISPATCH || !V_DISPATCH(function)) {
    // A missing or unusable handler is passed over quietly for addEventListener and
    // removeEventListener, while attachEvent and detachEvent report a failure.
    return dom ? S_OK : DISP_E_BADPARAMCOUNT;
  }
  // The third argument is read only for the standard's pair, and only for its truth; attachEvent
  // has no capture phase, so its listeners get a kind of their own.
  const Element::ListenerKind kind = !dom            ? Element::ListenerKind::kAttached
                                     : c.ArgTruth(2) ? Element::ListenerKind::kCapture
                                                     : Element::ListenerKind::kBubble;
  if (add) {
    // Listeners live on the element object, not on the node, so self must not be null here.
    // TableRowNeedsElement names these four functions for that reason.
    c.self->AddListener(type, V_DISPATCH(function), kind);
  } else {
    c.self->RemoveListener(type, V_DISPATCH(function), kind);
  }
  // Of the four members only attachEvent has an answer, true; the others leave the result as it
  // was prepared.
  return dom || !add ? S_OK : c.Bool(true);
}
HRESULT AttachEvent(const MemberCall& c) { return Listen(c, true, false); }
HRESULT DetachEvent(const MemberCall& c) { return Listen(c, false, false); }
HRESULT AddEventListener(const MemberCall& c) { return Listen(c, true, true); }
HRESULT RemoveEventListener(const MemberCall& c) { return Listen(c, false, true); }

// fireEvent(name[, event]) and dispatchEvent(event): the event travels as a
// user's does; true unless a handler cancelled it.
HRESULT FireEvent(const MemberCall& c) {
  std::wstring type = ArgumentText(c.Arg(0));
  if (type.empty()) return DISP_E_BADPARAMCOUNT;
  // Handlers are named "onclick" by the callers of fireEvent, while the event itself travels as
  // "click".
  if (type.compare(0, 2, L"on") == 0) type.erase(0, 2);
  const VARIANT* given = c.Arg(1);
  Bag* event = given && V_VT(given) == VT_DISPATCH ? AsBag(V_DISPATCH(given)) : nullptr;
  // Without an event object from the caller one is made. Either way exactly one reference is held
  // from here on, so the single Release below fits both cases.
  if (!event) event = MakeEventObject();
  // A handler may take the node out of the tree while the event is still travelling, so the node
  // is held until the dispatch has returned.
  std::shared_ptr<DomNode> keep = c.node->shared_from_this();
  const bool answer = c.page->DispatchDomEvent(c.node, type.c_str(), event, true);
  event->Release();
  return c.Bool(answer);
}
HRESULT DispatchEvent(const MemberCall& c) {
  const VARIANT* given = c.Arg(0);
  Bag* event = given && V_VT(given) == VT_DISPATCH ? AsBag(V_DISPATCH(given)) : nullptr;
  // Unlike fireEvent, this call has no separate name argument from which an event could be made,
  // so an argument that is no event object is refused.
  if (!event) return E_INVALIDARG;
  const bool answer = DispatchScriptEvent(c.page, c.node, event);
  event->Release();
  return c.Bool(answer);
}
HRESULT Click(const MemberCall& c) {
  c.page->ClickNode(c.node);
  return S_OK;
}

// insertAdjacentHTML(where, html) / insertAdjacentText(where, text).
HRESULT InsertAdjacent(const MemberCall& c, bool html) {
  // The place is compared in lower case, so "BeforeEnd" is as good as "beforeend".
  std::string where = c.ArgText(0);
  for (char& ch : where) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // The two outer places put the new nodes among this node's siblings, so they need a parent and
  // are refused without one. An unknown word takes the node itself for now and is refused further
  // down, before anything is inserted.
  DomNode* parent = where == "beforebegin" || where == "afterend" ? c.node->parent : c.node;
  if (!parent) return E_INVALIDARG;
  std::vector<std::shared_ptr<DomNode>> nodes;
  if (html) {
    // The markup is parsed for the element that will receive it, which for the two outer places is
    // the parent and not this node. The rules for a table row depend on this.
    nodes = c.page->ParseFragment(c.ArgText(1), parent->tag);
  } else {
    nodes.push_back(DomMakeText(c.ArgText(1)));
  }
  // Null means at the end, which is what "beforeend" needs, as do "afterbegin" in an empty element
  // and "afterend" on a last child.
  const DomNode* before = nullptr;
  if (where == "beforebegin") {
    before = c.node;
  } else if (where == "afterbegin") {
    before = c.node->children.empty() ? nullptr : c.node->children.front().get();
  } else if (where == "afterend") {
    before = Sibling(c.node, 1, false);
  } else if (where != "beforeend") {
    return E_INVALIDARG;
  }
  std::shared_ptr<DomNode> keep = before ? const_cast<DomNode*>(before)->shared_from_this() : nullptr;
  // The reference node stays the same for the whole loop, so the new nodes keep their order: A and
  // then B put before X gives A, B, X.
  for (auto& node : nodes) parent->InsertBefore(node, before);
  c.Changed(parent);
  return S_OK;
}
HRESULT InsertAdjacentHtml(const MemberCall& c) { return InsertAdjacent(c, true); }
HRESULT InsertAdjacentText(const MemberCall& c) { return InsertAdjacent(c, false); }

// Attributes reflected as members of the same name (or the one given).
HRESULT Reflect(const MemberCall& c, const char* attribute) {
  // Reading and setting act on the tree alone. A missing attribute reads as an empty text here,
  // where getAttributeNS would answer null.
  if (c.put) {
    c.node->SetAttribute(attribute, c.ValueText());
    c.Changed(c.node);
    return S_OK;
  }
  const std::string* value = c.node->Attribute(attribute);
  return c.Text(value ? *value : std::string());
}
// An address attribute reads as a full address.
HRESULT ReflectAddress(const MemberCall& c, const char* attribute) {
  // A put stores the address as the script wrote it. It is made a full address only when it is
  // read, so getAttribute can still give the written form.
  if (c.put) return Reflect(c, attribute);
  const std::string* value = c.node->Attribute(attribute);
  // A missing attribute must be answered before resolving, since an empty address resolved against
  // the page could come out as the page's own.
  if (!value) return c.Text(std::string());
  return PutText(c.result, c.page->Resolve(Utf16Of(*value)));
}
// A part of a link's address (a, area): read from its full address; set, the address made again with
// the new part (a link without an address takes none).
HRESULT LinkPart(const MemberCall& c, AddressPart part) {
  const std::string* href = c.node->Attribute("href");
  // Without an href an empty address is split, so the code below has a valid value to hold;
  // reading then answers an empty text.
  AddressParts parts = SplitAddress(href ? c.page->Resolve(Utf16Of(*href)) : std::wstring());
  std::wstring text = c.put ? Utf16Of(c.ValueText()) : std::wstring();
  if (!c.put) {
    if (href) AccessAddressPart(&parts, part, false, &text);
    return PutText(c.result, text);
  }
  // A put that cannot be applied is no error for the script: the attribute keeps its old text and
  // nothing is laid out again.
  if (!href || !AccessAddressPart(&parts, part, true, &text)) return S_OK;
  // The address is written back in full. Setting the hash of a link whose href is "a.html"
  // therefore leaves the whole resolved address in the attribute, not the relative one.
  c.node->SetAttribute("href", Utf8Of(parts.Compose()));
  c.Changed(c.node);
  return S_OK;
}
HRESULT LinkProtocol(const MemberCall& c) { return LinkPart(c, AddressPart::kProtocol); }
HRESULT LinkHost(const MemberCall& c) { return LinkPart(c, AddressPart::kHost); }
HRESULT LinkHostname(const MemberCall& c) { return LinkPart(c, AddressPart::kHostname); }
HRESULT LinkPort(const MemberCall& c) { return LinkPart(c, AddressPart::kPort); }
HRESULT LinkPathname(const MemberCall& c) { return LinkPart(c, AddressPart::kPathname); }
HRESULT LinkSearch(const MemberCall& c) { return LinkPart(c, AddressPart::kSearch); }
HRESULT LinkHash(const MemberCall& c) { return LinkPart(c, AddressPart::kHash); }
HRESULT Title(const MemberCall& c) { return Reflect(c, "title"); }
HRESULT Lang(const MemberCall& c) { return Reflect(c, "lang"); }
HRESULT Dir(const MemberCall& c) { return Reflect(c, "dir"); }
HRESULT Name(const MemberCall& c) { return Reflect(c, "name"); }
HRESULT Alt(const MemberCall& c) { return Reflect(c, "alt"); }
HRESULT Target(const MemberCall& c) { return Reflect(c, "target"); }
HRESULT Rel(const MemberCall& c) { return Reflect(c, "rel"); }
HRESULT HtmlFor(const MemberCall& c) { return Reflect(c, "for"); }
HRESULT Src(const MemberCall& c) { return ReflectAddress(c, "src"); }
HRESULT Href(const MemberCall& c) { return ReflectAddress(c, "href"); }
HRESULT TabIndex(const MemberCall& c) {
  if (c.put) return Reflect(c, "tabindex");
  const std::string* value = c.node->Attribute("tabindex");
  // A missing attribute and one that does not begin with a number both give 0; "5" gives 5.
  return c.Number(value ? atol(value->c_str()) : 0);
}
// Reading answers a kind of field and not the attribute as written: the text is put in lower case
// and a missing type gets the tag's default. A put still writes the attribute unchanged.
HRESULT Type(const MemberCall& c) {
  if (c.put) return Reflect(c, "type");
  const std::string* value = c.node->Attribute("type");
  std::string type = value ? *value : std::string();
  for (char& ch : type) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // A select and a textarea answer from their tag before the attribute is considered, so a type
  // attribute written on them does not show here.
  if (c.node->tag == "select") return c.Text(c.node->Attribute("multiple") ? "select-multiple" : "select-one");
  if (c.node->tag == "textarea") return c.Text("textarea");
  // The defaults are "submit" for a button and "text" for an input, the two tags left at this
  // point that have one.
  if (type.empty()) return c.Text(c.node->tag == "button" ? "submit" : c.node->tag == "input" ? "text" : "");
  return c.Text(type);
}

// ---------------------------------------------------------------------------
// Geometry: asking lays the page out first.

struct Geometry {
  // Filled by GeometryOf and meaningful only when that answered true.
  RECT box = {};    // border box, document coordinates
  RECT first = {};  // an inline element's first part
  PageLayout::ScriptMetrics metrics;
};

bool GeometryOf(Page* page, const DomNode* node, Geometry* out) {
  // Laying out comes first, because a script may have changed the tree since the last layout and
  // the boxes would be stale. It is also what lets the layout be used below without a test of its
  // own.
  if (!page->LayOutForScript() || node->kind != DomNode::kElement) return false;
  PageLayout* layout = page->Layout();
  // False when the layout has no box for the node, as for one that is not shown. Most callers turn
  // that into 0, so scripts see a number and not an error.
  return layout->BoxOf(node->serial, &out->box, &out->first) && layout->ScriptMetricsOf(node->serial, &out->metrics);
}

// The missing parent matters: an html element somewhere inside the tree is not the root.
bool IsRootElement(const DomNode* node) { return node->tag == "html" && !node->parent; }

// Walks up from the node to the ancestor its offsets are measured from. The body, the root, a
// fixed element and one without a box have none, so they answer null at once.
DomNode* OffsetParentOf(Page* page, DomNode* node) {
  Geometry own;
  if (node->tag == "body" || IsRootElement(node) || !GeometryOf(page, node, &own) || own.metrics.fixed) {
    return nullptr;
  }
  for (DomNode* at = node->parent; at; at = at->parent) {
    if (at->tag == "body") return at;
    Geometry geometry;
    // An ancestor without a box is stepped over and does not end the walk, since one further up
    // may still serve.
    if (!GeometryOf(page, at, &geometry)) continue;
    if (geometry.metrics.positioned) return at;
    // Table cells and tables count only for an element that is not positioned itself. Plain text
    // in a td is measured from the td; an absolutely positioned box in the same td goes on to the
    // next positioned ancestor or the body.
    if (!own.metrics.positioned && (at->tag == "td" || at->tag == "th" || at->tag == "table")) return at;
  }
  return nullptr;
}

HRESULT CurrentStyle(const MemberCall& c) { return c.Object(MakeComputedStyle(c.page, c.node->shared_from_this(), true)); }

HRESULT OffsetParent(const MemberCall& c) { return c.Node(OffsetParentOf(c.page, c.node)); }

// offsetLeft/Top: from the offset parent's padding edge (the document's
// origin when that is the body or there is none).
HRESULT OffsetPosition(const MemberCall& c, bool left) {
  Geometry own;
  // The body's offsets are 0, as the browsers answer them.
  if (c.node->tag == "body" || !GeometryOf(c.page, c.node, &own)) return c.Number(0);
  // The element's first part is used and not its whole box, so a link broken over two lines is
  // placed where its text begins.
  LONG value = left ? own.first.left : own.first.top;
  DomNode* parent = OffsetParentOf(c.page, c.node);
  Geometry geometry;
  if (parent && parent->tag != "body" && GeometryOf(c.page, parent, &geometry)) {
    // Both boxes are in document coordinates, so the difference is the answer. An element at 120
    // in a parent whose box starts at 100 with a left border of 5 gives 120 - (100 + 5) = 15.
    value -= left ? geometry.box.left + geometry.metrics.borders.left : geometry.box.top + geometry.metrics.borders.top;
  }
  return c.Number(value);
}
HRESULT OffsetLeft(const MemberCall& c) { return OffsetPosition(c, true); }
HRESULT OffsetTop(const MemberCall& c) { return OffsetPosition(c, false); }
HRESULT OffsetWidth(const MemberCall& c) {
  Geometry g;
  return c.Number(GeometryOf(c.page, c.node, &g) ? g.box.right - g.box.left : 0);
}
HRESULT OffsetHeight(const MemberCall& c) {
  Geometry g;
  return c.Number(GeometryOf(c.page, c.node, &g) ? g.box.bottom - g.box.top : 0);
}

// A client rectangle starts at 0, 0, so its right and bottom edges are the size. Without a view
// window the rectangle stays zeroed and the size is 0 by 0.
SIZE ViewSize(Page* page) {
  RECT client = {};
  if (HWND view = page->browser->ViewWindow()) GetClientRect(view, &client);
  return {client.right, client.bottom};
}

// clientWidth/Height: the padding box (the view for the root element); 0
// for inline boxes.
HRESULT ClientSize(const MemberCall& c, bool width) {
  // The root element is answered from the window without a layout of the page, as its client area
  // is the view and not its own box.
  if (IsRootElement(c.node)) {
    const SIZE view = ViewSize(c.page);
    return c.Number(width ? view.cx : view.cy);
  }
  Geometry g;
  if (!GeometryOf(c.page, c.node, &g) || g.metrics.inlineBox) return c.Number(0);
  const RECT& b = g.metrics.borders;
  // The border box less its borders, padding kept: a box 200 wide with borders of 2 on either side
  // gives 196.
  return c.Number(width ? (g.box.right - g.box.left) - b.left - b.right : (g.box.bottom - g.box.top) - b.top - b.bottom);
}
HRESULT ClientWidth(const MemberCall& c) { return ClientSize(c, true); }
HRESULT ClientHeight(const MemberCall& c) { return ClientSize(c, false); }
HRESULT ClientEdge(const MemberCall& c, bool left) {
  Geometry g;
  if (!GeometryOf(c.page, c.node, &g) || g.metrics.inlineBox) return c.Number(0);
  // The distance from the border box's corner to the padding box's corner is simply the width of
  // that border.
  return c.Number(left ? g.metrics.borders.left : g.metrics.borders.top);
}
HRESULT ClientLeft(const MemberCall& c) { return ClientEdge(c, true); }
HRESULT ClientTop(const MemberCall& c) { return ClientEdge(c, false); }

// What an element's content takes across or down from its padding box's
// corner (at least the padding box).
LONG ContentExtent(Page* page, DomNode* element, const Geometry& g, bool width) {
  // The caller must have got g from GeometryOf just before, since the layout is used here without
  // being refreshed.
  const RECT& b = g.metrics.borders;
  const LONG originX = g.box.left + b.left;
  const LONG originY = g.box.top + b.top;
  // Starting from the padding box makes it the least answer, so an element with little or no
  // content is not reported smaller than itself.
  LONG extent = width ? (g.box.right - b.right) - originX : (g.box.bottom - b.bottom) - originY;
  std::vector<DomNode*> below;
  ElementsByTag(element, "*", &below);
  for (DomNode* node : below) {
    RECT box = {};
    // Descendants that are not shown have no box and add nothing to the extent.
    if (!page->Layout()->BoxOf(node->serial, &box)) continue;
    // The element's own right or bottom padding is added after the furthest descendant. With a box
    // from 0 to 200, borders of 1 and padding of 10, the extent starts at 198; a child reaching
    // 300 raises it to 300 - 1 + 10 = 309.
    extent = std::max<LONG>(extent, width ? box.right - originX + g.metrics.padding.right
                                          : box.bottom - originY + g.metrics.padding.bottom);
  }
  return extent;
}

// scrollWidth/Height: what the content takes (at least the client box);
// the document's size for the root element and the body.
HRESULT ScrollSize(const MemberCall& c, bool width) {
  // These two answer for the whole document. The root gives at least the view's size, the body the
  // content's size alone, so on a short page the two differ.
  if (IsRootElement(c.node) || c.node->tag == "body") {
    if (!c.page->LayOutForScript()) return c.Number(0);
    const SIZE content = c.page->Layout()->ContentSize();
    const SIZE view = ViewSize(c.page);
    if (c.node->tag == "body") return c.Number(width ? content.cx : content.cy);
    return c.Number(width ? std::max(content.cx, view.cx) : std::max(content.cy, view.cy));
  }
  Geometry g;
  if (!GeometryOf(c.page, c.node, &g) || g.metrics.inlineBox) return c.Number(0);
  return c.Number(ContentExtent(c.page, c.node, g, width));
}
HRESULT ScrollWidth(const MemberCall& c) { return ScrollSize(c, true); }
HRESULT ScrollHeight(const MemberCall& c) { return ScrollSize(c, false); }

// ---------------------------------------------------------------------------
// Forms, tables and options

bool IsFormField(const DomNode* node) {
  // Wider than the kField interface: a fieldset and an object are listed among a form's elements
  // although they do not get kField's rows.
  return node->tag == "input" || node->tag == "textarea" || node->tag == "select" || node->tag == "button" ||
         node->tag == "fieldset" || node->tag == "object";
}

HRESULT FormElements(const MemberCall& c) {
  std::shared_ptr<DomNode> keep = c.node->shared_from_this();
  // The list is made anew each time the collection is asked, so fields added later show up. The
  // captured pointer holds the form for as long as the producer exists.
  return c.Collection([keep](std::vector<DomNode*>* out) {
    std::vector<DomNode*> all;
    ElementsByTag(keep.get(), "*", &all);
    for (DomNode* node : all) {
      // An input of type image is left out of the list, whatever the case its type is written in.
      if (IsFormField(node) && !(node->tag == "input" && node->Attribute("type") &&
                                 _stricmp(node->Attribute("type")->c_str(), "image") == 0)) {
        out->push_back(node);
      }
    }
  });
}
HRESULT FormLength(const MemberCall& c) {
  // The number is asked of the elements collection itself, so that form.length and
  // form.elements.length cannot disagree.
  VARIANT list;
  VariantInit(&list);
  MemberCall inner = c;
  // Only the result is redirected, in a copy of the call. FormElements answers through Object,
  // which writes to the VARIANT on the typed path too, so the collection lands here on both paths.
  inner.result = &list;
  FormElements(inner);
  DISPID id = DISPID_UNKNOWN;
  BSTR name = SysAllocString(L"length");
  HRESULT hr = V_DISPATCH(&list)->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  SysFreeString(name);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (SUCCEEDED(hr)) hr = V_DISPATCH(&list)->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, c.result, nullptr, nullptr);
  // Releases the collection, which is done with once the number has been written to the real
  // result.
  VariantClear(&list);
  return hr;
}
HRESULT FormOf(const MemberCall& c) {
  // The nearest form around the field is its form; a field outside any form gets null.
  for (DomNode* at = c.node->parent; at; at = at->parent) {
    if (at->tag == "form") return c.Node(at);
  }
  return c.Null();
}
HRESULT Action(const MemberCall& c) { return ReflectAddress(c, "action"); }
HRESULT Method(const MemberCall& c) { return Reflect(c, "method"); }
HRESULT Reset(const MemberCall& c) {
  DomResetFields(c.node);
  c.Changed(c.node);
  return S_OK;
}

// The rows of a table (its sections' and its own, in order) or of a section.
void RowsOf(DomNode* node, std::vector<DomNode*>* out) {
  // Goes one level into a table's sections and no deeper, since a section is not itself a table.
  // Rows of a table nested in a cell are therefore not counted. The order is that of the tree,
  // wherever the thead and tfoot stand.
  for (const auto& child : node->children) {
    if (child->tag == "tr") {
      out->push_back(child.get());
    } else if (node->tag == "table" && (child->tag == "thead" || child->tag == "tbody" || child->tag == "tfoot")) {
      RowsOf(child.get(), out);
    }
  }
}
HRESULT Rows(const MemberCall& c) {
  std::shared_ptr<DomNode> keep = c.node->shared_from_this();
  return c.Collection([keep](std::vector<DomNode*>* out) { RowsOf(keep.get(), out); });
}
HRESULT TBodies(const MemberCall& c) {
  std::shared_ptr<DomNode> keep = c.node->shared_from_this();
  return c.Collection([keep](std::vector<DomNode*>* out) {
    for (const auto& child : keep->children) {
      if (child->tag == "tbody") out->push_back(child.get());
    }
  });
}
HRESULT Section(const MemberCall& c, const char* tag) {
  for (const auto& child : c.node->children) {
    if (child->tag == tag) return c.Node(child.get());
  }
  return PutObject(c.result, nullptr);
}
HRESULT THead(const MemberCall& c) { return Section(c, "thead"); }
HRESULT TFoot(const MemberCall& c) { return Section(c, "tfoot"); }

// insertRow(index) of a table or section (-1 or none: at the end; a table
// without rows puts it in its last body, made when it has none).
HRESULT InsertRow(const MemberCall& c) {
  // The index counts over the rows of all sections, so the row already at that place decides which
  // section receives the new one.
  std::vector<DomNode*> rows;
  RowsOf(c.node, &rows);
  LONG index = -1;
  c.ArgNumber(0, &index);
  // An index equal to the number of rows is allowed and means the end, like -1.
  if (index < -1 || index > static_cast<LONG>(rows.size())) return E_INVALIDARG;
  std::shared_ptr<DomNode> row = c.page->MakeNode("tr");
  if (index >= 0 && static_cast<size_t>(index) < rows.size()) {
    DomNode* before = rows[static_cast<size_t>(index)];
    // The new row goes to the section of the row it is put before. With one row in the thead and
    // two in the tbody, index 1 makes it the first row of the tbody, not the second of the thead.
    before->parent->InsertBefore(row, before);
  } else if (!rows.empty() && c.node->tag == "table") {
    // At the end of a table the row joins the section of the last row, which need not be a tbody.
    rows.back()->parent->Append(row);
  } else if (c.node->tag == "table") {
    DomNode* body = nullptr;
    for (const auto& child : c.node->children) {
      // The loop runs on after a hit on purpose: the last tbody is the one wanted.
      if (child->tag == "tbody") body = child.get();
    }
    if (!body) {
      std::shared_ptr<DomNode> made = c.page->MakeNode("tbody");
      c.node->Append(made);
      // The bare pointer stays good after the shared one ends with this block, because the table
      // has held the body since the Append above.
      body = made.get();
    }
    body->Append(row);
  } else {
    c.node->Append(row);
  }
  c.Changed(c.node);
  // The answer is the new row, which the local pointer and the tree both hold at this point.
  return c.Node(row.get());
}
HRESULT DeleteRow(const MemberCall& c) {
  std::vector<DomNode*> rows;
  RowsOf(c.node, &rows);
  LONG index = -1;
  // Unlike insertRow, the index must be given: a call without a readable number fails and does not
  // take the last row.
  if (!c.ArgNumber(0, &index)) return DISP_E_BADPARAMCOUNT;
  // -1 stands for the last row. In a table without rows it stays -1 and is refused by the range
  // test on the next line.
  if (index == -1 && !rows.empty()) index = static_cast<LONG>(rows.size()) - 1;
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) return E_INVALIDARG;
  DomNode* row = rows[static_cast<size_t>(index)];
  // The row is removed through its own parent, which may be a section and not the node the call
  // was made on.
  row->parent->Remove(row);
  c.Changed(c.node);
  return S_OK;
}

// Only direct children count, so the cells of a table nested in one of them are left out; td and
// th are numbered together.
std::vector<DomNode*> CellsOf(const DomNode* row) {
  std::vector<DomNode*> out;
  for (const auto& child : row->children) {
    if (child->tag == "td" || child->tag == "th") out.push_back(child.get());
  }
  return out;
}
HRESULT Cells(const MemberCall& c) {
  std::shared_ptr<DomNode> keep = c.node->shared_from_this();
  return c.Collection([keep](std::vector<DomNode*>* out) { *out = CellsOf(keep.get()); });
}
HRESULT InsertCell(const MemberCall& c) {
  std::vector<DomNode*> cells = CellsOf(c.node);
  LONG index = -1;
  c.ArgNumber(0, &index);
  if (index < -1 || index > static_cast<LONG>(cells.size())) return E_INVALIDARG;
  // The new cell is a td even in a row made of th cells.
  std::shared_ptr<DomNode> cell = c.page->MakeNode("td");
  // A null reference node means the end, which covers both -1 and an index equal to the number of
  // cells.
  c.node->InsertBefore(cell, index >= 0 && static_cast<size_t>(index) < cells.size() ? cells[static_cast<size_t>(index)]
                                                                                    : nullptr);
  c.Changed(c.node);
  return c.Node(cell.get());
}
HRESULT DeleteCell(const MemberCall& c) {
  std::vector<DomNode*> cells = CellsOf(c.node);
  LONG index = -1;
  // The same rule as in DeleteRow: the index is required, and -1 means the last cell.
  if (!c.ArgNumber(0, &index)) return DISP_E_BADPARAMCOUNT;
  if (index == -1 && !cells.empty()) index = static_cast<LONG>(cells.size()) - 1;
  if (index < 0 || static_cast<size_t>(index) >= cells.size()) return E_INVALIDARG;
  c.node->Remove(cells[static_cast<size_t>(index)]);
  c.Changed(c.node);
  return S_OK;
}
// The row's place among all rows of the nearest table, over its sections: the second row of a
// tbody behind a thead with one row gives 2. Outside a table the answer is -1.
HRESULT RowIndex(const MemberCall& c) {
  DomNode* table = c.node->parent;
  while (table && table->tag != "table") table = table->parent;
  std::vector<DomNode*> rows;
  if (table) RowsOf(table, &rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == c.node) return c.Number(static_cast<LONG>(i));
  }
  return c.Number(-1);
}
// The same search limited to the row's own parent: the row that has rowIndex 2 behind a one-row
// thead gives 1 here.
HRESULT SectionRowIndex(const MemberCall& c) {
  std::vector<DomNode*> rows;
  if (c.node->parent) RowsOf(c.node->parent, &rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == c.node) return c.Number(static_cast<LONG>(i));
  }
  return c.Number(-1);
}
// This is the place among the row's cells, not the column: the cell after a first one with a
// colspan of 3 gives 1.
HRESULT CellIndex(const MemberCall& c) {
  std::vector<DomNode*> cells = c.node->parent ? CellsOf(c.node->parent) : std::vector<DomNode*>();
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == c.node) return c.Number(static_cast<LONG>(i));
  }
  return c.Number(-1);
}
HRESULT SpanOf(const MemberCall& c, const char* attribute) {
  if (c.put) return Reflect(c, attribute);
  const std::string* value = c.node->Attribute(attribute);
  const long span = value ? atol(value->c_str()) : 1;
  // A span is at least 1, so a missing attribute, "0", "-2" and a text that is no number all read
  // as 1.
  return c.Number(span > 0 ? span : 1);
}
HRESULT ColSpan(const MemberCall& c) { return SpanOf(c, "colspan"); }
HRESULT RowSpan(const MemberCall& c) { return SpanOf(c, "rowspan"); }

HRESULT Options(const MemberCall& c) {
  std::shared_ptr<DomNode> keep = c.node->shared_from_this();
  // The collection's kind is what marks it as a select's options; OptionsMember relies on it to
  // offer length, add and remove by name.
  return c.Collection([keep](std::vector<DomNode*>* out) { *out = DomOptions(keep.get()); },
                      CollectionKind::kOptions);
}
// The select's options collection asked for one of its members.
HRESULT OptionsMember(const MemberCall& c, const wchar_t* member, WORD flags) {
  // The select's length, add and remove are passed on to its options collection by name, so the
  // rules for them are written in one place only.
  VARIANT list;
  VariantInit(&list);
  MemberCall inner = c;
  inner.result = &list;
  Options(inner);
  DISPID id = DISPID_UNKNOWN;
  BSTR name = SysAllocString(member);
  HRESULT hr = V_DISPATCH(&list)->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  SysFreeString(name);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (SUCCEEDED(hr)) {
    // The caller's own arguments go on unchanged. On the typed path Params converts them to a
    // DISPPARAMS first, and an empty set stands in when the call has none.
    DISPPARAMS* params = c.Params();
    hr = V_DISPATCH(&list)->Invoke(id, IID_NULL, 0, flags, params ? params : &none, c.result, nullptr, nullptr);
  }
  VariantClear(&list);
  return hr;
}
HRESULT SelectLength(const MemberCall& c) {
  return OptionsMember(c, L"length", c.put ? DISPATCH_PROPERTYPUT : DISPATCH_PROPERTYGET);
}
HRESULT SelectAdd(const MemberCall& c) { return OptionsMember(c, L"add", DISPATCH_METHOD); }
HRESULT SelectRemove(const MemberCall& c) { return OptionsMember(c, L"remove", DISPATCH_METHOD); }
// Only the presence of the attribute counts, whatever its text, so turning it on writes an empty
// value and turning it off removes it.
HRESULT Multiple(const MemberCall& c) {
  if (c.put) {
    if (ArgumentTruth(c.Value())) {
      c.node->SetAttribute("multiple", "");
    } else {
      // Goes through the call's RemoveAttribute and not the node's, so that a value kept beside
      // the tree under this name is emptied as well.
      c.RemoveAttribute("multiple");
    }
    c.Changed(c.node);
    return S_OK;
  }
  return c.Bool(c.node->Attribute("multiple") != nullptr);
}

DomNode* SelectOf(DomNode* option) {
  // Climbs past anything between the two, so an option inside an optgroup still finds its select.
  for (DomNode* at = option->parent; at; at = at->parent) {
    if (at->tag == "select") return at;
  }
  return nullptr;
}
HRESULT OptionText(const MemberCall& c) {
  if (c.put) {
    DomSetText(c.node, c.ValueText());
    c.Changed(c.node);
    return S_OK;
  }
  return c.Text(c.node->TextContent());
}
// A script's text: its text children (a template's markup as written); the text a script gave it
// before it was inserted is the element's own, which the page runs when the element is inserted.
HRESULT ScriptElementText(const MemberCall& c) {
  // A put writes the text twice, to the tree and to the element object, so self must not be null.
  // TableRowNeedsElement lists this function for that reason.
  if (c.put) {
    const std::string text = c.ValueText();
    DomSetText(c.node, text);
    c.self->SetText(L"text", Utf16Of(text).c_str());
    c.Changed(c.node);
    return S_OK;
  }
  std::string text;
  // Only direct text children are joined; comments and elements below the script are not part of
  // its text.
  for (const auto& child : c.node->children) {
    if (child->kind == DomNode::kText) text += child->text;
  }
  // With no text in the tree, the text kept on the element object is answered, so a script reads
  // back what was given there.
  if (text.empty()) return PutText(c.result, c.self->Text(L"text"));
  return c.Text(text);
}
// Counts over all the select's options in the order DomOptions lists them. An option outside a
// select answers 0, not -1.
HRESULT OptionIndex(const MemberCall& c) {
  DomNode* select = SelectOf(c.node);
  std::vector<DomNode*> options = select ? DomOptions(select) : std::vector<DomNode*>();
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == c.node) return c.Number(static_cast<LONG>(i));
  }
  return c.Number(0);
}
HRESULT OptionSelected(const MemberCall& c) {
  DomNode* select = SelectOf(c.node);
  if (c.put) {
    const bool on = ArgumentTruth(c.Value());
    // One option of a single select is selected.
    if (on && select && !select->Attribute("multiple")) {
      // Done only when an option is turned on in a single select: the others are cleared first and
      // this one set after the loop, so the loop need not leave it out. Turning an option off does
      // not touch its neighbours.
      for (DomNode* option : DomOptions(select)) option->checkedness = 0;
    }
    DomSetChecked(c.node, on);
    // The select is what shows the choice, so it is the one laid out again; an option on its own
    // is reported itself.
    c.Changed(select ? select : c.node);
    return S_OK;
  }
  // Reading goes in steps: the option's own state, then whether the select is a single one, then
  // whether another option is chosen. Only when none is chosen does the first option count as
  // selected.
  if (DomChecked(*c.node)) return c.Bool(true);
  // A single select without a selected option shows its first.
  if (!select || select->Attribute("multiple")) return c.Bool(false);
  std::vector<DomNode*> options = DomOptions(select);
  for (DomNode* option : options) {
    if (DomChecked(*option)) return c.Bool(false);
  }
  return c.Bool(!options.empty() && options.front() == c.node);
}
HRESULT Label(const MemberCall& c) {
  const std::string* value = c.node->Attribute("label");
  // A label that is present but empty is answered as empty; only an option without the attribute
  // falls back to its text.
  if (c.put || value) return Reflect(c, "label");
  return c.Text(c.node->TextContent());
}
// These members speak of the attribute, the state a field starts from. The state it has now is
// kept in the node's checkedness, which is not written here.
HRESULT DefaultFlag(const MemberCall& c, const char* attribute) {
  if (c.put) {
    if (ArgumentTruth(c.Value())) {
      c.node->SetAttribute(attribute, "");
    } else {
      c.RemoveAttribute(attribute);
    }
    c.Changed(c.node);
    return S_OK;
  }
  return c.Bool(c.node->Attribute(attribute) != nullptr);
}
HRESULT DefaultSelected(const MemberCall& c) { return DefaultFlag(c, "selected"); }
HRESULT DefaultChecked(const MemberCall& c) { return DefaultFlag(c, "checked"); }
HRESULT DefaultValue(const MemberCall& c) {
  // A textarea's default is the text between its tags, where other fields have a value attribute,
  // so both reading and setting take another way.
  if (c.node->tag == "textarea") {
    if (c.put) {
      DomSetText(c.node, c.ValueText());
      c.Changed(c.node);
      return S_OK;
    }
    return c.Text(c.node->TextContent());
  }
  return Reflect(c, "value");
}

// A row's place is part of its DISPID, so moving or inserting rows renumbers those behind them and
// no such number may be written down elsewhere. The last value marks a method: a row without it is
// run when the member is merely read, which would be wrong for anything that acts.
const Member kMembers[] = {
    // Node
    {L"nodeType", kNode, NodeType},
    {L"nodeName", kNode, NodeName},
    {L"nodeValue", kNode, NodeValue},
    {L"ownerDocument", kNode, OwnerDocument},
    {L"childNodes", kNode, ChildNodes},
    {L"firstChild", kNode, FirstChild},
    {L"lastChild", kNode, LastChild},
    {L"nextSibling", kNode, NextSibling},
    {L"previousSibling", kNode, PreviousSibling},
    {L"cloneNode", kNode, CloneNode, true},
    {L"contains", kNode, Contains, true},
    {L"replaceChild", kNode, ReplaceChild, true},
    // CharacterData (text and comments)
    {L"data", kCharacterData, Data},
    {L"length", kCharacterData, Length},
    // Element
    {L"children", kElement, Children},
    {L"childElementCount", kElement, ChildElementCount},
    {L"firstElementChild", kElement, FirstElementChild},
    {L"lastElementChild", kElement, LastElementChild},
    {L"nextElementSibling", kElement, NextElementSibling},
    {L"previousElementSibling", kElement, PreviousElementSibling},
    {L"getElementsByTagName", kElement, GetElementsByTagName, true},
    {L"getElementsByClassName", kElement, GetElementsByClassName, true},
    {L"all", kElement, All},
    {L"querySelector", kElement, QuerySelector, true},
    {L"querySelectorAll", kElement, QuerySelectorAll, true},
    {L"hasAttribute", kElement, HasAttribute, true},
    {L"namespaceURI", kElement, NamespaceUri},
    {L"localName", kElement, LocalName},
    {L"prefix", kElement, Prefix},
    {L"getAttributeNS", kElement, GetAttributeNs, true},
    {L"setAttributeNS", kElement, SetAttributeNs, true},
    {L"removeAttributeNS", kElement, RemoveAttributeNs, true},
    {L"hasAttributeNS", kElement, HasAttributeNs, true},
    {L"compareDocumentPosition", kNode, CompareDocumentPosition, true},
    {L"matches", kElement, Matches, true},
    {L"msMatchesSelector", kElement, Matches, true},
    {L"attachEvent", kElement, AttachEvent, true},
    {L"detachEvent", kElement, DetachEvent, true},
    {L"addEventListener", kElement, AddEventListener, true},
    {L"removeEventListener", kElement, RemoveEventListener, true},
    {L"fireEvent", kElement, FireEvent, true},
    {L"dispatchEvent", kElement, DispatchEvent, true},
    {L"click", kElement, Click, true},
    {L"insertAdjacentHTML", kElement, InsertAdjacentHtml, true},
    {L"insertAdjacentText", kElement, InsertAdjacentText, true},
    {L"title", kElement, Title},
    {L"lang", kElement, Lang},
    {L"dir", kElement, Dir},
    {L"tabIndex", kElement, TabIndex},
    {L"currentStyle", kElement, CurrentStyle},
    {L"offsetParent", kElement, OffsetParent},
    {L"offsetLeft", kElement, OffsetLeft},
    {L"offsetTop", kElement, OffsetTop},
    {L"offsetWidth", kElement, OffsetWidth},
    {L"offsetHeight", kElement, OffsetHeight},
    {L"clientWidth", kElement, ClientWidth},
    {L"clientHeight", kElement, ClientHeight},
    {L"clientLeft", kElement, ClientLeft},
    {L"clientTop", kElement, ClientTop},
    {L"scrollWidth", kElement, ScrollWidth},
    {L"scrollHeight", kElement, ScrollHeight},
    // Links and fields
    {L"href", kLink, Href},
    {L"target", kLink | kForm, Target},
    {L"rel", kLink, Rel},
    {L"protocol", kLink, LinkProtocol},
    {L"host", kLink, LinkHost},
    {L"hostname", kLink, LinkHostname},
    {L"port", kLink, LinkPort},
    {L"pathname", kLink, LinkPathname},
    {L"search", kLink, LinkSearch},
    {L"hash", kLink, LinkHash},
    {L"name", kField | kForm | kLink, Name},
    {L"type", kField, Type},
    {L"form", kField, FormOf},
    {L"defaultValue", kField, DefaultValue},
    {L"defaultChecked", kField, DefaultChecked},
    // Forms
    {L"elements", kForm, FormElements},
    {L"length", kForm, FormLength},
    {L"action", kForm, Action},
    {L"method", kForm, Method},
    {L"reset", kForm, Reset, true},
    // Tables
    {L"rows", kTable | kSection, Rows},
    {L"tBodies", kTable, TBodies},
    {L"tHead", kTable, THead},
    {L"tFoot", kTable, TFoot},
    {L"insertRow", kTable | kSection, InsertRow, true},
    {L"deleteRow", kTable | kSection, DeleteRow, true},
    {L"cells", kRow, Cells},
    {L"insertCell", kRow, InsertCell, true},
    {L"deleteCell", kRow, DeleteCell, true},
    {L"rowIndex", kRow, RowIndex},
    {L"sectionRowIndex", kRow, SectionRowIndex},
    {L"cellIndex", kCell, CellIndex},
    {L"colSpan", kCell, ColSpan},
    {L"rowSpan", kCell, RowSpan},
    // Selects and options
    {L"options", kSelect, Options},
    {L"length", kSelect, SelectLength},
    {L"add", kSelect, SelectAdd, true},
    {L"remove", kSelect, SelectRemove, true},
    {L"multiple", kSelect, Multiple},
    {L"text", kOption, OptionText},
    {L"text", kScript, ScriptElementText},
    {L"index", kOption, OptionIndex},
    {L"selected", kOption, OptionSelected},
    {L"defaultSelected", kOption, DefaultSelected},
    {L"label", kOption, Label},
    // Images and scripts' sources
    {L"src", kElement, Src},
    {L"alt", kElement, Alt},
    {L"htmlFor", kElement, HtmlFor},
};

// A row's number is this base plus its place: nodeType is 0x7A500000 and nodeName 0x7A500001.
// Members kept outside the table must have numbers outside this range, or TableCall would take
// them for rows.
constexpr DISPID kIdTableBase = 0x7A500000;

// Doubles as the "no row" answer of BestRow, as it is one past the last valid place.
constexpr size_t kMemberCount = sizeof(kMembers) / sizeof(kMembers[0]);

// The table's rows in the order of their names (a name's rows in the table's order), made once: a name
// is looked up at every question of a node's dispatch, most often for a name no row has.
const std::vector<size_t>& RowsByName() {
  // A function's static is initialised once even if several threads arrive together, and the list
  // is only read afterwards.
  static const std::vector<size_t> rows = [] {
    std::vector<size_t> order(kMemberCount);
    for (size_t i = 0; i < kMemberCount; ++i) order[i] = i;
    // The sort must be a stable one: rows of the same name keep the table's order, and BestRow
    // counts on meeting the earlier one first.
    std::stable_sort(order.begin(), order.end(),
                     [](size_t a, size_t b) { return wcscmp(kMembers[a].name, kMembers[b].name) < 0; });
    return order;
  }();
  return rows;
}

// The row a node of those interfaces answers for the name, or kMemberCount: the most specific interface
// wins ("length" of a form over a text's), the first row of it.
size_t BestRow(const wchar_t* name, unsigned interfaces) {
  const std::vector<size_t>& rows = RowsByName();
  // Both the sort and this search compare with wcscmp, so names match only in their exact case and
  // the order searched is the order sorted.
  auto at = std::lower_bound(rows.begin(), rows.end(), name,
                             [](size_t row, const wchar_t* key) { return wcscmp(kMembers[row].name, key) < 0; });
  size_t best = kMemberCount;
  for (; at != rows.end() && wcscmp(kMembers[*at].name, name) == 0; ++at) {
    const Member& member = kMembers[*at];
    if (!(member.owner & interfaces)) continue;
    // A greater bit counts as more specific. "length" has rows for character data (2), forms (8)
    // and selects (256); a select's set of 1285 shares a bit only with the last, and a text's set
    // of 3 only with the first. The strict comparison keeps the earlier of two rows with equal
    // owners.
    if (best == kMemberCount || member.owner > kMembers[best].owner) best = *at;
  }
  return best;
}

// A method of an object read as a value: calling it calls the method.
class BoundMethod final : public ScriptObject {
 public:
  BoundMethod(IDispatchEx* target, DISPID id) : target_(target), id_(id) {
    // The function object holds its element, so a method kept in a script's variable still has
    // something to act on after the element has left the page.
    target_->AddRef();
    InterlockedIncrement(&g_liveObjects);
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return QueryScriptObject(iid, out); }
  const char* InterfaceName() const override { return "Function"; }
  STDMETHODIMP GetDispID(BSTR, DWORD, DISPID* id) override {
    if (id) *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override {
    if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    // Read as a value and not called, it gives the text that scripts expect of a built-in
    // function.
    if (!(flags & DISPATCH_METHOD)) {
      if (result) VariantInit(result);
      return PutText(result, L"function () { [native code] }");
    }
    DISPPARAMS positional = {nullptr, nullptr, 0, 0};
    // COM puts the named arguments, such as the script's `this`, at the front of the array. For
    // [this, b, a] with 3 arguments of which 1 is named, the pointer moves on to b and the count
    // becomes 2.
    if (params) positional = {params->rgvarg + params->cNamedArgs, nullptr, params->cArgs - params->cNamedArgs, 0};
    // An element's method called on another element (`matches.call(other, ...)`) acts on that one; any
    // other `this` is left out: the method is the target's.
    IDispatchEx* target = target_;
    Element* self = nullptr;
    for (UINT i = 0; params && i < params->cNamedArgs; ++i) {
      const VARIANT& named = params->rgvarg[i];
      // Only an object passed as `this` matters here; other named arguments and an empty `this`
      // are stepped over.
      if (params->rgdispidNamedArgs[i] != DISPID_THIS || V_VT(&named) != VT_DISPATCH || !V_DISPATCH(&named)) continue;
      Bag* bag = AsBag(V_DISPATCH(&named));
      self = dynamic_cast<Element*>(bag);
      // AsBag's reference is given back on the next line, so the element takes one of its own
      // first; it is released after the call.
      if (self) self->AddRef();
      if (bag) bag->Release();
    }
    // Both must be elements of the same page before the call is turned to the other one, as the
    // member's number is used on it unchanged.
    if (self && dynamic_cast<Element*>(target_) && self->OwnerPage() == static_cast<Element*>(target_)->OwnerPage()) {
      target = self;
    }
    // The flag is always that of a method call. Passing on a property read as well as or in place
    // of it could end in TableCall making another bound method.
    const HRESULT hr = target->InvokeEx(id_, locale, DISPATCH_METHOD, &positional, result, exception, caller);
    if (self) self->Release();
    return hr;
  }

 private:
  // Gives back what the constructor took, the hold on the target and the count of live objects.
  ~BoundMethod() override {
    target_->Release();
    InterlockedDecrement(&g_liveObjects);
  }
  IDispatchEx* target_;
  DISPID id_;
};

}  // namespace

POINT ElementScrollLimit(Page* page, DomNode* node) {
  Geometry g;
  // An inline box, a node without a box and one whose style does not let it scroll cannot be
  // scrolled at all, so their limit is 0, 0.
  if (!GeometryOf(page, node, &g) || g.metrics.inlineBox || !g.metrics.scrolls) return {0, 0};
  const RECT& b = g.metrics.borders;
  const LONG clientWidth = (g.box.right - g.box.left) - b.left - b.right;
  const LONG clientHeight = (g.box.bottom - g.box.top) - b.top - b.bottom;
  // The furthest scroll position is what the content takes less what is visible: an extent of 309
  // in a client width of 198 gives 111.
  return {std::max<LONG>(0, ContentExtent(page, node, g, true) - clientWidth),
          std::max<LONG>(0, ContentExtent(page, node, g, false) - clientHeight)};
}

// The new object comes with a reference that the caller has to release, as TableCall does after it
// has put the object in its result.
IDispatch* MakeBoundMethod(IDispatchEx* target, DISPID id) { return new BoundMethod(target, id); }

// Tells where other stands as seen from node, as a sum of the bits below; a null node stands for
// the document itself. CompareDocumentPosition turns the document's case round when the question
// comes from the node.
LONG DocumentPosition(Page* page, const DomNode* node, const DomNode* other) {
  constexpr LONG kDisconnected = 1, kPreceding = 2, kFollowing = 4, kContains = 8, kContainedBy = 16,
                 kImplementationSpecific = 32;
  const DomNode* root = page ? page->DomRoot() : nullptr;
  auto top = [](const DomNode* at) {
    while (at->parent) at = at->parent;
    return at;
  };
  if (!node) {
    // Contained and following together, 16 + 4 = 20, for whatever hangs below the page's root.
    if (other && root && top(other) == root) return kContainedBy | kFollowing;
    return kDisconnected | kImplementationSpecific | kFollowing;
  }
  if (node == other) return 0;
  // Two nodes share a tree exactly when their topmost ancestors are the same node, which must be
  // settled before a common ancestor is looked for.
  if (top(node) != top(other)) {
    // Apart: an order of their own that stays the same.
    return kDisconnected | kImplementationSpecific | (node < other ? kFollowing : kPreceding);
  }
  // Both ancestor cases are answered here, so the search below may rely on each node lying in a
  // different branch of the common ancestor.
  if (other->IsAncestorOf(node)) return kContains | kPreceding;
  if (node->IsAncestorOf(other)) return kContainedBy | kFollowing;
  // The children of their nearest common ancestor that lead to each.
  std::vector<const DomNode*> path;
  // The path holds the node and all its ancestors, so the first parent of the other node found in
  // it is the nearest common one.
  for (const DomNode* at = node; at; at = at->parent) path.push_back(at);
  const DomNode* otherChild = other;
  // Climbs until the parent lies on the path. What is left in otherChild is the branch that holds
  // the other node, directly below the common ancestor.
  while (otherChild->parent && std::find(path.begin(), path.end(), otherChild->parent) == path.end()) {
    otherChild = otherChild->parent;
  }
  const DomNode* common = otherChild->parent;
  const DomNode* nodeChild = node;
  while (nodeChild->parent != common) nodeChild = nodeChild->parent;
  for (const auto& child : common->children) {
    // Whichever branch comes first among the children settles it. With the node in the first child
    // and the other in the third, nodeChild is met first, so the other follows: 4.
    if (child.get() == nodeChild) return kFollowing;
    if (child.get() == otherChild) return kPreceding;
  }
  return kDisconnected | kImplementationSpecific;
}

DISPID Element::TableMember(const wchar_t* name) const {
  // Without a node there is no set of interfaces to ask with, so no name is known. DISPID_UNKNOWN
  // means that the table has no such member for this element.
  if (!node_ || !name) return DISPID_UNKNOWN;
  const size_t row = BestRow(name, InterfacesOf(*node_));
  // The same name can give different numbers for different elements, since the row depends on the
  // interfaces of the node.
  return row == kMemberCount ? DISPID_UNKNOWN : kIdTableBase + static_cast<DISPID>(row);
}

namespace {

// The standard engine's interfaces whose prototypes carry the tables' rows: the interfaces each adds
// to those of the interface it extends (Node > CharacterData, Node > Element > HTMLElement > its kinds).
struct InterfaceLevel {
  const char* name;
  // Only the bits this level brings in, not those it inherits; InterfaceMembers adds the rest of
  // the chain where a row has to be chosen.
  unsigned adds;
};
// A select brings in kField beside kSelect, because its prototype has to carry the rows shared by
// all fields. An interface not listed here gets no rows of the table.
constexpr InterfaceLevel kInterfaceLevels[] = {
    {"Node", kNode},
    {"CharacterData", kCharacterData},
    {"Element", kElement},
    {"HTMLFormElement", kForm},
    {"HTMLTableElement", kTable},
    {"HTMLTableSectionElement", kSection},
    {"HTMLTableRowElement", kRow},
    {"HTMLTableCellElement", kCell},
    {"HTMLSelectElement", kSelect | kField},
    {"HTMLOptionElement", kOption},
    {"HTMLInputElement", kField},
    {"HTMLTextAreaElement", kField},
    {"HTMLButtonElement", kField},
    {"HTMLAnchorElement", kLink},
    {"HTMLAreaElement", kLink},
    {"HTMLScriptElement", kScript},
};

bool Listed(const std::vector<InterfaceMember>& members, const wchar_t* name) {
  for (const InterfaceMember& member : members) {
    if (wcscmp(member.name, name) == 0) return true;
  }
  return false;
}

}  // namespace

// Lists what one prototype carries, first the table's rows and then the members from outside the
// table. Inherited rows are left to the prototype they belong to.
std::vector<InterfaceMember> InterfaceMembers(const std::string& interfaceName) {
  std::vector<InterfaceMember> members;
  const InterfaceLevel* level = nullptr;
  for (const InterfaceLevel& candidate : kInterfaceLevels) {
    if (interfaceName == candidate.name) level = &candidate;
  }
  // What an element of the tree has beyond the tables; a table's row of the name wins.
  const unsigned elementSet = kNode | kElement;
  auto addElementMembers = [&](const std::vector<InterfaceMember>& extra, unsigned interfaces) {
    for (const InterfaceMember& member : extra) {
      // A name already answered by the table or already listed is skipped, so each name appears
      // once and the table's row has precedence.
      if (BestRow(member.name, interfaces) == kMemberCount && !Listed(members, member.name)) members.push_back(member);
    }
  };
  if (level) {
    // The full chain is needed for BestRow, while the level's own bits decide which rows are
    // listed at all. The first two levels are not elements' kinds, so they do not get kElement.
    const unsigned interfaces = level->adds == kNode            ? kNode
                                : level->adds == kCharacterData ? kNode | kCharacterData
                                                                : elementSet | level->adds;
    for (size_t i = 0; i < kMemberCount; ++i) {
      if (!(kMembers[i].owner & level->adds) || Listed(members, kMembers[i].name)) continue;
      // The row that led here need not be the one that answers, as another of the same name may be
      // more specific. One is always found, because this row itself shares a bit with the chain.
      const size_t best = BestRow(kMembers[i].name, interfaces);
      members.push_back({kMembers[best].name, kIdTableBase + static_cast<DISPID>(best), kMembers[best].method});
    }
    // These are common to all elements, so only Element's own prototype lists them and the kinds
    // inherit them.
    if (level->adds == kElement) addElementMembers(ElementNodeMembers(), elementSet);
  }
  addElementMembers(ElementObjectMembers(interfaceName), elementSet);
  return members;
}

// The way in through COM: checks the number, sorts out whether the member is being read, put or
// called, and hands a MemberCall to the row's function.
HRESULT Element::TableCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  if (id < kIdTableBase || id >= kIdTableBase + static_cast<DISPID>(kMemberCount)) return DISP_E_MEMBERNOTFOUND;
  if (!page_ || !node_) return E_UNEXPECTED;
  // Emptied at the start, so a function that gives no answer, like a put, leaves the script an
  // undefined value and not what was in the VARIANT before.
  if (result) VariantInit(result);
  // An engine may ask for a call and a read in one, and then the call is made. Only a pure read
  // gets a function object, and a method cannot be assigned to.
  if (kMembers[id - kIdTableBase].method && !(flags & DISPATCH_METHOD)) {
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return DISP_E_MEMBERNOTFOUND;
    IDispatch* method = MakeBoundMethod(this, id);
    PutObject(result, method);
    // The result has its own hold on the object by now, so the reference from making it is given
    // back.
    method->Release();
    return S_OK;
  }
  // The function may run a script that takes the node out of the tree, so the node is held until
  // the call is over.
  std::shared_ptr<DomNode> keep = node_;
  const Member& member = kMembers[id - kIdTableBase];
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // Only positional arguments count here; a lone named one does not make a read into an indexed
  // call.
  if (!member.method && !put && (flags & DISPATCH_METHOD) && params && params->cArgs > params->cNamedArgs) {
    // A collection called with an index or name (`form.elements('a')`).
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // The member is first read as if there were no arguments, and these are then handed to the
    // value it gave.
    MemberCall get{page_, this, node_.get(), &none, &value, false};
    HRESULT hr = member.function(get);
    if (SUCCEEDED(hr)) hr = CallValue(&value, params, result);
    VariantClear(&value);
    return hr;
  }
  MemberCall call{page_, this, node_.get(), params, result, put};
  return member.function(call);
}

bool TableRowTyped(DISPID id, bool methodCall) {
  if (id < kIdTableBase || id >= kIdTableBase + static_cast<DISPID>(kMemberCount)) return false;
  // A method is called, a property read or put; what else COM allows (a method read as a value, a
  // collection called with an index) stays COM's.
  return kMembers[id - kIdTableBase].method == methodCall;
}

bool TableRowNeedsElement(DISPID id) {
  // A number outside the table answers true, the careful side: an element object made needlessly
  // does no harm, while a missing one would be used through a null self.
  if (id < kIdTableBase || id >= kIdTableBase + static_cast<DISPID>(kMemberCount)) return true;
  const auto function = kMembers[id - kIdTableBase].function;
  return function == AttachEvent || function == DetachEvent || function == AddEventListener ||
         function == RemoveEventListener || function == ScriptElementText;
}

bool TableRowRunsNoScript(DISPID id) {
  // Here the careful answer for an unknown number is false, so that the caller keeps its hold.
  if (id < kIdTableBase || id >= kIdTableBase + static_cast<DISPID>(kMemberCount)) return false;
  const auto function = kMembers[id - kIdTableBase].function;
  // The list names what may go without a hold, so a row added later is held unless it is added
  // here. Only a function that cannot reach a handler or a script belongs in it.
  return function == NodeType || function == NodeName || function == NodeValue || function == Data ||
         function == Length || function == FirstChild || function == LastChild || function == NextSibling ||
         function == PreviousSibling || function == ChildNodes || function == Children ||
         function == ChildElementCount || function == FirstElementChild || function == LastElementChild ||
         function == NextElementSibling || function == PreviousElementSibling || function == HasAttribute ||
         function == Contains;
}

HRESULT CallTableRow(DISPID id, const MemberCall& call) {
  if (id < kIdTableBase || id >= kIdTableBase + static_cast<DISPID>(kMemberCount)) return DISP_E_MEMBERNOTFOUND;
  // Whether the call fits the row, as a method or a property, is not tested here: the caller has
  // to ask TableRowTyped first.
  return kMembers[id - kIdTableBase].function(call);
}

// Calls the default member of an object with the arguments given, as in form.elements('a'). params
// must not be null.
HRESULT CallValue(VARIANT* value, DISPPARAMS* params, VARIANT* result) {
  // A member whose value is a number or a text cannot be called, so nodeType(1) ends here.
  if (V_VT(value) != VT_DISPATCH || !V_DISPATCH(value)) return DISP_E_TYPEMISMATCH;
  // Named arguments lie at the front of the array and are stepped over, so the object receives
  // only the positional ones.
  DISPPARAMS positional = {params->rgvarg + params->cNamedArgs, nullptr, params->cArgs - params->cNamedArgs, 0};
  return V_DISPATCH(value)->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &positional,
                                   result, nullptr, nullptr);
}

bool SelectOnTree(Page* page, DomNode* root, const std::string& selectors, std::shared_ptr<CssMatchList>* all,
                  DomNode** first) {
  DomNode* document = page->DomRoot();
  // False means that the tree cannot answer, not that nothing matched, and neither output has been
  // written then. The root must lie in the document for this way to be taken.
  if (!document || !page->Layout() || !(root == document || document->IsAncestorOf(root))) return false;
  std::shared_ptr<const CssTreeSelectors> list = CssReadTreeSelectors(selectors);
  if (!list) return false;
  // A caller that passes all gets the whole list of matches and first is not written; one that
  // passes null gets the first match alone.
  if (all) {
    *all = CssSelectHeld(*list, root, false);
    return true;
  }
  // (The first match is answered at once: nothing needs to hold it.)
  std::vector<DomNode*> found;
  // The flag ends the search at the first match, so a query for one element does not walk the rest
  // of the tree.
  CssSelect(*list, root, true, &found);
  *first = found.empty() ? nullptr : found.front();
  return true;
}

}  // namespace stand_in
