/*
 * Lists the wave input, wave output and mixer devices of Windows, finds the preferred voice
 * devices, maps wave indexes to Core Audio endpoints, and reads or sets volume, mute and boost on
 * mixer lines. A mixer request enters at MixerPerformAction, which walks destinations and their
 * sources and hands each matching line to MixerLineControlAction. That finds the control and
 * passes its value through ControlValue, except that mute on a recording destination first goes
 * through the record selection. No state is kept between calls; the caller holds the open mixer
 * and passes its handle in. Failures come back as false, 0, -1, null or an empty string.
 */
#include "media/sound_devices.h"

#include <objbase.h>
#include <mmdeviceapi.h>

#include <cstring>

#include "runtime/com_pointer.h"
#include "runtime/system_helpers.h"

namespace {

// Driver messages of the wave and mixer drivers.
constexpr UINT kQueryDeviceInterfaceSize = 0x80D;
constexpr UINT kQueryDeviceInterface = 0x80C;
constexpr UINT kQueryFunctionInstanceId = 0x811;
constexpr UINT kQueryFunctionInstanceIdSize = 0x812;
constexpr UINT kMapperConsoleVoiceComGet = 0x2017;

// Asks the driver for the size of the path in bytes, then for the path itself. A failed message, a
// zero size or one above bufferBytes gives an empty string, so a caller cannot tell these cases
// apart.
template <typename Message>
std::wstring DeviceInterfacePath(Message message, UINT_PTR device, size_t bufferBytes) {
  std::vector<wchar_t> buffer(bufferBytes / sizeof(wchar_t) + 1, 0);
  ULONG size = 0;
  if (message(device, kQueryDeviceInterfaceSize, reinterpret_cast<DWORD_PTR>(&size), 0) != MMSYSERR_NOERROR ||
      size == 0 || size > bufferBytes) {
    return std::wstring();
  }
  if (message(device, kQueryDeviceInterface, reinterpret_cast<DWORD_PTR>(buffer.data()), size) !=
      MMSYSERR_NOERROR) {
    return std::wstring();
  }
  // The buffer has one character more than bufferBytes needs, 131 for 260 bytes, so this ends the
  // text without cutting a path of full length.
  buffer.back() = 0;
  return std::wstring(buffer.data());
}

// This and the next two functions give the three message calls one signature, so that the
// templates can take any of them. The device index travels in the handle parameter, which these
// calls accept in place of an open handle.
MMRESULT WaveInMessageOf(UINT_PTR device, UINT message, DWORD_PTR a, DWORD_PTR b) {
  return waveInMessage(reinterpret_cast<HWAVEIN>(device), message, a, b);
}
MMRESULT WaveOutMessageOf(UINT_PTR device, UINT message, DWORD_PTR a, DWORD_PTR b) {
  return waveOutMessage(reinterpret_cast<HWAVEOUT>(device), message, a, b);
}
MMRESULT MixerMessageOf(UINT_PTR device, UINT message, DWORD_PTR a, DWORD_PTR b) {
  return static_cast<MMRESULT>(mixerMessage(reinterpret_cast<HMIXER>(device), message, a, b));
}

// The flags say what kind of device the number is, so the same index can give different mixers for
// wave input and wave output. The result is -1 when the device has no mixer.
LONG MixerIdOf(UINT_PTR device, DWORD flags) {
  UINT id = 0;
  if (mixerGetID(reinterpret_cast<HMIXEROBJ>(device), &id, flags) != MMSYSERR_NOERROR) return -1;
  return static_cast<LONG>(id);
}

bool ContainsAnyNoCase(const char* text, std::initializer_list<const char*> words) {
  std::string lower(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // letters beyond ASCII can have. Only the text is lowered, so the words must be given in lower
  // case.
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const char* word : words) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// One value for all channels of a control, written or read.
bool ControlValue(HMIXER mixer, DWORD controlId, DWORD* value, bool write) {
  MIXERCONTROLDETAILS_UNSIGNED detail = {};
  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof(details);
  details.dwControlID = controlId;
  // A channel count of 1 makes the mixer treat the control as uniform, so one value stands for all
  // its channels.
  details.cChannels = 1;
  details.cbDetails = sizeof(detail);
  details.paDetails = &detail;
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  if (write) {
    detail.dwValue = *value;
    return mixerSetControlDetails(object, &details, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
  }
  // On failure *value stays as the caller left it.
  if (mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR) return false;
  *value = detail.dwValue;
  return true;
}

// Fills *control with the line's control of that type, and returns false when the line has none.
// The caller sets control->cbStruct beforehand.
bool ControlOfType(HMIXER mixer, DWORD lineId, DWORD type, MIXERCONTROLA* control) {
  MIXERLINECONTROLSA controls = {};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = lineId;
  controls.dwControlType = type;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(*control);
  controls.pamxctrl = control;
  return mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
         MMSYSERR_NOERROR;
}

// The recording selection of a destination: its list control, the items'
// texts and their boolean values.
struct RecordSelection {
  MIXERCONTROLA control = {};
  DWORD channels = 1;
  DWORD items = 0;
  // texts and values run in parallel: the same index in both means the same item.
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts;
  std::vector<MIXERCONTROLDETAILS_BOOLEAN> values;
};

// The result points into data, so it is good only as long as that vector is not resized. data must
// have room for channels times items entries, or one per channel when items is 0.
MIXERCONTROLDETAILS SelectionDetails(RecordSelection* selection, void* data, DWORD itemSize) {
  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof(details);
  details.dwControlID = selection->control.dwControlID;
  details.cChannels = selection->channels;
  details.cMultipleItems = selection->items;
  details.cbDetails = itemSize;
  details.paDetails = data;
  return details;
}

// Finds the destination line by its component type, takes the first list control on it, and reads
// the item texts and their current values. A false result can leave the selection partly filled,
// so callers drop it.
bool ReadRecordSelection(HMIXER mixer, DWORD destinationType, RecordSelection* selection) {
  MIXERLINEA line = {};
  line.cbStruct = sizeof(line);
  line.dwComponentType = destinationType;
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  if (mixerGetLineInfoA(object, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR) return false;
  if (line.cControls == 0) return false;
  std::vector<MIXERCONTROLA> controls(line.cControls);
  MIXERLINECONTROLSA list = {};
  list.cbStruct = sizeof(list);
  list.dwLineID = line.dwLineID;
  list.cControls = line.cControls;
  list.cbmxctrl = sizeof(MIXERCONTROLA);
  list.pamxctrl = controls.data();
  if (mixerGetLineControlsA(object, &list, MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR) return false;
  bool found = false;
  for (const MIXERCONTROLA& control : controls) {
    // The list control types, MUX and SINGLESELECT among them, start at this value.
    if (control.dwControlType >= 0x70000000u) {
      selection->control = control;
      found = true;
      break;
    }
  }
  if (!found) return false;
  // A uniform control must be addressed with one channel, however many the line has.
  selection->channels = (selection->control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : line.cChannels;
  if (selection->channels == 0) selection->channels = 1;
  selection->items =
      (selection->control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? selection->control.cMultipleItems : 0;
  // A control without multiple items still gets one entry per channel, so the vectors are never
  // empty. Its items stays 0, which makes the get and set functions below return 0.
  DWORD count = selection->channels * (selection->items ? selection->items : 1);
  selection->texts.assign(count, MIXERCONTROLDETAILS_LISTTEXTA());
  selection->values.assign(count, MIXERCONTROLDETAILS_BOOLEAN());
  MIXERCONTROLDETAILS texts =
      SelectionDetails(selection, selection->texts.data(), sizeof(MIXERCONTROLDETAILS_LISTTEXTA));
  MIXERCONTROLDETAILS values =
      SelectionDetails(selection, selection->values.data(), sizeof(MIXERCONTROLDETAILS_BOOLEAN));
  return mixerGetControlDetailsA(object, &texts, MIXER_GETCONTROLDETAILSF_LISTTEXT) == MMSYSERR_NOERROR &&
         mixerGetControlDetailsA(object, &values, MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

DWORD ItemLineType(HMIXER mixer, const MIXERCONTROLDETAILS_LISTTEXTA& item) {
  MIXERLINEA line = {};
  line.cbStruct = sizeof(line);
  // For a record source list, dwParam1 holds the id of the line behind the item. Sources are thus
  // matched by line type and not by their text, which differs between drivers and languages.
  line.dwLineID = item.dwParam1;
  if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_LINEID) !=
      MMSYSERR_NOERROR) {
    // Source line types start at 0x1000, so 0 does not match a source being looked for.
    return 0;
  }
  return line.dwComponentType;
}

// Writes all the values in one call. The control id and the counts come from ReadRecordSelection,
// which must have succeeded on this selection first.
bool WriteRecordSelection(HMIXER mixer, RecordSelection* selection) {
  MIXERCONTROLDETAILS values =
      SelectionDetails(selection, selection->values.data(), sizeof(MIXERCONTROLDETAILS_BOOLEAN));
  return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &values, MIXER_SETCONTROLDETAILSF_VALUE) ==
         MMSYSERR_NOERROR;
}

// The items a waveIn or waveOut device's capabilities give.
template <typename Caps>
void FillWaveEntry(const Caps& caps, LONG mixerId, std::wstring interfacePath, AudioDeviceEntry* entry) {
  entry->mixerId = mixerId;
  entry->manufacturerId = caps.wMid;
  entry->productId = caps.wPid;
  entry->driverVersion = caps.vDriverVersion;
  // szPname holds 32 characters with its ending zero, so a longer device name arrives cut short.
  entry->name = caps.szPname;
  entry->interfacePath = std::move(interfacePath);
  entry->formats = static_cast<LONG>(caps.dwFormats);
  entry->channels = caps.wChannels;
}

// Turns a wave device index into the position of the same device among the active endpoints of
// that direction. The driver gives the endpoint id as text, which is then compared with each
// enumerated endpoint. The result is -1 when a step fails or no active endpoint matches.
template <typename Flow>
int MapToEndpoint(Flow message, UINT index, EDataFlow flow) {
  ULONG size = 0;
  if (message(index, kQueryFunctionInstanceIdSize, reinterpret_cast<DWORD_PTR>(&size), 0) != MMSYSERR_NOERROR ||
      size == 0 || size > 65536) {
    return -1;
  }
  // The size is in bytes, so 110 gives 57 characters, of which the driver may fill 55. The zeros
  // left over end the string even if the driver does not.
  std::vector<wchar_t> id(size / sizeof(wchar_t) + 2, 0);
  if (message(index, kQueryFunctionInstanceId, reinterpret_cast<DWORD_PTR>(id.data()), size) != MMSYSERR_NOERROR) {
    return -1;
  }
  IMMDeviceEnumerator* enumerator = nullptr;
  // The calling thread needs COM initialised. On systems before Windows Vista the class does not
  // exist, so the call fails and the answer is -1.
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&enumerator)))) {
    return -1;
  }
  int found = -1;
  IMMDeviceCollection* endpoints = nullptr;
  if (SUCCEEDED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &endpoints))) {
    // Starting from 0 means that a failed GetCount leaves nothing to loop over.
    UINT count = 0;
    endpoints->GetCount(&count);
    for (UINT i = 0; i < count && found < 0; i++) {
      IMMDevice* device = nullptr;
      if (FAILED(endpoints->Item(i, &device))) continue;
      LPWSTR endpointId = nullptr;
      if (SUCCEEDED(device->GetId(&endpointId)) && endpointId) {
        if (_wcsicmp(endpointId, id.data()) == 0) found = static_cast<int>(i);
        // GetId allocates the string with the COM task allocator, and the caller has to free it,
        // whether it matched or not.
        CoTaskMemFree(endpointId);
      }
      device->Release();
    }
    endpoints->Release();
  }
  enumerator->Release();
  return found;
}

}  // namespace

