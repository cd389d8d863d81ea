// The element tree of the stand-in engine (see stand_in_dom.h).
#include "host/stand_in/stand_in_dom.h"

#include <windows.h>

#include <gumbo.h>

#include "host/stand_in/stand_in_css.h"
#include "host/stand_in/stand_in_fragment_reader.h"
#include "host/stand_in/stand_in_parse_arena.h"
#include "runtime/scoped_handle.h"
#include "runtime/thread_slot.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unordered_map>

namespace stand_in {
namespace {

std::atomic<unsigned long long> treeGeneration{1};
std::atomic<unsigned long long> idGeneration{1};

std::string LowerAscii(std::string text) {
  // (The C library's tolower is a call per letter that reads the locale.)
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// True when tag is one of the names (each name's length told first: most tags are none of them, and
// differ in length).
bool TagAmong(const std::string& tag, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (tag.size() == strlen(name) && tag.compare(name) == 0) return true;
  }
  return false;
}

bool RawTextTag(const std::string& tag) {
  return TagAmong(tag, {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"});
}

}  // namespace

bool DomVoidTag(const std::string& tag) {
  return TagAmong(tag, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                        "track", "wbr"});
}

namespace {

std::string TagName(const GumboNode* node) {
  const GumboElement& element = node->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return LowerAscii(std::string(piece.data ? piece.data : "", piece.length));
}

// A prefixed element written self-closed (<ns:name ... />) is empty, as the
// browser control reads it; the HTML parser knows no such elements and opens
// them, so that what follows became their content.
bool SelfClosedPrefixed(const GumboNode* node) {
  const GumboElement& element = node->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return false;
  const GumboStringPiece& text = element.original_tag;
  if (!text.data || text.length < 4 || text.data[text.length - 1] != '>' || text.data[text.length - 2] != '/') {
    return false;
  }
  size_t end = 1;
  while (end < text.length && !strchr(" \t\r\n\f/>", text.data[end])) ++end;
  return memchr(text.data + 1, ':', end - 1) != nullptr;
}

// Adds a node the conversion made as the parent's last child.
void Adopt(DomNode* parent, std::shared_ptr<DomNode>&& child) {
  child->parent = parent;
  child->indexHint = parent->children.size();
  parent->children.push_back(std::move(child));
}

// A text or comment node of the parser's node's text.
std::shared_ptr<DomNode> MadeText(DomNode::Kind kind, const GumboNode* from) {
  auto node = DomNewNode();
  node->kind = kind;
  if (from->v.text.text) node->text.assign(from->v.text.text);
  return node;
}

// Converts the gumbo tree below from (its children) into target. Iterative,
// so that deep input cannot exhaust the stack; elements deeper than the limit
// give their children to the deepest element allowed.
void Convert(const GumboNode* from, DomNode* target, unsigned* nextSerial, size_t* budget) {
  struct Step {
    const GumboNode* node;
    DomNode* parent;
    int depth;
  };
  std::vector<Step> stack;
  auto pushChildren = [&stack](const GumboVector& children, DomNode* parent, int depth) {
    for (unsigned i = children.length; i > 0; --i) {
      stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), parent, depth});
    }
  };
  const GumboVector& top = from->type == GUMBO_NODE_DOCUMENT ? from->v.document.children : from->v.element.children;
  pushChildren(top, target, 1);
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    if (*budget == 0) break;
    const GumboNode* node = step.node;
    switch (node->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        if (step.depth > kDomMaxDepth) {
          pushChildren(node->v.element.children, step.parent, step.depth);
          break;
        }
        --*budget;
        auto made = DomNewNode();
        DomNode* element = made.get();
        element->tag = TagName(node);
        element->serial = (*nextSerial)++;
        const GumboVector& attributes = node->v.element.attributes;
        element->attributes.reserve(attributes.length);
        for (unsigned i = 0; i < attributes.length; ++i) {
          const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
          std::string name = LowerAscii(attribute->name ? attribute->name : "");
          if (name.empty() || name == kDomSerialAttribute || name == kDomCheckedStateAttribute) continue;
          element->attributes.emplace_back(std::move(name), attribute->value ? attribute->value : "");
        }
        Adopt(step.parent, std::move(made));
        const GumboVector& children = node->v.element.children;
        if (SelfClosedPrefixed(node)) {
          // What the parser put inside follows it.
          pushChildren(children, step.parent, step.depth);
        } else {
          element->children.reserve(children.length);
          pushChildren(children, element, step.depth + 1);
        }
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: {
        --*budget;
        // Neighbouring text (from flattened elements) joins into one node.
        if (!step.parent->children.empty() && step.parent->children.back()->kind == DomNode::kText) {
          step.parent->children.back()->text += node->v.text.text ? node->v.text.text : "";
          break;
        }
        Adopt(step.parent, MadeText(DomNode::kText, node));
        break;
      }
      case GUMBO_NODE_COMMENT:
        --*budget;
        Adopt(step.parent, MadeText(DomNode::kComment, node));
        break;
      default:
        break;
    }
  }
}

