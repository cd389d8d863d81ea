// The voice engine: level meters, channels, the engine object and its
// base interface (channels, receivers, destinations, start and stop).
#include "media/voice_engine_impl.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/rtp_packet.h"
#include "media/voice_engine_errors.h"
#include "media/voice_engine_internal.h"
#include "media/voice_engine_trace.h"
#include "runtime/locks.h"

namespace webrtc::voe {

using namespace internal;

// ---------------------------------------------------------------- LevelMeter

unsigned int LevelMeter::LevelOfPeak(int peak) {
  // Roughly logarithmic: each step is about 3.5 dB up to full scale.
  static const int kThresholds[9] = {250, 500, 900, 1500, 2500, 4000, 7000, 12000, 20000};
  // Counts how many thresholds the peak reaches: a peak of 1000 passes 250, 500 and 900 but not
  // 1500, so the level is 3. Below 250 the result is 0, and from 20000 up it is 9.
  unsigned int level = 0;
  while (level < 9 && peak >= kThresholds[level]) level++;
  return level;
}

// next_ is a plain int, so one thread at a time may add frames; the peaks are atomic, so Level can
// be read from another thread meanwhile.
void LevelMeter::Add(const int16_t* samples, int count) {
  int peak = 0;
  // The samples are widened to int before abs, because the magnitude of -32768 does not fit in 16
  // bits.
  for (int i = 0; i < count; i++) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  peaks_[next_].store(peak);
  next_ = (next_ + 1) % 10;
}

// A loud frame holds the level up until ten newer frames have overwritten its slot.
unsigned int LevelMeter::Level() const {
  int peak = 0;
  for (const auto& p : peaks_) peak = std::max(peak, p.load());
  return LevelOfPeak(peak);
}

// ------------------------------------------------------------- EngineChannel

EngineChannel::EngineChannel(int channelId) : id(channelId) {
  // Each channel starts its RTP stream at random values, which makes it unlikely that two channels
  // share an SSRC. The sequence number keeps the low 16 bits of its random word.
  ssrc = RandomWord();
  sequence = static_cast<uint16_t>(RandomWord());
  timestamp = RandomWord();
  // The 8000 here matches the initial value of playoutRate; the two must agree.
  playoutResampler.Reset(8000, NullAudioDevice::kRate, kResamplerSynchronous);
}

EngineChannel::~EngineChannel() {
  jitter.Configure(8000, nullptr);
}

// ------------------------------------------------------------ the engine

VoiceEngineImpl::VoiceEngineImpl() {
  QueryPerformanceFrequency(&frequency_);
}

// A std::thread that is destroyed while still joinable ends the process, so the threads are joined
// here even if the owner did not call Terminate.
VoiceEngineImpl::~VoiceEngineImpl() {
  Terminate();
}

uint64_t VoiceEngineImpl::NowMs() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Multiplying before dividing keeps the milliseconds: 12345678 ticks at 10 MHz give 1234,
  // whereas dividing first would give 1000.
  return static_cast<uint64_t>(now.QuadPart * 1000 / frequency_.QuadPart);
}

// Returns -1 so that a caller can record the error and return in one statement. lastError_ is one
// value for the whole engine, so a later call on another channel or thread overwrites it.
int VoiceEngineImpl::Fail(int error, const char* what) {
  lastError_ = error;
  Trace(kTraceError, "%s failed: error %d", what, error);
  return -1;
}

int VoiceEngineImpl::Release() {
  // fetch_sub returns the count before the subtraction, hence the extra -1. Reaching zero neither
  // stops nor destroys the engine here.
  int left = references_.fetch_sub(1) - 1;
  if (left < 0) {
    // A release too many is undone, so the count goes back to what it was and the caller gets -1.
    references_.fetch_add(1);
    lastError_ = kVoeInvalidArgument;
    return -1;
  }
  lastError_ = 0;
  return left;
}

