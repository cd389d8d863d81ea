// The standard engine's typed path (see stand_in_typed_members.h): a member of a node object of the
// tree, or one of the document's factories, called with the engine's values. The member's own function
// runs (the one JScript reaches through COM) with a MemberCall whose `typed` values are these: texts
// are read from the engine's strings as UTF-8 and answered as engine strings straight from the tree's
// UTF-8, numbers and truth values as themselves, node arguments as the elements behind their objects,
// and nodes answered as their one engine object, found by node in the context (State::nodes) and made
// there when script holds none. What a member still reads or answers as a VARIANT is converted as the
// bridge converts it (ToVariant, FromVariant), and a failure throws what the bridge throws for it, so
// both paths answer alike.
#include "host/stand_in/stand_in_typed_members.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_member_call.h"
#include "host/stand_in/stand_in_node_objects.h"
#include "host/stand_in/stand_in_script_bridge.h"
#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

class TypedValues {
 public:
  TypedValues(ScriptContext* owner, int count, JSValueConst* arguments, bool put)
      : owner_(owner), context_(owner->Js()), count_(count > 0 ? count : 0), arguments_(arguments), put_(put) {
    VariantInit(&result_);
    if (static_cast<size_t>(count_) > kInline) {
      more_.resize(static_cast<size_t>(count_));
      moreConverted_.resize(static_cast<size_t>(count_), false);
    }
  }
  ~TypedValues() {
    for (int i = 0; i < count_; ++i) {
      if (IsConverted(i)) VariantClear(Slot(i));
    }
    VariantClear(&result_);
    if (answered_) JS_FreeValue(context_, answer_);
  }
  TypedValues(const TypedValues&) = delete;
  TypedValues& operator=(const TypedValues&) = delete;

  ScriptContext* Owner() const { return owner_; }
  VARIANT* Result() { return &result_; }

  // The engine value of an argument (kPutValue: the value put; through COM the last value), or null.
  const JSValueConst* Raw(UINT index) const {
    const int at = Position(index);
    return at < 0 ? nullptr : &arguments_[at];
  }
  // The argument as the bridge converts it, or null when the call has none there.
  const VARIANT* Argument(UINT index) {
    const int at = Position(index);
    return at < 0 ? nullptr : Converted(at);
  }
  // The argument as the bridge converts it, taken by the caller (converted again if asked for again);
  // false when the call has none there.
  bool Take(UINT index, VARIANT* out) {
    VariantInit(out);
    const int at = Position(index);
    if (at < 0) return false;
    *out = *Converted(at);
    VariantInit(Slot(at));
    SetConverted(at, false);
    return true;
  }
  // The call's values as InvokeMember lays them out (a put's value named DISPID_PROPERTYPUT).
  DISPPARAMS* Params() {
    for (int i = 0; i < count_; ++i) Converted(i);
    params_ = {count_ ? Slot(count_ - 1) : nullptr, nullptr, static_cast<UINT>(count_), 0};
    if (put_ && count_) {
      params_.rgdispidNamedArgs = &putName_;
      params_.cNamedArgs = 1;
    }
    return &params_;
  }
  void Answer(JSValue value) {
    if (answered_) JS_FreeValue(context_, answer_);
    answer_ = value;
    answered_ = true;
  }
  // The answer: what the member answered through the helpers, else its VARIANT as the bridge reads it.
  JSValue Take() {
    if (!answered_) return owner_->FromVariant(result_);
    answered_ = false;
    return answer_;
  }

 private:
  static constexpr size_t kInline = 4;
  int Position(UINT index) const {
    if (index == kPutValue) return count_ ? (put_ ? 0 : count_ - 1) : -1;
    if (put_ || index >= static_cast<UINT>(count_)) return -1;
    return static_cast<int>(index);
  }
  // Arguments are kept last first, as a DISPPARAMS holds them.
  size_t SlotIndex(int at) const { return static_cast<size_t>(count_ - 1 - at); }
  VARIANT* Slot(int at) { return more_.empty() ? &inline_[SlotIndex(at)] : &more_[SlotIndex(at)]; }
  bool IsConverted(int at) const {
    return more_.empty() ? inlineConverted_[SlotIndex(at)] : static_cast<bool>(moreConverted_[SlotIndex(at)]);
  }
  void SetConverted(int at, bool converted) {
    if (more_.empty()) {
      inlineConverted_[SlotIndex(at)] = converted;
    } else {
      moreConverted_[SlotIndex(at)] = converted;
    }
  }
  VARIANT* Converted(int at) {
    VARIANT* slot = Slot(at);
    if (!IsConverted(at)) {
      owner_->ToVariant(arguments_[at], slot);
      SetConverted(at, true);
    }
    return slot;
  }

