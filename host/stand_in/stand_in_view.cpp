// The page's element tree, its layout and the painting of the view window.
#include "host/com_object.h"
#include "host/stand_in/stand_in_internal.h"

namespace stand_in {

void Page::ReadDocument(const std::string& bytes) {
  std::string text = bytes;
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  dom_ = DomParseDocument(text, &nextSerial_);
  BrowserServices* services = browser;
  layout_.reset(new PageLayout(url, [services](const std::wstring& address, std::string* out) {
    HRESULT status = S_OK;
    return services->Fetch(address, out, &status);
  }));
  layout_->SetRoot(dom_);
  if (DomNode* node = DomFindTag(dom_.get(), "body")) {
    body->SetNode(node->shared_from_this());
    wrappers_[node->serial] = body;
    // The body's event attributes are its handlers until script replaces
    // them.
    for (const auto& attribute : node->attributes) {
      if (attribute.first.compare(0, 2, "on") == 0) {
        body->SetText(Utf16Of(attribute.first).c_str(), Utf16Of(attribute.second).c_str());
      }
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

Element* Page::WrapNode(const std::shared_ptr<DomNode>& node) {
  if (!node || node->kind != DomNode::kElement) return nullptr;
  auto found = wrappers_.find(node->serial);
  if (found != wrappers_.end()) return found->second;
  std::wstring tag = DecodeUtf8(node->tag);
  Element* element = CreateElement(tag.c_str());
  element->SetNode(node);
  wrappers_[node->serial] = element;
  element->Release();  // elements_ keeps it
  return element;
}

void Page::AdoptNode(Element* element) {
  if (element && element->Node()) wrappers_[element->Node()->serial] = element;
}

std::shared_ptr<DomNode> Page::MakeNode(const std::wstring& tag) { return DomMakeElement(Utf8Of(tag), &nextSerial_); }

std::vector<std::shared_ptr<DomNode>> Page::ParseFragment(const std::wstring& html, const std::string& contextTag) {
  return DomParseFragment(Utf8Of(html), contextTag, &nextSerial_);
}

namespace {

bool CoveredByControls(HWND view, const RECT& area) {
  HRGN rest = CreateRectRgnIndirect(&area);
  if (!rest) return false;
  for (HWND child = GetWindow(view, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT box = {};
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&box), 2);
    HRGN covered = CreateRectRgnIndirect(&box);
    if (covered) {
      CombineRgn(rest, rest, covered, RGN_DIFF);
      DeleteObject(covered);
    }
  }
  RECT left = {};
  const bool none = GetRgnBox(rest, &left) == NULLREGION;
  DeleteObject(rest);
  return none;
}

}  // namespace

void Page::DomChanged(DomNode* changed) {
  if (!layout_) return;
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
  RECT client = {};
  GetClientRect(view, &client);
  OffsetRect(&old, -scroll.x, -scroll.y);
  // Something to paint brings the paint: the element's box where it shows,
  // else one pixel of the corner. Not a part that form fields' controls
  // cover whole: that leaves the view nothing to paint, and the paint must
  // come (it places the controls); the whole view then.
  if (!known || !IntersectRect(&old, &old, &client)) old = {0, 0, 1, 1};
  InvalidateRect(view, CoveredByControls(view, old) ? nullptr : &old, FALSE);
}

void Page::BeforePaint(HWND view) {
  if (!layout_) return;
  RECT client = {};
  GetClientRect(view, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  layout_->Layout(client.right, client.bottom);
  // What the layouts since the last paint changed is painted again.
  RECT area = {};
  if (!layout_->TakeChangedArea(&area)) {
    InvalidateRect(view, nullptr, FALSE);
  } else if (!IsRectEmpty(&area)) {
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
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HDC target = buffer && bitmap ? buffer : dc;
  HGDIOBJ old = target == buffer ? SelectObject(buffer, bitmap) : nullptr;
  IntersectClipRect(target, update.left, update.top, update.right, update.bottom);
  FillRect(target, &update, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (layout_) {
    const bool stale = layout_->Stale() || controlsBehind_;

    layout_->Layout(client.right, client.bottom);
    layout_->Paint(target, update, scroll);
    if (stale) {
      UpdateScrollBars();
      SyncControls();
    }
    PlaceBehaviors();
  }
  SelectClipRgn(target, nullptr);
  PaintBehaviors(target, update);
  if (target == buffer) {
    BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, buffer, update.left,
           update.top, SRCCOPY);
    SelectObject(buffer, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (buffer) DeleteDC(buffer);
}

}  // namespace stand_in
