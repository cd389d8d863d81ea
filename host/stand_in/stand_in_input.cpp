// Input on the laid-out page: mouse and key events raised on the element
// under the pointer or with the focus and bubbling up to the body, links,
// the form controls (system EDIT, BUTTON and COMBOBOX windows over their
// layout boxes) and scrolling.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "host/browser_ids.h"
#include "host/com_object.h"
#include "host/stand_in/stand_in_internal.h"
#include "runtime/scoped_handle.h"

namespace stand_in {

namespace {

constexpr wchar_t kControlProcProperty[] = L"VYNSTANDIN::CONTROLPROC";
constexpr int kLineStep = 40;

std::string Attr(const DomNode* node, const char* name) {
  const std::string* value = node ? node->Attribute(name) : nullptr;
  return value ? *value : std::string();
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// What kind of system control an element is shown with.
enum class ControlKind { kNone, kEdit, kPassword, kTextArea, kCheck, kRadio, kPush, kSelect };

ControlKind KindOf(const DomNode* node) {
  if (node->tag == "textarea") return ControlKind::kTextArea;
  if (node->tag == "select") return ControlKind::kSelect;
  if (node->tag == "button") return ControlKind::kPush;
  if (node->tag != "input") return ControlKind::kNone;
  const std::string type = LowerAscii(Attr(node, "type"));
  if (type == "hidden" || type == "file" || type == "image") return ControlKind::kNone;
  if (type == "password") return ControlKind::kPassword;
  if (type == "checkbox") return ControlKind::kCheck;
  if (type == "radio") return ControlKind::kRadio;
  if (type == "button" || type == "submit" || type == "reset") return ControlKind::kPush;
  return ControlKind::kEdit;
}

bool IsSubmit(const DomNode* node) {
  const std::string type = LowerAscii(Attr(node, "type"));
  if (node->tag == "button") return type.empty() || type == "submit";
  return node->tag == "input" && type == "submit";
}

DomNode* FormOf(DomNode* node) {
  for (DomNode* at = node ? node->parent : nullptr; at; at = at->parent) {
    if (at->tag == "form") return at;
  }
  return nullptr;
}

// A click on a check box turns it over; on a radio button checks it and
// no other of its name in its form.
void ToggleChecked(DomNode* node) {
  DomSetChecked(node, KindOf(node) == ControlKind::kRadio || !DomChecked(*node));
}

// A click on a check box or radio button changes it before its handlers see
// the click; what it was is kept here to be put back when a handler cancels
// the click (for a radio button, the one of its group that was checked).
class CheckedBefore {
 public:
  explicit CheckedBefore(DomNode* node) : node_(node), was_(DomChecked(*node)) {
    for (DomNode* other : DomRadioGroup(node)) {
      if (other != node && DomChecked(*other)) previous_ = other->shared_from_this();
    }
  }
  bool Changed() const { return DomChecked(*node_) != was_; }
  void Restore() const {
    DomSetChecked(node_, was_);
    if (previous_ && !was_) DomSetChecked(previous_.get(), true);
  }

 private:
  DomNode* node_;
  bool was_;
  std::shared_ptr<DomNode> previous_;
};

// The state of a control as the tree gives it: what the window must show.
std::string StateOf(DomNode* node, ControlKind kind) {
  std::string state = node->Attribute("disabled") ? "D|" : "E|";
  switch (kind) {
    case ControlKind::kTextArea:
      return state + node->TextContent();
    case ControlKind::kCheck:
    case ControlKind::kRadio:
      return state + (DomChecked(*node) ? "1" : "0");
    case ControlKind::kPush:
      return state + (node->tag == "button" ? node->TextContent() : Attr(node, "value"));
    case ControlKind::kSelect:
      for (DomNode* option : DomOptions(node)) {
        state += (DomChecked(*option) ? "*" : "-") + option->TextContent() + "\n";
      }
      return state;
    default:
      return state + DomFieldValue(*node);
  }
}

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace

DomNode* Page::NodeOfSerial(unsigned serial) const {
  if (!dom_ || !serial) return nullptr;
  std::vector<DomNode*> elements;
  DomElements(dom_.get(), &elements);
  for (DomNode* element : elements) {
    if (element->serial == serial) return element;
  }
  return nullptr;
}

bool Page::CallFunction(IDispatch* function, Element* self, Bag* argument) {
  if (!function) return true;
  PageBusy busy(busyFrames);
  // A function of the standard engine's own is called with the engine's objects.
  bool ownReturnedFalse = false;
  if (engine_ && engine_->CallOwnFunction(function, self, argument ? static_cast<IDispatchEx*>(argument) : nullptr,
                                          &ownReturnedFalse)) {
    return !ownReturnedFalse;
  }
  // Arguments go in reverse order: the event, then `this` as the named one.
  VARIANT values[2];
  DISPID named = DISPID_THIS;
  DISPPARAMS params = {values, nullptr, 0, 0};
  if (argument) {
    V_VT(&values[params.cArgs]) = VT_DISPATCH;
    V_DISPATCH(&values[params.cArgs]) = static_cast<IDispatchEx*>(argument);
    ++params.cArgs;
  }
  if (self) {
    // The named argument comes first.
    if (params.cArgs) values[1] = values[0];
    V_VT(&values[0]) = VT_DISPATCH;
    V_DISPATCH(&values[0]) = static_cast<IDispatchEx*>(self);
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
    ++params.cArgs;
  }
  VARIANT ignored;
  VariantInit(&ignored);
  // Held while it runs: a listener the call takes away may hold its last reference (the event's way
  // does not hold the listeners it calls).
  function->AddRef();
  IDispatchEx* functionEx = nullptr;
  if (self && SUCCEEDED(function->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&functionEx))) &&
      functionEx) {
    functionEx->InvokeEx(DISPID_VALUE, 0, DISPATCH_METHOD, &params, &ignored, nullptr, nullptr);
    functionEx->Release();
  } else {
    DISPPARAMS plain = {argument ? values + (self ? 1 : 0) : nullptr, nullptr, argument ? 1u : 0u, 0};
    function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &plain, &ignored, nullptr, nullptr);
  }
  function->Release();
  const bool returnedFalse = V_VT(&ignored) == VT_BOOL && V_BOOL(&ignored) == VARIANT_FALSE;
  VariantClear(&ignored);
  return !returnedFalse;
}

