// Drags that pages start.
#include "host/drag_source.h"

#include <vector>

#include <dispex.h>

#include "host/drag_data.h"
#include "host/drop_target.h"
#include "script/dispatch_ex.h"
#include "script/object_scope.h"
#include "script/page_call.h"
#include "ui/page_events.h"

namespace {

VARIANT Number(LONG value) {
  VARIANT number;
  VariantInit(&number);
  V_VT(&number) = VT_I4;
  V_I4(&number) = value;
  return number;
}

LONG AnswerNumber(VARIANT* answer) {
  VARIANT number;
  VariantInit(&number);
  LONG value = SUCCEEDED(VariantChangeType(&number, answer, 0, VT_I4)) ? V_I4(&number) : 0;
  VariantClear(&number);
  return value;
}

}  // namespace

bool CursorIsOverOwnWindow() {
  POINT point = {};
  GetCursorPos(&point);
  HWND window = WindowFromPoint(point);
  DWORD process = 0;
  if (window) GetWindowThreadProcessId(window, &process);
  return window && process == GetCurrentProcessId();
}

CDropSource::~CDropSource() {
  if (scope_) scope_->Release();
  if (dispatch_) dispatch_->Release();
  if (source_) source_->Release();
}

STDMETHODIMP CDropSource::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
    *out = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

void CDropSource::InitForDrag(HWND window, IUnknown* source, LONG value, const char* text) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  InitForDrag(window, source, value, text, container);
}

void CDropSource::InitForDrag(HWND window, IUnknown* source, LONG value, const char* text,
                              const ContainerPointer& container) {
  window_ = window;
  value_ = value;
  text_ = text ? text : "";
  if (source != source_) {
    if (source) source->AddRef();
    if (source_) source_->Release();
    source_ = source;
  }
  container_.Assign(container);
  if (dispatch_) dispatch_->Release();
  dispatch_ = nullptr;
  if (scope_) scope_->Release();
  scope_ = nullptr;
  if (container_.IsSet() && source_) {
    source_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
    // The page sees the element through a scope (null for an object that
    // offers no IDispatchEx).
    IDispatchEx* sourceEx = nullptr;
    if (dispatch_ && SUCCEEDED(dispatch_->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(&sourceEx))) &&
        sourceEx) {
      scope_ = VYNCreateObjectScope(dispatch_, container_);
      sourceEx->Release();
    }
  }
}

LONG CDropSource::Raise(const char* name, const VARIANT* extra, int extraCount, bool wantAnswer,
                        VARIANT* answer) {
  if (!container_.IsSet()) return 0;
  std::vector<VARIANT> args(3);
  VariantInit(&args[0]);
  V_VT(&args[0]) = VT_DISPATCH;
  V_DISPATCH(&args[0]) = scope_;
  if (scope_) scope_->AddRef();
  args[1] = Number(value_);
  PutAnsiText(&args[2], text_);
  for (int i = 0; i < extraCount; ++i) args.push_back(extra[i]);
  VARIANT result;
  VariantInit(&result);
  VYNDeliverAPCArgs(DragEventWindow(container_), name, args.data(), static_cast<int>(args.size()), wantAnswer ? &result : nullptr,
                    kAPCArrayArguments, container_);
  for (size_t i = 0; i < 3; ++i) VariantClear(&args[i]);
  LONG value = wantAnswer ? AnswerNumber(&result) : 0;
  if (answer) {
    VariantCopy(answer, &result);
  }
  VariantClear(&result);
  return value;
}

LONG CDropSource::RaiseDrop(DWORD effect, bool wantAnswer) {
  VARIANT extra[2];
  VariantInit(&extra[0]);
  V_VT(&extra[0]) = VT_BOOL;
  V_BOOL(&extra[0]) = CursorIsOverOwnWindow() ? VARIANT_TRUE : VARIANT_FALSE;
  extra[1] = Number(static_cast<LONG>(effect));
  return Raise("VYNOnDrop", extra, 2, wantAnswer);
}

STDMETHODIMP CDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (keyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) {
    VARIANT key = Number(static_cast<LONG>(keyState));
    LONG answer = Raise("VYNOnDragQueryContinue", &key, 1, true);
    if (answer == 1) return DRAGDROP_S_CANCEL;
    if (answer != 2) return S_OK;
  }
  return RaiseDrop(lastEffect_, true) == 1 ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
}

STDMETHODIMP CDropSource::GiveFeedback(DWORD effect) {
  lastEffect_ = effect;
  VARIANT value = Number(static_cast<LONG>(effect));
  return Raise("VYNOnDragQueryFeedback", &value, 1, true) != 0 ? S_OK : DRAGDROP_S_USEDEFAULTCURSORS;
}

int VYNStartDragDrop(IUnknown* source, HWND sourceWindow, LONG value, const char* text) {
  if (!source) return 0;
  CDropSource* dropSource = new CDropSource();
  dropSource->InitForDrag(sourceWindow, source, value, text);
  if (!dropSource->HasContainer()) {
    dropSource->Release();
    return 0;
  }
  VARIANT answer;
  VariantInit(&answer);
  dropSource->Raise("VYNOnDragStart", nullptr, 0, true, &answer);
  DragPayload payload;
  std::string answerText;
  if (V_VT(&answer) == VT_BSTR && V_BSTR(&answer)) {
    int length = WideCharToMultiByte(CP_ACP, 0, V_BSTR(&answer), static_cast<int>(SysStringLen(V_BSTR(&answer))),
                                     nullptr, 0, nullptr, nullptr);
    answerText.resize(static_cast<size_t>(length));
    if (length > 0) {
      WideCharToMultiByte(CP_ACP, 0, V_BSTR(&answer), static_cast<int>(SysStringLen(V_BSTR(&answer))),
                          &answerText[0], length, nullptr, nullptr);
    }
  }
  VariantClear(&answer);
  if (!ParseDragStartAnswer(answerText, &payload)) {
    dropSource->Release();
    return 0;
  }
  IDataObject* data = CreateDragDataObject(payload);
  if (!data) {
    dropSource->Release();
    return 0;
  }
  DWORD effect = DROPEFFECT_NONE;
  HRESULT outcome = DoDragDrop(data, dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  if (outcome == DRAGDROP_S_DROP) {
    dropSource->RaiseDrop(effect, false);
  } else {
    dropSource->Raise("VYNOnDragEnd", nullptr, 0, false);
  }
  data->Release();
  dropSource->Release();
  return 0;
}
