// The drop target of a container's browser (CDropTarget): what other
// programs (or our own pages) drop on a page is offered to the page as
// VYNOnDragEnter / VYNOnDragOver / VYNOnDragLeave / VYNOnDrop events, and the
// page chooses the drop effect.
//
// Every event goes to the container's event window with separate arguments:
// the container's object, the element under the cursor (an object scope, or
// null), the kept effect, the key state and the effects the source allows;
// VYNOnDrop adds one string per dropped path, or one string.
//
// Ownership: the site object makes one (reference count 1) and hands it to
// the browser through GetDropTarget; the last Release frees it.
// Threads: the system calls it on the browser's thread; only the reference
// count is interlocked.
#pragma once

#include <windows.h>
#include <oleidl.h>

#include <string>
#include <vector>

#include "host/com_object.h"
#include "ui/window_object.h"

// How the drop target finds the element under the cursor and the container
// of its window. Tests replace them; the defaults ask the page and the
// window records. Called on the browser's thread; context lives as long as
// the hooks are installed.
struct DropTargetHooks {
  void* context = nullptr;
  // The element under the cursor (one reference), or null.
  IDispatch* (*elementAtCursor)(void* context, HWND window) = nullptr;
  void (*containerOfWindow)(void* context, HWND window, ContainerPointer* out) = nullptr;
};

// Installs hooks (null puts the defaults back); answers the previous ones.
const DropTargetHooks* SetDropTargetHooks(const DropTargetHooks* hooks);

class CDropTarget final : public IDropTarget {
 public:
  explicit CDropTarget(HWND window) : window_(window) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }
  // IDropTarget
  STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  // The effect the data object gives (kept for the rest of the drag).
  DWORD QueryDropEffect(IDataObject* data);

  DWORD keptEffect() const { return effect_; }

 private:
  friend class ::ObjectCount;
  ~CDropTarget() = default;
  // Raises a target event when an element lies under the cursor and the
  // window has a container; false when nothing was raised.
  bool RaiseEvent(const char* name, bool commonArguments, DWORD keyState, DWORD allowed,
                  const std::vector<std::string>* dropped, VARIANT* result);
  void AskEffect(const char* name, DWORD keyState, DWORD* effect);

  ObjectCount refs_;
  HWND window_;
  DWORD effect_ = 0;
  DWORD allowedMask_ = 0xFFFFFFFF;
};

// The element under the mouse cursor in the page of the window's browser
// (one reference), or null when the window has no visible "Shell Embedding"
// child or no document.
IDispatch* VYNGetDispatchAtCursor(HWND window);
// The element at a point of a document (client coordinates of the page);
// one reference, or null.
IDispatch* VYNElementFromPointDeep(IDispatch* document, LONG x, LONG y);

// Shared by both ends of a drag: an ANSI text as a script string, and the
// window that receives a container's drag events (its event window, else
// its host window).
void PutAnsiText(VARIANT* out, const std::string& text);
HWND DragEventWindow(const ContainerPointer& container);
