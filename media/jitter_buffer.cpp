#include "media/jitter_buffer.h"

#include <algorithm>
#include <cstring>
#include "runtime/locks.h"

namespace webrtc::voe {

namespace {
// Frames of nothing after which the buffer waits for a new stream.
constexpr int kIdleFramesBeforeRestart = 10;
// A timestamp this far (in seconds) from the playout point starts over.
constexpr int kJumpSeconds = 2;
}  // namespace

JitterBuffer::JitterBuffer() = default;
JitterBuffer::~JitterBuffer() = default;

void JitterBuffer::Configure(int rate, SpeechDecoder* decoder) {
  SectionLock lock(lock_.get());
  rate_ = rate > 0 ? rate : 8000;
  frame_ = rate_ / 100;
  decoder_ = decoder;
  ResetLocked();
  haveSsrc_ = false;
  lock.Unlock();
}

void JitterBuffer::Reset() {
  SectionLock lock(lock_.get());
  ResetLocked();
  haveSsrc_ = false;
  lock.Unlock();
}

void JitterBuffer::ResetLocked() {
  packets_.clear();
  haveReference_ = false;
  playing_ = false;
  rebuffering_ = false;
  decoded_.clear();
  lastFrame_.clear();
  repeats_ = 0;
  emptyFrames_ = 0;
}

int64_t JitterBuffer::Extend(uint32_t timestamp) const {
  int32_t delta = static_cast<int32_t>(timestamp - static_cast<uint32_t>(reference_));
  return reference_ + delta;
}

int64_t JitterBuffer::BufferedEnd() const {
  if (packets_.empty()) return playing_ ? nextTimestamp_ : 0;
  auto last = std::prev(packets_.end());
  return last->first + last->second.samples;
}

void JitterBuffer::Insert(uint32_t ssrc, uint16_t sequence, uint32_t timestamp,
                          const uint8_t* payload, size_t length) {
  if (!payload || length == 0 || length > kMaxPayload) return;
  SectionLock lock(lock_.get());
  stats_.received++;
  if (!decoder_) {
    lock.Unlock();
    return;
  }
  if (haveSsrc_ && ssrc != ssrc_) ResetLocked();
  haveSsrc_ = true;
  ssrc_ = ssrc;
  if (!haveReference_) {
    haveReference_ = true;
    reference_ = timestamp;
  }
  int64_t ts = Extend(timestamp);
  int samples = decoder_->SamplesFor(length);
  int64_t jump = static_cast<int64_t>(kJumpSeconds) * rate_;
  if (playing_ && (ts > nextTimestamp_ + jump || ts + jump < nextTimestamp_)) {
    // The sender's clock jumped: start over from this packet.
    ResetLocked();
    haveReference_ = true;
    reference_ = timestamp;
    ts = reference_;
  }
  reference_ = std::max(reference_, ts);
  if (samples <= 0 || (playing_ && ts + samples <= nextTimestamp_) || packets_.count(ts) ||
      packets_.size() >= kMaxPackets) {
    stats_.late++;
  } else {
    Packet& p = packets_[ts];
    p.sequence = sequence;
    p.samples = samples;
    p.payload.assign(payload, payload + length);
    Trim();
  }
  lock.Unlock();
}

void JitterBuffer::Trim() {
  if (packets_.empty()) return;
  int64_t high = static_cast<int64_t>(rate_) * kHighWaterMs / 1000;
  int64_t keep = static_cast<int64_t>(rate_) * kTrimToMs / 1000;
  int64_t start = playing_ ? nextTimestamp_ : packets_.begin()->first;
  int64_t end = BufferedEnd();
  if (end - start <= high) return;
  int64_t cut = end - keep;
  while (!packets_.empty() && packets_.begin()->first < cut) {
    packets_.erase(packets_.begin());
    stats_.trimmed++;
  }
  if (playing_ && !packets_.empty()) {
    nextTimestamp_ = packets_.begin()->first;
    decoded_.clear();
  }
}

bool JitterBuffer::GetFrame(int16_t* out) {
  SectionLock lock(lock_.get());
  bool speech = false;
  if (!playing_ && !packets_.empty()) {
    int64_t start = packets_.begin()->first;
    if (BufferedEnd() - start >= static_cast<int64_t>(rate_) * kTargetMs / 1000) {
      playing_ = true;
      nextTimestamp_ = start;
      decoded_.clear();
    }
  }
  if (playing_ && rebuffering_ &&
      BufferedEnd() - nextTimestamp_ >= static_cast<int64_t>(rate_) * kTargetMs / 1000) {
    rebuffering_ = false;
  }
  if (playing_) {
    // Decode packets in order until a frame's worth is ready.
    while (!rebuffering_ && static_cast<int>(decoded_.size()) < frame_ && !packets_.empty()) {
      int64_t want = nextTimestamp_ + static_cast<int64_t>(decoded_.size());
      auto it = packets_.begin();
      if (it->first > want) break;  // a gap at the front
      Packet p = std::move(it->second);
      int64_t ts = it->first;
      packets_.erase(it);
      if (ts + p.samples <= want) {
        stats_.late++;
        continue;
      }
      int16_t pcm[12000 + 80];
      int cap = std::min(p.samples, 12000);
      int n = decoder_ ? decoder_->Decode(p.payload.data(), p.payload.size(), pcm, cap) : -1;
      if (n <= 0) continue;
      int skip = static_cast<int>(want - ts);
      if (skip < n) decoded_.insert(decoded_.end(), pcm + skip, pcm + n);
    }
    if (static_cast<int>(decoded_.size()) >= frame_) {
      memcpy(out, decoded_.data(), sizeof(int16_t) * frame_);
      decoded_.erase(decoded_.begin(), decoded_.begin() + frame_);
      lastFrame_.assign(out, out + frame_);
      repeats_ = 0;
      emptyFrames_ = 0;
      speech = true;
      nextTimestamp_ += frame_;
    } else {
      // A gap: repeat the last frame at falling level, then silence. What was
      // decoded before the gap is played first.
      stats_.concealed++;
      int have = static_cast<int>(decoded_.size());
      memcpy(out, decoded_.data(), sizeof(int16_t) * have);
      if (repeats_ < 2 && static_cast<int>(lastFrame_.size()) == frame_) {
        int shift = ++repeats_;
        for (int i = have; i < frame_; i++) out[i] = static_cast<int16_t>(lastFrame_[i] >> shift);
        speech = true;
      } else {
        for (int i = have; i < frame_; i++) out[i] = 0;
      }
      decoded_.clear();
      if (!packets_.empty() && !rebuffering_) {
        // Later packets are here: the missing stretch was lost; play on past it.
        nextTimestamp_ += frame_;
      } else {
        // Nothing more has arrived (the sender or the network stalled): hold
        // the play position and gather 40 ms again, so that a late burst is
        // played rather than dropped.
        nextTimestamp_ += have;
        rebuffering_ = true;
        if (packets_.empty() && ++emptyFrames_ >= kIdleFramesBeforeRestart) {
          // Nothing arrives (silence suppression, hold, the end): start anew.
          playing_ = false;
          rebuffering_ = false;
          haveReference_ = false;
          lastFrame_.clear();
        }
      }
    }
  } else {
    memset(out, 0, sizeof(int16_t) * frame_);
  }
  lock.Unlock();
  return speech;
}

JitterBuffer::Stats JitterBuffer::GetStats() {
  SectionLock lock(lock_.get());
  Stats s = stats_;
  lock.Unlock();
  return s;
}

}  // namespace webrtc::voe
