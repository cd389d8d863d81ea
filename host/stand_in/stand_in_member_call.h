// One call of a member of the tree's nodes or of the document's factories, as the members' functions
// see it: what it acts on, the call's values and where its answer goes. One function serves both
// engines. Through COM (JScript, and what the standard engine reaches by name) the values are a
// DISPPARAMS and the answer a VARIANT. On the standard engine's typed path (stand_in_typed_members.cpp)
// `typed` holds the engine's own values: the helpers read texts, numbers and elements straight from
// them and make the answer an engine value straight from the tree (a text from the node's UTF-8, a node
// as its one engine object). What a function still reads or answers as a VARIANT (Arg, Value, Params,
// result) is converted as the bridge converts it, so that both engines see the same values.
#pragma once

#include <string>

#include "host/stand_in/stand_in_internal.h"

namespace stand_in {

// The standard engine's values of a call and its answer (stand_in_typed_members.cpp); it lives for the
// call. An index of kPutValue names the value a property put is given.
class TypedValues;
constexpr UINT kPutValue = ~0u;
const VARIANT* TypedArgument(TypedValues* values, UINT index);
DISPPARAMS* TypedParams(TypedValues* values);
std::string TypedArgumentText(TypedValues* values, UINT index);
std::wstring TypedArgumentWideText(TypedValues* values, UINT index);
bool TypedTakeArgument(TypedValues* values, UINT index, VARIANT* out);
Element* TypedArgumentElement(TypedValues* values, Page* page, UINT index);
DomNode* TypedArgumentNode(TypedValues* values, Page* page, UINT index, Element** element);
void TypedAnswerText(TypedValues* values, const std::string& text);
void TypedAnswerNumber(TypedValues* values, LONG number);
void TypedAnswerBool(TypedValues* values, bool value);
void TypedAnswerNull(TypedValues* values);
void TypedAnswerNode(TypedValues* values, Page* page, DomNode* node);
void TypedAnswerElement(TypedValues* values, Element* element);

struct MemberCall {
  Page* page;
  Element* self;  // null for the document's members
  DomNode* node;  // the document's root for the document's members
  DISPPARAMS* params;
  VARIANT* result;
  bool put;
  TypedValues* typed = nullptr;

