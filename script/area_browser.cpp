// The web-browser area of the VYNCC object.
#include "script/area_browser.h"

#include <wininet.h>
#include <tlogstg.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "runtime/window_messages.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/area_windows.h"
#include "script/class_support.h"
#include "script/system_area.h"
#include "script/text_encoding.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"

namespace {

constexpr LONG kStatusHistoryEmpty = 701;
enum HistoryOperation { kHistoryList = 0, kHistoryAdd = 1, kHistoryRemove = 2, kHistoryCount = 3 };
// With this flag the cookie calls also reach cookies marked HttpOnly, which scripts in a page do
// not see.
constexpr DWORD kCookieHttpOnly = 0x2000;  // INTERNET_COOKIE_HTTPONLY

// The link to the browser controls. Without an installed hook WebBrowserOfContainer answers null,
// and the members that need a browser do nothing.
HookSlot<WebBrowserAreaHooks> g_hooks;

IWebBrowser2* BrowserOf(const ContainerPointer& container) { return WebBrowserOfContainer(container); }

// The container of an optional last-but-one style argument: the argument at
// position when the call has `withContainer` arguments, else the caller's.
void ContainerArg(SystemAreaCall* call, UINT withContainer, UINT position, ContainerPointer* out) {
  // Example: Refresh passes 2 and 1, so a call with one argument means the caller's own container
  // and a call with two takes the second argument. The history members pass 2 and 0, because their
  // container comes first.
  if (call->Count() == withContainer) {
    VYNContainerFromVariant(call->Arg(position), out);
  } else {
    VYNCallerContainer(call->object, out);
  }
}

void Refresh(SystemAreaCall* call) {
  // The member answers a bare status instead of a list. The status becomes kStatusNoError only
  // when the refresh succeeds; every earlier return leaves it as it was.
  call->answersList = false;
  ContainerPointer container;
  ContainerArg(call, 2, 1, &container);
  ComPointer<IWebBrowser2> browser(BrowserOf(container));
  if (!browser) return;
  std::string url;
  // The address is needed only for the log, so failing to get it leaves an empty text and the
  // refresh goes on. SysFreeString accepts null.
  BSTR location = nullptr;
  if (SUCCEEDED(browser->get_LocationURL(&location)) && location) url = WideToAnsi(location);
  SysFreeString(location);
  const unsigned number = static_cast<unsigned>(container.HandleIfAny());
  // The container can be used here without a further test: an unset one has no browser, so the
  // method would have returned already.
  const unsigned host = static_cast<unsigned>(reinterpret_cast<uintptr_t>(container->hostWindow));
  LogPrintf("-REFRESH: [ENTER] - %s - IBC: %08X, hwnd: %08X", url.c_str(), number, host);
  VARIANT level;
  VariantInit(&level);
  V_VT(&level) = VT_I4;
  V_I4(&level) = call->Int(0);
  if (SUCCEEDED(browser->Refresh2(&level))) call->status = kStatusNoError;
  LogPrintf("-REFRESH: [LEAVE] - %s - IBC: %08X, hwnd: %08X", url.c_str(), number, host);
}

// (url), (url, flags), (url, container, flags), (url, target, container,
// flags), (url, target, headers, container, flags) or (url, target, headers,
// post data, container, flags): the flags come last, the container before
// them.
void NavigateToURL(SystemAreaCall* call) {
  call->answersList = false;
  UINT count = call->Count();
  VBCNavigateRequest request;
  request.url = AnsiToWide(VYNExpandedText(call, 0, true));
  if (count >= 4) request.target = call->Wide(1);
  if (count >= 5) request.headers = VYNExpandedText(call, 2, false);
  if (count == 6) request.postData = call->Text(3);
  // Counting from the end fits every form from two arguments up: with three arguments the
  // container is at 1 and the flags at 2, with six they are at 4 and 5. A lone URL keeps the flags
  // at 0 and uses the caller's container.
  if (count >= 2) request.flags = static_cast<DWORD>(call->Int(count - 1));
  VYNCallerContainer(call->object, &request.callerContainer);
  if (count >= 3) {
    VYNContainerFromVariant(call->Arg(count - 2), &request.container);
  } else {
    request.container.Assign(request.callerContainer);
  }
  // VYNIBCNavigate answers 0, which equals S_OK, for an empty address or an unset container. Both
  // have to be turned away here, or the page would be told that the navigation worked.
  if (request.url.empty() || !request.container.IsSet() || !VYNIBCCheckRenavigation(request.container)) return;
  // Compared with S_OK itself, not through SUCCEEDED: the value 1 means that no browser was found,
  // and SUCCEEDED would accept it.
  if (VYNIBCNavigate(request) == S_OK) call->status = kStatusNoError;
}

// Back, forward and stop share their frame.
enum BrowserActionKind { kBack, kForward, kStop };
void BrowserAction(SystemAreaCall* call, BrowserActionKind kind) {
  call->answersList = false;
  ContainerPointer container;
  ContainerArg(call, 1, 0, &container);
  // As for a navigation to a URL, the container must agree to being navigated again before the
  // browser is touched; a refusal leaves the status as it was.
  if (!container.IsSet() || !VYNIBCCheckRenavigation(container)) return;
  ComPointer<IWebBrowser2> browser(BrowserOf(container));
  if (!browser) return;
  HRESULT hr = kind == kBack ? browser->GoBack() : kind == kForward ? browser->GoForward() : browser->Stop();
  if (SUCCEEDED(hr)) call->status = kStatusNoError;
}
void NavigateBack(SystemAreaCall* call) { BrowserAction(call, kBack); }
void NavigateForward(SystemAreaCall* call) { BrowserAction(call, kForward); }
void NavigateStop(SystemAreaCall* call) { BrowserAction(call, kStop); }

// --- The travel log ---------------------------------------------------------

// One travel-log operation on the container's browser (VYNIBCEnumHistory):
// list, add, remove or count. Runs on the container's thread; from another
// thread the request is sent to the container's host window, which runs it
// there (VYNRunHistoryRequest).
struct WBHistoryRequest {
  int operation = 0;
  // Position relative to the current entry, used by add and remove: negative is back, positive is
  // forward, 0 is the current entry itself.
  int offset = 0;
  std::wstring title, url;
  std::vector<std::pair<std::wstring, std::wstring>> entries;  // the list's (title, URL) pairs
  // List and count pass these on as the kinds of entries to include. Add only looks at whether
  // they are 0, which puts the new entry before the relative one.
  DWORD flags = 0;
  ContainerPointer container;
  // 1 or 0 for list, add and remove; for count the number of entries, or -1 when counting failed.
  int result = 0;
};

// Requests carried to host windows by number: the message carries the
// number, never the request's address, so a message posted from outside
// names nothing but a waiting request of that window. Holder: how the table
// keeps a request (shared with a sender that waits, or owned until run).
template <typename Holder>
struct NumberedRequests {
  // Guards the table. For history requests it also guards the result and the entries of a request
  // that a waiting sender and a window share.
  CriticalSection lock;
  std::map<LPARAM, Holder> byNumber;
  // Raised before use, so the first number given out is 1.
  LPARAM next = 0;

