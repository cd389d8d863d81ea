#include "media/voice_engine_impl.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/rtp_packet.h"
#include "media/voice_engine_errors.h"
#include "media/voice_engine_trace.h"
#include "runtime/locks.h"

namespace webrtc::voe {

namespace {

constexpr int kMaxChannels = 32;
constexpr int kFrameMs = 10;
constexpr uint64_t kFirstRtcpMs = 250;
constexpr uint64_t kRtcpIntervalMs = 5000;
constexpr int kMaxFrameSamples = 480;  // 10 ms at 48 kHz
constexpr size_t kMaxQueuedEvents = 64;

int16_t Saturate(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

void ScaleSamples(int16_t* samples, int count, float gain) {
  if (gain == 1.0f) return;
  for (int i = 0; i < count; i++) {
    samples[i] = Saturate(static_cast<int32_t>(std::lround(samples[i] * gain)));
  }
}

uint32_t RandomWord() {
  // Seeded from the clock and a per-process counter; RTP only needs values a
  // peer cannot confuse between streams, not secrecy.
  static std::atomic<uint32_t> counter{0x9E3779B9u};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint32_t x = static_cast<uint32_t>(now.QuadPart) ^ (counter.fetch_add(0x6D2B79F5u) * 2654435761u) ^
               GetCurrentThreadId();
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// The DTMF frequency pairs of events 0-15 (0-9, *, #, A-D).
void DtmfFrequencies(int event, int* low, int* high) {
  static const int kLow[4] = {697, 770, 852, 941};
  static const int kHigh[4] = {1209, 1336, 1477, 1633};
  // Keypad row and column of each event.
  static const int kRow[16] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
  static const int kCol[16] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 2, 3, 3, 3, 3};
  *low = kLow[kRow[event]];
  *high = kHigh[kCol[event]];
}

// Adds the tone pair of a DTMF event to count samples at rate.
void AddDtmfTone(int event, double amplitude, int rate, int16_t* samples, int count, double* phase1,
                 double* phase2) {
  constexpr double kTwoPi = 6.28318530717958647692;
  int low = 0, high = 0;
  DtmfFrequencies(event, &low, &high);
  for (int i = 0; i < count; i++) {
    double v = samples[i] + amplitude * (std::sin(*phase1) + std::sin(*phase2));
    samples[i] = Saturate(static_cast<int32_t>(std::lround(v)));
    *phase1 = std::fmod(*phase1 + kTwoPi * low / rate, kTwoPi);
    *phase2 = std::fmod(*phase2 + kTwoPi * high / rate, kTwoPi);
  }
}

// The peak of one tone at -attenuation dBm0 (0 dBm0 is a sine of about 22700
// peak in 16-bit audio).
double DtmfAmplitude(int attenuationDb) { return 22700.0 * std::pow(10.0, -attenuationDb / 20.0); }

bool ParseAddress(const char* text, uint32_t* address) {
  if (!text || !*text) return false;
  in_addr a{};
  if (inet_pton(AF_INET, text, &a) != 1) return false;
  *address = a.s_addr;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- LevelMeter

unsigned int LevelMeter::LevelOfPeak(int peak) {
  // Roughly logarithmic: each step is about 3.5 dB up to full scale.
  static const int kThresholds[9] = {250, 500, 900, 1500, 2500, 4000, 7000, 12000, 20000};
  unsigned int level = 0;
  while (level < 9 && peak >= kThresholds[level]) level++;
  return level;
}

void LevelMeter::Add(const int16_t* samples, int count) {
  int peak = 0;
  for (int i = 0; i < count; i++) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  peaks_[next_].store(peak);
  next_ = (next_ + 1) % 10;
}

unsigned int LevelMeter::Level() const {
  int peak = 0;
  for (const auto& p : peaks_) peak = std::max(peak, p.load());
  return LevelOfPeak(peak);
}

// ------------------------------------------------------------- EngineChannel

EngineChannel::EngineChannel(int channelId) : id(channelId) {
  ssrc = RandomWord();
  sequence = static_cast<uint16_t>(RandomWord());
  timestamp = RandomWord();
  playoutResampler.Reset(8000, NullAudioDevice::kRate, kResamplerSynchronous);
}

EngineChannel::~EngineChannel() {
  jitter.Configure(8000, nullptr);
}

// ------------------------------------------------------------ the engine

VoiceEngineImpl::VoiceEngineImpl() {
  QueryPerformanceFrequency(&frequency_);
}

VoiceEngineImpl::~VoiceEngineImpl() {
  Terminate();
}

uint64_t VoiceEngineImpl::NowMs() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart * 1000 / frequency_.QuadPart);
}

int VoiceEngineImpl::Fail(int error, const char* what) {
  lastError_ = error;
  Trace(kTraceError, "%s failed: error %d", what, error);
  return -1;
}

int VoiceEngineImpl::Release() {
  int left = references_.fetch_sub(1) - 1;
  if (left < 0) {
    references_.fetch_add(1);
    lastError_ = kVoeInvalidArgument;
    return -1;
  }
  lastError_ = 0;
  return left;
}

std::shared_ptr<EngineChannel> VoiceEngineImpl::Find(int channel) {
  SectionLock lock(lock_.get());
  std::shared_ptr<EngineChannel> found;
  int error = kVoeNotInitialized;
  if (initialized_) {
    auto it = channels_.find(channel);
    if (it != channels_.end()) found = it->second;
    else error = kVoeChannelNotValid;
  }
  lock.Unlock();
  if (!found) Fail(error, "channel lookup");
  return found;
}

std::vector<std::shared_ptr<EngineChannel>> VoiceEngineImpl::Snapshot() {
  std::vector<std::shared_ptr<EngineChannel>> list;
  SectionLock lock(lock_.get());
  list.reserve(channels_.size());
  for (auto& entry : channels_) list.push_back(entry.second);
  lock.Unlock();
  return list;
}

int VoiceEngineImpl::GetChannelStats(int channel, ChannelStats* stats) {
  auto ch = Find(channel);
  if (!ch || !stats) return ch ? Fail(kVoeInvalidArgument, "GetChannelStats") : -1;
  SectionLock lock(ch->lock.get());
  *stats = ch->stats;
  lock.Unlock();
  JitterBuffer::Stats j = ch->jitter.GetStats();
  stats->jitterLate = j.late;
  stats->jitterConcealed = j.concealed;
  return Ok();
}

// ------------------------------------------------------------------ VoEBase

int VoiceEngineImpl::Init(void* externalAudioDeviceModule) {
  if (externalAudioDeviceModule) return Fail(kVoeFunctionNotSupported, "Init");
  SectionLock lock(lock_.get());
  if (initialized_) {
    lock.Unlock();
    return Ok();
  }
  initialized_ = true;
  lock.Unlock();
  // Every layer runs on the wave API where the system has wave devices, and
  // on the null device where it has none.
  device_ = &nullDevice_;
  if (!forceNull_ && WaveAudioDevice::Present()) {
    wave_ = std::make_unique<WaveAudioDevice>();
    if (!wave_->OpenCapture(recordingDevice_)) Trace(kTraceWarning, "Init: no wave input device");
    if (!wave_->OpenPlayout(playoutDevice_)) Trace(kTraceWarning, "Init: no wave output device");
    device_ = wave_.get();
  }
  timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  stop_ = false;
  captureThread_ = std::thread(&VoiceEngineImpl::CaptureLoop, this);
  playoutThread_ = std::thread(&VoiceEngineImpl::PlayoutLoop, this);
  receiveThread_ = std::thread(&VoiceEngineImpl::ReceiveLoop, this);
  Trace(kTraceStateInfo, "Init: audio layer %d, %s device at %d Hz", layer_,
        wave_ ? "wave" : "null", device_->SampleRate());
  return Ok();
}

int VoiceEngineImpl::Terminate() {
  // The engine's own threads (a hook, the trace callback) cannot wait for
  // themselves to end.
  std::thread::id self = std::this_thread::get_id();
  if (self == captureThread_.get_id() || self == playoutThread_.get_id() ||
      self == receiveThread_.get_id()) {
    return Fail(kVoeFunctionNotSupported, "Terminate from an engine thread");
  }
  SectionLock lock(lock_.get());
  bool was = initialized_;
  initialized_ = false;
  auto channels = std::move(channels_);
  channels_.clear();
  lock.Unlock();
  if (!was) return Ok();
  for (auto& entry : channels) StopChannel(entry.second.get());
  stop_ = true;
  if (captureThread_.joinable()) captureThread_.join();
  if (playoutThread_.joinable()) playoutThread_.join();
  if (receiveThread_.joinable()) receiveThread_.join();
  channels.clear();
  device_ = &nullDevice_;
  wave_.reset();
  if (timerPeriodSet_) timeEndPeriod(1);
  timerPeriodSet_ = false;
  Trace(kTraceStateInfo, "Terminate");
  return Ok();
}

int VoiceEngineImpl::CreateChannel() {
  SectionLock lock(lock_.get());
  if (!initialized_) {
    lock.Unlock();
    return Fail(kVoeNotInitialized, "CreateChannel");
  }
  int id = 0;
  while (id < kMaxChannels && channels_.count(id)) id++;
  if (id == kMaxChannels) {
    lock.Unlock();
    return Fail(kVoeInvalidArgument, "CreateChannel");
  }
  channels_[id] = std::make_shared<EngineChannel>(id);
  lock.Unlock();
  Trace(kTraceStateInfo, "CreateChannel: channel %d", id);
  lastError_ = 0;
  return id;
}

void VoiceEngineImpl::StopChannel(EngineChannel* ch) {
  SectionLock lock(ch->lock.get());
  ch->sending = ch->receiving = ch->playing = false;
  ch->rtpSocket.reset();
  ch->rtcpSocket.reset();
  ch->sendSocket.reset();
  lock.Unlock();
  // Waits for a hook that runs now; none is called afterwards.
  SectionLock lock2(ch->hookLock.get());
  ch->recordingHook = nullptr;
  ch->playbackHook = nullptr;
  lock2.Unlock();
}

int VoiceEngineImpl::DeleteChannel(int channel) {
  std::shared_ptr<EngineChannel> ch;
  SectionLock lock(lock_.get());
  int error = kVoeNotInitialized;
  if (initialized_) {
    auto it = channels_.find(channel);
    if (it != channels_.end()) {
      ch = it->second;
      channels_.erase(it);
    } else {
      error = kVoeChannelNotValid;
    }
  }
  lock.Unlock();
  if (!ch) return Fail(error, "DeleteChannel");
  StopChannel(ch.get());
  WaitReceivePass();  // its sockets are closed once this returns
  Trace(kTraceStateInfo, "DeleteChannel: channel %d", channel);
  return Ok();
}

void VoiceEngineImpl::WaitReceivePass() {
  if (!receiveThread_.joinable() || receiveThread_.get_id() == std::this_thread::get_id()) return;
  uint64_t start = receivePasses_.load();
  for (int i = 0; i < 200 && receivePasses_.load() < start + 2; i++) Sleep(1);
}

int VoiceEngineImpl::SetLocalReceiver(int channel, int port, int RTCPport, const char ipAddr[64],
                                      const char multiCastAddr[64]) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (port < 1 || port > 65535) return Fail(kVoeInvalidArgument, "SetLocalReceiver");
  int rtcpPort = RTCPport == kVoEDefault ? port + 1 : RTCPport;
  if (rtcpPort < 1 || rtcpPort > 65535 || rtcpPort == port) {
    return Fail(kVoeInvalidArgument, "SetLocalReceiver");
  }
  if (multiCastAddr && multiCastAddr[0]) return Fail(kVoeFunctionNotSupported, "SetLocalReceiver");
  uint32_t address = INADDR_ANY;
  std::string ip = "0.0.0.0";
  if (ipAddr && ipAddr[0]) {
    char copy[64];
    strncpy(copy, ipAddr, sizeof(copy) - 1);
    copy[sizeof(copy) - 1] = 0;
    if (!ParseAddress(copy, &address)) return Fail(kVoeInvalidArgument, "SetLocalReceiver");
    ip = copy;
  }
  SectionLock lock(ch->lock.get());
  bool busy = ch->receiving || ch->sending;
  // Give back the current ports first so that the same numbers can be bound
  // again.
  std::shared_ptr<UdpSocket> oldRtp, oldRtcp;
  if (!busy) {
    oldRtp = std::move(ch->rtpSocket);
    oldRtcp = std::move(ch->rtcpSocket);
  }
  lock.Unlock();
  if (busy) return Fail(kVoeInvalidArgument, "SetLocalReceiver while receiving or sending");
  if (oldRtp || oldRtcp) {
    oldRtp.reset();
    oldRtcp.reset();
    WaitReceivePass();
  }
  auto rtp = std::make_shared<UdpSocket>();
  auto rtcp = std::make_shared<UdpSocket>();
  if (!rtp->Bind(address, static_cast<uint16_t>(port)) ||
      !rtcp->Bind(address, static_cast<uint16_t>(rtcpPort))) {
    Trace(kTraceError, "SetLocalReceiver: cannot bind %s:%d/%d (%d)", ip.c_str(), port, rtcpPort,
          WSAGetLastError());
    return Fail(kVoeSocketError, "SetLocalReceiver");
  }
  SectionLock lock2(ch->lock.get());
  ch->rtpSocket = std::move(rtp);
  ch->rtcpSocket = std::move(rtcp);
  ch->localPort = port;
  ch->localRtcpPort = rtcpPort;
  ch->localIp = ip;
  if (ch->haveDestination && ch->requestedSourcePort == kVoEDefault) {
    // A destination set before the receiver: from now on sent from the
    // receive port (symmetric RTP).
    ch->sendSocket.reset();
    ch->sourcePort = port;
  }
  lock2.Unlock();
  return Ok();
}

int VoiceEngineImpl::GetLocalReceiver(int channel, int& port, int& RTCPport, char ipAddr[64]) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  bool have = ch->rtpSocket != nullptr;
  if (have) {
    port = ch->localPort;
    RTCPport = ch->localRtcpPort;
    if (ipAddr) {
      strncpy(ipAddr, ch->localIp.c_str(), 63);
      ipAddr[63] = 0;
    }
  }
  lock.Unlock();
  return have ? Ok() : Fail(kVoeSocketError, "GetLocalReceiver");
}

