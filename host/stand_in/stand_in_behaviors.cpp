// Element behaviours in the page engine of our own: the tags whose inline
// style binds a behaviour become elements; once the page's scripts ran, the
// site's behaviour factory makes their behaviours, which get a minimal site
// (element, event registration and firing, repaint requests). The view
// window paints them over their elements' boxes in the layout (or at the
// rectangles their style gives when the layout has none), turns mouse messages into their element events and Tab into a
// move of the focus (stand_in_focus.cpp).
//
// Page thread only, like the rest of the engine.
#include <windows.h>
#include <mshtml.h>
#include <ocidl.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "host/com_object.h"
#include "host/stand_in/stand_in_engine.h"
#include "host/stand_in/stand_in_internal.h"

namespace stand_in {

namespace {

// The only event interface ElementEvents connects: FindConnectionPoint refuses every other id.
constexpr IID kDiidHTMLElementEvents2 = {0x3050f60f, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};

// Element event dispatch ids.
constexpr DISPID kEvClick = -600;
constexpr DISPID kEvDblClick = -601;
constexpr DISPID kEvMouseDown = -605;
constexpr DISPID kEvMouseMove = -606;
constexpr DISPID kEvMouseUp = -607;
// The literal is too large for a signed LONG and so is unsigned; the cast keeps its bits and makes
// it the negative id that sinks compare with.
constexpr DISPID kEvMouseOver = static_cast<DISPID>(0x80010008);
constexpr DISPID kEvMouseOut = static_cast<DISPID>(0x80010009);
constexpr DISPID kEvPropertyChange = static_cast<DISPID>(0x80010013);
// Scroll, resize and move are raised by PlaceBehaviors through RaiseBoxEvent, for sinks only.
constexpr DISPID kEvScroll = 1014;
constexpr DISPID kEvResize = 1016;
constexpr DISPID kEvMove = 1035;

// Works character by character, so the text keeps its length. The parsers below rely on this: they
// search the lowered copy and cut from the original at the same offsets, which keeps the case of
// names and values.
std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

std::wstring Trim(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && iswspace(text[begin])) ++begin;
  while (end > begin && iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Attributes of a tag's text (after the tag name), values unquoted.
void ParseAttributes(const std::wstring& text, std::vector<std::pair<std::wstring, std::wstring>>* out) {
  // Each round reads one name and, after an equals sign, its value. The text a="x y" b=c d gives a
  // with "x y", b with "c" and d with an empty value. An unquoted value ends at white space only,
  // so a slash inside it stays part of it.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (iswspace(text[i]) || text[i] == L'/')) ++i;
    size_t nameStart = i;
    while (i < text.size() && !iswspace(text[i]) && text[i] != L'=' && text[i] != L'/') ++i;
    std::wstring name = text.substr(nameStart, i - nameStart);
    while (i < text.size() && iswspace(text[i])) ++i;
    std::wstring value;
    if (i < text.size() && text[i] == L'=') {
      ++i;
      while (i < text.size() && iswspace(text[i])) ++i;
      if (i < text.size() && (text[i] == L'"' || text[i] == L'\'')) {
        wchar_t quote = text[i++];
        size_t end = text.find(quote, i);
        // Without a closing quote the value takes the rest of the text; i then lies past the end,
        // which ends the loop.
        if (end == std::wstring::npos) end = text.size();
        value = text.substr(i, end - i);
        i = end + 1;
      } else {
        size_t valueStart = i;
        while (i < text.size() && !iswspace(text[i])) ++i;
        value = text.substr(valueStart, i - valueStart);
      }
    }
    // A stray equals sign or trailing blanks give an empty name. Nothing is stored for them, but i
    // has moved on, so the loop cannot stall.
    if (!name.empty()) out->emplace_back(name, value);
  }
}

// Reads the leading number and ignores what follows it: "120px" gives 120, while "auto" and an
// empty text give the fallback.
LONG PixelValue(const std::wstring& text, LONG fallback) {
  if (text.empty()) return fallback;
  wchar_t* end = nullptr;
  long value = wcstol(text.c_str(), &end, 10);
  return end == text.c_str() ? fallback : static_cast<LONG>(value);
}

}  // namespace

// "font-size" as "fontSize"; names beginning with a dash (our own
// properties) stay as they are.
std::wstring CamelCaseName(const std::wstring& name) {
  if (name.empty() || name[0] == L'-' || name.find(L'-') == std::wstring::npos) return name;
  std::wstring out;
  bool upper = false;
  for (wchar_t c : name) {
    if (c == L'-') {
      // The dash itself is dropped and marks just the next character: "border-top-width" becomes
      // "borderTopWidth".
      upper = true;
      continue;
    }
    out += upper ? static_cast<wchar_t>(towupper(c)) : c;
    upper = false;
  }
  return out;
}

// The connection point of an element's events (HTMLElementEvents2 only).
class ElementEvents final : public IConnectionPointContainer, public IConnectionPoint {
 public:
  explicit ElementEvents(Element* element) : element_(element) {}
  // Clients may hold this object longer than the element lives, so the element calls this before
  // it lets go. The slots are emptied, not removed, which makes a second call from the destructor
  // harmless.
  void Detach() {
    element_ = nullptr;
    for (IDispatch*& sink : sinks_) {
      if (sink) sink->Release();
      sink = nullptr;
    }
  }
  void Raise(DISPID id) {
    // A sink may unadvise itself while it runs.
    std::vector<IDispatch*> sinks;
    // The copy holds a reference of its own to each sink, so one that is unadvised during the
    // round stays alive and still hears this event; one advised during the round hears the next.
    for (IDispatch* sink : sinks_) {
      if (!sink) continue;
      sink->AddRef();
      sinks.push_back(sink);
    }
    for (IDispatch* sink : sinks) {
      // The sinks get no arguments; they find the event object as the page's current event, which
      // Element::RaiseEvent sets around this call.
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      VARIANT ignored;
      VariantInit(&ignored);
      sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &ignored, nullptr, nullptr);
      VariantClear(&ignored);
      sink->Release();
    }
  }

