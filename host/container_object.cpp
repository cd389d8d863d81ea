// The container object ("VYNIBC").
#include "host/container_object.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/browser_ids.h"
#include "host/container_object_audio.h"
#include "host/dispatch_names.h"
#include "host/download.h"
#include "host/page_host.h"
#include "host/renderer.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "runtime/window_helpers.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "script/area_browser.h"
#include "script/class_global.h"
#include "script/class_mirel.h"
#include "script/class_support.h"
#include "script/class_thread.h"
#include "script/object_scope.h"
#include "script/page_call.h"
#include "script/return_object.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "script/text_encoding.h"
#include "ui/container_access.h"
#include "ui/container_window.h"
#include "ui/container_window_child_paint.h"
#include "ui/page_host.h"
#include "ui/skin.h"
#include "ui/skin_image.h"
#include "ui/window_frame.h"
#include "ui/window_lists.h"

namespace {

// Answers script calls on the container object and keeps the state that all such objects of one
// container share. IBCObjectDispatch registers the members, then turns the handle stored in an
// object back into its container, requires a calling page, lets VYNForwardPageMember answer first,
// and passes scope members to the shared scope and the rest to RunMember. Settings and scopes sit
// in one locked table keyed by container id. Captures use a second locked table:
// VYNCaptureContainer draws on the host window's thread, and a caller on another thread sends a
// numbered request that VYNHandleCaptureMessage serves there.
enum : DISPID {
  kId = 1,
  kMSHTMLCommand = 2,
  kCreateAccessToken = 3,
  kSetAccessToken = 4,
  kDownloadFileAsync = 5,
  kRegisterObject = 6,
  kThreadObject = 133,
  kName = 100,
  kIsBrowser = 101,
  kIsDropTarget = 102,
  kArguments = 103,
  kStartArguments = 104,
  kCloseArguments = 105,
  kLoaderCSS = 106,
  kStartLocationURL = 107,
  kURL = 108,
  kNameProp = 109,
  kProtocol = 110,
  kSecurity = 111,
  kDomain = 112,
  kMIMEType = 113,
  kIsTopLevel = 114,
  kLocationURL = 115,
  kLocationName = 116,
  kIsBusy = 117,
  kIsModal = 118,
  kAcceptMouseInput = 119,
  kIsChild = 120,
  kIsDocumentComplete = 125,
  kStateSet = 134,
  kSetDefaultStateSet = 135,
  kSetMaximizedStateSet = 136,
  kZoom = 201,
  kTakeScreenshot = 202,
  kFreezeUI = 203,
  kUnfreezeUI = 204,
  kPrint = 205,
  kShowPrintPreview = 206,
  kShowPageSetup = 207,
  kSetFocus = 208,
  kMirelClass = 209,
  kOnMouseMoveEvent = 300,
  kMaxMemoryUsage = 306,
  kPopupBlocker = 307,
  kVYNGlobal = 308,
};

// A member needs a row, so that script can find its number by name, and a case in RunMember; a
// number without a case falls through to the audio code.
struct MemberRow {
  DISPID number;
  const wchar_t* name;
  LONG kind;
};

// The member table, in registration order.
const MemberRow kRows[] = {
    {kId, L"Id", kMemberKindMethod},
    {kVYNGlobal, L"VYNGlobal", kMemberKindProperty},
    {kRegisterObject, L"RegisterObject", kMemberKindMethod},
    {kCreateAccessToken, L"CreateAccessToken", kMemberKindMethod},
    {kSetAccessToken, L"SetAccessToken", kMemberKindMethod},
    {kDownloadFileAsync, L"DownloadFileAsync", kMemberKindMethod},
    {kThreadObject, L"ThreadObject", kMemberKindProperty},
    {kName, L"Name", kMemberKindProperty},
    {kIsBrowser, L"IsBrowser", kMemberKindProperty},
    {kIsDropTarget, L"IsDropTarget", kMemberKindProperty},
    {kArguments, L"Arguments", kMemberKindProperty},
    {kStartArguments, L"StartArguments", kMemberKindProperty},
    {kCloseArguments, L"CloseArguments", kMemberKindProperty},
    {kLoaderCSS, L"LoaderCSS", kMemberKindProperty},
    {kStartLocationURL, L"StartLocationURL", kMemberKindProperty},
    {kURL, L"URL", kMemberKindProperty},
    {kNameProp, L"NameProp", kMemberKindProperty},
    {kProtocol, L"Protocol", kMemberKindProperty},
    {kSecurity, L"Security", kMemberKindProperty},
    {kDomain, L"Domain", kMemberKindProperty},
    {kMIMEType, L"MIMEType", kMemberKindProperty},
    {kIsTopLevel, L"IsTopLevel", kMemberKindProperty},
    {kLocationURL, L"LocationURL", kMemberKindProperty},
    {kLocationName, L"LocationName", kMemberKindProperty},
    {kIsBusy, L"IsBusy", kMemberKindProperty},
    {kIsModal, L"IsModal", kMemberKindProperty},
    {kAcceptMouseInput, L"AcceptMouseInput", kMemberKindProperty},
    {kIsChild, L"IsChild", kMemberKindProperty},
    {kIsDocumentComplete, L"IsDocumentComplete", kMemberKindProperty},
    {kStateSet, L"StateSet", kMemberKindProperty},
    {kSetDefaultStateSet, L"SetDefaultStateSet", kMemberKindProperty},
    {kSetMaximizedStateSet, L"SetMaximizedStateSet", kMemberKindProperty},
    {kZoom, L"Zoom", kMemberKindProperty},
    {kMirelClass, L"MirelClass", kMemberKindProperty},
    {kTakeScreenshot, L"TakeScreenshot", kMemberKindMethod},
    {kFreezeUI, L"FreezeUI", kMemberKindMethod},
    {kUnfreezeUI, L"UnfreezeUI", kMemberKindMethod},
    {kPrint, L"Print", kMemberKindMethod},
    {kShowPrintPreview, L"ShowPrintPreview", kMemberKindMethod},
    {kShowPageSetup, L"ShowPageSetup", kMemberKindMethod},
    {kSetFocus, L"SetFocus", kMemberKindMethod},
    {kMSHTMLCommand, L"MSHTMLCommand", kMemberKindMethod},
    {kOnMouseMoveEvent, L"OnMouseMoveEvent", kMemberKindProperty},
    // The audio members (OpenAudioDevice 301, CloseAudioDevice 310,
    // MuteMicrophone 302, MuteSpeaker 303, MicrophoneVolume 304,
    // SpeakerVolume 305) are registered and answered by the container's
    // audio code, host/container_object_audio.cpp.
    {kMaxMemoryUsage, L"MaxMemoryUsage", kMemberKindProperty},
    {kPopupBlocker, L"PopupBlocker", kMemberKindProperty},
};

// Keeps a picture of the page in the window's "PAINTING::FROZEN" and hides
// the browser, or (freeze false) drops the picture and shows it again.
void FreezeDrawing(HWND host, bool freeze) {
  HWND embedding = FindDescendantWindowByClass(host, "Shell Embedding");
  // The old picture goes first, so freezing twice replaces the stored bitmap instead of
  // overwriting its handle and losing it.
  DropFrozenPicture(host);
  if (freeze) {
    // The capture is taken before the browser is hidden below; afterwards the window would no
    // longer show the page.
    HBITMAP picture = SKINCaptureWindow(host);
    if (picture) SetPropA(host, kPropPaintingFrozen, picture);
  }
  if (embedding) {
    // Place, size and order stay as they are; this call changes nothing but the browser's
    // visibility.
    SetWindowPosExt(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (freeze ? SWP_HIDEWINDOW : SWP_SHOWWINDOW), embedding,
                    nullptr, 0, 0, 0, 0);
  }
}

// Writes over result without clearing it, so result must hold nothing that needs freeing;
// IBCObjectDispatch has initialised it. Null text becomes an empty string, and a null result is
// ignored.
void SetText(VARIANT* result, const char* text) {
  if (!result) return;
  std::wstring wide = AnsiToWide(text ? text : "");
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocString(wide.c_str());
}

void SetBool(VARIANT* result, bool value) {
  if (result) MakeVariantBool(result, value ? 1 : 0);
}

// A stored value read into result, or replaced by value. The slot is
// swapped or read under the container lock (other pages read and write it
// too); the interface-table work that keeping an object needs runs outside
// it, as it may call into another page's thread.
void StoredProperty(StoredVariant** slot, WORD flags, DISPPARAMS* params, VARIANT* result) {
  if (IsPropertyPut(flags)) {
    const VARIANT* value = ScriptArg(params, 0);
    // The replacement is built before the lock is taken. A put without a value makes it null,
    // which empties the slot.
    StoredVariant* replacement = value ? StoredVariant::Create(*value) : nullptr;
    StoredVariant* previous = nullptr;
    {
      SectionLock lock(ContainerLock());
      previous = *slot;
      *slot = replacement;
    }
    // The previous value left the slot under the lock, so this thread alone owns it now and can
    // delete it with the lock released.
    if (previous) StoredVariant::Delete(previous);
    SetBool(result, true);
    return;
  }
  if (!result) return;
  // A writer may replace the value (revoking its cookie) between the read
  // of the cookie and the fetch: read again until the fetch saw the value
  // the slot still holds.
  for (;;) {
    DWORD cookie = 0;
    {
      SectionLock lock(ContainerLock());
      // An empty slot leaves result as the dispatcher initialised it, VT_EMPTY.
      if (!*slot) return;
      cookie = (*slot)->cookie;
      // A zero cookie marks a plain value. It is copied while the lock is held, because a writer
      // could otherwise delete it during the copy.
      if (!cookie) {
        StoredVariant::Get(result, *slot);  // a copy: no object to fetch
        return;
      }
    }
    IDispatch* object = GITGetIDispatch(cookie);
    bool current = false;
    {
      // Replaced meanwhile: the cookie may name something else by now.
      SectionLock lock(ContainerLock());
      current = *slot && (*slot)->cookie == cookie;
    }
    // When the cookie is still current but the fetch gave no object, result stays empty and the
    // loop ends; it repeats just when the slot changed in between.
    if (current && object) MakeVariantDispatch(result, object);
    if (object) object->Release();
    if (current) return;
  }
}

// A property of the container's current document (URL, nameProp...),
// empty when the browser or its document is gone.
void DocumentProperty(const ContainerPointer& container, const wchar_t* name, VARIANT* result) {
  if (!result) return;
  ComPointer<IWebBrowser2> browser(VYNContainerWebBrowser(container));
  ComPointer<IDispatch> document;
  // Each step can fail while a page is loading or closing; result then stays empty and the caller
  // still reports success.
  if (!browser || FAILED(browser->get_Document(document.ReleaseAndGetAddress())) || !document) return;
  VARIANT value;
  VariantInit(&value);
  // The value is converted to text in place, so a property that is not a string still reaches
  // script as one.
  if (SUCCEEDED(GetNamedProperty(document.Get(), name, &value)) &&
      SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR))) {
    *result = value;
    // The string now belongs to result, so this path must not clear value.
    return;
  }
  VariantClear(&value);
}

