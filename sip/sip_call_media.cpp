#include "sip/sip_call_media.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "media/call_play_into.h"
#include "media/sound_samples.h"
#include "media/sound_wav.h"
#include "media/voice_channel.h"
#include "runtime/process_log.h"
#include "sip/sip_call.h"
#include "sip/sip_transaction.h"

// ------------------------------------------------------------ ring

void SIPAudioRing::Reset(size_t capacity) {
  SectionLock lock(lock_);
  data_.assign(capacity, 0);
  read_ = 0;
  held_ = 0;
}

size_t SIPAudioRing::Capacity() {
  SectionLock lock(lock_);
  return data_.size();
}

size_t SIPAudioRing::Held() {
  SectionLock lock(lock_);
  return held_;
}

void SIPAudioRing::Write(const int16_t* samples, size_t count) {
  SectionLock lock(lock_);
  size_t capacity = data_.size();
  if (capacity == 0) return;
  if (count > capacity) {
    samples += count - capacity;
    count = capacity;
  }
  size_t write = (read_ + held_) % capacity;
  for (size_t i = 0; i < count; i++) data_[(write + i) % capacity] = samples[i];
  held_ += count;
  if (held_ > capacity) {
    // The oldest samples were overwritten.
    read_ = (read_ + held_ - capacity) % capacity;
    held_ = capacity;
  }
}

bool SIPAudioRing::Read(int16_t* out, size_t count) {
  SectionLock lock(lock_);
  if (held_ < count || data_.empty()) {
    memset(out, 0, count * sizeof(int16_t));
    return false;
  }
  size_t capacity = data_.size();
  for (size_t i = 0; i < count; i++) out[i] = data_[(read_ + i) % capacity];
  read_ = (read_ + count) % capacity;
  held_ -= count;
  return true;
}

// ------------------------------------------------------------ received audio for the recording

namespace {

// How far behind the newest received frame the recording takes it (frames
// of 10 ms): room for the engine's threads to run late without a gap (the
// delay is taken when the recording starts, which may be while one of them
// runs late).
constexpr size_t kReceivedDelayFrames = 8;
// Sent frames kept while the page holds the recording lock (1 s, at the
// call's rate).
constexpr size_t kMaxPendingFrames = 100;
// The received audio kept for the recording: enough for every sent frame
// that waited for the lock, at the delay, to find its time's audio.
constexpr size_t kReceivedKeptFrames = kMaxPendingFrames + kReceivedDelayFrames + 20;
// The far side silent for longer than this (a hold, a stalled playout):
// what it says next is recorded at the delay from then on.
constexpr size_t kReceivedStopFrames = 25;

}  // namespace

void SIPReceivedTimeline::Clear() {
  SectionLock lock(lock_);
  data_.clear();
  data_.shrink_to_fit();
  rate_ = 0;
  written_ = next_ = taken_ = 0;
  aligned_ = false;
}

int SIPReceivedTimeline::Rate() {
  SectionLock lock(lock_);
  return rate_;
}

void SIPReceivedTimeline::Write(const int16_t* samples, size_t count, int rate) {
  SectionLock lock(lock_);
  if (rate != rate_ || data_.empty()) {
    const size_t block = static_cast<size_t>(std::max(rate, 0) / 100);
    data_.assign(block * kReceivedKeptFrames, 0);
    delay_ = static_cast<int64_t>(block * kReceivedDelayFrames);
    stopped_ = static_cast<int64_t>(block * kReceivedStopFrames);
    rate_ = rate;
    written_ = next_ = taken_ = 0;
    aligned_ = false;
  }
  const size_t capacity = data_.size();
  if (capacity == 0) return;
  for (size_t i = 0; i < count; i++) data_[static_cast<size_t>(written_ + static_cast<int64_t>(i)) % capacity] = samples[i];
  written_ += static_cast<int64_t>(count);
}

