// The element behaviour object and its factory (see behavior.h).
#include "ui/behavior.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <vector>

#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "runtime/element_settings.h"
#include "runtime/file_ext.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/text.h"
#include "runtime/thread_slot.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "ui/behavior_autosize.h"
#include "ui/behavior_class_apply.h"
#include "ui/behavior_element.h"
#include "ui/behavior_form.h"
#include "ui/behavior_skin_kinds.h"
#include "ui/behavior_window.h"
#include "ui/control_notify.h"
#include "ui/behavior_fill.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/mirel_defs.h"
#include "ui/page_text.h"
#include "ui/skin.h"
#include "ui/skin_defs.h"
#include "ui/skin_draw.h"
#include "ui/skin_image.h"
#include "ui/skin_paint.h"
#include "ui/skin_class.h"
#include "ui/style_readers.h"
#include "ui/textout.h"
#include "ui/tree_draw.h"
#include "ui/window_skin_class.h"
#include "ui/window_utils.h"

namespace {

// {8D4BBD44-EA4C-4B34-80D3-C2CF1DB526E9}: identifies our behaviour objects.
constexpr IID kIidBehavior = {0x8D4BBD44, 0xEA4C, 0x4B34, {0x80, 0xD3, 0xC2, 0xCF, 0x1D, 0xB5, 0x26, 0xE9}};
// The element's event interface of the rendering control.
constexpr IID kDiidHTMLElementEvents2 = {0x3050f60f, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};

// Element event dispatch ids.
constexpr DISPID kEvClick = -600;
constexpr DISPID kEvDblClick = -601;
constexpr DISPID kEvKeyDown = -602;
constexpr DISPID kEvKeyPress = -603;
constexpr DISPID kEvKeyUp = -604;
constexpr DISPID kEvMouseDown = -605;
constexpr DISPID kEvMouseMove = -606;
constexpr DISPID kEvMouseUp = -607;
constexpr DISPID kEvBlur = static_cast<DISPID>(0x80010000);
constexpr DISPID kEvFocus = static_cast<DISPID>(0x80010001);
constexpr DISPID kEvMouseOver = static_cast<DISPID>(0x80010008);
constexpr DISPID kEvMouseOut = static_cast<DISPID>(0x80010009);
constexpr DISPID kEvPropertyChange = static_cast<DISPID>(0x80010013);
constexpr DISPID kEvScroll = 1014;
constexpr DISPID kEvResize = 1016;
constexpr DISPID kEvMove = 1035;

volatile LONG g_liveBehaviors = 0;

CriticalSection g_hooksLock;
BehaviorHooks g_hooks;

// --- Events posted to the page's thread --------------------------------------

struct FireBehaviorEventRequest {
  CVYNBehavior* behavior = nullptr;  // one reference
  std::wstring name;
  std::wstring argumentName;
  StoredVariant* argument = nullptr;
  DWORD thread = 0;  // the thread of the event window it is posted to
  bool refresh = false;  // RefreshInterface after the event
};

// Requests on their way to an event window, by number: the posted word
// carries the number, never the request (any program can post the word to
// the window), and a thread that ends with requests still queued gives
// them back.
CriticalSection g_postedLock;
std::map<LONG, FireBehaviorEventRequest*>& PostedRequests() {
  static auto* requests = new std::map<LONG, FireBehaviorEventRequest*>();
  return *requests;
}
LONG g_lastPosted = 0;

void FreePostedRequest(FireBehaviorEventRequest* request) {
  if (request->argument) StoredVariant::Delete(request->argument);
  if (request->behavior) request->behavior->Release();
  delete request;
}

LONG KeepPostedRequest(FireBehaviorEventRequest* request) {
  SectionLock lock(g_postedLock);
  LONG number;
  // Numbers stay positive: past the largest they start again at 1.
  do {
    number = g_lastPosted = g_lastPosted >= 0x7FFFFFFF || g_lastPosted < 0 ? 1 : g_lastPosted + 1;
  } while (PostedRequests().count(number));
  PostedRequests()[number] = request;
  return number;
}

}  // namespace

LONG SetLastPostedEventNumber(LONG number) {
  SectionLock lock(g_postedLock);
  LONG previous = g_lastPosted;
  g_lastPosted = number;
  return previous;
}

namespace {

// The request the number names for the thread, taken off the list; null for
// a number that names none (forged, or dropped with its thread).
FireBehaviorEventRequest* TakePostedRequest(LPARAM number, DWORD thread) {
  SectionLock lock(g_postedLock);
  if (number <= 0 || number > 0x7FFFFFFF) return nullptr;
  auto it = PostedRequests().find(static_cast<LONG>(number));
  if (it == PostedRequests().end() || it->second->thread != thread) return nullptr;
  FireBehaviorEventRequest* request = it->second;
  PostedRequests().erase(it);
  return request;
}

// As a thread with an event window ends, the words still in its queue go
// with it, and the requests they named are freed here. The thread is marked
// in a fiber-local slot of its own whose value is no allocation (a mark of
// 1): a thread that ends costs nothing when nothing is queued.
void WINAPI DropPostedRequestsOfEndingThread(void* mark) {
  if (!mark || thread_slot::ProcessEnding()) return;
  std::vector<FireBehaviorEventRequest*> left;
  {
    SectionLock lock(g_postedLock);
    const DWORD thread = GetCurrentThreadId();
    for (auto it = PostedRequests().begin(); it != PostedRequests().end();) {
      if (it->second->thread != thread) {
        ++it;
        continue;
      }
      left.push_back(it->second);
      it = PostedRequests().erase(it);
    }
  }
  for (FireBehaviorEventRequest* request : left) FreePostedRequest(request);
}

void MarkEventWindowThread() {
  static const DWORD slot = FlsAlloc(DropPostedRequestsOfEndingThread);
  if (slot != FLS_OUT_OF_INDEXES && !FlsGetValue(slot)) FlsSetValue(slot, reinterpret_cast<void*>(1));
}

constexpr char kEventWindowClass[] = "VYNCC Behavior Events";
thread_local HWND t_eventWindow = nullptr;

// Window timers of the thread's behaviours: ids of our own, each naming
// one behaviour (no reference; Detach kills the timer first).
struct BehaviorTimer {
  UINT_PTR id;
  CVYNBehavior* behavior;
};
ThreadSlot<std::vector<BehaviorTimer>> t_timers;
UINT_PTR g_nextTimerId = 0x5100;

LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == CMSG_FIREBEHAVIOREVENT && CMSG_FIREBEHAVIOREVENT != 0) {
    FireBehaviorEventRequest* posted = TakePostedRequest(lparam, GetCurrentThreadId());
    if (!posted) return 0;
    VARIANT argument;
    VariantInit(&argument);
    if (posted->argument) StoredVariant::Get(&argument, posted->argument);
    if (IsBehaviorRecord(posted->behavior)) {
      if (!posted->name.empty())
        posted->behavior->FireEvent(posted->name.c_str(), 1,
                                  posted->argumentName.empty() ? nullptr : posted->argumentName.c_str(),
                                  posted->argument ? &argument : nullptr, nullptr);
      if (posted->refresh) posted->behavior->RefreshInterface();
    }
    VariantClear(&argument);
    FreePostedRequest(posted);
    return 0;
  }
  if (message == CMSG_VYNBLINK && CMSG_VYNBLINK != 0) {
    CVYNBehavior* behavior = BehaviorById(static_cast<LONG>(lparam));
    if (behavior && IsBehaviorRecord(behavior)) behavior->OnBlink(static_cast<LONG>(wparam));
    return 0;
  }
  if (message == WM_TIMER) {
    for (const BehaviorTimer& timer : t_timers.Get()) {
      if (timer.id == wparam) {
        timer.behavior->OnTimer();
        return 0;
      }
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// The release that follows a double click's second press: the timer (on
// the page thread's event window) names the behaviour by its id.
constexpr UINT_PTR kDoubleClickTimerBase = 0x7D000000;

void CALLBACK DoubleClickReleaseTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  CVYNBehavior* behavior = BehaviorById(static_cast<LONG>(id - kDoubleClickTimerBase));
  if (!behavior || !IsBehaviorRecord(behavior) || !behavior->TryAddRef()) return;
  BehaviorFireElementEvent(behavior, "onmouseup", nullptr);
  behavior->Release();
}

// The calling thread's event window (made on first use).
HWND ThreadEventWindow() {
  if (t_eventWindow && IsWindow(t_eventWindow)) return t_eventWindow;
  static LONG registered = 0;
  if (InterlockedCompareExchange(&registered, 1, 0) == 0) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = EventWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kEventWindowClass;
    RegisterClassA(&wc);
  }
  t_eventWindow = CreateWindowExA(0, kEventWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  if (t_eventWindow) MarkEventWindowThread();
  return t_eventWindow;
}

// The event window of another thread (a message-only window of our class),
// or null when that thread has made none.
HWND EventWindowOfThread(DWORD thread) {
  for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, kEventWindowClass, nullptr); window;
       window = FindWindowExA(HWND_MESSAGE, window, kEventWindowClass, nullptr)) {
    if (GetWindowThreadProcessId(window, nullptr) == thread) return window;
  }
  return nullptr;
}

// Hands the request (owned from here) to the event window's thread, holding
// the behaviour until it ran there. False when it could not be posted.
bool PostBehaviorRequest(CVYNBehavior* behavior, HWND target, FireBehaviorEventRequest* posted) {
  if (!target || !IsWindow(target)) {
    FreePostedRequest(posted);
    return false;
  }
  posted->behavior = behavior;
  behavior->AddRef();
  posted->thread = GetWindowThreadProcessId(target, nullptr);
  const LONG number = KeepPostedRequest(posted);
  if (!PostMessageA(target, CMSG_FIREBEHAVIOREVENT, 0, number)) {
    // Not queued: taken back unless its thread ended meanwhile and took it.
    if (FireBehaviorEventRequest* back = TakePostedRequest(number, posted->thread)) FreePostedRequest(back);
    return false;
  }
  return true;
}

// Posts the behaviour's RefreshInterface alone to the page's thread (its
// event window, else that thread's): an interface update from another
// thread whose event could not be posted still refreshes the painting.
bool PostBehaviorRefresh(CVYNBehavior* behavior, DWORD pageThread) {
  FireBehaviorEventRequest* posted = new FireBehaviorEventRequest();
  posted->refresh = true;
  HWND own = behavior->eventWindow();
  return PostBehaviorRequest(behavior, own && IsWindow(own) ? own : EventWindowOfThread(pageThread), posted);
}

// --- Skin classes ------------------------------------------------------------

bool LoadClassSkinFromFile(const wchar_t* classText, SkinPointer* skin) {
  if (!classText || !*classText || !skin) return false;
  char path[MAX_PATH * 2] = {};
  if (!WideCharToMultiByte(CP_ACP, 0, classText, -1, path, sizeof(path) - 1, nullptr, nullptr)) return false;
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return false;
  MirelDefs* store = MirelDefsLoad(nullptr, path, 0, nullptr, FALSE);
  if (!store) return false;
  VYNBASESKIN::CreateShared(skin);
  SKINBindDefinitions(skin->Get(), store);
  MirelDefsRelease(store);
  SKINReadWindowClass(skin->Get());
  SKINLoadOverlays(skin->Get());
  return true;
}

HRESULT PutText(VARIANT* result, const wchar_t* text) {
  if (!result) return S_OK;
  VariantInit(result);
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocString(text ? text : L"");
  return S_OK;
}

HRESULT PutLong(VARIANT* result, LONG value) {
  if (!result) return S_OK;
  VariantInit(result);
  V_VT(result) = VT_I4;
  V_I4(result) = value;
  return S_OK;
}

const VARIANT* PositionalArgument(const DISPPARAMS* params, UINT index) {
  if (!params) return nullptr;
  UINT positional = params->cArgs - params->cNamedArgs;
  if (index >= positional) return nullptr;
  const VARIANT* value = &params->rgvarg[params->cArgs - 1 - index];
  if (V_VT(value) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

std::wstring ArgumentText(const VARIANT* value) {
  if (!value) return {};
  VARIANT text;
  VariantInit(&text);
  std::wstring answer;
  if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(value), 0, VT_BSTR)) && V_BSTR(&text)) {
    answer = V_BSTR(&text);
  }
  VariantClear(&text);
  return answer;
}

bool IsPut(WORD flags) { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

// The value of a property put (the named argument script passes).
const VARIANT* PutValue(const DISPPARAMS* params) {
  if (!params || params->cArgs < 1) return nullptr;
  const VARIANT* value = &params->rgvarg[0];
  if (V_VT(value) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(value)) value = V_VARIANTREF(value);
  return value;
}

}  // namespace

// --- The element event sink ----------------------------------------------------