int VoiceEngineImpl::SetSendDestination(int channel, int port, const char ipAddr[64],
                                        int sourcePort, int RTCPport) {
  auto ch = Find(channel);
  if (!ch) return -1;
  uint32_t address = 0;
  char ip[64] = {0};
  if (ipAddr) strncpy(ip, ipAddr, sizeof(ip) - 1);
  int rtcpPort = RTCPport == kVoEDefault ? port + 1 : RTCPport;
  if (port < 1 || port > 65535 || rtcpPort < 1 || rtcpPort > 65535 || !ParseAddress(ip, &address) ||
      (sourcePort != kVoEDefault && (sourcePort < 1 || sourcePort > 65535))) {
    return Fail(kVoeInvalidArgument, "SetSendDestination");
  }
  SectionLock lock(ch->lock.get());
  int local = ch->localPort;
  bool haveLocal = ch->rtpSocket != nullptr;
  lock.Unlock();
  // Symmetric RTP: sent from the receive socket unless another source port
  // is asked for (or there is no receive socket yet).
  std::shared_ptr<UdpSocket> sendSocket;
  if (!haveLocal || (sourcePort != kVoEDefault && sourcePort != local)) {
    sendSocket = std::make_shared<UdpSocket>();
    int bindPort = sourcePort == kVoEDefault ? 0 : sourcePort;
    if (!sendSocket->Bind(INADDR_ANY, static_cast<uint16_t>(bindPort))) {
      return Fail(kVoeSocketError, "SetSendDestination");
    }
  }
  SectionLock lock2(ch->lock.get());
  ch->sendSocket = std::move(sendSocket);
  ch->haveDestination = true;
  ch->destinationIp = ip;
  ch->destinationPort = port;
  ch->destinationRtcpPort = rtcpPort;
  ch->requestedSourcePort = sourcePort;
  ch->sourcePort = ch->sendSocket ? ch->sendSocket->LocalPort() : ch->localPort;
  ch->rtpDestination = sockaddr_in{};
  ch->rtpDestination.sin_family = AF_INET;
  ch->rtpDestination.sin_addr.s_addr = address;
  ch->rtpDestination.sin_port = htons(static_cast<uint16_t>(port));
  ch->rtcpDestination = ch->rtpDestination;
  ch->rtcpDestination.sin_port = htons(static_cast<uint16_t>(rtcpPort));
  lock2.Unlock();
  return Ok();
}

