// The audio of a call between the voice engine and the user: the two hooks
// the engine calls with every 10 ms frame of a call's channel (microphone
// before encoding, received audio before playout), and what they do with
// it: the microphone let through or silenced by focus, conference and mute,
// the other conference members' received audio and a sound played into the
// call mixed into what is sent, the played sound mixed into what is heard,
// both directions handed to the call's recording, and a copy of each frame
// kept for audio scopes.
//
// Recording: SIPRecordStart opens the call's recording (a WAV file, or
// memory that is written to the file when it ends); every microphone frame
// then appends one mono frame mixing what was sent and what was received,
// enciphered with the recording password when there is one;
// SIPRecordFinish writes the WAV header and the sound trailer.
//
// Ownership: every session record owns one SIPCallAudio (made with it,
// freed with it). The hooks hold a holder of their call while the engine
// may call them (SIPAttachCallAudio to SIPDetachCallAudio).
// Threads: the hooks run on the engine's capture and playout threads; the
// words of the record they read (mute, focus, conference) are single words
// read without a lock; the rings have their own locks; the recording runs
// under the record's "SIPREC" lock, which the hooks only try to take (a
// microphone frame that finds it taken waits for the next one; received
// audio goes to a buffer of its own).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/resampler.h"
#include "media/sound_wav.h"
#include "runtime/audio_buffer.h"
#include "runtime/blowfish.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/recording_writer.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_session.h"

// A locked ring of 16-bit samples; when full, the oldest samples go.
class SIPAudioRing {
 public:
  explicit SIPAudioRing(size_t capacity = 0) { Reset(capacity); }
  void Reset(size_t capacity);
  size_t Capacity();
  void Write(const int16_t* samples, size_t count);
  // count samples into out: false (out zero-filled, nothing taken) when
  // fewer are held.
  bool Read(int16_t* out, size_t count);
  size_t Held();

 private:
  CriticalSection lock_;
  std::vector<int16_t> data_;
  size_t read_ = 0;
  size_t held_ = 0;
};

// What the speaker hook received, kept for the recording by its place in
// the call's time. The microphone hook takes it a frame at a time, a fixed
// delay behind the newest frame: the engine's capture and playout threads
// each keep their own 10 ms clock, and either may run late, so the far
// side's audio keeps one offset from what this side sent in the recording.
// A sample that is not there when its turn comes (late, or already
// overwritten) is silence and is never taken later; no sample is taken
// twice. The buffer holds more than the sent frames that may wait for the
// recording lock (a second), so that those still find their time's audio.
// When the far side stops for a quarter of a second (a hold, a stalled
// playout), or the recording falls behind by more than the buffer holds,
// the delay is taken up again from what comes next.
class SIPReceivedTimeline {
 public:
  // Empties it; its rate comes with the next write.
  void Clear();
  // Appends count samples received at rate (a new rate starts it anew).
  void Write(const int16_t* samples, size_t count, int rate);
  // The rate of what it holds (0 before the first write).
  int Rate();
  // The count samples whose turn it is into out (silence where there are
  // none).
  void Take(int16_t* out, size_t count);

 private:
  CriticalSection lock_;
  std::vector<int16_t> data_;
  int rate_ = 0;
  int64_t delay_ = 0;
  int64_t stopped_ = 0;  // samples the far side may stop for and keep its offset
  int64_t written_ = 0;  // samples written since the start
  int64_t next_ = 0;     // the place of the next sample to take
  int64_t taken_ = 0;    // the place after the last received sample taken
  bool aligned_ = false;
};

// What the speaker hook of one conference member leaves for another: its
// received audio at its rate.
struct SIPConferenceSource {
  uint32_t from = 0;  // the contributing call's session id
  int rate = 0;
  SIPAudioRing ring;
};

struct SIPCallAudio {
  // Set by the hooks on each frame (read by the media thread).
  volatile LONG microphoneFrames = 0;
  volatile LONG speakerFrames = 0;
  // The other conference members' received audio, one source per member.
  CriticalSection sourcesLock;
  std::vector<std::unique_ptr<SIPConferenceSource>> sources;
  webrtc::Resampler sourceResampler;  // capture thread only
  // The taps of audio scopes: every frame the microphone hook sent and
  // every frame the speaker hook passed on (after mute and focus), as
  // 16-bit bytes; 320 bytes until a scope sizes them to its window.
  VYNCBUFFER* microphoneTap = VYNCBUFFER::Create(320);
  VYNCBUFFER* speakerTap = VYNCBUFFER::Create(320);