// Dispatch-only sink of the element's events; holds its behaviour.
class CBehaviorEventSink final : public IDispatch {
 public:
  explicit CBehaviorEventSink(CVYNBehavior* behavior) : behavior_(behavior) { behavior_->AddRef(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kDiidHTMLElementEvents2) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG count = InterlockedDecrement(&refs_);
    if (count <= 0) {
      if (behavior_) behavior_->Release();
      delete this;
      return 0;
    }
    return count;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (result) VariantInit(result);
    if (behavior_ && IsBehaviorRecord(behavior_)) behavior_->OnElementEvent(id);
    return S_OK;
  }

 private:
  ~CBehaviorEventSink() = default;
  volatile LONG refs_ = 1;
  CVYNBehavior* behavior_;
};

// --- Hooks -------------------------------------------------------------------------

BehaviorHooks SetBehaviorHooks(const BehaviorHooks& hooks) {
  SectionLock lock(g_hooksLock);
  BehaviorHooks old = g_hooks;
  g_hooks = hooks;
  return old;
}

BehaviorHooks GetBehaviorHooks() {
  SectionLock lock(g_hooksLock);
  return g_hooks;
}

namespace {

// Timer thread, under the blink list's lock: the list's reference keeps a
// listed behaviour alive; only behaviours with an id are ours.
void PostBehaviorBlink(void*, void* object, LONG phase) {
  LONG id = FindBehaviorId(static_cast<CVYNBehavior*>(object));
  if (!id) return;
  HWND window = static_cast<CVYNBehavior*>(object)->eventWindow();
  if (window && CMSG_VYNBLINK) PostMessageA(window, CMSG_VYNBLINK, static_cast<WPARAM>(phase), id);
}

}  // namespace

BlinkHooks BehaviorBlinkHooks() {
  BlinkHooks hooks;
  hooks.blink = PostBehaviorBlink;
  return hooks;
}

bool IsBehaviorRecord(const CVYNBehavior* behavior) {
  // The tagged part sits after the interface tables.
  const TaggedRecord* record = static_cast<const TaggedRecord*>(behavior);
  return behavior && IsValidRecord(record, sizeof(TaggedRecord), kBehaviorTag);
}

LONG BehaviorLiveObjects() { return g_liveBehaviors; }

namespace {

// The behaviours of each container (by container id), in the order they
// were made; a behaviour is listed from its construction to its
// destruction.
struct BehaviorList {
  CriticalSection lock;
  std::map<DWORD, std::vector<CVYNBehavior*>> byContainer;
};

BehaviorList& Behaviors() {
  static BehaviorList* list = new BehaviorList();
  return *list;
}

}  // namespace

bool CVYNBehavior::TryAddRef() {
  for (LONG count = refs_; count > 0; count = refs_) {
    if (InterlockedCompareExchange(&refs_, count + 1, count) == count) return true;
  }
  return false;
}

int VYNBehaviorsInterfaceUpdate(const ContainerPointer& container) {
  if (!container.IsSet()) return 0;
  std::vector<CVYNBehavior*> held;
  {
    BehaviorList& list = Behaviors();
    SectionLock lock(list.lock);
    auto found = list.byContainer.find(container->reserved);
    if (found != list.byContainer.end()) {
      for (CVYNBehavior* behavior : found->second) {
        if (behavior->TryAddRef()) held.push_back(behavior);
      }
    }
  }
  // Events and painting belong to the page's thread: from another thread
  // both are posted there.
  HWND host = container->hostWindow;
  const bool pageThread = !host || GetWindowThreadProcessId(host, nullptr) == GetCurrentThreadId();
  for (CVYNBehavior* behavior : held) {
    VARIANT answer;
    VariantInit(&answer);
    const bool posted = behavior->FireEvent(L"VYNOnInterfaceUpdate", pageThread ? 1 : kFireEventPost | kFireEventRefresh,
                                            nullptr, nullptr, &answer);
    VariantClear(&answer);
    // No event went (not attached, no event window yet): the painting is
    // still refreshed there, as on the page's own thread.
    if (!pageThread && !posted) PostBehaviorRefresh(behavior, GetWindowThreadProcessId(host, nullptr));
    if (pageThread) behavior->RefreshInterface();
    behavior->Release();
  }
  return static_cast<int>(held.size());
}

// --- Construction --------------------------------------------------------------------

CVYNBehavior::CVYNBehavior(const BehaviorKindInfo& kind, const std::string& name, const std::wstring& classPart,
                           const ContainerPointer& container)
    : TaggedRecord(kBehaviorTag),
      name_(name),
      classPart_(classPart),
      kind_(kind.kind),
      painterFlags_(kind.painterFlags),
      zOrder_(kind.zOrder),
      eventsMask_(kind.eventsMask),
      elementOrigin_(kind.options[2] != 0),
      skinKind_(kind.record == BehaviorRecordKind::kSkin || kind.record == BehaviorRecordKind::kRadio ||
                kind.record == BehaviorRecordKind::kProgress) {
  container_.Assign(container);
  image_.Attach(new GdiObjectRecord());
  if (kind.record == BehaviorRecordKind::kAudioMeter) meter_.reset(new AudioMeterRecord());
  if (kind.record == BehaviorRecordKind::kBkColor) bkColor_.reset(new BkColorRecord());
  if (kind.record == BehaviorRecordKind::kAudioScope) scope_.reset(new AudioSpectrumData());
  if (kind.record == BehaviorRecordKind::kText) text_.reset(new TextKindRecord());
  if (kind.record == BehaviorRecordKind::kRoundRect) roundRect_.reset(new RoundRectRecord());
  if (kind.kind == kKindScrollBar) scrollBar_.reset(new ScrollBarRecord());
  if (kind.record == BehaviorRecordKind::kAnimation) {
    motion_ = new VYNMOTION();
    motion_->frame = -1;
    motion_->startPending = 0;
  }
  InterlockedIncrement(&g_liveBehaviors);
  if (container_.IsSet()) {
    listedUnder_ = container_->reserved;
    BehaviorList& list = Behaviors();
    SectionLock lock(list.lock);
    list.byContainer[listedUnder_].push_back(this);
  }
}

CVYNBehavior::~CVYNBehavior() {
  if (container_.IsSet() || listedUnder_) {
    BehaviorList& list = Behaviors();
    SectionLock lock(list.lock);
    auto found = list.byContainer.find(listedUnder_);
    if (found != list.byContainer.end()) {
      std::vector<CVYNBehavior*>& listed = found->second;
      listed.erase(std::remove(listed.begin(), listed.end(), this), listed.end());
      if (listed.empty()) list.byContainer.erase(found);
    }
  }
  SetTag(kBehaviorDeadTag);
  ForgetBehaviorId(this);
  // A behaviour released without Detach leaves no timer naming it.
  StopTimer();
  if (motion_) VYNMotionRelease(motion_);
  motion_ = nullptr;
  DisconnectSink();
  if (inner_) inner_->Release();
  if (paintSite_) paintSite_->Release();
  if (siteOM_) siteOM_->Release();
  if (site_) site_->Release();
  image_.Release();
  skin_.Release();
  container_.Release();
  InterlockedDecrement(&g_liveBehaviors);
}

