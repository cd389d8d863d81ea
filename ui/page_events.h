// How window operations ask and tell the page of a container.
//
// The window code raises named events ("VYNOnBefore...", "VYNOnClosing...",
// "VYNOnAfter...") into the page of a container and reads the page
// function's answer as an integer. The script object model delivers them
// (on the page's own thread, with the caller pumping messages); until it is
// installed nothing is delivered and every event answers
// kPageAnswerNoContainer. Tests install a fake.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "ui/window_object.h"

// Answers of pages (script constants).
constexpr LONG VYNACTION_CONTINUE = 8193;
constexpr LONG VYNACTION_CANCEL = 8194;
constexpr LONG VYNACTION_IGNORE = 8195;
// Delivery answer when there is no valid container (no page to ask).
constexpr LONG kPageAnswerNoContainer = 104;

// Call flags.
constexpr DWORD kDeliverReplacePending = 0x1;  // replaces a pending call of the same name
constexpr DWORD kDeliverWait = 0x200;          // the caller needs the answer
// The page may be called while it still loads (on its own thread, once its
// script exists): events raised by the page's own elements as they get ready.
constexpr DWORD kDeliverWhileLoading = 0x10000;

// The delivery service as the window code sees it. Implementations are
// called on the window's own thread and may pump messages while the page
// answers; they must be safe to call from any user-interface thread.
class PageEventDelivery {
 public:
  virtual ~PageEventDelivery() = default;
  // Calls the page function eventName of the container's page. args holds
  // argCount values (may be null with 0); result, when given, receives the
  // function's value. Answers the function's result as an integer.
  virtual LONG Deliver(HWND target, const char* eventName, DWORD flags, const VARIANT* args,
                       int argCount, VARIANT* result, const ContainerPointer& container) = 0;
};

// Installs the delivery service (null removes it). The object must outlive
// every window that may raise events. Answers the previous one.
PageEventDelivery* SetPageEventDelivery(PageEventDelivery* delivery);

// Delivery without arguments. Answers VYNACTION_CANCEL once the
// application is ending, kPageAnswerNoContainer when the container is empty
// or nothing is installed.
LONG VYNDeliverAPCNoArgs(HWND target, const char* eventName, DWORD flags,
                         const ContainerPointer& container);
// Delivery with arguments (same answers).
LONG VYNDeliverAPCArgs(HWND target, const char* eventName, const VARIANT* args, int argCount,
                       VARIANT* result, DWORD flags, const ContainerPointer& container);
