/*
 * Builds a DirectShow audio graph for a script object and drives it through that object's members.
 * Construction makes the empty graph and registers the members; Load adds and connects the
 * filters, and until it succeeds Play, Pause and Stop answer 0. The dispatch function sends member
 * calls by id to Method, PropertyGet or PropertyPut, which share the RadioObject kept in
 * nativeRecord. Decoded audio takes a second path: the grabber's callback copies it into a ring,
 * which a locked table also lists by number for readers elsewhere. Close and destruction drop the
 * table entry before the graph is freed.
 */
#include "script/class_radio.h"

#include <dshow.h>
#include <qedit.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "media/sound_graph.h"
#include "net/script_object_support.h"
#include "runtime/com_pointer.h"
#include "runtime/locks.h"
#include "runtime/variant_helpers.h"
#include "script/return_object.h"
#include "script/script_classes.h"
#include "ui/page_events.h"
#include "ui/window_object.h"

namespace {

// Ids the toolchain's import libraries lack.
const CLSID kClsidSampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const CLSID kClsidWMAsfReader = {0x187463a0, 0x5bb7, 0x11d3, {0xac, 0xbe, 0x00, 0x80, 0xc7, 0x5e, 0x24, 0x6e}};
const IID kIidSampleGrabber = {0x6b652fff, 0x11fe, 0x4fce, {0x92, 0xad, 0x02, 0x66, 0xb5, 0xd7, 0xc7, 0x8f}};

// The three state values are separate bits, so that loaded can stand together with playing or
// paused in RadioGraph::state.
constexpr LONG kRadioLoaded = 1;
constexpr LONG kRadioPlaying = 2;
constexpr LONG kRadioPaused = 4;

// Hands every decoded buffer to the ring (at most its capacity).
class CISampleGrabberCB final : public ISampleGrabberCB {
 public:
  // The callback holds its own reference on the ring, so a buffer that arrives while
  // RadioGraphRelease is dropping the graph's reference still has a ring to write to.
  explicit CISampleGrabberCB(VYNCBUFFER* ring) : ring_(ring) { VYNCBUFFER::AddRef(ring_); }
  ~CISampleGrabberCB() { VYNCBUFFER::Release(ring_); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Answers for IUnknown alone. The grabber gets the ISampleGrabberCB pointer directly through
    // SetCallback and so needs no query for it.
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // Not the delivery path: RadioLoad registers the callback with mode 1, which selects BufferCB.
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample*) override { return 0; }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE* buffer, long length) override {
    if (buffer && length > 0) {
      DWORD n = static_cast<DWORD>(length);
      // A buffer longer than the ring is cut to its first capacity bytes: with a capacity of 1000,
      // a buffer of 1500 bytes writes bytes 0 to 999.
      if (n > ring_->capacity) n = ring_->capacity;
      VYNCBUFFER::Write(ring_, buffer, n);
    }
    return 0;
  }

 private:
  // Starts at 1, the creator's own reference; the Release that brings it to 0 deletes the object,
  // so it must live on the heap.
  volatile LONG references_ = 1;
  VYNCBUFFER* ring_;
};

// Everything one filter graph needs. It is made in the construct call and freed by Close or by the
// object's destruction, in both cases through RadioGraphRelease first, because the ring is a plain
// pointer that no destructor releases.
struct RadioGraph {
  ComPointer<IGraphBuilder> graph;
  ComPointer<IMediaControl> control;
  ComPointer<IMediaEventEx> events;
  ComPointer<IBasicAudio> audio;
  ComPointer<IVideoWindow> video;
  ComPointer<IBaseFilter> grabberFilter;
  ComPointer<IBaseFilter> reader;
  ComPointer<IBaseFilter> renderer;
  ComPointer<IMediaSeeking> seeking;
  ComPointer<CISampleGrabberCB> callback;
  WAVEFORMATEX format = {};
  LONGLONG durationMs = 0;
  // Seconds as last put by script; the graph's own progress does not change it.
  double position = 0;
  // Bits of kRadioLoaded, kRadioPlaying and kRadioPaused. Playing and paused are never set
  // together, since Play and Pause each clear the other's bit.
  LONG state = 0;
  LONG loaded = 0;
  VYNCBUFFER* ring = nullptr;
  // Number of the ring in the scope table, meaningful only while ring is set.
  ULONG scope = 0;
};