// The parser frees what it gives up recursively (a body that a frameset
// replaces): deep input needs a deep stack, so parsing runs on a stack of its
// own with room for the worst case, a fiber's (a switch of stacks on this
// thread; a thread of its own where no fiber can be had). Its memory comes
// from an arena that goes at once after the conversion (the tree is not
// walked to free it).
struct ParseJob {
  const std::string* html;
  GumboOptions options;
  GumboOutput* output = nullptr;
  DomNode* target = nullptr;
  bool fragment = false;
  unsigned* nextSerial = nullptr;
  DomMode mode = DomMode::kStandards;
  // The mode a fragment is read in: its page's.
  GumboQuirksModeEnum fragmentMode = GUMBO_DOCTYPE_NO_QUIRKS;
  ParseArena* arena = nullptr;
  void* documentNode = nullptr;
};

// The parser's allocator. The parser sets its document's mode where it reads
// a document's start (its doctype or its lack), never for a fragment, and
// reads it where a table starts in a paragraph: the document node, the first
// node a parse makes (after its output's record), starts in the fragment's
// mode.
void* ParserAllocate(void* context, size_t size) {
  auto* job = static_cast<ParseJob*>(context);
  void* piece = job->arena->Allocate(size);
  if (piece && !job->documentNode && size == sizeof(GumboNode)) {
    job->documentNode = piece;
    static_cast<GumboNode*>(piece)->v.document.doc_type_quirks_mode = job->fragmentMode;
  }
  return piece;
}

void ParserFree(void* context, void* piece) { static_cast<ParseJob*>(context)->arena->Free(piece); }

void Parse(ParseJob* job) {
  ParseArena arena;
  job->arena = &arena;
  job->options.allocator = &ParserAllocate;
  job->options.deallocator = &ParserFree;
  job->options.userdata = job;
  job->output = gumbo_parse_with_options(&job->options, job->html->data(), job->html->size());
  job->arena = nullptr;
  if (!job->output) return;
  switch (job->output->document->v.document.doc_type_quirks_mode) {
    case GUMBO_DOCTYPE_QUIRKS: job->mode = DomMode::kQuirks; break;
    case GUMBO_DOCTYPE_LIMITED_QUIRKS: job->mode = DomMode::kLimitedQuirks; break;
    default: job->mode = DomMode::kStandards; break;
  }
  size_t budget = kDomMaxNodes;
  if (job->fragment) {
    // A fragment's nodes are the children of the html element.
    Convert(job->output->root, job->target, job->nextSerial, &budget);
  } else {
    // The root element itself, then its children.
    const GumboNode* root = job->output->root;
    job->target->tag = "html";
    const GumboVector& attributes = root->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
      job->target->attributes.emplace_back(LowerAscii(attribute->name), attribute->value ? attribute->value : "");
    }
    Convert(root, job->target, job->nextSerial, &budget);
  }
  // The arena takes the parser's tree with it.
  job->output = nullptr;
}

DWORD WINAPI ParseThread(void* job) {
  Parse(static_cast<ParseJob*>(job));
  return 0;
}

struct FiberParse {
  ParseJob* job;
  void* back;  // the fiber to go back to
};

void WINAPI ParseFiber(void* context) {
  auto* run = static_cast<FiberParse*>(context);
  Parse(run->job);
  SwitchToFiber(run->back);
}

// Parses on a fiber of that stack; false when no fiber could be had (or the
// thread runs fibers of its own already: it is left as it is).
bool ParseOnFiber(ParseJob* job, SIZE_T stack) {
  if (IsThreadAFiber()) return false;
  void* back = ConvertThreadToFiber(nullptr);
  if (!back) return false;
  FiberParse run{job, back};
  void* fiber = CreateFiberEx(64 * 1024, stack, 0, ParseFiber, &run);
  if (fiber) {
    SwitchToFiber(fiber);
    DeleteFiber(fiber);
  }
  ConvertFiberToThread();
  return fiber != nullptr;
}

