// A page frees the elements it made for script (and their nodes) once they are out of its document and
// nothing can reach them any more.
//
// WrapNode and WrapAny make an element for each node script meets, and the page holds it in its list of
// elements (and by the node's serial) so that a node keeps one element, and with it its expandos and
// listeners, while anything can still ask for it. Out of the document, a tree of nodes that no script
// object, native holder or page state reaches again can never be asked for: its elements and nodes go.
//
// What: a sweep looks only at the elements that may be out of the document (outside_, each once: its
// node marked kDomOnSweepList while it is there), never at the page's others: those given a node out of
// the document (Element::SetNode tells NoteHeldNode, for every element made or met for a node), and
// those whose node left the document since, taken away itself or with an ancestor (the page watches its
// document: the tree tells it of each node an element holds, marked kDomHeldByElement, as it leaves).
// Those found back in the document drop out of the list (they join it again when they leave again);
// those found held stay for the next sweep. An element of a tree the list misses (none should be) holds the tree's
// node beyond the elements found, so that the tree is judged held: a miss keeps, it never frees. A tree
// taken out of the document whose top nothing holds (no element, no script object: a parent's content
// replaced) while a node below it is held is kept whole until the next sweep, which gives its root an
// element and judges it with the rest: a held node keeps its parent and the whole tree, as in a browser.
//
// When: SweepWhenDue runs where the page's work returns to the message loop (after a timer, a message of
// the view or of a form control, a call of the window or document from outside), and sweeps only when no
// frame that may hold an element or node by raw pointer runs on the thread (PageBusy: event dispatch,
// script runs and calls, handlers, timers, the messages, the window's and document's members, which
// alert's and confirm's message loops run under) and the page's engine runs no script. The elements
// added to the list since the last sweep must number kSweepAfter, and half of those the last sweep
// found held: a sweep's cost follows the list, spread over the elements added to it since. A page
// that builds rows and clears them sweeps as it clears (their elements left), not as it builds (the
// rows made out of the document are looked at once, found in it, and dropped from the list).
#include "host/stand_in/stand_in_engine.h"
#include "host/stand_in/stand_in_internal.h"

#include <algorithm>
#include <tuple>

#include "host/stand_in/stand_in_open_map.h"
#include "runtime/thread_slot.h"

