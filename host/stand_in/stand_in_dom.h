// The element tree of a page in the stand-in engine: what the HTML parser
// made of the document, changed by script, and written back out as HTML for
// layout. Elements carry a serial number that the laid-out document keeps
// (as an attribute), so that a laid-out element leads back to its node.
//
// Reading is bounded for outside input: nesting deeper than kDomMaxDepth is
// flattened into the deepest allowed element, and a document of more than
// kDomMaxNodes nodes keeps its first ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/stand_in/stand_in_front_gap_vector.h"

namespace stand_in {

constexpr int kDomMaxDepth = 200;
constexpr size_t kDomMaxNodes = 200000;
// The attribute that carries a node's serial number into the layout.
constexpr char kDomSerialAttribute[] = "data-vyncc-node";
// The tag of a document fragment: an element outside the document whose children go where it is
// inserted.
constexpr char kDomFragmentTag[] = "#document-fragment";

// Counts the changes of the element trees of this thread (a node dropped,
// moved, or an attribute set; a node made is in no tree yet, and a node made
// where a freed one was is told apart by the count of its freeing): what is
// read from a tree and kept
// (the answers of selectors, the lists of collections) holds while the count
// stays the same.
unsigned long long DomTreeGeneration();
void DomTreeChanged();
// Counts only the changes that can change which element an id finds: an
// element with an id freed, nodes that hold one moved, added or taken away,
// an id set or taken away (not a node made, which is in no tree yet, nor
// another attribute). The index of
// ids holds while it stays the same. DomTreeChanged counts here too.
unsigned long long DomIdGeneration();
// A change that moves no node and sets no id (counted by DomTreeGeneration
// alone). Adding, moving or taking away nodes none of which holds an element
// with an id counts as such a change: what an id finds stays the same.
void DomTreeChangedBesideIds();
struct DomNode;
// The change of a node freed: one of the id counts when it is an element with an id.
void DomNodeFreed(const DomNode& node);
// Keeps the object (nodes a kept answer hands out) until the trees next
// change: the first change lets go of it, so that what is kept of a tree
// holds no node longer than the tree does.
void DomHoldUntilChange(std::shared_ptr<const void> held);

struct DomNode : std::enable_shared_from_this<DomNode> {
  enum Kind : unsigned char { kElement, kText, kComment };
  DomNode() = default;
  // A child that outlives its parent (its element or a script holds it) is a root from then on.
  ~DomNode() {
    for (const auto& child : children) {
      if (child->parent == this) child->parent = nullptr;
    }
    DomNodeFreed(*this);
  }
  DomNode(const DomNode&) = delete;
  DomNode& operator=(const DomNode&) = delete;

  // The small members first, side by side: a node is a block of its own, and the largest part of a
  // page's tree.
  Kind kind = kElement;
  // A form field's own state once script or the user changed it; its attribute stays the default
  // (defaultChecked, defaultSelected, defaultValue) that a form's reset goes back to. -1: the
  // checked (an option's selected) attribute says. Until script or the user checked or unchecked
  // it itself (checkedChanged), a change of that attribute sets it again. A text field's value
  // once script or the user changed it (null until then: most nodes are no fields and pay a pointer).
  signed char checkedness = -1;
  bool checkedChanged = false;
  // The page's sweep's marks (kDomHeldByElement, kDomWatchedDocument, kDomSweptAway, kDomOnSweepList).
  unsigned char marks = 0;
  unsigned serial = 0;
  // Where an element whose content overflows it is scrolled to (pixels).
  long scrollLeft = 0;
  long scrollTop = 0;
  mutable size_t indexHint = 0;  // see IndexInParent
  std::string tag;  // lower case
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // text and comment nodes
  DomNode* parent = nullptr;
  // Emptied from the front without moving the others at each step (stand_in_front_gap_vector.h).
  FrontGapVector<std::shared_ptr<DomNode>> children;
  std::unique_ptr<std::string> changedValue;

