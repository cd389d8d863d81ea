// Event delivery into pages: the one service through which native code calls
// functions that pages define (the VYNOn events, continuations, handlers
// assigned to object properties).
//
// A page's script engine may only be called on the page's own thread. The
// caller names a target window and a page function; the service builds a
// call record (VYNII), runs it at once when the engine accepts the call from
// the calling thread, and otherwise posts it to the target window
// ("CMSG_VYNINVOKEINTERFACE", lParam a box of the record) and waits on the
// record's event while the page's thread runs it. Calls flagged unique
// replace a pending call of the same function and container while that key
// is held in the coalescing list.
//
// The page side is reached through PageScriptSite (the page host installs
// the real one; tests install a fake). The window that receives the posted
// message passes it to VYNHandleInvokeInterfaceMessage on its own thread.
#pragma once

#include <windows.h>
#include <dispex.h>
#include <oaidl.h>

#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/script_array.h"
#include "runtime/shared_pointer.h"
#include "script/dispatch_ex.h"
#include "ui/window_object.h"

// Call flags.
constexpr DWORD kAPCUnique = 0x1;
constexpr DWORD kAPCOnTargetThread = 0x2;  // set by the service
constexpr DWORD kAPCRepeat = 0x8;
constexpr DWORD kAPCPostAtOnce = 0x20;
constexpr DWORD kAPCArrayArguments = 0x40;
constexpr DWORD kAPCEnterKey = 0x80;
constexpr DWORD kAPCNoSourceObject = 0x100;
constexpr DWORD kAPCInterpretAnswer = 0x200;
constexpr DWORD kAPCKeepFunctionCookie = 0x400;
constexpr DWORD kAPCKeepContinuationCookie = 0x800;
constexpr DWORD kAPCNoReentry = 0x1000;
// The page may be called while it still loads (on its own thread, once its
// script exists): events about the loading itself, such as a missing import.
constexpr DWORD kAPCWhileLoading = 0x10000;
constexpr DWORD kAPCPostContinuation = 0x2000;  // set by the service
constexpr DWORD kAPCTestOnly = 0x40000000;

// Delivery result codes.
constexpr LONG kAPCCalled = 0;
constexpr LONG kAPCAnswerTrue = 0x2001;
constexpr LONG kAPCAnswerFalse = 0x2002;
constexpr LONG kAPCRefusedThread = 102;
constexpr LONG kAPCNotDelivered = 104;
constexpr LONG kAPCReplyNotReady = 309;
constexpr LONG kAPCObjectGone = 311;
constexpr LONG kAPCNotArray = 501;
constexpr LONG kAPCBadAnswer = 504;

// How the delivery reaches a container's page. Implementations must be safe
// to call from any thread; the script object they answer may refuse calls
// from threads other than the page's with E_ACCESSDENIED.
class PageScriptSite {
 public:
  virtual ~PageScriptSite() = default;
  // Whether the container's page is loaded far enough to be called.
  virtual bool IsPageReady(const ContainerPointer& container) = 0;
  // The page's script object (one reference for the caller), or null.
  virtual IDispatchEx* GetPageScript(const ContainerPointer& container) = 0;
  // Runs script text in the page (page's thread); true when it ran.
  virtual bool ExecuteScript(const ContainerPointer& container, const wchar_t* code) = 0;
  // The container's script object (one reference), or null.
  virtual IDispatch* ContainerObject(const ContainerPointer& container) = 0;
  // The page's window object (global scope), one reference; the script
  // object when the page offers no other.
  virtual IDispatchEx* GetPageWindow(const ContainerPointer& container) {
    return GetPageScript(container);
  }
};

// Installs the site (null removes it); answers the previous one. The object
// must outlive every delivery.
PageScriptSite* SetPageScriptSite(PageScriptSite* site);
PageScriptSite* GetPageScriptSite();

constexpr char kVYNIITag[] = "+VYNII";

