// The focus of a page in the page engine of our own: which element has it
// (document.activeElement), element.focus() and blur(), the "focus" and
// "blur" element events that sinks and page handlers see, and Tab order.
//
// Page thread only, like the rest of the engine.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/com_object.h"
#include "host/stand_in/stand_in_internal.h"

namespace stand_in {

namespace {

constexpr DISPID kEvBlur = static_cast<DISPID>(0x80010000);
constexpr DISPID kEvFocus = static_cast<DISPID>(0x80010001);

// Tags that take the focus by Tab without a "tabindex" of their own.
bool FocusableByTag(const std::wstring& tag) {
  static const wchar_t* const kTags[] = {L"A", L"BUTTON", L"INPUT", L"SELECT", L"TEXTAREA"};
  for (const wchar_t* name : kTags) {
    if (tag == name) return true;
  }
  return false;
}

bool Disabled(Element* element) {
  // A field of the document is disabled by the attribute's presence.
  if (element->Node()) return element->Node()->Attribute("disabled") != nullptr;
  const std::wstring value = element->Text(L"disabled");
  return !value.empty() && _wcsicmp(value.c_str(), L"false") != 0 && value != L"0";
}

// The element's tab index: its "tabindex" when that is a number, 0 for
// tags focusable by themselves; false when Tab does not visit it at all.
bool TabIndexOf(Element* element, LONG* index) {
  const std::string* attribute = element->Node() ? element->Node()->Attribute("tabindex") : nullptr;
  const std::wstring text = attribute ? Utf16Of(*attribute) : element->Text(L"tabindex");
  if (!text.empty()) {
    wchar_t* end = nullptr;
    const long value = wcstol(text.c_str(), &end, 10);
    if (end != text.c_str() && *end == L'\0' && value >= LONG_MIN && value <= LONG_MAX) {
      *index = static_cast<LONG>(value);
      return true;
    }
  }
  if (!FocusableByTag(element->TagName())) return false;
  // A link of the document is one only with an address; a hidden field
  // never is.
  if (const DomNode* node = element->Node().get()) {
    if (node->tag == "a" && !node->Attribute("href")) return false;
    const std::string* type = node->Attribute("type");
    if (node->tag == "input" && type && _stricmp(type->c_str(), "hidden") == 0) return false;
  }
  *index = 0;
  return true;
}

// A node of the document that Tab visits: a link with an address, a form
// field, or an element with a "tabindex".
bool TabStopNode(const DomNode* node) {
  if (node->Attribute("tabindex")) return true;
  if (node->tag == "a") return node->Attribute("href") != nullptr;
  return node->tag == "input" || node->tag == "select" || node->tag == "textarea" || node->tag == "button";
}

bool Unselectable(Element* element) {
  return _wcsicmp(element->Text(L"unselectable").c_str(), L"on") == 0;
}

// The page view that a window belongs to: the window itself when it is a
// view, else its nearest view ancestor (a nested page's view is nearer
// than the page around it).
HWND PageViewOf(HWND window) {
  for (int depth = 0; window && depth < 64; ++depth) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof(name));
    if (lstrcmpiA(name, "Internet Explorer_Server") == 0) return window;
    if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) return nullptr;
    window = GetParent(window);
  }
  return nullptr;
}

// The focus event to the element's sinks, and its handler when a type is given.
void RaiseFocusEvent(Element* element, DISPID id, const wchar_t* type) {
  Bag* event = new Bag();
  event->SetText(L"type", type ? type : id == kEvFocus ? L"focus" : L"blur");
  VARIANT source;
  VariantInit(&source);
  V_VT(&source) = VT_DISPATCH;
  V_DISPATCH(&source) = static_cast<IDispatchEx*>(element);
  event->Set(L"srcElement", source);
  element->AddRef();
  element->RaiseEvent(id, type, event);
  element->Release();
  event->Release();
}

}  // namespace

void Page::RaiseFocusChange(Element* element, bool gained) {
  // An element of the tree: "focus" or "blur" on it alone (its handler, its listeners, the capturing
  // ones above it), then "focusin" or "focusout" on its way up.
  if (const std::shared_ptr<DomNode> node = element->Node()) {
    POINT none = {0, 0};
    RaiseDomEvent(node.get(), gained ? L"focus" : L"blur", false, none, 0, 0);
    RaiseDomEvent(node.get(), gained ? L"focusin" : L"focusout", true, none, 0, 0);
  }
}