void RunParse(ParseJob* job) {
  // Room for a frame per level of the deepest tree the text can make.
  const SIZE_T stack = 1024 * 1024 + job->html->size() * 64;
  if (ParseOnFiber(job, stack)) return;
  ScopedHandle thread(CreateThread(nullptr, stack, ParseThread, job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) {
    Parse(job);
    return;
  }
  WaitForSingleObject(thread.get(), INFINITE);
}

GumboTag TagOf(const std::string& tag) {
  GumboTag value = gumbo_tag_enum(tag.c_str());
  return value == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : value;
}

void Escape(const std::string& text, bool attribute, std::string* out) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    // The run up to the next character to escape, at once.
    const char* run = at;
    while (at < end && *at != '&' && *at != '<' && *at != '>' && (*at != '"' || !attribute)) ++at;
    out->append(run, static_cast<size_t>(at - run));
    if (at == end) break;
    switch (*at++) {
      case '&': out->append("&amp;"); break;
      case '<': out->append("&lt;"); break;
      case '>': out->append("&gt;"); break;
      default: out->append("&quot;"); break;
    }
  }
}

}  // namespace

namespace {

template <typename Char>
bool AllAscii(const Char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned>(text[i]) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool AsciiOnly(const char* text, size_t length) {
  return AllAscii(reinterpret_cast<const unsigned char*>(text), length);
}

bool AsciiOnly(const wchar_t* text, size_t length) { return AllAscii(text, length); }

std::string Utf8Of(const std::wstring& text) {
  if (text.empty()) return std::string();
  if (AsciiOnly(text.data(), text.size())) return std::string(text.begin(), text.end());
  int count = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
  std::string out(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], count, nullptr, nullptr);
  }
  return out;
}

namespace {

// Adds the UTF-8 text's UTF-16 to *out.
void AppendUtf16(const char* text, size_t length, std::wstring* out) {
  if (!length) return;
  // ASCII, as most names and values are, is itself (no call of the system).
  if (AsciiOnly(text, length)) {
    // (Widened in place: appending the bytes as a range would make a temporary text of them first.)
    const size_t at = out->size();
    out->resize(at + length);
    wchar_t* to = &(*out)[at];
    for (size_t i = 0; i < length; ++i) to[i] = static_cast<unsigned char>(text[i]);
    return;
  }
  const int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
  if (count <= 0) return;
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(count));
  MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), &(*out)[at], count);
}

// The place of the next lone surrogate's three bytes from `from` on, or `length`.
size_t NextLoneSurrogate(const char* text, size_t length, size_t from) {
  while (from + 2 < length) {
    const void* found = memchr(text + from, 0xED, length - 2 - from);
    if (!found) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - text);
    const auto* p = reinterpret_cast<const unsigned char*>(text + at);
    if (p[1] >= 0xA0 && p[1] <= 0xBF && (p[2] & 0xC0) == 0x80) return at;
    from = at + 1;
  }
  return length;
}

}  // namespace

std::wstring Utf16Of(const std::string& text) {
  std::wstring out;
  AppendUtf16(text.data(), text.size(), &out);
  return out;
}

