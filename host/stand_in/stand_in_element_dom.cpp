// Elements of the page's tree as scripts see them: their members read and
// change the tree that is laid out, and a change lays the page out again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>

#include "host/com_object.h"
#include "host/browser_ids.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_member_call.h"

namespace stand_in {
namespace {

enum : DISPID {
  kIdNodeBase = 0x7A400000,
  kIdId,
  kIdClassName,
  kIdInnerText,
  kIdInnerHtml,
  kIdTextContent,
  kIdValue,
  kIdStyle,
  kIdChecked,
  kIdDisabled,
  kIdSelectedIndex,
  kIdRemoveChild,
  kIdInsertBefore,
  kIdParentNode,
  kIdRemoveAttribute,
  kIdHasChildNodes,
  kIdOuterHtml,
  kIdScrollIntoView,
  kIdScrollTop,
  kIdScrollLeft,
  kIdGetBoundingClientRect,
  kIdGetClientRects,
  kIdNodeEnd,
};

struct NodeName {
  const wchar_t* name;
  DISPID id;
  bool method = false;
};

const NodeName kNodeNames[] = {
    {L"id", kIdId},
    {L"className", kIdClassName},
    {L"innerText", kIdInnerText},
    {L"innerHTML", kIdInnerHtml},
    {L"textContent", kIdTextContent},
    {L"value", kIdValue},
    {L"style", kIdStyle},
    {L"checked", kIdChecked},
    {L"disabled", kIdDisabled},
    {L"selectedIndex", kIdSelectedIndex},
    {L"removeChild", kIdRemoveChild, true},
    {L"insertBefore", kIdInsertBefore, true},
    {L"parentNode", kIdParentNode},
    {L"parentElement", kIdParentNode},
    {L"removeAttribute", kIdRemoveAttribute, true},
    {L"hasChildNodes", kIdHasChildNodes, true},
    {L"outerHTML", kIdOuterHtml},
    {L"scrollIntoView", kIdScrollIntoView, true},
    {L"scrollTop", kIdScrollTop},
    {L"scrollLeft", kIdScrollLeft},
    {L"getBoundingClientRect", kIdGetBoundingClientRect, true},
    {L"getClientRects", kIdGetClientRects, true},
};

// A rectangle as script reads one (left, top, right, bottom, width, height).
Bag* ViewRect(const RECT& rect) {
  Bag* bounds = new Bag();
  bounds->SetNumber(L"left", rect.left);
  bounds->SetNumber(L"top", rect.top);
  bounds->SetNumber(L"right", rect.right);
  bounds->SetNumber(L"bottom", rect.bottom);
  bounds->SetNumber(L"width", rect.right - rect.left);
  bounds->SetNumber(L"height", rect.bottom - rect.top);
  return bounds;
}

// How far a box of the node is moved in the view: by the page's scroll and by
// the boxes around it that script scrolled (the page is laid out already).
POINT ViewScroll(Page* page, const DomNode* node) {
  const POINT boxes = page->Layout()->ScrolledBy(node);
  return {page->scroll.x + boxes.x, page->scroll.y + boxes.y};
}

bool IsPut(WORD flags) { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

const VARIANT* PutValue(const DISPPARAMS* params) {
  return params && params->cArgs ? &params->rgvarg[0] : nullptr;
}



// The declarations of a style attribute, in order.
std::vector<std::pair<std::string, std::string>> StyleItems(const DomNode& node) {
  const std::string* style = node.Attribute("style");
  std::vector<std::pair<std::wstring, std::wstring>> items;
  if (style) ParseStyleText(Utf16Of(*style), &items);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& item : items) {
    std::string name = Utf8Of(item.first);
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    out.emplace_back(name, Utf8Of(item.second));
  }
  return out;
}

void SetStyleItems(DomNode* node, const std::vector<std::pair<std::string, std::string>>& items) {
  std::string text;
  for (const auto& item : items) {
    if (item.second.empty()) continue;
    if (!text.empty()) text += "; ";
    text += item.first + ": " + item.second;
  }
  node->SetAttribute("style", text);
}

// The rgb() and rgba() colours of a value with their arguments apart as the browsers give them back
// ("rgb(0,0,255)" reads "rgb(0, 0, 255)").
std::string ColourFunctionsSpaced(const std::string& value) {
  if (value.find("rgb") == std::string::npos) return value;
  std::string out;
  size_t at = 0;
  while (at < value.size()) {
    const size_t function = value.find("rgb", at);
    const size_t open = function == std::string::npos ? std::string::npos : value.find('(', function);
    const size_t close = open == std::string::npos ? std::string::npos : value.find(')', open);
    if (close == std::string::npos || (open - function != 3 && value.compare(function, 5, "rgba(") != 0)) {
      out += value.substr(at);
      break;
    }
    out += value.substr(at, open + 1 - at);
    size_t part = open + 1;
    for (bool first = true; part <= close; first = false) {
      size_t end = value.find(',', part);
      if (end == std::string::npos || end > close) end = close;
      size_t from = value.find_first_not_of(' ', part), to = end;
      while (to > from && value[to - 1] == ' ') --to;
      if (!first) out += ", ";
      out += value.substr(from, to > from ? to - from : 0);
      part = end + 1;
    }
    out += ')';
    at = close + 1;
  }
  return out;
}

// A declared value as the style object reads it back: an opacity as a
// number in CSS's form (".5" reads "0.5"); other values as written.
std::string StyleValueRead(const std::string& property, const std::string& value) {
  if (property != "opacity") return ColourFunctionsSpaced(value);
  char* end = nullptr;
  const double number = strtod(value.c_str(), &end);
  if (end == value.c_str() || *end != '\0') return value;
  return CssNumberText(number);
}

// The properties an element's style offers by their CSS names (CSS 2.1 and
// the CSS 3 ones the control knows, with its own); other names are no
// members of a style (reading one gives undefined), though script may set
// them.
bool KnownStyleProperty(const std::string& css) {
  static const std::set<std::string> known = [] {
    std::set<std::string> names = {
        "background", "background-attachment", "background-clip", "background-color", "background-image",
        "background-origin", "background-position", "background-position-x", "background-position-y",
        "background-repeat", "background-size", "border", "border-collapse", "border-color", "border-radius",
        "border-spacing", "border-style", "border-width", "bottom", "box-shadow", "box-sizing", "caption-side",
        "clear", "clip", "color", "content", "counter-increment", "counter-reset", "cursor", "direction",
        "display", "empty-cells", "filter", "float", "font", "font-family", "font-size", "font-size-adjust",
        "font-stretch", "font-style", "font-variant", "font-weight", "height", "ime-mode", "left",
        "letter-spacing", "line-break", "line-height", "list-style", "list-style-image", "list-style-position",
        "list-style-type", "margin", "max-height", "max-width", "min-height", "min-width", "ms-transform",
        "ms-transform-origin", "opacity", "orphans", "outline", "outline-color", "outline-style",
        "outline-width", "overflow", "overflow-x", "overflow-y", "padding", "page-break-after",
        "page-break-before", "page-break-inside", "pixel-bottom", "pixel-height", "pixel-left", "pixel-right",
        "pixel-top", "pixel-width", "pos-bottom", "pos-height", "pos-left", "pos-right", "pos-top", "pos-width",
        "position", "quotes", "right", "behavior", "table-layout", "text-align", "text-align-last",
        "text-decoration", "text-indent", "text-justify", "text-overflow", "text-transform", "top",
        "unicode-bidi", "vertical-align", "visibility", "white-space", "widows", "width", "word-break",
        "word-spacing", "word-wrap", "writing-mode", "z-index", "zoom"};
    for (const char* side : {"top", "right", "bottom", "left"}) {
      const std::string s = side;
      for (const char* part : {"", "-color", "-style", "-width"}) names.insert("border-" + s + part);
      names.insert("margin-" + s);
      names.insert("padding-" + s);
    }
    for (const char* corner : {"top-left", "top-right", "bottom-right", "bottom-left"}) {
      names.insert(std::string("border-") + corner + "-radius");
    }
    return names;
  }();
  return known.count(css) != 0;
}

// The methods of an element's style, numbered apart from its properties' names.
enum : DISPID { kSetProperty = 0x7000, kGetPropertyValue, kRemoveProperty, kGetPropertyPriority };
const NodeName kStyleMethods[] = {{L"setProperty", kSetProperty, true},
                                  {L"getPropertyValue", kGetPropertyValue, true},
                                  {L"removeProperty", kRemoveProperty, true},
                                  {L"getPropertyPriority", kGetPropertyPriority, true}};

// element.style: reads and writes the declarations of the element's style
// attribute by their script names.
class StyleObject final : public ScriptObject {
 public:
  StyleObject(Page* page, std::shared_ptr<DomNode> node) : page_(page), node_(std::move(node)) {
    InterlockedIncrement(&g_liveObjects);
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return QueryScriptObject(iid, out); }
  const char* InterfaceName() const override { return "CSSStyleDeclaration"; }
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    for (const NodeName& method : kStyleMethods) {
      if (wcscmp(name, method.name) == 0) {
        *id = method.id;
        return S_OK;
      }
    }
    if (!(flags & fdexNameEnsure) && wcscmp(name, L"cssText") != 0 && !KnownStyleProperty(CssName(name)) &&
        !names_.Find(name, false)) {
      *id = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    *id = names_.Find(name);
    return S_OK;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    if (id >= kSetProperty && id <= kGetPropertyPriority) return CallMethod(id, flags, params, result);
    if (!names_.Name(id)) return DISP_E_MEMBERNOTFOUND;
    const std::wstring& name = *names_.Name(id);
    auto items = StyleItems(*node_);
    if (name == L"cssText") {
      if (IsPut(flags)) {
        node_->SetAttribute("style", Utf8Of(ArgumentText(PutValue(params))));
        Changed();
        return S_OK;
      }
      const std::string* style = node_->Attribute("style");
      return PutText(result, style ? Utf16Of(*style) : std::wstring());
    }
    const std::string css = CssName(name);
    if (IsPut(flags)) {
      std::string value = Utf8Of(ArgumentText(PutValue(params)));
      bool found = false;
      for (auto& item : items) {
        if (item.first != css) continue;
        item.second = value;
        found = true;
      }
      if (!found) items.emplace_back(css, value);
      SetStyleItems(node_.get(), items);
      Changed();
      return S_OK;
    }
    for (const auto& item : items) {
      if (item.first == css) return PutText(result, Utf16Of(StyleValueRead(css, WithoutPriority(item.second))));
    }
    return PutText(result, std::wstring());
  }
  void Detach() { page_ = nullptr; }