  ScriptContext* owner_;
  JSContext* context_;
  int count_;
  JSValueConst* arguments_;
  bool put_;
  VARIANT inline_[kInline];
  bool inlineConverted_[kInline] = {};
  std::vector<VARIANT> more_;
  std::vector<char> moreConverted_;
  DISPPARAMS params_ = {};
  DISPID putName_ = DISPID_PROPERTYPUT;
  VARIANT result_;
  JSValue answer_ = JS_UNDEFINED;
  bool answered_ = false;
};

const VARIANT* TypedArgument(TypedValues* values, UINT index) { return values->Argument(index); }

DISPPARAMS* TypedParams(TypedValues* values) { return values->Params(); }

std::string TypedArgumentText(TypedValues* values, UINT index) {
  const JSValueConst* raw = values->Raw(index);
  if (!raw) return std::string();
  const int tag = JS_VALUE_GET_NORM_TAG(*raw);
  if (tag == JS_TAG_STRING) {
    JSContext* context = values->Owner()->Js();
    const char* text = JS_ToCString(context, *raw);
    if (!text) {
      JS_FreeValue(context, JS_GetException(context));
      return std::string();
    }
    // As a BSTR reads through COM: up to its first NUL, a lone surrogate a replacement character.
    std::string answer(text);
    JS_FreeCString(context, text);
    MendLoneSurrogates(&answer);
    return answer;
  }
  // What COM reads no text from (nothing, null, objects) answers none.
  if (tag == JS_TAG_UNDEFINED || tag == JS_TAG_NULL || tag == JS_TAG_OBJECT) return std::string();
  if (tag == JS_TAG_INT) return std::to_string(JS_VALUE_GET_INT(*raw));
  // Truth values and other numbers are written as COM writes them.
  return Utf8Of(ArgumentText(values->Argument(index)));
}

std::wstring TypedArgumentWideText(TypedValues* values, UINT index) {
  const JSValueConst* raw = values->Raw(index);
  if (!raw) return std::wstring();
  if (JS_VALUE_GET_NORM_TAG(*raw) != JS_TAG_STRING) return ArgumentText(values->Argument(index));
  // A string as its BSTR reads: up to its first NUL.
  std::wstring text = JsText(values->Owner()->Js(), *raw);
  text.resize(wcslen(text.c_str()));
  return text;
}

bool TypedTakeArgument(TypedValues* values, UINT index, VARIANT* out) { return values->Take(index, out); }

DomNode* TypedArgumentNode(TypedValues* values, Page* page, UINT index, Element** element) {
  *element = nullptr;
  const JSValueConst* raw = values->Raw(index);
  if (!raw || !page || !JS_IsObject(*raw)) return nullptr;
  // A node object without its element is its node.
  if (DomNode* node = BridgedLazyNode(*raw)) return node;
  *element = TypedArgumentElement(values, page, index);
  return *element ? (*element)->Node().get() : nullptr;
}

Element* TypedArgumentElement(TypedValues* values, Page* page, UINT index) {
  const JSValueConst* raw = values->Raw(index);
  if (!raw || !page) return nullptr;
  if (!JS_IsObject(*raw)) return nullptr;
  if (Element* element = BridgedElement(*raw)) return element->OwnerPage() == page ? element : nullptr;
  return page->ElementOf(values->Argument(index));
}

void TypedAnswerText(TypedValues* values, const std::string& text) {
  values->Answer(JS_NewStringLen(values->Owner()->Js(), text.data(), text.size()));
}

void TypedAnswerNumber(TypedValues* values, LONG number) {
  values->Answer(JS_NewInt32(values->Owner()->Js(), static_cast<int32_t>(number)));
}

void TypedAnswerBool(TypedValues* values, bool value) { values->Answer(JS_NewBool(values->Owner()->Js(), value)); }

void TypedAnswerNull(TypedValues* values) { values->Answer(JS_NULL); }

void TypedAnswerNode(TypedValues* values, Page* page, DomNode* node) {
  values->Answer(NodeObjectOf(values->Owner(), page, node));
}

void TypedAnswerElement(TypedValues* values, Element* element) {
  values->Answer(ElementObjectOf(values->Owner(), element));
}

