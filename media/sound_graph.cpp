#include "media/sound_graph.h"

#include <mmsystem.h>

#include <cwchar>
#include <string>

namespace {

template <typename T>
void ReleaseCom(T*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

}  // namespace

SoundGraph::~SoundGraph() {
  if (control) control->Stop();
  ReleaseCom(seeking);
  ReleaseCom(events);
  ReleaseCom(control);
  ReleaseCom(graph);
}

bool SoundGraph::Run() { return loaded && control && SUCCEEDED(control->Run()); }

bool SoundGraph::Pause() { return loaded && control && SUCCEEDED(control->Pause()); }

bool SoundGraph::StopAndRewind() {
  if (!loaded || !control) return false;
  bool stopped = SUCCEEDED(control->Stop());
  SeekSeconds(0);
  return stopped;
}

bool SoundGraph::SeekSeconds(double seconds) {
  if (!loaded || !seeking) return false;
  LONGLONG at = static_cast<LONGLONG>(seconds) * 10000000LL;
  return SUCCEEDED(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
}

IBaseFilter* DirectShowFindAudioRenderer(int device) {
  WAVEOUTCAPSW caps = {};
  if (waveOutGetDevCapsW(static_cast<UINT_PTR>(device < 0 ? 0 : device), &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
    return nullptr;
  }
  ICreateDevEnum* devices = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(&devices)))) {
    return nullptr;
  }
  IEnumMoniker* monikers = nullptr;
  IBaseFilter* found = nullptr;
  if (devices->CreateClassEnumerator(CLSID_AudioRendererCategory, &monikers, 0) == S_OK && monikers) {
    IMoniker* moniker = nullptr;
    while (!found && monikers->Next(1, &moniker, nullptr) == S_OK) {
      IPropertyBag* bag = nullptr;
      if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
        VARIANT name;
        VariantInit(&name);
        if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR && name.bstrVal &&
            wcsncmp(name.bstrVal, caps.szPname, wcslen(caps.szPname)) == 0) {
          moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&found));
        }
        VariantClear(&name);
        bag->Release();
      }
      moniker->Release();
    }
    monikers->Release();
  }
  devices->Release();
  return found;
}

bool DirectShowGraphOpen(const char* path, SoundGraph* graph, int device) {
  if (!path || !*path) return false;
  int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], length);
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph->graph))) ||
      FAILED(graph->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&graph->control))) ||
      FAILED(graph->graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&graph->events))) ||
      FAILED(graph->graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&graph->seeking)))) {
    return false;
  }
  graph->seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
  IBaseFilter* renderer = DirectShowFindAudioRenderer(device);
  if (!renderer) return false;
  bool added = SUCCEEDED(graph->graph->AddFilter(renderer, L"Audio Renderer"));
  renderer->Release();
  if (!added || FAILED(graph->graph->RenderFile(wide.c_str(), nullptr))) return false;
  graph->loaded = 1;
  LONGLONG duration = 0;
  if (SUCCEEDED(graph->seeking->GetDuration(&duration))) graph->durationMs = duration / 10000;
  return true;
}
