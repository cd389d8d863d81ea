// The element behaviour object: one per page element bound to one of the
// container's behaviour names. It is the element's painter (skins, the
// audio meter), its hit tester, a form-submit participant and a script
// object of its own (the built-in members), and it turns the element's
// mouse and focus events into visual states and events of its own.
//
// Ownership: made by CVYNRendererFactory with one reference for the
// rendering control; Detach undoes what Notify built; the last Release
// deletes it. A pointer that comes from elsewhere is used only when
// IsBehaviorRecord holds.
//
// Threads: created, initialised, painted, notified and detached on the
// page's user-interface thread. FireEvent may be called from any thread
// with the post flag: the event is then fired later on the page's thread.
// The reference count is interlocked for that reason.
#pragma once

#include <windows.h>
#include <mshtml.h>
#include <dispex.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/records.h"
#include "runtime/shared_pointer.h"
#include "runtime/timer_thread.h"
#include "ui/audio_meter.h"
#include "ui/audio_scope.h"
#include "ui/behavior_drawn.h"
#include "ui/behavior_fill.h"
#include "ui/behavior_snap.h"
#include "ui/behavior_kinds.h"
#include "ui/motion.h"
#include "ui/window_object.h"

class CBehaviorEventSink;
class CVYNBehavior;

constexpr char kBehaviorTag[] = "+CVYNBehavior";
constexpr char kBehaviorDeadTag[] = "-CVYNBehavior";

// Mouse states of the state word's low half.
constexpr LONG kMouseDefault = 0;
constexpr LONG kMouseOver = 1;
constexpr LONG kMouseDown = 2;

// Flags of CVYNBehavior::FireEvent.
constexpr DWORD kFireEventPost = 0x2;
// With kFireEventPost: once the event ran, the behaviour redraws itself
// from fresh paint objects (RefreshInterface) on the page's thread.
constexpr DWORD kFireEventRefresh = 0x4;

// The behaviour seam: what the behaviour layer asks of the script object
// model and of the skin-class store. Installed by start-up from
// app/layer_wiring.cpp (tests install their own); a null member keeps the
// built-in behaviour. Called on the page's thread; the context must stay
// valid until other hooks are installed.
struct BehaviorHooks {
  void* context = nullptr;
  // Defines the page's script classes and constants (the base behaviour's
  // creation). Built in: nothing.
  void (*registerScriptClasses)(void* context, const ContainerPointer& container) = nullptr;
  // Loads the skin class a behaviour names (its "class" style property,
  // macros expanded) into the holder; false when there is no such class.
  // Built in: the text names a definitions file whose "#class" section is
  // the class.
  bool (*loadClassSkin)(void* context, const wchar_t* classText, const ContainerPointer& container,
                        SkinPointer* skin) = nullptr;
  // The level (0-99) of an audio source (a call or a sound handle in the
  // source value; type "INPUT", "OUTPUT" or "BOTH"). Built in: 0.
  LONG (*audioSourceLevel)(void* context, const VARIANT& source, const char* type) = nullptr;
  // Sizes an audio source's buffer (as above: the call's taps the type
  // names, a sound handle's stream ring) to hold a scope's window of size
  // bytes. Built in: nothing.
  void (*audioSourcePrepare)(void* context, const VARIANT& source, const char* type, size_t size) = nullptr;
  // Fills a window of PCM bytes (samples of the bits) from an audio source
  // (as above); false leaves it silent. Built in: silence.
  bool (*audioSourceCapture)(void* context, const VARIANT& source, const char* type, BYTE* buffer,
                             size_t size, int bitsPerSample) = nullptr;
  // Fetches a picture that a behaviour names by URL in the background; the
  // fetched file reaches the behaviour later on its page's thread
  // (SetFetchedImage). 1 when queued. Built in: nothing is fetched.
  int (*queueImage)(void* context, const ContainerPointer& container, const char* url,
                    CVYNBehavior* behavior) = nullptr;
};
BehaviorHooks SetBehaviorHooks(const BehaviorHooks& hooks);
BehaviorHooks GetBehaviorHooks();

// The behaviours' side of the timer thread's blinking: a behaviour listed
// for blinking gets each phase on its page's thread (a checked id posted
// there), hides in phase 1 and repaints. Installed by start-up.
BlinkHooks BehaviorBlinkHooks();

