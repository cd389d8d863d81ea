// A script change lays out again only the part of the page it touched: the
// boxes of every element afterwards are the ones a layout of the whole tree
// read anew gives. Inline elements have boxes of their own.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_layout.h"
#include "runtime/scoped_handle.h"

namespace {

using stand_in::DomNode;

const char kPage[] =
    "<html><head><style>\n"
    "body { margin: 4px; font-family: Arial; font-size: 14px; }\n"
    ".on td { font-size: 22px; padding: 6px; }\n"
    ".wide { width: 320px; }\n"
    "#box.big { height: 80px; }\n"
    ".hide { display: none; }\n"
    "span.b { font-weight: bold; padding: 3px; border: 1px solid #000; }\n"
    "#side { float: right; width: 90px; height: 50px; }\n"
    "#abs { position: absolute; left: 200px; top: 30px; width: 40px; }\n"
    "</style></head><body>\n"
    "<div id=\"box\">caixa <span id=\"s1\" class=\"b\">um texto</span> e <b id=\"b1\">mais</b></div>\n"
    "<div id=\"side\">lado</div>\n"
    "<div id=\"hidden\" class=\"hide\">escondido <i>aqui</i></div>\n"
    "<div id=\"wrap\"><table id=\"t\"><tbody id=\"tb\">\n"
    "<tr id=\"r0\"><td id=\"c0\">0</td><td>linha</td></tr>\n"
    "<tr id=\"r1\"><td id=\"c1\">1</td><td>linha</td></tr>\n"
    "<tr id=\"r2\"><td id=\"c2\">2</td><td>linha</td></tr>\n"
    "</tbody></table></div>\n"
    "<ul id=\"list\"><li id=\"l0\">primeiro</li><li id=\"l1\">segundo</li></ul>\n"
    "<div id=\"abs\">posto</div>\n"
    "<p id=\"para\">Um par\xC3\xA1grafo com <a id=\"link\" href=\"#x\">uma liga\xC3\xA7\xC3\xA3o</a> no meio.</p>\n"
    "</body></html>";

struct Page {
  explicit Page(const std::string& html) {
    root = stand_in::DomParseDocument(html, &serial);
    layout.reset(new stand_in::PageLayout(L"file:///C:/page.htm", [](const std::wstring&, std::string*) {
      return false;
    }));
    layout->SetRoot(root);
    layout->Layout(kWidth, kHeight);
  }
  DomNode* Id(const char* id) { return stand_in::DomFindById(root.get(), id); }
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 400;
  unsigned serial = 1;
  std::shared_ptr<DomNode> root;
  std::unique_ptr<stand_in::PageLayout> layout;
};

// The boxes of every element of the tree, by serial ("-" for none).
std::string Boxes(stand_in::PageLayout* layout, DomNode* root) {
  std::vector<DomNode*> elements;
  stand_in::DomElements(root, &elements);
  std::string out;
  for (DomNode* element : elements) {
    RECT box = {}, first = {};
    out += element->tag + "#" + std::to_string(element->serial) + " ";
    if (!layout->BoxOf(element->serial, &box, &first)) {
      out += "-\n";
      continue;
    }
    out += std::to_string(box.left) + "," + std::to_string(box.top) + "," + std::to_string(box.right) + "," +
           std::to_string(box.bottom) + " first " + std::to_string(first.left) + "," + std::to_string(first.top) +
           "\n";
  }
  return out;
}

// The same tree laid out by a layout that reads it whole.
std::string FreshBoxes(const std::shared_ptr<DomNode>& root) {
  stand_in::PageLayout fresh(L"file:///C:/page.htm", [](const std::wstring&, std::string*) { return false; });
  fresh.SetRoot(root);
  fresh.Layout(Page::kWidth, Page::kHeight);
  return Boxes(&fresh, root.get());
}

struct Change {
  const char* name;
  // Changes the tree; marks what it changed as a script change does.
  std::function<void(Page&)> apply;
  bool partial;  // laid out without reading the whole tree again
};

void Mark(Page& page, DomNode* node) { page.layout->MarkChanged(node); }

std::shared_ptr<DomNode> Element(Page& page, const char* tag, const char* text) {
  std::shared_ptr<DomNode> made = stand_in::DomMakeElement(tag, &page.serial);
  if (text) made->Append(stand_in::DomMakeText(text));
  return made;
}

TEST(PageRelayoutTest, AChangeLaysOutAsAWholeReadingDoes) {
  const std::vector<Change> changes = {
      {"text of a cell",
       [](Page& p) {
         stand_in::DomSetText(p.Id("c1"), "um texto bem mais longo que o de antes");
         Mark(p, p.Id("c1"));
       },
       true},
      {"text of an inline element",
       [](Page& p) {
         stand_in::DomSetText(p.Id("s1"), "outro texto dentro do elemento em linha que parte a linha");
         Mark(p, p.Id("s1"));
       },
       true},
      {"attribute read by the element",
       [](Page& p) {
         p.Id("c0")->SetAttribute("width", "200");
         Mark(p, p.Id("c0"));
       },
       true},
      {"class matched by descendants",
       [](Page& p) {
         p.Id("wrap")->SetAttribute("class", "on");
         Mark(p, p.Id("wrap"));
       },
       true},
      {"class with an id rule",
       [](Page& p) {
         p.Id("box")->SetAttribute("class", "big wide");
         Mark(p, p.Id("box"));
       },
       true},
      {"style",
       [](Page& p) {
         p.Id("side")->SetAttribute("style", "height: 140px; padding: 7px; border: 3px solid red");
         Mark(p, p.Id("side"));
       },
       true},
      {"display none",
       [](Page& p) {
         p.Id("box")->SetAttribute("style", "display: none");
         Mark(p, p.Id("box"));
       },
       true},
      {"display block",
       [](Page& p) {
         p.Id("hidden")->SetAttribute("style", "display: block");
         Mark(p, p.Id("hidden"));
       },
       true},
      {"class taken away",
       [](Page& p) {
         p.Id("hidden")->RemoveAttribute("class");
         Mark(p, p.Id("hidden"));
       },
       true},
      {"row appended",
       [](Page& p) {
         std::shared_ptr<DomNode> row = Element(p, "tr", nullptr);
         row->Append(Element(p, "td", "novo"));
         row->Append(Element(p, "td", "linha acrescentada mais larga"));
         p.Id("tb")->Append(row);
         Mark(p, p.Id("tb"));
       },
       true},
      {"block appended to the body",
       [](Page& p) {
         DomNode* body = stand_in::DomFindTag(p.root.get(), "body");
         body->Append(Element(p, "div", "no fim"));
         Mark(p, body);
       },
       true},
      {"row removed",
       [](Page& p) {
         p.Id("tb")->Remove(p.Id("r1"));
         Mark(p, p.Id("tb"));
       },
       true},
      {"list item removed",
       [](Page& p) {
         p.Id("list")->Remove(p.Id("l0"));
         Mark(p, p.Id("list"));
       },
       true},
      {"innerHTML",
       [](Page& p) {
         DomNode* box = p.Id("box");
         box->RemoveChildren();
         for (auto& child : stand_in::DomParseFragment(
                  "nova <span class=\"b\">parte</span><div style=\"height:25px\">bloco</div>fim &amp; resto",
                  "div", &p.serial)) {
           box->Append(child);
         }
         Mark(p, box);
       },
       true},
      {"innerHTML of a table body",
       [](Page& p) {
         DomNode* body = p.Id("tb");
         body->RemoveChildren();
         for (auto& child : stand_in::DomParseFragment("<tr><td>a</td><td>b c d e</td></tr><tr><td colspan=2>f</td>"
                                                       "</tr>",
                                                       "tbody", &p.serial)) {
           body->Append(child);
         }
         Mark(p, body);
       },
       true},
      {"element moved to another parent",
       [](Page& p) {
         std::shared_ptr<DomNode> moved = p.Id("b1")->shared_from_this();
         DomNode* from = moved->parent;
         p.Id("para")->Append(moved);
         Mark(p, from);
         Mark(p, p.Id("para"));
       },
       true},
      {"changed, then removed",
       [](Page& p) {
         stand_in::DomSetText(p.Id("l1"), "mudado");
         Mark(p, p.Id("l1"));
         p.Id("list")->Remove(p.Id("l1"));
         Mark(p, p.Id("list"));
       },
       true},
      {"text with line breaks of every kind",
       [](Page& p) {
         stand_in::DomSetText(p.Id("link"), "a\r\nb\rc\nd\te");
         Mark(p, p.Id("link"));
       },
       true},
      {"one cell changed many times",
       [](Page& p) {
         for (int i = 0; i < 100; ++i) {
           stand_in::DomSetText(p.Id("c2"), "volta " + std::to_string(i));
           Mark(p, p.Id("c2"));
         }
       },
       true},
      {"many changes at once",
       [](Page& p) {
         DomNode* body = stand_in::DomFindTag(p.root.get(), "body");
         for (int i = 0; i < 100; ++i) {
           std::shared_ptr<DomNode> line = Element(p, "div", "linha");
           body->Append(line);
           Mark(p, line.get());
         }
       },
       false},
      {"a chain deeper than the reader allows",
       [](Page& p) {
         DomNode* at = p.Id("box");
         for (int i = 0; i < stand_in::kDomMaxDepth + 20; ++i) {
           std::shared_ptr<DomNode> inner = Element(p, "div", i % 50 == 0 ? "n\xC3\xADvel" : nullptr);
           at->Append(inner);
           at = inner.get();
         }
         Mark(p, p.Id("box"));
       },
       false},
      {"a change of unknown place",
       [](Page& p) {
         p.Id("abs")->SetAttribute("style", "left: 10px");
         Mark(p, nullptr);
       },
       false},
      {"a style sheet changed",
       [](Page& p) {
         DomNode* style = stand_in::DomFindTag(p.root.get(), "style");
         stand_in::DomSetText(style, "body { margin: 30px; } td { padding: 9px; }");
         Mark(p, style);
       },
       false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Page page(kPage);
    const std::string before = Boxes(page.layout.get(), page.root.get());
    change.apply(page);
    page.layout->Layout(Page::kWidth, Page::kHeight);
    EXPECT_EQ(change.partial, page.layout->LastFigures().partial);
    const std::string after = Boxes(page.layout.get(), page.root.get());
    EXPECT_EQ(FreshBoxes(page.root), after);
    EXPECT_NE(before, after);
  }
}

TEST(PageRelayoutTest, ChangesInARowStayEqualToAWholeReading) {
  Page page(kPage);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    DomNode* cell = page.Id(("c" + std::to_string(round % 3)).c_str());
    stand_in::DomSetText(cell, std::string(static_cast<size_t>(round * 3 + 1), 'x'));
    page.layout->MarkChanged(cell);
    page.Id("box")->SetAttribute("class", round % 2 ? "big" : "wide");
    page.layout->MarkChanged(page.Id("box"));
    page.layout->Layout(Page::kWidth, Page::kHeight);
    EXPECT_TRUE(page.layout->LastFigures().partial);
    EXPECT_EQ(FreshBoxes(page.root), Boxes(page.layout.get(), page.root.get()));
  }
  // A hit test finds the element made again.
  RECT box = {};
  ASSERT_TRUE(page.layout->BoxOf(page.Id("c2")->serial, &box));
  EXPECT_EQ(page.Id("c2")->serial, page.layout->SerialAt((box.left + box.right) / 2, (box.top + box.bottom) / 2,
                                                         nullptr));
}

// A change that moves nothing around it names the area to paint again; one
// that moves what follows names none (the whole view is painted).
TEST(PageRelayoutTest, AChangeThatMovesNothingNamesTheAreaToPaintAgain) {
  Page p(kPage);
  RECT area = {};
  EXPECT_FALSE(p.layout->TakeChangedArea(&area));  // the first layout: everywhere
  EXPECT_TRUE(p.layout->TakeChangedArea(&area));
  EXPECT_TRUE(IsRectEmpty(&area));
  // One digit for another: the cell keeps its size.
  stand_in::DomSetText(p.Id("c0"), "9");
  p.layout->MarkChanged(p.Id("c0"));
  p.layout->Layout(Page::kWidth, Page::kHeight);
  ASSERT_TRUE(p.layout->LastFigures().partial);
  RECT cell = {}, inside = {};
  ASSERT_TRUE(p.layout->BoxOf(p.Id("c0")->serial, &cell));
  ASSERT_TRUE(p.layout->TakeChangedArea(&area));
  EXPECT_TRUE(IntersectRect(&inside, &area, &cell) && EqualRect(&inside, &cell));
  EXPECT_LT(area.bottom - area.top, 3 * (cell.bottom - cell.top));
  // A taller cell moves the rows below it.
  p.Id("c0")->SetAttribute("style", "padding: 30px");
  p.layout->MarkChanged(p.Id("c0"));
  p.layout->Layout(Page::kWidth, Page::kHeight);
  ASSERT_TRUE(p.layout->LastFigures().partial);
  EXPECT_FALSE(p.layout->TakeChangedArea(&area));
  // So does a width that changes the view.
  p.layout->Layout(Page::kWidth + 50, Page::kHeight);
  EXPECT_FALSE(p.layout->TakeChangedArea(&area));
}

// Rules that look at siblings (first child, the next one) match again when
// a sibling comes or goes.
TEST(PageRelayoutTest, SiblingRulesFollowAChangedSibling) {
  const char page[] =
      "<html><head><style>li { height: 20px; } li:first-child { height: 50px; } .x + li { height: 35px; }"
      "</style></head><body><ul id=\"u\"><li id=\"a\">a</li><li id=\"b\">b</li><li id=\"c\">c</li></ul>"
      "</body></html>";
  Page p(page);
  p.Id("u")->Remove(p.Id("a"));
  p.layout->MarkChanged(p.Id("u"));
  p.Id("b")->SetAttribute("class", "x");
  p.layout->MarkChanged(p.Id("b"));
  p.layout->Layout(Page::kWidth, Page::kHeight);
  EXPECT_TRUE(p.layout->LastFigures().partial);
  EXPECT_EQ(FreshBoxes(p.root), Boxes(p.layout.get(), p.root.get()));
  RECT c = {};
  ASSERT_TRUE(p.layout->BoxOf(p.Id("c")->serial, &c));
  EXPECT_EQ(35, c.bottom - c.top);
}

// In quirks mode (a document without a doctype) paragraphs lose their
// margins at the top of the body and at the ends of a cell: changes that
// make another one first or last are laid out as a whole reading does.
TEST(PageRelayoutTest, QuirksModesMarginsFollowTheFirstAndLastChild) {
  const char page[] =
      "<html><head><style>body { margin: 8px; font-family: Arial; font-size: 12px; } .big { font-size: 20px; }"
      "</style></head><body><p id=\"a\">a</p><p id=\"b\">b</p><table><tr><td id=\"cell\"><p id=\"c\">c</p>"
      "<p id=\"d\">d</p></td></tr></table></body></html>";
  unsigned serial = 1;
  stand_in::DomMode mode = stand_in::DomMode::kStandards;
  std::shared_ptr<DomNode> root = stand_in::DomParseDocument(page, &serial, &mode);
  ASSERT_EQ(stand_in::DomMode::kQuirks, mode);
  auto layoutOf = [](const std::shared_ptr<DomNode>& tree) {
    std::unique_ptr<stand_in::PageLayout> layout(
        new stand_in::PageLayout(L"file:///C:/page.htm", [](const std::wstring&, std::string*) { return false; }));
    layout->SetRoot(tree, stand_in::DomMode::kQuirks);
    layout->Layout(Page::kWidth, Page::kHeight);
    return layout;
  };
  std::unique_ptr<stand_in::PageLayout> layout = layoutOf(root);
  auto id = [&](const char* name) { return stand_in::DomFindById(root.get(), name); };
  RECT box = {};
  ASSERT_TRUE(layout->BoxOf(id("a")->serial, &box));
  EXPECT_EQ(8, box.top) << "the first paragraph's margin is dropped";
  DomNode* body = stand_in::DomFindTag(root.get(), "body");
  body->Remove(id("a"));
  layout->MarkChanged(body);
  id("b")->SetAttribute("class", "big");
  layout->MarkChanged(id("b"));
  id("cell")->Remove(id("d"));
  layout->MarkChanged(id("cell"));
  layout->Layout(Page::kWidth, Page::kHeight);
  EXPECT_TRUE(layout->LastFigures().partial);
  EXPECT_EQ(Boxes(layoutOf(root).get(), root.get()), Boxes(layout.get(), root.get()));
  ASSERT_TRUE(layout->BoxOf(id("b")->serial, &box));
  EXPECT_EQ(8, box.top) << "the paragraph now first lost its margin";
  RECT cell = {}, last = {};
  ASSERT_TRUE(layout->BoxOf(id("cell")->serial, &cell));
  ASSERT_TRUE(layout->BoxOf(id("c")->serial, &last));
  EXPECT_EQ(cell.bottom - 1, last.bottom) << "the cell's last paragraph keeps no margin below (its padding is 1 px)";
}

// An inline element broken over lines: its box is the union of its parts,
// the first part where it starts.
TEST(PageRelayoutTest, AnInlineElementHasTheBoxOfItsLineParts) {
  Page p(
      "<html><body style=\"margin: 0; font-family: Arial; font-size: 16px\"><div style=\"width: 200px\">"
      "abc <span id=\"s\">um texto que passa para a linha de baixo e mais uma</span> fim "
      "<b id=\"short\">curto</b></div><div id=\"block\" style=\"height: 10px\"></div></body></html>");
  RECT span = {}, first = {}, block = {}, shortBox = {}, shortFirst = {};
  ASSERT_TRUE(p.layout->BoxOf(p.Id("s")->serial, &span, &first));
  ASSERT_TRUE(p.layout->BoxOf(p.Id("block")->serial, &block));
  ASSERT_TRUE(p.layout->BoxOf(p.Id("short")->serial, &shortBox, &shortFirst));
  // Several lines tall, as wide as the lines, starting after "abc ".
  EXPECT_GT(first.left, 10);
  EXPECT_EQ(0, first.top);
  EXPECT_EQ(0, span.left);
  EXPECT_GT(span.bottom - span.top, 2 * (first.bottom - first.top) - 1);
  EXPECT_LE(span.right, 200);
  EXPECT_GT(span.right, 150);
  EXPECT_LE(span.bottom, block.top);
  // One line: its one part is its box.
  EXPECT_EQ(shortFirst.left, shortBox.left);
  EXPECT_EQ(shortFirst.right, shortBox.right);
  EXPECT_GT(shortBox.right - shortBox.left, 20);
  EXPECT_GE(shortBox.top, span.top);
  EXPECT_LE(shortBox.bottom, block.top);
}

// The page as the layout paints it, one 32-bit pixel after another.
std::vector<DWORD> Pixels(stand_in::PageLayout* layout) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = Page::kWidth;
  info.bmiHeader.biHeight = -Page::kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ScopedGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ScopedBitmapDC drawing(nullptr, bitmap.get());
  HDC dc = drawing.get();
  std::vector<DWORD> pixels;
  if (dc && bitmap && bits) {
    const RECT view = {0, 0, Page::kWidth, Page::kHeight};
    FillRect(dc, &view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    layout->Paint(dc, view, POINT{0, 0});
    GdiFlush();
    const DWORD* at = static_cast<const DWORD*>(bits);
    pixels.assign(at, at + Page::kWidth * Page::kHeight);
  }
  return pixels;
}

// A cell whose new text measures word by word as the old one did is laid
// out in its place alone; its page then looks, pixel by pixel, and has the
// boxes that a layout of the whole tree gives. Content of another measure
// (other text, an element) has its table's columns worked out again.
TEST(PageRelayoutTest, ACellWhoseTextMeasuresAsBeforeIsLaidOutInItsPlace) {
  struct Case {
    const char* name;
    const char* style;  // of the cell
    const char* table;  // the table's attributes
    const char* text;   // the cell's new content
    bool inPlace;
  };
  const std::vector<Case> cases = {
      {"digits", "", "", "5678 1234 3456 9012", true},
      {"words that wrap", "width: 40px", "", "4321 8765 2109 6543", true},
      {"centred, padded, at the bottom", "text-align: center; padding: 5px 9px; vertical-align: bottom", "",
       "9876 5432 1098 7654", true},
      {"right, in the middle of a tall row", "text-align: right; vertical-align: middle", "", "1111 2222 3333 4444",
       true},
      {"collapsed borders", "border: 2px solid #00f", "style=\"border-collapse: collapse\" border=\"1\"",
       "3456 7890 1234 5678", true},
      {"spaced cells", "background: #fc0", "cellspacing=\"7\" cellpadding=\"3\"", "7777 8888 9999 0000", true},
      {"fewer words", "", "", "1234 5678", true},
      {"a longer text", "", "", "1234567890123", true},
      {"an element inside", "", "", "<b>1234</b>", true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string page =
        std::string("<html><body style=\"margin: 3px; font-family: Arial; font-size: 15px\"><p>antes</p><table ") +
        test.table + "><tr><td id=\"cell\" style=\"" + test.style +
        "\">1234 5678 9012 3456</td><td>vizinha<br>alta<br>linha</td></tr><tr><td>a</td><td>b</td></tr>"
        "</table><p>depois</p></body></html>";
    Page p(page);
    DomNode* cell = p.Id("cell");
    ASSERT_TRUE(cell);
    if (test.text[0] == '<') {
      cell->RemoveChildren();
      for (auto& child : stand_in::DomParseFragment(test.text, "td", &p.serial)) cell->Append(child);
    } else {
      stand_in::DomSetText(cell, test.text);
    }
    p.layout->MarkChanged(cell);
    p.layout->Layout(Page::kWidth, Page::kHeight);
    EXPECT_TRUE(p.layout->LastFigures().partial);
    EXPECT_EQ(test.inPlace, p.layout->LastFigures().inPlace);
    EXPECT_EQ(FreshBoxes(p.root), Boxes(p.layout.get(), p.root.get()));
    stand_in::PageLayout fresh(L"file:///C:/page.htm", [](const std::wstring&, std::string*) { return false; });
    fresh.SetRoot(p.root);
    fresh.Layout(Page::kWidth, Page::kHeight);
    const std::vector<DWORD> drawn = Pixels(p.layout.get());
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn == Pixels(&fresh)) << "the page does not look as a whole layout draws it";
  }
}

}  // namespace

