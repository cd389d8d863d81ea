#include "media/sound_player.h"

#include <objbase.h>

#include <cstring>
#include <memory>

#include "media/sound_samples.h"
#include "runtime/process_log.h"
#include "runtime/queued_messages.h"
#include "runtime/scoped_handle.h"

namespace {

SoundEventHooks g_hooks;

constexpr size_t kPathLimit = 267;
constexpr size_t kPasswordLimit = 131;

std::string Bounded(const std::string& text, size_t limit) {
  return text.size() > limit ? text.substr(0, limit) : text;
}

bool OwnerMutesSpeaker(HWND owner) {
  const SoundEventHooks& hooks = GetSoundEventHooks();
  return hooks.muteSpeaker && hooks.muteSpeaker(hooks.context, owner);
}

}  // namespace

void SetSoundEventHooks(const SoundEventHooks& hooks) { g_hooks = hooks; }
const SoundEventHooks& GetSoundEventHooks() { return g_hooks; }

bool SoundWaitServing(HANDLE handle, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (timeoutMs != INFINITE && elapsed >= timeoutMs) return false;
    DWORD rest = timeoutMs == INFINITE ? INFINITE : timeoutMs - elapsed;
    DWORD wait = MsgWaitForMultipleObjects(1, &handle, FALSE, rest, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) return true;
    if (wait != WAIT_OBJECT_0 + 1) return false;
    if (!DispatchQueuedMessages(true)) {
      // The program ends: its quit message stays queued for the thread's own loop.
      return WaitForSingleObject(handle, rest) == WAIT_OBJECT_0;
    }
  }
}

SoundFilePlayer::SoundFilePlayer(const SoundPlayRequest& request)
    : owner_(request.owner),
      recorded_(request.recorded),
      path_(Bounded(request.path, kPathLimit)),
      password_(Bounded(request.password, kPasswordLimit)),
      device_(request.device),
      call_(request.call),
      intoCall_(request.call != nullptr),
      repeatCount_(static_cast<LONG>(request.repeatCount)),
      pauseMs_(request.pauseMs),
      durationMs_(request.durationMs),
      gain_(request.gain),
      flags_(request.flags & (kSoundAsynchronous | kSoundLoop)) {}

SoundFilePlayer::~SoundFilePlayer() {
  if (AudioStreamPointer stream = stream_.Get()) stream->Stop();
}

DWORD SoundFilePlayer::PositionToOffset(double positionMs) const {
  double offset = static_cast<double>(format_.avgBytesPerSecond / 1000) * static_cast<LONG>(positionMs);
  if (offset > data_.size()) offset = static_cast<double>(data_.size());
  DWORD result = static_cast<DWORD>(offset);
  if (format_.blockAlign) result -= result % format_.blockAlign;
  return result;
}

namespace {

// The end of a sound played into a call, reported like the end of an
// asynchronous play, on a thread of its own. The end comes on the call's
// capture thread, inside the voice engine's hook lock, or on the thread
// that stops the call's media, under the call's media lock; the page's
// answer to it waits for the page's thread, which may itself be waiting
// for one of those locks (hanging up, holding the call).
void ReportCallSoundEnd(const std::shared_ptr<SoundFilePlayer>& player) {
  const SoundEventHooks& hooks = GetSoundEventHooks();
  if (hooks.soundFinished) hooks.soundFinished(hooks.context, player->Owner(), player);
}

volatile LONG g_callSoundEndsPending = 0;

DWORD WINAPI CallSoundEndRoutine(void* context) {
  std::unique_ptr<std::shared_ptr<SoundFilePlayer>> held(static_cast<std::shared_ptr<SoundFilePlayer>*>(context));
  HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  try {
    ReportCallSoundEnd(*held);
  } catch (...) {
    LogPrintf("!CallSoundEnd: Unexpected exception...");
  }
  // The player goes before the count: a count of 0 says no end thread
  // holds a player any more.
  held.reset();
  if (SUCCEEDED(com)) CoUninitialize();
  InterlockedDecrement(&g_callSoundEndsPending);
  return 0;
}

void CallSoundEnded(void*, std::shared_ptr<void> keepAlive) {
  auto player = std::static_pointer_cast<SoundFilePlayer>(keepAlive);
  if (!player) return;
  auto job = std::make_unique<std::shared_ptr<SoundFilePlayer>>(player);
  InterlockedIncrement(&g_callSoundEndsPending);
  ScopedHandle thread(CreateThread(nullptr, 0, CallSoundEndRoutine, job.get(), 0, nullptr));
  if (thread) {
    job.release();  // the thread's now
    return;
  }
  InterlockedDecrement(&g_callSoundEndsPending);
  ReportCallSoundEnd(player);  // no thread to be had: told here, as before
}

}  // namespace

