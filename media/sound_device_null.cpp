// The null sound device: buffers whose cursors run on the performance
// counter at the format's byte rate. What a playback buffer's play cursor
// passes over counts as played (collected for tests when asked); a capture
// buffer is filled from the device's source as its cursor advances.
#include <cmath>
#include <cstring>

#include "media/sound_device.h"

#include <mmsystem.h>

#include "media/sound_samples.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

LONGLONG Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// The frequency is asked for once and kept. The fallback of 1 keeps the divisions in ElapsedBytes
// from dividing by zero.
LONGLONG CounterFrequency() {
  static LONGLONG frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
  }();
  return frequency;
}

// Whole frames of the format that passed since *last; *last moves on by
// exactly those frames so that no fraction is lost.
DWORD ElapsedBytes(const SoundFormat& format, LONGLONG* last) {
  LONGLONG now = Counter();
  LONGLONG ticks = now - *last;
  if (ticks <= 0 || format.samplesPerSecond == 0) return 0;
  LONGLONG frequency = CounterFrequency();
  // The division drops the part of a frame, and *last moves only by the frames counted. At 8000
  // frames a second and a 10,000,000 Hz counter, 12,345 ticks give 9 frames; *last moves by
  // 11,250, and the other 1,095 ticks count in the next call.
  LONGLONG frames = ticks * format.samplesPerSecond / frequency;
  if (frames > 0x100000) frames = 0x100000;
  *last += frames * frequency / format.samplesPerSecond;
  // At the cap of 1,048,576 frames, about 131 seconds at 8000 Hz, the rest of the backlog is
  // dropped. Without this, the calls after a long pause would go on working it off.
  if (frames == 0x100000) *last = now;
  return static_cast<DWORD>(frames) * format.blockAlign;
}

// Hands piece(at, n, done) the one or two runs of length bytes that start
// at offset in a ring of size bytes.
template <typename F>
void WrapPieces(DWORD size, DWORD offset, DWORD length, F piece) {
  // A zero size would divide by zero in the remainder below.
  if (!size) return;
  offset %= size;
  DWORD done = 0;
  while (done < length) {
    DWORD n = size - offset;
    // With size 100, offset 90 and length 30 the calls are piece(90, 10, 0) and piece(0, 20, 10).
    // A length greater than size goes round the ring again.
    if (n > length - done) n = length - done;
    piece(offset, n, done);
    done += n;
    offset = 0;
  }
}

// No thread or timer moves the cursor. The calls that report or change the playing state first run
// Advance under lock_, which catches up with the clock; Write and Read only copy. The device is
// held by plain pointer and must outlive the buffer, whose destructor still calls it. Locks are
// taken buffer first, then device, because Advance calls Played while lock_ is held.
class NullPlaybackBuffer final : public SoundPlaybackBuffer {
 public:
  NullPlaybackBuffer(NullSoundDevice* device, const SoundFormat& format, DWORD size)
      : device_(device), format_(format), data_(size, format.bitsPerSample == 8 ? 128 : 0) {
    device_->BufferOpened(1);
  }
  ~NullPlaybackBuffer() override { device_->BufferOpened(-1); }

