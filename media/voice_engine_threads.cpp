// The voice engine's threads: capture (encode and send), playout (decode
// and mix to the device) and receive (RTP and RTCP).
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
#include "runtime/system_helpers.h"

namespace webrtc::voe {

using namespace internal;

// ------------------------------------------------------------ capture thread

void VoiceEngineImpl::CaptureLoop() {
  NameCurrentThread(L"VYNCC voice capture");
  const int deviceCount = device_->SampleRate() / 100;
  std::vector<int16_t> frame(static_cast<size_t>(deviceCount));
  // The time the next frame is due. Each turn handles one frame and moves it on by kFrameMs, so
  // the pace follows the clock and the time spent working does not add up as drift.
  uint64_t next = NowMs();
  while (!stop_) {
    if (Snapshot().empty()) {
      WaitForChannels();
      // The wait may have been long. Without a fresh start, the idle time would count as lag and
      // be worked off in a burst of frames.
      next = NowMs();
      continue;
    }
    uint64_t now = NowMs();
    if (now < next) {
      Sleep(static_cast<DWORD>(next - now));
      continue;
    }
    next += kFrameMs;
    // A smaller lag is made up by running turns back to back without sleeping. With 10 ms frames
    // and next at 1000, now at 1150 gives next = 1010 and the loop catches up; now at 1300 is past
    // 1210, so next becomes 1300 and the missed frames are given up.
    if (now > next + 200) next = now;  // fell far behind (a stalled machine): resync
    device_->Capture(frame.data(), deviceCount);
    ScaleSamples(frame.data(), deviceCount, micVolume_.load() / 255.0f);
    inputLevel_.Add(frame.data(), deviceCount);
    for (auto& ch : Snapshot()) CaptureChannel(ch.get(), frame.data(), deviceCount);
  }
}

// Works in three locked stretches: resample under the channel's lock, run the hook under hookLock
// alone, then send under the channel's lock again. The hook therefore never runs with the
// channel's lock held by this thread. The samples stay in a local buffer between the stretches.
void VoiceEngineImpl::CaptureChannel(EngineChannel* ch, const int16_t* device, int deviceCount) {
  int16_t frame[kMaxFrameSamples];
  int count = 0;
  int rate = 0;
  SectionLock lock(ch->lock.get());
  // A channel on hold goes on sending only when its mode is kHoldPlayOnly.
  bool active = ch->sending && !(ch->onHold && ch->holdMode != kHoldPlayOnly);
  if (active) {
    rate = ch->sendCodec.plfreq;
    if (ch->captureResampler.Push(device, deviceCount, frame, kMaxFrameSamples, count) != 0) {
      // A failed resample leaves the frame with no samples, so the check after the unlock skips
      // this channel for the tick.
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
  // The same buffer goes on to the encoder, so any change the hook makes to the samples is what
  // gets sent.
  if (ch->recordingHook) ch->recordingHook->Process(ch->id, kRecordingPerChannel, frame, count, rate, false);
  lock2.Unlock();

  SectionLock lock3(ch->lock.get());
  // Sending may have been stopped while the lock was free, so it is tested again before anything
  // goes out.
  if (ch->sending) SendSpeechFrame(ch, frame, count);
  lock3.Unlock();
}

// Runs under the channel's lock.
void VoiceEngineImpl::SendSpeechFrame(EngineChannel* ch, const int16_t* frame, int count) {
  // Events play one at a time: the next is taken from the queue only once the current one has
  // cleared eventActive.
  if (!ch->eventActive && !ch->events.empty()) {
    ch->current = ch->events.front();
    ch->events.pop_front();
    ch->eventActive = true;
    // Milliseconds to samples at the codec's clock: 100 ms at 8000 Hz is 800. The 64-bit product
    // cannot overflow before the cap is applied.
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
      // With 80 samples pending at timestamp 1000, the event starts at 1000 with 80 elapsed and
      // the speech timestamp moves to 1080. From then on both advance by count each tick, so
      // speech resumes at the event's start plus its elapsed samples.
      ch->eventElapsed = static_cast<int>(ch->pending.size());
      ch->eventSinceSent = ch->eventElapsed;
      ch->timestamp += static_cast<uint32_t>(ch->pending.size());
      ch->pending.clear();
    }
  }
  if (ch->eventActive && ch->current.outOfBand) {
    ch->timestamp += count;  // speech time runs on under the event
    SendEventTick(ch, count);
    // The frame is not added to pending: no speech is sent while an out-of-band event runs.
    return;
  }
  if (ch->eventActive) {
    // In band: the tone is already in the frame; count its time.
    ch->eventElapsed += count;
    if (ch->eventElapsed >= ch->eventTotal) ch->eventActive = false;
  }
  ch->pending.insert(ch->pending.end(), frame, frame + count);
  // Frames gather until a packet is full: with 80-sample frames and a pacsize of 160, every second
  // call encodes. Pending is then cleared whole, so pacsize has to be a multiple of the frame size
  // for every sample to be sent.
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
  // The timestamp moves on even when the encoder yields nothing, because the time has still
  // passed. The sequence number moves only for a packet handed to SendRtp, so the receiver sees a
  // pause and not a lost packet.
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
  // An update goes out on the first tick, then after each pacsize samples, and at the end. With
  // 80-sample ticks, a pacsize of 160, nothing pending and a total of 800, packets go at 80, 240,
  // 400, 560, 720 and 800.
  if (!ended && ch->eventSinceSent < ch->sendCodec.pacsize && !ch->eventFirst) return;
  ch->eventSinceSent = 0;
  TelephoneEventPayload event;
  event.event = static_cast<uint8_t>(ch->current.code);
  event.volume = static_cast<uint8_t>(ch->current.attenuationDb);
  // The last tick may run past the total, so the duration is clamped to it. The total was capped
  // at 0xFFFF, so the cast loses nothing.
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
    // Every packet of an event repeats its start timestamp, which ties the updates and end copies
    // together for the receiver; only the sequence number moves on.
    header.timestamp = ch->eventTimestamp;
    header.ssrc = ch->ssrc;
    WriteRtpHeader(header, packet, sizeof(packet));
    WriteTelephoneEvent(event, packet + kRtpHeaderSize);
    // Cleared inside the loop so that an event ending on its first tick sets the marker on the
    // first copy only.
    ch->eventFirst = false;
    ch->lastRtpTimestamp = header.timestamp;
    SendRtp(ch, packet, sizeof(packet));
  }
  if (ended) ch->eventActive = false;
}

// Both callers hold the channel's lock, which guards the counters here. Without a sendSocket the
// packet leaves through the socket that also receives.
void VoiceEngineImpl::SendRtp(EngineChannel* ch, const uint8_t* packet, size_t length) {
  UdpSocket* socket = ch->sendSocket ? ch->sendSocket.get() : ch->rtpSocket.get();
  if (!socket || !socket->valid()) return;
  int sent = sendto(socket->get(), reinterpret_cast<const char*>(packet), static_cast<int>(length), 0,
                    reinterpret_cast<const sockaddr*>(&ch->rtpDestination), sizeof(ch->rtpDestination));
  if (sent > 0) {
    ch->packetsSent++;
    // Sender reports count payload octets only, so the fixed header is taken off.
    ch->octetsSent += static_cast<uint32_t>(length - kRtpHeaderSize);
    ch->stats.rtpSent++;
  }
}

// ------------------------------------------------------------ playout thread

void VoiceEngineImpl::PlayoutLoop() {
  NameCurrentThread(L"VYNCC voice playout");
  const int deviceCount = device_->SampleRate() / 100;
  // Sums are kept in 32 bits: two channels at 30000 add up to 60000, which would not fit in 16,
  // and are clipped only once the mix is complete.
  std::vector<int32_t> mix(static_cast<size_t>(deviceCount));
  std::vector<int16_t> out(static_cast<size_t>(deviceCount));
  uint64_t next = NowMs();
  while (!stop_) {
    if (Snapshot().empty()) {
      WaitForChannels();
      next = NowMs();
      continue;
    }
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
      // The channel's lock is held only in short stretches, and neither the jitter buffer nor the
      // hook is called under it.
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
        // May drop below zero on the last frame; the test above treats that as finished.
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
      // Checked on every frame because HandleRtp changes playoutRate when the incoming codec
      // changes. On failure the channel adds nothing to this tick's mix.
      if (ch->playoutResampler.ResetIfNeeded(rate, deviceCount * 100, kResamplerSynchronous) != 0 ||
          ch->playoutResampler.Push(frame, count, resampled, kMaxFrameSamples, made) != 0) {
        made = 0;
      }
      lock4.Unlock();
      for (int i = 0; i < made && i < deviceCount; i++) mix[i] += resampled[i];
    }
    float volume = speakerVolume_.load() / 255.0f;
    for (int i = 0; i < deviceCount; i++) {
      // The sum is clipped before the volume is applied, so a lower speaker volume does not undo
      // clipping. A sum of 40000 becomes 32767, and at speakerVolume_ 51 (a factor of 0.2) gives
      // 6553.
      out[i] = Saturate(static_cast<int32_t>(std::lround(Saturate(mix[i]) * volume)));
    }
    // Runs on every tick, with silence if no channel was active, so the device keeps getting
    // frames.
    device_->Play(out.data(), deviceCount);
  }
}

