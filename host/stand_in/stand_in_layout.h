// Layout and drawing of a page in the stand-in engine: the page's element
// tree (stand_in_dom.h) laid out by litehtml and drawn with GDI.
//
// The tree is the one scripts change; a change marks the layout stale, and
// the next paint, hit test or rectangle query lays the tree out again (so a
// script that changes many things pays for one layout). Fonts come from CSS
// with the system's message font as the default family; text is UTF-8;
// images (<img>, background-image) and style sheets are fetched through the
// page's fetch path and decoded from PNG or BMP.
//
// Threads: the page's thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_dom.h"

namespace litehtml {
class document;
class element;
}  // namespace litehtml

namespace stand_in {

class GdiContainer;

class PageLayout {
 public:
  // Fetches a resource by its full address; false when it cannot be had.
  using Fetcher = std::function<bool(const std::wstring& url, std::string* bytes)>;
  PageLayout(const std::wstring& baseUrl, Fetcher fetch);
  ~PageLayout();
  PageLayout(const PageLayout&) = delete;
  PageLayout& operator=(const PageLayout&) = delete;

  void SetRoot(std::shared_ptr<DomNode> root);
  DomNode* Root() const { return root_.get(); }
  // The tree changed: the next use lays it out again.
  void MarkChanged() { stale_ = true; }
  bool Stale() const { return stale_; }
  // Lays the tree out for a view of that size when it is stale or the width
  // changed. The document's size afterwards is ContentSize().
  void Layout(int width, int height);
  SIZE ContentSize() const { return content_; }
  // Draws the area (view coordinates) of the page scrolled by scroll into
  // dc, whose origin is the view's; the caller fills the background.
  void Paint(HDC dc, const RECT& area, POINT scroll);
  // The serial of the element under a point of the page (document
  // coordinates), 0 for none; *cursor gets the CSS cursor there.
  unsigned SerialAt(int x, int y, std::string* cursor);
  // The element's border box in document coordinates; false when it has no
  // box (not laid out, display none).
  bool BoxOf(unsigned serial, RECT* box);
  // Milliseconds the last layout took, for the benchmark.
  double LastLayoutMs() const { return lastLayoutMs_; }

 private:
  void Build();
  std::wstring base_;
  Fetcher fetch_;
  std::unique_ptr<GdiContainer> container_;
  std::shared_ptr<litehtml::document> document_;
  std::shared_ptr<DomNode> root_;
  std::map<unsigned, std::weak_ptr<litehtml::element>> bySerial_;
  bool stale_ = true;
  int width_ = -1;
  int height_ = -1;
  SIZE content_ = {0, 0};
  double lastLayoutMs_ = 0;
};

}  // namespace stand_in