// The name of the container's page window when it has one (true).
bool PageWindowName(const ContainerPointer& container, VARIANT* result) {
  CVYNRenderer* renderer = HoldContainerRenderer(container);
  if (!renderer) return false;
  // The page window is fetched while the renderer is still held; the window's own reference then
  // outlives the Release below.
  ComPointer<IDispatchEx> window(renderer->PageWindow());
  static_cast<IOleClientSite*>(renderer)->Release();
  if (!window) return false;
  VARIANT name;
  VariantInit(&name);
  // A name that is missing, not a string or empty counts as no name, and the Name member then
  // falls back to the container's own.
  bool named = SUCCEEDED(GetNamedProperty(window.Get(), L"name", &name)) && V_VT(&name) == VT_BSTR &&
               V_BSTR(&name) && *V_BSTR(&name);
  // With no result wanted the name is freed below, but the answer still says whether there was
  // one.
  if (named && result) {
    *result = name;
    return true;
  }
  VariantClear(&name);
  return named;
}

// A LocationURL put: the container navigates to the text (its macros
// expanded, trimmed) when it may renavigate; true when the navigation went.
bool NavigateContainer(const ContainerPointer& container, const VARIANT* value) {
  // The check comes first, so a container that may not renavigate has no text converted or
  // expanded for it.
  if (!VYNIBCCheckRenavigation(container)) return false;
  char* text = VariantToAnsiString(value, 2048);
  if (!text) return false;
  int length = static_cast<int>(strlen(text));
  // The expansion returns the buffer to use from here on, so text is replaced by it and that
  // pointer is the one freed.
  text = ExpandMacros(text, &length, nullptr, kMacroExpandGrow);
  // The trimmed text is copied into url, which lets the buffer be freed before the request is
  // built.
  std::string url = text ? StrTrim(text) : "";
  MemFree(text);
  VBCNavigateRequest request;
  request.url = AnsiToWide(url);
  request.container.Assign(container);
  // Success codes other than S_OK count as not navigated.
  return VYNIBCNavigate(request) == S_OK;
}