  bool Write(DWORD offset, const void* data, DWORD length) override {
    SectionLock lock(lock_.get());
    WrapPieces(static_cast<DWORD>(data_.size()), offset, length, [&](DWORD at, DWORD n, DWORD done) {
      memcpy(data_.data() + at, static_cast<const uint8_t*>(data) + done, n);
    });
    return true;
  }
  bool Read(DWORD offset, void* out, DWORD length) override {
    SectionLock lock(lock_.get());
    WrapPieces(static_cast<DWORD>(data_.size()), offset, length, [&](DWORD at, DWORD n, DWORD done) {
      memcpy(static_cast<uint8_t*>(out) + done, data_.data() + at, n);
    });
    return true;
  }
  bool GetPosition(DWORD* play, DWORD* write) override {
    SectionLock lock(lock_.get());
    Advance();
    DWORD size = static_cast<DWORD>(data_.size());
    if (play) *play = position_;
    // While playing, the write cursor runs 10 ms ahead of the play cursor. At 16,000 bytes a
    // second that is 160 bytes, so in a ring of 4000 a play cursor at 3900 gives a write cursor at
    // 60.
    if (write) *write = size ? (position_ + (playing_ ? format_.avgBytesPerSecond / 100 : 0)) % size : 0;
    return true;
  }
  bool SetPosition(DWORD play) override {
    SectionLock lock(lock_.get());
    // The time up to now has to be counted from the old position before the cursor jumps.
    Advance();
    if (play >= data_.size()) return false;
    // The cursor is rounded down to the start of a frame, so 7 becomes 4 with frames of 4 bytes.
    position_ = play - play % (format_.blockAlign ? format_.blockAlign : 1);
    return true;
  }
  bool Play(bool loop) override {
    SectionLock lock(lock_.get());
    Advance();
    // The clock starts afresh only for a buffer that stands still, so the pause is not counted as
    // played. For one already playing, the call changes just the loop flag. The position is kept,
    // so playing resumes where it stopped.
    if (!playing_) last_ = Counter();
    playing_ = true;
    loop_ = loop;
    return true;
  }
  bool Stop() override {
    SectionLock lock(lock_.get());
    Advance();
    playing_ = false;
    return true;
  }
  bool IsPlaying() override {
    SectionLock lock(lock_.get());
    Advance();
    return playing_;
  }
  bool SetVolume(LONG volume) override {
    SectionLock lock(lock_.get());
    // Bytes that passed before this call must still go out under the old mute state. Volumes above
    // -10000, the lowest on DirectSound's scale, do not change the samples handed to the device.
    Advance();
    muted_ = volume <= -10000;
    return true;
  }

 private:
  // Moves the play cursor on by the time that passed; the bytes passed over
  // are what the device played.
  void Advance() {
    if (!playing_) return;
    DWORD size = static_cast<DWORD>(data_.size());
    DWORD bytes = ElapsedBytes(format_, &last_);
    // With size 1000, position 900 and 250 bytes due, a looping buffer emits 100 bytes at 900 and
    // 150 at 0. A one-shot buffer emits the first 100, returns to 0 and stops, and the rest is
    // dropped. The size must not be zero, or a looping buffer would never leave this loop;
    // OpenPlayback refuses that size.
    while (bytes > 0 && playing_) {
      DWORD n = size - position_;
      if (n > bytes) n = bytes;
      Emit(position_, n);
      bytes -= n;
      position_ += n;
      if (position_ >= size) {
        position_ = 0;
        if (!loop_) playing_ = false;
      }
    }
  }
  void Emit(DWORD at, DWORD n) {
    if (!muted_) {
      device_->Played(format_, data_.data() + at, n);
      return;
    }
    // A muted buffer still reports the same number of bytes, so played totals and the timing of
    // the collected sound stay right. Silence is 128 in unsigned 8-bit samples and 0 in wider
    // ones.
    std::vector<uint8_t> silence(n, format_.bitsPerSample == 8 ? 128 : 0);
    device_->Played(format_, silence.data(), n);
  }

  NullSoundDevice* device_;
  SoundFormat format_;
  CriticalSection lock_;
  std::vector<uint8_t> data_;
  DWORD position_ = 0;
  bool playing_ = false;
  bool loop_ = false;
  bool muted_ = false;
  // The counter value up to which time is already accounted for; it has meaning only while
  // playing_ is true.
  LONGLONG last_ = 0;
};

// The ring is filled only inside GetPosition and Stop, so a reader asks for the position before it
// calls Read. As in the playback buffer, the device must outlive this object, and its lock is
// taken inside lock_.
class NullCaptureBuffer final : public SoundCaptureBuffer {
 public:
  NullCaptureBuffer(NullSoundDevice* device, const SoundFormat& format, DWORD size)
      : device_(device), format_(format), data_(size, 0) {}

