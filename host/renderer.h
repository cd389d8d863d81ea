// The browser site object of one container (CVYNRenderer) and the sink of
// its browser's events.
//
// The renderer is the browser's client site, in-place site and frame,
// control site, UI handler, message display, command target and service
// provider. It holds the browser object, the page's VYNCC object, the event
// sink and what the page host knows of the page (its state word and its
// window object for calls from other threads).
//
// Ownership: the container's page host makes one per container (reference
// count 1, held through container->renderer) and Close() releases it when
// the container's browser is shut down. The renderer holds a shared pointer
// back to its container until it is destroyed.
//
// Threads: the browser calls it on the container's user-interface thread.
// PageWindow(), IsPageReady() and ContainerObject() may be called from any
// thread (the window object is free-threaded and refuses foreign calls).
#pragma once

#include <windows.h>
#include <dispex.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <ocidl.h>

#include <string>

#include "host/browser_window_events.h"
#include "host/com_object.h"
#include "runtime/locks.h"
#include "script/dispatch_ex.h"
#include "ui/window_object.h"

class CIBCEventSink;

// Container state bits kept by the renderer.
constexpr LONG kPageStateDocument = 0x1;
constexpr LONG kPageStateVynDocument = 0x20;
constexpr LONG kPageStateReadyRaised = 0x40;
constexpr LONG kPageStateNavigating = 0x80;
constexpr LONG kPageStateNavigated = 0x100;
constexpr LONG kPageStateComplete = 0x8000000;

class CVYNRenderer final : public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleCommandTarget,
                           public IOleInPlaceFrame,
                           public IOleControlSite,
                           public IDocHostUIHandler2,
                           public IDocHostShowUI,
                           public IServiceProvider {
 public:
  CVYNRenderer(const ContainerPointer& container, DWORD containerFlags);

  // Wires the browser: client site, blank document, interface-table cookie,
  // the VYNCC object, the event sink. 0 always (the fields tell the outcome).
  int CreateExternalObject();
  // Takes over the browser object's reference.
  void AttachBrowser(IUnknown* browser) { browser_ = browser; }
  // Shuts the browser down and releases the renderer's own reference.
  void Close();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleWindow (in-place site and frame)
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return E_NOTIMPL; }
  // IOleCommandTarget
  STDMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
    return OLECMDERR_E_UNKNOWNGROUP;
  }
  STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;
  // IOleInPlaceUIWindow and IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return E_NOTIMPL; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }
  // IOleControlSite
  STDMETHODIMP OnControlInfoChanged() override { return E_NOTIMPL; }
  STDMETHODIMP LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtendedControl(IDispatch** out) override;
  STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP OnFocus(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }
  // IDocHostUIHandler2
  STDMETHODIMP ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* object) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* out, DWORD) override { return KeyPath(out); }
  // Always the renderer's own drop target, whatever the browser proposes.
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override;
  STDMETHODIMP GetExternal(IDispatch** out) override;
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetOverrideKeyPath(LPOLESTR* out, DWORD) override { return KeyPath(out); }
  // IDocHostShowUI
  STDMETHODIMP ShowMessage(HWND window, LPOLESTR text, LPOLESTR caption, DWORD type, LPOLESTR helpFile,
                           DWORD helpContext, LRESULT* result) override;
  STDMETHODIMP ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) override { return S_OK; }
  // IServiceProvider
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override;

  // The keyboard filter: 1 when the browser does not see the key, else the
  // browser's answer (0 when it consumed it).
  LONG TranslateBrowserAccelerator(const MSG* message);

  // The container (a new shared pointer).
  void CopyContainer(ContainerPointer* out) const { out->Assign(container_); }
  bool IsVyn() const { return (containerFlags_ & 0x100000) != 0 && !objectModelDropped_; }
  // The page no longer gets the VYNCC object (a container handed to the
  // browser for a new window it opens).
  void DropObjectModel() { InterlockedExchange(&objectModelDropped_, 1); }
  // The browser object (one reference), or null.
  IUnknown* Browser();
  // Whether the event's browser is this container's own (not a frame).
  bool IsOwnBrowser(IUnknown* object);
  // The page window (one reference), or null; any thread.
  IDispatchEx* PageWindow();
  void SetPageWindow(IDispatchEx* window);
  bool IsPageReady() const { return pageReady_ != 0 && !closed_; }
  void SetPageReady(bool ready) { InterlockedExchange(&pageReady_, ready ? 1 : 0); }
  // The container's script object (one reference).
  IDispatch* ContainerObject();
  // The page's VYNCC object (no reference added), or null.
  CVYNDispatchEx* External() const { return external_; }
  // The download-control flags (DLCTL_) answered for the browser's ambient
  // download-control property; fixed at construction.
  DWORD DownloadFlags() const { return downloadFlags_; }

  volatile LONG stateWord = 0;
  volatile LONG documentComplete = 0;
  volatile LONG zoomApplied = 0;
  // Set for a container that took a new window of a browser: its browser's
  // state events reach its page.
  volatile LONG browserEvents = 0;
  // What such a browser last reported of its window (container's thread).
  BrowserWindowState windowState;
  // Set while no page listens to the container's browser: a child
  // container's browser is held from its creation until a container
  // behaviour takes the container (the one that made it, or one that
  // attaches it). Its reports are only recorded in windowState.
  volatile LONG eventHold = 0;
  // A child container's page asked to close (the browser's WindowClosing)
  // and what the browser said of the window then.
  volatile LONG closeRequested = 0;
  volatile LONG closingChildWindow = 0;

 private:
  friend class ::ObjectCount;
  ~CVYNRenderer();
  HRESULT KeyPath(LPOLESTR* out);
  HRESULT ReportScriptError(VARIANT* in, VARIANT* out);
  // Raises VYNOnContextMenu in the container's event window; the delivery's answer.
  LONG AskContextMenu(ContainerPointer& container, DWORD id, POINT* point, IDispatch* object);

  ObjectCount refs_;
  ContainerPointer container_;
  DWORD containerFlags_;
  IUnknown* browser_ = nullptr;
  DWORD browserCookie_ = 0;
  CVYNDispatchEx* external_ = nullptr;
  CIBCEventSink* sink_ = nullptr;
  DWORD sinkCookie_ = 0;
  DWORD hostFlags_;
  DWORD downloadFlags_;
  volatile LONG pageReady_ = 0;
  volatile LONG closed_ = 0;
  volatile LONG objectModelDropped_ = 0;
  CriticalSection pageLock_;
  IDispatchEx* pageWindow_ = nullptr;
  CVYNDispatchEx* containerObject_ = nullptr;
  IDropTarget* dropTarget_ = nullptr;  // made at the first GetDropTarget
};

