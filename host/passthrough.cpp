// The HTTP pass-through protocol: factory, protocol object and sink.
#include "host/passthrough.h"

#include <string>

#include "host/com_object.h"
#include "runtime/com_pointer.h"
#include "runtime/hook_slot.h"

namespace {

// Stands between urlmon and a scheme's default handler and copies out the MIME type of each
// response. The factory makes a protocol object per request, which makes an object of the default
// handler and forwards its calls to it. Start wraps the caller's sink and bind info in a
// PassThroughSink and gives that to the default object, so control and reads go down through the
// protocol while reports come back up through the sink. The hooks in this slot are shared by all
// requests and read anew at each MIME report, so newly installed hooks also reach requests already
// running.
HookSlot<PassThroughHooks> g_hooks;

// Sits between the default protocol and the caller's sink: reports pass
// unchanged, the MIME type is kept (and reported to the hooks) on the way.
class PassThroughSink final : public IInternetProtocolSink,
                              public IInternetBindInfo,
                              public IServiceProvider,
                              public IHttpNegotiate {
 public:
  // Either pointer may be null; the calls that need it then answer E_FAIL. A reference is taken on
  // each before the smart pointer gets it, since this object may outlive the call that passed them
  // in.
  PassThroughSink(IInternetProtocolSink* sink, IInternetBindInfo* bindInfo) {
    if (sink) sink->AddRef();
    sink_.Assign(sink);
    if (bindInfo) bindInfo->AddRef();
    bindInfo_.Assign(bindInfo);
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Several bases derive from IUnknown, so IUnknown has to be answered through one fixed base.
    // COM compares objects by that pointer, and it must be the same on each query.
    if (iid == IID_IUnknown || iid == IID_IInternetProtocolSink) {
      *out = static_cast<IInternetProtocolSink*>(this);
    } else if (iid == IID_IInternetBindInfo) {
      *out = static_cast<IInternetBindInfo*>(this);
    } else if (iid == IID_IServiceProvider) {
      *out = static_cast<IServiceProvider*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

  // IInternetProtocolSink
  STDMETHODIMP Switch(PROTOCOLDATA* data) override { return sink_ ? sink_->Switch(data) : E_FAIL; }
  // The hook runs before the report is forwarded, so the observer knows the type before the caller
  // can act on it. A null text reaches the hook as an empty string but goes on to the caller as
  // null.
  STDMETHODIMP ReportProgress(ULONG status, LPCWSTR text) override {
    if (status == BINDSTATUS_MIMETYPEAVAILABLE) {
      // The hook is given a pointer into this member. It holds only until the next MIME report or
      // the end of this object, so an observer that needs the type longer must copy it.
      mimeType_ = text ? text : L"";
      // Works on a local copy, so that the function tested is the one called, with the context
      // that belongs to it, even if other hooks are installed meanwhile.
      PassThroughHooks hooks = g_hooks.Get();
      if (hooks.mimeType) hooks.mimeType(hooks.context, mimeType_.c_str());
    }
    return sink_ ? sink_->ReportProgress(status, text) : E_FAIL;
  }
  STDMETHODIMP ReportData(DWORD flags, ULONG progress, ULONG maximum) override {
    return sink_ ? sink_->ReportData(flags, progress, maximum) : E_FAIL;
  }
  STDMETHODIMP ReportResult(HRESULT result, DWORD error, LPCWSTR text) override {
    return sink_ ? sink_->ReportResult(result, error, text) : E_FAIL;
  }

  // IInternetBindInfo
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override {
    return bindInfo_ ? bindInfo_->GetBindInfo(flags, info) : E_FAIL;
  }
  STDMETHODIMP GetBindString(ULONG kind, LPOLESTR* strings, ULONG count, ULONG* fetched) override {
    return bindInfo_ ? bindInfo_->GetBindString(kind, strings, count, fetched) : E_FAIL;
  }

  // IServiceProvider: our own negotiation, everything else from the caller.
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Both identifiers must match. A query for this service under another interface, such as
    // IHttpNegotiate2, falls through to the caller's provider.
    if (service == IID_IHttpNegotiate && iid == IID_IHttpNegotiate) {
      *out = static_cast<IHttpNegotiate*>(this);
      AddRef();
      return S_OK;
    }
    ComPointer<IServiceProvider> provider;
    // The caller's sink need not offer IServiceProvider. Without it there is nobody to ask, and
    // the answer is E_NOINTERFACE with *out already null.
    if (!sink_ || FAILED(sink_->QueryInterface(IID_IServiceProvider,
                                               reinterpret_cast<void**>(provider.ReleaseAndGetAddress())))) {
      return E_NOINTERFACE;
    }
    return provider->QueryService(service, iid, out);
  }

  // IHttpNegotiate: nothing added.
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    // Null together with S_OK tells the handler that there are no headers to add and no string to
    // free.
    if (additional) *additional = nullptr;
    return S_OK;
  }
  STDMETHODIMP OnResponse(DWORD, LPCWSTR, LPCWSTR, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    return S_OK;
  }

 private:
  // ObjectCount deletes the object when the last reference goes. The private destructor keeps
  // other code from deleting it or putting it on the stack.
  friend class ::ObjectCount;
  ~PassThroughSink() = default;
  ObjectCount refs_;
  ComPointer<IInternetProtocolSink> sink_;
  ComPointer<IInternetBindInfo> bindInfo_;
  std::wstring mimeType_;
};

// One request: everything goes to the default handler's protocol object.
class PassThroughProtocol final : public IInternetProtocol, public IInternetProtocolSink {
 public:
  // The root interface serves the control calls, the full one the reads. A constructor cannot
  // return a failure, so either pointer may stay null, and the methods that need it then answer
  // INET_E_DEFAULT_ACTION.
  explicit PassThroughProtocol(IClassFactory* defaultHandler) {
    if (defaultHandler &&
        SUCCEEDED(defaultHandler->CreateInstance(nullptr, IID_IInternetProtocolRoot,
                                                 reinterpret_cast<void**>(root_.ReleaseAndGetAddress()))) &&
        root_) {
      root_->QueryInterface(IID_IInternetProtocol, reinterpret_cast<void**>(protocol_.ReleaseAndGetAddress()));
    }
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IInternetProtocolRoot || iid == IID_IInternetProtocol) {
      *out = static_cast<IInternetProtocol*>(this);
    } else if (iid == IID_IInternetProtocolSink) {
      *out = static_cast<IInternetProtocolSink*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

  // IInternetProtocolRoot
  STDMETHODIMP Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                     HANDLE_PTR reserved) override {
    // A call that only wants the URL parsed ends here: no sink is made and the default object is
    // not called.
    if (flags & PI_PARSE_URL) return S_OK;
    if (!sink) return E_POINTER;
    // A repeated Start must drop the earlier sink first, or its reference would be lost when the
    // pointer is overwritten.
    ReleaseSink();
    hookSink_ = new PassThroughSink(sink, bindInfo);
    if (!root_) return INET_E_DEFAULT_ACTION;
    // The same object goes in twice, cast to each interface, because each base has its own address
    // inside it.
    return root_->Start(url, static_cast<IInternetProtocolSink*>(hookSink_), static_cast<IInternetBindInfo*>(hookSink_),
                        flags, reserved);
  }
  STDMETHODIMP Continue(PROTOCOLDATA* data) override { return root_ ? root_->Continue(data) : INET_E_DEFAULT_ACTION; }
  STDMETHODIMP Abort(HRESULT reason, DWORD options) override {
    return root_ ? root_->Abort(reason, options) : INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP Terminate(DWORD options) override {
    ReleaseSink();
    return root_ ? root_->Terminate(options) : INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP Suspend() override { return root_ ? root_->Suspend() : INET_E_DEFAULT_ACTION; }
  STDMETHODIMP Resume() override { return root_ ? root_->Resume() : INET_E_DEFAULT_ACTION; }

  // IInternetProtocol
  STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override {
    // Data does not pass through the sink: the default object fills the caller's buffer directly,
    // and its result, S_FALSE at the end included, is returned as it is.
    return protocol_ ? protocol_->Read(buffer, size, read) : INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return protocol_ ? protocol_->Seek(move, origin, position) : INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP LockRequest(DWORD options) override {
    return protocol_ ? protocol_->LockRequest(options) : INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP UnlockRequest() override { return protocol_ ? protocol_->UnlockRequest() : INET_E_DEFAULT_ACTION; }

  // IInternetProtocolSink: the hook answers for itself only when asked
  // directly; reports reach the caller through the hook's sink.
  STDMETHODIMP Switch(PROTOCOLDATA*) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP ReportProgress(ULONG, LPCWSTR) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP ReportData(DWORD, ULONG, ULONG) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP ReportResult(HRESULT, DWORD, LPCWSTR) override { return INET_E_DEFAULT_ACTION; }

 private:
  friend class ::ObjectCount;
  ~PassThroughProtocol() { ReleaseSink(); }
  // Clearing the pointer makes a second call harmless, so Start, Terminate and the destructor can
  // each call this whatever ran before.
  void ReleaseSink() {
    if (hookSink_) static_cast<IInternetProtocolSink*>(hookSink_)->Release();
    hookSink_ = nullptr;
  }
  ObjectCount refs_;
  ComPointer<IInternetProtocolRoot> root_;
  ComPointer<IInternetProtocol> protocol_;
  PassThroughSink* hookSink_ = nullptr;  // one reference while a request runs
};

// Holds the default handler's class object for its whole life, so that each CreateInstance can
// give its protocol object a fresh default object.
class PassThroughFactory final : public IClassFactory {
 public:
  explicit PassThroughFactory(IClassFactory* defaultHandler) {
    defaultHandler->AddRef();
    defaultHandler_.Assign(defaultHandler);
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    if (!defaultHandler_) return E_FAIL;
    auto* protocol = new PassThroughProtocol(defaultHandler_.Get());
    // The object starts with one reference. On success the query raises it to 2 and the Release
    // below leaves 1, the caller's; on failure the Release takes it from 1 to 0 and the object
    // deletes itself.
    HRESULT hr = protocol->QueryInterface(iid, out);
    protocol->Release();
    return hr;
  }
  // A lock is simply one more reference on the factory, so each lock needs exactly one matching
  // unlock.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      AddRef();
    } else {
      Release();
    }
    return S_OK;
  }

 private:
  friend class ::ObjectCount;
  ~PassThroughFactory() = default;
  ObjectCount refs_;
  ComPointer<IClassFactory> defaultHandler_;
};

}  // namespace

PassThroughHooks SetPassThroughHooks(const PassThroughHooks& hooks) { return g_hooks.Install(hooks); }

IClassFactory* CreatePassThroughFactory(IClassFactory* defaultHandler) {
  // Checked here because the factory's constructor calls AddRef on the pointer at once.
  if (!defaultHandler) return nullptr;
  return new PassThroughFactory(defaultHandler);
}
