// The page's element tree, its layout and the painting of the view window.
#include "host/browser_ids.h"
#include "host/com_object.h"
#include "host/stand_in/stand_in_engine.h"
#include "host/stand_in/stand_in_internal.h"
#include "runtime/scoped_handle.h"

#include <algorithm>
#include <type_traits>

namespace stand_in {

void Page::ReadDocument(const std::string& bytes) {
  std::string text = bytes;
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  DomMode mode = DomMode::kStandards;
  dom_ = DomParseDocument(text, &nextSerial_, &mode);
  WatchDocument();
  BrowserServices* services = browser;
  layout_.reset(new PageLayout(url, [services](const std::wstring& address, std::string* out) {
    HRESULT status = S_OK;
    return services->Fetch(address, out, &status);
  }));
  layout_->SetRoot(dom_, mode);
  if (DomNode* node = DomFindTag(dom_.get(), "body")) {
    body->SetNode(node->shared_from_this());
    wrappers_[node->serial] = body;
    // The body's event attributes are its handlers until script replaces
    // them; those of the window's events are the window's, made into
    // functions where the body's start tag stands among the scripts
    // (window.onload reads the body's).
    bodyWindowHandlers_.clear();
    for (const auto& attribute : node->attributes) {
      if (attribute.first.compare(0, 2, "on") != 0) continue;
      const std::wstring name = Utf16Of(attribute.first);
      const std::wstring code = Utf16Of(attribute.second);
      if (IsWindowHandlerOfTheBody(name.c_str())) {
        bodyWindowHandlers_.emplace_back(name, code);
        continue;
      }
      body->SetText(name.c_str(), code.c_str());
    }
  }
  HWND view = browser->ViewWindow();
  if (view) {
    SetPropW(view, kPageProperty, this);
    // The first layout fetches the page's images and style sheets here,
    // not inside a paint.
    RECT client = {};
    GetClientRect(view, &client);
    layout_->Layout(client.right, client.bottom);
    UpdateScrollBars();
    SyncControls();
    InvalidateRect(view, nullptr, FALSE);
  }
}

void Page::InstallBodyWindowHandlers() {
  std::vector<std::pair<std::wstring, std::wstring>> handlers;
  handlers.swap(bodyWindowHandlers_);
  for (const auto& handler : handlers) {
    if (!SetWindowHandler(handler.first, CompileHandler(handler.second, body))) {
      body->SetText(handler.first.c_str(), handler.second.c_str());
    }
  }
}

bool Page::SetWindowHandler(const std::wstring& name, IDispatch* function) {
  if (!function) return false;
  IDispatchEx* global = nullptr;
  bool set = false;
  if (Global() && SUCCEEDED(Global()->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&global)))) {
    BSTR key = SysAllocString(name.c_str());
    DISPID id = DISPID_UNKNOWN;
    if (SUCCEEDED(global->GetDispID(key, fdexNameEnsure | fdexNameCaseSensitive, &id))) {
      VARIANT value;
      V_VT(&value) = VT_DISPATCH;
      V_DISPATCH(&value) = function;
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS params = {&value, &named, 1, 1};
      set = SUCCEEDED(global->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr));
    }
    SysFreeString(key);
    global->Release();
  }
  function->Release();
  return set;
}

Element* Page::WrapNode(const std::shared_ptr<DomNode>& node) {
  if (!node || node->kind != DomNode::kElement) return nullptr;
  return WrapByTag(node, nullptr);
}

Element* Page::WrapperOf(const DomNode* node) const {
  if (!node || !node->serial) return nullptr;
  const auto found = wrappers_.find(node->serial);
  return found != wrappers_.end() && found->second->Node().get() == node ? found->second : nullptr;
}

void Page::WrapTreesUntilSwept() {
  std::vector<std::shared_ptr<DomNode>> roots;
  roots.swap(treesUntilSwept_);
  for (const auto& root : roots) WrapAny(root);
}