  bool Start(bool loop) override {
    SectionLock lock(lock_.get());
    if (!running_) last_ = Counter();
    running_ = true;
    loop_ = loop;
    return true;
  }
  bool Stop() override {
    SectionLock lock(lock_.get());
    Advance();
    running_ = false;
    return true;
  }
  bool GetPosition(DWORD* capture, DWORD* read) override {
    SectionLock lock(lock_.get());
    Advance();
    if (capture) *capture = position_;
    // Both cursors are the same, because everything before the capture cursor has already been
    // filled in.
    if (read) *read = position_;
    return true;
  }
  bool Read(DWORD offset, void* out, DWORD length) override {
    SectionLock lock(lock_.get());
    if (data_.empty()) return false;
    WrapPieces(static_cast<DWORD>(data_.size()), offset, length, [&](DWORD at, DWORD n, DWORD done) {
      memcpy(static_cast<uint8_t*>(out) + done, data_.data() + at, n);
    });
    return true;
  }

 private:
  void Advance() {
    if (!running_) return;
    DWORD size = static_cast<DWORD>(data_.size());
    DWORD bytes = ElapsedBytes(format_, &last_);
    while (bytes > 0 && running_) {
      DWORD n = size - position_;
      if (n > bytes) n = bytes;
      // The source is asked by total bytes captured, not by ring position, so a tone or recording
      // runs on unbroken when the ring wraps.
      device_->FillCapture(format_, captured_, data_.data() + position_, n);
      captured_ += n;
      bytes -= n;
      position_ += n;
      if (position_ >= size) {
        position_ = 0;
        if (!loop_) running_ = false;
      }
    }
  }

  NullSoundDevice* device_;
  SoundFormat format_;
  CriticalSection lock_;
  std::vector<uint8_t> data_;
  DWORD position_ = 0;
  // Counts across ring wraps and restarts; Start does not reset it.
  uint64_t captured_ = 0;
  bool running_ = false;
  bool loop_ = false;
  LONGLONG last_ = 0;
};

// A layer set by SetSoundDeviceLayer, not owned here; null leaves the choice to
// CurrentSoundDeviceLayer.
SoundDeviceLayer* g_layer = nullptr;

}  // namespace

std::unique_ptr<SoundPlaybackBuffer> NullSoundDevice::OpenPlayback(HWND, int device, const SoundFormat& format,
                                                                   DWORD size) {
  // The size must be whole frames, since the cursor moves in whole frames and has to meet the end
  // of the ring exactly.
  if ((device != -1 && device != 0) || !format.IsPlayablePcm() || size == 0 || size % format.blockAlign) {
    return nullptr;
  }
  return std::make_unique<NullPlaybackBuffer>(this, format, size);
}

std::unique_ptr<SoundCaptureBuffer> NullSoundDevice::OpenCapture(int device, const SoundFormat& format,
                                                                 DWORD size) {
  if ((device != -1 && device != 0) || !format.IsPlayablePcm() || size == 0 || size % format.blockAlign) {
    return nullptr;
  }
  return std::make_unique<NullCaptureBuffer>(this, format, size);
}

void NullSoundDevice::SetCaptureSilence() {
  SectionLock lock(lock_.get());
  source_ = Source::kSilence;
}

void NullSoundDevice::SetCaptureTone(int frequencyHz, int amplitude) {
  SectionLock lock(lock_.get());
  source_ = Source::kTone;
  frequency_ = frequencyHz;
  amplitude_ = amplitude < 0 ? 0 : (amplitude > 32767 ? 32767 : amplitude);
}

bool NullSoundDevice::SetCaptureWav(const char* path) {
  SoundFormat format;
  std::vector<uint8_t> data;
  SoundTrailerPayload payload;
  // The file is read before the lock is taken, and a failure leaves the current source in place.
  // Empty data is refused because FillCapture takes a remainder by its size.
  if (WAVLoadForPlaying(path, nullptr, &format, &data, &payload) != kSoundOk || data.empty()) return false;
  SectionLock lock(lock_.get());
  wav_.swap(data);
  source_ = Source::kWav;
  return true;
}

void NullSoundDevice::CollectPlayed() {
  SectionLock lock(lock_.get());
  collecting_ = true;
  haveFormat_ = false;
  collected_.clear();
}