// The native record behind one script object. A null graph means that creation failed or that
// Close has run; the members must cope with both.
struct RadioObject {
  std::string url;
  int device = -1;
  RadioGraph* graph = nullptr;
  DWORD stateFunction = 0;  // interface-table cookie
};

// Scope numbers of the live rings.
struct ScopeTable {
  CriticalSection lock;
  ULONG last = 0;
  // Holds one reference for each ring listed, taken in AddScope and given back in RemoveScope.
  std::map<ULONG, VYNCBUFFER*> rings;
};
ScopeTable& Scopes() {
  // Allocated on first use and not destroyed, so the table and its lock stay usable even while
  // static destructors run at process exit.
  static ScopeTable* table = new ScopeTable();
  return *table;
}

ULONG AddScope(VYNCBUFFER* ring) {
  ScopeTable& table = Scopes();
  SectionLock lock(table.lock.get());
  // Counting starts at 1, which leaves 0 free for Scope to mean no ring. Numbers are not handed
  // out again after RemoveScope, so an old number does not find a newer ring until the counter
  // wraps.
  ULONG number = ++table.last;
  table.rings[number] = VYNCBUFFER::AddRef(ring);
  return number;
}

void RemoveScope(ULONG number) {
  ScopeTable& table = Scopes();
  SectionLock lock(table.lock.get());
  auto found = table.rings.find(number);
  // A number that is not listed is ignored, so removing twice does no harm.
  if (found == table.rings.end()) return;
  VYNCBUFFER::Release(found->second);
  table.rings.erase(found);
}

// Creates the graph and asks it for the five control interfaces, stopping at the first that fails.
// On false the record may be half filled, and the caller has to pass it to RadioGraphRelease
// before deleting it.
bool RadioGraphCreate(RadioGraph* graph) {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(graph->graph.ReleaseAndGetAddress())))) {
    return false;
  }
  IGraphBuilder* builder = graph->graph.Get();
  auto query = [builder](REFIID iid, auto* slot) {
    return SUCCEEDED(builder->QueryInterface(iid, reinterpret_cast<void**>(slot->ReleaseAndGetAddress())));
  };
  return query(IID_IMediaControl, &graph->control) && query(IID_IMediaEventEx, &graph->events) &&
         query(IID_IMediaSeeking, &graph->seeking) && query(IID_IBasicAudio, &graph->audio) &&
         query(IID_IVideoWindow, &graph->video);
}

// Takes a graph down in any condition, including one whose creation stopped half way, hence the
// tests of ring and control. The scope number goes first so that no reader can find the ring any
// more; then the graph is stopped, so that streaming has ended before the filters and the callback
// are let go.
void RadioGraphRelease(RadioGraph* graph) {
  if (graph->ring) {
    RemoveScope(graph->scope);
    VYNCBUFFER::Release(graph->ring);
    graph->ring = nullptr;
  }
  if (graph->control) graph->control->Stop();
  graph->grabberFilter.Release();
  graph->reader.Release();
  graph->renderer.Release();
  graph->callback.Release();
  graph->seeking.Release();
  graph->video.Release();
  graph->audio.Release();
  graph->events.Release();
  graph->control.Release();
  graph->graph.Release();
  graph->loaded = 0;
  graph->state = 0;
}