 private:
  // setProperty(name, value, priority), getPropertyValue(name), removeProperty(name) (answering the
  // value it took away) and getPropertyPriority(name), by the properties' CSS names in any case.
  HRESULT CallMethod(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
    if (!(flags & DISPATCH_METHOD)) {
      // Read as a value: a function that calls it.
      IDispatch* method = MakeBoundMethod(this, id);
      PutObject(result, method);
      method->Release();
      return S_OK;
    }
    std::string css = Utf8Of(ArgumentText(Argument(params, 0)));
    for (char& c : css) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    auto items = StyleItems(*node_);
    auto found = std::find_if(items.begin(), items.end(), [&css](const auto& item) { return item.first == css; });
    const std::string old = found == items.end() ? std::string() : found->second;
    switch (id) {
      case kGetPropertyValue:
        return PutText(result, Utf16Of(StyleValueRead(css, WithoutPriority(old))));
      case kGetPropertyPriority:
        return PutText(result, WithoutPriority(old) != old ? L"important" : L"");
      case kRemoveProperty:
      case kSetProperty: {
        std::string value;
        if (id == kSetProperty) {
          value = Utf8Of(ArgumentText(Argument(params, 1)));
          const std::wstring priority = ArgumentText(Argument(params, 2));
          if (!value.empty() && _wcsicmp(priority.c_str(), L"important") == 0) value += " !important";
        }
        if (css.empty() || (found == items.end() && value.empty())) return PutText(result, L"");
        if (found == items.end()) {
          items.emplace_back(css, value);
        } else {
          found->second = value;  // an empty value takes the declaration away
        }
        SetStyleItems(node_.get(), items);
        Changed();
        return id == kRemoveProperty ? PutText(result, Utf16Of(WithoutPriority(old))) : S_OK;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }
  // A declared value without its "!important".
  static std::string WithoutPriority(const std::string& value) {
    const size_t bang = value.rfind('!');
    if (bang == std::string::npos || _stricmp(value.c_str() + bang + 1, "important") != 0) return value;
    size_t end = bang;
    while (end > 0 && value[end - 1] == ' ') --end;
    return value.substr(0, end);
  }
  ~StyleObject() override { InterlockedDecrement(&g_liveObjects); }
  void Changed() {
    if (page_ && node_->parent) page_->DomChanged(node_.get());
  }
  Page* page_;
  std::shared_ptr<DomNode> node_;
  NameList names_;
};

LONG SelectedIndex(DomNode* select) {
  std::vector<DomNode*> options = DomOptions(select);
  for (size_t i = 0; i < options.size(); ++i) {
    if (DomChecked(*options[i])) return static_cast<LONG>(i);
  }
  return options.empty() ? -1 : 0;
}

std::string OptionValue(DomNode* option) {
  const std::string* value = option->Attribute("value");
  return value ? *value : option->TextContent();
}

}  // namespace

std::string CssName(const std::wstring& scriptName) {
  if (scriptName == L"cssFloat" || scriptName == L"styleFloat") return "float";
  std::string out;
  for (wchar_t c : scriptName) {
    if (iswupper(c)) {
      out += '-';
      out += static_cast<char>(towlower(c));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

// The browsers' names and messages of the DOM errors the tree's members answer.
const DomError kDomErrors[] = {
    {kDomRemovedIsNoChild, "NotFoundError", "The node to be removed is not a child of this node."},
    {kDomReplacedIsNoChild, "NotFoundError", "The node to be replaced is not a child of this node."},
    {kDomReferenceIsNoChild, "NotFoundError",
     "The node before which the new node is to be inserted is not a child of this node."},
    {kDomChildHoldsParent, "HierarchyRequestError", "The new child element contains the parent."},
    {kDomParentHoldsNoChildren, "HierarchyRequestError", "This node type does not support this method."},
    {kDomNamespaceError, "NamespaceError", "The qualified name provided is not valid in this namespace."},
    {kDomAppendedIsNoNode, "TypeError", "Failed to execute 'appendChild' on 'Node': parameter 1 is not of type 'Node'."},
    {kDomRemovedIsNoNode, "TypeError", "Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'."},
    {kDomInsertedIsNoNode, "TypeError",
     "Failed to execute 'insertBefore' on 'Node': parameter 1 is not of type 'Node'."},
    {kDomReferenceIsNoNode, "TypeError",
     "Failed to execute 'insertBefore' on 'Node': parameter 2 is not of type 'Node'."},
    {kDomReplacingIsNoNode, "TypeError",
     "Failed to execute 'replaceChild' on 'Node': parameter 1 is not of type 'Node'."},
    {kDomReplacedIsNoNode, "TypeError",
     "Failed to execute 'replaceChild' on 'Node': parameter 2 is not of type 'Node'."},
};

// The text a call through COM carries for the error.
std::wstring DomErrorDescription(const DomError& error) {
  return Utf16Of(std::string(error.name) + ": " + error.message);
}

}  // namespace

const DomError* DomErrorOf(HRESULT failure) {
  for (const DomError& error : kDomErrors) {
    if (error.failure == failure) return &error;
  }
  return nullptr;
}

const DomError* DomErrorOfException(const EXCEPINFO& exception) {
  if (!FAILED(exception.scode)) return nullptr;
  if (const DomError* error = DomErrorOf(exception.scode)) return error;
  // A TypeError's reported failure is COM's own: its message tells which it is.
  if (!exception.bstrDescription) return nullptr;
  for (const DomError& error : kDomErrors) {
    if (error.Reported() == exception.scode && error.IsTypeError() &&
        DomErrorDescription(error) == exception.bstrDescription) {
      return &error;
    }
  }
  return nullptr;
}

HRESULT DomErrorException(HRESULT answer, EXCEPINFO* exception) {
  const DomError* error = SUCCEEDED(answer) ? nullptr : DomErrorOf(answer);
  if (!error || !exception) return error ? error->Reported() : answer;
  *exception = EXCEPINFO{};
  exception->scode = error->Reported();
  exception->bstrSource = SysAllocString(L"Node");
  exception->bstrDescription = SysAllocString(DomErrorDescription(*error).c_str());
  return DISP_E_EXCEPTION;
}

HRESULT DomNoNodeFailure(Page* page, const VARIANT* argument, HRESULT notANode, HRESULT forDocument) {
  if (!argument) return DISP_E_BADPARAMCOUNT;
  IUnknown* given = V_VT(argument) == VT_DISPATCH ? V_DISPATCH(argument) : nullptr;
  if (given && page && page->document) {
    IUnknown* identity = nullptr;
    IUnknown* document = nullptr;
    given->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    page->document->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&document));
    const bool isDocument = identity && identity == document;
    if (identity) identity->Release();
    if (document) document->Release();
    if (isDocument) return forDocument;
  }
  return notANode;
}

HRESULT DomInsertionCheck(const DomNode* parent, const DomNode* node, const DomNode* before, bool replacing) {
  if (parent->kind != DomNode::kElement) return kDomParentHoldsNoChildren;
  if (node->IsAncestorOf(parent)) return kDomChildHoldsParent;
  if (before && before->parent != parent) return replacing ? kDomReplacedIsNoChild : kDomReferenceIsNoChild;
  return S_OK;
}

std::vector<InterfaceMember> ElementNodeMembers() {
  // getAttribute and setAttribute too, which every element answers by name.
  std::vector<InterfaceMember> members = {{L"getAttribute", kDispGetAttribute, true},
                                          {L"setAttribute", kDispSetAttribute, true}};
  for (const NodeName& entry : kNodeNames) members.push_back({entry.name, entry.id, entry.method});
  return members;
}

DISPID Element::NodeMember(const wchar_t* name) const {
  for (const NodeName& entry : kNodeNames) {
    if (SameNameIgnoringCase(entry.name, name)) return entry.id;
  }
  return DISPID_UNKNOWN;
}

HRESULT Element::NodeCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  if ((id <= kIdNodeBase || id >= kIdNodeEnd) && id != kDispGetAttribute && id != kDispSetAttribute) {
    return DISP_E_MEMBERNOTFOUND;
  }
  return CallNodeMember(id, MemberCall{page_, this, node_.get(), params, result, IsPut(flags)});
}

bool NodeMemberTyped(DISPID id, bool methodCall) {
  switch (id) {
    case kDispGetAttribute:
    case kDispSetAttribute:
      return methodCall;
    default:
      break;
  }
  for (const NodeName& entry : kNodeNames) {
    if (entry.id == id) return entry.method == methodCall;
  }
  return false;
}

bool NodeMemberRunsNoScript(DISPID id) {
  switch (id) {
    case kDispGetAttribute:
    case kIdId:
    case kIdClassName:
    case kIdInnerText:
    case kIdTextContent:
    case kIdInnerHtml:
    case kIdParentNode:
    case kIdHasChildNodes:
    case kIdRemoveChild:
    case kIdInsertBefore:
      return true;
    default:
      return false;
  }
}

// A field's value: a text area's text, a list's chosen option's value, an option's, a text field's own
// (its attribute staying its defaultValue), other elements' attribute.
HRESULT FieldValue(const MemberCall& c) {
  DomNode* node = c.node;
  if (node->tag == "textarea") return CallNodeMember(kIdTextContent, c);
  if (node->tag == "select") {
    std::vector<DomNode*> options = DomOptions(node);
    if (c.put) {
      std::string wanted = c.ValueText();
      long chosen = -1;
      for (size_t i = 0; i < options.size() && chosen < 0; ++i) {
        if (OptionValue(options[i]) == wanted) chosen = static_cast<long>(i);
      }
      DomSelectOption(node, chosen);
      if (c.page) c.page->DomChanged(node);
      return S_OK;
    }
    LONG index = SelectedIndex(node);
    return c.Text(index < 0 ? std::string() : OptionValue(options[static_cast<size_t>(index)]));
  }
  // An option without a value attribute has its text as its value.
  if (node->tag == "option" && !c.put) return c.Text(OptionValue(node));
  if (c.put) {
    // A text field's value is its own once set; the attribute stays its defaultValue.
    if (node->tag == "input") {
      DomSetFieldValue(node, c.ValueText());
    } else {
      node->SetAttribute("value", c.ValueText());
    }
    if (c.page) c.page->DomChanged(node);
    return S_OK;
  }
  if (node->tag == "input") return c.Text(DomFieldValue(*node));
  const std::string* value = node->Attribute("value");
  return c.Text(value ? *value : std::string());
}

HRESULT CallNodeMember(DISPID id, const MemberCall& c) {
  DomNode* node = c.node;
  Page* page_ = c.page;
  VARIANT* result = c.result;
  const bool put = c.put;
  if (id == kDispGetAttribute) {
    // Attributes of the tree first, then values native code set.
    const std::string* value = node->Attribute(c.ArgText(0));
    if (!value) return DISP_E_MEMBERNOTFOUND;
    if (result) VariantInit(result);
    return c.Text(*value);
  }
  if (id == kDispSetAttribute) {
    const std::string name = c.ArgText(0);
    if (!name.empty() && c.Arg(1)) {
      node->SetAttribute(name, c.ArgText(1));
      if (page_) page_->DomChanged(node);
    }
    return DISP_E_MEMBERNOTFOUND;  // the element's own values and events follow
  }
  if (id <= kIdNodeBase || id >= kIdNodeEnd) return DISP_E_MEMBERNOTFOUND;
  if (result) VariantInit(result);
  auto attribute = [&](const char* name) -> HRESULT {
    if (put) {
      node->SetAttribute(name, c.ValueText());
      if (page_) page_->DomChanged(node);
      return S_OK;
    }
    const std::string* value = node->Attribute(name);
    return c.Text(value ? *value : std::string());
  };
  auto flag = [&](const char* name) -> HRESULT {
    if (put) {
      if (ArgumentTruth(c.Value())) {
        node->SetAttribute(name, "");
      } else {
        c.RemoveAttribute(name);
      }
      if (page_) page_->DomChanged(node);
      return S_OK;
    }
    return c.Bool(node->Attribute(name) != nullptr);
  };
  // The element's text as one text node.
  auto text = [&]() -> HRESULT {
    if (node->kind != DomNode::kElement) {
      // A text node's own text.
      if (!put) return c.Text(node->text);
      node->text = c.ValueText();
      if (page_ && node->parent) page_->DomChanged(node->parent);
      return S_OK;
    }
    if (put) {
      DomSetText(node, c.ValueText());
      if (page_) page_->DomChanged(node);
      return S_OK;
    }
    return c.Text(node->TextContent());
  };
  // The element's box in the page (an inline element's: all its line parts,
  // *first the first of them).
  auto box = [&](RECT* rect, RECT* first) -> bool {
    return page_ && page_->LayOutForScript() && page_->Layout()->BoxOf(node->serial, rect, first);
  };
  switch (id) {
    case kIdId:
      return attribute("id");
    case kIdClassName:
      return attribute("class");
    case kIdInnerText:
    case kIdTextContent:
      return text();
    case kIdInnerHtml:
      if (put) {
        if (!page_) return E_UNEXPECTED;
        node->RemoveChildren();
        for (auto& child : page_->ParseFragment(c.ValueText(), node->tag)) node->Append(child);
        page_->DomChanged(node);
        return S_OK;
      }
      return c.Text(DomInnerHtml(*node));
    case kIdOuterHtml: {
      std::string html;
      DomWriteHtml(*node, false, &html);
      return c.Text(html);
    }
    case kIdValue: {
      // A field's value set by script raises its property change, as typing does.
      const HRESULT done = FieldValue(c);
      if (put && SUCCEEDED(done) && c.self && node->kind == DomNode::kElement) c.self->RaisePropertyChange(L"value");
      return done;
    }
    case kIdChecked:
      if (node->tag != "input") return flag("checked");
      if (put) {
        DomSetChecked(node, ArgumentTruth(c.Value()));
        // A radio button checked unchecks the others of its form.
        DomNode* scope = node;
        while (scope->parent && scope->tag != "form") scope = scope->parent;
        if (page_) page_->DomChanged(scope);
        return S_OK;
      }
      return c.Bool(DomChecked(*node));
    case kIdDisabled:
      return flag("disabled");
    case kIdSelectedIndex: {
      if (!put) return c.Number(SelectedIndex(node));
      VARIANT number;
      VariantInit(&number);
      const VARIANT* value = c.Value();
      LONG index = -1;
      if (value && SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_I4))) index = V_I4(&number);
      DomSelectOption(node, index);
      if (page_) page_->DomChanged(node);
      return S_OK;
    }
    case kIdStyle: {
      auto* style = new StyleObject(page_, node->shared_from_this());
      PutObject(result, style);
      style->Release();
      return S_OK;
    }
    // The arguments are read as nodes: a node object of the standard engine that has no element yet
    // needs none made for this. A node that is no child, or one put into itself or its descendant, is
    // refused with the DOM's error before anything changes, and so is an argument that is no node
    // (DomNoNodeFailure).
    case kIdRemoveChild: {
      Element* child = nullptr;
      DomNode* childNode = c.ArgNode(0, &child);
      if (!childNode) return DomNoNodeFailure(page_, c.Arg(0), kDomRemovedIsNoNode, kDomRemovedIsNoChild);
      if (childNode->parent != node) return kDomRemovedIsNoChild;
      const std::shared_ptr<DomNode> keep = childNode->shared_from_this();  // (its parent let go of it)
      if (!node->Remove(childNode)) return E_INVALIDARG;
      if (page_) page_->DomChanged(node);
      return c.NodeOf(childNode, child);
    }
    case kIdInsertBefore: {
      Element* child = nullptr;
      Element* beforeElement = nullptr;
      DomNode* childNode = c.ArgNode(0, &child);
      DomNode* before = c.ArgNode(1, &beforeElement);
      if (!childNode) return DomNoNodeFailure(page_, c.Arg(0), kDomInsertedIsNoNode, kDomChildHoldsParent);
      // No reference (none given, null or undefined) puts the node at the end. (The argument is read as a
      // value only then: a node needs no element made for it.)
      if (!before) {
        const VARIANT* reference = c.Arg(1);
        if (reference && V_VT(reference) != VT_EMPTY && V_VT(reference) != VT_NULL) {
          return DomNoNodeFailure(page_, reference, kDomReferenceIsNoNode, kDomReferenceIsNoChild);
        }
      }
      const HRESULT refused = DomInsertionCheck(node, childNode, before, false);
      if (FAILED(refused)) return refused;
      DomNode* from = childNode->parent;
      if (!node->InsertBefore(childNode->shared_from_this(), before)) return E_INVALIDARG;
      if (page_ && from) page_->DomChanged(from);
      if (page_) page_->DomChanged(node);
      return c.NodeOf(childNode, child);
    }
    case kIdParentNode:
      if (!page_ || !node->parent) return c.Null();
      return c.ElementAnswer(page_->WrapNode(node->parent->shared_from_this()));
    case kIdHasChildNodes:
      return c.Bool(!node->children.empty());
    case kIdRemoveAttribute: {
      c.RemoveAttribute(c.ArgText(0));
      if (page_) page_->DomChanged(node);
      return S_OK;
    }
    case kIdScrollIntoView: {
      // scrollIntoView() and scrollIntoView(true) align the top.
      const VARIANT* alignTop = c.Arg(0);
      if (page_) page_->ScrollIntoView(node, !alignTop || V_VT(alignTop) == VT_EMPTY || ArgumentTruth(alignTop));
      return S_OK;
    }
    case kIdScrollTop:
    case kIdScrollLeft: {
      // The page scrolls as a whole: its body and html element answer
      // where it is scrolled to. Another element keeps where script
      // scrolled it to, within what its content overflows it by.
      const bool page = page_ && (node->tag == "body" || node->tag == "html");
      const bool top = id == kIdScrollTop;
      if (!put) {
        if (page) return c.Number(top ? page_->scroll.y : page_->scroll.x);
        return c.Number(top ? node->scrollTop : node->scrollLeft);
      }
      VARIANT number;
      VariantInit(&number);
      const VARIANT* value = c.Value();
      if (!value || FAILED(VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_I4))) return S_OK;
      if (page) {
        page_->ScrollTo(top ? page_->scroll.x : V_I4(&number), top ? V_I4(&number) : page_->scroll.y);
      } else if (page_) {
        page_->ScrollElement(node, top ? node->scrollLeft : V_I4(&number), top ? V_I4(&number) : node->scrollTop);
      }
      return S_OK;
    }
    case kIdGetBoundingClientRect: {
      // The box in the view's coordinates (the page and the boxes around
      // it scrolled); an element with no box answers zeros.
      RECT rect = {};
      if (box(&rect, nullptr)) {
        const POINT scrolled = ViewScroll(page_, node);
        OffsetRect(&rect, -scrolled.x, -scrolled.y);
      } else {
        rect = {};
      }
      Bag* bounds = ViewRect(rect);
      PutObject(result, bounds);
      bounds->Release();
      return S_OK;
    }
    case kIdGetClientRects: {
      // Each box of the element in the view's coordinates, as a list
      // (`length`, [i]); none for an element without a box.
      std::vector<RECT> parts;
      if (!page_ || !page_->LayOutForScript() || !page_->Layout()->PartsOf(node->serial, &parts)) parts.clear();
      Bag* list = new Bag();
      list->SetNumber(L"length", static_cast<LONG>(parts.size()));
      const POINT scrolled = parts.empty() ? POINT{0, 0} : ViewScroll(page_, node);
      for (size_t i = 0; i < parts.size(); ++i) {
        RECT rect = parts[i];
        OffsetRect(&rect, -scrolled.x, -scrolled.y);
        Bag* item = ViewRect(rect);
        VARIANT value;
        VariantInit(&value);
        V_VT(&value) = VT_DISPATCH;
        V_DISPATCH(&value) = item;
        list->Set(std::to_wstring(i).c_str(), value);
        item->Release();
      }
      PutObject(result, list);
      list->Release();
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace stand_in
