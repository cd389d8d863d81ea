// Documents, window objects and the script engine of the stand-in engine.
#include <cwchar>
#include <cwctype>

#include "host/com_object.h"
#include "host/browser_ids.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_member_call.h"
#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

// Shared by pages on different threads, so it is changed with the interlocked calls. A class here
// that raises it in its constructor lowers it again in its destructor; a Bag gives its count back
// only while counted_ is set. A new class that joins the count needs both halves, or the total
// drifts.
volatile LONG g_liveObjects = 0;

// A plain scan in which the first match wins, with DISPID_UNKNOWN when nothing matches. Case
// counts unless fdexNameCaseInsensitive is set, which is why a table may list two spellings of one
// member: the document's has both "URL" and "url" for kIdUrl.
DISPID FindName(const NamedId* table, size_t count, const wchar_t* name, DWORD flags) {
  for (size_t i = 0; i < count; ++i) {
    bool same = (flags & fdexNameCaseInsensitive) ? SameNameIgnoringCase(table[i].name, name)
                                                   : wcscmp(table[i].name, name) == 0;
    if (same) return table[i].id;
  }
  return DISPID_UNKNOWN;
}

namespace {

// Member numbers of the window and document (far above the engine's own).
enum : DISPID {
  // The values run on by one from here, and PageObject::InvokeMember sends the whole span from
  // kIdExternal to kIdDomain to WindowCall. A window member put after kIdDomain has to be named
  // there as well, as kIdOpen, kIdAttachEvent and kIdDetachEvent are, or its call goes to the
  // engine's global.
  kIdExternal = 0x7A000001,
  kIdExecScript,
  kIdSetTimeout,
  kIdSetInterval,
  kIdClearTimeout,
  kIdClearInterval,
  kIdClose,
  kIdAlert,
  kIdConfirm,
  kIdDocument,
  kIdEvent,
  kIdName,
  kIdLocation,
  kIdNavigate,
  kIdSelf,
  kIdPrint,
  kIdScript,
  kIdParentWindow,
  kIdUrl,
  kIdTitle,
  kIdNameProp,
  kIdProtocol,
  kIdMimeType,
  kIdReadyState,
  kIdBody,
  kIdDomain,
  kIdCreateElement,
  kIdCreateEventObject,
  kIdScripts,
  kIdLength,
  kIdItem,
  kIdGetElementById,
  kIdElementFromPoint,
  kIdOpen,
  kIdActiveElement,
  kIdAttachEvent,
  kIdDetachEvent,
  kIdAnchors,
  // The numbering starts anew here. Element::InvokeEx offers a number below this one to the
  // element's behaviours when no case of its own takes it, so the members of elements that
  // behaviours must not be asked for belong at or above it.
  kIdGetAttribute = kDispGetAttribute,
  kIdSetAttribute,
  kIdTagName,
  kIdElementDocument,
  kIdInsertAdjacent,
  kIdAppendChild,
  kIdFireEvent,
  kIdContentWindow,
  kIdContentDocument,
  kIdSubmit,
  kIdFocus,
  kIdBlur,
  kIdBehaviorStyle,
  // A bag's value has this number plus its index (Bag::Find), so every number from here up is read
  // as an index by Bag::InvokeEx and Bag::NameOf.
  kIdBagBase = kDispBagBase,
  // The page's VBScript globals as the window's names.
  kIdVBScriptBase = 0x7A600000,
  // The end is exclusive, and the names in between are numbered from 1, so kIdVBScriptBase itself
  // stands for no name. InvokeMember tests the same open range before it takes a number for a
  // VBScript name.
  kIdVBScriptEnd = 0x7A610000,
  // The body's handlers of the window's events.
  kIdBodyWindowHandler = 0x7A620000,
};

// The body's handlers that are the window's, as the browsers have them: set on either, read on either.
const wchar_t* const kWindowHandlersOfTheBody[] = {
    L"onload",     L"onunload",   L"onbeforeunload", L"onresize",   L"onscroll",     L"onhashchange",
    L"onmessage",  L"ononline",   L"onoffline",      L"onafterprint", L"onbeforeprint", L"onpagehide",
    L"onpageshow", L"onpopstate", L"onstorage"};
// The handlers take consecutive numbers from kIdBodyWindowHandler on, one for each place in the
// table: with 15 names the offsets are 0 to 14. Element::GetDispID makes the number from the place
// and Element::InvokeEx turns it back, so both follow the table when a name is added.
constexpr DISPID kWindowHandlersOfTheBodyCount =
    static_cast<DISPID>(sizeof(kWindowHandlersOfTheBody) / sizeof(kWindowHandlersOfTheBody[0]));

// "window", "self", "top" and "parent" share one number, which answers this window object. Each
// name here hides a script global of the same name for callers of PageObject::GetDispID, since the
// table is searched before the engine's global object.
const NamedId kWindowNames[] = {
    {L"external", kIdExternal},       {L"execScript", kIdExecScript},
    {L"setTimeout", kIdSetTimeout},   {L"setInterval", kIdSetInterval},
    {L"clearTimeout", kIdClearTimeout}, {L"clearInterval", kIdClearInterval},
    {L"close", kIdClose},             {L"alert", kIdAlert},
    {L"confirm", kIdConfirm},         {L"document", kIdDocument},
    {L"event", kIdEvent},             {L"name", kIdName},
    {L"location", kIdLocation},       {L"navigate", kIdNavigate},
    {L"window", kIdSelf},             {L"self", kIdSelf},
    {L"top", kIdSelf},                {L"parent", kIdSelf},
    {L"print", kIdPrint},             {L"open", kIdOpen},
    {L"attachEvent", kIdAttachEvent}, {L"detachEvent", kIdDetachEvent},
};

// "Script", "parentWindow" and "defaultView" all lead to the page's window object. A name found
// here is not looked for among the values script stored on the document, so adding one changes
// what such a stored value answers.
const NamedId kDocumentNames[] = {
    {L"Script", kIdScript},       {L"parentWindow", kIdParentWindow},
    {L"defaultView", kIdParentWindow}, {L"URL", kIdUrl},
    {L"url", kIdUrl},             {L"title", kIdTitle},
    {L"nameProp", kIdNameProp},   {L"protocol", kIdProtocol},
    {L"mimeType", kIdMimeType},   {L"readyState", kIdReadyState},
    {L"body", kIdBody},           {L"domain", kIdDomain},
    {L"location", kIdLocation},   {L"createElement", kIdCreateElement},
    {L"createEventObject", kIdCreateEventObject}, {L"scripts", kIdScripts},
    {L"getElementById", kIdGetElementById},
    {L"elementFromPoint", kIdElementFromPoint},
    {L"activeElement", kIdActiveElement},
    {L"attachEvent", kIdAttachEvent}, {L"detachEvent", kIdDetachEvent},
    {L"anchors", kIdAnchors},
};


// One variable for each thread. Page::Execute and ExecuteVBScript save and restore it around a
// run, ScriptSite::OnEnterScript sets it when a system engine enters script by itself, and
// Page::Close clears it when it still names the closing page, so that ScriptingPageWindow is not
// left with a pointer to it.
thread_local Page* t_runningPage = nullptr;

constexpr IID kIidIActiveScriptProperty = {
    0x4954E0D0, 0xFBC7, 0x11D1, {0x84, 0x10, 0x00, 0x60, 0x08, 0xC3, 0xFB, 0xFC}};

// Answers the engine's own bags (event objects, elements) themselves.
constexpr IID kIidBag = {0x6B1D9A3E, 0x2F47, 0x4C85, {0x9E, 0x1A, 0x53, 0x70, 0xC2, 0x8B, 0x41, 0xD6}};
// Answers the ScriptObject behind a page engine's object (ScriptInterfaceOf).
constexpr IID kIidScriptObject = {0x3C8E51A7, 0x94B2, 0x4E0D, {0xA6, 0x1F, 0x27, 0xD4, 0x5B, 0x90, 0xE3, 0x6C}};

// The pointer is taken by reference and is null afterwards, so a second call on the same member
// does nothing. The Close methods below count on that, because they run once when asked and again
// from a destructor.
template <typename Object>
void ReleaseAndClear(Object*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Objects that script may still hold forget the closed page first.
template <typename Object>
void DetachAndRelease(Object*& object) {
  if (object) object->Detach();
  ReleaseAndClear(object);
}

// document.scripts: the page's script elements at the time it was asked
// (length, item(index)).
class ElementList final : public ScriptObject {
 public:
  // A snapshot: the pointers are copied and each element gets one reference, given back in the
  // destructor. Elements the page makes later do not appear in the list, and those in it stay
  // alive as long as script holds it, whatever the page does with its own reference.
  explicit ElementList(const std::vector<Element*>& elements) : elements_(elements) {
    InterlockedIncrement(&g_liveObjects);
    for (Element* element : elements_) element->AddRef();
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return QueryScriptObject(iid, out); }
  STDMETHODIMP GetDispID(BSTR name, DWORD, DISPID* id) override {
    // The caller's flags are not looked at: "Length" finds the same member as "length", and a name
    // other than the two is not created even when the caller asks for that.
    if (!name || !id) return E_INVALIDARG;
    const NamedId names[] = {{L"length", kIdLength}, {L"item", kIdItem}};
    *id = FindName(names, 2, name, fdexNameCaseInsensitive);
    return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    if (id == kIdLength) {
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(elements_.size());
      }
      return S_OK;
    }
    if (id != kIdItem) return DISP_E_MEMBERNOTFOUND;
    const VARIANT* index = Argument(params, 0);
    if (index && V_VT(index) == VT_BSTR) {
      // item("name"): the element of that name or id (a number in a text is
      // an index).
      std::wstring name = V_BSTR(index) ? V_BSTR(index) : L"";
      // Just the first character decides: item("menu") is looked up by name or id, while item("2")
      // goes on to the conversion below and becomes index 2. An empty text goes on too and fails
      // there, as it is no number.
      if (!name.empty() && !iswdigit(name[0])) return PutObject(result, Named(Utf8Of(name)));
    }
    VARIANT number;
    VariantInit(&number);
    if (!index || FAILED(VariantChangeType(&number, const_cast<VARIANT*>(index), 0, VT_I4))) return DISP_E_BADPARAMCOUNT;
    LONG at = V_I4(&number);
    // An index outside the list answers null with S_OK and is no error: with three elements 0, 1
    // and 2 find one, 3 and -1 give null. The sign is tested before the cast, which would turn -1
    // into a very large size.
    if (at < 0 || static_cast<size_t>(at) >= elements_.size()) return PutObject(result, nullptr);
    return PutObject(result, elements_[at]);
  }

 private:
  ~ElementList() override {
    for (Element* element : elements_) element->Release();
    InterlockedDecrement(&g_liveObjects);
  }
  // The first element in list order whose name or id is exactly this text, case included. An
  // element without a node has no attributes to compare and is passed over. The pointer carries no
  // reference of its own; PutObject adds the one script receives.
  Element* Named(const std::string& name) const {
    for (Element* element : elements_) {
      const DomNode* node = element->Node().get();
      const std::string* named = node ? node->Attribute("name") : nullptr;
      const std::string* id = node ? node->Attribute("id") : nullptr;
      if ((named && *named == name) || (id && *id == name)) return element;
    }
    return nullptr;
  }
  std::vector<Element*> elements_;
};

}  // namespace

// At least two characters are asked for, so that the drive letter of "C:\\page.htm" is not taken
// for a scheme: "C" fails and "http" passes. The first must be a letter; the rest may also be
// digits, plus, minus or a dot.
bool IsScheme(const std::wstring& text) {
  if (text.size() < 2 || !iswalpha(text[0])) return false;
  for (wchar_t c : text) {
    if (!iswalnum(c) && c != L'+' && c != L'-' && c != L'.') return false;
  }
  return true;
}

AddressParts SplitAddress(const std::wstring& url) {
  AddressParts parts;
  std::wstring rest = url;
  const size_t hash = rest.find(L'#');
  if (hash != std::wstring::npos) {
    parts.hash = rest.substr(hash);
    rest.erase(hash);
  }
  const size_t query = rest.find(L'?');
  if (query != std::wstring::npos) {
    parts.search = rest.substr(query);
    rest.erase(query);
  }
  const size_t colon = rest.find(L':');
  if (colon != std::wstring::npos && IsScheme(rest.substr(0, colon))) {
    parts.protocol = rest.substr(0, colon + 1);
    rest.erase(0, colon + 1);
  }
  if (rest.compare(0, 2, L"//") == 0) {
    parts.authority = true;
    const size_t end = rest.find_first_of(L"/\\", 2);
    parts.host = rest.substr(2, end == std::wstring::npos ? std::wstring::npos : end - 2);
    rest = end == std::wstring::npos ? std::wstring() : rest.substr(end);
  }
  parts.path = rest;
  return parts;
}

// The port a scheme has when its address names none.
static const wchar_t* DefaultPort(const std::wstring& protocol) {
  // The protocol comes with its colon, as SplitAddress keeps it, and in any case. The answer is a
  // constant text that nobody frees, or null for a scheme without a usual port here, in which case
  // the caller drops no port.
  if (_wcsicmp(protocol.c_str(), L"http:") == 0 || _wcsicmp(protocol.c_str(), L"ws:") == 0) return L"80";
  if (_wcsicmp(protocol.c_str(), L"https:") == 0 || _wcsicmp(protocol.c_str(), L"wss:") == 0) return L"443";
  if (_wcsicmp(protocol.c_str(), L"ftp:") == 0) return L"21";
  return nullptr;
}

// A part that begins with its mark ("#", "?"): read, nothing where it is the mark alone; set, the value
// after one mark (none for an empty value).
static void AccessMarkedPart(std::wstring* part, wchar_t mark, bool put, std::wstring* text) {
  if (!put) {
    *text = part->size() > 1 ? *part : std::wstring();
    return;
  }
  // Both "top" and "#top" end up as "#top", since one leading mark is taken off before one is put
  // on. "#" alone and an empty text leave nothing, and the part is then empty rather than a bare
  // mark; PageLocation puts the bare "#" back where it needs it.
  const std::wstring bare = !text->empty() && (*text)[0] == mark ? text->substr(1) : *text;
  *part = bare.empty() ? std::wstring() : mark + bare;
}

// One function for both directions: with put false *text receives the part, with put true it holds
// the new value and *parts is changed. False means that the value was refused and *parts is as
// before, as for a protocol that is no scheme; PageLocation turns that into E_INVALIDARG.
bool AccessAddressPart(AddressParts* parts, AddressPart part, bool put, std::wstring* text) {
  const std::wstring value = put ? *text : std::wstring();
  switch (part) {
    case AddressPart::kHash:
      AccessMarkedPart(&parts->hash, L'#', put, text);
      return true;
    case AddressPart::kSearch:
      AccessMarkedPart(&parts->search, L'?', put, text);
      return true;
    case AddressPart::kPathname:
      if (!put) {
        *text = parts->authority && parts->path.empty() ? L"/" : parts->path;
      } else {
        // In an address with a host the path has to begin with a slash, or it would run into the
        // host: "b.htm" becomes "/b.htm" and an empty value "/". Without an authority the value is
        // taken as it stands.
        parts->path = parts->authority && value.compare(0, 1, L"/") != 0 ? L"/" + value : value;
      }
      return true;
    case AddressPart::kProtocol: {
      if (!put) {
        *text = parts->protocol;
        return true;
      }
      const std::wstring scheme = value.substr(0, value.find(L':'));
      if (!IsScheme(scheme)) return false;
      parts->protocol = scheme + L":";
      return true;
    }
    case AddressPart::kHost:
    case AddressPart::kHostname:
    case AddressPart::kPort: {
      const std::wstring host = parts->Host();
      const size_t colon = parts->PortColon();
      std::wstring name = host.substr(0, colon);
      std::wstring port = colon == std::wstring::npos ? std::wstring() : host.substr(colon + 1);
      // A scheme's own port is no part of its address as read.
      const wchar_t* usual = DefaultPort(parts->protocol);
      if (usual && port == usual) port.clear();
      if (!put) {
        *text = part == AddressPart::kHostname ? name
                : part == AddressPart::kPort   ? port
                : port.empty()                 ? name
                                               : name + L":" + port;
        return true;
      }
      if (part == AddressPart::kHost) {
        parts->host = value;
      } else {
        (part == AddressPart::kHostname ? name : port) = value;
        // Hostname and port are each changed while the other is kept: on "a:8080" the hostname "b"
        // gives "b:8080", and an empty port gives "a". A put of host replaces both at once, which
        // is why it takes the value whole above.
        parts->host = port.empty() ? name : name + L":" + port;
      }
      parts->authority = true;
      return true;
    }
  }
  return false;
}

