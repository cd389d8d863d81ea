// Live collections of the page's tree (childNodes, children, all, forms,
// rows, cells, options, getElementsByTagName...): a collection keeps the
// nodes it listed and lists them again only once the tree changed since, so
// it follows the tree as script changes it while coll[i] in a loop walks
// nothing.
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <cwctype>
#include <sstream>
#include <unordered_map>

#include "host/com_object.h"
#include "host/stand_in/stand_in_css.h"
#include "host/stand_in/stand_in_engine_members.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_kept_blocks.h"
#include "runtime/thread_slot.h"

namespace stand_in {
namespace {

enum : DISPID {
  kIdLength = 1,
  kIdItem,
  kIdNamedItem,
  kIdTags,
  kIdAdd,
  kIdRemove,
  kIdSelectedIndex,
  kIdIndexBase = 0x10000,   // [index]
  kIdNameBase = 0x20000000,  // [name], by the names asked so far
};

bool IsIndex(const wchar_t* name, LONG* index) {
  if (!name || !*name) return false;
  LONG value = 0;
  for (const wchar_t* at = name; *at; ++at) {
    if (!iswdigit(*at) || value > 0xFFFF) return false;
    value = value * 10 + (*at - L'0');
  }
  *index = value;
  return true;
}

// Asked of a page object: answers the collection behind it (CollectionView*), held as the object.
constexpr IID kIidCollectionView = {0x5D0A7E42, 0x1C93, 0x4F6B, {0x8A, 0x25, 0x71, 0xE4, 0x0B, 0x9C, 0x36, 0xD8}};

const VARIANT* PutArgument(const DISPPARAMS* params) {
  return params && params->cArgs ? &params->rgvarg[0] : nullptr;
}


class NodeCollection;

using SharedNodes = std::shared_ptr<std::vector<DomNode*>>;
// The thread's kept answer of the elements below root by tag or class (below).
SharedNodes Listing(DomNode* root, ElementListing listing, const std::string& argument);

// Each node's childNodes while something holds it, so that a node answers the same collection again
// (`n.childNodes === n.childNodes`, and what script put on it stays), as in the browsers; not held: a
// collection going leaves null in its place, which the node's next collection takes without making an
// entry again (a loop that reads `childNodes.length` of a few nodes makes no entries); the places left
// null are dropped when there are many. The nodes of a page are used on its thread alone.
std::mutex g_childNodesLock;
std::unordered_map<const DomNode*, NodeCollection*> g_childNodes;
constexpr size_t kChildNodesPlaces = 4096;
size_t g_childNodesBound = kChildNodesPlaces;  // the places kept before the null ones are dropped

void ForgetChildNodes(const DomNode* node, NodeCollection* collection) {
  std::lock_guard<std::mutex> hold(g_childNodesLock);
  const auto found = g_childNodes.find(node);
  if (found != g_childNodes.end() && found->second == collection) found->second = nullptr;
}

// Only the collections asked last keep their lists (a page that makes a
// collection at every round leaves many to its garbage collection, and each
// would hold its list until then); behind a lock, as pages run on threads
// of their own.
std::mutex g_keptLock;
NodeCollection* g_kept[16] = {};
size_t g_keptNext = 0;

const NamedId kMemberNames[] = {{L"length", kIdLength}, {L"item", kIdItem},   {L"namedItem", kIdNamedItem},
                                 {L"tags", kIdTags},     {L"add", kIdAdd},     {L"remove", kIdRemove},
                                 {L"selectedIndex", kIdSelectedIndex}};

class NodeCollection final : public PageBound, public CollectionView {
 public:
  NodeCollection(Page* page, NodeProducer producer, CollectionKind kind, std::shared_ptr<DomNode> owner)
      : PageBound(page), producer_(std::move(producer)), kind_(kind), owner_(std::move(owner)) {}
  // The elements below owner by tag or class, listed as Listing keeps them.
  NodeCollection(Page* page, ElementListing listing, std::string argument, CollectionKind kind,
                 std::shared_ptr<DomNode> owner)
      : PageBound(page), kind_(kind), owner_(std::move(owner)), listing_(listing), argument_(std::move(argument)) {}
  // A list that follows no change of the tree (querySelectorAll): these nodes, whatever the tree does.
  NodeCollection(Page* page, SharedNodes fixed, CollectionKind kind)
      : PageBound(page), kind_(kind), fixed_(std::move(fixed)) {}
  // Blocks of the collections gone serve the next ones (a page may make one at every look-up).
  static void* operator new(size_t size) { return CollectionBlocks().Take(size); }
  static void operator delete(void* block, size_t size) { CollectionBlocks().Give(block, size); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == kIidCollectionView && out) {
      *out = static_cast<CollectionView*>(this);
      AddRef();
      return S_OK;
    }
    return PageBound::QueryInterface(iid, out);
  }
  const char* InterfaceName() const override {
    return kind_ == CollectionKind::kNodeList  ? "NodeList"
           : kind_ == CollectionKind::kOptions ? "HTMLOptionsCollection"
           : kind_ == CollectionKind::kAll     ? "HTMLAllCollection"
                                               : "HTMLCollection";
  }