STDMETHODIMP CVYNBehavior::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == kIidBehavior || iid == __uuidof(IElementBehavior)) {
    *out = static_cast<IElementBehavior*>(this);
  } else if (iid == __uuidof(IHTMLPainter)) {
    *out = static_cast<IHTMLPainter*>(this);
  } else if (iid == __uuidof(IElementBehaviorSubmit)) {
    *out = static_cast<IElementBehaviorSubmit*>(this);
  } else if (iid == IID_IDispatch || iid == __uuidof(IDispatchEx)) {
    *out = static_cast<IDispatchEx*>(this);
  } else if (iid == __uuidof(IHTMLPainterOverlay) && (painterFlags_ & kPainterOverlay)) {
    *out = static_cast<IHTMLPainterOverlay*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CVYNBehavior::AddRef() { return InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) CVYNBehavior::Release() {
  LONG count = InterlockedDecrement(&refs_);
  if (count <= 0) {
    delete this;
    return 0;
  }
  return count;
}

IDispatch* CVYNBehavior::Element() const {
  if (!site_) return nullptr;
  IHTMLElement* element = nullptr;
  if (FAILED(site_->GetElement(&element)) || !element) return nullptr;
  IDispatch* dispatch = nullptr;
  element->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  element->Release();
  return dispatch;
}

// --- IElementBehavior ------------------------------------------------------------------

STDMETHODIMP CVYNBehavior::Init(IElementBehaviorSite* site) {
  if (!container_.IsSet() || !site) return S_FALSE;
  if (site_) site_->Release();
  site_ = site;
  site_->AddRef();
  if (siteOM_) siteOM_->Release();
  siteOM_ = nullptr;
  site_->QueryInterface(__uuidof(IElementBehaviorSiteOM), reinterpret_cast<void**>(&siteOM_));
  if (paintSite_) paintSite_->Release();
  paintSite_ = nullptr;
  return site_->QueryInterface(__uuidof(IHTMLPaintSite), reinterpret_cast<void**>(&paintSite_));
}

STDMETHODIMP CVYNBehavior::Notify(LONG event, VARIANT*) {
  // 0: content ready; 1: document ready.
  if (event == 0 && !ready_) {
    // Every kind but the base element takes clicks: the page's "onclick"
    // is its event (bubbling), so that the data it is fired with reaches
    // the page's handler.
    bool listed = false;
    for (const std::wstring& registered : registeredEvents_) listed = listed || registered == L"onclick";
    if (kind_ == kKindBase) {
      ClaimInitialisation();
    } else if (!listed && !RegisterSiteEvent(L"onclick", 1)) {
      registeredEvents_.push_back(L"onclick");
    }
    BehaviorWindowContentReady(this);
    ComPointer<IDispatch> element(Element());
    if (element) ReadZOrder(element.Get());
  }
  if (event != 1 || ready_) return S_OK;
  ComPointer<IDispatch> element(Element());
  if (!element) return S_OK;
  ready_ = 1;
  tagName_ = NarrowText(ElementTextProperty(element.Get(), L"tagName"));
  id_ = ElementTextProperty(element.Get(), L"id");
  VARIANT document;
  if (SUCCEEDED(DispatchGetProperty(element.Get(), L"document", &document)) && V_VT(&document) == VT_DISPATCH &&
      V_DISPATCH(&document)) {
    url_ = ElementTextProperty(V_DISPATCH(&document), L"URL");
  }
  VariantClear(&document);
  eventWindow_ = ThreadEventWindow();
  // The page hears that the element's interface is ready (the container
  // tells it once its window is there; the base element has none).
  if (kind_ != kKindBase && kind_ != kKindContainer) {
    AddRef();
    FireEvent(L"VYNOnInterfaceReady", 0, nullptr, nullptr, nullptr);
    const bool detached = !ready_;
    Release();
    if (detached) return S_OK;
  }
  if (eventsMask_ != 0) ConnectSink(element.Get());
  if (kind_ == kKindParseInnerText) ParseInnerText(element.Get());
  if (motion_) {
    // A fresh read starts at the first frame (the last with inverse play);
    // "AutoPlay" starts the motion at its first paint.
    motion_->frame = -1;
    motion_->startPending = ElementPropertyBool(element.Get(), L"AutoPlay", false) ? 1 : 0;
  }
  ReadSnapStyles(element.Get());
  if (kind_ == kKindAudioMeter) {
    // The meter polls its level.
    ReleaseResources();
    StartTimer(static_cast<UINT>(ElementPropertyInt(element.Get(), L"Interval", 100)));
  }
  BehaviorWindowDocumentReady(this);
  FormBehaviorDocumentReady(this);
  // The page's initialisation element names the class of its window.
  if (kind_ == kKindBase && _wcsicmp(id_.c_str(), L"VYNInitialize") == 0) {
    ApplyWindowClassFromElement(element.Get(), container_, L"vynWindowClass");
  }
  return S_OK;
}

STDMETHODIMP CVYNBehavior::GetSubmitInfo(IHTMLSubmitData*) {
  FormBehaviorSubmit(this);
  return S_OK;
}

STDMETHODIMP CVYNBehavior::OnMove(RECT) {
  BehaviorWindowOnMove(this);
  return S_OK;
}

void CVYNBehavior::SetInnerObject(IDispatchEx* inner) {
  if (inner) inner->AddRef();
  if (inner_) inner_->Release();
  inner_ = inner;
}

bool CVYNBehavior::RegisterSiteEvent(const wchar_t* name, LONG flags) {
  if (!name || !*name || !siteOM_) return false;
  LONG cookie = 0;
  if (FAILED(siteOM_->RegisterEvent(const_cast<LPOLESTR>(name), flags, &cookie))) return false;
  registeredEvents_.push_back(name);
  return true;
}

STDMETHODIMP CVYNBehavior::Detach() {
  if (!ready_) return S_OK;
  ready_ = 0;
  // A detached behaviour leaves the blink list (and its reference there).
  SetBlinking(false);
  // The other side of a snap link stops placing.
  CVYNBehavior* partner = BehaviorById(snapPartnerId_);
  if (partner && IsBehaviorRecord(partner)) partner->snapActive_ = 0;
  snapActive_ = 0;
  ReleaseResources();
  StopTimer();
  if (kind_ == kKindBase) ReleaseInitialisation();
  BehaviorWindowDetach(this);
  FormBehaviorDetach(this);
  if (inner_) inner_->Release();
  inner_ = nullptr;
  DisconnectSink();
  if (paintSite_) paintSite_->Release();
  paintSite_ = nullptr;
  if (siteOM_) siteOM_->Release();
  siteOM_ = nullptr;
  if (site_) site_->Release();
  site_ = nullptr;
  return S_OK;
}

void CVYNBehavior::ClaimInitialisation() {
  ComPointer<IDispatch> element(Element());
  if (!element || !container_.IsSet()) return;
  const std::wstring id = ElementTextProperty(element.Get(), L"id");
  if (_wcsicmp(id.c_str(), L"VYNInitialize") != 0) return;
  HWND host = container_->hostWindow;
  if (!host || !IsWindow(host)) return;
  HANDLE claimed = GetPropA(host, kPropBaseInitialize);
  if (claimed == reinterpret_cast<HANDLE>(this)) return;
  if (claimed) {
    LogPrintf("*** VYNInitialize - Twice Initialization: %p Tag: \"%s\", Id( \"%s\" ), Type: %ld, IBC: \"%s\", "
              "ZOrder: %ld, hwnd: %p",
              static_cast<void*>(this), NarrowText(ElementTextProperty(element.Get(), L"tagName")).c_str(),
              NarrowText(id).c_str(), static_cast<long>(kind_), container_->name ? container_->name : "",
              static_cast<long>(zOrder_), static_cast<void*>(host));
    return;
  }
  SetPropA(host, kPropBaseInitialize, reinterpret_cast<HANDLE>(this));
}

void CVYNBehavior::ReleaseInitialisation() {
  // The property never outlives the behaviour it names.
  HWND host = container_.IsSet() ? container_->hostWindow : nullptr;
  if (host && IsWindow(host) && GetPropA(host, kPropBaseInitialize) == reinterpret_cast<HANDLE>(this)) {
    RemovePropA(host, kPropBaseInitialize);
  }
}

void CVYNBehavior::ParseInnerText(IDispatch* element) {
  if (!stylesDirty_ || parsing_) return;
  std::string text = NarrowText(ElementTextProperty(element, L"innerText"));
  if (!text.empty()) {
    parsing_ = 1;
    int length = static_cast<int>(text.size());
    char* buffer = static_cast<char*>(MemAlloc(text.size() + 1));
    if (buffer) {
      memcpy(buffer, text.c_str(), text.size() + 1);
      buffer = ExpandMacros(buffer, &length, nullptr, kMacroExpandGrow);
      PreprocessInlineExpressions(&buffer, &length, 0);
      std::string expanded(buffer ? buffer : "", buffer && length > 0 ? static_cast<size_t>(length) : 0);
      MemFree(buffer);
      int wide = MultiByteToWideChar(CP_ACP, 0, expanded.c_str(), static_cast<int>(expanded.size()), nullptr, 0);
      std::wstring result(static_cast<size_t>(wide > 0 ? wide : 0), L'\0');
      if (wide > 0) {
        MultiByteToWideChar(CP_ACP, 0, expanded.c_str(), static_cast<int>(expanded.size()), &result[0], wide);
      }
      VARIANT value;
      VariantInit(&value);
      V_VT(&value) = VT_BSTR;
      V_BSTR(&value) = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
      DispatchPutProperty(element, L"innerText", value);
      VariantClear(&value);
    }
    parsing_ = 0;
  }
  stylesDirty_ = 0;
}

void CVYNBehavior::StartTimer(UINT interval) {
  StopTimer();
  if (!eventWindow_ || interval == 0) return;
  UINT_PTR id = ++g_nextTimerId;
  if (!SetTimer(eventWindow_, id, interval, nullptr)) return;
  timerId_ = id;
  t_timers.Get().push_back({id, this});
}

void CVYNBehavior::StopTimer() {
  if (!timerId_) return;
  if (eventWindow_) KillTimer(eventWindow_, timerId_);
  std::vector<BehaviorTimer>& timers = t_timers.Get();
  for (size_t i = 0; i < timers.size(); ++i) {
    if (timers[i].id == timerId_) {
      timers.erase(timers.begin() + i);
      break;
    }
  }
  timerId_ = 0;
}

LONG CVYNBehavior::MeterLevel(IDispatch* element) {
  LONG level = 0;
  BehaviorHooks hooks = GetBehaviorHooks();
  if (hooks.audioSourceLevel && meter_) {
    VARIANT source;
    ElementAttribute(element, L"SourceData", &source);
    level = hooks.audioSourceLevel(hooks.context, source, meter_->sourceType.c_str());
    VariantClear(&source);
  }
  // A page may drive the meter directly.
  return ElementPropertyInt(element, L"Level", level);
}

bool CVYNBehavior::ReadMotionStyles(IDispatch* element) {
  VYNMOTION* m = motion_;
  if (!m || !VYNMotionIsValid(m)) return false;
  if (stylesDirty_) {
    std::wstring text;
    if (!ElementPropertyText(element, L"VYNMotionImagePath", &text) || text.empty()) return false;
    const std::string path = ExpandStylePath(NarrowText(text));
    if (IsURLPath(path.c_str())) {
      // A picture on the network is fetched in the background once; the
      // fetched file becomes the image path when it arrives.
      if (motionSource_ != path) {
        motionSource_ = path;
        imagePath_.clear();
        BehaviorHooks hooks = GetBehaviorHooks();
        if (hooks.queueImage) hooks.queueImage(hooks.context, container_, path.c_str(), this);
      } else if (!imagePath_.empty() && GetFileAttributesExt(imagePath_.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SKINLoadImage(imagePath_.c_str(), &m->image, 0, nullptr, nullptr);
      }
    } else if (GetFileAttributesExt(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      // A packaged image or one on the disk (a relative path is the loader's).
      SKINLoadImage(path.c_str(), &m->image, 0, nullptr, nullptr);
    }
    GdiObjectRecord* image = m->image.Get();
    if (!image || !image->handle) return false;
    if (ElementPropertyText(element, L"VYNMotionFrameSize", &text) && !text.empty()) {
      long w = 0, h = 0;
      swscanf(text.c_str(), L"%ld , %ld", &w, &h);
      m->frameWidth = w;
      m->frameHeight = h;
    }
    std::wstring orientation = L"v";
    ElementPropertyText(element, L"VYNMotionOrientation", &orientation);
    m->vertical = orientation.empty() || towlower(orientation[0]) != L'h' ? 1 : 0;
    m->frameCount = VYNMotionCountFrames(m);
    m->inverse = ElementPropertyBool(element, L"VYNMotionInversePlay", false) ? 1 : 0;
    const LONG last = m->frameCount > 0 ? m->frameCount - 1 : 0;
    if (m->frame == -1) m->frame = m->inverse ? last : 0;
    m->frame = ElementPropertyInt(element, L"VYNMotionFrame", m->frame);
    if (m->frame < 0) m->frame = last;
    if (m->frame > last) m->frame = 0;
    m->framesPerSecond =
        ElementPropertyText(element, L"VYNMotionFramesPerSecond", &text) && !text.empty() ? _wtof(text.c_str()) : 0;
    m->stopFrame = ElementPropertyInt(element, L"OnStopGoToFrame", -1);
    m->stopAtEnd = ElementPropertyBool(element, L"AutoStopAtLastFrame", false) ? 1 : 0;
    m->offset.x = ElementPropertyInt(element, L"OffsetX", 0);
    m->offset.y = ElementPropertyInt(element, L"OffsetY", 0);
    stylesDirty_ = 0;
  }
  if (m->startPending) {
    m->startPending = 0;
    ++m->starts;
    // A rate of 0 or less (or a frame size that gives no frames) never runs.
    if (m->framesPerSecond > 0 && m->frameCount > 0) {
      m->interval = static_cast<LONG>(1000.0 / m->framesPerSecond);
      StartTimer(static_cast<UINT>(m->interval > 0 ? m->interval : 1));
    }
  }
  return m->image.IsSet() && m->image->handle && m->frameCount > 0;
}

void CVYNBehavior::PaintMotionFrame(HDC dc) {
  VYNMOTION* m = motion_;
  if (!m || m->frameWidth <= 0 || m->frameHeight <= 0) return;
  const LONG x = (m->vertical ? 0 : m->frame * m->frameWidth) + m->offset.x;
  const LONG y = (m->vertical ? m->frame * m->frameHeight : 0) + m->offset.y;
  SkinPaintEffect effect;
  SKINDrawImage(&elementRect_, m->frameHeight, x, y, m->frameWidth, effect, dc, &m->image);
}

void CVYNBehavior::StepMotion() {
  VYNMOTION* m = motion_;
  if (!m || m->frameCount <= 0) return;
  const DWORD now = GetTickCount();
  if (m->lastStep && now - m->lastStep < static_cast<DWORD>(m->interval)) return;
  m->lastStep = now;
  Invalidate();
  LONG next = m->frame + (m->inverse ? -1 : 1);
  if (next >= m->frameCount || next < 0) {
    if (m->stopAtEnd) {
      VARIANT ignored;
      MotionPlay(false, &ignored);
      return;
    }
    next = m->inverse ? m->frameCount - 1 : 0;
  }
  m->frame = next;
}

HRESULT CVYNBehavior::MotionPlay(bool play, VARIANT* result) {
  VYNMOTION* m = motion_;
  if (!m) return PutLong(result, 2);
  if (play) {
    ++m->starts;
    if (m->framesPerSecond > 0 && m->frameCount > 0) {
      m->interval = static_cast<LONG>(1000.0 / m->framesPerSecond);
      StartTimer(static_cast<UINT>(m->interval > 0 ? m->interval : 1));
    }
  } else {
    StopTimer();
    if (m->stopFrame >= 0 && m->stopFrame < m->frameCount) m->frame = m->stopFrame;
    Invalidate();
  }
  return PutLong(result, 0);
}

void CVYNBehavior::OnTimer() {
  if (!ready_) return;
  if (kind_ == kKindAnimatedImage) {
    StepMotion();
    return;
  }
  ComPointer<IDispatch> element(Element());
  if (!element) return;
  if (kind_ == kKindAudioScope && scope_) {
    // The next window of samples from the source, then a repaint.
    std::vector<BYTE> window(scope_->samples.size(), 0);
    BehaviorHooks hooks = GetBehaviorHooks();
    VARIANT source;
    ElementAttribute(element.Get(), L"ASSourceData", &source);
    if (hooks.audioSourceCapture && !window.empty()) {
      hooks.audioSourceCapture(hooks.context, source, scopeSourceType_.c_str(), window.data(), window.size(),
                               scope_->bitsPerSample);
    }
    VariantClear(&source);
    AudioScopeFeed(scope_.get(), window.data(), window.size());
    Invalidate();
    return;
  }
  if (kind_ != kKindAudioMeter || !meter_) return;
  LONG level = MeterLevel(element.Get());
  if (level != meter_->level) {
    InterlockedExchange(&meter_->level, level);
    Invalidate();
  }
}

void CVYNBehavior::ConnectSink(IDispatch* element) {
  ComPointer<IConnectionPointContainer> points;
  if (FAILED(element->QueryInterface(IID_IConnectionPointContainer,
                                     reinterpret_cast<void**>(points.ReleaseAndGetAddress())))) {
    return;
  }
  IID events = kDiidHTMLElementEvents2;
  ComPointer<IProvideClassInfo2> info;
  if (SUCCEEDED(element->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(info.ReleaseAndGetAddress())))) {
    GUID guid;
    if (SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid))) events = guid;
  }
  if (FAILED(points->FindConnectionPoint(events, &sinkPoint_)) || !sinkPoint_) return;
  sink_ = new CBehaviorEventSink(this);
  if (FAILED(sinkPoint_->Advise(sink_, &sinkCookie_))) {
    sinkCookie_ = 0;
    DisconnectSink();
  }
}

void CVYNBehavior::DisconnectSink() {
  if (sinkPoint_ && sinkCookie_) sinkPoint_->Unadvise(sinkCookie_);
  sinkCookie_ = 0;
  if (sinkPoint_) sinkPoint_->Release();
  sinkPoint_ = nullptr;
  // The sink holds this behaviour; release it last.
  CBehaviorEventSink* sink = sink_;
  sink_ = nullptr;
  if (sink) sink->Release();
}

// --- Styles ------------------------------------------------------------------------------

void CVYNBehavior::SyncSkinState() {
  // The disabled flag and the state live in the behaviour's state flags,
  // which the skin's flags copy. A forced state of -1 is taken once from the
  // over and pressed flags into the behaviour's state (then -2); any other
  // than -2 is the skin's state while it is forced, and -2 gives the skin
  // the behaviour's own state back.
  if (disabled_) {
    stateWord_ |= kSkinStateDisabled;
  } else {
    stateWord_ &= ~kSkinStateDisabled;
  }
  const bool takeOnce = forcedState_ == -1;
  const DWORD state =
      static_cast<DWORD>(ResolveBehaviorState(&forcedState_, hover_ != 0, pressed_ != 0, mouseState())) & 0xFFFF;
  if (takeOnce) stateWord_ = (stateWord_ & 0xFFFF0000u) | state;
  if (VYNBASESKIN* skin = skin_.Get()) skin->stateFlags = (stateWord_ & 0xFFFF0000u) | state;
}