  // Both bases derive from IUnknown. It is answered through the container in each case, because
  // COM tells objects apart by comparing that pointer.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer) {
      *out = static_cast<IConnectionPointContainer*>(this);
    } else if (iid == IID_IConnectionPoint) {
      *out = static_cast<IConnectionPoint*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != kDiidHTMLElementEvents2) return CONNECT_E_NOCONNECTION;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = kDiidHTMLElementEvents2;
    return S_OK;
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override {
    if (!out) return E_POINTER;
    *out = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  // The cookie is the sink's place plus one, so 0 is never a valid cookie: the third sink is
  // sinks_[2] with cookie 3. Places are not used again after Unadvise, which keeps the other
  // cookies valid. The reference QueryInterface gave is the one the list keeps.
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    IDispatch* dispatch = nullptr;
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      return CONNECT_E_CANNOTCONNECT;
    }
    sinks_.push_back(dispatch);
    *cookie = static_cast<DWORD>(sinks_.size());
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    // An emptied slot counts as no connection, so a second Unadvise with the same cookie fails and
    // does not release the sink twice.
    if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
    IDispatch* sink = sinks_[cookie - 1];
    // Emptied before the release, since the sink may go away in it and call back here.
    sinks_[cookie - 1] = nullptr;
    sink->Release();
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  friend class ::ObjectCount;
  ~ElementEvents() { Detach(); }
  ObjectCount refs_;
  // No reference is taken: the element owns this object, and a reference back would keep both
  // alive for good.
  Element* element_;
  std::vector<IDispatch*> sinks_;
};

// The site a behaviour gets: its element, event names and firing, repaints.
class BehaviorSite final : public IElementBehaviorSite, public IElementBehaviorSiteOM, public IHTMLPaintSite {
 public:
  // The element is held by a reference, the page by a plain pointer. Detach must therefore run
  // before the page goes, as DetachBehaviors sees to.
  BehaviorSite(Page* page, Element* element) : page_(page), element_(element) { element_->AddRef(); }
  // A behaviour may keep its site after this. GetElement and FireEvent then fail, and repaint
  // requests succeed without doing anything.
  void Detach() {
    page_ = nullptr;
    if (element_) element_->Release();
    element_ = nullptr;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(IElementBehaviorSite)) {
      *out = static_cast<IElementBehaviorSite*>(this);
    } else if (iid == __uuidof(IElementBehaviorSiteOM)) {
      *out = static_cast<IElementBehaviorSiteOM*>(this);
    } else if (iid == __uuidof(IHTMLPaintSite)) {
      *out = static_cast<IHTMLPaintSite*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

  // IElementBehaviorSite. The element is the engine's dispatch-only
  // element: callers use its IDispatch part (the head of every element
  // interface) or query it.
  STDMETHODIMP GetElement(IHTMLElement** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!element_) return E_UNEXPECTED;
    element_->AddRef();
    *out = reinterpret_cast<IHTMLElement*>(static_cast<IDispatch*>(static_cast<IDispatchEx*>(element_)));
    return S_OK;
  }
  STDMETHODIMP RegisterNotification(LONG) override { return S_OK; }

  // IElementBehaviorSiteOM
  STDMETHODIMP RegisterEvent(LPOLESTR name, LONG, LONG* cookie) override {
    if (!name || !*name) return E_INVALIDARG;
    // The cookie is the name's place in events_. Registering a name again, in any case of letters,
    // gives the first cookie back, so a behaviour can register the same event twice without making
    // two.
    LONG found = Find(name);
    if (found < 0) {
      events_.push_back(name);
      found = static_cast<LONG>(events_.size()) - 1;
    }
    if (cookie) *cookie = found;
    return S_OK;
  }
  STDMETHODIMP GetEventCookie(LPOLESTR name, LONG* cookie) override {
    LONG found = name ? Find(name) : -1;
    if (found < 0) return E_INVALIDARG;
    if (cookie) *cookie = found;
    return S_OK;
  }
  STDMETHODIMP FireEvent(LONG cookie, IHTMLEventObj* event) override {
    if (cookie < 0 || static_cast<size_t>(cookie) >= events_.size() || !element_) return E_INVALIDARG;
    // The bag comes with a reference, which is given back after the call; an event that is no bag
    // of ours leaves it null, and the handler is then called without one.
    Bag* bag = AsBag(event);
    // The name is copied, since the handler may register further events and so move the list.
    // "click" is called as "onclick", and a name that already begins with "on" is used as it is.
    std::wstring name = events_[cookie];
    if (name.compare(0, 2, L"on") != 0) name = L"on" + name;
    element_->CallHandler(name, bag);
    if (bag) bag->Release();
    return S_OK;
  }
  STDMETHODIMP CreateEventObject(IHTMLEventObj** out) override {
    if (!out) return E_POINTER;
    // The new bag's first reference passes to the caller, who must release it.
    Bag* event = new Bag();
    *out = reinterpret_cast<IHTMLEventObj*>(static_cast<IDispatch*>(static_cast<IDispatchEx*>(event)));
    return S_OK;
  }
  STDMETHODIMP RegisterName(LPOLESTR) override { return S_OK; }
  STDMETHODIMP RegisterUrn(LPOLESTR) override { return S_OK; }

