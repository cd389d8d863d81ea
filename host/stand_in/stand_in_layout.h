// Layout and drawing of a page in the stand-in engine: the page's element
// tree (stand_in_dom.h) laid out by litehtml and drawn with GDI.
//
// The tree is the one scripts change; a change marks the layout stale, and
// the next paint, hit test or rectangle query lays the tree out again (so a
// script that changes many things pays for one layout). Fonts come from CSS
// with the system's message font as the default family; text is UTF-8;
// images (<img>, background-image) and style sheets are fetched through the
// page's fetch path; images are decoded by stand_in_image.h (PNG, BMP, GIF,
// JPEG and what else the platform reads).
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
  // What the computed style of a form field asks of the system control
  // over it: its font (the layout's own, alive as long as the layout), text
  // colour, its own background when it sets one, and the colour behind it
  // (its own or its nearest ancestor's background, else white). False when
  // the element is not laid out.
  struct FieldStyle {
    HFONT font = nullptr;
    COLORREF color = 0;
    bool hasBackground = false;
    COLORREF background = 0;
    COLORREF backdrop = RGB(255, 255, 255);
  };
  bool FieldStyleOf(unsigned serial, FieldStyle* style);
  // Where the last layout's time went, for the benchmark (milliseconds).
  struct Figures {
    double total = 0;     // the whole layout
    double build = 0;     // the tree written out and read into litehtml's
    double render = 0;    // litehtml's layout of its tree
    double measure = 0;   // text measured (inside both)
    size_t measured = 0;  // texts measured by GDI
    size_t fonts = 0;     // fonts made by GDI
  };
  const Figures& LastFigures() const { return figures_; }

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
  Figures figures_;
};

}  // namespace stand_in