void Page::FocusElement(Element* element) {
  if (element) {
    if (std::find(elements_.begin(), elements_.end(), element) == elements_.end()) return;
    if (Disabled(element)) return;
  }
  if (element == focused_) return;
  Element* old = focused_;
  focused_ = element;
  // The document takes the keyboard first; a focus handler may hand it on
  // to a window of its own.
  HWND view = browser ? browser->ViewWindow() : nullptr;
  HWND control = ControlOf(element);
  if (control) {
    // A form field of the document has a system control: it takes the keyboard.
    if (GetFocus() != control) SetFocus(control);
  } else if (element && view && IsWindow(view) && GetWindowThreadProcessId(view, nullptr) == GetCurrentThreadId() &&
             GetFocus() != view) {
    SetFocus(view);
  }
  // The focus taken away by script leaves the field's control for the view.
  if (!element && old && ControlOf(old) && view && IsWindow(view) &&
      GetWindowThreadProcessId(view, nullptr) == GetCurrentThreadId()) {
    SetFocus(view);
  }
  // A handler may move the focus again: each event goes only to an element
  // that still has (or had) it. Behaviours' sinks hear it first.
  if (old) {
    old->AddRef();
    if (old->Node()) {
      RaiseFocusEvent(old, kEvBlur, nullptr);
      RaiseFocusChange(old, false);
    } else {
      RaiseFocusEvent(old, kEvBlur, L"blur");
    }
    old->Release();
  }
  if (element && focused_ == element) {
    if (element->Node()) {
      RaiseFocusEvent(element, kEvFocus, nullptr);
      if (focused_ == element) RaiseFocusChange(element, true);
    } else {
      RaiseFocusEvent(element, kEvFocus, L"focus");
    }
  }
}

void Page::MoveFocus(bool backward) {
  // Where each node is in document order; the document's links and fields
  // are visited even before script has touched them.
  // (Elements that behaviours bind are visited as their behaviours'.)
  std::map<unsigned, size_t> position;
  if (dom_) {
    std::map<unsigned, bool> bound;
    for (const auto& entry : behaviorSerials_) bound[entry.second] = true;
    std::vector<DomNode*> nodes;
    DomElements(dom_.get(), &nodes);
    for (size_t i = 0; i < nodes.size(); ++i) {
      DomNode* node = nodes[i];
      position[node->serial] = i;
      if (TabStopNode(node) && !DomDrawnByBehavior(*node) && !bound.count(node->serial) &&
          node->tag.find(':') == std::string::npos) {
        WrapNode(node->shared_from_this());
      }
    }
  }
  HWND view = browser ? browser->ViewWindow() : nullptr;
  if (layout_ && view) {
    RECT client = {};
    GetClientRect(view, &client);
    layout_->Layout(client.right, client.bottom);
  }
  struct Stop {
    LONG index;
    size_t at;  // document order; elements of their own come last
    Element* element;
  };
  std::vector<Stop> order;
  for (Element* element : elements_) {
    LONG index = 0;
    if (!TabIndexOf(element, &index) || index < 0 || Disabled(element)) continue;
    size_t at = SIZE_MAX;
    if (element->Node()) {
      // An element out of the document or not shown is passed.
      auto found = position.find(element->Node()->serial);
      RECT box = {};
      if (found == position.end() || (layout_ && !layout_->BoxOf(element->Node()->serial, &box))) continue;
      at = found->second;
    } else {
      auto serial = behaviorSerials_.find(element);
      auto found = serial != behaviorSerials_.end() ? position.find(serial->second) : position.end();
      if (found != position.end()) at = found->second;
    }
    order.push_back({index > 0 ? index : LONG_MAX, at, element});
  }
  if (order.empty()) return;
  std::stable_sort(order.begin(), order.end(), [](const Stop& a, const Stop& b) {
    return a.index != b.index ? a.index < b.index : a.at < b.at;
  });
  const size_t count = order.size();
  size_t at = count;
  for (size_t i = 0; i < count; ++i) {
    if (order[i].element == focused_) at = i;
  }
  size_t next;
  if (at == count) {
    next = backward ? count - 1 : 0;
  } else {
    next = backward ? (at + count - 1) % count : (at + 1) % count;
  }
  FocusElement(order[next].element);
}

bool Page::OnTabKey(HWND view, const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || !view || !message.hwnd) return false;
  // Ctrl+Tab and Alt+Tab are not the page's.
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  if (PageViewOf(message.hwnd) != view) return false;
  if (message.hwnd != view) {
    // Asked without the message: with one, an edit takes itself to be in a
    // dialog and hands its Tab to its parent instead of typing it.
    const LRESULT wants = SendMessageA(message.hwnd, WM_GETDLGCODE, message.wParam, 0);
    if (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
  }
  MoveFocus(GetKeyState(VK_SHIFT) < 0);
  return true;
}

void Page::FocusOnPress(Element* element) {
  if (!element || Unselectable(element)) return;
  LONG index = 0;
  if (!TabIndexOf(element, &index)) return;
  FocusElement(element);
}

}  // namespace stand_in
