// The device layer under the sound streams: a circular playback buffer and a
// circular capture buffer with play/write and capture/read cursors, as the
// system's DirectSound offers them. Two layers sit behind this interface:
// DirectSound itself, used where the system lists wave devices, and a null
// device of our own that runs the cursors on the real-time clock, writes
// what is played to memory or a WAV file and captures silence, a tone or a
// WAV file (for machines without audio hardware and for tests).
//
// A buffer is used by its stream's owner thread and by the page thread's
// pause/resume/stop calls; the implementations take their own lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/sound_wav.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

class SoundPlaybackBuffer {
 public:
  virtual ~SoundPlaybackBuffer() {}
  // Copies length bytes into the buffer from offset, wrapping at its size.
  virtual bool Write(DWORD offset, const void* data, DWORD length) = 0;
  // Copies length bytes out of the buffer from offset, wrapping.
  virtual bool Read(DWORD offset, void* out, DWORD length) = 0;
  virtual bool GetPosition(DWORD* play, DWORD* write) = 0;
  virtual bool SetPosition(DWORD play) = 0;
  // Plays from the play cursor; without loop it stops at the end of the
  // buffer (the cursor back at 0).
  virtual bool Play(bool loop) = 0;
  virtual bool Stop() = 0;
  // Whether the buffer plays now (a buffer that does not loop stops by
  // itself at its end).
  virtual bool IsPlaying() = 0;
  // Hundredths of a dB, -10000 (silence) to 0.
  virtual bool SetVolume(LONG volume) = 0;
};

class SoundCaptureBuffer {
 public:
  virtual ~SoundCaptureBuffer() {}
  virtual bool Start(bool loop) = 0;
  virtual bool Stop() = 0;
  virtual bool GetPosition(DWORD* capture, DWORD* read) = 0;
  virtual bool Read(DWORD offset, void* out, DWORD length) = 0;
};

class SoundDeviceLayer {
 public:
  virtual ~SoundDeviceLayer() {}
  // A buffer of size bytes on a waveOut device (-1 the default), its
  // cooperative level set for the owner window (null: the desktop). Null
  // when the device or the buffer cannot be made.
  virtual std::unique_ptr<SoundPlaybackBuffer> OpenPlayback(HWND owner, int device, const SoundFormat& format,
                                                            DWORD size) = 0;
  virtual std::unique_ptr<SoundCaptureBuffer> OpenCapture(int device, const SoundFormat& format,
                                                          DWORD size) = 0;
};

// The layer the streams open their buffers on: the one set, else DirectSound
// where the system lists wave devices, else the null device.
SoundDeviceLayer* CurrentSoundDeviceLayer();
// Sets the layer (null: back to the choice above); start-up or tests only,
// before streams are opened. The layer must outlive its streams.
void SetSoundDeviceLayer(SoundDeviceLayer* layer);
// The system's DirectSound layer (null when DirectSound cannot be loaded).
SoundDeviceLayer* DirectSoundLayer();

// The null device: device indexes -1 and 0 open, others do not.
class NullSoundDevice : public SoundDeviceLayer {
 public:
  std::unique_ptr<SoundPlaybackBuffer> OpenPlayback(HWND owner, int device, const SoundFormat& format,
                                                    DWORD size) override;
  std::unique_ptr<SoundCaptureBuffer> OpenCapture(int device, const SoundFormat& format, DWORD size) override;

  // Capture sources (for every capture buffer opened from now on).
  void SetCaptureSilence();
  // A sine of the frequency and peak amplitude (0-32767, scaled to 8 bits
  // for 8-bit formats), the same on every channel.
  void SetCaptureTone(int frequencyHz, int amplitude);
  // The sample bytes of a WAV file, looped (taken as bytes of the capture
  // format); false when the file cannot be read.
  bool SetCaptureWav(const char* path);

  // Collects everything played from now on (with the format of the first
  // buffer that plays); TakePlayed hands it over and stops collecting.
  void CollectPlayed();
  void TakePlayed(std::vector<uint8_t>* bytes, SoundFormat* format);
  // Bytes played by every buffer since the device was made.
  uint64_t PlayedBytes();
  // Number of playback buffers open now.
  LONG OpenPlaybackBuffers();

  // Called by the buffers (under their own lock).
  void Played(const SoundFormat& format, const uint8_t* bytes, size_t length);
  void FillCapture(const SoundFormat& format, uint64_t startByte, uint8_t* out, size_t length);
  void BufferOpened(LONG change);

 private:
  enum class Source { kSilence, kTone, kWav };
  CriticalSection lock_;
  Source source_ = Source::kSilence;
  int frequency_ = 0;
  int amplitude_ = 0;
  std::vector<uint8_t> wav_;
  bool collecting_ = false;
  bool haveFormat_ = false;
  SoundFormat collectedFormat_;
  std::vector<uint8_t> collected_;
  uint64_t played_ = 0;
  volatile LONG openBuffers_ = 0;
};

// The process's null device.
NullSoundDevice* GetNullSoundDevice();