// What pages keep on a container through its objects: whether mouse moves
// are raised as events, the memory ceiling and the pop-up blocker setting.
struct ContainerSettings {
  DWORD handle = 0;  // the container's number in the object-handle table
  // Zero is what a get answers before the first put. mouseMoveEvents holds 0 or 1, while the other
  // two keep the number they were given.
  LONG mouseMoveEvents = 0, maxMemoryUsage = 0, popupBlocker = 0;
  // The scope members of every container object of the container (event
  // names, listeners, the notification handler), made on first use; it
  // goes with the container's entry.
  ComPointer<IDispatchEx> scope;
};

// The lock guards both the map and the settings inside it; the code here reaches them with it
// held.
struct SettingsTable {
  CriticalSection lock;
  std::map<DWORD, ContainerSettings> byId;  // by container id
};

SettingsTable& Settings() {
  // The table is allocated once and not deleted, so no static destructor releases the scopes at
  // process exit.
  static SettingsTable* table = new SettingsTable();
  return *table;
}

// Runs change on the container's settings under the table's lock; entries
// of containers that are gone are dropped on the way.
template <typename Change>
void WithSettings(const ContainerPointer& container, Change change) {
  SettingsTable& table = Settings();
  // Scopes of containers that went are released after the lock (their
  // listeners' functions are let go on the way).
  std::vector<ComPointer<IDispatchEx>> gone;
  // The lock is declared after gone on purpose: locals are destroyed in reverse order, so the lock
  // is let go before the collected scopes are released.
  SectionLock lock(table.lock);
  for (auto it = table.byId.begin(); it != table.byId.end();) {
    ContainerPointer alive;
    // The caller's own entry is spared without a test. Another entry goes when its stored handle
    // no longer leads to a container.
    if (it->first != container->reserved && !alive.TakeHandle(it->second.handle)) {
      if (it->second.scope) gone.push_back(std::move(it->second.scope));
      // erase returns the next entry, so the iterator is advanced by hand in the other branch
      // alone; doing both would skip an entry.
      it = table.byId.erase(it);
    } else {
      ++it;
    }
  }
  // The first use of a container's settings creates its entry with the defaults, for a read as
  // well as a write.
  ContainerSettings& settings = table.byId[container->reserved];
  // The handle is recorded once, as it is what later sweeps use to tell whether this container
  // still exists.
  if (!settings.handle) settings.handle = ContainerPointer(container).GetHandle();
  // change runs with the lock held and must not keep the reference, as the entry can be erased
  // once the lock is released.
  change(settings);
}

}  // namespace

void VYNReleaseContainerSettings(const ContainerPointer& container) {
  // Works on a copy, so the container can be tested and used even if the caller's pointer changes
  // during the release.
  ContainerPointer copy(container);
  if (!copy.IsSet()) return;
  VYNReleaseContainerAudio(copy);
  // Released after the lock: its listeners' functions are let go on the way.
  ComPointer<IDispatchEx> scope;
  SettingsTable& table = Settings();
  // As in WithSettings, the order of declaration matters: scope stands above the lock and is
  // therefore released after it.
  SectionLock lock(table.lock);
  // A find is used rather than the index operator, which would create an entry for a container
  // that has none.
  auto found = table.byId.find(copy->reserved);
  if (found == table.byId.end()) return;
  // The scope is moved out before the erase; otherwise erasing the entry would release it under
  // the lock.
  scope = std::move(found->second.scope);
  table.byId.erase(found);
}

