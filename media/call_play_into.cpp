/*
 * Feeds a sound into a call block by block. Start copies the samples; each microphone frame then
 * resamples the next 10 ms, mixes it in and leaves a copy in the monitor, which the next matching
 * speaker frame uses up. The end hook is moved out under the lock, so whichever of a new Start,
 * Stop, playing out or EndOfCall comes first takes it and it cannot run twice.
 */
#include "media/call_play_into.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "media/sound_samples.h"

namespace {

CallPlayIntoHooks g_hooks;

bool IsResamplerRate(int rate) {
  static const int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
  return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

void CallEnd(CallPlayIntoEnd end) {
  if (end.ended) end.ended(end.context, std::move(end.keepAlive));
}

}  // namespace

bool CallPlayInto::Start(const int16_t* samples, size_t count, int rate, CallPlayIntoEnd end) {
  if (!IsResamplerRate(rate)) return false;
  CallPlayIntoEnd dropped;
  {
    SectionLock lock(lock_);
    // Null samples give an empty sound, which ends at the next microphone frame.
    source_.assign(samples, samples + (samples ? count : 0));
    position_ = 0;
    sourceRate_ = rate;
    monitorCount_ = 0;
    monitorRate_ = 0;
    dropped = std::move(end_);
    end_ = std::move(end);
    active_ = true;
  }
  return true;  // the dropped player's keepAlive goes here, outside the lock
}

void CallPlayInto::Pause() {
  SectionLock lock(lock_);
  active_ = false;
}

void CallPlayInto::Resume() {
  SectionLock lock(lock_);
  if (sourceRate_ && !source_.empty()) active_ = true;
}

void CallPlayInto::Stop() {
  // Declared before the lock so that a player whose last reference goes here is destroyed after
  // the lock is released.
  CallPlayIntoEnd dropped;
  SectionLock lock(lock_);
  active_ = false;
  source_.clear();
  source_.shrink_to_fit();
  position_ = 0;
  monitorCount_ = 0;
  dropped = std::move(end_);
  end_ = CallPlayIntoEnd();
  lock.Unlock();
}

bool CallPlayInto::IsActive() {
  SectionLock lock(lock_);
  return active_;
}

size_t CallPlayInto::Position() {
  SectionLock lock(lock_);
  return position_;
}

CallPlayIntoEnd CallPlayInto::TakeEnd() {
  active_ = false;
  CallPlayIntoEnd end = std::move(end_);
  // Moving leaves the raw function pointer in place, so only this reset keeps the hook from being
  // called again.
  end_ = CallPlayIntoEnd();
  return end;
}

bool CallPlayInto::MixIntoMicrophone(int16_t* frame, int count, int rate) {
  SectionLock lock(lock_);
  if (!active_) return false;
  size_t block = static_cast<size_t>(sourceRate_ / 100);
  // A tail shorter than a block is not played: 200 samples at 8000 Hz give two blocks of 80, and
  // the third frame ends the sound.
  if (block == 0 || source_.size() - position_ < block) {
    CallPlayIntoEnd end = TakeEnd();
    lock.Unlock();
    CallEnd(std::move(end));
    return false;
  }
  int16_t resampled[960];
  int made = 0;
  if (resampler_.ResetIfNeeded(sourceRate_, rate, webrtc::kResamplerSynchronous) != 0 ||
      resampler_.Push(source_.data() + position_, static_cast<int>(block), resampled,
                      static_cast<int>(std::size(resampled)), made) != 0) {
    made = 0;
  }
  // Advances even when resampling failed, so the sound still reaches its end.
  position_ += block;
  made = std::min(made, count);
  int kept = std::min(made, static_cast<int>(kMonitorSamples));
  memcpy(monitor_, resampled, static_cast<size_t>(kept) * sizeof(int16_t));
  monitorCount_ = kept;
  monitorRate_ = rate;
  MixPCMSaturated(static_cast<size_t>(made) * 2, resampled, frame, frame, 16);
  return made > 0;
}

void CallPlayInto::MixIntoSpeaker(int16_t* frame, int count, int rate) {
  SectionLock lock(lock_);
  if (!active_ || monitorCount_ < count || monitorRate_ != rate) return;
  MixPCMSaturated(static_cast<size_t>(count) * 2, monitor_, frame, frame, 16);
  // Each kept block is heard once.
  monitorCount_ = 0;
}

void CallPlayInto::EndOfCall() {
  SectionLock lock(lock_);
  // Tests the hook, not active_, so a paused sound ends too.
  if (!end_.ended) return;
  CallPlayIntoEnd end = TakeEnd();
  source_.clear();
  position_ = 0;
  monitorCount_ = 0;
  lock.Unlock();
  CallEnd(std::move(end));
}

void SetCallPlayIntoHooks(const CallPlayIntoHooks& hooks) { g_hooks = hooks; }

CallPlayIntoPointer CallPlayIntoOfDevice(const VARIANT& device) {
  if (!g_hooks.ofDevice) return nullptr;
  return g_hooks.ofDevice(g_hooks.context, device);
}
