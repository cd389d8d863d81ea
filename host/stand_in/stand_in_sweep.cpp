// A page frees the elements it made for script (and their nodes) once they are out of its document and
// nothing can reach them any more.
//
// WrapNode and WrapAny make an element for each node script meets, and the page holds it in its list of
// elements (and by the node's serial) so that a node keeps one element, and with it its expandos and
// listeners, while anything can still ask for it. Out of the document, a tree of nodes that no script
// object, native holder or page state reaches again can never be asked for: its elements and nodes go.
//
// When: SweepWhenDue runs where the page's work returns to the message loop (after a timer, a message of
// the view or of a form control, a call of the window or document from outside), and sweeps only when no
// frame that may hold an element or node by raw pointer runs on the thread (PageBusy: event dispatch,
// script runs and calls, handlers, timers, the messages, the window's and document's members, which
// alert's and confirm's message loops run under) and the page's engine runs no script. The count of
// elements must have grown by half since the last sweep: a sweep walks the page's elements once, so its
// cost is spread over the elements made since.
#include "host/stand_in/stand_in_engine.h"
#include "host/stand_in/stand_in_internal.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace stand_in {

namespace {

thread_local unsigned t_busyFrames = 0;

// The first sweep comes when the page holds this many elements (a page that makes few never sweeps).
constexpr size_t kFirstSweepAt = 2048;

const DomNode* TreeRoot(const DomNode* node) {
  while (node->parent) node = node->parent;
  return node;
}

// The references to an element beyond the page's own.
ULONG OtherReferences(Element* element) {
  const ULONG count = element->AddRef();
  element->Release();
  return count - 2;  // the page's and the one just taken
}

// True when every node of the tree is held only by its parent and by the given count of the page's
// elements: nothing else (a collection's owner, a fragment or template script holds, an event on its
// way, a form control, a style object) holds one of them.
bool HeldOnlyByTree(const DomNode* root, const std::unordered_map<const DomNode*, long>& elementsOn) {
  std::vector<const DomNode*> pending{root};
  while (!pending.empty()) {
    const DomNode* node = pending.back();
    pending.pop_back();
    const auto found = elementsOn.find(node);
    const long expected = (node->parent ? 1 : 0) + (found != elementsOn.end() ? found->second : 0);
    if (node->weak_from_this().use_count() > expected) return false;
    for (const auto& child : node->children) pending.push_back(child.get());
  }
  return true;
}

}  // namespace

unsigned* PageBusy::ThisThread() { return &t_busyFrames; }
bool PageBusy::Any() { return t_busyFrames != 0; }

void Page::SweepWhenDue() {
  if (stopped || PageBusy::Any() || (engine_ && engine_->Running())) return;
  if (elements_.size() < std::max(sweepAt_, kFirstSweepAt)) return;
  Sweep();
  sweepAt_ = elements_.size() + elements_.size() / 2;
}

size_t Page::Sweep() {
  if (stopped) return 0;
  // What the page keeps by raw pointer stays.
  std::unordered_set<const Element*> kept{focused_, body};
  kept.insert(scripts_.begin(), scripts_.end());
  for (const auto& entry : formFields_) kept.insert(entry.first);
  for (const auto& entry : behaviorSerials_) kept.insert(entry.first);
  // The elements out of the document by the root of their tree.
  struct Tree {
    std::vector<size_t> elements;  // indexes in elements_
    bool held = false;
  };
  std::unordered_map<const DomNode*, Tree> trees;
  const DomNode* document = dom_.get();
  for (size_t i = 0; i < elements_.size(); ++i) {
    const DomNode* node = elements_[i]->Node().get();
    if (!node) continue;  // scripts, frames and behaviour tags of their own
    const DomNode* root = TreeRoot(node);
    if (root == document) continue;
    Tree& tree = trees[root];
    tree.elements.push_back(i);
    Element* element = elements_[i];
    if (!tree.held) {
      tree.held = kept.count(element) || element->HoldsOwnState() ||
                  OtherReferences(element) > (engine_ ? engine_->UnreachableReferences(element) : 0);
    }
  }
  // Every tree is judged before any goes: letting one go releases what its listeners and expandos held,
  // which only ever makes another tree less reachable, never frees a node or element judged held.
  std::vector<bool> freed(elements_.size(), false);
  std::vector<std::shared_ptr<DomNode>> roots;
  size_t count = 0;
  std::unordered_map<const DomNode*, long> elementsOn;
  for (auto& entry : trees) {
    Tree& tree = entry.second;
    if (tree.held) continue;
    elementsOn.clear();
    for (size_t i : tree.elements) ++elementsOn[elements_[i]->Node().get()];
    if (!HeldOnlyByTree(entry.first, elementsOn)) continue;
    // The tree goes down whole from its root once its elements let go of their nodes.
    roots.push_back(const_cast<DomNode*>(entry.first)->shared_from_this());
    for (size_t i : tree.elements) {
      Element* element = elements_[i];
      const auto wrapper = wrappers_.find(element->Node()->serial);
      if (wrapper != wrappers_.end() && wrapper->second == element) wrappers_.erase(wrapper);
      freed[i] = true;
      ++count;
    }
  }
  if (!count) return 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (!freed[i]) continue;
    Element* element = elements_[i];
    elements_[i] = nullptr;
    if (engine_) engine_->ForgetUnreachable(element);
    element->Detach();
    element->Release();
  }
  roots.clear();
  // The list closes up; the elements without a node seen so far keep their places before looseSeen_.
  size_t kept_ = 0, seenBefore = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (freed[i]) {
      if (i < looseSeen_) ++seenBefore;
      continue;
    }
    elements_[kept_++] = elements_[i];
  }
  elements_.resize(kept_);
  looseSeen_ -= seenBefore;
  return count;
}

namespace {

BOOL CALLBACK FindPageBelow(HWND child, LPARAM out) {
  auto* page = static_cast<Page*>(GetPropW(child, kPageProperty));
  if (!page) return TRUE;
  *reinterpret_cast<Page**>(out) = page;
  return FALSE;
}

// The page shown in the window or in a window below it, or null.
Page* PageInWindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  if (auto* page = static_cast<Page*>(GetPropW(window, kPageProperty))) return page;
  Page* found = nullptr;
  EnumChildWindows(window, FindPageBelow, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

}  // namespace stand_in

LONG StandInPageElementCount(HWND window) {
  stand_in::Page* page = stand_in::PageInWindow(window);
  return page ? static_cast<LONG>(page->Elements().size()) : -1;
}

LONG StandInSweepPage(HWND window) {
  stand_in::Page* page = stand_in::PageInWindow(window);
  if (!page || stand_in::PageBusy::Any()) return -1;
  return static_cast<LONG>(page->Sweep());
}
