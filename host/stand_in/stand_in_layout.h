// Layout and drawing of a page in the stand-in engine: the page's element
// tree (stand_in_dom.h) laid out by litehtml and drawn with GDI.
//
// The tree is the one scripts change; a change marks the layout stale, and
// the next paint, hit test or rectangle query lays the tree out again (so a
// script that changes many things pays for one layout). A change names the
// subtree it touched: only that part of litehtml's tree is made and styled
// again, and the whole tree is read again only when the change cannot be
// placed (or too many pile up). Fonts come from CSS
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
#include <unordered_map>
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

  // The tree to lay out, in the mode its doctype selected.
  void SetRoot(std::shared_ptr<DomNode> root, DomMode mode = DomMode::kStandards);
  bool Quirks() const { return mode_ == DomMode::kQuirks; }
  DomNode* Root() const { return root_.get(); }
  // The tree changed below changed (its attributes, its text or its
  // children; null: anywhere): the next use lays it out again.
  void MarkChanged(DomNode* changed = nullptr);
  // True when that node's change is marked for the next layout already (the tree is not stale whole).
  bool ChangeMarked(const DomNode* changed) const;
  bool Stale() const { return stale_; }
  // True when the next layout reads the whole tree again.
  bool WholeStale() const { return wholeStale_ || !document_; }
  // Lays the tree out for a view of that size when it is stale or the width
  // changed. The document's size afterwards is ContentSize().
  void Layout(int width, int height);
  SIZE ContentSize() const { return content_; }
  // The element's border box (BoxOf below); an inline element's is the
  // union of its parts on every line, and *first gets its first part.
  bool BoxOf(unsigned serial, RECT* box, RECT* first);
  // The element's boxes one by one (getClientRects), in document
  // coordinates and the page's order: a block's border box; an inline
  // element's parts on its lines and the blocks inside it. False when it
  // has no box.
  bool PartsOf(unsigned serial, std::vector<RECT>* parts);
  // How far the boxes script scrolled around the node (its ancestors whose
  // overflow is not visible) move it on the page: what BoxOf and PartsOf
  // answer is drawn that much up and to the left.
  POINT ScrolledBy(const DomNode* node) const;
  // What the boxes around the node whose overflow is not visible let show
  // of it: the intersection of their padding boxes where they are drawn
  // (document coordinates, the page not scrolled). False when none clips it.
  bool ClipOf(const DomNode* node, RECT* clip);
  // Draws the area (view coordinates) of the page scrolled by scroll into
  // dc, whose origin is the view's; the caller fills the background. The
  // texts inside the element withoutTextOf (a serial; 0: none) are left out.
  void Paint(HDC dc, const RECT& area, POINT scroll, unsigned withoutTextOf = 0);
  // The serial of the element under a point of the page (document
  // coordinates), 0 for none; *cursor gets the CSS cursor there.
  unsigned SerialAt(int x, int y, std::string* cursor);
  // The element's border box in document coordinates; false when it has no
  // box (not laid out, display none).
  bool BoxOf(unsigned serial, RECT* box);
  // What the computed style of a form field asks of the system control
  // over it: its font (the layout's own, alive as long as the layout), text
  // colour, its own background when it sets one, and the colour behind it
  // (its own or its nearest ancestor's background, else white), and
  // whether the page gives it a border of its own (a colour, style or width
  // other than a field's own, or rounded corners), which the page's drawing
  // then shows around the control. False when the element is not laid out.
  struct FieldStyle {
    HFONT font = nullptr;
    COLORREF color = 0;
    bool hasBackground = false;
    COLORREF background = 0;
    COLORREF backdrop = RGB(255, 255, 255);
    bool ownBorder = false;
  };
  bool FieldStyleOf(unsigned serial, FieldStyle* style);
  // What script asks of an element's computed style (stand_in_computed_style.cpp):
  // its border and padding widths, whether it is positioned (not static) and
  // how it is displayed. False when the element is not laid out.
  struct ScriptMetrics {
    RECT borders = {0, 0, 0, 0};  // left, top, right, bottom widths
    RECT padding = {0, 0, 0, 0};
    bool positioned = false;
    bool fixed = false;
    bool inlineBox = false;   // display: inline (no client box)
    bool scrolls = false;     // overflow other than visible
  };
  bool ScriptMetricsOf(unsigned serial, ScriptMetrics* metrics);
  // The computed value of a CSS property (by its CSS name, "font-size") as
  // text; false when the element is not laid out or the property unknown.
  bool ComputedValueOf(unsigned serial, const std::string& property, std::string* value);
  // The serials of the elements below the element (itself left out) that
  // match a CSS selector list ("a.b, #c > d"), in document order; false
  // when a selector cannot be read or the element is not laid out.
  bool SelectAll(unsigned serial, const std::string& selectors, std::vector<unsigned>* serials);
  // Where the last layout's time went, for the benchmark (milliseconds).
  struct Figures {
    double total = 0;     // the whole layout
    double build = 0;     // the tree written out and read into litehtml's
    double render = 0;    // litehtml's layout of its tree
    double measure = 0;   // text measured (inside both)
    size_t measured = 0;  // texts measured by GDI
    size_t fonts = 0;     // fonts made by GDI
    bool partial = false; // only the changed parts were made again
    bool inPlace = false; // and laid out where the old ones were
    bool moved = false;   // moving what follows them (a row's height changed)
    bool columns = false; // with their table's columns laid out again
  };
  const Figures& LastFigures() const { return figures_; }
  // What the laid-out document holds, counted object by object for the
  // benchmark: the bytes each part asks of the heap (objects, the counts
  // shared pointers keep beside them, their lists, maps, vectors and texts),
  // without the heap's own overhead per block. Elements derived from
  // litehtml's tag element count as that element (their own members are few).
  struct MemoryFigures {
    size_t elements = 0;       // litehtml's elements
    size_t texts = 0;          // of them words and runs of spaces
    size_t elementBytes = 0;   // the element objects
    size_t textBytes = 0;      // of them the words' and spaces'
    size_t partBytes = 0;      // their children and render lists, attributes, classes, declarations, texts
    size_t styles = 0;         // distinct computed styles the elements hold
    size_t styleBytes = 0;     // those styles and the document's table of them
    size_t renders = 0;        // render items
    size_t renderBytes = 0;    // with their lists of children
    size_t lineItems = 0;      // items on line boxes
    size_t lineBytes = 0;      // line boxes and their items
    size_t indexBytes = 0;     // the table from serials to elements
    size_t blocks = 0;         // heap blocks of all these
    size_t Total() const { return elementBytes + partBytes + styleBytes + renderBytes + lineBytes + indexBytes; }
  };
  MemoryFigures Memory() const;
  // How many layouts were done (a stale tree or a new size) so far.
  unsigned LayoutsDone() const { return layoutsDone_; }
  // The part of the page (document coordinates) that looks different since
  // the last call, taken once: false when it may be anywhere (the whole page
  // read again, or a change that moved what lies around it).
  bool TakeChangedArea(RECT* area);

 private:
  void Build();
  // The box of a table row (its cells) or row group (its rows).
  bool RowBox(litehtml::element& element, RECT* box, RECT* first);
  // Makes the changed subtrees again in litehtml's tree and its render
  // tree; false when a change cannot be placed (the caller builds anew).
  bool Update();
  void IndexSubtree(const std::shared_ptr<litehtml::element>& element, bool add);
  // What a partial update changed: each made-again subtree's element with
  // the boxes it had, and all boxes below it before and after.
  struct Replaced {
    std::shared_ptr<litehtml::element> element;
    std::shared_ptr<litehtml::element> old;
    RECT box;      // margin box of the old element
    RECT covered;  // every box of the old subtree
    int display;
    int floating;
    int position;
    bool rendersPlaced = false;  // the new render items are in the old ones' place
  };
  // Lays the made-again elements out where their old ones were when the
  // columns of their tables stay as they are (LayOutCellInPlace); false
  // when the document must be laid out whole.
  bool LayOutInPlace();
  // An element's border boxes (see PartsOf; none for a table row or group,
  // which RowBox measures), how many of them are its parts on lines, and
  // the element. False when it has no box.
  bool GatherParts(unsigned serial, std::vector<RECT>* parts, size_t* lineParts,
                   std::shared_ptr<litehtml::element>* element);
  // True when the view's size now answers one of the document's media
  // queries otherwise than when it was styled.
  bool MediaChanged();
  void NoteChangedArea(SIZE oldContent);
  std::vector<Replaced> replaced_;
  std::wstring base_;
  Fetcher fetch_;
  std::unique_ptr<GdiContainer> container_;
  std::shared_ptr<litehtml::document> document_;
  std::shared_ptr<DomNode> root_;
  std::unordered_map<unsigned, std::weak_ptr<litehtml::element>> bySerial_;
  // Subtrees changed since the last layout; everything when wholeStale_.
  std::vector<std::weak_ptr<DomNode>> changed_;
  bool wholeStale_ = true;
  DomMode mode_ = DomMode::kStandards;
  // The page's style sheets have rules that depend on an element's
  // siblings: a change then makes its parent's subtree again.
  bool siblingRules_ = false;
  // An element of the page is floated or positioned out of the flow: a
  // change in place may not move what follows it.
  bool outOfFlow_ = true;
  bool stale_ = true;
  bool areaKnown_ = false;  // changedArea_ holds all changed since taken
  RECT changedArea_ = {0, 0, 0, 0};
  int width_ = -1;
  int height_ = -1;
  SIZE content_ = {0, 0};
  Figures figures_;
  unsigned layoutsDone_ = 0;
};

}  // namespace stand_in