// Puts the content (text, or HTML when it starts with '<') in the element.
void SetContent(Page& p, DomNode* element, const std::string& content) {
  if (!content.empty() && content[0] == '<') {
    element->RemoveChildren();
    for (auto& child : stand_in::DomParseFragment(content, element->tag, &p.serial)) element->Append(child);
  } else {
    stand_in::DomSetText(element, content);
  }
  p.layout->MarkChanged(element);
}

// The page laid out after a change has the boxes, size and pixels of the
// same tree laid out whole.
void ExpectAsAWholeLayout(Page& p) {
  EXPECT_EQ(FreshBoxes(p.root), Boxes(p.layout.get(), p.root.get()));
  stand_in::PageLayout fresh(L"file:///C:/page.htm", [](const std::wstring&, std::string*) { return false; });
  fresh.SetRoot(p.root);
  fresh.Layout(Page::kWidth, Page::kHeight);
  EXPECT_EQ(fresh.ContentSize().cx, p.layout->ContentSize().cx);
  EXPECT_EQ(fresh.ContentSize().cy, p.layout->ContentSize().cy);
  const std::vector<DWORD> drawn = Pixels(p.layout.get());
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn == Pixels(&fresh)) << "the page does not look as a whole layout draws it";
}

// A cell whose new content leaves its table's columns as they are is laid
// out alone in its column; when its row's height changes, what lies below
// moves. Content that may move a column, and tables or pages where moving
// what follows cannot be told, lay the page out whole.
TEST(PageRelayoutTest, ACellThatKeepsItsColumnsIsLaidOutInItsPlace) {
  struct Case {
    const char* name;
    const char* before;  // what comes before the table in the body
    const char* table;   // the table's attributes
    const char* style;   // the changed cell's style
    const char* was;     // the cell's content
    const char* now;     // and its new one
    const char* widest;  // the content of the widest cell of the cell's column
    const char* extra;   // rows added at the table's end
    bool inPlace;
    bool moved;
    const char* around = "";  // the style of the block around the table
  };
  const char* kWide = "uma c\xC3\xA9lula bem larga";
  // Lines of one-letter words fill the column's width: no line of other
  // text can be wider.
  std::string filled = "extraordinariamente";
  for (int i = 0; i < 60; ++i) filled += " a";
  const char* kLong = filled.c_str();
  const std::vector<Case> cases = {
      {"same width", "", "", "", "1234", "5678", kWide, "", true, false},
      {"narrower", "", "", "", "12345 67", "12", kWide, "", true, false},
      {"wider, within the column", "", "", "", "12", "1234 5678", kWide, "", true, false},
      {"wider than the column", "", "", "", "12", "um texto muito mais largo do que qualquer outro", kWide, "", true,
       false},
      {"a longer word than the column's", "", "", "", "12", "extraordinariamente", kWide, "", true, false},
      {"wraps to two lines", "", "style=\"width: 220px\"", "", "12", "palavras que passam para a linha seguinte",
       kLong, "", true, true},
      {"taller: lines broken", "", "", "", "1", "1<br>2<br>3", kWide, "", true, false},
      {"shorter: lines joined", "", "", "vertical-align: middle", "1<br>2<br>3", "9", kWide, "", true, true},
      {"taller, with a row more", "", "", "", "1", "1<br>2", kWide, "<tr><td id=\"last\">x</td><td>y</td></tr>",
       true, false},
      {"the widest cell shrinking", "", "", "", kWide, "12", "curta", "", true, false},
      {"a cell spanning columns in the table", "", "", "", "12", "1234", kWide,
       "<tr><td colspan=\"2\">junta</td></tr>", false, false},
      {"a cell spanning rows in the table", "", "", "", "12", "1234", kWide, "<tr><td rowspan=\"2\">a</td><td>b</td>"
       "</tr><tr><td>c</td></tr>", false, false},
      {"percentage widths", "", "style=\"width: 90%\"", "width: 30%", "12", "1234 56", kWide, "", true, false},
      {"percentage widths, taller", "", "style=\"width: 90%\"", "width: 30%", "12", "12<br>34", kWide, "", false,
       false},
      {"table-layout: fixed", "", "style=\"table-layout: fixed; width: 400px\"", "", "12", "1234 5678", kWide, "",
       true, false},
      {"table-layout: fixed, taller", "", "style=\"table-layout: fixed; width: 400px\"", "", "12",
       "1234 5678 9012 3456 7890 1234 5678 9012 3456 7890 1234 5678 9012 3456", kWide, "", true, true},
      {"a cell giving its height", "", "", "height: 30px", "1", "1<br>2<br>3<br>4", kWide, "", false, false},
      {"a cell on its row's baseline", "", "", "vertical-align: baseline", "1", "1<br>2", kWide, "", false, false},
      {"collapsed borders, taller", "", "style=\"border-collapse: collapse\" border=\"1\"", "padding: 4px", "1",
       "1<br>2", kWide, "", true, false},
      {"spaced cells, narrower", "", "cellspacing=\"6\" cellpadding=\"3\"", "", "1234 5678", "1", kWide, "", true,
       false},
      {"a table inside the cell", "", "", "", "12", "<table><tr><td>1</td><td>2</td></tr></table>", kWide, "",
       true, true},
      {"taller: a block inside", "", "", "", "1", "<div style=\"height: 40px\">1</div>", kWide, "", true, true},
      {"taller: a block inside, with a row more", "", "", "", "1", "<div style=\"height: 40px\">1</div>", kWide,
       "<tr><td>x</td><td>y</td></tr>", true, true},
      {"taller: a block inside, with a float on the page", "<div style=\"float: right; width: 50px\">f</div>", "",
       "", "1", "<div style=\"height: 40px\">1</div>", kWide, "", false, false},
      {"taller: a block inside, in a box of fixed height", "", "", "", "1", "<div style=\"height: 40px\">1</div>",
       kWide, "", false, false, "height: 300px"},
      {"taller, in a table with a height", "", "style=\"height: 200px\"", "", "1", "1<br>2", kWide, "", false,
       false},
      {"taller, on a page with a float", "<div style=\"float: right; width: 50px; height: 300px\">f</div>", "", "",
       "1", "1<br>2", kWide, "", false, false},
      {"narrower, on a page with a float", "<div style=\"float: right; width: 50px; height: 300px\">f</div>", "",
       "", "12345", "12", kWide, "", false, false},
      {"taller, after a box of fixed height", "<div style=\"height: 10px\"></div>", "", "", "1", "1<br>2", kWide, "",
       true, false},
      {"taller, inside a box of fixed height", "", "", "", "1", "1<br>2", kWide, "", true, false, "height: 300px"},
      {"narrower, inside a box of fixed height", "", "", "", "12345", "1", kWide, "", true, false, "height: 300px"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string page =
        std::string("<html><body style=\"margin: 3px; font-family: Arial; font-size: 15px\">") + test.before +
        "<p>antes</p><div style=\"" + test.around + "\"><table " + test.table + "><tr><td id=\"cell\" style=\"" + test.style + "\">" + test.was +
        "</td><td>vizinha</td></tr><tr><td>" + test.widest + "</td><td>b</td></tr><tr><td>a</td><td>c</td></tr>" +
        test.extra + "</table><p>depois</p></div><div>fim</div></body></html>";
    Page p(page);
    DomNode* cell = p.Id("cell");
    ASSERT_TRUE(cell);
    SetContent(p, cell, test.now);
    p.layout->Layout(Page::kWidth, Page::kHeight);
    EXPECT_TRUE(p.layout->LastFigures().partial);
    EXPECT_EQ(test.inPlace, p.layout->LastFigures().inPlace);
    EXPECT_EQ(test.moved, p.layout->LastFigures().moved);
    ExpectAsAWholeLayout(p);
  }
}

// A cell in a table inside another table's cell: the outer table's columns
// depend on how the inner one lays out in other widths, so a change that
// alters the cell's measure lays the page out whole; one that keeps it does
// not.
TEST(PageRelayoutTest, ACellOfANestedTableKeepsItsPlaceOnlyWithItsMeasure) {
  const char page[] =
      "<html><body style=\"margin: 3px; font-family: Arial; font-size: 15px\"><table><tr><td>fora</td><td>"
      "<table><tr><td id=\"inner\">1234</td><td>uma c\xC3\xA9lula larga</td></tr><tr><td>a</td><td>b</td></tr>"
      "</table></td></tr></table><p>depois</p></body></html>";
  const struct {
    const char* now;
    bool inPlace;
  } changes[] = {{"5678", true}, {"1", false}, {"1<br>2", false}};
  for (const auto& change : changes) {
    SCOPED_TRACE(change.now);
    Page p(page);
    SetContent(p, p.Id("inner"), change.now);
    p.layout->Layout(Page::kWidth, Page::kHeight);
    EXPECT_EQ(change.inPlace, p.layout->LastFigures().inPlace);
    ExpectAsAWholeLayout(p);
  }
}

// Many changes one after another, some in place and some not, some moving
// rows: each time the page is what a whole layout makes of the tree (the
// widths measured in place serve the next change's decision).
TEST(PageRelayoutTest, CellChangesInARowStayEqualToAWholeLayout) {
  std::string page = "<html><body style=\"margin: 0; font-family: Arial; font-size: 14px\"><table id=\"t\">";
  for (int i = 0; i < 8; ++i) {
    page += "<tr><td id=\"a" + std::to_string(i) + "\">" + std::to_string(i * 11) + "</td><td id=\"b" +
            std::to_string(i) + "\">linha " + std::to_string(i) + "</td></tr>";
  }
  page += "</table><p>depois da tabela</p></body></html>";
  Page p(page);
  const char* contents[] = {"mudou", "1", "duas<br>linhas", "um texto mais largo", "22", "x", "tr\xC3\xAAs<br>a<br>b",
                            "7", "mudou mais", "0"};
  int inPlace = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::string id = std::string(round % 3 ? "a" : "b") + std::to_string((round * 5) % 8);
    SetContent(p, p.Id(id.c_str()), contents[(round * 7) % 10]);
    p.layout->Layout(Page::kWidth, Page::kHeight);
    inPlace += p.layout->LastFigures().inPlace;
    EXPECT_EQ(FreshBoxes(p.root), Boxes(p.layout.get(), p.root.get()));
  }
  ExpectAsAWholeLayout(p);
  EXPECT_GT(inPlace, 0);
}