LONG CallSoundEndsPending() { return InterlockedCompareExchange(&g_callSoundEndsPending, 0, 0); }

// Refills the call's buffer from the position on: the data is 16-bit mono
// by now. The buffer keeps the player alive until the sound has played out.
bool SoundFilePlayer::StartIntoCall(double positionMs) {
  CallPlayIntoPointer call = call_.lock();
  if (!call || positionMs < 0) return playing_ != 0;
  DWORD offset = PositionToOffset(positionMs);
  const auto* samples = reinterpret_cast<const int16_t*>(data_.data() + offset);
  CallPlayIntoEnd end;
  end.ended = CallSoundEnded;
  end.keepAlive = shared_from_this();
  bool started = call->Start(samples, (data_.size() - offset) / 2, static_cast<int>(format_.samplesPerSecond),
                             std::move(end));
  playing_ = started ? 1 : 0;
  return started;
}

bool SoundFilePlayer::Start(double positionMs) {
  if (intoCall_) return StartIntoCall(positionMs);
  AudioStreamPointer stream = stream_.Get();
  if (stream) stream->SetMute(OwnerMutesSpeaker(owner_));
  if (positionMs < 0) return playing_ != 0;
  DWORD offset = PositionToOffset(positionMs);
  if (stream) {
    if (stream->Playing()) {
      stream->SetPlayPosition(offset);
    } else {
      playing_ = stream->PlayFrom(offset, (flags_ & kSoundLoop) != 0) ? 1 : 0;
    }
  }
  return playing_ != 0;
}

void SoundFilePlayer::Pause() {
  if (CallPlayIntoPointer call = call_.lock()) call->Pause();
  if (AudioStreamPointer stream = stream_.Get()) stream->Pause();
  if (graphReady_) graph_->Pause();
  playing_ = 0;
}

void SoundFilePlayer::Resume() {
  if (CallPlayIntoPointer call = call_.lock()) call->Resume();
  if (AudioStreamPointer stream = stream_.Get()) stream->Play();
  if (graphReady_) graph_->Run();
  playing_ = 1;
}

void SoundFilePlayer::Stop() {
  alive_ = 0;
  playing_ = 0;
  if (CallPlayIntoPointer call = call_.lock()) call->Stop();
  if (AudioStreamPointer stream = stream_.Get()) stream->Stop();
  if (graphReady_) graph_->StopAndRewind();
}

void SoundFilePlayer::SetPosition(double position) {
  if (intoCall_) {
    StartIntoCall(position);
    return;
  }
  if (AudioStreamPointer stream = stream_.Get()) stream->SetPlayPosition(PositionToOffset(position));
  // An MP3 graph counts the position in seconds; it stays paused there.
  if (graphReady_) {
    graph_->Pause();
    graph_->SeekSeconds(position);
  }
}

bool SoundFilePlayer::Sleep(LONG durationMs) {
  AudioStreamPointer stream = stream_.Get();
  std::vector<uint8_t> block;
  DWORD blockSize = stream ? stream->Format().avgBytesPerSecond / 100 : 0;
  if (stream) block.resize(2 * blockSize + 2);
  DWORD start = GetTickCount();
  for (;;) {
    if (durationMs >= 0 && GetTickCount() - start >= static_cast<DWORD>(durationMs)) break;
    if (!alive_) break;
    // A pass that fails is logged and the wait goes on.
    bool ended = false;
    try {
      ended = SleepPass(stream.get(), block, blockSize, durationMs);
    } catch (...) {
      LogPrintf("!VYNPlaySoundSleep: Unexpected exception...");
    }
    if (ended) break;
    ::Sleep(10);
  }
  return true;
}