  LPARAM Add(Holder request) {
    SectionLock held(lock);
    const LPARAM number = ++next;
    byNumber[number] = std::move(request);
    return number;
  }
  // The request under the number when it is for that host window: left in
  // the table (Peek, a shared holder) or taken out of it (Take).
  Holder Peek(LPARAM number, HWND window) {
    // Hands out a copy of the holder, which a shared_ptr allows and a unique_ptr does not. Members
    // of a template are compiled only when used, so the table of owned requests works as long as
    // nothing calls Peek on it.
    SectionLock held(lock);
    auto found = Lookup(number, window);
    return found == byNumber.end() ? Holder() : found->second;
  }
  Holder Take(LPARAM number, HWND window) {
    SectionLock held(lock);
    auto found = Lookup(number, window);
    if (found == byNumber.end()) return Holder();
    // Moved out and erased under one lock, so of two callers with the same number only one gets
    // the request.
    Holder request = std::move(found->second);
    byNumber.erase(found);
    return request;
  }
  // Takes the request out of the table (freed by the caller's holder).
  Holder Remove(LPARAM number) {
    SectionLock held(lock);
    auto found = byNumber.find(number);
    if (found == byNumber.end()) return Holder();
    Holder request = std::move(found->second);
    byNumber.erase(found);
    return request;
  }