// A cell whose new content changes its table's columns' widths: where the
// table has room for all its columns at their widest and every other cell
// measures the same in any width, the columns are worked out again as the
// table does and only the cells of a column whose width changed are laid
// out again, the others moved beside them, rows growing or shrinking with
// their cells. Tables whose columns depend on their container's width or
// on cells that cannot be measured alone lay the page out whole.
TEST(PageRelayoutTest, ACellThatMovesItsColumnsLaysOutItsTableAgain) {
  struct Case {
    const char* name;
    const char* around;  // the style of the block around the table
    const char* table;   // the table's attributes
    const char* first;   // the attributes of the first row's cells (its columns' widths)
    std::vector<std::pair<const char*, const char*>> contents;  // cells given other content than the usual
    const char* changed;  // the cell changed
    const char* now;      // its new content (HTML when it starts with '<')
    bool inPlace;
    bool columns;  // the columns were worked out again
    bool moved;
    const char* before = "";  // what comes before the table in the body
  };
  const char* kWord = "extraordinariamente";
  const std::vector<Case> cases = {
      {"the first column widened", "", "", "", {}, "c1_0", "um texto mais largo", true, true, false},
      {"the middle column widened", "", "", "", {}, "c2_1", "uma linha bem mais larga", true, true, false},
      {"the last column widened", "", "", "", {}, "c0_2", "7000000 e mais", true, true, false},
      {"a column narrowed as its widest cell shrinks", "", "", "", {}, "c1_1", "x", true, true, false},
      {"collapsed borders, widened", "", "style=\"border-collapse: collapse\" border=\"2\"", "", {}, "c3_1",
       "muito mais larga", true, true, false},
      {"spaced and padded cells, narrowed", "", "cellspacing=\"5\" cellpadding=\"4\"", "", {}, "c2_0", "3", true,
       true, false},
      {"centred and padded cells, widened", "", "", "style=\"text-align: center; padding: 3px 8px\"", {}, "c0_0",
       "o primeiro mais largo", true, true, false},
      {"a width attribute on another column", "", "", "width=\"90\"", {}, "c2_2", "setecentos e mais", true, true,
       false},
      {"a width style on the changed column", "", "", "style=\"width: 40px\"", {}, "c1_0", kWord, true, true, false},
      {"a row taller as its column narrows", "", "", " style=\"width: 50px\"",
       {{"c0_1", kWord}, {"c2_1", "a b c d e f"}}, "c0_1", "x", true, true, true},
      {"a row shorter as its column widens", "", "", " style=\"width: 50px\"", {{"c2_1", "a b c d e f"}}, "c0_1",
       kWord, true, true, true},
      // The cell's own style does not give its column's width (another
      // cell's does): it keeps its own.
      {"a cell of a column sized by another cell", "", "", " style=\"width: 50px\"", {{"c2_1", "a b c d e f"}},
       "c3_1", kWord, true, true, true},
      {"rows below a taller one move, the table in a box", "padding: 5px; border: 1px solid #000", "",
       " style=\"width: 50px\"", {{"c0_1", kWord}, {"c1_1", "a b c d"}, {"c3_1", "g h i"}}, "c0_1", "y", true, true,
       true},
      {"a height in percent in a cell of a column of fixed width", "", "", " style=\"width: 50px\"",
       {{"c2_1", "<div style=\"height: 50%\">a</div>"}}, "c0_1", kWord, false, false, false},
      {"a table reaching its container's width", "width: 170px", "", "", {}, "c1_0", "um texto bem mais largo", false,
       false, false},
      {"a table filling its container, narrowed to fit", "width: 170px", "", "", {{"c1_0", "um texto bem mais largo"}},
       "c1_0", "x", true, true, true},
      {"a table as wide as its container", "", "style=\"width: 100%\"", "", {}, "c1_0", "um texto mais largo", false,
       false, false},
      {"a percentage width on a column", "", "", "style=\"width: 30%\"", {}, "c1_1", "um texto mais largo", false,
       false, false},
      {"a centred table", "", "align=\"center\"", "", {}, "c1_0", "um texto mais largo", false, false, false},
      {"a table with a height", "", "style=\"height: 300px\"", "", {}, "c1_0", "um texto mais largo", false, false,
       false},
      {"lines broken in another cell", "", "", "", {{"c2_2", "700<br>701 e mais<br>"}}, "c1_0",
       "um texto mais largo", true, true, false},
      {"lines broken in the changed cell, its row taller", "", "", "", {}, "c1_0", "<br>um texto mais largo<br>fim",
       true, true, true},
      {"an empty element in the changed cell, taller", "", "", "", {{"c1_1", "uma linha<br>b"}}, "c1_1",
       "<b></b>x<br>y<br>z", true, true, true},
      {"lines broken in the changed cell, the widest narrowed, taller", "", "", "", {{"c1_1", "uma linha<br>b"}},
       "c1_1", "<br>x<br>y<br>z", true, true, true},
      {"a break that clears", "", "", "", {{"c2_2", "700<br clear=\"all\">701"}}, "c1_0", "um texto mais largo",
       false, false, false},
      {"markup in another cell", "", "", "", {{"c2_2", "<b>700</b> e <a href=\"#x\">mais <i>um</i></a>"}}, "c1_0",
       "um texto mais largo", true, true, false},
      {"markup in the changed cell", "", "", "", {}, "c1_0", "<b>um texto</b> <span>mais largo</span>", true, true,
       false},
      {"markup with an outline in another cell", "", "", "",
       {{"c2_2", "<span style=\"padding: 0 6px; border: 2px solid #000; margin-left: 3px\">700</span>"}}, "c1_0",
       "um texto mais largo", true, true, false},
      {"markup with an outline in the changed cell, narrowed", "", "", "", {}, "c1_1",
       "<span style=\"padding: 0 9px; border-right: 3px solid #000\">x</span>", true, true, false},
      {"markup with an outline in percent in another cell", "", "", "",
       {{"c2_2", "<span style=\"padding-left: 5%\">700</span>"}}, "c1_0", "um texto mais largo", false, false,
       false},
      {"markup with a negative margin in another cell", "", "", "",
       {{"c2_2", "70 <span style=\"margin-right: -20px\">0</span> 1"}}, "c1_0", "um texto mais largo", false, false,
       false},
      {"a break with an outline in another cell", "", "", "", {{"c2_2", "70<br style=\"padding-left: 4px\">1"}},
       "c1_0", "um texto mais largo", false, false, false},
      {"a block in another cell", "", "", "", {{"c2_2", "<div>700</div>"}}, "c1_0", "um texto mais largo", false,
       false, false},
      {"an inline block in another cell", "", "", "", {{"c2_2", "<span style=\"display: inline-block\">7</span>"}},
       "c1_0", "um texto mais largo", false, false, false},
      {"an image in another cell", "", "", "", {{"c2_2", "<img width=\"20\" height=\"10\">"}}, "c1_0",
       "um texto mais largo", false, false, false},
      {"a block in the changed cell", "", "", "", {}, "c1_0", "<div>um texto mais largo</div>", false, false, false},
      {"a nested table", "", "", "", {{"c3_2", "<table><tr><td>1</td></tr></table>"}}, "c1_0",
       "um texto mais largo", false, false, false},
      {"a float on the page", "", "", "", {}, "c1_0", "um texto mais largo", false, false, false,
       "<div style=\"float: right; width: 40px; height: 20px\">f</div>"},
      {"a table in a box sized to it", "display: inline-block", "", "", {}, "c1_0", "um texto mais largo", false,
       false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string page = std::string("<html><body style=\"margin: 3px; font-family: Arial; font-size: 15px\">") +
                       test.before + "<p>antes</p><div style=\"" + test.around + "\"><table " + test.table + ">";
    const char* usual[4][3] = {{"1", "linha", "7"}, {"22", "uma linha", "70"}, {"333", "b", "700"}, {"4", "c", "7000"}};
    for (int row = 0; row < 4; ++row) {
      page += "<tr>";
      for (int col = 0; col < 3; ++col) {
        const std::string id = "c" + std::to_string(row) + "_" + std::to_string(col);
        std::string content = usual[row][col];
        for (const auto& other : test.contents) {
          if (id == other.first) content = other.second;
        }
        page += "<td id=\"" + id + "\" " + (row == 0 && col == 1 ? test.first : "") + ">" + content + "</td>";
      }
      page += "</tr>";
    }
    page += "</table><p>depois</p></div><div>fim</div></body></html>";
    Page p(page);
    DomNode* cell = p.Id(test.changed);
    ASSERT_TRUE(cell);
    SetContent(p, cell, test.now);
    p.layout->Layout(Page::kWidth, Page::kHeight);
    EXPECT_TRUE(p.layout->LastFigures().partial);
    EXPECT_EQ(test.inPlace, p.layout->LastFigures().inPlace);
    EXPECT_EQ(test.columns, p.layout->LastFigures().columns);
    EXPECT_EQ(test.moved, p.layout->LastFigures().moved);
    ExpectAsAWholeLayout(p);
  }
}

// Changes one after another that widen and narrow columns, in a table
// with a column of fixed width whose cells wrap, some putting markup or
// line breaks in a cell: each time the page is what a whole layout makes
// of the tree (the widths the grid keeps serve the next change).
TEST(PageRelayoutTest, ColumnChangesInARowStayEqualToAWholeLayout) {
  std::string page = "<html><body style=\"margin: 2px; font-family: Arial; font-size: 14px\"><p>antes</p><table>";
  for (int i = 0; i < 10; ++i) {
    page += "<tr><td id=\"a" + std::to_string(i) + "\">" + std::to_string(i * 13) + "</td><td id=\"b" +
            std::to_string(i) + "\"" + (i == 0 ? " width=\"60\"" : "") + ">palavra " + std::to_string(i) +
            " e mais</td><td id=\"c" + std::to_string(i) + "\">" + std::to_string(i) + "</td></tr>";
  }
  page += "</table><p>depois da tabela</p></body></html>";
  Page p(page);
  const char* contents[] = {"um texto mais largo", "1", "extraordinariamente", "x y", "<b>forte</b>",
                            "muito mais largo ainda", "22", "a b c d e f g", "<br>duas<br>linhas e mais", "0"};
  int columns = 0, moved = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const char* kinds = "abc";
    const std::string id = std::string(1, kinds[(round * 5 / 3) % 3]) + std::to_string((round * 7) % 10);
    SetContent(p, p.Id(id.c_str()), contents[(round * 3) % 10]);
    p.layout->Layout(Page::kWidth, Page::kHeight);
    columns += p.layout->LastFigures().columns;
    moved += p.layout->LastFigures().columns && p.layout->LastFigures().moved;
    EXPECT_EQ(FreshBoxes(p.root), Boxes(p.layout.get(), p.root.get()));
  }
  ExpectAsAWholeLayout(p);
  EXPECT_GT(columns, 0);
  EXPECT_GT(moved, 0);
}

