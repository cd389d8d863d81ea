// Tunes in RTTTL text ("name:d=4,o=5,b=100:8c6.,e,g") played as cosine
// tones through a VYNAUDIO stream on a waveOut device, or through the system
// beep (device -2), on a thread of their own. The end of a tune, for any
// reason, is reported through SoundEventHooks::tuneFinished.
//
// Shared (std::shared_ptr) by the page's handle and the tune's thread; pause,
// resume and stop are flags the thread reads between notes (10 ms while
// paused) and inside waits (1 ms).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "media/sound_player.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "runtime/scoped_handle.h"

constexpr int kTuneDeviceBeep = -2;

struct TuneNote {
  int frequency = 0;  // Hz, 0 for a pause
  int durationMs = 0;
  bool operator==(const TuneNote&) const = default;
};

// The notes of an RTTTL text; false when a token has no note or a note is
// not in the table (then nothing is to be played). Settings that are
// missing or 0 take d=4, o=6, b=63.
bool ParseRTTTL(const std::string& text, std::vector<TuneNote>* notes);

struct TunePlayRequest {
  HWND owner = nullptr;
  int device = -1;  // waveOut index, -1 default, -2 the system beep
  std::string tune;
  DWORD repeatCount = 0;
  DWORD pauseMs = 0;
  double gain = 1.0;
  int flags = 0;  // kSoundAsynchronous
};

class TunePlayer : public std::enable_shared_from_this<TunePlayer> {
 public:
  explicit TunePlayer(const TunePlayRequest& request);

  LONG Status() const { return status_; }
  bool Alive() const { return alive_ != 0; }
  bool Paused() const { return paused_ != 0; }
  HWND Owner() const { return owner_; }
  void SetPaused(bool paused) { InterlockedExchange(&paused_, paused ? 1 : 0); }
  // Ends the play at its next check and releases the stream.
  void Stop();
  // Notes played so far (counting repeats).
  LONG NotesPlayed() const { return notesPlayed_; }

 private:
  friend std::shared_ptr<TunePlayer> TunePlayerCreate(const TunePlayRequest& request);
  static void RunThread(TunePlayer* player);
  void Play();
  void PlayTone(int frequency, int durationMs);
  // Waits while alive; true when the time ran out.
  bool Wait(LONG ms);

  HWND owner_;
  volatile LONG alive_ = 1;
  int device_;
  AudioStreamHolder stream_;
  std::string tune_;
  volatile LONG running_ = 0;
  volatile LONG paused_ = 0;
  DWORD repeatCount_;
  DWORD pauseMs_;
  SoundThread thread_;
  double gain_;
  volatile LONG status_ = kSoundFailed;
  volatile LONG flags_;
  volatile LONG notesPlayed_ = 0;
};

using TunePlayerPointer = std::shared_ptr<TunePlayer>;

// Starts the tune's thread; waits for the whole tune unless asynchronous.
// Empty when the thread could not start.
TunePlayerPointer TunePlayerCreate(const TunePlayRequest& request);
