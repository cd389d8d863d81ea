/*
 * Records PCM audio into memory and, when a path is given, into a WAV file at the same time.
 * SoundRecorderCreate checks the format, opens the file and calls Start, which opens the stream
 * and launches CaptureLoop on its own thread. That loop moves fixed-size chunks to the stream's
 * ring, the file and chunks_, which chunkLock_ guards against readers on other threads. Stop ends
 * the loop and writes the WAV header; call it before TakeRecordedSound, or chunks captured
 * afterwards miss the sound.
 */
#include "media/sound_recorder.h"

#include "media/sound_samples.h"
#include "runtime/process_log.h"

namespace {

// The hook is optional: with none installed the microphone counts as unmuted. It is asked again
// for each chunk, so muting can change in mid-recording.
bool OwnerMutesMicrophone(HWND owner) {
  const SoundEventHooks& hooks = GetSoundEventHooks();
  return hooks.muteMicrophone && hooks.muteMicrophone(hooks.context, owner);
}

}  // namespace

// A password over 131 characters is cut to its first 131 here, so the file and the RecordedSound
// both work with the same shortened copy.
SoundRecorder::SoundRecorder(const SoundRecordRequest& request)
    : owner_(request.owner),
      device_(request.device),
      format_(SoundFormat::Pcm(request.channels, request.samplesPerSecond, request.bitsPerSample)),
      gain_(request.gain),
      password_(request.password.size() > 131 ? request.password.substr(0, 131) : request.password),
      path_(request.path) {}

SoundRecorder::~SoundRecorder() { Stop(); }

size_t SoundRecorder::CapturedBytes() {
  SectionLock lock(chunkLock_.get());
  size_t total = 0;
  for (const auto& chunk : chunks_) total += chunk.size();
  return total;
}

bool SoundRecorder::Start(const std::shared_ptr<SoundRecorder>& self) {
  status_ = kSoundFailed;
  auto stream = std::make_shared<VYNAUDIO>(format_.channels, static_cast<int>(format_.samplesPerSecond),
                                           format_.bitsPerSample, -1, gain_);
  // The stream must be in the holder before the thread starts, because CaptureLoop fetches it from
  // there and returns at once when it finds none.
  stream_.Set(stream);
  if (stream->OpenCapture(device_)) {
    bool started = stream->StartCapture();
    alive_ = started ? 1 : 0;
    stream->Meter()->enabled = started ? 1 : 0;
    if (thread_.Start(self, +[](SoundRecorder* recorder) { recorder->CaptureLoop(); }, "VYNRecordWaveThread")) {
      status_ = kSoundOk;
    }
  }
  if (status_ != kSoundOk) stream_.Set(nullptr);
  return status_ == kSoundOk;
}

void SoundRecorder::CaptureLoop() {
  AudioStreamPointer stream = stream_.Get();
  if (!stream) return;
  // A hundredth of a second of audio: 8000 samples per second, mono, 16 bits is 16000 bytes per
  // second, so 160 bytes.
  DWORD chunk = format_.avgBytesPerSecond / 100;
  std::vector<uint8_t> block(2 * chunk + 2);
  while (stream->Capturing()) {
    try {
      ::Sleep(10);
      if (!stream->UpdateCaptureCursor()) continue;
      // Drains the backlog after a late wake-up: 480 waiting bytes become three chunks of 160. A
      // shorter remainder waits for the next pass.
      while (stream->Capturing() && stream->CaptureAvailable() >= chunk) {
        if (!stream->ReadCaptured(chunk, block.data())) break;
        if (!OwnerMutesMicrophone(owner_)) {
          // Measuring only, with no output buffer, leaves the samples as captured.
          AudioProcessBlock(block.data(), nullptr, chunk, format_.bitsPerSample, gain_,
                            kAudioEnergy | kAudioVoiceActivity | kAudioMeasureOnly, stream->Meter());
        } else {
          // A muted chunk is still stored, as silence, so the recording keeps its real length.
          FillSilence(block.data(), chunk, format_.bitsPerSample);
        }
        VYNCBUFFER::Write(stream->Ring(), block.data(), chunk);
        if (file_) SoundWriteAll(file_.get(), block.data(), chunk);  // a failed write loses this chunk only
        SectionLock lock(chunkLock_.get());
        chunks_.emplace_back(block.begin(), block.begin() + chunk);
      }
    } catch (...) {
      // The try block sits inside the loop, so an exception costs the current pass and capturing
      // goes on.
      LogPrintf("!VYNRecordWaveThread: Unexpected exception...");
    }
  }
}

void SoundRecorder::Stop() {
  SectionLock lock(stopLock_.get());
  alive_ = 0;
  AudioStreamPointer stream = stream_.Get();
  if (stream) {
    stream->Stop();
    stream->ClearCapturing();
  }
  // The capture thread ends at its next pass; it is joined before the file
  // is finished so that no chunk lands after the header or in a closed file.
  // (The thread itself may be the last holder: then there is nothing to wait
  // for.)
  thread_.Wait(false, 5000);
  // Stop can run more than once, at the latest from the destructor; the flag keeps the header from
  // being written twice.
  if (finished_) return;
  finished_ = true;
  if (file_) {
    payload_.MarkData(false);  // the check value stands over plain data
    WAVWriteHeader(&payload_, file_.get(), password_.c_str(), format_.channels,
                   static_cast<int>(format_.samplesPerSecond), format_.bitsPerSample);
    file_.reset();
  }
}

RecordedSoundPointer SoundRecorder::TakeRecordedSound() {
  auto sound = std::make_shared<RecordedSound>();
  SectionLock lock(chunkLock_.get());
  size_t total = 0;
  for (const auto& chunk : chunks_) total += chunk.size();
  sound->data.reserve(total);
  for (const auto& chunk : chunks_) sound->data.insert(sound->data.end(), chunk.begin(), chunk.end());
  // The chunks now belong to the sound; a second call with nothing new captured returns an empty
  // one of duration 0.
  chunks_.clear();
  lock.Unlock();
  sound->format = format_;
  sound->durationMs = format_.avgBytesPerSecond
                          ? static_cast<float>(static_cast<double>(sound->data.size()) /
                                               format_.avgBytesPerSecond * 1000.0)
                          : 0.0f;
  sound->password = password_;
  return sound;
}

SoundRecorderPointer SoundRecorderCreate(const SoundRecordRequest& request) {
  auto recorder = std::make_shared<SoundRecorder>(request);
  // Checked before the file is opened, so a refused format leaves no file behind.
  if (!recorder->format_.IsPlayablePcm() ||
      (recorder->format_.bitsPerSample != 8 && recorder->format_.bitsPerSample != 16)) {
    return nullptr;
  }
  if (!request.path.empty()) {
    // The recorder puts its check value over plain data.
    SoundWriteForm form;
    form.format = &recorder->format_;
    form.password = recorder->password_.c_str();
    recorder->file_ = WAVCreateForWriting(nullptr, request.path.c_str(), &recorder->payload_, form);
    if (!recorder->file_) return nullptr;
  }
  if (!recorder->Start(recorder)) {
    recorder->finished_ = true;  // nothing was recorded: the file stays as it was opened
    return nullptr;
  }
  return recorder;
}