  // IHTMLPaintSite
  STDMETHODIMP InvalidatePainterInfo() override { return S_OK; }
  // The part is in the element's own coordinates, null for the whole box; Page::InvalidateElement
  // moves it to the view. A region, below, is widened to the whole box.
  STDMETHODIMP InvalidateRect(RECT* part) override {
    if (page_ && element_) page_->InvalidateElement(element_, part);
    return S_OK;
  }
  STDMETHODIMP InvalidateRegion(HRGN) override {
    if (page_ && element_) page_->InvalidateElement(element_, nullptr);
    return S_OK;
  }
  STDMETHODIMP GetDrawInfo(LONG, HTML_PAINT_DRAW_INFO*) override { return E_NOTIMPL; }
  STDMETHODIMP TransformGlobalToLocal(POINT, POINT*) override { return E_NOTIMPL; }
  STDMETHODIMP TransformLocalToGlobal(POINT, POINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetHitTestCookie(LONG*) override { return E_NOTIMPL; }

 private:
  friend class ::ObjectCount;
  ~BehaviorSite() { Detach(); }
  LONG Find(const wchar_t* name) const {
    for (size_t i = 0; i < events_.size(); ++i) {
      if (_wcsicmp(events_[i].c_str(), name) == 0) return static_cast<LONG>(i);
    }
    return -1;
  }
  ObjectCount refs_;
  Page* page_;
  Element* element_;
  std::vector<std::wstring> events_;
};

// One behaviour on one element; an element whose style names two has two of these. The struct
// releases nothing by itself: DetachBehaviors gives back the references it holds before deleting
// it.
struct BehaviorBinding {
  Element* element = nullptr;       // one reference
  IElementBehavior* behavior = nullptr;
  IHTMLPainter* painter = nullptr;  // null for behaviours that do not paint
  BehaviorSite* site = nullptr;
  RECT rect = {};                   // in the view
  POINT scroll = {};                // the view's scroll when rect was placed
  unsigned serial = 0;              // the element's node in the layout, 0 for none
};

// ---------------------------------------------------------------------------
// Elements

void Element::AddBehavior(IDispatchEx* members) {
  if (!members) return;
  members->AddRef();
  behaviors_.push_back(members);
}

void Element::ClearBehaviors() {
  // The list is taken out first, because a release may run a behaviour's code that comes back to
  // this element; it then finds no half-released list.
  std::vector<IDispatchEx*> behaviors;
  behaviors.swap(behaviors_);
  for (IDispatchEx* behavior : behaviors) behavior->Release();
}

// A frame's page is made when it is first asked for and belongs to this element until Detach
// deletes it. Elements that are no frames, or that have no page any more, give null.
Page* Element::Frame() {
  if (!frame_ && page_ && IsFrame()) frame_ = new Page(page_->browser, L"about:blank");
  return frame_;
}

// Cuts the element off from its page while scripts or behaviours may still hold references to it.
// The page pointer is cleared before the frame is deleted, so Frame cannot make a new one from
// then on.
void Element::Detach() {
  ClearBehaviors();
  for (Listener& listener : listeners_) listener.function->Release();
  listeners_.clear();
  page_ = nullptr;
  delete frame_;
  frame_ = nullptr;
  if (events_) {
    // The connection point is told first and released after: a client that still holds it keeps an
    // object without sinks or element, not a dangling pointer.
    events_->Detach();
    events_->Release();
    events_ = nullptr;
  }
}

// Connection points live in a separate object, made on the first request and kept in events_. An
// element that has left its page has none to offer.
STDMETHODIMP Element::QueryInterface(REFIID iid, void** out) {
  if (out && iid == IID_IConnectionPointContainer) {
    *out = nullptr;
    if (!page_) return E_NOINTERFACE;
    if (!events_) events_ = new ElementEvents(this);
    return events_->QueryInterface(iid, out);
  }
  return Bag::QueryInterface(iid, out);
}

// Sinks hear the event first, then, when a type is given, the element's own handler; a null type
// means sinks only. The element holds itself through the calls, since a handler may drop the last
// reference to it.
void Element::RaiseEvent(DISPID id, const wchar_t* type, Bag* event) {
  PageBusy busy;
  AddRef();
  if (page_) {
    // The page's current event is saved and put back, so that an event raised inside another one's
    // handler does not leave the outer one without its own.
    Bag* previous = page_->event;
    page_->event = event;
    if (events_) events_->Raise(id);
    // A sink may have detached the element, so the page is looked at again here and before the
    // handler is called.
    if (page_) page_->event = previous;
  }
  if (page_ && type) CallHandler(std::wstring(L"on") + type, event);
  Release();
}

// Asks the three places a listener can be: added listeners, a handler set as a value, and the
// tag's attribute. An empty or null value counts as no handler. RaisePropertyChange uses the
// answer to skip making an event nobody hears.
bool Element::HearsPropertyChange() {
  for (const Listener& listener : listeners_) {
    if (listener.type == L"propertychange") return true;
  }
  const VARIANT* handler = Value(L"onpropertychange");
  return (handler && V_VT(handler) != VT_EMPTY && V_VT(handler) != VT_NULL) ||
         (node_ && node_->Attribute("onpropertychange"));
}

void Element::RaisePropertyChange(const std::wstring& name) {
  if (!page_ || name.empty()) return;
  // Its sinks, then (on an element of the tree) its handler and listeners: the event does not bubble.
  const bool heard = node_ && HearsPropertyChange();
  if (!events_ && !heard) return;
  Bag* event = heard ? MakeEventObject() : new Bag();
  event->SetText(L"propertyName", name.c_str());
  if (events_) {
    event->SetText(L"type", L"propertychange");
    // The null type keeps this call to the sinks. The handler and the listeners get the event from
    // DispatchDomEvent below, so that nobody is told twice.
    RaiseEvent(kEvPropertyChange, nullptr, event);
  }
  if (heard && page_) {
    // This reference keeps the node alive should a handler remove the element from the tree.
    const std::shared_ptr<DomNode> node = node_;
    page_->DispatchDomEvent(node.get(), L"propertychange", event, false);
  }
  event->Release();
}

// ---------------------------------------------------------------------------
// Parsing

void ParseStyleText(const std::wstring& style, std::vector<std::pair<std::wstring, std::wstring>>* out) {
  size_t start = 0;
  while (start < style.size()) {
    // A semicolon ends an item only outside parentheses, so "background:url(a;b);color:red" gives
    // two items, not three. A closing parenthesis without an opening one is ignored, so the depth
    // never falls below zero.
    size_t end = start;
    int depth = 0;
    while (end < style.size() && !(style[end] == L';' && depth == 0)) {
      if (style[end] == L'(') ++depth;
      if (style[end] == L')' && depth > 0) --depth;
      ++end;
    }
    std::wstring item = style.substr(start, end - start);
    // Only the first colon divides name and value, which leaves those inside an address alone. An
    // item without a colon is dropped; one with nothing after the colon is kept with an empty
    // value.
    size_t colon = item.find(L':');
    if (colon != std::wstring::npos) {
      std::wstring name = Trim(item.substr(0, colon));
      if (!name.empty()) out->emplace_back(name, Trim(item.substr(colon + 1)));
    }
    start = end + 1;
  }
}

// Collects the name after each "#default#" in the behavior items: "behavior:url(#default#One)
// url(#default#Two)" gives One and Two, in that order and with their letters as written.
// Behaviours given by any other address yield nothing, so their tags are not taken for behaviour
// tags.
std::vector<std::wstring> StyleBehaviors(const std::wstring& style) {
  std::vector<std::wstring> names;
  std::vector<std::pair<std::wstring, std::wstring>> items;
  ParseStyleText(style, &items);
  for (const auto& item : items) {
    if (_wcsicmp(item.first.c_str(), L"behavior") != 0) continue;
    std::wstring lower = Lower(item.second);
    size_t at = 0;
    while ((at = lower.find(L"#default#", at)) != std::wstring::npos) {
      // 9 is the length of "#default#".
      size_t begin = at + 9;
      size_t end = begin;
      while (end < item.second.size() && item.second[end] != L')' && !iswspace(item.second[end]) &&
             item.second[end] != L'"' && item.second[end] != L'\'') {
        ++end;
      }
      if (end > begin) names.push_back(item.second.substr(begin, end - begin));
      at = end;
    }
  }
  return names;
}

// One pass over the page's text that returns, in document order, the opening tags whose style
// names at least one default behaviour. Comments and the bodies of scripts and styles are skipped,
// so markup written in them makes no elements. An unclosed comment or tag ends the search with
// what was found so far.
std::vector<BehaviorTag> FindBehaviorTags(const std::wstring& text) {
  std::vector<BehaviorTag> tags;
  std::wstring lower = Lower(text);
  size_t cursor = 0;
  while ((cursor = lower.find(L'<', cursor)) != std::wstring::npos) {
    if (lower.compare(cursor, 4, L"<!--") == 0) {
      size_t end = lower.find(L"-->", cursor + 4);
      if (end == std::wstring::npos) break;
      cursor = end + 3;
      continue;
    }
    size_t close = lower.find(L'>', cursor);
    if (close == std::wstring::npos) break;
    size_t nameEnd = cursor + 1;
    while (nameEnd < close && !iswspace(lower[nameEnd]) && lower[nameEnd] != L'/') ++nameEnd;
    std::wstring name = text.substr(cursor + 1, nameEnd - cursor - 1);
    size_t next = close + 1;
    // Script and style bodies are not markup.
    if (_wcsicmp(name.c_str(), L"script") == 0 || _wcsicmp(name.c_str(), L"style") == 0) {
      size_t end = lower.find(L"</" + Lower(name), close);
      // Goes on at the closing tag itself; if there is none, the rest of the text counts as the
      // body.
      next = end == std::wstring::npos ? lower.size() : end;
    }
    if (!name.empty() && name[0] != L'/' && name[0] != L'!' && name[0] != L'?') {
      BehaviorTag tag;
      tag.tagName = name;
      ParseAttributes(text.substr(nameEnd, close - nameEnd), &tag.attributes);
      // The place just after the tag, from which CreateBehaviorElements has a form's fields read.
      tag.end = close + 1;
      // The inner text reaches only to the next tag: for "Hi <b>you</b>" it is "Hi ".
      size_t textEnd = lower.find(L'<', close + 1);
      if (textEnd == std::wstring::npos) textEnd = lower.size();
      tag.innerText = text.substr(close + 1, textEnd - close - 1);
      for (const auto& attribute : tag.attributes) {
        if (_wcsicmp(attribute.first.c_str(), L"style") == 0 && !StyleBehaviors(attribute.second).empty()) {
          tags.push_back(tag);
          break;
        }
      }
    }
    cursor = next;
  }
  return tags;
}

namespace {

// The first attribute of that name in any case of letters. Since a bare attribute such as checked
// and a missing one both give an empty text, present is what tells them apart.
std::wstring AttributeOf(const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
                         const wchar_t* name, bool* present = nullptr) {
  for (const auto& attribute : attributes) {
    if (_wcsicmp(attribute.first.c_str(), name) == 0) {
      if (present) *present = true;
      return attribute.second;
    }
  }
  if (present) *present = false;
  return std::wstring();
}

}  // namespace

// Reads the name and value pairs a form would send, in document order, from just after its tag to
// the closing form tag or the end of the text. Fields without a name and disabled ones are left
// out.
std::vector<FormField> FindFormFields(const std::wstring& text, size_t from) {
  std::vector<FormField> fields;
  std::wstring lower = Lower(text);
  size_t end = lower.find(L"</form", from);
  if (end == std::wstring::npos) end = lower.size();
  bool inSelect = false, chosen = false, haveFirst = false;
  std::wstring selectName, firstOption;
  size_t cursor = from;
  while ((cursor = lower.find(L'<', cursor)) != std::wstring::npos && cursor < end) {
    size_t close = lower.find(L'>', cursor);
    if (close == std::wstring::npos || close > end) break;
    size_t nameEnd = cursor + 1;
    while (nameEnd < close && !iswspace(lower[nameEnd])) ++nameEnd;
    std::wstring tag = lower.substr(cursor + 1, nameEnd - cursor - 1);
    // A tag such as <input/> has no white space before its slash, which would otherwise stay in
    // the name.
    if (!tag.empty() && tag.back() == L'/') tag.pop_back();
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    ParseAttributes(text.substr(nameEnd, close - nameEnd), &attributes);
    bool disabled = false;
    AttributeOf(attributes, L"disabled", &disabled);
    const std::wstring name = AttributeOf(attributes, L"name");
    size_t next = close + 1;
    if (tag == L"input" && !name.empty() && !disabled) {
      std::wstring type = Lower(AttributeOf(attributes, L"type"));
      bool checked = false;
      AttributeOf(attributes, L"checked", &checked);
      bool hasValue = false;
      std::wstring value = AttributeOf(attributes, L"value", &hasValue);
      // A box or radio button counts only when checked, with "on" for a missing value. Other
      // inputs give their value even when empty, and a missing type is treated as a text field;
      // buttons and files give nothing.
      if (type == L"checkbox" || type == L"radio") {
        if (checked) fields.push_back({name, hasValue ? value : L"on"});
      } else if (type != L"submit" && type != L"reset" && type != L"button" && type != L"image" &&
                 type != L"file") {
        fields.push_back({name, value});
      }
    } else if (tag == L"textarea") {
      size_t bodyEnd = lower.find(L"</textarea", close);
      if (bodyEnd == std::wstring::npos || bodyEnd > end) bodyEnd = end;
      if (!name.empty() && !disabled) fields.push_back({name, text.substr(close + 1, bodyEnd - close - 1)});
      // Reading goes on after the body, so that tags typed into the text are not taken for fields.
      next = bodyEnd;
    } else if (tag == L"select") {
      inSelect = !disabled && !name.empty();
      selectName = name;
      chosen = haveFirst = false;
    } else if (tag == L"option" && inSelect) {
      bool hasValue = false;
      std::wstring value = AttributeOf(attributes, L"value", &hasValue);
      // An option without a value stands for its own text, trimmed, up to the next tag.
      if (!hasValue) {
        size_t textEnd = lower.find(L'<', close + 1);
        value = Trim(text.substr(close + 1, (textEnd == std::wstring::npos ? lower.size() : textEnd) - close - 1));
      }
      bool selected = false;
      AttributeOf(attributes, L"selected", &selected);
      if (!haveFirst) {
        firstOption = value;
        haveFirst = true;
      }
      // Only the first selected option counts. If none is selected, the closing tag below adds the
      // first option: with options 1 and 2 and no selected attribute the field is 1.
      if (selected && !chosen) {
        fields.push_back({selectName, value});
        chosen = true;
      }
    } else if (tag == L"/select") {
      if (inSelect && !chosen && haveFirst) fields.push_back({selectName, firstOption});
      inSelect = false;
    }
    cursor = next;
  }
  return fields;
}

// ---------------------------------------------------------------------------
// The page's behaviours

std::vector<IElementBehavior*> Page::BehaviorsOf(Element* element) const {
  std::vector<IElementBehavior*> found;
  for (BehaviorBinding* binding : behaviors_) {
    if (binding->element != element) continue;
    // Each behaviour is returned with a reference that the caller has to release.
    binding->behavior->AddRef();
    found.push_back(binding->behavior);
  }
  return found;
}

// Looks first among the elements outside the tree, then by attribute in the tree. looseSeen_
// remembers how far elements_ was sorted through, so a later call looks only at the elements added
// since.
Element* Page::ElementById(const std::wstring& id) const {
  if (id.empty()) return nullptr;
  // Elements outside the tree (scripts, frames) keep their id themselves;
  // a node's id is its attribute.
  for (; looseSeen_ < elements_.size(); ++looseSeen_) {
    if (!elements_[looseSeen_]->Node()) loose_.push_back(elements_[looseSeen_]);
  }
  for (Element* element : loose_) {
    // Asked again because an element may have been given a node after it was put in this list; its
    // attribute then decides.
    if (!element->Node() && element->Text(L"id") == id) return element;
  }
  // Elements of the document's tree, by the id attribute.
  if (!dom_) return nullptr;
  DomNode* node = DomFindById(dom_.get(), Utf8Of(id));
  return node ? const_cast<Page*>(this)->WrapNode(node->shared_from_this()) : nullptr;
}

Element* Page::ElementFromPoint(LONG x, LONG y) const {
  // (Their own values are read: those still waiting for their elements too.)
  if (!ownValuesWaiting_.empty()) const_cast<Page*>(this)->MakeElementsWaiting();
  // Goes from the newest element to the oldest, so that of two overlapping boxes the later one is
  // found. Elements without a client width have no box of their own here and are passed over.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    Element* element = *it;
    std::wstring width = element->Text(L"clientWidth");
    if (width.empty()) continue;
    LONG left = _wtol(element->Text(L"offsetLeft").c_str());
    LONG top = _wtol(element->Text(L"offsetTop").c_str());
    RECT rect = {left, top, left + _wtol(width.c_str()), top + _wtol(element->Text(L"clientHeight").c_str())};
    POINT point = {x, y};
    if (PtInRect(&rect, point)) return element;
  }
  // Else the laid-out element there (view coordinates).
  if (layout_) {
    Page* self = const_cast<Page*>(this);
    // A change script has just made is laid out first.
    self->LayOutForScript();
    // The layout counts from the page's corner: y = 30 in a view scrolled down by 200 is 230
    // there.
    DomNode* node = self->NodeOfSerial(layout_->SerialAt(x + scroll.x, y + scroll.y, nullptr));
    if (Element* element = node ? self->WrapNode(node->shared_from_this()) : nullptr) return element;
  }
  return body;
}

