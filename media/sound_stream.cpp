/*
 * Drives one device buffer, for playback or capture, as a circle of bufferSize_ bytes in which
 * positions are byte offsets. Playback is opened, filled and started, then polled with
 * UpdatePlayCursor, whose result decides what ReadPlayed may return. Capture follows the same
 * pattern with StartCapture, UpdateCaptureCursor and ReadCaptured. Polls must come less than one
 * buffer length apart, because a full lap of a cursor looks the same as no movement.
 */
#include "media/sound_stream.h"

VYNAUDIO::VYNAUDIO(int channels, int samplesPerSecond, int bitsPerSample, int bufferSize, double gain)
    : format_(SoundFormat::Pcm(channels, samplesPerSecond, bitsPerSample)), gain_(gain) {
  bufferSize_ = bufferSize == -1 ? format_.avgBytesPerSecond * 2 : static_cast<DWORD>(bufferSize);
  bufferSeconds_ = format_.avgBytesPerSecond ? static_cast<double>(bufferSize_) / format_.avgBytesPerSecond : 0;
  meter_.activityThreshold = 32;  // int(10^-3 * 32767)
  meter_.holdLength = 2000;
  DWORD ringSize = format_.avgBytesPerSecond / 100;
  // A format with fewer than 100 bytes a second would give a ring of size 0, so it gets one byte.
  ring_ = VYNCBUFFER::Create(ringSize ? ringSize : 1);
}

VYNAUDIO::~VYNAUDIO() {
  if (playback_) playback_->Stop();
  playback_.reset();
  if (capture_) capture_->Stop();
  capture_.reset();
  if (ring_) VYNCBUFFER::Release(ring_);
}

bool VYNAUDIO::OpenPlayback(HWND owner, int deviceIndex) {
  // A stream gets one buffer in its life, so a second open of either kind fails. Size 0 is
  // refused, which also protects the modulo in ReadCaptured.
  if (playback_ || capture_ || !format_.IsPlayablePcm() || bufferSize_ == 0) return false;
  deviceIndex_ = deviceIndex;
  playback_ = CurrentSoundDeviceLayer()->OpenPlayback(owner, deviceIndex, format_, bufferSize_);
  opened_ = playback_ ? 1 : 0;
  return playback_ != nullptr;
}

bool VYNAUDIO::OpenCapture(int deviceIndex) {
  if (playback_ || capture_ || !format_.IsPlayablePcm() || bufferSize_ == 0) return false;
  deviceIndex_ = deviceIndex;
  capture_ = CurrentSoundDeviceLayer()->OpenCapture(deviceIndex, format_, bufferSize_);
  opened_ = capture_ ? 1 : 0;
  return capture_ != nullptr;
}

bool VYNAUDIO::WritePlayBuffer(DWORD length, const void* data) {
  if (!playback_) return false;
  if (length > bufferSize_) length = bufferSize_;
  if (data) return playback_->Write(0, data, length);
  std::unique_ptr<uint8_t[]> silence(new uint8_t[length ? length : 1]);
  FillSilence(silence.get(), length, format_.bitsPerSample == 16 || format_.bitsPerSample == 8
                                         ? format_.bitsPerSample
                                         : 0);
  return playback_->Write(0, silence.get(), length);
}

bool VYNAUDIO::PlayFrom(DWORD offset, bool loop) {
  if (!playback_) return false;
  loop_ = loop ? 1 : 0;
  if (!SetPlayPosition(offset)) return false;
  playing_ = playback_->Play(loop) ? 1 : 0;
  return playing_ != 0;
}

bool VYNAUDIO::SetPlayPosition(DWORD offset) {
  if (!playback_ || !playback_->SetPosition(offset)) return false;
  // The total starts at the offset, not at 0, so that UpdatePlayCursor can compare it with the
  // buffer size to find the end.
  totalPlayed_ = offset;
  playback_->GetPosition(&lastPlay_, &lastWrite_);
  playedSincePoll_ = 0;
  return true;
}

bool VYNAUDIO::Play() {
  if (!playback_) return false;
  playing_ = playback_->Play(loop_ != 0) ? 1 : 0;
  return playing_ != 0;
}

int VYNAUDIO::Pause() {
  if (playback_) playing_ = playback_->Stop() ? 0 : 1;
  return playing_;
}

int VYNAUDIO::Stop() {
  // A paused stream has playing_ at 0, so it passes this branch and is not rewound.
  if (playing_ && playback_) {
    bool stopped = playback_->Stop();
    playback_->SetPosition(0);
    playing_ = stopped ? 0 : 1;
    return playing_;
  }
  if (capturing_ && capture_) {
    capturing_ = capture_->Stop() ? 0 : 1;
    return capturing_;
  }
  return 0;
}

void VYNAUDIO::SetMute(bool mute) {
  if ((muted_ != 0) == mute || !playback_) return;
  // The flag changes only when the buffer accepts the volume, so a failed change is tried again on
  // the next call.
  if (playback_->SetVolume(mute ? -10000 : 0)) muted_ = mute ? 1 : 0;
}

// Both offsets must lie within the buffer. With 16000 bytes, 15900 to 300 is 300 + 16000 - 15900 =
// 400; equal offsets give 0.
DWORD VYNAUDIO::CursorDistance(DWORD a, DWORD b) const { return b >= a ? b - a : b + bufferSize_ - a; }

bool VYNAUDIO::UpdatePlayCursor() {
  if (!playback_ || !playback_->GetPosition(&playCursor_, &writeCursor_)) return false;
  playedSincePoll_ = CursorDistance(lastPlay_, playCursor_);
  totalPlayed_ += playedSincePoll_;
  // Adds the part the cursor no longer shows. If a 160-byte buffer ends before the first poll, the
  // cursor is back at 0, the distance is 0 and all 160 bytes are added here.
  if (playing_ && !loop_ && !playback_->IsPlaying() && totalPlayed_ < bufferSize_) {
    playedSincePoll_ += bufferSize_ - totalPlayed_;
    totalPlayed_ = bufferSize_;
  }
  lastPlay_ = playCursor_;
  lastWrite_ = writeCursor_;
  return true;
}

DWORD VYNAUDIO::ReadPlayed(DWORD length, void* buffer) {
  if (!playback_ || playedSincePoll_ < length || length > bufferSize_) return 0;
  // With lastPlay_ at 100, length 160 and a buffer of 16000, the start is 15940.
  DWORD start = CursorDistance(length, lastPlay_);  // lastPlay - length, wrapping
  return playback_->Read(start, buffer, length) ? length : 0;
}

bool VYNAUDIO::StartCapture() {
  if (!capture_) return false;
  capturing_ = capture_->Start(true) ? 1 : 0;
  return capturing_ != 0;
}

bool VYNAUDIO::UpdateCaptureCursor() {
  DWORD capture = 0, read = 0;
  if (!capture_ || !capture_->GetPosition(&capture, &read)) return false;
  captureAvailable_ = CursorDistance(readPosition_, read);
  return true;
}

int VYNAUDIO::ReadCaptured(DWORD length, void* buffer) {
  if (!capture_ || captureAvailable_ < length) return 0;
  // A failed read leaves position and count unchanged, so the same bytes can be asked for again.
  if (!capture_->Read(readPosition_, buffer, length)) return 0;
  readPosition_ = (readPosition_ + length) % bufferSize_;
  captureAvailable_ -= length;
  return 1;
}