// The returned shared pointer keeps the channel alive even if DeleteChannel or Terminate takes it
// out of the table while the caller still works on it.
std::shared_ptr<EngineChannel> VoiceEngineImpl::Find(int channel) {
  SectionLock lock(lock_.get());
  std::shared_ptr<EngineChannel> found;
  // This error stands unless the engine is initialised and just the channel is missing.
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

// Copies the pointers so that a caller can go through the channels without holding the engine
// lock. A channel in the list may be deleted meanwhile; it then stays allocated until the list
// lets it go.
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
  // When the lookup failed, Find has set the error already, so it is not set a second time.
  if (!ch || !stats) return ch ? Fail(kVoeInvalidArgument, "GetChannelStats") : -1;
  SectionLock lock(ch->lock.get());
  *stats = ch->stats;
  // The tone playout flag lives in the channel's settings and not in its counters, so it is filled
  // in separately.
  stats->dtmfPlayout = ch->dtmfPlayout;
  lock.Unlock();
  // The jitter buffer keeps its own counts, which are read after the channel's lock is released
  // and may therefore be slightly newer than the others.
  JitterBuffer::Stats j = ch->jitter.GetStats();
  stats->jitterLate = j.late;
  stats->jitterConcealed = j.concealed;
  return Ok();
}

// ------------------------------------------------------------------ VoEBase

int VoiceEngineImpl::Init(void* externalAudioDeviceModule) {
  if (externalAudioDeviceModule) return Fail(kVoeFunctionNotSupported, "Init");
  SectionLock lock(lock_.get());
  // A repeated Init succeeds and leaves the running threads and the chosen device alone.
  if (initialized_) {
    lock.Unlock();
    return Ok();
  }
  initialized_ = true;
  lock.Unlock();
  // Every layer runs on the wave API where the system has wave devices, and
  // on the null device where it has none.
  // The wave devices open with the first channel (ChannelsChangedLocked).
  device_ = &nullDevice_;
  if (!forceNull_ && WaveAudioDevice::Present()) {
    wave_ = std::make_unique<WaveAudioDevice>();
    device_ = wave_.get();
  }
  // An earlier Terminate leaves stop_ set, so it is cleared before the new threads start; device_
  // must be settled by then too.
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
  // A thread object that was not started has an id equal to that of no running thread, so this
  // test also holds before Init.
  if (self == captureThread_.get_id() || self == playoutThread_.get_id() ||
      self == receiveThread_.get_id()) {
    return Fail(kVoeFunctionNotSupported, "Terminate from an engine thread");
  }
  SectionLock lock(lock_.get());
  bool was = initialized_;
  initialized_ = false;
  // Taking the table out under the lock makes Find fail from here on. The channels are stopped
  // after the unlock, since StopChannel takes hook locks, which come before the engine lock in the
  // lock order.
  auto channels = std::move(channels_);
  // A moved-from map has no guaranteed content; the clear makes sure ChannelsChangedLocked sees an
  // empty table and closes the devices.
  channels_.clear();
  ChannelsChangedLocked();
  lock.Unlock();
  if (!was) return Ok();
  for (auto& entry : channels) StopChannel(entry.second.get());
  // The flag is set before the event, so that a thread woken from WaitForChannels finds it set.
  stop_ = true;
  SetEvent(work_.get());
  if (captureThread_.joinable()) captureThread_.join();
  if (playoutThread_.joinable()) playoutThread_.join();
  if (receiveThread_.joinable()) receiveThread_.join();
  // This table's references are kept until the threads have been joined, and dropped only then.
  channels.clear();
  // device_ may point into wave_, so it is turned to the null device before the wave device is
  // destroyed.
  device_ = &nullDevice_;
  wave_.reset();
  // Back to the idle state, so that after another Init the threads sleep until a channel exists.
  ResetEvent(work_.get());
  Trace(kTraceStateInfo, "Terminate");
  return Ok();
}