int VoiceEngineImpl::GetSendDestination(int channel, int& port, char ipAddr[64], int& sourcePort,
                                        int& RTCPport) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  bool have = ch->haveDestination;
  if (have) {
    port = ch->destinationPort;
    RTCPport = ch->destinationRtcpPort;
    sourcePort = ch->sourcePort;
    if (ipAddr) {
      strncpy(ipAddr, ch->destinationIp.c_str(), 63);
      ipAddr[63] = 0;
    }
  }
  lock.Unlock();
  return have ? Ok() : Fail(kVoeNoDestination, "GetSendDestination");
}

int VoiceEngineImpl::StartReceive(int channel) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  bool have = ch->rtpSocket != nullptr;
  if (have && !ch->receiving) {
    ch->receiving = true;
    ch->jitter.Reset();
    if (!ch->sending) ch->nextRtcpMs = NowMs() + kFirstRtcpMs;
  }
  lock.Unlock();
  return have ? Ok() : Fail(kVoeSocketError, "StartReceive without local receiver");
}

int VoiceEngineImpl::StopReceive(int channel) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  ch->receiving = false;
  lock.Unlock();
  ch->jitter.Reset();
  return Ok();
}

int VoiceEngineImpl::StartPlayout(int channel) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  ch->playing = true;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::StopPlayout(int channel) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  ch->playing = false;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::StartSend(int channel) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  int error = 0;
  if (!ch->haveSendCodec) error = kVoeNoSendCodec;
  else if (!ch->haveDestination) error = kVoeNoDestination;
  else if (!ch->sending) {
    ch->sending = true;
    ch->firstPacket = true;
    ch->pending.clear();
    ch->nextRtcpMs = NowMs() + kFirstRtcpMs;
  }
  lock.Unlock();
  return error ? Fail(error, "StartSend") : Ok();
}

