// The reader of plain fragments: every text it reads gives the tree the HTML parser gives (kinds,
// tags, attributes in order, texts, serials in document order, parents), and it leaves to the parser
// every text whose reading differs from plain nesting (a table of such texts, then many fragments
// made at random from the markup scripts write, in the contexts innerHTML meets).
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_fragment_reader.h"

namespace {

using stand_in::DomNode;
using Nodes = std::vector<std::shared_ptr<DomNode>>;

// Everything of the nodes the tree keeps: kinds, tags, attributes in order, texts, serials from the
// first, and whether each node's parent and place among its siblings are set.
void Dump(const DomNode& node, const DomNode* parent, size_t index, unsigned firstSerial, std::string* out) {
  if (node.parent != parent) *out += "[parent?]";
  if (parent && node.IndexInParent() != index) *out += "[index?]";
  switch (node.kind) {
    case DomNode::kText:
      *out += "T(" + node.text + ")";
      return;
    case DomNode::kComment:
      *out += "C(" + node.text + ")";
      return;
    case DomNode::kElement:
      break;
  }
  *out += "<" + node.tag + "#" + std::to_string(node.serial - firstSerial);
  for (const auto& attribute : node.attributes) *out += " " + attribute.first + "=(" + attribute.second + ")";
  *out += ">";
  for (size_t i = 0; i < node.children.size(); ++i) Dump(*node.children[i], &node, i, firstSerial, out);
  *out += "</" + node.tag + ">";
}

std::string Dump(const Nodes& nodes, unsigned firstSerial, unsigned nextSerial) {
  std::string out;
  for (const auto& node : nodes) Dump(*node, nullptr, 0, firstSerial, &out);
  return out + " next#" + std::to_string(nextSerial - firstSerial);
}

// The parser's reading of the fragment, dumped.
std::string ParsersReading(const std::string& html, const std::string& context) {
  unsigned serial = 40;
  Nodes nodes = stand_in::DomParseFragmentFully(html, context, &serial);
  return Dump(nodes, 40, serial);
}

// The plain reader's, or "" where it leaves the text to the parser (then checked to leave the
// serials and the list as they were).
std::string PlainReading(const std::string& html, const std::string& context) {
  unsigned serial = 40;
  Nodes nodes;
  if (!stand_in::DomReadPlainFragment(html, context, &serial, &nodes)) {
    EXPECT_EQ(serial, 40u) << html;
    EXPECT_TRUE(nodes.empty()) << html;
    return "";
  }
  return Dump(nodes, 40, serial);
}

TEST(StandInFragmentReaderTest, ReadsPlainMarkupAsTheParserDoes) {
  const char* const plain[] = {
      "<div class=\"row odd\"><span>row 1</span><b>7</b></div><div class=\"row even\"><span>row 2</span></div>",
      "text only",
      "  \n\t",
      "<DIV ID=A Class='x y' data-Value=\"1\">x</DIV>",
      // References: the common names, numbers, an ampersand that starts none, a query in a value.
      "a &amp; b &lt;c&gt; &quot;&apos; &nbsp;&copy;&hellip;&#65;&#x1F600;&#x263a; & x",
      "<a href=\"page?a=1&b=2&amp;c=3\" title='&lt;&quot;&gt;'>l</a>",
      "<a href=x?q=1&b=2>u</a>",
      // Text beyond ASCII (two, three and four bytes).
      "<p>\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80</p>",
      "<i title=\"\xE2\x82\xAC\">\xE2\x82\xAC</i>",
      // Void elements, self-closed or not; attributes without values; the first of a name counts.
      "<br><br/><img src=a.png alt=''><input type=checkbox checked disabled /><hr><wbr>",
      "<span id=a id=b ID=c class=k>x</span>",
      "<span data-vyncc-node=\"7\" data-vyncc-checked id=s>s</span>",
      // Nested blocks, lists, headings, formatting elements, an anchor and a button.
      "<ul><li>a</li><li><b>b</b> <i><u>c</u></i></li></ul><ol><li><div><p>x</p></div></li></ol>",
      "<h1>t</h1><h2><em>e</em></h2><p><a href=#>a</a> <button>b</button></p>",
      "<b><b><b><b>x</b></b></b></b>y",
      "<section><article><header>h</header><footer>f</footer></article></section>",
      // Elements left open at the end stay open, as the parser leaves them.
      "<div><span>a",
      "<p>one",
      "<label for=x>l</label><kbd>k</kbd><sub>1</sub><sup>2</sup><time>t</time><small>s</small>",
      "<div\nclass=\"a\"\tid=b\f>x</div >",
      "<span title = \"x\" >y</span>",
  };
  for (const char* html : plain) {
    const std::string reading = PlainReading(html, "div");
    EXPECT_NE(reading, "") << html;
    EXPECT_EQ(reading, ParsersReading(html, "div")) << html;
  }
}

TEST(StandInFragmentReaderTest, LeavesToTheParserWhatItReadsInAWayOfItsOwn) {
  struct Case {
    std::string html;
    const char* context;
  };
  const Case cases[] = {
      // Implied ends and misnesting.
      {"<p>one<p>two", "div"},
      {"<p>a<div>b</div>", "div"},
      {"<p><span>a<h1>b</h1></span>", "div"},
      {"<ul><li>a<li>b</ul>", "div"},
      {"<li><span><li>", "div"},
      {"<h1>a<h2>b", "div"},
      {"<b><i>x</b>y</i>", "div"},
      {"<a href=1>x<a href=2>y</a></a>", "div"},
      {"<button>x<button>y", "div"},
      {"<div>x</span></div>", "div"},
      {"</div>", "div"},
      {"</br>", "div"},
      {"<div/>x", "div"},
      // Elements the standard treats apart: tables, forms' lists, scripts, raw text, unknown ones.
      {"<table><tr><td>1</td></tr></table>", "div"},
      {"<tr><td>a</td></tr>", "tbody"},
      {"<select><option>a</select>", "div"},
      {"<script>a<b</script>", "div"},
      {"<textarea>a</textarea>", "div"},
      {"<pre>\nx</pre>", "div"},
      {"<custom-thing>x</custom-thing>", "div"},
      {"<VYN:Button id=b />x", "div"},
      {"<nobr>a</nobr>", "div"},
      {"<image src=x>", "div"},
      // Comments, doctypes and stray markup characters.
      {"a<!-- c -->b", "div"},
      {"<!DOCTYPE html>", "div"},
      {"a < b", "div"},
      {"<?x?>", "div"},
      {"a <", "div"},
      // References the reader does not know or that read apart.
      {"&copy x", "div"},
      {"&nosuch;", "div"},
      {"&notit;", "div"},
      {"&#128;", "div"},
      {"&#0;", "div"},
      {"&#xD800;", "div"},
      {"&#65", "div"},
      {"&#x;", "div"},
      {"<a title=\"&copy x\">", "div"},
      // Characters the parser replaces or reads apart.
      {std::string("a\0b", 3), "div"},
      {"a\r\nb", "div"},
      {"a\x01" "b", "div"},
      {"\xC2\x85", "div"},
      {"\xEF\xB7\x90", "div"},
      {"\xED\xA0\x80", "div"},
      {"\xFF", "div"},
      {"\xE6\x97", "div"},
      // Attributes in error, tags that never end.
      {"<span a='x'b='y'>", "div"},
      {"<span a\"b=1>", "div"},
      {"<span =a>", "div"},
      {"<span a=>", "div"},
      {"<span a=b\"c>", "div"},
      {"<span a/b>", "div"},
      {"<span", "div"},
      {"<span a='x", "div"},
      {"x</span", "div"},
      // Contexts read in another mode.
      {"<b>x</b>", "table"},
      {"<b>x</b>", "select"},
      {"<b>x</b>", "textarea"},
      {"<b>x</b>", "script"},
      {"<b>x</b>", "html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainReading(c.html, c.context), "") << c.html << " in " << c.context;
    // Read as the parser reads it all the same.
    unsigned serial = 40;
    const Nodes nodes = stand_in::DomParseFragment(c.html, c.context, &serial);
    EXPECT_EQ(Dump(nodes, 40, serial), ParsersReading(c.html, c.context)) << c.html << " in " << c.context;
  }
  // Deeper than half the tree's limit.
  std::string deep;
  for (int i = 0; i < stand_in::kDomMaxDepth; ++i) deep += "<span>";
  EXPECT_EQ(PlainReading(deep + "x", "div"), "");
}

// Fragments made at random of the markup scripts write (and some the reader leaves to the parser): the
// reader's tree is the parser's wherever it reads one, and it reads most plain ones.
TEST(StandInFragmentReaderTest, ReadsRandomFragmentsAsTheParserDoes) {
  const char* const tags[] = {"div", "span", "p", "b", "i", "a", "li", "ul", "ol", "h1", "h2", "button", "em",
                              "strong", "section", "label", "table", "td", "tr", "select", "option", "form",
                              "nobr", "pre", "DIV", "Span", "font", "u", "small", "address", "dl", "dd"};
  // Half the fragments of these alone (the elements the reader reads), nested at random.
  const char* const plainTags[] = {"div", "span", "p", "b", "i", "a", "li", "ul", "h1", "h2", "button", "em",
                                   "section", "label", "address", "font", "DIV"};
  const char* const voids[] = {"br", "img", "hr", "input", "wbr", "area", "col"};
  const char* const attributes[] = {" class=\"row odd\"", " id=x", " title='a &amp; b'", " data-x", " ID=y",
                                    " href=\"?a=1&b=2\"", " value=\"&lt;&#65;\"", " checked",
                                    " onclick=\"f(&quot;x&quot;)\"",
                                    " title=\"\xC3\xA9\"", " a=b", " style=\"color: red\"", " x='&copy;'",
                                    " data-vyncc-node=3", " n=\"&nosuch;\""};
  const char* const texts[] = {"text", " ", "\n", "a &amp; b", "&copy;", "&#65;", "&#x1F600;", "&nosuch;",
                               "&", "\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\t", "&lt",
                               "<!-- c -->", "&nbsp;", "x&y", "&amp;&amp;", "1 < 2"};
  const char* const contexts[] = {"div", "span", "p", "body", "td", "li", "ul", "b", "custom-box", "table",
                                  "tbody", "select", "pre", "button", "a", "h1", "head", "form"};
  std::mt19937 random(20261217);
  auto pick = [&random](auto& list) { return list[random() % (sizeof(list) / sizeof(list[0]))]; };
  int read = 0;
  const int kFragments = 20000;
  for (int i = 0; i < kFragments; ++i) {
    std::string html;
    std::vector<std::string> open;
    const bool plainOnly = i % 2 == 0;
    auto pickTag = [&]() -> std::string { return plainOnly ? pick(plainTags) : pick(tags); };
    const int tokens = 1 + static_cast<int>(random() % 24);
    for (int t = 0; t < tokens; ++t) {
      const unsigned kind = random() % 10;
      if (kind < 3) {
        std::string tag = pickTag();
        html += "<" + tag;
        for (unsigned a = random() % 3; a > 0; --a) html += pick(attributes);
        html += ">";
        open.push_back(tag);
      } else if (kind < 6 && !open.empty()) {
        // Mostly the open element's end tag; now and then another's.
        const std::string tag = random() % 8 ? open.back() : pickTag();
        html += "</" + tag + ">";
        open.pop_back();
      } else if (kind < 7) {
        html += std::string("<") + pick(voids) + (random() % 2 ? "/>" : ">");
      } else if (!plainOnly || random() % 4 == 0) {
        html += pick(texts);
      } else {
        html += "x";
      }
    }
    const std::string context = plainOnly ? "div" : pick(contexts);
    const std::string reading = PlainReading(html, context);
    if (reading.empty()) continue;
    ++read;
    ASSERT_EQ(reading, ParsersReading(html, context)) << html << " in " << context;
  }
  // Many of them are read.
  EXPECT_GT(read, 1000);
}

}  // namespace