 private:
  // Called under the lock.
  typename std::map<LPARAM, Holder>::iterator Lookup(LPARAM number, HWND window) {
    // A known number is not enough: the container must be set and its host window, as it is now,
    // must be the window asking. The iterator is valid only while the lock is held.
    auto found = byNumber.find(number);
    if (found != byNumber.end() && found->second->container.IsSet() &&
        found->second->container->hostWindow == window) {
      return found;
    }
    return byNumber.end();
  }
};

// Travel-log requests sent to host windows: shared with the window that
// runs a request, so a sender that stopped waiting leaves nothing behind
// that the window could still write to.
using HistoryRequestTable = NumberedRequests<std::shared_ptr<WBHistoryRequest>>;
HistoryRequestTable& HistoryRequests() {
  // Created on first use and never deleted, so no static destructor can remove it while a window
  // still handles messages at process exit.
  static HistoryRequestTable* table = new HistoryRequestTable();
  return *table;
}

// Goes from the browser through its service provider to the travel log and answers null when a
// step fails. The caller owns the reference; RunHistoryHere puts it in a ComPointer.
ITravelLogStg* TravelLogOf(const ContainerPointer& container) {
  ComPointer<IWebBrowser2> browser(BrowserOf(container));
  ComPointer<IServiceProvider> services;
  if (!browser || FAILED(browser->QueryInterface(IID_IServiceProvider,
                                                 reinterpret_cast<void**>(services.ReleaseAndGetAddress())))) {
    return nullptr;
  }
  ITravelLogStg* log = nullptr;
  if (FAILED(services->QueryService(__uuidof(ITravelLogStg), __uuidof(ITravelLogStg),
                                    reinterpret_cast<void**>(&log)))) {
    return nullptr;
  }
  return log;
}

// Takes over a text that COM allocated: copies it, frees it and answers an empty text for null.
std::wstring TakeCoText(LPWSTR text) {
  std::wstring copy = text ? text : L"";
  if (text) CoTaskMemFree(text);
  return copy;
}

// Does the operation on the current thread, which must be the one of the container's host window;
// EnumHistory and VYNRunHistoryRequest see to that. Without a travel log every operation answers
// 0.
int RunHistoryHere(WBHistoryRequest* request) {
  ComPointer<ITravelLogStg> log(TravelLogOf(request->container));
  if (!log) return 0;
  switch (request->operation) {
    case kHistoryList: {
      ComPointer<IEnumTravelLogEntry> entries;
      if (FAILED(log->EnumEntries(static_cast<TLENUMF>(request->flags), entries.ReleaseAndGetAddress())) ||
          !entries) {
        return 0;
      }
      // The result says whether this run found entries, so it is measured against what the request
      // already held.
      size_t before = request->entries.size();
      for (;;) {
        ITravelLogEntry* entry = nullptr;
        ULONG fetched = 0;
        // Entries are fetched one at a time, and anything but S_OK with an entry ends the list. A
        // title or URL that cannot be read stays null and is listed as an empty text, so a pair is
        // never dropped.
        if (entries->Next(1, &entry, &fetched) != S_OK || !fetched || !entry) break;
        LPWSTR title = nullptr, url = nullptr;
        entry->GetTitle(&title);
        entry->GetURL(&url);
        request->entries.push_back({TakeCoText(title), TakeCoText(url)});
        entry->Release();
      }
      return request->entries.size() > before ? 1 : 0;
    }
    case kHistoryAdd:
    case kHistoryRemove: {
      ComPointer<ITravelLogEntry> relative;
      // Both operations start from an existing entry: remove deletes it, add places the new one
      // next to it. An offset with no entry there ends in 0 and changes nothing.
      if (FAILED(log->GetRelativeEntry(request->offset, relative.ReleaseAndGetAddress())) || !relative) return 0;
      if (request->operation == kHistoryRemove) return SUCCEEDED(log->RemoveEntry(relative.Get())) ? 1 : 0;
      ComPointer<ITravelLogEntry> made;
      return SUCCEEDED(log->CreateEntry(request->url.c_str(), request->title.c_str(), relative.Get(),
                                        request->flags == 0, made.ReleaseAndGetAddress()))
                 ? 1
                 : 0;
    }
    case kHistoryCount: {
      DWORD count = 0;
      // -1 keeps a failed count apart from a history with 0 entries.
      if (FAILED(log->GetCount(static_cast<TLENUMF>(request->flags), &count))) return -1;
      return static_cast<int>(count);
    }
    default:
      return 0;
  }
}

// Runs the request on the thread of the container's host window and answers its result. On that
// thread it calls RunHistoryHere directly; from another it enters the request in the table, sends
// its number and waits for VYNRunHistoryRequest. An unset container or a window that is gone gives
// 0.
int EnumHistory(const std::shared_ptr<WBHistoryRequest>& request) {
  if (!request->container.IsSet()) return 0;
  HWND host = request->container->hostWindow;
  if (!host || !IsWindow(host)) return 0;
  if (GetWindowThreadProcessId(host, nullptr) == GetCurrentThreadId()) return RunHistoryHere(request.get());
  if (!CMSG_VYNWBHISTORY) return 0;
  HistoryRequestTable& table = HistoryRequests();
  // Set before the request enters the table, where another thread can reach it; 0 is then also the
  // answer if the window never runs it.
  request->result = 0;
  const LPARAM number = table.Add(request);
  DWORD_PTR answer = 0;
  // With these flags the wait lasts as long as the window's thread responds and ends when that
  // thread hangs, so a slow history is not cut off but a stuck window does not block the caller
  // for good.
  SendMessageTimeoutA(host, CMSG_VYNWBHISTORY, 0, number, SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG, 0, &answer);
  // After this the number leads nowhere, so a message handled late finds no request. A window that
  // already picked it up keeps it alive through its own shared pointer.
  table.Remove(number);
  // The window may be storing its results at this moment if the wait ended early.
  SectionLock lock(table.lock);
  return request->result;
}

void GetHistoryList(SystemAreaCall* call) {
  ContainerPointer container;
  ContainerArg(call, 2, 0, &container);
  if (!container.IsSet()) return;
  auto request = std::make_shared<WBHistoryRequest>();
  request->operation = kHistoryList;
  request->offset = -1;
  request->flags = static_cast<DWORD>(call->Int(call->Count() - 1));
  request->container = container;
  int listed = EnumHistory(request);
  // The entries are copied under the table's lock, because a window that outlasted the wait may
  // still swap its list in.
  SectionLock lock(HistoryRequests().lock);
  std::vector<std::pair<std::wstring, std::wstring>> entries = request->entries;
  // A failed listing and an empty one get the same status; the caller cannot tell them apart.
  if (!listed || entries.empty()) {
    call->Fail(kStatusHistoryEmpty);
    return;
  }
  call->Succeed();
  for (const auto& entry : entries) {
    JSARRAY pair;
    JSArrayInsertWideString(&pair, entry.first.c_str(), kListAppend);
    JSArrayInsertWideString(&pair, entry.second.c_str(), kListAppend);
    call->AddArray(&pair);
  }
}

// Add (offset, title, url, flags) and remove (offset, flags), each with an
// optional container first.
void ChangeHistoryList(SystemAreaCall* call, int operation) {
  call->answersList = false;
  // One argument more than the plain count means that a container leads, and all positions move up
  // by one. Adding with five arguments reads the container at 0, offset at 1, title at 2, URL at 3
  // and flags at 4.
  const UINT plain = operation == kHistoryAdd ? 4 : 2;
  const UINT first = call->Count() > plain ? 1 : 0;
  ContainerPointer container;
  if (first) {
    VYNContainerFromVariant(call->Arg(0), &container);
  } else {
    VYNCallerContainer(call->object, &container);
  }
  if (!container.IsSet()) return;
  auto request = std::make_shared<WBHistoryRequest>();
  request->operation = operation;
  request->offset = call->Int(first);
  if (operation == kHistoryAdd) {
    request->title = call->Wide(first + 1);
    request->url = call->Wide(first + 2);
  }
  request->flags = static_cast<DWORD>(call->Int(call->Count() - 1));
  request->container = container;
  if (EnumHistory(request) == 1) call->status = kStatusNoError;
}
void AddToHistoryList(SystemAreaCall* call) { ChangeHistoryList(call, kHistoryAdd); }
void RemoveFromHistoryList(SystemAreaCall* call) { ChangeHistoryList(call, kHistoryRemove); }

void GetCountFromHistoryList(SystemAreaCall* call) {
  ContainerPointer container;
  ContainerArg(call, 2, 0, &container);
  if (!container.IsSet()) return;
  auto request = std::make_shared<WBHistoryRequest>();
  request->operation = kHistoryCount;
  request->flags = static_cast<DWORD>(call->Int(call->Count() - 1));
  request->container = container;
  int count = EnumHistory(request);
  // Only a failed count is negative; 0 is a valid answer and is passed on.
  if (count < 0) return;
  call->Succeed();
  call->AddInt(count);
}

void GetCookie(SystemAreaCall* call) {
  std::string url = call->Text(0);
  std::string name = call->Text(1);
  DWORD size = 0;
  // A null name asks for all cookies of the address, so an empty name from the page is turned into
  // null.
  const char* cookieName = name.empty() ? nullptr : name.c_str();
  // The first call has no buffer and only asks for the size. Any failure other than a buffer that
  // is too small ends the member without a cookie.
  if (!InternetGetCookieExA(url.c_str(), cookieName, nullptr, &size, kCookieHttpOnly, nullptr) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return;
  }
  // One zeroed byte more than asked for, so the text is terminated in any case.
  std::vector<char> text(size + 1, 0);
  DWORD length = size + 1;
  if (!InternetGetCookieExA(url.c_str(), cookieName, text.data(), &length, kCookieHttpOnly, nullptr)) return;
  call->Succeed();
  call->AddText(text.data());
}

void SetCookie(SystemAreaCall* call) {
  call->answersList = false;
  std::string url = call->Text(0), name = call->Text(1), data = call->Text(2);
  if (InternetSetCookieExA(url.c_str(), name.empty() ? nullptr : name.c_str(), data.c_str(), kCookieHttpOnly, 0)) {
    call->status = kStatusNoError;
  }
}

// Every cookie the address has is set again with an expiry in the past.
void ExpireUrlCookies(const std::string& url) {
  DWORD size = 0;
  if (!InternetGetCookieA(url.c_str(), nullptr, nullptr, &size) || !size) return;
  std::string text(size + 1, '\0');
  DWORD length = size + 1;
  if (!InternetGetCookieA(url.c_str(), nullptr, &text[0], &length)) return;
  // The buffer is longer than the text; without the cut the loop would also read the zero bytes at
  // the end.
  text.resize(strlen(text.c_str()));
  size_t at = 0;
  // Splits the list at the semicolons and keeps what stands before the first equals sign. "a=1;
  // b=2" gives the pieces "a=1" and " b=2", and after the leading space is skipped the names a and
  // b. A piece without an equals sign, or with nothing before it, is passed over.
  while (at < text.size()) {
    size_t end = text.find(';', at);
    std::string pair = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    size_t first = pair.find_first_not_of(' ');
    size_t equals = pair.find('=');
    if (first == std::string::npos || equals == std::string::npos || equals <= first) continue;
    std::string name = pair.substr(first, equals - first);
    // The cookie gets an empty value and a date long past, which makes the system drop it.
    InternetSetCookieA(url.c_str(), name.c_str(), "; expires=Thu, 01-Jan-1970 00:00:01 GMT");
  }
}

// Walks the URL cache: cookie entries go when the cookie filter matches
// their address (or are expired instead with `expire`), other entries when
// the URL filter matches.
void ClearUrlCache(const std::string& urlFilter, const std::string& cookieFilter, bool expire) {
  std::vector<char> buffer(4096);
  DWORD size = static_cast<DWORD>(buffer.size());
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
  HANDLE search = FindFirstUrlCacheEntryA(nullptr, entry, &size);
  // The call reports the size it needs, so the walk starts again with a larger buffer. Growing the
  // vector can move it, so the entry pointer has to be taken anew.
  if (!search && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
    search = FindFirstUrlCacheEntryA(nullptr, entry, &size);
  }
  if (!search) return;
  for (;;) {
    std::string source = entry->lpszSourceUrlName ? entry->lpszSourceUrlName : "";
    if (entry->CacheEntryType & COOKIE_CACHE_ENTRY) {
      if (MatchNameFilter(cookieFilter.c_str(), source.c_str(), 0)) {
        if (expire) {
          // The host is what follows the last @, without a closing slash: a name ending in
          // user@host/ gives "host". A name without @ is used whole.
          std::string host = source.substr(source.rfind('@') == std::string::npos ? 0 : source.rfind('@') + 1);
          if (!host.empty() && (host.back() == '/' || host.back() == '\\')) host.pop_back();
          // The entry does not say which scheme the cookies belong to, so both are tried.
          for (const char* scheme : {"http://", "https://"}) ExpireUrlCookies(scheme + host);
        } else {
          DeleteUrlCacheEntryA(source.c_str());
        }
      }
    } else if (MatchNameFilter(urlFilter.c_str(), source.c_str(), 0)) {
      DeleteUrlCacheEntryA(source.c_str());
    }
    // The size goes in as the room available and comes out as the size used, so it must be set
    // again for each entry.
    size = static_cast<DWORD>(buffer.size());
    if (!FindNextUrlCacheEntryA(search, entry, &size)) {
      // Too small a buffer is the one failure that is tried again, once, with the size asked for.
      // Any other, the end of the cache included, finishes the walk.
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
      buffer.resize(size);
      entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
      if (!FindNextUrlCacheEntryA(search, entry, &size)) break;
    }
  }
  FindCloseUrlCache(search);
}

void DeleteCookie(SystemAreaCall* call) {
  call->answersList = false;
  ClearUrlCache(std::string(), call->Text(0), false);
  // ClearUrlCache reports nothing back, so the status means that the walk was made, not that a
  // cookie matched. The same holds for expiring cookies and clearing the cache.
  call->status = kStatusNoError;
}

void ExpireCookie(SystemAreaCall* call) {
  call->answersList = false;
  ClearUrlCache(std::string(), call->Text(0), true);
  call->status = kStatusNoError;
}

void ClearCache(SystemAreaCall* call) {
  call->answersList = false;
  ClearUrlCache(call->Text(0), std::string(), false);
  call->status = kStatusNoError;
}

void EndSessions(SystemAreaCall* call) {
  call->answersList = false;
  // The null handle applies the option to the process's own session rather than to one connection.
  InternetSetOptionA(nullptr, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0);
  call->status = 1;
}

// The two numbers in a row are the smallest and largest argument count. The methods choose
// positions from the count and read their required arguments without testing for them, so a change
// to either number has to be matched in the method.
const SystemAreaMember kBrowserMembers[] = {
    {15005, L"VYNWBRefresh", 1, 2, Refresh, kMethodOnly},
    {15403, L"VYNWBNavigateToURL", 1, 6, NavigateToURL, kMethodOnly},
    {15400, L"VYNWBNavigateBack", 0, 1, NavigateBack, kMethodOnly},
    {15401, L"VYNWBNavigateForward", 0, 1, NavigateForward, kMethodOnly},
    {15402, L"VYNWBNavigateStop", 0, 1, NavigateStop, kMethodOnly},
    {15404, L"VYNWBGetHistoryList", 1, 2, GetHistoryList, kMethodOnly},
    {15405, L"VYNWBAddToHistoryList", 4, 5, AddToHistoryList, kMethodOnly},
    {15406, L"VYNWBRemoveFromHistoryList", 2, 3, RemoveFromHistoryList, kMethodOnly},
    {15407, L"VYNWBGetCountFromHistoryList", 1, 2, GetCountFromHistoryList, kMethodOnly},
    {1036, L"VYNWBGetCookie", 2, 2, GetCookie, kMethodOnly},
    {1037, L"VYNWBSetCookie", 3, 3, SetCookie, kMethodOnly},
    {1038, L"VYNWBDeleteCookie", 1, 1, DeleteCookie, kMethodOnly},
    {1039, L"VYNWBExpireCookie", 1, 1, ExpireCookie, kMethodOnly},
    {1040, L"VYNWBClearCache", 1, 1, ClearCache, kMethodOnly},
    {1041, L"VYNWBEndSessions", 0, 0, EndSessions, kMethodOnly},
};

}  // namespace

