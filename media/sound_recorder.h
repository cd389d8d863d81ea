// The sound recorder: captures PCM audio from a waveIn device through a
// VYNAUDIO stream on a thread of its own, in 10 ms chunks that go into a WAV
// file (when a path is given) and always into memory; stopping it finishes
// the file and the chunks become a RecordedSound.
//
// Shared (std::shared_ptr) by the page's handle and the capture thread. Stop
// runs on the page's thread and joins the capture thread before the file's
// header is written, so no chunk reaches the file or the list after it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "media/sound_player.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "media/sound_wav.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

struct SoundRecordRequest {
  HWND owner = nullptr;
  int device = -1;  // waveIn index, -1 the default
  int channels = 1;
  int samplesPerSecond = 8000;
  int bitsPerSample = 16;
  std::string path;  // "" for memory only; "+path" appends
  std::string password;
  double gain = 1.0;
};

class SoundRecorder {
 public:
  explicit SoundRecorder(const SoundRecordRequest& request);
  ~SoundRecorder();

  LONG Status() const { return status_; }
  bool Alive() const { return alive_ != 0; }
  AudioStreamPointer Stream() const { return stream_.Get(); }
  const SoundFormat& Format() const { return format_; }
  // Bytes captured so far (in memory).
  size_t CapturedBytes();

  // Stops capturing, waits for the capture thread and finishes the file.
  void Stop();
  // The chunks captured, joined and taken out of the recorder, as a sound.
  RecordedSoundPointer TakeRecordedSound();

 private:
  friend std::shared_ptr<SoundRecorder> SoundRecorderCreate(const SoundRecordRequest& request);
  bool Start(const std::shared_ptr<SoundRecorder>& self);
  void CaptureLoop();

  HWND owner_;
  volatile LONG alive_ = 0;
  ScopedHandle file_;
  SoundTrailerPayload payload_;
  int device_;
  SoundFormat format_;
  AudioStreamHolder stream_;
  CriticalSection chunkLock_;
  std::vector<std::vector<uint8_t>> chunks_;
  SoundThread thread_;
  double gain_;
  std::string password_;
  std::string path_;
  volatile LONG status_ = kSoundFailed;
  CriticalSection stopLock_;
  bool finished_ = false;
};

using SoundRecorderPointer = std::shared_ptr<SoundRecorder>;

// Makes and starts a recorder: empty when the file does not open or the
// capture device does not open. A capture buffer that does not start still
// gives a recorder (it records nothing).
SoundRecorderPointer SoundRecorderCreate(const SoundRecordRequest& request);