int VoiceEngineImpl::StopSend(int channel) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  ch->sending = false;
  ch->pending.clear();
  ch->eventActive = false;
  ch->events.clear();
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetOnHoldStatus(int channel, bool enable, OnHoldModes mode) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (mode < kHoldSendAndPlay || mode > kHoldPlayOnly) return Fail(kVoeInvalidArgument, "SetOnHoldStatus");
  SectionLock lock(ch->lock.get());
  ch->onHold = enable;
  ch->holdMode = mode;
  if (enable) ch->pending.clear();
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetNetEQPlayoutMode(int channel, NetEqModes mode) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (mode < kNetEqDefault || mode > kNetEqFax) return Fail(kVoeInvalidArgument, "SetNetEQPlayoutMode");
  SectionLock lock(ch->lock.get());
  ch->netEqMode = mode;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetNetEQBGNMode(int channel, NetEqBgnModes mode) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (mode < kBgnOn || mode > kBgnOff) return Fail(kVoeInvalidArgument, "SetNetEQBGNMode");
  SectionLock lock(ch->lock.get());
  ch->bgnMode = mode;
  lock.Unlock();
  return Ok();
}

// ----------------------------------------------------------------- VoECodec

int VoiceEngineImpl::NumOfCodecs() {
  lastError_ = 0;
  return CodecCount();
}

int VoiceEngineImpl::GetCodec(int index, CodecInst& codec) {
  const CodecInst* entry = CodecAt(index);
  if (!entry) return Fail(kVoeInvalidArgument, "GetCodec");
  codec = *entry;
  return Ok();
}

int VoiceEngineImpl::SetSendCodec(int channel, const CodecInst& codec) {
  auto ch = Find(channel);
  if (!ch) return -1;
  char name[32];
  memcpy(name, codec.plname, sizeof(name));
  name[31] = 0;
  int index = FindCodecIndex(name, codec.plfreq);
  if (index < 0 || KindOf(index) == CodecKind::kTelephoneEvent || codec.channels != 1 ||
      !IsValidPacketSize(index, codec.pacsize) || codec.pltype < 0 || codec.pltype > 127) {
    return Fail(kVoeCodecNotSupported, "SetSendCodec");
  }
  std::unique_ptr<SpeechEncoder> encoder;
  SectionLock lock(ch->lock.get());
  bool sameKind = ch->haveSendCodec && ch->sendIndex == index && ch->encoder;
  lock.Unlock();
  if (!sameKind) {
    encoder = MakeEncoder(KindOf(index));
    if (!encoder) return Fail(kVoeCodecNotSupported, "SetSendCodec");
  }
  SectionLock lock2(ch->lock.get());
  ch->sendCodec = codec;
  memcpy(ch->sendCodec.plname, name, sizeof(name));
  ch->sendIndex = index;
  if (encoder) ch->encoder = std::move(encoder);
  ch->haveSendCodec = true;
  ch->pending.clear();
  ch->captureResampler.Reset(NullAudioDevice::kRate, codec.plfreq, kResamplerSynchronous);
  lock2.Unlock();
  Trace(kTraceStateInfo, "SetSendCodec: channel %d, %s/%d, payload %d, %d samples", channel, name,
        codec.plfreq, codec.pltype, codec.pacsize);
  return Ok();
}

int VoiceEngineImpl::SetRecPayloadType(int channel, const CodecInst& codec) {
  auto ch = Find(channel);
  if (!ch) return -1;
  char name[32];
  memcpy(name, codec.plname, sizeof(name));
  name[31] = 0;
  int index = FindCodecIndex(name, codec.plfreq);
  if (index < 0 || codec.pltype < -1 || codec.pltype > 127) {
    return Fail(kVoeCodecNotSupported, "SetRecPayloadType");
  }
  SectionLock lock(ch->lock.get());
  // One payload type per codec: a new mapping replaces the codec's old one.
  for (auto it = ch->receivePayloads.begin(); it != ch->receivePayloads.end();) {
    if (it->second == index) it = ch->receivePayloads.erase(it);
    else ++it;
  }
  if (codec.pltype >= 0) ch->receivePayloads[codec.pltype] = index;
  lock.Unlock();
  return Ok();
}

// ------------------------------------------------------------------ VoEDtmf

int VoiceEngineImpl::SendTelephoneEvent(int channel, int eventCode, bool outOfBand, int lengthMs,
                                        int attenuationDb) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (eventCode < 0 || eventCode > 15 || lengthMs < 100 || lengthMs > 60000 || attenuationDb < 0 ||
      attenuationDb > 36) {
    return Fail(kVoeInvalidArgument, "SendTelephoneEvent");
  }
  SectionLock lock(ch->lock.get());
  bool sending = ch->sending;
  bool full = ch->events.size() >= kMaxQueuedEvents;
  if (sending && !full) ch->events.push_back({eventCode, lengthMs, attenuationDb, outOfBand});
  lock.Unlock();
  if (!sending) return Fail(kVoeNotSending, "SendTelephoneEvent");
  if (full) return Fail(kVoeInvalidArgument, "SendTelephoneEvent: too many events queued");
  Trace(kTraceStateInfo, "SendTelephoneEvent: channel %d, event %d, %s, %d ms", channel, eventCode,
        outOfBand ? "out of band" : "in band", lengthMs);
  return Ok();
}

int VoiceEngineImpl::SetSendTelephoneEventPayloadType(int channel, unsigned char type) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (type > 127) return Fail(kVoeInvalidArgument, "SetSendTelephoneEventPayloadType");
  SectionLock lock(ch->lock.get());
  ch->sendEventPayload = type;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetDtmfPlayoutStatus(int channel, bool enable) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  ch->dtmfPlayout = enable;
  lock.Unlock();
  return Ok();
}

// --------------------------------------------------------- VoEExternalMedia

int VoiceEngineImpl::RegisterExternalMediaProcessing(int channel, ProcessingTypes type,
                                                     VoEMediaProcess& processObject) {
  if (type != kPlaybackPerChannel && type != kRecordingPerChannel) {
    return Fail(kVoeFunctionNotSupported, "RegisterExternalMediaProcessing");
  }
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->hookLock.get());
  VoEMediaProcess*& slot = type == kRecordingPerChannel ? ch->recordingHook : ch->playbackHook;
  bool taken = slot != nullptr;
  if (!taken) slot = &processObject;
  lock.Unlock();
  return taken ? Fail(kVoeAlreadyRegistered, "RegisterExternalMediaProcessing") : Ok();
}