Element* Page::WrapByTag(const std::shared_ptr<DomNode>& node, const wchar_t* tagName) {
  const auto placed = wrappers_.try_emplace(node->serial, nullptr);
  if (!placed.second) return placed.first->second;
  Element* element = CreateElement(tagName ? tagName : DecodeUtf8(node->tag).c_str());
  element->SetNode(node);
  placed.first->second = element;  // (nothing was put in the map since)
  element->Release();  // elements_ keeps it
  if (node->marks & kDomOwnValuesWaiting) GiveOwnValuesWaiting(element);
  return element;
}

void Page::KeepOwnValueWaiting(DomNode* node, const std::wstring& name, VARIANT* value) {
  OwnValuesWaiting& waiting = ownValuesWaiting_[node];
  if (!waiting.node) {
    waiting.node = node->shared_from_this();
    waiting.madeAt = elementsMade_++;
    node->marks |= kDomOwnValuesWaiting;
    NoteWaitingNode(node);
  }
  waiting.values.emplace_back(name, *value);
  VariantInit(value);
}

void Page::EmptyOwnValueWaiting(DomNode* node, const std::wstring& name) {
  const auto found = ownValuesWaiting_.find(node);
  if (found == ownValuesWaiting_.end() || name.empty()) return;
  auto& values = found->second.values;
  // (As the element's bag finds a name: in any case.)
  const bool kept = std::any_of(values.begin(), values.end(), [&name](const std::pair<std::wstring, VARIANT>& value) {
    return SameNameIgnoringCase(value.first.c_str(), name.c_str());
  });
  if (!kept) return;
  VARIANT none;
  VariantInit(&none);
  values.emplace_back(name, none);
}

void Page::GiveOwnValuesWaiting(Element* element) {
  DomNode* node = element->Node().get();
  node->marks &= static_cast<unsigned char>(~kDomOwnValuesWaiting);
  const auto found = ownValuesWaiting_.find(node);
  if (found == ownValuesWaiting_.end()) return;
  for (auto& value : found->second.values) element->Keep(value.first.c_str(), &value.second);
  // (Listed as out of the document while it waited: the sweep looks at the element instead.)
  if (node->marks & kDomOnSweepList) outside_.push_back(element);
  // Its place: where the element would stand had it been made as the first value was kept (native code
  // looks over the elements in their order: the last one under a point wins).
  element->madeAt = found->second.madeAt;
  ownValuesWaiting_.erase(found);
  if (elements_.empty() || elements_.back() != element) return;
  const auto at = std::upper_bound(elements_.begin(), elements_.end() - 1, element->madeAt,
                                   [](unsigned long long madeAt, const Element* other) { return madeAt < other->madeAt; });
  if (static_cast<size_t>(at - elements_.begin()) < looseSeen_) ++looseSeen_;  // (one seen moves past it)
  std::rotate(at, elements_.end() - 1, elements_.end());
}

void Page::MakeElementsWaiting() {
  std::vector<std::shared_ptr<DomNode>> nodes;
  for (const auto& entry : ownValuesWaiting_) nodes.push_back(entry.second.node);
  for (const auto& node : nodes) WrapAny(node);
}

void Page::AdoptNode(Element* element) {
  if (element && element->Node()) wrappers_[element->Node()->serial] = element;
}

std::shared_ptr<DomNode> Page::MakeNode(const std::string& tag) { return DomMakeElement(tag, &nextSerial_); }

std::vector<std::shared_ptr<DomNode>> Page::ParseFragment(const std::string& html, const std::string& contextTag) {
  // Text beyond ASCII goes through UTF-16 first, as a BSTR would: what is no
  // UTF-8 (a script's lone surrogate) reads as the system reads it.
  const bool ascii = std::all_of(html.begin(), html.end(), [](char c) { return (c & 0x80) == 0; });
  const DomMode mode = layout_ && layout_->Quirks() ? DomMode::kQuirks : DomMode::kStandards;
  return DomParseFragment(ascii ? html : Utf8Of(Utf16Of(html)), contextTag, &nextSerial_, mode);
}

