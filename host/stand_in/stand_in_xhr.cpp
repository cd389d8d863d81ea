// XMLHttpRequest of the page's script: requests go through the page's
// fetch path (URL monikers: "vyn:", files, http), synchronous ones at once
// and asynchronous ones later on the page's thread, where
// onreadystatechange runs.
#include <cwchar>
#include <cwctype>
#include <memory>

#include "host/com_object.h"
#include "host/browser_ids.h"
#include "host/stand_in/stand_in_internal.h"

namespace stand_in {
namespace {

// Gives script a request object whose members are found by name in GetDispID and run by number in
// InvokeEx. Open records the method, address and mode, Send starts the transfer, and Perform
// fetches the answer through the page's browser and steps the state up to done, calling script
// handlers on the way. Those handlers may call open or abort again, so a generation counter marks
// which request a running or queued step belongs to, and a step with an old number stops. The
// getters read the stored answer, and the state decides how much of it they show.
enum : DISPID {
  kIdOpen = 1,
  kIdSend,
  kIdAbort,
  kIdSetRequestHeader,
  kIdGetResponseHeader,
  kIdGetAllResponseHeaders,
  kIdReadyState,
  kIdStatus,
  kIdStatusText,
  kIdResponseText,
  kIdResponseXml,
  kIdOnReadyStateChange,
  kIdOnLoad,
  kIdOnError,
  kIdOnTimeout,
  kIdOnAbort,
  kIdTimeout,
};

// Script sees these numbers through readyState, and the getters compare them with >=, so both the
// values and their order matter.
enum State : LONG { kUnsent = 0, kOpened = 1, kHeadersReceived = 2, kLoading = 3, kDone = 4 };

bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != std::wstring::npos; }

std::wstring LowerWide(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

class XmlHttpRequest final : public PageBound {
 public:
  explicit XmlHttpRequest(Page* page) : PageBound(page) {}

  // Names match by exact case, so "Open" is refused. An unknown name gets an error and no new id,
  // so script cannot add members of its own.
  STDMETHODIMP GetDispID(BSTR name, DWORD, DISPID* id) override {
    if (!name || !id) return E_INVALIDARG;
    static const NamedId kNames[] = {{L"open", kIdOpen},
                  {L"send", kIdSend},
                  {L"abort", kIdAbort},
                  {L"setRequestHeader", kIdSetRequestHeader},
                  {L"getResponseHeader", kIdGetResponseHeader},
                  {L"getAllResponseHeaders", kIdGetAllResponseHeaders},
                  {L"readyState", kIdReadyState},
                  {L"status", kIdStatus},
                  {L"statusText", kIdStatusText},
                  {L"responseText", kIdResponseText},
                  {L"responseXML", kIdResponseXml},
                  {L"onreadystatechange", kIdOnReadyStateChange},
                  {L"onload", kIdOnLoad},
                  {L"onerror", kIdOnError},
                  {L"ontimeout", kIdOnTimeout},
                  {L"onabort", kIdOnAbort},
                  {L"timeout", kIdTimeout}};
    *id = FindName(kNames, name, fdexNameCaseSensitive);
    return *id != DISPID_UNKNOWN ? S_OK : DISP_E_UNKNOWNNAME;
  }

  STDMETHODIMP InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        IServiceProvider*) override {
    // Cleared first, so that members which return nothing, such as open and send, leave an empty
    // value.
    if (result) VariantInit(result);
    if (!page_ || page_->stopped) return E_UNEXPECTED;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // A property put carries its new value in rgvarg[0]. With no argument, value stays null and a
    // handler put then clears its slot.
    const VARIANT* value = put && params && params->cArgs ? &params->rgvarg[0] : nullptr;
    switch (id) {
      case kIdOpen:
        return Open(params);
      case kIdSend:
        return Send(Argument(params, 0));
      case kIdAbort: {
        // A request under way ends with onabort.
        const bool underWay = sent_ && state_ != kDone;
        // Disowns both a send still queued on the page and a Perform that is waiting or in the
        // middle of its handlers. It must change before onabort runs, because that handler may
        // already open a new request.
        ++generation_;
        sent_ = false;
        state_ = kUnsent;
        if (underWay) Call(handlers_[kIdOnAbort - kIdOnReadyStateChange]);
        return S_OK;
      }
      case kIdSetRequestHeader: {
        const std::wstring name = ArgumentText(Argument(params, 0));
        const std::wstring text = ArgumentText(Argument(params, 1));
        // A header may not end early and start another.
        if (state_ != kOpened || sent_ || name.empty() || HasLineBreak(name) || HasLineBreak(text)) return E_INVALIDARG;
        // Setting the same name twice adds a second line; the earlier one is kept.
        headers_ += name + L": " + text + L"\r\n";
        return S_OK;
      }
      case kIdGetResponseHeader: {
        if (state_ < kHeadersReceived) return PutNull(result);
        // The colon is part of the comparison, so "Content" does not match "Content-Type:
        // text/html". Asking for "content-type" compares 13 characters, leaves " text/html" and
        // returns "text/html" once the blank is trimmed. If a header occurs more than once, the
        // first line wins.
        const std::wstring wanted = LowerWide(ArgumentText(Argument(params, 0))) + L":";
        for (const std::wstring& line : HeaderLines()) {
          if (LowerWide(line.substr(0, wanted.size())) != wanted) continue;
          std::wstring text = line.substr(wanted.size());
          while (!text.empty() && iswspace(text.front())) text.erase(text.begin());
          return PutText(result, text);
        }
        return PutNull(result);
      }
      case kIdGetAllResponseHeaders: {
        std::wstring all;
        if (state_ >= kHeadersReceived) {
          for (const std::wstring& line : HeaderLines()) all += line + L"\r\n";
        }
        return PutText(result, all);
      }
      case kIdReadyState:
        return Number(result, state_);
      case kIdStatus:
        return Number(result, state_ >= kHeadersReceived ? code_ : 0);
      case kIdStatusText:
        return PutText(result, state_ >= kHeadersReceived ? StatusText() : std::wstring());
      case kIdResponseText:
        // The body is kept as bytes and decoded anew on each read; before the loading state the
        // text is empty.
        return PutText(result, state_ >= kLoading ? DecodeUtf8(body_) : std::wstring());
      case kIdResponseXml:
        return PutNull(result);
      case kIdTimeout:
        // Setting a timeout succeeds but stores nothing, so reading it back gives 0.
        if (put) return S_OK;
        return Number(result, 0);
      case kIdOnReadyStateChange:
      case kIdOnLoad:
      case kIdOnError:
      case kIdOnTimeout:
      case kIdOnAbort: {
        // The id picks the slot by its distance from onreadystatechange: onload is 13 - 12 = slot
        // 1, onabort 16 - 12 = slot 4. The five handler ids must therefore stay consecutive and in
        // this order.
        IDispatch*& slot = handlers_[id - kIdOnReadyStateChange];
        if (put) {
          if (slot) slot->Release();
          // Each filled slot owns one reference. A value that is not an object, such as null,
          // empties the slot.
          slot = value && V_VT(value) == VT_DISPATCH ? V_DISPATCH(value) : nullptr;
          if (slot) slot->AddRef();
          return S_OK;
        }
        return PutObject(result, slot);
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  ~XmlHttpRequest() override {
    for (IDispatch* handler : handlers_) {
      if (handler) handler->Release();
    }
  }

  static HRESULT Number(VARIANT* result, LONG value) {
    if (result) {
      V_VT(result) = VT_I4;
      V_I4(result) = value;
    }
    return S_OK;
  }
  static HRESULT PutNull(VARIANT* result) {
    if (result) V_VT(result) = VT_NULL;
    return S_OK;
  }

  // All checks come before the first change, so a refused open leaves the previous request as it
  // was. A successful one replaces a request under way without calling its onabort.
  HRESULT Open(DISPPARAMS* params) {
    const std::wstring method = ArgumentText(Argument(params, 0));
    const std::wstring address = ArgumentText(Argument(params, 1));
    if (method.empty() || address.empty() || HasLineBreak(method)) return E_INVALIDARG;
    for (wchar_t c : method) {
      if (!iswalpha(c)) return E_INVALIDARG;
    }
    const VARIANT* async = Argument(params, 2);
    async_ = true;
    // A missing, empty or unconvertible third argument means asynchronous; false or 0 makes the
    // request synchronous.
    if (async && V_VT(async) != VT_EMPTY) {
      VARIANT copy;
      VariantInit(&copy);
      if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(async), 0, VT_BOOL))) {
        async_ = V_BOOL(&copy) != VARIANT_FALSE;
      }
    }
    ++generation_;
    method_ = method;
    for (auto& c : method_) c = static_cast<wchar_t>(towupper(c));
    url_ = page_->Resolve(address);
    headers_.clear();
    body_.clear();
    responseHeaders_.clear();
    code_ = 0;
    sent_ = false;
    state_ = kOpened;
    // Comes last because the handler may call send at once, which needs the opened state and the
    // fields reset above.
    Notify(false);
    return S_OK;
  }

  HRESULT Send(const VARIANT* content) {
    if (state_ != kOpened || sent_) return E_UNEXPECTED;
    sent_ = true;
    std::string body;
    // GET and HEAD go out without a body, whatever script passes.
    if (content && V_VT(content) != VT_EMPTY && V_VT(content) != VT_NULL && method_ != L"GET" && method_ != L"HEAD") {
      body = Utf8Of(ArgumentText(content));
      // The charset named here matches the UTF-8 encoding just applied to the body.
      if (LowerWide(headers_).find(L"content-type:") == std::wstring::npos) {
        headers_ += L"Content-Type: text/plain;charset=UTF-8\r\n";
      }
    }
    if (!async_) {
      // The handlers run before send returns. A failed exchange still returns S_OK; script learns
      // of it through onerror.
      Perform(body);
      return S_OK;
    }
    // The answer comes later on the page's thread; the request stays alive
    // until then (or until the page drops the work when it closes).
    AddRef();
    // The deleter gives back the reference taken above, whether the queued work runs or is thrown
    // away.
    std::shared_ptr<XmlHttpRequest> hold(this, [](XmlHttpRequest* request) { request->Release(); });
    const unsigned generation = generation_;
    page_->Later([hold, generation, body]() {
      if (hold->generation_ == generation && hold->page_ && !hold->page_->stopped) hold->Perform(body);
    });
    return S_OK;
  }

  void Perform(const std::string& body) {
    Page* page = page_;
    const unsigned generation = generation_;
    AddRef();  // handlers may drop the last reference script holds
    std::string bytes;
    LONG code = 0;
    std::wstring headers;
    const bool answered = page->browser->Exchange(url_, method_, body, headers_, &bytes, &code, &headers);
    // The page may have gone, or script may have reopened or aborted the request, during the
    // exchange. The answer is then dropped before any field is touched.
    if (generation != generation_ || !page_) {
      Release();
      return;
    }
    code_ = code;
    responseHeaders_ = headers;
    // Without an answer the body is empty, yet the states still run through 2, 3 and 4 before
    // onerror.
    body_ = answered ? bytes : std::string();
    state_ = kHeadersReceived;
    Notify(true);
    // The handler just called may have started another request, whose state must not be
    // overwritten; the same test guards the step to done.
    if (generation == generation_ && page_) {
      state_ = kLoading;
      Notify(true);
    }
    if (generation == generation_ && page_) {
      state_ = kDone;
      Notify(true);
      Call(handlers_[(answered ? kIdOnLoad : kIdOnError) - kIdOnReadyStateChange]);
    }
    Release();
  }

  // onreadystatechange (also for a synchronous request, as the control
  // does when asked).
  void Notify(bool) { Call(handlers_[0]); }

  void Call(IDispatch* handler) {
    if (!handler || !page_ || page_->stopped) return;
    // A handler may replace or clear its own slot while it runs, so this reference keeps it alive
    // until the call returns.
    handler->AddRef();
    VARIANT self;
    V_VT(&self) = VT_DISPATCH;
    // Lent to the handler as its "this" without an extra reference, so self must not be cleared
    // afterwards.
    V_DISPATCH(&self) = static_cast<IDispatchEx*>(this);
    DISPID named = DISPID_THIS;
    DISPPARAMS params = {&self, &named, 1, 1};
    VARIANT ignored;
    VariantInit(&ignored);
    IDispatchEx* handlerEx = nullptr;
    if (SUCCEEDED(handler->QueryInterface(kIidIDispatchExShared, reinterpret_cast<void**>(&handlerEx))) && handlerEx) {
      handlerEx->InvokeEx(DISPID_VALUE, 0, DISPATCH_METHOD, &params, &ignored, nullptr, nullptr);
      handlerEx->Release();
    } else {
      // A handler without IDispatchEx is called with no arguments and no "this".
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      handler->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &none, &ignored, nullptr, nullptr);
    }
    // The handler's return value is unused but may own a string or object.
    VariantClear(&ignored);
    handler->Release();
  }