// Every output pin of the filter rendered by the graph.
void DirectShowRenderOutputPins(IGraphBuilder* graph, IBaseFilter* filter) {
  ComPointer<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddress())) || !pins) return;
  ComPointer<IPin> pin;
  // Each turn releases the previous pin before the next is fetched. Pins that cannot be rendered
  // are passed over, because RadioLoad judges success by whether the grabber ended up connected.
  while (pins->Next(1, pin.ReleaseAndGetAddress(), nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) graph->Render(pin.Get());
  }
}

// Connects reader, grabber and renderer and, if audio reached the grabber, creates the ring. The
// order matters: filters are added first, then the source is opened so that the reader can offer
// its pins, then the grabber is given its type, and only then are the pins rendered. True means
// that loaded was set.
bool RadioLoad(int device, RadioGraph* graph, const std::string& url) {
  if (!graph->graph) return false;
  // The renderer is looked up and put into the graph by hand, because rendering tries the filters
  // already in the graph before it adds others; this is how the chosen device gets used.
  graph->renderer.Assign(DirectShowFindAudioRenderer(device));
  if (!graph->renderer) return false;
  if (FAILED(CoCreateInstance(kClsidWMAsfReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(graph->reader.ReleaseAndGetAddress()))) ||
      FAILED(graph->graph->AddFilter(graph->reader.Get(), L"Reader")) ||
      FAILED(graph->graph->AddFilter(graph->renderer.Get(), L"Renderer")) ||
      FAILED(CoCreateInstance(kClsidSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(graph->grabberFilter.ReleaseAndGetAddress()))) ||
      FAILED(graph->graph->AddFilter(graph->grabberFilter.Get(), L"Grabber"))) {
    return false;
  }
  ComPointer<IFileSourceFilter> source;
  // The widened bytes are a fallback for when the ANSI conversion reports length 0. Otherwise they
  // are replaced by the converted text, whose length includes the terminating null.
  std::wstring wide(url.begin(), url.end());
  int length = MultiByteToWideChar(CP_ACP, 0, url.c_str(), -1, nullptr, 0);
  if (length > 0) {
    wide.assign(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, url.c_str(), -1, &wide[0], length);
  }
  if (FAILED(graph->reader->QueryInterface(IID_IFileSourceFilter,
                                           reinterpret_cast<void**>(source.ReleaseAndGetAddress()))) ||
      FAILED(source->Load(wide.c_str(), nullptr))) {
    return false;
  }
  ComPointer<ISampleGrabber> grabber;
  if (FAILED(graph->grabberFilter->QueryInterface(kIidSampleGrabber,
                                                  reinterpret_cast<void**>(grabber.ReleaseAndGetAddress())))) {
    return false;
  }
  AM_MEDIA_TYPE type = {};
  // Restricts the grabber's input to PCM, so that a decoder has to be connected ahead of it and
  // the ring receives plain samples rather than compressed data.
  type.majortype = MEDIATYPE_Audio;
  type.subtype = MEDIASUBTYPE_PCM;
  type.formattype = FORMAT_WaveFormatEx;
  type.bFixedSizeSamples = TRUE;
  grabber->SetMediaType(&type);
  grabber->SetOneShot(FALSE);
  grabber->SetBufferSamples(TRUE);
  DirectShowRenderOutputPins(graph->graph.Get(), graph->reader.Get());
  // Rendering all output pins may also build a video branch if the file has one; its window is
  // kept hidden and without size.
  graph->video->put_AutoShow(OAFALSE);
  graph->video->put_Visible(OAFALSE);
  graph->video->SetWindowPosition(0, 0, 0, 0);
  AM_MEDIA_TYPE connected = {};
  // The real format is known only after the pins are connected. A format block may lack the
  // trailing cbSize word, so 16 bytes are enough where WAVEFORMATEX has 18; the missing word stays
  // 0 from the initializer.
  bool ok = SUCCEEDED(grabber->GetConnectedMediaType(&connected)) && connected.pbFormat &&
            connected.cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD);
  if (ok) {
    memcpy(&graph->format, connected.pbFormat,
           connected.cbFormat < sizeof(WAVEFORMATEX) ? connected.cbFormat : sizeof(WAVEFORMATEX));
    // One second of audio: 44100 samples of 4 bytes give 176400 bytes. A format that states 0
    // bytes per second gets a ring of 1 byte, so that the capacity is not zero.
    DWORD capacity = graph->format.nAvgBytesPerSec ? graph->format.nAvgBytesPerSec : 1;
    graph->ring = VYNCBUFFER::Create(capacity);
    graph->scope = AddScope(graph->ring);
    graph->callback.Assign(new CISampleGrabberCB(graph->ring));
    grabber->SetCallback(graph->callback.Get(), 1);
    graph->state |= kRadioLoaded;
    graph->loaded = 1;
  }
  if (connected.pbFormat) CoTaskMemFree(connected.pbFormat);
  ComPointer<IUnknown> formatOwner(connected.pUnk);  // released here
  if (graph->loaded && graph->seeking) {
    graph->seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    LONGLONG duration = 0;
    // Media time counts units of 100 ns, 10000 to the millisecond: 30000000 units become 3000 ms.
    if (SUCCEEDED(graph->seeking->GetDuration(&duration))) graph->durationMs = duration / 10000;
  }
  return graph->loaded != 0;
}

