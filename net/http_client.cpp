/*
 * Lets page scripts send HTTP requests through WinINet and follow their progress.
 * HTTPObjectDispatch is the entry: it creates and destroys a VYNHTTPRequest record along with the
 * script object and routes calls to CallMethod or Property. Open builds the WinINet handles and
 * starts RequestThread, which takes bodies from the send queue, sends them and gathers the
 * response in the receive list, while Send, Receive and GetInfo wait on the record's events.
 * WinINet runs asynchronously, so StatusCallback hands outcomes back through stage events. Proxy
 * credentials and agent text are shared by the whole process, each under its own lock.
 */
#include "net/http_client.h"

#include <wininet.h>
#include <wincrypt.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/script_object_support.h"
#include "runtime/com_pointer.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "runtime/secure_text.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/page_call.h"
#include "script/return_object.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "ui/message_loop.h"
#include "ui/process_state.h"

using namespace net_script;

namespace {

// WinINet's option setter, which tests may replace: some options (offline
// handling) leave nothing a request shows under every WinINet.
std::atomic<HttpOptionSetter> g_optionSetter{InternetSetOptionA};

BOOL SetRequestOption(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
  return g_optionSetter.load()(handle, option, buffer, length);
}

constexpr LONG kActionContinue = 8193;
constexpr LONG kCodeAlreadyExists = 105;
constexpr LONG kCodeAborted = 303;
// Counts repeats, not sends: with 3, SendRequest tries attempts 0 to 3, so a request goes out at
// most four times.
constexpr int kMaxCertificateRetries = 3;

// This lock and the other function-local objects below are allocated on first use and not freed.
// They therefore stay valid for a request thread that is still running while the process destroys
// its static objects.
CriticalSection& ProxyLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}
std::string& ProxyUser() {
  static std::string* user = new std::string();
  return *user;
}
SecureText& ProxyPassword() {
  static SecureText* password = new SecureText();
  return *password;
}

// The running application's name and version, named in the default agent
// text.
CriticalSection& AgentLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}
// Holds this default until SetHttpClientApplication replaces it; access it under AgentLock.
std::string& AgentApplication() {
  static std::string* text = new std::string("VYNCC");
  return *text;
}