// Elements whose computed styles are equal hold one style between them: a
// page of many equal rows holds a few styles for thousands of elements.
TEST(PageRelayoutTest, EqualStylesAreHeldOnce) {
  std::string html = "<html><body>";
  for (int i = 0; i < 300; ++i) html += "<div class=\"row\"><span>texto da linha</span> <b>negrito</b></div>\n";
  html += "</body></html>";
  Page p(html);
  const stand_in::PageLayout::MemoryFigures memory = p.layout->Memory();
  EXPECT_GT(memory.elements, 3000u);
  EXPECT_GT(memory.texts, 2000u);
  EXPECT_LT(memory.styles, 20u);
  EXPECT_GT(memory.lineItems, 2000u);
  EXPECT_GT(memory.Total(), memory.elementBytes);
}

// A table gives its cells their column's width: a cell whose style equals
// one in another table takes a style of its own for it, and the other
// table's cell keeps its own width.
TEST(PageRelayoutTest, AColumnWidthGivenToACellStaysInItsTable) {
  Page p("<html><body><table><tr><td style=\"width: 120px\">x</td></tr><tr><td id=\"y\">y</td></tr></table>"
         "<table><tr><td id=\"z\">z</td></tr></table><table><tr><td id=\"v\">z</td></tr></table></body></html>");
  RECT y = {}, z = {}, v = {};
  ASSERT_TRUE(p.layout->BoxOf(p.Id("y")->serial, &y));
  ASSERT_TRUE(p.layout->BoxOf(p.Id("z")->serial, &z));
  ASSERT_TRUE(p.layout->BoxOf(p.Id("v")->serial, &v));
  EXPECT_GE(y.right - y.left, 120);
  EXPECT_LT(z.right - z.left, 60);
  EXPECT_EQ(z.right - z.left, v.right - v.left);
}