void CVYNBehavior::UpdateWindowEnabledState() {
  SyncSkinState();
  if (!window_ || !IsWindow(window_)) return;
  const bool enabled = IsWindowEnabled(window_) != FALSE;
  if (disabled_ && enabled) EnableWindow(window_, FALSE);
  if (!disabled_ && !enabled) EnableWindow(window_, TRUE);
}

void CVYNBehavior::SetMouseState(LONG state) {
  stateWord_ = (stateWord_ & 0xFFFF0000u) | static_cast<DWORD>(state & 0xFFFF);
  SyncSkinState();
}

void CVYNBehavior::ReadCommonStyles(IDispatch* element) {
  if (commonRead_) return;
  drawEnabled_ = ElementPropertyBool(element, L"DrawEnabled", drawEnabled_ != 0) ? 1 : 0;
  disabled_ = ElementPropertyBool(element, L"VYNDisabled", disabled_ != 0) ? 1 : 0;
  UpdateWindowEnabledState();
  std::wstring text;
  ReadBlinkStyle(element);
  emptyText_ = ElementPropertyText(element, L"EmptyText", &text) ? text : std::wstring();
  emptyTextEnabled_ = ElementPropertyBool(element, L"EmptyTextEnabled", false) ? 1 : 0;
  commonRead_ = 1;
}

void CVYNBehavior::ReadBlinkStyle(IDispatch* element) {
  SetBlinking(ElementPropertyBool(element, L"blink", false));
}

void CVYNBehavior::SetBlinking(bool on) {
  if ((blinkEnabled_ != 0) == on) return;
  KeyedListHolder* list = VYNTimerBlinkList();
  bool listed = false;
  {
    KeyedListLock lock(list->List());
    listed = list->RemoveKey(this) > 0;
    blinkEnabled_ = on ? 1 : 0;
    if (on) {
      // The list holds a reference while the behaviour is in it.
      AddRef();
      list->List()->InsertObject(nullptr, this, kListAppend, nullptr);
      BehaviorIdOf(this);
    } else {
      blinkPhase_ = 0;
    }
  }
  if (listed) Release();
  if (on) VYNTimerBlinkListChanged();
  if (!on) Invalidate();
}

void CVYNBehavior::OnBlink(LONG phase) {
  if (!blinkEnabled_ || !ready_) return;
  blinkPhase_ = phase ? 1 : 0;
  Invalidate();
}

bool CVYNBehavior::BindClassSkin(IDispatch* element) {
  std::string stateSet = skin_.IsSet() ? std::string(skin_->namedSetName.Text()) : std::string();
  std::wstring classText;
  if (!ElementPropertyText(element, BehaviorStyleName(classPart_, L"class").c_str(), &classText) ||
      classText.empty()) {
    return false;
  }
  classText_ = classText;
  BehaviorHooks hooks = GetBehaviorHooks();
  SkinPointer loaded;
  bool ok = false;
  if (hooks.loadClassSkin) {
    ok = hooks.loadClassSkin(hooks.context, classText.c_str(), container_, &loaded);
  } else {
    // "<file>#<class>" reads the class file for the container's window and
    // takes an instance of the class; "#<class>" names one defined before.
    HWND window = container_.IsSet() ? container_->window : nullptr;
    loaded = MirelResolveClassReference(window, NarrowText(classText).c_str());
    ok = loaded.IsSet() || LoadClassSkinFromFile(classText.c_str(), &loaded);
  }
  if (!ok || !loaded.IsSet()) return false;
  skin_.Assign(loaded);
  std::wstring named;
  if (stateSet.empty()) {
    if (!ElementPropertyText(element, BehaviorStyleName(classPart_, L"stateset").c_str(), &named)) {
      named = L"default";
    }
    stateSet = NarrowText(named);
  }
  SKINSetStateSet(skin_.Get(), stateSet == "default" ? "" : stateSet.c_str());
  return true;
}

bool CVYNBehavior::ReadSkinKindStyles(IDispatch* element) {
  if (!stylesDirty_) return true;
  if (!skinFromClass_) skinFromClass_ = BindClassSkin(element) ? 1 : 0;
  // Without a class the kind paints a skin of its own, read from the
  // element's properties below.
  if (!skin_.IsSet()) VYNBASESKIN::CreateShared(&skin_);
  VYNBASESKIN* skin = skin_.Get();
  if (skin) SKINResetCache(skin);
  const std::string prefix = NarrowText(classPart_);
  LONG elementWidth = 0, elementHeight = 0;
  ElementClientSize(element, &elementWidth, &elementHeight);
  if (widthOverride_ >= 0) elementWidth = widthOverride_;
  if (heightOverride_ >= 0) elementHeight = heightOverride_;
  const SIZE elementSize = {elementWidth, elementHeight};
  if (!skinFromClass_ && (kind_ == kKindFrame || kind_ == kKindButton)) {
    ReadKindLayers(skin, element, prefix, elementSize);
  }
  if (kind_ == kKindImage) {
    // A picture the browser shows better itself (an animated gif, a jpeg)
    // goes to the image element; the skin paints below it.
    const std::string source = ReadImageKindStyles(skin, element, prefix, elementSize, skinFromClass_ != 0);
    if (!source.empty() && _stricmp(tagName_.c_str(), "IMG") == 0) {
      bool shown = ElementTextProperty(element, L"src") == AnsiToWide(source);
      // Handed once: a changed src raises a property change that reads the
      // styles again.
      if (!shown) {
        VARIANT value;
        VariantInit(&value);
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = SysAllocString(AnsiToWide(source).c_str());
        shown = SUCCEEDED(DispatchPutProperty(element, L"src", value));
        VariantClear(&value);
      }
      if (shown) {
        // The element shows the picture: the skin neither loads nor draws it.
        ForgetSkinPicture(skin, source);
        zOrder_ = kZOrderBelowContent;
        if (paintSite_) paintSite_->InvalidatePainterInfo();
      }
    }
  }
  // The tip, the label and the image index. Buttons and images draw the
  // element's label (none clears their class's), a frame keeps its class's;
  // check boxes, radio buttons and progress bars keep their skin's.
  LabelToSkin toSkin = LabelToSkin::kKeep;
  if (kind_ == kKindButton || kind_ == kKindImage || (kind_ == kKindFrame && !skinFromClass_)) {
    toSkin = LabelToSkin::kReplace;
  }
  ReadLabelStyles(element, toSkin);
  if (kind_ == kKindButton) AutoSizeToLabel(element);
  if (kind_ == kKindProgress) {
    percentLayer_ = ElementPropertyInt(element, BehaviorStyleName(classPart_, L"percent-layer").c_str(), 1);
  }
  if (kind_ == kKindCheckBox || kind_ == kKindRadioButton) SyncCheckedFromElement(element);
  if (skin) SKINLoadOverlays(skin);
  SyncSkinState();
  stylesDirty_ = 0;
  return true;
}

void CVYNBehavior::SyncCheckedFromElement(IDispatch* element) {
  if (!element) return;
  // The live state of an input element (the engine's input interface; an
  // element tagged "input" where the engine offers none), never an
  // expando of another element; unread, it is unchecked.
  static const IID kIidHtmlInputElement = {0x3050f5d2, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};
  ComPointer<IDispatch> input;
  if (FAILED(element->QueryInterface(kIidHtmlInputElement, reinterpret_cast<void**>(input.ReleaseAndGetAddress()))) &&
      _wcsicmp(ElementTextProperty(element, L"tagName").c_str(), L"INPUT") == 0) {
    element->AddRef();
    input.Assign(element);
  }
  VARIANT value;
  VariantInit(&value);
  checked_ = input && SUCCEEDED(DispatchGetProperty(input.Get(), L"checked", &value)) && VariantToBool(&value) ? 1 : 0;
  VariantClear(&value);
  if (VYNBASESKIN* skin = skin_.Get()) skin->checked = checked_;
}

std::wstring CVYNBehavior::ReadLabelText(IDispatch* element) {
  std::wstring label;
  if (!ElementPropertyText(element, BehaviorStyleName(classPart_, L"label").c_str(), &label) || label.empty()) {
    label.clear();
    ElementPropertyText(element, L"vynLabel", &label);
  }
  return label;
}

void CVYNBehavior::ReadLabelStyles(IDispatch* element, LabelToSkin toSkin) {
  std::wstring tip;
  // Put only when it changes: the element's property change reads the
  // styles again.
  if (ElementPropertyText(element, BehaviorStyleName(classPart_, L"tip").c_str(), &tip) && !tip.empty() &&
      ElementTextProperty(element, L"title") != tip) {
    VARIANT title;
    VariantInit(&title);
    V_VT(&title) = VT_BSTR;
    V_BSTR(&title) = SysAllocString(tip.c_str());
    DispatchPutProperty(element, L"title", title);
    VariantClear(&title);
  }
  const std::string label = NarrowText(ReadLabelText(element));
  const bool replaces = toSkin == LabelToSkin::kReplace ||
                        (toSkin == LabelToSkin::kUnlessNone && (!label.empty() || !label_.empty()));
  label_ = label;
  if (VYNBASESKIN* skin = skin_.Get()) {
    if (replaces) skin->label.text.Assign(label_.c_str());
    ReadImageIndexStyles(skin, ElementStyleValues(element), NarrowText(classPart_).c_str());
  }
}

bool CVYNBehavior::AutoSizeToLabel(IDispatch* element) {
  // Measured as the skin draws it: markup, in the default face at the
  // system's size, or in the font its skin draws the label in.
  const char* face = SKINGetDefaultFontFace();
  LONG size = GetDefaultSystemFontSize();
  LONG weight = FW_NORMAL;
  VYNBASESKIN* skin = skin_.Get();
  if (skin) SKINGetLabelFont(skin, &face, &size, &weight);
  RECT sized;
  if (!AutoSizeElement(element, classPart_, skin, label_, face, size, &sized, weight >= FW_BOLD ? kTextOutBold : 0)) {
    return false;
  }
  // The resize that follows keeps the skin's images.
  ++resizeSkip_;
  elementRect_ = sized;
  return true;
}

bool CVYNBehavior::ReadAudioMeterStyles(IDispatch* element) {
  AudioMeterRecord* meter = meter_.get();
  if (!meter) return false;
  if (!stylesDirty_) return true;
  std::wstring text;
  meter->imagePath = ElementPropertyText(element, L"ImagePath", &text) ? NarrowText(text) : std::string();
  if (meter->imagePath.empty()) {
    meter->barColor = VYNGetElementColor(element, L"BarColor", 0xFFFFFFFF);
    meter->barCorners = ElementPropertyInt(element, L"BarRoundCorners", 0);
  } else if (!(image_.IsSet() && image_->handle)) {
    SKINLoadImage(meter->imagePath.c_str(), &image_, 32, nullptr, nullptr);
  }
  meter->orientation =
      ElementPropertyText(element, L"Orientation", &text) ? AudioMeterOrientation(NarrowText(text).c_str()) : 0;
  meter->flags = ElementPropertyText(element, L"Flags", &text) && text.find(L"transparent") != std::wstring::npos
                     ? kMeterTransparent
                     : 0;
  meter->sourceType = ElementPropertyText(element, L"SourceType", &text) ? NarrowText(text) : "BOTH";
  stylesDirty_ = 0;
  return true;
}

bool CVYNBehavior::ReadTreeStyles(IDispatch* element, HWND tree) {
  if (kind_ != kKindTreeView || !element || !tree) return false;
  if (!stylesDirty_) return true;
  ReadCommonStyles(element);
  if (!skinFromClass_) {
    skinFromClass_ = BindClassSkin(element) ? 1 : 0;
    // A class taken away takes its buttons with it.
    if (!skinFromClass_) skin_ = SkinPointer();
  }
  if (skin_.IsSet()) SKINResetCache(skin_.Get());
  ReadLabelStyles(element, LabelToSkin::kUnlessNone);
  TreeViewAttachColors(tree, element, classPart_);
  TreeViewRefreshItemFills(tree);
  if (skin_.IsSet()) SKINLoadOverlays(skin_.Get());
  SyncSkinState();
  stylesDirty_ = 0;
  InvalidateRect(tree, nullptr, TRUE);
  return true;
}

