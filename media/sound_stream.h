// VYNAUDIO: one PCM audio stream of the sound code: a playback or a capture
// buffer of the sound device layer, the bookkeeping of its cursors, a level
// meter that measures the blocks that pass and a 10 ms ring (VYNCBUFFER) for
// the audio meter and scope behaviours.
//
// Players, recorders and tune players own their stream through a
// std::shared_ptr; the owner's thread and the page thread (pause, resume,
// stop, position) use it without a common lock: the buffers lock
// themselves. The tone routine holds `toneLock` around one tone.
#pragma once

#include <windows.h>

#include <memory>

#include "media/sound_device.h"
#include "media/sound_samples.h"
#include "media/sound_wav.h"
#include "runtime/audio_buffer.h"
#include "runtime/locks.h"

class VYNAUDIO {
 public:
  // A closed stream; bufferSize -1 means two seconds.
  VYNAUDIO(int channels, int samplesPerSecond, int bitsPerSample, int bufferSize, double gain);
  ~VYNAUDIO();
  VYNAUDIO(const VYNAUDIO&) = delete;
  VYNAUDIO& operator=(const VYNAUDIO&) = delete;

  // Opens one playback (capture) buffer of the stream's size on a device
  // index (-1 the default); true when opened.
  bool OpenPlayback(HWND owner, int deviceIndex);
  bool OpenCapture(int deviceIndex);

  // Copies length bytes of data (null: silence) into the playback buffer
  // from offset 0.
  bool WritePlayBuffer(DWORD length, const void* data);
  // Sets the play cursor and starts playing (looping or not).
  bool PlayFrom(DWORD offset, bool loop);
  bool SetPlayPosition(DWORD offset);
  // Plays with the stored play flags (resume).
  bool Play();
  // Stops playing where it is (pause); the new playing flag.
  int Pause();
  // Stops playing (cursor back at 0) or capturing; the new playing or
  // capturing flag.
  int Stop();
  // Only a change reaches the buffer.
  void SetMute(bool mute);
  // Reads the cursors: the bytes played since the last poll and in all.
  // A buffer that stopped by itself at its end has played all of it, however
  // late the poll (the cursor is back at the start then).
  bool UpdatePlayCursor();
  // The length bytes that end at the last play cursor, when at least that
  // many were played since the last poll.
  DWORD ReadPlayed(DWORD length, void* buffer);
  bool StartCapture();
  bool UpdateCaptureCursor();
  // length bytes at the read position when available (1), else 0.
  int ReadCaptured(DWORD length, void* buffer);

  // Distance from a to b wrapping at the buffer size.
  DWORD CursorDistance(DWORD a, DWORD b) const;

  const SoundFormat& Format() const { return format_; }
  DWORD BufferSize() const { return bufferSize_; }
  double BufferSeconds() const { return bufferSeconds_; }
  double Gain() const { return gain_; }
  int DeviceIndex() const { return deviceIndex_; }
  bool Opened() const { return opened_ != 0; }
  bool Playing() const { return playing_ != 0; }
  bool Capturing() const { return capturing_ != 0; }
  bool Muted() const { return muted_ != 0; }
  // Bytes played since the last start (as the last poll saw them).
  DWORD TotalPlayed() const { return totalPlayed_; }
  DWORD PlayedSincePoll() const { return playedSincePoll_; }
  DWORD CaptureAvailable() const { return captureAvailable_; }
  AudioLevelMeter* Meter() { return &meter_; }
  VYNCBUFFER* Ring() { return ring_; }
  CRITICAL_SECTION* ToneLock() { return toneLock_.get(); }
  void ClearCapturing() { capturing_ = 0; }

 private:
  volatile LONG opened_ = 0;
  int deviceIndex_ = -1;
  volatile LONG playing_ = 0;
  volatile LONG capturing_ = 0;
  volatile LONG muted_ = 0;
  CriticalSection toneLock_{4000};
  std::unique_ptr<SoundPlaybackBuffer> playback_;
  std::unique_ptr<SoundCaptureBuffer> capture_;
  SoundFormat format_;
  double bufferSeconds_ = 0;
  DWORD bufferSize_ = 0;
  AudioLevelMeter meter_;
  VYNCBUFFER* ring_ = nullptr;
  // Playback bookkeeping.
  DWORD playCursor_ = 0, writeCursor_ = 0, lastPlay_ = 0, lastWrite_ = 0;
  DWORD playedSincePoll_ = 0, totalPlayed_ = 0;
  // Capture bookkeeping.
  DWORD readPosition_ = 0, captureAvailable_ = 0;
  double gain_ = 1.0;
  volatile LONG loop_ = 0;
};

using AudioStreamPointer = std::shared_ptr<VYNAUDIO>;

// A stream holder that threads may read and replace: every read is a copy
// taken under the holder's lock.
class AudioStreamHolder {
 public:
  AudioStreamPointer Get() const {
    SectionLock lock(lock_.get());
    return stream_;
  }
  void Set(AudioStreamPointer stream) {
    SectionLock lock(lock_.get());
    stream_.swap(stream);
    lock.Unlock();
  }
  bool IsSet() const { return Get() != nullptr; }

 private:
  mutable CriticalSection lock_;
  AudioStreamPointer stream_;
};
