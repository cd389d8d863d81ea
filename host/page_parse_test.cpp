// How the page engine reads HTML into its element tree: as the HTML standard
// reads it (fragments in their context, entities, comments, tables, scripts),
// except where the browser control reads otherwise: a prefixed element
// written self-closed (<ns:name ... />) is empty, and what follows it are its
// siblings.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_dom.h"

namespace {

// The elements below node as "tag(children...)", texts as 't', blanks left out.
std::string Shape(const stand_in::DomNode& node) {
  std::string out;
  for (const auto& child : node.children) {
    if (child->kind == stand_in::DomNode::kText) {
      if (child->text.find_first_not_of(" \t\r\n") != std::string::npos) out += "'" + child->text + "'";
      continue;
    }
    if (child->kind != stand_in::DomNode::kElement) continue;
    out += child->tag + "(" + Shape(*child) + ")";
  }
  return out;
}

TEST(PageParseTest, APrefixedElementWrittenSelfClosedIsEmpty) {
  struct Case {
    const char* body;
    const char* shape;  // the body's content
  };
  const Case cases[] = {
      {"<VYN:Initialize /><div id=x>a</div>", "vyn:initialize()div('a')"},
      {"<VYN:Initialize/><p>a</p>", "vyn:initialize()p('a')"},
      {"<div><VYN:Key id=\"k\" path=\"a/b\" /><span>a</span></div><p>b</p>", "div(vyn:key()span('a'))p('b')"},
      {"<table><tr><td><VYN:Cell /><b>a</b></td></tr></table>", "table(tbody(tr(td(vyn:cell()b('a')))))"},
      {"<VYN:A /><VYN:B />text", "vyn:a()vyn:b()'text'"},
      // Written open, it holds what it holds until it is closed.
      {"<VYN:Open>a<b>b</b></VYN:Open><p>c</p>", "vyn:open('a'b('b'))p('c')"},
      // A tag with a slash in an attribute's value is not self-closed.
      {"<VYN:Open path=\"a/\">a</VYN:Open>", "vyn:open('a')"},
      // Elements without a prefix are read as the HTML standard reads them.
      {"<custom-thing /><p>a</p>", "custom-thing(p('a'))"},
  };
  for (const Case& c : cases) {
    unsigned serial = 1;
    std::shared_ptr<stand_in::DomNode> root =
        stand_in::DomParseDocument(std::string("<!DOCTYPE html><html><body>") + c.body + "</body></html>", &serial, nullptr);
    stand_in::DomNode* body = stand_in::DomFindTag(root.get(), "body");
    ASSERT_NE(body, nullptr) << c.body;
    EXPECT_EQ(Shape(*body), c.shape) << c.body;
  }
}

TEST(PageParseTest, AFragmentKeepsAPrefixedSelfClosedElementEmpty) {
  unsigned serial = 1;
  std::vector<std::shared_ptr<stand_in::DomNode>> nodes =
      stand_in::DomParseFragment("<VYN:Button id=\"b\" /><span>a</span>", "div", &serial);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0]->tag, "vyn:button");
  EXPECT_TRUE(nodes[0]->children.empty());
  EXPECT_EQ(nodes[1]->tag, "span");
  EXPECT_EQ(nodes[1]->parent, nullptr);
}

// The HTML of a fragment's nodes, as innerHTML writes it.
std::string Written(const std::vector<std::shared_ptr<stand_in::DomNode>>& nodes) {
  std::string out;
  for (const auto& node : nodes) stand_in::DomWriteHtml(*node, false, &out);
  return out;
}