// One call into a page. Shared through LockedSharedPointer<VYNII> by the
// caller, the posted message and the coalescing entry.
struct VYNII : TaggedRecord {
  LONG sequence = 0;
  LONG reposts = 0;
  HWND targetWindow = nullptr;
  DWORD targetThread = 0;
  HWND replyWindow = nullptr;
  DWORD replyThread = 0;
  UINT_PTR timer = 0;
  char* functionName = nullptr;      // MemAlloc text, trimmed
  char* continuationName = nullptr;  // MemAlloc text, trimmed; may be empty
  DWORD sourceContainer = 0;         // object-handle number, 0 for none
  // Interface-table cookie of the target page's script that a call made on
  // another thread names as "cookie:name"; revoked with the record.
  DWORD foreignCookie = 0;
  VARIANT* arguments = nullptr;      // heap VARIANT (copy, or VT_UI4 of a StoredVariant)
  StoredVariant* storedArguments = nullptr;
  VARIANT resultValue;
  StoredVariant* resultStore = nullptr;
  HANDLE completionEvent = nullptr;  // guarded by lock
  DWORD flags = 0;
  DWORD delay = 0;
  char* timerKey = nullptr;
  volatile LONG resultCode = 0;
  volatile LONG running = 0;
  volatile LONG executed = 0;
  CRITICAL_SECTION lock;

  VYNII();
  ~VYNII();
};

using CallRecordPointer = LockedSharedPointer<VYNII>;

// The delivery. Every entry point ends here. arguments may be null and is
// always consumed (cleared); result, when given, receives the answer.
LONG VYNDeliverAPC(HWND target, const char* functionName, const char* continuationName,
                   const ContainerPointer* source, VARIANT* arguments, VARIANT* result,
                   DWORD flags, HWND replyWindow, DWORD delay, const char* timerKey);
// The array's items as a VARIANT array, delivered with no continuation: the
// page function receives them as one array argument, or as separate
// arguments when flags carry kAPCArrayArguments.
LONG VYNDeliverAPCArgs(HWND target, const char* functionName, JSARRAY* arguments,
                       VARIANT* result, DWORD flags, HWND replyWindow, DWORD delay,
                       const char* timerKey, const ContainerPointer* source);
LONG VYNDeliverAPCString(HWND target, const char* functionName, const char* text, DWORD flags,
                         const ContainerPointer* source);
// Exported by the program for plug-in libraries: delivers one text to the
// page function of the window's container (the window the plug-in was
// initialised with), as VYNDeliverAPCString does; its result code.
extern "C" __declspec(dllexport) LONG WINAPI VYNPlugInInvokeSZInterface(HWND window, const char* functionName,
                                                                      const char* text, DWORD flags);
LONG VYNDeliverAPCUInt(HWND target, const char* functionName, ULONG value, DWORD flags,
                       const ContainerPointer* source);
LONG VYNDeliverAPCBool(HWND target, const char* functionName, int value, DWORD flags,
                       const ContainerPointer* source);

// Runs a prepared record once on the calling thread; its result code.
LONG VYNDeliverAPCRecord(CallRecordPointer& record);
// Posts a prepared record to its target window.
int VYNPostAPCRecord(VARIANT* out, CallRecordPointer& record);

// The receiver's side of "CMSG_VYNINVOKEINTERFACE": the target window's
// thread calls it with the message's lParam (a box it takes over). Answers 1.
LRESULT VYNHandleInvokeInterfaceMessage(HWND window, LPARAM lparam);

// A span in which the calling thread serves no page call: it runs code that
// may wait for other threads (a plug-in's uninitialise routine ends the
// plug-in's threads there), and one of those may be calling a page of this
// thread and waiting for its answer. Nothing waits for a thread in a span:
// - a page function call from another thread that would wait for the
//   answer is posted and answered kAPCCalled at once with no result value
//   (queued: the page runs it once the span is over); a caller already
//   waiting when the span begins stops waiting with the same answer, its
//   call staying queued. kAPCNotDelivered keeps its one meaning: the call
//   was not queued, or was dropped with its window, and never runs.
// - a page object call (VYNCallOnPageThread) answers RPC_E_CALL_REJECTED
//   at once and never runs; one already waiting is withdrawn with the same
//   answer unless the page has begun running it (its answer is then awaited).
// Spans nest. Use UnservedSpanGuard, which ends the span however its scope
// is left.
void VYNBeginUnservedSpan();
void VYNEndUnservedSpan();
// Whether the thread is in such a span.
bool VYNIsInUnservedSpan(DWORD thread);

