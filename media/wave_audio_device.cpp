/*
 * Moves audio through waveIn and waveOut by polling: no callback is registered, and Capture and
 * Play look for the WHDR_DONE mark on the headers whenever they are called. Each direction has its
 * own handle, buffers and cyclic index, while one lock covers both. Opening a direction closes it
 * first, and a failed open leaves its handle null, which Capture answers with zeros and Play by
 * discarding.
 */
#include "media/wave_audio_device.h"

#include <cstring>
#include "runtime/locks.h"

namespace webrtc::voe {

namespace {

// The derived fields must agree with the rate and width: one 16-bit channel is 2 bytes per block,
// so 16000 samples take 32000 bytes a second.
WAVEFORMATEX Format() {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = WaveAudioDevice::kRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = WaveAudioDevice::kRate * 2;
  return f;
}

// At most this much captured audio waits for the engine (100 ms); older
// samples go.
constexpr size_t kMaxCaptured = WaveAudioDevice::kFrame * 10;

}  // namespace

WaveAudioDevice::WaveAudioDevice() = default;

WaveAudioDevice::~WaveAudioDevice() {
  Close();
}

bool WaveAudioDevice::Present() { return waveInGetNumDevs() > 0 || waveOutGetNumDevs() > 0; }

bool WaveAudioDevice::OpenCapture(int index) {
  SectionLock lock(lock_.get());
  CloseCaptureLocked();
  WAVEFORMATEX format = Format();
  UINT id = index < 0 ? WAVE_MAPPER : static_cast<UINT>(index);
  bool ok = waveInOpen(&waveIn_, id, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
  if (ok) {
    inBuffers_.assign(kBuffers, Buffer());
    nextIn_ = 0;
    for (Buffer& b : inBuffers_) {
      // The driver keeps these addresses while a buffer is queued, so the vector must not be
      // resized or reassigned until the direction is closed.
      b.header.lpData = reinterpret_cast<LPSTR>(b.samples);
      b.header.dwBufferLength = sizeof(b.samples);
      ok = ok && waveInPrepareHeader(waveIn_, &b.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
           waveInAddBuffer(waveIn_, &b.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }
    ok = ok && waveInStart(waveIn_) == MMSYSERR_NOERROR;
    // Also undoes a partial open, where only some headers were prepared or queued.
    if (!ok) CloseCaptureLocked();
  } else {
    waveIn_ = nullptr;
  }
  lock.Unlock();
  return ok;
}

bool WaveAudioDevice::OpenPlayout(int index) {
  SectionLock lock(lock_.get());
  ClosePlayoutLocked();
  WAVEFORMATEX format = Format();
  UINT id = index < 0 ? WAVE_MAPPER : static_cast<UINT>(index);
  bool ok = waveOutOpen(&waveOut_, id, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
  if (ok) {
    outBuffers_.assign(kBuffers, Buffer());
    nextOut_ = 0;
    for (Buffer& b : outBuffers_) {
      b.header.lpData = reinterpret_cast<LPSTR>(b.samples);
      b.header.dwBufferLength = sizeof(b.samples);
      ok = ok && waveOutPrepareHeader(waveOut_, &b.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
      // Play takes this mark to mean free; a newly prepared header lacks it, so without this line
      // nothing would ever be written.
      b.header.dwFlags |= WHDR_DONE;  // free for the first Play
    }
    if (!ok) ClosePlayoutLocked();
  } else {
    waveOut_ = nullptr;
  }
  lock.Unlock();
  return ok;
}

// The caller holds lock_. Reset comes first because a header still queued cannot be unprepared,
// and the buffers are freed only after the device is closed.
void WaveAudioDevice::CloseCaptureLocked() {
  if (!waveIn_) return;
  waveInReset(waveIn_);  // hands every queued buffer back
  for (Buffer& b : inBuffers_) {
    if (b.header.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(waveIn_, &b.header, sizeof(WAVEHDR));
  }
  waveInClose(waveIn_);
  waveIn_ = nullptr;
  inBuffers_.clear();
  captured_.clear();
}

void WaveAudioDevice::ClosePlayoutLocked() {
  if (!waveOut_) return;
  waveOutReset(waveOut_);
  for (Buffer& b : outBuffers_) {
    if (b.header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(waveOut_, &b.header, sizeof(WAVEHDR));
  }
  waveOutClose(waveOut_);
  waveOut_ = nullptr;
  outBuffers_.clear();
}

void WaveAudioDevice::Close() {
  SectionLock lock(lock_.get());
  CloseCaptureLocked();
  ClosePlayoutLocked();
  lock.Unlock();
}

void WaveAudioDevice::Capture(int16_t* out, int count) {
  SectionLock lock(lock_.get());
  if (waveIn_) {
    // Buffers finish in the order they were queued, and go back in that
    // order, so the queue stays cyclic: take them from nextIn_ on.
    for (int n = 0; n < kBuffers; n++) {
      Buffer& b = inBuffers_[nextIn_];
      // The oldest queued buffer is still filling, so the later ones are not finished either.
      if (!(b.header.dwFlags & WHDR_DONE)) break;
      int got = static_cast<int>(b.header.dwBytesRecorded / 2);
      if (got > kFrame) got = kFrame;
      captured_.insert(captured_.end(), b.samples, b.samples + got);
      b.header.dwFlags &= ~WHDR_DONE;
      b.header.dwBytesRecorded = 0;
      waveInAddBuffer(waveIn_, &b.header, sizeof(WAVEHDR));
      nextIn_ = (nextIn_ + 1) % kBuffers;
    }
    // With 1700 samples waiting, the oldest 100 go and the newest 1600 stay.
    if (captured_.size() > kMaxCaptured) {
      captured_.erase(captured_.begin(), captured_.end() - kMaxCaptured);
    }
  }
  // All or nothing: with 100 samples waiting and 160 asked for, the output is silence and the 100
  // stay for the next call.
  if (static_cast<int>(captured_.size()) >= count) {
    memcpy(out, captured_.data(), sizeof(int16_t) * count);
    captured_.erase(captured_.begin(), captured_.begin() + count);
  } else {
    memset(out, 0, sizeof(int16_t) * count);
  }
  lock.Unlock();
}

void WaveAudioDevice::Play(const int16_t* samples, int count) {
  SectionLock lock(lock_.get());
  // A frame longer than one buffer (160 samples) is dropped whole, not split.
  if (waveOut_ && count <= kFrame) {
    // Written cyclically; the next buffer is free once the device played it.
    Buffer& b = outBuffers_[nextOut_];
    if (b.header.dwFlags & WHDR_DONE) {
      memcpy(b.samples, samples, sizeof(int16_t) * count);
      // The length is in bytes and set on each write, so a short frame of 80 samples plays 160
      // bytes and no stale tail.
      b.header.dwBufferLength = static_cast<DWORD>(count * 2);
      b.header.dwFlags &= ~WHDR_DONE;
      waveOutWrite(waveOut_, &b.header, sizeof(WAVEHDR));
      nextOut_ = (nextOut_ + 1) % kBuffers;
    }
    // No free buffer: the device is behind; this frame is dropped.
  }
  lock.Unlock();
}

}  // namespace webrtc::voe