// A change of one element's style leaves the elements that held an equal
// style as they were, and the page as a whole reading lays it out.
TEST(PageRelayoutTest, AChangeToOneOfEqualStylesLeavesTheOthers) {
  Page p("<html><body><div id=\"a\" class=\"x\">um texto</div><div id=\"b\" class=\"x\">dois textos</div>"
         "<p><span id=\"c\">tr\xC3\xAAs</span> <span id=\"d\">quatro</span></p></body></html>");
  RECT before = {}, wasD = {};
  ASSERT_TRUE(p.layout->BoxOf(p.Id("b")->serial, &before));
  ASSERT_TRUE(p.layout->BoxOf(p.Id("d")->serial, &wasD));
  p.Id("a")->SetAttribute("style", "font-size: 40px; padding: 10px");
  Mark(p, p.Id("a"));
  p.Id("c")->SetAttribute("style", "font-size: 30px");
  Mark(p, p.Id("c"));
  p.layout->Layout(Page::kWidth, Page::kHeight);
  EXPECT_TRUE(p.layout->LastFigures().partial);
  RECT a = {}, b = {}, d = {};
  ASSERT_TRUE(p.layout->BoxOf(p.Id("a")->serial, &a));
  ASSERT_TRUE(p.layout->BoxOf(p.Id("b")->serial, &b));
  ASSERT_TRUE(p.layout->BoxOf(p.Id("d")->serial, &d));
  EXPECT_GT(a.bottom - a.top, 60);
  EXPECT_EQ(before.bottom - before.top, b.bottom - b.top);
  EXPECT_EQ(before.right - before.left, b.right - b.left);
  EXPECT_EQ(wasD.right - wasD.left, d.right - d.left);
  EXPECT_EQ(FreshBoxes(p.root), Boxes(p.layout.get(), p.root.get()));
}
