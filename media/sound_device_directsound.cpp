// The system's DirectSound as a sound device layer. DSOUND.DLL is loaded on
// first use (the program starts without it); a wave device index is turned
// into DirectSound's device GUID through DirectSound's private property set.
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <dsound.h>
#include <dsconf.h>

#include <cstring>

#include "media/sound_device.h"
#include "runtime/com_pointer.h"

namespace {

// Our own copies of the ids (the toolchain's import libraries lack them).
const GUID kClsidDirectSoundPrivate = {0x11ab3ec0, 0x25ec, 0x11d1, {0xa4, 0xd8, 0x00, 0xc0, 0x4f, 0xc2, 0x8a, 0xca}};
const GUID kPropSetDirectSoundDevice = {0x84624f82, 0x25ec, 0x11d1, {0xa4, 0xd8, 0x00, 0xc0, 0x4f, 0xc2, 0x8a, 0xca}};
const IID kIidKsPropertySet = {0x31efac30, 0x515c, 0x11d0, {0xa9, 0xaa, 0x00, 0xaa, 0x00, 0x61, 0xbe, 0x93}};
const IID kIidClassFactory = {0x00000001, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using DirectSoundCreateFunction = HRESULT(WINAPI*)(const GUID*, IDirectSound**, IUnknown*);
using DirectSoundCaptureCreateFunction = HRESULT(WINAPI*)(const GUID*, IDirectSoundCapture**, IUnknown*);
using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

// The exports looked up in the DLL. Each pointer may be null on its own, so every user checks the
// one it needs before calling it.
struct DirectSoundEntries {
  HMODULE module = nullptr;
  DirectSoundCreateFunction create = nullptr;
  DirectSoundCaptureCreateFunction createCapture = nullptr;
  GetClassObjectFunction getClassObject = nullptr;
};

const DirectSoundEntries& Entries() {
  // The static is initialised once, even when several threads arrive together. A failed load is
  // remembered too, so later calls do not try again. The module is never freed, which keeps the
  // function pointers valid for the life of the process.
  static DirectSoundEntries entries = [] {
    DirectSoundEntries e;
    e.module = LoadLibraryA("dsound.dll");
    if (e.module) {
      e.create = reinterpret_cast<DirectSoundCreateFunction>(GetProcAddress(e.module, "DirectSoundCreate"));
      e.createCapture =
          reinterpret_cast<DirectSoundCaptureCreateFunction>(GetProcAddress(e.module, "DirectSoundCaptureCreate"));
      e.getClassObject = reinterpret_cast<GetClassObjectFunction>(GetProcAddress(e.module, "DllGetClassObject"));
    }
    return e;
  }();
  return entries;
}

// Carries the question into the enumeration callback and the answer out of it; found means
// something only when matched is true.
struct GuidSearch {
  DIRECTSOUNDDEVICE_DATAFLOW flow;
  ULONG waveId;
  GUID found;
  bool matched;
};

// Runs once per device while the property call is in progress, so the search can live on the
// caller's stack. Both the direction and the index must agree, because output 0 and input 0 are
// different devices.
BOOL CALLBACK MatchDevice(PDSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_A_DATA description, void* context) {
  auto* search = static_cast<GuidSearch*>(context);
  if (description->DataFlow == search->flow && description->WaveDeviceId == search->waveId) {
    search->found = description->DeviceId;
    search->matched = true;
    // FALSE ends the enumeration at the first match; TRUE asks for the next device.
    return FALSE;
  }
  return TRUE;
}

// The DirectSound GUID of a waveOut (flow 0) or waveIn (flow 1) index.
bool DirectSoundGuidForWaveDevice(int flow, int waveIndex, GUID* out) {
  const DirectSoundEntries& entries = Entries();
  if (!entries.getClassObject) return false;
  ComPointer<IClassFactory> factory;
  // The class factory comes straight from the DLL's own export instead of CoCreateInstance, so
  // this lookup does not depend on the class being registered or on the thread having initialised
  // COM.
  if (FAILED(entries.getClassObject(kClsidDirectSoundPrivate, kIidClassFactory,
                                    reinterpret_cast<void**>(factory.ReleaseAndGetAddress())))) {
    return false;
  }
  ComPointer<IKsPropertySet> properties;
  if (FAILED(factory->CreateInstance(nullptr, kIidKsPropertySet,
                                     reinterpret_cast<void**>(properties.ReleaseAndGetAddress())))) {
    return false;
  }
  // Any flow other than 0 searches the capture devices. For flow 1 and index 2 the match is the
  // capture device whose wave id is 2.
  GuidSearch search = {flow == 0 ? DIRECTSOUNDDEVICE_DATAFLOW_RENDER : DIRECTSOUNDDEVICE_DATAFLOW_CAPTURE,
                       static_cast<ULONG>(waveIndex), GUID(), false};
  DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_A_DATA data = {};
  data.Callback = MatchDevice;
  data.Context = &search;
  // The enumeration is made by reading a property: data carries the callback in, and the devices
  // come back through it. The ANSI form of the property must go with the ANSI description type
  // that MatchDevice takes.
  HRESULT hr = properties->Get(kPropSetDirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_A, nullptr, 0,
                               &data, sizeof(data), nullptr);
  // An enumeration can succeed without meeting the wanted index, so success alone does not mean
  // that found was filled.
  if (FAILED(hr) || !search.matched) return false;
  *out = search.found;
  return true;
}

// The block size and byte rate are copied, not computed, so the caller's format must agree with
// itself: 16-bit stereo at 44100 Hz needs a blockAlign of 4 and 176400 bytes per second. cbSize
// stays 0, as plain PCM has no extra format bytes.
WAVEFORMATEX WaveFormatOf(const SoundFormat& format) {
  WAVEFORMATEX wave = {};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = format.channels;
  wave.nSamplesPerSec = format.samplesPerSecond;
  wave.nBlockAlign = format.blockAlign;
  wave.nAvgBytesPerSec = format.avgBytesPerSecond;
  wave.wBitsPerSample = format.bitsPerSample;
  return wave;
}

// A playback buffer together with the device object it was made on. Success of each call is the
// HRESULT turned into a bool; the reason for a failure is not kept.
class DirectSoundPlayback final : public SoundPlaybackBuffer {
 public:
  DirectSoundPlayback(ComPointer<IDirectSound> device, ComPointer<IDirectSoundBuffer> buffer, DWORD size)
      : device_(std::move(device)), buffer_(std::move(buffer)), size_(size) {}
  // The body runs before the members are destroyed, so playback stops while both interfaces are
  // still held.
  ~DirectSoundPlayback() override { buffer_->Stop(); }

  bool Write(DWORD offset, const void* data, DWORD length) override {
    // done is the number of bytes already copied by the earlier piece, and so the place in the
    // caller's memory where this piece starts.
    return Copy(offset, length, [&](void* part, DWORD n, DWORD done) {
      memcpy(part, static_cast<const uint8_t*>(data) + done, n);
    });
  }
  bool Read(DWORD offset, void* out, DWORD length) override {
    return Copy(offset, length, [&](void* part, DWORD n, DWORD done) {
      memcpy(static_cast<uint8_t*>(out) + done, part, n);
    });
  }
  bool GetPosition(DWORD* play, DWORD* write) override {
    return SUCCEEDED(buffer_->GetCurrentPosition(play, write));
  }
  bool SetPosition(DWORD play) override { return SUCCEEDED(buffer_->SetCurrentPosition(play)); }
  bool Play(bool loop) override { return SUCCEEDED(buffer_->Play(0, 0, loop ? DSBPLAY_LOOPING : 0)); }
  bool Stop() override { return SUCCEEDED(buffer_->Stop()); }
  bool IsPlaying() override {
    DWORD status = 0;
    // A failed status query also answers false, so false does not prove that the buffer ran to its
    // end.
    return SUCCEEDED(buffer_->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
  }
  bool SetVolume(LONG volume) override { return SUCCEEDED(buffer_->SetVolume(volume)); }

 private:
  // Locks the range (restoring a lost buffer once) and hands both regions
  // to the piece routine.
  template <typename F>
  bool Copy(DWORD offset, DWORD length, F piece) {
    // One lap of the ring is the most that a single lock may cover.
    if (length > size_) length = size_;
    void *first = nullptr, *second = nullptr;
    DWORD firstLength = 0, secondLength = 0;
    // A range that passes the end comes back as two regions. With a size of 1000, offset 900 and
    // length 300, the first is 100 bytes at 900 and the second 200 bytes at 0, so piece gets done
    // as 0 and then 100.
    HRESULT hr = buffer_->Lock(offset % size_, length, &first, &firstLength, &second, &secondLength, 0);
    if (hr == DSERR_BUFFERLOST) {
      // Restore's own result is not needed: if the buffer is still lost, the second Lock fails and
      // the copy answers false. Restoring brings back the memory, not the sound that was in it.
      buffer_->Restore();
      hr = buffer_->Lock(offset % size_, length, &first, &firstLength, &second, &secondLength, 0);
    }
    if (FAILED(hr)) return false;
    if (first) piece(first, firstLength, 0);
    // The second region is null when the range does not wrap.
    if (second) piece(second, secondLength, firstLength);
    // Unlock must get the same pointers and lengths that Lock gave out.
    buffer_->Unlock(first, firstLength, second, secondLength);
    return true;
  }

  // Members are destroyed in reverse order of declaration, so swapping these two would release the
  // device first.
  ComPointer<IDirectSound> device_;  // released after the buffer
  ComPointer<IDirectSoundBuffer> buffer_;
  DWORD size_;
};

class DirectSoundCapture final : public SoundCaptureBuffer {
 public:
  DirectSoundCapture(ComPointer<IDirectSoundCapture> device, ComPointer<IDirectSoundCaptureBuffer> buffer,
                     DWORD size)
      : device_(std::move(device)), buffer_(std::move(buffer)), size_(size) {}
  ~DirectSoundCapture() override { buffer_->Stop(); }
  bool Start(bool loop) override { return SUCCEEDED(buffer_->Start(loop ? DSCBSTART_LOOPING : 0)); }
  bool Stop() override { return SUCCEEDED(buffer_->Stop()); }
  bool GetPosition(DWORD* capture, DWORD* read) override {
    return SUCCEEDED(buffer_->GetCurrentPosition(capture, read));
  }
  bool Read(DWORD offset, void* out, DWORD length) override {
    // Refused before anything is locked, so the caller's memory is left untouched.
    if (length > size_) return false;
    void *first = nullptr, *second = nullptr;
    DWORD firstLength = 0, secondLength = 0;
    // There is no restore step as in playback, because the capture buffer interface has no
    // Restore.
    if (FAILED(buffer_->Lock(offset % size_, length, &first, &firstLength, &second, &secondLength, 0))) return false;
    if (first) memcpy(out, first, firstLength);
    if (second) memcpy(static_cast<uint8_t*>(out) + firstLength, second, secondLength);
    buffer_->Unlock(first, firstLength, second, secondLength);
    return true;
  }

 private:
  ComPointer<IDirectSoundCapture> device_;  // released after the buffer
  ComPointer<IDirectSoundCaptureBuffer> buffer_;
  DWORD size_;
};

class DirectSoundDeviceLayer final : public SoundDeviceLayer {
 public:
  std::unique_ptr<SoundPlaybackBuffer> OpenPlayback(HWND owner, int device, const SoundFormat& format,
                                                    DWORD size) override {
    const DirectSoundEntries& entries = Entries();
    if (!entries.create) return nullptr;
    GUID guid;
    // With -1 the lookup is skipped and guid stays unset; chosen guards its only use below.
    bool chosen = device != -1 && DirectSoundGuidForWaveDevice(0, device, &guid);
    // An index that cannot be resolved fails the open instead of falling back to the default
    // device, so the sound cannot come out somewhere unexpected.
    if (device != -1 && !chosen) return nullptr;
    ComPointer<IDirectSound> sound;
    if (FAILED(entries.create(chosen ? &guid : nullptr, sound.ReleaseAndGetAddress(), nullptr))) return nullptr;
    // DirectSound wants the cooperative level set before the device's buffers are played, and it
    // needs a real window, hence the desktop when there is no owner.
    if (FAILED(sound->SetCooperativeLevel(owner ? owner : GetDesktopWindow(), DSSCL_PRIORITY))) return nullptr;
    WAVEFORMATEX wave = WaveFormatOf(format);
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    // GLOBALFOCUS keeps the buffer audible when another program has the focus, and SetVolume works
    // only on a buffer made with CTRLVOLUME. GETCURRENTPOSITION2 asks for the more exact play
    // cursor.
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME |
                          DSBCAPS_CTRLFREQUENCY;
    description.dwBufferBytes = size;
    description.lpwfxFormat = &wave;
    ComPointer<IDirectSoundBuffer> buffer;
    if (FAILED(sound->CreateSoundBuffer(&description, buffer.ReleaseAndGetAddress(), nullptr))) return nullptr;
    // Both references move into the buffer object, which then keeps the device alive for as long
    // as the stream uses it.
    return std::make_unique<DirectSoundPlayback>(std::move(sound), std::move(buffer), size);
  }

  std::unique_ptr<SoundCaptureBuffer> OpenCapture(int device, const SoundFormat& format, DWORD size) override {
    const DirectSoundEntries& entries = Entries();
    // Checked apart from the playback entry, since the layer exists as soon as DirectSoundCreate
    // was found.
    if (!entries.createCapture) return nullptr;
    GUID guid;
    bool chosen = device != -1 && DirectSoundGuidForWaveDevice(1, device, &guid);
    if (device != -1 && !chosen) return nullptr;
    ComPointer<IDirectSoundCapture> capture;
    if (FAILED(entries.createCapture(chosen ? &guid : nullptr, capture.ReleaseAndGetAddress(), nullptr))) {
      return nullptr;
    }
    WAVEFORMATEX wave = WaveFormatOf(format);
    DSCBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    // Lets the wave mapper convert when the device does not offer the requested format itself.
    description.dwFlags = DSCBCAPS_WAVEMAPPED;
    description.dwBufferBytes = size;
    description.lpwfxFormat = &wave;
    ComPointer<IDirectSoundCaptureBuffer> buffer;
    if (FAILED(capture->CreateCaptureBuffer(&description, buffer.ReleaseAndGetAddress(), nullptr))) return nullptr;
    return std::make_unique<DirectSoundCapture>(std::move(capture), std::move(buffer), size);
  }
};

}  // namespace

SoundDeviceLayer* DirectSoundLayer() {
  // Made once and never deleted, so the pointer stays valid for every stream until the process
  // ends. A null result is kept in the same way.
  static DirectSoundDeviceLayer* layer = Entries().create ? new DirectSoundDeviceLayer() : nullptr;
  return layer;
}
