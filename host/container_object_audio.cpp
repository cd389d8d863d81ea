// The audio members of the container object ("VYNIBC").
#include "host/container_object_audio.h"

#include <map>
#include <vector>

#include "media/sound_player.h"
#include "runtime/variant_helpers.h"
#include "script/area_sound.h"
#include "script/class_support.h"
#include "sip/sip_call_media.h"
#include "ui/behavior.h"
#include "runtime/locks.h"

namespace {

enum : DISPID {
  kOpenAudioDevice = 301,
  kMuteMicrophone = 302,
  kMuteSpeaker = 303,
  kMicrophoneVolume = 304,
  kSpeakerVolume = 305,
  kCloseAudioDevice = 310,
};

const ClassMember kAudioMembers[] = {
    {kOpenAudioDevice, L"OpenAudioDevice", kMemberKindProperty},
    {kCloseAudioDevice, L"CloseAudioDevice", kMemberKindProperty},
    {kMuteMicrophone, L"MuteMicrophone", kMemberKindProperty},
    {kMuteSpeaker, L"MuteSpeaker", kMemberKindProperty},
    {kMicrophoneVolume, L"MicrophoneVolume", kMemberKindProperty},
    {kSpeakerVolume, L"SpeakerVolume", kMemberKindProperty},
};

void SetBool(VARIANT* result, bool value) {
  if (result) MakeVariantBool(result, value ? 1 : 0);
}

void SetLong(VARIANT* result, LONG value) {
  if (!result) return;
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}

// The value of a property put as the type (false / 0 when it does not
// convert).
bool PutBool(DISPPARAMS* params) {
  const VARIANT* value = ScriptArg(params, 0);
  VARIANT converted;
  VariantInit(&converted);
  bool on = value && SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_BOOL)) &&
            V_BOOL(&converted) != VARIANT_FALSE;
  VariantClear(&converted);
  return on;
}

LONG PutLong(DISPPARAMS* params) {
  const VARIANT* value = ScriptArg(params, 0);
  VARIANT converted;
  VariantInit(&converted);
  LONG number = 0;
  if (value && SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_I4))) {
    number = V_I4(&converted);
  }
  VariantClear(&converted);
  return number;
}

// Percent of the engine's 0-255 scale.
LONG PercentOf(unsigned volume) { return static_cast<LONG>(volume * 100 / 255); }
unsigned EngineVolumeOf(LONG percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return static_cast<unsigned>(255 * percent / 100);
}

// The host's speaker volume on the engine's 0-255 scale: the host counts
// the page's volume on a scale of 0-128 for 0-255 (above that, a playout
// gain).
LONG SpeakerPercent(VoiceEngineHost* host) {
  unsigned volume = 0;
  if (host->GetSpeakerVolume(&volume) != 0) return -1;
  unsigned engine = volume > 128 ? 255 : volume * 2;
  return PercentOf(engine > 255 ? 255 : engine);
}

// The audio state of a container, by the container's number (a number is
// never given to another container): the switches (1 on, 0 muted) and the
// voice engine host of its own that OpenAudioDevice made (null: the
// process's host). Entries of containers that are gone are dropped when
// another entry is made.
struct ContainerAudio {
  volatile LONG microphoneEnabled = 1;
  volatile LONG speakerEnabled = 1;
  std::shared_ptr<VoiceEngineHost> ownEngine;
  int ownChannel = -1;  // the channel OpenAudioDevice made on it
};

struct ContainerAudioTable {
  CriticalSection lock;
  std::map<DWORD, std::shared_ptr<ContainerAudio>> entries;
};

ContainerAudioTable& Table() {
  static ContainerAudioTable* table = new ContainerAudioTable();  // engine threads may ask late
  return *table;
}

DWORD NumberOf(const ContainerPointer& container) {
  ContainerPointer copy(container);
  return copy.IsSet() ? copy.GetHandle() : 0;
}