// window.location and document.location: the page's address and its parts;
// setting the address or a part goes there as a link does.
class PageLocation final : public ScriptObject {
 public:
  // The page is held without a reference. Page::Close calls Detach through DetachAndRelease, so a
  // script that keeps the location object past the page meets a null pointer, answered with
  // E_UNEXPECTED.
  explicit PageLocation(Page* page) : page_(page) { InterlockedIncrement(&g_liveObjects); }
  void Detach() { page_ = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return QueryScriptObject(iid, out); }
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    static const NamedId kNames[] = {{L"href", kHref},         {L"hash", kHash},         {L"search", kSearch},
                                      {L"pathname", kPathname}, {L"protocol", kProtocol}, {L"host", kHost},
                                      {L"hostname", kHostname}, {L"port", kPort},         {L"assign", kAssign},
                                      {L"replace", kReplace},   {L"reload", kReload},     {L"toString", kToString}};
    *id = FindName(kNames, sizeof(kNames) / sizeof(kNames[0]), name, flags);
    return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    Page* page = page_;
    if (!page || page->stopped) return E_UNEXPECTED;
    if (GetCurrentThreadId() != page->thread) return E_ACCESSDENIED;
    // A property put carries its value as a named argument, and Argument counts positional ones
    // alone, so it would find nothing in a put. The value is therefore read from rgvarg[0] in that
    // case.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // A put's value is its named argument; a call's first argument is the
    // address.
    const std::wstring value = ArgumentText(put ? (params && params->cArgs ? &params->rgvarg[0] : nullptr)
                                                : Argument(params, 0));
    // A working copy: a part is read from it or changed in it, and the page's own address is left
    // for GoTo to deal with when the changed copy is handed over at the end.
    AddressParts parts = SplitAddress(page->url);
    switch (id) {
      case DISPID_VALUE:
      case kHref:
        if (put) {
          // An empty address put to href is ignored and still succeeds, unlike assign and replace,
          // which answer DISP_E_BADPARAMCOUNT for it.
          if (!value.empty()) page->GoTo(value, false);
          return S_OK;
        }
        return PutText(result, page->url);
      case kToString:
        return PutText(result, page->url);
      case kAssign:
      case kReplace:
        if (value.empty()) return DISP_E_BADPARAMCOUNT;
        page->GoTo(value, id == kReplace);
        return S_OK;
      case kReload:
        page->browser->ReplaceLater(page->url);
        return S_OK;
      case kHash:
      case kSearch:
      case kPathname:
      case kProtocol:
      case kHost:
      case kHostname:
      case kPort: {
        // Indexed by the member's number less kHash, so this order has to be that of the enum
        // below. Pathname is number 4 and kHash is 2, which gives place 2. A part added to one
        // list must go to the same place in the other.
        static const AddressPart kParts[] = {AddressPart::kHash,     AddressPart::kSearch, AddressPart::kPathname,
                                             AddressPart::kProtocol, AddressPart::kHost,   AddressPart::kHostname,
                                             AddressPart::kPort};
        std::wstring text = value;
        if (!AccessAddressPart(&parts, kParts[id - kHash], put, &text)) return E_INVALIDARG;
        if (!put) return PutText(result, text);
        // The page goes to the new search or path without the old fragment; an empty fragment is
        // still one (the page stays where it is).
        if (id == kSearch || id == kPathname) parts.hash.clear();
        if (id == kHash && parts.hash.empty()) parts.hash = L"#";
        break;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // A part was set: the changed address is gone to.
    page->GoTo(parts.Compose(), false);
    return S_OK;
  }

 private:
  // The numbers start at 1 because 0 is DISPID_VALUE, the object's default member, which InvokeEx
  // treats like href. From kHash to kPort the order is also that of kParts.
  enum : DISPID { kHref = 1, kHash, kSearch, kPathname, kProtocol, kHost, kHostname, kPort, kAssign, kReplace,
                  kReload, kToString };

  ~PageLocation() override { InterlockedDecrement(&g_liveObjects); }
  Page* page_;
};

// Written over *result without clearing it, so the caller must have it initialized, as the
// InvokeEx methods do first. The string is allocated here and belongs to whoever owns the result.
// A null result means that the caller wants no answer and is a success.
HRESULT PutText(VARIANT* result, const std::wstring& text) {
  if (!result) return S_OK;
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

HRESULT PutBool(VARIANT* result, bool value) {
  if (result) {
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  return S_OK;
}

HRESULT PutNumber(VARIANT* result, LONG value) {
  if (result) {
    V_VT(result) = VT_I4;
    V_I4(result) = value;
  }
  return S_OK;
}

// False for a missing argument, an undefined one and one that COM cannot make a number of; *number
// is then untouched, so a caller can set its default beforehand. The copy needs no clearing
// because a VT_I4 owns nothing.
bool ArgumentNumber(const VARIANT* value, LONG* number) {
  if (!value || V_VT(value) == VT_EMPTY) return false;
  VARIANT copy;
  VariantInit(&copy);
  if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(value), 0, VT_I4))) return false;
  *number = V_I4(&copy);
  return true;
}

// Truth here is COM's conversion, not script's: numbers other than 0 are true, and a value that
// does not convert to VT_BOOL counts as false, as a missing one does.
bool ArgumentTruth(const VARIANT* value) {
  if (!value) return false;
  VARIANT copy;
  VariantInit(&copy);
  if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(value), 0, VT_BOOL))) return false;
  return V_BOOL(&copy) != VARIANT_FALSE;
}

// Adds a reference for the result and leaves the caller's own alone. That is why a new object is
// followed by PutObject and then Release: with a result one reference remains, without one the
// object goes at once. A null object becomes VT_NULL, which script sees as null and not as
// undefined.
HRESULT PutObject(VARIANT* result, IDispatch* object) {
  if (!result) return S_OK;
  if (!object) {
    V_VT(result) = VT_NULL;
    return S_OK;
  }
  object->AddRef();
  V_VT(result) = VT_DISPATCH;
  V_DISPATCH(result) = object;
  return S_OK;
}

// COM passes arguments last first, with the named ones in front. With three positional arguments
// index 0 is rgvarg[2] and index 2 is rgvarg[0]. Named arguments are not counted, so an index that
// would reach them gives null. The pointer goes into the caller's array and holds nothing.
const VARIANT* Argument(const DISPPARAMS* params, UINT index) {
  if (!params) return nullptr;
  UINT positional = params->cArgs - params->cNamedArgs;
  if (index >= positional) return nullptr;
  const VARIANT* value = &params->rgvarg[params->cArgs - 1 - index];
  // An argument passed by reference as a VARIANT is followed one step, so that callers see the
  // value itself and need no case of their own for it.
  if (V_VT(value) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

// Undefined, null and objects all give an empty text, so callers that treat an empty text as a
// missing argument refuse these as well. Objects are left out before the conversion because it
// would ask for their default value, which can run script.
std::wstring ArgumentText(const VARIANT* value) {
  if (!value) return std::wstring();
  if (V_VT(value) == VT_BSTR) return V_BSTR(value) ? std::wstring(V_BSTR(value)) : std::wstring();
  // A truth value is written as script writes it, not as COM's -1 and 0.
  if (V_VT(value) == VT_BOOL) return V_BOOL(value) ? L"true" : L"false";
  VARIANT copy;
  VariantInit(&copy);
  std::wstring text;
  if (V_VT(value) != VT_EMPTY && V_VT(value) != VT_NULL && V_VT(value) != VT_DISPATCH &&
      SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(value), 0, VT_BSTR)) &&
      V_BSTR(&copy)) {
    text = V_BSTR(&copy);
  }
  VariantClear(&copy);
  return text;
}

std::wstring DecodeUtf8(const std::string& bytes) {
  size_t start = 0;
  // The bytes are compared as unsigned, since char may be signed and 0xEF would then be a negative
  // number that equals none of these. The mark is skipped, or it would become the first character
  // of the text.
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
    start = 3;
  }
  // Empty input, or a byte order mark alone, ends here: MultiByteToWideChar treats a length of
  // zero as an error. After that it is called twice, first to learn the length and then to fill a
  // text of that size.
  if (bytes.size() <= start) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start,
                                   static_cast<int>(bytes.size() - start), nullptr, 0);
  std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, bytes.data() + start, static_cast<int>(bytes.size() - start),
                        &text[0], length);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Document text

namespace {

// Each character is replaced by exactly one, so a position in the lower-case text is the same
// position in the original. ParseDocument and TagAttribute depend on this: they search one text
// and cut from the other.
std::wstring Lower(const std::wstring& text) {
  std::wstring lower(text);
  for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
  return lower;
}

// The value of an attribute in an opening tag's text (lower-case name).
bool TagAttribute(const std::wstring& tag, const std::wstring& lowerTag, const wchar_t* name,
                  std::wstring* value) {
  size_t nameLength = wcslen(name);
  size_t position = 0;
  while ((position = lowerTag.find(name, position)) != std::wstring::npos) {
    // What stands before the name must be a space or a closing quote, or the name is the tail of
    // another. In `data-src="a" src="b"` the first "src" follows a hyphen and is skipped, and the
    // second gives "b".
    bool boundary = position > 0 && (iswspace(lowerTag[position - 1]) || lowerTag[position - 1] == L'"' ||
                                     lowerTag[position - 1] == L'\'');
    size_t cursor = position + nameLength;
    while (cursor < tag.size() && iswspace(tag[cursor])) ++cursor;
    // A hit that is no attribute with a value is stepped over and the search goes on behind it.
    // Without the step find would return the same position for ever.
    if (!boundary || cursor >= tag.size() || tag[cursor] != L'=') {
      position += nameLength;
      continue;
    }
    ++cursor;
    while (cursor < tag.size() && iswspace(tag[cursor])) ++cursor;
    if (cursor < tag.size() && (tag[cursor] == L'"' || tag[cursor] == L'\'')) {
      wchar_t quote = tag[cursor++];
      size_t end = tag.find(quote, cursor);
      // A quote that is not closed takes the rest of the tag as the value.
      if (end == std::wstring::npos) end = tag.size();
      *value = tag.substr(cursor, end - cursor);
    } else {
      size_t end = cursor;
      while (end < tag.size() && !iswspace(tag[end]) && tag[end] != L'>') ++end;
      *value = tag.substr(cursor, end - cursor);
    }
    return true;
  }
  return false;
}

// Counted from zero, as the script engines take their first line: a script whose text begins on
// the document's third line gets 2, and ScriptSite::ReportTo adds the one back when an error is
// reported.
ULONG LineOf(const std::wstring& text, size_t position) {
  ULONG line = 0;
  for (size_t i = 0; i < position && i < text.size(); ++i) {
    if (text[i] == L'\n') ++line;
  }
  return line;
}

}  // namespace

// One pass that jumps from marker to marker in the lower-case copy and cuts its pieces from the
// original text. Blocks are appended in document order, which is the order Page::Run runs them in.
// Script elements with a type or language that is no known script are passed over, and title may
// be null.
void ParseDocument(const std::wstring& text, std::vector<ScriptBlock>* scripts, std::wstring* title) {
  std::wstring lower = Lower(text);
  size_t cursor = 0;
  bool inBody = false;
  while (cursor < lower.size()) {
    size_t script = lower.find(L"<script", cursor);
    size_t comment = lower.find(L"<!--", cursor);
    size_t titleAt = lower.find(L"<title", cursor);
    size_t bodyAt = inBody ? std::wstring::npos : lower.find(L"<body", cursor);
    size_t next = script;
    // npos is the largest size_t, so a marker that is not found loses each comparison and next
    // ends as the nearest one found, or npos when there is none.
    if (comment < next) next = comment;
    if (titleAt < next) next = titleAt;
    if (bodyAt < next) next = bodyAt;
    if (next == std::wstring::npos) break;
    if (next == bodyAt) {
      const wchar_t after = next + 5 < lower.size() ? lower[next + 5] : L'>';
      // "<bodyguard" is not the body: the tag name has to end here. Once set, inBody stays set and
      // the search for the tag stops, so each later block counts as standing in the body.
      inBody = iswspace(after) || after == L'>' || after == L'/';
      cursor = next + 5;
      continue;
    }
    if (next == comment) {
      // Script and title tags inside a comment are jumped over with it. A comment that is not
      // closed ends the whole search, and the blocks found before it remain.
      size_t end = lower.find(L"-->", comment + 4);
      if (end == std::wstring::npos) break;
      cursor = end + 3;
      continue;
    }
    size_t close = lower.find(L'>', next);
    if (close == std::wstring::npos) break;
    if (next == titleAt) {
      // A title that is not closed takes the rest of the text. The first title that is not empty
      // wins, and one already in *title is kept. The cursor stops at "</title", which is none of
      // the markers, so the next turn moves past it.
      size_t end = lower.find(L"</title", close + 1);
      if (end == std::wstring::npos) end = lower.size();
      if (title && title->empty()) *title = text.substr(close + 1, end - close - 1);
      cursor = end;
      continue;
    }
    // "<scriptx" is some other tag.
    wchar_t after = lower[next + 7];
    // The character read is inside the text: a ">" was found from next on, and none of the seven
    // characters of "<script" is one, so position next + 7 exists.
    if (!iswspace(after) && after != L'>') {
      cursor = next + 7;
      continue;
    }
    std::wstring tag = text.substr(next, close - next);
    std::wstring lowerTag = lower.substr(next, close - next);
    // The search is for the closing tag alone, so markers inside the script's own strings, such as
    // "<!--" or "<title", are part of its text. A script that is not closed runs to the end of the
    // document.
    size_t end = lower.find(L"</script", close + 1);
    if (end == std::wstring::npos) end = lower.size();
    std::wstring kind;
    bool runs = true;
    // The type attribute is asked first, and language only when there is no type. With neither,
    // kind stays empty and the block runs as JavaScript; with type="text/template" runs becomes
    // false and the block is left out.
    if (TagAttribute(tag, lowerTag, L"type", &kind) || TagAttribute(tag, lowerTag, L"language", &kind)) {
      std::wstring lowerKind = Lower(kind);
      const bool vbscript = lowerKind.find(L"vbscript") != std::wstring::npos || lowerKind == L"vbs";
      runs = vbscript || lowerKind.find(L"javascript") != std::wstring::npos ||
             lowerKind.find(L"jscript") != std::wstring::npos ||
             lowerKind.find(L"ecmascript") != std::wstring::npos;
      // The spellings "text/vbscript", "VBScript" and "vbs" become one, which the comparison for
      // block.vbscript below relies on.
      if (vbscript) kind = L"vbscript";
    }
    if (runs) {
      ScriptBlock block;
      block.vbscript = kind == L"vbscript";
      block.inBody = inBody;
      TagAttribute(tag, lowerTag, L"src", &block.source);
      // A block with a source gets neither text nor line: Page::RunScript fetches the file and
      // numbers its lines from the file's own start.
      if (block.source.empty()) {
        block.text = text.substr(close + 1, end - close - 1);
        block.line = LineOf(text, close + 1);
      }
      scripts->push_back(block);
    }
    size_t endClose = lower.find(L'>', end);
    cursor = endClose == std::wstring::npos ? lower.size() : endClose + 1;
  }
}

// ---------------------------------------------------------------------------
// Script objects

