// VYNRadio: plays a Windows Media stream or file (an internet radio, say)
// through a DirectShow filter graph: the ASF reader as source, a sample
// grabber that copies every decoded PCM buffer into a one-second ring (the
// audio scope reads it through Scope) and the audio renderer of a chosen
// waveOut device.
//
// Members run on the page's thread; the grabber's callback runs on a
// DirectShow streaming thread and only writes into the ring (its own lock).
#pragma once

#include <windows.h>

#include "runtime/audio_buffer.h"
#include "script/dispatch_ex.h"

constexpr DISPID kRadioLoad = 1;
constexpr DISPID kRadioClose = 2;
constexpr DISPID kRadioPlay = 3;
constexpr DISPID kRadioPause = 4;
constexpr DISPID kRadioStop = 5;
constexpr DISPID kRadioPosition = 6;
constexpr DISPID kRadioVolume = 7;
constexpr DISPID kRadioState = 8;
constexpr DISPID kRadioOnStateChange = 9;
constexpr DISPID kRadioScope = 10;

HRESULT RadioObjectGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember);
HRESULT RadioObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// The ring behind a Scope number (one reference for the caller, released
// with VYNCBUFFER::Release), or null for a number that names no live ring.
// Scope answers a number of this table, never an address.
VYNCBUFFER* RadioScopeRing(ULONG scope);

// Volume conversions of the radio: percent to hundredths of a dB
// (20 * log10(p / 100), at most 100 dB; 0 % is -100 dB) and back.
LONG RadioPercentToVolume(double percent);
double RadioVolumeToPercent(LONG volume);

// Installs the class's callbacks into the script class table.
void InstallRadioClass();
