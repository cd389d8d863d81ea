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

struct SoundGraph {
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaEventEx* events = nullptr;
  IMediaSeeking* seeking = nullptr;
  int64_t durationMs = 0;
  int loaded = 0;

  SoundGraph() = default;
  // Stops the graph and releases seeking, events, control and the graph.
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