void Page::CreateBehaviorElements(const std::wstring& text) {
  // The tree's elements that behaviours draw, in document order: the n-th
  // behaviour tag is laid out as the n-th of them when their tags agree.
  std::vector<DomNode*> drawn;
  if (dom_) {
    std::vector<DomNode*> elements;
    DomElements(dom_.get(), &elements);
    for (DomNode* node : elements) {
      if (DomDrawnByBehavior(*node)) drawn.push_back(node);
    }
  }
  size_t index = 0;
  for (const BehaviorTag& tag : FindBehaviorTags(text)) {
    Element* element = CreateElement(tag.tagName.c_str());
    // The index moves on even where the tags differ, so one mismatch does not shift the pairs
    // after it. An element left without a serial keeps the rectangle from its style, because
    // PlaceBehaviors passes it over.
    if (index < drawn.size() && _wcsicmp(Utf16Of(drawn[index]->tag).c_str(), tag.tagName.c_str()) == 0) {
      behaviorSerials_[element] = drawn[index]->serial;
    }
    ++index;
    Bag* style = new Bag();
    std::wstring styleText;
    for (const auto& attribute : tag.attributes) {
      element->SetText(attribute.first.c_str(), attribute.second.c_str());
      if (_wcsicmp(attribute.first.c_str(), L"style") == 0) styleText = attribute.second;
    }
    element->SetText(L"innerText", tag.innerText.c_str());
    if (_wcsicmp(tag.tagName.c_str(), L"form") == 0) SetFormFields(element, FindFormFields(text, tag.end));
    std::vector<std::pair<std::wstring, std::wstring>> items;
    ParseStyleText(styleText, &items);
    for (const auto& item : items) {
      style->SetText(item.first.c_str(), item.second.c_str());
      // The current style answers CSS names in their script form too
      // ("font-size" as "fontSize").
      std::wstring camel = CamelCaseName(item.first);
      if (camel != item.first) style->SetText(camel.c_str(), item.second.c_str());
    }
    // No layout: the rectangle is the style's left, top, width and height.
    LONG width = PixelValue(style->Text(L"width"), PixelValue(element->Text(L"width"), 0));
    // The style comes before the attribute, as for the width: a style height of 80px beside
    // height=100 gives 80, and with neither it is 0.
    LONG height = PixelValue(style->Text(L"height"), PixelValue(element->Text(L"height"), 0));
    element->SetNumber(L"offsetLeft", PixelValue(style->Text(L"left"), 0));
    element->SetNumber(L"offsetTop", PixelValue(style->Text(L"top"), 0));
    element->SetNumber(L"clientWidth", width);
    element->SetNumber(L"clientHeight", height);
    element->SetNumber(L"offsetWidth", width);
    element->SetNumber(L"offsetHeight", height);
    VARIANT styleValue;
    VariantInit(&styleValue);
    V_VT(&styleValue) = VT_DISPATCH;
    V_DISPATCH(&styleValue) = static_cast<IDispatchEx*>(style);
    element->Set(L"currentStyle", styleValue);
    style->Release();
    element->Release();  // the page keeps its own reference
  }
}