WebBrowserAreaHooks SetWebBrowserAreaHooks(const WebBrowserAreaHooks& hooks) { return g_hooks.Install(hooks); }

bool VYNRunHistoryRequest(HWND window, LPARAM number) {
  HistoryRequestTable& table = HistoryRequests();
  // Only a request for this window's own container is run; the sender waits
  // for the answer, so the request lives until then.
  std::shared_ptr<WBHistoryRequest> request = table.Peek(number, window);
  // False covers an unknown number, a request already withdrawn by its sender and one meant for
  // another window.
  if (!request) return false;
  // The work is done on a private copy without holding the lock, since browser calls can take long
  // and other threads need the table. The results are stored in the shared request under the lock,
  // where the sender reads them.
  WBHistoryRequest work;
  work.operation = request->operation;
  work.offset = request->offset;
  work.title = request->title;
  work.url = request->url;
  work.flags = request->flags;
  work.container = request->container;
  int result = RunHistoryHere(&work);
  SectionLock lock(table.lock);
  request->entries.swap(work.entries);
  request->result = result;
  return true;
}

IWebBrowser2* WebBrowserOfContainer(const ContainerPointer& container) {
  if (!container.IsSet()) return nullptr;
  // Function and context are read together as one copy, so a call cannot mix the function of one
  // installation with the context of another.
  WebBrowserAreaHooks hooks = g_hooks.Get();
  return hooks.browserOf ? hooks.browserOf(hooks.context, container) : nullptr;
}

