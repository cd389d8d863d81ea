// The machine's audio devices and their mixers, as the sound area lists and
// controls them: waveIn, waveOut and mixer device capabilities, the devices
// Windows prefers for voice communication, mixer lines (volume, mute, boost
// and the recording selection) and the mapping of a wave device index to its
// Core Audio endpoint index.
//
// Plain functions over the multimedia API; page thread.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <string>
#include <vector>

constexpr int kAudioDeviceWaveIn = 0;
constexpr int kAudioDeviceWaveOut = 1;
constexpr int kAudioDeviceMixer = 2;

// One listed device, in the order the sound area answers its items.
struct AudioDeviceEntry {
  UINT index = 0;
  LONG mixerId = -1;
  UINT manufacturerId = 0;
  UINT productId = 0;
  UINT driverVersion = 0;
  std::string name;
  std::wstring interfacePath;
  LONG formats = 0;   // wave: supported formats; mixer: support flags
  LONG channels = 0;  // wave: channels; mixer: destinations
};

// Lists the devices of a type; false for an unknown type. An empty list with
// true means the system has none of that type.
bool QueryAudioDevices(int type, std::vector<AudioDeviceEntry>* devices);

// The preferred voice-communication devices (-1 when unknown).
void QueryPreferredAudioDevices(LONG* input, LONG* output);

// An open mixer (handle kind 17).
struct MixerHandle {
  HMIXER mixer = nullptr;
  UINT mixerId = 0;
  int index = -1;
  ~MixerHandle();
};

// Opens a mixer device, with the callback window for its notifications when
// the system sends them to windows (before Windows Vista). Null on failure.
std::unique_ptr<MixerHandle> MixerOpenDevice(HWND callbackWindow, int index);

// Actions of MixerPerformAction.
constexpr int kMixerSetVolume = 0;
constexpr int kMixerGetVolume = 1;
constexpr int kMixerSetMute = 2;
constexpr int kMixerGetMute = 3;
constexpr int kMixerSetBoost = 4;
constexpr int kMixerGetBoost = 5;

// Acts on the destination lines of the component type, or on their source
// lines of the line component type; nonzero when some line was acted on.
int MixerPerformAction(HMIXER mixer, DWORD* value, DWORD componentType, DWORD lineComponentType, int action);
int MixerLineControlAction(MIXERLINEA* line, DWORD* value, HMIXER mixer, DWORD componentType,
                           DWORD lineComponentType, int action);
int MixerGetRecordSelect(HMIXER mixer, DWORD destinationType, DWORD sourceType, DWORD* value);
int MixerSetRecordSelect(HMIXER mixer, DWORD destinationType, DWORD sourceType, bool select);

// The Core Audio endpoint index of a wave device, or -1.
int MapWaveOutToEndpointIndex(UINT waveOutIndex);
int MapWaveInToEndpointIndex(UINT waveInIndex);