void SIPReceivedTimeline::Take(int16_t* out, size_t count) {
  SectionLock lock(lock_);
  memset(out, 0, count * sizeof(int16_t));
  const auto capacity = static_cast<int64_t>(data_.size());
  const auto frame = static_cast<int64_t>(count);
  if (capacity == 0) return;
  const int64_t lead = written_ - next_;
  // The recording fell behind by more than is kept, or the far side
  // stopped for long.
  if (aligned_ && (lead > capacity || lead < -stopped_)) aligned_ = false;
  if (!aligned_) {
    // The delay behind the newest frame, from samples not taken before:
    // until that much has come, silence.
    const int64_t start = written_ - frame - delay_;
    if (start < taken_) return;
    next_ = start;
    aligned_ = true;
  }
  const int64_t oldest = std::max<int64_t>(0, written_ - capacity);
  for (int64_t i = 0; i < frame; i++) {
    const int64_t at = next_ + i;
    if (at < oldest || at >= written_) continue;  // overwritten, or not come in time
    out[i] = data_[static_cast<size_t>(at % capacity)];
    taken_ = at + 1;
  }
  next_ += frame;
}

SIPCallAudio::~SIPCallAudio() {
  if (cipher) SecureZeroMemory(cipher.get(), sizeof(BlowfishContext));
  VYNCBUFFER::Release(microphoneTap);
  VYNCBUFFER::Release(speakerTap);
}

namespace {

constexpr int kMaxFrame = 960;  // 10 ms at 96 kHz, more than any call rate

// The calls whose hooks are registered, with the hooks (the registry's
// holder keeps each call alive while the engine may call its hooks).
class CallHook : public webrtc::VoEMediaProcess {
 public:
  CallHook(SIPTransaction* call, bool microphone) : call_(call), microphone_(microphone) {}
  void Process(int, webrtc::ProcessingTypes, int16_t audio10ms[], int length, int samplingFreq,
               bool) override {
    if (microphone_) {
      SIPMixMicrophoneFrame(call_, audio10ms, length, samplingFreq);
    } else {
      SIPMixSpeakerFrame(call_, audio10ms, length, samplingFreq);
    }
  }