STDMETHODIMP_(ULONG) ScriptObject::AddRef() { return refs_.AddRef(); }
STDMETHODIMP_(ULONG) ScriptObject::Release() { return refs_.Release(this); }
STDMETHODIMP ScriptObject::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}
STDMETHODIMP ScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP ScriptObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Names after the first are argument names, and no member here takes arguments by name, so each
  // is marked unknown. The answer is that of the member's name alone.
  for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return GetDispID(names[0], NameFlags(), ids);
}
STDMETHODIMP ScriptObject::Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO* exception, UINT*) {
  // The caller is passed as null, which PageObject::InvokeEx reads as a call from outside the
  // script engines, after which the page may sweep.
  return InvokeEx(id, locale, flags, params, result, exception, nullptr);
}
HRESULT ScriptObject::QueryScriptObject(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A private interface id by which the engine knows its own objects: the answer is the
  // ScriptObject pointer itself, counted like any other. An object of another maker does not know
  // the id and fails, so ScriptInterfaceOf needs no cast on trust.
  if (iid == kIidScriptObject) {
    *out = this;
    AddRef();
    return S_OK;
  }
  // The three ids get the same pointer, so that asking one object for IUnknown twice gives equal
  // pointers, as COM's identity rule demands.
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != kIidIDispatchExShared) return E_NOINTERFACE;
  *out = static_cast<IDispatchEx*>(this);
  AddRef();
  return S_OK;
}

// An empty text stands for null, for an object that is not this engine's and for one without an
// interface name. The reference that the query added is given back before returning, and the name
// is copied into the result.
std::string ScriptInterfaceOf(IUnknown* object) {
  ScriptObject* ours = nullptr;
  if (!object || FAILED(object->QueryInterface(kIidScriptObject, reinterpret_cast<void**>(&ours))) || !ours) {
    return std::string();
  }
  const char* name = ours->InterfaceName();
  ours->Release();
  return name ? name : "";
}

const char* Element::InterfaceName() const {
  if (node_ && node_->kind == DomNode::kText) return "Text";
  if (node_ && node_->kind == DomNode::kComment) return "Comment";
  if (node_ && node_->IsFragment()) return "DocumentFragment";
  std::string tag;
  // The constructor keeps tag names in upper case, while the table of interfaces is asked with
  // lower-case narrow names, as DomNode's tags are.
  for (wchar_t c : tagName_) tag += static_cast<char>(towlower(c));
  return ElementInterfaceName(tag);
}

STDMETHODIMP ScriptObject::GetNameSpaceParent(IUnknown** parent) {
  if (parent) *parent = nullptr;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Bag

Bag::Bag() { InterlockedIncrement(&g_liveObjects); }


// Releases the values put under names that are not fixed. The values at fixed places are not
// cleared here, so the class that supplies those places has to look after them.
Bag::~Bag() {
  for (Named& entry : named_) {
    if (V_VT(&entry.value) != VT_EMPTY) VariantClear(&entry.value);
  }
  if (counted_) InterlockedDecrement(&g_liveObjects);
}

// Indexes cover two stores in a row, the fixed places first and then named_: with three fixed
// names the second entry of named_ has index 4. Names match in any case, and comparing the folded
// first letters spares most full comparisons. A new name is added at the end, so indexes handed
// out before keep their meaning. Without ensure an unknown name gives -1.
LONG Bag::Find(const wchar_t* name, bool ensure) {
  const wchar_t first = FoldName(name[0]);
  const FixedPlaces* fixed = Places();
  const size_t fixedCount = fixed ? fixed->count : 0;
  for (size_t i = 0; i < fixedCount; ++i) {
    const wchar_t* fixedName = fixed->names[i];
    if (FoldName(fixedName[0]) != first || !SameNameIgnoringCase(fixedName, name)) continue;
    // A fixed name is there once a value was put.
    return ensure || V_VT(&fixed->values[i]) != VT_EMPTY ? static_cast<LONG>(i) : -1;
  }
  for (size_t i = 0; i < named_.size(); ++i) {
    if (FoldName(named_[i].name[0]) == first && SameNameIgnoringCase(named_[i].name.c_str(), name)) {
      return static_cast<LONG>(fixedCount + i);
    }
  }
  if (!ensure) return -1;
  // Notes once that the bag has gained a name beginning with "on". The second letter is read only
  // when the first is an "o", so an empty name is not read past its end.
  if (FoldName(name[0]) == L'o' && FoldName(name[1]) == L'n') handlerNames_ = true;
  VARIANT empty;
  VariantInit(&empty);
  named_.push_back({name, empty});
  return static_cast<LONG>(fixedCount + named_.size() - 1);
}

// The pointers are lent: no references are added, so they are good only while the bag keeps its
// values. V_UNKNOWN serves both types because IDispatch derives from IUnknown and the two share
// one place in the VARIANT.
void Bag::HeldObjects(std::vector<IUnknown*>* out) {
  auto note = [out](const VARIANT& value) {
    if ((V_VT(&value) == VT_DISPATCH || V_VT(&value) == VT_UNKNOWN) && V_UNKNOWN(&value)) out->push_back(V_UNKNOWN(&value));
  };
  for (size_t i = 0; i < FixedCount(); ++i) note(Places()->values[i]);
  for (const Named& entry : named_) note(entry.value);
}

// Null when the name was not put, else a pointer to the bag's own value without a copy or a
// reference. It is to be used before the bag changes, since adding a name can move the values and
// a put replaces them.
const VARIANT* Bag::Value(const wchar_t* name) {
  LONG index = Find(name, false);
  return index < 0 ? nullptr : &At(index);
}

std::wstring Bag::Text(const wchar_t* name) {
  LONG index = Find(name, false);
  return index < 0 ? std::wstring() : ArgumentText(&At(index));
}

bool Bag::ReturnedFalse() { return FalseValue(Value(L"returnValue")); }

// No value and an empty one mean that nothing was said, hence not false. A truth value answers for
// itself; anything else is judged by its text, so the number 0 and the texts "0", "False" and
// "false" count, while null and an empty text do not.
bool Bag::FalseValue(const VARIANT* stored) {
  if (!stored || V_VT(stored) == VT_EMPTY) return false;
  if (V_VT(stored) == VT_BOOL) return V_BOOL(stored) == VARIANT_FALSE;
  const std::wstring value = ArgumentText(stored);
  return value == L"0" || value == L"False" || value == L"false";
}

// The index is found first and At called afterwards, because adding a new name can move the
// values. The old value is cleared before the copy is made, and the caller still owns what it
// passed.
void Bag::Set(const wchar_t* name, const VARIANT& value) {
  LONG index = Find(name, true);
  ClearValue(&At(index));
  VariantCopy(&At(index), const_cast<VARIANT*>(&value));
}

// Moves the value in instead of copying it: the bag takes over the string or reference as it is,
// and the caller's VARIANT is set to empty, so clearing it later frees nothing twice.
void Bag::Keep(const wchar_t* name, VARIANT* value) {
  VARIANT& kept = At(Find(name, true));
  ClearValue(&kept);
  kept = *value;
  VariantInit(value);
}

// Null is stored as an empty text. Set makes a copy, so the string allocated here is freed again
// afterwards.
void Bag::SetText(const wchar_t* name, const wchar_t* text) {
  VARIANT value;
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = SysAllocString(text ? text : L"");
  Set(name, value);
  VariantClear(&value);
}

void Bag::SetNumber(const wchar_t* name, LONG number) {
  VARIANT value;
  V_VT(&value) = VT_I4;
  V_I4(&value) = number;
  Set(name, value);
}

// The private id answers a Bag pointer, which need not have the same address as the IDispatchEx
// one; AsBag and the event code cast the result to Bag and depend on this exact type.
STDMETHODIMP Bag::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == kIidScriptObject) {
    *out = static_cast<ScriptObject*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == kIidBag) {
    *out = this;
    AddRef();
    return S_OK;
  }
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidIDispatchExShared) {
    *out = static_cast<IDispatchEx*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}
STDMETHODIMP Bag::GetDispID(BSTR name, DWORD flags, DISPID* id) {
  if (!name || !id) return E_INVALIDARG;
  // The two method names are answered before the stored values, so a value kept under one of them
  // can be read through getAttribute but not as a property.
  if (SameNameIgnoringCase(name, L"getAttribute")) {
    *id = kIdGetAttribute;
    return S_OK;
  }
  if (SameNameIgnoringCase(name, L"setAttribute")) {
    *id = kIdSetAttribute;
    return S_OK;
  }
  LONG index = Find(name, (flags & fdexNameEnsure) != 0);
  if (index < 0) {
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  *id = kIdBagBase + index;
  return S_OK;
}
// The inverse of the numbering in GetDispID. Null for a number below the base or past the last
// name; the text belongs to the bag.
const wchar_t* Bag::NameOf(DISPID id) const {
  if (id < kIdBagBase) return nullptr;
  const size_t index = static_cast<size_t>(id - kIdBagBase), fixed = FixedCount();
  if (index < fixed) return Places()->names[index];
  return index - fixed < named_.size() ? named_[index - fixed].name.c_str() : nullptr;
}

STDMETHODIMP Bag::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO*, IServiceProvider*) {
  if (result) VariantInit(result);
  if (id == kIdGetAttribute || id == kIdSetAttribute) {
    std::wstring name = ArgumentText(Argument(params, 0));
    if (name.empty()) return DISP_E_BADPARAMCOUNT;
    if (id == kIdSetAttribute) {
      const VARIANT* value = Argument(params, 1);
      if (!value) return DISP_E_BADPARAMCOUNT;
      Set(name.c_str(), *value);
      return S_OK;
    }
    // A removed attribute is kept as empty: null, as one never set.
    LONG index = Find(name.c_str(), false);
    const bool present = index >= 0 && V_VT(&At(index)) != VT_EMPTY;
    if (present && result) VariantCopy(result, &At(index));
    if (!present && result) V_VT(result) = VT_NULL;
    return S_OK;
  }
  // A number below the base gives a negative index and is refused with those past the end, so
  // nothing outside the two stores is reached.
  LONG index = id - kIdBagBase;
  if (index < 0 || static_cast<size_t>(index) >= FixedCount() + named_.size()) return DISP_E_MEMBERNOTFOUND;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
    ClearValue(&At(index));
    VariantCopy(&At(index), &params->rgvarg[0]);
    return S_OK;
  }
  // Whatever is not a put reads the value, a method call included. Element::InvokeEx therefore
  // deals with calls of stored functions itself before it comes here.
  if (result) VariantCopy(result, &At(index));
  return S_OK;
}
// The reference that comes back belongs to the caller, who must release it. Null for a null object
// and for one that is not a bag of this engine.
Bag* AsBag(IUnknown* object) {
  Bag* bag = nullptr;
  if (object) object->QueryInterface(kIidBag, reinterpret_cast<void**>(&bag));
  return bag;
}

// ---------------------------------------------------------------------------
// Element

namespace {

// The element objects' own members (after the tables of the tree's interfaces).
struct ElementOwnMember {
  enum Kind { kAny, kForm, kFrame };
  const wchar_t* name;
  DISPID id;
  bool method;
  Kind kind;
};
// Read in two places: Element::GetDispID looks names up here by the element's own kind, and
// ElementObjectMembers hands the rows out by interface. The calls are carried out by number in
// Element::InvokeEx, so a new row needs a case there. getAttribute and setAttribute have no row;
// Bag::GetDispID knows them.
constexpr ElementOwnMember kElementOwnMembers[] = {
    {L"tagName", kIdTagName, false, ElementOwnMember::kAny},
    {L"document", kIdElementDocument, false, ElementOwnMember::kAny},
    {L"insertAdjacentElement", kIdInsertAdjacent, true, ElementOwnMember::kAny},
    {L"appendChild", kIdAppendChild, true, ElementOwnMember::kAny},
    {L"fireEvent", kIdFireEvent, true, ElementOwnMember::kAny},
    {L"focus", kIdFocus, true, ElementOwnMember::kAny},
    {L"blur", kIdBlur, true, ElementOwnMember::kAny},
    {L"contentWindow", kIdContentWindow, false, ElementOwnMember::kFrame},
    {L"contentDocument", kIdContentDocument, false, ElementOwnMember::kFrame},
    {L"submit", kIdSubmit, true, ElementOwnMember::kForm},
};

}  // namespace

// Gives each interface just the rows of its own kind: the general ones go to "Element", submit to
// the form's, the content members to the two frames'. For a name such as "HTMLDivElement" the kind
// is -1, which no row has, and the list is empty.
std::vector<InterfaceMember> ElementObjectMembers(const std::string& interfaceName) {
  const ElementOwnMember::Kind kind = interfaceName == "Element"            ? ElementOwnMember::kAny
                                     : interfaceName == "HTMLFormElement"   ? ElementOwnMember::kForm
                                     : interfaceName == "HTMLFrameElement" || interfaceName == "HTMLIFrameElement"
                                         ? ElementOwnMember::kFrame
                                         : static_cast<ElementOwnMember::Kind>(-1);
  std::vector<InterfaceMember> members;
  for (const ElementOwnMember& member : kElementOwnMembers) {
    if (member.kind == kind) members.push_back({member.name, member.id, member.method});
  }
  return members;
}

// True for tagName when it is read and for the three listed methods when they are called; the
// other way round, or for another number, the answer is false. insertAdjacentElement is among the
// others, although CallElementOwnMember has a case for it.
bool ElementOwnMemberTyped(DISPID id, bool methodCall) {
  switch (id) {
    case kIdTagName:
      return !methodCall;
    case kIdAppendChild:
    case kIdGetAttribute:
    case kIdSetAttribute:
      return methodCall;
    default:
      return false;
  }
}

namespace {

// setAttribute's value kept as the element's own too (after the tree's attribute; native code reads an
// element's own values by name), as its bag keeps any value, taken from the call rather than copied; a
// changed attribute raises its property change. For a node without its element (self null), kept for
// the element the page makes for the node, which no handler can have heard of before.
HRESULT KeepOwnAttribute(const MemberCall& c) {
  if (c.result) VariantInit(c.result);
  const std::wstring name = c.ArgWideText(0);
  // Both arguments are checked before anything is stored. The name comes first, so a call with an
  // empty one fails while its value is still in the arguments, not yet taken.
  if (name.empty()) return DISP_E_BADPARAMCOUNT;
  VARIANT value;
  if (!c.TakeArg(1, &value)) return DISP_E_BADPARAMCOUNT;
  if (!c.self) {
    c.page->KeepOwnValueWaiting(c.node, name, &value);
    return S_OK;
  }
  c.self->Keep(name.c_str(), &value);
  // Raised after the value is in place, so that a handler which reads the attribute finds the new
  // one.
  c.self->RaisePropertyChange(name);
  return S_OK;
}

}  // namespace

// appendChild works from the call's node alone and does not touch self in CallElementOwnMember, so
// a node object that has no element yet can be appended to without making one.
bool ElementOwnMemberNeedsElement(DISPID id) { return id != kIdAppendChild; }

bool ElementOwnMemberRunsNoScript(DISPID id, const Element* inserted) {
  switch (id) {
    case kIdTagName:
    case kIdGetAttribute:
      return true;
    case kIdAppendChild:
      // Appending a script element runs it (Page::InsertScript), so that case alone is answered
      // with false. Null means that the argument has no element object, and then it is no script:
      // CreateElementOfTag makes those as elements from the start.
      return !inserted || !inserted->IsScript();
    default:
      return false;  // setAttribute raises the property's change
  }
}