int VoiceEngineImpl::CreateChannel() {
  SectionLock lock(lock_.get());
  if (!initialized_) {
    lock.Unlock();
    return Fail(kVoeNotInitialized, "CreateChannel");
  }
  // Takes the lowest free number, so numbers of deleted channels are used again: with 0 and 2
  // taken, the new channel is 1.
  int id = 0;
  while (id < kMaxChannels && channels_.count(id)) id++;
  if (id == kMaxChannels) {
    lock.Unlock();
    return Fail(kVoeInvalidArgument, "CreateChannel");
  }
  channels_[id] = std::make_shared<EngineChannel>(id);
  ChannelsChangedLocked();
  lock.Unlock();
  Trace(kTraceStateInfo, "CreateChannel: channel %d", id);
  // Ok() would return 0, but here the result is the channel number, so the error is cleared by
  // hand.
  lastError_ = 0;
  return id;
}

// Callers must not hold the engine lock, because the hook lock is taken below.
void VoiceEngineImpl::StopChannel(EngineChannel* ch) {
  SectionLock lock(ch->lock.get());
  ch->sending = ch->receiving = ch->playing = false;
  ch->rtpSocket.reset();
  ch->rtcpSocket.reset();
  ch->sendSocket.reset();
  // Released before the hook lock is taken: the lock order puts a hook lock before a channel's
  // lock, and a running hook may itself need the channel's lock.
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
      // This copy keeps the channel alive past the erase, so that it can be stopped once the
      // engine lock is released.
      ch = it->second;
      channels_.erase(it);
      ChannelsChangedLocked();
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
  // Returns at once without a receive thread, and on the receive thread itself, which would
  // otherwise wait for its own progress.
  if (!receiveThread_.joinable() || receiveThread_.get_id() == std::this_thread::get_id()) return;
  // Waits for two steps of the counter, because the first may belong to a pass already under way:
  // from 7 it waits for 9. An idle receive thread ends the wait early, and it lasts at most 200
  // sleeps.
  uint64_t start = receivePasses_.load();
  for (int i = 0; i < 200 && receivePasses_.load() < start + 2 && !receiveIdle_.load(); i++) Sleep(1);
}

void VoiceEngineImpl::ChannelsChangedLocked() {
  // The 1 ms system timer keeps the 10 ms frames on time during a call, and
  // the wave devices are open while there are channels; an idle engine
  // leaves the system's timer and its sound devices alone (an open
  // recording device keeps the system's sound stack running, and shows the
  // microphone in use).
  bool busy = !channels_.empty();
  if (busy && !devicesOpen_ && wave_) {
    if (!wave_->OpenCapture(recordingDevice_)) Trace(kTraceWarning, "no wave input device");
    if (!wave_->OpenPlayout(playoutDevice_)) Trace(kTraceWarning, "no wave output device");
    // Set even when a device failed to open, so adding further channels does not try again; the
    // flag clears when the last channel goes.
    devicesOpen_ = true;
  } else if (!busy && devicesOpen_) {
    if (wave_) wave_->Close();
    devicesOpen_ = false;
  }
  if (busy && !timerPeriodSet_) {
    // Each successful timeBeginPeriod needs a matching timeEndPeriod with the same value, so the
    // flag records whether the request was granted.
    timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  } else if (!busy && timerPeriodSet_) {
    timeEndPeriod(1);
    timerPeriodSet_ = false;
  }
  if (busy) {
    SetEvent(work_.get());
  } else if (!stop_) {
    // Left set once the engine is stopping, since threads on their way out must not fall asleep
    // again.
    ResetEvent(work_.get());
  }
}

void VoiceEngineImpl::WaitForChannels() {
  SectionLock lock(lock_.get());
  bool idle = channels_.empty() && !stop_;
  lock.Unlock();
  // A channel made meanwhile has set the event again: no wake-up is lost.
  if (idle) WaitForSingleObject(work_.get(), INFINITE);
}

