// How the page engine reads HTML into its element tree where the browser
// control reads otherwise than the HTML standard: a prefixed element written
// self-closed (<ns:name ... />) is empty, and what follows it are its
// siblings.
#include <gtest/gtest.h>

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

}  // namespace