bool CVYNBehavior::ReadHeaderStyles(IDispatch* element, HWND header) {
  if (kind_ != kKindHeader || !element || !header) return false;
  if (!stylesDirty_) return true;
  ReadCommonStyles(element);
  if (!skinFromClass_) {
    skinFromClass_ = BindClassSkin(element) ? 1 : 0;
    if (!skinFromClass_) skin_ = SkinPointer();
  }
  // Without a class the header is drawn in the system's colours.
  if (skin_.IsSet()) {
    SetPropA(header, "TRANSPARENT", reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropA(header, "TRANSPARENT");
  }
  VYNWindowSetSkin(header, skin_);
  SyncSkinState();
  stylesDirty_ = 0;
  InvalidateRect(header, nullptr, TRUE);
  return true;
}

void CVYNBehavior::ReloadWindowStyles(IDispatch* element) {
  if (!window_ || !IsWindow(window_)) return;
  if (kind_ == kKindTreeView) {
    ReadTreeStyles(element, window_);
  } else if (kind_ == kKindHeader) {
    ReadHeaderStyles(element, window_);
  } else {
    return;
  }
  EnumChildWindows(window_, SubclassChildWindows, 0);
}

void CVYNBehavior::InvalidateStyles(bool release) {
  stylesDirty_ = 1;
  painted_ = 0;
  commonRead_ = 0;
  if (release) ReleaseResources();
  Invalidate();
}

void CVYNBehavior::RefreshInterface() {
  InvalidateStyles(true);
  if (paintSite_) paintSite_->InvalidatePainterInfo();
}

// --- Painting ------------------------------------------------------------------------------

void CVYNBehavior::Invalidate() {
  if (paintSite_) paintSite_->InvalidateRect(nullptr);
  if (window_ && IsWindow(window_)) InvalidateRect(window_, nullptr, FALSE);
}

bool CVYNBehavior::UpdateHoverLayers(IDispatch* element, LONG x, LONG y) {
  VYNBASESKIN* skin = skin_.Get();
  if (!skin || !element) return true;
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  if (!set) return true;
  // Only a state set with layers that light up under the pointer has
  // anything to follow.
  bool follows = false;
  for (LONG i = 0; i < kSkinMaxLayers && !follows; ++i) follows = (set->flags[i] & kSkinSetHit) != 0;
  if (!follows) return true;
  LONG width = 0, height = 0;
  ElementClientSize(element, &width, &height);
  if (widthOverride_ >= 0) width = widthOverride_;
  if (heightOverride_ >= 0) height = heightOverride_;
  SKINHitTestLayers(skin, x, y, width, height, skin->layerCount, TRUE);
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    SkinLayer& layer = skin->layers[i];
    if (!layer.changed) continue;
    const RECT& padding = set->padding[i];
    RECT rect;
    if (SKINGetLayerRect(i, skin, padding.left, &rect, padding.top, width - padding.right,
                         height - padding.bottom)) {
      if (paintSite_) paintSite_->InvalidateRect(&rect);
    }
    layer.changed = 0;
  }
  return true;
}

void CVYNBehavior::PaintWindowBackground(HDC dc, const RECT& bounds) {
  HWND window = container_.IsSet() ? container_->window : nullptr;
  if (!window) return;
  HWND page = FindRenderingWindow(container_->hostWindow ? container_->hostWindow : window);
  if (!page) return;
  // The element's place in the page's window; the painting runs in the
  // element's own coordinates.
  POINT offset = {bounds.left, bounds.top};
  SKINPaintParentBackground(&elementRect_, dc, page, window, &offset);
}

void CVYNBehavior::SetFetchedImage(const std::string& path) {
  imagePath_ = path;
  ReleaseResources();
  Invalidate();
  if (window_ && IsWindow(window_)) InvalidateRect(window_, nullptr, TRUE);
}

void CVYNBehavior::ReleaseResources() {
  if (image_.IsSet() && image_->handle) {
    GdiObjectRecord* record = image_.Get();
    if (record->ownsHandle) DestroyGdiHandle(&record->handle);
    record->handle = nullptr;
    record->width = record->height = 0;
    record->processed = 0;
  }
  if (skin_.IsSet()) SKINClearImages(skin_.Get());
  if (text_) text_->ReleaseLayout();
  // The rounded rectangle's geometry follows the element's size.
  if (roundRect_) {
    stylesDirty_ = 1;
    painted_ = 0;
    commonRead_ = 0;
    Invalidate();
  }
}

STDMETHODIMP CVYNBehavior::Draw(RECT bounds, RECT update, LONG, HDC dc, LPVOID) {
  ComPointer<IDispatch> element(Element());
  if (!element || !dc) return S_OK;
  elementRect_ = {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
  if (IsRectEmpty(&elementRect_)) return S_OK;
  updateRect_ = {update.left - bounds.left, update.top - bounds.top, update.right - bounds.left,
                 update.bottom - bounds.top};
  ReadCommonStyles(element.Get());
  SyncSkinState();
  painted_ = 1;
  if (!drawEnabled_) return S_OK;
  if (elementOrigin_) {
    SetViewportOrgEx(dc, 0, 0, nullptr);
    OffsetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
  }
  if (blinkPhase_) return S_OK;
  LONG width = elementRect_.right, height = elementRect_.bottom;
  if (skinKind_) {
    ReadSkinKindStyles(element.Get());
    if (kind_ == kKindProgress) {
      PaintProgress(element.Get(), dc, width, height);
    } else if (skin_.IsSet()) {
      SKINPaint(skin_.Get(), dc, nullptr, 0, 0, width, height);
    }
  } else if (kind_ == kKindWindowBackground) {
    PaintWindowBackground(dc, bounds);
  } else if (kind_ == kKindBkColor) {
    if (ReadBkColorStyles(element.Get())) BkColorPaint(elementRect_, *bkColor_, dc);
  } else if (kind_ == kKindAudioScope) {
    if (ReadScopeStyles(element.Get(), width, height)) AudioScopePaint(scope_.get(), dc, elementRect_);
  } else if (kind_ == kKindAnimatedImage) {
    RECT meet;
    if (ReadMotionStyles(element.Get()) && IntersectRect(&meet, &elementRect_, &updateRect_)) PaintMotionFrame(dc);
  } else if (kind_ == kKindAudioMeter) {
    if (ReadAudioMeterStyles(element.Get())) {
      AudioMeterPaint(*meter_, dc, POINT{bounds.left, bounds.top}, elementRect_, &image_);
    }
  } else {
    PaintDrawnKind(element.Get(), dc);
  }
  DrawEmptyText(element.Get(), dc);
  return S_OK;
}

bool CVYNBehavior::PaintDrawnKind(IDispatch* element, HDC dc) {
  if (text_) {
    if (stylesDirty_) TextReadStyles(text_.get(), element);
    stylesDirty_ = 0;
    TextKindPaint(text_.get(), element, dc);
    return true;
  }
  if (roundRect_) {
    if (stylesDirty_) {
      LONG width = 0, height = 0;
      ElementClientSize(element, &width, &height);
      if (widthOverride_ >= 0) width = widthOverride_;
      if (heightOverride_ >= 0) height = heightOverride_;
      RoundRectReadStyles(roundRect_.get(), element, width, height);
    }
    stylesDirty_ = 0;
    RoundRectPaint(roundRect_.get(), dc, elementRect_);
    return true;
  }
  if (scrollBar_) {
    if (stylesDirty_) {
      ScrollBarReadStyles(scrollBar_.get(), element, classPart_);
      // The painter's expansion follows the width.
      if (paintSite_) paintSite_->InvalidatePainterInfo();
    }
    stylesDirty_ = 0;
    ScrollBarPaint(*scrollBar_, element, dc, elementRect_);
    return true;
  }
  return false;
}

void CVYNBehavior::PaintProgress(IDispatch* element, HDC dc, LONG width, LONG height) {
  VYNBASESKIN* skin = skin_.Get();
  if (!skin) return;
  LONG layer = percentLayer_ - 1;
  if (layer < 0 || layer >= kSkinMaxLayers || skin->layerCount < percentLayer_) {
    SKINPaint(skin, dc, nullptr, 0, 0, width, height);
    return;
  }
  LONG value = ElementPropertyInt(element, L"VYNProgressPercentValue", 0);
  SkinSection* set = SKINGetStateBlock(skin->namedSetName.Text(), skin, skin->stateFlags);
  if (!set) return;
  // The percent layer is shortened to the value's share of the element.
  LONG saved = set->padding[layer].right;
  set->padding[layer].right = saved + width - PercentOf(value, width);
  SKINPaint(skin, dc, nullptr, 0, 0, width, height);
  set->padding[layer].right = saved;
}

bool CVYNBehavior::ReadBkColorStyles(IDispatch* element) {
  BkColorRecord* record = bkColor_.get();
  if (!record) return false;
  if (!stylesDirty_) return true;
  if (skin_.IsSet()) SKINResetCache(skin_.Get());
  std::wstring text;
  if (ElementPropertyText(element, BehaviorStyleName(classPart_, L"corners").c_str(), &text) && !text.empty()) {
    LONG corners[4] = {};
    swscanf(text.c_str(), L"%ld %ld %ld %ld", &corners[0], &corners[1], &corners[2], &corners[3]);
    for (int i = 0; i < 4; ++i) record->corners[i] = corners[i];
  }
  if (ElementPropertyText(element, BehaviorStyleName(classPart_, L"color").c_str(), &text)) {
    record->color = ParseColorARGB(NarrowText(text).c_str()) & 0xFFFFFF;
  }
  if (ElementPropertyText(element, BehaviorStyleName(classPart_, L"color2").c_str(), &text)) {
    record->color2 = ParseColorARGB(NarrowText(text).c_str()) & 0xFFFFFF;
    record->gradient = 1;
  }
  record->dual = ElementPropertyText(element, BehaviorStyleName(classPart_, L"mode").c_str(), &text) &&
                         HasExactWord(NarrowText(text).c_str(), "dual")
                     ? 1
                     : 0;
  record->vertical = ElementPropertyText(element, BehaviorStyleName(classPart_, L"direction").c_str(), &text) &&
                             HasExactWord(NarrowText(text).c_str(), "vertical")
                         ? 1
                         : 0;
  record->alpha = 255;
  if (ElementPropertyText(element, BehaviorStyleName(classPart_, L"alpha").c_str(), &text)) {
    record->alpha = BkColorAlpha(_wtol(text.c_str()));
  }
  record->alpha2 = record->alpha;
  if (ElementPropertyText(element, BehaviorStyleName(classPart_, L"alpha2").c_str(), &text)) {
    record->alpha2 = BkColorAlpha(_wtol(text.c_str()));
  }
  stylesDirty_ = 0;
  return true;
}

bool CVYNBehavior::ReadScopeStyles(IDispatch* element, LONG width, LONG height) {
  AudioSpectrumData* a = scope_.get();
  if (!a) return false;
  if (!stylesDirty_) return true;
  auto number = [&](const wchar_t* name, LONG fallback) { return ElementPropertyInt(element, name, fallback); };
  auto real = [&](const wchar_t* name, double fallback) {
    std::wstring text;
    return ElementPropertyText(element, name, &text) && !text.empty() ? _wtof(text.c_str()) : fallback;
  };
  auto color = [&](const wchar_t* name, DWORD fallback) { return VYNGetElementColor(element, name, fallback); };
  {
    SectionLock guard(a->lock);
    a->mode = number(L"ASMode", 0);
    a->sampleRate = number(L"ASSampleRate", 8000);
    if (a->sampleRate <= 0) a->sampleRate = 8000;
    AudioScopeDefaults(a, width, height);
    a->bitsPerSample = number(L"ASBitsPerSample", 16);
    a->channels = number(L"ASChannels", 1);
    a->refreshInterval = number(L"ASRefreshInterval", 40);
    a->sampleWidth = number(L"ASSampleWidth", a->sampleRate / 100);
    a->sampleWidthToProcess = number(L"ASSampleWidthToProcess", a->sampleWidth);
    a->width = number(L"ASWidth", width);
    a->sensibility = number(L"ASSensibility", a->width / 2);
    a->freqDivisor = static_cast<float>(real(L"ASFreqDivisor", 1.0));
    if (!(a->freqDivisor > 0)) a->freqDivisor = 1.0f;
    a->signalDivisor = static_cast<float>(real(L"ASSignalDivisor", 1.0));
    a->gain = static_cast<float>(real(L"ASGain", 0.0));
    a->powerDecay = number(L"ASPowerDecay", a->powerDecay);
    a->peakHeight = number(L"ASPeakHeight", a->peakHeight);
    a->peakSeparation = number(L"ASPeakSeparation", a->peakSeparation);
    a->peakSensibility = number(L"ASPeakSensibility", a->peakSensibility);
    a->barWidth = number(L"ASBarWidth", a->barWidth);
    a->barHeight = number(L"ASBarHeight", a->barHeight);
    a->barSeparation = number(L"ASBarSeparation", a->barSeparation);
    a->barGridHeight = number(L"ASBarGridHeight", a->barGridHeight);
    a->barGridSeparation = number(L"ASBarGridSeparation", a->barGridSeparation);
    a->usesBlend = ElementPropertyBool(element, L"ASUsesBlend", false) ? 1 : 0;
    a->paintPeaks = ElementPropertyBool(element, L"ASPaintPeaks", true) ? 1 : 0;
    a->onlyPaintPeaks = ElementPropertyBool(element, L"ASOnlyPaintPeaks", false) ? 1 : 0;
    a->flip = ElementPropertyBool(element, L"ASFlip", false) ? 1 : 0;
    DWORD line = color(L"ASLineColor", color(L"ASColor", 0xFFFFFFFF));
    a->lineColor = line;
    a->lineSize = number(L"ASLineSize", 1);
    a->subMode = number(L"ASSubMode", 0);
    a->traceScale = a->traceCentre = a->traceGain = 0;
    a->barColor = color(L"ASBarColor", line);
    a->peakColor = color(L"ASPeakColor", line);
  }
  // The bitmaps; a power bitmap's size is the bars' whatever ASBarWidth and
  // ASBarHeight say.
  auto path = [&](const wchar_t* name) {
    std::wstring text;
    return ElementPropertyText(element, name, &text) ? NarrowText(text) : std::string();
  };
  AudioScopeLoadBitmaps(a, path(L"ASBackBitmap"), path(L"ASPowerBitmap"), path(L"ASPeakBitmap"));
  std::wstring type;
  scopeSourceType_ = ElementPropertyText(element, L"ASSourceType", &type) ? NarrowText(type) : "BOTH";
  AudioScopeSetup(a);
  // The source's buffer holds one window of the scope.
  BehaviorHooks hooks = GetBehaviorHooks();
  if (hooks.audioSourcePrepare) {
    VARIANT source;
    ElementAttribute(element, L"ASSourceData", &source);
    hooks.audioSourcePrepare(hooks.context, source, scopeSourceType_.c_str(), a->samples.size());
    VariantClear(&source);
  }
  stylesDirty_ = 0;
  return true;
}

HRESULT CVYNBehavior::ScopePlay(bool play, VARIANT* result) {
  AudioSpectrumData* a = scope_.get();
  if (!a) return PutLong(result, 2);
  if (play) {
    ComPointer<IDispatch> element(Element());
    LONG width = 0, height = 0;
    if (element) ElementClientSize(element.Get(), &width, &height);
    stylesDirty_ = 1;
    if (element) ReadScopeStyles(element.Get(), width, height);
    StartTimer(static_cast<UINT>(a->refreshInterval > 0 ? a->refreshInterval : 40));
    SectionLock guard(a->lock);
    ++a->runCount;
  } else {
    SectionLock guard(a->lock);
    if (--a->runCount <= 0) {
      a->runCount = 0;
      StopTimer();
    }
  }
  return PutLong(result, 0);
}

void CVYNBehavior::DrawEmptyText(IDispatch* element, HDC dc) {
  if (!emptyTextEnabled_ || emptyText_.empty()) return;
  if (!ElementTextProperty(element, L"innerText").empty()) return;
  LONG width = 0, height = 0;
  ElementClientSize(element, &width, &height);
  DrawEmptyTextPlaceholder(emptyText_, width, height, dc, text_.get());
}

STDMETHODIMP CVYNBehavior::OnResize(SIZE) {
  if (resizeSkip_ > 0) {
    --resizeSkip_;
    return S_OK;
  }
  ReleaseResources();
  return S_OK;
}

STDMETHODIMP CVYNBehavior::GetPainterInfo(HTML_PAINTER_INFO* info) {
  if (!info) return E_POINTER;
  info->lFlags = static_cast<LONG>(painterFlags_);
  info->lZOrder = zOrder_;
  info->iidDrawObject = IID_NULL;
  info->rcExpand = {0, 0, 0, 0};
  ComPointer<IDispatch> element(Element());
  if (element && scrollBar_ && scrollBar_->width > 0) {
    info->rcExpand.right = scrollBar_->width - GetSystemMetrics(SM_CXVSCROLL) + 1;
  }
  if (element) {
    std::wstring expand;
    if (ElementPropertyText(element.Get(), L"VYNBehaviorExpandArea", &expand) && !expand.empty()) {
      RECT parsed = {};
      SKINParseRect(NarrowText(expand).c_str(), &parsed, nullptr);
      info->rcExpand = parsed;
    }
  }
  return S_OK;
}

bool CVYNBehavior::HitTestSkin(IDispatch* element, LONG x, LONG y) {
  if (ElementPropertyBool(element, L"HITDisabled", false)) return false;
  VYNBASESKIN* skin = skin_.Get();
  if (!skin) return true;
  LONG width = 0, height = 0;
  ElementClientSize(element, &width, &height);
  if (widthOverride_ >= 0) width = widthOverride_;
  if (heightOverride_ >= 0) height = heightOverride_;
  return SKINHitTestLayers(skin, x, y, width, height, skin->layerCount, FALSE) != 0;
}

STDMETHODIMP CVYNBehavior::HitTestPoint(POINT point, BOOL* hit, LONG* part) {
  if (disabled_) {
    if (hit) *hit = FALSE;
    if (part) *part = 0;
    return S_OK;
  }
  if (kind_ == kKindScrollBar) {
    if (hit) *hit = TRUE;
    if (part) *part = 0;
    return S_OK;
  }
  ComPointer<IDispatch> element(ready_ ? Element() : nullptr);
  if (element) {
    if (hit) *hit = HitTestSkin(element.Get(), point.x, point.y) ? TRUE : FALSE;
    if (part) *part = 0;
  }
  return S_OK;
}

// --- Events ----------------------------------------------------------------------------------

bool CVYNBehavior::FireEvent(const wchar_t* name, DWORD flags, const wchar_t* argumentName, const VARIANT* argument,
                             VARIANT* result) {
  if (result) VariantInit(result);
  if (!name || !*name) return false;
  if (!ready_) {
    LogPrintf("CVYNBehavior::FireEvent: %p \"%s\" - Not Attached...", static_cast<void*>(this),
              NarrowText(name).c_str());
    return false;
  }
  if (flags & kFireEventPost) {
    FireBehaviorEventRequest* posted = new FireBehaviorEventRequest();
    posted->name = name;
    if (argumentName) posted->argumentName = argumentName;
    if (argument) posted->argument = StoredVariant::Create(*argument);
    posted->refresh = (flags & kFireEventRefresh) != 0;
    return PostBehaviorRequest(this, eventWindow_, posted);
  }
  return FireNow(name, argumentName, argument, result);
}

bool CVYNBehavior::FireNow(const wchar_t* name, const wchar_t* argumentName, const VARIANT* argument,
                           VARIANT* result) {
  if (!siteOM_) return false;
  ComPointer<IHTMLEventObj> event;
  if (FAILED(siteOM_->CreateEventObject(event.ReleaseAndGetAddress())) || !event) return false;
  if (argumentName && argument && V_VT(argument) != VT_EMPTY) {
    VARIANT args[3];
    VariantInit(&args[0]);
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = SysAllocString(argumentName);
    args[1] = *argument;
    VariantInit(&args[2]);
    V_VT(&args[2]) = VT_I4;
    V_I4(&args[2]) = 0;
    VARIANT ignored;
    DispatchCallMethod(event.Get(), L"setAttribute", args, 3, &ignored);
    VariantClear(&ignored);
    VariantClear(&args[0]);
  }
  LONG cookie = 0;
  bool fired = false;
  VARIANT answer;
  VariantInit(&answer);
  if (SUCCEEDED(siteOM_->GetEventCookie(const_cast<LPOLESTR>(name), &cookie))) {
    fired = SUCCEEDED(siteOM_->FireEvent(cookie, event.Get()));
    if (fired) DispatchGetProperty(event.Get(), L"returnValue", &answer);
  } else {
    ComPointer<IDispatch> element(Element());
    ComPointer<IDispatchEx> members;
    if (element && SUCCEEDED(element->QueryInterface(__uuidof(IDispatchEx),
                                                     reinterpret_cast<void**>(members.ReleaseAndGetAddress())))) {
      BSTR key = SysAllocString(name);
      DISPID id = DISPID_UNKNOWN;
      if (SUCCEEDED(members->GetDispID(key, fdexNameCaseSensitive, &id)) && id != DISPID_UNKNOWN) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        fired = SUCCEEDED(members->InvokeEx(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &answer, nullptr,
                                            nullptr));
      }
      SysFreeString(key);
    }
  }
  if (fired && result) VariantCopy(result, &answer);
  VariantClear(&answer);
  return fired;
}