RadioObject* RadioOf(CVYNDispatchEx* object) {
  return object ? static_cast<RadioObject*>(object->nativeRecord) : nullptr;
}

// Writes the state as words, such as "loaded playing" for state 3. Without a graph, or before a
// load, the text is empty.
void StateText(const RadioObject* radio, std::string* text) {
  LONG state = radio->graph ? radio->graph->state : 0;
  std::string words;
  if (state & kRadioLoaded) words += " loaded ";
  if (state & kRadioPlaying) words += " playing ";
  if (state & kRadioPaused) words += " paused ";
  // One blank between words, none at the ends.
  text->clear();
  bool blank = false;
  for (char c : words) {
    if (c == ' ') {
      // A blank is remembered rather than written, and only once text has begun. The next letter
      // writes it, so the doubled blanks between words become one and the trailing blank is lost.
      blank = !text->empty();
      continue;
    }
    if (blank) *text += ' ';
    blank = false;
    *text += c;
  }
}

// Calls the script's handler with the state text and the object itself. Script runs inside this
// call and may use the radio's members again, so state must be up to date before it is made.
bool RadioFireStateChange(CVYNDispatchEx* object, RadioObject* radio) {
  if (!radio->stateFunction) return false;
  std::string state;
  StateText(radio, &state);
  VARIANT text;
  MakeVariantString(state.c_str(), &text);
  VARIANT self;
  VariantInit(&self);
  // self borrows the object pointer without adding a reference, which is why only text is cleared
  // below.
  self.vt = VT_DISPATCH;
  self.pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(object));
  const bool continued = net_script::FireCookieFunction(object, radio->stateFunction, {text, self}) == 8193;
  VariantClear(&text);
  return continued;
}

void Truth(CVYNDispatchEx* object, VARIANT* result, bool value) {
  if (!result) return;
  CVYNDispatchEx* answer = VYNCreateReturnObject(object->OwnerWindow(), value ? 1 : 0, 1, static_cast<ULONG>(-1), 4);
  if (answer) net_script::ReturnObject(answer, result);
}

// The gate for Play, Pause and Stop. It tests the graph pointer as well, since Close leaves it
// null.
bool Loaded(const RadioObject* radio) { return radio->graph && radio->graph->loaded; }