class UnservedSpanGuard {
 public:
  UnservedSpanGuard() { VYNBeginUnservedSpan(); }
  ~UnservedSpanGuard() { VYNEndUnservedSpan(); }
  UnservedSpanGuard(const UnservedSpanGuard&) = delete;
  UnservedSpanGuard& operator=(const UnservedSpanGuard&) = delete;
};

// Stops the pending delayed call of a timer key; 1 when there was one.
int VYNCancelDelayedCall(const char* timerKey);
// The delayed call of this thread's timer: stopped and dropped (1 when
// there was one), or its timer set again with a new period (1 when the call
// is still waiting). Only the thread that queued the call owns its timer.
int VYNCancelDelayedTimer(UINT_PTR timer);
int VYNResetDelayedTimer(UINT_PTR timer, DWORD period);
// Number of delayed calls waiting for their timers.
LONG VYNDelayedCallCount();

// Drops the records posted to the window and not yet run (the window's
// WM_DESTROY calls it); their waiting callers stop waiting once the window is
// gone. Answers how many were dropped.
int VYNDropPendingCalls(HWND window);
// Number of posted records not yet taken by their windows.
LONG VYNPendingCallCount();

// Holds the coalescing key of the function and container: unique calls are
// parked (the newest kept) until VYNUnfreezeAPC posts it.
int VYNFreezeAPC(const char* functionName, const ContainerPointer& container);
// Removes the key and posts the parked record, if any (entering the key
// again when that record asks for it). 1 when a record was posted.
int VYNUnfreezeAPC(const char* functionName, const ContainerPointer& container);

// Page member forwarding, for the dispatch callbacks of objects that stand
// for a page (container and thread objects): member numbers from
// kPageMemberBase upward are the page script's own members (their number
// plus kPageMemberBase), put on the object by "RegisterInterface"
// (kRegisterInterfaceMember, a method taking (name, truth value)). Answers
// DISP_E_MEMBERNOTFOUND for other numbers and when the object's container
// is not valid; runs on the page's thread (posting CMSG_VYNINVOKEEX to the
// container's window and waiting, bounded, when called from another).
constexpr DISPID kPageMemberBase = 0x88FFFFF;

// One call on an object of a page, run on that page's thread: directly when
// the caller is on it, otherwise posted to the page's window
// (CMSG_VYNINVOKEEX) while the caller waits (bounded, pumping messages).
// The object is the page's script, or the object registered in the
// interface table under cookie. With name set, the name is looked up
// (GetDispID with nameFlags) and member receives its number. With
// registerResult, an object answered by the call is registered in the
// interface table on the page's thread and its cookie put in resultCookie.
struct PageObjectCall {
  HWND window = nullptr;
  DWORD cookie = 0;
  DISPID member = 0;
  WORD flags = 0;
  DISPPARAMS* params = nullptr;
  VARIANT* result = nullptr;
  const wchar_t* name = nullptr;
  DWORD nameFlags = 0;
  bool registerResult = false;
  DWORD resultCookie = 0;
  // Deletes the member (DeleteMemberByDispID) instead of calling it.
  bool deleteMember = false;
  // The caller's exception information (may be null): filled when the call
  // answers DISP_E_EXCEPTION, by the called member or, when the object to
  // call is gone, here.
  EXCEPINFO* exception = nullptr;
};
HRESULT VYNCallOnPageThread(PageObjectCall& call);
constexpr DISPID kRegisterInterfaceMember = 0x800100;
HRESULT VYNForwardPageMember(CVYNDispatchEx* object, DISPID member, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception = nullptr);
// The receiver's side of CMSG_VYNINVOKEEX (the container window's thread).
LRESULT VYNHandleInvokeExMessage(HWND window, LPARAM lparam);

// Number of call records alive (for leak checks).
LONG VYNIILiveRecords();