// The response's output file: a file of the disk, or an entry of the mounted
// package (opened through the virtual file system, never written).
class OutputFileHandle {
 public:
  OutputFileHandle() = default;
  OutputFileHandle(const OutputFileHandle&) = delete;
  OutputFileHandle& operator=(const OutputFileHandle&) = delete;
  ~OutputFileHandle() { reset(); }
  // Null and INVALID_HANDLE_VALUE both count as no file, so the result of a failed open can be
  // passed straight in and get() then answers null. The file held before is closed first, which
  // makes a call without an argument the way to close it.
  void reset(HANDLE handle = nullptr) {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseFileThroughHooks(&handle_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
};

struct VYNHTTPRequest;

// The records whose requests may still report to the status callback. The
// callback finds a record here under the lock, so one that comes after the
// record has gone does nothing.
CriticalSection& LiveRecordsLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}
std::set<VYNHTTPRequest*>& LiveRecords() {
  static std::set<VYNHTTPRequest*>* records = new std::set<VYNHTTPRequest*>();
  return *records;
}

// Raised in StatusCallback for a completed call of a live record; HttpClientCallbackCompletions
// reads it.
volatile LONG g_callbackCompletions = 0;

// The stages of a request, as the page's VYNState reads them; each has an
// event that the status callback sets when a call of that stage completes.
constexpr LONG kStageConnecting = 1, kStageOpening = 2, kStageSending = 3, kStageReading = 4, kStageStreamOpen = 5;

// The native state behind one script object, shared by the page's thread, the request thread and
// WinINet's callback. Plain flags and counters are volatile LONGs, the lists and handles are
// guarded by lock, and the callback's access is guarded by LiveRecordsLock.
struct VYNHTTPRequest {
  // Entering the live set is what makes StatusCallback accept this record. The stage events reset
  // themselves when a wait takes them; index 0 is not used by a stage.
  VYNHTTPRequest() {
    for (ScopedHandle& event : stageDone) event.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    SectionLock live(LiveRecordsLock());
    LiveRecords().insert(this);
  }
  CriticalSection lock;  // the lists, texts and handles below
  DWORD accessType = 0;
  std::string proxyName, proxyBypass;
  DWORD constructorFlags = 0;
  std::string verb, url;
  int port = 80;
  DWORD requestFlags = 0;
  std::string user, version, acceptTypes, referer, userAgent, certificate, outputFile, proxyUser;
  SecureText userPassword, certificatePassword, proxyUserPassword;
  bool keepAlive = false;
  bool ignoreOffline = true;
  bool allowUnknownAuthority = false;
  // A negative time-out means that Open leaves WinINet's own default in place.
  LONG connectTimeout = -1, sendTimeout = -1, receiveTimeout = -1;
  // The size of one read, and so the upper limit of one chunk in receiveList. Property refuses
  // zero and negative values.
  LONG receiveBufferSize = 4096;
  // The least time in milliseconds between two data-available events after the first; zero or less
  // raises the event for each chunk.
  LONG dataRate = 1000;
  HINTERNET internet = nullptr, connection = nullptr, request = nullptr;
  ScopedHandle sendRequested{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  ScopedHandle sendFinished{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  // Manual-reset, unlike the send and fragment events: once a response is complete, a Receive of
  // the whole response passes at once, again and again, until the next Send or ReadResponse resets
  // it.
  ScopedHandle transferComplete{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  // Resets itself when a wait takes it, so several chunks that arrive between two waits count as
  // one signal. A waiter must take all of receiveList, not one entry per signal.
  ScopedHandle fragment{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  // code holds 0 for success, 2 for failure and 303 after an abort. mode is 1 for a request sent
  // whole by one Send and 2 for a streamed one whose body arrives in parts.
  volatile LONG code = 0, lastError = 0, mode = 1, finished = 0, running = 0, closed = 0, aborted = 0;
  // Kept apart from code because a Receive adds the content only while receiveResult is 0.
  volatile LONG sendResult = 0, receiveResult = 0;
  // Waits of the page's methods under way (Send, Receive, GetInfo); a Send
  // run by a page message dispatched meanwhile is refused: it would take the
  // outcome the waiting call waits for.
  volatile LONG pageWaits = 0;
  volatile LONG closing = 0;  // Close runs
  volatile LONG bytesReceived = 0, bytesSent = 0;
  // The length of a streamed body as the page announced it. Open gives it to WinINet, and
  // RequestThread ends the request when bytesSent reaches it.
  DWORD streamTotal = 0;
  // What the request is doing: 1 connecting, 2 opening the request, 5
  // opening a streamed send, 3 sending, 4 reading (the page's VYNState).
  volatile LONG stage = 0;
  // Bodies queued by Send and not yet taken by the request thread, guarded by lock.
  std::vector<std::string> sendQueue;
  // Response chunks not yet fetched by the page, guarded by lock. While an output file is open it
  // holds just the newest chunk.
  std::vector<std::string> receiveList;
  OutputFileHandle outputHandle;
  DWORD onDataAvailable = 0, onDataSent = 0, onHeaderStatusChange = 0;  // interface-table cookies
  ScopedHandle thread;
  PCCERT_CONTEXT clientCertificate = nullptr;
  // WinINet runs in its asynchronous mode: a call that answers
  // ERROR_IO_PENDING is completed by the status callback, which stores the
  // outcome here and sets the event of the stage (index = stage).
  ScopedHandle stageDone[6];
  ScopedHandle cancelled{CreateEventA(nullptr, TRUE, FALSE, nullptr)};  // set by Close: waits end
  volatile LONG asyncError = 0;
  DWORD_PTR asyncResult = 0;
  // What a pending read fills; kept here (not on a stack) because WinINet
  // writes into it until the read completes.
  INTERNET_BUFFERSA readBuffers = {};
  std::vector<char> readBuffer;

  // The record leaves the live set before anything is torn down. Taking the lock waits for a
  // callback that is using the record; a later one no longer finds it. Only then may the handles
  // and the events go.
  ~VYNHTTPRequest() {
    {
      SectionLock live(LiveRecordsLock());
      LiveRecords().erase(this);
    }
    CloseInternetHandles();
    if (clientCertificate) CertFreeCertificateContext(clientCertificate);
    RevokeHandlers();
  }
  // The cookie is zeroed before it is revoked, so a call that comes back in while the handler is
  // being released finds nothing to revoke a second time.
  void RevokeHandlers() {
    for (DWORD* cookie : {&onDataAvailable, &onDataSent, &onHeaderStatusChange}) {
      DWORD held = *cookie;
      *cookie = 0;
      if (held) GITRevokeInterface(held);
    }
  }
  // The handles are moved out of the record under the lock, so Request() answers null from then on
  // and a second call has nothing to close. The closing itself happens outside the lock, which
  // keeps other threads from waiting on WinINet.
  void CloseInternetHandles() {
    HINTERNET handles[3];
    {
      SectionLock guard(lock);
      handles[0] = request;
      handles[1] = connection;
      handles[2] = internet;
      request = connection = internet = nullptr;
    }
    // The callback is removed from all three handles before the first one is closed, so closing
    // reports nothing more to this record. The order of the array closes the request first, then
    // its connection, then the session they belong to.
    for (HINTERNET handle : handles) {
      if (handle) InternetSetStatusCallback(handle, nullptr);
    }
    for (HINTERNET handle : handles) {
      if (handle) InternetCloseHandle(handle);
    }
  }
  // Null before Open has created the request and after the handles are closed, so callers must
  // test the answer.
  HINTERNET Request() {
    SectionLock guard(lock);
    return request;
  }
};

VYNHTTPRequest* RecordOf(CVYNDispatchEx* object) {
  return object ? static_cast<VYNHTTPRequest*>(object->nativeRecord) : nullptr;
}

// WinINet's status callback (context: the record): stores the handle a
// pending connection or request call created, or the outcome of a completed
// call, and sets the event of the stage the request is in.
void CALLBACK StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
  // WinINet reports many other steps, such as resolving a name; they carry no result that a
  // waiting call needs.
  if (status != INTERNET_STATUS_HANDLE_CREATED && status != INTERNET_STATUS_REQUEST_COMPLETE) return;
  if (!information || length < sizeof(INTERNET_ASYNC_RESULT)) return;
  const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(information);
  auto* record = reinterpret_cast<VYNHTTPRequest*>(context);
  SectionLock live(LiveRecordsLock());
  // The context pointer is compared with the live set before it is followed: it may belong to a
  // record already deleted. The lock stays held to the end, so the destructor cannot get past its
  // first step meanwhile.
  if (!LiveRecords().count(record)) return;
  LONG stage = record->stage;
  // The stage serves as index into stageDone, so a value outside 1 to 5 must not get further.
  if (stage < kStageConnecting || stage > kStageStreamOpen) return;
  if (status == INTERNET_STATUS_HANDLE_CREATED) {
    // A created handle is an answer only for the two calls that create one. Setting the event in a
    // later stage would end that stage's wait before its call is complete.
    if (stage != kStageConnecting && stage != kStageOpening) return;
    record->asyncResult = result->dwResult;
  } else {
    record->asyncResult = result->dwResult;
    InterlockedExchange(&record->asyncError, LONG(result->dwError));
    InterlockedIncrement(&g_callbackCompletions);
  }
  // The event comes last: the thread it wakes reads asyncResult and asyncError straight away.
  SetEvent(record->stageDone[stage].get());
}

// Before a call of the stage: the stage's event is cleared of an earlier
// completion.
void BeginStage(VYNHTTPRequest* record, LONG stage) {
  // Must run before the WinINet call, not after it. The call may complete on another thread before
  // it even returns, and clearing the event then would lose the completion and leave the waiter
  // hanging.
  InterlockedExchange(&record->stage, stage);
  ResetEvent(record->stageDone[stage].get());
}

// The outcome of a call made in the record's stage: 0 when it succeeded at
// once; for one that answered ERROR_IO_PENDING the error the status callback
// reports (0 on success), waiting at most timeout. Closing the request ends
// the wait (ERROR_INTERNET_OPERATION_CANCELLED); WinINet is then given a
// bounded time to finish with the record's buffers.
DWORD CompleteCall(VYNHTTPRequest* record, BOOL succeeded, DWORD timeout = INFINITE) {
  // The WinINet call is written as this function's argument, so it has just run when the body
  // starts. Nothing that could change the thread's last error may be put ahead of GetLastError.
  if (succeeded) return 0;
  DWORD error = GetLastError();
  if (error != ERROR_IO_PENDING) return error;
  // The event is picked by the record's current stage, so the caller must have named the right one
  // in BeginStage.
  HANDLE done = record->stageDone[record->stage].get();
  HANDLE handles[2] = {done, record->cancelled.get()};
  DWORD waited = WaitForMultipleObjects(2, handles, FALSE, timeout);
  if (waited == WAIT_OBJECT_0) return DWORD(record->asyncError);
  if (waited == WAIT_OBJECT_0 + 1) {
    WaitForSingleObject(done, 5000);
    return ERROR_INTERNET_OPERATION_CANCELLED;
  }
  return waited == WAIT_TIMEOUT ? ERROR_INTERNET_TIMEOUT : GetLastError();
}

// One read of the response body into the record's read buffer; the bytes
// read (0 at the end of the body) or false with the record's last error set.
bool ReadStep(VYNHTTPRequest* record, HINTERNET request, DWORD size, DWORD* read) {
  // The buffer only grows, and this happens before the read is issued: moving it during a pending
  // read would leave WinINet writing to freed memory.
  if (record->readBuffer.size() < size_t(size) + 3) record->readBuffer.assign(size_t(size) + 3, 0);
  record->readBuffers = {};
  record->readBuffers.dwStructSize = sizeof(INTERNET_BUFFERSA);
  record->readBuffers.lpvBuffer = record->readBuffer.data();
  // Goes in as the room in the buffer and comes back as the number of bytes read.
  record->readBuffers.dwBufferLength = size;
  BeginStage(record, kStageReading);
  DWORD error = CompleteCall(record, InternetReadFileExA(request, &record->readBuffers, 0, DWORD_PTR(record)));
  *read = error ? 0 : record->readBuffers.dwBufferLength;
  if (error) record->lastError = LONG(error);
  return error == 0;
}

// A coded result (ErrorCode code, Success when 0) or a truth result.
void CodedResult(CVYNDispatchEx* object, VARIANT* result, LONG code, LONG systemError) {
  // Without a result variant there is nobody to take the answer object, so none is created.
  if (!result) return;
  CVYNDispatchEx* answer = VYNCreateReturnObject(object->OwnerWindow(), code, 0, ULONG(systemError), 1);
  if (answer) ReturnObject(answer, result);
}
CVYNDispatchEx* TruthObject(CVYNDispatchEx* object, bool value) {
  return VYNCreateReturnObject(object->OwnerWindow(), value ? 1 : 0, 1, static_cast<ULONG>(-1), 4);
}
void TruthResult(CVYNDispatchEx* object, VARIANT* result, bool value) {
  if (!result) return;
  if (CVYNDispatchEx* answer = TruthObject(object, value)) ReturnObject(answer, result);
}

// Waits for one of the record's events (or its thread) on the page's thread.
// The page's messages are dispatched meanwhile, not only the COM calls that
// CoWaitForMultipleHandles serves in a single-threaded apartment: the request
// thread delivers its page events (the proxy question among them) as posted
// messages and waits for their answers, so a wait that left them queued would
// never end. The exit sequence may end the wait. True when the event came.
bool WaitOnPage(HWND page, HANDLE event, DWORD timeout = INFINITE) {
  HANDLE waited = event;
  return WaitForSingleObjectExt(kWaitWakeOnInput | kWaitServeCom, &waited, timeout, page) == 1;
}

// A page method's wait, counted while it lasts.
class PageWait {
 public:
  // Counting in a constructor and destructor keeps pageWaits right on whichever path the method
  // leaves.
  explicit PageWait(VYNHTTPRequest* record) : record_(record) { InterlockedIncrement(&record_->pageWaits); }
  ~PageWait() { InterlockedDecrement(&record_->pageWaits); }
  PageWait(const PageWait&) = delete;
  PageWait& operator=(const PageWait&) = delete;

 private:
  VYNHTTPRequest* record_;
};

// Raises a handler kept by its interface-table cookie; the page's answer.
LONG FireHandler(CVYNDispatchEx* object, DWORD cookie, std::initializer_list<VARIANT> values) {
  return FireCookieFunction(object, cookie, values);
}

// The variant borrows the object without adding a reference. It must not be cleared, and it may be
// used only while the caller holds the object. The casts choose one path to IDispatch among the
// object's base classes.
VARIANT ObjectArgument(CVYNDispatchEx* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(object));
  return v;
}

// Reports progress only while the request runs, so a closed object stays quiet. The states follow
// the request: 10 from Open, 20 when a body is picked up, 30 when the status is known, 40 for a
// chunk, then 60 at the end or 50 after an abort.
void SetReady(CVYNDispatchEx* object, VYNHTTPRequest* record, ULONG state) {
  if (record->running) CVYNDispatchEx::SetReadyState(state, object, ULONG(record->code));
}

// Text of a response header query, or false.
bool QueryText(HINTERNET request, DWORD level, std::string* text) {
  // On success WinINet sets size to the length without the terminator, so the text is assigned
  // exactly. A value that does not fit the 511 usable bytes makes the query fail, and the answer
  // is then false rather than a cut-off text.
  if (!request) return false;
  char buffer[512] = {};
  DWORD size = sizeof(buffer) - 1;
  if (!HttpQueryInfoA(request, level, buffer, &size, nullptr)) return false;
  text->assign(buffer, size);
  return true;
}

// The client certificate of the PFX file into the request (option 84).
void ApplyClientCertificate(VYNHTTPRequest* record, HINTERNET request) {
  // Returns quietly when the file is missing, unreadable, empty or over 1 MB, or cannot be
  // imported. SendRequest repeats the request in any case, and its limit on attempts ends the
  // exchange if the server asks again.
  if (record->certificate.empty()) return;
  HANDLE file = CreateFileA(record->certificate.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ScopedHandle owned(file);
  if (!owned) return;
  DWORD size = GetFileSize(owned.get(), nullptr);
  if (size == INVALID_FILE_SIZE || size == 0 || size > 1024 * 1024) return;
  std::vector<BYTE> bytes(size);
  DWORD read = 0;
  if (!ReadFile(owned.get(), bytes.data(), size, &read, nullptr) || read != size) return;
  std::wstring password(record->certificatePassword.Get().begin(), record->certificatePassword.Get().end());
  CRYPT_DATA_BLOB blob = {size, bytes.data()};
  HCERTSTORE store = PFXImportCertStore(&blob, password.c_str(), 0);
  SecureZeroMemory(&password[0], password.size() * sizeof(wchar_t));
  if (!store) return;
  PCCERT_CONTEXT first = CertEnumCertificatesInStore(store, nullptr);
  if (first) {
    // The server may ask more than once during a send, and each pass imports the file anew, so the
    // certificate of the pass before is released here.
    if (record->clientCertificate) CertFreeCertificateContext(record->clientCertificate);
    // The record takes a reference of its own, because the enumerated one is freed and the store
    // closed below while the request still uses the certificate.
    record->clientCertificate = CertDuplicateCertificateContext(first);
    SetRequestOption(request, INTERNET_OPTION_CLIENT_CERT_CONTEXT, const_cast<CERT_CONTEXT*>(record->clientCertificate),
                       sizeof(CERT_CONTEXT));
    CertFreeCertificateContext(first);
  }
  CertCloseStore(store, 0);
}

// Sends the request with its body; answers certificate demands a bounded
// number of times. True on success.
bool SendRequest(VYNHTTPRequest* record, HINTERNET request, const std::string& body) {
  for (int attempt = 0; attempt <= kMaxCertificateRetries; attempt++) {
    // Looked at before every attempt, so that Close or Abort is not followed by another send.
    if (record->closed || record->aborted) return false;
    BeginStage(record, kStageSending);
    // WinINet reads the body while the call is pending. It is a string of RequestThread that lives
    // through the send, the response and any repeats, and must not be changed meanwhile.
    DWORD error = CompleteCall(record, HttpSendRequestA(request, nullptr, 0,
                                                        body.empty() ? nullptr : const_cast<char*>(body.data()),
                                                        DWORD(body.size())));
    record->lastError = LONG(error);
    if (error == 0) return true;
    if (error == ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED) {
      ApplyClientCertificate(record, request);
      continue;
    }
    if (error == ERROR_INTERNET_INVALID_CA && record->allowUnknownAuthority) {
      // The current flags are read first and the one bit added, so other security flags already on
      // the request are kept.
      DWORD flags = 0, length = sizeof(flags);
      InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &length);
      flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      SetRequestOption(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
      continue;
    }
    return false;
  }
  return false;
}

// Serialises the proxy-credential dialogue of all requests: held from a 407
// until the repeated request's status is read, so only one request asks the
// page while the others wait and then reuse what it obtained.
CriticalSection& ProxyDialogueLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

// One request thread's share of the dialogue: the proxy user it last applied
// and whether it holds the dialogue lock.
struct ProxyDialogue {
  // Compared with the process-wide user to tell whether other credentials have appeared since this
  // thread last applied some.
  std::string appliedUser;
  // The lock has to be left exactly once for each time it was entered. The flag lets Take and
  // Release be called in any state, so the many exits of ReadResponse and RequestThread need no
  // bookkeeping.
  bool holding = false;
  // Questions put to the page for the response now being read; ReadResponse sets it back to 0 for
  // each call.
  int asked = 0;
  void Take() {
    if (!holding) EnterSection(ProxyDialogueLock());
    holding = true;
  }
  void Release() {
    if (holding) LeaveSection(ProxyDialogueLock());
    holding = false;
  }
  ~ProxyDialogue() { Release(); }
};

// How often one response may ask the page for proxy credentials.
constexpr int kMaxProxyQuestions = 3;

// Raises VYNOnQueryHTTPProxyAuthentication (status, object) in the owner
// page and waits for the answer; true when the page answers VYNACTION_CONTINUE.
bool AskPageForProxyCredentials(CVYNDispatchEx* object, DWORD status) {
  JSARRAY arguments;
  VARIANT value;
  MakeVariantULong(&value, status);
  JSArrayAppendVariant(&arguments, &value);
  VARIANT self = ObjectArgument(object);
  JSArrayAppendVariant(&arguments, &self);
  VARIANT answer;
  VariantInit(&answer);
  LONG code = VYNDeliverAPCArgs(object->OwnerWindow(), "VYNOnQueryHTTPProxyAuthentication", &arguments, &answer,
                                kAPCNoSourceObject | kAPCInterpretAnswer, nullptr, 0, nullptr, nullptr);
  VariantClear(&answer);
  return code == kActionContinue;
}

// Puts the process-wide proxy credentials on the request (as proxy options:
// they never go to the origin server) and remembers the user applied.
void ApplyProxyCredentials(HINTERNET request, ProxyDialogue* dialogue) {
  // User and password are copied under one lock, so they belong together even if
  // SetHTTPProxyCredentials runs at the same moment. The options are set after the lock is left,
  // and the copy of the password is wiped.
  std::string user, password;
  {
    SectionLock lock(ProxyLock());
    user = ProxyUser();
    password = ProxyPassword().Get();
  }
  dialogue->appliedUser = user;
  if (!user.empty()) SetRequestOption(request, INTERNET_OPTION_PROXY_USERNAME, &user[0], DWORD(user.size()));
  if (!password.empty()) {
    SetRequestOption(request, INTERNET_OPTION_PROXY_PASSWORD, &password[0], DWORD(password.size()));
    SecureZeroMemory(&password[0], password.size());
  }
}

// Reads and drops the rest of a response before the request is repeated;
// stops early once the object is closing or the transfer was aborted (both
// marks are looked at before every read).
void DrainResponse(VYNHTTPRequest* record, HINTERNET request) {
  // The bytes dropped here are not added to bytesReceived and do not reach receiveList.
  DWORD drained = 0;
  while (!record->closed && !record->aborted && ReadStep(record, request, 16384, &drained) && drained) {
  }
}

// Reads the response into the receive list (and the output file); a proxy's
// 407 asks the page for credentials through the dialogue above.
void ReadResponse(CVYNDispatchEx* object, VYNHTTPRequest* record, HINTERNET request, const std::string& body,
                  ProxyDialogue* dialogue) {
  // The stage is set ahead of the first ReadStep, so the page sees VYNState 4 while the status is
  // being handled.
  InterlockedExchange(&record->stage, kStageReading);
  ResetEvent(record->transferComplete.get());
  bool first = true;
  dialogue->asked = 0;
  DWORD mark = GetTickCount();
  while (!record->closed && !record->aborted) {
    // A repeated request comes back here with first still true, so its status is looked at anew.
    // Example with no user stored: the first 407 asks the page, which stores one; it is applied
    // and the request sent again. Another 407 finds the applied user unchanged and asks again.
    // After three questions a 407 is passed on like any other response.
    if (first) {
      DWORD status = 0, size = sizeof(status);
      if (HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        bool repeat = false;
        if (status == 407 && dialogue->asked < kMaxProxyQuestions) {
          // May block until another request has finished its dialogue. The user is read only after
          // that, so current already includes what the other request obtained.
          dialogue->Take();
          std::string current;
          {
            SectionLock lock(ProxyLock());
            current = ProxyUser();
          }
          // Another request may have obtained new credentials meanwhile:
          // those are tried before the page is asked again.
          bool proceed = StrCompareNoCaseEmpty(dialogue->appliedUser.c_str(), current.c_str()) != 0;
          // Reached with proceed false when the current user is the one this request already
          // applied, or when both are empty. A closed object no longer asks its page.
          if (!proceed && record->running) {
            dialogue->asked++;
            proceed = AskPageForProxyCredentials(object, status);
          }
          if (proceed) {
            ApplyProxyCredentials(request, dialogue);
            repeat = true;
          } else {
            // The page declined, so the 407 is kept as the response, and other requests may now
            // ask for themselves.
            dialogue->Release();
          }
        } else {
          dialogue->Release();
        }
        // The page's status handler is not called when the proxy dialogue has already decided on a
        // repeat. Its answer of 8193 asks for one.
        if (!repeat && record->onHeaderStatusChange && record->running) {
          repeat = FireHandler(object, record->onHeaderStatusChange, {Number(LONG(status)), ObjectArgument(object)}) ==
                   kActionContinue;
        }
        // Only a request sent whole can be repeated, because its body is still at hand; the parts
        // of a streamed one are gone. The old response is read to its end first.
        if (repeat && record->mode == 1) {
          VYNHTTPDrainResponse(object);
          if (SendRequest(record, request, body)) continue;
        }
      }
      SetReady(object, record, 30);
    }
    DWORD read = 0;
    if (!ReadStep(record, request, DWORD(record->receiveBufferSize), &read)) {
      record->code = 2;
      record->receiveResult = 2;
      break;
    }
    // Set again with each chunk, so a Receive of one fragment sees success while the rest is still
    // on its way.
    record->code = 0;
    record->receiveResult = 0;
    if (read == 0) break;
    InterlockedExchangeAdd(&record->bytesReceived, LONG(read));
    {
      // Receive walks and clears the list on the page's thread under this same lock.
      SectionLock guard(record->lock);
      std::string chunk(record->readBuffer.data(), read);
      if (record->outputHandle) {
        DWORD written = 0;
        if (IsPackageHandle(record->outputHandle.get())) {
          record->lastError = ERROR_INVALID_HANDLE;  // package entries are read-only
        } else {
          WriteFile(record->outputHandle.get(), chunk.data(), read, &written, nullptr);
        }
        // With an output file the bytes go to disk and the list keeps one entry. Example: chunks
        // A, B and C leave just C in the list if the page fetches nothing meanwhile, which keeps
        // memory flat for large downloads.
        if (record->receiveList.empty()) {
          record->receiveList.push_back(std::move(chunk));
        } else {
          record->receiveList[0] = std::move(chunk);
        }
      } else {
        record->receiveList.push_back(std::move(chunk));
      }
    }
    // The chunk is in the list before this wakes a page waiting for a fragment.
    SetEvent(record->fragment.get());
    SetReady(object, record, 40);
    // Example with a rate of 1000 and mark at 5000: the first chunk raises the event at 5200 and
    // leaves mark alone; one at 5700 is held back, since 700 is less than 1000; one at 6050 raises
    // it and moves mark to 6050. The subtraction is unsigned, so it also holds when the tick count
    // wraps around.
    bool raise = record->dataRate <= 0 || first || GetTickCount() - mark >= DWORD(record->dataRate);
    if (raise && record->dataRate > 0 && !first) mark = GetTickCount();
    if (raise && record->onDataAvailable) {
      // The handler must answer 8193 for each event to keep the transfer going. Another answer
      // aborts it, and so does a Close that came first.
      if (!record->running || FireHandler(object, record->onDataAvailable, {ObjectArgument(object)}) != kActionContinue) {
        record->aborted = 1;
        break;
      }
    }
    first = false;
  }
  dialogue->Release();
  // A body that ends before its announced length is a broken transfer, not
  // a complete one.
  DWORD announced = 0, size = sizeof(announced);
  if (!record->closed && !record->aborted && record->code == 0 &&
      HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced, &size, nullptr) &&
      DWORD(record->bytesReceived) < announced) {
    record->code = 2;
    record->receiveResult = 2;
    record->lastError = ERROR_INTERNET_CONNECTION_RESET;
  }
}

struct ThreadStart {
  CVYNDispatchEx* object;
};

DWORD WINAPI RequestThread(void* parameter) {
  // The thread owns the start block and frees it on return; Open frees it only when the thread
  // could not be created.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  CVYNDispatchEx* object = start->object;
  VYNHTTPRequest* record = RecordOf(object);
  ProxyDialogue dialogue;
  bool haveProxyUser;
  {
    SectionLock lock(ProxyLock());
    haveProxyUser = !ProxyUser().empty();
  }
  // Credentials already known to the process are applied before the first send, which can save the
  // 407 round trip. The dialogue then also knows which user was tried.
  if (record && haveProxyUser && record->Request()) ApplyProxyCredentials(record->Request(), &dialogue);
  // Gives this thread a COM apartment of its own, which raising the page's handlers needs; the
  // matching OleUninitialize comes just before the object is released.
  OleInitialize(nullptr);
  // However the thread ends, a page waiting for the transfer is woken.
  HTTPRequestEventGuard ended(record ? record->transferComplete.get() : nullptr, true);
  while (record && !record->closed && !record->aborted) {
    // A request waiting for its next Send must not keep other requests out of the dialogue.
    dialogue.Release();
    WaitForSingleObject(record->sendRequested.get(), INFINITE);
    // Close and Abort set the same event as Send, so the flags tell why the thread woke.
    if (record->closed || record->aborted) break;
    SetReady(object, record, 20);
    std::string body;
    {
      SectionLock guard(record->lock);
      // Everything queued so far becomes one body. Two Sends of "ab" and "cd" made before the
      // thread wakes go out as "abcd".
      for (const std::string& part : record->sendQueue) body += part;
      record->sendQueue.clear();
    }
    // finished is cleared before the transfer begins, so GetInfo does not report the one before as
    // this one's end.
    record->finished = 0;
    InterlockedExchange(&record->stage, kStageSending);
    HINTERNET request = record->Request();
    bool sent = false, failed = false;
    if (record->mode == 1) {
      sent = request && SendRequest(record, request, body);
      failed = !sent;
      if (sent) InterlockedExchangeAdd(&record->bytesSent, LONG(body.size()));
    } else {
      // Streamed: every Send writes its part; the request ends (and the
      // response is read) once the announced total has been written.
      DWORD written = 0;
      DWORD error = ERROR_INVALID_HANDLE;
      if (request) {
        BeginStage(record, kStageSending);
        error = CompleteCall(record, InternetWriteFile(request, body.data(), DWORD(body.size()), &written));
      }
      if (error) {
        failed = true;
        record->lastError = LONG(error);
      } else {
        InterlockedExchangeAdd(&record->bytesSent, LONG(written));
        // Example with an announced total of 10: a part of 4 bytes leaves bytesSent at 4, and the
        // loop goes back to wait for more. A part of 6 brings it to 10, the request is ended and
        // its response read. sent stays false until then, which is how the code below knows an
        // intermediate part.
        if (DWORD(record->bytesSent) >= record->streamTotal) {
          BeginStage(record, kStageSending);
          error = CompleteCall(record, HttpEndRequestA(request, nullptr, 0, DWORD_PTR(record)));
          sent = error == 0;
          failed = !sent;
          if (failed) record->lastError = LONG(error);
        }
      }
    }
    // Code and sendResult are stored before the event below wakes a Send that returns them.
    record->code = failed ? 2 : 0;
    record->sendResult = failed ? 2 : 0;
    if (record->onDataSent) FireHandler(object, record->onDataSent, {Number(record->sendResult), ObjectArgument(object)});
    // Set before the response is read, so a synchronous Send returns once the body is out and does
    // not wait for the answer.
    SetEvent(record->sendFinished.get());
    if (sent) ReadResponse(object, record, request, body, &dialogue);
    // The outcome is settled before the page is woken to read it.
    if (record->aborted) {
      record->code = kCodeAborted;
      record->receiveResult = kCodeAborted;
    }
    // A part of a streamed body written is no end of the transfer.
    if (!sent && !failed && !record->aborted) continue;
    // The flag and the codes come before the events, so a page woken by either event reads the
    // final state. The fragment event is set as well, because a page waiting for another chunk
    // would otherwise wait for one that does not come.
    record->finished = 1;
    SetEvent(record->fragment.get());
    SetEvent(record->transferComplete.get());
    SetReady(object, record, record->aborted ? 50 : 60);
    // A streamed request is opened for one body, so the thread ends with its response. A request
    // sent whole goes back to wait for the next Send.
    if (record->mode == 2 && sent) break;
  }
  ended.Leave();  // before the record may go
  dialogue.Release();
  OleUninitialize();
  // Gives back the reference Open added for this thread. Neither object nor record may be touched
  // after it.
  object->Release();  // may destroy the object and its record
  return 0;
}

// Ends the request and waits for its thread, serving the page's messages meanwhile. The order
// matters: the flags go first, so that a thread woken by the events below sees them and leaves its
// loops, and the lists are cleared after the wait, when the thread has normally stopped filling
// them.
void CloseRequest(VYNHTTPRequest* record, HWND page) {
  // The page messages served below may call Open: it is refused meanwhile.
  InterlockedExchange(&record->closing, 1);
  InterlockedExchange(&record->running, 0);
  InterlockedExchange(&record->closed, 1);
  // The thread's wait for a pending call ends; closing the handles makes
  // WinINet give that call up; the event wakes a thread waiting for the
  // next Send.
  SetEvent(record->cancelled.get());
  record->CloseInternetHandles();
  // A thread waiting for work and page methods waiting for a result sit on different events, so
  // each is set.
  SetEvent(record->sendRequested.get());
  SetEvent(record->transferComplete.get());
  SetEvent(record->fragment.get());
  SetEvent(record->sendFinished.get());
  // The thread may be delivering an event to this very thread: serve it.
  if (record->thread && GetThreadId(record->thread.get()) != GetCurrentThreadId()) {
    // The wait is limited to ten seconds. It is skipped when this already is the request thread,
    // which happens when its own final Release destroys the object: waiting for itself could only
    // run into the time limit.
    WaitOnPage(page, record->thread.get(), 10000);
  }
  record->thread.reset();
  // Later calls report this error; it replaces whatever the cancelled transfer left.
  record->lastError = ERROR_NO_DATA;
  {
    // Dropping the output handle under the lock keeps it from closing in the middle of a chunk
    // being written.
    SectionLock guard(record->lock);
    record->receiveList.clear();
    record->outputHandle.reset();
  }
  // The page's handlers are dropped with the request: a later Open starts
  // without them.
  record->RevokeHandlers();
  InterlockedExchange(&record->closing, 0);
}

// The request URL with its spaces escaped, as the URL cache names it.
std::string CacheUrl(const VYNHTTPRequest* record) {
  std::string url;
  for (char c : record->url) {
    if (c == ' ') {
      url += "%20";
    } else {
      url += c;
    }
  }
  return url;
}

// Adds the cache entry of the request URL to the answer; locking keeps the
// entry's file until UnlockCache. False when the cache has no entry.
bool AddCacheInfo(const VYNHTTPRequest* record, CVYNDispatchEx* answer, bool lock) {
  if (record->url.empty()) return false;
  std::string url = CacheUrl(record);
  // The first call passes no buffer and so only reports the size needed. A missing entry leaves
  // size at 0, which the range check below turns into false.
  DWORD size = 0;
  if (lock) {
    RetrieveUrlCacheEntryFileA(url.c_str(), nullptr, &size, 0);
  } else {
    GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size);
  }
  if (size < sizeof(INTERNET_CACHE_ENTRY_INFOA) || size > 1024 * 1024) return false;
  // The entry is a fixed structure followed by the texts it points to, so it needs a buffer of the
  // reported size rather than a plain structure.
  std::vector<BYTE> bytes(size);
  auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(bytes.data());
  entry->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOA);
  BOOL found = lock ? RetrieveUrlCacheEntryFileA(url.c_str(), entry, &size, 0) : GetUrlCacheEntryInfoA(url.c_str(), entry, &size);
  if (!found) return false;
  if (answer) VYNAddCacheEntryProperties(entry, answer);
  return true;
}

// Fills the answer of both GetInfo and Receive. The header values are added only when a response
// has arrived, so the page can tell their absence from an empty value. Receive calls this with the
// record's lock held, and Request() enters it again on the same thread, so the lock must allow
// that.
void AddRequestInfo(VYNHTTPRequest* record, CVYNDispatchEx* answer) {
  VYNAddBoolProperty(answer, L"Finished", record->finished != 0);
  VYNAddUIntProperty(answer, L"BytesReceived", ULONG(record->bytesReceived));
  VYNAddUIntProperty(answer, L"BytesSent", ULONG(record->bytesSent));
  VYNAddUIntProperty(answer, L"VYNState", ULONG(record->stage));
  AddCacheInfo(record, answer, false);
  std::string text;
  HINTERNET request = record->Request();
  if (QueryText(request, HTTP_QUERY_STATUS_CODE, &text)) {
    VYNAddStringPropertyA(answer, L"HeaderStatusCode", text.c_str());
    if (QueryText(request, HTTP_QUERY_STATUS_TEXT, &text)) VYNAddStringPropertyA(answer, L"HeaderStatusText", text.c_str());
    DWORD length = 0, size = sizeof(length);
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
      VYNAddUIntProperty(answer, L"HeaderContentLength", length);
  }
  DispatchExSetResult(answer, record->code, 0, ULONG(record->lastError), 1);
}

// Walks receiveList, so the caller must hold the record's lock, as Receive does. With an output
// file open the content is just the newest chunk.
void AddContent(VYNHTTPRequest* record, CVYNDispatchEx* answer) {
  std::string joined;
  for (const std::string& chunk : record->receiveList) joined += chunk;
  std::string type;
  bool utf8 = QueryText(record->Request(), HTTP_QUERY_CONTENT_TYPE, &type) && StrIStr(type.c_str(), "utf-8") != nullptr;
  std::string text(joined.c_str());  // up to the first zero byte
  if (utf8) {
    // The length of -1 makes the count include the terminating zero, so the wide buffer has room
    // for it.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 1), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
    VYNAddStringProperty(answer, L"Content", wide.c_str());
    // Counted in bytes of UTF-16 with the terminator, while the other branch gives the bytes
    // received. For "abc" this is (3 + 1) * 2 = 8 with UTF-8 content and 3 otherwise.
    VYNAddUIntProperty(answer, L"ContentLength", ULONG(length > 0 ? length : 1) * 2);
  } else {
    VYNAddStringPropertyA(answer, L"Content", text.c_str());
    // Counts all joined bytes, also those after a zero byte at which the Content text stops.
    VYNAddUIntProperty(answer, L"ContentLength", ULONG(joined.size()));
  }
}

// A connection or request handle that WinINet creates after its call
// answered ERROR_IO_PENDING: the status callback hands it over (at most five
// seconds, serving calls to the page's thread meanwhile). Null otherwise,
// with the last error set.
HINTERNET AwaitCreatedHandle(VYNHTTPRequest* record) {
  // Reads the last error of the call that has just returned null, so it must be called directly
  // after it.
  if (GetLastError() != ERROR_IO_PENDING) return nullptr;
  if (!WaitServingCalls(record->stageDone[record->stage].get(), 5000)) {
    SetLastError(ERROR_INTERNET_TIMEOUT);
    return nullptr;
  }
  // The callback writes asyncResult under this lock. A null handle with the event set means that
  // the call completed with an error.
  SectionLock live(LiveRecordsLock());
  HINTERNET handle = reinterpret_cast<HINTERNET>(record->asyncResult);
  if (!handle) SetLastError(DWORD(record->asyncError ? record->asyncError : ERROR_INTERNET_INTERNAL_ERROR));
  return handle;
}

// Builds session, connection and request in that order and then starts the thread. A failure
// returns 2 with lastError set. Handles made up to that point stay in the record, so a further
// Open is refused and Close or the destructor releases them.
LONG Open(CVYNDispatchEx* object, VYNHTTPRequest* record, const DISPPARAMS* params) {
  record->verb = AnsiArgument(params, 0);
  record->url = AnsiArgument(params, 1);
  UINT count = ArgumentCount(params);
  record->port = count >= 3 ? VariantToInt(Argument(params, 2)) : 80;
  record->requestFlags = count >= 4 ? DWORD(VariantToInt(Argument(params, 3))) : 0;
  std::string escaped;
  for (char c : record->url) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
  char host[2056] = {}, path[2036] = {}, extra[2036] = {};
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof(host);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof(path);
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof(extra);
  // The limits follow the buffers: a host, path or query that does not fit makes WinINet refuse
  // the URL, and the length test stops longer URLs before that. An error of -1 marks a URL that
  // could not be taken apart.
  if (escaped.size() >= 2056 || !InternetCrackUrlA(escaped.c_str(), DWORD(escaped.size()), 0, &parts)) {
    record->lastError = -1;
    return 2;
  }
  bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (escaped.find("://") != std::string::npos) {
    // Cuts out the part between "://" and the next slash, question mark or hash sign, so that a
    // colon in the path or query is not mistaken for a port.
    size_t hostEnd = escaped.find_first_of("/?#", escaped.find("://") + 3);
    std::string authority = escaped.substr(escaped.find("://") + 3, hostEnd - escaped.find("://") - 3);
    if (authority.find(':') != std::string::npos || secure) record->port = parts.nPort;
  }
  std::string objectName = std::string(path[0] ? path : "/") + extra;
  std::string agent = record->userAgent.empty() ? HttpDefaultUserAgent() : record->userAgent;
  if (record->keepAlive) record->requestFlags |= INTERNET_FLAG_KEEP_CONNECTION;
  if (record->mode == 2) record->requestFlags |= INTERNET_FLAG_NO_CACHE_WRITE;
  DWORD flags = record->requestFlags | INTERNET_FLAG_NO_UI | (secure ? INTERNET_FLAG_SECURE : 0);
  // The asynchronous flag is added whatever the page passes, because StatusCallback and
  // CompleteCall rely on pending calls. Empty proxy texts go in as null.
  HINTERNET internet = InternetOpenA(agent.c_str(), record->accessType, record->proxyName.empty() ? nullptr : record->proxyName.c_str(),
                                     record->proxyBypass.empty() ? nullptr : record->proxyBypass.c_str(),
                                     record->constructorFlags | INTERNET_FLAG_ASYNC);
  if (!internet) {
    record->lastError = LONG(GetLastError());
    return 2;
  }
  {
    // Each handle is stored as soon as it exists, so that a failure in a later step leaves it
    // where CloseInternetHandles finds it.
    SectionLock guard(record->lock);
    record->internet = internet;
  }
  // Set on the session before the connection and the request are made, because they inherit the
  // callback from it.
  if (InternetSetStatusCallback(internet, StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK) {
    record->lastError = LONG(GetLastError());
    return 2;
  }
  auto applyTimeout = [&](DWORD option, LONG value) {
    if (value >= 0) SetRequestOption(internet, option, &value, sizeof(value));
  };
  applyTimeout(INTERNET_OPTION_CONNECT_TIMEOUT, record->connectTimeout);
  applyTimeout(INTERNET_OPTION_SEND_TIMEOUT, record->sendTimeout);
  applyTimeout(INTERNET_OPTION_RECEIVE_TIMEOUT, record->receiveTimeout);
  BeginStage(record, kStageConnecting);
  // The record goes along as context. WinINet makes no callbacks for a call whose context is zero,
  // and StatusCallback looks the record up by this value.
  HINTERNET connection = InternetConnectA(internet, host, INTERNET_PORT(record->port),
                                          record->user.empty() ? nullptr : record->user.c_str(),
                                          record->userPassword.Get().empty() ? nullptr : record->userPassword.Get().c_str(),
                                          INTERNET_SERVICE_HTTP, 0, DWORD_PTR(record));
  if (!connection) connection = AwaitCreatedHandle(record);
  if (!connection) {
    record->lastError = LONG(GetLastError());
    return 2;
  }
  {
    SectionLock guard(record->lock);
    record->connection = connection;
  }
  BeginStage(record, kStageOpening);
  HINTERNET request = HttpOpenRequestA(connection, record->verb.c_str(), objectName.c_str(),
                                       record->version.empty() ? nullptr : record->version.c_str(),
                                       record->referer.empty() ? nullptr : record->referer.c_str(), nullptr, flags,
                                       DWORD_PTR(record));
  if (!request) request = AwaitCreatedHandle(record);
  if (!request) {
    record->lastError = LONG(GetLastError());
    return 2;
  }
  {
    SectionLock guard(record->lock);
    record->request = request;
  }
  // A streamed request is started here with its total length; each Send then writes a part of the
  // body from the request thread.
  if (record->mode == 2) {
    BeginStage(record, kStageStreamOpen);
    INTERNET_BUFFERSA buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = record->streamTotal;
    BOOL opened = HttpSendRequestExA(request, &buffers, nullptr, 0, DWORD_PTR(record));
    DWORD error = opened ? 0 : GetLastError();
    if (error == ERROR_IO_PENDING) error = WaitServingCalls(record->stageDone[kStageStreamOpen].get(), 5000)
                                               ? DWORD(record->asyncError) : ERROR_INTERNET_TIMEOUT;
    if (error) {
      record->lastError = LONG(error);
      return 2;
    }
  }
  // Set before the thread exists: the thread may start at once, and SetReady and the handler calls
  // do nothing while running is 0.
  InterlockedExchange(&record->running, 1);
  CVYNDispatchEx::SetReadyState(10, object, 0);
  // The reference belongs to the thread, which gives it back as its last act. It keeps object and
  // record alive even if the page drops the object during a transfer; when no thread starts, it is
  // released below.
  object->AddRef();
  auto* start = new ThreadStart{object};
  record->thread.reset(CreateThread(nullptr, 0, RequestThread, start, 0, nullptr));
  if (!record->thread) {
    delete start;
    object->Release();
    record->lastError = LONG(GetLastError());
    return 2;
  }
  record->lastError = 0;
  return 0;
}

void DefineOpenValues(CVYNDispatchEx* object, const VYNHTTPRequest* record) {
  IDispatchEx* self = static_cast<IDispatchEx*>(object);
  VYNDefineGlobalString(self, L"Address", record->url.c_str());
  VYNDefineGlobalNumber(self, L"Port", ULONG(record->port));
  VYNDefineGlobalString(self, L"Verb", record->verb.c_str());
  VYNDefineGlobalNumber(self, L"OpenFlags", record->requestFlags);
  VYNDefineGlobalNumber(self, L"AccessType", record->accessType);
  VYNDefineGlobalString(self, L"ProxyName", record->proxyName.c_str());
  VYNDefineGlobalString(self, L"ProxyBypass", record->proxyBypass.c_str());
  VYNDefineGlobalNumber(self, L"ConstructorFlags", record->constructorFlags);
}

// 1 when WinINet took the header line, 0 when it refused it or when no request is open.
LONG HeaderCall(VYNHTTPRequest* record, const std::string& line, DWORD modifiers) {
  HINTERNET request = record->Request();
  return request && HttpAddRequestHeadersA(request, line.c_str(), DWORD(line.size()), modifiers) ? 1 : 0;
}

bool NoLineBreak(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// A wrong number of arguments comes back as an HRESULT and so as a script error. A refusal for the
// state of the request comes back as S_OK with an answer object that carries the code.
HRESULT CallMethod(CVYNDispatchEx* object, VYNHTTPRequest* record, DISPID member, DISPPARAMS* params, VARIANT* result) {
  UINT count = ArgumentCount(params);
  switch (member) {
    case kHttpOpen: {
      if (count < 2 || count > 4) return DISP_E_BADPARAMCOUNT;
      if (record->closing) {
        CodedResult(object, result, 2, ERROR_BUSY);
        return S_OK;
      }
      // The session handle marks an opened object, including one whose Open failed in a later
      // step. Its handles must be closed before others may take their place.
      if (record->internet) {
        CodedResult(object, result, kCodeAlreadyExists, -1);
        return S_OK;
      }
      LONG code = Open(object, record, params);
      record->code = code;
      CodedResult(object, result, code, record->lastError);
      // An Open that came as far as starting its thread tells the page what
      // it opened, as named values of the object.
      if (record->running) DefineOpenValues(object, record);
      return S_OK;
    }
    case kHttpAddHeader:
    case kHttpSetHeader:
    case kHttpDeleteHeader: {
      UINT needed = member == kHttpDeleteHeader ? 1 : 2;
      // AddHeader takes an optional third argument with modifiers for WinINet; the other two
      // methods take exactly what they need.
      if (count < needed || count > (member == kHttpAddHeader ? 3u : needed)) return DISP_E_BADPARAMCOUNT;
      if (!record->Request()) {
        CodedResult(object, result, kCodeAlreadyExists, -1);
        return S_OK;
      }
      std::string name = AnsiArgument(params, 0);
      std::string value = member == kHttpDeleteHeader ? std::string() : AnsiArgument(params, 1);
      // A line break would add headers of its own.
      if (!NoLineBreak(name) || !NoLineBreak(value)) {
        TruthResult(object, result, false);
        return S_OK;
      }
      DWORD modifiers = member == kHttpAddHeader ? (count == 3 ? DWORD(VariantToInt(Argument(params, 2))) : 0x20000000u)
                                                 : 0x80000000u;
      // A delete passes the name with an empty value. For a header X-Tag with value 5 the line is
      // "X-Tag: 5", and to delete it "X-Tag:".
      std::string line = member == kHttpDeleteHeader ? name + ":" : name + ": " + value;
      TruthResult(object, result, HeaderCall(record, line, modifiers) != 0);
      return S_OK;
    }
    case kHttpGetHeader: {
      if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
      HINTERNET request = record->Request();
      if (!request) {
        CodedResult(object, result, kCodeAlreadyExists, -1);
        return S_OK;
      }
      std::string name = AnsiArgument(params, 0);
      DWORD level = HTTP_QUERY_CUSTOM | (count == 2 && VariantToInt(Argument(params, 1)) == 1 ? HTTP_QUERY_FLAG_REQUEST_HEADERS : 0);
      std::vector<std::string> values;
      // One header may occur several times. WinINet moves index on with each value found and fails
      // after the last one, which ends the loop; the cap of 1000 bounds it in any case.
      for (DWORD index = 0; values.size() < 1000;) {
        // The buffer works both ways: the name goes in and the value comes out over it, so the
        // name has to be written again before each query.
        std::vector<char> buffer(name.size() + 1024);
        std::memcpy(buffer.data(), name.c_str(), name.size() + 1);
        DWORD size = DWORD(buffer.size() - 1);
        DWORD before = index;
        if (!HttpQueryInfoA(request, level, buffer.data(), &size, &index)) {
          if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
          // size now holds the room needed. The buffer is enlarged, the name put back and index
          // restored, so the same occurrence is asked for again.
          buffer.assign(size + 2 + name.size(), 0);
          std::memcpy(buffer.data(), name.c_str(), name.size() + 1);
          index = before;
          if (!HttpQueryInfoA(request, level, buffer.data(), &size, &index)) break;
        }
        values.emplace_back(buffer.data(), size);
        // If index did not move, the next query would return the same value again.
        if (index == before) break;
      }
      CVYNDispatchEx* answer = TruthObject(object, !values.empty());
      if (answer) {
        // The page finds Header for a single value, Headers as an array for several, and just
        // Count with 0 for none.
        if (values.size() == 1) VYNAddStringPropertyA(answer, L"Header", values[0].c_str());
        if (values.size() > 1) {
          auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
          for (const std::string& one : values) JSArrayAppendString(array, one.c_str());
          VYNAddArrayProperty(answer, L"Headers", array);
          JSArrayDelete(array);
        }
        VYNAddUIntProperty(answer, L"Count", ULONG(values.size()));
        if (result) ReturnObject(answer, result); else answer->Release();
      }
      return S_OK;
    }
    case kHttpGetAllHeaders: {
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      HINTERNET request = record->Request();
      if (!request) {
        CodedResult(object, result, kCodeAlreadyExists, -1);
        return S_OK;
      }
      DWORD level = HTTP_QUERY_RAW_HEADERS | (count == 1 && VariantToInt(Argument(params, 0)) == 1 ? HTTP_QUERY_FLAG_REQUEST_HEADERS : 0);
      DWORD size = 0;
      // Called without a buffer to learn the size; size stays 0 when there is nothing to report,
      // and the answer is then false.
      HttpQueryInfoA(request, level, nullptr, &size, nullptr);
      // The raw form is a row of zero-terminated strings with an empty one at the end. Two extra
      // zero bytes make sure the walk over it stops.
      std::vector<char> buffer(size + 2);
      bool ok = size && HttpQueryInfoA(request, level, buffer.data(), &size, nullptr);
      CVYNDispatchEx* answer = TruthObject(object, ok);
      if (answer) {
        if (ok) {
          VYNAddMultiStringArrayProperty(L"Headers", buffer.data(), buffer.size(), answer);
        }
        if (result) ReturnObject(answer, result); else answer->Release();
      }
      return S_OK;
    }
    case kHttpSend: {
      if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
      DWORD flags = count == 2 ? DWORD(VariantToInt(Argument(params, 1))) : 0;
      // A transactional Send run while a call of this object waits would
      // take (or reset) the outcome that call waits for. A streamed Send only
      // queues the next part (a VYNOnDataSent handler sends it while the page
      // waits for the response).
      if (record->mode == 1 && record->pageWaits) {
        CodedResult(object, result, 2, ERROR_BUSY);
        return S_OK;
      }
      {
        SectionLock guard(record->lock);
        record->sendQueue.push_back(AnsiArgument(params, 0));
      }
      // The old completion is cleared before the thread is woken. The other way round, a fast
      // response could be signalled and then wiped out, and Receive would wait for it in vain.
      ResetEvent(record->transferComplete.get());
      SetEvent(record->sendRequested.get());
      if (record->mode == 1) {
        // The asynchronous send that also wants the response is turned into a Receive of the whole
        // response, whose answer object becomes the result of this Send.
        if ((flags & kHttpSendAsynch) && (flags & kHttpSendWaitResponse)) {
          VARIANT all;
          VariantInit(&all);
          all.vt = VT_UI4;
          all.ulVal = kHttpReceiveAll;
          DISPPARAMS receiveParams = {&all, nullptr, 1, 0};
          return HTTPObjectDispatch(object, kHttpReceive, 1033, DISPATCH_METHOD, &receiveParams, result, nullptr, nullptr);
        }
        // Without the asynchronous flag, or with the ensure flag, the call waits until the body is
        // out. Otherwise it returns at once with the code as it stands. A streamed part is not
        // waited for at all.
        if (!(flags & kHttpSendAsynch) || (flags & kHttpSendEnsure)) {
          PageWait wait(record);
          if (!WaitOnPage(object->OwnerWindow(), record->sendFinished.get())) record->code = 2;
        }
      }
      CodedResult(object, result, record->code, record->lastError);
      return S_OK;
    }
    case kHttpReceive: {
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      DWORD flags = count == 1 ? DWORD(VariantToInt(Argument(params, 0))) : 0;
      // Waiting for everything takes precedence when both flags are given. With neither flag,
      // Receive returns at once with what has arrived so far.
      HANDLE awaited = (flags & kHttpReceiveAll) ? record->transferComplete.get()
                       : (flags & kHttpReceiveFragment) ? record->fragment.get() : nullptr;
      if (awaited) {
        PageWait wait(record);
        WaitOnPage(object->OwnerWindow(), awaited);
      }
      // Taken only after the wait: the request thread needs this lock to store its chunks, so
      // holding it while waiting would stop the very transfer being waited for.
      SectionLock guard(record->lock);
      CVYNDispatchEx* answer = VYNCreateReturnObject(object->OwnerWindow(), 0, 0, static_cast<ULONG>(-1), 1);
      if (answer) {
        AddRequestInfo(record, answer);
        if (record->receiveResult == 0) AddContent(record, answer);
        if (result) ReturnObject(answer, result); else answer->Release();
      }
      // What was handed out is dropped under the same lock, so a chunk arriving meanwhile is not
      // lost and the next Receive starts with it.
      record->receiveList.clear();
      return S_OK;
    }
    case kHttpResetCache: {
      SectionLock guard(record->lock);
      record->receiveList.clear();
      // Left early, so the answer object is built without the lock and does not hold up the
      // request thread.
      guard.Unlock();
      TruthResult(object, result, true);
      return S_OK;
    }
    case kHttpGetInfo: {
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      DWORD flags = count == 1 ? DWORD(VariantToInt(Argument(params, 0))) : 0;
      // Waits only while nothing has arrived yet and the request runs; otherwise there is already
      // something to report, or no chunk to expect.
      if ((flags & kHttpGetInfoSynch) && record->bytesReceived == 0 && record->running) {
        PageWait wait(record);
        WaitOnPage(object->OwnerWindow(), record->fragment.get());
      }
      CVYNDispatchEx* answer = TruthObject(object, true);
      if (answer) {
        AddRequestInfo(record, answer);
        if (result) ReturnObject(answer, result); else answer->Release();
      }
      return S_OK;
    }
    case kHttpAbort:
      if (count > 2) return DISP_E_BADPARAMCOUNT;
      // The codes are stored before the mark is set. The event wakes a thread waiting for its next
      // Send, while a thread in the middle of a transfer notices the mark between two reads.
      record->code = kCodeAborted;
      record->receiveResult = kCodeAborted;
      InterlockedExchange(&record->aborted, 1);
      SetEvent(record->sendRequested.get());
      TruthResult(object, result, true);
      return S_OK;
    case kHttpClose:
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      // running alone does not suffice: an Open that failed half way has a session handle to close
      // without ever having run.
      if (record->running || record->internet) CloseRequest(record, object->OwnerWindow());
      TruthResult(object, result, true);
      return S_OK;
    case kHttpLockCache:
    case kHttpUnlockCache: {
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      if (member == kHttpUnlockCache) {
        TruthResult(object, result, UnlockUrlCacheEntryFileA(CacheUrl(record).c_str(), 0) != FALSE);
        return S_OK;
      }
      CVYNDispatchEx* answer = TruthObject(object, true);
      // The answer is made first because the entry's values are written into it. When the cache
      // has no entry it is thrown away and a plain false returned.
      if (!AddCacheInfo(record, answer, true)) {
        if (answer) answer->Release();
        TruthResult(object, result, false);
        return S_OK;
      }
      if (!answer) return S_OK;
      if (result) {
        ReturnObject(answer, result);
      } else {
        answer->Release();
      }
      return S_OK;
    }
    case kHttpSetOutputStream:
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      // Has to come before Open, which looks at mode to start the request as a streamed one and
      // passes the total on.
      record->streamTotal = DWORD(VariantToInt(Argument(params, 0)));
      record->mode = 2;
      TruthResult(object, result, true);
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// Texts of the properties.
std::string* TextField(VYNHTTPRequest* record, DISPID member) {
  switch (member) {
    case kHttpVersion: return &record->version;
    case kHttpAcceptTypes: return &record->acceptTypes;
    case kHttpReferer: return &record->referer;
    case kHttpUser: return &record->user;
    case kHttpUserAgent: return &record->userAgent;
    case kHttpCertificate: return &record->certificate;
    case kHttpOutputFile: return &record->outputFile;
    case kHttpProxyUser: return &record->proxyUser;
    default: return nullptr;
  }
}

SecureText* SecretField(VYNHTTPRequest* record, DISPID member) {
  switch (member) {
    case kHttpUserPassword: return &record->userPassword;
    case kHttpProxyUserPassword: return &record->proxyUserPassword;
    case kHttpCertificatePassword: return &record->certificatePassword;
    default: return nullptr;
  }
}

DWORD* HandlerField(VYNHTTPRequest* record, DISPID member) {
  switch (member) {
    case kHttpOnDataAvailable: return &record->onDataAvailable;
    case kHttpOnDataSent: return &record->onDataSent;
    case kHttpOnHeaderStatusChange: return &record->onHeaderStatusChange;
    default: return nullptr;
  }
}

// The numbers are plain LONGs, so one path in Property serves them all; TimeoutOption tells which
// also go to WinINet.
LONG* NumberField(VYNHTTPRequest* record, DISPID member) {
  switch (member) {
    case kHttpConnectTimeout: return &record->connectTimeout;
    case kHttpReceiveTimeout: return &record->receiveTimeout;
    case kHttpSendTimeout: return &record->sendTimeout;
    case kHttpReceiveBufferSize: return &record->receiveBufferSize;
    case kHttpOnDataAvailableRate: return &record->dataRate;
    default: return nullptr;
  }
}

// The WinINet option a time-out property sets on an open request; 0 for
// the other numbers.
DWORD TimeoutOption(DISPID member) {
  switch (member) {
    case kHttpConnectTimeout: return INTERNET_OPTION_CONNECT_TIMEOUT;
    case kHttpReceiveTimeout: return INTERNET_OPTION_RECEIVE_TIMEOUT;
    case kHttpSendTimeout: return INTERNET_OPTION_SEND_TIMEOUT;
    default: return 0;
  }
}

// Proxy credentials given to an open request keep its proxy connection.
void AddProxyKeepAlive(HINTERNET request) {
  static const char kLine[] = "Proxy-Connection: Keep-Alive";
  HttpAddRequestHeadersA(request, kLine, DWORD(sizeof(kLine) - 1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
}

bool* TruthField(VYNHTTPRequest* record, DISPID member) {
  switch (member) {
    case kHttpKeepAlive: return &record->keepAlive;
    case kHttpIgnoreOffline: return &record->ignoreOffline;
    case kHttpAllowUnknownAuthority: return &record->allowUnknownAuthority;
    default: return nullptr;
  }
}

HRESULT Property(CVYNDispatchEx* object, VYNHTTPRequest* record, DISPID member, WORD flags, DISPPARAMS* params,
                 VARIANT* result) {
  bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // Script engines may combine flags. A put is recognised first, and a call that is neither put
  // nor get is refused.
  if (!put && !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (put && ArgumentCount(params) != 1 && params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
  // In a property put the new value is the argument at index 0.
  const VARIANT* value = put ? &params->rgvarg[0] : nullptr;
  if (member == kHttpStatusCode || member == kHttpStatusText) {
    if (put) return DISP_E_MEMBERNOTFOUND;
    std::string text;
    if (result) {
      VariantInit(result);
      // Before a response has arrived the property reads as null rather than as an empty text.
      if (QueryText(record->Request(), member == kHttpStatusCode ? HTTP_QUERY_STATUS_CODE : HTTP_QUERY_STATUS_TEXT, &text))
        MakeVariantString(text.c_str(), result);
      else
        result->vt = VT_NULL;
    }
    return S_OK;
  }
  if (std::string* text = TextField(record, member)) {
    if (put) {
      if (member == kHttpOutputFile || member == kHttpCertificate) {
        // The page's path with its macros expanded, resolved and normalised.
        char* resolved = VariantToResolvedPath(value, 0, TRUE);
        *text = resolved ? resolved : "";
        if (resolved) MemFree(resolved);
      } else {
        *text = AnsiOf(value);
      }
      // The stored text is there for a later Open to read. If a request is open already, user and
      // proxy user are also set on it directly, since Open does not run again for it.
      HINTERNET request = record->Request();
      if (request && !text->empty()) {
        if (member == kHttpUser) SetRequestOption(request, INTERNET_OPTION_USERNAME, &(*text)[0], DWORD(text->size()));
        if (member == kHttpProxyUser) {
          AddProxyKeepAlive(request);
          SetRequestOption(request, INTERNET_OPTION_PROXY_USERNAME, &(*text)[0], DWORD(text->size()));
        }
      }
      if (member == kHttpOutputFile) {
        // Assigning the path creates the file at once and empties one that exists; an empty path
        // closes the current file. The lock keeps the change from falling between the parts of a
        // chunk being written.
        SectionLock guard(record->lock);
        record->outputHandle.reset(text->empty() ? nullptr
                                                 : OpenFileThroughHooks(text->c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0));
      }
    } else if (result) {
      MakeVariantString(text->c_str(), result);
    }
    return S_OK;
  }
  if (SecureText* secret = SecretField(record, member)) {
    if (put) {
      std::string text = AnsiOf(value);
      secret->Set(text);
      HINTERNET request = record->Request();
      if (request && !text.empty()) {
        if (member == kHttpUserPassword) SetRequestOption(request, INTERNET_OPTION_PASSWORD, &text[0], DWORD(text.size()));
        if (member == kHttpProxyUserPassword) {
          AddProxyKeepAlive(request);
          SetRequestOption(request, INTERNET_OPTION_PROXY_PASSWORD, &text[0], DWORD(text.size()));
        }
      }
      // The record's secret is held by SecureText; this plain copy is wiped as soon as WinINet has
      // been given it.
      if (!text.empty()) SecureZeroMemory(&text[0], text.size());
    } else if (result) {
      // Write-only: a page reads back nothing.
      MakeVariantString("", result);
    }
    return S_OK;
  }
  if (DWORD* cookie = HandlerField(record, member)) {
    if (put) {
      // The old handler goes before the new one is looked at, so assigning a value that is no
      // object removes the handler. A cookie is stored instead of a pointer because the request
      // thread, in another apartment, raises the event.
      if (*cookie) GITRevokeInterface(*cookie);
      *cookie = 0;
      if (IDispatch* handler = VariantGetDispatch(value)) {
        *cookie = GITRegisterInterface(handler);
        handler->Release();
      }
    } else if (result) {
      VariantInit(result);
      if (*cookie) {
        if (IDispatch* handler = GITGetIDispatch(*cookie)) {
          result->vt = VT_DISPATCH;
          // The reference that comes with the handler passes to the result, and the script engine
          // releases it.
          result->pdispVal = handler;
        }
      }
    }
    return S_OK;
  }
  if (LONG* number = NumberField(record, member)) {
    if (put) {
      LONG n = VariantToInt(value);
      // A size of 0 or less is ignored and the old one kept. ReadStep takes the size as unsigned,
      // so -1 would ask for a buffer of about 4 GB.
      if (member != kHttpReceiveBufferSize || n > 0) *number = n;
      DWORD option = TimeoutOption(member);
      HINTERNET request = record->Request();
      // Open applies the stored time-outs to the session; a request that is already open gets the
      // change here.
      if (option && request) SetRequestOption(request, option, &n, sizeof(n));
    } else {
      SetNumber(result, *number);
    }
    return S_OK;
  }
  if (bool* truth = TruthField(record, member)) {
    if (put) {
      *truth = VariantToBool(value);
      HINTERNET request = record->Request();
      if (member == kHttpIgnoreOffline && request) {
        DWORD ignore = *truth ? 1 : 0;
        SetRequestOption(request, INTERNET_OPTION_IGNORE_OFFLINE, &ignore, sizeof(ignore));
      }
    } else if (result) {
      MakeVariantBool(result, *truth ? 1 : 0);
    }
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

// Gives a new object its members. Pages find them by these names, so renaming one breaks the
// scripts that use it. HTTPObjectDispatch tells the two tables apart by number: property ids must
// be 1000 or more, method ids below that.
void RegisterMembers(CVYNDispatchEx* object) {
  static const struct {
    DISPID id;
    const wchar_t* name;
  } kMethods[] = {{kHttpOpen, L"Open"}, {kHttpAddHeader, L"AddHeader"}, {kHttpSetHeader, L"SetHeader"},
                  {kHttpDeleteHeader, L"DeleteHeader"}, {kHttpGetHeader, L"GetHeader"},
                  {kHttpGetAllHeaders, L"GetAllHeaders"}, {kHttpSend, L"Send"}, {kHttpReceive, L"Receive"},
                  {kHttpResetCache, L"ResetCache"}, {kHttpGetInfo, L"GetInfo"}, {kHttpAbort, L"Abort"},
                  {kHttpClose, L"Close"}, {kHttpLockCache, L"LockCache"}, {kHttpUnlockCache, L"UnlockCache"},
                  {kHttpSetOutputStream, L"SetOutputStream"}},
    kProperties[] = {{kHttpVersion, L"Version"}, {kHttpAcceptTypes, L"AcceptTypes"}, {kHttpReferer, L"Referer"},
                     {kHttpUser, L"User"}, {kHttpUserPassword, L"UserPassword"}, {kHttpUserAgent, L"UserAgent"},
                     {kHttpKeepAlive, L"KeepAlive"}, {kHttpConnectTimeout, L"ConnectTimeout"},
                     {kHttpCertificate, L"Certificate"}, {kHttpOutputFile, L"OutputFile"},
                     {kHttpIgnoreOffline, L"IgnoreOffline"}, {kHttpProxyUser, L"ProxyUser"},
                     {kHttpProxyUserPassword, L"ProxyUserPassword"}, {kHttpReceiveTimeout, L"ReceiveTimeout"},
                     {kHttpSendTimeout, L"SendTimeout"}, {kHttpCertificatePassword, L"CertificatePassword"},
                     {kHttpOnDataAvailable, L"VYNOnDataAvailable"}, {kHttpReceiveBufferSize, L"ReceiveBufferSize"},
                     {kHttpStatusCode, L"StatusCode"}, {kHttpStatusText, L"StatusText"},
                     {kHttpOnDataAvailableRate, L"VYNOnDataAvaliableRate"}, {kHttpOnDataSent, L"VYNOnDataSent"},
                     {kHttpOnHeaderStatusChange, L"VYNOnHeaderStatusChange"},
                     {kHttpAllowUnknownAuthority, L"AllowUnknownCertificateAuthority"}};
  for (const auto& m : kMethods) RegisterMethod(object, m.id, m.name);
  for (const auto& p : kProperties) {
    DispatchExRegisterMember(p.id, p.name, kMemberKindProperty, object->Members(), object->Flags(), nullptr);
  }
}

}  // namespace

LONG HttpClientCallbackCompletions() { return g_callbackCompletions; }

// Answers 1 in every case, with or without an open request. The bytes go through the record's one
// read buffer, so no other read may be under way.
int VYNHTTPDrainResponse(CVYNDispatchEx* object) {
  VYNHTTPRequest* record = RecordOf(object);
  if (!record) return 1;
  HINTERNET request = record->Request();
  if (request) DrainResponse(record, request);
  return 1;
}

int VYNAddMultiStringArrayProperty(const wchar_t* name, const char* multiString, size_t length,
                                   CVYNDispatchEx* object) {
  auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
  if (!array) return 0;
  // Example: "A", "B" and the closing empty string take 5 bytes. The walk takes "A" at 0 and "B"
  // at 2, then finds the zero at 4 and stops. The length bounds each step, so a block without its
  // final zero is not read past its end.
  for (size_t at = 0; multiString && at < length && multiString[at];) {
    size_t item = strnlen(multiString + at, length - at);
    std::string text(multiString + at, item);
    JSArrayAppendString(array, text.c_str());
    at += item + 1;
  }
  // The local array is deleted right after the property has been added, whether or not that
  // succeeded.
  int added = VYNAddArrayProperty(object, name, array);
  JSArrayDelete(array);
  return added;
}

int VYNAddHexStringProperty(const wchar_t* prefix, ULONG value, CVYNDispatchEx* object, const wchar_t* name) {
  wchar_t text[16];
  // _snwprintf writes no terminator when the text fills the limit, so the last place is set to
  // zero by hand. The prefix "0x" with 255 gives "0xff". Eight digits leave room for a prefix of
  // up to seven characters; beyond that the end of the number is cut.
  _snwprintf(text, 15, L"%ls%lx", prefix ? prefix : L"", static_cast<unsigned long>(value));
  text[15] = 0;
  return VYNAddStringProperty(object, name, text);
}

// Null and "" count as equal, and an empty text sorts before others: (null, "") gives 0, ("", "a")
// gives -1 and ("a", "") gives 1. The result of _stricmp is used only when both have text, so it
// is not given a null.
int StrCompareNoCaseEmpty(const char* a, const char* b) {
  bool emptyA = !a || !*a, emptyB = !b || !*b;
  if (emptyA || emptyB) return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
  return _stricmp(a, b);
}

void SetHttpClientApplication(const std::string& name, const std::string& version) {
  // Takes effect with the next Open that falls back on the default agent; sessions already open
  // keep the text they were made with.
  SectionLock lock(AgentLock());
  // Kept to what a header line can carry whole.
  AgentApplication() = (name + " " + version).substr(0, 1024);
}

std::string HttpDefaultUserAgent() {
  SectionLock lock(AgentLock());
  return "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; VYNCC 3.1; " + AgentApplication() + ";)";
}

void SetHTTPProxyCredentials(const std::string& user, const std::string& password) {
  // Both values change under one lock, so ApplyProxyCredentials cannot pick up a new user with an
  // old password. Requests waiting in the proxy dialogue notice the change by the user's name.
  SectionLock lock(ProxyLock());
  ProxyUser() = user;
  ProxyPassword().Set(password);
}

// Deletes cookies by setting each again with an expiry date in the past. Returns 0 when the URL is
// null or cannot be parsed, or when no cookies can be read for it, and 1 once the list has been
// walked.
int DeleteURLCookies(const char* url) {
  if (!url) return 0;
  char host[1024] = {};
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof(host);
  if (!InternetCrackUrlA(url, 0, 0, &parts)) return 0;
  DWORD size = 0;
  InternetGetCookieExA(url, nullptr, nullptr, &size, INTERNET_COOKIE_HTTPONLY, nullptr);
  if (size == 0) return 0;
  // The spare bytes are zero, so the text is terminated whatever the reported size counts.
  std::vector<char> cookies(size + 4);
  if (!InternetGetCookieExA(url, nullptr, cookies.data(), &size, INTERNET_COOKIE_HTTPONLY, nullptr)) return 0;
  const char* p = cookies.data();
  while (*p) {
    std::string name;
    // Takes the name up to the equals sign and skips spaces. "a=1; b=2" gives "a", moves on past
    // the semicolon and gives "b" from " b". The value is not needed.
    while (*p && *p != '=' && *p != ';' && name.size() < 2048) {
      if (*p != ' ') name.push_back(*p);
      p++;
    }
    if (!name.empty()) {
      // A date in the past that parsers accept (English month names).
      std::string expired = name + "=0; expires=Wed, 30-Oct-1974 00:00:00 GMT; path=/; domain=." + host + "; httponly";
      InternetSetCookieExA(url, nullptr, expired.c_str(), INTERNET_COOKIE_HTTPONLY, 0);
    }
    const char* next = std::strchr(p, ';');
    if (!next) break;
    p = next + 1;
  }
  return 1;
}

HRESULT VYNHTTPGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD, DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

// The single callback of the script class. Housekeeping calls create and delete the native record,
// a construct call on the class object makes a new instance, and everything else goes to a record
// that must exist.
HRESULT HTTPObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (IsHousekeeping(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new VYNHTTPRequest();
    } else if (object->CallState() == kCallStateDestroy) {
      VYNHTTPRequest* record = RecordOf(object);
      // Cleared before the request is closed: closing may serve page messages, and a call that one
      // of them makes on this object then finds no record instead of one about to be deleted.
      object->nativeRecord = nullptr;
      if (record) {
        if (record->running || record->internet) CloseRequest(record, object->OwnerWindow());
        delete record;
      }
    }
    return S_OK;
  }
  if (flags & DISPATCH_CONSTRUCT) {
    if (GetProcessState() != kProcessStateRunning) return DISP_E_UNKNOWNINTERFACE;
    UINT count = ArgumentCount(params);
    if (count > 4) return DISP_E_BADPARAMCOUNT;
    CVYNDispatchEx* created = NewObjectOfClass(object);
    if (!created) return E_OUTOFMEMORY;
    // Relies on the registration call above having given the new object its record while it was
    // being created.
    VYNHTTPRequest* record = RecordOf(created);
    if (count >= 1) record->accessType = DWORD(VariantToInt(Argument(params, 0)));
    if (count >= 2) record->proxyName = AnsiArgument(params, 1);
    if (count >= 3) record->proxyBypass = AnsiArgument(params, 2);
    if (count >= 4) record->constructorFlags = DWORD(VariantToInt(Argument(params, 3)));
    RegisterMembers(created);
    DispatchExSetSuccess(created);
    ReturnObject(created, result);
    return S_OK;
  }
  VYNHTTPRequest* record = RecordOf(object);
  if (!record) return DISP_E_MEMBERNOTFOUND;
  // Property and method ids share one number space, divided at 1000.
  if (member >= 1000) return Property(object, record, member, flags, params, result);
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  // A method may wait, serving page messages meanwhile; one of them may drop
  // the page's last reference: the call holds one of its own.
  struct Hold {
    // The matching Release runs after CallMethod has returned its value, so the record stays valid
    // for the whole method, waits included.
    explicit Hold(CVYNDispatchEx* held) : object(held) { object->AddRef(); }
    ~Hold() { object->Release(); }
    CVYNDispatchEx* object;
  } hold(object);
  return CallMethod(object, record, member, params, result);
}

void InstallHTTPClientScriptClass() { SetScriptClassCallbacks(L"VYNHTTP", VYNHTTPGetDispID, HTTPObjectDispatch); }

// Returns the setter in force before, so a test can put it back; null restores WinINet's own. The
// exchange is atomic because request threads may be setting options at the time.
HttpOptionSetter SetHttpOptionSetterForTests(HttpOptionSetter setter) {
  return g_optionSetter.exchange(setter ? setter : InternetSetOptionA);
}

void HttpObjectHandlerCookies(CVYNDispatchEx* object, DWORD cookies[3]) {
  // The callback is compared first: only an object of this class has a VYNHTTPRequest behind
  // nativeRecord, and the cast does not check that. Other objects and null give three zeros.
  VYNHTTPRequest* record = object && object->Callback() == HTTPObjectDispatch ? RecordOf(object) : nullptr;
  cookies[0] = record ? record->onDataAvailable : 0;
  cookies[1] = record ? record->onDataSent : 0;
  cookies[2] = record ? record->onHeaderStatusChange : 0;
}