namespace {

// The container's scope (one reference for the caller), or null.
CVYNDispatchEx* ContainerScope(const ContainerPointer& container) {
  CVYNDispatchEx* scope = nullptr;
  WithSettings(container, [&](ContainerSettings& settings) {
    if (!settings.scope) {
      // The scope is made under the table's lock, so two threads asking at once cannot end up with
      // two scopes for one container. If creation fails the answer is null, and the next call
      // tries again.
      CVYNDispatchEx* made = VYNCreateEventScope(container);
      if (made) settings.scope.Assign(static_cast<IDispatchEx*>(made));
    }
    if (settings.scope) {
      // The caller's reference is taken before the lock is released, since another thread could
      // remove the entry straight afterwards.
      settings.scope->AddRef();
      // The downcast holds because the scope field is filled from a CVYNDispatchEx just above and
      // nowhere else.
      scope = static_cast<CVYNDispatchEx*>(settings.scope.Get());
    }
  });
  return scope;
}

// A number setting (VT_I4), or a truth value.
void NumberProperty(const ContainerPointer& container, LONG ContainerSettings::*slot, WORD flags,
                    DISPPARAMS* params, VARIANT* result, bool truth) {
  if (IsPropertyPut(flags)) {
    // The argument is converted before the lock is taken, so that just the store happens under it.
    // A truth value is stored as 1 or 0.
    LONG number = truth ? (VariantToBool(ScriptArg(params, 0)) ? 1 : 0) : ScriptArgInt(params, 0, 0);
    WithSettings(container, [&](ContainerSettings& settings) { settings.*slot = number; });
    return;
  }
  LONG value = 0;
  // The number is copied out under the lock; result is filled afterwards from the copy.
  WithSettings(container, [&](ContainerSettings& settings) { value = settings.*slot; });
  if (!result) return;
  if (truth) {
    SetBool(result, value != 0);
  } else {
    V_VT(result) = VT_I4;
    V_I4(result) = value;
  }
}

// The container's window captured and scaled to the width (the height
// keeps the capture's proportions, within the given height's image),
// saved to the file in the format its extension names. True when saved.
// The container's window as its page draws it, scaled to width (the height
// keeping the proportions) and saved to the file.
bool TakeScreenshot(const ContainerPointer& container, const char* path, LONG width, LONG height) {
  namespace gp = Gdiplus::DllExports;
  // Sizes of zero or less are refused here, before any bitmap exists. GDI+ must already be
  // started, or its calls below fail and the answer is false.
  if (!container.IsSet() || !path || !*path || width <= 0 || height <= 0) return false;
  RECT frame = {};
  if (!GetWindowRect(container->window, &frame)) return false;
  // Mind the argument order: left, top, height, container, width. The page is captured at the
  // window's present size and scaled afterwards.
  HBITMAP captured =
      VYNCaptureContainer(0, 0, frame.bottom - frame.top, container, frame.right - frame.left);
  if (!captured) return false;
  Gdiplus::GpBitmap* source = nullptr;
  Gdiplus::GpBitmap* target = nullptr;
  Gdiplus::GpGraphics* graphics = nullptr;
  bool saved = false;
  UINT capturedWidth = 0, capturedHeight = 0;
  // This format is used when the capture's own cannot be read.
  Gdiplus::PixelFormat format = PixelFormat32bppARGB;
  // The conditions run in order, so the sizes are read from a bitmap that exists, and a zero
  // capturedWidth never reaches the division below.
  if (gp::GdipCreateBitmapFromHBITMAP(captured, nullptr, &source) == Gdiplus::Ok &&
      gp::GdipGetImageWidth(source, &capturedWidth) == Gdiplus::Ok &&
      gp::GdipGetImageHeight(source, &capturedHeight) == Gdiplus::Ok && capturedWidth && capturedHeight) {
    gp::GdipGetImagePixelFormat(source, &format);
    if (gp::GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &target) == Gdiplus::Ok &&
        gp::GdipGetImageGraphicsContext(target, &graphics) == Gdiplus::Ok) {
      // The quality settings must stand before the draw, as they govern how the capture is scaled
      // down or up.
      gp::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
      gp::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
      gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQuality);
      // Adding 0.5 rounds to the nearest pixel. A 300 by 200 capture at width 100 gives 66.67 +
      // 0.5, so 67 rows: a height of 50 cuts off the last 17, and a height of 80 leaves 13
      // undrawn.
      LONG drawn = static_cast<LONG>((static_cast<double>(width) * capturedHeight) / capturedWidth + 0.5);
      gp::GdipDrawImageRectI(graphics, source, 0, 0, width, drawn);
      // The graphics object goes before the save, so nothing is still drawing into target when the
      // file is written.
      gp::GdipDeleteGraphics(graphics);
      SkinGdipImage image;
      image.image = target;
      saved = SKINSaveImageToFile(path, &image) != 0;
    }
  }
  // The clean-up serves failures at any step above, as images that were not made are still null.
  // The captured bitmap goes last, because source was created from it.
  if (target) gp::GdipDisposeImage(target);
  if (source) gp::GdipDisposeImage(source);
  DeleteOwnedGdiObject(captured);
  return saved;
}