// Makes the behaviours of all elements in three steps: create and bind each one, place them, then
// notify them. It does nothing when behaviours are already attached or the site offers no factory.
void Page::AttachBehaviors() {
  if (!behaviors_.empty()) return;
  IElementBehaviorFactory* factory = nullptr;
  if (FAILED(browser->SiteService(__uuidof(IElementBehaviorFactory), __uuidof(IElementBehaviorFactory),
                                  reinterpret_cast<void**>(&factory))) ||
      !factory) {
    return;
  }
  // A copy, since making or starting a behaviour may add elements to the page.
  std::vector<Element*> elements = elements_;
  for (Element* element : elements) {
    std::wstring style = element->Text(L"style");
    for (const std::wstring& name : StyleBehaviors(style)) {
      BehaviorSite* site = new BehaviorSite(this, element);
      IElementBehavior* behavior = nullptr;
      BSTR key = SysAllocString(name.c_str());
      HRESULT hr = factory->FindBehavior(key, nullptr, site, &behavior);
      SysFreeString(key);
      if (FAILED(hr) || !behavior) {
        // The factory may have kept the site, so it is cut off from the page and the element
        // before it is released.
        site->Detach();
        site->Release();
        continue;
      }
      BehaviorBinding* binding = new BehaviorBinding();
      binding->element = element;
      element->AddRef();
      binding->behavior = behavior;
      binding->site = site;
      LONG left = _wtol(element->Text(L"offsetLeft").c_str());
      LONG top = _wtol(element->Text(L"offsetTop").c_str());
      binding->rect = {left, top, left + _wtol(element->Text(L"clientWidth").c_str()),
                       top + _wtol(element->Text(L"clientHeight").c_str())};
      auto serial = behaviorSerials_.find(element);
      if (serial != behaviorSerials_.end()) binding->serial = serial->second;
      // Left null for a behaviour that does not paint, which the painting and hit testing below
      // check for.
      behavior->QueryInterface(__uuidof(IHTMLPainter), reinterpret_cast<void**>(&binding->painter));
      IDispatchEx* members = nullptr;
      if (SUCCEEDED(behavior->QueryInterface(__uuidof(IDispatchEx), reinterpret_cast<void**>(&members))) && members) {
        element->AddBehavior(members);
        members->Release();
      }
      // Bound before Init, so that a repaint the behaviour asks for while starting already finds
      // its rectangle.
      behaviors_.push_back(binding);
      behavior->Init(site);
    }
  }
  factory->Release();
  // Placed before the notifications, so that the behaviours hear them with their elements' boxes
  // already taken from the layout.
  PlaceBehaviors();
  // All get notification 0 before any gets 1. The list's size and stopped are read anew each time,
  // because a behaviour's code may change the list or stop the page.
  for (size_t i = 0; i < behaviors_.size() && !stopped; ++i) behaviors_[i]->behavior->Notify(0, nullptr);
  for (size_t i = 0; i < behaviors_.size() && !stopped; ++i) behaviors_[i]->behavior->Notify(1, nullptr);
  HWND view = browser->ViewWindow();
  if (view && !behaviors_.empty()) {
    // The window messages find their page through this property.
    SetPropW(view, kPageProperty, this);
    ::InvalidateRect(view, nullptr, TRUE);
  }
}