namespace {

// True when the member may run script while it acts (a handler it fires, a script element it inserts, a
// layout that asks behaviours, a scroll's events) or acts on the page beyond the tree: the call then holds
// the element and its node as a COM call holds its object, so that what the script does (document.open,
// innerHTML or textContent of an ancestor, the page closed) frees nothing the member still uses. The
// others (the tree's reads, attribute puts, moves of nodes that are no scripts) take no hold: the
// engine's object the member is called on holds its element, or its node, until the call returns.
bool MemberMayRunScript(Element* self, DISPID id, int count, JSValueConst* arguments) {
  if (TableRowRunsNoScript(id) || NodeMemberRunsNoScript(id)) return false;
  // A name set as an attribute of a node without an element: no handler can hear of it.
  if (id == kDispSetAttribute) return self != nullptr;
  // (A node object without its element is no script, and is asked for none.)
  const bool element = count > 0 && !BridgedLazyNode(arguments[0]);
  return !ElementOwnMemberRunsNoScript(id, element ? BridgedElement(arguments[0]) : nullptr);
}

// False when the value is a text that names no handler ("onclick", in any case): what may name one.
bool MayNameHandler(JSContext* context, JSValueConst value) {
  if (!JS_IsString(value)) return true;
  const ScriptUtf8 name(context, value);
  if (!name.Got()) return true;
  const char* text = name.Text();
  return name.Length() >= 2 && (text[0] == 'o' || text[0] == 'O') && (text[1] == 'n' || text[1] == 'N');
}

// A member of a node of the tree called on the typed path: on its element (self) or, for a node object
// without one, on the node alone (self null: only members that need no element get here).
bool CallTypedMemberOf(JSContext* context, Element* self, DomNode* node, DISPID id, WORD flags, int count,
                       JSValueConst* arguments, JSValue* answer) {
  ScriptContext* owner = ScriptContext::Of(context);
  Page* page = owner ? (self ? self->OwnerPage() : owner->OwnerPage()) : nullptr;
  if (!owner || !page || !node) return false;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  const bool methodCall = (flags & DISPATCH_METHOD) != 0;
  if (!put && !methodCall && !(flags & DISPATCH_PROPERTYGET)) return false;
  // Which of the element's member sets has the number, as Element::InvokeEx looks (their numbers apart).
  enum class Set { kTable, kNode, kOwn } set;
  if (TableRowTyped(id, methodCall)) {
    set = Set::kTable;
  } else if (NodeMemberTyped(id, methodCall)) {
    set = Set::kNode;
  } else if (ElementOwnMemberTyped(id, methodCall)) {
    set = Set::kOwn;
  } else {
    return false;
  }
  // Without an element: the members that keep values of the element's own (listeners, a script's text)
  // or read it (its tag name) need it made first. setAttribute keeps its value for the element the page
  // makes for the node later (Page::KeepOwnValueWaiting), except where the page has made one already, on
  // what is no element of the tree, and for a handler's name (a handler is the element's from the first).
  if (!self && ((set == Set::kTable && TableRowNeedsElement(id)) ||
                (set == Set::kOwn && ElementOwnMemberNeedsElement(id)))) {
    return false;
  }
  if (!self && id == kDispSetAttribute &&
      (node->kind != DomNode::kElement || !node->serial || page->WrapperOf(node) || count < 1 ||
       MayNameHandler(context, arguments[0]))) {
    return false;
  }
  // (Held, when the member may run script, until the end of the call.)
  std::shared_ptr<DomNode> keep;
  Element* held = nullptr;
  if (MemberMayRunScript(self, id, count, arguments)) {
    keep = node->shared_from_this();
    held = self;
    if (held) held->AddRef();
  }
  TypedValues values(owner, count, arguments, put);
  MemberCall call{page, self, node, nullptr, values.Result(), put, &values};
  HRESULT hr = S_OK;
  switch (set) {
    case Set::kTable:
      hr = CallTableRow(id, call);
      break;
    case Set::kNode:
      hr = CallNodeMember(id, call);
      // getAttribute of a name the tree lacks, and setAttribute after the tree's attribute: the element's
      // own values (none without an element: a name never set reads null).
      if (hr == DISP_E_MEMBERNOTFOUND && (id == kDispGetAttribute || id == kDispSetAttribute)) {
        // (Nothing done: the element's own values, or those waiting for it.)
        if (!self && id == kDispGetAttribute && (page->WrapperOf(node) || (node->marks & kDomOwnValuesWaiting))) {
          if (held) held->Release();
          return false;
        }
        hr = self || id == kDispSetAttribute ? CallElementOwnMember(id, call) : call.Null();
      }
      break;
    case Set::kOwn:
      hr = CallElementOwnMember(id, call);
      break;
  }
  *answer = FAILED(hr) ? ThrowMemberFailure(context, hr) : values.Take();
  if (held) held->Release();
  return true;
}

}  // namespace

bool CallTypedNodeMember(JSContext* context, Element* element, DISPID id, WORD flags, int count,
                         JSValueConst* arguments, JSValue* answer) {
  return CallTypedMemberOf(context, element, element->Node().get(), id, flags, count, arguments, answer);
}

bool CallTypedLazyNodeMember(JSContext* context, DomNode* node, DISPID id, WORD flags, int count,
                             JSValueConst* arguments, JSValue* answer) {
  // (The tree's members answer alike whether or not the page has made an element for the node since.)
  return CallTypedMemberOf(context, nullptr, node, id, flags, count, arguments, answer);
}