bool SoundFilePlayer::SleepPass(VYNAUDIO* stream, std::vector<uint8_t>& block, DWORD blockSize, LONG durationMs) {
  if (!stream) return false;
  stream->SetMute(OwnerMutesSpeaker(owner_));
  stream->UpdatePlayCursor();
  if (blockSize && stream->PlayedSincePoll() >= blockSize && stream->ReadPlayed(blockSize, block.data())) {
    AudioProcessBlock(block.data(), nullptr, blockSize, stream->Format().bitsPerSample, 1.0, kAudioMeasureOnly,
                      stream->Meter());
    VYNCBUFFER::Write(stream->Ring(), block.data(), blockSize);
  }
  if (!(flags_ & kSoundLoop) && durationMs < 0 && stream->TotalPlayed() >= data_.size()) {
    if ((flags_ & kSoundAsynchronous) && repeatCount_ == 0) {
      const SoundEventHooks& hooks = GetSoundEventHooks();
      if (hooks.soundFinished) hooks.soundFinished(hooks.context, owner_, shared_from_this());
    }
    return true;
  }
  return false;
}

bool SoundFilePlayer::PlayPCMData() {
  if (!alive_ || data_.empty()) return false;
  // A recorded sound holds the recorder's plain data (its password only
  // makes the check value of the files it is saved in); a WAV file's data
  // came deciphered from WAVLoadForPlaying.
  if (!AudioProcessBlock(data_.data(), data_.data(), data_.size(), format_.bitsPerSample, gain_, 0, nullptr)) {
    status_ = kSoundFailed;
    return false;
  }
  if (format_.blockAlign) data_.resize(data_.size() - data_.size() % format_.blockAlign);
  if (data_.empty()) return false;
  if (intoCall_) return PlayIntoCall();
  auto stream = std::make_shared<VYNAUDIO>(format_.channels, static_cast<int>(format_.samplesPerSecond),
                                           format_.bitsPerSample, static_cast<int>(data_.size()), gain_);
  stream_.Set(stream);
  if (!stream->OpenPlayback(owner_, device_) ||
      !stream->WritePlayBuffer(static_cast<DWORD>(data_.size()), data_.data()) || !Start(0)) {
    return false;
  }
  InterlockedOr(&flags_, kSoundStarted);
  status_ = kSoundOk;
  // A loop waits for the duration given (0: not at all), anything else
  // until its end.
  LONG duration = (flags_ & kSoundLoop) ? static_cast<LONG>(durationMs_) : -1;
  if (repeatCount_ == 0) {
    if (flags_ & kSoundOwnThread) {
      Sleep(duration);
    } else if (!(flags_ & kSoundAsynchronous)) {
      Sleep(duration);
    }
    return true;
  }
  while (alive_ && repeatCount_ > 0) {
    Sleep(duration);
    stream->Stop();
    InterlockedDecrement(&repeatCount_);
    if (repeatCount_ > 0 && alive_) {
      if (pauseMs_) {
        DWORD start = GetTickCount();
        while (alive_ && GetTickCount() - start < pauseMs_) ::Sleep(10);
      }
      if (alive_) {
        playing_ = 0;
        Start(0);
      }
    }
  }
  repeatCount_ = 0;
  return true;
}