void Page::DetachBehaviors() {
  HWND view = browser ? browser->ViewWindow() : nullptr;
  // Another page may already have taken the view over; its mark must stay.
  if (view && GetPropW(view, kPageProperty) == this) RemovePropW(view, kPageProperty);
  // Both point at bindings that are deleted below.
  hover_ = pressed_ = nullptr;
  behaviorSerials_.clear();
  std::vector<BehaviorBinding*> bindings;
  // Emptied first, so that a behaviour calling back while it is detached finds no bindings that
  // are about to go.
  bindings.swap(behaviors_);
  for (BehaviorBinding* binding : bindings) {
    binding->element->ClearBehaviors();
    // The behaviour hears of its end while its site still answers; the site is cut off only
    // afterwards, and the binding's reference to the element goes last.
    binding->behavior->Detach();
    if (binding->painter) binding->painter->Release();
    binding->behavior->Release();
    binding->site->Detach();
    binding->site->Release();
    binding->element->Release();
    delete binding;
  }
}

namespace {

// An overlay painter (its painter information says so) hears where its
// element's box went, in the view's coordinates, as the browser control
// tells it: a window it keeps over the element moves along.
void MoveOverlay(BehaviorBinding* binding) {
  HTML_PAINTER_INFO info = {};
  if (!binding->painter || FAILED(binding->painter->GetPainterInfo(&info)) || !(info.lFlags & 0x10)) return;
  IHTMLPainterOverlay* overlay = nullptr;
  if (FAILED(binding->behavior->QueryInterface(__uuidof(IHTMLPainterOverlay), reinterpret_cast<void**>(&overlay))) ||
      !overlay) {
    return;
  }
  overlay->OnMove(binding->rect);
  overlay->Release();
}

// An element event that tells of its box (scroll, resize, move) to the
// element's sinks only: the browser control raises these to the element's
// behaviours, whose windows follow the boxes.
void RaiseBoxEvent(Element* element, DISPID id, const wchar_t* type) {
  Bag* event = new Bag();
  event->SetText(L"type", type);
  VARIANT source;
  VariantInit(&source);
  V_VT(&source) = VT_DISPATCH;
  // The pointer is only lent to the variant: no reference is added, so the variant must not be
  // cleared.
  V_DISPATCH(&source) = static_cast<IDispatchEx*>(element);
  event->Set(L"srcElement", source);
  // The type stands in the event already; a null type here keeps the element's handlers out of it.
  element->RaiseEvent(id, nullptr, event);
  event->Release();
}

}  // namespace

