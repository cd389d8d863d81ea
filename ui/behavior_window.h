// Behaviour windows: the native window that a list-view, tree-view, header
// or container behaviour shows over its element. The page engine knows
// nothing of these windows, so the behaviour places them over the element's
// rectangle (at document-ready, on the painter's OnMove and when an
// ancestor moves), hides them while the element or an ancestor is hidden,
// and destroys them when it detaches.
//
// Native controls live in a control host window: a "STATIC" child (id
// 4000, property "CBEHAVIORREFCONTAINER") of the page's rendering window
// ("Internet Explorer_Server"). The host is the window that moves; it
// passes its children's notifications to ControlNotifyHandler and sizes
// its control to itself.
//
// Threads: the page's user-interface thread, which owns these windows.
#pragma once

#include <windows.h>
#include <oaidl.h>

class CVYNBehavior;

constexpr char kPropBehavior[] = "CVYNBEHAVIOR";
constexpr char kPropBehaviorRefContainer[] = "CBEHAVIORREFCONTAINER";
constexpr char kPropPaintDisabled[] = "PAINT:DISABLED";
constexpr int kControlHostId = 4000;
constexpr int kRelatedScrollId = 3000;

// The behaviour a window names through "CVYNBEHAVIOR" (checked), or null.
CVYNBehavior* BehaviorOfWindow(HWND window);
// Binds the behaviour to its window through "CVYNBEHAVIOR": 1 once stored;
// 0 without a window, or when the window is bound already (a bound window
// is never taken over: its behaviour lets go first). With null the binding
// is removed (1 when there was one).
int VYNSetBehaviorWindow(HWND window, CVYNBehavior* behavior);

// The page's rendering window under a window (searched depth first), or
// null.
HWND FindRenderingWindow(HWND window);
// A hidden control host under the rendering window; null when it could not
// be made.
HWND CreateControlHostWindow(HWND parent);

// True unless the element's current style has visibility "hidden" or
// display "none" (any case).
bool IsElementVisible(IDispatch* element);
// The element and every element up its parentElement chain are visible.
bool IsElementShown(IDispatch* element);
// The element's rectangle in the rendering window's client coordinates
// (offsets summed up the offsetParent chain, less the scroll offsets of the
// ancestors). False when it has no size information.
bool GetElementPageRect(IDispatch* element, RECT* out);
// Places the window (or its host) over the element. Unless forced, nothing
// happens while the element is hidden. 1 when placed.
int PlaceBehaviorWindow(IDispatch* element, HWND window, bool force);
// Shows or hides the window and its host. 1.
int ShowBehaviorWindow(bool show, HWND window);
// "PAINT:DISABLED" on (flag) or off (then the window is repainted with
// erasing). 0 when not a window.
int SetPaintDisabled(HWND window, bool flag);

// The page's focus follows the keyboard into a behaviour's window: the
// window's element becomes the page's active element (its focus events
// run) whether the window was clicked or took the keyboard by itself (a
// script member that focuses the control). Nothing happens for a window
// that is not a ready behaviour's, a disabled window, an unselectable
// element, or while the element's own focus handling hands the keyboard to
// the window (BehaviorWindowTakeKeyboard). A window the page's focus change
// took the keyboard from gets it back. Runs on the window's thread; true
// when the element was asked to take the focus.
bool FocusBehaviorElement(HWND window);
// A behaviour control's own window procedure calls this after WM_SETFOCUS:
// the page's focus follows the keyboard into the control, unless the
// container's subclassing of the control (ChildSubclassProc) does it.
void BehaviorControlGotFocus(HWND control);
// The behaviour's window takes the keyboard (its text selected) for its
// element's focus event, without the window focusing the element again.
void BehaviorWindowTakeKeyboard(HWND window);

// Filling a list or tree from page script: the control stops redrawing at
// the first added item and draws again once the page's script has returned
// (a message posted to the control ends the fill) or when another member
// needs the control's geometry (EndControlFill). Each added item would
// otherwise repaint the control and its scroll bars.
void BeginControlFill(HWND control);
void EndControlFill(HWND control);
// True (and the fill ended) when the message is the one BeginControlFill
// posted; the control's procedure answers it with 0.
bool HandleControlFillMessage(HWND control, UINT message);

// The behaviour's window part, called by CVYNBehavior: content-ready
// creates the window of the kinds that have one; document-ready places and
// shows it; OnMove re-places it; detach destroys it (and the items of its
// control with their records).
void BehaviorWindowContentReady(CVYNBehavior* behavior);
void BehaviorWindowDocumentReady(CVYNBehavior* behavior);
void BehaviorWindowOnMove(CVYNBehavior* behavior);
void BehaviorWindowDetach(CVYNBehavior* behavior);
// DestroyWindow on the window's own thread, else CMSG_DESTROYWND posted to it.
void DestroyBehaviorWindow(HWND window);
// Places and shows or hides the behaviour's window by its element's
// visibility now (after an ancestor moved, scrolled or changed style).
void SyncBehaviorWindow(CVYNBehavior* behavior);
