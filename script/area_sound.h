// The sound area of the VYNCC object: playing WAV files and recorded sounds,
// recording, the info and password of the system's WAV files, RTTTL tunes
// and beeps, audio device lists and defaults, and mixers.
//
// Long-lived players, recorders, tunes, recorded sounds and mixers are
// handed to pages as VYNHandle objects (kinds 9, 22, 25, 23 and 17) whose
// value is a number of the area's object table, never an address; closing
// the handle stops the object and drops it from the table.
//
// Members run on the page's thread; the end events of sounds and tunes are
// delivered from the players' threads through the delivery service.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"

constexpr LONG kHandleKindSoundPlayer = 9;
constexpr LONG kHandleKindMixer = 17;
constexpr LONG kHandleKindRecorder = 22;
constexpr LONG kHandleKindRecordedSound = 23;
constexpr LONG kHandleKindTune = 25;

// Member numbers.
constexpr DISPID kVYNPlaySound = 21137;
constexpr DISPID kVYNPauseSound = 21138;
constexpr DISPID kVYNResumeSound = 21139;
constexpr DISPID kVYNStopSound = 21140;
constexpr DISPID kVYNGetSoundInfo = 21141;
constexpr DISPID kVYNSetSoundPosition = 21142;
constexpr DISPID kVYNSetSoundPassword = 21143;
constexpr DISPID kVYNQueryAudioDevices = 21150;
constexpr DISPID kVYNSetDefaultAudioDevice = 21151;
constexpr DISPID kVYNQueryPreferredAudioDevices = 21154;
constexpr DISPID kVYNRecordSound = 21200;
constexpr DISPID kVYNSaveRawSound = 21201;
constexpr DISPID kVYNSetSoundInfo = 21202;
constexpr DISPID kVYNBeep = 1030;
constexpr DISPID kVYNPlayRTTTL = 21300;
constexpr DISPID kVYNPauseRTTTL = 21301;
constexpr DISPID kVYNResumeRTTTL = 21302;
constexpr DISPID kVYNStopRTTTL = 21303;
constexpr DISPID kVYNOpenMixer = 21000;
constexpr DISPID kVYNMixerPerformAction = 21003;
constexpr DISPID kVYNCloseMixer = 21002;

HRESULT ExternalSoundDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// What the area asks of a container beyond the window layer: the voice
// engine host's recording (type 0) and playout (type 1) device, set by
// VYNSetDefaultAudioDevice. setEngineDevice answers the host's result, or -1
// when the container has no host (the member then answers 2). Installed by
// start-up; the context lives as long as the hooks. Page thread.
struct SoundContainerHooks {
  void* context = nullptr;
  int (*setEngineDevice)(void* context, HWND containerWindow, int type, int index) = nullptr;
};
void SetSoundContainerHooks(const SoundContainerHooks& hooks);

// The default recording (type 0) or playout (type 1) device of a container
// window (-1 when none was set).
int SoundDefaultDevice(HWND containerWindow, int type);

// The level (0-99) an audio meter shows of a source: a call object (type
// "INPUT", "OUTPUT" or "BOTH": the call's speech levels, 0-9, times 11) or a
// sound player or recorder handle (its stream's level); 0 for anything
// else. Any thread.
LONG AudioSourceLevel(const VARIANT& source, const char* type);

// The audio scope's side of the same sources: a call object's taps (type
// "INPUT" the microphone's, "OUTPUT" the speaker's, "BOTH" both; other
// types none) or a sound player's or recorder's stream ring. Prepare sizes
// them to hold the scope's window of bytes (emptied); capture fills the
// window from them (silence where they hold less; "BOTH" mixes the two taps
// with saturation at the bits per sample) and answers whether audio came.
// Any thread.
void AudioSourcePrepare(const VARIANT& source, const char* type, DWORD bytes);
bool AudioSourceCapture(const VARIANT& source, const char* type, BYTE* buffer, DWORD bytes, int bitsPerSample);

// Installs the area's row, its handle kinds and the sound code's event
// hooks (end events delivered into the owner's page).
void InstallSoundArea();

// Objects the area's table holds now (for leak checks in tests).
size_t SoundObjectCount();
