// Playing a sound into a call: every call has one play-into-call buffer.
// A sound player fills it with 16-bit mono PCM at the sound's own rate; the
// call's microphone hook takes 10 ms of it per frame, resamples it to the
// call's rate and mixes it into what the remote party hears, and keeps a
// copy (the monitor) that the speaker hook mixes into what the local user
// hears. When the sound has been played out (or the call's media end while
// it plays) the player's end hook is called once.
//
// The sound code finds the buffer of a call through CallPlayIntoOfDevice,
// the seam the call layer installs at start-up (SetCallPlayIntoHooks).
//
// Ownership: the call record owns its buffer through a shared pointer; the
// sound code may keep the pointer as long as it likes (a buffer whose call
// has ended is simply never read again). While a sound plays, the buffer
// keeps the end hook's keepAlive (the player) alive.
// Threads: the sound operations run on any thread (the page's, a player's);
// the call side runs on the voice engine's capture and playout threads. One
// lock guards the buffer; the end hook is called without it held, on the
// capture thread (or on the thread that stops the call's media).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "media/resampler.h"
#include "runtime/locks.h"

// What a player hands over with its sound: called once, with keepAlive
// given back, when the sound has been played out or the call's media ended
// while it played. Never called after Stop or after a newer Start.
struct CallPlayIntoEnd {
  void* context = nullptr;
  void (*ended)(void* context, std::shared_ptr<void> keepAlive) = nullptr;
  std::shared_ptr<void> keepAlive;
};

class CallPlayInto {
 public:
  // Samples of the monitor (what the local user hears of the sound): 20 ms
  // at 16 kHz.
  static constexpr size_t kMonitorSamples = 320;

  CallPlayInto() = default;
  CallPlayInto(const CallPlayInto&) = delete;
  CallPlayInto& operator=(const CallPlayInto&) = delete;

  // --- the sound side -----------------------------------------------------

  // Replaces what the buffer holds with the samples (16-bit mono) at rate
  // (8000, 11025, 16000, 22050, 32000, 44100 or 48000 Hz) from the first
  // sample on and makes it active; a sound that was playing is dropped
  // without its end hook. false (nothing changed) for another rate.
  bool Start(const int16_t* samples, size_t count, int rate, CallPlayIntoEnd end);
  // Pause keeps the position; Resume goes on from it.
  void Pause();
  void Resume();
  // Empties the buffer and drops the end hook without calling it.
  void Stop();
  bool IsActive();
  // Samples taken from the sound since its Start.
  size_t Position();

  // --- the call side (voice engine threads) -------------------------------

  // Microphone frame of count samples at rate: while active, takes 10 ms of
  // the sound, resamples it to rate, keeps it as the monitor and adds it
  // into the frame with saturation; true when something was added. When the
  // sound has run out, it stops being active and its end hook is called.
  bool MixIntoMicrophone(int16_t* frame, int count, int rate);
  // Speaker frame of count samples at rate: while active, adds what the
  // microphone side kept of the sound (when it holds a whole frame).
  void MixIntoSpeaker(int16_t* frame, int count, int rate);
  // The call's media have ended: a sound that plays ends (its hook is
  // called).
  void EndOfCall();

 private:
  // Moves the end hook out (under the lock) for calling it after.
  CallPlayIntoEnd TakeEnd();

  CriticalSection lock_;
  std::vector<int16_t> source_;
  size_t position_ = 0;
  int sourceRate_ = 0;
  bool active_ = false;
  CallPlayIntoEnd end_;
  webrtc::Resampler resampler_;
  int16_t monitor_[kMonitorSamples] = {};
  int monitorCount_ = 0;
  int monitorRate_ = 0;
};

using CallPlayIntoPointer = std::shared_ptr<CallPlayInto>;

// The seam: how the sound code reaches a call's buffer from the device
// argument of a play request. Installed once by start-up before pages run;
// context lives for the process. ofDevice runs on the caller's thread and
// answers null when the VARIANT holds no call object.
struct CallPlayIntoHooks {
  void* context = nullptr;
  CallPlayIntoPointer (*ofDevice)(void* context, const VARIANT& device) = nullptr;
};

void SetCallPlayIntoHooks(const CallPlayIntoHooks& hooks);
// The play-into-call buffer of the call whose script object the device
// holds; null when it holds none (or no hooks are installed).
CallPlayIntoPointer CallPlayIntoOfDevice(const VARIANT& device);