TEST(PageParseTest, AFragmentReadsAsTheHtmlStandardReadsItInItsContext) {
  struct Case {
    const char* html;
    const char* context;
    const char* written;
  };
  const Case cases[] = {
      // Entities in text and attributes; attribute names in lower case.
      {"a &amp; b &lt;c&gt; &copy; &#x41;&#66; &nosuch;", "div", "a &amp; b &lt;c&gt; \xC2\xA9 AB &amp;nosuch;"},
      {"<a TITLE='x &quot;y&quot; &amp; z' HREF=x>l</a>", "div", "<a title=\"x &quot;y&quot; &amp; z\" href=\"x\">l</a>"},
      // Comments where they stand.
      {"<!-- note --><p>x<!--in--></p>y<!---->", "div", "<!-- note --><p>x<!--in--></p>y<!---->"},
      // Tables: rows go into a body; a row in a table's body context keeps its cells; out of a
      // table, table tags are dropped.
      {"<table><tr><td>1</td><td>2</tr></table>", "div", "<table><tbody><tr><td>1</td><td>2</td></tr></tbody></table>"},
      {"<tr><td>a</td></tr><tr><td>b", "tbody", "<tr><td>a</td></tr><tr><td>b</td></tr>"},
      {"<td>x</td><td>y", "tr", "<td>x</td><td>y</td>"},
      {"<tr><td>a</td></tr>", "div", "a"},
      {"<table><b>x</b><tr><td>c</td></tr></table>", "div", "<b>x</b><table><tbody><tr><td>c</td></tr></tbody></table>"},
      {"<table><col><tr><td>c</table>", "div",
       "<table><colgroup><col></colgroup><tbody><tr><td>c</td></tr></tbody></table>"},
      // Scripts and styles keep their text as it stands, tags and all.
      {"<script>if (a < b && c) x = '<div>';</script><p>after", "div",
       "<script>if (a < b && c) x = '<div>';</script><p>after</p>"},
      {"<style>p > b { color: red }</style>", "div", "<style>p > b { color: red }</style>"},
      // Implied ends, misnested formatting elements, options in a select.
      {"<p>one<p>two<ul><li>a<li>b</ul>", "div", "<p>one</p><p>two</p><ul><li>a</li><li>b</li></ul>"},
      {"<b><i>x</b>y</i>", "div", "<b><i>x</i></b><i>y</i>"},
      {"<option>a<option>b", "select", "<option>a</option><option>b</option>"},
      {"<input type=text value=\"v\"><br>text", "div", "<input type=\"text\" value=\"v\"><br>text"},
      // Void elements have no end tag; text escapes its markup characters (quotes only in attributes).
      {"<area><base><embed><hr><img><link><meta><param><source><track><wbr><p>x</p>", "div",
       "<area><base><embed><hr><img><link><meta><param><source><track><wbr><p>x</p>"},
      {"a \"q\" &gt; b &lt;&amp;<i title='<\"&amp;\">'>i</i>", "div",
       "a \"q\" &gt; b &lt;&amp;<i title=\"&lt;&quot;&amp;&quot;&gt;\">i</i>"},
      {"<xmp>a<b>&amp;</xmp><noembed><i>&lt;</noembed>", "div", "<xmp>a<b>&amp;</xmp><noembed><i>&lt;</noembed>"},
      // The page's own attributes of serials and states are not taken from the text.
      {"<span data-vyncc-node=\"7\" data-vyncc-checked id=s>s</span>", "div", "<span id=\"s\">s</span>"},
      {"", "div", ""},
      {"", "tbody", ""},
  };
  for (const Case& c : cases) {
    unsigned serial = 1;
    EXPECT_EQ(Written(stand_in::DomParseFragment(c.html, c.context, &serial)), c.written)
        << c.html << " in " << c.context;
  }
}

TEST(PageParseTest, ALargeFragmentKeepsEveryNodeInOrderWithSerialsInDocumentOrder) {
  std::string html;
  for (int i = 0; i < 3000; ++i) {
    html += "<div class=\"row " + std::string(i % 2 ? "odd" : "even") + "\"><span>row " + std::to_string(i) +
            "</span><b>" + std::to_string(i * 7) + "</b></div>";
  }
  // A text longer than the arena's blocks.
  const std::string longText(200000, 'x');
  html += "<p>" + longText + "</p>";
  for (int round = 0; round < 3; ++round) {
    unsigned serial = 100;
    std::vector<std::shared_ptr<stand_in::DomNode>> nodes = stand_in::DomParseFragment(html, "div", &serial);
    ASSERT_EQ(nodes.size(), 3001u);
    EXPECT_EQ(Written(nodes), html);
    unsigned expected = 100;
    for (size_t i = 0; i < 3000; ++i) {
      const stand_in::DomNode& row = *nodes[i];
      EXPECT_EQ(row.parent, nullptr);
      ASSERT_EQ(row.children.size(), 2u);
      EXPECT_EQ(row.serial, expected++);
      EXPECT_EQ(row.children[0]->serial, expected++);
      EXPECT_EQ(row.children[1]->serial, expected++);
      EXPECT_EQ(row.children[1]->parent, &row);
      EXPECT_EQ(row.children[1]->IndexInParent(), 1u);
      EXPECT_EQ(row.children[0]->children[0]->text, "row " + std::to_string(i));
    }
    EXPECT_EQ(nodes[3000]->TextContent(), longText);
    EXPECT_EQ(serial, expected + 1);
  }
}

