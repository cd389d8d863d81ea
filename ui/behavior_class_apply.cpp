// The window class a page's element names (see behavior_class_apply.h).
#include "ui/behavior_class_apply.h"

#include <string>

#include "runtime/charset.h"
#include "runtime/element_settings.h"
#include "runtime/heap.h"
#include "ui/behavior_element.h"
#include "ui/skin.h"
#include "ui/skin_class.h"
#include "ui/skin_defs.h"
#include "ui/skin_image.h"
#include "ui/window_show.h"
#include "ui/window_skin_class.h"

// Turns the element's setting into a skin and gives it to the top-level window above the
// container. Each lookup that comes back empty ends the call before the window is touched. An
// inactive window skin is replaced, while an active one only has parts merged into it.
int ApplyWindowClassFromElement(IDispatch* element, const ContainerPointer& container, const wchar_t* name) {
  if (!element || !name || !container.IsSet()) return 0;
  std::wstring setting;
  if (!ElementPropertyText(element, name, &setting) || setting.empty()) return 0;
  char* path = ResolveElementPathText(WideToAnsiAlloc(setting.c_str(), 0));
  if (!path) return 0;
  // Copied so that the heap text can be freed before the early returns below.
  const std::string reference = path;
  MemFree(path);
  if (reference.empty()) return 0;
  HWND containerWindow = container->window;
  SkinPointer skin = MirelResolveClassReference(containerWindow, reference.c_str());
  if (!skin.IsSet()) return 0;
  SKINLoadOverlays(skin.Get());
  WindowPointer top;
  VYNGetTopLevelWindowParam(containerWindow, &top);
  if (!top.IsSet() || !top->window) return 0;
  HWND window = top->window;
  if (SkinIsInactive(top->skin)) {
    VYNWindowSetSkin(window, skin);
    // A class the window asked for may be defined now.
    VYNWindowLoadSkin(window);
    SkinPointer bound;
    VYNGetWindowParam(window, &bound);
    // The skin is read back from the window because the class load may have bound another; the
    // resolved one serves when none is bound.
    VYNWindowApplyFlags(window, top->title, bound.IsSet() ? bound : skin);
  } else if (SKINMergeFrameParts(top->skin.Get(), *skin.Get())) {
    InvalidateRect(window, nullptr, TRUE);
  }
  return 0;
}