// Lays the page out at the view's size and moves each behaviour to its element's box. The layout's
// boxes are in page coordinates and the kept rectangles in view coordinates, so the scroll is
// taken off. What changed is stored on the element, and its events are raised after the loop.
void Page::PlaceBehaviors() {
  HWND view = browser->ViewWindow();
  if (!layout_ || !view || behaviors_.empty()) return;
  RECT client = {};
  GetClientRect(view, &client);
  layout_->Layout(client.right, client.bottom);
  // What each element's box did, told once per element after all are placed.
  struct BoxEvent {
    Element* element;
    DISPID id;
    const wchar_t* type;
  };
  std::vector<BoxEvent> told;
  // Two behaviours on one element are two bindings with the same box; the check makes that one
  // event. The reference keeps the element alive until it has been told.
  auto tell = [&](Element* element, DISPID id, const wchar_t* type) {
    for (const BoxEvent& event : told) {
      if (event.element == element && event.id == id) return;
    }
    element->AddRef();
    told.push_back({element, id, type});
  };
  for (BehaviorBinding* binding : behaviors_) {
    RECT box = {};
    // Without a node or a box in the layout the rectangle stays as it was.
    if (!binding->serial || !layout_->BoxOf(binding->serial, &box)) continue;
    RECT rect = box;
    OffsetRect(&rect, -scroll.x, -scroll.y);
    if (EqualRect(&rect, &binding->rect)) continue;
    const SIZE size = {box.right - box.left, box.bottom - box.top};
    const bool resized = size.cx != binding->rect.right - binding->rect.left ||
                         size.cy != binding->rect.bottom - binding->rect.top;
    // Where the box was in the page, and whether the view scrolled since.
    const bool moved = box.left != binding->rect.left + binding->scroll.x ||
                       box.top != binding->rect.top + binding->scroll.y;
    // Say a box at page top 300 was placed with scroll 100, so its rectangle's top is 200. After
    // scrolling to 150 the top becomes 150, but 200 + 100 is still 300: the box scrolled and did
    // not move.
    const bool scrolled = scroll.x != binding->scroll.x || scroll.y != binding->scroll.y;
    ::InvalidateRect(view, &binding->rect, FALSE);
    ::InvalidateRect(view, &rect, FALSE);
    binding->rect = rect;
    binding->scroll = scroll;
    if (resized) tell(binding->element, kEvResize, L"resize");
    if (moved) tell(binding->element, kEvMove, L"move");
    if (scrolled) tell(binding->element, kEvScroll, L"scroll");
    Element* element = binding->element;
    // The client box lies inside the borders.
    PageLayout::ScriptMetrics metrics;
    if (!layout_->ScriptMetricsOf(binding->serial, &metrics) || metrics.inlineBox) metrics.borders = RECT{};
    const RECT& border = metrics.borders;
    element->SetNumber(L"offsetLeft", box.left);
    element->SetNumber(L"offsetTop", box.top);
    element->SetNumber(L"clientLeft", border.left);
    element->SetNumber(L"clientTop", border.top);
    // A box 100 wide with borders of 2 on each side has a client width of 96 and an offset width
    // of 100. The limit at 0 covers borders wider than the box.
    element->SetNumber(L"clientWidth", std::max<LONG>(0, size.cx - border.left - border.right));
    element->SetNumber(L"clientHeight", std::max<LONG>(0, size.cy - border.top - border.bottom));
    element->SetNumber(L"offsetWidth", size.cx);
    element->SetNumber(L"offsetHeight", size.cy);
    // Its offsets are the page's: the body is the parent they are taken
    // from, whose scroll offsets are the view's.
    if (body && body != element) {
      VARIANT parent;
      VariantInit(&parent);
      V_VT(&parent) = VT_DISPATCH;
      V_DISPATCH(&parent) = static_cast<IDispatchEx*>(body);
      element->Set(L"offsetParent", parent);
    }
    if (resized && binding->painter) binding->painter->OnResize(size);
    MoveOverlay(binding);
  }
  // Raised only now, because handlers may change the page and its list of behaviours, and because
  // each should find all boxes in their new places.
  for (const BoxEvent& event : told) {
    RaiseBoxEvent(event.element, event.id, event.type);
    event.element->Release();
  }
}

void Page::InvalidateElement(Element* element, const RECT* part) {
  HWND view = browser->ViewWindow();
  if (!view) return;
  for (BehaviorBinding* binding : behaviors_) {
    if (binding->element != element) continue;
    RECT area = binding->rect;
    if (part) {
      // The part counts from the box's corner: with the box at (50, 20), the part (0, 0, 10, 10)
      // becomes (50, 20, 60, 30) in the view.
      area = *part;
      OffsetRect(&area, binding->rect.left, binding->rect.top);
    }
    ::InvalidateRect(view, &area, TRUE);
  }
}

void Page::PaintBehaviors(HDC dc, const RECT& update) {
  std::vector<BehaviorBinding*> bindings = behaviors_;
  for (BehaviorBinding* binding : bindings) {
    if (!binding->painter) continue;
    HTML_PAINTER_INFO info = {};
    binding->painter->GetPainterInfo(&info);
    if (info.lFlags & 0x1000) continue;  // draws no DC
    RECT meet;
    if (!IntersectRect(&meet, &binding->rect, &update)) continue;
    // Saving the DC undoes both the clipping and whatever the painter selected into it; the
    // clipping keeps a painter from drawing outside its box. The painter gets its full box and,
    // separately, the part that needs drawing.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, binding->rect.left, binding->rect.top, binding->rect.right, binding->rect.bottom);
    binding->painter->Draw(binding->rect, meet, 0, dc, nullptr);
    RestoreDC(dc, saved);
  }
}

// Searches backwards, the reverse of the painting order, so the behaviour drawn on top is found
// first.
BehaviorBinding* Page::BindingAt(POINT point) {
  for (auto it = behaviors_.rbegin(); it != behaviors_.rend(); ++it) {
    BehaviorBinding* binding = *it;
    if (!PtInRect(&binding->rect, point)) continue;
    // A behaviour that does not paint, or whose painter asks for no hit tests, takes its whole
    // box. A painter that does is given the point from its own corner: (60, 25) over a box at (50,
    // 20) is (10, 5).
    BOOL hit = TRUE;
    LONG part = 0;
    if (binding->painter) {
      HTML_PAINTER_INFO info = {};
      binding->painter->GetPainterInfo(&info);
      if (info.lFlags & 0x20) {
        POINT local = {point.x - binding->rect.left, point.y - binding->rect.top};
        binding->painter->HitTestPoint(local, &hit, &part);
      }
    }
    if (hit) return binding;
  }
  return nullptr;
}

// Raises one mouse event at the binding's element and returns false when there is no binding or a
// handler returned false. A null type is the click for sinks only: the event still says "click",
// but no handler of the element is called.
bool Page::RaiseMouse(BehaviorBinding* binding, DISPID id, const wchar_t* type, POINT point, LONG button) {
  if (!binding) return false;
  Bag* event = new Bag();
  event->SetText(L"type", type ? type : L"click");
  event->SetNumber(L"clientX", point.x);
  event->SetNumber(L"clientY", point.y);
  event->SetNumber(L"offsetX", point.x - binding->rect.left);
  event->SetNumber(L"offsetY", point.y - binding->rect.top);
  event->SetNumber(L"button", button);
  VARIANT source;
  VariantInit(&source);
  V_VT(&source) = VT_DISPATCH;
  V_DISPATCH(&source) = static_cast<IDispatchEx*>(binding->element);
  event->Set(L"srcElement", source);
  // Kept apart from the binding, which a handler may cause to be deleted while the event runs.
  Element* element = binding->element;
  element->AddRef();
  element->RaiseEvent(id, type, event);
  element->Release();
  const bool carriedOn = !event->ReturnedFalse();
  event->Release();
  return carriedOn;
}

