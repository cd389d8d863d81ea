// Selectors answered on the page engine's element tree (querySelector,
// matches) with no layout, the index of ids kept with the tree, and the
// walk of siblings: what they answer, and what they leave to the laid-out
// page (states such as :hover).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_css.h"
#include "host/stand_in/stand_in_dom.h"

namespace {

using stand_in::DomNode;

std::shared_ptr<DomNode> TreeOf(const std::string& body) {
  unsigned serial = 1;
  return stand_in::DomParseDocument("<html><body>" + body + "</body></html>", &serial);
}

// The ids (or tags) of the elements the selectors find below root, joined
// by blanks.
std::string Found(DomNode* root, const std::string& selectors, bool firstOnly = false) {
  auto list = stand_in::CssReadTreeSelectors(selectors);
  if (!list) return "(not the tree's)";
  std::vector<DomNode*> found;
  stand_in::CssSelect(*list, root, firstOnly, &found);
  std::string out;
  for (DomNode* node : found) {
    const std::string* id = node->Attribute("id");
    out += (out.empty() ? "" : " ") + (id ? *id : node->tag);
  }
  return out;
}

const char kTreeSelectorsPage[] =
    "<div id=list class='box'>"
    "<p id=a class='item odd' title='one two'>x</p>"
    "<p id=b class='item'><span id=s1 lang='en-GB'>y</span></p>"
    "<!-- c --><p id=c class='item odd' data-x='abc'></p>"
    "<ul id=u><li id=l1>1</li><li id=l2>2</li><li id=l3>3</li><li id=l4>4</li><li id=l5>5</li></ul>"
    "</div>"
    "<div id=other><p id=d class='ITEM'><b id=e></b></p><i id=f></i></div>";

TEST(StandInTreeSelectorsTest, SelectorsFindTheElementsInDocumentOrder) {
  auto tree = TreeOf(kTreeSelectorsPage);
  struct Case {
    const char* selectors;
    const char* found;
  } cases[] = {
      {"p", "a b c d"},
      {"P.item", "a b c"},
      {".item.odd", "a c"},
      {"#list .item.odd", "a c"},
      {"#list > p > span", "s1"},
      {"div span", "s1"},
      {"#other .item", ""},  // classes keep their case
      {"#a + p", "b"},
      {"#a ~ p", "b c"},
      {"#b + p", "c"},  // the comment between is no element
      {"[title]", "a"},
      {"[title~=two]", "a"},
      {"[title~='one two']", ""},
      {"[lang|=en]", "s1"},
      {"[data-x^=ab], [data-x$=bc]", "c"},
      {"[data-x*=b]", "c"},
      {"[data-x^='']", ""},
      {"[DATA-X=\"abc\"]", "c"},
      {"li:first-child, li:last-child", "l1 l5"},
      {"li:nth-child(2n+1)", "l1 l3 l5"},
      {"li:nth-child(odd)", "l1 l3 l5"},
      {"li:nth-child(even)", "l2 l4"},
      {"li:nth-child(-n+2)", "l1 l2"},
      {"li:nth-last-child(2)", "l4"},
      {"p:nth-of-type(2)", "b"},
      {"#list > :first-child", "a"},
      {"span:only-child", "s1"},
      {"p:only-child", ""},
      {"b:only-of-type", "e"},
      {"p:empty", "c"},
      {"#list p:not(.odd)", "b"},
      {"li:not(:first-child):not(:last-child)", "l2 l3 l4"},
      {"#\\6c 1", "l1"},  // an escape
      {"#nothing p", ""},
      {"#nothing", ""},
      {"#e", "e"},
      {"p::before", ""},  // a pseudo-element matches no element
      {"p:hover", "(not the tree's)"},
      {"a:link", "(not the tree's)"},
      {"input:checked", "(not the tree's)"},
      {":root", "(not the tree's)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, Found(tree.get(), c.selectors)) << c.selectors;
  EXPECT_EQ("a", Found(tree.get(), ".item", true));
}

TEST(StandInTreeSelectorsTest, OnlyWhatIsBelowTheRootIsFoundButAncestorsCount) {
  auto tree = TreeOf(kTreeSelectorsPage);
  DomNode* list = stand_in::DomFindById(tree.get(), "list");
  DomNode* other = stand_in::DomFindById(tree.get(), "other");
  ASSERT_TRUE(list && other);
  EXPECT_EQ("a b c", Found(list, "p"));
  EXPECT_EQ("", Found(list, "#list"));  // the root itself is not below it
  EXPECT_EQ("d", Found(other, "body p"));
  EXPECT_EQ("e", Found(other, "#other b"));
  EXPECT_EQ("", Found(other, "#list p"));
  EXPECT_EQ("s1", Found(stand_in::DomFindById(tree.get(), "b"), "#list span"));
}

TEST(StandInTreeSelectorsTest, AnElementMatchesOrNot) {
  auto tree = TreeOf(kTreeSelectorsPage);
  DomNode* l3 = stand_in::DomFindById(tree.get(), "l3");
  ASSERT_TRUE(l3);
  EXPECT_TRUE(stand_in::CssMatches(*stand_in::CssReadTreeSelectors("ul li:nth-child(3)"), *l3));
  EXPECT_TRUE(stand_in::CssMatches(*stand_in::CssReadTreeSelectors("p, #l3"), *l3));
  EXPECT_FALSE(stand_in::CssMatches(*stand_in::CssReadTreeSelectors("#list > li"), *l3));
  // The same text read twice is the same list.
  EXPECT_EQ(stand_in::CssReadTreeSelectors("#list > li"), stand_in::CssReadTreeSelectors("#list > li"));
}

TEST(StandInTreeSelectorsTest, TheIdIndexFollowsTheTree) {
  auto tree = TreeOf("<p id=x>1</p><p id=y>2</p><p id=x>3</p>");
  bool only = true;
  DomNode* first = stand_in::DomFindById(tree.get(), "x", &only);
  ASSERT_TRUE(first);
  EXPECT_EQ("1", first->TextContent());
  EXPECT_FALSE(only);
  // Two elements of that id: both match, the first is found.
  EXPECT_EQ("x x", Found(tree.get(), "#x"));
  EXPECT_EQ("x", Found(tree.get(), "#x", true));

  std::shared_ptr<DomNode> keep = first->shared_from_this();
  first->parent->Remove(first);
  DomNode* second = stand_in::DomFindById(tree.get(), "x", &only);
  ASSERT_TRUE(second);
  EXPECT_EQ("3", second->TextContent());
  EXPECT_TRUE(only);

  second->SetAttribute("id", "z");
  EXPECT_EQ(nullptr, stand_in::DomFindById(tree.get(), "x"));
  EXPECT_EQ(second, stand_in::DomFindById(tree.get(), "z"));
  DomNode* y = stand_in::DomFindById(tree.get(), "y");
  ASSERT_TRUE(y);
  y->RemoveAttribute("id");
  EXPECT_EQ(nullptr, stand_in::DomFindById(tree.get(), "y"));

  // Added back before the others, it is the first again.
  DomNode* body = second->parent;
  keep->SetAttribute("id", "z");
  body->InsertBefore(keep, body->children.front().get());
  EXPECT_EQ(keep.get(), stand_in::DomFindById(tree.get(), "z", &only));
  EXPECT_FALSE(only);
  EXPECT_EQ("z z", Found(tree.get(), "body > #z"));
  // Another tree has its own ids.
  auto other = TreeOf("<b id=z></b>");
  EXPECT_EQ("b", stand_in::DomFindById(other.get(), "z")->tag);
  EXPECT_EQ(keep.get(), stand_in::DomFindById(tree.get(), "z"));
}

// The answers kept for questions asked again (the last few, while no tree
// changes) are those of the tree as it is after each kind of change: a
// class set, an element removed or added, an id changed, a second element
// of one id; a question asked again after more others than are kept, and
// the first match of a question whose full answer is kept.
TEST(StandInTreeSelectorsTest, KeptAnswersFollowEveryChangeOfTheTree) {
  auto tree = TreeOf(kTreeSelectorsPage);
  DomNode* list = stand_in::DomFindById(tree.get(), "list");
  DomNode* other = stand_in::DomFindById(tree.get(), "other");
  ASSERT_TRUE(list && other);
  unsigned serial = 1000;
  std::shared_ptr<DomNode> added = stand_in::DomMakeElement("p", &serial);
  added->SetAttribute("id", "n");
  added->SetAttribute("class", "odd item");
  std::shared_ptr<DomNode> removed;
  const struct {
    const char* change;
    std::function<void()> apply;
    const char* odd;       // #list .item.odd
    const char* firstOdd;  // the same, the first only
    const char* box;       // #box .odd
    const char* items;     // body > div > .item
  } steps[] = {
      {"none", [] {}, "a c", "a", "", "a b c"},
      {"a class set", [&] { stand_in::DomFindById(tree.get(), "b")->SetAttribute("class", "item odd"); },
       "a b c", "a", "", "a b c"},
      {"an element removed",
       [&] {
         DomNode* a = stand_in::DomFindById(tree.get(), "a");
         removed = a->shared_from_this();
         list->Remove(a);
       },
       "b c", "b", "", "b c"},
      {"an element added", [&] { list->Append(added); }, "b c n", "b", "", "b c n"},
      {"the removed one back first", [&] { list->InsertBefore(removed, list->children.front().get()); }, "a b c n",
       "a", "", "a b c n"},
      {"an id changed", [&] { list->SetAttribute("id", "box"); }, "", "", "a b c n", "a b c n"},
      {"a second element of that id",
       [&] {
         other->SetAttribute("id", "box");
         stand_in::DomFindById(tree.get(), "f")->SetAttribute("class", "odd");
       },
       "", "", "a b c n f", "a b c n"},
      {"the first of that id without it", [&] { list->RemoveAttribute("ID"); }, "", "", "f", "a b c n"},
  };
  for (const auto& step : steps) {
    step.apply();
    for (int asked = 0; asked < 2; ++asked) {
      EXPECT_EQ(step.odd, Found(tree.get(), "#list .item.odd")) << step.change << ", asked " << asked;
      EXPECT_EQ(step.firstOdd, Found(tree.get(), "#list .item.odd", true)) << step.change << ", asked " << asked;
      EXPECT_EQ(step.box, Found(tree.get(), "#box .odd")) << step.change << ", asked " << asked;
      EXPECT_EQ(step.items, Found(tree.get(), "body > div > .item")) << step.change << ", asked " << asked;
      // More other questions between than are kept.
      for (int i = 0; i < 40; ++i) Found(tree.get(), "#l" + std::to_string(i % 5 + 1) + ", p:nth-child(" +
                                                         std::to_string(i) + ")");
    }
  }
}

// The held matches (querySelectorAll's static list) are the same list for
// the same question while no tree changes; a list made before a change keeps
// its nodes, and nothing else holds a node once the tree let go of it (the
// first change lets go of what the kept answers held).
TEST(StandInTreeSelectorsTest, HeldMatchesAreAStaticListAndHoldNoNodeLongerThanTheTree) {
  auto tree = TreeOf(kTreeSelectorsPage);
  DomNode* list = stand_in::DomFindById(tree.get(), "list");
  ASSERT_TRUE(list);
  auto odd = stand_in::CssReadTreeSelectors(".item.odd");
  stand_in::CssHeldMatches first = stand_in::CssSelectHeld(*odd, tree.get(), false);
  ASSERT_EQ(2u, first->held.size());
  // The same nodes as a collection lists them.
  ASSERT_EQ(2u, first->nodes.size());
  EXPECT_EQ(first->held[0].get(), first->nodes[0]);
  EXPECT_EQ(first->held[1].get(), first->nodes[1]);
  EXPECT_EQ(first, stand_in::CssSelectHeld(*odd, tree.get(), false));
  EXPECT_EQ(1u, stand_in::CssSelectHeld(*odd, tree.get(), true)->held.size());

  std::weak_ptr<DomNode> a = first->held[0];
  list->Remove(a.lock().get());
  EXPECT_EQ("a", *first->held[0]->Attribute("id"));  // the list made before holds it still
  stand_in::CssHeldMatches second = stand_in::CssSelectHeld(*odd, tree.get(), false);
  ASSERT_EQ(1u, second->held.size());
  EXPECT_EQ("c", *second->held[0]->Attribute("id"));
  first.reset();
  EXPECT_TRUE(a.expired());

  // A list dropped at once: its nodes go with the tree's change that takes them away.
  std::weak_ptr<DomNode> c = second->held[0];
  second.reset();
  EXPECT_FALSE(c.expired());
  list->Remove(c.lock().get());
  EXPECT_TRUE(c.expired());
  DomNode* items = stand_in::DomFindById(tree.get(), "u");
  ASSERT_TRUE(items);
  std::weak_ptr<DomNode> item = stand_in::CssSelectHeld(*stand_in::CssReadTreeSelectors("li"), items, false)->held[0];
  items->RemoveChildren();
  EXPECT_TRUE(item.expired());
  EXPECT_EQ(0u, stand_in::CssSelectHeld(*stand_in::CssReadTreeSelectors("li"), items, false)->held.size());
}

// The index of ids stays while other attributes change and nodes are made
// outside the tree, and follows what changes which element an id finds.
TEST(StandInTreeSelectorsTest, TheIdIndexIsKeptThroughChangesThatMoveNoId) {
  auto tree = TreeOf("<p id=x>1</p><p id=y>2</p>");
  DomNode* x = stand_in::DomFindById(tree.get(), "x");
  ASSERT_TRUE(x);
  const unsigned long long ids = stand_in::DomIdGeneration();
  const unsigned long long trees = stand_in::DomTreeGeneration();
  unsigned serial = 100;
  std::shared_ptr<DomNode> made = stand_in::DomMakeElement("b", &serial);
  made->SetAttribute("id", "made");  // an id outside the tree: its own change
  const unsigned long long madeIds = stand_in::DomIdGeneration();
  EXPECT_NE(ids, madeIds);
  x->SetAttribute("class", "c");
  x->SetAttribute("title", "t");
  x->RemoveAttribute("title");
  std::shared_ptr<DomNode> text = stand_in::DomMakeText("text");
  EXPECT_EQ(madeIds, stand_in::DomIdGeneration());
  EXPECT_NE(trees, stand_in::DomTreeGeneration());  // the answers of selectors are let go
  EXPECT_EQ(x, stand_in::DomFindById(tree.get(), "x"));
  EXPECT_EQ(nullptr, stand_in::DomFindById(tree.get(), "made"));

  // Each change that moves an id: the element found after it.
  DomNode* body = x->parent;
  const struct {
    const char* change;
    std::function<void()> apply;
    const char* x;  // the text of the element found for "x", "-" for none
    bool only;
  } steps[] = {
      {"made element added with the id", [&] { made->SetAttribute("ID", "x"); body->Append(made); }, "1", false},
      {"the first taken away", [&] { body->Remove(x); }, "", true},
      {"an id set in any case", [&] { body->children.front()->SetAttribute("Id", "x"); }, "2", false},
      {"that id taken away", [&] { body->children.front()->RemoveAttribute("iD"); }, "", true},
      {"the content replaced", [&] { body->RemoveChildren(); }, "-", true},
  };
  for (const auto& step : steps) {
    step.apply();
    bool only = !step.only;
    DomNode* found = stand_in::DomFindById(tree.get(), "x", &only);
    EXPECT_EQ(step.x, found ? found->TextContent() : std::string("-")) << step.change;
    EXPECT_EQ(step.only, only) << step.change;
  }
}

// Words of a class list are found whole, between any blanks.
TEST(StandInTreeSelectorsTest, AClassListHasItsWordsWhole) {
  const struct {
    const char* text;
    const char* word;
    bool has;
  } cases[] = {
      {"item odd", "item", true}, {"item odd", "odd", true},  {" \titem\fodd\r\n", "odd", true},
      {"items odd", "item", false}, {"xitem", "item", false}, {"item", "", false},
      {"", "item", false},          {"a b", "a b", false},    {"odd item odd", "odd", true},
      {"Item", "item", false},      {"oddodd odd", "odd", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.has, stand_in::HasWord(c.text, c.word)) << c.text << " / " << c.word;
}

// An attribute is found by its name in any case.
TEST(StandInTreeSelectorsTest, AttributesAreFoundByNameInAnyCase) {
  unsigned serial = 1;
  auto node = stand_in::DomMakeElement("div", &serial);
  node->SetAttribute("Title", "t");
  node->attributes.emplace_back("Data-X", "x");  // as a name could be kept
  EXPECT_EQ("title", node->attributes.front().first);
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"title", "t"}, {"TITLE", "t"}, {"data-x", "x"}, {"DATA-x", "x"}, {"titl", nullptr}, {"data-xy", nullptr}};
  for (const auto& c : cases) {
    const std::string* value = node->Attribute(c.name);
    EXPECT_EQ(c.value ? std::string(c.value) : std::string("(none)"), value ? *value : std::string("(none)"))
        << c.name;
  }
}

TEST(StandInTreeSelectorsTest, ANodeKnowsItsPlaceAmongItsSiblingsAfterChanges) {
  unsigned serial = 1;
  auto parent = stand_in::DomMakeElement("div", &serial);
  std::vector<std::shared_ptr<DomNode>> made;
  for (int i = 0; i < 6; ++i) {
    made.push_back(stand_in::DomMakeElement("p", &serial));
    parent->Append(made.back());
  }
  auto check = [&parent]() {
    for (size_t i = 0; i < parent->children.size(); ++i) EXPECT_EQ(i, parent->children[i]->IndexInParent());
  };
  check();
  parent->Remove(made[0].get());
  check();
  parent->InsertBefore(made[0], made[4].get());
  check();
  parent->InsertBefore(made[5], made[1].get());  // moved within the same parent
  check();
  auto fragment = stand_in::DomMakeElement(stand_in::kDomFragmentTag, &serial);
  for (int i = 0; i < 3; ++i) fragment->Append(stand_in::DomMakeElement("b", &serial));
  parent->InsertBefore(fragment, made[2].get());
  EXPECT_EQ(9u, parent->children.size());
  check();
  EXPECT_FALSE(parent->Remove(fragment.get()));
  // Walking the tree in document order.
  std::string walked;
  for (DomNode* at = stand_in::DomNextInTree(parent.get(), parent.get()); at;
       at = stand_in::DomNextInTree(at, parent.get())) {
    walked += at->tag;
  }
  EXPECT_EQ("ppbbbpppp", walked);
}

}  // namespace
