// The browser's reports about its window, for a container that took a
// browser's new window (its renderer's browserEvents is set): the values are
// kept with the renderer, the page hears of them through "VYNOnWB..."
// events, and the browser's requests to move or size its window move or size
// the container's top-level window (inflated by the skin's frame). While
// the container's events are held (a container not yet attached to the page
// that will listen) the values are only recorded.
//
// Threads: the container's user-interface thread (the browser's event sink).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "ui/window_object.h"

class CVYNRenderer;

// A value the browser has not reported yet (also for the truth values,
// which the browser gives as VARIANT_TRUE -1 or VARIANT_FALSE 0).
constexpr LONG kNotReported = -2;

// What the browser last said about its window, kept so that a page that
// takes the container later (a container behaviour attaching it) can be
// told. Written and read on the container's thread.
struct BrowserWindowState {
  std::string statusText;  // empty: not reported
  std::string title;
  // Geometry the browser asked for: left, top, and the width and height of
  // WindowSetWidth / WindowSetHeight (frame included) and of
  // ClientToHostWindow (client size plus frame).
  LONG left = kNotReported, top = kNotReported, width = kNotReported, height = kNotReported;
  LONG clientWidth = kNotReported, clientHeight = kNotReported;
  LONG secureLockIcon = kNotReported;
  VARIANT_BOOL visible = kNotReported, toolBar = kNotReported, menuBar = kNotReported, statusBar = kNotReported,
               fullScreen = kNotReported, theaterMode = kNotReported, addressBar = kNotReported,
               resizable = kNotReported, privacyImpacted = kNotReported;
};

// Handles one DWebBrowserEvents2 event of the second stage (member number
// and the event's DISPPARAMS as the browser gave them). Events it does not
// know are ignored. The caller checked the renderer's browserEvents. While
// the renderer's eventHold is set (no page listens yet) the values are only
// kept: no page event, no window moved.
void HandleBrowserWindowEvent(CVYNRenderer* renderer, const ContainerPointer& container, DISPID member,
                              DISPPARAMS* params);

// Ends the hold on the container's browser events and tells the container's
// own page (its event window) what the browser recorded meanwhile: a close
// the browser asked for ("VYNOnWBClose" with the child-window value) and
// nothing else; otherwise the geometry it asked for, applied to the
// top-level window that holds the container (enlarged by the skin's frame),
// then the title, status, security and bar states, the top-level window's
// own rectangle once more, and the visibility, each only when recorded.
void ReplayHeldBrowserState(CVYNRenderer* renderer, const ContainerPointer& container);
