// The drop target of a container's browser.
#include "host/drop_target.h"

#include <mshtml.h>

#include "host/dispatch_names.h"
#include "host/drag_data.h"
#include "host/page_host.h"
#include "script/dispatch_ex.h"
#include "script/object_scope.h"
#include "script/page_call.h"
#include "ui/page_events.h"

namespace {

// Turns the OLE drag calls made on a window into page events, and the page's answers back into
// drop effects. DragEnter works out effect_ from the data, later calls reuse it and DragLeave
// clears it, so the methods rely on OLE's order of calls. RaiseEvent is their common path: the
// hooks supply the element under the cursor and the window's container, and the event goes to that
// container's window. By default the element comes from a search that follows the point down
// through nested frames.
IDispatch* DefaultElementAtCursor(void*, HWND window) { return VYNGetDispatchAtCursor(window); }
void DefaultContainerOfWindow(void*, HWND window, ContainerPointer* out) { VYNGetContainerOfWindow(window, out); }

const DropTargetHooks kDefaultHooks = {nullptr, DefaultElementAtCursor, DefaultContainerOfWindow};
const DropTargetHooks* volatile g_hooks = &kDefaultHooks;

}  // namespace

void PutAnsiText(VARIANT* out, const std::string& text) {
  VariantInit(out);
  // The first call only measures: "abc" gives 3, and SysAllocStringLen adds room for the
  // terminator itself. Empty text gives 0, which skips the second call and leaves an empty string.
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR value = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (value && length > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), value, length);
  }
  V_VT(out) = VT_BSTR;
  V_BSTR(out) = value;
}

// The container must be set, since it is dereferenced unchecked. An event window that is null or
// already destroyed gives way to the host window.
HWND DragEventWindow(const ContainerPointer& container) {
  HWND window = container->eventWindow;
  return window && IsWindow(window) ? window : container->hostWindow;
}

// Only the pointer is stored, so the table must outlive its installation. Null brings the defaults
// back, and the returned table lets a caller restore what was there before.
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
  // Read once, so that both hooks and their context come from the same table even if another is
  // installed meanwhile.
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
    // The IDispatchEx pointer serves only as a test of what the element offers; the scope is made
    // from the element itself.
    if (SUCCEEDED(element->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(&elementEx))) && elementEx) {
      V_DISPATCH(&scope) = VYNCreateObjectScope(element, container);
      elementEx->Release();
    }
    args.push_back(scope);
    // One variant can be refilled for three arguments because push_back copies it and a plain
    // number owns nothing.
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
  // The vector holds the only copies that get cleared, so the scope and the dropped texts must not
  // be cleared where they are built. Clearing has to wait until delivery has returned.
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
    // An untouched answer is VT_EMPTY, which converts successfully to 0, while text such as "abc"
    // fails to convert and takes the other branch to 0. The text "1" becomes 1, DROPEFFECT_COPY.
    VariantInit(&number);
    *effect = SUCCEEDED(VariantChangeType(&number, &answer, 0, VT_I4)) ? static_cast<DWORD>(V_I4(&number)) : 0;
    VariantClear(&number);
  }
  VariantClear(&answer);
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL, DWORD* effect) {
  // Data that yields no effect is refused here without asking the page.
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
  // The effect_ left by DragEnter decides first, so the data is not read after a refused entry or
  // a DragLeave.
  if (effect_ == 0 || !ReadDroppedData(data, effect_, &dropped)) {
    if (effect) *effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
  }
  RaiseEvent("VYNOnDrop", true, keyState, effect ? *effect : 0, &dropped, nullptr);
  return S_OK;
}

namespace {

// A property of a page object as a number (0 when absent or not numeric).
LONG NumberProperty(IDispatch* object, const wchar_t* name) {
  VARIANT value;
  VariantInit(&value);
  LONG number = 0;
  // Converts in place, so a numeric text such as "12" also counts, and the one VariantClear below
  // covers both the original and the converted value.
  if (SUCCEEDED(GetNamedProperty(object, name, &value)) &&
      SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4))) {
    number = V_I4(&value);
  }
  VariantClear(&value);
  return number;
}