// The one implementation for calls by COM, which come from Element::InvokeEx, and for callers that
// fill a MemberCall themselves. c.self may be null for appendChild and setAttribute; tagName and
// getAttribute use it unasked.
HRESULT CallElementOwnMember(DISPID id, const MemberCall& c) {
  Element* self = c.self;
  Page* page = c.page;
  switch (id) {
    case kIdTagName:
      return c.Text(Utf8Of(self->TagName()));
    case kIdInsertAdjacent:
    case kIdAppendChild: {
      // Only nodes of this engine can be inserted (appendChild refuses anything else as a browser does,
      // DomNoNodeFailure; insertAdjacentElement an object of another with E_INVALIDARG, no object at all
      // with DISP_E_BADPARAMCOUNT); a script runs at once. (The standard engine's node objects without
      // an element are their nodes; self is null for one.)
      const UINT at = id == kIdInsertAdjacent ? 1 : 0;
      Element* inserted = nullptr;
      DomNode* insertedNode = c.ArgNode(at, &inserted);
      if (!inserted && !insertedNode) {
        const VARIANT* value = c.Arg(at);
        if (id == kIdAppendChild) return DomNoNodeFailure(page, value, kDomAppendedIsNoNode, kDomChildHoldsParent);
        return !value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value) ? DISP_E_BADPARAMCOUNT : E_INVALIDARG;
      }
      DomNode* node = c.node;  // self's
      if (node && insertedNode && page) {
        // Asked before anything is changed, so a refused insertion leaves both trees as they were
        // and its error goes to the caller.
        const HRESULT refused = DomInsertionCheck(node, insertedNode, nullptr, false);
        if (FAILED(refused)) return refused;
        // The old parent is noted before Append, which gives the node a new one. Afterwards both
        // places are reported as changed; a node that was in no tree has no old parent and only
        // the new one is reported.
        DomNode* from = insertedNode->parent;
        if (!node->Append(insertedNode->shared_from_this())) return E_INVALIDARG;
        if (from) page->DomChanged(from);
        page->DomChanged(node);
      }
      // Scripts carry no node, so the block above does nothing for them; being inserted means that
      // the page lists and runs them here, before the method returns. The answer is the inserted
      // object, as with other nodes.
      if (inserted && inserted->IsScript() && page) page->InsertScript(inserted);
      return inserted ? c.ElementAnswer(inserted) : c.Node(insertedNode);
    }
    case kIdGetAttribute:
      // The values native code and setAttribute gave the element (after the tree's attributes).
      return self->Bag::InvokeEx(id, 0, DISPATCH_METHOD, c.Params(), c.result, nullptr, nullptr);
    case kIdSetAttribute:
      return KeepOwnAttribute(c);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

namespace {

// An event handler's name ("onclick", in any case).
bool IsHandlerName(const wchar_t* name) {
  // Something must follow "on", so "on" alone is no handler. The characters are tested from left
  // to right and each test stops at the text's end, so a short name is not read past it.
  return name && (name[0] == L'o' || name[0] == L'O') && (name[1] == L'n' || name[1] == L'N') && name[2];
}

}  // namespace

Element::Element(Page* page, const wchar_t* tagName) : page_(page), tagName_(tagName) {
  // (The usual tags are ASCII: upper case without asking the C library.)
  for (auto& c : tagName_) {
    c = static_cast<wchar_t>(c < 0x80 ? (c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c) : towupper(c));
  }
}

namespace {

// The style of an element a behaviour draws outside the tree: its values are the element's current
// style, and a value put there changes the current style and tells the element's sinks (its behaviours)
// as the property change "style.<name>", so that a behaviour's window follows "display" and
// "visibility" put by the page. Made for each read of "style"; it holds the element while a script
// keeps it.
class BehaviorElementStyle final : public ScriptObject {
 public:
  explicit BehaviorElementStyle(Element* element) : element_(element) {
    element_->AddRef();
    InterlockedIncrement(&g_liveObjects);
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return QueryScriptObject(iid, out); }
  // Any name is accepted and gets a number from names_, so a style property nobody set reads as an
  // empty text instead of failing. The numbers belong to this one object: another read of "style"
  // makes a new object that counts from 1 again.
  STDMETHODIMP GetDispID(BSTR name, DWORD, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    *id = names_.Find(name);
    return S_OK;
  }
  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    if (result) VariantInit(result);
    const std::wstring* name = names_.Name(id);
    if (!name) return DISP_E_MEMBERNOTFOUND;
    Bag* current = CurrentStyle();
    // The script form of the name ("fontSize") and the style sheet's ("font-size").
    std::wstring script = *name, css = Utf16Of(CssName(*name));
    // Both spellings are worked out whichever was asked for: "fontSize" gives the style sheet's
    // "font-size", and "font-size" gives the script's "fontSize". A name like "display" is the
    // same in both and is written once.
    if (name->find(L'-') != std::wstring::npos) {
      css = *name;
      script = CamelCaseName(*name);
    }
    HRESULT hr = S_OK;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      const VARIANT* value = params && params->cArgs ? &params->rgvarg[0] : nullptr;
      const std::wstring text = ArgumentText(value);
      if (current) {
        current->SetText(script.c_str(), text.c_str());
        if (css != script) current->SetText(css.c_str(), text.c_str());
      }
      // Raised after both spellings are stored, so a behaviour that looks at the current style on
      // this notice sees the new value. It is raised even when there is no current style to store
      // into.
      element_->RaisePropertyChange(L"style." + script);
    } else {
      hr = PutText(result, current ? current->Text(script.c_str()) : std::wstring());
    }
    if (current) current->Release();
    return hr;
  }

 private:
  ~BehaviorElementStyle() override {
    element_->Release();
    InterlockedDecrement(&g_liveObjects);
  }
  // The element's current style (one reference), or null when it has none of this engine.
  Bag* CurrentStyle() {
    // The value may be any object that native code gave the element. Only one that answers the
    // private id is a Bag whose values can be read and set by name; for another the style reads as
    // empty.
    const VARIANT* value = element_->Value(L"currentStyle");
    Bag* bag = nullptr;
    if (value && V_VT(value) == VT_DISPATCH && V_DISPATCH(value)) {
      V_DISPATCH(value)->QueryInterface(kIidBag, reinterpret_cast<void**>(&bag));
    }
    return bag;
  }
  Element* element_;
  NameList names_;
};

}  // namespace

// An element with a node has its style from the tree, so only one without is considered, and only
// once it has been given an object as its "currentStyle".
bool Element::DrawnByBehaviorOutsideTree() {
  if (node_) return false;
  const VARIANT* current = Value(L"currentStyle");
  return current && V_VT(current) == VT_DISPATCH && V_DISPATCH(current);
}

// The order of the search decides who owns a name: the window's handlers on the body, the tree's
// tables, the element's own members, the node's, the behaviours' and last the bag's values. A name
// found early hides the same name further down, and only the bag can create one.
STDMETHODIMP Element::GetDispID(BSTR name, DWORD flags, DISPID* id) {
  if (!name || !id) return E_INVALIDARG;
  if (page_ && page_->body == this) {
    for (DISPID i = 0; i < kWindowHandlersOfTheBodyCount; ++i) {
      if (_wcsicmp(name, kWindowHandlersOfTheBody[i]) == 0) {
        *id = kIdBodyWindowHandler + i;
        return S_OK;
      }
    }
  }
  // The members of the tree's interfaces come first.
  *id = TableMember(name);
  if (*id != DISPID_UNKNOWN) return S_OK;
  const bool frame = IsFrame(), form = SameNameIgnoringCase(tagName_.c_str(), L"FORM");
  for (const ElementOwnMember& member : kElementOwnMembers) {
    // A row for frames is skipped unless this is a frame, a row for forms unless it is a form; the
    // general rows are skipped for nobody. A div asked for "submit" therefore goes on to the later
    // places.
    if (member.kind == ElementOwnMember::kFrame ? !frame : member.kind == ElementOwnMember::kForm ? !form : false) {
      continue;
    }
    if (SameNameIgnoringCase(member.name, name)) {
      *id = member.id;
      break;
    }
  }
  if (*id == DISPID_UNKNOWN && node_) *id = NodeMember(name);
  if (*id == DISPID_UNKNOWN && _wcsicmp(name, L"style") == 0 && DrawnByBehaviorOutsideTree()) *id = kIdBehaviorStyle;
  if (*id != DISPID_UNKNOWN) return S_OK;
  for (IDispatchEx* behavior : behaviors_) {
    // The wish to create a missing name is taken out before a behaviour is asked, or the first one
    // could claim each new name that script puts on the element.
    if (behavior->GetDispID(name, flags & ~fdexNameEnsure, id) == S_OK && *id != DISPID_UNKNOWN) return S_OK;
  }
  // A script element made by script is no node of the tree: its text, source and kind are its values,
  // there before they are first set, so that a put reaches them whoever asks (a script engine that
  // keeps the names an object lacks to itself asks without fdexNameEnsure).
  // A handler attribute of the tree is the element's value of that name (its text, made into its
  // function when it is read), as setAttribute's is.
  if (node_ && IsHandlerName(name) && !Value(name)) {
    // Copied only while the bag has no value of this name, so a function that script has put there
    // is not overwritten by the attribute's text. The name is lowered for the tree's attribute,
    // since the caller may have written it in any case.
    if (const std::string* code = node_->Attribute(Utf8Of(Lower(name)))) SetText(name, Utf16Of(*code).c_str());
  }
  if (!node_ && IsScript()) {
    static const wchar_t* const kScriptValues[] = {L"text", L"src", L"defer", L"async", L"type", L"charset",
                                                    L"innerHTML"};
    for (const wchar_t* value : kScriptValues) {
      if (_wcsicmp(name, value) == 0) flags |= fdexNameEnsure;
    }
  }
  return Bag::GetDispID(name, flags, id);
}

bool IsWindowHandlerOfTheBody(const wchar_t* name) {
  for (const wchar_t* handler : kWindowHandlersOfTheBody) {
    if (_wcsicmp(name, handler) == 0) return true;
  }
  return false;
}

namespace {

// A handler of the window's events on the body: a handler set is the window's (a global of the page's
// script) and the body's (which keeps its attribute's text until then, and null cancels it); read, the
// window's function, else the body's.
HRESULT BodyWindowHandler(Page* page, Element* body, const wchar_t* name, WORD flags, DISPPARAMS* params,
                          VARIANT* result) {
  IDispatchEx* global = nullptr;
  // Asking for the global makes the page's engine if it was still waiting, for a read as well as
  // for a put.
  if (IDispatch* engineGlobal = page->Global()) {
    engineGlobal->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&global));
  }
  BSTR key = SysAllocString(name);
  DISPID id = DISPID_UNKNOWN;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  HRESULT hr = S_OK;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (global && SUCCEEDED(global->GetDispID(key, fdexNameEnsure | fdexNameCaseSensitive, &id))) {
      global->InvokeEx(id, 0, flags, params, nullptr, nullptr, nullptr);
    }
    // The second store, after the window's global. Its result is the one reported, so a failure on
    // the global is not seen by the caller. The Bag:: calls go past Element's own methods, which
    // would map the name to this function again.
    hr = body->Bag::GetDispID(key, fdexNameEnsure, &id);
    if (SUCCEEDED(hr)) hr = body->Bag::InvokeEx(id, 0, flags, params, nullptr, nullptr, nullptr);
  } else {
    VARIANT value;
    VariantInit(&value);
    if (global && SUCCEEDED(global->GetDispID(key, fdexNameCaseSensitive, &id)) && id != DISPID_UNKNOWN) {
      global->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    }
    // Falls back to the body's value when the window has no function under the name, so a handler
    // still kept as the attribute's text can be read.
    if (V_VT(&value) != VT_DISPATCH || !V_DISPATCH(&value)) {
      VariantClear(&value);
      if (SUCCEEDED(body->Bag::GetDispID(key, 0, &id)) && id != DISPID_UNKNOWN) {
        body->Bag::InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
      }
    }
    // A handler that is not set reads as null, not as undefined, in line with the browsers'
    // handler properties.
    if (V_VT(&value) == VT_EMPTY) V_VT(&value) = VT_NULL;
    // The value is handed over as it is, together with its string or reference; it is cleared only
    // where there is no result to take it.
    if (result) {
      *result = value;
    } else {
      VariantClear(&value);
    }
  }
  SysFreeString(key);
  if (global) global->Release();
  return hr;
}

}  // namespace

STDMETHODIMP Element::InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, IServiceProvider* caller) {
  // Tested before the node's members, because the body has a node too and these numbers mean
  // something on the page's body alone.
  if (page_ && page_->body == this && id >= kIdBodyWindowHandler &&
      id < kIdBodyWindowHandler + kWindowHandlersOfTheBodyCount) {
    if (result) VariantInit(result);
    return BodyWindowHandler(page_, this, kWindowHandlersOfTheBody[id - kIdBodyWindowHandler], flags, params,
                             result);
  }
  if (node_) {
    HRESULT hr = TableCall(id, flags, params, result);
    // DISP_E_MEMBERNOTFOUND is the sign to try the next place: first the table, then the node,
    // then the element's own members below. Any other result, error or not, is final and is turned
    // into script's exception where it is one.
    if (hr == DISP_E_MEMBERNOTFOUND) hr = NodeCall(id, flags, params, result);
    if (hr != DISP_E_MEMBERNOTFOUND) return DomErrorException(hr, exception);
  }
  switch (id) {
    case kIdTagName:
    case kIdInsertAdjacent:
    case kIdAppendChild:
    case kIdGetAttribute:
    case kIdSetAttribute:
      if (result) VariantInit(result);
      return DomErrorException(
          CallElementOwnMember(id, MemberCall{page_, this, node_.get(), params, result,
                                              (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0}),
          exception);
    case kIdElementDocument:
      if (result) VariantInit(result);
      return PutObject(result, page_ ? page_->document : nullptr);
    case kIdBehaviorStyle: {
      // A text put is the element's style text, as it was written in its tag.
      if (result) VariantInit(result);
      BSTR key = SysAllocString(L"style");
      DISPID own = DISPID_UNKNOWN;
      HRESULT hr = Bag::GetDispID(key, fdexNameEnsure, &own);
      SysFreeString(key);
      // Reading and writing go different ways: a text put is kept as the bag's value "style",
      // while a read makes a style object and leaves that text alone.
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        return SUCCEEDED(hr) ? Bag::InvokeEx(own, locale, flags, params, result, exception, caller) : hr;
      }
      auto* style = new BehaviorElementStyle(this);
      PutObject(result, style);
      // PutObject has added the result's reference, so this gives back the one from new. With no
      // result the object is deleted here.
      style->Release();
      return S_OK;
    }
    case kIdContentWindow:
    case kIdContentDocument: {
      if (result) VariantInit(result);
      Page* frame = Frame();
      if (!frame) return PutObject(result, nullptr);
      return PutObject(result, id == kIdContentWindow ? frame->window : frame->document);
    }
    case kIdFocus:
      if (result) VariantInit(result);
      if (page_) page_->FocusElement(this);
      return S_OK;
    case kIdBlur:
      if (result) VariantInit(result);
      // Only the element that has the focus can lose it; blur on another one leaves the focus
      // where it is.
      if (page_ && page_->Focused() == this) page_->FocusElement(nullptr);
      return S_OK;
    case kIdSubmit:
      // form.submit(): the form's fields go to its action.
      if (result) VariantInit(result);
      if (page_) page_->SubmitForm(this);
      return S_OK;
    case kIdFireEvent: {
      // Calls the handler set as "on<name>" with window.event set to the
      // event object; true unless the handler set returnValue to false.
      if (result) VariantInit(result);
      std::wstring name = ArgumentText(Argument(params, 0));
      if (name.empty()) return DISP_E_BADPARAMCOUNT;
      if (name.compare(0, 2, L"on") != 0) name = L"on" + name;
      const VARIANT* object = Argument(params, 1);
      Bag* event = nullptr;
      if (object && V_VT(object) == VT_DISPATCH && V_DISPATCH(object)) {
        // Only event objects of this engine carry values back.
        V_DISPATCH(object)->QueryInterface(kIidBag, reinterpret_cast<void**>(&event));
      }
      bool answer = CallHandler(name, event);
      if (event) event->Release();
      if (result) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = answer ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    default:
      // The bag's numbers and the engine's own lie at or above kIdGetAttribute, so what comes here
      // below it can only have been given out by a behaviour. They are tried in turn until one
      // knows the number.
      if (id < kIdGetAttribute) {
        // A behaviour's member.
        for (IDispatchEx* behavior : behaviors_) {
          HRESULT hr = behavior->InvokeEx(id, locale, flags, params, result, exception, caller);
          if (hr != DISP_E_MEMBERNOTFOUND) return hr;
        }
      }
      // A caller that allows both a call and a read, as VBScript does for an expression, is not
      // taken here and gets the value from the read below.
      if ((flags & DISPATCH_METHOD) && !(flags & DISPATCH_PROPERTYGET) && id >= kIdBagBase) {
        // A stored function called as a method of the element (an event
        // handler called by name) runs.
        VARIANT handler;
        VariantInit(&handler);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        Bag::InvokeEx(id, locale, DISPATCH_PROPERTYGET, &none, &handler, nullptr, nullptr);
        HRESULT hr = DISP_E_MEMBERNOTFOUND;
        if (V_VT(&handler) == VT_DISPATCH && V_DISPATCH(&handler)) {
          hr = V_DISPATCH(&handler)->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, params ? params : &none,
                                            result, exception, nullptr);
        }
        // The reference taken by the read is held until the call is over, so a handler that
        // replaces itself on the element does not destroy the function that is running.
        VariantClear(&handler);
        return hr;
      }
      if ((flags & DISPATCH_PROPERTYGET) && id >= kIdBagBase && result) {
        // A handler kept as its text reads as the function it runs.
        const HRESULT hr = Bag::InvokeEx(id, locale, flags, params, result, exception, caller);
        if (SUCCEEDED(hr) && V_VT(result) == VT_BSTR) {
          // KeptHandler returns a counted reference that moves into the result, after the text
          // read before has been freed. Where the text gives no function the text itself stays as
          // the answer.
          if (IDispatch* function = KeptHandler(id)) {
            VariantClear(result);
            V_VT(result) = VT_DISPATCH;
            V_DISPATCH(result) = function;
          }
        }
        return hr;
      }
      return Bag::InvokeEx(id, locale, flags, params, result, exception, caller);
  }
}

