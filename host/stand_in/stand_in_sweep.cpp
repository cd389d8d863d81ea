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

// True when every node of the tree is held only by its parent and by the page's elements of the tree
// (elementCount of them, each holding its node): nothing else (a collection's owner, a fragment or template
// script holds, an event on its way, a form control, a style object) holds one of them. Each node has at
// least those holders, so the tree is held elsewhere as soon as its nodes' holders beyond their parents
// outnumber its elements. (pending: room for the walk, kept from tree to tree.)
bool HeldOnlyByTree(const DomNode* root, size_t elementCount, std::vector<const DomNode*>* pending) {
  long beyondParents = 0;
  pending->assign(1, root);
  while (!pending->empty()) {
    const DomNode* node = pending->back();
    pending->pop_back();
    beyondParents += node->weak_from_this().use_count() - (node->parent ? 1 : 0);
    if (beyondParents > static_cast<long>(elementCount)) return false;
    for (const auto& child : node->children) pending->push_back(child.get());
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
  WrapTreesUntilSwept();
  // What the page keeps by raw pointer stays.
  std::unordered_set<const Element*> kept{focused_, body};
  kept.insert(scripts_.begin(), scripts_.end());
  for (const auto& entry : formFields_) kept.insert(entry.first);
  for (const auto& entry : behaviorSerials_) kept.insert(entry.first);
  // The elements out of the document by the root of their tree: (root, index in elements_), each tree's
  // together in the order they were made. A tree's elements mostly come one after another in the list
  // (made together), so it is their runs that are put in order.
  std::vector<std::pair<const DomNode*, size_t>> outside;
  struct Run {
    const DomNode* root;
    size_t first, end;  // in outside
    bool operator<(const Run& other) const {
      return root != other.root ? root < other.root : first < other.first;
    }
  };
  std::vector<Run> runs;
  const DomNode* document = dom_.get();
  for (size_t i = 0; i < elements_.size(); ++i) {
    const DomNode* node = elements_[i]->Node().get();
    if (!node) continue;  // scripts, frames and behaviour tags of their own
    const DomNode* root = TreeRoot(node);
    if (root == document) continue;
    if (runs.empty() || runs.back().root != root) runs.push_back({root, outside.size(), outside.size()});
    outside.emplace_back(root, i);
    runs.back().end = outside.size();
  }
  std::sort(runs.begin(), runs.end());
  if (runs.size() > 1) {
    std::vector<std::pair<const DomNode*, size_t>> grouped;
    grouped.reserve(outside.size());
    for (const Run& run : runs) grouped.insert(grouped.end(), outside.begin() + run.first, outside.begin() + run.end);
    outside.swap(grouped);
  }
  // Every tree is judged before any goes: letting one go releases what its listeners and expandos held,
  // which only ever makes another tree less reachable, never frees a node or element judged held.
  std::vector<bool> freed(elements_.size(), false);
  std::vector<std::shared_ptr<DomNode>> roots;
  std::vector<const DomNode*> pending;
  size_t count = 0;
  for (size_t first = 0, end = 0; first < outside.size(); first = end) {
    const DomNode* root = outside[first].first;
    bool held = false;
    for (end = first; end < outside.size() && outside[end].first == root; ++end) {
      Element* element = elements_[outside[end].second];
      held = held || kept.count(element) || element->HoldsOwnState() ||
             OtherReferences(element) > (engine_ ? engine_->UnreachableReferences(element) : 0);
    }
    if (held || !HeldOnlyByTree(root, end - first, &pending)) continue;
    // The tree goes down whole from its root once its elements let go of their nodes.
    roots.push_back(const_cast<DomNode*>(root)->shared_from_this());
    for (size_t at = first; at < end; ++at) {
      Element* element = elements_[outside[at].second];
      const auto wrapper = wrappers_.find(element->Node()->serial);
      if (wrapper != wrappers_.end() && wrapper->second == element) wrappers_.erase(wrapper);
      freed[outside[at].second] = true;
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
