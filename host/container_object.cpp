// The container object ("VYNIBC").
#include "host/container_object.h"

#include <cstring>
#include <string>

#include "host/browser_ids.h"
#include "host/container_object_audio.h"
#include "host/download.h"
#include "host/page_host.h"
#include "host/renderer.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_helpers.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "script/class_support.h"
#include "script/page_call.h"
#include "script/return_object.h"
#include "script/script_classes.h"
#include "script/text_encoding.h"
#include "ui/skin.h"
#include "ui/skin_image.h"
#include "ui/window_lists.h"

namespace {

enum : DISPID {
  kId = 1,
  kDownloadFileAsync = 5,
  kName = 100,
  kIsBrowser = 101,
  kIsDropTarget = 102,
  kArguments = 103,
  kStartArguments = 104,
  kCloseArguments = 105,
  kStartLocationURL = 107,
  kLocationURL = 115,
  kLocationName = 116,
  kIsBusy = 117,
  kIsModal = 118,
  kIsChild = 120,
  kStateSet = 134,
  kZoom = 201,
  kFreezeUI = 203,
  kUnfreezeUI = 204,
  kPrint = 205,
  kShowPrintPreview = 206,
  kShowPageSetup = 207,
  kSetFocus = 208,
};

struct MemberRow {
  DISPID number;
  const wchar_t* name;
  LONG kind;
};

const MemberRow kRows[] = {
    {kId, L"Id", kMemberKindMethod},
    {kDownloadFileAsync, L"DownloadFileAsync", kMemberKindMethod},
    {kName, L"Name", kMemberKindProperty},
    {kIsBrowser, L"IsBrowser", kMemberKindProperty},
    {kIsDropTarget, L"IsDropTarget", kMemberKindProperty},
    {kArguments, L"Arguments", kMemberKindProperty},
    {kStartArguments, L"StartArguments", kMemberKindProperty},
    {kCloseArguments, L"CloseArguments", kMemberKindProperty},
    {kStartLocationURL, L"StartLocationURL", kMemberKindProperty},
    {kLocationURL, L"LocationURL", kMemberKindProperty},
    {kLocationName, L"LocationName", kMemberKindProperty},
    {kIsBusy, L"IsBusy", kMemberKindProperty},
    {kIsModal, L"IsModal", kMemberKindProperty},
    {kIsChild, L"IsChild", kMemberKindProperty},
    {kStateSet, L"StateSet", kMemberKindProperty},
    {kZoom, L"Zoom", kMemberKindProperty},
    {kFreezeUI, L"FreezeUI", kMemberKindMethod},
    {kUnfreezeUI, L"UnfreezeUI", kMemberKindMethod},
    {kSetFocus, L"SetFocus", kMemberKindMethod},
    {kPrint, L"Print", kMemberKindMethod},
    {kShowPrintPreview, L"ShowPrintPreview", kMemberKindMethod},
    {kShowPageSetup, L"ShowPageSetup", kMemberKindMethod},
};

constexpr char kPropFrozen[] = "PAINTING::FROZEN";

// Keeps a picture of the page in the window's "PAINTING::FROZEN" and hides
// the browser, or (freeze false) drops the picture and shows it again.
void FreezeDrawing(HWND host, bool freeze) {
  HWND embedding = FindDescendantWindowByClass(host, "Shell Embedding");
  HGDIOBJ old = RemovePropA(host, kPropFrozen);
  if (old) DeleteOwnedGdiObject(old);
  if (freeze) {
    HBITMAP picture = SKINCaptureWindow(host);
    if (picture) SetPropA(host, kPropFrozen, picture);
  }
  if (embedding) {
    SetWindowPosExt(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (freeze ? SWP_HIDEWINDOW : SWP_SHOWWINDOW), embedding,
                    nullptr, 0, 0, 0, 0);
  }
}

void SetText(VARIANT* result, const char* text) {
  if (!result) return;
  std::wstring wide = AnsiToWide(text ? text : "");
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocString(wide.c_str());
}

void SetBool(VARIANT* result, bool value) {
  if (result) MakeVariantBool(result, value ? 1 : 0);
}

// A stored value read into result, or replaced by value (under the container
// lock: other pages read and write it too).
void StoredProperty(StoredVariant** slot, WORD flags, DISPPARAMS* params, VARIANT* result) {
  SectionLock lock(ContainerLock());
  if (IsPropertyPut(flags)) {
    const VARIANT* value = ScriptArg(params, 0);
    StoredVariant* previous = *slot;
    *slot = value ? StoredVariant::Create(*value) : nullptr;
    if (previous) StoredVariant::Delete(previous);
    SetBool(result, true);
  } else if (*slot && result) {
    StoredVariant::Get(result, *slot);
  }
}

HRESULT RunMember(const ContainerPointer& container, DISPID member, WORD flags, DISPPARAMS* params,
                  VARIANT* result) {
  bool get = IsPropertyGet(flags) && !IsPropertyPut(flags);
  bool put = IsPropertyPut(flags);
  bool call = IsMethodCall(flags);
  UINT count = ScriptArgCount(params);
  VYNBASECONTAINER* c = container.Get();
  HWND host = c->hostWindow;
  switch (member) {
    case kId:
      if (!call && !get) return DISP_E_TYPEMISMATCH;
      if (result) MakeVariantULong(result, c->reserved);
      return S_OK;
    case kDownloadFileAsync: {
      if (!call) return DISP_E_TYPEMISMATCH;
      if (count < 1 || count > 1024) return DISP_E_BADPARAMCOUNT;
      const VARIANT* url = ScriptArg(params, count - 1);
      while (url && V_VT(url) == (VT_BYREF | VT_VARIANT)) url = V_VARIANTREF(url);
      bool started = url && V_VT(url) == VT_BSTR && V_BSTR(url) && *V_BSTR(url) &&
                     VYNDownloadFileAsync(V_BSTR(url), true, container) != 0;
      SetBool(result, started);
      return S_OK;
    }
    case kName:
      if (!get) return DISP_E_TYPEMISMATCH;
      SetText(result, c->name);
      return S_OK;
    case kArguments:
    case kStartArguments:
      if (!get && !put) return DISP_E_TYPEMISMATCH;
      StoredProperty(&c->scriptObject, flags, params, result);
      return S_OK;
    case kCloseArguments:
      if (!get && !put) return DISP_E_TYPEMISMATCH;
      StoredProperty(&c->closeValue, flags, params, result);
      return S_OK;
    case kStartLocationURL:
      if (!get) return DISP_E_TYPEMISMATCH;
      SetText(result, c->url);
      return S_OK;
    case kIsBrowser:
    case kIsDropTarget:
    case kIsBusy:
    case kLocationURL:
    case kLocationName: {
      if (!get) return DISP_E_TYPEMISMATCH;
      ComPointer<IWebBrowser2> browser(VYNContainerWebBrowser(container));
      if (!browser || !result) return S_OK;
      VARIANT_BOOL flag = VARIANT_FALSE;
      BSTR text = nullptr;
      HRESULT hr = member == kIsBrowser        ? browser->get_RegisterAsBrowser(&flag)
                   : member == kIsDropTarget   ? browser->get_RegisterAsDropTarget(&flag)
                   : member == kIsBusy         ? browser->get_Busy(&flag)
                   : member == kLocationURL    ? browser->get_LocationURL(&text)
                                               : browser->get_LocationName(&text);
      if (FAILED(hr)) return S_OK;
      if (member == kLocationURL || member == kLocationName) {
        V_VT(result) = VT_BSTR;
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
      SetBool(result, window.IsSet() && window->modalCount > 0);
      return S_OK;
    }
    case kIsChild: {
      if (!get) return DISP_E_TYPEMISMATCH;
      HWND parent = host ? GetParent(host) : nullptr;
      SetBool(result, parent && (GetWindowLongA(parent, GWL_STYLE) & WS_CHILD));
      return S_OK;
    }
    case kZoom:
      if (put) {
        c->zoomPercent = ScriptArgInt(params, 0, c->zoomPercent);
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
      bool skinned = window.IsSet() && !SkinIsInactive(window->skin);
      if (put) {
        char* name = ScriptArgAnsi(params, 0);
        if (skinned) SKINSetStateSet(window->skin.Get(), name ? name : "");
        MemFree(name);
        return S_OK;
      }
      if (!get) return DISP_E_TYPEMISMATCH;
      const char* name = skinned ? window->skin->namedSetName.data : nullptr;
      SetText(result, skinned ? (name && *name ? name : "default") : "");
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
      SetBool(result, PostMessageA(host, message, 0, 0) != FALSE);
      return S_OK;
    }
    default:
      return RunContainerAudioMember(container, member, flags, params, result);
  }
}

}  // namespace

CVYNDispatchEx* VYNCreateContainerObject(const ContainerPointer& container) {
  ContainerPointer copy(container);
  if (!copy.IsSet()) return nullptr;
  DWORD handle = copy.GetHandle();
  CVYNDispatchEx* object =
      CVYNDispatchEx::Create(L"VYNIBC", copy->hostWindow, MemberListResolver, IBCObjectDispatch, kDispNamed);
  if (object) {
    auto* word = static_cast<DWORD*>(object->nativeRecord);
    if (word) *word = handle;
  }
  return object;
}

HRESULT IBCObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = MemAlloc(sizeof(DWORD));
      VYNRegisterInterfaceMember(object);
      for (const MemberRow& row : kRows) {
        DispatchExRegisterMember(row.number, row.name, row.kind, object->Members(), object->Flags(), object);
      }
      RegisterContainerAudioMembers(object);
    } else if (object->CallState() == kCallStateDestroy) {
      MemFree(object->nativeRecord);
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  if (IsConstructCall(flags)) return DISP_E_UNKNOWNINTERFACE;
  auto* word = static_cast<DWORD*>(object->nativeRecord);
  ContainerPointer container;
  if (!word || !container.TakeHandle(*word)) return DISP_E_EXCEPTION;
  HRESULT forwarded = VYNForwardPageMember(object, member, flags, params, result);
  if (forwarded != DISP_E_MEMBERNOTFOUND) return forwarded;
  return RunMember(container, member, flags, params, result);
}

IWebBrowser2* VYNContainerWebBrowser(const ContainerPointer& container) {
  CVYNRenderer* renderer = HoldContainerRenderer(container);
  if (!renderer) return nullptr;
  ComPointer<IUnknown> browser(renderer->Browser());
  static_cast<IOleClientSite*>(renderer)->Release();
  IWebBrowser2* answer = nullptr;
  if (browser) browser->QueryInterface(kIidIWebBrowser2, reinterpret_cast<void**>(&answer));
  return answer;
}
