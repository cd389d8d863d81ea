// Drags that pages start (CDropSource and VYNStartDragDrop).
//
// An element behaviour starts a drag for its page: the page describes the
// data in its answer to VYNOnDragStart ("kind, unused, data"), the drag runs
// in the system's DoDragDrop loop over a data object of host/drag_data.h,
// and the page is asked on the way whether to go on (VYNOnDragQueryContinue),
// which cursor to show (VYNOnDragQueryFeedback) and whether to complete the
// drop (VYNOnDrop); VYNOnDrop or VYNOnDragEnd tells it how the drag ended.
// Events go to the event window of the source window's container with the
// container's object first, then the source element as an object scope, the
// page's value and text, and the event's own values.
//
// Threads: everything runs on the thread that started the drag (DoDragDrop
// runs its own modal loop there); only the reference count is interlocked.
#pragma once

#include <windows.h>
#include <oleidl.h>

#include <string>

#include "host/com_object.h"
#include "ui/window_object.h"

class CDropSource final : public IDropSource {
 public:
  CDropSource() = default;

  // Keeps the window, the value and a copy of the text, and the source
  // object with a reference; takes the window's container and, when there
  // is one, the source object's IDispatch.
  void InitForDrag(HWND window, IUnknown* source, LONG value, const char* text);
  // The same with the container already known (may be empty).
  void InitForDrag(HWND window, IUnknown* source, LONG value, const char* text, const ContainerPointer& container);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  // IDropSource
  STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  STDMETHODIMP GiveFeedback(DWORD effect) override;

  bool HasContainer() const { return container_.IsSet() && dispatch_ != nullptr; }
  // Raises a source event with (scope, value, text) and the extra values;
  // the page's answer as an integer (0 when it gave none).
  LONG Raise(const char* name, const VARIANT* extra, int extraCount, bool wantAnswer, VARIANT* answer = nullptr);
  // VYNOnDrop of the source: whether the window under the cursor is ours,
  // and the effect.
  LONG RaiseDrop(DWORD effect, bool wantAnswer);

 private:
  friend class ::ObjectCount;
  ~CDropSource();

  ObjectCount refs_;
  HWND window_ = nullptr;
  DWORD lastEffect_ = 0;
  ContainerPointer container_;
  IUnknown* source_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  IDispatch* scope_ = nullptr;
  LONG value_ = 0;
  std::string text_;
};

// Runs a whole drag for a page (see above). Answers 0.
int VYNStartDragDrop(IUnknown* source, HWND sourceWindow, LONG value, const char* text);

// Whether the window under the mouse cursor belongs to this process.
bool CursorIsOverOwnWindow();