void CVYNBehavior::OnElementEvent(DISPID event) {
  if (!ready_) return;
  ComPointer<IDispatch> element(Element());
  if (!element) return;
  ComPointer<IDispatch> eventObject(ElementEventObject(element.Get()));
  if (!eventObject) return;
  // Keep this object alive through handlers that may detach it.
  AddRef();
  switch (event) {
    case kEvBlur:
      if (eventsMask_ & kEventBlur) {
        stateWord_ &= ~kSkinStateFocus;
        SyncSkinState();
        Invalidate();
      }
      break;
    case kEvFocus:
      if (disabled_) {
        CancelEventObject(eventObject.Get());
      } else if (eventsMask_ & kEventFocus) {
        stateWord_ |= kSkinStateFocus;
        SyncSkinState();
        // The behaviour's own window (a list, a tree) takes the keyboard.
        if (window_) BehaviorWindowTakeKeyboard(window_);
        Invalidate();
      }
      break;
    case kEvMouseOver:
      if (eventsMask_ & kEventOver) {
        hover_ = 1;
        SetMouseState(kMouseOver);
        Invalidate();
      }
      break;
    case kEvMouseOut:
      if (eventsMask_ & kEventOut) {
        hover_ = 0;
        SetMouseState(kMouseDefault);
        // The text's link marks go with the pointer.
        if (text_) {
          TrackTextLink(EventPropertyInt(eventObject.Get(), L"offsetX"), EventPropertyInt(eventObject.Get(), L"offsetY"));
        }
        Invalidate();
      }
      break;
    case kEvPropertyChange:
      if (eventsMask_ & kEventPropertyChange) OnPropertyChange(element.Get(), eventObject.Get());
      break;
    case kEvClick:
    case kEvKeyDown:
    case kEvKeyPress:
    case kEvKeyUp:
      if (disabled_) CancelEventObject(eventObject.Get());
      break;
    case kEvDblClick:
      CancelEventObject(eventObject.Get());
      if (!disabled_) {
        // A double click gives the element a second press, and its
        // release 10 ms later.
        BehaviorFireElementEvent(this, "onmousedown", nullptr);
        if (eventWindow_ && IsWindow(eventWindow_)) {
          SetTimer(eventWindow_, kDoubleClickTimerBase + static_cast<UINT_PTR>(BehaviorIdOf(this)), 10,
                   DoubleClickReleaseTimer);
        }
      }
      break;
    case kEvMouseDown:
      if (scrollBar_ && !disabled_ &&
          ScrollBarPress(*scrollBar_, element.Get(), EventPropertyInt(eventObject.Get(), L"offsetX"),
                         EventPropertyInt(eventObject.Get(), L"offsetY"),
                         EventPropertyInt(eventObject.Get(), L"clientX"),
                         EventPropertyInt(eventObject.Get(), L"clientY"))) {
        Invalidate();
      }
      if (disabled_) {
        CancelEventObject(eventObject.Get());
      } else if (eventsMask_ & kEventDown) {
        pressed_ = EventPropertyInt(eventObject.Get(), L"button") == 1 ? 1 : pressed_;
        SetMouseState(kMouseDown);
        Invalidate();
      }
      break;
    case kEvMouseMove:
      if ((eventsMask_ & kEventMove) && skin_.IsSet()) {
        UpdateHoverLayers(element.Get(), EventPropertyInt(eventObject.Get(), L"offsetX"),
                          EventPropertyInt(eventObject.Get(), L"offsetY"));
      }
      // A text's links follow the pointer.
      if ((eventsMask_ & kEventMove) && text_ &&
          TrackTextLink(EventPropertyInt(eventObject.Get(), L"offsetX"),
                        EventPropertyInt(eventObject.Get(), L"offsetY"))) {
        Invalidate();
      }
      break;
    case kEvMouseUp:
      OnMouseUp(element.Get(), eventObject.Get());
      break;
    case kEvScroll:
    case kEvResize:
    case kEvMove: {
      if (eventsMask_ & kEventPosition) {
        if (kind_ == kKindSnap) {
          ApplySnap(element.Get());
        } else {
          PlaceWindowsOverElements(element.Get());
        }
      }
      StopEventBubbling(eventObject.Get());
      break;
    }
    default:
      break;
  }
  Release();
}

void CVYNBehavior::ReadZOrder(IDispatch* element) {
  std::wstring text;
  if (!element) return;
  ElementPropertyText(element, BehaviorStyleName(classPart_, L"z-order").c_str(), &text);
  if (text == zOrderText_) return;
  zOrderText_ = text;
  zOrder_ = StyleZOrderFromText(NarrowText(text).c_str(), zOrder_);
  if (paintSite_) paintSite_->InvalidatePainterInfo();
}

