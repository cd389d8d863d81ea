// Heap records managed the same way everywhere: allocated zero-filled from
// the process heap (operator new), constructed in place, destroyed and freed
// by one deleting function. This file holds the two records that the
// runtime owns itself: GdiObjectRecord and VYNHANDLE.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/locks.h"
#include "runtime/shared_pointer.h"

// A GDI bitmap or icon handle with its size and image flags, shared by
// windows and skins through LockedSharedPointer<GdiObjectRecord>.
// Untagged. Fields are used under the sharing holder's discipline (the
// record itself has no lock).
struct GdiObjectRecord {
  HGDIOBJ handle = nullptr;
  LONG ownsHandle = 1;
  LONG width = 0;   // from GetObjectA as a BITMAP; 0 when unknown
  LONG height = 0;
  // Working words, 0 at construction.
  LONG processed = 0;  // pixels premultiplied and effect applied
  LONG hasAlpha = 0;
  LONG centre = 0;
  // Image effect: kind, colour 1, colour 2, area left, top, width, height.
  LONG effect[7] = {};

  // The handle (or null); owns it; width and height read from it.
  explicit GdiObjectRecord(HGDIOBJ gdiHandle = nullptr);
  GdiObjectRecord(const GdiObjectRecord&) = delete;
  GdiObjectRecord& operator=(const GdiObjectRecord&) = delete;

  // When the record owns its handle: destroys it (DestroyGdiHandle) and
  // clears the handle and the owns flag; then frees the record.
  static void Delete(GdiObjectRecord* record);
  // Replaces the handle: an owned old handle is destroyed and the processed
  // flag cleared; the new handle is owned and its size recorded.
  void Attach(HGDIOBJ gdiHandle);
  // A new record for the handle (or none), attached to holder (whose old
  // share is released).
  static void CreateShared(LockedSharedPointer<GdiObjectRecord>* holder, HGDIOBJ gdiHandle);
};

template <>
struct SharedPointerTraits<GdiObjectRecord> {
  static void Destroy(GdiObjectRecord* object) { GdiObjectRecord::Delete(object); }
};

constexpr char kVYNHANDLETag[] = "+VYNHANDLE";

// The record behind a "VYNHandle" script object. Shared through
// LockedSharedPointer<VYNHANDLE>; its fields belong to the script object
// model and the services that make handles (the kind says what the value
// is). Words that may hold a pointer are pointer-sized.
struct VYNHANDLE : TaggedRecord {
  HWND ownerWindow = nullptr;
  HeapString name;          // name of a named handle, null otherwise
  LONG kind = 0;            // 0 once the resource is closed
  uintptr_t value = 0;      // the resource: handle, socket, record or box
  uintptr_t identity = 0;   // identifies the resource for usage counting
  HMODULE module = nullptr;
  DWORD creatingThread = 0;
  HANDLE* extraHandle = nullptr;  // address of a handle variable (kind 20)
  void* container = nullptr;      // box of a container pointer (kind 21)
  HeapString text;                // second text (e.g. an address)
  uintptr_t value2 = 0;           // second value word
  // Socket handles.
  uintptr_t socketCopy = 0;
  uintptr_t listeningSocket = 0;
  LONG port = 0;
  LONG receiveWaiting = 0;
  // The two handles closed with the record (when neither 0 nor -1).
  HANDLE mutex = nullptr;
  HANDLE event = nullptr;
  // Data block (MemAlloc), freed with the record.
  void* data = nullptr;
  LONG dataLength = 0;
  LockBlock* lock = nullptr;  // heap lock block, deleted with the record
  uintptr_t user[4] = {};

  // Tag, empty texts, everything else zero.
  VYNHANDLE();
  // Closes its two handles, frees its data block, deletes and frees its
  // lock block, frees its two texts.
  ~VYNHANDLE();
  // Makes the heap lock block when there is none yet; returns it.
  LockBlock* EnsureLock(const char* lockName = nullptr);
};

