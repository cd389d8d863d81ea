// The sound file player: plays a WAV file or a recorded sound held in memory
// through a VYNAUDIO stream on a waveOut device, or an MP3 file through a
// DirectShow graph, on the caller's thread or a thread of its own; pause, resume, stop and position act on a running
// player from the page's thread (flags the waiting loop polls every 10 ms).
// The end of an asynchronous play is reported through SoundEventHooks.
//
// Players are shared (std::shared_ptr) by the page's handle and the playing
// thread; the last holder destroys the player and its stream.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "media/call_play_into.h"
#include "media/sound_graph.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "media/sound_wav.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"

class SoundFilePlayer;
class TunePlayer;

// Play flags.
constexpr int kSoundAsynchronous = 1;
constexpr int kSoundLoop = 2;
constexpr int kSoundOwnThread = 4;
constexpr int kSoundStarted = 0x8000000;

// What the sound code asks of the windows that own its players and
// recorders. Installed once by start-up (or a test) before sounds play; the
// context must live as long as the hooks. Every hook may be null.
//  - soundFinished: an asynchronous play has played to its end; called on the
//    player's thread (the receiver raises "VYNOnPlaySoundFinalize").
//  - tuneFinished: a tune has ended, for any reason; on the tune's thread.
//  - muteSpeaker / muteMicrophone: the owner's container settings; asked on
//    the players' and recorders' threads every 10 ms.
//  - hasContainer: whether the window still has a container.
struct SoundEventHooks {
  void* context = nullptr;
  void (*soundFinished)(void* context, HWND owner, const std::shared_ptr<SoundFilePlayer>& player) = nullptr;
  void (*tuneFinished)(void* context, HWND owner, const std::shared_ptr<TunePlayer>& player) = nullptr;
  bool (*muteSpeaker)(void* context, HWND owner) = nullptr;
  bool (*muteMicrophone)(void* context, HWND owner) = nullptr;
  bool (*hasContainer)(void* context, HWND owner) = nullptr;
};
void SetSoundEventHooks(const SoundEventHooks& hooks);
const SoundEventHooks& GetSoundEventHooks();
// The ends of sounds played into calls that are still on their way to
// soundFinished (each goes on a thread of its own).
LONG CallSoundEndsPending();

// A sound held in memory (what a recorder captured): the handle kind 23.
struct RecordedSound {
  std::vector<uint8_t> data;
  SoundTrailerPayload payload;
  SoundFormat format;
  float durationMs = 0;
  std::string password;
};
using RecordedSoundPointer = std::shared_ptr<RecordedSound>;

struct SoundPlayRequest {
  HWND owner = nullptr;
  RecordedSoundPointer recorded;  // plays this instead of a file when set
  std::string path;
  std::string password;
  int device = -1;                // waveOut index, -1 the default
  CallPlayIntoPointer call;       // plays into this call instead of a device
  DWORD durationMs = 0;           // 0: none
  DWORD repeatCount = 0;
  DWORD pauseMs = 0;
  double gain = 1.0;
  int flags = 0;                  // kSoundAsynchronous | kSoundLoop
};

class SoundFilePlayer : public std::enable_shared_from_this<SoundFilePlayer> {
 public:
  explicit SoundFilePlayer(const SoundPlayRequest& request);
  ~SoundFilePlayer();

  LONG Status() const { return status_; }
  bool Alive() const { return alive_ != 0; }
  bool IsPlaying() const { return playing_ != 0; }
  int Flags() const { return flags_; }
  HWND Owner() const { return owner_; }
  AudioStreamPointer Stream() const { return stream_.Get(); }
  const SoundFormat& Format() const { return format_; }
  DWORD DataLength() const { return static_cast<DWORD>(data_.size()); }
  // Whether the playing thread has ended (or never ran).
  bool ThreadDone() const { return !thread_.Running(); }

  // The thread routine's body: loads and plays; true when playback started.
  bool PlayThreadBody();
  bool Start(double positionMs);
  DWORD PositionToOffset(double positionMs) const;
  void Pause();
  void Resume();
  void Stop();
  void SetPosition(double positionMs);

 private:
  friend std::shared_ptr<SoundFilePlayer> SoundFilePlayerCreate(const SoundPlayRequest& request);
  bool PlayPCMData();
  bool PlayIntoCall();
  bool StartIntoCall(double positionMs);
  bool PlayMp3();
  bool Sleep(LONG durationMs);
  // One pass of Sleep's loop over the stream: true when the sound's data
  // have been played out.
  bool SleepPass(VYNAUDIO* stream, std::vector<uint8_t>& block, DWORD blockSize, LONG durationMs);

  HWND owner_;
  volatile LONG alive_ = 1;
  volatile LONG playing_ = 0;
  RecordedSoundPointer recorded_;
  std::string path_;
  std::string password_;
  int device_;
  // The call's play-into-call buffer; weak, since the buffer keeps the
  // player alive while the sound plays.
  std::weak_ptr<CallPlayInto> call_;
  bool intoCall_ = false;
  AudioStreamHolder stream_;
  bool mp3_ = false;
  std::unique_ptr<SoundGraph> graph_;  // set once by the playing thread
  volatile LONG graphReady_ = 0;
  SoundFormat format_;
  volatile LONG repeatCount_;
  DWORD pauseMs_;
  DWORD durationMs_;
  std::vector<uint8_t> data_;
  SoundThread thread_;
  double gain_;
  volatile LONG status_ = kSoundFailed;
  volatile LONG flags_;
};

using SoundPlayerPointer = std::shared_ptr<SoundFilePlayer>;

// Makes and starts a player (see the .cpp for when it runs on a thread and
// when the call waits). Empty for a path that is neither ".wav" nor ".mp3"
// nor a recorded sound, and when the thread could not start the play.
SoundPlayerPointer SoundFilePlayerCreate(const SoundPlayRequest& request);