// Gives a counted reference, or null when there is nothing to run. A text is compiled only under a
// name that begins with "on", so that other texts of the element are not taken for code.
IDispatch* Element::KeptHandler(DISPID id) {
  const wchar_t* name = NameOf(id);
  const VARIANT* kept = name ? Value(name) : nullptr;
  if (!kept) return nullptr;
  if (V_VT(kept) == VT_DISPATCH && V_DISPATCH(kept)) {
    V_DISPATCH(kept)->AddRef();
    return V_DISPATCH(kept);
  }
  if (V_VT(kept) != VT_BSTR || !V_BSTR(kept) || !page_ || !IsHandlerName(name)) return nullptr;
  IDispatch* function = page_->CompileHandler(V_BSTR(kept), this);
  if (!function) return nullptr;
  VARIANT value;
  V_VT(&value) = VT_DISPATCH;
  V_DISPATCH(&value) = function;
  // The function replaces its text, so it is compiled once and later reads give the same object,
  // which script may compare. Set takes a reference of its own; the one from CompileHandler goes
  // to the caller.
  Set(name, value);  // its own reference
  return function;
}

// The answer is false when no function is stored under the name or the element has lost its page,
// true when one ran, and false again when it ran and set the event's returnValue to a false value.
// Without an event there is nothing that could turn the answer, and a handler that ran gives true.
bool Element::CallHandler(const std::wstring& name, Bag* event) {
  PageBusy busy;
  bool answer = true;
  VARIANT handler;
  VariantInit(&handler);
  BSTR key = SysAllocString(name.c_str());
  DISPID handlerId = DISPID_UNKNOWN;
  // Asked without fdexNameEnsure, so firing an event that has no handler leaves no empty entry in
  // the bag.
  if (SUCCEEDED(Bag::GetDispID(key, 0, &handlerId))) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    Bag::InvokeEx(handlerId, 0, DISPATCH_PROPERTYGET, &none, &handler, nullptr, nullptr);
  }
  SysFreeString(key);
  if (V_VT(&handler) == VT_DISPATCH && V_DISPATCH(&handler) && page_) {
    // Kept for nested events: a handler that fires another event finds its own window.event again
    // when the inner one returns.
    Bag* previous = page_->event;
    page_->event = event;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT ignored;
    VariantInit(&ignored);
    V_DISPATCH(&handler)->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &none, &ignored, nullptr, nullptr);
    VariantClear(&ignored);
    // The handler may have closed the page, which detaches its elements, so page_ is tested again
    // before the event is put back.
    if (page_) page_->event = previous;
    if (event) answer = !event->ReturnedFalse();
  } else {
    answer = false;
  }
  VariantClear(&handler);
  return answer;
}

// ---------------------------------------------------------------------------
// Window and document

PageObject::PageObject(Page* page, Kind kind) : page_(page), kind_(kind), thread_(GetCurrentThreadId()) {
  // The free-threaded marshaler lets the pointer travel to another thread of the process without a
  // proxy. The object is still bound to its page's thread, so thread_ is remembered and
  // CheckThread refuses calls from elsewhere.
  CoCreateFreeThreadedMarshaler(static_cast<IDispatchEx*>(this), &marshaler_);
  InterlockedIncrement(&g_liveObjects);
}

PageObject::~PageObject() {
  if (marshaler_) marshaler_->Release();
  InterlockedDecrement(&g_liveObjects);
}

namespace {

// The window's members that are methods (beside the extras').
bool IsWindowMethod(DISPID id) {
  // A method of the window has to be listed here. InvokeMember asks this to tell a read such as
  // `if (window.open)` from a call, and would carry out a method that is missing from the list
  // when script merely reads it.
  switch (id) {
    case kIdExecScript:
    case kIdSetTimeout:
    case kIdSetInterval:
    case kIdClearTimeout:
    case kIdClearInterval:
    case kIdClose:
    case kIdAlert:
    case kIdConfirm:
    case kIdNavigate:
    case kIdPrint:
    case kIdOpen:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<InterfaceMember> WindowMemberNames() {
  std::vector<InterfaceMember> names;
  auto add = [&](const NamedId& member) {
    // "window" and "self" are left out of the list, while "top" and "parent", which have the same
    // number, stay in; hence the comparison of the names besides that of the number.
    if (member.id == kIdSelf && (wcscmp(member.name, L"window") == 0 || wcscmp(member.name, L"self") == 0)) return;
    const bool method = IsExtraMethod(member.id) || IsWindowMethod(member.id) || member.id == kIdAttachEvent ||
                        member.id == kIdDetachEvent;
    names.push_back({member.name, member.id, method});
  };
  for (const NamedId& member : kWindowNames) add(member);
  for (const NamedId& member : ExtraWindowMemberNames()) add(member);
  return names;
}

// The same number can be a method on one kind of object and nothing on the other: navigate counts
// for the window, createElement for the document, attachEvent for both.
bool PageObject::IsMethod(DISPID id) const {
  if (IsExtraMethod(id)) return true;
  if (IsWindowMethod(id)) return kind_ == kWindow;
  switch (id) {
    case kIdAttachEvent:
    case kIdDetachEvent:
      return true;
    case kIdCreateElement:
    case kIdCreateEventObject:
    case kIdGetElementById:
    case kIdElementFromPoint:
      return kind_ == kDocument;
    default:
      return false;
  }
}

// The thread is compared first, so page_, which the page's own thread clears, is not read from
// another one. E_UNEXPECTED means that the page has closed and the object has outlived it.
HRESULT PageObject::CheckThread() const {
  if (GetCurrentThreadId() != thread_) return E_ACCESSDENIED;
  if (!page_) return E_UNEXPECTED;
  return S_OK;
}

STDMETHODIMP PageObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == kIidScriptObject) {
    *out = static_cast<ScriptObject*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidIDispatchExShared) {
    *out = static_cast<IDispatchEx*>(this);
    AddRef();
    return S_OK;
  }
  // Marshaling is left to the helper made in the constructor; if that could not be made, the
  // object says that it has no IMarshal and COM uses its standard way.
  if (iid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(iid, out);
  return E_NOINTERFACE;
}
std::vector<NamedId> DocumentMemberNames() {
  std::vector<NamedId> names(std::begin(kDocumentNames), std::end(kDocumentNames));
  for (const NamedId& extra : ExtraDocumentMemberNames()) names.push_back(extra);
  return names;
}

// A window name is searched in the fixed table, the extra members, the globals still waiting for
// an engine, the engine's global object and last the VBScript globals. A document name goes to its
// table, the extras and then the bag of values stored by script, where a missing one can be
// created.
STDMETHODIMP PageObject::GetDispID(BSTR name, DWORD flags, DISPID* id) {
  if (!name || !id) return E_INVALIDARG;
  *id = DISPID_UNKNOWN;
  HRESULT check = CheckThread();
  if (FAILED(check)) return check;
  if (kind_ == kDocument) {
    *id = FindName(kDocumentNames, sizeof(kDocumentNames) / sizeof(kDocumentNames[0]), name, flags);
    if (*id == DISPID_UNKNOWN) *id = ExtraDocumentMember(name, flags);
    if (*id != DISPID_UNKNOWN) return S_OK;
    // Values script stores on the document (its event handlers among them).
    Bag* values = page_->DocumentValues();
    return values ? values->GetDispID(name, flags, id) : DISP_E_UNKNOWNNAME;
  }
  *id = FindName(kWindowNames, sizeof(kWindowNames) / sizeof(kWindowNames[0]), name, flags);
  if (*id == DISPID_UNKNOWN) *id = ExtraWindowMember(name, flags);
  if (*id != DISPID_UNKNOWN) return S_OK;
  // Window-scope globals live in the engine's global object; those put from outside before the page
  // needed its engine wait for it.
  if (page_->EngineWaits()) {
    *id = waiting_.Find(name, flags);
    if (*id != DISPID_UNKNOWN) return S_OK;
    // The object model's names (the functions of its events a page may define, VYNOn...) are none of
    // the engine's own: before the page's first script the page has none.
    if (!(flags & fdexNameEnsure) && name && _wcsnicmp(name, L"VYN", 3) == 0) return DISP_E_UNKNOWNNAME;
  }
  // From here on an engine is needed: Global makes it if the page was still waiting. The names
  // answered above are those that can be had without it.
  IDispatch* global = page_->Global();
  if (!global) return DISP_E_UNKNOWNNAME;
  IDispatchEx* globalEx = nullptr;
  HRESULT hr = DISP_E_UNKNOWNNAME;
  // IDispatchEx is preferred because it takes the flags, among them the wish to create a missing
  // global. The plain GetIDsOfNames can only find what is there.
  if (SUCCEEDED(global->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&globalEx)))) {
    hr = globalEx->GetDispID(name, flags, id);
    globalEx->Release();
  } else {
    hr = global->GetIDsOfNames(IID_NULL, &name, 1, 0, id);
  }
  if (SUCCEEDED(hr) && *id != DISPID_UNKNOWN) return hr;
  // A function or variable of the page's VBScript.
  if (IDispatch* vbscript = page_->VBScriptGlobal()) {
    DISPID inner = DISPID_UNKNOWN;
    if (SUCCEEDED(vbscript->GetIDsOfNames(IID_NULL, &name, 1, 0, &inner)) && inner != DISPID_UNKNOWN) {
      // The number handed out belongs to the name and is not the VBScript engine's own, which
      // could clash with the main engine's. The first such name gets kIdVBScriptBase + 1;
      // InvokeMember turns it back into the name and asks VBScript again.
      const DISPID number = vbscriptNames_.Find(name);
      if (number > 0 && kIdVBScriptBase + number < kIdVBScriptEnd) {
        *id = kIdVBScriptBase + number;
        return S_OK;
      }
    }
  }
  return hr;
}

STDMETHODIMP PageObject::InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  HRESULT hr;
  {
    // The inner block ends the busy state before the sweep is considered below, so the call itself
    // no longer counts as work of the page.
    PageBusy busy;
    hr = InvokeMember(id, locale, flags, params, result, exception, caller);
  }
  // A call from outside (the host's, not a script engine's: those name themselves as the caller) is
  // where the page's work returns to its message loop.
  if (!caller && page_ && GetCurrentThreadId() == thread_) page_->SweepWhenDue();
  return hr;
}

HRESULT PageObject::InvokeMember(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* exception, IServiceProvider* caller) {
  // Done before any member is reached, so no case below has to ask whether the page is there or
  // the thread is right.
  HRESULT check = CheckThread();
  if (FAILED(check)) return check;
  if (result) VariantInit(result);
  // Only a pure read arrives here. A call that sets DISPATCH_METHOD, alone or together with a
  // read, carries the method out.
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && IsMethod(id)) {
    // Read as a value (`if (document.getElementById)`): not called.
    IDispatch* method = MakeBoundMethod(this, id);
    PutObject(result, method);
    method->Release();
    return S_OK;
  }
  if (IsExtraMember(id)) {
    if (IsExtraCollection(id) && (flags & DISPATCH_METHOD) && params && params->cArgs > params->cNamedArgs) {
      // A collection called with an index or name (`document.all('x')`).
      VARIANT value;
      VariantInit(&value);
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      HRESULT hr = ExtraDocumentCall(page_, id, DISPATCH_PROPERTYGET, &none, &value);
      // Two steps: the collection is fetched without arguments, then called with the ones given,
      // so document.all('x') is the collection's own lookup of "x".
      if (SUCCEEDED(hr)) hr = CallValue(&value, params, result);
      VariantClear(&value);
      return hr;
    }
    return kind_ == kDocument ? ExtraDocumentCall(page_, id, flags, params, result)
                              : ExtraWindowCall(page_, id, flags, params, result);
  }
  if (kind_ == kDocument) {
    Bag* values = page_->DocumentValues();
    // Numbers from kIdBagBase up were given out by the document's bag of values, and getAttribute
    // and setAttribute work on the same bag. After Close there is no bag and the number goes on to
    // DocumentCall.
    if (values && (id >= kIdBagBase || id == kIdGetAttribute || id == kIdSetAttribute)) {
      return values->InvokeEx(id, locale, flags, params, result, exception, caller);
    }
    return DocumentCall(id, flags, params, result);
  }
  // The span also holds numbers that only the document knows; WindowCall has no case for those and
  // answers DISP_E_MEMBERNOTFOUND.
  if ((id >= kIdExternal && id <= kIdDomain) || id == kIdOpen || id == kIdAttachEvent || id == kIdDetachEvent) {
    return WindowCall(id, flags, params, result);
  }
  if (id > kIdVBScriptBase && id < kIdVBScriptEnd) {
    IDispatch* vbscript = page_->VBScriptGlobal();
    const std::wstring* name = vbscriptNames_.Name(id - kIdVBScriptBase);
    if (!vbscript || !name) return DISP_E_MEMBERNOTFOUND;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name->c_str())};
    DISPID inner = DISPID_UNKNOWN;
    if (FAILED(vbscript->GetIDsOfNames(IID_NULL, names, 1, 0, &inner))) return DISP_E_MEMBERNOTFOUND;
    // The VBScript engine takes positional arguments only.
    DISPPARAMS positional = {nullptr, nullptr, 0, 0};
    // Named arguments stand first in the array, so they are left out by moving its start: of three
    // arguments with one named, two remain from rgvarg + 1.
    if (params) positional = {params->rgvarg + params->cNamedArgs, nullptr, params->cArgs - params->cNamedArgs, 0};
    // In a put the value itself is the named argument, so here the arguments go through whole.
    if (params && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) positional = *params;
    return vbscript->Invoke(inner, IID_NULL, locale, flags, &positional, result, exception, nullptr);
  }
  // A number given out before the engine existed. While the page still waits a put is simply kept;
  // for anything else the engine is made, receives the kept values, and the number is exchanged
  // for the engine's own of the same name.
  if (waiting_.Holds(id)) {
    if (page_->EngineWaits() && waiting_.Keep(id, locale, flags, params)) return S_OK;
    // Any other call needs the engine (made now, with the values put before): its member of the name.
    id = GlobalMemberNamed(*waiting_.Name(id));
  }
  IDispatch* global = page_->Global();
  if (!global) return DISP_E_MEMBERNOTFOUND;
  // Held for the length of the call: script that closes the page makes the engine release its
  // global object, which would otherwise vanish while it is being used.
  global->AddRef();
  IDispatchEx* globalEx = nullptr;
  HRESULT hr;
  if (SUCCEEDED(global->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&globalEx)))) {
    hr = globalEx->InvokeEx(id, locale, flags, params, result, exception, caller);
    globalEx->Release();
  } else {
    hr = global->Invoke(id, IID_NULL, locale, flags, params, result, exception, nullptr);
  }
  global->Release();
  return hr;
}

namespace {

// window.location and document.location: the location object, or setting
// it goes to the address.
HRESULT LocationMember(Page* page, bool put, DISPPARAMS* params, VARIANT* result) {
  // A read gives the location object, one for the page, made when first asked for; a put is a
  // navigation, and an empty address goes nowhere but succeeds.
  if (!put) return PutObject(result, page->Location());
  std::wstring url = ArgumentText(params && params->cArgs ? &params->rgvarg[0] : nullptr);
  if (!url.empty()) page->GoTo(url, false);
  return S_OK;
}

}  // namespace

