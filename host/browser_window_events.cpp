// Second stage of the browser's events: the window state a new window's
// browser reports, for containers that took such a window.
#include "host/browser_window_events.h"

#include "host/browser_event_args.h"
#include "host/renderer.h"
#include "runtime/heap.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_helpers.h"
#include "script/page_call.h"
#include "ui/child_container.h"
#include "ui/window_show.h"
#include "ui/window_skin_link.h"

namespace {

// DWebBrowserEvents2 member numbers of this stage.
constexpr DISPID kStatusTextChange = 102;
constexpr DISPID kDownloadComplete = 104;
constexpr DISPID kCommandStateChange = 105;
constexpr DISPID kDownloadBegin = 106;
constexpr DISPID kProgressChange = 108;
constexpr DISPID kTitleChange = 113;
constexpr DISPID kOnVisible = 254;
constexpr DISPID kOnToolBar = 255;
constexpr DISPID kOnMenuBar = 256;
constexpr DISPID kOnStatusBar = 257;
constexpr DISPID kOnFullScreen = 258;
constexpr DISPID kOnTheaterMode = 260;
constexpr DISPID kOnAddressBar = 261;
constexpr DISPID kWindowSetResizable = 262;
constexpr DISPID kWindowSetLeft = 264;
constexpr DISPID kWindowSetTop = 265;
constexpr DISPID kWindowSetWidth = 266;
constexpr DISPID kWindowSetHeight = 267;
constexpr DISPID kClientToHostWindow = 268;
constexpr DISPID kSetSecureLockIcon = 269;
constexpr DISPID kFileDownload = 270;
constexpr DISPID kPrivacyImpactedStateChange = 272;

constexpr LONG kCommandForward = 1;  // CSC_NAVIGATEFORWARD
constexpr LONG kCommandBack = 2;     // CSC_NAVIGATEBACK

// A missing argument or a null reference counts as 0. The VT_I4 reference is handled here because
// EventArgument follows only references to a VARIANT.
LONG ArgumentLong(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = EventArgument(params, index);
  if (!value) return 0;
  if (V_VT(value) == (VT_I4 | VT_BYREF)) return V_I4REF(value) ? *V_I4REF(value) : 0;
  return static_cast<LONG>(VariantToInt(value));
}

// A missing argument counts as false. Values of other types are reduced to the two VARIANT_BOOL
// values, so an integer 5 becomes VARIANT_TRUE, which is -1.
VARIANT_BOOL ArgumentBool(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = EventArgument(params, index);
  if (!value) return VARIANT_FALSE;
  if (V_VT(value) == VT_BOOL) return V_BOOL(value);
  if (V_VT(value) == (VT_BOOL | VT_BYREF)) return V_BOOLREF(value) ? *V_BOOLREF(value) : VARIANT_FALSE;
  return VariantToInt(value) ? VARIANT_TRUE : VARIANT_FALSE;
}

// Only a plain BSTR is read; anything else gives empty text. The converted buffer is copied and
// freed here, so callers have nothing to release.
std::string ArgumentText(const DISPPARAMS* params, UINT index) {
  const VARIANT* value = EventArgument(params, index);
  if (!value || V_VT(value) != VT_BSTR || !V_BSTR(value)) return std::string();
  char* text = VariantToAnsiString(value);
  std::string copy(text ? text : "");
  MemFree(text);
  return copy;
}

// The container's own page: its event window when one is set (a page that
// took the container's events), else its host window.
HWND OwnPage(const ContainerPointer& container) { return VYNContainerEventWindow(container); }

// Raises the page event of this stage in the container's own page (unique,
// nobody waits), with the value itself as the argument when one is given.
void RaiseInPage(const ContainerPointer& container, const char* name, VARIANT* value) {
  VYNDeliverAPC(OwnPage(container), name, nullptr, &container, value, nullptr, kAPCUnique, nullptr, 0, nullptr);
}

// Passes the flag as a VT_BOOL argument, so the page's handler receives a script boolean and not a
// number.
void RaiseBool(const ContainerPointer& container, const char* name, VARIANT_BOOL flag) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_BOOL;
  V_BOOL(&value) = flag;
  RaiseInPage(container, name, &value);
}