  // The response's header lines without its status line.
  std::vector<std::wstring> HeaderLines() const {
    std::vector<std::wstring> lines;
    size_t at = 0;
    while (at < responseHeaders_.size()) {
      size_t end = responseHeaders_.find(L"\r\n", at);
      if (end == std::wstring::npos) end = responseHeaders_.size();
      std::wstring line = responseHeaders_.substr(at, end - at);
      if (!line.empty() && line.compare(0, 5, L"HTTP/") != 0) lines.push_back(line);
      // Steps over the line break. "HTTP/1.1 200 OK\r\nA: 1\r\n\r\n" gives just "A: 1"; after a
      // last line with no break, this passes the end and stops the loop.
      at = end + 2;
    }
    return lines;
  }

  std::wstring StatusText() const {
    // From the status line ("HTTP/1.1 404 Not Found"), else the usual words.
    if (responseHeaders_.compare(0, 5, L"HTTP/") == 0) {
      const size_t end = responseHeaders_.find(L"\r\n");
      const std::wstring line = responseHeaders_.substr(0, end);
      const size_t first = line.find(L' ');
      const size_t second = first == std::wstring::npos ? std::wstring::npos : line.find(L' ', first + 1);
      // In "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, so the text starts at 13. A line
      // without a second blank, such as "HTTP/1.1 204", falls through to the words below.
      if (second != std::wstring::npos) return line.substr(second + 1);
    }
    return code_ == 200 ? L"OK" : code_ == 404 ? L"Not Found" : std::wstring();
  }

  bool async_ = true;
  bool sent_ = false;
  LONG state_ = kUnsent;
  LONG code_ = 0;
  unsigned generation_ = 0;  // a new open() or abort() forgets what was under way
  std::wstring method_;
  std::wstring url_;
  std::wstring headers_;
  std::string body_;
  std::wstring responseHeaders_;
  // onreadystatechange, onload, onerror, ontimeout, onabort (by id).
  IDispatch* handlers_[kIdOnAbort - kIdOnReadyStateChange + 1] = {};
};

}  // namespace

IDispatch* MakeXmlHttpRequest(Page* page) { return static_cast<IDispatchEx*>(new XmlHttpRequest(page)); }

}  // namespace stand_in