namespace {

// The figures of the paint in progress and of the last one, on the page's
// thread: plain data, with nothing to destroy as the thread ends.
static_assert(std::is_trivially_destructible_v<StandInPaintFigures>);
thread_local StandInPaintFigures paintFigures;
thread_local StandInPaintFigures lastPaintFigures;

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Milliseconds since an earlier reading; *from becomes now.
double Lap(LONGLONG* from) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const LONGLONG now = Now();
  const double spent = 1000.0 * static_cast<double>(now - *from) / static_cast<double>(frequency.QuadPart);
  *from = now;
  return spent;
}

bool CoveredByControls(HWND view, const RECT& area) {
  ScopedGdiObject owned(CreateRectRgnIndirect(&area));
  HRGN rest = static_cast<HRGN>(owned.get());
  if (!rest) return false;
  for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT box = {};
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&box), 2);
    ScopedGdiObject covered(CreateRectRgnIndirect(&box));
    if (covered) CombineRgn(rest, rest, static_cast<HRGN>(covered.get()), RGN_DIFF);
  }
  RECT left = {};
  return GetRgnBox(rest, &left) == NULLREGION;
}

}  // namespace

void Page::DomChanged(DomNode* changed) {
  if (!layout_) return;
  if (changed) {
    // A node outside the document (a subtree script builds before it inserts it) changes nothing laid
    // out: inserting it marks the place it joins.
    const DomNode* top = changed;
    while (top->parent) top = top->parent;
    if (top != dom_.get()) return;
    // Changed again before the layout read its first change (a list filled one child at a time): its
    // box, and the paint its first change asked for, are as they were, and that paint is still waiting.
    if (layout_->ChangeMarked(changed) && !invalidSincePaint_.empty() && invalidScroll_.x == scroll.x &&
        invalidScroll_.y == scroll.y) {
      return;
    }
  }
  // The paint that follows lays the page out and adds what else changed
  // (BeforePaint); the whole view when that cannot be told.
  RECT old = {};
  bool known = false;
  if (changed && !layout_->WholeStale()) {
    for (DomNode* at = changed; at && !known; at = at->parent) known = layout_->BoxOf(at->serial, &old);
  }
  layout_->MarkChanged(changed);
  controlsBehind_ = true;
  HWND view = browser->ViewWindow();
  if (!view) return;
  // (The view's size is asked for only when it is needed: most changes of a script building a list
  // find what they would ask for waiting already.)
  RECT client = {};
  const bool haveClient = known && GetClientRect(view, &client);
  OffsetRect(&old, -scroll.x, -scroll.y);
  // Something to paint brings the paint: the element's box where it shows,
  // else one pixel of the corner (taken back before the paint when the
  // layout shows nothing there changed). Not a part that form fields'
  // controls cover whole: that leaves the view nothing to paint, and the
  // paint must come (it places the controls); the whole view then.
  if (!known || !IntersectRect(&old, &old, &client)) {
    old = kPaintTrigger;
    paintTriggered_ = true;
  }
  // Many changes before one paint (a script building a list): what is
  // already waiting for the paint is not asked for again.
  if (invalidScroll_.x != scroll.x || invalidScroll_.y != scroll.y) invalidSincePaint_.clear();
  invalidScroll_ = scroll;
  for (const RECT& waiting : invalidSincePaint_) {
    RECT both = {};
    UnionRect(&both, &old, &waiting);
    if (EqualRect(&both, &waiting)) return;
  }
  if (!haveClient) GetClientRect(view, &client);
  const bool whole = CoveredByControls(view, old);
  InvalidateRect(view, whole ? nullptr : &old, FALSE);
  if (whole) {
    invalidSincePaint_.assign(1, client);
  } else if (invalidSincePaint_.size() < 8) {
    invalidSincePaint_.push_back(old);
  }
}

void Page::OnPaint(HWND view) {
  invalidSincePaint_.clear();
  paintFigures = StandInPaintFigures();
  const unsigned layoutsBefore = layout_ ? layout_->LayoutsDone() : 0;
  LONGLONG start = Now();
  BeforePaint(view);
  LONGLONG at = Now();
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(view, &paint);
  paintFigures.begin = Lap(&at);
  paintFigures.area = paint.rcPaint;
  PaintView(view, dc, paint.rcPaint);
  at = Now();
  EndPaint(view, &paint);
  paintFigures.copy += Lap(&at);
  paintFigures.total = Lap(&start);
  paintFigures.layouts = static_cast<int>((layout_ ? layout_->LayoutsDone() : 0) - layoutsBefore);
  lastPaintFigures = paintFigures;
}