// The skin's frame around the client area of the container's top-level
// window (left, top, right, bottom); zero without an active skin.
RECT FrameInsets(const WindowPointer& topWindow) {
  // The client rectangle holds width and height in its last two members, so right and bottom are
  // what remains of the outer size. With an outer width of 800, a client left of 8 and a client
  // width of 780, the right inset is 800 - (8 + 780) = 12. If either rectangle can't be read, the
  // insets stay zero.
  RECT insets = {};
  if (!topWindow.IsSet() || !topWindow->window) return insets;
  SkinPointer skin(topWindow->skin);
  if (!WindowSkinIsActive(skin)) return insets;
  RECT outer = {};
  RECT client = {};  // left, top, width, height
  if (!GetWindowRect(topWindow->window, &outer) || !VYNGetWindowClientRect(topWindow->window, &client)) {
    return insets;
  }
  insets.left = client.left;
  insets.top = client.top;
  insets.right = (outer.right - outer.left) - (client.left + client.right);
  insets.bottom = (outer.bottom - outer.top) - (client.top + client.bottom);
  return insets;
}

}  // namespace

// Stores what the event reports in the renderer's window state, then raises the matching page
// event or moves the top-level window, unless the container is a child or its events are held. For
// a held container, ReplayHeldBrowserState later works from the stored values, so a case must
// store before it tests child.
void HandleBrowserWindowEvent(CVYNRenderer* renderer, const ContainerPointer& container, DISPID member,
                              DISPPARAMS* params) {
  if (!renderer || !container.IsSet()) return;
  BrowserWindowState& state = renderer->windowState;
  // Pages inside another page, and containers whose events are held, keep
  // the values but raise no window events and move no window.
  const bool child = VYNIsChildContainer(container) || renderer->eventHold;
  // The window to move is the top-level one that holds the container, which need not be the
  // container's own. When there is none, topLevel is null and the insets are zero: values are
  // still stored and events raised, but nothing moves.
  WindowPointer topWindow;
  VYNGetTopLevelWindowParam(container->hostWindow, &topWindow);
  HWND topLevel = topWindow.IsSet() ? topWindow->window : nullptr;
  const RECT insets = FrameInsets(topWindow);
  // The rectangle before this event; the cases below take from it the coordinate or dimension that
  // the event doesn't change.
  RECT frame = {};
  if (topLevel) GetWindowRect(topLevel, &frame);

  auto raiseBool = [&](VARIANT_BOOL* slot, const char* name) {
    *slot = ArgumentBool(params, 0);
    if (!child) RaiseBool(container, name, *slot);
  };
  switch (member) {
    case kStatusTextChange:
      // Only stored: no page event is raised from here. The replay passes it on as
      // VYNOnWBStatusChange.
      state.statusText = ArgumentText(params, 0);
      return;
    case kDownloadComplete:
      // Task events leave nothing in the state, so those that arrive during a hold are dropped and
      // not replayed.
      if (!child) RaiseInPage(container, "VYNOnWBTaskComplete", nullptr);
      return;
    case kCommandStateChange: {
      // Argument 0 says which command changed and argument 1 whether it is now enabled: (2, true)
      // raises VYNOnWBNavigationBack with true. Other commands have no page event and are ignored.
      const LONG command = ArgumentLong(params, 0);
      const char* name = command == kCommandBack      ? "VYNOnWBNavigationBack"
                         : command == kCommandForward ? "VYNOnWBNavigationForward"
                                                      : nullptr;
      if (name && !child) RaiseBool(container, name, ArgumentBool(params, 1));
      return;
    }
    case kDownloadBegin:
      if (!child) RaiseInPage(container, "VYNOnWBTaskBegin", nullptr);
      return;
    case kProgressChange: {
      const LONG progress = ArgumentLong(params, 0);
      const LONG maximum = ArgumentLong(params, 1);
      if (child) return;
      // A progress of -1 marks the end and is reported as completion, the same event that
      // kDownloadComplete raises, so a page may hear it more than once for one load.
      if (progress == -1) {
        RaiseInPage(container, "VYNOnWBTaskComplete", nullptr);
        return;
      }
      // The page gets the maximum first, the reverse of the browser's order: an event of (50, 200)
      // arrives as [200, 50].
      JSARRAY values;
      JSArrayInsertLong(&values, maximum, kListAppend);
      JSArrayInsertLong(&values, progress, kListAppend);
      VYNDeliverAPCArgs(OwnPage(container), "VYNOnWBTaskProgress", &values, nullptr, kAPCUnique, nullptr, 0, nullptr,
                        &container);
      return;
    }
    case kTitleChange: {
      state.title = ArgumentText(params, 0);
      if (child) return;
      VARIANT value;
      // The variant owns a string made from the title, so it is cleared once the event has been
      // raised.
      MakeVariantString(state.title.c_str(), &value);
      RaiseInPage(container, "VYNOnWBTitleChange", &value);
      VariantClear(&value);
      return;
    }
    case kOnVisible: raiseBool(&state.visible, "VYNOnWBVisible"); return;
    case kOnToolBar: raiseBool(&state.toolBar, "VYNOnWBToolBar"); return;
    case kOnMenuBar: raiseBool(&state.menuBar, "VYNOnWBMenuBar"); return;
    case kOnStatusBar: raiseBool(&state.statusBar, "VYNOnWBStatusBar"); return;
    case kOnFullScreen: raiseBool(&state.fullScreen, "VYNOnWBFullScreenMode"); return;
    case kOnTheaterMode: raiseBool(&state.theaterMode, "VYNOnWBTheaterMode"); return;
    case kOnAddressBar: raiseBool(&state.addressBar, "VYNOnWBAddressBar"); return;
    case kWindowSetResizable: raiseBool(&state.resizable, "VYNOnWBResizable"); return;
    case kPrivacyImpactedStateChange: raiseBool(&state.privacyImpacted, "VYNOnWBPrivacy"); return;
    case kWindowSetLeft:
      state.left = ArgumentLong(params, 0);
      // Only the left edge changes: the top comes from the current frame, and SWP_NOSIZE makes the
      // zero sizes irrelevant.
      if (!child && topLevel) SetWindowPosExt(SWP_NOSIZE | SWP_NOZORDER, topLevel, nullptr, state.left, frame.top, 0, 0);
      return;
    case kWindowSetTop:
      state.top = ArgumentLong(params, 0);
      if (!child && topLevel) SetWindowPosExt(SWP_NOSIZE | SWP_NOZORDER, topLevel, nullptr, frame.left, state.top, 0, 0);
      return;
    case kWindowSetWidth:
      state.width = ArgumentLong(params, 0);
      if (!child && topLevel) {
        // The reported width leaves out the skin's frame, so the insets are added to get the outer
        // width: 400 with insets of 8 and 12 becomes 420. For a held container the bare value must
        // stay in the state, because the replay adds the insets itself and they would otherwise
        // count twice.
        state.width += insets.left + insets.right;
        SetWindowPosExt(SWP_NOMOVE | SWP_NOZORDER, topLevel, nullptr, 0, 0, state.width, frame.bottom - frame.top);
      }
      return;
    case kWindowSetHeight:
      state.height = ArgumentLong(params, 0);
      if (!child && topLevel) {
        // As with the width: the stored height includes the insets only when it is applied here at
        // once.
        state.height += insets.top + insets.bottom;
        SetWindowPosExt(SWP_NOMOVE | SWP_NOZORDER, topLevel, nullptr, 0, 0, frame.right - frame.left, state.height);
      }
      return;
    case kClientToHostWindow:
      // The event's in-out values stay as the browser gave them.
      state.clientWidth = ArgumentLong(params, 0);
      // Both dimensions are stored bare before the child test, which is the form the replay
      // expects. Past the test they become outer sizes and are applied in a single call, without
      // moving or activating the window.
      state.clientHeight = ArgumentLong(params, 1);
      if (child) return;
      state.clientWidth += insets.left + insets.right;
      state.clientHeight += insets.top + insets.bottom;
      if (topLevel) {
        SetWindowPos(topLevel, nullptr, 0, 0, state.clientWidth, state.clientHeight,
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
      }
      return;
    case kSetSecureLockIcon: {
      // Stored as a signed LONG so that it can also hold kNotReported, but handed to the page as
      // an unsigned number.
      state.secureLockIcon = ArgumentLong(params, 0);
      if (child) return;
      VARIANT value;
      VariantInit(&value);
      V_VT(&value) = VT_UI4;
      V_UI4(&value) = static_cast<ULONG>(state.secureLockIcon);
      RaiseInPage(container, "VYNOnWBSecure", &value);
      return;
    }
    case kFileDownload:
      // Cancel is the event's second argument; writing false lets the download go on. SetCancel
      // does nothing when the argument is not a boolean reference.
      SetCancel(params, 1, false);
      return;
    default:
      return;
  }
}

// Ends a container's hold and brings its window and page up to the state gathered meanwhile: first
// size and position, then texts and flags, and visibility last. Values still at kNotReported, and
// empty texts, are skipped, so the page hears only of what the browser reported.
void ReplayHeldBrowserState(CVYNRenderer* renderer, const ContainerPointer& container) {
  if (!renderer || !container.IsSet()) return;
  // Cleared before anything is replayed, so that browser events arriving from here on are handled
  // directly instead of only being stored.
  InterlockedExchange(&renderer->eventHold, 0);
  // A close requested during the hold outweighs the rest: the page hears only of that, and neither
  // the window nor the other events are touched.
  if (renderer->closeRequested) {
    RaiseBool(container, "VYNOnWBClose", renderer->closingChildWindow ? VARIANT_TRUE : VARIANT_FALSE);
    return;
  }
  const BrowserWindowState& state = renderer->windowState;
  WindowPointer topWindow;
  VYNGetTopLevelWindowParam(container->hostWindow, &topWindow);
  HWND topLevel = topWindow.IsSet() ? topWindow->window : nullptr;
  if (topLevel && IsWindow(topLevel)) {
    const RECT insets = FrameInsets(topWindow);
    // Held sizes were stored without the skin's frame, so these sums are added to each size below.
    const LONG across = insets.left + insets.right, down = insets.top + insets.bottom;
    RECT frame = {};
    GetWindowRect(topLevel, &frame);
    // Applied only when both dimensions are known. It comes first so that a width or height
    // reported separately overrides that dimension: a client width of 600 followed by a width of
    // 500, with 20 across, ends at 520.
    if (state.clientWidth != kNotReported && state.clientHeight != kNotReported) {
      SetWindowPosExt(SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER, topLevel, nullptr, 0, 0,
                      state.clientWidth + across, state.clientHeight + down);
    }
    if (state.left != kNotReported) {
      GetWindowRect(topLevel, &frame);
      SetWindowPosExt(SWP_NOSIZE | SWP_NOZORDER, topLevel, nullptr, state.left, frame.top, 0, 0);
    }
    if (state.top != kNotReported) {
      // Read afresh because the step before may have moved the window. With left 100 and top 50,
      // the window first goes to left 100; an older rectangle would put the former left back when
      // the top is set.
      GetWindowRect(topLevel, &frame);
      SetWindowPosExt(SWP_NOSIZE | SWP_NOZORDER, topLevel, nullptr, frame.left, state.top, 0, 0);
    }
    if (state.width != kNotReported) {
      // Again a fresh rectangle, so that changing the width keeps the height just set from the
      // client size.
      GetWindowRect(topLevel, &frame);
      SetWindowPosExt(SWP_NOMOVE | SWP_NOZORDER, topLevel, nullptr, 0, 0, state.width + across,
                      frame.bottom - frame.top);
    }
    if (state.height != kNotReported) {
      GetWindowRect(topLevel, &frame);
      SetWindowPosExt(SWP_NOMOVE | SWP_NOZORDER, topLevel, nullptr, 0, 0, frame.right - frame.left,
                      state.height + down);
    }
  }
  auto raiseText = [&](const std::string& text, const char* name) {
    if (text.empty()) return;
    VARIANT value;
    MakeVariantString(text.c_str(), &value);
    RaiseInPage(container, name, &value);
    VariantClear(&value);
  };
  auto raiseFlag = [&](VARIANT_BOOL flag, const char* name) {
    // A reported false is still raised; only a flag the browser never mentioned is left out.
    if (flag != kNotReported) RaiseBool(container, name, flag);
  };
  // The title is stored by kTitleChange even during a hold, so the page gets just the latest one,
  // however often it changed.
  raiseText(state.title, "VYNOnWBTitleChange");
  raiseText(state.statusText, "VYNOnWBStatusChange");
  if (state.secureLockIcon != kNotReported) {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_UI4;
    V_UI4(&value) = static_cast<ULONG>(state.secureLockIcon);
    RaiseInPage(container, "VYNOnWBSecure", &value);
  }
  raiseFlag(state.privacyImpacted, "VYNOnWBPrivacy");
  raiseFlag(state.resizable, "VYNOnWBResizable");
  raiseFlag(state.toolBar, "VYNOnWBToolBar");
  raiseFlag(state.menuBar, "VYNOnWBMenuBar");
  raiseFlag(state.statusBar, "VYNOnWBStatusBar");
  raiseFlag(state.addressBar, "VYNOnWBAddressBar");
  raiseFlag(state.theaterMode, "VYNOnWBTheaterMode");
  raiseFlag(state.fullScreen, "VYNOnWBFullScreenMode");
  // Tests the window again because it was last checked before the events above. The rectangle
  // passed is the one just read, so position and size stay as they are.
  if (topLevel && IsWindow(topLevel)) {
    RECT frame = {};
    GetWindowRect(topLevel, &frame);
    SetWindowPosExt(SWP_NOZORDER | SWP_NOACTIVATE, topLevel, nullptr, frame.left, frame.top, frame.right - frame.left,
                    frame.bottom - frame.top);
  }
  // Comes last so that the page learns of visibility after the size, position and bars have been
  // dealt with.
  raiseFlag(state.visible, "VYNOnWBVisible");
}
