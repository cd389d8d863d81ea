// The container behaviour (see behavior_container.h).
#include "ui/behavior_container.h"

#include <map>
#include <string>

#include "package/load_cache.h"
#include "package/memory_pages.h"
#include "runtime/com_pointer.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/thread_slot.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "ui/behavior.h"
#include "ui/behavior_element.h"
#include "ui/behavior_script.h"
#include "ui/behavior_window.h"
#include "ui/child_container.h"
#include "ui/container_flags.h"
#include "ui/container_relations.h"
#include "ui/container_window.h"
#include "ui/page_host.h"
#include "ui/tree_scroll_bar.h"
#include "ui/window_skin_class.h"

namespace {

constexpr char kPropAttachedFrom[] = "ATTACHED:FROM";
constexpr char kPropDetachOnClose[] = "DETACH:ONCLOSE";

const BehaviorMemberName kContainerMembers[] = {
    {L"Loader", kContainerLoader},
    {L"LoaderAsCode", kContainerLoaderAsCode},
    {L"VYNId", kContainerVYNId},
    {L"TopMost", kContainerTopMost},
    {L"ResetNavigationState", kContainerResetNavigationState},
    {L"LoaderCSS", kContainerLoaderCSS},
    {L"RegisterEvent", kContainerRegisterEvent},
    {L"Quit", kContainerQuit},
};

std::string ElementText(IDispatch* element, const wchar_t* name) {
  std::wstring text;
  return ElementPropertyText(element, name, &text) ? NarrowText(text) : std::string();
}

// The container a behaviour asked for (its child), by behaviour. Page
// thread only.
struct ContainerState {
  ContainerPointer child;
  std::string loader;
  DWORD flags = 0;
  bool topMost = false;
  // While the child's page is asked whether it may close (its unload
  // handlers may run a modal prompt): a nested Quit or Loader is refused
  // and the element's detach waits for the answer.
  bool asking = false;
  bool detachWaits = false;
  // The container the element names as the child's parent ("Parent"), the
  // page's own when it names none.
  ContainerPointer parent;
  // An attached container (taken from elsewhere): what it had before, given
  // back when it leaves the page.
  ContainerPointer firstParent;
  HWND firstTarget = nullptr;
  HWND previousParentWindow = nullptr;
  LONG_PTR previousStyle = 0;
  CVYNBehavior* previousBehavior = nullptr;  // one reference, or null
};
std::map<const CVYNBehavior*, ContainerState>& ContainerStates() {
  static ThreadSlot<std::map<const CVYNBehavior*, ContainerState>> states;
  return states.Get();
}

ContainerState* StateOf(const CVYNBehavior* behavior) {
  auto it = ContainerStates().find(behavior);
  return it == ContainerStates().end() ? nullptr : &it->second;
}

class ContainerClient final : public NestedContainerClient {
 public:
  explicit ContainerClient(CVYNBehavior* behavior) : behavior_(behavior) { behavior_->AddRef(); }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Release() override {
    LONG count = InterlockedDecrement(&refs_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  HWND NotifyWindow() override {
    const ContainerPointer& own = behavior_->container();
    return own.IsSet() ? own->hostWindow : nullptr;
  }
  void OnContainerAttached(UIThreadParams* request) override;

 private:
  ~ContainerClient() { behavior_->Release(); }
  volatile LONG refs_ = 1;
  CVYNBehavior* behavior_;
};

// Sends the child to the loader page built from a loader text (a path, or
// page text with WB_USEADDRESSASCODE) under its flags; the page is stored
// as the container's loader text. A page shown before (`reset`) loses its
// state first. False, with nothing changed, when the text gives no page.
bool NavigateToLoader(ContainerState* state, const std::string& loader, DWORD flags, bool reset) {
  ContainerPointer container(state->child);
  if (!container.IsSet() || loader.empty()) return false;
  HeapUniquePtr<char> built(VYNBuildContainerAddress(loader.c_str(), flags));
  if (!built || !*built) {
    LogPrintf("!VYNContainer: the loader \"%.200s\" gives no page; the container keeps its own", loader.c_str());
    return false;
  }
  if (reset) GetContainerPageHost()->ResetPageState(container);
  // An in-memory page of its own (one the loader text itself does not name)
  // lives with the container while it shows it: an own-thread child may
  // still be on its way to it when the element goes.
  const unsigned page = MemoryPageNumber(built.get());
  const std::string address = built.get();
  ReplaceContainerUrl(container, built.release(), page != MemoryPageNumber(loader.c_str()) ? page : 0);
  GetContainerPageHost()->Navigate(container, address.c_str(), flags);
  return true;
}

// Whether script opened the container (its window or host carries the
// opener mark).
bool OpenedByScript(const ContainerPointer& container) {
  constexpr char kPropInternalOpener[] = "WEBB_INTERNALOPENER";
  return (container->window && GetPropA(container->window, kPropInternalOpener)) ||
         (container->hostWindow && GetPropA(container->hostWindow, kPropInternalOpener));
}

void DetachContainer(CVYNBehavior* behavior);

// Asks the child's page whether it may close, with the behaviour held and
// its state kept through the ask (messages served meanwhile may detach the
// element or give its container back: both wait for the answer, and the
// state is looked up again after it). Whether the page agreed (a page that
// cannot be asked agrees).
bool AskChildToClose(CVYNBehavior* behavior, ContainerState* state) {
  behavior->AddRef();
  state->asking = true;
  ContainerPointer child(state->child);
  bool agreed = true;
  GetContainerPageHost()->AskPageToClose(child, &agreed);
  state = StateOf(behavior);
  if (state) state->asking = false;
  if (state && state->detachWaits) {
    state->detachWaits = false;
    DetachContainer(behavior);
  }
  behavior->Release();
  return agreed;
}

HRESULT ContainerInvoke(void* context, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
  auto* behavior = static_cast<CVYNBehavior*>(context);
  if (!IsBehaviorRecord(behavior)) return DISP_E_MEMBERNOTFOUND;
  ContainerState* state = StateOf(behavior);
  HWND window = behavior->window();
  const bool get = (flags & DISPATCH_PROPERTYGET) != 0;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  const bool method = (flags & DISPATCH_METHOD) != 0;
  const VARIANT* putValue = put && params && params->cArgs >= 1 ? &params->rgvarg[0] : nullptr;
  switch (id) {
    case kContainerLoader:
    case kContainerLoaderAsCode:
      if (get) {
        const std::string url = state ? ContainerUrlText(state->child) : std::string();
        if (!url.empty()) return BehaviorPutText(result, url.c_str());
        return BehaviorPutText(result, state ? state->loader.c_str() : "");
      }
      if (put) {
        char* text = putValue ? VariantToAnsiString(putValue) : nullptr;
        std::string loader = text ? text : "";
        MemFree(text);
        if (loader.empty()) return E_INVALIDARG;
        if (!state || !state->child.IsSet()) return S_OK;
        if (state->asking) return E_ACCESSDENIED;
        ContainerPointer child(state->child);
        // "LoaderAsCode" takes the text as the page itself.
        const DWORD loaderFlags = id == kContainerLoaderAsCode ? (child->flags | WB_USEADDRESSASCODE)
                                                               : (child->flags & ~WB_USEADDRESSASCODE);
        // A container that was navigated and does not allow it again keeps
        // its page (the check logs why).
        if (!VYNIBCCheckRenavigation(child)) return E_ACCESSDENIED;
        // A loader that gives no page changes nothing: the shown page stays
        // as it is.
        if (!NavigateToLoader(state, loader, loaderFlags, true)) return E_INVALIDARG;
        child->flags = loaderFlags;
        state->flags = loaderFlags;
        state->loader = loader;
        return S_OK;
      }
      return DISP_E_MEMBERNOTFOUND;
    case kContainerVYNId:
      if (get) {
        if (result) {
          VariantInit(result);
          ContainerPageHost* host = GetContainerPageHost();
          IDispatch* object =
              state && state->child.IsSet() && host ? host->ContainerScriptObject(state->child) : nullptr;
          if (object) {
            V_VT(result) = VT_DISPATCH;
            V_DISPATCH(result) = object;
          } else {
            V_VT(result) = VT_NULL;
          }
        }
        return S_OK;
      }
      if (put) return E_INVALIDARG;
      return DISP_E_MEMBERNOTFOUND;
    case kContainerLoaderCSS:
      if (get) {
        const char* css = state && state->child.IsSet() ? state->child->hostStyleSheet : nullptr;
        return BehaviorPutText(result, css ? css : "");
      }
      return DISP_E_MEMBERNOTFOUND;
    case kContainerTopMost:
      if (get) {
        if (result) {
          VariantInit(result);
          V_VT(result) = VT_BOOL;
          V_BOOL(result) = window && GetPropA(window, kPropTopMost) ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
      }
      if (put) {
        if (!window) return S_OK;
        bool top = putValue && VariantToBool(putValue);
        if (top) {
          SetPropA(window, kPropTopMost, reinterpret_cast<HANDLE>(1));
        } else {
          RemovePropA(window, kPropTopMost);
        }
        // The window may be another thread's (a container of its own thread).
        SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE, window, top ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0);
        return S_OK;
      }
      return DISP_E_MEMBERNOTFOUND;
    case kContainerResetNavigationState:
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (state && state->child.IsSet()) InterlockedAnd(&state->child->navigationState, ~0x80L);
      return S_OK;
    case kContainerRegisterEvent: {
      if (!method) return DISP_E_MEMBERNOTFOUND;
      std::string name = BehaviorArgText(params, 0);
      std::wstring wide(name.begin(), name.end());
      bool registered = !name.empty() && behavior->RegisterSiteEvent(wide.c_str(), 0);
      if (result) {
        VariantInit(result);
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = registered ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    case kContainerQuit:
      // Only containers opened by script may be asked to quit: their page
      // agrees (true) or refuses (false); a page that cannot be asked counts
      // as agreeing. Others answer nothing.
      if (!method) return DISP_E_MEMBERNOTFOUND;
      if (result) VariantInit(result);
      if (state && state->child.IsSet() && OpenedByScript(state->child)) {
        // Asked again while the page is still asked: no second answer.
        bool agreed = false;
        if (!state->asking) agreed = AskChildToClose(behavior, state);
        if (result) {
          V_VT(result) = VT_BOOL;
          V_BOOL(result) = agreed ? VARIANT_TRUE : VARIANT_FALSE;
        }
      }
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// Once the behaviour holds its container window: the "VYNContainer" object,
// the class skin, the top-most mark, "VYNOnInterfaceReady", the window over the element and
// the loader.
void CompleteAttachment(CVYNBehavior* behavior, ContainerState* state) {
  HWND window = behavior->window();
  if (!window) return;
  ComPointer<IDispatch> element(behavior->Element());
  if (!element) return;
  VYNSetBehaviorWindow(window, behavior);
  BehaviorScriptObject* inner = new BehaviorScriptObject(L"VYNContainer", kContainerMembers,
                                                         sizeof(kContainerMembers) / sizeof(kContainerMembers[0]),
                                                         ContainerInvoke, behavior, nullptr);
  behavior->SetInnerObject(inner);
  inner->Release();
  // The element's class skins the container's window.
  if (behavior->BindClassSkin(element.Get())) VYNWindowSetSkin(window, behavior->skinHolder());
  if (state->topMost) SetPropA(window, kPropTopMost, reinterpret_cast<HANDLE>(1));
  behavior->FireEvent(L"VYNOnInterfaceReady", 0, nullptr, nullptr, nullptr);
  SyncBehaviorWindow(behavior);
  // The first page of the child: nothing shown before.
  if (!state->loader.empty()) NavigateToLoader(state, state->loader, state->flags, false);
}

// The element takes the container (made for it or attached from
// elsewhere): the container leaves its old parent's list of children, the
// element's parent container becomes its parent and its relations are
// applied against that parent.
void TakeContainer(ContainerState* state, const ContainerPointer& container, bool keepFirstParent) {
  ContainerPointer old(container->parent);
  if (old.IsSet() && container->window) old->childWindows.RemoveKey(container->window);
  if (keepFirstParent) state->firstParent.Assign(old);
  container->parent.Assign(state->parent);
  VYNContainerApplyRelations(container, state->parent);
}

void ContainerClient::OnContainerAttached(UIThreadParams* request) {
  if (!IsBehaviorRecord(behavior_)) return;
  ContainerState* state = StateOf(behavior_);
  if (!state || !request->container.IsSet() || !request->hostWindow) return;
  state->child.Assign(request->container);
  behavior_->SetWindow(request->hostWindow);
  TakeContainer(state, request->container, false);
  // The page listens from now on.
  GetContainerPageHost()->ReleaseHeldBrowserEvents(request->container);
  CompleteAttachment(behavior_, state);
}

// The live container an element's attribute holds (a container object), or
// empty.
ContainerPointer ContainerFromElement(IDispatch* element, const wchar_t* name) {
  ContainerPointer found;
  VARIANT value;
  if (!ElementAttribute(element, name, &value)) return found;
  GetContainerPageHost()->ContainerOfScriptValue(&value, &found);
  VariantClear(&value);
  return found;
}

// Takes an existing container window into the element: it becomes a child
// of the page's view, the page's container becomes its parent and the page
// hears its browser from now on, first what the browser recorded while no
// page listened.
void AttachContainer(CVYNBehavior* behavior, ContainerState* state, const ContainerPointer& attach, HWND view) {
  HWND window = attach->window;
  CVYNBehavior* previous = BehaviorOfWindow(window);
  if (previous && previous != behavior && previous->TryAddRef()) {
    previous->SetWindow(nullptr);
    state->previousBehavior = previous;
  }
  // The behaviour that held the window lets go of it.
  if (previous != behavior) VYNSetBehaviorWindow(window, nullptr);
  state->child.Assign(attach);
  behavior->SetWindow(window);
  TakeContainer(state, attach, true);
  const ContainerPointer& parent = state->parent;
  state->firstTarget = attach->eventWindow;
  attach->eventWindow = parent->hostWindow ? parent->hostWindow : parent->window;
  LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  state->previousStyle = style;
  if (!(style & WS_CHILD)) SetWindowLongPtrA(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
  state->previousParentWindow = SetParent(window, view);
  SetPropA(window, kPropAttachedFrom, reinterpret_cast<HANDLE>(1));
  VYNSetBehaviorWindow(window, behavior);
  // A page may have asked, through the container's object, that the
  // container leave again when this page closes.
  if (GetContainerPageHost()->ContainerValueIsTrue(attach, L"AutoDetachOnClose")) {
    SetPropA(window, kPropDetachOnClose, reinterpret_cast<HANDLE>(1));
  }
  GetContainerPageHost()->ReleaseHeldBrowserEvents(attach);
}

// Gives an attached container back when its element's page closes: it
// leaves the page's view hidden, becomes again the window it was (its old
// parent window and style), its first parent and event target come back,
// and so does the behaviour that held its window before.
void HandBack(CVYNBehavior* behavior, ContainerState* state, HWND window) {
  ContainerPointer container(state->child);
  if (container.IsSet()) {
    ContainerPointer current(container->parent);
    if (current.IsSet()) current->childWindows.RemoveKey(window);
    container->parent.Assign(state->firstParent);
    VYNContainerApplyRelations(container, state->firstParent);
    container->eventWindow = state->firstTarget;
    if (state->firstParent.IsSet() && (state->firstParent->flags & WB_TRACKCHILDREN)) {
      state->firstParent->childWindows->InsertObject(window, window, kListAppend, nullptr);
    }
  }
  state->firstParent.Release();
  state->firstTarget = nullptr;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // A window going back to the desktop loses the child style first; a
  // child whose old parent window is gone stays where it is (it ends with
  // this page).
  HWND back = state->previousParentWindow;
  const bool wasChild = (state->previousStyle & WS_CHILD) != 0;
  if (back == GetDesktopWindow()) back = nullptr;
  if (!back || IsWindow(back)) {
    if (state->previousStyle) SetWindowLongPtrA(window, GWL_STYLE, state->previousStyle);
    if (back || !wasChild) SetParent(window, back);
  }
  state->previousParentWindow = nullptr;
  RemovePropA(window, kPropAttachedFrom);
  RemovePropA(window, kPropDetachOnClose);
  VYNSetBehaviorWindow(window, nullptr);
  CVYNBehavior* previous = state->previousBehavior;
  state->previousBehavior = nullptr;
  if (previous) {
    if (IsBehaviorRecord(previous) && previous->ready() && !previous->window()) {
      previous->SetWindow(window);
      VYNSetBehaviorWindow(window, previous);
    }
    previous->Release();
  }
  behavior->SetWindow(nullptr);
  state->child.Release();
}

bool LeavesOnClose(HWND window) {
  return window && IsWindow(window) && GetPropA(window, kPropAttachedFrom) && GetPropA(window, kPropDetachOnClose);
}

// Over the windows inside a closing container behaviour's window: attached
// containers of elements in its page that leave when their page closes go
// back before the window goes.
BOOL CALLBACK ReturnAttachedContainer(HWND child, LPARAM) {
  if (!LeavesOnClose(child)) return TRUE;
  CVYNBehavior* owner = BehaviorOfWindow(child);
  if (!owner || owner->window() != child || !owner->TryAddRef()) return TRUE;
  // Only behaviours of this thread's pages are known here.
  if (ContainerState* state = StateOf(owner)) {
    HandBack(owner, state, child);
    // A behaviour still asking its child keeps its state until the answer.
    if (state->asking) {
      state->detachWaits = true;
    } else {
      ContainerStates().erase(owner);
    }
  }
  owner->Release();
  return TRUE;
}

// "LoaderCSS" names a style-sheet file, or is the style text itself when no
// such file exists (a package entry counts as a file).
std::string LoaderStyleText(const std::string& value) {
  if (value.empty() || !FileExistsExt(value.c_str())) return value;
  char* buffer = nullptr;
  DWORD count = 0;
  if (!ReadFileToBuffer(value.c_str(), &buffer, &count) || !buffer) return value;
  HeapUniquePtr<char> owned(buffer);
  return std::string(buffer, count);
}

}  // namespace

void ContainerBehaviorContentReady(CVYNBehavior* behavior) {
  if (!behavior || StateOf(behavior)) return;
  ComPointer<IDispatch> element(behavior->Element());
  const ContainerPointer& own = behavior->container();
  HWND view = own.IsSet() ? FindRenderingWindow(own->hostWindow) : nullptr;
  if (!element || !view) return;
  ContainerState& state = ContainerStates()[behavior];
  state.topMost = ElementPropertyBool(element.Get(), L"TopMost", false);
  // A scrollable container is an overlay: the page engine tells it through
  // OnMove when the element's box moves, and it moves its window along.
  if (ElementPropertyBool(element.Get(), L"Scrollable", false)) behavior->AddPainterFlags(kPainterOverlay);
  state.parent.Assign(ContainerFromElement(element.Get(), L"Parent"));
  if (!state.parent.IsSet()) state.parent.Assign(own);
  ContainerPointer attach = ContainerFromElement(element.Get(), L"AttachFrom");
  if (attach.IsSet() && attach->window && IsWindow(attach->window) && attach->window != own->window) {
    AttachContainer(behavior, &state, attach, view);
    return;
  }
  // The new container is made in this page, on its thread; the element's
  // parent becomes its parent once it exists (as for an attached one) and
  // "RelatedTo" names the container it relates to as its caller.
  ContainerPointer related = ContainerFromElement(element.Get(), L"RelatedTo");
  if (!related.IsSet()) related.Assign(own);
  std::string code = ElementText(element.Get(), L"LoaderAsCode");
  DWORD flags = 0;
  if (!code.empty()) {
    state.loader = code;
    flags = 0x8000000;
  } else {
    state.loader = ElementText(element.Get(), L"Loader");
  }
  flags |= ParseContainerFlags(ElementText(element.Get(), L"Method").c_str());
  state.flags = flags;
  DWORD relations = ParseWindowRelationFlags(ElementText(element.Get(), L"Attributes").c_str());
  VARIANT arguments;
  ElementAttribute(element.Get(), L"Arguments", &arguments);
  StoredVariant* stored = V_VT(&arguments) != VT_EMPTY ? StoredVariant::Create(arguments) : nullptr;
  VariantClear(&arguments);
  std::string name = ElementText(element.Get(), L"Name");
  std::string css = LoaderStyleText(ElementText(element.Get(), L"LoaderCSS"));
  std::string namespaces = ElementText(element.Get(), L"LoaderNS");
  auto* client = new ContainerClient(behavior);
  // The loader is navigated once the behaviour holds the container.
  CreateContainerWindow(client, flags & WB_TOPWINDOW, name.c_str(), "", stored, css.c_str(), namespaces.c_str(), flags,
                        relations, own, related, own, behavior->skinHolder());
  client->Release();
}

void ContainerBehaviorDocumentReady(CVYNBehavior* behavior) {
  ContainerState* state = StateOf(behavior);
  HWND window = behavior ? behavior->window() : nullptr;
  if (state && window && GetPropA(window, kPropAttachedFrom)) {
    CompleteAttachment(behavior, state);
    return;
  }
  SyncBehaviorWindow(behavior);
}

namespace {

// The element leaves: attached containers go back, the child ends with its
// host window.
void DetachContainer(CVYNBehavior* behavior) {
  HWND window = behavior ? behavior->window() : nullptr;
  if (window && IsWindow(window)) EnumChildWindows(window, ReturnAttachedContainer, 0);
  ContainerState* state = StateOf(behavior);
  if (state && state->child.IsSet() && LeavesOnClose(window)) {
    HandBack(behavior, state, window);
    ContainerStates().erase(behavior);
    return;
  }
  if (state && state->previousBehavior) {
    state->previousBehavior->Release();
    state->previousBehavior = nullptr;
  }
  if (behavior) behavior->SetWindow(nullptr);
  if (window && IsWindow(window)) {
    VYNSetBehaviorWindow(window, nullptr);
    // The child container dies with its host window.
    DestroyBehaviorWindow(window);
  }
  if (state) ContainerStates().erase(behavior);
}

}  // namespace

void ContainerBehaviorDetach(CVYNBehavior* behavior) {
  ContainerState* state = StateOf(behavior);
  if (state && state->asking) {
    state->detachWaits = true;
    return;
  }
  DetachContainer(behavior);
}