// Runs one member for a container that is known to exist, with result already initialised. A wrong
// kind of access gives DISP_E_TYPEMISMATCH and a wrong argument count, where it is checked,
// DISP_E_BADPARAMCOUNT. A missing browser, document or skin is not an error: the call returns S_OK
// with an empty or false result.
HRESULT RunMember(const ContainerPointer& container, DISPID member, WORD flags, DISPPARAMS* params,
                  VARIANT* result, CVYNDispatchEx* object) {
  // Script engines may set the method and get flags together, so get and call can both be true; a
  // put rules out get.
  bool get = IsPropertyGet(flags) && !IsPropertyPut(flags);
  bool put = IsPropertyPut(flags);
  bool call = IsMethodCall(flags);
  UINT count = ScriptArgCount(params);
  VYNBASECONTAINER* c = container.Get();
  HWND host = c->hostWindow;
  switch (member) {
    case kId:
      if (!call && !get) return DISP_E_TYPEMISMATCH;
      // The id is the same number that keys the settings table.
      if (result) MakeVariantULong(result, c->reserved);
      return S_OK;
    case kDownloadFileAsync: {
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count < 1 || count > 1024) return DISP_E_BADPARAMCOUNT;
      const VARIANT* url = ScriptArg(params, count - 1);
      while (url && V_VT(url) == (VT_BYREF | VT_VARIANT)) url = V_VARIANTREF(url);
      // An argument that is not a non-empty string makes the answer false; it does not fail the
      // call.
      bool started = url && V_VT(url) == VT_BSTR && V_BSTR(url) && *V_BSTR(url) &&
                     VYNDownloadFileAsync(V_BSTR(url), true, container) != 0;
      SetBool(result, started);
      return S_OK;
    }
    case kName:
      if (!get) return DISP_E_TYPEMISMATCH;
      // The name the page gave its window wins; the container's own name is the fallback.
      if (!PageWindowName(container, result)) SetText(result, c->name);
      return S_OK;
    case kArguments:
    case kStartArguments:
      if (!get && !put) return DISP_E_TYPEMISMATCH;
      // Both names share one slot, so a put through Arguments is read back through StartArguments
      // and the other way round.
      StoredProperty(&c->scriptObject, flags, params, result);
      return S_OK;
    case kCloseArguments:
      if (!get && !put) return DISP_E_TYPEMISMATCH;
      StoredProperty(&c->closeValue, flags, params, result);
      return S_OK;
    case kStartLocationURL:
      if (!get) return DISP_E_TYPEMISMATCH;
      SetText(result, ContainerUrlText(container).c_str());
      return S_OK;
    case kIsBrowser:
    case kIsDropTarget:
    case kIsBusy:
    case kLocationURL:
    case kLocationName: {
      // LocationURL is the one member of this group that takes a put, so it is handled before the
      // test that refuses anything but a get.
      if (member == kLocationURL && put) {
        SetBool(result, NavigateContainer(container, ScriptArg(params, 0)));
        return S_OK;
      }
      if (!get) return DISP_E_TYPEMISMATCH;
      ComPointer<IWebBrowser2> browser(VYNContainerWebBrowser(container));
      if (!browser || !result) return S_OK;
      VARIANT_BOOL flag = VARIANT_FALSE;
      BSTR text = nullptr;
      // One call is made for the member asked: the first three fill flag and the last two fill
      // text, and the code below reads the matching one.
      HRESULT hr = member == kIsBrowser        ? browser->get_RegisterAsBrowser(&flag)
                   : member == kIsDropTarget   ? browser->get_RegisterAsDropTarget(&flag)
                   : member == kIsBusy         ? browser->get_Busy(&flag)
                   : member == kLocationURL    ? browser->get_LocationURL(&text)
                                               : browser->get_LocationName(&text);
      if (FAILED(hr)) return S_OK;
      if (member == kLocationURL || member == kLocationName) {
        V_VT(result) = VT_BSTR;
        // The string passes to result, which frees it later. A null text is replaced by an
        // allocated empty string, so script still gets a string.
        V_BSTR(result) = text ? text : SysAllocString(L"");
      } else {
        SetBool(result, flag != VARIANT_FALSE);
      }
      return S_OK;
    }
    case kIsModal: {
      if (!get) return DISP_E_TYPEMISMATCH;
      WindowPointer window;
      VYNGetTopLevelWindowParam(host, &window);
      // The count belongs to the top-level window, so containers under the same one get the same
      // answer.
      SetBool(result, window.IsSet() && window->modalCount > 0);
      return S_OK;
    }
    case kIsChild: {
      if (!get) return DISP_E_TYPEMISMATCH;
      HWND parent = host ? GetParent(host) : nullptr;
      // The test is on the style of the host's parent, not of the host: a parent that is itself a
      // child window gives true, a top-level parent gives false.
      SetBool(result, parent && (GetWindowLongA(parent, GWL_STYLE) & WS_CHILD));
      return S_OK;
    }
    case kZoom:
      if (put) {
        // The present zoom is handed in as the default for an argument that gives no number.
        c->zoomPercent = ScriptArgInt(params, 0, c->zoomPercent);
        // The value is stored before the message goes, because the message carries none. It is
        // posted, so the put returns before the host window acts on it.
        PostMessageA(host, CMSG_VYNIBCZOOM, 0, 0);
        return S_OK;
      }
      if (!get) return DISP_E_TYPEMISMATCH;
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = c->zoomPercent;
      }
      return S_OK;
    case kStateSet: {
      WindowPointer window;
      VYNGetTopLevelWindowParam(host, &window);
      // Without an active skin a put is accepted and has no effect, and a get answers an empty
      // string.
      bool skinned = window.IsSet() && !SkinIsInactive(window->skin);
      if (put) {
        char* name = ScriptArgAnsi(params, 0);
        if (skinned) SKINSetStateSet(window->skin.Get(), name ? name : "");
        MemFree(name);
        return S_OK;
      }
      if (!get) return DISP_E_TYPEMISMATCH;
      SetText(result, skinned ? SKINGetStateSetName(window->skin.Get()).c_str() : "");
      return S_OK;
    }
    case kFreezeUI:
    case kUnfreezeUI:
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      FreezeDrawing(host, member == kFreezeUI);
      SetBool(result, true);
      return S_OK;
    case kSetFocus: {
      if (!call) return DISP_E_TYPEMISMATCH;
      HWND parent = host ? GetParent(host) : nullptr;
      bool shown = host && IsWindowVisible(host) && (!parent || IsWindowVisible(parent));
      HWND view = shown ? FindDescendantWindowByClass(host, "Internet Explorer_Server") : nullptr;
      if (view && IsWindowVisible(view)) SetFocusSelectAll(view);
      // The answer tells whether the container was visible, not whether a view was found and given
      // the focus.
      SetBool(result, shown);
      return S_OK;
    }
    case kPrint:
    case kShowPrintPreview:
    case kShowPageSetup: {
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      UINT message = member == kPrint ? CMSG_VYNIBCPRINT
                     : member == kShowPrintPreview ? CMSG_VYNIBCPRINTPREVIEW
                                                   : CMSG_VYNIBCSHOWPAGESETUP;
      // The messages are posted, so true means the request was queued; printing or a dialog comes
      // later on the host window's thread.
      SetBool(result, PostMessageA(host, message, 0, 0) != FALSE);
      return S_OK;
    }
    case kMSHTMLCommand:
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      return S_OK;
    case kCreateAccessToken: {
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count != 3) return DISP_E_BADPARAMCOUNT;
      char* options = ScriptArgAnsi(params, 0);
      char* target = ScriptArgAnsi(params, 2);
      // The token is made under this container's id; the two converted strings are freed once the
      // call is done.
      DWORD token = VYNCreateAccessToken(options, ScriptArgInt(params, 1, 0), c->reserved, target);
      MemFree(options);
      MemFree(target);
      if (result) MakeVariantULong(result, token);
      return S_OK;
    }
    case kSetAccessToken: {
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      const VARIANT* add = ScriptArg(params, 1);
      std::string name;
      {
        // The name is copied under the lock, so the token call below can run without holding it.
        SectionLock lock(ContainerLock());
        if (c->name) name = c->name;
      }
      int status = VYNAcceptAccessToken(c->reserved, name.c_str(), static_cast<DWORD>(ScriptArgInt(params, 0, 0)),
                                        VariantToBool(add) != 0);
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = status;
      }
      return S_OK;
    }
    case kRegisterObject: {
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      std::wstring name;
      const VARIANT* text = ScriptArg(params, 0);
      while (text && V_VT(text) == (VT_BYREF | VT_VARIANT)) text = V_VARIANTREF(text);
      if (text && V_VT(text) == VT_BSTR && V_BSTR(text)) name = V_BSTR(text);
      const VARIANT* value = ScriptArg(params, 1);
      while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
      // Values that are not plain object references leave shared null, and the answer is then
      // false.
      IDispatch* shared = value && V_VT(value) == VT_DISPATCH ? V_DISPATCH(value) : nullptr;
      bool defined = false;
      // Only script objects of this program are handed on, under the name
      // the page chose (their own type stays what it is).
      if (!name.empty() && shared && CVYNDispatchEx::FromUnknown(shared)) {
        ComPointer<IWebBrowser2> browser(VYNContainerWebBrowser(container));
        // A null browser gives a null window here, which ends in false as well.
        ComPointer<IDispatchEx> window(browser ? BrowserGetWindowEx(browser.Get()) : nullptr);
        if (window) defined = VYNDefineGlobalObject(window.Get(), shared, name.c_str());
      }
      SetBool(result, defined);
      return S_OK;
    }
    case kVYNGlobal: {
      if (!get) return DISP_E_TYPEMISMATCH;
      CVYNDispatchEx* global = VYNCreateTopGlobalObject(object->TypeName(), object->OwnerWindow());
      // The new object's reference passes to result. When the caller wants no result it is
      // released at once, or it would leak.
      if (global && result) {
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = static_cast<IDispatchEx*>(global);
      } else if (global) {
        global->Release();
      }
      return S_OK;
    }
    case kLoaderCSS:
      if (!get) return DISP_E_TYPEMISMATCH;
      SetText(result, c->hostStyleSheet ? c->hostStyleSheet : "");
      return S_OK;
    case kSetDefaultStateSet:
    case kSetMaximizedStateSet: {
      // Kept in the container: its window chooses its skin's state set by
      // them whenever it is maximized, restored or shown.
      if (!get && !put) return DISP_E_TYPEMISMATCH;
      const bool maximized = member == kSetMaximizedStateSet;
      if (put) {
        char* text = ScriptArgAnsi(params, 0);
        VYNSetContainerStateSetName(c, maximized, text);
        MemFree(text);
      } else {
        char name[260];
        VYNGetContainerStateSetName(c, maximized, name, sizeof(name));
        SetText(result, name);
      }
      return S_OK;
    }
    case kURL:
    case kNameProp:
    case kProtocol:
    case kSecurity:
    case kDomain:
    case kMIMEType: {
      if (!get) return DISP_E_TYPEMISMATCH;
      // The names stand in the order of the numbers from kURL on: kDomain is 112, 112 - 108 is 4,
      // and entry 4 is "domain". Renumbering one of these members or moving a name means changing
      // both places.
      static const wchar_t* const kNames[] = {L"URL", L"nameProp", L"protocol", L"security", L"domain",
                                              L"mimeType"};
      DocumentProperty(container, kNames[member - kURL], result);
      return S_OK;
    }
    case kIsTopLevel: {
      if (!get) return DISP_E_TYPEMISMATCH;
      ComPointer<IWebBrowser2> browser(VYNContainerWebBrowser(container));
      VARIANT_BOOL flag = VARIANT_FALSE;
      // When the browser is missing or the call fails, result stays empty rather than false.
      if (browser && SUCCEEDED(browser->get_TopLevelContainer(&flag))) SetBool(result, flag != VARIANT_FALSE);
      return S_OK;
    }
    case kAcceptMouseInput: {
      if (!get) return DISP_E_TYPEMISMATCH;
      HWND top = host ? GetAncestor(host, GA_ROOT) : nullptr;
      // The root window is tested too, because a modal dialog usually disables its owner while the
      // host itself still counts as enabled.
      SetBool(result, host && IsWindowVisible(host) && IsWindowEnabled(host) && (!top || IsWindowEnabled(top)));
      return S_OK;
    }
    case kIsDocumentComplete: {
      if (!get) return DISP_E_TYPEMISMATCH;
      // The renderer is held while its flag is read, and then released; a container without one is
      // not complete.
      CVYNRenderer* renderer = HoldContainerRenderer(container);
      bool complete = renderer && renderer->documentComplete;
      if (renderer) static_cast<IOleClientSite*>(renderer)->Release();
      SetBool(result, complete);
      return S_OK;
    }
    case kThreadObject: {
      // Looked up by number on every read: the container keeps no
      // reference to its thread object and never reaches one that went.
      if (!get) return DISP_E_TYPEMISMATCH;
      CVYNDispatchEx* thread = VYNThreadObjectOfContainer(container);
      // The thread object follows the same rule as VYNGlobal: result takes the reference, or it is
      // released here.
      if (thread && result) {
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = static_cast<IDispatchEx*>(thread);
      } else if (thread) {
        thread->Release();
      }
      return S_OK;
    }
    case kMirelClass: {
      if (!get) return DISP_E_TYPEMISMATCH;
      WindowPointer window;
      VYNGetTopLevelWindowParam(host, &window);
      // No active skin means no object: result stays empty and the call succeeds.
      if (!window.IsSet() || SkinIsInactive(window->skin)) return S_OK;
      CVYNDispatchEx* mirel = VYNCreateMirelObject(window->skin);
      if (mirel && result) {
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = static_cast<IDispatchEx*>(mirel);
      } else if (mirel) {
        mirel->Release();
      }
      return S_OK;
    }
    case kTakeScreenshot: {
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count != 3) return DISP_E_BADPARAMCOUNT;
      char* path = VariantToResolvedPath(ScriptArg(params, 0), MAX_PATH, TRUE);
      // A width or height that is missing reads as 0, which TakeScreenshot refuses, so the answer
      // is false.
      bool saved = TakeScreenshot(container, path, ScriptArgInt(params, 1, 0), ScriptArgInt(params, 2, 0));
      MemFree(path);
      SetBool(result, saved);
      return S_OK;
    }
    case kOnMouseMoveEvent:
      if (!get && !put) return DISP_E_TYPEMISMATCH;
      NumberProperty(container, &ContainerSettings::mouseMoveEvents, flags, params, result, true);
      // The view's subclass procedure reads the switch on the container.
      if (IsPropertyPut(flags) && container->hostWindow) {
        if (VariantToBool(ScriptArg(params, 0))) {
          SetPropA(container->hostWindow, kPropMouseMoveEvents, reinterpret_cast<HANDLE>(1));
        } else {
          RemovePropA(container->hostWindow, kPropMouseMoveEvents);
        }
      }
      return S_OK;
    case kMaxMemoryUsage:
    case kPopupBlocker:
      if (!get && !put) return DISP_E_TYPEMISMATCH;
      NumberProperty(container,
                     member == kMaxMemoryUsage ? &ContainerSettings::maxMemoryUsage : &ContainerSettings::popupBlocker,
                     flags, params, result, false);
      return S_OK;
    default:
      // Numbers without a case above go to the audio code, and its answer stands, errors included.
      return RunContainerAudioMember(container, member, flags, params, result);
  }
}

}  // namespace

