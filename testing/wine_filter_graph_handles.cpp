// A stand-alone check of the platform, not part of the build or of the tests:
// makes a DirectShow filter graph, asks it for the interfaces the sound
// player and the radio ask for, lets everything go, and prints how many
// handles the process gained. Under Wine (with no wave-out device, as on the
// test machines) every graph after the first leaves one handle behind:
//   round 0: handles +18
//   round 1: handles +1   ... and +1 for every further round
// The resource-growth check of the tests counts that handle for each graph a
// test makes (SoundPlayerTest.Mp3FilesThatDoNotRenderPlayNothing,
// RadioClassTest.MembersBeforeAndAfterAFailedLoad).
//
// Build and run:
//   x86_64-w64-mingw32-g++ -O1 -static -I. -o /tmp/graph_handles.exe testing/wine_filter_graph_handles.cpp \
//       -lole32 -lstrmiids -luuid
//   scripts/with-wine.sh build/x86_64 scripts/wine-exec.sh build/x86_64 /tmp/graph_handles.exe
#include <windows.h>
#include <dshow.h>

#include <cstdio>

#include "testing/handle_count.h"

using vyncc_testing::CountHandles;

int main() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (int round = 0; round < 8; ++round) {
    long before = CountHandles();
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph)))) {
      std::printf("no filter graph\n");
      return 1;
    }
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    IMediaSeeking* seeking = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
    graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    if (seeking) seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    if (seeking) seeking->Release();
    if (events) events->Release();
    if (control) control->Release();
    graph->Release();
    Sleep(200);
    std::printf("round %d: handles %+ld\n", round, CountHandles() - before);
  }
  CoUninitialize();
  return 0;
}