DISPID PageObject::GlobalMemberNamed(const std::wstring& name) {
  IDispatch* global = page_->Global();
  IDispatchEx* globalEx = nullptr;
  DISPID id = DISPID_UNKNOWN;
  if (global && SUCCEEDED(global->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&globalEx)))) {
    BSTR key = SysAllocString(name.c_str());
    // Exact case, since script's globals "a" and "A" are two different names.
    if (FAILED(globalEx->GetDispID(key, fdexNameCaseSensitive, &id))) id = DISPID_UNKNOWN;
    SysFreeString(key);
    globalEx->Release();
  }
  return id;
}

HRESULT PageObject::WindowCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  Page* page = page_;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  switch (id) {
    case kIdExternal: {
      IDispatch* external = page->browser->External();
      PutObject(result, external);
      // External gives a counted reference, which is returned here after PutObject has taken its
      // own. Without a host object script reads null.
      if (external) external->Release();
      return S_OK;
    }
    case kIdExecScript: {
      const VARIANT* code = Argument(params, 0);
      if (!code) return DISP_E_BADPARAMCOUNT;
      std::wstring text = ArgumentText(code);
      // execScript(code, "VBScript") runs on the page's VBScript.
      std::wstring language = ArgumentText(Argument(params, 1));
      for (wchar_t& c : language) c = static_cast<wchar_t>(towlower(c));
      // Any other language, or none, goes to the page's main engine below. The result of the run
      // is the result of the call.
      if (language == L"vbscript" || language == L"vbs") return page->ExecuteVBScript(text.c_str(), 0);
      return page->Execute(text.c_str(), 0);
    }
    case kIdSetTimeout:
    case kIdSetInterval: {
      const VARIANT* handler = Argument(params, 0);
      if (!handler) return DISP_E_BADPARAMCOUNT;
      const VARIANT* delay = Argument(params, 1);
      VARIANT number;
      VariantInit(&number);
      UINT milliseconds = 0;
      if (delay && SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(delay), 0, VT_I4))) {
        // A missing delay, one that is no number and a negative one all become 0, which AddTimer
        // raises to the shortest delay it sets.
        milliseconds = V_I4(&number) > 0 ? static_cast<UINT>(V_I4(&number)) : 0;
      }
      UINT_PTR timer = page->AddTimer(handler, milliseconds, id == kIdSetInterval);
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(timer);
      }
      return S_OK;
    }
    case kIdClearTimeout:
    case kIdClearInterval: {
      const VARIANT* timer = Argument(params, 0);
      VARIANT number;
      VariantInit(&number);
      if (timer && SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(timer), 0, VT_I4))) {
        // Both clear methods remove by number from the one list of timers, so either ends a
        // timeout or an interval. A number that is not in the list does nothing.
        page->RemoveTimer(static_cast<UINT_PTR>(V_I4(&number)));
      }
      return S_OK;
    }
    case kIdClose:
      page->browser->RequestClose();
      return S_OK;
    case kIdAlert:
    case kIdConfirm: {
      std::wstring text = ArgumentText(Argument(params, 0));
      // Only confirm has an answer, true for OK; alert leaves the result empty, which script reads
      // as undefined.
      int answer = page->browser->ShowMessage(text.c_str(), id == kIdAlert ? MB_OK : MB_OKCANCEL);
      if (id == kIdConfirm && result) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = answer == IDOK ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    case kIdDocument:
      return PutObject(result, page->document);
    case kIdEvent:
      return PutObject(result, page->event);
    case kIdName:
      if (put) {
        page->name = ArgumentText(params && params->cArgs ? &params->rgvarg[0] : nullptr);
        return S_OK;
      }
      return PutText(result, page->name);
    case kIdLocation:
      return LocationMember(page, put, params, result);
    case kIdNavigate: {
      std::wstring url = ArgumentText(Argument(params, 0));
      if (url.empty()) return DISP_E_BADPARAMCOUNT;
      page->GoTo(url, false);
      return S_OK;
    }
    case kIdSelf:
      return PutObject(result, this);
    case kIdPrint:
      return S_OK;
    case kIdAttachEvent:
    case kIdDetachEvent:
      return AttachCall(page, false, id, params, result);
    case kIdOpen: {
      std::wstring url = ArgumentText(Argument(params, 0));
      const std::wstring target = ArgumentText(Argument(params, 1));
      // These targets all mean the present window, as the page object is its own top and parent.
      // It goes to the address itself and is the answer; an empty address returns the window
      // without moving.
      if (_wcsicmp(target.c_str(), L"_self") == 0 || _wcsicmp(target.c_str(), L"_top") == 0 ||
          _wcsicmp(target.c_str(), L"_parent") == 0) {
        // This window goes there itself.
        if (!url.empty()) page->GoTo(url, false);
        return PutObject(result, this);
      }
      // The new window's page loads later: the answer is always null.
      page->browser->OpenWindow(url.empty() ? L"about:blank" : url);
      if (result) V_VT(result) = VT_NULL;
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT PageObject::AttachCall(Page* page, bool toDocument, DISPID id, DISPPARAMS* params, VARIANT* result) {
  std::wstring name = ArgumentText(Argument(params, 0));
  const VARIANT* handler = Argument(params, 1);
  // The handler has to be an object: a text with code is refused with DISP_E_BADPARAMCOUNT. The
  // event's name is passed on as given, with its "on"; the lists lower its case themselves.
  if (name.empty() || !handler || V_VT(handler) != VT_DISPATCH || !V_DISPATCH(handler)) return DISP_E_BADPARAMCOUNT;
  if (id == kIdAttachEvent) {
    if (toDocument) {
      page->AttachDocumentHandler(name, V_DISPATCH(handler));
    } else {
      page->AttachWindowHandler(name, V_DISPATCH(handler));
    }
    if (result) {
      V_VT(result) = VT_BOOL;
      V_BOOL(result) = VARIANT_TRUE;
    }
  } else if (toDocument) {
    page->DetachDocumentHandler(name, V_DISPATCH(handler));
  } else {
    page->DetachWindowHandler(name, V_DISPATCH(handler));
  }
  return S_OK;
}

HRESULT BodyMember(const MemberCall& c) { return c.ElementAnswer(c.page->body); }

HRESULT GetElementByIdMember(const MemberCall& c) {
  return c.ElementAnswer(c.page->ElementById(Utf16Of(c.ArgText(0))));
}

namespace {

// The tags whose elements script makes as elements of their own, not nodes of the tree (in any case).
bool IsOwnElementTag(const std::string& tag) {
  // (Most tags differ in length from all three: no call of the C library for them.)
  if (tag.size() != 5 && tag.size() != 6) return false;
  // Two of the names have six letters and one has five, which the length test above lets through.
  // A tag of another length added here has to be added to that test as well.
  return _stricmp(tag.c_str(), "script") == 0 || _stricmp(tag.c_str(), "frame") == 0 ||
         _stricmp(tag.c_str(), "iframe") == 0;
}

}  // namespace

HRESULT CreateElementMember(const MemberCall& c) { return CreateElementOfTag(c, c.ArgText(0)); }

HRESULT CreateElementNsMember(const MemberCall& c) {
  // The page's elements are HTML's: the qualified name's local part is the tag, in any namespace.
  const std::string qualified = c.ArgText(1);
  // "svg:rect" gives the tag "rect", and a name without a colon is taken whole. The namespace,
  // which is argument 0, is not read.
  const size_t colon = qualified.find(':');
  return CreateElementOfTag(c, colon == std::string::npos ? qualified : qualified.substr(colon + 1));
}

HRESULT CreateElementOfTag(const MemberCall& c, const std::string& tag) {
  if (tag.empty()) return DISP_E_BADPARAMCOUNT;
  Page* page = c.page;
  // The standard engine's object of a new node stands for it alone until something needs its element
  // (scripts and frames are elements of their own from the first).
  if (c.typed && page->Layout() && !IsOwnElementTag(tag)) return c.Node(page->MakeNode(tag).get());
  // The other way: an element object is made at once, for callers that want one, for a page
  // without a layout and for scripts and frames.
  Element* element = page->CreateElement(Utf16Of(tag).c_str());
  // Scripts and frames keep their own values; other elements are
  // nodes that can join the laid-out tree.
  if (!element->IsScript() && !element->IsFrame() && page->Layout()) {
    // The element gets its node before the page learns of the pair, so that a later question for
    // the node finds this element and not a second one.
    element->SetNode(page->MakeNode(tag));
    page->AdoptNode(element);  // known by its node from now on
  }
  c.ElementAnswer(element);
  // Gives back the reference CreateElement made for its caller. The page's list holds another, so
  // the element lives on even when script drops the answer.
  element->Release();
  return S_OK;
}

HRESULT PageObject::DocumentCall(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  Page* page = page_;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  switch (id) {
    case kIdScript:
    case kIdParentWindow:
      return PutObject(result, page->window);
    case kIdUrl:
      return PutText(result, page->url);
    case kIdLocation:
      return LocationMember(page, put, params, result);
    case kIdTitle:
      if (put) {
        page->title = ArgumentText(params && params->cArgs ? &params->rgvarg[0] : nullptr);
        page->browser->TitleChanged(page->title);
        return S_OK;
      }
      return PutText(result, page->title);
    case kIdNameProp:
      // Never nameless: a page without a title goes by its address.
      return PutText(result, page->title.empty() ? page->url : page->title);
    case kIdProtocol: {
      size_t colon = page->url.find(L':');
      return PutText(result, colon == std::wstring::npos ? std::wstring() : page->url.substr(0, colon + 1));
    }
    case kIdMimeType:
      return PutText(result, L"HTML Document");
    case kIdReadyState:
      return PutText(result, page->readyState);
    case kIdBody:
      return BodyMember(MemberCall{page, nullptr, page->DomRoot(), params, result, false});
    case kIdActiveElement:
      // With nothing focused the body is the active element.
      return PutObject(result, page->Focused() ? page->Focused() : page->body);
    case kIdGetElementById:
      return GetElementByIdMember(MemberCall{page, nullptr, page->DomRoot(), params, result, false});
    case kIdElementFromPoint:
      return PutObject(result, page->ElementFromPoint(_wtol(ArgumentText(Argument(params, 0)).c_str()),
                                                      _wtol(ArgumentText(Argument(params, 1)).c_str())));
    case kIdCreateEventObject: {
      // A plain bag: script puts any names it likes on it, and fireEvent recognizes it by the
      // private id and reads its returnValue afterwards.
      Bag* event = new Bag();
      PutObject(result, event);
      event->Release();
      return S_OK;
    }
    case kIdCreateElement:
      return CreateElementMember(MemberCall{page, nullptr, page->DomRoot(), params, result, false});
    case kIdDomain:
      return PutText(result, L"");
    case kIdAttachEvent:
    case kIdDetachEvent:
      return AttachCall(page, true, id, params, result);
    case kIdAnchors: {
      std::vector<Element*> anchors;
      if (page->DomRoot()) {
        for (DomNode* node : DomAnchors(page->DomRoot())) {
          // An element object is made for an anchor that has none yet. The list then takes
          // references of its own, so the local pointers need none.
          if (Element* element = page->WrapNode(node->shared_from_this())) anchors.push_back(element);
        }
      }
      ElementList* list = new ElementList(anchors);
      PutObject(result, list);
      list->Release();
      return S_OK;
    }
    case kIdScripts: {
      // The scripts known at this moment, the running one included, because Page::Run and
      // InsertScript list a script before they run it.
      ElementList* list = new ElementList(page->Scripts());
      PutObject(result, list);
      list->Release();
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---------------------------------------------------------------------------
// Script site

STDMETHODIMP ScriptSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Each interface is a base of its own with its own address inside the object, so each id needs
  // its cast; one pointer for all three would call the wrong methods.
  if (iid == IID_IUnknown || iid == IID_IActiveScriptSite) {
    *out = static_cast<IActiveScriptSite*>(this);
  } else if (iid == IID_IActiveScriptSiteWindow) {
    *out = static_cast<IActiveScriptSiteWindow*>(this);
  } else if (iid == IID_IServiceProvider) {
    *out = static_cast<IServiceProvider*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}
STDMETHODIMP_(ULONG) ScriptSite::AddRef() { return refs_.AddRef(); }
STDMETHODIMP_(ULONG) ScriptSite::Release() { return refs_.Release(this); }

STDMETHODIMP ScriptSite::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) {
  if (item) *item = nullptr;
  if (info) *info = nullptr;
  // "window" is the one item that ActiveScriptEngine::Start names to the engine, so any other name
  // is refused. The engine is given a counted reference to the window object and no type
  // information.
  if (!page_ || !name || wcscmp(name, L"window") != 0) return TYPE_E_ELEMENTNOTFOUND;
  if ((mask & SCRIPTINFO_IUNKNOWN) && item) {
    *item = static_cast<IDispatchEx*>(page_->window);
    (*item)->AddRef();
  }
  return S_OK;
}

STDMETHODIMP ScriptSite::OnScriptError(IActiveScriptError* error) {
  // S_OK tells the engine that the error has been dealt with. A site whose page is gone drops it.
  if (page_ && error) ReportTo(page_, error);
  return S_OK;
}

STDMETHODIMP ScriptSite::QueryService(REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return page_ ? page_->browser->SiteService(service, iid, out) : E_NOINTERFACE;
}

STDMETHODIMP ScriptSite::OnEnterScript() {
  // Needed for script that does not start in Page::Execute, such as a handler the engine is asked
  // to call directly. Leaving script does not put the former page back; Page::Execute does so for
  // its own runs.
  t_runningPage = page_;
  return S_OK;
}

STDMETHODIMP ScriptSite::OnLeaveScript() { return S_OK; }

STDMETHODIMP ScriptSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = page_ ? page_->browser->ViewWindow() : nullptr;
  return *window ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------
// Page

Page::Page(BrowserServices* owner, const std::wstring& address)
    : browser(owner), url(address), thread(GetCurrentThreadId()) {
  // The window and document objects come first, each with the reference from new that Close
  // releases. The body is made through CreateElement and so has two: one in the body member and
  // one in elements_, and Close gives back both.
  InterlockedIncrement(&g_liveObjects);
  window = new PageObject(this, PageObject::kWindow);
  document = new PageObject(this, PageObject::kDocument);
  documentValues_ = new Bag();
  body = CreateElement(L"BODY");
}

// Returns with one reference for the caller besides the one the list keeps until it lets go of the
// element. madeAt counts up with each element, so it tells which of two was made first.
Element* Page::CreateElement(const wchar_t* tagName) {
  Element* element = new Element(this, tagName);
  element->AddRef();  // the page's list keeps one
  element->madeAt = elementsMade_++;
  elements_.push_back(element);
  return element;
}

IDispatch* Page::Location() {
  // Made on the first question and kept, so script gets the same object each time. A stopped page
  // makes none and may answer null. The pointer is lent, not counted.
  if (!location && !stopped) location = new PageLocation(this);
  return location;
}

void Page::InsertScript(Element* script) {
  // Listed before it runs, so the script finds itself in document.scripts. The list holds no
  // reference; that is the job of elements_.
  scripts_.push_back(script);
  RunScript(script->ScriptText(), script->ScriptSource(), 0);
}

Page::~Page() {
  // Close may have run already. It leaves its pointers null and its lists empty and sets stopped,
  // so the second run fires no unload and releases nothing twice.
  Close();
  InterlockedDecrement(&g_liveObjects);
}

namespace {

// A script engine of the system (JScript, VBScript) behind the page's window (a named item whose
// members are global).
class ActiveScriptEngine final : public PageScriptEngine {
 public:
  // Nothing is created until Start. When Start fails half way, the destructor's Close releases
  // whatever had been made, so the early returns need no cleaning up.
  ActiveScriptEngine(Page* page, const CLSID& engine) : page_(page), clsid_(engine) {}
  ~ActiveScriptEngine() override { Close(); }
  bool Start() {
    if (FAILED(CoCreateInstance(clsid_, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                reinterpret_cast<void**>(&engine_)))) {
      return false;
    }
    if (FAILED(engine_->QueryInterface(kIidIActiveScriptParse, reinterpret_cast<void**>(&parse_)))) {
      return false;
    }
    site_ = new ScriptSite(page_);
    // The engine's newest language version, as the control's standards mode
    // asks of it (JSON, Array's ES5 methods, Object.keys).
    IActiveScriptProperty* property = nullptr;
    if (clsid_ == kClsidJScript &&
        SUCCEEDED(engine_->QueryInterface(kIidIActiveScriptProperty, reinterpret_cast<void**>(&property)))) {
      // The ES5 level an HTML host asks for (hosts mark it with 0x400), else
      // the newest numbered one.
      for (LONG level : {LONG{0x400 | 0x102}, LONG{SCRIPTLANGUAGEVERSION_5_8}}) {
        VARIANT version;
        V_VT(&version) = VT_I4;
        V_I4(&version) = level;
        // The first level the engine accepts ends the loop. If it takes neither it goes on with
        // its default version, which is no reason to fail. All this comes before InitNew, while
        // the engine is not yet running.
        if (SUCCEEDED(property->SetProperty(SCRIPTPROP_INVOKEVERSIONING, nullptr, &version))) break;
      }
      property->Release();
    }
    // The order is that of the calls: the parser is initialized, the engine gets its site, learns
    // the name "window" and is started. SCRIPTITEM_GLOBALMEMBERS lets script use the window's
    // members without naming it, so alert() finds window.alert. The first failure ends the chain.
    if (FAILED(parse_->InitNew()) || FAILED(engine_->SetScriptSite(site_)) ||
        FAILED(engine_->AddNamedItem(L"window", SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS)) ||
        FAILED(engine_->SetScriptState(SCRIPTSTATE_STARTED))) {
      return false;
    }
    engine_->GetScriptDispatch(nullptr, &global_);
    // The result of the call before is not looked at; an engine without a global object is useless
    // to the page, and that is what decides.
    return global_ != nullptr;
  }
  IDispatch* Global() const override { return global_; }
  HRESULT Execute(const wchar_t* code, ULONG startLine, const wchar_t*) override {
    if (!parse_) return E_UNEXPECTED;
    EXCEPINFO exception = {};
    HRESULT hr = parse_->ParseScriptText(code, nullptr, nullptr, nullptr, 0, startLine, SCRIPTTEXT_ISVISIBLE, nullptr,
                                         &exception);
    // The errors themselves reach the page through ScriptSite::OnScriptError; the strings of this
    // structure belong to the caller and are just freed.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
  }
  IDispatch* CompileHandler(const std::wstring& code, IDispatch* const (&scope)[3]) override {
    if (!parse_) return nullptr;
    std::wstring text = L"(function (event) {\n" + code + L"\n})";
    // With an element in scope[0] the code is wrapped so that its names are looked up in the scope
    // objects; otherwise it is a plain function of the event. In both forms a line break follows
    // the code, so that a "//" comment at its end does not swallow the closing brace.
    if (scope[0]) text = std::wstring(kScopedHandler[0]) + code + kScopedHandler[1];
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    HRESULT hr = parse_->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISEXPRESSION,
                                         &result, &exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr) || V_VT(&result) != VT_DISPATCH || !V_DISPATCH(&result)) {
      VariantClear(&result);
      return nullptr;
    }
    // Without a scope the expression's value is the handler itself. The VARIANT is not cleared, so
    // its reference passes to the caller.
    if (!scope[0]) return V_DISPATCH(&result);  // the caller's reference
    // The maker takes the scope objects (script order: document, form, element) and gives the handler.
    IDispatch* maker = V_DISPATCH(&result);
    VARIANT arguments[3];
    for (int i = 0; i < 3; ++i) {
      // An absent object is passed as null, which the wrapper replaces by an empty object, because
      // `with` on null would throw. The pointers are lent for the call: nothing is added to their
      // counts, so these VARIANTs must not be cleared.
      V_VT(&arguments[i]) = scope[i] ? VT_DISPATCH : VT_NULL;
      V_DISPATCH(&arguments[i]) = scope[i];
    }
    DISPPARAMS params = {arguments, nullptr, 3, 0};  // the last argument first
    VARIANT handler;
    VariantInit(&handler);
    hr = maker->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, &handler, nullptr, nullptr);
    maker->Release();
    if (FAILED(hr) || V_VT(&handler) != VT_DISPATCH || !V_DISPATCH(&handler)) {
      VariantClear(&handler);
      return nullptr;
    }
    return V_DISPATCH(&handler);  // the caller's reference
  }
  // The engine is closed after the page's own pointers into it are gone and before the site is
  // detached, so the site still knows its page while the engine shuts down. Each pointer becomes
  // null, which makes a second Close harmless.
  void Close() override {
    ReleaseAndClear(global_);
    ReleaseAndClear(parse_);
    if (engine_) engine_->Close();
    ReleaseAndClear(engine_);
    DetachAndRelease(site_);
  }

 private:
  Page* page_;
  CLSID clsid_;
  ScriptSite* site_ = nullptr;
  IActiveScript* engine_ = nullptr;
  IActiveScriptParse* parse_ = nullptr;
  IDispatch* global_ = nullptr;
};

}  // namespace

// The two halves enclose the handler's code. The last scope to be entered is searched first, so a
// name is looked for in the element, then its form, then the document and finally among the
// globals. `|| {}` stands in for a scope that is null.
const wchar_t* const kScopedHandler[2] = {
    L"(function () { with (arguments[0] || {}) with (arguments[1] || {}) with (arguments[2] || {}) "
    L"return function (event) {\n",
    L"\n}; })"};

std::unique_ptr<PageScriptEngine> StartJScriptEngine(Page* page) {
  auto engine = std::make_unique<ActiveScriptEngine>(page, kClsidJScript);
  if (!engine->Start()) return nullptr;
  return engine;
}

std::unique_ptr<PageScriptEngine> StartVBScriptEngine(Page* page) {
  auto engine = std::make_unique<ActiveScriptEngine>(page, kClsidVBScript);
  if (!engine->Start()) return nullptr;
  return engine;
}

// Marks the engine as wanted without making it, so true says nothing about whether one can be had.
// A failure shows later, as null from Engine.
bool Page::Start() {
  // The engine waits for the page's first script, handler, script URL or call of the window's
  // script from outside: a page that runs none holds no engine.
  engineWanted_ = !engine_;
  return true;
}

PageScriptEngine* Page::Engine() {
  if (engineWanted_) {
    // Cleared before the engine is started, so a question for the engine during its own start does
    // not begin a second one, and a start that failed is not tried again: from then on the answer
    // is null.
    engineWanted_ = false;
    engine_ = PageScriptsOnStandardEngine() ? StartStandardEngine(this) : StartJScriptEngine(this);
    // Values put on the window from outside while there was no engine are handed over now, before
    // the first script can look for them.
    if (window) window->PutWaitingGlobals(engine_ ? engine_->Global() : nullptr);
  }
  return engine_.get();
}

// Makes the engine if need be. Code that must not cause that, such as ErrorHandled, looks at
// engine_ instead. The pointer is lent.
IDispatch* Page::Global() {
  PageScriptEngine* engine = Engine();
  return engine ? engine->Global() : nullptr;
}

void Page::Run(const std::string& bytes) {
  std::vector<ScriptBlock> blocks;
  std::wstring text = DecodeUtf8(bytes);
  ParseDocument(text, &blocks, &title);
  // The whole tree is read before the first script runs, so a script at the top can already find
  // elements that stand below it.
  ReadDocument(bytes);
  CreateBehaviorElements(text);
  readyState = L"loading";
  for (const ScriptBlock& block : blocks) {
    // Asked again for each block, since a script before it may have led to the page being stopped.
    if (stopped || !ScriptsAvailable()) break;
    // A script in the body can rely on the body tag's handlers being there, one in the head runs
    // before them. The call after the loop serves pages whose body holds no script.
    if (block.inBody) InstallBodyWindowHandlers();
    Element* script = CreateElement(L"SCRIPT");
    if (block.source.empty()) {
      script->SetText(L"text", block.text.c_str());
    } else {
      script->SetText(L"src", block.source.c_str());
    }
    scripts_.push_back(script);
    // The reference from CreateElement is given back before the script runs. The one in elements_
    // is enough to keep the pointer in scripts_ good.
    script->Release();  // elements_ keeps it
    RunScript(block.text, block.source, block.line, block.vbscript);
  }
  if (!stopped && ScriptsAvailable()) InstallBodyWindowHandlers();
  if (!stopped) AttachBehaviors();
  readyState = L"interactive";
  // The document is read and its scripts have run.
  if (!stopped && ScriptsAvailable() && documentValues_) {
    // Comes between the states "interactive" and "complete", and before the window's load event.
    // The condition includes documentValues_ because Close, which a script can bring about, takes
    // it away.
    Bag* loaded = MakeEventObject();
    CallDocumentHandlers(L"onDOMContentLoaded", loaded);
    loaded->Release();
  }
  readyState = L"complete";
  // The page has loaded: its onload runs before the browser reports the
  // document complete.
  FireWindowEvent(L"load");
}

namespace {

void AttachTo(std::vector<std::pair<std::wstring, IDispatch*>>* handlers, const std::wstring& name,
              IDispatch* handler) {
  // The list owns one reference for each entry. The same function attached twice is listed twice,
  // runs twice and has to be detached twice.
  handler->AddRef();
  handlers->emplace_back(Lower(name), handler);
}

void DetachFrom(std::vector<std::pair<std::wstring, IDispatch*>>* handlers, const std::wstring& name,
                IDispatch* handler) {
  const std::wstring key = Lower(name);
  for (auto it = handlers->begin(); it != handlers->end(); ++it) {
    // A handler is recognized by its pointer, so detaching needs the same object that was
    // attached. One entry goes with each call, the oldest first, and a handler that is not listed
    // is no error.
    if (it->first != key || it->second != handler) continue;
    it->second->Release();
    handlers->erase(it);
    return;
  }
}

void ReleaseHandlers(std::vector<std::pair<std::wstring, IDispatch*>>* handlers) {
  for (auto& entry : *handlers) entry.second->Release();
  handlers->clear();
}

// The handlers attached under a name (one reference each), in the order
// they were attached: a handler may attach or detach others while they run.
std::vector<IDispatch*> HandlersNamed(const std::vector<std::pair<std::wstring, IDispatch*>>& handlers,
                                      const std::wstring& name) {
  // A copy with references, so a handler that detaches itself or others while the caller walks the
  // list neither shifts it nor destroys a function still to come. The caller has to release each
  // entry, the ones it did not call as well.
  std::vector<IDispatch*> found;
  if (handlers.empty()) return found;
  const std::wstring key = Lower(name);
  for (const auto& entry : handlers) {
    if (entry.first != key) continue;
    entry.second->AddRef();
    found.push_back(entry.second);
  }
  return found;
}

}  // namespace

void Page::AttachWindowHandler(const std::wstring& name, IDispatch* handler) {
  AttachTo(&windowHandlers_, name, handler);
}

void Page::DetachWindowHandler(const std::wstring& name, IDispatch* handler) {
  DetachFrom(&windowHandlers_, name, handler);
}

void Page::AttachDocumentHandler(const std::wstring& name, IDispatch* handler) {
  AttachTo(&documentHandlers_, name, handler);
}

void Page::DetachDocumentHandler(const std::wstring& name, IDispatch* handler) {
  DetachFrom(&documentHandlers_, name, handler);
}

void Page::CallDocumentCapturingListeners(const std::wstring& name, Bag* event) {
  // Capturing listeners share the list of the document's handlers and are told apart by a suffix
  // to the event's name, so CallDocumentHandlers, which asks for the bare name, does not run them.
  for (IDispatch* function : HandlersNamed(documentHandlers_, name + kCapturingListenerSuffix)) {
    if (!stopped) CallFunction(function, nullptr, event);
    function->Release();
  }
}

// The handler kept as the document's value of this name runs first, then the attached ones in
// their order. Each runs even when an earlier one answered false. event must not be null: it is
// written to and read at the end.
bool Page::CallDocumentHandlers(const std::wstring& name, Bag* event) {
  PageBusy busy;
  bool answer = true;
  if (documentValues_) {
    const VARIANT* value = documentValues_->Value(name.c_str());
    IDispatch* function = nullptr;
    if (value && V_VT(value) == VT_DISPATCH && V_DISPATCH(value)) {
      function = V_DISPATCH(value);
      function->AddRef();
    } else if (value && V_VT(value) == VT_BSTR && V_BSTR(value)) {
      // A text is compiled for each event and the function dropped afterwards; the stored value
      // stays a text.
      function = CompileHandler(V_BSTR(value));
    }
    if (function) {
      if (!CallFunction(function, nullptr, event)) answer = false;
      function->Release();
    }
  }
  for (IDispatch* function : HandlersNamed(documentHandlers_, name)) {
    if (!stopped && !CallFunction(function, nullptr, event)) answer = false;
    function->Release();
  }
  // A false from any handler is written into the event, so that the last line has one place to
  // look and whoever holds the event afterwards sees it too.
  if (!answer) {
    VARIANT no;
    V_VT(&no) = VT_BOOL;
    V_BOOL(&no) = VARIANT_FALSE;
    event->Set(L"returnValue", no);
  }
  return !event->ReturnedFalse();
}

bool Page::ConfirmUnload() {
  if (stopped || !ScriptsAvailable()) return true;
  Bag* bag = new Bag();
  VARIANT answer;
  VariantInit(&answer);
  RunWindowHandlers(L"beforeunload", bag, &answer);
  std::wstring text;
  bool ask = false;
  const VARIANT* returned = bag->Value(L"returnValue");
  // Only a text makes the page ask, an empty one included. What the handler returned goes before
  // what it put in returnValue. The texts are copied because the bag and the answer are released
  // before the message is shown.
  if (V_VT(&answer) == VT_BSTR) {
    ask = true;
    text = V_BSTR(&answer) ? V_BSTR(&answer) : L"";
  } else if (returned && V_VT(returned) == VT_BSTR) {
    ask = true;
    text = V_BSTR(returned) ? V_BSTR(returned) : L"";
  }
  VariantClear(&answer);
  bag->Release();
  // True lets the page go. The handlers may have stopped the page, and then there is nothing left
  // to ask about.
  if (!ask || stopped) return true;
  std::wstring message = L"Are you sure you want to navigate away from this page?\n\n" + text +
                         L"\n\nPress OK to continue, or Cancel to stay on the current page.";
  return browser->ShowMessage(message.c_str(), MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

void Page::FireWindowEvent(const wchar_t* type) {
  if (stopped || !ScriptsAvailable()) return;
  Bag* bag = MakeEventObject();
  RunWindowHandlers(type, bag, nullptr);
  bag->Release();
}

void Page::RunWindowHandlers(const wchar_t* type, Bag* bag, VARIANT* answer) {
  if (stopped || !ScriptsAvailable()) return;
  PageBusy busy;
  const std::wstring name = std::wstring(L"on") + type;
  bag->SetText(L"type", type);
  // The event is put on the window for the handlers' sake and the former one restored at the end,
  // so an event fired from inside a handler does not lose the outer one.
  Bag* previous = event;
  event = bag;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // window.on<type> (a global of the page's script) wins over the body's
  // handler, as both name the same handler (a page whose engine was never made has no globals).
  VARIANT handler;
  VariantInit(&handler);
  // StartedGlobal gives the global only where an engine exists: an event alone is no reason to
  // make one, unless a handler for it is waiting to be put on the window.
  IDispatch* global = StartedGlobal();
  // (A handler put on the window from outside before the engine was made waits for it.)
  if (!global && window && window->WaitingGlobal(name.c_str())) global = Global();
  if (global) {
    DISPID id = DISPID_UNKNOWN;
    BSTR key = SysAllocString(name.c_str());
    if (SUCCEEDED(global->GetIDsOfNames(IID_NULL, &key, 1, 0, &id))) {
      global->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &handler, nullptr, nullptr);
    }
    SysFreeString(key);
  }
  // Reached when the window's global is no object, so script that assigned null to window.onload
  // still gets the body's handler. After Close has dropped the body there is none to ask.
  if (V_VT(&handler) != VT_DISPATCH && body) {
    // The body's handler: a function set by script, or the attribute's text
    // (script can set either to null to cancel it).
    VariantClear(&handler);
    BSTR key = SysAllocString(name.c_str());
    DISPID id = DISPID_UNKNOWN;
    if (SUCCEEDED(body->Bag::GetDispID(key, 0, &id))) {
      body->Bag::InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, &handler, nullptr, nullptr);
    }
    SysFreeString(key);
  }
  VARIANT returned;
  VariantInit(&returned);
  // A handler is called with the event (so that "return x" gives its answer).
  VARIANT eventArgument;
  // The bag is lent to the call without a reference of its own, so this VARIANT is not cleared
  // afterwards.
  V_VT(&eventArgument) = VT_DISPATCH;
  V_DISPATCH(&eventArgument) = static_cast<IDispatchEx*>(bag);
  DISPPARAMS withTheEvent = {&eventArgument, nullptr, 1, 0};
  if (V_VT(&handler) == VT_DISPATCH && V_DISPATCH(&handler)) {
    V_DISPATCH(&handler)->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &withTheEvent, &returned, nullptr,
                                 nullptr);
  } else if (V_VT(&handler) == VT_BSTR && V_BSTR(&handler)) {
    // The body's attribute: a handler that sees the body's and the document's names as any element's
    // attribute does.
    IDispatch* function = CompileHandler(V_BSTR(&handler), body);
    if (function) {
      function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &withTheEvent, &returned, nullptr, nullptr);
      function->Release();
    }
  }
  VariantClear(&handler);
  // Only a text counts as an answer, which is what ConfirmUnload looks for; events fired without
  // an answer pass null and the value is dropped.
  if (answer && V_VT(&returned) == VT_BSTR) VariantCopy(answer, &returned);
  VariantClear(&returned);
  // Handlers attached with attachEvent or addEventListener, in the order
  // they were attached, with the event as their argument.
  VARIANT argument;
  V_VT(&argument) = VT_DISPATCH;
  V_DISPATCH(&argument) = static_cast<IDispatchEx*>(bag);
  DISPPARAMS withEvent = {&argument, nullptr, 1, 0};
  for (IDispatch* function : HandlersNamed(windowHandlers_, name)) {
    if (!stopped) {
      VARIANT ignored;
      VariantInit(&ignored);
      function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &withEvent, &ignored, nullptr, nullptr);
      // The first text wins: once answer is no longer empty, neither a later listener nor one that
      // returns nothing changes it.
      if (answer && V_VT(answer) == VT_EMPTY && V_VT(&ignored) == VT_BSTR) VariantCopy(answer, &ignored);
      VariantClear(&ignored);
    }
    function->Release();
  }
  event = previous;
}