  // Recording, under the record's "SIPREC" lock.
  RecordingState recording;
  SIPReceivedTimeline received;       // what the speaker hook heard (its own lock)
  int recordRate = 0;                 // the file's rate, set when recording starts
  // Sent frames that came while the page held the recording lock, written
  // before the next frame (capture thread only).
  std::vector<int16_t> pendingSent;
  int pendingRate = 0;
  // Cleared when a recording starts; used under the recording lock.
  webrtc::Resampler recordResampler;    // sent frames
  webrtc::Resampler receivedResampler;  // received audio
  bool receivedUnrecordable = false;     // told once a recording: the received audio failed to resample
  ScopedHandle recordHandle;
  // Recorded chunks of a "*" recording (made when one starts: most records
  // never record).
  std::unique_ptr<KeyedList, void (*)(KeyedList*)> recordMemory{nullptr, KeyedList::Delete};
  std::unique_ptr<BlowfishContext> cipher;
  std::string recordPath;             // the file the recording ends in
  // The trailer of the file a recording written as it comes appends to
  // (its info text stays unless the call gives another).
  SoundTrailerPayload recordPayload;

  SIPCallAudio() = default;
  ~SIPCallAudio();
  SIPCallAudio(const SIPCallAudio&) = delete;
  SIPCallAudio& operator=(const SIPCallAudio&) = delete;
};

// Registers the call's microphone and speaker hooks on its engine channel:
// 0, or -1 (nothing left registered).
int SIPAttachCallAudio(const SIPTransactionHolder& call, int channel);
// Removes them (waits for a hook that runs); the call's sessions stop
// hearing from it and a sound played into it ends.
void SIPDetachCallAudio(const SIPTransactionHolder& call, int channel);

// The calls whose audio runs (the hooks' list): a call is added (1 when it
// was not there; records that died meanwhile leave the list) or removed (1
// when it was there; the other calls drop what they kept of its audio).
// SIPAttachCallAudio and SIPDetachCallAudio use it; tests call it to mix
// without an engine channel.
int SIPRegisterMediaSession(bool add, const SIPTransactionHolder& call);

// The page's voice-engine activity after a change of the call (its audio
// started or ended, a hold changed): "VYNOnStartVEActivity" when the first
// of the page's running calls is not held, "VYNOnStopVEActivity" when none
// is left that is not held.
void SIPUpdateVEActivity(const SIPTransactionHolder& call);

// What the call hooks ask of the container of a call's page: whether its
// microphone switch (what the call sends) or its speaker switch (what the
// call plays) is off, and the extra playout gain of its voice engine host
// (its own one when it has one). Asked every frame on the engine's threads;
// installed by start-up, the context lives as long as the hooks; a null
// switch member means the switch is on, a null gain member the process's
// host's gain.
struct SIPContainerAudioHooks {
  void* context = nullptr;
  bool (*microphoneOff)(void* context, HWND page) = nullptr;
  bool (*speakerOff)(void* context, HWND page) = nullptr;
  float (*playoutGain)(void* context, HWND page) = nullptr;
};
void SIPSetContainerAudioHooks(const SIPContainerAudioHooks& hooks);

// The call's speech level (0-9, the engine's scale) of what its microphone
// sends (input) or of what it receives: 0 while the call has no voice
// channel or the container's switch for that direction is off; -1 when the
// engine cannot tell.
int SIPCallSpeechLevel(SIPTransaction* call, bool input);

// The mixing of one frame of the call (count samples at rate), as the hooks
// run it; tests call them directly. A muted microphone (the call's or the
// container's) still sends what a sound plays into the call.
void SIPMixMicrophoneFrame(SIPTransaction* call, int16_t* frame, int count, int rate);
void SIPMixSpeakerFrame(SIPTransaction* call, int16_t* frame, int count, int rate);

// Starts recording into the record's RecordOutputFile ("*name" keeps the
// audio in memory until the recording ends, "+name" appends to an existing
// recording of the same format). true when recording; false with the
// system error in *error (ERROR_INVALID_PARAMETER for an empty name or a
// recording that runs).
bool SIPRecordStart(SIPTransaction* call, DWORD* error);
// Ends a running recording: the audio is written out with the WAV header
// and the sound trailer (the custom data as its info text, the password's
// check value). true when the file is complete (or nothing ran); false with
// the system error in *error.
bool SIPRecordFinish(SIPTransaction* call, DWORD* error);