 private:
  SIPTransaction* call_;
  bool microphone_;
};

struct AttachedCall {
  SIPTransactionHolder call;
  int channel = -1;
  std::unique_ptr<CallHook> microphone;
  std::unique_ptr<CallHook> speaker;
  float outputScaling = 1.0f;  // the playout gain last given to the channel
};

struct MediaSessions {
  CriticalSection lock;
  std::vector<std::unique_ptr<AttachedCall>> calls;
  std::vector<HWND> activePages;  // pages whose voice engine is busy
};

MediaSessions& Sessions() {
  static MediaSessions* sessions = new MediaSessions();  // engine threads may run late
  return *sessions;
}

HWND PageOf(SIPTransaction* call) { return SIPGetProfile(call)->ownerWindow; }

SIPContainerAudioHooks g_containerAudio;

bool ContainerMicrophoneOff(SIPTransaction* call) {
  SIPContainerAudioHooks hooks = g_containerAudio;
  return hooks.microphoneOff && hooks.microphoneOff(hooks.context, PageOf(call));
}

bool ContainerSpeakerOff(SIPTransaction* call) {
  SIPContainerAudioHooks hooks = g_containerAudio;
  return hooks.speakerOff && hooks.speakerOff(hooks.context, PageOf(call));
}

float ContainerPlayoutGain(SIPTransaction* call) {
  SIPContainerAudioHooks hooks = g_containerAudio;
  if (hooks.playoutGain) return hooks.playoutGain(hooks.context, PageOf(call));
  return VoiceEngineHost::Process().PlayoutGain();
}

// Whether the call's audio passes (microphone out, received audio in) by
// the focus and conference of its page: a conference member passes unless
// the page's focused call is outside the conference; another call passes
// only while it has the focus. The focused call is any of the page's calls,
// whether its audio runs or not (a focused call that still rings silences
// the conference).
bool PassesByFocus(SIPTransaction* call) {
  if (!call->conference) return call->focus != 0;
  HWND page = PageOf(call);
  bool focused = false, focusedInConference = false;
  {
    SectionLock lock(Sessions().lock);
    for (const auto& a : Sessions().calls) {
      SIPTransaction* s = a->call.Get();
      if (s->focus && SIPTransactionIsAlive(s) && PageOf(s) == page) {
        focused = true;
        focusedInConference = s->conference != 0;
      }
    }
  }
  if (!focused) focused = SIPPageHasFocusedCall(page, &focusedInConference);
  return !focused || focusedInConference;
}

// count samples at from into out (room for kMaxFrame) at to; the samples
// made, 0 when the resampler refuses the rates.
int ResampleFrame(webrtc::Resampler* resampler, const int16_t* in, int count, int from, int to, int16_t* out) {
  if (from == to) {
    if (count > kMaxFrame) return 0;
    memcpy(out, in, static_cast<size_t>(count) * sizeof(int16_t));
    return count;
  }
  int made = 0;
  if (resampler->ResetIfNeeded(from, to, webrtc::kResamplerSynchronous) != 0 ||
      resampler->Push(in, count, out, kMaxFrame, made) != 0) {
    return 0;
  }
  return made;
}

void MixConferenceSources(SIPCallAudio* audio, int16_t* frame, int count, int rate) {
  SectionLock lock(audio->sourcesLock);
  for (const auto& source : audio->sources) {
    int16_t in[kMaxFrame], out[kMaxFrame];
    int block = source->rate / 100;
    if (block <= 0 || block > kMaxFrame || !source->ring.Read(in, static_cast<size_t>(block))) continue;
    const int made = ResampleFrame(&audio->sourceResampler, in, block, source->rate, rate, out);
    MixPCMSaturated(static_cast<size_t>(std::min(made, count)) * 2, out, frame, frame, 16);
  }
}

// The speaker hook of a conference member: what its remote party says goes
// to every other member of the page's conference.
void DistributeToConference(SIPTransaction* call, const int16_t* frame, int count, int rate) {
  HWND page = PageOf(call);
  SectionLock lock(Sessions().lock);
  for (const auto& a : Sessions().calls) {
    SIPTransaction* m = a->call.Get();
    if (m == call || !m->conference || m->sessionId == call->sessionId || !SIPTransactionIsAlive(m) ||
        PageOf(m) != page) {
      continue;
    }
    SIPCallAudio* audio = m->audio.get();
    SectionLock sources(audio->sourcesLock);
    SIPConferenceSource* node = nullptr;
    for (const auto& s : audio->sources) {
      if (s->from == call->sessionId) node = s.get();
    }
    if (!node || node->rate != rate) {
      if (!node) {
        audio->sources.push_back(std::make_unique<SIPConferenceSource>());
        node = audio->sources.back().get();
        node->from = call->sessionId;
      }
      node->rate = rate;
      node->ring.Reset(static_cast<size_t>(rate / 100) * 10);  // 100 ms
    }
    node->ring.Write(frame, static_cast<size_t>(count));
  }
}

// One sent frame and the received audio whose turn it is into the
// recording, both at the recording's rate (fixed when it started, so that
// the file's format is the one checked then); under the recording lock,
// while recording.
void WriteRecordedFrame(SIPCallAudio* audio, const int16_t* sent, int count, int rate) {
  const int recordRate = audio->recordRate;
  const int block = recordRate / 100;
  if (block <= 0 || block > kMaxFrame) return;
  int16_t mixed[kMaxFrame], received[kMaxFrame] = {};
  if (ResampleFrame(&audio->recordResampler, sent, count, rate, recordRate, mixed) != block) return;
  // Silence stands in for received audio that is late, so that the
  // recording keeps the length of the call.
  const int receivedRate = audio->received.Rate();
  const int receivedBlock = receivedRate / 100;
  if (receivedBlock > 0 && receivedBlock <= kMaxFrame) {
    int16_t taken[kMaxFrame];
    audio->received.Take(taken, static_cast<size_t>(receivedBlock));
    if (ResampleFrame(&audio->receivedResampler, taken, receivedBlock, receivedRate, recordRate, received) !=
        block) {
      memset(received, 0, sizeof(received));
      if (!audio->receivedUnrecordable) {
        audio->receivedUnrecordable = true;
        LogPrintf("!SIPRecord - received audio at %d Hz cannot be recorded at %d Hz: silence recorded instead",
                  receivedRate, recordRate);
      }
    }
  }
  MixPCMSaturated(static_cast<size_t>(block) * 2, received, mixed, mixed, 16);
  audio->recording.file = audio->recordHandle.get();
  RecordingWrite(mixed, &audio->recording, static_cast<DWORD>(block * 2), recordRate);
}

// Both directions of one microphone frame into the recording. The audio
// thread never waits for the recording lock: while the page holds it, the
// frame waits for the next one, so that nothing of the call goes missing.
void RecordFrame(SIPTransaction* call, const int16_t* sent, int count, int rate) {
  SIPCallAudio* audio = call->audio.get();
  if (!TryEnterSection(&call->recordLock.section)) {
    if (!audio->recording.active) return;
    if (audio->pendingRate != rate) {
      audio->pendingSent.clear();
      audio->pendingRate = rate;
    }
    // A second of frames at the call's rate, as long as the received audio
    // they are mixed with is kept; later frames are not recorded.
    const size_t limit = kMaxPendingFrames * static_cast<size_t>(count);
    if (audio->pendingSent.capacity() < limit) audio->pendingSent.reserve(limit);
    if (audio->pendingSent.size() + static_cast<size_t>(count) <= limit) {
      audio->pendingSent.insert(audio->pendingSent.end(), sent, sent + count);
    }
    return;
  }
  if (audio->recording.active) {
    if (audio->pendingRate == rate) {
      for (size_t at = 0; at + static_cast<size_t>(count) <= audio->pendingSent.size(); at += static_cast<size_t>(count)) {
        WriteRecordedFrame(audio, audio->pendingSent.data() + at, count, rate);
      }
    }
    WriteRecordedFrame(audio, sent, count, rate);
  }
  audio->pendingSent.clear();
  LeaveSection(&call->recordLock.section);
}

// The received frame (silence when the user does not hear it) for the
// recording: into a buffer of its own, so that no frame is lost to the
// recording lock.
void RecordReceivedFrame(SIPTransaction* call, const int16_t* frame, int count, int rate, bool silent) {
  SIPCallAudio* audio = call->audio.get();
  if (!audio->recording.active) return;
  if (silent) {
    int16_t zero[kMaxFrame] = {};
    audio->received.Write(zero, static_cast<size_t>(count), rate);
  } else {
    audio->received.Write(frame, static_cast<size_t>(count), rate);
  }
}

}  // namespace