// Runs one method call. Play, Pause and Stop change the state bits only after DirectShow accepted
// the request, then fire the event and answer 1 or 0 through Truth; Load builds its own, larger
// answer and returns early. The graph is created only at construction, so after Close these
// methods answer 0.
HRESULT Method(CVYNDispatchEx* object, RadioObject* radio, DISPID member, DISPPARAMS* params, VARIANT* result) {
  // Load takes its two arguments; Close, Play, Pause and Stop read none and
  // take any number.
  if (member == kRadioLoad && net_script::ArgumentCount(params) != 2) return DISP_E_BADPARAMCOUNT;
  RadioGraph* graph = radio->graph;
  bool ok = false;
  switch (member) {
    case kRadioLoad: {
      radio->url = net_script::AnsiArgument(params, 0);
      radio->device = VariantToInt(net_script::Argument(params, 1));
      // A graph takes one successful load; a second Load on it answers 0 and leaves what is
      // playing alone.
      ok = graph && !graph->loaded && RadioLoad(radio->device, graph, radio->url);
      if (ok) RadioFireStateChange(object, radio);
      CVYNDispatchEx* answer =
          VYNCreateReturnObject(object->OwnerWindow(), ok ? 1 : 0, 1, static_cast<ULONG>(-1), 4);
      if (!answer) return S_OK;
      const WAVEFORMATEX* format = graph ? &graph->format : nullptr;
      VYNAddUIntProperty(answer, L"PCMChannels", format ? format->nChannels : 0);
      VYNAddUIntProperty(answer, L"PCMBitsPerSample", format ? format->wBitsPerSample : 0);
      VYNAddUIntProperty(answer, L"PCMSamplesPerSecond", format ? format->nSamplesPerSec : 0);
      VYNAddUIntProperty(answer, L"PCMBytesPerSecond", format ? format->nAvgBytesPerSec : 0);
      // The answer is handed over to the caller, or released here when the script ignores the
      // return value.
      if (result) {
        net_script::ReturnObject(answer, result);
      } else {
        answer->Release();
      }
      return S_OK;
    }
    case kRadioClose:
      // Answers as Stop does: a graph never loaded has nothing to stop (0);
      // it is released all the same.
      if (graph) {
        if (graph->control) {
          HRESULT stopped = graph->control->Stop();
          ok = graph->loaded && SUCCEEDED(stopped);
        }
        RadioGraphRelease(graph);
        delete graph;
        radio->graph = nullptr;
      }
      break;
    case kRadioPlay:
      if (Loaded(radio)) {
        HRESULT hr = graph->control->Run();
        // S_FALSE means that the graph is still on its way to running, as happens while a network
        // source fills its buffers, so it counts as success.
        ok = hr == S_OK || hr == S_FALSE;
        // From paused, state 5 becomes (5 | 2) & ~4 = 3, loaded and playing. Pause does the
        // reverse and turns 3 into 5.
        if (ok) graph->state = (graph->state | kRadioPlaying) & ~kRadioPaused;
      }
      break;
    case kRadioPause:
      if (Loaded(radio)) {
        ok = SUCCEEDED(graph->control->Pause());
        if (ok) graph->state = (graph->state | kRadioPaused) & ~kRadioPlaying;
      }
      break;
    case kRadioStop:
      if (Loaded(radio)) {
        ok = SUCCEEDED(graph->control->Stop());
        // Stopping keeps the place in the stream, so the graph is sought back to 0 to make the
        // next Play start at the beginning.
        LONGLONG zero = 0;
        if (graph->seeking) {
          graph->seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        }
        if (ok) graph->state &= ~(kRadioPlaying | kRadioPaused);
      }
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  // Close fires no event, and a request that failed leaves the state as it was and fires none
  // either.
  if (ok && member != kRadioClose) RadioFireStateChange(object, radio);
  Truth(object, result, ok);
  return S_OK;
}

HRESULT PropertyGet(RadioObject* radio, DISPID member, VARIANT* result) {
  VARIANT value;
  VariantInit(&value);
  RadioGraph* graph = radio->graph;
  switch (member) {
    case kRadioPosition:
      MakeVariantDouble(graph ? graph->position : 0, &value);
      break;
    case kRadioVolume: {
      long volume = 0;
      // -1 stands for no readable volume: no graph, no audio interface, or a failed query.
      bool ok = graph && graph->audio && SUCCEEDED(graph->audio->get_Volume(&volume));
      MakeVariantDouble(ok ? RadioVolumeToPercent(volume) : -1.0, &value);
      break;
    }
    case kRadioState: {
      std::string text;
      StateText(radio, &text);
      MakeVariantString(text.c_str(), &value);
      break;
    }
    case kRadioOnStateChange: {
      // The handler is kept as a cookie of the global interface table and is fetched as a pointer
      // for each read; an unset handler reads as null.
      IDispatch* function = radio->stateFunction ? GITGetIDispatch(radio->stateFunction) : nullptr;
      if (function) {
        value.vt = VT_DISPATCH;
        value.pdispVal = function;
      } else {
        MakeVariantNull(&value);
      }
      break;
    }
    case kRadioScope:
      // A closed or never loaded radio has no ring: 0 names none.
      MakeVariantULong(&value, graph && graph->ring ? graph->scope : 0);
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  // The string or object moves into result without a copy, so value must not be cleared in that
  // case; without a result it is freed here.
  if (result) {
    *result = value;
  } else {
    VariantClear(&value);
  }
  return S_OK;
}

HRESULT PropertyPut(RadioObject* radio, DISPID member, DISPPARAMS* params) {
  // The value of a put is its one (named) argument.
  if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
  const VARIANT* value = &params->rgvarg[0];
  RadioGraph* graph = radio->graph;
  switch (member) {
    case kRadioPosition: {
      VARIANT number;
      VariantInit(&number);
      double seconds = 0;
      // A value that does not convert to a number counts as 0, the start of the stream.
      if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_R8))) seconds = number.dblVal;
      if (graph) {
        graph->position = seconds;
        if (graph->seeking && graph->loaded) {
          // Seeking goes by whole seconds in units of 100 ns: 12.7 is cut to 12 and seeks to
          // 120000000, while Position still reads back 12.7. Before a load the value is only
          // stored.
          LONGLONG at = static_cast<LONGLONG>(seconds) * 10000000LL;
          graph->seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        }
      }
      return S_OK;
    }
    case kRadioVolume: {
      VARIANT number;
      VariantInit(&number);
      double percent = 0;
      if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_R8))) percent = number.dblVal;
      if (graph && graph->audio) graph->audio->put_Volume(RadioPercentToVolume(percent));
      return S_OK;
    }
    case kRadioOnStateChange:
      // The old handler is revoked whatever the new value is, so assigning something that is no
      // object, such as null, removes the handler.
      if (radio->stateFunction) GITRevokeInterface(radio->stateFunction);
      radio->stateFunction = 0;
      if (IDispatch* function = VariantGetDispatch(value)) radio->stateFunction = GITRegisterInterface(function);
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// Binds the script names to the ids that RadioObjectDispatch tests by range. A new id has to keep
// the methods between Load and Stop and the properties between Position and Scope.
void RegisterRadioMembers(CVYNDispatchEx* object) {
  net_script::RegisterMethod(object, kRadioLoad, L"Load");
  net_script::RegisterMethod(object, kRadioClose, L"Close");
  net_script::RegisterMethod(object, kRadioPlay, L"Play");
  net_script::RegisterMethod(object, kRadioPause, L"Pause");
  net_script::RegisterMethod(object, kRadioStop, L"Stop");
  for (auto [member, name] : {std::pair<DISPID, const wchar_t*>{kRadioPosition, L"Position"},
                              {kRadioVolume, L"Volume"},
                              {kRadioState, L"State"},
                              {kRadioOnStateChange, L"VYNOnStateChange"},
                              {kRadioScope, L"Scope"}}) {
    DispatchExRegisterProperty(member, name, object->Members(), object->Flags(), nullptr);
  }
}

}  // namespace