bool Page::OnViewMouse(UINT message, WPARAM, LPARAM lparam) {
  HWND view = browser->ViewWindow();
  // The cast to short keeps the sign: while the mouse is captured it may be left of or above the
  // view, and 0xFFF6 must read as -10, not 65526.
  POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (message == WM_MOUSELEAVE) {
    if (Layout()) OnDocumentMouse(message, point);
    tracking_ = false;
    BehaviorBinding* old = hover_;
    hover_ = nullptr;
    RaiseMouse(old, kEvMouseOut, L"mouseout", point, 0);
    return true;
  }
  BehaviorBinding* hit = BindingAt(point);
  // The document gets the message only when no behaviour is under the mouse, was under it, or is
  // being pressed; otherwise a behaviour would miss its mouseout or mouseup.
  if (!hit && !hover_ && !pressed_ && Layout()) return OnDocumentMouse(message, point);
  if (hit != hover_) {
    BehaviorBinding* old = hover_;
    // Set before the events, so that a message arriving while a handler runs does not raise the
    // same change again. The old element hears mouseout before the new one hears mouseover.
    hover_ = hit;
    RaiseMouse(old, kEvMouseOut, L"mouseout", point, 0);
    RaiseMouse(hit, kEvMouseOver, L"mouseover", point, 0);
  }
  if (!tracking_ && view) {
    // Windows reports the mouse leaving once per request, so WM_MOUSELEAVE clears tracking_ and
    // the next mouse message asks again.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, view, 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  switch (message) {
    case WM_MOUSEMOVE:
      RaiseMouse(hit, kEvMouseMove, L"mousemove", point, 0);
      break;
    case WM_LBUTTONDOWN:
      pressed_ = hit;
      // With the capture the button's release arrives here even when it happens outside the view.
      if (hit && view) SetCapture(view);
      // A press on an element that takes the focus gives it the focus,
      // unless a handler cancelled the press (a disabled behaviour does).
      if (RaiseMouse(hit, kEvMouseDown, L"mousedown", point, 1) && hit == pressed_) {
        // The comparison with pressed_ comes after the handlers ran: if they detached the
        // behaviours, pressed_ is null and the deleted binding is not touched.
        Element* element = hit->element;
        element->AddRef();
        FocusOnPress(element);
        element->Release();
      }
      break;
    case WM_LBUTTONUP: {
      BehaviorBinding* pressed = pressed_;
      pressed_ = nullptr;
      if (view && GetCapture() == view) ReleaseCapture();
      // The release belongs to the behaviour that was pressed, even if the mouse has left it; the
      // click below also needs the mouse to be over it still.
      BehaviorBinding* target = pressed ? pressed : hit;
      RaiseMouse(target, kEvMouseUp, L"mouseup", point, 1);
      // The behaviour raises the element's onclick itself (or cancels it):
      // the click reaches its sinks only.
      if (pressed && pressed == hit) RaiseMouse(hit, kEvClick, nullptr, point, 1);
      break;
    }
    case WM_LBUTTONDBLCLK:
      // pressed_ is not set here, so the release that follows a double click raises mouseup and no
      // further click.
      RaiseMouse(hit, kEvDblClick, L"dblclick", point, 1);
      break;
    default:
      break;
  }
  return true;
}

namespace {

bool ViewMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace

// The view window's painting and mouse input for the page shown in it: the work counts as busy, and the
// page may sweep after it.
bool ViewWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled;
  {
    // The inner block ends the busy mark before the sweep below is asked for.
    PageBusy busy;
    handled = ViewMessage(window, message, wparam, lparam);
  }
  // The page of the view now (the message may have closed the one it had).
  Page* page = IsWindow(window) ? static_cast<Page*>(GetPropW(window, kPageProperty)) : nullptr;
  if (page) page->SweepWhenDue();
  return handled;
}

namespace {

bool ViewMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The property is set while a page is shown in the view; without it no message is handled here.
  Page* page = static_cast<Page*>(GetPropW(window, kPageProperty));
  if (!page) return false;
  switch (message) {
    case WM_PAINT:
      page->OnPaint(window);
      return true;
    case WM_ERASEBKGND:
      return true;  // the paint fills the whole update area
    case WM_SIZE:
      if (page->Layout()) {
        InvalidateRect(window, nullptr, FALSE);
        page->FireWindowEvent(L"resize");
      }
      // Reported as not handled although the page was told, so that the caller's own handling of
      // the size goes on.
      return false;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSELEAVE:
      return page->OnViewMouse(message, wparam, lparam);
    case WM_CONTEXTMENU:
      page->OnContextMenu(lparam);
      return true;
    case WM_KEYDOWN: {
      // Tab moves the focus through the page's elements.
      MSG key = {};
      key.hwnd = window;
      key.message = message;
      key.wParam = wparam;
      key.lParam = lparam;
      // Tab is tried first; other keys go to the document, and count as handled, only when the
      // page has a layout.
      if (page->OnTabKey(window, key)) return true;
      return page->Layout() ? (page->OnDocumentKey(nullptr, message, wparam), true) : false;
    }
    case WM_KEYUP:
    case WM_CHAR:
      if (!page->Layout()) return false;
      page->OnDocumentKey(nullptr, message, wparam);
      return true;
    case WM_COMMAND:
      // For a control's message lparam is the control's window; it is 0 for menus and
      // accelerators, which are not handled here.
      return lparam && page->OnControlCommand(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
    case WM_DRAWITEM:
      return lparam && page->DrawControl(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
      return page->OnScrollMessage(message, wparam, lparam);
    case WM_SETCURSOR:
      // Outside the client area, as over a scroll bar, the usual cursor stays. Returning true
      // after setting the hand stops Windows from putting the window's own cursor back.
      if (LOWORD(lparam) != HTCLIENT || !page->WantsHandCursor()) return false;
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
      return true;
    default:
      return false;
  }
}

}  // namespace

}  // namespace stand_in