void Page::RunScript(const std::wstring& text, const std::wstring& source, ULONG line, bool vbscript) {
  if (stopped || !ScriptsAvailable()) return;
  // A script with its own text runs under the line it has in the document, so that errors point
  // into the page. One with a source goes on to be fetched.
  if (source.empty()) {
    if (vbscript) {
      ExecuteVBScript(text.c_str(), line);
    } else {
      Execute(text.c_str(), line);
    }
    return;
  }
  // Room for 2083 characters and the closing null. When the addresses cannot be combined, or the
  // result would be longer, the source is used as it was written.
  wchar_t combined[2084] = {};
  DWORD length = 0;
  std::wstring address = source;
  if (SUCCEEDED(CoInternetCombineUrl(url.c_str(), source.c_str(), 0, combined, 2083, &length, 0))) {
    address = combined;
  }
  std::string bytes;
  HRESULT status = S_OK;
  // The page is asked again after the fetch, because it may have been stopped in the meantime. If
  // the file cannot be had nothing runs, and the page goes on with its next script.
  if (browser->Fetch(address, &bytes, &status) && !stopped) {
    std::wstring decoded = DecodeUtf8(bytes);
    if (vbscript) {
      ExecuteVBScript(decoded.c_str(), 0);
    } else {
      Execute(decoded.c_str(), 0, address.c_str());
    }
  }
}