// Returns a new object that stores the container's handle and not a pointer. The object therefore
// does not keep the container alive, and once the container is gone its calls end in
// DISP_E_EXCEPTION.
CVYNDispatchEx* VYNCreateContainerObject(const ContainerPointer& container) {
  ContainerPointer copy(container);
  if (!copy.IsSet()) return nullptr;
  DWORD handle = copy.GetHandle();
  CVYNDispatchEx* object =
      CVYNDispatchEx::Create(L"VYNIBC", copy->hostWindow, MemberListResolver, IBCObjectDispatch, kDispNamed);
  if (object) {
    // The record is allocated during the object's registration call. Without a record the handle
    // is not stored, and the dispatcher refuses the object's calls.
    auto* word = static_cast<DWORD*>(object->nativeRecord);
    if (word) *word = handle;
  }
  return object;
}

HRESULT IBCObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  // result is initialised and not cleared, so the caller must not pass in a value that still owns
  // something.
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    // Housekeeping calls come from the object's own machinery, so they are answered before the
    // container and the calling page are looked up; neither need exist at that point.
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = MemAlloc(sizeof(DWORD));
      VYNRegisterInterfaceMember(object);
      VYNRegisterEventMembers(object);
      for (const MemberRow& row : kRows) {
        DispatchExRegisterMember(row.number, row.name, row.kind, object->Members(), object->Flags(), object);
      }
      RegisterContainerAudioMembers(object);
    } else if (object->CallState() == kCallStateDestroy) {
      MemFree(object->nativeRecord);
      // Setting the record to null makes a later call stop at the null test below instead of
      // reading freed memory.
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  // The object cannot be used with new.
  if (IsConstructCall(flags)) return DISP_E_UNKNOWNINTERFACE;
  auto* word = static_cast<DWORD*>(object->nativeRecord);
  ContainerPointer container;
  // The handle is resolved again on every script call, which is how an object that outlived its
  // container is noticed.
  if (!word || !container.TakeHandle(*word)) return DISP_E_EXCEPTION;
  // Only pages use container objects: a call without a calling page fails.
  ContainerPointer from;
  VYNCallerContainerOf(caller, &from);
  if (!from.IsSet()) return DISP_E_EXCEPTION;
  HRESULT forwarded = VYNForwardPageMember(object, member, flags, params, result, exception);
  // DISP_E_MEMBERNOTFOUND means that the call was not taken and goes on below. Another answer, a
  // failure included, is final.
  if (forwarded != DISP_E_MEMBERNOTFOUND) return forwarded;
  // The scope members (the event members, Define of friends) are the
  // container's, shared by all its objects; their answer stands, a wrong
  // argument count included.
  if (VYNIsScopeMember(member)) {
    CVYNDispatchEx* scope = ContainerScope(container);
    if (!scope) return DISP_E_EXCEPTION;
    HRESULT hr = ObjectScopeDispatch(scope, member, locale, flags, params, result, exception, caller);
    // ContainerScope handed over one reference; it is given back after the call, so the scope
    // cannot vanish while it runs.
    scope->Release();
    return hr;
  }
  return RunMember(container, member, flags, params, result, object);
}