// The browser's own message text (its resource 8028), loaded at set-up; a
// page message three quarters like it is answered "No" without a box.
void SetBrowserMessageText(const char* text);
// Longest common subsequence of text and reference (bytes) over the
// reference's length; 0 when either is empty.
float TextSimilarity(const char* text, const char* reference);
// A page message as the message box shows it: at most 1024 characters,
// line breaks written "[br]".
std::string PageMessageText(const wchar_t* text);

// Makes the browser object of a container: the system's control where it can
// make documents, the page engine of our own otherwise. One reference.
IUnknown* CreateBrowserObject();

// The container's script object factory (the container object's own class
// installs it; the built-in one makes a bare "VYNIBC" object).
typedef CVYNDispatchEx* (*ContainerObjectFactory)(const ContainerPointer& container);
void SetContainerObjectFactory(ContainerObjectFactory factory);

// The container's error box for an error of a page that the page could not
// be told of (a script error of a "vyn" page without its error event): the
// code 0x80000017, no text, not fatal, so OK goes on and Cancel ends the
// process (start-up installs the program's error box; without one the error
// is only logged). Runs on the page's thread, which waits for the user.
typedef void (*PageErrorReporter)(DWORD code);
void SetPageErrorReporter(PageErrorReporter reporter);

// The renderer of a container, or null (no reference added: for the
// container's own thread, where the renderer cannot go away meanwhile).
CVYNRenderer* ContainerRenderer(const ContainerPointer& container);
// The renderer of a container with one reference for the caller (any
// thread), or null once its browser was shut down.
CVYNRenderer* HoldContainerRenderer(const ContainerPointer& container);
