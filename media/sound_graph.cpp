/*
 * Builds a DirectShow graph for a file and puts thin transport controls over it.
 * DirectShowGraphOpen creates the graph manager, queries its control, event and seeking
 * interfaces, then adds the renderer that DirectShowFindAudioRenderer picked before rendering the
 * file. It sets loaded only after rendering succeeds, and Run, Pause and the seeks return false
 * until then. COM must already be initialised on the thread that opens a graph.
 */
#include "media/sound_graph.h"

#include <mmsystem.h>

#include <cwchar>
#include <string>

SoundGraph::~SoundGraph() {
  if (control) control->Stop();
}

bool SoundGraph::Run() { return loaded && control && SUCCEEDED(control->Run()); }

bool SoundGraph::Pause() { return loaded && control && SUCCEEDED(control->Pause()); }

bool SoundGraph::StopAndRewind() {
  if (!loaded || !control) return false;
  bool stopped = SUCCEEDED(control->Stop());
  // The seek's result is dropped: the return value tells only whether the stop worked.
  SeekSeconds(0);
  return stopped;
}

bool SoundGraph::SeekSeconds(double seconds) {
  if (!loaded || !seeking) return false;
  // The cast drops the fraction before scaling to 100 ns units, so 2.9 becomes 2 s, or 20000000.
  LONGLONG at = static_cast<LONGLONG>(seconds) * 10000000LL;
  return SUCCEEDED(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
}

IBaseFilter* DirectShowFindAudioRenderer(int device) {
  WAVEOUTCAPSW caps = {};
  if (waveOutGetDevCapsW(static_cast<UINT_PTR>(device < 0 ? 0 : device), &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
    return nullptr;
  }
  ComPointer<ICreateDevEnum> devices;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(devices.ReleaseAndGetAddress())))) {
    return nullptr;
  }
  ComPointer<IEnumMoniker> monikers;
  IBaseFilter* found = nullptr;
  // An empty category yields S_FALSE and a null enumerator, which FAILED would let through.
  if (devices->CreateClassEnumerator(CLSID_AudioRendererCategory, monikers.ReleaseAndGetAddress(), 0) != S_OK ||
      !monikers) {
    return nullptr;
  }
  ComPointer<IMoniker> moniker;
  while (!found && monikers->Next(1, moniker.ReleaseAndGetAddress(), nullptr) == S_OK) {
    ComPointer<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      reinterpret_cast<void**>(bag.ReleaseAndGetAddress())))) {
      continue;
    }
    VARIANT name;
    VariantInit(&name);
    // szPname holds at most 31 characters, so a longer friendly name can match only by its
    // beginning.
    if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR && name.bstrVal &&
        wcsncmp(name.bstrVal, caps.szPname, wcslen(caps.szPname)) == 0) {
      moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&found));
    }
    // Frees the BSTR on every pass, matched or not.
    VariantClear(&name);
  }
  return found;
}

bool DirectShowGraphOpen(const char* path, SoundGraph* graph, int device) {
  if (!path || !*path) return false;
  // With -1 the length counts the terminating null.
  int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length);
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(graph->graph.ReleaseAndGetAddress()))) ||
      FAILED(graph->graph->QueryInterface(IID_IMediaControl,
                                          reinterpret_cast<void**>(graph->control.ReleaseAndGetAddress()))) ||
      FAILED(graph->graph->QueryInterface(IID_IMediaEventEx,
                                          reinterpret_cast<void**>(graph->events.ReleaseAndGetAddress()))) ||
      FAILED(graph->graph->QueryInterface(IID_IMediaSeeking,
                                          reinterpret_cast<void**>(graph->seeking.ReleaseAndGetAddress())))) {
    return false;
  }
  graph->seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
  ComPointer<IBaseFilter> renderer(DirectShowFindAudioRenderer(device));
  if (!renderer) return false;
  // Added before RenderFile, which tries filters already in the graph first; otherwise the sound
  // could go to the default device.
  bool added = SUCCEEDED(graph->graph->AddFilter(renderer.Get(), L"Audio Renderer"));
  if (!added || FAILED(graph->graph->RenderFile(wide.c_str(), nullptr))) return false;
  graph->loaded = 1;
  LONGLONG duration = 0;
  // 100 ns units to ms: 25000000 gives 2500. On failure durationMs keeps its value and the open
  // still succeeds.
  if (SUCCEEDED(graph->seeking->GetDuration(&duration))) graph->durationMs = duration / 10000;
  return true;
}