// ------------------------------------------------------------ receive thread

void VoiceEngineImpl::ReceiveLoop() {
  NameCurrentThread(L"VYNCC voice receive");
  std::vector<uint8_t> buffer(kMaxRtpPacketSize + 4);
  while (!stop_) {
    if (Snapshot().empty()) {
      receiveIdle_ = true;
      WaitForChannels();
      receiveIdle_ = false;
      continue;
    }
    receivePasses_.fetch_add(1);
    // The shared pointers keep the channel and its sockets alive through select and the reads,
    // which run without the channel's lock.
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
      // Reports are sent from this thread, so how promptly they go depends on how often this loop
      // turns.
      MaybeSendRtcp(ch.get(), now);
      lock.Unlock();
      w.channel = ch;
      if (w.rtp && readable.fd_count < FD_SETSIZE) FD_SET(w.rtp->get(), &readable);
      if (w.rtcp && readable.fd_count < FD_SETSIZE) FD_SET(w.rtcp->get(), &readable);
      if (w.rtp || w.rtcp) watched.push_back(std::move(w));
    }
    if (watched.empty()) {
      // Winsock's select fails at once when given no sockets, so without this sleep the loop would
      // spin.
      Sleep(kFrameMs);
      continue;
    }
    // The short timeout limits how long a stop, a new channel or a due report waits when no
    // packets arrive.
    timeval timeout{0, kFrameMs * 1000};
    int ready = select(0, &readable, nullptr, nullptr, &timeout);
    if (ready <= 0) continue;
    for (auto& w : watched) {
      for (int which = 0; which < 2; which++) {
        UdpSocket* s = which == 0 ? w.rtp.get() : w.rtcp.get();
        if (!s || !FD_ISSET(s->get(), &readable)) continue;
        // Drain what is queued on this socket.
        for (int n = 0; n < 64; n++) {
          // The sockets have to be non-blocking, or the read after the last datagram would hang
          // the thread. The limit of 64 keeps one busy socket from starving the others; what
          // remains is read on the next pass.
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
  // An unmapped payload type still counts as an event if it is the number this side sends its own
  // events with.
  bool isEvent = (index >= 0 && KindOf(index) == CodecKind::kTelephoneEvent) ||
                 (index < 0 && header.payloadType == ch->sendEventPayload);
  if (isEvent) {
    // Telephone events are never speech.
    TelephoneEventPayload event;
    if (ParseTelephoneEvent(data + header.payloadOffset, header.payloadLength, &event)) {
      ch->stats.telephoneEventsReceived++;
      ch->stats.lastTelephoneEvent = event.event;
      // Codes 0 to 15 are the DTMF digits, star, pound and A to D; other events are counted but
      // not played.
      if (ch->dtmfPlayout && event.event <= 15) {
        // Updates of one event share its timestamp, so the same digit pressed twice is told apart
        // by a new timestamp. An end for an event that is not the one playing is ignored and does
        // not cut the current tone.
        bool fresh = ch->playoutTone != event.event || ch->playoutToneTimestamp != header.timestamp;
        if (event.end) {
          if (!fresh) ch->playoutToneLeft = 0;  // its end: stop (repeats of the end change nothing)
        } else {
          // Only a new event restarts the phases; resetting them on an update would put a jump in
          // the sounding tone.
          if (fresh) ch->playoutPhase1 = ch->playoutPhase2 = 0;
          ch->playoutTone = event.event;
          ch->playoutToneTimestamp = header.timestamp;
          // The volume field is an attenuation, so larger means quieter: 50 is played as 36.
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
    // The difference is taken modulo 65536, so under 0x8000 means the same or newer. From 65535 to
    // 2 it is 3, which adds a cycle; from 10 back to 8 it is 65534, a late packet that leaves the
    // maximum alone.
    uint16_t delta = static_cast<uint16_t>(header.sequence - ch->maxSequence);
    if (delta < 0x8000) {
      if (header.sequence < ch->maxSequence) ch->sequenceCycles += 0x10000;
      ch->maxSequence = header.sequence;
    }
  }
  int rate = CodecAt(index)->plfreq;
  int64_t arrival = static_cast<int64_t>(NowMs()) * rate / 1000;
  // The two clocks have unrelated origins, so this value means nothing alone. Only its change
  // between packets is used, where the fixed offset cancels out.
  int64_t transit = arrival - header.timestamp;
  if (ch->haveTransit) {
    double d = static_cast<double>(std::llabs(transit - ch->lastTransit) % 0x100000000LL);
    // A running average that moves a sixteenth of the way each time: two differences of 80 from a
    // start of 0 give 5, then 9.6875.
    ch->interarrivalJitter += (d - ch->interarrivalJitter) / 16.0;
  }
  ch->haveTransit = true;
  ch->lastTransit = transit;

  // Holds the replaced decoder until the function returns, so it is destroyed after the channel's
  // lock is released.
  std::unique_ptr<SpeechDecoder> oldDecoder;
  if (index != ch->decoderIndex) {
    auto decoder = MakeDecoder(KindOf(index));
    // The packet is dropped and decoderIndex stays as it was, so the old decoder remains and the
    // next packet of this type tries again.
    if (!decoder) {
      lock.Unlock();
      return;
    }
    // This must come before the old decoder is moved out, since the jitter buffer is given a bare
    // pointer and the channel keeps the ownership.
    ch->jitter.Configure(rate, decoder.get());  // the old decoder is unused from here on
    oldDecoder = std::move(ch->decoder);
    ch->decoder = std::move(decoder);
    ch->decoderIndex = index;
    ch->playoutRate = rate;
  }
  lock.Unlock();
  // The payload points into ReceiveLoop's buffer, which the next datagram overwrites, so it is
  // valid only during this call.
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
      // Kept so that the next report can tell the peer how long its sender report was held here.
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
  // Set before the send, so a report that fails to build or go out waits a full interval and is
  // not retried on every pass.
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
    // The rest of the second as a 32-bit binary fraction: 5000000 units, half a second, gives
    // 2^31. The remainder is below 2^24, so the shift fits in 64 bits.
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
    // With base 65534, one cycle and a maximum of 1, the extended maximum is 65537 and four
    // packets are expected: 65534, 65535, 0 and 1.
    uint32_t expected = extendedMax - ch->baseSequence + 1;
    uint32_t received = ch->stats.rtpReceived;
    b.highestSequence = extendedMax;
    // Duplicates count as received, so this can go negative.
    b.cumulativeLost = static_cast<int32_t>(expected - received);
    uint32_t expectedInterval = expected - ch->expectedPrior;
    uint32_t receivedInterval = received - ch->receivedPrior;
    // The fraction lost covers only the time since the last report, so the totals are stored here
    // for the next one to subtract.
    ch->expectedPrior = expected;
    ch->receivedPrior = received;
    int32_t lostInterval = static_cast<int32_t>(expectedInterval - receivedInterval);
    // Loss in 256ths: 5 lost of 50 gives 1280 / 50 = 25. Losing all of them would give 256, which
    // does not fit in a byte, hence the cap at 255. A surplus from duplicates or late packets
    // counts as no loss.
    b.fractionLost = (expectedInterval == 0 || lostInterval <= 0)
                         ? 0
                         : static_cast<uint8_t>(std::min<uint32_t>(255, (static_cast<uint32_t>(lostInterval) << 8) / expectedInterval));
    b.jitter = static_cast<uint32_t>(ch->interarrivalJitter);
    b.lastSenderReport = ch->lastSenderReport;
    // Zero means no sender report has arrived. The delay is in units of 1/65536 second, so 1500 ms
    // becomes 98304.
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