IDispatch* Page::CompileHandler(const std::wstring& code, Element* element) {
  PageScriptEngine* engine = stopped || code.empty() ? nullptr : Engine();
  if (!engine) return nullptr;
  // A form field's handler also sees its form's members.
  Element* form = nullptr;
  if (element && element->Node()) {
    static const char* const kFormFields[] = {"input",  "button", "select", "textarea",
                                              "fieldset", "object", "label",  "output"};
    const std::string& tag = element->Node()->tag;
    bool field = false;
    for (const char* name : kFormFields) field = field || tag == name;
    for (DomNode* at = field ? element->Node()->parent : nullptr; at && !form; at = at->parent) {
      if (at->kind == DomNode::kElement && at->tag == "form") form = WrapNode(at->shared_from_this());
    }
  }
  IDispatch* const scope[3] = {element ? static_cast<IDispatch*>(static_cast<IDispatchEx*>(element)) : nullptr,
                               form ? static_cast<IDispatch*>(static_cast<IDispatchEx*>(form)) : nullptr,
                               element ? static_cast<IDispatch*>(document) : nullptr};
  return engine->CompileHandler(code, scope);
}

std::wstring Page::Resolve(const std::wstring& address) const {
  wchar_t combined[2084] = {};
  DWORD length = 0;
  if (SUCCEEDED(CoInternetCombineUrl(url.c_str(), address.c_str(), 0, combined, 2083, &length, 0))) return combined;
  return address;
}

std::wstring Page::SameDocumentAddress() const {
  const std::wstring own = Resolve(url.substr(0, url.find(L'#')));
  return own.substr(0, own.find(L'#'));
}

void Page::GoTo(const std::wstring& address, bool replace) {
  if (stopped) return;
  // "#name" alone is within the page whatever its address's scheme.
  const bool fragmentOnly = !address.empty() && address[0] == L'#';
  const std::wstring full = fragmentOnly ? SameDocumentAddress() + address : Resolve(address);
  const size_t hash = full.find(L'#');
  if (hash != std::wstring::npos && (fragmentOnly || full.compare(0, hash, SameDocumentAddress()) == 0)) {
    // Within the page: its address takes the new fragment, and the view
    // scrolls to the anchor without loading the page again.
    const std::wstring fragment = full.substr(hash + 1);
    url = url.substr(0, url.find(L'#')) + L"#" + fragment;
    if (!ScrollToAnchor(fragment) && fragment.empty()) ScrollTo(scroll.x, 0);
    return;
  }
  if (replace) {
    browser->ReplaceLater(full);
  } else {
    browser->NavigateLater(full);
  }
}

void Page::FollowLink(DomNode* anchor) {
  const std::string href = Attr(anchor, "href");
  if (href.empty() || stopped) return;
  if (LowerAscii(href.substr(0, 11)) == "javascript:") {
    std::wstring code = Utf16Of(href.substr(11));
    Execute(code.c_str(), 0);
    return;
  }
  if (LowerAscii(Attr(anchor, "target")) == "_blank") {
    browser->OpenWindow(Resolve(Utf16Of(href)));
  } else {
    GoTo(Utf16Of(href), false);
  }
}

bool Page::OnDocumentMouse(UINT message, POINT point) {
  // The node under the pointer as the page is now: the mouse's messages come before the paint that
  // lays out what a script changed (a press just after a timer rebuilt a list found the old rows).
  if (!LayOutForScript()) return false;
  HWND view = browser->ViewWindow();
  const POINT document = {point.x + scroll.x, point.y + scroll.y};
  std::string cursor;
  unsigned serial = message == WM_MOUSELEAVE ? 0 : layout_->SerialAt(document.x, document.y, &cursor);
  DomNode* node = NodeOfSerial(serial);
  // The boxes of elements that behaviours draw are the behaviours' (their
  // bindings take the mouse, or refuse it when disabled): not the page's.
  for (DomNode* at = node; at; at = at->parent) {
    if (!DomDrawnByBehavior(*at)) continue;
    node = nullptr;
    serial = 0;
    break;
  }
  DomNode* anchor = nullptr;
  for (DomNode* at = node; at; at = at->parent) {
    if (at->tag == "a" && at->Attribute("href")) {
      anchor = at;
      break;
    }
  }
  hand_ = anchor != nullptr || cursor == "pointer";
  if (serial != overSerial_) {
    DomNode* old = NodeOfSerial(overSerial_);
    overSerial_ = serial;
    if (old) RaiseDomEvent(old, L"mouseout", true, point, 0, 0);
    if (node) RaiseDomEvent(node, L"mouseover", true, point, 0, 0);
  }
  if (!node) return message != WM_MOUSELEAVE;
  switch (message) {
    case WM_MOUSEMOVE:
      RaiseDomEvent(node, L"mousemove", true, point, 0, 0);
      break;
    case WM_LBUTTONDOWN:
      pressedSerial_ = serial;
      pressedLast_ = node->shared_from_this();
      if (view && GetFocus() != view) SetFocus(view);
      RaiseDomEvent(node, L"mousedown", true, point, 1, 0);
      break;
    case WM_LBUTTONUP: {
      RaiseDomEvent(node, L"mouseup", true, point, 1, 0);
      const bool same = pressedSerial_ == serial;
      pressedSerial_ = 0;
      if (same && RaiseDomEvent(node, L"click", true, point, 1, 0) && anchor && !stopped) FollowLink(anchor);
      break;
    }
    case WM_LBUTTONDBLCLK:
      RaiseDomEvent(node, L"dblclick", true, point, 1, 0);
      break;
    default:
      break;
  }
  return true;
}

