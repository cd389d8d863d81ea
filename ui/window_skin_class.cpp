#include "ui/window_skin_class.h"

#include "runtime/process_log.h"
#include "ui/container_window.h"
#include "ui/skin_class.h"
#include "ui/skin_image.h"
#include "ui/window_operations.h"

namespace {

// Owner and parent chains are short; the bound only guards against a
// window that is its own ancestor through a broken relation.
constexpr int kMaxClassSearchDepth = 32;

}  // namespace

int VYNWindowSetSkin(HWND window, const SkinPointer& skin) {
  if (!window || !IsWindow(window)) return 1;
  // A child control is subclassed before it gets its record, so that the
  // container paints it.
  SubclassChildWindows(window, 0);
  WindowParamRecord* record = VYNAttachWindowParam(window);
  if (record) {
    if (skin.IsSet()) {
      record->skin.Assign(skin);
    } else {
      record->skin.Release();
    }
    if (VYNBASEWINDOW* object = record->window.Get()) {
      if (skin.IsSet()) {
        object->skin.Assign(skin);
      } else {
        object->skin.Release();
      }
      // A skin bound while closing is denied starts without its close
      // layers.
      if (HasWindowObjectBits(&object->options, WO_DENYCLOSE)) VYNWindowSyncCloseLayers(object);
    }
    if (skin.IsSet()) SKINLoadOverlays(skin.Get());
  }
  // A skinned window paints itself whole: no redraw of the class on resizes
  // and none of the default painting marks.
  const ULONG_PTR classStyle = GetClassLongPtrA(window, GCL_STYLE);
  if (classStyle & (CS_VREDRAW | CS_HREDRAW)) {
    SetClassLongPtrA(window, GCL_STYLE, static_cast<LONG_PTR>(classStyle & ~(CS_VREDRAW | CS_HREDRAW)));
  }
  RemovePropA(window, "PAINTING::NO");
  RemovePropA(window, "PAINTING::DEFAULT");
  return 1;
}

const char* VYNWindowSkinClassName(HWND window, WindowPointer* holder) {
  HWND current = window;
  for (int depth = 0; current && depth < kMaxClassSearchDepth; ++depth) {
    WindowPointer object;
    VYNGetTopLevelWindowParam(current, &object);
    if (object.IsSet() && object->className && *object->className) {
      holder->Assign(object);
      return object->className;
    }
    HWND top = VYNGetTopLevelWindow(current);
    HWND next = top ? VYNGetOwnerWindow(top) : nullptr;
    if (!next && top) next = VYNGetParentWindow(top);
    if (next == current) break;
    current = next;
  }
  return nullptr;
}

int VYNWindowLoadSkin(HWND window) {
  WindowPointer holder;
  const char* className = VYNWindowSkinClassName(window, &holder);
  if (!className) return 0;
  SkinPointer skin = MirelFindClass(window, className, true);
  if (!skin.IsSet()) {
    LogPrintf("VYNWindowLoadSkin: class \"%s\" is not defined; the window keeps the system frame", className);
    return 0;
  }
  return VYNWindowSetSkin(window, skin);
}
