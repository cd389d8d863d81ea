// Child containers: containers whose page lives inside another container's
// page. Their host window (a "STATIC" child) is placed inside the parent
// page's view window ("Internet Explorer_Server"), so they move, hide and die
// with it; pages place and show them through their container objects.
//
// They are made for pages that ask for a detached container, for the
// browser's new windows (window.open in a page) and for nested container
// elements.
//
// Threads: call on the parent page's thread (the thread that owns the
// parent's host window); the new host window and its browser belong to that
// thread and the new container joins that thread's window list.
#pragma once

#include <windows.h>

#include "runtime/com_pointer.h"
#include "ui/window_object.h"

// Makes a child container inside the parent container's page and navigates
// it to content when content is not empty. top: nonzero marks it as the top
// container of its window tree ("VYNTOPCONTAINER" on its host window). The
// texts are copied; scriptObject passes to the new container (and is freed
// here when no container is made). caller: the container that asked (may
// be empty). The parent must be a container whose host window is alive.
// Answers the new container, or an empty pointer.
ContainerPointer VYNIBCCreateChildContainer(DWORD top, const char* name, const char* content,
                                            StoredVariant* scriptObject, const char* hostStyleSheet,
                                            const char* extraNamespaces, DWORD containerFlags,
                                            DWORD relationFlags, ContainerPointer caller,
                                            ContainerPointer parent, SkinPointer skin);

// Whether the container was made inside another container's page.
bool VYNIsChildContainer(const ContainerPointer& container);

struct ContainerCreateParams;
// For page hosts: makes the container record of a child container whose
// host window is host (filled from the creation parameters, set on the
// host's "VYNBASECONTAINER", and on "VYNTOPCONTAINER" for a top one). Its
// own window is the host window. Empty when no record could be made.
ContainerPointer VYNMakeChildContainer(HWND host, ContainerCreateParams* params);
// For page hosts, at WM_DESTROY of a host window: when it is a child
// container's host, shuts its browser down and takes the host out of the
// lists of hosts and of its thread's windows. 1 when it was one.
int VYNChildContainerTeardown(HWND host);

// Nested containers: a container asked for by an element of a page. The
// asking side (an element behaviour) implements the client; the request is
// carried between threads by posted messages and finished on the thread of
// the client's own container window.
struct UIThreadParams;
class NestedContainerClient {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The window that hears that the request is done (the client's own
  // container's host window).
  virtual HWND NotifyWindow() = 0;
  // On NotifyWindow's thread, once the request ran: request->container is
  // set when the container was made (its host is request->hostWindow).
  virtual void OnContainerAttached(UIThreadParams* request) = 0;
};

// The request (the nested-container thread parameters).
struct UIThreadParams {
  volatile LONG ready = 0;        // 1 once the container exists
  HWND hostParent = nullptr;      // the parent's page view the host goes into
  ContainerPointer owner;         // made on this container's thread when set
  DWORD top = 0;
  ContainerPointer caller;
  ContainerPointer parent;
  SkinPointer skin;
  char* name = nullptr;
  char* loader = nullptr;
  StoredVariant* arguments = nullptr;  // handed over; freed when no container came
  DWORD containerFlags = 0;       // WB_SEPARATEDTHREAD tells the own-thread mode
  DWORD relationFlags = 0;
  char* styleSheet = nullptr;
  char* namespaces = nullptr;
  NestedContainerClient* client = nullptr;  // one reference held
  DWORD creatorThread = 0;
  DWORD ownThread = 0;
  // The window whose queue holds the word that carries the request, and
  // which word (CMSG_ATTACHVYNCONTAINER or CMSG_ATTACHEDVYNCONTAINER); null
  // while no word is on its way. Guarded by the requests' lock.
  HWND waitingAt = nullptr;
  UINT waitingFor = 0;
  // Written by the worker (the client reads them when told).
  HWND hostWindow = nullptr;
  ContainerPointer container;
  // Holders of a request made on a thread of its own: that thread, and the
  // word on its way to the client until the client has heard it (its
  // handler may run page script for as long as it likes). The last one
  // frees it.
  volatile LONG shares = 1;

  UIThreadParams() = default;
  ~UIThreadParams();
  UIThreadParams(const UIThreadParams&) = delete;
  UIThreadParams& operator=(const UIThreadParams&) = delete;
};

// Asks for a nested container (the asking page's thread). Texts and skin are
// copied, arguments handed over. With an owner container it is made on the
// owner window's thread (at once when that is this thread, else by a posted
// CMSG_ATTACHVYNCONTAINER) and never on a thread of its own; without one, a
// loader naming "tip.html" is made at once here, anything else on a new
// user-interface thread of its own. Always 1; the client is told through
// CMSG_ATTACHEDVYNCONTAINER in every case.
int CreateContainerWindow(NestedContainerClient* client, DWORD top, const char* name, const char* loader,
                          StoredVariant* arguments, const char* styleSheet, const char* namespaces,
                          DWORD containerFlags, DWORD relationFlags, ContainerPointer owner,
                          ContainerPointer caller, ContainerPointer parent, SkinPointer skin);
// The worker: makes the host and container, tells the client's window; on
// its own thread also runs the loop until its windows are gone. 0.
unsigned __stdcall VYNIBCControlWorkerThread(void* request);
// The receivers (host windows' procedures, on their thread): wParam of
// CMSG_ATTACHVYNCONTAINER and CMSG_ATTACHEDVYNCONTAINER. A word that names
// no request waiting for it at window does nothing. The second answers 1.
LRESULT VYNHandleAttachContainerMessage(HWND window, WPARAM wparam);
LRESULT VYNHandleAttachedContainerMessage(HWND window, WPARAM wparam);
// For host windows, as they are destroyed (their thread): a word still
// waiting in the window's queue is thrown away with it, so the requests it
// carried are finished here. One waiting at an owner is made nowhere and its
// client is told that nothing was made; one waiting at the client's window
// is released unheard (with the client's reference and the container it
// holds). Answers how many requests were waiting there.
int VYNDropWaitingContainerRequests(HWND window);