int VoiceEngineImpl::DeRegisterExternalMediaProcessing(int channel, ProcessingTypes type) {
  if (type != kPlaybackPerChannel && type != kRecordingPerChannel) {
    return Fail(kVoeFunctionNotSupported, "DeRegisterExternalMediaProcessing");
  }
  auto ch = Find(channel);
  if (!ch) return -1;
  // Entering the hook lock waits for a Process call that runs now (unless it
  // runs on this very thread: the lock is re-entrant).
  SectionLock lock(ch->hookLock.get());
  VoEMediaProcess*& slot = type == kRecordingPerChannel ? ch->recordingHook : ch->playbackHook;
  bool had = slot != nullptr;
  slot = nullptr;
  lock.Unlock();
  return had ? Ok() : Fail(kVoeNotRegistered, "DeRegisterExternalMediaProcessing");
}

// --------------------------------------------------------- VoEVolumeControl

int VoiceEngineImpl::SetSpeakerVolume(unsigned int volume) {
  if (volume > 255) return Fail(kVoeInvalidArgument, "SetSpeakerVolume");
  speakerVolume_ = volume;
  return Ok();
}

int VoiceEngineImpl::GetSpeakerVolume(unsigned int& volume) {
  volume = speakerVolume_;
  return Ok();
}

int VoiceEngineImpl::SetMicVolume(unsigned int volume) {
  if (volume > 255) return Fail(kVoeInvalidArgument, "SetMicVolume");
  micVolume_ = volume;
  return Ok();
}

int VoiceEngineImpl::GetMicVolume(unsigned int& volume) {
  volume = micVolume_;
  return Ok();
}

int VoiceEngineImpl::GetSpeechInputLevel(unsigned int& level) {
  level = inputLevel_.Level();
  return Ok();
}

int VoiceEngineImpl::GetSpeechOutputLevel(int channel, unsigned int& level) {
  auto ch = Find(channel);
  if (!ch) return -1;
  level = ch->outputLevel.Level();
  return Ok();
}

int VoiceEngineImpl::SetChannelOutputVolumeScaling(int channel, float scaling) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (!(scaling >= 0.0f && scaling <= 10.0f)) {
    return Fail(kVoeInvalidArgument, "SetChannelOutputVolumeScaling");
  }
  SectionLock lock(ch->lock.get());
  ch->outputScaling = scaling;
  lock.Unlock();
  return Ok();
}

// -------------------------------------------------------------- VoEHardware

int VoiceEngineImpl::SetAudioDeviceLayer(AudioLayers audioLayer) {
  if (audioLayer < kAudioPlatformDefault || audioLayer > kAudioWindowsCore) {
    return Fail(kVoeInvalidArgument, "SetAudioDeviceLayer");
  }
  SectionLock lock(lock_.get());
  bool inited = initialized_;
  if (!inited) layer_ = audioLayer;
  lock.Unlock();
  return inited ? Fail(kVoeAlreadyInitialized, "SetAudioDeviceLayer") : Ok();
}