void SIPSetContainerAudioHooks(const SIPContainerAudioHooks& hooks) { g_containerAudio = hooks; }

int SIPCallSpeechLevel(SIPTransaction* call, bool input) {
  VoiceEngineHost& host = VoiceEngineHost::Process();
  if (!host.IsReady()) return -1;
  int channel = call->mediaChannel;
  if (channel < 0 || (input ? ContainerMicrophoneOff(call) : ContainerSpeakerOff(call))) return 0;
  return input ? host.GetSpeechInputLevel() : host.GetSpeechOutputLevel(channel);
}

void SIPMixMicrophoneFrame(SIPTransaction* call, int16_t* frame, int count, int rate) {
  if (count <= 0 || count > kMaxFrame) return;
  SIPCallAudio* audio = call->audio.get();
  InterlockedExchange(&audio->microphoneFrames, 1);
  if (call->muteMicrophone || ContainerMicrophoneOff(call) || !PassesByFocus(call)) {
    memset(frame, 0, static_cast<size_t>(count) * 2);
  }
  MixConferenceSources(audio, frame, count, rate);
  call->playInto->MixIntoMicrophone(frame, count, rate);
  RecordFrame(call, frame, count, rate);
  VYNCBUFFER::Write(audio->microphoneTap, frame, static_cast<DWORD>(count) * 2);
}