namespace {

// The document's members the typed path answers, by name; the function's magic is the index.
enum DocumentMember { kCreateElement, kGetElementById, kCreateTextNode, kCreateComment, kCreateFragment,
                      kQuerySelector, kQuerySelectorAll, kDocumentElement, kBody };
constexpr struct {
  const wchar_t* name;
  const char* functionName;
  int length;  // of a method; -1 for a property, whose getter answers it
} kTypedDocumentMembers[] = {
    {L"createElement", "createElement", 1},
    {L"getElementById", "getElementById", 1},
    {L"createTextNode", "createTextNode", 1},
    {L"createComment", "createComment", 1},
    {L"createDocumentFragment", "createDocumentFragment", 0},
    {L"querySelector", "querySelector", 1},
    {L"querySelectorAll", "querySelectorAll", 1},
    {L"documentElement", nullptr, -1},
    {L"body", nullptr, -1},
};

// A document member called: on the page of the context, whose document handed the function out.
JSValue TypedDocumentCall(JSContext* context, JSValueConst, int count, JSValueConst* arguments, int magic) {
  ScriptContext* owner = ScriptContext::Of(context);
  Page* page = owner ? owner->OwnerPage() : nullptr;
  if (!page) return ThrowMemberFailure(context, E_UNEXPECTED);
  TypedValues values(owner, count, arguments, false);
  MemberCall call{page, nullptr, page->DomRoot(), nullptr, values.Result(), false, &values};
  HRESULT hr = E_UNEXPECTED;
  switch (magic) {
    case kCreateElement:
      hr = CreateElementMember(call);
      break;
    case kGetElementById:
      hr = GetElementByIdMember(call);
      break;
    case kCreateTextNode:
    case kCreateComment:
      hr = CreateTextMember(call, magic == kCreateComment);
      break;
    case kCreateFragment:
      hr = CreateFragmentMember(call);
      break;
    case kQuerySelector:
    case kQuerySelectorAll:
      hr = QuerySelectMember(call, magic == kQuerySelectorAll);
      break;
    case kDocumentElement:
      hr = DocumentElementMember(call);
      break;
    case kBody:
      hr = BodyMember(call);
      break;
    default:
      break;
  }
  return FAILED(hr) ? ThrowMemberFailure(context, hr) : values.Take();
}

// data: the fallback's number of values and the values, then the fallback (an engine function of the
// getter's kind), then the typed function (a method's) or the member's index (a property's).
JSValue TypedDocumentGetter(JSContext* context, JSValueConst self, int, JSValueConst*, int, JSValue* data) {
  ScriptContext* owner = ScriptContext::Of(context);
  Page* page = owner ? owner->OwnerPage() : nullptr;
  int32_t dataCount = 0;
  JS_ToInt32(context, &dataCount, data[0]);
  if (page && page->document && BridgedDispatch(self) == static_cast<IDispatch*>(page->document)) {
    JSValueConst typed = data[dataCount + 2];
    if (JS_IsFunction(context, typed)) return JS_DupValue(context, typed);
    int32_t member = 0;
    JS_ToInt32(context, &member, typed);
    return TypedDocumentCall(context, self, 0, nullptr, member);
  }
  return JS_Call(context, data[dataCount + 1], self, 0, nullptr);
}

}  // namespace

JSValue MakeTypedDocumentGetter(ScriptContext* owner, const wchar_t* name, JSCFunctionData* fallback,
                                int dataCount, JSValue* data) {
  JSContext* context = owner->Js();
  for (size_t i = 0; i < sizeof(kTypedDocumentMembers) / sizeof(kTypedDocumentMembers[0]); ++i) {
    if (wcscmp(kTypedDocumentMembers[i].name, name) != 0) continue;
    std::vector<JSValue> values;
    values.push_back(JS_NewInt32(context, dataCount));
    for (int d = 0; d < dataCount; ++d) values.push_back(data[d]);
    values.push_back(JS_NewCFunctionData(context, fallback, 0, 0, dataCount, data));
    if (kTypedDocumentMembers[i].length < 0) {
      values.push_back(JS_NewInt32(context, static_cast<int32_t>(i)));
    } else {
      values.push_back(JS_NewCFunctionMagic(context, TypedDocumentCall, kTypedDocumentMembers[i].functionName,
                                            kTypedDocumentMembers[i].length, JS_CFUNC_generic_magic,
                                            static_cast<int>(i)));
    }
    JSValue getter = JS_NewCFunctionData(context, TypedDocumentGetter, 0, 0, static_cast<int>(values.size()),
                                         values.data());
    JS_FreeValue(context, values[values.size() - 2]);
    JS_FreeValue(context, values.back());
    return getter;
  }
  return JS_UNDEFINED;
}

}  // namespace stand_in
