// The drop target of a container's browser.
#include "host/drop_target.h"

#include <mshtml.h>

#include "host/drag_data.h"
#include "host/page_host.h"
#include "script/dispatch_ex.h"
#include "script/object_scope.h"
#include "script/page_call.h"
#include "ui/page_events.h"

namespace {

IDispatch* DefaultElementAtCursor(void*, HWND window) { return VYNGetDispatchAtCursor(window); }
void DefaultContainerOfWindow(void*, HWND window, ContainerPointer* out) { VYNGetContainerOfWindow(window, out); }

const DropTargetHooks kDefaultHooks = {nullptr, DefaultElementAtCursor, DefaultContainerOfWindow};
const DropTargetHooks* volatile g_hooks = &kDefaultHooks;

}  // namespace

void PutAnsiText(VARIANT* out, const std::string& text) {
  VariantInit(out);
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR value = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (value && length > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), value, length);
  }
  V_VT(out) = VT_BSTR;
  V_BSTR(out) = value;
}

HWND DragEventWindow(const ContainerPointer& container) {
  HWND window = container->eventWindow;
  return window && IsWindow(window) ? window : container->hostWindow;
}

const DropTargetHooks* SetDropTargetHooks(const DropTargetHooks* hooks) {
  const DropTargetHooks* previous = g_hooks;
  g_hooks = hooks ? hooks : &kDefaultHooks;
  return previous;
}

STDMETHODIMP CDropTarget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

DWORD CDropTarget::QueryDropEffect(IDataObject* data) {
  effect_ = ::QueryDropEffect(data, allowedMask_);
  return effect_;
}

bool CDropTarget::RaiseEvent(const char* name, bool commonArguments, DWORD keyState, DWORD allowed,
                             const std::vector<std::string>* dropped, VARIANT* result) {
  const DropTargetHooks* hooks = g_hooks;
  IDispatch* element = hooks->elementAtCursor(hooks->context, window_);
  if (!element) return false;
  ContainerPointer container;
  hooks->containerOfWindow(hooks->context, window_, &container);
  if (!container.IsSet()) {
    element->Release();
    return false;
  }
  std::vector<VARIANT> args;
  if (commonArguments) {
    // The element as an object scope (null when it offers no IDispatchEx).
    VARIANT scope;
    VariantInit(&scope);
    V_VT(&scope) = VT_DISPATCH;
    V_DISPATCH(&scope) = nullptr;
    IDispatchEx* elementEx = nullptr;
    if (SUCCEEDED(element->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(&elementEx))) && elementEx) {
      V_DISPATCH(&scope) = VYNCreateObjectScope(element, container);
      elementEx->Release();
    }
    args.push_back(scope);
    VARIANT number;
    VariantInit(&number);
    V_VT(&number) = VT_UI4;
    V_UI4(&number) = effect_;
    args.push_back(number);
    V_VT(&number) = VT_I4;
    V_I4(&number) = static_cast<LONG>(keyState);
    args.push_back(number);
    V_VT(&number) = VT_UI4;
    V_UI4(&number) = allowed;
    args.push_back(number);
    if (dropped) {
      for (const std::string& item : *dropped) {
        VARIANT text;
        PutAnsiText(&text, item);
        args.push_back(text);
      }
    }
  }
  VYNDeliverAPCArgs(DragEventWindow(container), name, args.empty() ? nullptr : args.data(),
                    static_cast<int>(args.size()), result, kAPCArrayArguments, container);
  for (VARIANT& value : args) VariantClear(&value);
  element->Release();
  return true;
}

void CDropTarget::AskEffect(const char* name, DWORD keyState, DWORD* effect) {
  VARIANT answer;
  VariantInit(&answer);
  DWORD allowed = effect ? *effect : 0;
  if (RaiseEvent(name, true, keyState, allowed, nullptr, &answer) && effect) {
    // No answer (or one that is no number) refuses the drop.
    VARIANT number;
    VariantInit(&number);
    *effect = SUCCEEDED(VariantChangeType(&number, &answer, 0, VT_I4)) ? static_cast<DWORD>(V_I4(&number)) : 0;
    VariantClear(&number);
  }
  VariantClear(&answer);
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL, DWORD* effect) {
  if (QueryDropEffect(data) == 0) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  AskEffect("VYNOnDragEnter", keyState, effect);
  return S_OK;
}

STDMETHODIMP CDropTarget::DragOver(DWORD keyState, POINTL, DWORD* effect) {
  AskEffect("VYNOnDragOver", keyState, effect);
  return S_OK;
}

STDMETHODIMP CDropTarget::DragLeave() {
  effect_ = 0;
  RaiseEvent("VYNOnDragLeave", false, 0, 0, nullptr, nullptr);
  return S_OK;
}

STDMETHODIMP CDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL, DWORD* effect) {
  std::vector<std::string> dropped;
  if (effect_ == 0 || !ReadDroppedData(data, effect_, &dropped)) {
    if (effect) *effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
  }
  RaiseEvent("VYNOnDrop", true, keyState, effect ? *effect : 0, &dropped, nullptr);
  return S_OK;
}

IDispatch* VYNElementFromPointDeep(IDispatch* document, LONG x, LONG y) {
  if (!document) return nullptr;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(L"elementFromPoint");
  if (FAILED(document->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return nullptr;
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  V_VT(&args[0]) = VT_I4;  // arguments go in reverse order
  V_I4(&args[0]) = y;
  V_VT(&args[1]) = VT_I4;
  V_I4(&args[1]) = x;
  DISPPARAMS params = {args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  IDispatch* element = nullptr;
  if (SUCCEEDED(document->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                                 nullptr)) &&
      V_VT(&result) == VT_DISPATCH && V_DISPATCH(&result)) {
    element = V_DISPATCH(&result);
    element->AddRef();
  }
  VariantClear(&result);
  // Frames: the engine reports the frame element itself; its inner
  // document is not searched.
  return element;
}

IDispatch* VYNGetDispatchAtCursor(HWND window) {
  HWND shell = FindWindowExA(window, nullptr, "Shell Embedding", nullptr);
  if (!shell || !IsWindowVisible(shell)) return nullptr;
  IDispatch* document = VYNGetWindowDocument(window);
  if (!document) return nullptr;
  POINT point = {};
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  IDispatch* element = VYNElementFromPointDeep(document, point.x, point.y);
  document->Release();
  return element;
}