void SIPMixSpeakerFrame(SIPTransaction* call, int16_t* frame, int count, int rate) {
  if (count <= 0 || count > kMaxFrame) return;
  SIPCallAudio* audio = call->audio.get();
  InterlockedExchange(&audio->speakerFrames, 1);
  if (call->conference) DistributeToConference(call, frame, count, rate);
  const bool silent = !PassesByFocus(call) || call->muteSpeaker || ContainerSpeakerOff(call);
  // The far side's part of the recording, before the sound played into the
  // call joins what the user hears: the recording has that sound once, in
  // what this side sent. Every frame counts, so that what follows keeps its
  // place in the recording.
  RecordReceivedFrame(call, frame, count, rate, silent);
  call->playInto->MixIntoSpeaker(frame, count, rate);
  // The playout gain above the engine's range of the page's host (its
  // own one when it has one) goes to the channel (from the next frame on).
  // The frame of the change is silenced as any other: a muted or unfocused
  // call lets nothing through.
  float gain = ContainerPlayoutGain(call);
  {
    SectionLock lock(Sessions().lock);
    for (const auto& a : Sessions().calls) {
      if (a->call.Get() != call || a->outputScaling == gain) continue;
      a->outputScaling = gain;
      VoiceEngineHost::Process().SetOutputScaling(a->channel, gain);
      break;
    }
  }
  if (silent) memset(frame, 0, static_cast<size_t>(count) * 2);
  VYNCBUFFER::Write(audio->speakerTap, frame, static_cast<DWORD>(count) * 2);
}

namespace {

bool OnHold(SIPTransaction* call) {
  if (call->localHold || call->remoteHold) return true;
  SIPTransaction* base = call->base.Get();
  return base && SIPTransactionIsAlive(base) && (base->localHold || base->remoteHold);
}

// The page's activity from its calls whose audio runs: busy while one of
// them is not held. The change, when there is one, is the event to raise
// (once the list's lock is left).
const char* ActivityChange(HWND page) {
  bool active = false;
  for (const auto& a : Sessions().calls) {
    SIPTransaction* s = a->call.Get();
    active = active || (PageOf(s) == page && SIPTransactionIsAlive(s) && !OnHold(s));
  }
  auto& pages = Sessions().activePages;
  auto found = std::find(pages.begin(), pages.end(), page);
  if (active && found == pages.end()) {
    pages.push_back(page);
    return "VYNOnStartVEActivity";
  }
  if (!active && found != pages.end()) {
    pages.erase(found);
    return "VYNOnStopVEActivity";
  }
  return nullptr;
}

}  // namespace

void SIPUpdateVEActivity(const SIPTransactionHolder& call) {
  if (!call.IsSet()) return;
  HWND page = PageOf(call.Get());
  const char* event;
  {
    SectionLock lock(Sessions().lock);
    event = ActivityChange(page);
  }
  if (event) SIPDeliverPageEvent(page, event);
}