namespace {

// Navigations posted to host windows (WB_ASYNC), owned by the table until
// their window runs or drops them.
using NavigateRequestTable = NumberedRequests<std::unique_ptr<VBCNavigateRequest>>;
NavigateRequestTable& NavigateRequests() {
  static NavigateRequestTable* table = new NavigateRequestTable();
  return *table;
}

// Copies the request, without WB_ASYNC, and posts it to its container's
// host window, whose thread navigates. S_OK once posted; E_FAIL (nothing
// left behind) when the window is gone or the post fails.
HRESULT VYNIBCNavigateAsync(const VBCNavigateRequest& request) {
  // The container must be set; VYNIBCNavigate, the caller, has checked that.
  HWND host = request.container->hostWindow;
  if (!host || !IsWindow(host) || !CMSG_VYNVBCNAVIGATEASYNCH) return E_FAIL;
  auto copy = std::make_unique<VBCNavigateRequest>();
  copy->url = request.url;
  copy->target = request.target;
  copy->headers = request.headers;
  copy->postData = request.postData;
  // Without clearing the flag, the window's thread would post the request again each time instead
  // of navigating.
  copy->flags = request.flags & ~WB_ASYNC;
  copy->container.Assign(request.container);
  copy->callerContainer.Assign(request.callerContainer);
  NavigateRequestTable& table = NavigateRequests();
  // Entered before the message is posted, because the window may handle the message at once. If
  // the post fails, removing the entry frees the copy.
  const LPARAM number = table.Add(std::move(copy));
  if (PostMessageA(host, CMSG_VYNVBCNAVIGATEASYNCH, 0, number)) return S_OK;
  table.Remove(number);
  return E_FAIL;
}

}  // namespace

