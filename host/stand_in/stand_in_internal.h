// Internal classes of the stand-in page engine (see stand_in_engine.h).
#pragma once

#include <windows.h>
#include <activscp.h>
#include <dispex.h>
#include <exdisp.h>
#include <mshtml.h>
#include <ocidl.h>
#include <oleidl.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/com_object.h"
#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_layout.h"
#include "host/stand_in/stand_in_name_list.h"
#include "host/stand_in/stand_in_pooled_map.h"
#include "host/stand_in/stand_in_script_error.h"
#include "host/stand_in/stand_in_waiting_globals.h"

namespace stand_in {

extern volatile LONG g_liveObjects;

// Member numbers of getAttribute and setAttribute, which every element and
// event object has.
constexpr DISPID kDispGetAttribute = 0x7A100001;
constexpr DISPID kDispSetAttribute = 0x7A100002;

class BrowserServices;
class Page;
class PageLocation;
class ElementEvents;
struct BehaviorBinding;

// The positional argument at index (script order) of a call, or null.
const VARIANT* Argument(const DISPPARAMS* params, UINT index);
// The text of a value (BSTR, number or truth value); empty for others.
std::wstring ArgumentText(const VARIANT* value);
// Result helpers: text, and an object (null gives VT_NULL); S_OK.
HRESULT PutText(VARIANT* result, const std::wstring& text);
HRESULT PutObject(VARIANT* result, IDispatch* object);
HRESULT PutNumber(VARIANT* result, LONG value);
HRESULT PutBool(VARIANT* result, bool value);
// A value as a number; false when it is absent, empty or not one.
bool ArgumentNumber(const VARIANT* value, LONG* number);
// A value as script truth; false when it is absent or not one.
bool ArgumentTruth(const VARIANT* value);

// The parts of an address as location shows them; Compose() gives the
// address back.
struct AddressParts {
  std::wstring protocol;   // "http:", empty when the address has no scheme
  bool authority = false;  // "//host" follows the protocol
  std::wstring host;       // as written: user, name and port
  std::wstring path;
  std::wstring search;     // "?..." or empty
  std::wstring hash;       // "#..." or empty
  std::wstring Compose() const {
    std::wstring text = protocol;
    if (authority) {
      text += L"//";
      text += host;
    }
    return text + path + search + hash;
  }
  // The host without user information.
  std::wstring Host() const {
    const size_t at = host.rfind(L'@');
    return at == std::wstring::npos ? host : host.substr(at + 1);
  }
  // Where the port's colon is in Host() (npos: none; "[v6]" addresses
  // keep their colons).
  size_t PortColon() const {
    const std::wstring name = Host();
    const size_t colon = name.rfind(L':');
    const size_t bracket = name.rfind(L']');
    return colon == std::wstring::npos || (bracket != std::wstring::npos && bracket > colon) ? std::wstring::npos
                                                                                              : colon;
  }
};

// The address's parts; nothing is checked (any text splits).
AddressParts SplitAddress(const std::wstring& url);
// True for a URL scheme ("http", "vyn"): a letter, then letters, digits,
// "+", "-" or "."; a single letter is a drive, not a scheme.
bool IsScheme(const std::wstring& text);

// What follows a handler's name ("onfocus") in the key of the document's capturing listeners.
constexpr wchar_t kCapturingListenerSuffix[] = L" capturing";

// document.cookie of a page at the address: its cookies as script reads them ("a=1; b=2"), and one set
// from script's text ("name=value; expires=...") (stand_in_window_members.cpp).
std::wstring PageCookies(const std::wstring& url);
void SetPageCookie(const std::wstring& url, const std::wstring& text);

// The parts of an address that location and links (a, area) read and set by name.
enum class AddressPart { kHash, kSearch, kPathname, kProtocol, kHost, kHostname, kPort };
// Reads a part into *text (put false), or sets it in *parts from *text (put true) as the browsers set
// it; false when a value put is refused (a protocol that is no scheme).
bool AccessAddressPart(AddressParts* parts, AddressPart part, bool put, std::wstring* text);

// Member and attribute names compared as the C locale compares them, letters A-Z folded to a-z (what
// _wcsicmp does there, without asking the runtime for its locale at every call).
inline wchar_t FoldName(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c; }
inline bool SameNameIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    if (FoldName(*a) != FoldName(*b)) return false;
    if (!*a) return true;
  }
}

// A name handed to GetDispID as a BSTR without allocating one: short names are laid out as a BSTR on
// the stack (its length before its text), longer ones allocated. Only for a call that reads the name
// while it runs, as GetDispID does.
class NameArgument {
 public:
  explicit NameArgument(const wchar_t* name, size_t length) {
    if (length < kInline) {
      inline_.length = static_cast<DWORD>(length * sizeof(wchar_t));
      for (size_t i = 0; i < length; ++i) inline_.text[i] = name[i];
      inline_.text[length] = 0;
      bstr_ = inline_.text;
    } else {
      allocated_ = SysAllocStringLen(name, static_cast<UINT>(length));
      bstr_ = allocated_;
    }
  }
  explicit NameArgument(const std::wstring& name) : NameArgument(name.c_str(), name.size()) {}
  ~NameArgument() { SysFreeString(allocated_); }
  NameArgument(const NameArgument&) = delete;
  NameArgument& operator=(const NameArgument&) = delete;
  BSTR Get() const { return bstr_; }

 private:
  static constexpr size_t kInline = 96;
  struct alignas(8) Inline {
    DWORD padding;
    DWORD length;  // in bytes, before the text as in a BSTR
    wchar_t text[kInline];
  } inline_;
  BSTR allocated_ = nullptr;
  BSTR bstr_ = nullptr;
};

// A member's name and number in a table of names.
struct NamedId {
  const wchar_t* name;
  DISPID id;
};
// The number of the name in the table (case-insensitive with
// fdexNameCaseInsensitive in flags), or DISPID_UNKNOWN.
DISPID FindName(const NamedId* table, size_t count, const wchar_t* name, DWORD flags);
template <size_t N>
DISPID FindName(const NamedId (&table)[N], const wchar_t* name, DWORD flags) {
  return FindName(table, N, name, flags);
}