void Page::OnContextMenu(LPARAM screenPoint) {
  HWND view = browser->ViewWindow();
  if (!view || stopped) return;
  POINT screen = {static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
  if (screen.x == -1 && screen.y == -1) {
    screen = {0, 0};
    ClientToScreen(view, &screen);
  }
  POINT point = screen;
  ScreenToClient(view, &point);
  DomNode* node = nullptr;
  if (LayOutForScript()) node = NodeOfSerial(layout_->SerialAt(point.x + scroll.x, point.y + scroll.y, nullptr));
  // A text stands for its element; the document itself for the body.
  while (node && (node->kind != DomNode::kElement || node->tag.empty())) node = node->parent;
  if (!node && dom_) node = DomFindTag(dom_.get(), "body");
  Element* element = node ? WrapNode(node->shared_from_this()) : nullptr;
  if (!element) return;
  element->AddRef();
  browser->ShowContextMenu(screen, static_cast<IDispatchEx*>(element));
  element->Release();
}

bool Page::OnDocumentKey(HWND from, UINT message, WPARAM key) {
  if (!dom_) return false;
  DomNode* target = nullptr;
  for (const auto& control : controls_) {
    if (control.second.window == from) target = control.second.node.get();
  }
  if (!target && focused_ && focused_->Node()) target = focused_->Node().get();
  if (!target) target = DomFindTag(dom_.get(), "body");
  if (!target) return false;
  const wchar_t* type = message == WM_KEYDOWN ? L"keydown" : message == WM_KEYUP ? L"keyup" : L"keypress";
  POINT none = {0, 0};
  std::shared_ptr<DomNode> keep = target->shared_from_this();
  bool go = RaiseDomEvent(target, type, true, none, 0, static_cast<LONG>(key));
  // Enter on a link that has the focus follows it, as a click does.
  if (go && message == WM_KEYDOWN && key == VK_RETURN && !from && target->tag == "a" && target->Attribute("href") &&
      !stopped) {
    if (RaiseDomEvent(target, L"click", true, none, 0, 0) && !stopped) FollowLink(target);
    return false;
  }
  // Enter in a one-line field submits its form.
  if (go && message == WM_KEYDOWN && key == VK_RETURN && target->tag == "input") {
    const ControlKind kind = KindOf(target);
    if (kind == ControlKind::kEdit || kind == ControlKind::kPassword) {
      if (DomNode* form = FormOf(target)) SubmitDomForm(form);
      return true;
    }
  }
  if (message == WM_KEYDOWN && !from && go) ScrollByKey(key);
  return !go;
}

void Page::PressFormButton(DomNode* button) {
  DomNode* form = FormOf(button);
  if (!form) return;
  if (IsSubmit(button)) {
    SubmitDomForm(form);
  } else if (LowerAscii(Attr(button, "type")) == "reset") {
    DomResetFields(form);
    DomChanged();
  }
}

bool Page::ClickNode(DomNode* node) {
  if (!node || stopped) return false;
  PageBusy busy;
  std::shared_ptr<DomNode> keep = node->shared_from_this();
  const ControlKind kind = KindOf(node);
  const bool checks = kind == ControlKind::kCheck || kind == ControlKind::kRadio;
  // A check box changes before its handlers see the click, as a user's
  // click changes it.
  const bool toggles = checks && !node->Attribute("disabled");
  const CheckedBefore before(node);
  if (toggles) {
    ToggleChecked(node);
    DomChanged();
  }
  POINT none = {0, 0};
  const bool go = RaiseDomEvent(node, L"click", true, none, 0, 0);
  if (!go && toggles && !stopped) {
    // A cancelled click leaves the check box or the radio group as it was.
    before.Restore();
    DomChanged();
  }
  if (!go || stopped) return false;
  if (checks) {
    if (before.Changed()) RaiseDomEvent(node, L"change", true, none, 0, 0);
  } else if (kind == ControlKind::kPush) {
    PressFormButton(node);
  } else {
    for (DomNode* at = node; at; at = at->parent) {
      if (at->tag == "a" && at->Attribute("href")) {
        FollowLink(at);
        break;
      }
    }
  }
  return true;
}

void Page::SubmitDomForm(DomNode* form) {
  std::shared_ptr<DomNode> keep = form->shared_from_this();
  POINT none = {0, 0};
  if (!RaiseDomEvent(form, L"submit", false, none, 0, 0) || stopped) return;
  SubmitForm(WrapNode(keep));
}

std::vector<FormField> Page::DomFormFields(DomNode* form) const {
  std::vector<FormField> fields;
  std::vector<DomNode*> elements;
  DomElements(form, &elements);
  for (DomNode* element : elements) {
    const std::string name = Attr(element, "name");
    if (name.empty() || element->Attribute("disabled")) continue;
    if (element->tag == "input") {
      const std::string type = LowerAscii(Attr(element, "type"));
      if (type == "submit" || type == "button" || type == "reset" || type == "file" || type == "image") continue;
      if ((type == "checkbox" || type == "radio") && !DomChecked(*element)) continue;
      std::string value = DomFieldValue(*element);
      if ((type == "checkbox" || type == "radio") && !element->Attribute("value")) value = "on";
      fields.push_back({Utf16Of(name), Utf16Of(value)});
    } else if (element->tag == "textarea") {
      fields.push_back({Utf16Of(name), Utf16Of(element->TextContent())});
    } else if (element->tag == "select") {
      std::vector<DomNode*> options = DomOptions(element);
      DomNode* chosen = options.empty() ? nullptr : options.front();
      for (DomNode* option : options) {
        if (DomChecked(*option)) {
          chosen = option;
          break;
        }
      }
      if (!chosen) continue;
      const std::string* value = chosen->Attribute("value");
      fields.push_back({Utf16Of(name), Utf16Of(value ? *value : chosen->TextContent())});
    }
  }
  return fields;
}

HWND Page::ControlOf(Element* element) const {
  if (!element || !element->Node()) return nullptr;
  auto found = controls_.find(element->Node()->serial);
  return found != controls_.end() ? found->second.window : nullptr;
}

namespace {

// A drop-down list sets its closed height from its selection field's: that
// field grows or shrinks until the list takes the height of its box, as the
// browsers draw a list the page sizes.
void FitClosedHeight(HWND list, int wanted) {
  RECT shown = {};
  if (!GetWindowRect(list, &shown)) return;
  const int change = wanted - (shown.bottom - shown.top);
  if (change == 0) return;
  const LRESULT item = SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (item == CB_ERR || item + change < 1) return;
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), static_cast<LPARAM>(item + change));
}

}  // namespace