TEST(PageParseTest, ADocumentKeepsItsHeadBodyCommentsAndMode) {
  struct Case {
    const char* html;
    const char* written;
    stand_in::DomMode mode;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><title>t &amp; u</title><!--c--><table><td>a</table>",
       "<html><head><title>t &amp; u</title><!--c--></head><body><table><tbody><tr><td>a</td></tr></tbody></table>"
       "</body></html>",
       stand_in::DomMode::kStandards},
      {"<html lang=en><body onload=\"go()\"><script>var s = '</p>';</script>x",
       "<html lang=\"en\"><head></head><body onload=\"go()\"><script>var s = '</p>';</script>x</body></html>",
       stand_in::DomMode::kQuirks},
      {"", "<html><head></head><body></body></html>", stand_in::DomMode::kQuirks},
  };
  for (const Case& c : cases) {
    unsigned serial = 1;
    stand_in::DomMode mode = stand_in::DomMode::kStandards;
    std::shared_ptr<stand_in::DomNode> root = stand_in::DomParseDocument(c.html, &serial, &mode);
    std::string written;
    stand_in::DomWriteHtml(*root, false, &written);
    EXPECT_EQ(written, c.written) << c.html;
    EXPECT_EQ(mode, c.mode) << c.html;
  }
}

// A fragment is read in the mode of the document it is for (the parser reads no doctype for it):
// in quirks mode a table stays in the paragraph it starts in. Parses in one mode leave the next in
// its own.
TEST(PageParseTest, AFragmentIsReadInItsDocumentsMode) {
  struct Case {
    stand_in::DomMode mode;
    const char* written;
  };
  const Case cases[] = {
      {stand_in::DomMode::kQuirks, "<p>a<table><tbody><tr><td>c</td></tr></tbody></table></p>"},
      {stand_in::DomMode::kStandards, "<p>a</p><table><tbody><tr><td>c</td></tr></tbody></table>"},
      {stand_in::DomMode::kLimitedQuirks, "<p>a</p><table><tbody><tr><td>c</td></tr></tbody></table>"},
      {stand_in::DomMode::kQuirks, "<p>a<table><tbody><tr><td>c</td></tr></tbody></table></p>"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      unsigned serial = 1;
      EXPECT_EQ(Written(stand_in::DomParseFragment("<p>a<table><td>c</table>", "div", &serial, c.mode)), c.written)
          << static_cast<int>(c.mode);
      // A document between fragments, in the other mode.
      stand_in::DomParseDocument(c.mode == stand_in::DomMode::kQuirks ? "<!DOCTYPE html><p>x" : "<p>x", &serial);
    }
  }
  unsigned serial = 1;
  EXPECT_EQ(Written(stand_in::DomParseFragment("<p>a<table></table>", "div", &serial)), "<p>a</p><table></table>");
}

// How many elements deep the tree below node goes.
int Depth(const stand_in::DomNode& node) {
  int deepest = 0;
  std::vector<std::pair<const stand_in::DomNode*, int>> stack{{&node, 0}};
  while (!stack.empty()) {
    auto [at, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    for (const auto& child : at->children) {
      if (child->kind == stand_in::DomNode::kElement) stack.push_back({child.get(), depth + 1});
    }
  }
  return deepest;
}

TEST(PageParseTest, DeepInputIsReadWithoutExhaustingTheStack) {
  // 120,000 levels, each a scope's edge (the parser's scope checks stay short): the deepest
  // element allowed takes what lies below it.
  std::string deep;
  for (int i = 0; i < 40000; ++i) deep += "<svg><foreignObject><div>";
  unsigned serial = 1;
  std::shared_ptr<stand_in::DomNode> root = stand_in::DomParseDocument("<body>" + deep + "end", &serial);
  EXPECT_EQ(Depth(*root), stand_in::kDomMaxDepth);
  EXPECT_EQ(root->TextContent(), "end");
  std::vector<std::shared_ptr<stand_in::DomNode>> nodes = stand_in::DomParseFragment(deep + "end", "div", &serial);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(Depth(*nodes[0]) + 1, stand_in::kDomMaxDepth);
  EXPECT_EQ(nodes[0]->TextContent(), "end");
  // A frameset after it takes the body's place: the parser lets the deep body go (a walk down
  // all its levels).
  root = stand_in::DomParseDocument(deep + "<frameset></frameset>", &serial);
  std::string written;
  stand_in::DomWriteHtml(*root, false, &written);
  EXPECT_EQ(written, "<html><head></head><frameset></frameset></html>");
  // So on a thread that runs fibers of its own (the parse takes a thread of its own there).
  ASSERT_NE(ConvertThreadToFiber(nullptr), nullptr);
  root = stand_in::DomParseDocument(deep + "<frameset></frameset>", &serial);
  EXPECT_TRUE(IsThreadAFiber());
  ConvertFiberToThread();
  written.clear();
  stand_in::DomWriteHtml(*root, false, &written);
  EXPECT_EQ(written, "<html><head></head><frameset></frameset></html>");
}

}  // namespace