// What the engine's script-visible objects share: reference counting, the
// IDispatch forms over GetDispID/InvokeEx and the members they do not offer.
class ScriptObject : public IDispatchEx {
 public:
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT*) override;
  STDMETHODIMP DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberProperties(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberName(DISPID, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNextDispID(DWORD, DISPID, DISPID*) override { return S_FALSE; }
  STDMETHODIMP GetNameSpaceParent(IUnknown** parent) override;
  // The DOM interface the object is an instance of as the browsers name it ("HTMLDivElement",
  // "CSSStyleDeclaration"), or null: the standard engine gives it that interface's prototype.
  virtual const char* InterfaceName() const { return nullptr; }

 protected:
  friend class ::ObjectCount;
  virtual ~ScriptObject() = default;
  // Name look-up of GetIDsOfNames (case-sensitive unless overridden).
  virtual DWORD NameFlags() const { return fdexNameCaseSensitive; }
  // QueryInterface of a plain script object: IUnknown, IDispatch, IDispatchEx.
  HRESULT QueryScriptObject(REFIID iid, void** out);

 private:
  ObjectCount refs_;
};

// The interface name of one of the page engine's script objects (ScriptObject::InterfaceName), or
// empty for any other object.
std::string ScriptInterfaceOf(IUnknown* object);
// The interface of an HTML element by its tag in lower case ("div": "HTMLDivElement"; "HTMLElement"
// for the tags that have no interface of their own).
const char* ElementInterfaceName(const std::string& tag);

// A bag of named values (the page's event object): any name can be read or
// written; getAttribute/setAttribute read and write the same values.
class Bag : public ScriptObject {
 public:
  Bag();
  // A bag of a kind that counts its live objects itself (StandInLiveObjects adds them), not in the
  // count of all.
  enum CountedApart { kCountedApart };
  explicit Bag(CountedApart) : counted_(false) {}
  void Set(const wchar_t* name, const VARIANT& value);
  // Sets the value taken from *value (left empty), without a copy.
  void Keep(const wchar_t* name, VARIANT* value);
  void SetText(const wchar_t* name, const wchar_t* text);
  void SetNumber(const wchar_t* name, LONG value);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override;

 // The text of a value (empty when absent or not text).
  std::wstring Text(const wchar_t* name);
  // The stored value, or null when the name has none.
  const VARIANT* Value(const wchar_t* name);
  // True when a handler set "returnValue" to false (the event's default
  // action is cancelled).
  bool ReturnedFalse();
  // True for a returnValue that cancels (false, or a text or number that reads as false).
  static bool FalseValue(const VARIANT* value);
  // False while no name beginning with "on" (an event handler's) was put in the bag.
  bool MayHoldHandlers() const { return handlerNames_; }
  // The objects the bag's values hold (not new references), one entry for each value that holds one.
  void HeldObjects(std::vector<IUnknown*>* out);

 protected:
  DWORD NameFlags() const override { return fdexNameCaseInsensitive; }
  ~Bag() override;
  // The names a bag of a kind always has a place for (texts that outlive it), and their values in the
  // names' order (kept by the object, zeroed: empty; it clears them as it goes): its first values, which
  // the object reaches without a search. By name each is as any other, unset (absent) until a value is
  // put. None for a plain bag.
  struct FixedPlaces {
    const wchar_t* const* names;
    VARIANT* values;
    size_t count;
  };
  virtual const FixedPlaces* Places() const { return nullptr; }
  // Lets a value of the bag go before another is put in its place (a kind of bag that keeps some values
  // without holding them knows them).
  virtual void ClearValue(VARIANT* value) { VariantClear(value); }
  // The name of one of its values by member number, or null.
  const wchar_t* NameOf(DISPID id) const;

 private:
  LONG Find(const wchar_t* name, bool ensure);
  size_t FixedCount() const {
    const FixedPlaces* fixed = Places();
    return fixed ? fixed->count : 0;
  }
  VARIANT& At(LONG index) {
    const size_t fixed = FixedCount();
    return static_cast<size_t>(index) < fixed ? Places()->values[index] : named_[static_cast<size_t>(index) - fixed].value;
  }
  // (Before the lists: they take no room of their own after the reference count.)
  bool handlerNames_ = false;
  bool counted_ = true;  // in g_liveObjects
  // The values after the fixed ones with their names (one block for both).
  struct Named {
    std::wstring name;
    VARIANT value;
  };
  std::vector<Named> named_;
};

// The first number of a bag's values (the member numbers GetDispID answers are this plus the index).
constexpr DISPID kDispBagBase = 0x7A200000;

// The engine's own bag behind an object (one reference), or null.
Bag* AsBag(IUnknown* object);

// An element of a page: a tag name and attributes (as a bag). A script
// element inserted next to or into another element runs at once.
class Element final : public Bag {
 public:
  Element(Page* page, const wchar_t* tagName);
  void Detach();
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override;
  const char* InterfaceName() const override;
  bool IsScript() const { return SameNameIgnoringCase(tagName_.c_str(), L"SCRIPT"); }
  bool IsFrame() const {
    return SameNameIgnoringCase(tagName_.c_str(), L"FRAME") || SameNameIgnoringCase(tagName_.c_str(), L"IFRAME");
  }
  // The document shown by a FRAME or IFRAME element (a blank page without
  // scripts of its own, made on first use); null for other elements.
  Page* Frame();
  std::wstring ScriptText() { return Text(L"text").empty() ? Text(L"innerHTML") : Text(L"text"); }
  std::wstring ScriptSource() { return Text(L"src"); }
  const std::wstring& TagName() const { return tagName_; }
  // Calls the script handler stored as name ("on<event>") with window.event
  // set to the event object (or none); false when there is no handler or
  // the handler set returnValue to false.
  bool CallHandler(const std::wstring& name, Bag* event);
  // The function an event handler value of the element (by member number) runs, one reference, or null:
  // a function kept, or a text kept (its attribute's, setAttribute's) made into its function once and
  // kept in its place.
  IDispatch* KeptHandler(DISPID id);
  // Raises an element event: the connected event sinks get its dispatch id,
  // then the script handler "on<type>" runs, both with window.event set.
  void RaiseEvent(DISPID id, const wchar_t* type, Bag* event);
  // Tells that a property changed (by name): the connected sinks, and the "propertychange" handler and
  // listeners (attachEvent's, as IE9 calls them) of an element of the tree.
  void RaisePropertyChange(const std::wstring& name);
  bool HearsPropertyChange();
  // An element a behaviour draws that is no node of the tree (its current style is its own): its
  // "style" is an object whose values are that current style.
  bool DrawnByBehaviorOutsideTree();
  // Members of the element's behaviours come before its attributes and
  // expandos (one reference each, dropped by ClearBehaviors).
  void AddBehavior(IDispatchEx* members);
  void ClearBehaviors();
  // Event listeners of the element: attachEvent's (called with window.event
  // set, `this` the window) and addEventListener's (called with the event,
  // `this` the element; capture ones on the way down). A function is kept
  // once per type, phase and kind, one reference each.
  enum class ListenerKind { kAttached, kBubble, kCapture };
  void AddListener(const std::wstring& type, IDispatch* function, ListenerKind kind);
  void RemoveListener(const std::wstring& type, IDispatch* function, ListenerKind kind);
  // The listeners of a type (as EventTypeKey gives it) for a phase (not
  // held, in the order they were added): at the target every kind, on the
  // way down the capture ones, on the way up the others.
  enum class Phase { kCapturing = 1, kAtTarget = 2, kBubbling = 3 };
  // Up to room of them go to found; the answer is how many there are.
  size_t ListenersFor(const std::wstring& key, Phase phase, std::pair<IDispatch*, ListenerKind>* found,
                      size_t room) const;
  bool HasListeners() const { return !listeners_.empty(); }
  // Whether the function is still a listener of the type (a key) and kind that was added when the
  // count of additions was `added` or lower: one removed while an event is on its way is not called
  // any more, even when it was added again.
  bool HasListener(const std::wstring& key, IDispatch* function, ListenerKind kind, unsigned added) const;
  // Counts of the listeners added and removed so far (what was taken for an event needs checking once
  // one was removed).
  unsigned ListenerAdditions() const { return listenerAdditions_; }
  unsigned ListenerRemovals() const { return listenerRemovals_; }
  // The node of the page's element tree behind the element (null for
  // elements of their own: scripts, frames, behaviour tags).
  const std::shared_ptr<DomNode>& Node() const { return node_; }
  Page* OwnerPage() const { return page_; }
  // (The page's sweep notes it: stand_in_sweep.cpp.)
  void SetNode(std::shared_ptr<DomNode> node);
  // True when the element has state of its own beyond its node, listeners and expandos (a frame's
  // document, behaviours, event sinks' connection points): the page keeps it while it lives.
  bool HoldsOwnState() const { return frame_ || !behaviors_.empty() || events_; }
  // The objects the element holds for script (not new references): its values' (handlers, expandos
  // put through COM) and its listeners, one entry for each reference it holds.
  void HeldScriptObjects(std::vector<IUnknown*>* out);
  // Where the element stands among the page's elements (their order of making; an element made for
  // values that waited for it stands where they began to wait).
  unsigned long long madeAt = 0;

 protected:
  // Native code sets attributes by name: names are made on first use.
  DWORD NameFlags() const override { return fdexNameCaseInsensitive | fdexNameEnsure; }

 private:
  ~Element() override = default;
  Page* page_;
  std::wstring tagName_;
  ElementEvents* events_ = nullptr;
  std::vector<IDispatchEx*> behaviors_;
  std::shared_ptr<DomNode> node_;
  // Members of a tree element (stand_in_element_dom.cpp): the name's
  // member number, or DISPID_UNKNOWN; and the call, DISP_E_MEMBERNOTFOUND
  // when the member is not the tree's.
  DISPID NodeMember(const wchar_t* name) const;
  HRESULT NodeCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  Page* frame_ = nullptr;  // owned; closed with the element
  struct Listener {
    std::wstring type;  // lower case, without "on"
    IDispatch* function;
    ListenerKind kind;
    unsigned added;  // the count of additions when it was added
  };
  std::vector<Listener> listeners_;
  unsigned listenerAdditions_ = 0;
  unsigned listenerRemovals_ = 0;
  // Members of the tables of the element's interfaces (stand_in_members.cpp).
  DISPID TableMember(const wchar_t* name) const;
  HRESULT TableCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  friend struct MemberCall;
};

// Script objects that refer to a page (collections, requests, style
// objects): the page detaches them when it closes, so that a reference
// script or native code keeps answers E_UNEXPECTED instead of using it.
class PageBound : public ScriptObject {
 public:
  explicit PageBound(Page* page);
  void Detach() { page_ = nullptr; }
  Page* BoundPage() const { return page_; }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return QueryScriptObject(iid, out); }

 protected:
  ~PageBound() override;
  Page* page_;
};