bool VYNRunNavigateRequest(HWND window, LPARAM number) {
  // Taking the request out makes this thread its owner: it runs once, outside the lock, and is
  // freed on return. The outcome goes nowhere, as the poster was answered long before.
  std::unique_ptr<VBCNavigateRequest> request = NavigateRequests().Take(number, window);
  if (!request) return false;
  VYNIBCNavigate(*request);
  return true;
}

void VYNDropNavigateRequests(HWND window) {
  // Declared before the lock, so it is destroyed after it: the requests and their container
  // references are let go once the table is free again.
  std::vector<std::unique_ptr<VBCNavigateRequest>> dropped;
  NavigateRequestTable& table = NavigateRequests();
  SectionLock lock(table.lock);
  // Matches by the container's current host window, so it has to run while the container still
  // names the window that is going away. Erasing answers the next position, so the loop steps
  // forward itself only when it keeps an entry.
  for (auto at = table.byNumber.begin(); at != table.byNumber.end();) {
    if (at->second->container.IsSet() && at->second->container->hostWindow == window) {
      dropped.push_back(std::move(at->second));
      at = table.byNumber.erase(at);
    } else {
      ++at;
    }
  }
}

// Answers 0 when there is nothing to navigate, 1 when the container has no browser, and otherwise
// the outcome of the post or of the browser's Navigate2. With WB_ASYNC, S_OK only means that the
// request is on its way.
HRESULT VYNIBCNavigate(const VBCNavigateRequest& request) {
  if (!request.container.IsSet() || request.url.empty()) return 0;
  if (request.flags & WB_ASYNC) return VYNIBCNavigateAsync(request);
  ComPointer<IWebBrowser2> browser(BrowserOf(request.container));
  if (!browser) return 1;
  VARIANT address, flags, frame, post, header;
  // All five are made empty first: Navigate2 takes an empty one as not given, and clearing them at
  // the end is then valid for those that were never filled.
  for (VARIANT* v : {&address, &flags, &frame, &post, &header}) VariantInit(v);
  V_VT(&address) = VT_BSTR;
  V_BSTR(&address) = SysAllocString(request.url.c_str());
  V_VT(&flags) = VT_UI4;
  // The browser gets flags of 0; of the request's own flags only WB_ASYNC is looked at here.
  V_UI4(&flags) = 0;
  if (!request.target.empty()) {
    V_VT(&frame) = VT_BSTR;
    V_BSTR(&frame) = SysAllocString(request.target.c_str());
  }
  const std::string& postData = request.postData;
  if (!postData.empty()) {
    // Post data travels as a byte array rather than a text, so zero bytes and the exact length are
    // kept.
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(postData.size()));
    void* data = nullptr;
    if (bytes && SUCCEEDED(SafeArrayAccessData(bytes, &data))) {
      memcpy(data, postData.data(), postData.size());
      SafeArrayUnaccessData(bytes);
      // From here the variant owns the array, and clearing the variant destroys it.
      V_VT(&post) = VT_ARRAY | VT_UI1;
      V_ARRAY(&post) = bytes;
    }
  }
  if (!request.headers.empty()) {
    V_VT(&header) = VT_BSTR;
    V_BSTR(&header) = SysAllocString(AnsiToWide(request.headers).c_str());
  }
  HRESULT hr = browser->Navigate2(&address, &flags, &frame, &post, &header);
  for (VARIANT* v : {&address, &flags, &frame, &post, &header}) VariantClear(v);
  return hr;
}

HRESULT ExternalWebBrowserDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   IServiceProvider* caller) {
  // Housekeeping calls are answered for any object. Every other call needs the caller to have a
  // container of its own; without one the area answers as if it did not have the member.
  if (!IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    ContainerPointer own;
    VYNCallerContainer(object, &own);
    if (!own.IsSet()) return DISP_E_MEMBERNOTFOUND;
  }
  return SystemAreaFamilyDispatch(kBrowserMembers, sizeof(kBrowserMembers) / sizeof(kBrowserMembers[0]), object, member, locale, flags,
                                  params, result, exception, caller);
}
