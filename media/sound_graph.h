// DirectShow filter graphs of the sound code: an MP3 file rendered to the
// audio renderer of a waveOut device (the player and GetSoundInfo), and the
// renderer lookup the radio shares.
//
// A graph is used by its player's thread and by the page thread's pause,
// resume, stop and position calls (DirectShow's interfaces are free-threaded
// in the filter graph manager).
#pragma once

#include <windows.h>

#include <dshow.h>

#include <cstdint>

#include "runtime/com_pointer.h"

struct SoundGraph {
  // Released last to first: seeking, events, control, then the graph.
  ComPointer<IGraphBuilder> graph;
  ComPointer<IMediaControl> control;
  ComPointer<IMediaEventEx> events;
  ComPointer<IMediaSeeking> seeking;
  int64_t durationMs = 0;
  int loaded = 0;

  SoundGraph() = default;
  // Stops the graph; the members release the interfaces.
  ~SoundGraph();
  SoundGraph(const SoundGraph&) = delete;
  SoundGraph& operator=(const SoundGraph&) = delete;

  bool Run();
  bool Pause();
  // Stops and seeks back to the start.
  bool StopAndRewind();
  // Seeks to whole seconds (absolute).
  bool SeekSeconds(double seconds);
};

// Renders the file into a new graph on the waveOut device's renderer;
// loaded (and the duration in ms) on success.
bool DirectShowGraphOpen(const char* path, SoundGraph* graph, int device);

// The audio renderer whose friendly name begins with the waveOut device's
// name (one reference for the caller), or null.
IBaseFilter* DirectShowFindAudioRenderer(int device);