  STDMETHODIMP GetDispID(BSTR name, DWORD, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    const DISPID member = Member(name);
    if (member != DISPID_UNKNOWN) {
      *id = member;
      return S_OK;
    }
    LONG index = 0;
    if (IsIndex(name, &index)) {
      *id = kIdIndexBase + index;
      return S_OK;
    }
    // A name: known when an element of the collection has it as its id or
    // name now (script may ask it again later, when it may have none).
    DISPID known = names_.Find(name, false);
    if (!known && Named(Utf8Of(name))) known = names_.Find(name);
    if (!known) {
      *id = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    *id = kIdNameBase + known;
    return S_OK;
  }

  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    Page* page = page_;
    if (!page || page->stopped) return E_UNEXPECTED;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // Held for this call: a change of the tree within it lists anew into
    // another vector, never into this one.
    const std::shared_ptr<std::vector<DomNode*>> listed = Listed();
    std::vector<DomNode*>& nodes = *listed;
    if (id >= kIdIndexBase && id < kIdIndexBase + 0x10000) {
      const size_t index = static_cast<size_t>(id - kIdIndexBase);
      if (put) return PutOption(page, &nodes, static_cast<LONG>(index), PutArgument(params));
      return index < nodes.size() ? PutObject(result, page->WrapAny(nodes[index]->shared_from_this()))
                                  : S_OK;  // undefined past the end
    }
    if (id >= kIdNameBase) {
      const std::wstring* name = names_.Name(id - kIdNameBase);
      if (!name) return DISP_E_MEMBERNOTFOUND;
      return NamedResult(page, nodes, Utf8Of(*name), result);
    }
    switch (id) {
      case DISPID_VALUE:
      case kIdItem: {
        // item(index), item(name), and the collection called with either.
        const VARIANT* key = Argument(params, 0);
        if (!key && id == DISPID_VALUE && !(flags & DISPATCH_METHOD)) return PutObject(result, this);
        if (key && V_VT(key) == VT_BSTR) {
          LONG index = 0;
          std::wstring text = V_BSTR(key) ? V_BSTR(key) : L"";
          if (!IsIndex(text.c_str(), &index)) return NamedResult(page, nodes, Utf8Of(text), result);
          return Indexed(page, nodes, index, result);
        }
        LONG index = 0;
        if (!ArgumentNumber(key, &index)) return PutObject(result, nullptr);
        return Indexed(page, nodes, index, result);
      }
      case kIdNamedItem:
        return NamedResult(page, nodes, Utf8Of(ArgumentText(Argument(params, 0))), result);
      case kIdLength:
        if (put) {
          LONG length = 0;
          if (kind_ != CollectionKind::kOptions || !ArgumentNumber(PutArgument(params), &length) || length < 0) {
            return E_INVALIDARG;
          }
          // options.length = n drops the options past n.
          for (size_t i = static_cast<size_t>(length); i < nodes.size(); ++i) {
            if (nodes[i]->parent) nodes[i]->parent->Remove(nodes[i]);
          }
          if (owner_) page->DomChanged(owner_.get());
          return S_OK;
        }
        if (result) {
          V_VT(result) = VT_I4;
          V_I4(result) = static_cast<LONG>(nodes.size());
        }
        return S_OK;
      case kIdTags: {
        // document.all.tags("div"): the elements of that tag.
        const std::string tag = Utf8Of(ArgumentText(Argument(params, 0)));
        DomNode* root = page->DomRoot();
        std::shared_ptr<DomNode> keep = root ? root->shared_from_this() : nullptr;
        IDispatch* tags = MakeCollection(
            page,
            [keep, tag](std::vector<DomNode*>* out) {
              if (!keep) return;
              if (tag == "*" || _stricmp(tag.c_str(), keep->tag.c_str()) == 0) out->push_back(keep.get());
              ElementsByTag(keep.get(), tag, out);
            },
            CollectionKind::kNodes);
        PutObject(result, tags);
        tags->Release();
        return S_OK;
      }
      case kIdAdd: {
        // options.add(option[, before index]).
        Element* option = page->ElementOf(Argument(params, 0));
        if (!option || !option->Node() || !owner_) return E_INVALIDARG;
        LONG before = -1;
        const bool placed = ArgumentNumber(Argument(params, 1), &before) && before >= 0 &&
                            static_cast<size_t>(before) < nodes.size();
        if (placed) {
          nodes[static_cast<size_t>(before)]->parent->InsertBefore(option->Node(), nodes[static_cast<size_t>(before)]);
        } else if (!owner_->Append(option->Node())) {
          return E_INVALIDARG;
        }
        page->DomChanged(owner_.get());
        return S_OK;
      }
      case kIdRemove: {
        LONG index = -1;
        if (ArgumentNumber(Argument(params, 0), &index) && index >= 0 && static_cast<size_t>(index) < nodes.size()) {
          DomNode* node = nodes[static_cast<size_t>(index)];
          if (node->parent) node->parent->Remove(node);
          if (owner_) page->DomChanged(owner_.get());
        }
        return S_OK;
      }
      case kIdSelectedIndex: {
        if (!owner_) return DISP_E_MEMBERNOTFOUND;
        Element* select = page->WrapNode(owner_);
        if (!select) return DISP_E_MEMBERNOTFOUND;
        BSTR name = SysAllocString(L"selectedIndex");
        DISPID member = DISPID_UNKNOWN;
        HRESULT hr = select->GetDispID(name, fdexNameCaseSensitive, &member);
        SysFreeString(name);
        if (FAILED(hr)) return hr;
        return select->InvokeEx(member, 0, flags, params, result, nullptr, nullptr);
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  ~NodeCollection() override {
    if (childNodesOf_) ForgetChildNodes(childNodesOf_, this);
    if (!everKept_) return;  // never among the kept (a fixed list, or never listed)
    std::lock_guard<std::mutex> hold(g_keptLock);
    for (NodeCollection*& slot : g_kept) {
      if (slot == this) slot = nullptr;
    }
  }

  HRESULT Indexed(Page* page, const std::vector<DomNode*>& nodes, LONG index, VARIANT* result) {
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return PutObject(result, nullptr);
    return PutObject(result, page->WrapAny(nodes[static_cast<size_t>(index)]->shared_from_this()));
  }

  // The nodes as the tree holds them now: the kept list while no tree
  // changed since it was made.
  std::shared_ptr<std::vector<DomNode*>> Listed() {
    if (fixed_) return fixed_;
    const unsigned long long generation = DomTreeGeneration();
    {
      std::lock_guard<std::mutex> hold(g_keptLock);
      if (listed_ && generation == listedAt_) return listed_;
    }
    SharedNodes nodes;
    if (producer_) {
      nodes = std::make_shared<std::vector<DomNode*>>();
      producer_(nodes.get());
    } else {
      nodes = Listing(owner_.get(), listing_, argument_);
    }
    std::lock_guard<std::mutex> hold(g_keptLock);
    listed_ = nodes;
    listedAt_ = generation;
    if (!kept_) {
      NodeCollection*& slot = g_kept[g_keptNext];
      g_keptNext = (g_keptNext + 1) % (sizeof(g_kept) / sizeof(g_kept[0]));
      if (slot) {
        slot->listed_.reset();
        slot->kept_ = false;
      }
      slot = this;
      kept_ = true;
      everKept_ = true;
    }
    return nodes;
  }

  // The member of the collection's kind the name is, or DISPID_UNKNOWN: tags() is document.all's; add,
  // remove and selectedIndex the options'.
  DISPID Member(const wchar_t* name) const {
    const DISPID member = FindName(kMemberNames, name, fdexNameCaseSensitive);
    const bool offered = member == kIdTags ? kind_ == CollectionKind::kAll
                         : member == kIdAdd || member == kIdRemove || member == kIdSelectedIndex
                             ? kind_ == CollectionKind::kOptions
                             : member != DISPID_UNKNOWN;
    return offered ? member : DISPID_UNKNOWN;
  }

  static bool HasName(const DomNode* node, const std::string& name) {
    const std::string* id = node->Attribute("id");
    const std::string* named = node->Attribute("name");
    return (id && *id == name) || (named && *named == name);
  }

  DomNode* Named(const std::string& name) {
    const std::shared_ptr<std::vector<DomNode*>> listed = Listed();
    for (DomNode* node : *listed) {
      if (HasName(node, name)) return node;
    }
    return nullptr;
  }

 public:
  // What the standard engine reads directly (CollectionView).
  bool Live() const override { return page_ && !page_->stopped; }
  std::shared_ptr<std::vector<DomNode*>> Nodes() override { return Listed(); }
  // A node's childNodes are its children as they are now: counted without listing them.
  size_t Length() override { return childNodesOf_ && owner_ ? owner_->children.size() : Listed()->size(); }
  void Named(const std::string& name, std::vector<DomNode*>* out) override {
    const std::shared_ptr<std::vector<DomNode*>> listed = Listed();
    NamedIn(*listed, name, out);
  }
  bool IsMemberName(const std::string& name) const override {
    return Member(Utf16Of(name).c_str()) != DISPID_UNKNOWN;
  }

 private:
  static void NamedIn(const std::vector<DomNode*>& nodes, const std::string& name, std::vector<DomNode*>* out) {
    for (DomNode* node : nodes) {
      if (HasName(node, name)) out->push_back(node);
    }
  }

  // The element of that id or name; where several have it, a collection of
  // them (as the control answers).
  HRESULT NamedResult(Page* page, const std::vector<DomNode*>& nodes, const std::string& name, VARIANT* result) {
    std::vector<DomNode*> found;
    NamedIn(nodes, name, &found);
    if (found.empty()) return PutObject(result, nullptr);
    if (found.size() == 1) return PutObject(result, page->WrapAny(found[0]->shared_from_this()));
    NodeProducer all = Producer();
    IDispatch* several = MakeCollection(
        page,
        [all, name](std::vector<DomNode*>* out) {
          std::vector<DomNode*> nodes;
          all(&nodes);
          NamedIn(nodes, name, out);
        },
        CollectionKind::kNodes);
    PutObject(result, several);
    several->Release();
    return S_OK;
  }

  // options[i] = new Option(...): puts the option in the i-th one's place
  // (or at the end); null removes the i-th.
  HRESULT PutOption(Page* page, std::vector<DomNode*>* nodes, LONG index, const VARIANT* value) {
    if (kind_ != CollectionKind::kOptions || !owner_) return E_INVALIDARG;
    const size_t at = static_cast<size_t>(index);
    if (value && (V_VT(value) == VT_NULL || (V_VT(value) == VT_DISPATCH && !V_DISPATCH(value)))) {
      if (at < nodes->size() && (*nodes)[at]->parent) (*nodes)[at]->parent->Remove((*nodes)[at]);
      page->DomChanged(owner_.get());
      return S_OK;
    }
    Element* option = page->ElementOf(value);
    if (!option || !option->Node()) return E_INVALIDARG;
    if (at < nodes->size()) {
      DomNode* old = (*nodes)[at];
      DomNode* parent = old->parent;
      std::shared_ptr<DomNode> keep = old->shared_from_this();
      if (parent) {
        parent->InsertBefore(option->Node(), old);
        parent->Remove(old);
      }
    } else if (!owner_->Append(option->Node())) {
      return E_INVALIDARG;
    }
    page->DomChanged(owner_.get());
    return S_OK;
  }

  // What lists the collection's nodes (for a listing's collection, a copy of its list).
  NodeProducer Producer() const {
    if (producer_) return producer_;
    if (fixed_) {
      const SharedNodes fixed = fixed_;
      return [fixed](std::vector<DomNode*>* out) { out->insert(out->end(), fixed->begin(), fixed->end()); };
    }
    std::shared_ptr<DomNode> root = owner_;
    const ElementListing listing = listing_;
    const std::string argument = argument_;
    return [root, listing, argument](std::vector<DomNode*>* out) {
      const SharedNodes nodes = Listing(root.get(), listing, argument);
      out->insert(out->end(), nodes->begin(), nodes->end());
    };
  }

  static KeptBlocks& CollectionBlocks() {
    static KeptBlocks* blocks = new KeptBlocks(64);  // never destroyed: collections may go after the statics
    return *blocks;
  }

  NodeProducer producer_;  // empty for a listing's collection and a fixed list
  CollectionKind kind_;
  std::shared_ptr<DomNode> owner_;
  ElementListing listing_ = ElementListing::kByTag;
  std::string argument_;
  NameList names_;
  std::shared_ptr<std::vector<DomNode*>> listed_;
  unsigned long long listedAt_ = 0;
  bool kept_ = false;  // in g_kept
  // Once in g_kept (set by this collection alone, so read without the lock as it goes).
  bool everKept_ = false;
  SharedNodes fixed_;  // the nodes of a list that follows no change, or null

 public:
  // The node whose childNodes this collection is (in g_childNodes), or null.
  const DomNode* childNodesOf_ = nullptr;
};

bool HasClasses(const DomNode* node, const std::vector<std::string>& wanted) {
  const std::string* value = node->Attribute("class");
  if (!value) return false;
  for (const std::string& name : wanted) {
    if (!HasWord(*value, name)) return false;
  }
  return true;
}

// Tags of the tree compared in any case (ASCII letters).
bool SameTag(const std::string& tag, const std::string& wanted) {
  if (tag.size() != wanted.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    char a = tag[i], b = wanted[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The last few answers of elements by tag or class of this thread, with the trees' count of changes when
// each was listed: pages ask the same element for the same tag again and again (a new collection each
// time), and while no tree changed the answer is the one listed before. The root is known by a weak
// reference: no node takes its place while the entry is asked for.
// (Their lists are shared with the collections that list them: a list, once made, never changes.)
struct KeptListing {
  std::weak_ptr<DomNode> root;
  const DomNode* rootAddress = nullptr;
  ElementListing listing = ElementListing::kByTag;
  std::string argument;
  unsigned long long generation = 0;
  SharedNodes nodes;
};
struct KeptListings {
  KeptListing entries[8];
  size_t next = 0;
};
ThreadSlot<KeptListings> g_listings;

// The elements the producer lists below root, from the thread's last answers while no tree changed since.
template <typename Producer>
SharedNodes ListedBelow(DomNode* root, ElementListing listing, const std::string& argument, const Producer& produce) {
  const unsigned long long generation = DomTreeGeneration();
  KeptListings& listings = g_listings.Get();
  for (const KeptListing& entry : listings.entries) {
    if (entry.rootAddress == root && entry.generation == generation && entry.listing == listing &&
        entry.argument == argument && !entry.root.expired()) {
      return entry.nodes;
    }
  }
  KeptListing& entry = listings.entries[listings.next];
  listings.next = (listings.next + 1) % (sizeof(listings.entries) / sizeof(listings.entries[0]));
  auto nodes = std::make_shared<std::vector<DomNode*>>();
  produce(nodes.get());
  entry.nodes = nodes;
  entry.root = root->shared_from_this();
  entry.rootAddress = root;
  entry.listing = listing;
  entry.argument = argument;
  entry.generation = generation;
  return nodes;
}

// The elements below node (itself left out) that the test takes, in document order, in one walk (with a
// stack of its own: a tree script builds may be deeper than the thread's stack would take).
template <typename Test>
void ElementsBelow(const DomNode* node, const Test& test, std::vector<DomNode*>* out) {
  std::vector<std::pair<const DomNode*, size_t>> stack{{node, 0}};
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->children.size()) {
      stack.pop_back();
      continue;
    }
    DomNode* child = top.first->children[top.second++].get();
    if (child->kind != DomNode::kElement) continue;
    if (test(*child)) out->push_back(child);
    stack.emplace_back(child, 0);
  }
}

}  // namespace

PageBound::PageBound(Page* page) : page_(page) {
  InterlockedIncrement(&g_liveObjects);
  if (page_) page_->Bind(this);
}

PageBound::~PageBound() {
  if (page_) page_->Unbind(this);
  InterlockedDecrement(&g_liveObjects);
}

CollectionView* CollectionViewOf(IUnknown* object) {
  void* view = nullptr;
  if (!object || FAILED(object->QueryInterface(kIidCollectionView, &view)) || !view) return nullptr;
  object->Release();  // the object holds it
  return static_cast<CollectionView*>(view);
}

std::vector<CollectionMember> CollectionMembers() {
  return {{L"length", kIdLength, false}, {L"item", kIdItem, true}, {L"namedItem", kIdNamedItem, true}};
}

IDispatch* MakeCollection(Page* page, NodeProducer producer, CollectionKind kind, std::shared_ptr<DomNode> owner) {
  auto* collection = new NodeCollection(page, std::move(producer), kind, std::move(owner));
  return static_cast<IDispatchEx*>(collection);
}

IDispatch* MakeFixedCollection(Page* page, std::shared_ptr<std::vector<DomNode*>> nodes, CollectionKind kind) {
  auto* collection = new NodeCollection(page, std::move(nodes), kind);
  return static_cast<IDispatchEx*>(collection);
}

IDispatch* ChildNodesCollection(Page* page, DomNode* node) {
  {
    std::lock_guard<std::mutex> hold(g_childNodesLock);
    const auto found = g_childNodes.find(node);
    if (found != g_childNodes.end() && found->second && found->second->BoundPage() == page) {
      found->second->AddRef();
      return static_cast<IDispatchEx*>(found->second);
    }
  }
  // The collection holds the node (its owner): the producer needs no hold of its own.
  auto* collection = new NodeCollection(page, [node](std::vector<DomNode*>* out) {
    out->reserve(out->size() + node->children.size());
    for (const auto& child : node->children) out->push_back(child.get());
  }, CollectionKind::kNodeList, node->shared_from_this());
  collection->childNodesOf_ = node;
  std::lock_guard<std::mutex> hold(g_childNodesLock);
  if (g_childNodes.size() >= g_childNodesBound) {
    for (auto it = g_childNodes.begin(); it != g_childNodes.end();) {
      it = it->second ? std::next(it) : g_childNodes.erase(it);
    }
    g_childNodesBound = std::max(kChildNodesPlaces, 2 * g_childNodes.size());
  }
  g_childNodes[node] = collection;
  return static_cast<IDispatchEx*>(collection);
}

namespace {

SharedNodes Listing(DomNode* root, ElementListing listing, const std::string& argument) {
  if (!root || root->kind != DomNode::kElement) return std::make_shared<std::vector<DomNode*>>();
  if (listing == ElementListing::kByTag) {
    const bool any = argument == "*";
    return ListedBelow(root, listing, argument, [&](std::vector<DomNode*>* nodes) {
      ElementsBelow(root, [&](const DomNode& node) { return any || SameTag(node.tag, argument); }, nodes);
    });
  }
  return ListedBelow(root, listing, argument, [&](std::vector<DomNode*>* nodes) {
    std::istringstream words(argument);
    std::vector<std::string> wanted;
    for (std::string word; words >> word;) wanted.push_back(word);
    if (wanted.empty()) return;
    ElementsBelow(root, [&](const DomNode& node) { return HasClasses(&node, wanted); }, nodes);
  });
}

}  // namespace

IDispatch* MakeListingCollection(Page* page, DomNode* root, ElementListing listing, const std::string& argument,
                                 CollectionKind kind) {
  auto* collection = new NodeCollection(page, listing, argument, kind, root->shared_from_this());
  return static_cast<IDispatchEx*>(collection);
}

void ElementsByTag(DomNode* root, const std::string& tag, std::vector<DomNode*>* out) {
  const SharedNodes nodes = Listing(root, ElementListing::kByTag, tag);
  out->insert(out->end(), nodes->begin(), nodes->end());
}


}  // namespace stand_in