void CVYNBehavior::AddPainterFlags(DWORD flags) {
  painterFlags_ |= flags;
  if (paintSite_) paintSite_->InvalidatePainterInfo();
}

bool CVYNBehavior::OnSkinPropertyChange(IDispatch* element, const std::wstring& name) {
  // The short name: without "style." and the "-vyn-" prefix of the
  // behaviour's class part (else without its first five characters).
  std::wstring plain = _wcsnicmp(name.c_str(), L"style.", 6) == 0 ? name.substr(6) : name;
  std::wstring prefix = BehaviorStyleName(classPart_, L"");
  std::wstring lowered = plain;
  for (wchar_t& c : lowered) c = towlower(c);
  for (wchar_t& c : prefix) c = towlower(c);
  const size_t at = lowered.find(prefix);
  const std::wstring shortName =
      at != std::wstring::npos ? plain.substr(at + prefix.size()) : plain.substr(std::min<size_t>(5, plain.size()));
  if (shortName == L"mirel-class" || shortName == L"class") {
    // The class is bound again with the kind's styles at the next paint.
    skinFromClass_ = 0;
    InvalidateStyles(true);
    return true;
  }
  if (shortName == L"z-order") {
    ReadZOrder(element);
    return true;
  }
  if (shortName == L"image-file") {
    InvalidateStyles(true);
    return true;
  }
  if (shortName == L"label") {
    // Read as the styles read it (the prefixed name, else "vynLabel"); the
    // skin draws it and any skinned kind sizes to it.
    ReadLabelStyles(element, LabelToSkin::kReplace);
    // Without a skin the label is measured in the default face and size.
    AutoSizeToLabel(element);
    Invalidate();
    return true;
  }
  if (kind_ == kKindAnimatedImage && _wcsicmp(name.c_str(), L"OnStopGoToFrame") == 0) {
    if (motion_) {
      motion_->stopFrame = ElementPropertyInt(element, L"OnStopGoToFrame", -1);
      if (motion_->starts == 0) motion_->frame = motion_->stopFrame;
    }
    Invalidate();
    return true;
  }
  if (kind_ == kKindImage && _wcsicmp(name.c_str(), L"imageOffsetTop") == 0) {
    if (VYNBASESKIN* skin = skin_.Get()) {
      skin->image.offsetTop = ElementPropertyInt(element, L"imageOffsetTop", skin->image.offsetTop);
    }
    Invalidate();
    return true;
  }
  return false;
}

bool CVYNBehavior::TrackTextLink(LONG x, LONG y) {
  TextOutLayout* layout = text_ ? text_->layout : nullptr;
  if (!layout) return false;
  auto marked = [layout] {
    for (const TextOutToken& token : layout->tokens) {
      if (token.run && token.run->hover && token.run->linkId >= 0) return token.run->linkId;
    }
    return -1L;
  };
  const LONG before = marked();
  layout->ClearHover();
  VYNTextOutUpdateHotItem(layout, y, nullptr, x, 0);
  return marked() != before;
}

void CVYNBehavior::OnMouseUp(IDispatch* element, IDispatch* event) {
  std::string id = NarrowText(id_);
  if (trippedOnce_) {
    LogPrintf("*** ProtectAgainstAccidentalClick: [ONCE] %p - Id: \"%s\"", static_cast<void*>(this), id.c_str());
    CancelEventObject(event);
    return;
  }
  if (disabled_) {
    CancelEventObject(event);
    return;
  }
  LONG protect = ElementPropertyInt(element, L"ProtectAgainstAccidentalClick", 0);
  DWORD now = GetTickCount();
  if (protect == -1) {
    trippedOnce_ = 1;
  } else if (protect != 0 && lastMouseUp_ != 0 && now - lastMouseUp_ < static_cast<DWORD>(protect)) {
    LogPrintf("*** ProtectAgainstAccidentalClick: [TIMEOUT] %p - Id: \"%s\", Timeout: %ld", static_cast<void*>(this),
              id.c_str(), static_cast<long>(protect));
    CancelEventObject(event);
    return;
  }
  lastMouseUp_ = now;
  if (!(eventsMask_ & kEventUp)) return;
  LONG x = EventPropertyInt(event, L"offsetX"), y = EventPropertyInt(event, L"offsetY");
  LONG width = 0, height = 0;
  ElementClientSize(element, &width, &height);
  if (widthOverride_ >= 0) width = widthOverride_;
  if (heightOverride_ >= 0) height = heightOverride_;
  if (x >= 0 && y >= 0 && x <= width && y <= height) {
    // Released inside: the element hears the pointer is over it again (the
    // hover state is put back here too, for a page whose events do not
    // come back through this sink).
    hover_ = 1;
    SetMouseState(kMouseOver);
    BehaviorFireElementEvent(this, "onmouseover", nullptr);
  } else {
    hover_ = 0;
    SetMouseState(kMouseDefault);
  }
  Invalidate();
  if (!pressed_) return;
  pressed_ = 0;
  if (EventPropertyInt(event, L"button") != 1) return;
  // A click gives the element the keyboard focus before the page hears of it.
  FocusElementIfSelectable(element);
  if (!ready_) return;
  VYNBASESKIN* skin = skin_.Get();
  if (skin && skin->hotLayer > 0 && skin->hotLayer < kSkinMaxLayers) {
    const char* layerName = skin->layers[skin->hotLayer].name.Text();
    if (protect != 0) {
      LogPrintf("*** Click: [LAYER] %p, %ld - Id: \"%s\", Layer: %s", static_cast<void*>(this),
                static_cast<long>(protect), id.c_str(), layerName);
    }
    VARIANT data;
    VariantInit(&data);
    MakeVariantString(layerName, &data);
    FireEvent(L"onclick", kFireEventPost, L"VYNEventData", &data, nullptr);
    VariantClear(&data);
  } else {
    if (protect != 0) {
      LogPrintf("*** Click: %p, %ld - Id: \"%s\"", static_cast<void*>(this), static_cast<long>(protect), id.c_str());
    }
    FireEvent(L"onclick", kFireEventPost, nullptr, nullptr, nullptr);
  }
}

void CVYNBehavior::OnPropertyChange(IDispatch* element, IDispatch* event) {
  std::wstring name = ElementTextProperty(event, L"propertyName");
  const wchar_t* plain = name.c_str();
  if (_wcsnicmp(plain, L"style.", 6) == 0) plain += 6;
  if (_wcsicmp(name.c_str(), L"style.width") == 0 || _wcsicmp(name.c_str(), L"style.height") == 0) return;
  const bool visibility = _wcsicmp(name.c_str(), L"style.visibility") == 0;
  if (visibility || _wcsicmp(name.c_str(), L"style.display") == 0) {
    // A snap target shows and hides the element snapped to it; other
    // behaviours' windows follow their elements.
    CVYNBehavior* snapped = kind_ == kKindSnap && snapActive_ ? BehaviorById(snapPartnerId_) : nullptr;
    if (snapped && IsBehaviorRecord(snapped)) {
      ComPointer<IDispatch> snappedElement(snapped->Element());
      CopySnapDisplay(element, snappedElement.Get(), visibility ? L"visibility" : L"display");
    } else {
      FollowElementDisplay();
    }
  }
  if (_wcsicmp(name.c_str(), L"className") == 0 || _wcsicmp(name.c_str(), L"style.className") == 0) {
    skinFromClass_ = 0;
    InvalidateStyles(true);
  } else {
    // The skin's class, z-order, image, label or animation.
    OnSkinPropertyChange(element, name);
  }
  if ((kind_ == kKindCheckBox || kind_ == kKindRadioButton) && _wcsicmp(plain, L"checked") == 0) {
    SyncCheckedFromElement(element);
    Invalidate();
  }
  if (_wcsicmp(plain, L"DrawEnabled") == 0) {
    drawEnabled_ = ElementPropertyBool(element, L"DrawEnabled", drawEnabled_ != 0) ? 1 : 0;
    UpdateWindowEnabledState();
    Invalidate();
  } else if (_wcsicmp(plain, L"vynWindowClass") == 0) {
    ApplyWindowClassFromElement(element, container_, L"vynWindowClass");
    InvalidateStyles(true);
  } else if (_wcsicmp(plain, L"VYNForceState") == 0) {
    forcedState_ = ElementPropertyInt(element, L"VYNForceState", forcedState_);
    SyncSkinState();
    Invalidate();
  } else if (_wcsicmp(plain, L"VYNDisabled") == 0) {
    disabled_ = ElementPropertyBool(element, L"VYNDisabled", disabled_ != 0) ? 1 : 0;
    UpdateWindowEnabledState();
    Invalidate();
  } else if (_wcsicmp(plain, L"blink") == 0) {
    ReadBlinkStyle(element);
  } else if (_wcsicmp(plain, L"ProtectAgainstAccidentalClick") == 0) {
    trippedOnce_ = 0;
  } else if (_wcsicmp(plain, L"EmptyText") == 0 || _wcsicmp(plain, L"EmptyTextEnabled") == 0) {
    commonRead_ = 0;
    Invalidate();
  }
  // Whatever the name, the kinds drawn from their element's settings read
  // them again, and an inner-text parser parses its text again.
  if (kind_ == kKindBkColor || kind_ == kKindAudioMeter || kind_ == kKindAudioScope || kind_ == kKindCheckBox ||
      kind_ == kKindRadioButton || text_ || roundRect_ || scrollBar_) {
    InvalidateStyles(true);
  } else if (kind_ == kKindParseInnerText && !parsing_) {
    stylesDirty_ = 1;
    ParseInnerText(element);
  }
  // A new target (or the element to look for it in) snaps the element anew.
  if (_wcsicmp(plain, L"Snap") == 0 || _wcsicmp(plain, L"SnapParent") == 0) ReadSnapStyles(element);
  if ((kind_ == kKindTreeView || kind_ == kKindHeader) && window_) {
    // The control's colours, label and class follow its element's style.
    if (_wcsicmp(plain, BehaviorStyleName(classPart_, L"class").c_str()) == 0) skinFromClass_ = 0;
    stylesDirty_ = 1;
    ReloadWindowStyles(element);
  }
  StopEventBubbling(event);
}

std::vector<CVYNBehavior*> CVYNBehavior::WindowedBehaviors() {
  std::vector<CVYNBehavior*> held;
  BehaviorList& list = Behaviors();
  SectionLock lock(list.lock);
  auto found = list.byContainer.find(listedUnder_);
  if (found != list.byContainer.end()) {
    for (CVYNBehavior* behavior : found->second) {
      if (behavior->window() && behavior->TryAddRef()) held.push_back(behavior);
    }
  }
  return held;
}

void CVYNBehavior::FollowElementDisplay() {
  // The windows of the container's behaviours follow: the element may hold
  // other behaviours' elements.
  for (CVYNBehavior* behavior : WindowedBehaviors()) {
    SyncBehaviorWindow(behavior);
    behavior->Release();
  }
}

void CVYNBehavior::PlaceWindowsOverElements(IDispatch* element) {
  // The element may hold other behaviours' elements, which went along.
  if (window_ && IsElementVisible(element)) PlaceBehaviorWindow(element, window_, true);
  for (CVYNBehavior* behavior : WindowedBehaviors()) {
    ComPointer<IDispatch> held(behavior->Element());
    if (held && IsElementVisible(held.Get())) PlaceBehaviorWindow(held.Get(), behavior->window(), true);
    behavior->Release();
  }
}

// --- Snap layout ---------------------------------------------------------------------------

int CVYNBehavior::ReadSnapStyles(IDispatch* element) {
  if (!element) return 1;
  std::wstring parentName, targetName;
  ElementPropertyText(element, L"SnapParent", &parentName);
  if (!ElementPropertyText(element, L"Snap", &targetName) || targetName.empty()) return 1;
  VARIANT document;
  if (FAILED(DispatchGetProperty(element, L"document", &document)) || V_VT(&document) != VT_DISPATCH ||
      !V_DISPATCH(&document)) {
    VariantClear(&document);
    return 1;
  }
  ComPointer<IDispatch> target;
  if (!parentName.empty()) {
    ComPointer<IDispatch> parent(FindElementInDocument(V_DISPATCH(&document), parentName.c_str()));
    if (parent) target = ComPointer<IDispatch>(FindElementInElement(parent.Get(), targetName.c_str()));
  } else {
    target = ComPointer<IDispatch>(FindElementInDocument(V_DISPATCH(&document), targetName.c_str()));
  }
  VariantClear(&document);
  if (!target) return 1;
  CVYNBehavior* old = BehaviorById(snapPartnerId_);
  if (old && IsBehaviorRecord(old)) old->snapActive_ = 0;
  CVYNBehavior* snap = GetSnapBehavior(target.Get());
  if (!snap) return 1;
  snapPartnerId_ = BehaviorIdOf(snap);
  snap->snapPartnerId_ = BehaviorIdOf(this);
  snap->snapActive_ = 1;
  ReadSnapSettings(element, &snap->snap_);
  snap->ApplySnap(target.Get());
  snap->Release();
  return 1;
}

