// The audio members of the container object ("VYNIBC"): the container's
// microphone and speaker switches (MuteMicrophone, MuteSpeaker), a voice
// engine host of the container's own (OpenAudioDevice, CloseAudioDevice)
// and the volumes of the container's host (MicrophoneVolume, SpeakerVolume).
//
// The switches silence what the container's calls send (microphone) and
// what they play (speaker), and mute the container's sound players and
// recorders; InstallContainerAudioHooks hands them to the call and sound
// code, together with the host that takes the container's default devices.
//
// Threads: the members run on the calling page's thread; the switch
// queries run on the voice engine's and the players' threads too.
#pragma once

#include <windows.h>

#include <memory>

#include "media/voice_channel.h"
#include "script/dispatch_ex.h"
#include "ui/window_object.h"

// Registers the audio members on a new container object (in the
// registration call, after the object's other members).
void RegisterContainerAudioMembers(CVYNDispatchEx* object);

// Runs an audio member; DISP_E_MEMBERNOTFOUND for any other number.
HRESULT RunContainerAudioMember(const ContainerPointer& container, DISPID member, WORD flags, DISPPARAMS* params,
                                VARIANT* result);

// The voice engine host of the container: its own one, else the process's.
// The pointer keeps an own host alive while it is used.
std::shared_ptr<VoiceEngineHost> ContainerVoiceEngine(const ContainerPointer& container);

// Container teardown: its own host and channel close and its audio entry
// goes.
void VYNReleaseContainerAudio(const ContainerPointer& container);

// Whether the container of a window (any window of a page) has its
// microphone or speaker switched off; false for a window without container.
bool ContainerMutesMicrophone(HWND window);
bool ContainerMutesSpeaker(HWND window);

// Hands the switches to the call audio hooks and to the sound players and
// recorders, the container's host to the sound area's default devices, and
// the calls' and sounds' levels to the audio meters.
// Start-up, once, after the sound area is installed.
void InstallContainerAudioHooks();
