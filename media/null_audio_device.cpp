/*
 * Supplies captured sound from one of three sources and counts the samples played, also storing
 * them while a playout file is open. The setters do their slow work, such as reading and
 * resampling a WAV file, before they take the lock, then switch the shared state under it, so
 * Capture and Play are held up only briefly. A playout file starts with a header that declares no
 * data, Play appends samples behind it, and ClosePlayoutWav goes back to fill in the real length.
 */
#include "media/null_audio_device.h"

#include <cmath>
#include <cstring>

#include "media/resampler.h"
#include "runtime/byte_order.h"
#include "runtime/locks.h"

namespace webrtc::voe {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;


// The RIFF size counts everything after its own first 8 bytes: 36 more header bytes plus the data.
// For 640 data bytes it is 676.
void WavHeader(uint8_t h[44], uint32_t dataBytes) {
  memcpy(h, "RIFF", 4);
  PutLe32(h + 4, 36 + dataBytes);
  memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);
  PutLe16(h + 20, 1);  // PCM
  PutLe16(h + 22, 1);
  PutLe32(h + 24, NullAudioDevice::kRate);
  PutLe32(h + 28, NullAudioDevice::kRate * 2);
  PutLe16(h + 32, 2);
  PutLe16(h + 34, 16);
  memcpy(h + 36, "data", 4);
  PutLe32(h + 40, dataBytes);
}

// A short write counts as a failure, even though WriteFile itself reports success.
bool WriteAll(HANDLE file, const void* data, DWORD length) {
  DWORD written = 0;
  return WriteFile(file, data, length, &written, nullptr) && written == length;
}

}  // namespace

// On false, samples is untouched but rate may already have been changed.
bool ReadWavFile(const char* path, std::vector<int16_t>* samples, int* rate) {
  if (!path || !samples || !rate) return false;
  ScopedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  std::vector<uint8_t> bytes;
  // 12 bytes hold "RIFF", the size and "WAVE", which the comparisons below read. The upper bound
  // of 64 MiB limits the allocation and keeps the size within a DWORD.
  bool ok = GetFileSizeEx(file.get(), &size) && size.QuadPart >= 12 && size.QuadPart < (64 << 20);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
         read == bytes.size();
  }
  file.reset();
  if (!ok || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  int channels = 0, bits = 0, format = 0;
  *rate = 0;
  size_t offset = 12;
  // offset must not pass bytes.size() here, or the unsigned subtraction would wrap to a huge
  // value.
  while (bytes.size() - offset >= 8) {
    const uint8_t* chunk = bytes.data() + offset;
    size_t length = Le32(chunk + 4);
    size_t body = offset + 8;
    if (length > bytes.size() - body) length = bytes.size() - body;  // a short last chunk
    if (memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
      format = Le16(chunk + 8);
      channels = Le16(chunk + 10);
      *rate = static_cast<int>(Le32(chunk + 12));
      bits = Le16(chunk + 22);
    } else if (memcmp(chunk, "data", 4) == 0) {
      // A "data" chunk that comes before "fmt " is refused too, since format is still 0.
      if (format != 1 || bits != 16 || (channels != 1 && channels != 2)) return false;
      // Integer division drops a cut sample: 5 bytes of mono give 2 frames.
      size_t frames = length / (2 * channels);
      samples->resize(frames);
      const uint8_t* p = chunk + 8;
      for (size_t i = 0; i < frames; i++) {
        int v = static_cast<int16_t>(Le16(p + i * 2 * channels));
        // Each half is made signed before adding, and the sum is an int, so two loud samples
        // cannot overflow.
        if (channels == 2) v = (v + static_cast<int16_t>(Le16(p + i * 4 + 2))) / 2;
        (*samples)[i] = static_cast<int16_t>(v);
      }
      return true;
    }
    // Chunks are padded to an even length: one of 3 bytes takes 8 + 3 + 1 = 12.
    offset = body + length + (length & 1);
    // An odd last chunk without its pad byte puts offset one past the end.
    if (offset > bytes.size()) break;
  }
  return false;
}

NullAudioDevice::NullAudioDevice() = default;

NullAudioDevice::~NullAudioDevice() {
  ClosePlayoutWav();
}

void NullAudioDevice::SetCaptureSilence() {
  SectionLock lock(lock_.get());
  source_ = Source::kSilence;
  lock.Unlock();
}