bool QueryAudioDevices(int type, std::vector<AudioDeviceEntry>* devices) {
  devices->clear();
  // The check treats the three kinds as one run of numbers from wave input to mixer, so a new kind
  // has to keep that order. The list is already empty when a bad type is refused.
  if (type < kAudioDeviceWaveIn || type > kAudioDeviceMixer) return false;
  UINT count = type == kAudioDeviceWaveIn ? waveInGetNumDevs()
                                          : (type == kAudioDeviceWaveOut ? waveOutGetNumDevs() : mixerGetNumDevs());
  for (UINT i = 0; i < count; i++) {
    AudioDeviceEntry entry;
    entry.index = i;
    if (type == kAudioDeviceWaveIn) {
      WAVEINCAPSA caps = {};
      // A device that gives no capabilities is left out. If device 1 of three fails, the list
      // holds indexes 0 and 2, so callers must use entry.index and not the position in the list.
      if (waveInGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
      FillWaveEntry(caps, MixerIdOf(i, MIXER_OBJECTF_WAVEIN), DeviceInterfacePath(WaveInMessageOf, i, 260), &entry);
    } else if (type == kAudioDeviceWaveOut) {
      WAVEOUTCAPSA caps = {};
      if (waveOutGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
      FillWaveEntry(caps, MixerIdOf(i, MIXER_OBJECTF_WAVEOUT), DeviceInterfacePath(WaveOutMessageOf, i, 2048),
                    &entry);
    } else {
      MIXERCAPSA caps = {};
      if (mixerGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
      entry.mixerId = MixerIdOf(i, MIXER_OBJECTF_MIXER);
      entry.manufacturerId = caps.wMid;
      entry.productId = caps.wPid;
      entry.driverVersion = caps.vDriverVersion;
      entry.name = caps.szPname;
      entry.interfacePath = DeviceInterfacePath(MixerMessageOf, i, 2048);
      // For a mixer these two fields carry other things than for a wave device: the support flags
      // and the number of destinations.
      entry.formats = static_cast<LONG>(caps.fdwSupport);
      entry.channels = static_cast<LONG>(caps.cDestinations);
    }
    devices->push_back(entry);
  }
  return true;
}

// The question goes to the wave mapper, not to a real device. Each output is set on its own and
// stays -1 when its query fails. A device number of 0xFFFFFFFF also becomes -1 through the cast.
void QueryPreferredAudioDevices(LONG* input, LONG* output) {
  *input = -1;
  *output = -1;
  DWORD status = 0;
  DWORD device = 0;
  if (waveInMessage(reinterpret_cast<HWAVEIN>(WAVE_MAPPER), kMapperConsoleVoiceComGet,
                    reinterpret_cast<DWORD_PTR>(&device), reinterpret_cast<DWORD_PTR>(&status)) == MMSYSERR_NOERROR) {
    *input = static_cast<LONG>(device);
  }
  if (waveOutMessage(reinterpret_cast<HWAVEOUT>(WAVE_MAPPER), kMapperConsoleVoiceComGet,
                     reinterpret_cast<DWORD_PTR>(&device), reinterpret_cast<DWORD_PTR>(&status)) == MMSYSERR_NOERROR) {
    *output = static_cast<LONG>(device);
  }
}

// The object owns the open mixer, so the raw handle must not be used after it is gone.
MixerHandle::~MixerHandle() {
  if (mixer) mixerClose(mixer);
}

std::unique_ptr<MixerHandle> MixerOpenDevice(HWND callbackWindow, int index) {
  auto handle = std::make_unique<MixerHandle>();
  // Change messages to a window are asked for only before Windows Vista; otherwise the mixer is
  // opened without a callback.
  bool windowCallback = !IsWindowsVistaOrLater() && callbackWindow;
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, static_cast<UINT>(index), windowCallback ? reinterpret_cast<DWORD_PTR>(callbackWindow) : 0,
                0, windowCallback ? CALLBACK_WINDOW : 0) != MMSYSERR_NOERROR) {
    return nullptr;
  }
  // The handle is stored before the next call can fail, so that the early return closes the mixer
  // through the destructor.
  handle->mixer = mixer;
  UINT id = 0;
  if (mixerGetID(reinterpret_cast<HMIXEROBJ>(mixer), &id, MIXER_OBJECTF_HMIXER) != MMSYSERR_NOERROR) return nullptr;
  handle->mixerId = id;
  handle->index = index;
  return handle;
}

// Returns 1 and sets *value to 0 or 1 when the list has an item whose line is of sourceType.
// Otherwise it returns 0 and leaves *value alone.
int MixerGetRecordSelect(HMIXER mixer, DWORD destinationType, DWORD sourceType, DWORD* value) {
  RecordSelection selection;
  if (!ReadRecordSelection(mixer, destinationType, &selection)) return 0;
  for (DWORD i = 0; i < selection.items; i += selection.channels) {
    if (ItemLineType(mixer, selection.texts[i]) == sourceType) {
      *value = selection.values[i].fValue ? 1 : 0;
      return 1;
    }
  }
  return 0;
}

// Deselecting works by selecting something else. With the single-channel items line in,
// microphone, CD, deselecting the microphone writes 1, 0, 0 and ends there. Selecting it writes 1,
// 0, 0 and then 0, 1, 0. Either way the earlier selection is replaced, not added to.
int MixerSetRecordSelect(HMIXER mixer, DWORD destinationType, DWORD sourceType, bool select) {
  RecordSelection selection;
  if (!ReadRecordSelection(mixer, destinationType, &selection) || selection.items == 0) return 0;
  // Some other source stays selected first.
  for (auto& value : selection.values) value.fValue = 0;
  for (DWORD i = 0; i < selection.items; i += selection.channels) {
    if (ItemLineType(mixer, selection.texts[i]) != sourceType) {
      selection.values[i].fValue = 1;
      break;
    }
  }
  if (!WriteRecordSelection(mixer, &selection)) return 0;
  if (!select) return 1;
  for (auto& value : selection.values) value.fValue = 0;
  bool single = selection.control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX ||
                selection.control.dwControlType == MIXERCONTROL_CONTROLTYPE_SINGLESELECT;
  for (DWORD i = 0; i < selection.items; i += selection.channels) {
    if (ItemLineType(mixer, selection.texts[i]) == sourceType) {
      selection.values[i].fValue = 1;
      // A MUX or SINGLESELECT control takes one chosen item, so the first match is enough. Other
      // lists get every matching item set.
      if (single) break;
    }
  }
  return WriteRecordSelection(mixer, &selection) ? 1 : 0;
}

// Acts on one line and returns 1 on success, or 0 when the control is absent or the mixer refuses.
// Set actions read *value and get actions write it.
int MixerLineControlAction(MIXERLINEA* line, DWORD* value, HMIXER mixer, DWORD componentType,
                           DWORD lineComponentType, int action) {
  bool write = action == kMixerSetVolume || action == kMixerSetMute || action == kMixerSetBoost;
  MIXERCONTROLA control = {};
  control.cbStruct = sizeof(control);
  switch (action) {
    case kMixerSetVolume:
    case kMixerGetVolume:
      if (!ControlOfType(mixer, line->dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &control)) return 0;
      return ControlValue(mixer, control.dwControlID, value, write) ? 1 : 0;
    case kMixerSetMute:
    case kMixerGetMute:
      // On a recording destination, muting a source means not recording from it, so the value is
      // turned round: *value 0 selects the source, and a selected source reads back as 0. When the
      // record selection cannot be used, the line's own mute control is tried.
      if (componentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
        if (action == kMixerSetMute) {
          if (MixerSetRecordSelect(mixer, componentType, lineComponentType, *value == 0)) return 1;
        } else {
          DWORD selected = 0;
          if (MixerGetRecordSelect(mixer, componentType, lineComponentType, &selected)) {
            *value = selected ? 0 : 1;
            return 1;
          }
        }
      }
      if (!ControlOfType(mixer, line->dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, &control)) return 0;
      return ControlValue(mixer, control.dwControlID, value, write) ? 1 : 0;
    case kMixerSetBoost:
    case kMixerGetBoost: {
      if (line->cControls == 0) return 0;
      std::vector<MIXERCONTROLA> controls(line->cControls);
      MIXERLINECONTROLSA list = {};
      list.cbStruct = sizeof(list);
      list.dwLineID = line->dwLineID;
      list.cControls = line->cControls;
      list.cbmxctrl = sizeof(MIXERCONTROLA);
      list.pamxctrl = controls.data();
      if (mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &list, MIXER_GETLINECONTROLSF_ALL) !=
          MMSYSERR_NOERROR) {
        return 0;
      }
      // Boost has no control type of its own, so it is looked for by name. The words are fragments
      // in several languages: "Mic Boost (+20dB)" matches through both "db" and "boost". The first
      // match decides the result, even if reading or writing it then fails.
      for (const MIXERCONTROLA& each : controls) {
        if (ContainsAnyNoCase(each.szName,
                              {"db", "sensib", "boost", "gain", "ganh", "agc", "cag", "aument", "amplific"})) {
          return ControlValue(mixer, each.dwControlID, value, write) ? 1 : 0;
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

int MixerPerformAction(HMIXER mixer, DWORD* value, DWORD componentType, DWORD lineComponentType, int action) {
  MIXERCAPSA caps = {};
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  // mixerGetDevCaps takes an open mixer handle in place of a device index.
  if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof(caps)) != MMSYSERR_NOERROR ||
      caps.cDestinations == 0) {
    return 0;
  }
  // The walk does not stop at the first match: each line of the right type is acted on, and one
  // success makes the result 1. For get actions on several matching lines, *value ends up from the
  // last one that succeeded.
  int acted = 0;
  for (DWORD d = 0; d < caps.cDestinations; d++) {
    MIXERLINEA destination = {};
    destination.cbStruct = sizeof(destination);
    destination.dwDestination = d;
    if (mixerGetLineInfoA(object, &destination, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR) continue;
    if (destination.dwComponentType != componentType) continue;
    // Equal types mean the destination line itself, such as the master volume of the speakers, so
    // its sources are not visited.
    if (lineComponentType == componentType) {
      acted |= MixerLineControlAction(&destination, value, mixer, componentType, lineComponentType, action);
      continue;
    }
    for (DWORD s = 0; s < destination.cConnections; s++) {
      MIXERLINEA source = {};
      source.cbStruct = sizeof(source);
      source.dwDestination = d;
      source.dwSource = s;
      if (mixerGetLineInfoA(object, &source, MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR) continue;
      // A source line without controls is passed over, even for a mute that would go through the
      // record selection.
      if (source.cControls == 0 || source.dwComponentType != lineComponentType) continue;
      acted |= MixerLineControlAction(&source, value, mixer, componentType, lineComponentType, action);
    }
  }
  return acted;
}

// The result counts active render endpoints at the time of the call, so it should not be kept
// across device changes.
int MapWaveOutToEndpointIndex(UINT waveOutIndex) {
  return MapToEndpoint(WaveOutMessageOf, waveOutIndex, eRender);
}

int MapWaveInToEndpointIndex(UINT waveInIndex) { return MapToEndpoint(WaveInMessageOf, waveInIndex, eCapture); }