// The container's entry; made when make is set, else null when it has none.
std::shared_ptr<ContainerAudio> AudioOf(const ContainerPointer& container, bool make) {
  DWORD number = NumberOf(container);
  if (!number) return nullptr;
  std::vector<std::shared_ptr<ContainerAudio>> gone;  // released after the lock
  ContainerAudioTable& table = Table();
  SectionLock lock(table.lock);
  auto found = table.entries.find(number);
  if (found != table.entries.end()) return found->second;
  if (!make) return nullptr;
  for (auto entry = table.entries.begin(); entry != table.entries.end();) {
    ContainerPointer alive;
    if (alive.TakeHandle(entry->first)) {
      ++entry;
    } else {
      gone.push_back(std::move(entry->second));
      entry = table.entries.erase(entry);
    }
  }
  auto audio = std::make_shared<ContainerAudio>();
  table.entries[number] = audio;
  lock.Unlock();
  return audio;
}

// The container's own host goes (its channel first); calls keep a host they
// hold until they end.
void CloseOwnEngine(const ContainerPointer& container) {
  std::shared_ptr<ContainerAudio> audio = AudioOf(container, false);
  if (!audio) return;
  std::shared_ptr<VoiceEngineHost> own;
  int channel = -1;
  {
    SectionLock lock(Table().lock);
    own = std::move(audio->ownEngine);
    channel = audio->ownChannel;
    audio->ownChannel = -1;
  }
  if (own) own->DeleteChannel(channel);
}

// The container's own host, or null while it has none.
std::shared_ptr<VoiceEngineHost> OwnEngineOf(const ContainerPointer& container) {
  std::shared_ptr<ContainerAudio> audio = AudioOf(container, false);
  if (!audio) return nullptr;
  SectionLock lock(Table().lock);
  return audio->ownEngine;
}

// OpenAudioDevice: a new host of the container's own (the one it had goes
// first), on the container's default devices.
bool OpenOwnEngine(const ContainerPointer& container) {
  std::shared_ptr<ContainerAudio> audio = AudioOf(container, true);
  if (!audio) return false;
  CloseOwnEngine(container);
  auto host = std::make_shared<VoiceEngineHost>();
  if (!host->IsReady()) return false;
  const int channel = host->CreateChannel();
  // A host another page opened meanwhile goes after the lock: engine
  // threads ask the table for the container's host.
  std::shared_ptr<VoiceEngineHost> previous;
  {
    SectionLock lock(Table().lock);
    previous = std::move(audio->ownEngine);
    audio->ownEngine = host;
    audio->ownChannel = channel;
  }
  previous.reset();
  if (channel == -1) return false;
  HWND window = container->window;
  if (host->SetRecordingDevice(SoundDefaultDevice(window, 0)) != 0) return false;
  return host->SetPlayoutDevice(SoundDefaultDevice(window, 1)) == 0;
}

}  // namespace

void VYNReleaseContainerAudio(const ContainerPointer& container) {
  CloseOwnEngine(container);
  DWORD number = NumberOf(container);
  if (!number) return;
  std::shared_ptr<ContainerAudio> gone;  // released after the lock
  ContainerAudioTable& table = Table();
  SectionLock lock(table.lock);
  auto found = table.entries.find(number);
  if (found == table.entries.end()) return;
  gone = std::move(found->second);
  table.entries.erase(found);
}

namespace {

bool Muted(HWND window, bool microphone) {
  if (!window) return false;
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  std::shared_ptr<ContainerAudio> audio = AudioOf(container, false);
  if (!audio) return false;
  return (microphone ? audio->microphoneEnabled : audio->speakerEnabled) == 0;
}

bool MicrophoneOff(void*, HWND window) { return Muted(window, true); }
bool SpeakerOff(void*, HWND window) { return Muted(window, false); }

// The extra playout gain of the container's host (its own one when it has
// one) for the calls of a window's page.
float PlayoutGain(void*, HWND window) {
  if (window) {
    ContainerPointer container;
    VYNGetContainerOfWindow(window, &container);
    if (std::shared_ptr<VoiceEngineHost> own = OwnEngineOf(container)) return own->PlayoutGain();
  }
  return VoiceEngineHost::Process().PlayoutGain();
}

// VYNSetDefaultAudioDevice: the device goes to the container's host.
int SetEngineDevice(void*, HWND containerWindow, int type, int index) {
  ContainerPointer container;
  VYNGetContainerOfWindow(containerWindow, &container);
  std::shared_ptr<VoiceEngineHost> host = ContainerVoiceEngine(container);
  if (!host->IsReady()) return -1;
  return type == 0 ? host->SetRecordingDevice(index) : host->SetPlayoutDevice(index);
}

}  // namespace