int VoiceEngineImpl::GetAudioDeviceLayer(AudioLayers& audioLayer) {
  SectionLock lock(lock_.get());
  audioLayer = layer_;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetRecordingDevice(int index, StereoChannel recordingChannel) {
  // -1 is the default device; where the system has no wave input, 0 names
  // the null device.
  int count = static_cast<int>(waveInGetNumDevs());
  if (index < -1 || index >= std::max(count, 1) || recordingChannel < kStereoLeft ||
      recordingChannel > kStereoBoth) {
    return Fail(kVoeInvalidArgument, "SetRecordingDevice");
  }
  SectionLock lock(lock_.get());
  recordingDevice_ = index;
  recordingChannel_ = recordingChannel;
  bool reopen = initialized_ && wave_ != nullptr;
  lock.Unlock();
  // (wave_ only changes in Init and Terminate, which the caller does not run
  // at the same time as device changes.)
  if (reopen && !wave_->OpenCapture(index)) return Fail(kVoeDeviceError, "SetRecordingDevice");
  return Ok();
}

int VoiceEngineImpl::SetPlayoutDevice(int index) {
  int count = static_cast<int>(waveOutGetNumDevs());
  if (index < -1 || index >= std::max(count, 1)) return Fail(kVoeInvalidArgument, "SetPlayoutDevice");
  SectionLock lock(lock_.get());
  playoutDevice_ = index;
  bool reopen = initialized_ && wave_ != nullptr;
  lock.Unlock();
  if (reopen && !wave_->OpenPlayout(index)) return Fail(kVoeDeviceError, "SetPlayoutDevice");
  return Ok();
}

// ------------------------------------------------------- VoEAudioProcessing

int VoiceEngineImpl::SetNsStatus(bool enable, NsModes mode) {
  if (mode < kNsUnchanged || mode > kNsVeryHighSuppression) return Fail(kVoeInvalidArgument, "SetNsStatus");
  SectionLock lock(lock_.get());
  nsEnabled_ = enable;
  if (mode != kNsUnchanged) nsMode_ = mode;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetEcStatus(bool enable, EcModes mode) {
  if (mode < kEcUnchanged || mode > kEcAecm) return Fail(kVoeInvalidArgument, "SetEcStatus");
  SectionLock lock(lock_.get());
  ecEnabled_ = enable;
  if (mode != kEcUnchanged) ecMode_ = mode;
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::SetAgcStatus(bool enable, AgcModes mode) {
  if (mode < kAgcUnchanged || mode > kAgcFixedDigital) return Fail(kVoeInvalidArgument, "SetAgcStatus");
  SectionLock lock(lock_.get());
  agcEnabled_ = enable;
  if (mode != kAgcUnchanged) agcMode_ = mode;
  lock.Unlock();
  return Ok();
}

// ------------------------------------------------------------ capture thread

void VoiceEngineImpl::CaptureLoop() {
  const int deviceCount = device_->SampleRate() / 100;
  std::vector<int16_t> frame(static_cast<size_t>(deviceCount));
  uint64_t next = NowMs();
  while (!stop_) {
    uint64_t now = NowMs();
    if (now < next) {
      Sleep(static_cast<DWORD>(next - now));
      continue;
    }
    next += kFrameMs;
    if (now > next + 200) next = now;  // fell far behind (a stalled machine): resync
    device_->Capture(frame.data(), deviceCount);
    ScaleSamples(frame.data(), deviceCount, micVolume_.load() / 255.0f);
    inputLevel_.Add(frame.data(), deviceCount);
    for (auto& ch : Snapshot()) CaptureChannel(ch.get(), frame.data(), deviceCount);
  }
}

void VoiceEngineImpl::CaptureChannel(EngineChannel* ch, const int16_t* device, int deviceCount) {
  int16_t frame[kMaxFrameSamples];
  int count = 0;
  int rate = 0;
  SectionLock lock(ch->lock.get());
  bool active = ch->sending && !(ch->onHold && ch->holdMode != kHoldPlayOnly);
  if (active) {
    rate = ch->sendCodec.plfreq;
    if (ch->captureResampler.Push(device, deviceCount, frame, kMaxFrameSamples, count) != 0) {
      count = 0;
    }
    // An in-band tone pair goes into the microphone audio, before the hook.
    if (count > 0 && ch->eventActive && !ch->current.outOfBand) {
      AddDtmfTone(ch->current.code, DtmfAmplitude(ch->current.attenuationDb), rate, frame, count,
                  &ch->tonePhase1, &ch->tonePhase2);
    }
  }
  lock.Unlock();
  if (count <= 0) return;

  SectionLock lock2(ch->hookLock.get());
  if (ch->recordingHook) ch->recordingHook->Process(ch->id, kRecordingPerChannel, frame, count, rate, false);
  lock2.Unlock();

  SectionLock lock3(ch->lock.get());
  if (ch->sending) SendSpeechFrame(ch, frame, count);
  lock3.Unlock();
}

// Runs under the channel's lock.
void VoiceEngineImpl::SendSpeechFrame(EngineChannel* ch, const int16_t* frame, int count) {
  if (!ch->eventActive && !ch->events.empty()) {
    ch->current = ch->events.front();
    ch->events.pop_front();
    ch->eventActive = true;
    int64_t total = static_cast<int64_t>(ch->current.lengthMs) * ch->sendCodec.plfreq / 1000;
    ch->eventTotal = static_cast<int>(std::min<int64_t>(total, 0xFFFF));  // the duration field's limit
    ch->eventElapsed = 0;
    ch->eventSinceSent = 0;
    ch->eventFirst = true;
    ch->tonePhase1 = ch->tonePhase2 = 0;
    if (ch->current.outOfBand) {
      // The event starts where the unfinished speech packet would have; the
      // samples gathered for it count as the event's first.
      ch->eventTimestamp = ch->timestamp;
      ch->eventElapsed = static_cast<int>(ch->pending.size());
      ch->eventSinceSent = ch->eventElapsed;
      ch->timestamp += static_cast<uint32_t>(ch->pending.size());
      ch->pending.clear();
    }
  }
  if (ch->eventActive && ch->current.outOfBand) {
    ch->timestamp += count;  // speech time runs on under the event
    SendEventTick(ch, count);
    return;
  }
  if (ch->eventActive) {
    // In band: the tone is already in the frame; count its time.
    ch->eventElapsed += count;
    if (ch->eventElapsed >= ch->eventTotal) ch->eventActive = false;
  }
  ch->pending.insert(ch->pending.end(), frame, frame + count);
  if (static_cast<int>(ch->pending.size()) < ch->sendCodec.pacsize || !ch->encoder) return;
  uint8_t packet[kMaxRtpPacketSize];
  RtpHeader header;
  header.payloadType = static_cast<uint8_t>(ch->sendCodec.pltype);
  header.marker = ch->firstPacket;
  header.sequence = ch->sequence;
  header.timestamp = ch->timestamp;
  header.ssrc = ch->ssrc;
  size_t offset = WriteRtpHeader(header, packet, sizeof(packet));
  int bytes = ch->encoder->Encode(ch->pending.data(), ch->sendCodec.pacsize, packet + offset,
                                  sizeof(packet) - offset);
  ch->timestamp += ch->sendCodec.pacsize;
  ch->pending.clear();
  if (bytes <= 0) return;
  ch->firstPacket = false;
  ch->sequence++;
  ch->lastRtpTimestamp = header.timestamp;
  SendRtp(ch, packet, offset + bytes);
}

// One 10-ms tick of an out-of-band event; runs under the channel's lock.
void VoiceEngineImpl::SendEventTick(EngineChannel* ch, int count) {
  ch->eventElapsed += count;
  ch->eventSinceSent += count;
  bool ended = ch->eventElapsed >= ch->eventTotal;
  if (!ended && ch->eventSinceSent < ch->sendCodec.pacsize && !ch->eventFirst) return;
  ch->eventSinceSent = 0;
  TelephoneEventPayload event;
  event.event = static_cast<uint8_t>(ch->current.code);
  event.volume = static_cast<uint8_t>(ch->current.attenuationDb);
  event.duration = static_cast<uint16_t>(std::min(ch->eventElapsed, ch->eventTotal));
  event.end = ended;
  // The end packet goes three times, as RFC 4733 advises against its loss.
  int copies = ended ? 3 : 1;
  for (int i = 0; i < copies; i++) {
    uint8_t packet[kRtpHeaderSize + kTelephoneEventSize];
    RtpHeader header;
    header.payloadType = static_cast<uint8_t>(ch->sendEventPayload);
    header.marker = ch->eventFirst;
    header.sequence = ch->sequence++;
    header.timestamp = ch->eventTimestamp;
    header.ssrc = ch->ssrc;
    WriteRtpHeader(header, packet, sizeof(packet));
    WriteTelephoneEvent(event, packet + kRtpHeaderSize);
    ch->eventFirst = false;
    ch->lastRtpTimestamp = header.timestamp;
    SendRtp(ch, packet, sizeof(packet));
  }
  if (ended) ch->eventActive = false;
}

void VoiceEngineImpl::SendRtp(EngineChannel* ch, const uint8_t* packet, size_t length) {
  UdpSocket* socket = ch->sendSocket ? ch->sendSocket.get() : ch->rtpSocket.get();
  if (!socket || !socket->valid()) return;
  int sent = sendto(socket->get(), reinterpret_cast<const char*>(packet), static_cast<int>(length), 0,
                    reinterpret_cast<const sockaddr*>(&ch->rtpDestination), sizeof(ch->rtpDestination));
  if (sent > 0) {
    ch->packetsSent++;
    ch->octetsSent += static_cast<uint32_t>(length - kRtpHeaderSize);
    ch->stats.rtpSent++;
  }
}

// ------------------------------------------------------------ playout thread

void VoiceEngineImpl::PlayoutLoop() {
  const int deviceCount = device_->SampleRate() / 100;
  std::vector<int32_t> mix(static_cast<size_t>(deviceCount));
  std::vector<int16_t> out(static_cast<size_t>(deviceCount));
  uint64_t next = NowMs();
  while (!stop_) {
    uint64_t now = NowMs();
    if (now < next) {
      Sleep(static_cast<DWORD>(next - now));
      continue;
    }
    next += kFrameMs;
    if (now > next + 200) next = now;
    std::fill(mix.begin(), mix.end(), 0);
    for (auto& shared : Snapshot()) {
      EngineChannel* ch = shared.get();
      SectionLock lock(ch->lock.get());
      bool active = ch->playing && !(ch->onHold && ch->holdMode != kHoldSendOnly);
      int rate = ch->playoutRate;
      lock.Unlock();
      if (!active) continue;
      int16_t frame[kMaxFrameSamples];
      int count = rate / 100;
      ch->jitter.GetFrame(frame);
      SectionLock lock2(ch->lock.get());
      if (ch->playoutToneLeft > 0) {
        AddDtmfTone(ch->playoutTone, ch->playoutToneAmplitude, rate, frame, count, &ch->playoutPhase1,
                    &ch->playoutPhase2);
        ch->playoutToneLeft -= count;
      }
      lock2.Unlock();
      SectionLock lock3(ch->hookLock.get());
      if (ch->playbackHook) ch->playbackHook->Process(ch->id, kPlaybackPerChannel, frame, count, rate, false);
      lock3.Unlock();
      SectionLock lock4(ch->lock.get());
      float scaling = ch->outputScaling;
      int16_t resampled[kMaxFrameSamples];
      int made = 0;
      ScaleSamples(frame, count, scaling);
      ch->outputLevel.Add(frame, count);
      if (ch->playoutResampler.ResetIfNeeded(rate, deviceCount * 100, kResamplerSynchronous) != 0 ||
          ch->playoutResampler.Push(frame, count, resampled, kMaxFrameSamples, made) != 0) {
        made = 0;
      }
      lock4.Unlock();
      for (int i = 0; i < made && i < deviceCount; i++) mix[i] += resampled[i];
    }
    float volume = speakerVolume_.load() / 255.0f;
    for (int i = 0; i < deviceCount; i++) {
      out[i] = Saturate(static_cast<int32_t>(std::lround(Saturate(mix[i]) * volume)));
    }
    device_->Play(out.data(), deviceCount);
  }
}

// ------------------------------------------------------------ receive thread

void VoiceEngineImpl::ReceiveLoop() {
  std::vector<uint8_t> buffer(kMaxRtpPacketSize + 4);
  while (!stop_) {
    receivePasses_.fetch_add(1);
    struct Watched {
      std::shared_ptr<EngineChannel> channel;
      std::shared_ptr<UdpSocket> rtp, rtcp;
    };
    std::vector<Watched> watched;
    fd_set readable;
    FD_ZERO(&readable);
    uint64_t now = NowMs();
    for (auto& ch : Snapshot()) {
      Watched w;
      SectionLock lock(ch->lock.get());
      w.rtp = ch->rtpSocket;
      w.rtcp = ch->rtcpSocket;
      MaybeSendRtcp(ch.get(), now);
      lock.Unlock();
      w.channel = ch;
      if (w.rtp && readable.fd_count < FD_SETSIZE) FD_SET(w.rtp->get(), &readable);
      if (w.rtcp && readable.fd_count < FD_SETSIZE) FD_SET(w.rtcp->get(), &readable);
      if (w.rtp || w.rtcp) watched.push_back(std::move(w));
    }
    if (watched.empty()) {
      Sleep(kFrameMs);
      continue;
    }
    timeval timeout{0, kFrameMs * 1000};
    int ready = select(0, &readable, nullptr, nullptr, &timeout);
    if (ready <= 0) continue;
    for (auto& w : watched) {
      for (int which = 0; which < 2; which++) {
        UdpSocket* s = which == 0 ? w.rtp.get() : w.rtcp.get();
        if (!s || !FD_ISSET(s->get(), &readable)) continue;
        // Drain what is queued on this socket.
        for (int n = 0; n < 64; n++) {
          int got = recvfrom(s->get(), reinterpret_cast<char*>(buffer.data()),
                             static_cast<int>(buffer.size()), 0, nullptr, nullptr);
          if (got <= 0) break;  // empty, or a datagram too large for any codec packet
          if (which == 0) HandleRtp(w.channel.get(), buffer.data(), static_cast<size_t>(got));
          else HandleRtcp(w.channel.get(), buffer.data(), static_cast<size_t>(got));
        }
      }
    }
  }
}

void VoiceEngineImpl::HandleRtp(EngineChannel* ch, const uint8_t* data, size_t length) {
  RtpHeader header;
  SectionLock lock(ch->lock.get());
  if (!ch->receiving) {
    lock.Unlock();
    return;
  }
  if (!ParseRtpPacket(data, length, &header)) {
    ch->stats.malformedDropped++;
    lock.Unlock();
    return;
  }
  auto mapped = ch->receivePayloads.find(header.payloadType);
  int index = mapped == ch->receivePayloads.end() ? -1 : mapped->second;
  bool isEvent = (index >= 0 && KindOf(index) == CodecKind::kTelephoneEvent) ||
                 (index < 0 && header.payloadType == ch->sendEventPayload);
  if (isEvent) {
    // Telephone events are never speech.
    TelephoneEventPayload event;
    if (ParseTelephoneEvent(data + header.payloadOffset, header.payloadLength, &event)) {
      ch->stats.telephoneEventsReceived++;
      ch->stats.lastTelephoneEvent = event.event;
      if (ch->dtmfPlayout && event.event <= 15) {
        bool fresh = ch->playoutTone != event.event || ch->playoutToneTimestamp != header.timestamp;
        if (event.end) {
          if (!fresh) ch->playoutToneLeft = 0;  // its end: stop (repeats of the end change nothing)
        } else {
          if (fresh) ch->playoutPhase1 = ch->playoutPhase2 = 0;
          ch->playoutTone = event.event;
          ch->playoutToneTimestamp = header.timestamp;
          ch->playoutToneAmplitude = DtmfAmplitude(event.volume > 36 ? 36 : event.volume);
          // Heard while updates keep coming; a lost end stops it after 100 ms.
          ch->playoutToneLeft = ch->playoutRate / 10;
        }
      }
    } else {
      ch->stats.malformedDropped++;
    }
    lock.Unlock();
    return;
  }
  if (index < 0) {
    ch->stats.unmappedDropped++;
    lock.Unlock();
    return;
  }
  if (header.payloadLength == 0) {
    ch->stats.malformedDropped++;
    lock.Unlock();
    return;
  }
  ch->stats.rtpReceived++;
  // Reception statistics for the reports (RFC 3550 appendix A, simplified).
  if (!ch->haveRemote || header.ssrc != ch->remoteSsrc) {
    ch->haveRemote = true;
    ch->remoteSsrc = header.ssrc;
    ch->baseSequence = header.sequence;
    ch->maxSequence = header.sequence;
    ch->sequenceCycles = 0;
    ch->expectedPrior = ch->receivedPrior = 0;
    ch->stats.rtpReceived = 1;
    ch->interarrivalJitter = 0;
    ch->haveTransit = false;
  } else {
    uint16_t delta = static_cast<uint16_t>(header.sequence - ch->maxSequence);
    if (delta < 0x8000) {
      if (header.sequence < ch->maxSequence) ch->sequenceCycles += 0x10000;
      ch->maxSequence = header.sequence;
    }
  }
  int rate = CodecAt(index)->plfreq;
  int64_t arrival = static_cast<int64_t>(NowMs()) * rate / 1000;
  int64_t transit = arrival - header.timestamp;
  if (ch->haveTransit) {
    double d = static_cast<double>(std::llabs(transit - ch->lastTransit) % 0x100000000LL);
    ch->interarrivalJitter += (d - ch->interarrivalJitter) / 16.0;
  }
  ch->haveTransit = true;
  ch->lastTransit = transit;

  std::unique_ptr<SpeechDecoder> oldDecoder;
  if (index != ch->decoderIndex) {
    auto decoder = MakeDecoder(KindOf(index));
    if (!decoder) {
      lock.Unlock();
      return;
    }
    ch->jitter.Configure(rate, decoder.get());  // the old decoder is unused from here on
    oldDecoder = std::move(ch->decoder);
    ch->decoder = std::move(decoder);
    ch->decoderIndex = index;
    ch->playoutRate = rate;
  }
  lock.Unlock();
  ch->jitter.Insert(header.ssrc, header.sequence, header.timestamp, data + header.payloadOffset,
                    header.payloadLength);
}

void VoiceEngineImpl::HandleRtcp(EngineChannel* ch, const uint8_t* data, size_t length) {
  RtcpSummary summary;
  SectionLock lock(ch->lock.get());
  if (ParseRtcpCompound(data, length, &summary)) {
    ch->stats.rtcpReceived++;
    if (summary.hasSenderReport) {
      ch->lastSenderReport = summary.ntpMiddle;
      ch->lastSenderReportArrivalMs = NowMs();
    }
  } else {
    ch->stats.malformedDropped++;
  }
  lock.Unlock();
}

// Runs under the channel's lock.
void VoiceEngineImpl::MaybeSendRtcp(EngineChannel* ch, uint64_t nowMs) {
  if (!(ch->sending || ch->receiving) || !ch->haveDestination || !ch->rtcpSocket ||
      nowMs < ch->nextRtcpMs) {
    return;
  }
  ch->nextRtcpMs = nowMs + kRtcpIntervalMs;
  RtcpReport report;
  report.ssrc = ch->ssrc;
  report.isSender = ch->sending && ch->packetsSent > 0;
  if (report.isSender) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t t100ns = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // NTP counts from 1900, FILETIME from 1601: 9435484800 seconds apart.
    uint64_t seconds = t100ns / 10000000ULL - 9435484800ULL;
    uint64_t fraction = ((t100ns % 10000000ULL) << 32) / 10000000ULL;
    report.ntpTime = (seconds << 32) | fraction;
    report.rtpTimestamp = ch->lastRtpTimestamp;
    report.packetCount = ch->packetsSent;
    report.octetCount = ch->octetsSent;
  }
  if (ch->haveRemote) {
    report.hasBlock = true;
    RtcpReportBlock& b = report.block;
    b.ssrc = ch->remoteSsrc;
    uint32_t extendedMax = ch->sequenceCycles + ch->maxSequence;
    uint32_t expected = extendedMax - ch->baseSequence + 1;
    uint32_t received = ch->stats.rtpReceived;
    b.highestSequence = extendedMax;
    b.cumulativeLost = static_cast<int32_t>(expected - received);
    uint32_t expectedInterval = expected - ch->expectedPrior;
    uint32_t receivedInterval = received - ch->receivedPrior;
    ch->expectedPrior = expected;
    ch->receivedPrior = received;
    int32_t lostInterval = static_cast<int32_t>(expectedInterval - receivedInterval);
    b.fractionLost = (expectedInterval == 0 || lostInterval <= 0)
                         ? 0
                         : static_cast<uint8_t>(std::min<uint32_t>(255, (static_cast<uint32_t>(lostInterval) << 8) / expectedInterval));
    b.jitter = static_cast<uint32_t>(ch->interarrivalJitter);
    b.lastSenderReport = ch->lastSenderReport;
    if (ch->lastSenderReportArrivalMs) {
      b.delaySinceLastSenderReport =
          static_cast<uint32_t>((nowMs - ch->lastSenderReportArrivalMs) * 65536 / 1000);
    }
  }
  char cname[40];
  snprintf(cname, sizeof(cname), "voe-%08X", static_cast<unsigned>(ch->ssrc));
  report.cname = cname;
  uint8_t packet[256];
  size_t length = BuildRtcpCompound(report, packet, sizeof(packet));
  if (length == 0) return;
  if (sendto(ch->rtcpSocket->get(), reinterpret_cast<const char*>(packet), static_cast<int>(length), 0,
             reinterpret_cast<const sockaddr*>(&ch->rtcpDestination), sizeof(ch->rtcpDestination)) > 0) {
    ch->stats.rtcpSent++;
  }
}

}  // namespace webrtc::voe