namespace {

// The capture itself, on the container's page thread (the browser's own),
// with its renderer held so teardown keeps the browser until it is done.
HBITMAP CaptureHere(LONG left, LONG top, LONG height, const ContainerPointer& container, LONG width) {
  ComPointer<CVYNRenderer> renderer(HoldContainerRenderer(container));
  if (!renderer) return nullptr;
  ComPointer<IUnknown> browser(renderer->Browser());
  ComPointer<IViewObject> view;
  if (!browser ||
      FAILED(browser->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(view.ReleaseAndGetAddress()))) ||
      !view) {
    return nullptr;
  }
  ScopedWindowDC windowDC(container->window);
  // The bitmap is made from the window's DC: a fresh memory DC holds a monochrome bitmap, and one
  // made to match it would be black and white.
  HBITMAP bitmap = CreateCompatibleBitmap(windowDC.get(), width, height);
  if (!bitmap) return nullptr;
  {
    // The inner block ends the drawing DC before the bitmap is returned, as a bitmap still
    // selected into a DC cannot be used freely by the caller.
    ScopedBitmapDC drawing(windowDC.get(), bitmap);
    // left and top move the page inside the bitmap; they do not enlarge it. With left 10 and width
    // 300 the page is drawn from 10 to 310, and its last 10 columns fall outside.
    RECT area = {left, top, left + width, top + height};
    OleDraw(view.Get(), DVASPECT_CONTENT, drawing.get(), &area);
  }
  return bitmap;
}