int SIPRegisterMediaSession(bool add, const SIPTransactionHolder& call) {
  if (!call.IsSet()) return 0;
  std::unique_ptr<AttachedCall> gone;
  SectionLock lock(Sessions().lock);
  auto& v = Sessions().calls;
  if (add) {
    // Records that died meanwhile leave the list first.
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](const auto& a) { return !a->microphone && !SIPTransactionIsAlive(a->call.Get()); }),
            v.end());
    for (const auto& a : v) {
      if (a->call.Get() == call.Get()) return 0;
    }
    v.push_back(std::make_unique<AttachedCall>());
    v.back()->call = call;
    lock.Unlock();
    SIPUpdateVEActivity(call);
    return 1;
  }
  for (size_t i = 0; i < v.size(); i++) {
    if (v[i]->call.Get() == call.Get()) {
      gone = std::move(v[i]);
      v.erase(v.begin() + static_cast<long>(i));
      break;
    }
  }
  if (!gone) return 0;
  // The other members stop hearing this call.
  for (const auto& a : v) {
    SIPCallAudio* audio = a->call->audio.get();
    SectionLock sources(audio->sourcesLock);
    auto& s = audio->sources;
    s.erase(std::remove_if(s.begin(), s.end(), [&](const auto& n) { return n->from == call->sessionId; }),
            s.end());
  }
  lock.Unlock();
  SIPUpdateVEActivity(call);
  return 1;
}

int SIPAttachCallAudio(const SIPTransactionHolder& call, int channel) {
  if (!call.IsSet() || channel < 0) return -1;
  SIPRegisterMediaSession(true, call);
  CallHook* microphone = nullptr;
  CallHook* speaker = nullptr;
  {
    SectionLock lock(Sessions().lock);
    for (const auto& a : Sessions().calls) {
      if (a->call.Get() != call.Get()) continue;
      a->channel = channel;
      a->microphone = std::make_unique<CallHook>(call.Get(), true);
      a->speaker = std::make_unique<CallHook>(call.Get(), false);
      microphone = a->microphone.get();
      speaker = a->speaker.get();
    }
  }
  if (microphone && VoiceEngineHost::Process().SetMediaHooks(channel, microphone, speaker) == 0) return 0;
  SIPDetachCallAudio(call, channel);
  return -1;
}

void SIPDetachCallAudio(const SIPTransactionHolder& call, int channel) {
  if (!call.IsSet()) return;
  // Not under the list's lock: a running hook may be waiting for it. The
  // hooks are freed with the list's node.
  VoiceEngineHost::Process().ClearMediaHooks(channel);
  SIPRegisterMediaSession(false, call);
  call->playInto->EndOfCall();
}

// ------------------------------------------------------------ recording

bool SIPRecordStart(SIPTransaction* call, DWORD* error) {
  ObjectLockGuard guard(&call->recordLock);
  SIPCallAudio* audio = call->audio.get();
  *error = ERROR_INVALID_PARAMETER;
  if (!call->recordFile[0] || audio->recording.active) return false;
  std::string path = call->recordFile;
  bool memory = path[0] == '*';
  if (memory) path.erase(0, 1);
  if (path.empty() || path == "+") return false;
  ScopedHandle file;
  // The call's audio is recorded at the codec's rate, whatever rate the
  // engine's hooks run at: the file it goes into (or is appended to) is
  // checked for that format now, and written in it when the recording ends.
  const int rate = call->codecChosen ? call->channelCodec.plfreq : 8000;
  const SoundFormat format = SoundFormat::Pcm(1, rate, 16);
  const char* password = call->recordPassword.IsEmpty() ? "" : call->recordPassword.Text();
  // With a password the audio is enciphered as it is written.
  SoundWriteForm form;
  form.format = &format;
  form.password = password;
  form.enciphered = *password != 0;
  DWORD refusal = 0;
  if (memory && path[0] == '+' && !WAVCanAppend(path.c_str() + 1, form, &refusal)) {
    // Kept in memory to be appended: a file it cannot continue is refused
    // now, not when the call's audio has been recorded.
    *error = refusal ? refusal : ERROR_INVALID_DATA;
    return false;
  }
  audio->recordPayload.Clear();
  if (!memory) {
    DWORD openError = 0;
    file = WAVCreateForWriting(&openError, path.c_str(), &audio->recordPayload, form);
    if (!file) {
      *error = openError ? openError : ERROR_INVALID_DATA;
      return false;
    }
  }
  audio->cipher.reset();
  if (*password) {
    audio->cipher = std::make_unique<BlowfishContext>();
    size_t length = std::min(strlen(password), kBlowfishMaxKeyLength);
    BlowfishInit(password, audio->cipher.get(), length);
  }
  audio->recordPath = path;
  audio->recordHandle = std::move(file);
  audio->recordMemory.reset(memory ? KeyedList::Create() : nullptr);
  audio->recordRate = rate;
  audio->received.Clear();
  // Nothing of the last recording's audio may go into this one's first frames.
  audio->recordResampler = webrtc::Resampler();
  audio->receivedResampler = webrtc::Resampler();
  audio->receivedUnrecordable = false;
  audio->recording.lock = &call->recordLock;
  audio->recording.cipher = audio->cipher.get();
  audio->recording.memoryMode = memory ? 1 : 0;
  audio->recording.memory = audio->recordMemory.get();
  audio->recording.file = audio->recordHandle.get();
  audio->recording.startMark = 0;
  audio->recording.active = 1;
  call->recording = 1;
  LogPrintf("SIPRecordStart - SIP: %08X, %s", static_cast<unsigned>(call->instanceNumber),
            memory ? "memory" : "file");
  *error = 0;
  return true;
}