void NullAudioDevice::SetCaptureTone(int frequencyHz, int amplitude) {
  SectionLock lock(lock_.get());
  source_ = Source::kTone;
  phase_ = 0;
  // Radians per sample: 1000 Hz gives a sixteenth of a cycle.
  phaseStep_ = kTwoPi * frequencyHz / kRate;
  amplitude_ = amplitude < 0 ? 0 : (amplitude > 32767 ? 32767 : amplitude);
  lock.Unlock();
}

bool NullAudioDevice::SetCaptureWav(const char* path) {
  std::vector<int16_t> samples;
  int rate = 0;
  if (!ReadWavFile(path, &samples, &rate)) return false;
  std::vector<int16_t> converted;
  Resampler resampler;
  // This must succeed before the division below: it admits listed rates only, so block is at least
  // 80.
  if (resampler.Reset(rate, kRate, kResamplerSynchronous) != 0) return false;
  size_t block = static_cast<size_t>(rate / 100);
  size_t blocks = samples.size() / block;
  // Capture reads wav_ without checking for an empty one, so a file under 10 ms is refused. A
  // longer file loses its last partial block.
  if (blocks == 0) return false;
  converted.resize(blocks * (kRate / 100));
  // One resampler serves all the blocks, so its filter history runs on across their borders.
  for (size_t b = 0; b < blocks; b++) {
    int outLen = 0;
    resampler.Push(samples.data() + b * block, static_cast<int>(block),
                   converted.data() + b * (kRate / 100), kRate / 100, outLen);
  }
  SectionLock lock(lock_.get());
  wav_.swap(converted);
  wavPosition_ = 0;
  source_ = Source::kWav;
  lock.Unlock();
  return true;
}

bool NullAudioDevice::SetPlayoutWav(const char* path) {
  // Completes an earlier recording first, even if the new file then cannot be created.
  ClosePlayoutWav();
  ScopedHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  uint8_t header[44];
  WavHeader(header, 0);
  if (!WriteAll(file.get(), header, sizeof(header))) return false;
  SectionLock lock(lock_.get());
  playoutFile_ = std::move(file);
  playoutBytes_ = 0;
  lock.Unlock();
  return true;
}

void NullAudioDevice::ClosePlayoutWav() {
  SectionLock lock(lock_.get());
  // Once the handle is taken out under the lock, Play can no longer append, so bytes matches what
  // was written.
  ScopedHandle file = std::move(playoutFile_);
  uint32_t bytes = playoutBytes_;
  lock.Unlock();
  if (!file) return;
  uint8_t header[44];
  WavHeader(header, bytes);
  SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
  WriteAll(file.get(), header, sizeof(header));
}

uint64_t NullAudioDevice::PlayedSamples() {
  SectionLock lock(lock_.get());
  uint64_t n = played_;
  lock.Unlock();
  return n;
}

void NullAudioDevice::Capture(int16_t* out, int count) {
  SectionLock lock(lock_.get());
  switch (source_) {
    case Source::kSilence:
      memset(out, 0, sizeof(int16_t) * count);
      break;
    case Source::kTone:
      for (int i = 0; i < count; i++) {
        out[i] = static_cast<int16_t>(std::lround(amplitude_ * std::sin(phase_)));
        phase_ += phaseStep_;
        // Phase carries over between calls, so the tone has no jump at buffer borders. One
        // subtraction is enough below 16000 Hz.
        if (phase_ >= kTwoPi) phase_ -= kTwoPi;
      }
      break;
    case Source::kWav:
      for (int i = 0; i < count; i++) {
        out[i] = wav_[wavPosition_];
        if (++wavPosition_ >= wav_.size()) wavPosition_ = 0;
      }
      break;
  }
  lock.Unlock();
}

void NullAudioDevice::Play(const int16_t* samples, int count) {
  SectionLock lock(lock_.get());
  played_ += count;
  // Past this limit the recording stops growing, which keeps the 32-bit sizes in the header from
  // overflowing; played_ still counts.
  if (playoutFile_ && playoutBytes_ < 0x7FFF0000u) {
    if (WriteAll(playoutFile_.get(), samples, static_cast<DWORD>(count * 2))) playoutBytes_ += count * 2;
  }
  lock.Unlock();
}

}  // namespace webrtc::voe