// The record-handle seam. Records close their handles through one closer,
// so that a handle that may be a virtual-file-system handle is closed the
// right way; start-up installs the file system's. closeHandle runs on the
// thread that destroys the record and answers as the system close does; built in
// (null): the system's close. The context must stay valid until other hooks
// are installed.
struct RecordHandleHooks {
  void* context = nullptr;
  BOOL (*closeHandle)(void* context, HANDLE handle) = nullptr;
};
// Installs the hooks; answers the ones installed before.
RecordHandleHooks SetRecordHandleHooks(const RecordHandleHooks& hooks);
// Closes a handle that is neither 0 nor -1 through the installed hooks.
BOOL CloseRecordHandle(HANDLE handle);

// Tag check of a pointer from an untrusted place.
inline bool IsVYNHANDLE(const void* pointer) {
  return IsValidRecordOf<VYNHANDLE>(pointer, kVYNHANDLETag);
}

constexpr char kBEGINTHREADEXPARAMTag[] = "+BEGINTHREADEXPARAM";

// The start record of a worker thread. The starter makes the record (its
// ready event: manual reset, not signalled), starts the thread with it and
// waits on the event (WaitUntilTaken); the thread takes what it needs from
// the record and sets the event (Taken). The starter then frees the record,
// which closes the event. A record of a thread that started with more
// derives from this one and is freed as what it is.
struct BEGINTHREADEXPARAM : TaggedRecord {
  HANDLE thread = nullptr;  // the new thread; kept by the starter
  HANDLE ready = nullptr;

  BEGINTHREADEXPARAM();
  ~BEGINTHREADEXPARAM();
  BEGINTHREADEXPARAM(const BEGINTHREADEXPARAM&) = delete;
  BEGINTHREADEXPARAM& operator=(const BEGINTHREADEXPARAM&) = delete;
  // The started thread: everything it needs is taken.
  void Taken() const;
  // The starter: waits until the thread has taken the record (at once
  // without an event).
  void WaitUntilTaken() const;
};

constexpr char kVYNTHUNKDATATag[] = "+VYNTHUNKDATA";

// The tagged record that the script object model and the behaviours hand
// to other threads and callbacks, one use at a time:
// - an event object of a page: its event and the text of its last signal;
// - a process a page waits for: the window to tell, the process, the show
//   command, the flags and the four texts it was started with;
// - a sort of list or tree items: the window the page function is called
//   through, the function's name, the sort's flags and, as the owner's word,
//   the holder of the container the page is called in.
// Made on the heap; its owner frees it with Delete (which closes its event
// and process handles).
struct VYNTHUNKDATA : TaggedRecord {
  HWND window = nullptr;
  HANDLE process = nullptr;
  HANDLE event = nullptr;
  std::string text;
  LONG showCommand = 0;
  LONG flags = 0;
  std::string verb, file, parameters, directory;
  const char* function = nullptr;  // owned by the caller
  const void* owner = nullptr;     // the owner's own word; never freed here

  VYNTHUNKDATA();
  // A new record with an event of that name (or unnamed) and reset mode,
  // not signalled; null, with nothing left behind, when the event cannot be
  // made.
  static VYNTHUNKDATA* CreateWithEvent(const char* eventName, BOOL manualReset);
  // Closes the event and the process and frees the record; null does
  // nothing.
  static void Delete(VYNTHUNKDATA* record);
};

// Tag check of a pointer from an untrusted place (a callback's word).
inline bool IsVYNTHUNKDATA(const void* pointer) {
  return IsValidRecordOf<VYNTHUNKDATA>(pointer, kVYNTHUNKDATATag);
}

// The guard of a request thread's completion event: on leaving its scope,
// a set handle is signalled (signal flag set) or reset (flag clear) and
// cleared. The event stays owned by the caller.
struct HTTPRequestEventGuard {
  LONG signal = 0;
  HANDLE event = nullptr;

  HTTPRequestEventGuard(HANDLE completion, bool signalOnLeave) : signal(signalOnLeave ? 1 : 0), event(completion) {}
  ~HTTPRequestEventGuard() { Leave(); }
  HTTPRequestEventGuard(const HTTPRequestEventGuard&) = delete;
  HTTPRequestEventGuard& operator=(const HTTPRequestEventGuard&) = delete;
  // What leaving the scope does, at once: the SetEvent or ResetEvent
  // result, 0 without a handle (then and afterwards).
  BOOL Leave();
};