  const VARIANT* Arg(UINT index) const { return typed ? TypedArgument(typed, index) : Argument(params, index); }
  // The value of a put (through COM the last of the call's values).
  const VARIANT* Value() const {
    if (typed) return TypedArgument(typed, kPutValue);
    return params && params->cArgs ? &params->rgvarg[0] : nullptr;
  }
  DISPPARAMS* Params() const { return typed ? TypedParams(typed) : params; }
  std::string ArgText(UINT index) const {
    return typed ? TypedArgumentText(typed, index) : Utf8Of(ArgumentText(Arg(index)));
  }
  // An argument's text as COM reads it from the argument's VARIANT, in UTF-16 (a name the element's own
  // values are kept by).
  std::wstring ArgWideText(UINT index) const {
    return typed ? TypedArgumentWideText(typed, index) : ArgumentText(Arg(index));
  }
  // The argument as a VARIANT of the caller's own (false, *out empty, when the call has none there):
  // through COM a copy, on the typed path the conversion made for the call, taken from it.
  bool TakeArg(UINT index, VARIANT* out) const {
    if (typed) return TypedTakeArgument(typed, index, out);
    VariantInit(out);
    const VARIANT* value = Arg(index);
    return value && SUCCEEDED(VariantCopy(out, const_cast<VARIANT*>(value)));
  }
  std::string ValueText() const { return typed ? TypedArgumentText(typed, kPutValue) : Utf8Of(ArgumentText(Value())); }
  // The element of this page an argument is, or null.
  Element* ArgElement(UINT index) const {
    if (typed) return TypedArgumentElement(typed, page, index);
    return page ? page->ElementOf(Arg(index)) : nullptr;
  }
  // The node of the tree an argument is (a node object of this page, or its element object), or null;
  // *element gets its element object, null for a node object the standard engine made without one.
  DomNode* ArgNode(UINT index, Element** element) const {
    if (typed) return TypedArgumentNode(typed, page, index, element);
    *element = ArgElement(index);
    return *element ? (*element)->Node().get() : nullptr;
  }
  HRESULT Text(const std::string& text) const {
    if (typed) {
      TypedAnswerText(typed, text);
      return S_OK;
    }
    return PutText(result, Utf16Of(text));
  }
  HRESULT Number(LONG value) const {
    if (typed) {
      TypedAnswerNumber(typed, value);
      return S_OK;
    }
    return PutNumber(result, value);
  }
  HRESULT Bool(bool value) const {
    if (typed) {
      TypedAnswerBool(typed, value);
      return S_OK;
    }
    return PutBool(result, value);
  }
  HRESULT Null() const {
    if (typed) {
      TypedAnswerNull(typed);
    } else if (result) {
      V_VT(result) = VT_NULL;
    }
    return S_OK;
  }
  // A node of the tree (null: null).
  HRESULT Node(DomNode* other) const {
    if (typed) {
      TypedAnswerNode(typed, page, other);
      return S_OK;
    }
    return PutObject(result, other ? page->WrapAny(other->shared_from_this()) : nullptr);
  }
  // An element object of the page (null: null).
  HRESULT ElementAnswer(Element* element) const {
    if (typed) {
      TypedAnswerElement(typed, element);
      return S_OK;
    }
    return PutObject(result, element);
  }
  // A node an argument was (ArgNode): its element object where it has one, else the node.
  HRESULT NodeOf(DomNode* node, Element* element) const { return element ? ElementAnswer(element) : Node(node); }
  // Any other object (taken): through the VARIANT on either path.
  HRESULT Object(IDispatch* object) const {
    PutObject(result, object);
    if (object) object->Release();
    return S_OK;
  }
  // A collection of nodes listed by the producer each time it is asked.
  HRESULT Collection(NodeProducer producer, CollectionKind kind = CollectionKind::kNodes) const {
    return Object(MakeCollection(page, std::move(producer), kind, node->shared_from_this()));
  }
  // Takes the attribute off the node, and what setAttribute kept of it beside the tree (so that
  // getAttribute answers null, as for one never set).
  void RemoveAttribute(const std::string& name) const;
  void Changed(DomNode* at) const {
    if (!at) return;
    // Text lays out with its element.
    page->DomChanged(at->kind == DomNode::kElement ? at : at->parent);
  }
  bool ArgNumber(UINT index, LONG* number) const { return ArgumentNumber(Arg(index), number); }
  bool ArgTruth(UINT index) const { return ArgumentTruth(Arg(index)); }
};

// The members behind the standard engine's typed path, each also what the COM path calls.
// A row of the tables of the tree's interfaces (stand_in_members.cpp): true when the row's function
// answers through the call's helpers alone (so the typed path may call it) for a call of that kind.
bool TableRowTyped(DISPID id, bool methodCall);
// True for the rows that need the node's element object (listeners, a script's text kept as its own).
bool TableRowNeedsElement(DISPID id);
HRESULT CallTableRow(DISPID id, const MemberCall& call);
// True for the rows that run no script and act on nothing but the tree (its reads, attribute puts): the
// typed path takes no hold of the element and its node for them.
bool TableRowRunsNoScript(DISPID id);
// The members every element of the tree has beyond the tables (stand_in_element_dom.cpp: id,
// className, parentNode, removeChild...): DISP_E_MEMBERNOTFOUND for a number that is none of them (and
// for getAttribute of a name the tree lacks, setAttribute after it set the tree's: the element's own
// values follow). True from NodeMemberTyped for the ones the typed path calls.
HRESULT CallNodeMember(DISPID id, const MemberCall& call);
bool NodeMemberTyped(DISPID id, bool methodCall);
// The same as TableRowRunsNoScript for these members.
bool NodeMemberRunsNoScript(DISPID id);
// The element objects' own members (stand_in_page.cpp: tagName, appendChild, the own values of
// getAttribute and setAttribute): DISP_E_MEMBERNOTFOUND for the others. True from ElementOwnMemberTyped for the ones the typed
// path calls.
HRESULT CallElementOwnMember(DISPID id, const MemberCall& call);
bool ElementOwnMemberTyped(DISPID id, bool methodCall);
// True for those that need the element object itself (all but appendChild, which takes the nodes).
bool ElementOwnMemberNeedsElement(DISPID id);
// The same as TableRowRunsNoScript for these members; appendChild runs a script element it inserts
// (`inserted`: the element of the call's first argument, or null).
bool ElementOwnMemberRunsNoScript(DISPID id, const Element* inserted);
// The document's factories and look-ups (call.node the document's root, or null before a document is
// read): createElement (stand_in_page.cpp), createTextNode, createComment, createDocumentFragment,
// querySelector, querySelectorAll (stand_in_window_members.cpp), getElementById; and its root element
// (documentElement) and body.
HRESULT CreateElementMember(const MemberCall& call);
// createElementNS(namespace, qualified name); and the element of a tag as both make it.
HRESULT CreateElementNsMember(const MemberCall& call);
HRESULT CreateElementOfTag(const MemberCall& call, const std::string& tag);
HRESULT DocumentElementMember(const MemberCall& call);
HRESULT BodyMember(const MemberCall& call);
HRESULT GetElementByIdMember(const MemberCall& call);
HRESULT CreateTextMember(const MemberCall& call, bool comment);
HRESULT CreateFragmentMember(const MemberCall& call);
HRESULT QuerySelectMember(const MemberCall& call, bool all);

}  // namespace stand_in
