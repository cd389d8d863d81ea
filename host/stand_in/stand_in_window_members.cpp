// What the window and document offer beyond their own members: navigator
// and screen, the constructors pages call with `new` (XMLHttpRequest,
// Option, Image), listeners, computed styles, and the document's
// collections and node members. Also the page's side of what those use:
// node wrappers, layout on demand and work run later on the page's thread.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <map>

#include "host/com_object.h"
#include "runtime/locks.h"
#include "host/stand_in/stand_in_css.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_member_call.h"
#include "runtime/scoped_handle.h"

namespace stand_in {
namespace {

// IsExtraMember takes the numbers strictly between kIdExtraBase and kIdExtraEnd, so a new member
// belongs between those two. The first one, kIdNavigator, is 0x7A180001.
enum : DISPID {
  kIdExtraBase = 0x7A180000,
  // Window
  kIdNavigator,
  kIdScreen,
  kIdXmlHttpRequest,
  kIdOption,
  kIdImage,
  kIdWindowAddListener,
  kIdWindowRemoveListener,
  kIdGetComputedStyle,
  kIdInnerWidth,
  kIdInnerHeight,
  kIdPageXOffset,
  kIdPageYOffset,
  kIdScrollTo,
  kIdScrollBy,
  kIdGetSelection,
  // Document
  kIdDocumentElement,
  kIdAll,
  kIdForms,
  kIdImages,
  kIdLinks,
  kIdGetElementsByTagName,
  kIdGetElementsByName,
  kIdGetElementsByClassName,
  kIdCreateTextNode,
  kIdCreateElementNs,
  kIdCreateComment,
  kIdCreateDocumentFragment,
  kIdCreateEvent,
  kIdDocumentAddListener,
  kIdDocumentRemoveListener,
  kIdDocumentMode,
  kIdCompatMode,
  kIdCookie,
  kIdNodeType,
  kIdNodeName,
  kIdHead,
  kIdChildNodes,
  kIdQuerySelector,
  kIdQuerySelectorAll,
  kIdHasFocus,
  kIdDocumentContains,
  kIdDocumentPosition,
  kIdExtraEnd,
};

// Two names may share one number and then behave alike: `navigator` and `clientInformation`,
// `scrollTo` and `scroll`. A name listed here also needs its case in ExtraWindowCall, and a method
// its place in IsExtraMethod.
const NamedId kWindowExtras[] = {
    {L"navigator", kIdNavigator},
    {L"clientInformation", kIdNavigator},
    {L"screen", kIdScreen},
    {L"XMLHttpRequest", kIdXmlHttpRequest},
    {L"Option", kIdOption},
    {L"Image", kIdImage},
    {L"addEventListener", kIdWindowAddListener},
    {L"removeEventListener", kIdWindowRemoveListener},
    {L"getComputedStyle", kIdGetComputedStyle},
    {L"innerWidth", kIdInnerWidth},
    {L"innerHeight", kIdInnerHeight},
    {L"pageXOffset", kIdPageXOffset},
    {L"pageYOffset", kIdPageYOffset},
    {L"scrollTo", kIdScrollTo},
    {L"scroll", kIdScrollTo},
    {L"scrollBy", kIdScrollBy},
    {L"getSelection", kIdGetSelection},
};

const NamedId kDocumentExtras[] = {
    {L"documentElement", kIdDocumentElement},
    {L"all", kIdAll},
    {L"forms", kIdForms},
    {L"images", kIdImages},
    {L"links", kIdLinks},
    {L"getElementsByTagName", kIdGetElementsByTagName},
    {L"getElementsByName", kIdGetElementsByName},
    {L"getElementsByClassName", kIdGetElementsByClassName},
    {L"createTextNode", kIdCreateTextNode},
    {L"createElementNS", kIdCreateElementNs},
    {L"createComment", kIdCreateComment},
    {L"createDocumentFragment", kIdCreateDocumentFragment},
    {L"createEvent", kIdCreateEvent},
    {L"addEventListener", kIdDocumentAddListener},
    {L"removeEventListener", kIdDocumentRemoveListener},
    {L"documentMode", kIdDocumentMode},
    {L"compatMode", kIdCompatMode},
    {L"cookie", kIdCookie},
    {L"nodeType", kIdNodeType},
    {L"nodeName", kIdNodeName},
    {L"head", kIdHead},
    {L"childNodes", kIdChildNodes},
    {L"querySelector", kIdQuerySelector},
    {L"querySelectorAll", kIdQuerySelectorAll},
    {L"hasFocus", kIdHasFocus},
    {L"contains", kIdDocumentContains},
    {L"compareDocumentPosition", kIdDocumentPosition},
};

// For objects made for this one answer: the maker's reference is let go once the result is filled.
// Objects the page keeps, such as Navigator() and Screen(), go through PutObject directly, since
// Give would drop the page's own reference.
HRESULT Give(VARIANT* result, IDispatch* object) {
  PutObject(result, object);
  if (object) object->Release();
  return S_OK;
}

// A missing argument, or one that is no number, counts as 0: scrollTo(100) scrolls to 100, 0.
LONG NumberArgument(const DISPPARAMS* params, UINT index) {
  LONG number = 0;
  return ArgumentNumber(Argument(params, index), &number) ? number : 0;
}

// window.getSelection(): the user's selection of the page's text. The
// page engine selects no text, so it holds no range; its methods that
// change it leave it so.
class Selection final : public PageBound {
 public:
  explicit Selection(Page* page) : PageBound(page) {}
  STDMETHODIMP GetDispID(BSTR name, DWORD, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    *id = FindName(kNames, name, fdexNameCaseSensitive);
    return *id != DISPID_UNKNOWN ? S_OK : DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return S_OK;  // read-only
    switch (id) {
      case kRangeCount:
      case kAnchorOffset:
      case kFocusOffset:
        return PutNumber(result, 0);
      case kIsCollapsed:
        return PutBool(result, true);
      case kAnchorNode:
      case kFocusNode:
        return PutObject(result, nullptr);
      case kType:
        return PutText(result, L"None");
      case kToString:
      case DISPID_VALUE:
        return PutText(result, std::wstring());
      case kGetRangeAt:
        return E_INVALIDARG;  // no range at any index
      case kChange:
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // Numbers start at 1 because 0 is DISPID_VALUE, which InvokeEx answers with the selection's
  // text. All the methods that would change the selection share kChange, as each does nothing.
  enum : DISPID {
    kRangeCount = 1,
    kAnchorOffset,
    kFocusOffset,
    kIsCollapsed,
    kAnchorNode,
    kFocusNode,
    kType,
    kToString,
    kGetRangeAt,
    kChange,
  };
  static constexpr NamedId kNames[] = {
      {L"rangeCount", kRangeCount},         {L"anchorOffset", kAnchorOffset}, {L"focusOffset", kFocusOffset},
      {L"isCollapsed", kIsCollapsed},       {L"anchorNode", kAnchorNode},     {L"focusNode", kFocusNode},
      {L"type", kType},                     {L"toString", kToString},         {L"getRangeAt", kGetRangeAt},
      {L"removeAllRanges", kChange},        {L"addRange", kChange},           {L"removeRange", kChange},
      {L"collapse", kChange},               {L"collapseToStart", kChange},    {L"collapseToEnd", kChange},
      {L"selectAllChildren", kChange},      {L"empty", kChange}};
  ~Selection() override = default;
};

// A constructor pages call with `new` (or as a function).
class Constructor final : public PageBound {
 public:
  Constructor(Page* page, DISPID kind) : PageBound(page), kind_(kind) {}
  // The object has no named members; it is only called or read through DISPID_VALUE.
  STDMETHODIMP GetDispID(BSTR, DWORD, DISPID* id) override {
    if (id) *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    // A script may keep this object longer than the page runs, so the page is checked at each
    // call.
    Page* page = page_;
    if (!page || page->stopped) return E_UNEXPECTED;
    // Neither called nor constructed, so its value is being read: it shows itself as the text of a
    // built-in function.
    if (!(flags & (DISPATCH_CONSTRUCT | DISPATCH_METHOD))) {
      return PutText(result, L"function () { [native code] }");
    }
    switch (kind_) {
      case kIdXmlHttpRequest:
        return Give(result, MakeXmlHttpRequest(page));
      case kIdOption: {
        // new Option(text, value, defaultSelected, selected)
        if (!page->Layout()) return E_UNEXPECTED;
        std::shared_ptr<DomNode> node = page->MakeNode("option");
        const VARIANT* text = Argument(params, 0);
        if (text) node->Append(DomMakeText(Utf8Of(ArgumentText(text))));
        const VARIANT* value = Argument(params, 1);
        // An argument left out or empty sets no attribute, while an empty string sets an empty
        // one: new Option("One") has no `value`, new Option("One", "") has value="".
        if (value && V_VT(value) != VT_EMPTY) node->SetAttribute("value", Utf8Of(ArgumentText(value)));
        // The third argument is the default (the attribute), the fourth the state.
        const VARIANT* byDefault = Argument(params, 2);
        // The two are independent: new Option("One", "1", false, true) gets no `selected`
        // attribute and yet is selected.
        if (byDefault && ArgumentTruth(byDefault)) node->SetAttribute("selected", "");
        const VARIANT* selected = Argument(params, 3);
        if (selected && V_VT(selected) != VT_EMPTY) DomSetChecked(node.get(), ArgumentTruth(selected));
        return PutObject(result, page->WrapAny(node));
      }
      case kIdImage: {
        if (!page->Layout()) return E_UNEXPECTED;
        std::shared_ptr<DomNode> node = page->MakeNode("img");
        // The sizes become attributes as text: new Image(20, 10) has width="20" and height="10". A
        // size not given leaves its attribute out.
        if (Argument(params, 0)) node->SetAttribute("width", Utf8Of(ArgumentText(Argument(params, 0))));
        if (Argument(params, 1)) node->SetAttribute("height", Utf8Of(ArgumentText(Argument(params, 1))));
        return PutObject(result, page->WrapAny(node));
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  ~Constructor() override = default;
  DISPID kind_;
};

// Works byte by byte on the UTF-8 text. The cast to unsigned char is needed because tolower is
// undefined for negative values, which bytes above 0x7F would be where char is signed.
std::string LowerText(const std::wstring& text) {
  std::string lower = Utf8Of(text);
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower;
}

// element.currentStyle and getComputedStyle(element): the element's
// computed values by their script names ("fontSize"), laid out first;
// getPropertyValue("font-size") by the CSS name.
class ComputedStyle final : public PageBound {
 public:
  // currentStyle (current) gives colours as "#rrggbb", getComputedStyle
  // as "rgb(r, g, b)".
  ComputedStyle(Page* page, std::shared_ptr<DomNode> node, bool current)
      : PageBound(page), node_(std::move(node)), current_(current) {}
  // Names other than getPropertyValue get their number from names_ without a check that such a
  // property exists; InvokeEx turns the number back into the name and then into its CSS name.
  // Asking for an unknown property is therefore no error here.
  STDMETHODIMP GetDispID(BSTR name, DWORD, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    if (wcscmp(name, L"getPropertyValue") == 0) {
      *id = kGetPropertyValue;
      return S_OK;
    }
    *id = names_.Find(name);
    return S_OK;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    Page* page = page_;
    if (!page || page->stopped) return E_UNEXPECTED;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return S_OK;  // read-only
    std::string css;
    if (id == kGetPropertyValue) {
      css = LowerText(ArgumentText(Argument(params, 0)));
    } else if (const std::wstring* name = names_.Name(id)) {
      css = CssName(*name);
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
    std::string value;
    // The layout is brought up to date at each read, so a style object kept by a script shows
    // later changes too. Without a layout or a view window the value stays empty and the script
    // gets an empty string.
    if (page->LayOutForScript()) page->Layout()->ComputedValueOf(node_->serial, css, &value);
    int red = 0, green = 0, blue = 0;
    // All three numbers must be read, so other values, "rgba(...)" among them, pass unchanged.
    // "rgb(255, 0, 16)" becomes "#ff0010". The mask keeps each part to two digits, so that the
    // text with its # and closing null fills exactly the 8 characters.
    if (current_ && sscanf(value.c_str(), "rgb(%d, %d, %d)", &red, &green, &blue) == 3) {
      char text[8];
      snprintf(text, sizeof(text), "#%02x%02x%02x", red & 0xFF, green & 0xFF, blue & 0xFF);
      value = text;
    }
    return PutText(result, Utf16Of(value));
  }

 private:
  // Far above the numbers names_ gives out, which count up from one; InvokeEx tests it before it
  // asks names_.
  enum : DISPID { kGetPropertyValue = 0x7000 };
  ~ComputedStyle() override = default;
  // Shared, so the node lives as long as a script holds its style, even when it has left the tree.
  std::shared_ptr<DomNode> node_;
  bool current_;
  NameList names_;
};

}  // namespace

IDispatch* MakeComputedStyle(Page* page, std::shared_ptr<DomNode> node, bool current) {
  return new ComputedStyle(page, std::move(node), current);
}

namespace {

// A collection of the document's elements that the test chooses.
HRESULT DocumentCollection(Page* page, VARIANT* result, std::function<bool(const DomNode*)> test,
                           CollectionKind kind = CollectionKind::kNodes) {
  DomNode* root = page->DomRoot();
  if (!root) return PutObject(result, nullptr);
  // The collection may outlive this call, so its function holds the root itself. Each time it runs
  // it walks the tree below the root anew and asks the test about each element, in the tree's
  // order.
  std::shared_ptr<DomNode> keep = root->shared_from_this();
  return Give(result, MakeCollection(
                          page,
                          [keep, test](std::vector<DomNode*>* out) {
                            std::vector<DomNode*> all;
                            DomElements(keep.get(), &all);
                            for (DomNode* node : all) {
                              if (test(node)) out->push_back(node);
                            }
                          },
                          kind, keep));
}

// addEventListener / removeEventListener of the window or document: kept
// with the handlers attachEvent gives them.
HRESULT Listen(Page* page, bool toDocument, bool add, DISPPARAMS* params) {
  const std::wstring type = ArgumentText(Argument(params, 0));
  const VARIANT* function = Argument(params, 1);
  // With no event name or no function object there is nothing to attach or detach; the call still
  // succeeds, so the script goes on.
  if (type.empty() || !function || V_VT(function) != VT_DISPATCH || !V_DISPATCH(function)) return S_OK;
  // Handlers are kept by their attachEvent name: "click" becomes "onclick". For the document a
  // true third argument adds a suffix, so a listener added with true is found again only when it
  // is removed with true. For the window the third argument is not looked at.
  std::wstring name = L"on" + type;
  // The document's capturing listeners are kept apart: they hear an event before the elements do.
  if (toDocument && ArgumentTruth(Argument(params, 2))) name += kCapturingListenerSuffix;
  if (toDocument) {
    if (add) {
      page->AttachDocumentHandler(name, V_DISPATCH(function));
    } else {
      page->DetachDocumentHandler(name, V_DISPATCH(function));
    }
  } else if (add) {
    page->AttachWindowHandler(name, V_DISPATCH(function));
  } else {
    page->DetachWindowHandler(name, V_DISPATCH(function));
  }
  return S_OK;
}

}  // namespace

DISPID ExtraWindowMember(const wchar_t* name, DWORD flags) {
  return FindName(kWindowExtras, name, flags);
}

DISPID ExtraDocumentMember(const wchar_t* name, DWORD flags) {
  return FindName(kDocumentExtras, name, flags);
}

std::vector<NamedId> ExtraWindowMemberNames() {
  return std::vector<NamedId>(std::begin(kWindowExtras), std::end(kWindowExtras));
}

std::vector<NamedId> ExtraDocumentMemberNames() {
  return std::vector<NamedId>(std::begin(kDocumentExtras), std::end(kDocumentExtras));
}

// Both ends are markers and no members themselves, hence the strict comparisons.
bool IsExtraMember(DISPID id) { return id > kIdExtraBase && id < kIdExtraEnd; }

bool IsExtraCollection(DISPID id) {
  return id == kIdAll || id == kIdForms || id == kIdImages || id == kIdLinks || id == kIdChildNodes;
}

// XMLHttpRequest, Option and Image are not counted as methods although they can be called: reading
// them gives a Constructor object (see ExtraWindowCall). A new method of either table has to be
// added here as well.
bool IsExtraMethod(DISPID id) {
  switch (id) {
    case kIdWindowAddListener:
    case kIdWindowRemoveListener:
    case kIdGetComputedStyle:
    case kIdScrollTo:
    case kIdScrollBy:
    case kIdGetSelection:
    case kIdGetElementsByTagName:
    case kIdGetElementsByName:
    case kIdGetElementsByClassName:
    case kIdCreateTextNode:
    case kIdCreateElementNs:
    case kIdCreateComment:
    case kIdCreateDocumentFragment:
    case kIdCreateEvent:
    case kIdDocumentAddListener:
    case kIdDocumentRemoveListener:
    case kIdQuerySelector:
    case kIdQuerySelectorAll:
    case kIdHasFocus:
    case kIdDocumentContains:
    case kIdDocumentPosition:
      return true;
    default:
      return false;
  }
}

HRESULT ExtraWindowCall(Page* page, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  switch (id) {
    case kIdNavigator:
      return PutObject(result, page->Navigator());
    case kIdScreen:
      return PutObject(result, page->Screen());
    case kIdXmlHttpRequest:
    case kIdOption:
    case kIdImage:
      // The flags tell a call from a read. A call runs a constructor made just for it and let go
      // at once; a read, as in `var make = window.Image`, gives the script an object of its own to
      // call later.
      if (flags & (DISPATCH_CONSTRUCT | DISPATCH_METHOD)) {
        // Called through the window's member: the constructor does it.
        auto* constructor = new Constructor(page, id);
        HRESULT hr = constructor->InvokeEx(DISPID_VALUE, 0, flags, params, result, nullptr, nullptr);
        constructor->Release();
        return hr;
      }
      return Give(result, new Constructor(page, id));
    case kIdWindowAddListener:
    case kIdWindowRemoveListener:
      return Listen(page, false, id == kIdWindowAddListener, params);
    case kIdGetComputedStyle: {
      Element* element = page->ElementOf(Argument(params, 0));
      // An argument that is no element of this page gives null and no error.
      if (!element || !element->Node()) return PutObject(result, nullptr);
      return Give(result, MakeComputedStyle(page, element->Node(), false));
    }
    case kIdInnerWidth:
    case kIdInnerHeight: {
      // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
      // Without a view window both stay 0.
      RECT client = {};
      if (HWND view = page->browser->ViewWindow()) GetClientRect(view, &client);
      return PutNumber(result, id == kIdInnerWidth ? client.right : client.bottom);
    }
    case kIdPageXOffset:
      return PutNumber(result, page->scroll.x);
    case kIdPageYOffset:
      return PutNumber(result, page->scroll.y);
    case kIdScrollTo:
      // The layout is brought up to date first, so that the scroll works on the tree as the script
      // has just left it. Whether that succeeded is not asked: the page is told to scroll either
      // way.
      page->LayOutForScript();
      page->ScrollTo(NumberArgument(params, 0), NumberArgument(params, 1));
      return S_OK;
    case kIdScrollBy:
      page->LayOutForScript();
      // Relative to where the page is now: at 0, 100 a scrollBy(0, 50) asks for 0, 150.
      page->ScrollTo(page->scroll.x + NumberArgument(params, 0), page->scroll.y + NumberArgument(params, 1));
      return S_OK;
    case kIdGetSelection:
      return Give(result, new Selection(page));
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// document.cookie: the session's cookies of the page's origin (its protocol and host), kept for the
// process as the browser keeps session cookies; a cookie is set by "name=value" and its attributes, and
// taken away by an expiry in the past or a max-age of 0 or below. Paths are not told apart.
namespace {

// The lock guards byOrigin, and both SetPageCookie and PageCookies hold it for as long as they use
// the map. Each origin has a list of name and value pairs and no map, so that cookies are read
// back in the order they were first set.
struct CookieJar {
  CriticalSection lock;
  std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> byOrigin;
};

CookieJar& Cookies() {
  static CookieJar jar;
  return jar;
}

// The key of the jar. Lower case makes addresses that differ only in the case of protocol or host
// share their cookies; pages "/a" and "/b" of one host share them too, as the path is left out.
std::wstring CookieOrigin(const std::wstring& url) {
  const AddressParts parts = SplitAddress(url);
  std::wstring host = parts.Host();
  for (wchar_t& c : host) c = towlower(c);
  std::wstring protocol = parts.protocol;
  for (wchar_t& c : protocol) c = towlower(c);
  return protocol + L"//" + host;
}

// Text of blanks alone becomes empty. For " a b " the first other character is at 1 and the last
// at 3, so 3 characters from 1 are kept: "a b".
std::wstring TrimmedCookieText(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// True when a cookie's attribute says it has expired ("expires=Thu, 01 Jan 1970 00:00:00 GMT",
// "max-age=0").
bool CookieExpired(const std::wstring& attribute) {
  // Attributes without a value, such as "secure", say nothing about expiry.
  const size_t equals = attribute.find(L'=');
  if (equals == std::wstring::npos) return false;
  const std::wstring name = TrimmedCookieText(attribute.substr(0, equals));
  const std::wstring value = TrimmedCookieText(attribute.substr(equals + 1));
  // _wtoi gives 0 for empty text too, so the second test is what keeps "max-age=" from taking the
  // cookie away.
  if (_wcsicmp(name.c_str(), L"max-age") == 0) return _wtoi(value.c_str()) <= 0 && !value.empty();
  if (_wcsicmp(name.c_str(), L"expires") != 0) return false;
  static const wchar_t* const kMonths[] = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                           L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  wchar_t month[4] = {};
  const size_t comma = value.find(L',');
  // The weekday ends at the comma and is dropped: "Thu, 01 Jan 1970 00:00:00 GMT" is read from "
  // 01 Jan 1970" on.
  const std::wstring date = comma == std::wstring::npos ? value : value.substr(comma + 1);
  // The skipped separators are not counted, so 3 means day, month and year were read; a missing
  // time stays at midnight. Blanks or hyphens may part the date: "01 Jan 1970" or "01-Jan-1970".
  // %3ls writes three letters and a null, just what month holds. The zone is not read: the time is
  // taken as UTC.
  if (swscanf(date.c_str(), L" %d%*[ -]%3ls%*[ -]%d %d:%d:%d", &day, month, &year, &hour, &minute, &second) < 3) {
    return false;
  }
  // Years of two digits: 69 is 2069, 70 is 1970.
  if (year < 100) year += year < 70 ? 2000 : 1900;
  SYSTEMTIME expiry = {};
  for (WORD m = 0; m < 12; ++m) {
    if (_wcsicmp(month, kMonths[m]) == 0) expiry.wMonth = static_cast<WORD>(m + 1);
  }
  // No month matched, so the date is not understood and the cookie counts as not expired.
  if (!expiry.wMonth) return false;
  expiry.wYear = static_cast<WORD>(year);
  expiry.wDay = static_cast<WORD>(day);
  expiry.wHour = static_cast<WORD>(hour);
  expiry.wMinute = static_cast<WORD>(minute);
  expiry.wSecond = static_cast<WORD>(second);
  FILETIME then = {}, now = {};
  // Fails for dates that do not exist, such as 31 February; these do not expire the cookie either.
  if (!SystemTimeToFileTime(&expiry, &then)) return false;
  GetSystemTimeAsFileTime(&now);
  return CompareFileTime(&then, &now) <= 0;
}

}  // namespace

void SetPageCookie(const std::wstring& url, const std::wstring& text) {
  const size_t semicolon = text.find(L';');
  const std::wstring pair = semicolon == std::wstring::npos ? text : text.substr(0, semicolon);
  const size_t equals = pair.find(L'=');
  // Text without "=" is a cookie with no name, and the whole text is its value. PageCookies gives
  // it back in the same form.
  const std::wstring name = equals == std::wstring::npos ? std::wstring() : TrimmedCookieText(pair.substr(0, equals));
  const std::wstring value = TrimmedCookieText(equals == std::wstring::npos ? pair : pair.substr(equals + 1));
  bool expired = false;
  // `at` stands on the semicolon before each attribute, and with no semicolon the loop does not
  // run. For "a=1; path=/; max-age=0" it passes " path=/" and then " max-age=0" to CookieExpired,
  // which trims them; the second one expires the cookie. Other attributes have no effect.
  for (size_t at = semicolon; at != std::wstring::npos;) {
    const size_t next = text.find(L';', at + 1);
    expired = expired || CookieExpired(text.substr(at + 1, next == std::wstring::npos ? std::wstring::npos : next - at - 1));
    at = next;
  }
  if (name.empty() && value.empty()) return;
  CookieJar& jar = Cookies();
  SectionLock locked(jar.lock.get());
  auto& cookies = jar.byOrigin[CookieOrigin(url)];
  // Names are compared with their case, so "a" and "A" are two cookies. One set again keeps its
  // place in the list and only changes its value.
  auto found = std::find_if(cookies.begin(), cookies.end(), [&name](const auto& cookie) { return cookie.first == name; });
  // An expired cookie is never stored; taking away one that is not there does nothing.
  if (expired) {
    if (found != cookies.end()) cookies.erase(found);
  } else if (found != cookies.end()) {
    found->second = value;
  } else {
    cookies.emplace_back(name, value);
  }
}

std::wstring PageCookies(const std::wstring& url) {
  CookieJar& jar = Cookies();
  SectionLock locked(jar.lock.get());
  // Looked up with find, since [] would add an empty list for each origin that is only read.
  const auto found = jar.byOrigin.find(CookieOrigin(url));
  std::wstring text;
  if (found == jar.byOrigin.end()) return text;
  for (const auto& cookie : found->second) {
    if (!text.empty()) text += L"; ";
    // Gives "a=1; b=2"; a cookie without a name is its value alone, with no "=".
    text += cookie.first.empty() ? cookie.second : cookie.first + L"=" + cookie.second;
  }
  return text;
}

HRESULT ExtraDocumentCall(Page* page, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  // May be null when the page has no tree; the cases below either test it or pass it to a function
  // that does so or takes it as it is.
  DomNode* root = page->DomRoot();
  switch (id) {
    case kIdDocumentElement:
      return DocumentElementMember(MemberCall{page, nullptr, root, params, result, false});
    case kIdHead:
      return PutObject(result, root && DomFindTag(root, "head")
                                   ? page->WrapAny(DomFindTag(root, "head")->shared_from_this())
                                   : nullptr);
    case kIdChildNodes:
      // Of the root and what lies below it, only the root has no parent, so the document's one
      // child is listed.
      return DocumentCollection(page, result, [](const DomNode* node) { return !node->parent; });
    case kIdAll:
      return DocumentCollection(page, result, [](const DomNode*) { return true; }, CollectionKind::kAll);
    case kIdForms:
      return DocumentCollection(page, result, [](const DomNode* node) { return node->tag == "form"; });
    case kIdImages:
      return DocumentCollection(page, result, [](const DomNode* node) { return node->tag == "img"; });
    case kIdLinks:
      return DocumentCollection(page, result, [](const DomNode* node) {
        // An anchor without href, a mere target such as <a name="top">, is no link.
        return (node->tag == "a" || node->tag == "area") && node->Attribute("href");
      });
    case kIdGetElementsByTagName: {
      // Tags are compared in lower case, so "DIV" and "div" find the same elements, and "*" takes
      // every one. The functions below hold their text by value, because the collection may call
      // them after this call has ended.
      const std::string tag = LowerText(ArgumentText(Argument(params, 0)));
      return DocumentCollection(page, result,
                                [tag](const DomNode* node) { return tag == "*" || node->tag == tag; });
    }
    case kIdGetElementsByName: {
      const std::string name = Utf8Of(ArgumentText(Argument(params, 0)));
      return DocumentCollection(page, result, [name](const DomNode* node) {
        const std::string* value = node->Attribute("name");
        return value && *value == name;
      });
    }
    case kIdGetElementsByClassName: {
      // Tested here because this collection is not made by DocumentCollection, which has a test of
      // its own.
      if (!root) return PutObject(result, nullptr);
      return Give(result, MakeListingCollection(page, root, ElementListing::kByClass,
                                                Utf8Of(ArgumentText(Argument(params, 0)))));
    }
    case kIdCreateTextNode:
    case kIdCreateComment:
      return CreateTextMember(MemberCall{page, nullptr, root, params, result, false}, id == kIdCreateComment);
    case kIdCreateElementNs:
      return CreateElementNsMember(MemberCall{page, nullptr, root, params, result, false});
    case kIdCreateDocumentFragment:
      return CreateFragmentMember(MemberCall{page, nullptr, root, params, result, false});
    case kIdCreateEvent:
      return Give(result, MakeEventObject());
    case kIdDocumentAddListener:
    case kIdDocumentRemoveListener:
      return Listen(page, true, id == kIdDocumentAddListener, params);
    case kIdQuerySelector:
    case kIdQuerySelectorAll:
      return QuerySelectMember(MemberCall{page, nullptr, root, params, result, false}, id == kIdQuerySelectorAll);
    case kIdHasFocus:
      // The page's thread holds the focus in one of its windows.
      return PutBool(result, GetFocus() != nullptr);
    case kIdDocumentContains:
    case kIdDocumentPosition: {
      Element* other = page->ElementOf(Argument(params, 0));
      // The two members part ways on an argument that is no node: contains says false,
      // compareDocumentPosition fails.
      if (!other || !other->Node()) return id == kIdDocumentContains ? PutBool(result, false) : E_INVALIDARG;
      const LONG position = DocumentPosition(page, nullptr, other->Node().get());
      // 16 is the DOM's bit for "contained by". Other bits may be set with it: 20 is 16 and 4
      // (following), and 20 & 16 is not 0, so the document contains the node.
      if (id == kIdDocumentContains) return PutBool(result, (position & 16) != 0);
      return PutNumber(result, position);
    }
    case kIdDocumentMode:
      // The same version as the "MSIE 9.0" in Navigator(); scripts may compare the two, so they
      // change together.
      return PutNumber(result, 9);
    case kIdCookie:
      // A put sets or removes one cookie and leaves the others: after "a=1" and then "b=2" are
      // put, a read gives "a=1; b=2".
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        SetPageCookie(page->url, ArgumentText(params && params->cArgs ? &params->rgvarg[0] : nullptr));
        return S_OK;
      }
      return PutText(result, PageCookies(page->url));
    case kIdCompatMode:
      // A page without a layout yet counts as standards mode.
      return PutText(result, page->Layout() && page->Layout()->Quirks() ? L"BackCompat" : L"CSS1Compat");
    case kIdNodeType:
      // DOCUMENT_NODE in the DOM, not the version number above.
      return PutNumber(result, 9);
    case kIdNodeName:
      return PutText(result, L"#document");
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT DocumentElementMember(const MemberCall& c) { return c.Node(c.node); }

HRESULT CreateTextMember(const MemberCall& c, bool comment) {
  std::shared_ptr<DomNode> node = DomMakeText(c.ArgText(0));
  // A comment is a text node with its kind changed. This comes before the node is handed on,
  // because WrapAny names the object "#text" or "#comment" by its kind.
  if (comment) node->kind = DomNode::kComment;
  return c.Node(node.get());
}

HRESULT CreateFragmentMember(const MemberCall& c) {
  std::shared_ptr<DomNode> fragment = c.page->MakeNode(kDomFragmentTag);
  return c.ElementAnswer(c.page->WrapNode(fragment));
}

HRESULT QuerySelectMember(const MemberCall& c, bool all) {
  // QuerySelect uses its node without a test, so a document with no tree is answered here with
  // null.
  if (!c.node) return c.Null();
  return QuerySelect(c, all);
}

// Tries SelectOnTree first, which answers straight from the tree. When that declines, the matching
// goes by serial numbers: through the layout for nodes of the document, through
// SelectOutsideDocument for a tree a script has not put in yet. Either way querySelector ends with
// `first` and querySelectorAll with `held`.
HRESULT QuerySelect(const MemberCall& c, bool all) {
  Page* page = c.page;
  DomNode* root = c.node;
  const std::string selectors = c.ArgText(0);
  // Checked before any matching, so that a script gets a syntax error for a bad selector whichever
  // way would have been taken, and even when nothing could match.
  if (!SelectorListReadable(selectors)) return kSelectorSyntaxError;
  CssHeldMatches held;
  DomNode* first = nullptr;
  if (!SelectOnTree(page, root, selectors, all ? &held : nullptr, &first)) {
    // A fresh list, whatever SelectOnTree was given or left in `held`; for a single match it is
    // only used to find the first node.
    held = std::make_shared<CssMatchList>();
    std::vector<unsigned> serials;
    PageLayout* layout = page->Layout();
    DomNode* top = layout ? layout->Root() : nullptr;
    // The node is in the document when it is the layout's root or lies below it. Only then does
    // the layout know its serial.
    if (top && (top == root || top->IsAncestorOf(root))) {
      if (!page->LayOutForScript() || !layout->SelectAll(root->serial, selectors, &serials)) return E_INVALIDARG;
    } else if (!SelectOutsideDocument(root, selectors, &serials)) {
      return E_INVALIDARG;
    }
    // The matches in document order (serials follow the order nodes were
    // made in, not where they are).
    std::vector<DomNode*> elements;
    DomElements(root, &elements);
    for (DomNode* node : elements) {
      // binary_search needs the serials in ascending order. Walking the tree and looking each node
      // up puts the matches in document order: with serials 3 and 7, and 7 earlier in the tree,
      // the list is 7, 3. The root is only where the search starts and is not a match itself.
      if (node != root && std::binary_search(serials.begin(), serials.end(), node->serial)) {
        // The two lists go together: `held` keeps the nodes alive, `nodes` has the plain pointers
        // that the collection reads.
        held->held.push_back(node->shared_from_this());
        held->nodes.push_back(node);
        if (!all) break;
      }
    }
    if (!all) first = held->nodes.empty() ? nullptr : held->nodes.front();
  }
  // The first match as the node's one object (null when none).
  if (!all) return c.Node(first);
  // The list as it is now, whatever the tree does later: the held nodes' list shared, never copied.
  std::vector<DomNode*>* nodes = &held->nodes;
  // The pointer given to the collection points at the inner list but shares ownership of the whole
  // CssMatchList. The nodes therefore stay alive as long as the collection does, even when they
  // are taken out of the tree.
  return c.Object(MakeFixedCollection(page, std::shared_ptr<std::vector<DomNode*>>(std::move(held), nodes),
                                      CollectionKind::kNodeList));
}

// ---------------------------------------------------------------------------
// The page's side

Element* Page::WrapAny(const std::shared_ptr<DomNode>& node) {
  if (!node) return nullptr;
  if (node->kind == DomNode::kElement) return WrapNode(node);
  // 0 means no serial yet. Text and comments get theirs when a script first reaches them and keep
  // it from then on.
  if (!node->serial) node->serial = nextSerial_++;
  return WrapByTag(node, node->kind == DomNode::kText ? L"#text" : L"#comment");
}

// Null for anything that is not an element object of this very page, an element of another page
// included. The caller gets no reference and must not release the answer.
Element* Page::ElementOf(const VARIANT* value) const {
  if (!value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value)) return nullptr;
  Bag* bag = AsBag(V_DISPATCH(value));
  // Gives null for a null bag as well as for one that is no element, so both need no test of their
  // own.
  auto* element = dynamic_cast<Element*>(bag);
  Element* answer = element && element->OwnerPage() == this ? element : nullptr;
  if (bag) bag->Release();
  return answer;  // held by the page's list of elements
}

// Lays the tree out at the view's present size, for members that need positions or computed
// values. False, with nothing laid out, when there is no layout or no view window; callers then
// have to do without.
bool Page::LayOutForScript() {
  HWND view = browser->ViewWindow();
  if (!layout_ || !view) return false;
  RECT client = {};
  GetClientRect(view, &client);
  layout_->Layout(client.right, client.bottom);
  return true;
}

void Page::Unbind(PageBound* object) {
  // From the last: the objects made last (a collection read once) most often go first.
  for (size_t i = bound_.size(); i-- > 0;) {
    if (bound_[i] != object) continue;
    // One entry goes per call, and the loop ends here. An object that is not in the list changes
    // nothing.
    bound_.erase(bound_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

IDispatch* Page::Navigator() {
  // Made at the first read and kept, so a script gets the same object each time and what it adds
  // there stays. A stopped page makes none: it returns what it has, which may be null.
  if (navigator_ || stopped) return navigator_;
  // As the control in IE9 standards mode names itself.
  const bool wide = sizeof(void*) == 8;
  // What counts is the process and not Windows: a 32-bit process on 64-bit Windows names itself
  // "Windows NT 6.1; Trident/5.0", with Win32 and x86 below.
  const std::wstring system = wide ? L"Windows NT 6.1; Win64; x64; Trident/5.0" : L"Windows NT 6.1; Trident/5.0";
  wchar_t locale[LOCALE_NAME_MAX_LENGTH] = L"en-US";
  // Written again on failure, so that the name is whole whatever the call left in the buffer.
  if (!GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH)) wcscpy(locale, L"en-US");
  navigator_ = new Bag();
  navigator_->SetText(L"appCodeName", L"Mozilla");
  navigator_->SetText(L"appName", L"Microsoft Internet Explorer");
  navigator_->SetText(L"appVersion", (L"5.0 (compatible; MSIE 9.0; " + system + L")").c_str());
  // This is "Mozilla/" followed by appVersion; the two have to change together.
  navigator_->SetText(L"userAgent", (L"Mozilla/5.0 (compatible; MSIE 9.0; " + system + L")").c_str());
  navigator_->SetText(L"platform", wide ? L"Win64" : L"Win32");
  navigator_->SetText(L"cpuClass", wide ? L"x64" : L"x86");
  navigator_->SetText(L"appMinorVersion", L"0");
  navigator_->SetText(L"userLanguage", locale);
  navigator_->SetText(L"browserLanguage", locale);
  navigator_->SetText(L"systemLanguage", locale);
  VARIANT yes;
  V_VT(&yes) = VT_BOOL;
  V_BOOL(&yes) = VARIANT_TRUE;
  navigator_->Set(L"cookieEnabled", yes);
  navigator_->Set(L"onLine", yes);
  return navigator_;
}

IDispatch* Page::Screen() {
  if (screen_ || stopped) return screen_;
  // Starts as the whole primary screen, so that the available size is still sensible if the work
  // area can't be read. With a taskbar 40 high at the bottom of a 1920 by 1080 screen, availHeight
  // is 1040 and availTop 0.
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // These stand when no screen device context can be had.
  LONG depth = 32, dpi = 96;
  if (ScopedWindowDC dc(nullptr); dc) {
    // Colour depth is bits per pixel times planes, for instance 32 * 1.
    depth = GetDeviceCaps(dc.get(), BITSPIXEL) * GetDeviceCaps(dc.get(), PLANES);
    dpi = GetDeviceCaps(dc.get(), LOGPIXELSX);
  }
  screen_ = new Bag();
  screen_->SetNumber(L"width", GetSystemMetrics(SM_CXSCREEN));
  screen_->SetNumber(L"height", GetSystemMetrics(SM_CYSCREEN));
  screen_->SetNumber(L"availWidth", work.right - work.left);
  screen_->SetNumber(L"availHeight", work.bottom - work.top);
  screen_->SetNumber(L"availLeft", work.left);
  screen_->SetNumber(L"availTop", work.top);
  screen_->SetNumber(L"colorDepth", depth);
  screen_->SetNumber(L"pixelDepth", depth);
  // Pages divide device by logical DPI to get the scale: 144 / 96 is 1.5. The horizontal value
  // serves for both directions.
  screen_->SetNumber(L"deviceXDPI", dpi);
  screen_->SetNumber(L"deviceYDPI", dpi);
  screen_->SetNumber(L"logicalXDPI", 96);
  screen_->SetNumber(L"logicalYDPI", 96);
  return screen_;
}

// Queues work to run from the message loop, after the script or call now running has returned. One
// timer serves everything queued before it fires; work given to a stopped page is dropped.
void Page::Later(std::function<void()> work) {
  if (stopped) return;
  later_.push_back(std::move(work));
  if (laterTimer_) return;
  // One counter for the whole process, raised with an interlocked call, so that pages on different
  // threads never draw the same timer number. The first is 0x70000001.
  static volatile LONG next = 0x70000000;
  laterTimer_ = static_cast<UINT_PTR>(InterlockedIncrement(&next));
  // If no timer can be had, the work stays queued and the next call to Later tries again, because
  // laterTimer_ is 0.
  if (!SetTimer(browser->MessageWindow(), laterTimer_, 1, nullptr)) laterTimer_ = 0;
}

void Page::RunLater() {
  // A window timer repeats until it is killed. laterTimer_ is cleared before any work runs, so
  // that an item calling Later starts a new timer.
  if (laterTimer_) KillTimer(browser->MessageWindow(), laterTimer_);
  laterTimer_ = 0;
  std::vector<std::function<void()>> work;
  // The queue is emptied first: items added while these run go into later_ for the next timer and
  // do not disturb the loop.
  work.swap(later_);
  for (auto& item : work) {
    // Asked before each item, since one of them may stop the page; the rest are then let go
    // without running.
    if (!stopped) item();
  }
}

}  // namespace stand_in