LONG RadioPercentToVolume(double percent) {
  // The logarithm has no value at 0, so 0 and anything below it go straight to -100 dB. For 50
  // percent, 20 * log10(0.5) is -6.02 dB, which comes out as -602 after the cast.
  double db = percent <= 0 ? -100.0 : 20.0 * std::log10(percent / 100.0);
  if (db > 100.0) db = 100.0;
  if (db < -100.0) db = -100.0;
  return static_cast<LONG>(db * 100);
}

double RadioVolumeToPercent(LONG volume) {
  // Integer division drops the fraction of a dB, so the way back is not exact: -602 becomes -6 dB
  // and then 50.1 percent, and -10000 becomes 0.001 percent.
  LONG db = volume / 100;
  double percent = std::pow(10.0, db / 20.0) * 100.0;
  return percent < 0 ? 0 : percent;
}

VYNCBUFFER* RadioScopeRing(ULONG scope) {
  ScopeTable& table = Scopes();
  SectionLock lock(table.lock.get());
  auto found = table.rings.find(scope);
  // The caller's reference is taken while the table is still locked; otherwise RemoveScope could
  // free the ring between the lookup and the AddRef.
  return found == table.rings.end() ? nullptr : VYNCBUFFER::AddRef(found->second);
}

HRESULT RadioObjectGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT RadioObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  // Calls from the object machinery itself come first: register creates the native record, destroy
  // frees it, and other housekeeping states are accepted without action.
  if (net_script::IsHousekeeping(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new RadioObject();
    } else if (object->CallState() == kCallStateDestroy) {
      RadioObject* radio = RadioOf(object);
      // The record is taken off the object before it is freed, so a call arriving during the
      // teardown finds null and is turned away.
      object->nativeRecord = nullptr;
      if (radio) {
        if (radio->stateFunction) GITRevokeInterface(radio->stateFunction);
        if (radio->graph) {
          RadioGraphRelease(radio->graph);
          delete radio->graph;
        }
        delete radio;
      }
    }
    return S_OK;
  }
  // Script's new arrives on the class object; the graph and the members belong to the created
  // instance, not to that object.
  if (flags & DISPATCH_CONSTRUCT) {
    CVYNDispatchEx* created = net_script::NewObjectOfClass(object);
    if (!created) return E_OUTOFMEMORY;
    RadioObject* radio = RadioOf(created);
    radio->graph = new RadioGraph();
    bool made = RadioGraphCreate(radio->graph);
    // The script gets an object even when DirectShow is not available: its result is 0 and its
    // graph null, and Load, Play, Pause and Stop then answer 0.
    if (!made) {
      RadioGraphRelease(radio->graph);
      delete radio->graph;
      radio->graph = nullptr;
    }
    RegisterRadioMembers(created);
    DispatchExSetResult(created, made ? 1 : 0, 1, static_cast<ULONG>(-1), 4);
    net_script::ReturnObject(created, result);
    return S_OK;
  }
  RadioObject* radio = RadioOf(object);
  if (!radio) return DISP_E_MEMBERNOTFOUND;
  if (member >= kRadioLoad && member <= kRadioStop) {
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    return Method(object, radio, member, params, result);
  }
  if (member < kRadioPosition || member > kRadioScope) return DISP_E_MEMBERNOTFOUND;
  // Puts are looked at before gets, so a call that carries both flags is treated as a put. State
  // and Scope refuse to be written.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (member == kRadioState || member == kRadioScope) return DISP_E_MEMBERNOTFOUND;
    return PropertyPut(radio, member, params);
  }
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  return PropertyGet(radio, member, result);
}

void InstallRadioClass() { SetScriptClassCallbacks(L"VYNRadio", RadioObjectGetDispID, RadioObjectDispatch); }