// Captures asked of a host window of another thread wait here; the sent
// message carries only their number, so a message from outside names
// nothing but a waiting capture of that same window. The caller takes the
// bitmap out; one finished after its caller stopped waiting is deleted.
struct PendingCapture {
  HWND host = nullptr;
  LONG left = 0, top = 0, height = 0, width = 0;
  // Set by the first message that claims the entry, so a repeated message with the same number
  // draws nothing.
  bool taken = false;
  // Null until the host thread has stored its capture; from then on the entry holds the bitmap
  // until the waiting caller takes it.
  HBITMAP bitmap = nullptr;
};
struct CaptureTable {
  CriticalSection lock;
  std::map<ULONG, PendingCapture> waiting;
  ULONG lastNumber = 0;  // under the lock
};
// The two sides of a capture, the caller and the host window's thread, meet in this one table.
CaptureTable& Captures() {
  static CaptureTable table;
  return table;
}

// Registering the same text gives the same number throughout the session. Zero means the
// registration failed, which is why the handler tests for it.
UINT CaptureMessage() {
  static UINT message = RegisterWindowMessageA("VYNCC.ContainerObject.Capture");
  return message;
}

// Sends the capture to the host window's thread and waits for it, serving
// messages sent to this thread meanwhile.
HBITMAP CaptureOnHostThread(HWND host, LONG left, LONG top, LONG height, LONG width) {
  CaptureTable& table = Captures();
  ULONG id;
  {
    // The lock covers just the making of the entry. It must be free before the send, since the
    // host thread takes the same lock and would otherwise wait for a caller that is waiting for
    // it.
    SectionLock lock(table.lock);
    // Numbers are counted up before use, so the first request is 1.
    id = ++table.lastNumber;
    PendingCapture& pending = table.waiting[id];
    pending.host = host;
    pending.left = left;
    pending.top = top;
    pending.height = height;
    pending.width = width;
  }
  DWORD_PTR answer = 0;
  // The wait is 5000 ms, but it goes on past that while the host's thread still responds. The
  // return value is not needed: a send that failed or timed out leaves the entry's bitmap null.
  SendMessageTimeoutA(host, CaptureMessage(), 0, static_cast<LPARAM>(id), SMTO_NORMAL | SMTO_NOTIMEOUTIFNOTHUNG,
                      5000, &answer);
  SectionLock lock(table.lock);
  auto found = table.waiting.find(id);
  if (found == table.waiting.end()) return nullptr;
  HBITMAP bitmap = found->second.bitmap;
  // The bitmap is read and the entry erased under one lock, so a capture finishing later finds no
  // entry and deletes its own bitmap.
  table.waiting.erase(found);
  return bitmap;
}

}  // namespace

// Runs on the host window's thread. True means the message was a capture request and is used up,
// even when nothing was drawn; false leaves it to the window's other handling.
bool VYNHandleCaptureMessage(HWND host, UINT message, LPARAM id) {
  if (!message || message != CaptureMessage()) return false;
  CaptureTable& table = Captures();
  PendingCapture asked;
  {
    SectionLock lock(table.lock);
    auto found = table.waiting.find(static_cast<ULONG>(id));
    // An unknown number, another window's request or one already claimed is dropped without
    // drawing.
    if (found == table.waiting.end() || found->second.host != host || found->second.taken) return true;
    found->second.taken = true;
    // The request is copied, so the drawing below runs without the lock and does not depend on the
    // entry staying in the table.
    asked = found->second;
  }
  ContainerPointer container;
  VYNGetContainerOfWindow(host, &container);
  HBITMAP bitmap = nullptr;
  // The container is looked up from the window again and must still have it as its host; if not,
  // the caller receives a null bitmap.
  if (container.IsSet() && container->hostWindow == host) {
    bitmap = CaptureHere(asked.left, asked.top, asked.height, container, asked.width);
  }
  SectionLock lock(table.lock);
  // The entry is searched a second time because the caller may have stopped waiting and erased it
  // while the page was drawn.
  auto found = table.waiting.find(static_cast<ULONG>(id));
  if (found != table.waiting.end() && found->second.host == host) {
    found->second.bitmap = bitmap;
  } else if (bitmap) {
    DeleteOwnedGdiObject(bitmap);
  }
  return true;
}

// Returns a bitmap that the caller owns and must delete, or null on failure. The height stands
// before the container and the width after it.
HBITMAP VYNCaptureContainer(LONG left, LONG top, LONG height, const ContainerPointer& container, LONG width) {
  if (width <= 0 || height <= 0 || !container.IsSet()) return nullptr;
  // The browser is its page thread's: a caller of another thread has the
  // capture run there.
  HWND host = container->hostWindow;
  // A host window that is missing or already destroyed cannot take a message, so in that case the
  // capture is tried on the calling thread.
  if (host && IsWindow(host) && GetWindowThreadProcessId(host, nullptr) != GetCurrentThreadId()) {
    // The window is passed on instead of the container; the host thread finds the container from
    // it.
    return CaptureOnHostThread(host, left, top, height, width);
  }
  return CaptureHere(left, top, height, container, width);
}

// Returns a reference the caller must release, or null when the container has no renderer or
// browser, or the browser lacks the interface. Callers here put it straight into a ComPointer.
IWebBrowser2* VYNContainerWebBrowser(const ContainerPointer& container) {
  CVYNRenderer* renderer = HoldContainerRenderer(container);
  if (!renderer) return nullptr;
  // The browser is fetched before the renderer is released, so it stays referenced for the query
  // below.
  ComPointer<IUnknown> browser(renderer->Browser());
  static_cast<IOleClientSite*>(renderer)->Release();
  IWebBrowser2* answer = nullptr;
  if (browser) browser->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(&answer));
  return answer;
}