void NullSoundDevice::TakePlayed(std::vector<uint8_t>* bytes, SoundFormat* format) {
  SectionLock lock(lock_.get());
  bytes->swap(collected_);
  // After the swap this holds the caller's old bytes, which must not turn up in the next
  // collection.
  collected_.clear();
  *format = collectedFormat_;
  collecting_ = false;
}

uint64_t NullSoundDevice::PlayedBytes() {
  SectionLock lock(lock_.get());
  return played_;
}

// Exchanging 0 for 0 changes nothing and serves as an atomic read, so the count needs no lock_.
LONG NullSoundDevice::OpenPlaybackBuffers() { return InterlockedCompareExchange(&openBuffers_, 0, 0); }

void NullSoundDevice::BufferOpened(LONG change) { InterlockedExchangeAdd(&openBuffers_, change); }

void NullSoundDevice::Played(const SoundFormat& format, const uint8_t* bytes, size_t length) {
  SectionLock lock(lock_.get());
  played_ += length;
  if (!collecting_) return;
  if (!haveFormat_) {
    collectedFormat_ = format;
    haveFormat_ = true;
  }
  // The limit of 256 MiB is tested before adding, so the last block may pass it. Later blocks are
  // left out of the collection but still count in played_.
  if (collected_.size() < (256u << 20)) collected_.insert(collected_.end(), bytes, bytes + length);
}

void NullSoundDevice::FillCapture(const SoundFormat& format, uint64_t startByte, uint8_t* out, size_t length) {
  SectionLock lock(lock_.get());
  int bits = format.bitsPerSample;
  switch (source_) {
    case Source::kSilence:
      FillSilence(out, length, bits);
      break;
    case Source::kWav:
      for (size_t i = 0; i < length; i++) out[i] = wav_[(startByte + i) % wav_.size()];
      break;
    case Source::kTone: {
      int bytesPerSample = bits / 8;
      int blockAlign = format.blockAlign ? format.blockAlign : 1;
      for (size_t i = 0; i < length; i++) {
        uint64_t at = startByte + i;
        uint64_t frame = at / blockAlign;
        // In 16-bit stereo, byte 7 lies in frame 1 at offset 3, which is byte 1 of the second
        // sample. The sine depends on the frame alone, so all channels carry the same tone.
        int byteInSample = static_cast<int>(at % blockAlign % bytesPerSample);
        double v = amplitude_ * std::sin(kTwoPi * frequency_ * static_cast<double>(frame) / format.samplesPerSecond);
        long sample = std::lround(v);
        if (bits == 8) {
          // The 16-bit range is brought down around the midpoint 128: 32767 gives 255 and -32767
          // gives 1.
          out[i] = static_cast<uint8_t>(128 + sample / 256);
        } else {
          // Little-endian bytes of the sample scaled to the sample size.
          int64_t scaled = static_cast<int64_t>(sample) << (bits - 16);
          // For 24 bits a sample of 1000 becomes 256,000, or 0x03E800, and goes out as 00, E8, 03.
          out[i] = static_cast<uint8_t>(scaled >> (8 * byteInSample));
        }
      }
      break;
    }
  }
}

// The device is never deleted, so buffers that hold its pointer stay valid until the process ends.
NullSoundDevice* GetNullSoundDevice() {
  static NullSoundDevice* device = new NullSoundDevice();
  return device;
}

SoundDeviceLayer* CurrentSoundDeviceLayer() {
  if (g_layer) return g_layer;
  // The choice is made once, on the first call without a set layer; devices plugged in later do
  // not change it. The null device steps in when there is no wave device or DirectSoundLayer gives
  // none.
  static SoundDeviceLayer* chosen = [] {
    SoundDeviceLayer* system = waveOutGetNumDevs() > 0 || waveInGetNumDevs() > 0 ? DirectSoundLayer() : nullptr;
    return system ? system : static_cast<SoundDeviceLayer*>(GetNullSoundDevice());
  }();
  return chosen;
}

void SetSoundDeviceLayer(SoundDeviceLayer* layer) { g_layer = layer; }