int VoiceEngineImpl::SetLocalReceiver(int channel, int port, int RTCPport, const char ipAddr[64],
                                      const char multiCastAddr[64]) {
  auto ch = Find(channel);
  if (!ch) return -1;
  if (port < 1 || port > 65535) return Fail(kVoeInvalidArgument, "SetLocalReceiver");
  // By default RTCP takes the next port, 4001 for RTP on 4000. For RTP on 65535 that gives 65536,
  // which the check below refuses.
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
    // strncpy adds no terminator when the source fills the space.
    copy[sizeof(copy) - 1] = 0;
    if (!ParseAddress(copy, &address)) return Fail(kVoeInvalidArgument, "SetLocalReceiver");
    ip = copy;
  }
  // Comes after the argument checks, so a bad argument leaves the present receiver in place. If a
  // bind fails further down, the old sockets are already gone and the channel has no receiver.
  if (!GiveBackReceiver(ch.get())) return Fail(kVoeInvalidArgument, "SetLocalReceiver while receiving or sending");
  auto rtp = std::make_shared<UdpSocket>();
  auto rtcp = std::make_shared<UdpSocket>();
  if (!rtp->Bind(address, static_cast<uint16_t>(port)) ||
      !rtcp->Bind(address, static_cast<uint16_t>(rtcpPort))) {
    Trace(kTraceError, "SetLocalReceiver: cannot bind %s:%d/%d (%d)", ip.c_str(), port, rtcpPort,
          WSAGetLastError());
    return Fail(kVoeSocketError, "SetLocalReceiver");
  }
  InstallReceiver(ch.get(), std::move(rtp), std::move(rtcp), ip);
  return Ok();
}

int VoiceEngineImpl::AdoptLocalReceiver(int channel, ScopedSocket rtpSocket, ScopedSocket rtcpSocket) {
  auto ch = Find(channel);
  if (!ch) return -1;
  auto rtp = std::make_shared<UdpSocket>();
  auto rtcp = std::make_shared<UdpSocket>();
  // Both sockets must be bound already, to two different ports; a local port of 0 counts as not
  // bound.
  if (!rtp->Adopt(std::move(rtpSocket)) || !rtcp->Adopt(std::move(rtcpSocket)) || rtp->LocalPort() == 0 ||
      rtcp->LocalPort() == 0 || rtp->LocalPort() == rtcp->LocalPort()) {
    return Fail(kVoeInvalidArgument, "AdoptLocalReceiver");
  }
  // Unlike in SetLocalReceiver, the new sockets hold their ports already, so they are fully
  // checked before the old ones are let go.
  if (!GiveBackReceiver(ch.get())) {
    return Fail(kVoeInvalidArgument, "AdoptLocalReceiver while receiving or sending");
  }
  // Read before the socket is moved into InstallReceiver.
  std::string ip = rtp->LocalAddress();
  InstallReceiver(ch.get(), std::move(rtp), std::move(rtcp), ip);
  return Ok();
}

bool VoiceEngineImpl::GiveBackReceiver(EngineChannel* ch) {
  SectionLock lock(ch->lock.get());
  if (ch->receiving || ch->sending) return false;
  // The current ports go first, so that the same numbers can be bound
  // again.
  std::shared_ptr<UdpSocket> oldRtp = std::move(ch->rtpSocket);
  std::shared_ptr<UdpSocket> oldRtcp = std::move(ch->rtcpSocket);
  lock.Unlock();
  if (oldRtp || oldRtcp) {
    // The local references go before the wait, so that afterwards no reference from this call
    // keeps the old ports bound.
    oldRtp.reset();
    oldRtcp.reset();
    WaitReceivePass();
  }
  return true;
}

void VoiceEngineImpl::InstallReceiver(EngineChannel* ch, std::shared_ptr<UdpSocket> rtp,
                                      std::shared_ptr<UdpSocket> rtcp, const std::string& ip) {
  SectionLock lock(ch->lock.get());
  // The port is read before rtp is moved from, and used again below for the source port.
  int port = rtp->LocalPort();
  ch->localPort = port;
  ch->localRtcpPort = rtcp->LocalPort();
  ch->rtpSocket = std::move(rtp);
  ch->rtcpSocket = std::move(rtcp);
  ch->localIp = ip;
  // A source port that was asked for explicitly is left as it is.
  if (ch->haveDestination && ch->requestedSourcePort == kVoEDefault) {
    // A destination set before the receiver: from now on sent from the
    // receive port (symmetric RTP).
    ch->sendSocket.reset();
    ch->sourcePort = port;
  }
  lock.Unlock();
}

