// The stand-in page engine: a small browser object of our own, used where
// the system's browser control cannot make HTML documents (Wine).
//
// It answers the browser control's COM interfaces that the page host uses
// (IOleObject, IPersistStreamInit, IWebBrowser2, IOleInPlaceActiveObject,
// IConnectionPointContainer for DWebBrowserEvents2), fetches pages through
// URL monikers (so every registered protocol serves it), runs the pages'
// <script> blocks on the platform's JScript engine and offers a window and
// document object by name (IDispatchEx): external, execScript, timers,
// alert/confirm through the site's IDocHostShowUI, script errors through the
// site's command target. Pages are laid out with litehtml and drawn on GDI
// (stand_in_layout.h); form fields are system controls over their boxes
// (stand_in_input.cpp). Elements take the focus from script (focus/blur,
// document.activeElement) and by Tab in tabindex order, raising their
// "focus" and "blur" events. README.md in this folder describes the engine.
//
// Threads: made and used on one user-interface thread (an OLE apartment that
// pumps messages). The objects aggregate the free-threaded marshaler, so an
// interface-table look-up on another thread answers the object itself; from
// such a thread the script, window and document calls answer E_ACCESSDENIED,
// so callers post to the page's thread instead.
#pragma once

#include <windows.h>
#include <objbase.h>

// Makes a browser object (one reference for the caller) and queries it for iid.
HRESULT StandInBrowserCreate(REFIID iid, void** out);

// The view window of the page that last ran script on this thread, or null.
HWND StandInScriptingPageWindow();

// Number of live stand-in browser and page objects (for leak checks).
LONG StandInLiveObjects();

// Where the time of the last paint of a page's view on this thread went, in
// milliseconds (the benchmark prints it): the layout before the paint, the
// paint's start (BeginPaint), the off-screen bitmap made and filled, the
// page drawn, the scroll bars, the form controls and behaviours following
// the layout, the bitmap copied to the window, and the whole WM_PAINT.
struct StandInPaintFigures {
  double layout = 0;
  double begin = 0;
  double buffer = 0;
  double draw = 0;
  double scrollBars = 0;
  double controls = 0;
  double behaviors = 0;
  double copy = 0;
  double total = 0;
  int layouts = 0;       // layouts done inside the paint (one is the rule)
  // How the last of those laid the page out: "whole" (the tree read anew),
  // "partial" (changed parts made again, litehtml's layout of the whole
  // document), "in place" (changed cells laid out alone), "in place, moved"
  // (and what lay below them moved), or "none".
  const char* path = "none";
  RECT area = {0, 0, 0, 0};  // the area painted (view coordinates)
};
StandInPaintFigures StandInLastPaintFigures();

// Test seams: the number of elements the page shown in a window (or in a window below it) holds for its
// nodes and scripts, -1 when it shows none; and a sweep of that page now, as it sweeps when due (the
// number of elements freed, -1 when the page or a busy frame forbids it).
LONG StandInPageElementCount(HWND window);
LONG StandInSweepPage(HWND window);
// Whether that page has made its script engine (1) or has not needed one yet (0); -1 when it shows none.
LONG StandInPageScriptEngineMade(HWND window);