class CVYNBehavior final : public TaggedRecord,
                           public IElementBehavior,
                           public IHTMLPainter,
                           public IElementBehaviorSubmit,
                           public IHTMLPainterOverlay,
                           public IDispatchEx {
 public:
  // A behaviour of the kind (settings from the kinds table) for the
  // container; one reference for the caller.
  CVYNBehavior(const BehaviorKindInfo& kind, const std::string& name, const std::wstring& classPart,
               const ContainerPointer& container);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IElementBehavior
  STDMETHODIMP Init(IElementBehaviorSite* site) override;
  STDMETHODIMP Notify(LONG event, VARIANT* argument) override;
  STDMETHODIMP Detach() override;
  // IHTMLPainter
  STDMETHODIMP Draw(RECT bounds, RECT update, LONG drawFlags, HDC dc, LPVOID drawObject) override;
  STDMETHODIMP OnResize(SIZE size) override;
  STDMETHODIMP GetPainterInfo(HTML_PAINTER_INFO* info) override;
  STDMETHODIMP HitTestPoint(POINT point, BOOL* hit, LONG* part) override;
  // IElementBehaviorSubmit
  STDMETHODIMP Reset() override { return S_OK; }
  // A submission of the form the element belongs to (the form kind raises
  // it into the page).
  STDMETHODIMP GetSubmitInfo(IHTMLSubmitData*) override;
  // IHTMLPainterOverlay
  STDMETHODIMP OnMove(RECT bounds) override;
  // IDispatch and IDispatchEx
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) override;
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  STDMETHODIMP InvokeEx(DISPID id, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override;
  STDMETHODIMP DeleteMemberByName(BSTR name, DWORD flags) override;
  STDMETHODIMP DeleteMemberByDispID(DISPID id) override;
  STDMETHODIMP GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) override;
  STDMETHODIMP GetMemberName(DISPID id, BSTR* name) override;
  STDMETHODIMP GetNextDispID(DWORD flags, DISPID id, DISPID* next) override;
  STDMETHODIMP GetNameSpaceParent(IUnknown** parent) override;

  // Fires an event on the element: at once (through the site's event
  // object, or an element method of that name when the event was never
  // registered), or with kFireEventPost later on the page's thread. The
  // argument (when named and not empty) is set on the event object. False
  // when nothing was fired or posted; *result (VT_EMPTY first) gets the
  // event's returnValue when fired at once.
  bool FireEvent(const wchar_t* name, DWORD flags, const wchar_t* argumentName, const VARIANT* argument,
                 VARIANT* result);
  // A reference unless the behaviour is already being destroyed.
  bool TryAddRef();
  // Repaints the whole element (and the behaviour's own window).
  void Invalidate();
  // The pointer moved to (x, y) of the element: when the skin's state set has
  // layers that light up under the pointer, their hot marks follow the
  // point and the layers that changed are repainted. 1.
  bool UpdateHoverLayers(IDispatch* element, LONG x, LONG y);
  // An image fetched for the behaviour (its cache file): it becomes the
  // image path, the cached paint objects go and the element is drawn again.
  // Page thread.
  void SetFetchedImage(const std::string& path);
  const std::string& imagePath() const { return imagePath_; }
  // Drops cached paint objects (skin images).
  void ReleaseResources();
  // Marks the styles for re-reading (and repaints).
  void InvalidateStyles(bool release);
  // The interface changed: the cached paint objects go, the styles are read
  // again, the whole element and the behaviour's own window are repainted and
  // the paint site reads the painter information again. Page thread.
  void RefreshInterface();
  // The tree view kind, while its styles are dirty: binds the class skin
  // (whose image list gives the expand buttons), reads the tree's colours
  // into the control `tree`, hands them to the items and repaints the
  // control. True when the styles are current.
  // Also reads the tree's label (see ReadLabelStyles), which the tree shows
  // in the room its rows leave free.
  bool ReadTreeStyles(IDispatch* element, HWND tree);
  // The header kind, while its styles are dirty: binds the class skin (none
  // without a class) to the header control `header`, whose subclassed
  // painting draws the columns in the skin's colours, and repaints it. True
  // when the styles are current.
  bool ReadHeaderStyles(IDispatch* element, HWND header);
  // The label text read last by ReadLabelStyles (ANSI).
  const std::string& label() const { return label_; }
  // A check box or radio button: its element's "checked" state, taken
  // with the styles and whenever the element's "checked" changes (also the
  // skin's checked flag).
  bool checked() const { return checked_ != 0; }
  void SyncCheckedFromElement(IDispatch* element);
  // Handles one element event (the sink's dispatch ids).
  void OnElementEvent(DISPID event);
  // The prefixed "z-order" style: when its text changed since the last
  // read, its first word that names a paint z-order ("none",
  // "replace-all", "replace-content", "replace-background",
  // "below-content", "below-flow", "above-flow", "above-content",
  // "window-top") becomes the behaviour's, and the paint site reads the
  // painter information again.
  void ReadZOrder(IDispatch* element);
  // The behaviour's window timer fired (page thread).
  void OnTimer();
  // Links the element to the target its "Snap" property names (through the
  // target's snap behaviour) and places it there. 1.
  int ReadSnapStyles(IDispatch* element);
  // The snap kind: places its partner's element over the target. 1 when
  // placed, 0 when the link is inactive or the partner is gone.
  int ApplySnap(IDispatch* target);
  // The snap behaviour of a target element (one reference), made and
  // attached to the target when it has none; null when that fails.
  CVYNBehavior* GetSnapBehavior(IDispatch* target);
  bool snapActive() const { return snapActive_ != 0; }
  bool blinking() const { return blinkEnabled_ != 0; }
  // The page thread's window of posted events (set at document ready).
  HWND eventWindow() const { return eventWindow_; }
  LONG blinkPhase() const { return blinkPhase_; }
  // A blink phase reached the page's thread.
  void OnBlink(LONG phase);
  const SnapSettings& snapSettings() const { return snap_; }

  LONG kind() const { return kind_; }
  DWORD painterFlags() const { return painterFlags_; }
  // Adds painter flags and has the paint site read the painter information
  // again.
  void AddPainterFlags(DWORD flags);
  LONG zOrder() const { return zOrder_; }
  DWORD eventsMask() const { return eventsMask_; }
  LONG mouseState() const { return static_cast<LONG>(stateWord_ & 0xFFFF); }
  // The state flags: the state in the low half, the disabled and focus bits.
  DWORD stateFlags() const { return stateWord_; }
  bool ready() const { return ready_ != 0; }
  bool painted() const { return painted_ != 0; }
  const std::string& name() const { return name_; }
  const std::wstring& classPart() const { return classPart_; }
  VYNBASESKIN* skin() const { return skin_.Get(); }
  const SkinPointer& skinHolder() const { return skin_; }
  AudioMeterRecord* meter() const { return meter_.get(); }
  AudioSpectrumData* scope() const { return scope_.get(); }
  TextKindRecord* textRecord() const { return text_.get(); }
  RoundRectRecord* roundRect() const { return roundRect_.get(); }
  ScrollBarRecord* scrollBar() const { return scrollBar_.get(); }
  // The element (one reference), or null.
  IDispatch* Element() const;

  // Behaviours with a window of their own (list view, tree view, header,
  // container; ui/behavior_window.h): the window, the inner script object
  // whose members the element answers first (one reference taken), a
  // registration of an event with the site, and the container.
  HWND window() const { return window_; }
  void SetWindow(HWND window) { window_ = window; }
  void SetInnerObject(IDispatchEx* inner);
  bool RegisterSiteEvent(const wchar_t* name, LONG flags);
  const ContainerPointer& container() const { return container_; }
  // Takes the skin of the class the element's "-vyn[-part]-class" names, in
  // the named state set; false when it names none that loads.
  bool BindClassSkin(IDispatch* element);

 private:
  ~CVYNBehavior();
  void ReadCommonStyles(IDispatch* element);
  // "blink": lists or unlists the behaviour for blinking.
  void ReadBlinkStyle(IDispatch* element);
  void SetBlinking(bool on);
  void SyncSkinState();
  void SetMouseState(LONG state);
  // The skin's state flags follow the disabled flag and forced state, and
  // the behaviour's own window is disabled while the behaviour is.
  void UpdateWindowEnabledState();
  bool ReadSkinKindStyles(IDispatch* element);
  // The prefixed "label", else the element's "vynLabel" (attribute or
  // style); empty without one.
  std::wstring ReadLabelText(IDispatch* element);
  // What the label read does to the skin's label.
  enum class LabelToSkin {
    kReplace,     // the element's label, whatever it is (none clears the class's)
    kUnlessNone,  // the element's label, unless it never had one
    kKeep,        // nothing: the skin keeps its own
  };
  // The prefixed "tip" (a non-empty one becomes the element's title), the
  // label text (into label_, and into the skin's label as `toSkin` says)
  // and, with a skin, the "image-index" properties.
  void ReadLabelStyles(IDispatch* element, LabelToSkin toSkin);
  // The element sized to its label (prefixed "autosize"); true when resized.
  bool AutoSizeToLabel(IDispatch* element);
  // The tree or header control reads its styles again (when dirty) and its
  // own child windows are subclassed again, as at creation.
  void ReloadWindowStyles(IDispatch* element);
  bool ReadAudioMeterStyles(IDispatch* element);
  // The animated image: its motion read from the element while dirty (the
  // frame image, frame size, orientation, timing), its current frame drawn,
  // and its steps on the behaviour's timer.
  bool ReadMotionStyles(IDispatch* element);
  void PaintMotionFrame(HDC dc);
  void StepMotion();
  HRESULT MotionPlay(bool play, VARIANT* result);
  bool ReadBkColorStyles(IDispatch* element);
  bool ReadScopeStyles(IDispatch* element, LONG width, LONG height);
  HRESULT ScopePlay(bool play, VARIANT* result);
  // A change of one of the skin's own properties (the property's name
  // without "style." and the "-vyn-" prefix): the class, the z-order, the
  // image file and the label, then the animated image's stop frame and the
  // image's top offset. True when the name was one of them.
  bool OnSkinPropertyChange(IDispatch* element, const std::wstring& name);
  // The text kind: the link under the point (in the element) is marked;
  // true when another link (or none) is marked than before.
  bool TrackTextLink(LONG x, LONG y);
  void PaintProgress(IDispatch* element, HDC dc, LONG width, LONG height);
  // The window-background kind: the part of the top-level window's skin
  // that lies under the element (bounds in the page window's coordinates).
  void PaintWindowBackground(HDC dc, const RECT& bounds);
  // The drawn kinds (text, rounded rectangle, scroll bar): reader while
  // dirty, then painter. True when the kind is one of them.
  bool PaintDrawnKind(IDispatch* element, HDC dc);
  bool HitTestSkin(IDispatch* element, LONG x, LONG y);
  void DrawEmptyText(IDispatch* element, HDC dc);
  void OnMouseUp(IDispatch* element, IDispatch* event);
  void OnPropertyChange(IDispatch* element, IDispatch* event);
  // "style.display" or "style.visibility" of the element changed: the
  // windows of the container's behaviours are placed and shown or hidden by
  // their elements' visibility.
  void FollowElementDisplay();
  // The element scrolled, was sized or moved: the behaviour's own window,
  // then the window of every behaviour of the container, is placed over its
  // element while that element is visible.
  void PlaceWindowsOverElements(IDispatch* element);
  // The container's behaviours that have a window, one reference each.
  std::vector<CVYNBehavior*> WindowedBehaviors();
  HRESULT InvokeBuiltin(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  bool FireNow(const wchar_t* name, const wchar_t* argumentName, const VARIANT* argument, VARIANT* result);
  void ConnectSink(IDispatch* element);
  void StartTimer(UINT interval);
  // Expands the macros and inline expressions of the element's inner text.
  void ParseInnerText(IDispatch* element);
  // A base element whose id is "VYNInitialize" claims its container window;
  // a second one is refused (logged) and leaves the first in place.
  void ClaimInitialisation();
  void ReleaseInitialisation();
  void StopTimer();
  LONG MeterLevel(IDispatch* element);
  void DisconnectSink();

  DWORD listedUnder_ = 0;  // the container id the behaviour is listed under
  volatile LONG refs_ = 1;
  LONG stylesDirty_ = 1;
  LONG painted_ = 0;
  LONG commonRead_ = 0;
  LONG drawEnabled_ = 1;
  LONG disabled_ = 0;
  LONG ready_ = 0;
  IDispatchEx* inner_ = nullptr;
  IElementBehaviorSite* site_ = nullptr;
  IElementBehaviorSiteOM* siteOM_ = nullptr;
  IHTMLPaintSite* paintSite_ = nullptr;
  IConnectionPoint* sinkPoint_ = nullptr;
  CBehaviorEventSink* sink_ = nullptr;
  DWORD sinkCookie_ = 0;
  ContainerPointer container_;
  SkinPointer skin_;
  std::string tagName_;
  std::wstring id_;
  std::wstring url_;
  std::string imagePath_;
  std::string motionSource_;  // the URL of the animated image's picture last queued
  std::string name_;
  std::wstring classPart_;
  std::wstring classText_;
  LONG kind_;
  DWORD painterFlags_;
  LONG zOrder_;
  std::wstring zOrderText_;  // the "z-order" text read last
  DWORD eventsMask_;
  bool elementOrigin_;
  bool skinKind_;
  RECT elementRect_ = {};
  RECT updateRect_ = {};
  LONG widthOverride_ = -1;
  LONG heightOverride_ = -1;
  std::vector<std::wstring> registeredEvents_;
  std::wstring emptyText_;
  LONG emptyTextEnabled_ = 0;
  std::string label_;
  LONG skinFromClass_ = 0;
  VYNMOTION* motion_ = nullptr;  // the animated image's motion (one reference)
  LONG percentLayer_ = 1;
  LONG checked_ = 0;
  DWORD lastMouseUp_ = 0;
  LONG trippedOnce_ = 0;
  LONG pressed_ = 0;
  LONG hover_ = 0;
  LONG blinkPhase_ = 0;
  LONG blinkEnabled_ = 0;
  DWORD stateWord_ = 0;
  LONG forcedState_ = -2;
  LockedSharedPointer<GdiObjectRecord> image_;
  LONG resizeSkip_ = 0;
  std::unique_ptr<AudioMeterRecord> meter_;
  std::unique_ptr<BkColorRecord> bkColor_;
  std::unique_ptr<AudioSpectrumData> scope_;
  std::unique_ptr<TextKindRecord> text_;
  std::unique_ptr<RoundRectRecord> roundRect_;
  std::unique_ptr<ScrollBarRecord> scrollBar_;
  std::string scopeSourceType_ = "BOTH";
  HWND eventWindow_ = nullptr;
  UINT_PTR timerId_ = 0;
  LONG parsing_ = 0;
  // Snap link: the partner by its snap id (checked on every use), the
  // link's state and, in the target's snap behaviour, the settings.
  LONG snapPartnerId_ = 0;
  LONG snapActive_ = 0;
  LONG snapCookie_ = -1;
  SnapSettings snap_;
  HWND window_ = nullptr;
};