// The kinds of live collection: a plain list of elements; a list of nodes
// of any kind (childNodes, querySelectorAll: a NodeList); the options of a
// select (add, remove, selectedIndex); document.all (tags()).
enum class CollectionKind { kNodes, kNodeList, kOptions, kAll };
// A live collection over the page's tree: the producer lists its nodes
// each time it is asked (length, item(i), namedItem(name), [i], [name],
// called as a function). One reference for the caller.
using NodeProducer = std::function<void(std::vector<DomNode*>*)>;
IDispatch* MakeCollection(Page* page, NodeProducer producer, CollectionKind kind,
                          std::shared_ptr<DomNode> owner = nullptr);
struct CssMatchList;
// A list of nodes that follows no change of the tree (querySelectorAll's static NodeList): the list
// is shared, never copied; whatever holds the nodes goes with it (an aliasing pointer). One reference
// for the caller.
IDispatch* MakeFixedCollection(Page* page, std::shared_ptr<std::vector<DomNode*>> nodes, CollectionKind kind);
// A node's childNodes: the one collection of them while anything holds it (a new one after). One
// reference for the caller.
IDispatch* ChildNodesCollection(Page* page, DomNode* node);
// A live collection of the elements below root (itself left out) by tag ("*": all, as ElementsByTag
// lists them) or by class names (those that have every class of the list, "a b"): its list is the
// thread's kept answer itself, shared rather than copied, while no tree changed. It holds root. One
// reference for the caller.
enum class ElementListing { kByTag, kByClass };
IDispatch* MakeListingCollection(Page* page, DomNode* root, ElementListing listing, const std::string& argument,
                                 CollectionKind kind = CollectionKind::kNodes);
// The elements below root (itself left out) with that tag ("*": all), in
// document order.
void ElementsByTag(DomNode* root, const std::string& tag, std::vector<DomNode*>* out);
// Where other lies from node as compareDocumentPosition answers it (DISCONNECTED 1, PRECEDING 2,
// FOLLOWING 4, CONTAINS 8, CONTAINED_BY 16, IMPLEMENTATION_SPECIFIC 32); a null node is the document,
// which holds every node of its tree.
LONG DocumentPosition(Page* page, const DomNode* node, const DomNode* other);

// The event object of the page's events: a bag of named values with the
// DOM's methods (preventDefault, stopPropagation, stopImmediatePropagation)
// and IE's (returnValue, cancelBubble) over the same state (stand_in_events.h).
Bag* MakeEventObject();

// A member of the tree's nodes as the standard engine puts it on an interface's prototype: its name, its
// number (what Element::GetDispID answers for the name on such a node) and whether it is a method.
struct InterfaceMember {
  const wchar_t* name;
  DISPID id;
  bool method;
};

