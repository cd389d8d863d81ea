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

void Page::DomChanged() {
  if (!layout_) return;
  layout_->MarkChanged();
  HWND view = browser->ViewWindow();
  if (view) InvalidateRect(view, nullptr, FALSE);
}

void Page::PaintView(HWND view, HDC dc, const RECT& update) {
  const int width = update.right - update.left;
  const int height = update.bottom - update.top;
  if (width <= 0 || height <= 0) return;
  // One off-screen bitmap per paint: the window never shows a half-drawn page.
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (!buffer || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (buffer) DeleteDC(buffer);
    FillRect(dc, &update, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PaintBehaviors(dc, update);
    return;
  }
  HGDIOBJ old = SelectObject(buffer, bitmap);
  SetViewportOrgEx(buffer, -update.left, -update.top, nullptr);
  FillRect(buffer, &update, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (layout_) {
    RECT client = {};
    GetClientRect(view, &client);
    const bool stale = layout_->Stale();
    layout_->Layout(client.right, client.bottom);
    layout_->Paint(buffer, update, scroll);
    if (stale) {
      UpdateScrollBars();
      SyncControls();
    }
  }
  PaintBehaviors(buffer, update);
  SetViewportOrgEx(buffer, 0, 0, nullptr);
  BitBlt(dc, update.left, update.top, width, height, buffer, 0, 0, SRCCOPY);
  SelectObject(buffer, old);
  DeleteObject(bitmap);
  DeleteDC(buffer);
}

}  // namespace stand_in