CVYNBehavior* CVYNBehavior::GetSnapBehavior(IDispatch* target) {
  VARIANT held;
  if (ElementAttribute(target, kSnapAttribute, &held)) {
    VARIANT number;
    VariantInit(&number);
    LONG id = SUCCEEDED(VariantChangeType(&number, &held, 0, VT_I4)) ? V_I4(&number) : 0;
    VariantClear(&held);
    CVYNBehavior* known = BehaviorById(id);
    if (known && IsBehaviorRecord(known) && known->kind_ == kKindSnap) {
      known->AddRef();
      return known;
    }
  }
  CVYNRendererFactory* factory = new CVYNRendererFactory(container_);
  VARIANT args[2], cookie;
  VariantInit(&args[0]);
  V_VT(&args[0]) = VT_BSTR;
  V_BSTR(&args[0]) = SysAllocString(L"#default#VYNSnap");
  VariantInit(&args[1]);
  V_VT(&args[1]) = VT_UNKNOWN;
  V_UNKNOWN(&args[1]) = static_cast<IElementBehaviorFactory*>(factory);
  HRESULT hr = DispatchCallMethod(target, L"addBehavior", args, 2, &cookie);
  VariantClear(&args[0]);
  CVYNBehavior* snap = SUCCEEDED(hr) ? factory->lastBehavior() : nullptr;
  if (snap && IsBehaviorRecord(snap) && snap->kind_ == kKindSnap) {
    VARIANT number;
    VariantInit(&number);
    if (SUCCEEDED(VariantChangeType(&number, &cookie, 0, VT_I4))) snapCookie_ = V_I4(&number);
    // The target keeps the id of its snap behaviour, never its address.
    VARIANT args2[3];
    VariantInit(&args2[0]);
    V_VT(&args2[0]) = VT_BSTR;
    V_BSTR(&args2[0]) = SysAllocString(kSnapAttribute);
    VariantInit(&args2[1]);
    V_VT(&args2[1]) = VT_I4;
    V_I4(&args2[1]) = BehaviorIdOf(snap);
    VariantInit(&args2[2]);
    V_VT(&args2[2]) = VT_I4;
    V_I4(&args2[2]) = 1;
    VARIANT ignored;
    DispatchCallMethod(target, L"setAttribute", args2, 3, &ignored);
    VariantClear(&ignored);
    VariantClear(&args2[0]);
    snap->AddRef();
  } else {
    snap = nullptr;
  }
  VariantClear(&cookie);
  factory->Release();
  return snap;
}

int CVYNBehavior::ApplySnap(IDispatch* target) {
  if (!snapActive_ || !target) return 0;
  CVYNBehavior* partner = BehaviorById(snapPartnerId_);
  if (!partner || !IsBehaviorRecord(partner)) return 0;
  ComPointer<IDispatch> snapped(partner->Element());
  if (!snapped) return 0;
  return ApplySnapPlacement(snapped.Get(), target, snap_);
}

// --- Script members ------------------------------------------------------------------------

STDMETHODIMP CVYNBehavior::GetTypeInfoCount(UINT* count) {
  if (inner_) return inner_->GetTypeInfoCount(count);
  return E_NOTIMPL;
}

STDMETHODIMP CVYNBehavior::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) {
  if (inner_) return inner_->GetTypeInfo(index, locale, info);
  return E_NOTIMPL;
}

STDMETHODIMP CVYNBehavior::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  BSTR name = SysAllocString(names[0]);
  HRESULT hr = GetDispID(name, 0, &ids[0]);
  SysFreeString(name);
  return hr;
}

STDMETHODIMP CVYNBehavior::Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* exception, UINT*) {
  return InvokeEx(id, locale, flags, params, result, exception, nullptr);
}

STDMETHODIMP CVYNBehavior::GetDispID(BSTR name, DWORD flags, DISPID* id) {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  if (inner_ && inner_->GetDispID(name, flags, id) == S_OK) return S_OK;
  return GetBuiltinDispID(kind_, name, id);
}

STDMETHODIMP CVYNBehavior::InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO* exception, IServiceProvider* caller) {
  if (inner_) {
    // Only a call the inner object carried out ends here; any other answer
    // leaves the call to the built-in members.
    if (inner_->InvokeEx(id, locale, flags, params, result, exception, caller) == S_OK) return S_OK;
  }
  return InvokeBuiltin(id, flags, params, result);
}

HRESULT CVYNBehavior::InvokeBuiltin(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  if (result) VariantInit(result);
  const bool get = (flags & DISPATCH_PROPERTYGET) != 0;
  const bool method = (flags & DISPATCH_METHOD) != 0;
  const UINT count = params ? params->cArgs - params->cNamedArgs : 0;
  switch (id) {
    case kDispVYNName:
      if (!get) return DISP_E_TYPEMISMATCH;
      return PutText(result, std::wstring(name_.begin(), name_.end()).c_str());
    case kDispVYNRedraw:
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      Invalidate();
      return PutLong(result, 0);
    case kDispState: {
      if (!get) return DISP_E_MEMBERNOTFOUND;
      LONG state = mouseState();
      return PutText(result, state == kMouseOver ? L"over" : state == kMouseDown ? L"down" : L"default");
    }
    case kDispStateSet: {
      VYNBASESKIN* skin = skin_.Get();
      if (IsPut(flags)) {
        if (!PutValue(params)) return DISP_E_BADPARAMCOUNT;
        std::string set = NarrowText(ArgumentText(PutValue(params)));
        if (skin && SKINSetStateSet(skin, set == "default" ? "" : set.c_str())) Invalidate();
        return S_OK;
      }
      if (!get) return DISP_E_MEMBERNOTFOUND;
      if (!skin) return S_OK;
      std::string current = skin->namedSetName.Text();
      return PutText(result, std::wstring(current.begin(), current.end()).c_str());
    }
    case kDispVYNForceState: {
      // A read whenever get is among the flags (and no state is given);
      // both a call with the state and an assignment set it.
      if (get && count == 0) return PutLong(result, forcedState_);
      const VARIANT* value = nullptr;
      if (method) {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        value = PositionalArgument(params, 0);
      } else if (IsPut(flags)) {
        value = PutValue(params);
        if (!value) return DISP_E_BADPARAMCOUNT;
      } else {
        return DISP_E_MEMBERNOTFOUND;
      }
      forcedState_ = VariantToInt(value);
      SyncSkinState();
      Invalidate();
      return method ? PutLong(result, 0) : S_OK;
    }
    case kDispVYNEventsMask:
      if (IsPut(flags)) {
        if (!PutValue(params)) return DISP_E_BADPARAMCOUNT;
        eventsMask_ = ParseBehaviorEventMask(NarrowText(ArgumentText(PutValue(params))).c_str());
        return S_OK;
      }
      if (!get) return DISP_E_MEMBERNOTFOUND;
      // Read back unsigned: "any" is 0xFFFFFFFF.
      if (result) {
        VariantInit(result);
        V_VT(result) = VT_UI4;
        V_UI4(result) = eventsMask_;
      }
      return S_OK;
    case kDispVYNResetCache:
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      ReleaseResources();
      stylesDirty_ = 1;
      if (window_) {
        ComPointer<IDispatch> element(Element());
        ReloadWindowStyles(element.Get());
      }
      if (paintSite_) paintSite_->InvalidatePainterInfo();
      Invalidate();
      return PutLong(result, 0);
    case kDispVYNRegisterEvent: {
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
      std::wstring name = ArgumentText(PositionalArgument(params, 0));
      std::wstring options = count == 2 ? ArgumentText(PositionalArgument(params, 1)) : std::wstring();
      if (name.empty() || !siteOM_) return S_OK;
      LONG cookie = 0;
      if (FAILED(siteOM_->RegisterEvent(const_cast<LPOLESTR>(name.c_str()),
                                        HasExactWord(NarrowText(options).c_str(), "bubble") ? 1 : 0, &cookie))) {
        return S_OK;
      }
      registeredEvents_.push_back(name);
      return PutLong(result, 0);
    }
    case kDispVYNFireEvent: {
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
      std::wstring name = ArgumentText(PositionalArgument(params, 0));
      DWORD fireFlags = kFireEventPost;
      if (name.compare(0, 5, L"sync:") == 0) {
        name.erase(0, 5);
        fireFlags = 0;
      } else if (name.compare(0, 6, L"async:") == 0) {
        name.erase(0, 6);
      }
      bool listed = false;
      for (const std::wstring& registered : registeredEvents_) listed = listed || registered == name;
      if (!listed) return S_OK;
      const VARIANT* data = count == 2 ? PositionalArgument(params, 1) : nullptr;
      FireEvent(name.c_str(), fireFlags, data ? L"VYNEventData" : nullptr, data, nullptr);
      return PutLong(result, 0);
    }
    case kDispLockInterface:
      // Only behaviours with windows of their own have an interface to lock.
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      if (window_) SetPaintDisabled(window_, VariantToBool(PositionalArgument(params, 0)));
      return PutLong(result, 0);
    case kDispScopePlay:
    case kDispScopeStop:
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      return ScopePlay(id == kDispScopePlay, result);
    case kDispAnimatedPlay:
    case kDispAnimatedStop:
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      return MotionPlay(id == kDispAnimatedPlay, result);
    case kDispMirelClass: {
      if (!get) return DISP_E_TYPEMISMATCH;
      BehaviorServiceHooks services = GetBehaviorServiceHooks();
      IDispatch* mirel = skin_.IsSet() && services.createMirel ? services.createMirel(services.context, this) : nullptr;
      if (mirel && result) {
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = mirel;
      } else if (mirel) {
        mirel->Release();
      }
      return S_OK;
    }
    case kDispStartDragDrop: {
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      ComPointer<IDispatch> element(Element());
      BehaviorServiceHooks services = GetBehaviorServiceHooks();
      if (!element || !services.startDrag) return PutLong(result, 2);
      std::string text = NarrowText(ArgumentText(PositionalArgument(params, 1)));
      HWND source = window_ ? window_ : (container_.IsSet() ? FindRenderingWindow(container_->hostWindow) : nullptr);
      services.startDrag(services.context, element.Get(), source, VariantToInt(PositionalArgument(params, 0)),
                         text.c_str());
      return PutLong(result, 0);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

STDMETHODIMP CVYNBehavior::DeleteMemberByName(BSTR name, DWORD flags) {
  return inner_ ? inner_->DeleteMemberByName(name, flags) : E_NOTIMPL;
}
STDMETHODIMP CVYNBehavior::DeleteMemberByDispID(DISPID id) {
  return inner_ ? inner_->DeleteMemberByDispID(id) : E_NOTIMPL;
}
STDMETHODIMP CVYNBehavior::GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) {
  return inner_ ? inner_->GetMemberProperties(id, fetch, properties) : E_NOTIMPL;
}
STDMETHODIMP CVYNBehavior::GetMemberName(DISPID id, BSTR* name) {
  return inner_ ? inner_->GetMemberName(id, name) : E_NOTIMPL;
}
STDMETHODIMP CVYNBehavior::GetNextDispID(DWORD flags, DISPID id, DISPID* next) {
  return inner_ ? inner_->GetNextDispID(flags, id, next) : E_NOTIMPL;
}
STDMETHODIMP CVYNBehavior::GetNameSpaceParent(IUnknown** parent) {
  return inner_ ? inner_->GetNameSpaceParent(parent) : E_NOTIMPL;
}

// --- The factory --------------------------------------------------------------------------

CVYNRendererFactory::CVYNRendererFactory(const ContainerPointer& container) { container_.Assign(container); }

STDMETHODIMP CVYNRendererFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == __uuidof(IElementBehaviorFactory)) {
    *out = static_cast<IElementBehaviorFactory*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CVYNRendererFactory::AddRef() { return InterlockedIncrement(&refs_); }

STDMETHODIMP_(ULONG) CVYNRendererFactory::Release() {
  LONG count = InterlockedDecrement(&refs_);
  if (count <= 0) {
    delete this;
    return 0;
  }
  return count;
}

STDMETHODIMP CVYNRendererFactory::FindBehavior(BSTR name, BSTR, IElementBehaviorSite*, IElementBehavior** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string kindName;
  std::wstring classPart;
  if (!SplitBehaviorName(name, &kindName, &classPart)) return E_NOINTERFACE;
  bool allowsVyn = container_.IsSet() && (container_->flags & WB_ALLOWSVYN) != 0;
  const BehaviorKindInfo* kind = FindBehaviorKind(kindName.c_str(), allowsVyn);
  if (!kind) return E_NOINTERFACE;
  CVYNBehavior* behavior = new CVYNBehavior(*kind, kindName, classPart, container_);
  if (kind->kind == kKindBase) {
    BehaviorHooks hooks = GetBehaviorHooks();
    if (hooks.registerScriptClasses) hooks.registerScriptClasses(hooks.context, container_);
  }
  behavior->QueryInterface(__uuidof(IElementBehavior), reinterpret_cast<void**>(out));
  last_ = behavior;
  behavior->Release();
  return S_OK;
}