void AppendUtf8(uint32_t code, std::string* out) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::wstring Utf16OfScriptText(const char* text, size_t length) {
  std::wstring out;
  size_t from = 0;
  while (from < length) {
    const size_t at = NextLoneSurrogate(text, length, from);
    AppendUtf16(text + from, at - from, &out);
    if (at == length) break;
    const auto* p = reinterpret_cast<const unsigned char*>(text + at);
    out.push_back(static_cast<wchar_t>(0xD000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
    from = at + 3;
  }
  return out;
}

void MendLoneSurrogates(std::string* text) {
  for (size_t at = NextLoneSurrogate(text->data(), text->size(), 0); at < text->size();
       at = NextLoneSurrogate(text->data(), text->size(), at + 3)) {
    text->replace(at, 3, "\xEF\xBF\xBD");
  }
}

namespace {

// What is held until the trees next change (see DomHoldUntilChange): a few at most, the oldest let go
// first. One for the process, never destroyed, behind a lock (pages run on threads of their own).
struct HeldUntilChange {
  std::mutex lock;
  std::vector<std::shared_ptr<const void>> held;
};
HeldUntilChange* g_heldUntilChange = new HeldUntilChange();
std::atomic<bool> g_anyHeld{false};
constexpr size_t kMostHeld = 32;

// Lets go of what is held; what that frees (it may drop nodes, which count as changes) goes after the
// lock is left.
void LetGoOfHeld() {
  if (!g_anyHeld.load(std::memory_order_relaxed)) return;
  std::vector<std::shared_ptr<const void>> held;
  {
    std::lock_guard<std::mutex> hold(g_heldUntilChange->lock);
    held.swap(g_heldUntilChange->held);
    g_anyHeld.store(false, std::memory_order_relaxed);
  }
}

}  // namespace

unsigned long long DomTreeGeneration() { return treeGeneration.load(std::memory_order_relaxed); }
unsigned long long DomIdGeneration() { return idGeneration.load(std::memory_order_relaxed); }
void DomTreeChanged() {
  treeGeneration.fetch_add(1, std::memory_order_relaxed);
  idGeneration.fetch_add(1, std::memory_order_relaxed);
  LetGoOfHeld();
}
void DomTreeChangedBesideIds() {
  treeGeneration.fetch_add(1, std::memory_order_relaxed);
  LetGoOfHeld();
}

void DomHoldUntilChange(std::shared_ptr<const void> held) {
  std::shared_ptr<const void> oldest;  // let go of after the lock is left
  std::lock_guard<std::mutex> hold(g_heldUntilChange->lock);
  auto& list = g_heldUntilChange->held;
  if (list.size() >= kMostHeld) {
    oldest = std::move(list.front());
    list.erase(list.begin());
  }
  list.push_back(std::move(held));
  g_anyHeld.store(true, std::memory_order_relaxed);
}

namespace {

// Names compared in any case (ASCII letters; the names are ASCII).
bool SameName(const std::string& stored, const char* name) {
  const size_t length = stored.size();
  for (size_t i = 0; i < length; ++i) {
    char a = stored[i], b = name[i];
    if (b == '\0') return false;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return name[length] == '\0';
}

}  // namespace

const std::string* DomNode::Attribute(const char* name) const {
  const size_t length = strlen(name);
  for (const auto& attribute : attributes) {
    // Names are kept in lower case, as most are asked.
    if (attribute.first.size() == length &&
        (memcmp(attribute.first.data(), name, length) == 0 || SameName(attribute.first, name))) {
      return &attribute.second;
    }
  }
  return nullptr;
}

namespace {
// The change of the attribute of that name: one of the id counts for the index of ids.
void AttributeChanged(const std::string& name) {
  if (SameName(name, "id")) {
    DomTreeChanged();
  } else {
    DomTreeChangedBesideIds();
  }
}

// The most nodes a move looks over for ids: a larger subtree counts as one that holds an id.
constexpr size_t kIdLookLimit = 256;

// True when the nodes or their descendants hold an element with an id, or are too many to tell at once.
bool HoldIds(const std::shared_ptr<DomNode>* nodes, size_t count) {
  size_t looked = 0;
  for (size_t i = 0; i < count; ++i) {
    const DomNode* top = nodes[i].get();
    for (const DomNode* node = top; node; node = DomNextInTree(node, top)) {
      if (++looked > kIdLookLimit) return true;
      if (node->kind == DomNode::kElement && node->Attribute("id")) return true;
    }
  }
  return false;
}

// Nodes added, moved or taken away: a change of what an id finds only when one of them holds an id
// (the order of the elements that have ids, and which are below a root, stay the same otherwise).
void NodesMoved(const std::shared_ptr<DomNode>* nodes, size_t count) {
  if (HoldIds(nodes, count)) {
    DomTreeChanged();
  } else {
    DomTreeChangedBesideIds();
  }
}
}  // namespace

void DomNodeFreed(const DomNode& node) {
  // (The index of ids holds its root: a root freed is one the index is not of.)
  if (node.kind == DomNode::kElement && node.Attribute("id")) {
    DomTreeChanged();
  } else {
    DomTreeChangedBesideIds();
  }
}

namespace {
// A field that script or the user has not checked or unchecked itself follows its default.
void FollowDefault(DomNode* node, const std::string& name) {
  if (!node->checkedChanged && (SameName(name, "checked") || SameName(name, "selected"))) {
    node->checkedness = -1;
  }
}
}  // namespace

void DomNode::SetAttribute(const std::string& name, const std::string& value) {
  FollowDefault(this, name);
  for (auto& attribute : attributes) {
    if (SameName(attribute.first, name.c_str())) {
      attribute.second = value;
      AttributeChanged(name);
      return;
    }
  }
  attributes.emplace_back(LowerAscii(name), value);
  AttributeChanged(name);
}

void DomNode::RemoveAttribute(const std::string& name) {
  FollowDefault(this, name);
  attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                  [&name](const std::pair<std::string, std::string>& attribute) {
                                    return SameName(attribute.first, name.c_str());
                                  }),
                   attributes.end());
  AttributeChanged(name);
}

std::string DomNode::TextContent() const {
  if (kind == kText) return text;
  std::string out;
  if (kind != kElement) return out;
  std::vector<const DomNode*> stack{this};
  while (!stack.empty()) {
    const DomNode* node = stack.back();
    stack.pop_back();
    if (node->kind == kText) {
      out += node->text;
      continue;
    }
    if (node->kind != kElement || (node != this && (node->tag == "script" || node->tag == "style"))) continue;
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

bool DomNode::IsAncestorOf(const DomNode* node) const {
  for (const DomNode* at = node; at; at = at->parent) {
    if (at == this) return true;
  }
  return false;
}

size_t DomNode::IndexInParent() const {
  if (!parent) return 0;
  const auto& siblings = parent->children;
  if (indexHint < siblings.size() && siblings[indexHint].get() == this) return indexHint;
  // Moved since (a sibling added or taken before it): near the old place first.
  for (size_t step = 1; step <= 2; ++step) {
    if (indexHint + step < siblings.size() && siblings[indexHint + step].get() == this) {
      return indexHint += step;
    }
    if (indexHint >= step && indexHint - step < siblings.size() && siblings[indexHint - step].get() == this) {
      return indexHint -= step;
    }
  }
  for (size_t at = 0; at < siblings.size(); ++at) {
    if (siblings[at].get() == this) return indexHint = at;
  }
  return siblings.size();
}

bool DomNode::Append(const std::shared_ptr<DomNode>& child) { return InsertBefore(child, nullptr); }

bool DomNode::InsertBefore(const std::shared_ptr<DomNode>& child, const DomNode* before) {
  if (!child || child->IsAncestorOf(this) || kind != kElement) return false;
  if (child->IsFragment()) {
    FrontGapVector<std::shared_ptr<DomNode>> moved;
    moved.swap(child->children);
    for (auto& node : moved) {
      node->parent = nullptr;
      InsertBefore(node, before);
    }
    return true;
  }
  if (before == child.get()) {
    // Put before itself, a child stays where it is.
    if (child->parent != this) return false;
    const size_t at = child->IndexInParent() + 1;
    before = at < children.size() ? children[at].get() : nullptr;
  }
  std::shared_ptr<DomNode> keep = child;
  if (child->parent) child->parent->Remove(child.get());
  auto at = children.end();
  if (before) at = children.begin() + static_cast<std::ptrdiff_t>(before->parent == this ? before->IndexInParent()
                                                                                         : children.size());
  keep->indexHint = static_cast<size_t>(at - children.begin());
  children.insert(at, keep);
  keep->parent = this;
  NodesMoved(&keep, 1);
  return true;
}

bool DomNode::Remove(const DomNode* child) {
  if (!child || child->parent != this) return false;
  const size_t at = child->IndexInParent();
  if (at >= children.size()) return false;
  std::shared_ptr<DomNode> keep = children[at];
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
  keep->parent = nullptr;
  DomTakenOut(this, &keep, 1);
  NodesMoved(&keep, 1);
  return true;
}

void DomNode::RemoveChildren() {
  for (auto& child : children) child->parent = nullptr;
  DomTakenOut(this, children.begin(), children.size());
  NodesMoved(children.begin(), children.size());
  children.clear();
}

std::shared_ptr<DomNode> DomParseDocument(const std::string& html, unsigned* nextSerial, DomMode* mode) {
  auto root = DomNewNode();
  root->tag = "html";
  root->serial = (*nextSerial)++;
  ParseJob job;
  job.html = &html;
  job.options = kGumboDefaultOptions;
  job.options.max_errors = 0;
  job.target = root.get();
  job.nextSerial = nextSerial;
  RunParse(&job);
  DomTreeChanged();
  if (mode) *mode = job.mode;
  return root;
}

std::vector<std::shared_ptr<DomNode>> DomParseFragment(const std::string& html, const std::string& contextTag,
                                                       unsigned* nextSerial, DomMode mode) {
  // Nothing to read in any context (innerHTML = "" empties).
  if (html.empty()) return {};
  std::vector<std::shared_ptr<DomNode>> nodes;
  if (DomReadPlainFragment(html, contextTag, nextSerial, &nodes)) {
    DomTreeChanged();
    return nodes;
  }
  return DomParseFragmentFully(html, contextTag, nextSerial, mode);
}

std::vector<std::shared_ptr<DomNode>> DomParseFragmentFully(const std::string& html, const std::string& contextTag,
                                                            unsigned* nextSerial, DomMode mode) {
  if (html.empty()) return {};
  DomNode holder;
  ParseJob job;
  job.html = &html;
  job.options = kGumboDefaultOptions;
  job.options.max_errors = 0;
  job.options.fragment_context = TagOf(contextTag);
  job.target = &holder;
  job.fragment = true;
  job.fragmentMode = mode == DomMode::kQuirks ? GUMBO_DOCTYPE_QUIRKS
                     : mode == DomMode::kLimitedQuirks ? GUMBO_DOCTYPE_LIMITED_QUIRKS
                                                       : GUMBO_DOCTYPE_NO_QUIRKS;
  job.nextSerial = nextSerial;
  RunParse(&job);
  DomTreeChanged();
  std::vector<std::shared_ptr<DomNode>> nodes(std::make_move_iterator(holder.children.begin()),
                                              std::make_move_iterator(holder.children.end()));
  holder.children.clear();
  for (auto& node : nodes) node->parent = nullptr;
  return nodes;
}

std::shared_ptr<DomNode> DomMakeElement(const std::string& tag, unsigned* nextSerial) {
  auto element = DomNewNode();
  element->tag = LowerAscii(tag);
  element->serial = (*nextSerial)++;
  return element;
}

std::shared_ptr<DomNode> DomMakeText(const std::string& text) {
  auto node = DomNewNode();
  node->kind = DomNode::kText;
  node->text = text;
  return node;
}

void DomWriteHtml(const DomNode& start, bool forLayout, std::string* out) {
  // Iterative: an entry with close set writes the end tag of its element.
  struct Step {
    const DomNode* node;
    bool close;
  };
  std::vector<Step> stack{{&start, false}};
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    const DomNode& node = *step.node;
    if (step.close) {
      *out += "</";
      *out += node.tag;
      *out += '>';
      continue;
    }
    if (node.kind == DomNode::kText) {
      const DomNode* parent = node.parent;
      if (parent && RawTextTag(parent->tag)) {
        if (forLayout && parent->tag == "style") {
          *out += CssForLayout(node.text);
        } else {
          *out += node.text;
        }
      } else {
        Escape(node.text, false, out);
      }
      continue;
    }
    if (node.kind == DomNode::kComment) {
      *out += "<!--";
      *out += node.text;
      *out += "-->";
      continue;
    }
    // An element that a behaviour draws is laid out as an empty box (the
    // behaviour draws its content over it).
    const bool drawn = forLayout && DomDrawnByBehavior(node);
    *out += '<';
    *out += node.tag;
    for (const auto& attribute : node.attributes) {
      if (drawn && attribute.first == "style") continue;
      *out += ' ';
      *out += attribute.first;
      *out += "=\"";
      if (forLayout && attribute.first == "style") {
        Escape(CssForLayout(attribute.second), true, out);
      } else {
        Escape(attribute.second, true, out);
      }
      *out += '"';
    }
    if (drawn) {
      *out += " style=\"";
      Escape(CssForLayout(DomBehaviorBoxStyle(node)), true, out);
      *out += '"';
    }
    if (forLayout && (node.tag == "input" || node.tag == "option") && DomChecked(node)) {
      *out += ' ';
      *out += kDomCheckedStateAttribute;
    }
    if (forLayout) {
      *out += ' ';
      *out += kDomSerialAttribute;
      *out += "=\"";
      *out += std::to_string(node.serial);
      *out += '"';
    }
    *out += '>';
    if (DomVoidTag(node.tag)) continue;
    if (drawn) {
      stack.push_back({&node, true});
      continue;
    }
    stack.push_back({&node, true});
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back({it->get(), false});
  }
}

std::string DomBehaviorBoxStyle(const DomNode& node) {
  const std::string* found = node.Attribute("style");
  std::string style = found ? *found : std::string();
  const std::string lower = LowerAscii(style);
  auto declares = [&lower](const char* property) {
    const size_t length = strlen(property);
    for (size_t at = lower.find(property); at != std::string::npos; at = lower.find(property, at + 1)) {
      const bool starts = at == 0 || lower[at - 1] == ';' || lower[at - 1] == ' ' || lower[at - 1] == '\t' ||
                          lower[at - 1] == '{';
      size_t after = at + length;
      while (after < lower.size() && (lower[after] == ' ' || lower[after] == '\t')) ++after;
      if (starts && after < lower.size() && lower[after] == ':') return true;
    }
    return false;
  };
  // Placed by its left and top alone: taken out of the flow there.
  if (!declares("position") && (declares("left") || declares("top"))) style += "; position: absolute";
  // Sizes given as attributes count when the style gives none.
  for (const char* side : {"width", "height"}) {
    const std::string* value = node.Attribute(side);
    if (value && !value->empty() && !declares(side)) {
      style += std::string("; ") + side + ": " + *value;
      if (value->find_first_not_of("0123456789") == std::string::npos) style += "px";
    }
  }
  return style;
}

bool DomDrawnByBehavior(const DomNode& node) {
  const std::string* style = node.Attribute("style");
  if (!style) return false;
  std::string lower = LowerAscii(*style);
  size_t at = lower.find("behavior");
  return at != std::string::npos && lower.find("url(", at) != std::string::npos;
}

std::string DomInnerHtml(const DomNode& node) {
  std::string out;
  for (const auto& child : node.children) DomWriteHtml(*child, false, &out);
  return out;
}

void DomElements(DomNode* root, std::vector<DomNode*>* out) {
  std::vector<DomNode*> stack{root};
  while (!stack.empty()) {
    DomNode* node = stack.back();
    stack.pop_back();
    if (node->kind != DomNode::kElement) continue;
    out->push_back(node);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
  }
}

DomNode* DomNextInTree(const DomNode* node, const DomNode* root) {
  if (!node->children.empty()) {
    node->children.front()->indexHint = 0;
    return node->children.front().get();
  }
  for (const DomNode* at = node; at != root; at = at->parent) {
    const DomNode* parent = at->parent;
    if (!parent) break;
    const auto& siblings = parent->children;
    // The hint is right when the walk came this way (IndexInParent finds the place otherwise).
    size_t index = at->indexHint;
    if (index >= siblings.size() || siblings[index].get() != at) index = at->IndexInParent();
    const size_t next = index + 1;
    if (next < siblings.size()) {
      siblings[next]->indexHint = next;
      return siblings[next].get();
    }
  }
  return nullptr;
}

namespace {

// The first element of each id in the last tree a thread asked about (and
// whether another has it too), listed in one walk and kept while nothing
// changes that could change what an id finds (see DomIdGeneration): scripts
// ask for ids again and again, and change other attributes between. Each
// thread keeps its own: pages run on threads of their own.
struct IdIndex {
  const DomNode* root = nullptr;
  // The root held while the index is of it (its block is no other node's meanwhile); a root that no
  // shared pointer owns is listed again at every question.
  std::weak_ptr<const DomNode> rootHeld;
  unsigned long long generation = 0;
  std::unordered_map<std::string, std::pair<DomNode*, bool>> first;
};
ThreadSlot<IdIndex> g_idIndex;

}  // namespace

DomNode* DomFindById(DomNode* root, const std::string& id, bool* only) {
  if (!root) return nullptr;
  IdIndex& index = g_idIndex.Get();
  if (index.root != root || index.generation != DomIdGeneration() || index.rootHeld.expired()) {
    index.first.clear();
    for (DomNode* node = root; node; node = DomNextInTree(node, root)) {
      if (node->kind != DomNode::kElement) continue;
      const std::string* value = node->Attribute("id");
      if (!value) continue;
      auto added = index.first.emplace(*value, std::make_pair(node, true));
      if (!added.second) added.first->second.second = false;
    }
    index.root = root;
    index.rootHeld = root->weak_from_this();
    index.generation = DomIdGeneration();
  }
  auto found = index.first.find(id);
  if (only) *only = found == index.first.end() || found->second.second;
  return found == index.first.end() ? nullptr : found->second.first;
}

DomNode* DomFindAnchor(DomNode* root, const std::string& name) {
  if (name.empty()) return nullptr;
  std::vector<DomNode*> elements;
  DomElements(root, &elements);
  for (DomNode* element : elements) {
    const std::string* id = element->Attribute("id");
    const std::string* named = element->tag == "a" ? element->Attribute("name") : nullptr;
    if ((id && *id == name) || (named && *named == name)) return element;
  }
  return nullptr;
}

std::vector<DomNode*> DomAnchors(DomNode* root) {
  std::vector<DomNode*> elements, anchors;
  DomElements(root, &elements);
  for (DomNode* element : elements) {
    if (element->tag == "a" && element->Attribute("name")) anchors.push_back(element);
  }
  return anchors;
}

std::vector<DomNode*> DomOptions(DomNode* select) {
  std::vector<DomNode*> elements, options;
  DomElements(select, &elements);
  for (DomNode* element : elements) {
    if (element->tag == "option") options.push_back(element);
  }
  return options;
}

void DomSelectOption(DomNode* select, long index) {
  std::vector<DomNode*> options = DomOptions(select);
  for (size_t i = 0; i < options.size(); ++i) {
    if (static_cast<long>(i) == index) {
      DomSetChecked(options[i], true);
    } else {
      options[i]->checkedness = 0;
    }
  }
}

bool DomChecked(const DomNode& node) {
  if (node.checkedness >= 0) return node.checkedness != 0;
  return node.Attribute(node.tag == "option" ? "selected" : "checked") != nullptr;
}

namespace {
// An input's type in lower case ("" without one).
std::string TypeOf(const DomNode& node) {
  const std::string* type = node.Attribute("type");
  std::string kind = type ? *type : "";
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kind;
}
}  // namespace

std::vector<DomNode*> DomRadioGroup(DomNode* node) {
  std::vector<DomNode*> group;
  if (node->tag != "input" || TypeOf(*node) != "radio") return group;
  const std::string* name = node->Attribute("name");
  DomNode* scope = node;
  while (scope->parent && scope->tag != "form") scope = scope->parent;
  std::vector<DomNode*> elements;
  DomElements(scope, &elements);
  for (DomNode* other : elements) {
    if (other == node) {
      group.push_back(other);
      continue;
    }
    if (other->tag != "input") continue;
    const std::string* otherName = other->Attribute("name");
    if (name && otherName && *otherName == *name && TypeOf(*other) == "radio") group.push_back(other);
  }
  return group;
}

void DomSetChecked(DomNode* node, bool on) {
  if (on) {
    for (DomNode* other : DomRadioGroup(node)) {
      if (other != node) other->checkedness = 0;
    }
  }
  node->checkedness = on ? 1 : 0;
  node->checkedChanged = true;
}

std::string DomFieldValue(const DomNode& node) {
  if (node.changedValue) return *node.changedValue;
  const std::string* value = node.Attribute("value");
  return value ? *value : std::string();
}

void DomSetFieldValue(DomNode* node, const std::string& value) {
  // Buttons, check boxes, radio buttons and hidden fields keep their value in the attribute.
  const std::string kind = TypeOf(*node);
  if (node->tag != "input" || kind == "button" || kind == "submit" || kind == "reset" || kind == "hidden" ||
      kind == "checkbox" || kind == "radio" || kind == "image") {
    node->SetAttribute("value", value);
    return;
  }
  if (node->changedValue) {
    *node->changedValue = value;
  } else {
    node->changedValue.reset(new std::string(value));
  }
}

void DomResetFields(DomNode* root) {
  std::vector<DomNode*> elements;
  DomElements(root, &elements);
  for (DomNode* element : elements) {
    element->checkedness = -1;
    element->checkedChanged = false;
    element->changedValue.reset();
  }
}

void DomSetText(DomNode* node, const std::string& text) {
  node->RemoveChildren();
  // An empty text leaves no node behind (textContent = "" empties).
  if (!text.empty()) node->Append(DomMakeText(text));
}

DomNode* DomFindTag(DomNode* root, const std::string& tag) {
  std::vector<DomNode*> elements;
  DomElements(root, &elements);
  for (DomNode* element : elements) {
    if (element->tag == tag) return element;
  }
  return nullptr;
}

}  // namespace stand_in