HRESULT Page::ExecuteVBScript(const wchar_t* code, ULONG startLine) {
  if (!ScriptsAvailable() || stopped) return E_UNEXPECTED;
  if (!code || !*code) return S_OK;
  // VBScript reaches the window's names, the main engine's globals among them: that engine first.
  if (!Engine()) return E_UNEXPECTED;
  // Tried once for each page: after a failure the flag keeps later blocks from starting it again.
  // Each of them still reports the error below, with its own line.
  if (!vbscript_ && !vbscriptFailed_) {
    vbscript_ = StartVBScriptEngine(this);
    vbscriptFailed_ = !vbscript_;
  }
  if (!vbscript_) {
    ScriptErrorInfo error;
    error.source = url;
    error.line = static_cast<LONG>(startLine + 1);
    error.code = static_cast<LONG>(REGDB_E_CLASSNOTREG);
    error.message = L"VBScript is not available";
    ReportError(error);
    return REGDB_E_CLASSNOTREG;
  }
  PageBusy busy;
  Page* previous = t_runningPage;
  t_runningPage = this;
  HRESULT hr = vbscript_->Execute(code, startLine, nullptr);
  t_runningPage = previous;
  return hr;
}

HRESULT Page::Execute(const wchar_t* code, ULONG startLine, const wchar_t* source) {
  if (!ScriptsAvailable() || stopped) return E_UNEXPECTED;
  // Empty code succeeds without an engine, so a page whose scripts are all empty makes none.
  if (!code || !*code) return S_OK;
  PageScriptEngine* engine = Engine();
  if (!engine) return E_UNEXPECTED;
  PageBusy busy;
  // Script of one page can run script of another on the same thread; the former page is put back
  // when this run ends.
  Page* previous = t_runningPage;
  t_runningPage = this;
  HRESULT hr = engine->Execute(code, startLine, source);
  t_runningPage = previous;
  return hr;
}

void ScriptSite::ReportTo(Page* page, IActiveScriptError* error) {
  EXCEPINFO exception = {};
  error->GetExceptionInfo(&exception);
  DWORD context = 0;
  ULONG line = 0;
  LONG character = 0;
  error->GetSourcePosition(&context, &line, &character);
  ScriptErrorInfo info;
  // The engine counts lines from zero and the page reports them from one.
  info.line = static_cast<LONG>(line + 1);
  info.character = character;
  // An engine fills either scode or wCode, so the second is taken when the first is zero.
  info.code = exception.scode ? exception.scode : exception.wCode;
  info.message = exception.bstrDescription ? exception.bstrDescription : L"";
  // Wine's VBScript reports a text it cannot read as a bare failure without a description; the page's
  // handler gets VBScript's own number and words for it ("Syntax error", 1002).
  if (HRESULT_FACILITY(info.code) != FACILITY_CONTROL && exception.bstrSource &&
      wcsstr(exception.bstrSource, L"VBScript compilation")) {
    // The low half of the number is 0x3EA, which is 1002. A description the engine did give is
    // kept.
    info.code = static_cast<LONG>(0x800A03EA);
    if (info.message.empty()) info.message = L"Syntax error";
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  page->ReportError(info);
}

// window.onerror(message, address, line) for the error, as the browsers call it for every error that
// reaches the page (while it loads, in a handler, a listener or a timer); true when it returned true,
// which keeps the error from the host. An error inside it goes to the host.
bool Page::ErrorHandled(const ScriptErrorInfo& error) {
  // Reads engine_ directly, since an error must not start an engine. inErrorHandler_ stops a
  // handler that fails from being called for its own failure, and that error then goes on to the
  // host.
  IDispatch* global = engine_ ? engine_->Global() : nullptr;
  if (!global || inErrorHandler_) return false;
  BSTR name = SysAllocString(L"onerror");
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = global->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  SysFreeString(name);
  if (FAILED(found)) return false;
  VARIANT handler;
  VariantInit(&handler);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (FAILED(global->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &handler, nullptr, nullptr)) ||
      V_VT(&handler) != VT_DISPATCH || !V_DISPATCH(&handler)) {
    VariantClear(&handler);
    return false;
  }
  // (Arguments last first.)
  VARIANT arguments[3];
  // Script sees message, address and line; in the array they stand the other way round, so the
  // line is at 0. An error without a source of its own is given the page's address.
  V_VT(&arguments[0]) = VT_I4;
  V_I4(&arguments[0]) = error.line;
  V_VT(&arguments[1]) = VT_BSTR;
  V_BSTR(&arguments[1]) = SysAllocString(error.source.empty() ? url.c_str() : error.source.c_str());
  V_VT(&arguments[2]) = VT_BSTR;
  V_BSTR(&arguments[2]) = SysAllocString(error.message.c_str());
  DISPPARAMS call = {arguments, nullptr, 3, 0};
  VARIANT returned;
  VariantInit(&returned);
  inErrorHandler_ = true;
  const HRESULT called =
      V_DISPATCH(&handler)->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &call, &returned, nullptr, nullptr);
  inErrorHandler_ = false;
  // Only the truth value true keeps the error from the host. A handler that returns 1 or a text,
  // or that fails itself, leaves it unhandled.
  const bool handled = SUCCEEDED(called) && V_VT(&returned) == VT_BOOL && V_BOOL(&returned) != VARIANT_FALSE;
  VariantClear(&returned);
  for (VARIANT& argument : arguments) VariantClear(&argument);
  VariantClear(&handler);
  return handled;
}

void Page::ReportError(const ScriptErrorInfo& error) {
  // An error inside the host's handling of an error is not reported again.
  if (reporting_) return;
  if (ErrorHandled(error)) return;
  // The host reads the error from window.event, so the values are put on a bag that is the page's
  // event for the length of the report. The handler of the page has had its turn before.
  Bag* bag = new Bag();
  bag->SetNumber(L"errorLine", error.line);
  bag->SetNumber(L"errorCharacter", error.character);
  bag->SetNumber(L"errorCode", error.code);
  bag->SetText(L"errorMessage", error.message.c_str());
  bag->SetText(L"errorUrl", error.source.empty() ? url.c_str() : error.source.c_str());
  Bag* previous = event;
  event = bag;
  reporting_ = true;
  bool goOn = browser->ReportScriptError(document);
  reporting_ = false;
  event = previous;
  bag->Release();
  if (!goOn) {
    // The host asked to stop: the page's scripts are disconnected.
    stopped = true;
    // The timers are stopped but stay in the list with their functions; Close releases them.
    // OnTimer also checks stopped, for a timer message that was already on its way.
    for (auto& timer : timers_) KillTimer(browser->MessageWindow(), timer.id);
  }
}

UINT_PTR Page::AddTimer(const VARIANT* handler, UINT delay, bool repeat) {
  // One counter for all pages of the process, raised with an interlocked call since they may be on
  // different threads. No two timers get the same number, so OnTimer can tell by the number alone
  // whether a timer is this page's.
  static volatile LONG nextTimer = 0x1000;
  PageTimer timer;
  timer.id = static_cast<UINT_PTR>(InterlockedIncrement(&nextTimer));
  timer.repeat = repeat;
  // A function is kept with a reference; anything else is kept as text and run as code each time.
  if (V_VT(handler) == VT_DISPATCH && V_DISPATCH(handler)) {
    timer.function = V_DISPATCH(handler);
    timer.function->AddRef();
  } else {
    timer.code = ArgumentText(handler);
  }
  // A delay of 0 is set as 1. When Windows refuses the timer the function is released and 0
  // returned, and nothing enters the list.
  if (!SetTimer(browser->MessageWindow(), timer.id, delay ? delay : 1, nullptr)) {
    if (timer.function) timer.function->Release();
    return 0;
  }
  timers_.push_back(timer);
  return timer.id;
}

void Page::RemoveTimer(UINT_PTR id) {
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].id != id) continue;
    // The timer is stopped before its entry goes, and the list's reference with it. A function
    // that clears its own interval while running is kept by the reference OnTimer took.
    KillTimer(browser->MessageWindow(), id);
    if (timers_[i].function) timers_[i].function->Release();
    timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool Page::OnTimer(UINT_PTR id) {
  PageBusy busy;
  // The page's own timer for postponed work is no entry of the list and is looked at first. The
  // test of id keeps 0, which means that no such timer is set, from matching.
  if (id && id == laterTimer_) {
    RunLater();
    return true;
  }
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].id != id) continue;
    // A copy, because the script about to run may add or remove timers and so move the entries.
    PageTimer timer = timers_[i];
    // A timeout leaves the list before it runs and its reference passes to the copy; an interval
    // stays, so the copy takes a second one. Either way the single Release after the call is
    // right, and a timeout cannot fire twice if its script lets messages through.
    if (!timer.repeat) {
      KillTimer(browser->MessageWindow(), id);
      timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (timer.function) {
      timer.function->AddRef();  // the list keeps its own reference
    }
    if (stopped) {
      if (timer.function) timer.function->Release();
      return true;
    }
    if (timer.function) {
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      VARIANT result;
      VariantInit(&result);
      EXCEPINFO exception = {};
      timer.function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &none, &result, &exception, nullptr);
      VariantClear(&result);
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrDescription);
      SysFreeString(exception.bstrHelpFile);
      timer.function->Release();
    } else {
      Execute(timer.code.c_str(), 0);
    }
    return true;
  }
  // False says that the number belongs to none of this page's timers.
  return false;
}

void Page::Close() {
  // Comes first, while the handlers, the engine and the tree are all still there for the page's
  // script to use. A page that was stopped before is not told.
  if (!stopped && ScriptsAvailable()) FireWindowEvent(L"unload");
  ReleaseHandlers(&windowHandlers_);
  ReleaseHandlers(&documentHandlers_);
  ReleaseAndClear(documentValues_);
  focused_ = nullptr;
  DetachBehaviors();
  if (t_runningPage == this) t_runningPage = nullptr;
  for (auto& timer : timers_) {
    KillTimer(browser->MessageWindow(), timer.id);
    if (timer.function) timer.function->Release();
  }
  timers_.clear();
  if (laterTimer_) KillTimer(browser->MessageWindow(), laterTimer_);
  laterTimer_ = 0;
  later_.clear();
  // Set after the unload handlers have run, since they would be skipped otherwise, and before the
  // rest is taken apart, so that script reached from here on does not run.
  stopped = true;
  // Collections and requests that script or native code still holds
  // forget the page.
  for (PageBound* object : bound_) object->Detach();
  bound_.clear();
  ReleaseAndClear(navigator_);
  ReleaseAndClear(screen_);
  // VBScript goes before the main engine, as it is started after it and reaches that engine's
  // globals through the window.
  if (vbscript_) vbscript_->Close();
  vbscript_.reset();
  // Without this, a question for the engine during the rest of Close would make a new one for a
  // page that is going away.
  engineWanted_ = false;
  if (engine_) engine_->Close();
  engine_.reset();
  // Script or the host may still hold these three. They lose their page first and answer with an
  // error from then on, while the memory stays until the last holder releases it.
  DetachAndRelease(location);
  DetachAndRelease(window);
  DetachAndRelease(document);
  scripts_.clear();
  DestroyControls();
  // The tree's notices to the page end before the layout and the tree itself are dropped below.
  if (dom_) DomWatchDocument(this, nullptr, nullptr, nullptr);
  outside_.clear();
  outsideKept_ = 0;
  wrappers_.clear();
  layout_.reset();
  dom_.reset();
  for (Element* element : elements_) {
    // The element forgets the page and then loses the list's reference. One that script or native
    // code still holds lives on without a page, which is why Element's methods test page_.
    element->Detach();
    element->Release();
  }
  elements_.clear();
  ownValuesWaiting_.clear();
  waitingOutside_.clear();
  loose_.clear();
  looseSeen_ = 0;
  // The body's second reference, the one from the constructor. It kept the pointer good through
  // the loop above, which had already released the list's.
  if (body) {
    body->Release();
    body = nullptr;
  }
}

// (Through the page's thread's variable found when the page was made: a thread-local variable costs a
// call of the runtime at every reach.)
void EnterPageScript(Page* page) { *page->runningPage = page; }

// The address is that of the calling thread's own variable, so it has to be asked for on the
// thread whose script it is to describe.
Page** RunningPageOfThread() { return &t_runningPage; }

// Null when no page of the calling thread is marked as running script. Another thread's page is
// not seen from here.
HWND ScriptingPageWindow() { return t_runningPage ? t_runningPage->browser->ViewWindow() : nullptr; }

}  // namespace stand_in

// The same answer for callers outside the namespace.
HWND StandInScriptingPageWindow() { return stand_in::ScriptingPageWindow(); }