int VoiceEngineImpl::GetLocalReceiver(int channel, int& port, int& RTCPport, char ipAddr[64]) {
  auto ch = Find(channel);
  if (!ch) return -1;
  SectionLock lock(ch->lock.get());
  bool have = ch->rtpSocket != nullptr;
  if (have) {
    // The output arguments are written only when there is a receiver; otherwise the caller's
    // values stay untouched.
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

// Works out and checks a new destination without changing the channel: results go to out, and on
// failure the error is set and false returned. ApplyDestination then puts the result in force.
bool VoiceEngineImpl::PrepareDestination(EngineChannel* ch, int port, const char ipAddr[64], int sourcePort,
                                         int RTCPport, NewDestination* out) {
  char ip[64] = {0};
  if (ipAddr) strncpy(ip, ipAddr, sizeof(ip) - 1);
  int rtcpPort = RTCPport == kVoEDefault ? port + 1 : RTCPport;
  if (port < 1 || port > 65535 || rtcpPort < 1 || rtcpPort > 65535 || !ParseAddress(ip, &out->address) ||
      (sourcePort != kVoEDefault && (sourcePort < 1 || sourcePort > 65535))) {
    Fail(kVoeInvalidArgument, "SetSendDestination");
    return false;
  }
  out->ip = ip;
  out->port = port;
  out->rtcpPort = rtcpPort;
  out->sourcePort = sourcePort;
  // The lock covers just the reading of the receiver's state, so the bind below does not hold up
  // the threads that need the channel.
  SectionLock lock(ch->lock.get());
  int local = ch->localPort;
  bool haveLocal = ch->rtpSocket != nullptr;
  lock.Unlock();
  // Symmetric RTP: sent from the receive socket unless another source port
  // is asked for (or there is no receive socket yet).
  if (!haveLocal || (sourcePort != kVoEDefault && sourcePort != local)) {
    // With a receiver on 4000, a source port of 4000 or the default makes no socket here, while
    // 5000 makes one bound to 5000. Without a receiver, the default binds port 0 and the system
    // picks a free port.
    out->sendSocket = std::make_shared<UdpSocket>();
    int bindPort = sourcePort == kVoEDefault ? 0 : sourcePort;
    if (!out->sendSocket->Bind(INADDR_ANY, static_cast<uint16_t>(bindPort))) {
      Fail(kVoeSocketError, "SetSendDestination");
      return false;
    }
  }
  return true;
}

// Runs under the channel's lock.
void VoiceEngineImpl::ApplyDestination(EngineChannel* ch, NewDestination* d) {
  // A null socket also replaces an earlier one, which returns the channel to sending from its
  // receive socket.
  ch->sendSocket = std::move(d->sendSocket);
  ch->haveDestination = true;
  ch->destinationIp = d->ip;
  ch->destinationPort = d->port;
  ch->destinationRtcpPort = d->rtcpPort;
  ch->requestedSourcePort = d->sourcePort;
  // Records the port really in use, which for a system-chosen port is known only from the bound
  // socket.
  ch->sourcePort = ch->sendSocket ? ch->sendSocket->LocalPort() : ch->localPort;
  ch->rtpDestination = sockaddr_in{};
  ch->rtpDestination.sin_family = AF_INET;
  ch->rtpDestination.sin_addr.s_addr = d->address;
  ch->rtpDestination.sin_port = htons(static_cast<uint16_t>(d->port));
  // RTCP goes to the same address; only the port differs.
  ch->rtcpDestination = ch->rtpDestination;
  ch->rtcpDestination.sin_port = htons(static_cast<uint16_t>(d->rtcpPort));
}

int VoiceEngineImpl::SetSendDestination(int channel, int port, const char ipAddr[64],
                                        int sourcePort, int RTCPport) {
  auto ch = Find(channel);
  if (!ch) return -1;
  NewDestination destination;
  if (!PrepareDestination(ch.get(), port, ipAddr, sourcePort, RTCPport, &destination)) return -1;
  SectionLock lock(ch->lock.get());
  ApplyDestination(ch.get(), &destination);
  lock.Unlock();
  return Ok();
}

int VoiceEngineImpl::MoveSending(int channel, int port, const char ipAddr[64], const CodecInst& codec) {
  auto ch = Find(channel);
  if (!ch) return -1;
  NewDestination destination;
  NewSendCodec sendCodec;
  // Both parts are prepared before either is applied, so a refused codec also leaves the
  // destination as it was. A send socket made for it goes away with the local destination.
  if (!PrepareDestination(ch.get(), port, ipAddr, kVoEDefault, kVoEDefault, &destination) ||
      !PrepareSendCodec(ch.get(), codec, &sendCodec)) {
    return -1;
  }
  // One hold of the lock covers both changes, so code that sends under this lock sees either the
  // old pair or the new one.
  SectionLock lock(ch->lock.get());
  ApplyDestination(ch.get(), &destination);
  ApplySendCodec(ch.get(), &sendCodec);
  lock.Unlock();
  Trace(kTraceStateInfo, "MoveSending: channel %d to %s:%d, %s/%d, payload %d", channel, destination.ip.c_str(),
        port, sendCodec.codec.plname, codec.plfreq, codec.pltype);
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
    // This is the port resolved by ApplyDestination or InstallReceiver, not the kVoEDefault the
    // caller may have passed.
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
  // Starting again while receiving changes nothing, so the jitter buffer is not reset in the
  // middle of a call.
  if (have && !ch->receiving) {
    ch->receiving = true;
    ch->jitter.Reset();
    // A sending channel already has its RTCP schedule, which is kept.
    if (!ch->sending) ch->nextRtcpMs = NowMs() + kFirstRtcpMs;
  }
  lock.Unlock();
  return have ? Ok() : Fail(kVoeSocketError, "StartReceive without local receiver");
}

// The sockets stay bound, so StartReceive can resume on the same ports. Replacing them needs both
// receiving and sending stopped, see GiveBackReceiver.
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
  // The codec is checked first: with neither codec nor destination set, the caller gets
  // kVoeNoSendCodec.
  int error = 0;
  if (!ch->haveSendCodec) error = kVoeNoSendCodec;
  else if (!ch->haveDestination) error = kVoeNoDestination;
  else if (!ch->sending) {
    ch->sending = true;
    ch->firstPacket = true;
    // Samples left from before must not open the first new packet. The sequence number and SSRC
    // are not reset here, so the stream goes on from where it was.
    ch->pending.clear();
    ch->nextRtcpMs = NowMs() + kFirstRtcpMs;
  }
  lock.Unlock();
  return error ? Fail(error, "StartSend") : Ok();
}

// Drops the half-filled packet and the telephone events, both queued and under way. Destination
// and codec remain, so StartSend works again without setting them anew.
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
  // The mode is stored even when hold is switched off, so it must be in range in both cases.
  if (mode < kHoldSendAndPlay || mode > kHoldPlayOnly) return Fail(kVoeInvalidArgument, "SetOnHoldStatus");
  SectionLock lock(ch->lock.get());
  ch->onHold = enable;
  ch->holdMode = mode;
  // Speech gathered before the hold would otherwise share a packet with speech from after it. The
  // sending flag is not touched.
  if (enable) ch->pending.clear();
  lock.Unlock();
  return Ok();
}

// Records the mode under the channel's lock; the jitter buffer is not touched here.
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
  // An enum argument can carry a value outside its named ones, so the range is checked before it
  // is stored.
  if (mode < kBgnOn || mode > kBgnOff) return Fail(kVoeInvalidArgument, "SetNetEQBGNMode");
  SectionLock lock(ch->lock.get());
  ch->bgnMode = mode;
  lock.Unlock();
  return Ok();
}

}  // namespace webrtc::voe