// Members the window and document offer beyond their own tables
// (stand_in_window_members.cpp): navigator, screen, the constructors
// XMLHttpRequest, Option and Image, listeners; the document's collections
// and node members. DISPID_UNKNOWN when the name is not one of them.
DISPID ExtraWindowMember(const wchar_t* name, DWORD flags);
DISPID ExtraDocumentMember(const wchar_t* name, DWORD flags);
// Every name the document answers from its tables, with its number, in the order GetDispID looks.
std::vector<NamedId> DocumentMemberNames();
std::vector<NamedId> ExtraDocumentMemberNames();
// Every name the window answers from its tables (window and self aside: the global object is both), with
// its number and whether it is a method, in the order GetDispID looks.
std::vector<InterfaceMember> WindowMemberNames();
std::vector<NamedId> ExtraWindowMemberNames();
bool IsExtraMember(DISPID id);
bool IsExtraMethod(DISPID id);
// The document's members that are collections (called with an index or a
// name they answer that item).
bool IsExtraCollection(DISPID id);
HRESULT ExtraWindowCall(Page* page, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT ExtraDocumentCall(Page* page, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
// Calls a value (a collection called with an index or name) with the
// positional arguments of a call.
HRESULT CallValue(VARIANT* value, DISPPARAMS* params, VARIANT* result);
// A method of an object read as a value (`if (element.click)`): an object
// that calls the target's member when called; one reference.
IDispatch* MakeBoundMethod(IDispatchEx* target, DISPID id);

// The members an interface adds to the one it extends ("Node", "CharacterData", "Element",
// "HTMLFormElement", ...), or that it answers otherwise; empty for an interface without members of its
// own (stand_in_members.cpp).
std::vector<InterfaceMember> InterfaceMembers(const std::string& interfaceName);
// The members of every element of the tree that no interface's table has: those of the element objects
// (tagName, appendChild; submit of forms; contentWindow of frames), for the interface
// (stand_in_page.cpp), and those of the tree's elements (id, className, innerHTML...,
// stand_in_element_dom.cpp).
std::vector<InterfaceMember> ElementObjectMembers(const std::string& interfaceName);
std::vector<InterfaceMember> ElementNodeMembers();

// The computed style of a node as script reads it (currentStyle when
// current, else getComputedStyle); one reference.
IDispatch* MakeComputedStyle(Page* page, std::shared_ptr<DomNode> node, bool current);
// What a DOM call answers for a selector that is no CSS 3 selector list:
// script gets a SyntaxError, as the control throws one.
constexpr HRESULT kSelectorSyntaxError = static_cast<HRESULT>(0x800A03EA);
// What the tree's members answer where a browser throws one of the DOM's errors and changes nothing:
// NotFoundError (code 8) for a node that is no child of the one asked (removeChild's, replaceChild's
// old node, insertBefore's reference), HierarchyRequestError (code 3) for a node put into itself or
// its own descendant, or into a node that holds no children. The DOM's code is the failure's low byte.
// The standard engine throws each as an error of that name and code with the browser's message;
// through COM (JScript) the call fails with the failure and the message (DomErrorException).
constexpr HRESULT kDomRemovedIsNoChild = static_cast<HRESULT>(0x8004F008);
constexpr HRESULT kDomReplacedIsNoChild = static_cast<HRESULT>(0x8004F108);
constexpr HRESULT kDomReferenceIsNoChild = static_cast<HRESULT>(0x8004F208);
constexpr HRESULT kDomChildHoldsParent = static_cast<HRESULT>(0x8004F003);
constexpr HRESULT kDomParentHoldsNoChildren = static_cast<HRESULT>(0x8004F103);
// NamespaceError (code 14): a qualified name with a prefix but no namespace, or without a local part.
constexpr HRESULT kDomNamespaceError = static_cast<HRESULT>(0x8004F00E);
// Where a browser throws a TypeError because an argument is no node (null, undefined, another object, a
// number): a failure for each member and argument, whose message names them. The standard engine throws
// a TypeError with the browsers' message; through COM the call fails with DISP_E_TYPEMISMATCH (JScript's
// "Type mismatch", the closest COM has) and the message. Both carry that failure as the error's number.
constexpr HRESULT kDomAppendedIsNoNode = static_cast<HRESULT>(0x8004F501);
constexpr HRESULT kDomRemovedIsNoNode = static_cast<HRESULT>(0x8004F502);
constexpr HRESULT kDomInsertedIsNoNode = static_cast<HRESULT>(0x8004F503);
constexpr HRESULT kDomReferenceIsNoNode = static_cast<HRESULT>(0x8004F504);
constexpr HRESULT kDomReplacingIsNoNode = static_cast<HRESULT>(0x8004F505);
constexpr HRESULT kDomReplacedIsNoNode = static_cast<HRESULT>(0x8004F506);
struct DomError {
  HRESULT failure;
  const char* name;  // "NotFoundError", or "TypeError" for an argument of the wrong type
  const char* message;
  bool IsTypeError() const { return strcmp(name, "TypeError") == 0; }
  // The DOM's code (none for a TypeError).
  LONG Code() const { return IsTypeError() ? 0 : static_cast<LONG>(failure & 0xFF); }
  // The failure a caller through COM sees, and the error's number on either engine.
  HRESULT Reported() const { return IsTypeError() ? DISP_E_TYPEMISMATCH : failure; }
};
// The DOM error a member's failure stands for, or null.
const DomError* DomErrorOf(HRESULT failure);
// The DOM error a call through COM failed with (DomErrorException's), or null.
const DomError* DomErrorOfException(const EXCEPINFO& exception);
// For a call through COM: a failure that is a DOM error becomes DISP_E_EXCEPTION with the error's
// message and reported failure in *exception (when the caller gave one); any other answer is returned as
// it is.
HRESULT DomErrorException(HRESULT answer, EXCEPINFO* exception);
// What a member answers for an argument that ought to be a node of the tree and is none (the member's
// ArgNode found none): no argument at all, DISP_E_BADPARAMCOUNT; the page's document, a node that holds
// every other, `forDocument` (the DOM error a browser throws for it there); anything else `notANode`.
HRESULT DomNoNodeFailure(Page* page, const VARIANT* argument, HRESULT notANode, HRESULT forDocument);
// Whether node may be put into parent before `before` (null: at the end), as a browser checks it before
// it changes anything: S_OK, or the DOM error's failure (replacing: `before` is the node replaceChild
// takes away).
HRESULT DomInsertionCheck(const DomNode* parent, const DomNode* node, const DomNode* before, bool replacing);
// True when the text is a CSS 3 selector list (jQuery's own ":first",
// ":eq()", ":contains()" are none).
bool SelectorListReadable(const std::string& selectors);
// querySelector(All) below root: the first match (or null), or a list of
// every match in document order that does not follow later changes.
// kSelectorSyntaxError for a selector that cannot be read, E_INVALIDARG
// for a root outside the document.
// The call's node is root, its first value the selector list; the answer is the call's.
struct MemberCall;
HRESULT QuerySelect(const MemberCall& c, bool all);
// The matches below root (a readable list) found on the element tree, with
// no layout: into *all (when given) every match, held as a static list holds
// them (see CssSelectHeld), else into *first the first match or null; false
// when the tree alone cannot answer the list (it names a state) or root is
// outside the document (the answer left as it was).
bool SelectOnTree(Page* page, DomNode* root, const std::string& selectors, std::shared_ptr<CssMatchList>* all,
                  DomNode** first);
// True for the body's handlers of the window's events (onload, onunload, onresize...): the window's.
bool IsWindowHandlerOfTheBody(const wchar_t* name);
// The serials of the elements below root (an element or fragment outside the document) that the
// selectors match, as the page's own layout answers them for its elements.
bool SelectOutsideDocument(DomNode* root, const std::string& selectors, std::vector<unsigned>* serials);
// How far an element's content can be scrolled across and down (its
// content past its padding box); zeros for an element that does not
// scroll (overflow visible) or has no box. Lays the page out first.
POINT ElementScrollLimit(Page* page, DomNode* node);
// new XMLHttpRequest() of the page (stand_in_xhr.cpp); one reference.
IDispatch* MakeXmlHttpRequest(Page* page);

// A number as CSS values write it: up to four decimals, no trailing zeros
// ("0.5", "30").
std::string CssNumberText(double value);
// A style property's CSS name from its script name: "fontSize" as
// "font-size"; "cssFloat" and "styleFloat" as "float".
std::string CssName(const std::wstring& scriptName);
// "font-size" as "fontSize" (names beginning with a dash stay as they are).
std::wstring CamelCaseName(const std::wstring& name);
// Splits an inline style text ("a: b; c: d") into names and values (names
// as written, values trimmed).
void ParseStyleText(const std::wstring& style, std::vector<std::pair<std::wstring, std::wstring>>* out);
// The behaviour names of a style ("behavior: url(#default#Name) ..."), in
// order; empty when it names none.
std::vector<std::wstring> StyleBehaviors(const std::wstring& style);
// One tag of a document that binds a behaviour: its name and attributes.
struct BehaviorTag {
  std::wstring tagName;
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  std::wstring innerText;  // the text up to the next tag
  size_t end = 0;          // where the tag's markup ends in the text
};
// A field of a form as a submission carries it.
struct FormField {
  std::wstring name;
  std::wstring value;
};
// The fields of the form whose start tag ends at from, up to its end tag:
// named inputs (check boxes and radio buttons when checked; not buttons or
// files), text areas and selects (the selected option, else the first).
std::vector<FormField> FindFormFields(const std::wstring& text, size_t from);
// The fields as a query ("a=1&b=two+words"), UTF-8 and percent-encoded.
std::wstring EncodeFormFields(const std::vector<FormField>& fields);
// The body of a form sent with POST in the form's encoding ("enctype":
// text/plain, multipart/form-data, else application/x-www-form-urlencoded),
// all texts as UTF-8; *contentType gets the body's content type.
std::string EncodeFormBody(const std::vector<FormField>& fields, const std::wstring& encoding,
                           std::wstring* contentType);

// The tags of a document whose inline style names a behaviour (document
// order; scripts and comments skipped).
std::vector<BehaviorTag> FindBehaviorTags(const std::wstring& text);

// Window and document objects of a page: IDispatchEx by name, free-threaded,
// refusing other threads. The page pointer is cleared when the page closes.
class PageObject final : public ScriptObject {
 public:
  enum Kind { kWindow, kDocument };
  PageObject(Page* page, Kind kind);
  void Detach() {
    page_ = nullptr;
    waiting_.Clear();
  }
  // The window's globals put before the page's engine was made go into its global (Page::Engine).
  void PutWaitingGlobals(IDispatch* global) { waiting_.PutInto(global); }
  bool WaitingGlobal(const wchar_t* name) const { return waiting_.Waits(name); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override;
  const char* InterfaceName() const override { return kind_ == kDocument ? "HTMLDocument" : nullptr; }

 private:
  ~PageObject() override;
  // InvokeEx's work (InvokeEx counts it as a busy frame and gives the page a chance to sweep after).
  HRESULT InvokeMember(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* exception, IServiceProvider* caller);
  HRESULT CheckThread() const;
  // The member number of a name in the engine's global (the engine made when the page has none yet).
  DISPID GlobalMemberNamed(const std::wstring& name);
  // True for the members that are methods (read as values they answer a
  // function object).
  bool IsMethod(DISPID id) const;
  HRESULT WindowCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  HRESULT DocumentCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  // attachEvent / detachEvent of the window or the document.
  static HRESULT AttachCall(Page* page, bool toDocument, DISPID id, DISPPARAMS* params, VARIANT* result);
  Page* page_;
  Kind kind_;
  DWORD thread_;
  IUnknown* marshaler_ = nullptr;
  // The names of the page's VBScript globals the window was asked for (their member numbers follow).
  NameList vbscriptNames_;
  WaitingGlobals waiting_;
};

// The script engine's site.
class ScriptSite final : public IActiveScriptSite, public IActiveScriptSiteWindow, public IServiceProvider {
 public:
  explicit ScriptSite(Page* page) : page_(page) {}
  void Detach() { page_ = nullptr; }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override;
  STDMETHODIMP GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override;
  STDMETHODIMP OnEnterScript() override;
  STDMETHODIMP OnLeaveScript() override;
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // Services of the browser's site, so that called objects learn which page
  // calls them.
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override;
  // The engine's error as the page reports it.
  static void ReportTo(Page* page, IActiveScriptError* error);

 private:
  ObjectCount refs_;
  Page* page_;
};

struct PageTimer {
  UINT_PTR id = 0;
  IDispatch* function = nullptr;
  std::wstring code;
  bool repeat = false;
};

struct ScriptBlock {
  std::wstring source;  // src attribute, empty for inline text
  std::wstring text;
  ULONG line = 0;       // zero-based line of the text in the document
  bool vbscript = false;  // language="VBScript" or type="text/vbscript"
  bool inBody = false;    // it comes after the body's start tag
};

// Splits a document into its script blocks and title (document order).
void ParseDocument(const std::wstring& text, std::vector<ScriptBlock>* scripts, std::wstring* title);
// UTF-8 bytes (a BOM may lead) as UTF-16.
std::wstring DecodeUtf8(const std::string& bytes);

// Trees of a page's nodes: the root of tree i, and its elements (elements[ends[i - 1] .. ends[i]), from 0
// for the first).
struct ScriptHeldTrees {
  std::vector<const DomNode*> roots;
  std::vector<Element*> elements;
  std::vector<size_t> ends;
};

// The engine a page's scripts run on: the system's JScript, or the standard engine
// (stand_in_script_context.cpp) when PageScriptsOnStandardEngine().
class PageScriptEngine {
 public:
  virtual ~PageScriptEngine() = default;
  // The page's global object as a dispatch (window-scope globals by name); not a new reference.
  virtual IDispatch* Global() const = 0;
  // Runs script text at a zero-based line of the document, or of the script file at `source` (null: the
  // document's own text); S_OK when it ran without error.
  virtual HRESULT Execute(const wchar_t* code, ULONG startLine, const wchar_t* source) = 0;
  // A handler attribute's text as a function of the event (one reference), or null. Names in it
  // are looked up on the scope objects first, innermost first (the element, its form, the
  // document; any may be null), then as globals.
  virtual IDispatch* CompileHandler(const std::wstring& code, IDispatch* const (&scope)[3]) = 0;
  // Lets the page's objects go (the page closes).
  virtual void Close() = 0;
  // Calls a handler that is a function of the engine's own without its dispatch: `this` self and the
  // event its argument (either may be null: none). False when the engine leaves the call to the
  // function's dispatch; else *returnedFalse tells whether it returned false.
  virtual bool CallOwnFunction(IDispatch*, Element*, IDispatch*, bool*) { return false; }
  // True while script of the engine runs on the thread's stack (as far as the engine can tell).
  virtual bool Running() const { return false; }
  // The references to an element that the engine holds only for what script once gave the element's
  // object (expandos, handlers) while script can no longer reach that object; and the engine lets go of
  // them (the page's sweep, stand_in_sweep.cpp).
  virtual ULONG UnreachableReferences(const Element*) const { return 0; }
  virtual void ForgetUnreachable(const Element*) {}
  // The references to an element that its engine object holds (0 when it has none), and those to a node
  // that an engine object made over the node alone (without its element) holds.
  virtual ULONG ObjectReferences(const Element*) const { return 0; }
  virtual ULONG NodeReferences(const DomNode*) const { return 0; }
  // Trees out of the document that only the engine objects of their elements still hold: the engine's
  // collector looks at what those objects and what the elements hold for script (handlers, listeners,
  // expandos) keep of each other, and frees the objects of the trees that script can no longer reach,
  // with what the elements held for them (the page's sweep, stand_in_sweep.cpp, then frees those trees).
  virtual void CollectHeldTrees(const ScriptHeldTrees&) {}
};

// Native frames that may hold a page's elements or nodes by raw pointer while they call out (an event's
// way, a script run or call, a handler, a timer, a message of the view or of a control, a call of the
// window or document) count themselves on the thread while they run: a page frees the elements it no
// longer reaches only when none runs (stand_in_sweep.cpp).
class PageBusy {
 public:
  PageBusy() : PageBusy(ThisThread()) {}
  // Counted on the thread whose count this is (a page's, found once: the thread's own count is a
  // thread-local variable, which costs a call of the runtime at every reach).
  explicit PageBusy(unsigned* frames) : frames_(frames) { ++*frames_; }
  ~PageBusy() { --*frames_; }
  PageBusy(const PageBusy&) = delete;
  PageBusy& operator=(const PageBusy&) = delete;
  // True while a frame counted on this thread runs.
  static bool Any();
  // The count of the thread's frames.
  static unsigned* ThisThread();

 private:
  unsigned* frames_;
};
// A handler's text goes between these two: a function that, called with the document, the form
// and the element (null for none), gives the handler made within them.
extern const wchar_t* const kScopedHandler[2];
std::unique_ptr<PageScriptEngine> StartJScriptEngine(Page* page);
// The system's VBScript over the same window, for a page's VBScript blocks (whichever engine runs the
// page's other scripts).
std::unique_ptr<PageScriptEngine> StartVBScriptEngine(Page* page);
std::unique_ptr<PageScriptEngine> StartStandardEngine(Page* page);
// The page now running script (what native code called from script asks for) is this one.
void EnterPageScript(Page* page);
// Where the thread keeps that page.
Page** RunningPageOfThread();

// One loaded document with its window, document object and script engine.
class Page {
 public:
  Page(BrowserServices* browser, const std::wstring& url);
  ~Page();
  // The page will run script: its engine is made when the page first needs it (Engine()).
  bool Start();
  // Runs the document's scripts in order; inline scripts at their lines.
  void Run(const std::string& bytes);
  // Runs script text; S_OK when it ran without error.
  HRESULT Execute(const wchar_t* code, ULONG startLine, const wchar_t* source = nullptr);
  // Runs VBScript text (started with the page's first VBScript block); S_OK when it ran without error.
  HRESULT ExecuteVBScript(const wchar_t* code, ULONG startLine);
  // The VBScript engine's global object when the page has one (its functions are the window's names too).
  IDispatch* VBScriptGlobal() const { return vbscript_ ? vbscript_->Global() : nullptr; }
  void Close();
  // A script error goes to the host site (window.event carries it); when the site answers "stop" the
  // page's scripts stop.
  void ReportError(const ScriptErrorInfo& error);
  bool ErrorHandled(const ScriptErrorInfo& error);
  // Runs a script element that script or native code inserted.
  void InsertScript(Element* script);
  // Makes an element of this page (one reference for the caller).
  Element* CreateElement(const wchar_t* tagName);
  UINT_PTR AddTimer(const VARIANT* handler, UINT delay, bool repeat);
  void RemoveTimer(UINT_PTR id);
  bool OnTimer(UINT_PTR id);
  // The engine's global object, the engine made first when the page has none yet (a page that runs no
  // script makes none: whoever asks for the global may script it).
  IDispatch* Global();
  // The global when the engine was made, else null (nothing of script can be there yet).
  IDispatch* StartedGlobal() const { return engine_ ? engine_->Global() : nullptr; }
  // True while Start() asked for an engine that the page has not needed yet.
  bool EngineWaits() const { return engineWanted_; }
  // True while the page may still run script: Start() asked for an engine and making it did not fail.
  bool ScriptsAvailable() const { return engine_ || engineWanted_; }
  const std::vector<Element*>& Elements() const { return elements_; }
  // The page's script elements in the order they ran (document scripts, then
  // inserted ones).
  const std::vector<Element*>& Scripts() const { return scripts_; }
  // The first element of that id, or null.
  Element* ElementById(const std::wstring& id) const;
  // The element at a point of the page: the last element whose
  // offsetLeft/offsetTop/clientWidth/clientHeight values (set by native
  // code) hold the point, else the laid-out element there, else the body. A frame element is answered itself (its document is searched
  // by whoever asks it, as with the real engine).
  Element* ElementFromPoint(LONG x, LONG y) const;
  // Makes the elements of the document's behaviour tags (before scripts run).
  void CreateBehaviorElements(const std::wstring& text);
  // Asks the site's behaviour factory for each bound element's behaviours
  // and brings them to document-ready.
  void AttachBehaviors();
  void DetachBehaviors();
  // Paints the behaviours of the view (in document order).
  void PaintBehaviors(HDC dc, const RECT& update);
  // The behaviours' rectangles follow the layout (their elements' boxes,
  // scrolled with the page); a behaviour whose element has no box keeps the
  // rectangle its style gives.
  void PlaceBehaviors();
  // Mouse messages of the view window; true when handled.
  bool OnViewMouse(UINT message, WPARAM wparam, LPARAM lparam);
  // Repaints an element's rectangle (null: the whole view).
  void InvalidateElement(Element* element, const RECT* part);
  // The element's behaviours, one reference each.
  std::vector<IElementBehavior*> BehaviorsOf(Element* element) const;
  // A form element's fields, as the document gave them.
  void SetFormFields(Element* form, std::vector<FormField> fields);
  // The element that has the focus, or null (the body has it then).
  Element* Focused() const { return focused_; }
  // Moves the focus to the element (null: away from every element): the
  // element losing it gets "blur", the one taking it "focus", and the view
  // window takes the keyboard unless a handler gave it to a window of its
  // own. A disabled element or one of another page takes no focus.
  void FocusElement(Element* element);
  // Tab (Shift+Tab backward): the focus goes to the next element in tab
  // order: positive "tabindex" values first, ascending, then the elements
  // whose "tabindex" is 0 (or that are focusable by their tag), in document
  // order; after the last it starts again.
  void MoveFocus(bool backward);
  // A Tab key press (Shift+Tab backward) for the page shown in the view:
  // from the view or a window of the page's own (a behaviour's list or
  // tree) the focus moves on as MoveFocus does, unless that window keeps
  // Tab for itself (it asks for tabs or for every key). True when it moved.
  bool OnTabKey(HWND view, const MSG& message);
  // What a press of the primary button does by default: an element that
  // takes the focus by Tab or by its tag takes it (an element marked
  // unselectable does not).
  void FocusOnPress(Element* element);
  // The element tree of the document and its layout (null before a
  // document is read).
  DomNode* DomRoot() const { return dom_.get(); }
  PageLayout* Layout() const { return layout_.get(); }
  // Reads the document into the element tree and shows its layout in the
  // view.
  void ReadDocument(const std::string& bytes);
  // The body's handler attributes of the window's events become the window's
  // handlers when the body's start tag is read: after the scripts before it
  // (a window.onload set there gives way to the attribute), before those in it.
  void InstallBodyWindowHandlers();
  std::vector<std::pair<std::wstring, std::wstring>> bodyWindowHandlers_;  // name, code: not installed yet
  // The script element of a node (made on first use, held by the page).
  Element* WrapNode(const std::shared_ptr<DomNode>& node);
  // Makes the element the script object of its node.
  void AdoptNode(Element* element);
  // The script object of any node of the tree: elements as WrapNode, text
  // and comment nodes too (given a serial on first use). Null for null.
  Element* WrapAny(const std::shared_ptr<DomNode>& node);
  // The element object the page has made for the node, or null (none made yet).
  Element* WrapperOf(const DomNode* node) const;
  // setAttribute's value (taken) for a node the page has made no element for (the standard engine's
  // node object without its element): kept in order with the others for the node, marked
  // kDomOwnValuesWaiting, and made the element's own values when the page makes its element, as
  // though the element had kept them then. EmptyOwnValueWaiting empties a name kept so
  // (removeAttribute), as the element's own value is emptied.
  void KeepOwnValueWaiting(DomNode* node, const std::wstring& name, VARIANT* value);
  void EmptyOwnValueWaiting(DomNode* node, const std::wstring& name);
  // The root of a tree out of the document whose last holder went (the standard engine's object of it,
  // made without its element, or the document it was taken out of) while something else still holds a
  // node of it: kept whole until the next sweep, which gives it its element and frees it when nothing
  // reaches it (as the root's element would have kept it).
  void KeepTreeUntilSwept(std::shared_ptr<DomNode> root) { treesUntilSwept_.push_back(std::move(root)); }
  // The element of the page behind a script value, or null.
  Element* ElementOf(const VARIANT* value) const;
  // Frees the elements out of the document that nothing reaches any more (stand_in_sweep.cpp) when
  // enough elements may have become such since the last time and no native frame holds one by raw
  // pointer: called where the page's work returns to the message loop (a timer, a message of the view
  // or of a control, a call of the window or document from outside).
  void SweepWhenDue();
  // Frees them now (the caller makes sure no frame holds one); the number of elements freed.
  size_t Sweep();
  // The sweep's notes (stand_in_sweep.cpp): the element now holds its node (Element::SetNode), and
  // the page's document (the page told of its nodes held by elements that leave it).
  void NoteHeldNode(Element* element);
  void WatchDocument();
  // Lays the page out for its view now when it is stale (what script asks
  // of geometry is answered as laid out); false without a layout or view.
  bool LayOutForScript();
  // Objects bound to the page (see PageBound).
  void Bind(PageBound* object) { bound_.push_back(object); }
  void Unbind(PageBound* object);
  // navigator and screen (made on first use, held by the page).
  IDispatch* Navigator();
  IDispatch* Screen();
  // Raises an event as a script's click(), fireEvent or dispatchEvent does,
  // with the default action of a click (a check box or radio button
  // changes, a link is followed, a submit button submits its form). False
  // when a handler cancelled it.
  bool ClickNode(DomNode* node);
  // Posts work to run later on the page's thread (asynchronous requests);
  // dropped when the page closes first.
  void Later(std::function<void()> work);
  void RunLater();
  // A new element node of the page's tree (not yet in the document).
  std::shared_ptr<DomNode> MakeNode(const std::string& tag);  // UTF-8
  // Parses HTML (UTF-8) as the content of an element of that tag.
  std::vector<std::shared_ptr<DomNode>> ParseFragment(const std::string& html, const std::string& contextTag);
  // The tree changed: it is laid out again and the view repainted.
  // The tree changed below changed (null: anywhere): laid out again and
  // repainted.
  void DomChanged(DomNode* changed = nullptr);
  // WM_PAINT of the view: BeforePaint, then PaintView over the area to
  // paint (the time of each step is kept for StandInLastPaintFigures).
  void OnPaint(HWND view);
  // Before the view's paint begins: lays the page out and adds what the
  // layout changed to the area to paint.
  void BeforePaint(HWND view);
  // Paints the view: the laid-out page, then the behaviours, through one
  // off-screen bitmap.
  void PaintView(HWND view, HDC dc, const RECT& update);
  // Where the page is scrolled to.
  POINT scroll = {0, 0};
  // Input on the laid-out document (stand_in_input.cpp). Mouse messages of
  // the view where no behaviour is: events on the element under the
  // pointer, links followed on click; true when handled.
  bool OnDocumentMouse(UINT message, POINT point);
  // The view's context menu at a point of the screen (-1, -1 from the
  // keyboard: the view's corner): offered to the browser's site with the
  // element under the point (the body where there is none).
  void OnContextMenu(LPARAM screenPoint);
  // A key message of the view (from null) or of a control: raised on the
  // element with the focus; Enter in a one-line field submits its form,
  // keys of the view scroll. True when a handler cancelled the key.
  bool OnDocumentKey(HWND from, UINT message, WPARAM key);
  // A control's notification (WM_COMMAND); true when it is the page's.
  bool OnControlCommand(HWND control, WORD code);
  void OnControlFocus(HWND control, bool gained);
  // Mouse messages of a form control (lparam as the control got it):
  // mousedown, mouseup, dblclick and the pointer's moves raised on its
  // element; a field's click (a button's comes with its notification).
  void OnControlMouse(HWND control, UINT message, LPARAM lparam);
  // WM_CTLCOLOR* of a form control: its text and background colours as
  // its element's style gives them, and the brush of the background; null
  // when the control is not the page's or keeps the system's colours
  // (disabled).
  HBRUSH ControlColors(HWND control, HDC dc);
  // WM_DRAWITEM of a button whose element the page gives a background of
  // its own: drawn as the layout draws its element (with what lies behind
  // it) but for its text, and its caption centred on it. False when the
  // button is not the page's.
  bool DrawControl(const DRAWITEMSTRUCT* item);
  // The form controls follow the layout: made, placed, brought up to date
  // with their elements and removed with them.
  void SyncControls();
  void DestroyControls();
  // The control that shows an element, or null.
  HWND ControlOf(Element* element) const;
  // Scrolling: to a position (clamped), by a scroll-bar or wheel message,
  // by a key of the view.
  void ScrollTo(LONG x, LONG y);
  // An address relative to the page's as a full one.
  std::wstring Resolve(const std::wstring& address) const;
  // Goes to an address as a link or script does: combined with the page's;
  // the page's own address with a "#fragment" scrolls to its anchor ("#"
  // alone: to the top) without loading it again; replace takes the current
  // travel-log entry's place.
  void GoTo(const std::wstring& address, bool replace);
  // window.location and document.location (the page keeps it).
  IDispatch* Location();
  // Scrolls the element into view: its top at the top of the view (or its
  // bottom at the bottom). An element without a box of its own (an empty
  // named anchor) is placed where the next laid-out element is. False when
  // nothing of it is laid out.
  bool ScrollIntoView(DomNode* node, bool alignTop);
  // Scrolls to the target of a fragment (the text after "#", percent escapes
  // allowed): the element of that id or the <a> of that name. False when the
  // page has no such anchor.
  bool ScrollToAnchor(const std::wstring& fragment);
  void UpdateScrollBars();
  // A handler attribute's text as a function (one reference), or null;
  // names in it are the element's, its form's and the document's before
  // they are globals (element may be null: the document's own handler).
  IDispatch* CompileHandler(const std::wstring& code, Element* element = nullptr);
  bool OnScrollMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Scrolls an element whose content overflows it (within what it overflows
  // by): its content is drawn there, its fields follow and it gets a scroll
  // event. False when it did not move.
  bool ScrollElement(DomNode* node, LONG x, LONG y);
  // Scrolls the innermost box around the node (not the page) that can still
  // scroll that way, to where the function of its offset, its limit and its
  // client height answers. False when none moved.
  bool ScrollBoxAround(DomNode* node, LONG (*to)(LONG at, LONG limit, LONG page, WPARAM key), WPARAM key);
  void ScrollByKey(WPARAM key);
  // True while the pointer is over a link (the hand cursor).
  bool WantsHandCursor() const { return hand_; }
  // Raises an event on a node of the tree, bubbling to its ancestors when
  // asked: handlers set by script on an element win over its attribute;
  // window.event is the event object. False when a handler set
  // returnValue to false.
  bool DispatchDomEvent(DomNode* target, const wchar_t* type, Bag* event, bool bubbles);
  bool RaiseDomEvent(DomNode* target, const wchar_t* type, bool bubbles, POINT point, LONG button, LONG key);
  // The element got or lost the focus: "focus" and "focusin", or "blur" and "focusout" (stand_in_focus.cpp).
  void RaiseFocusChange(Element* element, bool gained);
  // The fields of a form of the tree as a submission carries them.
  std::vector<FormField> DomFormFields(DomNode* form) const;
  // document.readyState: "loading" while the document's scripts run.
  const wchar_t* readyState = L"complete";
  // Raises a window event ("load", "unload", "resize", "scroll"):
  // window.on<type> or else the body's handler (a function, or the
  // attribute's text), then the handlers attached to the window.
  void FireWindowEvent(const wchar_t* type);
  void AttachWindowHandler(const std::wstring& name, IDispatch* handler);
  void DetachWindowHandler(const std::wstring& name, IDispatch* handler);
  // What script stores on the document (document.onclick = f and any other
  // value), and the handlers attached to it: events that bubble reach them
  // after the html element, unless a handler cancelled the bubbling.
  Bag* DocumentValues() const { return documentValues_; }
  void AttachDocumentHandler(const std::wstring& name, IDispatch* handler);
  void DetachDocumentHandler(const std::wstring& name, IDispatch* handler);
  // Before the page is left: "beforeunload" runs; when a handler answers a
  // text (its return value or event.returnValue) the user is asked through
  // the site whether to leave. True when the page may be left.
  bool ConfirmUnload();

  // Submits a form as form.submit() does (no "onsubmit"): its behaviours
  // see the submission and may add to the fields (GetSubmitInfo), and the
  // browser goes to the form's action with the fields as the query. True
  // when it went.
  bool SubmitForm(Element* form);

  BrowserServices* browser;
  std::wstring url;
  std::wstring title;
  std::wstring name;
  DWORD thread;
  unsigned* const busyFrames = PageBusy::ThisThread();  // the page's thread's count of busy frames
  Page** const runningPage = RunningPageOfThread();     // and where it keeps the page running script
  PageObject* window = nullptr;
  PageObject* document = nullptr;
  Bag* event = nullptr;  // while an error or event is reported
  PageLocation* location = nullptr;  // made on first use
  Element* body = nullptr;
  // The namespaces script gave attribute prefixes of its own (setAttributeNS), by prefix.
  std::map<std::string, std::string> attributePrefixes;
  bool stopped = false;

 private:
  // The page's script engine, made by Engine() at the page's first need of it once Start() asked for one.
  PageScriptEngine* Engine();
  std::unique_ptr<PageScriptEngine> engine_;
  bool engineWanted_ = false;  // Start() asked for an engine and none was made yet
  std::unique_ptr<PageScriptEngine> vbscript_;  // made for the first VBScript block
  bool vbscriptFailed_ = false;
  std::vector<PageTimer> timers_;
  std::vector<Element*> elements_;  // detached when the page closes
  std::vector<std::shared_ptr<DomNode>> treesUntilSwept_;  // see KeepTreeUntilSwept
  // The sweep's first step: the trees kept until it get their roots' elements, to be judged as others.
  void WrapTreesUntilSwept();
  std::vector<Element*> scripts_;   // held through elements_
  bool reporting_ = false;
  bool inErrorHandler_ = false;  // window.onerror runs
  std::vector<BehaviorBinding*> behaviors_;
  std::map<Element*, unsigned> behaviorSerials_;  // the node each behaviour element is laid out as
  std::map<Element*, std::vector<FormField>> formFields_;  // elements held by elements_
  Element* focused_ = nullptr;  // held through elements_
  std::shared_ptr<DomNode> dom_;
  std::unique_ptr<PageLayout> layout_;
  unsigned nextSerial_ = 1;
  // The node's element found by its serial, or made with that tag name (one look-up either way).
  Element* WrapByTag(const std::shared_ptr<DomNode>& node, const wchar_t* tagName);
  PooledMap<unsigned, Element*> wrappers_;  // held through elements_
  // The values waiting for the elements of nodes (KeepOwnValueWaiting), by node.
  struct OwnValuesWaiting {
    OwnValuesWaiting() = default;
    OwnValuesWaiting(const OwnValuesWaiting&) = delete;
    OwnValuesWaiting& operator=(const OwnValuesWaiting&) = delete;
    ~OwnValuesWaiting() {
      for (auto& value : values) VariantClear(&value.second);
    }
    std::shared_ptr<DomNode> node;  // held as its element would hold it
    std::vector<std::pair<std::wstring, VARIANT>> values;
    unsigned long long madeAt = 0;  // the place among the page's elements its element takes
  };
  // (Pooled: a page that builds rows and sets an attribute on each takes one for every row.)
  PooledMap<const DomNode*, OwnValuesWaiting> ownValuesWaiting_;
  // The nodes whose values wait that may be out of the document (as outside_ lists elements, each once
  // by kDomOnSweepList): the sweep makes their elements first, to judge them as it judges the others.
  std::vector<DomNode*> waitingOutside_;
  void NoteWaitingNode(DomNode* node);  // (stand_in_sweep.cpp)
  // The element made for the node takes the values waiting for it, and its place among the elements.
  void GiveOwnValuesWaiting(Element* element);
  // Makes the elements of the nodes whose values wait: before native code looks over the page's elements.
  void MakeElementsWaiting();
  unsigned long long elementsMade_ = 0;  // the next element's madeAt
  // The elements that may be out of the document (made or met there, or whose node left it since),
  // each once: what a sweep looks at. The first `outsideKept_` were held at the last sweep.
  std::vector<Element*> outside_;
  size_t outsideKept_ = 0;
  // The elements without a node (scripts, frames) among elements_[0,
  // looseSeen_): getElementById asks them by their own id.
  mutable std::vector<Element*> loose_;
  mutable size_t looseSeen_ = 0;
  std::vector<PageBound*> bound_;  // not held
  Bag* navigator_ = nullptr;
  Bag* screen_ = nullptr;
  std::vector<std::function<void()>> later_;
  UINT_PTR laterTimer_ = 0;
  // Calls the element's listeners of an event for a phase; false when one
  // asked that no other run.
  bool CallListeners(Element* element, const std::wstring& key, Element::Phase phase, Bag* event);
  std::vector<std::pair<std::wstring, IDispatch*>> windowHandlers_;  // one reference each
  Bag* documentValues_ = nullptr;
  std::vector<std::pair<std::wstring, IDispatch*>> documentHandlers_;  // one reference each
  // The document's handlers of an event ("on<type>"); false when one of
  // them set returnValue to false or returned false.
  bool CallDocumentHandlers(const std::wstring& name, Bag* event);
  // The document's capturing listeners of the handler's name ("onfocus"), as an event starts its way.
  void CallDocumentCapturingListeners(const std::wstring& name, Bag* event);
  // Runs the window's handlers of an event with window.event set to event:
  // window.on<type> (else the body's), then the attached ones. The first
  // handler's return value when it is a text goes to *answer.
  void RunWindowHandlers(const wchar_t* type, Bag* event, VARIANT* answer);
  struct Control {
    HWND window = nullptr;
    std::shared_ptr<DomNode> node;
    int kind = 0;
    std::string state;  // what the window shows, as the tree gave it
    HFONT font = nullptr;  // the layout's, or controlFont_
    PageLayout::FieldStyle style;
    RECT shown = {-1, -1, -1, -1};  // its window's region in a box that clips it (else all -1)
  };
  std::map<unsigned, Control> controls_;
  HFONT controlFont_ = nullptr;
  std::map<COLORREF, HBRUSH> brushes_;  // of the controls' backgrounds
  bool syncing_ = false;
  // Where the user last pressed the mouse: the keys scroll the box around it.
  std::weak_ptr<DomNode> pressedLast_;
  // The tree changed since the controls last followed it (a script that
  // reads an element's box lays the page out before the next paint does).
  bool controlsBehind_ = false;
  // A change off the view invalidated the paint trigger (DomChanged) to
  // bring a paint that lays the page out.
  bool paintTriggered_ = false;
  // The parts DomChanged invalidated since the last paint (view
  // coordinates, at the scroll position they were asked at; a few at most):
  // a change within one of them asks nothing of the window system again.
  std::vector<RECT> invalidSincePaint_;
  POINT invalidScroll_ = {};
  unsigned overSerial_ = 0;
  unsigned pressedSerial_ = 0;
  bool hand_ = false;
  DomNode* NodeOfSerial(unsigned serial) const;
  // Sets the window's handler of that name (a global of the page's script) to the function, which it
  // takes; false when there was none or it could not be set.
  bool SetWindowHandler(const std::wstring& name, IDispatch* function);
  // Calls a handler with `this` set to the element; false when it
  // returned false.
  bool CallFunction(IDispatch* function, Element* self, Bag* argument = nullptr);
  void FollowLink(DomNode* anchor);
  // The page's address without its fragment, as link addresses are
  // combined (to tell a link within the page).
  std::wstring SameDocumentAddress() const;
  // onsubmit, then the submission.
  void SubmitDomForm(DomNode* form);
  // What a pressed button does to its form: a submit button submits it, a reset button takes its
  // fields back to their defaults.
  void PressFormButton(DomNode* button);
  BehaviorBinding* hover_ = nullptr;
  BehaviorBinding* pressed_ = nullptr;
  bool tracking_ = false;
  // The binding under a point of the view (hit-tested), or null.
  BehaviorBinding* BindingAt(POINT point);
  // Raises a mouse event on the binding's element; false when a handler
  // cancelled its default action.
  bool RaiseMouse(BehaviorBinding* binding, DISPID id, const wchar_t* type, POINT point, LONG button);
  // Runs a script given by its text or its address (relative to the page).
  void RunScript(const std::wstring& text, const std::wstring& source, ULONG line, bool vbscript = false);
};

// Browser services the page objects use.
class BrowserServices {
 public:
  virtual ~BrowserServices() = default;
  virtual IDispatch* External() = 0;  // one reference, or null
  virtual int ShowMessage(const wchar_t* text, UINT type) = 0;
  virtual void RequestClose() = 0;
  virtual void NavigateLater(const std::wstring& url) = 0;
  // Goes to the address in place of the page shown (no new travel-log
  // entry: location.replace and reload).
  virtual void ReplaceLater(const std::wstring& url) = 0;
  // Goes to the address with a request body (sent as a POST) and request
  // headers of its own ("Name: value\r\n" lines).
  virtual void PostLater(const std::wstring& url, const std::string& body, const std::wstring& headers) = 0;
  // window.open: offers the browser's new window to the site (NewWindow3)
  // and, when a browser is handed back, navigates it to the address. True
  // when the window was opened.
  virtual bool OpenWindow(const std::wstring& url) = 0;
  virtual void TitleChanged(const std::wstring& title) = 0;
  // The site's answer to a script error: false stops the page's scripts.
  virtual bool ReportScriptError(IDispatch* document) = 0;
  // Offers the context menu to the site (IDocHostUIHandler::ShowContextMenu)
  // with the element under the screen point; the site's answer (S_OK: it
  // showed its own or none; E_NOTIMPL: the browser's own, which this engine
  // does not have).
  virtual HRESULT ShowContextMenu(POINT screen, IDispatch* element) = 0;
  virtual HWND MessageWindow() = 0;
  // A service of the browser's client site.
  virtual HRESULT SiteService(REFGUID service, REFIID iid, void** out) = 0;
  virtual HWND ViewWindow() = 0;
  // Fetches a resource through URL monikers; false with the status on failure.
  virtual bool Fetch(const std::wstring& url, std::string* bytes, HRESULT* status) = 0;
  // A script's request through the same path: the verb, body and request
  // headers ("Name: value\r\n" lines) given. *code gets the server's
  // status (200 for a resource served without one, 0 when nothing
  // answered) and *responseHeaders its header lines. False when nothing
  // answered.
  virtual bool Exchange(const std::wstring& url, const std::wstring& method, const std::string& body,
                        const std::wstring& headers, std::string* bytes, LONG* code,
                        std::wstring* responseHeaders) = 0;
};

// The pixel of the view a change invalidates to bring a paint when nothing
// of it shows.
constexpr RECT kPaintTrigger = {0, 0, 1, 1};

// The view window's property that names the page shown in it.
constexpr wchar_t kPageProperty[] = L"VYNSTANDIN::PAGE";

// Paints and routes mouse input of the view window of a page with a
// document or behaviours; false when the window shows none (default
// handling).
bool ViewWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace stand_in