bool IsFrameElement(IDispatch* element) {
  VARIANT tag;
  VariantInit(&tag);
  bool frame = SUCCEEDED(GetNamedProperty(element, L"tagName", &tag)) && V_VT(&tag) == VT_BSTR && V_BSTR(&tag) &&
               (_wcsicmp(V_BSTR(&tag), L"FRAME") == 0 || _wcsicmp(V_BSTR(&tag), L"IFRAME") == 0);
  VariantClear(&tag);
  return frame;
}

// The document shown by a frame element (one reference), or null.
IDispatch* FrameDocument(IDispatch* frame) {
  VARIANT window;
  VariantInit(&window);
  IDispatch* document = nullptr;
  if (SUCCEEDED(GetNamedProperty(frame, L"contentWindow", &window))) {
    // The object is used and released separately from the variant, so both it and the variant need
    // their own cleanup.
    IDispatch* object = ObjectOfVariant(&window);
    if (object) {
      VARIANT value;
      VariantInit(&value);
      if (SUCCEEDED(GetNamedProperty(object, L"document", &value))) document = ObjectOfVariant(&value);
      VariantClear(&value);
      object->Release();
    }
  }
  VariantClear(&window);
  return document;
}

// Frames inside frames are followed this deep at most.
constexpr int kMaxFrameDepth = 16;

}  // namespace

// Returns the innermost element found, with a reference the caller must release, or null. The
// caller keeps its own reference to the document.
IDispatch* VYNElementFromPointDeep(IDispatch* document, LONG x, LONG y) {
  if (!document) return nullptr;
  // The loop releases each document it has searched, so the caller's document needs an extra
  // reference to be treated like the frame documents that follow.
  document->AddRef();
  IDispatch* element = nullptr;
  for (int depth = 0; document && depth < kMaxFrameDepth; ++depth) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = x;
    V_VT(&args[1]) = VT_I4;
    V_I4(&args[1]) = y;
    VARIANT result;
    VariantInit(&result);
    IDispatch* found = SUCCEEDED(CallNamedMethod(document, L"elementFromPoint", args, 2, &result))
                           ? ObjectOfVariant(&result)
                           : nullptr;
    VariantClear(&result);
    document->Release();
    document = nullptr;
    // When a frame's document finds nothing at the point, the frame found in the round before
    // remains the result.
    if (!found) break;
    if (element) element->Release();
    element = found;
    if (!IsFrameElement(element)) break;
    // The search goes on in the frame's document while the point lies
    // strictly inside the frame, relative to the frame's corner.
    LONG left = NumberProperty(element, L"offsetLeft");
    LONG top = NumberProperty(element, L"offsetTop");
    LONG width = NumberProperty(element, L"offsetWidth");
    LONG height = NumberProperty(element, L"offsetHeight");
    if (!width) width = NumberProperty(element, L"clientWidth");
    if (!height) height = NumberProperty(element, L"clientHeight");
    // For a frame at left 100, top 50, sized 200 by 100, x must be 101 to 299 and y 51 to 149. The
    // point (150, 80) passes and becomes (50, 30) in the frame's document.
    if (x <= left || y <= top || x >= left + width || y >= top + height) break;
    document = FrameDocument(element);
    x -= left;
    y -= top;
  }
  // Still set only when the depth limit ended the loop, with a frame document fetched but not yet
  // searched.
  if (document) document->Release();
  return element;
}

IDispatch* VYNGetDispatchAtCursor(HWND window) {
  HWND shell = FindWindowExA(window, nullptr, "Shell Embedding", nullptr);
  if (!shell || !IsWindowVisible(shell)) return nullptr;
  IDispatch* document = VYNGetWindowDocument(window);
  if (!document) return nullptr;
  POINT point = {};
  GetCursorPos(&point);
  // GetCursorPos reports screen coordinates, while the search starts from a point relative to the
  // window's client area.
  ScreenToClient(window, &point);
  IDispatch* element = VYNElementFromPointDeep(document, point.x, point.y);
  document->Release();
  return element;
}