namespace stand_in {

namespace {

thread_local unsigned t_busyFrames = 0;

// A sweep comes once this many elements were added to the list of those that may be out of the document.
constexpr size_t kSweepAfter = 1024;

const DomNode* TreeRoot(const DomNode* node) {
  while (node->parent) node = node->parent;
  return node;
}

// The root of the node's tree: the document when the node is in it. (*inDocument: a node found in it
// last, which the walks of the nodes near it, as a row's cells after the row, meet before the root.)
const DomNode* RootOf(const DomNode* node, const DomNode* document, const DomNode** inDocument) {
  const DomNode* at = node;
  while (at->parent && at != *inDocument) at = at->parent;
  if (at != document && at != *inDocument) return at;
  *inDocument = node;
  return document;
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
// outnumber its elements. (pending: room for the walk, kept from tree to tree.) With the page's engine
// given, a node's holders may also be engine objects made over the node alone (*byObjects set when one is).
bool HeldOnlyByTree(const DomNode* root, size_t elementCount, std::vector<const DomNode*>* pending,
                    const PageScriptEngine* engine = nullptr, bool* byObjects = nullptr) {
  long beyondParents = 0;
  pending->assign(1, root);
  while (!pending->empty()) {
    const DomNode* node = pending->back();
    pending->pop_back();
    beyondParents += node->weak_from_this().use_count() - (node->parent ? 1 : 0);
    if (engine) {
      const ULONG objects = engine->NodeReferences(node);
      beyondParents -= static_cast<long>(objects);
      if (objects) *byObjects = true;
    }
    if (beyondParents > static_cast<long>(elementCount)) return false;
    for (const auto& child : node->children) pending->push_back(child.get());
  }
  return true;
}

// The documents watched on this thread: (root, the watch's context, its functions).
struct DocumentWatch {
  DomNode* root;
  void* context;
  DomLeftFunction left;
  DomDroppedFunction dropped;
};
ThreadSlot<std::vector<DocumentWatch>> g_documentWatches;

}  // namespace

void DomWatchDocument(void* context, DomNode* root, DomLeftFunction left, DomDroppedFunction dropped) {
  // The context's watch goes (its root may be gone already: its mark stays on a root still held,
  // which no watch answers), and so does any other of the root's (one whose context went without
  // stopping it, at the place of a root since freed).
  std::vector<DocumentWatch>& watches = g_documentWatches.Get();
  auto replaced = [&](const DocumentWatch& watch) { return watch.context == context || watch.root == root; };
  watches.erase(std::remove_if(watches.begin(), watches.end(), replaced), watches.end());
  if (!root) return;
  root->marks |= kDomWatchedDocument;
  watches.push_back({root, context, left, dropped});
}

void DomTakenOut(const DomNode* from, const std::shared_ptr<DomNode>* nodes, size_t count) {
  if (!count) return;
  std::vector<DocumentWatch>* watches = g_documentWatches.Find();
  if (!watches || watches->empty()) return;
  const DomNode* root = TreeRoot(from);
  const DocumentWatch* watch = nullptr;
  const bool fromDocument = (root->marks & kDomWatchedDocument) != 0;
  if (fromDocument) {
    for (const DocumentWatch& each : *watches) {
      if (each.root == root) watch = &each;
    }
    if (!watch) return;
  } else {
    // A tree out of every document (one script made, or took out, and changes there): its nodes leave no
    // document, but a top that falls apart as the taking ends would leave a held node below it without
    // its parent all the same, as a subtree cleared out of a tree script keeps. A page of this thread keeps
    // that top until its sweep (the thread's first page: the page's own where a thread runs one).
    watch = &watches->front();
  }
  for (size_t i = 0; i < count; ++i) {
    DomNode* top = nodes[i].get();
    // (Held by the taking alone, the top goes as it ends: a node below it held by more than its parent
    // would be left without its parent.)
    const bool onlyTaken = nodes[i].use_count() == 1;
    if (!fromDocument && !onlyTaken) continue;
    bool heldBelow = false;
    for (DomNode* node = top; node; node = DomNextInTree(node, top)) {
      if (fromDocument && (node->marks & kDomHeldByElement)) watch->left(watch->context, node);
      heldBelow = heldBelow || (onlyTaken && node != top && node->weak_from_this().use_count() > 1);
      if (heldBelow && !fromDocument) break;
    }
    if (heldBelow) watch->dropped(watch->context, nodes[i]);
  }
}

unsigned* PageBusy::ThisThread() { return &t_busyFrames; }
bool PageBusy::Any() { return t_busyFrames != 0; }

void Element::SetNode(std::shared_ptr<DomNode> node) {
  node_ = std::move(node);
  if (page_) page_->NoteHeldNode(this);
}

void Page::NoteHeldNode(Element* element) {
  DomNode* node = element->Node().get();
  if (!node) return;
  node->marks |= kDomHeldByElement;
  if (TreeRoot(node) != dom_.get() && !(node->marks & kDomOnSweepList)) {
    node->marks |= kDomOnSweepList;
    outside_.push_back(element);
  }
}

void Page::NoteWaitingNode(DomNode* node) {
  // (Told by the document's watch when it leaves, as an element's node is.)
  node->marks |= kDomHeldByElement;
  if (TreeRoot(node) != dom_.get() && !(node->marks & kDomOnSweepList)) {
    node->marks |= kDomOnSweepList;
    waitingOutside_.push_back(node);
  }
}

void Page::WatchDocument() {
  DomWatchDocument(
      this, dom_.get(),
      [](void* context, DomNode* node) {
        Page* page = static_cast<Page*>(context);
        if (node->marks & kDomOnSweepList) return;
        const auto found = page->wrappers_.find(node->serial);
        if (found == page->wrappers_.end() || found->second->Node().get() != node) {
          if (node->marks & kDomOwnValuesWaiting) page->NoteWaitingNode(node);
          return;
        }
        node->marks |= kDomOnSweepList;
        page->outside_.push_back(found->second);
      },
      // A tree taken away whose top nothing holds while a node of it is held (the tree taken away by
      // a parent's content replaced, its root never met by script): kept whole until the next sweep,
      // which gives its root an element and lets it go with the rest once nothing reaches any of it.
      [](void* context, const std::shared_ptr<DomNode>& top) {
        Page* page = static_cast<Page*>(context);
        if (!page->stopped) page->KeepTreeUntilSwept(top);
      });
}

void Page::SweepWhenDue() {
  if (stopped || PageBusy::Any() || (engine_ && engine_->Running())) return;
  if (outside_.size() + waitingOutside_.size() - outsideKept_ < std::max(kSweepAfter, outsideKept_ / 2)) return;
  Sweep();
}

size_t Page::Sweep() {
  if (stopped) return 0;
  WrapTreesUntilSwept();
  // The elements of the list out of the document by the root of their tree, each once, and the nodes
  // whose values wait for their elements out of it (element null): judged alike, a node's entry holding
  // it as its element would (those back in the document wait on, listed again when they leave).
  struct Outside {
    const DomNode* root;
    Element* element;
    DomNode* waiting;
    bool operator<(const Outside& other) const {
      return std::tie(root, element, waiting) < std::tie(other.root, other.element, other.waiting);
    }
    bool operator==(const Outside& other) const {
      return root == other.root && element == other.element && waiting == other.waiting;
    }
  };
  std::vector<Outside> outside;
  const DomNode* document = dom_.get();
  const DomNode* inDocument = document;
  for (Element* element : outside_) {
    DomNode* node = element->Node().get();
    const DomNode* root = node ? RootOf(node, document, &inDocument) : document;
    if (root != document) {
      outside.push_back({root, element, nullptr});
    } else if (node) {
      node->marks &= static_cast<unsigned char>(~kDomOnSweepList);  // until it leaves again
    }
  }
  outside_.clear();
  // (One that became its element's since is on the elements' list already.)
  for (DomNode* node : waitingOutside_) {
    if (!(node->marks & kDomOwnValuesWaiting)) continue;
    const DomNode* root = RootOf(node, document, &inDocument);
    if (root != document) {
      outside.push_back({root, nullptr, node});
    } else {
      node->marks &= static_cast<unsigned char>(~kDomOnSweepList);
    }
  }
  waitingOutside_.clear();
  std::sort(outside.begin(), outside.end());
  // (Each is there once, by its node's mark; one counted twice would pass for a holder of its tree.)
  outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
  // What the page keeps by raw pointer stays.
  OpenMap<const Element*, bool> kept;
  if (!outside.empty()) {
    auto keep = [&kept](const Element* element) {
      if (element) kept[element] = true;
    };
    keep(focused_);
    keep(body);
    for (const Element* script : scripts_) keep(script);
    for (const auto& entry : formFields_) keep(entry.first);
    for (const auto& entry : behaviorSerials_) keep(entry.first);
  }
  // Every tree is judged before any goes: letting one go releases what its listeners and expandos held,
  // which only ever makes another tree less reachable, never frees a node or element judged held.
  // A tree is held, free to go, or held by nothing but its elements' engine objects: the engine's
  // collector then tells whether script still reaches any of those (an element whose handler closes
  // over its own object holds that object only through what the element holds), and the tree is judged
  // again once it has looked.
  enum class Hold { kNone, kHeld, kByObjects };
  std::vector<const DomNode*> pending;
  // (extra: holders of the tree's root beyond those the tree has, the sweep's own.)
  auto judge = [&](size_t first, size_t end, size_t extra) {
    bool byObjects = false;
    for (size_t at = first; at < end; ++at) {
      Element* element = outside[at].element;
      if (!element) continue;
      if (kept.count(element) || element->HoldsOwnState()) return Hold::kHeld;
      const ULONG others = OtherReferences(element);
      if (others <= (engine_ ? engine_->UnreachableReferences(element) : 0)) continue;
      if (!engine_ || others > engine_->ObjectReferences(element)) return Hold::kHeld;
      byObjects = true;
    }
    const DomNode* root = outside[first].root;
    if (HeldOnlyByTree(root, end - first + extra, &pending)) return byObjects ? Hold::kByObjects : Hold::kNone;
    if (!engine_ || !HeldOnlyByTree(root, end - first + extra, &pending, engine_.get(), &byObjects)) {
      return Hold::kHeld;
    }
    return byObjects ? Hold::kByObjects : Hold::kHeld;
  };
  std::vector<size_t> ends;
  std::vector<Hold> holds;
  ScriptHeldTrees byObjects;
  for (size_t first = 0, end = 0; first < outside.size(); first = end) {
    end = first;
    while (end < outside.size() && outside[end].root == outside[first].root) ++end;
    ends.push_back(end);
    holds.push_back(judge(first, end, 0));
    if (holds.back() != Hold::kByObjects) continue;
    for (size_t at = first; at < end; ++at) {
      if (outside[at].element) byObjects.elements.push_back(outside[at].element);
    }
    byObjects.ends.push_back(byObjects.elements.size());
    byObjects.roots.push_back(outside[first].root);
  }
  if (!byObjects.ends.empty()) {
    // (The roots stay while the collector frees what held them: the trees are judged again.)
    std::vector<std::shared_ptr<DomNode>> collected;
    for (const DomNode* root : byObjects.roots) collected.push_back(const_cast<DomNode*>(root)->shared_from_this());
    engine_->CollectHeldTrees(byObjects);
    for (size_t i = 0, first = 0; i < ends.size(); first = ends[i++]) {
      if (holds[i] == Hold::kByObjects) holds[i] = judge(first, ends[i], 1);
    }
  }
  std::vector<Element*> freed;
  std::vector<DomNode*> waitingFreed;
  std::vector<std::shared_ptr<DomNode>> roots;
  for (size_t i = 0, first = 0, end = 0; i < ends.size(); first = end, ++i) {
    end = ends[i];
    const DomNode* root = outside[first].root;
    if (holds[i] != Hold::kNone) {
      for (size_t at = first; at < end; ++at) {
        if (outside[at].element) {
          outside_.push_back(outside[at].element);
        } else {
          waitingOutside_.push_back(outside[at].waiting);
        }
      }
      continue;
    }
    // The tree goes down whole from its root once its elements let go of their nodes.
    roots.push_back(const_cast<DomNode*>(root)->shared_from_this());
    for (size_t at = first; at < end; ++at) {
      Element* element = outside[at].element;
      if (!element) {
        waitingFreed.push_back(outside[at].waiting);
        continue;
      }
      DomNode* node = element->Node().get();
      const auto wrapper = wrappers_.find(node->serial);
      if (wrapper != wrappers_.end() && wrapper->second == element) wrappers_.erase(wrapper);
      node->marks |= kDomSweptAway;
      freed.push_back(element);
    }
  }
  // The values that waited for elements no one can reach go, as those elements would have.
  for (DomNode* node : waitingFreed) {
    node->marks &= static_cast<unsigned char>(~(kDomOwnValuesWaiting | kDomOnSweepList));
    ownValuesWaiting_.erase(node);
  }
  outsideKept_ = outside_.size() + waitingOutside_.size();
  if (freed.empty()) return 0;
  // Out of the page's list first (in its order: found by their nodes' marks), then let go of.
  std::vector<Element*> going;
  going.reserve(freed.size());
  size_t staying = 0, seenBefore = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    Element* element = elements_[i];
    const DomNode* node = element->Node().get();
    if (!node || !(node->marks & kDomSweptAway)) {
      elements_[staying++] = element;
      continue;
    }
    // The elements without a node seen so far keep their places before looseSeen_.
    if (i < looseSeen_) ++seenBefore;
    going.push_back(element);
  }
  elements_.resize(staying);
  looseSeen_ -= seenBefore;
  for (Element* element : freed) element->Node()->marks &= static_cast<unsigned char>(~kDomSweptAway);
  for (Element* element : going) {
    if (engine_) engine_->ForgetUnreachable(element);
    element->Detach();
    element->Release();
  }
  roots.clear();
  return going.size();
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

LONG StandInPageScriptEngineMade(HWND window) {
  stand_in::Page* page = stand_in::PageInWindow(window);
  return page ? (page->StartedGlobal() ? 1 : 0) : -1;
}