void RegisterContainerAudioMembers(CVYNDispatchEx* object) {
  RegisterClassMembers(object, kAudioMembers, sizeof(kAudioMembers) / sizeof(kAudioMembers[0]));
}

std::shared_ptr<VoiceEngineHost> ContainerVoiceEngine(const ContainerPointer& container) {
  if (std::shared_ptr<VoiceEngineHost> own = OwnEngineOf(container)) return own;
  // The process's host lives as long as the process: nothing to own.
  return std::shared_ptr<VoiceEngineHost>(&VoiceEngineHost::Process(), [](VoiceEngineHost*) {});
}

bool ContainerMutesMicrophone(HWND window) { return Muted(window, true); }
bool ContainerMutesSpeaker(HWND window) { return Muted(window, false); }

HRESULT RunContainerAudioMember(const ContainerPointer& container, DISPID member, WORD flags, DISPPARAMS* params,
                                VARIANT* result) {
  bool put = IsPropertyPut(flags);
  bool get = IsPropertyGet(flags) && !put;
  bool call = IsMethodCall(flags);
  switch (member) {
    case kOpenAudioDevice:
    case kCloseAudioDevice:
      if (!call || put) return DISP_E_TYPEMISMATCH;
      if (ScriptArgCount(params) != 0) return DISP_E_BADPARAMCOUNT;
      if (member == kOpenAudioDevice) {
        SetBool(result, OpenOwnEngine(container));
      } else {
        CloseOwnEngine(container);
        SetBool(result, true);
      }
      return S_OK;
    case kMuteMicrophone:
    case kMuteSpeaker: {
      std::shared_ptr<ContainerAudio> audio = AudioOf(container, true);
      if (!audio) return DISP_E_EXCEPTION;
      volatile LONG* word = member == kMuteMicrophone ? &audio->microphoneEnabled : &audio->speakerEnabled;
      if (put) {
        InterlockedExchange(word, PutBool(params) ? 0 : 1);
      } else if (get) {
        SetBool(result, *word == 0);
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      return S_OK;
    }
    case kMicrophoneVolume:
    case kSpeakerVolume: {
      // Only the container's own host: the process's is not the page's to read or set.
      std::shared_ptr<VoiceEngineHost> host = OwnEngineOf(container);
      bool microphone = member == kMicrophoneVolume;
      if (put) {
        if (!host || !host->IsReady()) return S_OK;
        unsigned volume = EngineVolumeOf(PutLong(params));
        // The host counts the speaker volume on half the engine's scale.
        if (microphone) {
          host->SetMicrophoneVolume(volume);
        } else {
          host->SetSpeakerVolume((volume + 1) / 2);
        }
      } else if (get) {
        unsigned volume = 0;
        if (!host || !host->IsReady()) {
          SetLong(result, -1);
        } else if (microphone) {
          SetLong(result, host->GetMicrophoneVolume(&volume) == 0 ? PercentOf(volume) : -1);
        } else {
          SetLong(result, SpeakerPercent(host.get()));
        }
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

void InstallContainerAudioHooks() {
  SIPSetContainerAudioHooks({nullptr, MicrophoneOff, SpeakerOff, PlayoutGain});
  SoundEventHooks sound = GetSoundEventHooks();
  sound.muteMicrophone = MicrophoneOff;
  sound.muteSpeaker = SpeakerOff;
  SetSoundEventHooks(sound);
  SoundContainerHooks container;
  container.setEngineDevice = SetEngineDevice;
  SetSoundContainerHooks(container);
  BehaviorHooks behavior = GetBehaviorHooks();
  behavior.audioSourceLevel = [](void*, const VARIANT& source, const char* type) {
    return AudioSourceLevel(source, type);
  };
  behavior.audioSourcePrepare = [](void*, const VARIANT& source, const char* type, size_t size) {
    AudioSourcePrepare(source, type, static_cast<DWORD>(size));
  };
  behavior.audioSourceCapture = [](void*, const VARIANT& source, const char* type, BYTE* buffer, size_t size,
                                   int bitsPerSample) {
    return AudioSourceCapture(source, type, buffer, static_cast<DWORD>(size), bitsPerSample);
  };
  SetBehaviorHooks(behavior);
}
