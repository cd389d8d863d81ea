// Container events of a container's host window: its page hears when the
// container moves, changes size, and is about to be or has been shown or
// hidden. The host window's procedure calls this before passing the message
// on.
#include "ui/container_window.h"

#include <mmsystem.h>

#include "runtime/system_helpers.h"
#include "runtime/variant_helpers.h"
#include "ui/container_flags.h"
#include "ui/message_box.h"
#include "ui/page_events.h"
#include "ui/window_tips.h"

namespace {

// Raises the event in the container of the window (flag 1: a newer call of
// the same event replaces one not yet run; nobody waits).
void RaiseContainerChildEvent(HWND window, const char* name, const VARIANT* args, int count) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (!container.IsSet()) return;
  HWND target = container->eventWindow && IsWindow(container->eventWindow) ? container->eventWindow
                                                                          : container->hostWindow;
  if (!target) return;
  VYNDeliverAPCArgs(target, name, args, count, nullptr, kDeliverReplacePending, container);
}

void RaiseVisibility(HWND window, const char* name, UINT flags) {
  if (!(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) return;
  VARIANT shown;
  VariantInit(&shown);
  V_VT(&shown) = VT_BOOL;
  V_BOOL(&shown) = (flags & SWP_SHOWWINDOW) ? VARIANT_TRUE : VARIANT_FALSE;
  RaiseContainerChildEvent(window, name, &shown, 1);
}

}  // namespace

void VYNContainerChildEvents(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOVE:
    case WM_SIZE: {
      VYNHideTrackingTooltips(window, kTipHideOnMoveOrSize);
      VYNMessageBoxRefit(window);
      VARIANT args[3];
      MakeVariantULong(&args[0], LOWORD(lparam));
      MakeVariantULong(&args[1], HIWORD(lparam));
      MakeVariantULong(&args[2], static_cast<ULONG>(wparam));
      RaiseContainerChildEvent(window, message == WM_MOVE ? "VYNOnContainerMoved" : "VYNOnContainerSized", args, 3);
      break;
    }
    case WM_WINDOWPOSCHANGING:
      if (lparam) RaiseVisibility(window, "VYNOnBeforeContainerVisible", reinterpret_cast<WINDOWPOS*>(lparam)->flags);
      break;
    case WM_WINDOWPOSCHANGED:
      if (lparam) {
        const UINT flags = reinterpret_cast<WINDOWPOS*>(lparam)->flags;
        if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) VYNHideTrackingTooltips(window, kTipHideOnVisibility);
        RaiseVisibility(window, "VYNOnAfterContainerVisible", flags);
      }
      break;
    case MM_MIXM_LINE_CHANGE:
    case MM_MIXM_CONTROL_CHANGE: {
      // An open mixer tells its callback window of its changes only before
      // Windows Vista; the page hears them when it has the object model.
      if (IsWindowsVistaOrLater()) break;
      ContainerPointer container;
      VYNGetContainerOfWindow(window, &container);
      if (!container.IsSet() || !(container->flags & WB_ALLOWSVYN)) break;
      const char* name = message == MM_MIXM_LINE_CHANGE ? "VYNOnMixerLineChange" : "VYNOnMixerControlChange";
      RaiseContainerChildEvent(window, name, nullptr, 0);
      break;
    }
    default:
      break;
  }
}