bool SIPRecordFinish(SIPTransaction* call, DWORD* error) {
  ObjectLockGuard guard(&call->recordLock);
  SIPCallAudio* audio = call->audio.get();
  *error = 0;
  if (!audio->recording.active) return true;
  RecordingFinish(&audio->recording);
  audio->recording.active = 0;
  call->recording = 0;
  SoundTrailerPayload& payload = audio->recordPayload;
  bool ok = true;
  // The format the file was checked for when the recording started.
  const int rate = audio->recordRate;
  const char* password = call->recordPassword.IsEmpty() ? "" : call->recordPassword.Text();
  if (audio->recording.memoryMode) {
    // Appended ("*+name"), the audio must be of the file's format and kind
    // (checked again: the file may have changed since the start): the
    // header is rewritten for the whole file.
    DWORD openError = 0;
    const SoundFormat format = SoundFormat::Pcm(1, rate, 16);
    SoundWriteForm form;
    form.format = &format;
    form.password = password;
    form.enciphered = *password != 0;
    audio->recordHandle = WAVCreateForWriting(&openError, audio->recordPath.c_str(), &payload, form);
    if (!audio->recordHandle) {
      *error = openError ? openError : ERROR_INVALID_DATA;
      ok = false;
    }
    KeyedList* chunks = audio->recordMemory.get();
    for (LONG i = 0; ok && chunks && i < chunks->Count(); i++) {
      LLITEM* node = chunks->GetNodeAt(i);
      if (node && !SoundWriteAll(audio->recordHandle.get(), node->key, static_cast<DWORD>(node->keyLength))) {
        *error = GetLastError();
        ok = false;
      }
    }
    audio->recordMemory.reset();
    audio->recording.memory = nullptr;
  }
  if (ok && audio->recordHandle) {
    if (!call->recordCustomData.IsEmpty()) payload.SetInfoText(call->recordCustomData.Text());
    payload.MarkData(*password != 0);  // enciphered as it was written, when there is a password
    if (!WAVWriteHeader(&payload, audio->recordHandle.get(), password, 1, rate, 16)) {
      *error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
      ok = false;
    }
  }
  audio->recordHandle.reset();
  audio->recording.file = nullptr;
  audio->recording.cipher = nullptr;
  if (audio->cipher) SecureZeroMemory(audio->cipher.get(), sizeof(BlowfishContext));
  audio->cipher.reset();
  audio->received.Clear();
  LogPrintf("SIPRecordFinish - SIP: %08X [%s]", static_cast<unsigned>(call->instanceNumber),
            ok ? "OK" : "FAILED");
  return ok;
}