void Page::BeforePaint(HWND view) {
  const bool triggered = paintTriggered_;
  paintTriggered_ = false;
  if (!layout_) return;
  RECT client = {};
  GetClientRect(view, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // The layout, and what follows it outside the page's drawing: the scroll
  // bars and the form controls (a control that moves adds what it uncovers
  // to this paint, not to a second one).
  LONGLONG at = Now();
  const unsigned layouts = layout_->LayoutsDone();
  layout_->Layout(client.right, client.bottom);
  paintFigures.layout += Lap(&at);
  if (layout_->LayoutsDone() != layouts) {
    const PageLayout::Figures& figures = layout_->LastFigures();
    paintFigures.path = figures.columns && figures.moved ? "in place, columns, moved"
                        : figures.columns                 ? "in place, columns"
                        : figures.moved                   ? "in place, moved"
                        : figures.inPlace                 ? "in place"
                        : figures.partial                 ? "partial"
                                                          : "whole";
  }
  // A layout for a new size moves things as a change does.
  if (controlsBehind_ || layout_->LayoutsDone() != layouts) {
    UpdateScrollBars();
    paintFigures.scrollBars += Lap(&at);
    SyncControls();
    paintFigures.controls += Lap(&at);
  }
  // What the layouts since the last paint changed is painted again.
  RECT area = {};
  if (!layout_->TakeChangedArea(&area)) {
    InvalidateRect(view, nullptr, FALSE);
    return;
  }
  // The corner pixel that only brought this paint is taken back when
  // nothing else asks for it: the change drew nothing there.
  if (triggered) {
    ScopedGdiObject owned(CreateRectRgn(0, 0, 0, 0));
    HRGN pending = static_cast<HRGN>(owned.get());
    RECT box = {};
    if (pending && GetUpdateRgn(view, pending, FALSE) == SIMPLEREGION && GetRgnBox(pending, &box) == SIMPLEREGION &&
        EqualRect(&box, &kPaintTrigger)) {
      ValidateRect(view, &kPaintTrigger);
    }
  }
  if (!IsRectEmpty(&area)) {
    OffsetRect(&area, -scroll.x, -scroll.y);
    InvalidateRect(view, &area, FALSE);
  }
}

void Page::PaintView(HWND view, HDC dc, const RECT& update) {
  RECT client = {};
  GetClientRect(view, &client);
  if (update.right <= update.left || update.bottom <= update.top || client.right <= 0 || client.bottom <= 0) return;
  // One off-screen bitmap of the view's size per paint, in the view's own
  // coordinates (behaviours clip in device units): the window never shows a
  // half-drawn page.
  LONGLONG at = Now();
  ScopedGdiObject bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
  ScopedBitmapDC buffer(dc, bitmap.get());
  HDC target = buffer && bitmap ? buffer.get() : dc;
  IntersectClipRect(target, update.left, update.top, update.right, update.bottom);
  FillRect(target, &update, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  paintFigures.buffer += Lap(&at);
  if (layout_) {
    // A paint into another device (a capture) may come before the view's.
    const unsigned layouts = layout_->LayoutsDone();
    layout_->Layout(client.right, client.bottom);
    layout_->Paint(target, update, scroll);
    paintFigures.draw += Lap(&at);
    if (controlsBehind_ || layout_->LayoutsDone() != layouts) {
      UpdateScrollBars();
      SyncControls();
    }
    PlaceBehaviors();
  }
  SelectClipRgn(target, nullptr);
  PaintBehaviors(target, update);
  paintFigures.behaviors += Lap(&at);
  if (target == buffer.get()) {
    BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, buffer.get(),
           update.left, update.top, SRCCOPY);
  }
  paintFigures.copy += Lap(&at);
}

}  // namespace stand_in

StandInPaintFigures StandInLastPaintFigures() { return stand_in::lastPaintFigures; }