// True when the behaviour's record memory is writable and carries its live
// tag (a pointer that came from elsewhere; it is not dereferenced before).
bool IsBehaviorRecord(const CVYNBehavior* behavior);
// The container window's property naming the base behaviour of its page's
// initialisation element (one per page).
constexpr char kPropBaseInitialize[] = "CVYNBASEBEHAVIOR::VYNInitialize";
// The host window's refresh mark of the same page, cleared with it.
constexpr char kPropBaseRefreshDocument[] = "CVYNBASEBEHAVIOR::VYNRefreshDocument";

// The element behaviour factory of a container's page: hands out behaviours
// by name (the object-model kinds only in windows that allow the object
// model). One per page; page thread only.
class CVYNRendererFactory final : public IElementBehaviorFactory {
 public:
  explicit CVYNRendererFactory(const ContainerPointer& container);
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP FindBehavior(BSTR name, BSTR url, IElementBehaviorSite* site, IElementBehavior** out) override;
  // The behaviour made by the last successful call (no reference), or null.
  CVYNBehavior* lastBehavior() const { return last_; }

 private:
  ~CVYNRendererFactory() = default;
  volatile LONG refs_ = 1;
  ContainerPointer container_;
  CVYNBehavior* last_ = nullptr;
};

// Live behaviour objects of the process (leak checks).
LONG BehaviorLiveObjects();

// Sets the number the last posted event was given (the next takes the one
// after it) and answers the one it replaces: lets tests reach the top of the
// numbers.
LONG SetLastPostedEventNumber(LONG number);

// Tells every behaviour of the container that the interface changed: each
// gets "VYNOnInterfaceUpdate", then drops its cached paint objects, rereads
// its styles and painter information and repaints (RefreshInterface). From
// another thread than the page's both are posted to the page's thread, where
// they run in that order. The number of behaviours reached.
int VYNBehaviorsInterfaceUpdate(const ContainerPointer& container);