// A call takes 16-bit mono: stereo is mixed down, other sample sizes are
// refused. The call's microphone hook plays the data out; nothing waits here.
bool SoundFilePlayer::PlayIntoCall() {
  if (format_.bitsPerSample != 16) {
    status_ = kSoundNotForCall;
    return false;
  }
  if (format_.channels == 2) {
    size_t frames = data_.size() / 4;
    auto* samples = reinterpret_cast<int16_t*>(data_.data());
    DownmixStereo16(samples, frames, samples);
    data_.resize(frames * 2);
    format_ = SoundFormat::Pcm(1, static_cast<int>(format_.samplesPerSecond), 16);
  }
  if (!Start(0)) return false;
  InterlockedOr(&flags_, kSoundStarted);
  status_ = kSoundOk;
  return true;
}

bool SoundFilePlayer::PlayMp3() {
  auto graph = std::make_unique<SoundGraph>();
  if (!DirectShowGraphOpen(path_.c_str(), graph.get(), device_ == -1 ? 0 : device_)) return false;
  graph_ = std::move(graph);
  InterlockedExchange(&graphReady_, 1);
  status_ = kSoundOk;
  LONG fileMs = static_cast<LONG>(graph_->durationMs);
  LONG waitMs = (flags_ & kSoundLoop) ? static_cast<LONG>(durationMs_) : fileMs;
  DWORD plays = 0;
  while (alive_) {
    if (repeatCount_ > 0 && plays >= static_cast<DWORD>(repeatCount_)) {
      graph_->StopAndRewind();
      break;
    }
    InterlockedOr(&flags_, kSoundStarted);
    graph_->Run();
    plays++;
    playing_ = 1;
    if (repeatCount_ > 0) {
      Sleep(waitMs);
      graph_->StopAndRewind();
      if (pauseMs_) Sleep(static_cast<LONG>(pauseMs_));
      continue;
    }
    if (flags_ & kSoundOwnThread) {
      Sleep(waitMs);
    } else if (!(flags_ & kSoundAsynchronous)) {
      Sleep(fileMs);
    }
    break;
  }
  return true;
}

bool SoundFilePlayer::PlayThreadBody() {
  status_ = kSoundFailed;
  if (mp3_ && intoCall_) {
    status_ = kSoundNotForCall;  // only PCM data can go into a call
    return false;
  }
  if (mp3_) return PlayMp3();
  if (recorded_) {
    format_ = recorded_->format;
    data_ = recorded_->data;
  } else {
    SoundTrailerPayload payload;
    LONG loaded = WAVLoadForPlaying(path_.c_str(), password_.c_str(), &format_, &data_, &payload);
    if (loaded != kSoundOk) {
      status_ = loaded;
      return false;
    }
  }
  if (!format_.IsPlayablePcm()) return false;
  return PlayPCMData() && status_ == kSoundOk;
}

SoundPlayerPointer SoundFilePlayerCreate(const SoundPlayRequest& request) {
  bool mp3 = !request.recorded && PathHasExtension(request.path.c_str(), "mp3");
  if (!request.recorded && !mp3 && !PathHasExtension(request.path.c_str(), "wav")) return nullptr;
  auto player = std::make_shared<SoundFilePlayer>(request);
  player->mp3_ = mp3;
  // A looping WAV play that waits for its end would never return: it is
  // played asynchronously instead.
  if (!mp3 && (player->flags_ & kSoundLoop) && !(player->flags_ & kSoundAsynchronous) && request.repeatCount == 0) {
    InterlockedOr(&player->flags_, kSoundAsynchronous);
  }
  // An MP3 play takes a thread for its repeats only.
  bool ownThread = request.repeatCount != 0 || (!mp3 && (player->flags_ & kSoundAsynchronous));
  if (!ownThread) {
    player->PlayThreadBody();
    return player;
  }
  InterlockedOr(&player->flags_, kSoundOwnThread);
  auto body = +[](SoundFilePlayer* p) {
    // DirectShow graphs need COM on the playing thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    p->PlayThreadBody();
    if (SUCCEEDED(com)) CoUninitialize();
  };
  if (!player->thread_.Start(player, body, "VYNPlaySoundThread")) {
    return nullptr;
  }
  if (!player->thread_.AwaitStart(&player->alive_, &player->flags_, kSoundStarted, kSoundAsynchronous)) {
    return nullptr;
  }
  return player;
}