  // The attribute's value (names match in any case), or null.
  const std::string* Attribute(const std::string& name) const { return Attribute(name.c_str()); }
  const std::string* Attribute(const char* name) const;
  void SetAttribute(const std::string& name, const std::string& value);
  void RemoveAttribute(const std::string& name);
  // The text of the node and its descendants (comments and scripts left out).
  std::string TextContent() const;
  // Adds the child at the end (taken away from its old parent first); false
  // when the child is this node or one of its ancestors. A fragment's
  // children are added in its place, leaving it empty.
  bool Append(const std::shared_ptr<DomNode>& child);
  bool InsertBefore(const std::shared_ptr<DomNode>& child, const DomNode* before);
  // Takes the child away; false when it is not a child of this node.
  bool Remove(const DomNode* child);
  void RemoveChildren();
  bool IsAncestorOf(const DomNode* node) const;
  // Where the node is among its parent's children (the parent's child
  // count when it has none). Remembers the last answer, so that walking
  // siblings one by one costs no search.
  size_t IndexInParent() const;
  bool IsFragment() const {
    return kind == kElement && tag.size() == sizeof(kDomFragmentTag) - 1 && tag[0] == '#' && tag == kDomFragmentTag;
  }
};

// A node's marks: a page's element holds it; it is the root of a document a page watches; a sweep is
// letting go of the element that holds it (while the sweep runs); the element that holds it is on the
// list of those the page's next sweep looks at; values wait for its element.
constexpr unsigned char kDomHeldByElement = 1;
constexpr unsigned char kDomWatchedDocument = 2;
constexpr unsigned char kDomSweptAway = 4;
constexpr unsigned char kDomOnSweepList = 8;
// The page keeps values of the element's own for the element it has not made yet (setAttribute called
// on the standard engine's node object without its element).
constexpr unsigned char kDomOwnValuesWaiting = 16;
// A page watches its document on its thread: each node below the root marked kDomHeldByElement that
// leaves the document (taken away itself or with an ancestor) is told to `left` with the context, so
// that the page's sweep looks at the elements out of the document without walking the others
// (stand_in_sweep.cpp); and a node taken away that nothing but the taking holds, with a node below it
// that something else holds (an element, a script's object), is told to `dropped`: its tree would fall
// apart under the held node as the taking ends; such a node taken away in a tree out of every document
// is told to the thread's first watch. A null root stops the context's watch.
using DomLeftFunction = void (*)(void* context, DomNode* node);
using DomDroppedFunction = void (*)(void* context, const std::shared_ptr<DomNode>& top);
void DomWatchDocument(void* context, DomNode* root, DomLeftFunction left, DomDroppedFunction dropped);
// Tells the watch of the tree `from` is in (the nodes' parent until now) of the nodes taken away from
// it (called by the tree's changes).
void DomTakenOut(const DomNode* from, const std::shared_ptr<DomNode>* nodes, size_t count);

// Text as UTF-8 and back (no byte-order mark).
std::string Utf8Of(const std::wstring& text);
std::wstring Utf16Of(const std::string& text);
// Adds one code point as UTF-8 (none, a surrogate's half or one past Unicode: the replacement character).
void AppendUtf8(uint32_t code, std::string* out);
// The standard engine writes a lone surrogate of a text as the three bytes of its code unit, which is
// no UTF-8: as UTF-16 it is that code unit again, as a BSTR holds it; made UTF-8 it is one replacement
// character, as a BSTR's conversion makes it (in place: the same three bytes' room).
std::wstring Utf16OfScriptText(const char* text, size_t length);
void MendLoneSurrogates(std::string* text);
// True when every character of the text is ASCII: UTF-8 and UTF-16 write it as the same numbers (most
// of a page's names and values), taken over one by one without asking the system.
bool AsciiOnly(const char* text, size_t length);
bool AsciiOnly(const wchar_t* text, size_t length);

// The mode a document's doctype, or its lack, selects (the HTML standard's
// rules).
enum class DomMode { kStandards, kLimitedQuirks, kQuirks };

// Parses a document into a tree whose root is the html element; serials are
// given from *nextSerial on; *mode (when asked) gets the document's mode.
std::shared_ptr<DomNode> DomParseDocument(const std::string& html, unsigned* nextSerial, DomMode* mode = nullptr);
// Parses a fragment (innerHTML) as the content of an element of that tag, in
// the mode of the document it is for: plain markup straight into nodes
// (stand_in_fragment_reader.h), anything else by the HTML parser.
std::vector<std::shared_ptr<DomNode>> DomParseFragment(const std::string& html, const std::string& contextTag,
                                                       unsigned* nextSerial, DomMode mode = DomMode::kStandards);
// The same read by the HTML parser whatever the text holds.
std::vector<std::shared_ptr<DomNode>> DomParseFragmentFully(const std::string& html, const std::string& contextTag,
                                                            unsigned* nextSerial, DomMode mode = DomMode::kStandards);
// A new node (a text node's kind and an element's tag are the caller's to set). Its block comes from
// the nodes' pool: the blocks of nodes freed are made again (stand_in_node_pool.cpp).
std::shared_ptr<DomNode> DomNewNode();
// The most freed blocks the pool keeps (about 3 MB of nodes): more than a large innerHTML makes at
// once, little beside what a page holds; the others go back to the heap.
constexpr size_t kDomNodePoolMostKept = 16384;
// What the pool has done: blocks asked of the heap, blocks taken again from the pool, blocks kept now.
struct DomNodePoolFigures {
  size_t fromHeap = 0;
  size_t reused = 0;
  size_t kept = 0;
};
DomNodePoolFigures DomNodePoolNow();
std::shared_ptr<DomNode> DomMakeElement(const std::string& tag, unsigned* nextSerial);
std::shared_ptr<DomNode> DomMakeText(const std::string& text);
// The node as HTML. The layout form (forLayout) gives each element its
// serial and writes the elements that behaviours draw (their style names a
// behaviour) as empty boxes: they draw themselves over those rectangles.
void DomWriteHtml(const DomNode& node, bool forLayout, std::string* out);
// True when the element's style names a behaviour.
bool DomDrawnByBehavior(const DomNode& node);
// The style a behaviour's element is laid out with: its own, positioned
// absolutely when it gives a left or top but no position (the engine's
// habit for behaviours), with its width and height attributes as sizes
// when the style has none.
std::string DomBehaviorBoxStyle(const DomNode& node);
// True for the elements HTML gives no content or end tag (br, img, input...).
bool DomVoidTag(const std::string& tag);
// The HTML of the node's children (innerHTML).
std::string DomInnerHtml(const DomNode& node);
// The first element below root (itself included) with that id, or null.
// The ids of the last tree asked are kept (see DomIdGeneration). *only (when
// asked) tells whether no other element below root has that id.
DomNode* DomFindById(DomNode* root, const std::string& id, bool* only = nullptr);
// The node after this one in document order below root (root's
// descendants only), or null: a walk that lists nothing.
DomNode* DomNextInTree(const DomNode* node, const DomNode* root);
// The target of a fragment ("page#name"): the first element below root whose
// id is the name or that is an <a> of that name; null when there is none.
DomNode* DomFindAnchor(DomNode* root, const std::string& name);
// The named anchors (<a name>) below root, in document order.
std::vector<DomNode*> DomAnchors(DomNode* root);
// Every element below root (itself included) in document order.
void DomElements(DomNode* root, std::vector<DomNode*>* out);
// The option elements of a select, in order.
std::vector<DomNode*> DomOptions(DomNode* select);
// Marks the option at that index selected and the others not (-1: none).
void DomSelectOption(DomNode* select, long index);
// Whether a check box or radio button is checked, an option selected, now.
bool DomChecked(const DomNode& node);
// Checks or unchecks it (selects an option); checking a radio button unchecks the others of its
// name in its form (or its tree, outside a form).
void DomSetChecked(DomNode* node, bool on);
// The radio buttons of the radio's group (its name's, in its form or, outside
// a form, in its tree), itself among them; none for another node.
std::vector<DomNode*> DomRadioGroup(DomNode* node);
// An input's value now (its value attribute until script or the user gives it one).
std::string DomFieldValue(const DomNode& node);
void DomSetFieldValue(DomNode* node, const std::string& value);
// The attribute to put in the layout's copy of a field that is checked or selected now (its
// :checked state), whatever its attributes say.
constexpr char kDomCheckedStateAttribute[] = "data-vyncc-checked";
// Takes the fields below root (a form) back to their defaults: their attributes (a form's reset).
void DomResetFields(DomNode* root);
// Replaces the element's content with one text.
void DomSetText(DomNode* node, const std::string& text);
// The first element below root with that tag (lower case), or null.
DomNode* DomFindTag(DomNode* root, const std::string& tag);

}  // namespace stand_in
