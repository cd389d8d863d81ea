// The container object ("VYNIBC"): how pages see a browser container. Pages
// get it from events, argument lists and the containers and windows areas,
// read its state (Id, Name, Arguments, CloseArguments, IsModal, Zoom, the
// document's URL, Protocol...), keep settings on it (PopupBlocker,
// MaxMemoryUsage, OnMouseMoveEvent, the state sets), hand script objects to
// its page (RegisterObject), reach the top container's VYNGlobal, make and
// accept access tokens (ids checked by ui/container_access.h), start
// downloads into it (DownloadFileAsync), take screenshots and print. A
// thread window's container answers its thread object (ThreadObject, looked
// up by number on every read, never kept). The event members
// (AddEventListener, RemoveEventListener, FireEvent, RegisterEvent,
// OnInitialize) and Define of friends are the container's, shared by all
// its objects: a listener added through one page's object hears an event
// fired through another's, and runs in its own page. Only pages call it: a
// call without a calling page fails (DISP_E_EXCEPTION).
//
// The object does not keep its container alive: it holds the container's
// number in the object-handle table and looks the container up on every
// call; once the container is gone every member answers DISP_E_EXCEPTION.
// Members a page registers ("RegisterInterface") are forwarded to the page.
//
// Threads: any thread (the object is free-threaded); window changes are
// posted to the container's windows. Start-up installs the factory with
// SetContainerObjectFactory (host/renderer.h).
#pragma once

#include <exdisp.h>

#include "script/dispatch_ex.h"
#include "ui/window_object.h"

CVYNDispatchEx* VYNCreateContainerObject(const ContainerPointer& container);
HRESULT IBCObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// Lets go of what pages kept on the container through its objects (its
// settings and its event members, with the listeners' functions), as its
// browser shuts down: no page of it reads them again. The container's
// page thread.
void VYNReleaseContainerSettings(const ContainerPointer& container);

// The container's page drawn by its browser view into a new bitmap of
// width x height compatible with the container window (the caller deletes
// it), the view's rectangle at left, top; null without a valid size, a
// container or a browser view. Any thread: the browser draws on the
// container's page thread (a caller of another thread waits for it there,
// serving the messages sent to it meanwhile).
HBITMAP VYNCaptureContainer(LONG left, LONG top, LONG height, const ContainerPointer& container, LONG width);
// The host window's side of a capture asked from another thread: true when
// the message was one (the window's own thread).
bool VYNHandleCaptureMessage(HWND host, UINT message, LPARAM id);

// The container's browser as IWebBrowser2 (one reference for the caller), or
// null once its browser was shut down. Any thread.
IWebBrowser2* VYNContainerWebBrowser(const ContainerPointer& container);