void Page::SyncControls() {
  HWND view = browser->ViewWindow();
  if (!layout_ || !dom_ || !view) return;
  controlsBehind_ = false;
  if (!controlFont_) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
      controlFont_ = CreateFontIndirectW(&metrics.lfMessageFont);
    }
  }
  std::vector<DomNode*> elements;
  DomElements(dom_.get(), &elements);
  std::map<unsigned, bool> seen;
  syncing_ = true;
  for (DomNode* node : elements) {
    const ControlKind kind = KindOf(node);
    if (kind == ControlKind::kNone) continue;
    RECT box = {};
    if (!layout_->BoxOf(node->serial, &box) || box.right <= box.left || box.bottom <= box.top) continue;
    seen[node->serial] = true;
    // Where the page and the boxes around it that script or the wheel
    // scrolled show it, and what those boxes let show of it.
    const POINT moved = layout_->ScrolledBy(node);
    OffsetRect(&box, -scroll.x - moved.x, -scroll.y - moved.y);
    RECT clip = {};
    const bool clipped = layout_->ClipOf(node, &clip);
    Control& control = controls_[node->serial];
    // The font and colours the element's style asks for.
    PageLayout::FieldStyle style;
    if (!layout_->FieldStyleOf(node->serial, &style) || !style.font) style.font = controlFont_;
    // A button the page gives a background or a border is drawn as the page
    // styles it. A field with a border of the page's has the page's drawing
    // of its box around it: its control fills the content box, without a
    // frame or margins of its own, as the browsers put a field's text there.
    const DWORD buttonType = style.hasBackground || style.ownBorder ? BS_OWNERDRAW : BS_PUSHBUTTON;
    const bool field = kind == ControlKind::kEdit || kind == ControlKind::kPassword || kind == ControlKind::kTextArea;
    const DWORD frame = field && !style.ownBorder ? WS_EX_CLIENTEDGE : 0;
    PageLayout::ScriptMetrics metrics;
    if (field && style.ownBorder && layout_->ScriptMetricsOf(node->serial, &metrics)) {
      box.left += metrics.borders.left + metrics.padding.left;
      box.top += metrics.borders.top + metrics.padding.top;
      box.right -= metrics.borders.right + metrics.padding.right;
      box.bottom -= metrics.borders.bottom + metrics.padding.bottom;
      if (box.right <= box.left || box.bottom <= box.top) box.right = box.left, box.bottom = box.top;
    }
    if (!control.window) {
      const wchar_t* className = L"EDIT";
      DWORD windowStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
      DWORD extended = 0;
      switch (kind) {
        case ControlKind::kEdit:
        case ControlKind::kPassword:
          windowStyle |= ES_AUTOHSCROLL | (kind == ControlKind::kPassword ? ES_PASSWORD : 0);
          extended = frame;
          break;
        case ControlKind::kTextArea:
          windowStyle |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
          extended = frame;
          break;
        case ControlKind::kCheck:
          className = L"BUTTON";
          windowStyle |= BS_CHECKBOX;
          break;
        case ControlKind::kRadio:
          className = L"BUTTON";
          windowStyle |= BS_RADIOBUTTON;
          break;
        case ControlKind::kPush:
          className = L"BUTTON";
          windowStyle |= buttonType;
          break;
        case ControlKind::kSelect:
          className = L"COMBOBOX";
          windowStyle |= CBS_DROPDOWNLIST | WS_VSCROLL;
          break;
        default:
          break;
      }
      control.window = CreateWindowExW(extended, className, L"", windowStyle, 0, 0, 0, 0, view, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
      if (!control.window) continue;
      control.node = node->shared_from_this();
      control.kind = static_cast<int>(kind);
      if (controlFont_) SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_), FALSE);
      SetPropW(control.window, kControlProcProperty,
               reinterpret_cast<HANDLE>(SetWindowLongPtrW(control.window, GWLP_WNDPROC,
                                                          reinterpret_cast<LONG_PTR>(ControlProc))));
      WrapNode(control.node);  // Tab visits the controls in document order
    }
    control.node = node->shared_from_this();
    const int height = kind == ControlKind::kSelect ? box.bottom - box.top + 200 : box.bottom - box.top;
    UINT framing = 0;
    if (field && static_cast<DWORD>(GetWindowLongPtrW(control.window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != frame) {
      SetWindowLongPtrW(control.window, GWL_EXSTYLE,
                        (GetWindowLongPtrW(control.window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE)) |
                            frame);
      framing = SWP_FRAMECHANGED;
    }
    SetWindowPos(control.window, nullptr, box.left, box.top, box.right - box.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | framing);
    if (kind == ControlKind::kSelect) FitClosedHeight(control.window, box.bottom - box.top);
    RECT shown = {-1, -1, -1, -1};
    if (clipped) {
      OffsetRect(&clip, -scroll.x - box.left, -scroll.y - box.top);
      const RECT whole = {0, 0, box.right - box.left, height};
      if (!IntersectRect(&shown, &clip, &whole)) shown = {0, 0, 0, 0};
    }
    if (!EqualRect(&shown, &control.shown)) {
      control.shown = shown;
      SetWindowRgn(control.window, clipped ? CreateRectRgnIndirect(&shown) : nullptr, TRUE);
    }
    if (kind == ControlKind::kPush) {
      const LONG_PTR was = GetWindowLongPtrW(control.window, GWL_STYLE);
      if (static_cast<DWORD>(was & BS_TYPEMASK) != buttonType) {
        SetWindowLongPtrW(control.window, GWL_STYLE, (was & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | buttonType);
        InvalidateRect(control.window, nullptr, TRUE);
      }
    }
    bool fontSet = false;
    if (style.font && style.font != control.font) {
      control.font = style.font;
      SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(style.font), TRUE);
      fontSet = true;
    }
    if (field && (style.ownBorder != control.style.ownBorder || (fontSet && style.ownBorder))) {
      // No margins in a content box; else the control's own, from its font
      // (which a new font sets again).
      SendMessageW(control.window, EM_SETMARGINS, style.ownBorder ? EC_LEFTMARGIN | EC_RIGHTMARGIN : EC_USEFONTINFO, 0);
    }
    if (style.color != control.style.color || style.hasBackground != control.style.hasBackground ||
        style.background != control.style.background || style.backdrop != control.style.backdrop ||
        style.ownBorder != control.style.ownBorder) {
      InvalidateRect(control.window, nullptr, TRUE);
    }
    control.style = style;
    const std::string state = StateOf(node, kind);
    if (state == control.state) continue;
    control.state = state;
    EnableWindow(control.window, node->Attribute("disabled") ? FALSE : TRUE);
    switch (kind) {
      case ControlKind::kCheck:
      case ControlKind::kRadio:
        SendMessageW(control.window, BM_SETCHECK, DomChecked(*node) ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case ControlKind::kSelect: {
        SendMessageW(control.window, CB_RESETCONTENT, 0, 0);
        std::vector<DomNode*> options = DomOptions(node);
        int selected = options.empty() ? -1 : 0;
        for (size_t i = 0; i < options.size(); ++i) {
          std::wstring text = Utf16Of(options[i]->TextContent());
          SendMessageW(control.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
          if (DomChecked(*options[i])) selected = static_cast<int>(i);
        }
        SendMessageW(control.window, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        break;
      }
      case ControlKind::kTextArea:
        SetWindowTextW(control.window, Utf16Of(node->TextContent()).c_str());
        break;
      case ControlKind::kPush:
        SetWindowTextW(control.window,
                       Utf16Of(node->tag == "button" ? node->TextContent() : Attr(node, "value")).c_str());
        break;
      default: {
        std::wstring text = Utf16Of(DomFieldValue(*node));
        wchar_t shown[4096] = {};
        GetWindowTextW(control.window, shown, 4096);
        if (text != shown) SetWindowTextW(control.window, text.c_str());
        break;
      }
    }
  }
  // Controls whose elements left the layout go away.
  for (auto it = controls_.begin(); it != controls_.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    if (it->second.window && IsWindow(it->second.window)) DestroyWindow(it->second.window);
    it = controls_.erase(it);
  }
  syncing_ = false;
}

void Page::DestroyControls() {
  for (auto& control : controls_) {
    if (control.second.window && IsWindow(control.second.window)) DestroyWindow(control.second.window);
  }
  controls_.clear();
  DeleteOwnedGdiObject(controlFont_);
  for (auto& brush : brushes_) DeleteOwnedGdiObject(brush.second);
  brushes_.clear();
}

HBRUSH Page::ControlColors(HWND window, HDC dc) {
  const Control* control = nullptr;
  for (const auto& entry : controls_) {
    if (entry.second.window == window) control = &entry.second;
  }
  if (!control || !dc || !IsWindowEnabled(window)) return nullptr;
  const ControlKind kind = static_cast<ControlKind>(control->kind);
  const PageLayout::FieldStyle& style = control->style;
  // A field shows its own background or the window colour; a button or a
  // check box sits on what is behind it.
  const bool field = kind == ControlKind::kEdit || kind == ControlKind::kPassword || kind == ControlKind::kTextArea ||
                     kind == ControlKind::kSelect;
  const COLORREF back = style.hasBackground ? style.background : field ? GetSysColor(COLOR_WINDOW) : style.backdrop;
  SetTextColor(dc, style.color);
  SetBkColor(dc, back);
  HBRUSH& brush = brushes_[back];
  if (!brush) brush = CreateSolidBrush(back);
  return brush;
}

bool Page::DrawControl(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_BUTTON || !layout_) return false;
  const Control* control = nullptr;
  for (const auto& entry : controls_) {
    if (entry.second.window == item->hwndItem) control = &entry.second;
  }
  RECT box = {};
  if (!control || !control->node || !layout_->BoxOf(control->node->serial, &box)) return false;
  HDC dc = item->hDC;
  const int saved = SaveDC(dc);
  // The page's drawing of the button's area, moved to the control's
  // corner (a pressed button one pixel down and right).
  RECT area = box;
  OffsetRect(&area, -scroll.x, -scroll.y);
  const int pressed = (item->itemState & ODS_SELECTED) ? 1 : 0;
  FillRect(dc, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  POINT origin = {};
  GetViewportOrgEx(dc, &origin);
  SetViewportOrgEx(dc, origin.x - area.left + pressed, origin.y - area.top + pressed, nullptr);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  layout_->Paint(dc, area, scroll, control->node->serial);
  RestoreDC(dc, saved);
  // The caption (a button element's text, an input's value) centred.
  {
    const int before = SaveDC(dc);
    std::wstring caption = Utf16Of(control->node->tag == "button" ? control->node->TextContent()
                                                                   : Attr(control->node.get(), "value"));
    RECT text = item->rcItem;
    OffsetRect(&text, pressed, pressed);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(item->hwndItem) ? control->style.color : GetSysColor(COLOR_GRAYTEXT));
    if (control->font) SelectObject(dc, control->font);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, before);
  }
  if (item->itemState & ODS_FOCUS) {
    RECT focus = item->rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  return true;
}

bool Page::OnControlCommand(HWND window, WORD code) {
  unsigned serial = 0;
  Control* control = nullptr;
  for (auto& entry : controls_) {
    if (entry.second.window == window) {
      serial = entry.first;
      control = &entry.second;
    }
  }
  if (!control || syncing_) return control != nullptr;
  std::shared_ptr<DomNode> node = control->node;
  const ControlKind kind = static_cast<ControlKind>(control->kind);
  POINT none = {0, 0};
  switch (kind) {
    case ControlKind::kEdit:
    case ControlKind::kPassword:
    case ControlKind::kTextArea:
      if (code == EN_CHANGE) {
        // Typing changes the value without laying the page out again.
        int length = GetWindowTextLengthW(window);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(window, &text[0], length + 1);
        text.resize(static_cast<size_t>(length));
        if (kind == ControlKind::kTextArea) {
          DomSetText(node.get(), Utf8Of(text));
        } else {
          DomSetFieldValue(node.get(), Utf8Of(text));
        }
        control->state = StateOf(node.get(), kind);
        // (A handler may take the control away: nothing of it is used after.)
        if (Element* element = WrapperOf(node.get())) element->RaisePropertyChange(L"value");
      } else if (code == EN_KILLFOCUS) {
        RaiseDomEvent(node.get(), L"change", true, none, 0, 0);
      }
      return true;
    case ControlKind::kCheck:
    case ControlKind::kRadio:
      if (code != BN_CLICKED) return true;
      {
        const CheckedBefore before(node.get());
        ToggleChecked(node.get());
        DomChanged();
        if (!RaiseDomEvent(node.get(), L"click", true, none, 1, 0)) {
          if (!stopped) {
            before.Restore();
            DomChanged();
          }
        } else if (before.Changed() && !stopped) {
          RaiseDomEvent(node.get(), L"change", true, none, 0, 0);
        }
      }
      return true;
    case ControlKind::kPush:
      if (code != BN_CLICKED) return true;
      if (RaiseDomEvent(node.get(), L"click", true, none, 1, 0) && !stopped) PressFormButton(node.get());
      return true;
    case ControlKind::kSelect:
      if (code != CBN_SELCHANGE) return true;
      {
        DomSelectOption(node.get(), static_cast<long>(SendMessageW(window, CB_GETCURSEL, 0, 0)));
        control->state = StateOf(node.get(), kind);
      }
      RaiseDomEvent(node.get(), L"change", true, none, 0, 0);
      return true;
    default:
      return true;
  }
  (void)serial;
}

void Page::OnControlMouse(HWND window, UINT message, LPARAM lparam) {
  const Control* control = nullptr;
  for (const auto& entry : controls_) {
    if (entry.second.window == window) control = &entry.second;
  }
  HWND view = browser->ViewWindow();
  if (!control || !view || stopped) return;
  POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  MapWindowPoints(window, view, &point, 1);
  if (message == WM_MOUSEMOVE) {
    // Over and out as over the page itself.
    OnDocumentMouse(message, point);
    return;
  }
  std::shared_ptr<DomNode> node = control->node;
  const ControlKind kind = static_cast<ControlKind>(control->kind);
  switch (message) {
    case WM_LBUTTONDOWN:
      pressedSerial_ = node->serial;
      RaiseDomEvent(node.get(), L"mousedown", true, point, 1, 0);
      break;
    case WM_LBUTTONUP: {
      RaiseDomEvent(node.get(), L"mouseup", true, point, 1, 0);
      const bool same = pressedSerial_ == node->serial;
      pressedSerial_ = 0;
      // Buttons and check boxes raise their click when the control says it
      // was clicked; the fields raise theirs here.
      if (same && (kind == ControlKind::kEdit || kind == ControlKind::kPassword || kind == ControlKind::kTextArea)) {
        RaiseDomEvent(node.get(), L"click", true, point, 1, 0);
      }
      break;
    }
    case WM_LBUTTONDBLCLK:
      RaiseDomEvent(node.get(), L"dblclick", true, point, 1, 0);
      break;
    default:
      break;
  }
}

void Page::OnControlFocus(HWND window, bool gained) {
  for (auto& entry : controls_) {
    if (entry.second.window != window) continue;
    std::shared_ptr<DomNode> node = entry.second.node;
    if (gained) {
      Element* element = WrapNode(node);
      if (element && focused_ != element) {
        focused_ = element;
        RaiseFocusChange(element, true);
      }
    } else if (focused_ && focused_->Node() == node) {
      RaiseFocusChange(focused_, false);
    }
    return;
  }
}

void Page::ScrollTo(LONG x, LONG y) {
  HWND view = browser->ViewWindow();
  if (!layout_ || !view) return;
  RECT client = {};
  GetClientRect(view, &client);
  const SIZE content = layout_->ContentSize();
  const LONG maxY = std::max<LONG>(0, content.cy - client.bottom);
  const LONG maxX = std::max<LONG>(0, content.cx - client.right);
  x = std::max<LONG>(0, std::min(x, maxX));
  y = std::max<LONG>(0, std::min(y, maxY));
  if (x == scroll.x && y == scroll.y) return;
  scroll = {x, y};
  UpdateScrollBars();
  InvalidateRect(view, nullptr, FALSE);
  SyncControls();
  PlaceBehaviors();
  FireWindowEvent(L"scroll");
}

bool Page::ScrollIntoView(DomNode* node, bool alignTop) {
  HWND view = browser->ViewWindow();
  if (!layout_ || !view || !node || !dom_) return false;
  RECT client = {};
  GetClientRect(view, &client);
  layout_->Layout(client.right, client.bottom);
  // The element, else the first element after it in document order that
  // has a box.
  std::vector<DomNode*> elements;
  DomElements(dom_.get(), &elements);
  auto at = std::find(elements.begin(), elements.end(), node);
  RECT box = {};
  bool found = false;
  for (; at != elements.end() && !found; ++at) {
    found = layout_->BoxOf((*at)->serial, &box) && (box.right > box.left || box.bottom > box.top || box.top > 0);
  }
  if (!found) return false;
  LONG x = scroll.x;
  if (box.left < x || box.right > x + client.right) x = box.left;
  ScrollTo(x, alignTop ? box.top : box.bottom - client.bottom);
  return true;
}

bool Page::ScrollToAnchor(const std::wstring& fragment) {
  if (!dom_ || fragment.empty()) return false;
  std::wstring name = fragment;
  DWORD length = static_cast<DWORD>(name.size() + 1);
  std::wstring unescaped(length, L'\0');
  if (SUCCEEDED(UrlUnescapeW(&name[0], &unescaped[0], &length, 0))) name.assign(unescaped.c_str());
  return ScrollIntoView(DomFindAnchor(dom_.get(), Utf8Of(name)), true);
}

void Page::UpdateScrollBars() {
  HWND view = browser->ViewWindow();
  if (!layout_ || !view) return;
  // A bar shows only while the page is larger than the view that way. A
  // bar is set (and drawn again) only when it changes. Showing or hiding
  // one changes the view's size: the page is laid out for the new size
  // before the other bar is set, so that no bar shows for a moment only to
  // be hidden again. True when the bar changed.
  auto bar = [this, view](int which) {
    RECT client = {};
    GetClientRect(view, &client);
    if (client.right > 0 && client.bottom > 0) layout_->Layout(client.right, client.bottom);
    const SIZE content = layout_->ContentSize();
    const bool vertical = which == SB_VERT;
    const LONG size = vertical ? content.cy : content.cx;
    const LONG shown = vertical ? client.bottom : client.right;
    SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = size > shown ? size - 1 : 0;
    info.nPage = size > shown ? static_cast<UINT>(shown) : 0;
    info.nPos = vertical ? scroll.y : scroll.x;
    SCROLLINFO now = {sizeof(now), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (GetScrollInfo(view, which, &now) && now.nMin == info.nMin && now.nMax == info.nMax &&
        now.nPage == info.nPage && now.nPos == info.nPos) {
      return false;
    }
    SetScrollInfo(view, which, &info, TRUE);
    return true;
  };
  // The horizontal bar takes height from the view: the vertical one may
  // then be needed after all.
  for (int pass = 0; pass < 2; ++pass) {
    bar(SB_VERT);
    if (!bar(SB_HORZ)) break;
  }
}

bool Page::ScrollElement(DomNode* node, LONG x, LONG y) {
  if (!node) return false;
  const POINT limit = ElementScrollLimit(this, node);
  x = std::max<LONG>(0, std::min(x, limit.x));
  y = std::max<LONG>(0, std::min(y, limit.y));
  if (x == node->scrollLeft && y == node->scrollTop) return false;
  node->scrollLeft = x;
  node->scrollTop = y;
  // Its content is drawn where it is scrolled to; the fields in it follow.
  if (HWND view = browser->ViewWindow()) InvalidateRect(view, nullptr, FALSE);
  SyncControls();
  RaiseDomEvent(node, L"scroll", false, POINT{0, 0}, 0, 0);
  return true;
}

bool Page::OnScrollMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND view = browser->ViewWindow();
  if (!layout_ || !view) return false;
  RECT client = {};
  GetClientRect(view, &client);
  if (message == WM_MOUSEWHEEL) {
    const LONG step = -GET_WHEEL_DELTA_WPARAM(wparam) * kLineStep * 3 / WHEEL_DELTA;
    // The innermost box under the pointer that can still scroll that way
    // takes the wheel; else the page does.
    POINT at = {static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
    ScreenToClient(view, &at);
    DomNode* under = LayOutForScript() ? NodeOfSerial(layout_->SerialAt(at.x + scroll.x, at.y + scroll.y, nullptr))
                                       : nullptr;
    auto by = [](LONG offset, LONG, LONG, WPARAM step) { return offset + static_cast<LONG>(step); };
    if (!ScrollBoxAround(under, by, static_cast<WPARAM>(step))) ScrollTo(scroll.x, scroll.y + step);
    return true;
  }
  const bool vertical = message == WM_VSCROLL;
  const LONG page = vertical ? client.bottom : client.right;
  LONG at = vertical ? scroll.y : scroll.x;
  switch (LOWORD(wparam)) {
    case SB_LINEUP: at -= kLineStep; break;
    case SB_LINEDOWN: at += kLineStep; break;
    case SB_PAGEUP: at -= page; break;
    case SB_PAGEDOWN: at += page; break;
    case SB_TOP: at = 0; break;
    case SB_BOTTOM: at = LONG_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info = {sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(view, vertical ? SB_VERT : SB_HORZ, &info);
      at = info.nTrackPos;
      break;
    }
    default: return true;
  }
  if (vertical) {
    ScrollTo(scroll.x, at);
  } else {
    ScrollTo(at, scroll.y);
  }
  return true;
}

bool Page::ScrollBoxAround(DomNode* node, LONG (*to)(LONG at, LONG limit, LONG page, WPARAM key), WPARAM key) {
  if (!node || !layout_) return false;
  std::shared_ptr<DomNode> keep = node->shared_from_this();  // its scroll handlers may take it out of the tree
  for (DomNode* box = node; box && box->tag != "body" && box->tag != "html"; box = box->parent) {
    if (box->kind != DomNode::kElement) continue;
    const POINT limit = ElementScrollLimit(this, box);
    if (!limit.y) continue;
    RECT area = {};
    PageLayout::ScriptMetrics metrics;
    LONG page = 0;
    if (layout_->BoxOf(box->serial, &area) && layout_->ScriptMetricsOf(box->serial, &metrics)) {
      page = (area.bottom - area.top) - metrics.borders.top - metrics.borders.bottom;
    }
    if (ScrollElement(box, box->scrollLeft, to(box->scrollTop, limit.y, page, key))) return true;
  }
  return false;
}

void Page::ScrollByKey(WPARAM key) {
  HWND view = browser->ViewWindow();
  if (!view) return;
  // The box the user last pressed the mouse in takes the keys first.
  auto boxTo = [](LONG at, LONG limit, LONG page, WPARAM which) -> LONG {
    switch (which) {
      case VK_DOWN: return at + kLineStep;
      case VK_UP: return at - kLineStep;
      case VK_NEXT:
      case VK_SPACE: return at + page;
      case VK_PRIOR: return at - page;
      case VK_HOME: return 0;
      case VK_END: return limit;
      default: return at;
    }
  };
  std::shared_ptr<DomNode> pressed = pressedLast_.lock();
  if (pressed && ScrollBoxAround(pressed.get(), boxTo, key)) return;
  RECT client = {};
  GetClientRect(view, &client);
  switch (key) {
    case VK_DOWN: ScrollTo(scroll.x, scroll.y + kLineStep); break;
    case VK_UP: ScrollTo(scroll.x, scroll.y - kLineStep); break;
    case VK_NEXT:
    case VK_SPACE: ScrollTo(scroll.x, scroll.y + client.bottom); break;
    case VK_PRIOR: ScrollTo(scroll.x, scroll.y - client.bottom); break;
    case VK_HOME: ScrollTo(scroll.x, 0); break;
    case VK_END: ScrollTo(scroll.x, LONG_MAX / 2); break;
    default: break;
  }
}

namespace {

LRESULT ControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A message of a form control: its work counts as busy, and the page may sweep after it.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND view = GetParent(window);
  LRESULT result;
  {
    PageBusy busy;
    result = ControlMessage(window, message, wparam, lparam);
  }
  // The page of the view now (the message may have closed the one it had).
  Page* page = view && IsWindow(view) ? static_cast<Page*>(GetPropW(view, kPageProperty)) : nullptr;
  if (page) page->SweepWhenDue();
  return result;
}

LRESULT ControlMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kControlProcProperty));
  HWND view = GetParent(window);
  Page* page = view ? static_cast<Page*>(GetPropW(view, kPageProperty)) : nullptr;
  if (page) {
    switch (message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        if (message == WM_KEYDOWN && wparam == VK_TAB) {
          // Tab moves on to the page's next element (also when the
          // message loop did not hand the key to the browser first).
          MSG key = {};
          key.hwnd = window;
          key.message = message;
          key.wParam = wparam;
          key.lParam = lparam;
          if (page->OnTabKey(view, key)) return 0;
        }
        if (message == WM_CHAR && wparam == L'\t' && !(SendMessageW(window, WM_GETDLGCODE, VK_TAB, 0) &
                                                         (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
          return 0;  // the Tab moved the focus: no character of it
        }
        if (page->OnDocumentKey(window, message, wparam)) return 0;
        break;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
        page->OnControlMouse(window, message, lparam);
        break;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        LRESULT result = CallWindowProcW(previous, window, message, wparam, lparam);
        page->OnControlFocus(window, message == WM_SETFOCUS);
        return result;
      }
      default:
        break;
    }
  }
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kControlProcProperty);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return previous ? CallWindowProcW(previous, window, message, wparam, lparam)
                  : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

}  // namespace stand_in
