/*
 * Dispatches the script methods for sound files, recordings, tunes, audio devices and mixers, and
 * lets other code read audio and levels from calls, players and recorders. InstallSoundArea hooks
 * the dispatcher, the close handler and the end events into the program. A method call passes the
 * checks in ExternalSoundDispatch, has its script arguments converted, and then works on a media
 * object that the script knows as a numbered handle. A process-wide table maps those numbers to
 * shared objects, and a second one keeps the chosen devices for a container window. Each table has
 * its own lock, and stopping media or calling the engine happens outside both.
 */
#include "script/area_sound.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/call_play_into.h"
#include "media/sound_devices.h"
#include "media/sound_player.h"
#include "media/sound_recorder.h"
#include "media/sound_tune.h"
#include "media/sound_wav.h"
#include "net/script_object_support.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/pcm_samples.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "sip/sip_call_media.h"
#include "sip/sip_transaction.h"
#include "script/class_sip.h"
#include "script/handle_object.h"
#include "script/script_args.h"
#include "script/vyncc_object.h"
#include "ui/page_events.h"
#include "ui/window_object.h"

namespace {

// The objects behind the area's handles, by number. A handle's value and
// identity are the number; a number that is not in the table (or of another
// kind) finds nothing.
struct SoundObjectTable {
  struct Entry {
    // The object is stored without its type, so this kind is what tells TableGet and
    // CloseSoundHandle which cast is right. An object added under the wrong kind would be read as
    // the wrong class.
    LONG kind = 0;
    std::shared_ptr<void> object;
  };
  CriticalSection lock;
  // Raised before use, so the first number is 1. A closed number is not handed out again, and an
  // old handle therefore finds nothing instead of a newer object.
  uintptr_t last = 0;
  std::map<uintptr_t, Entry> entries;
};

// Created on first use and never deleted, so the lock and the entries stay usable while other
// statics are being destroyed at process exit.
SoundObjectTable& Table() {
  static SoundObjectTable* table = new SoundObjectTable();
  return *table;
}

// The number of an object (the one it already has, else a new one).
uintptr_t TableAdd(LONG kind, std::shared_ptr<void> object) {
  SoundObjectTable& table = Table();
  SectionLock lock(table.lock.get());
  // The search keeps one number per object and kind. If a player was given number 5 when it
  // started and its handle is still open, its end event carries 5 again. The cost grows with the
  // number of open objects.
  for (const auto& entry : table.entries) {
    if (entry.second.kind == kind && entry.second.object == object) return entry.first;
  }
  uintptr_t number = ++table.last;
  table.entries[number] = {kind, std::move(object)};
  return number;
}

// Returns a shared reference taken under the lock, so the caller can go on using the object after
// the lock is released, even if another thread closes the handle meanwhile. T must be the class
// that belongs to the kind, as the cast is unchecked.
template <typename T>
std::shared_ptr<T> TableGet(LONG kind, uintptr_t number) {
  SoundObjectTable& table = Table();
  SectionLock lock(table.lock.get());
  auto found = table.entries.find(number);
  if (found == table.entries.end() || found->second.kind != kind) return nullptr;
  return std::static_pointer_cast<T>(found->second.object);
}

// Removes the entry and passes the table's reference to the caller. Stopping or destroying the
// object thus happens after the lock is released and cannot hold up other handle lookups.
std::shared_ptr<void> TableTake(uintptr_t number) {
  SoundObjectTable& table = Table();
  SectionLock lock(table.lock.get());
  auto found = table.entries.find(number);
  if (found == table.entries.end()) return nullptr;
  std::shared_ptr<void> object = std::move(found->second.object);
  table.entries.erase(found);
  return object;
}

// Per container window: the default recording and playout devices.
struct DeviceDefaults {
  CriticalSection lock;
  // The first number of the pair is the recording device, the second the playout device. Either is
  // -1 while nothing has been chosen for it.
  std::map<HWND, std::pair<int, int>> devices;
};
DeviceDefaults& Defaults() {
  static DeviceDefaults* defaults = new DeviceDefaults();
  return *defaults;
}

// Filled by SetSoundContainerHooks. SetDefaultDevice checks setEngineDevice for null before it
// calls it.
SoundContainerHooks g_containerHooks;

// The container window of the calling page (owner of players and target of
// their events); the object's own window when it has no container.
HWND ObjectContainerWindow(CVYNDispatchEx* object) {
  HWND window = object->OwnerWindow();
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  if (container.IsSet() && container->window) return container->window;
  return window;
}

// The record of a handle argument when it is of the kind, else empty.
bool HandleOfKind(const VARIANT* value, LONG kind, HandlePointer* record) {
  // The record is filled whatever the kind turns out to be, so callers must go by the returned
  // flag and not by whether the record is set.
  VYNGetHandleObject(value, record);
  return record->IsSet() && (*record)->kind == kind;
}

// The kind is checked twice, on the handle and again on the table entry. A handle whose entry has
// been taken out still has its kind but gives null here. Callers that also want to close the
// handle pass a record to receive it.
template <typename T>
std::shared_ptr<T> ObjectOfHandle(const VARIANT* value, LONG kind, HandlePointer* record = nullptr) {
  HandlePointer local;
  HandlePointer& handle = record ? *record : local;
  if (!HandleOfKind(value, kind, &handle)) return nullptr;
  return TableGet<T>(kind, handle->value);
}

// The variant borrows the reference: nothing is added here, so it must not be cleared. Whoever
// owns the handle object releases it after the variant has been used.
VARIANT HandleVariant(CVYNDispatchEx* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  // The cast goes through IDispatchEx to pick one definite IDispatch base of the object.
  v.pdispVal = static_cast<IDispatch*>(static_cast<IDispatchEx*>(object));
  return v;
}

// A new handle object for a table object; the caller owns its reference.
CVYNDispatchEx* NewHandle(HWND owner, LONG kind, std::shared_ptr<void> object) {
  uintptr_t number = TableAdd(kind, std::move(object));
  return VYNCreateHandleObject(nullptr, owner, kind, number, number, MemberGroupPointer());
}

// Script answers are arrays that start with a status code. Success gives 0 followed by the handle,
// failure gives the code alone. The reference received from NewHandle is released here once the
// answer has been built.
void AnswerSoundHandle(VARIANT* result, HWND owner, LONG kind, std::shared_ptr<void> object) {
  CVYNDispatchEx* handle = NewHandle(owner, kind, std::move(object));
  if (!handle) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
    return;
  }
  net_script::AnswerScriptArray(result, 0, {HandleVariant(handle)});
  handle->Release();
}

// A missing argument or one that cannot be converted counts as 0. The conversion goes into a
// separate variant, so the script's own argument keeps its type and value.
double DoubleOf(const VARIANT* value) {
  if (!value) return 0;
  VARIANT converted;
  VariantInit(&converted);
  double number = 0;
  if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_R8))) number = converted.dblVal;
  VariantClear(&converted);
  return number;
}

LONG IntOf(const VARIANT* value) {
  if (!value) return 0;
  VARIANT converted;
  VariantInit(&converted);
  LONG number = 0;
  if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_I4))) {
    number = converted.lVal;
  } else if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_R8))) {
    // Reached when the value does not fit a signed 32-bit number. 4294967295 is read as a double,
    // becomes the same value in 64 bits and is cut to -1 as a LONG; callers that cast to DWORD get
    // 4294967295 back.
    number = static_cast<LONG>(static_cast<int64_t>(converted.dblVal));
  }
  VariantClear(&converted);
  return number;
}

// The resolver returns a buffer that has to go back through MemFree, so it is copied into a string
// first. No path gives an empty string.
std::string PathOf(const VARIANT* value) {
  char* path = VariantToResolvedPath(value, 0, TRUE);
  if (!path) return std::string();
  std::string text(path);
  MemFree(path);
  return text;
}

// The tune text with macros and environment strings expanded (it is no
// path: it is not resolved against a folder).
std::string TuneTextOf(const VARIANT* value) {
  std::string text = net_script::AnsiOf(value);
  // Expanded in a buffer of the measured size (nothing to free by hand); a
  // macro that grew meanwhile leaves the text as it was.
  std::vector<char> macros(text.c_str(), text.c_str() + text.size() + 1);
  // The first pass measures: length goes in as the text's length and comes back as the expanded
  // one. A text of 10 characters that expands to 25 needs 26 bytes with the terminator. Taking the
  // larger size keeps the buffer from shrinking below the unexpanded text it still holds.
  int length = static_cast<int>(text.size());
  ExpandMacros(macros.data(), &length, nullptr, kMacroExpandMeasure);
  macros.resize(std::max(macros.size(), static_cast<size_t>(length) + 1));
  if (ExpandMacrosBounded(macros.data(), macros.size(), 0)) text.assign(macros.data());
  DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  // The size is 0 when the call fails. In that case, or above 1048576 bytes, the text is returned
  // with its macros expanded and its environment strings left as written.
  if (needed == 0 || needed > 1 << 20) return text;
  std::vector<char> expanded(needed + 1);
  if (!ExpandEnvironmentStringsA(text.c_str(), expanded.data(), needed)) return text;
  return std::string(expanded.data());
}

// A device argument: -1 takes the container's default of the type.
int DeviceOf(const VARIANT* value, HWND container, int type) {
  // Type 0 is recording and 1 is playout. A missing argument becomes device 0, not the default. If
  // the container has no choice stored either, -1 stays -1 and is passed on to the player or
  // recorder.
  int device = IntOf(value);
  if (device == -1) device = SoundDefaultDevice(container, type);
  return device;
}

VARIANT UNumber(ULONG value) {
  VARIANT v;
  MakeVariantULong(&v, value);
  return v;
}

// Unlike the numbers from UNumber, this variant owns an allocated string, so the caller has to
// clear it.
VARIANT Text(const std::string& text) {
  VARIANT v;
  MakeVariantString(text.c_str(), &v);
  return v;
}

void ClearAll(std::initializer_list<VARIANT*> values) {
  for (VARIANT* value : values) VariantClear(value);
}

// The end of an asynchronous play or of a tune, into the owner's page.
void DeliverEnd(HWND owner, const char* event, LONG kind, std::shared_ptr<void> object) {
  // If the page's handle is still open, the new handle object gets the same number, so a script
  // can match the event to what it started. If that handle was closed, the object is entered again
  // under a new number. Without a handle object no event is raised.
  CVYNDispatchEx* handle = NewHandle(owner, kind, std::move(object));
  if (!handle) return;
  VARIANT argument = HandleVariant(handle);
  ContainerPointer container;
  VYNGetContainerOfWindow(owner, &container);
  VYNDeliverAPCArgs(owner, event, &argument, 1, nullptr, 0, container);
  handle->Release();
}

void SoundFinished(void*, HWND owner, const std::shared_ptr<SoundFilePlayer>& player) {
  DeliverEnd(owner, "VYNOnPlaySoundFinalize", kHandleKindSoundPlayer, player);
}

void TuneFinished(void*, HWND owner, const std::shared_ptr<TunePlayer>& player) {
  DeliverEnd(owner, "VYNOnPlayRTTTLFinalize", kHandleKindTune, player);
}

bool HasContainer(void*, HWND owner) {
  ContainerPointer container;
  VYNGetContainerOfWindow(owner, &container);
  return container.IsSet();
}

// Closing a handle of the area's kinds stops the object and drops it.
void CloseSoundHandle(void*, VYNHANDLE* handle) {
  // Taking the entry out first means that a second close of the same number finds nothing and does
  // not stop the object again. The local reference keeps the object alive through Stop.
  std::shared_ptr<void> object = TableTake(handle->value);
  if (!object) return;
  // The handle's kind can be trusted to match the object, since NewHandle gives the same kind to
  // the table and to the handle.
  switch (handle->kind) {
    case kHandleKindSoundPlayer:
      std::static_pointer_cast<SoundFilePlayer>(object)->Stop();
      break;
    case kHandleKindRecorder:
      std::static_pointer_cast<SoundRecorder>(object)->Stop();
      break;
    case kHandleKindTune:
      std::static_pointer_cast<TunePlayer>(object)->Stop();
      break;
    default:
      break;  // recorded sounds and mixers go with their last holder
  }
}

// The arguments are, in order: recorded sound, device or call object, path, password, duration,
// repeat count, pause, gain and flags. An argument that is not a recorded sound handle leaves that
// field null, and the path is passed along in either case.
void PlaySound(CVYNDispatchEx* object, DISPPARAMS* params, VARIANT* result) {
  HWND owner = ObjectContainerWindow(object);
  SoundPlayRequest request;
  request.owner = owner;
  request.recorded = ObjectOfHandle<RecordedSound>(net_script::Argument(params, 0), kHandleKindRecordedSound);
  const VARIANT* device = net_script::Argument(params, 1);
  if (IsDispatchVariant(device)) {
    // A call object: the sound goes into the call's play-into-call buffer.
    request.call = device ? CallPlayIntoOfDevice(*device) : nullptr;
    if (!request.call) {
      net_script::AnswerScriptArray(result, kSoundFailed, {});
      return;
    }
  } else {
    request.device = DeviceOf(device, owner, 1);
  }
  request.path = PathOf(net_script::Argument(params, 2));
  request.password = net_script::AnsiArgument(params, 3);
  request.durationMs = static_cast<DWORD>(IntOf(net_script::Argument(params, 4)));
  request.repeatCount = static_cast<DWORD>(IntOf(net_script::Argument(params, 5)));
  request.pauseMs = static_cast<DWORD>(IntOf(net_script::Argument(params, 6)));
  request.gain = DoubleOf(net_script::Argument(params, 7));
  // Other bits from the script are dropped, so it can ask for asynchronous play and looping and
  // nothing else.
  request.flags = IntOf(net_script::Argument(params, 8)) & (kSoundAsynchronous | kSoundLoop);
  // Three outcomes are told apart: no player gives the general failure code, a player with a bad
  // status gives that status, and a good one gives a handle. RecordSound and PlayTune follow the
  // same pattern.
  SoundPlayerPointer player = SoundFilePlayerCreate(request);
  if (!player) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
  } else if (player->Status() != kSoundOk) {
    net_script::AnswerScriptArray(result, player->Status(), {});
  } else {
    AnswerSoundHandle(result, owner, kHandleKindSoundPlayer, player);
  }
}

// Serves players and recorders alike by trying one kind after the other. A player answers with the
// code alone, a recorder with a new handle for what it recorded. The local pointer keeps the
// object alive after the closed handle has dropped its table entry.
void StopSound(DISPPARAMS* params, VARIANT* result) {
  HandlePointer record;
  if (auto player = ObjectOfHandle<SoundFilePlayer>(net_script::Argument(params, 0), kHandleKindSoundPlayer, &record)) {
    player->Stop();
    VYNCloseHandleObject(true, record);
    net_script::AnswerScriptArray(result, 0, {});
    return;
  }
  if (auto recorder = ObjectOfHandle<SoundRecorder>(net_script::Argument(params, 0), kHandleKindRecorder, &record)) {
    recorder->Stop();
    VYNCloseHandleObject(true, record);
    // Taken after Stop, when the recording has ended. The sound then has a handle of its own and
    // no longer depends on the recorder.
    RecordedSoundPointer sound = recorder->TakeRecordedSound();
    AnswerSoundHandle(result, record->ownerWindow, kHandleKindRecordedSound, sound);
    return;
  }
  net_script::AnswerScriptArray(result, kSoundFailed, {});
}

void SoundAreaInfo(DISPPARAMS* params, VARIANT* result) {
  SoundInfo info;
  if (!GetSoundInfo(PathOf(net_script::Argument(params, 0)).c_str(), &info)) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
    return;
  }
  // Of these variants only the text owns memory, which is why it is the only one cleared at the
  // end. The duration and the flag are set before they are used in the answer.
  VARIANT duration, protectedFlag, text = Text(info.payload.InfoText());
  MakeVariantDouble(info.durationMs, &duration);
  MakeVariantBool(&protectedFlag, info.payload.HasCheckValue() ? 1 : 0);
  // Scripts read this answer by position: code 0, the six format numbers, the duration in
  // milliseconds, the protection flag and the text. Inserting a value in the middle would shift
  // the rest.
  net_script::AnswerScriptArray(result, 0,
                    {UNumber(info.format.formatTag), UNumber(info.format.channels),
                     UNumber(info.format.samplesPerSecond), UNumber(info.format.avgBytesPerSecond),
                     UNumber(info.format.blockAlign), UNumber(info.format.bitsPerSample), duration, protectedFlag,
                     text});
  ClearAll({&text});
}

void RecordSound(CVYNDispatchEx* object, DISPPARAMS* params, VARIANT* result) {
  HWND owner = ObjectContainerWindow(object);
  SoundRecordRequest request;
  request.owner = owner;
  // Type 0 picks the container's recording default when the script passes -1.
  request.device = DeviceOf(net_script::Argument(params, 0), owner, 0);
  request.channels = IntOf(net_script::Argument(params, 2));
  request.samplesPerSecond = IntOf(net_script::Argument(params, 3));
  request.bitsPerSample = IntOf(net_script::Argument(params, 4));
  request.path = PathOf(net_script::Argument(params, 5));
  request.password = net_script::AnsiArgument(params, 6);
  request.gain = DoubleOf(net_script::Argument(params, 7));
  SoundRecorderPointer recorder = SoundRecorderCreate(request);
  if (!recorder) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
  } else if (recorder->Status() != kSoundOk) {
    net_script::AnswerScriptArray(result, recorder->Status(), {});
  } else {
    AnswerSoundHandle(result, owner, kHandleKindRecorder, recorder);
  }
}

// Writes in a fixed order: create the file, write the samples, then write the header with the
// final payload. Any failure on the way returns the general code, and the scoped handle closes the
// file on each path.
LONG SaveRawSound(DISPPARAMS* params) {
  auto sound = ObjectOfHandle<RecordedSound>(net_script::Argument(params, 0), kHandleKindRecordedSound);
  if (!sound) return kSoundFailed;
  // Works on a copy, because the recorded sound is shared and may be saved again. Marking the data
  // below must not change the original.
  SoundTrailerPayload payload = sound->payload;
  std::string path = PathOf(net_script::Argument(params, 1));
  SoundWriteForm form;  // plain data under the sound's password
  form.format = &sound->format;
  form.password = sound->password.c_str();
  ScopedHandle file = WAVCreateForWriting(nullptr, path.c_str(), &payload, form);
  if (!file) return kSoundFailed;
  // An empty recording skips the write and still gets its header, so it is not an error.
  if (!sound->data.empty() &&
      !SoundWriteAll(file.get(), sound->data.data(), static_cast<DWORD>(sound->data.size()))) {
    return kSoundFailed;
  }
  payload.MarkData(false);  // a recorded sound's data is plain
  bool ok = WAVWriteHeader(&payload, file.get(), sound->password.c_str(), sound->format.channels,
                           static_cast<int>(sound->format.samplesPerSecond), sound->format.bitsPerSample);
  return ok ? kSoundOk : kSoundFailed;
}

// Repeat count, pause, gain and flags sit at the same positions as in PlaySound, and the end is
// reported through TuneFinished.
void PlayTune(CVYNDispatchEx* object, DISPPARAMS* params, VARIANT* result) {
  HWND owner = ObjectContainerWindow(object);
  TunePlayRequest request;
  request.owner = owner;
  request.device = DeviceOf(net_script::Argument(params, 1), owner, 1);
  request.tune = TuneTextOf(net_script::Argument(params, 2));
  request.repeatCount = static_cast<DWORD>(IntOf(net_script::Argument(params, 5)));
  request.pauseMs = static_cast<DWORD>(IntOf(net_script::Argument(params, 6)));
  request.gain = DoubleOf(net_script::Argument(params, 7));
  // The loop bit is masked out here, unlike in PlaySound, so a tune repeats by its repeat count.
  request.flags = IntOf(net_script::Argument(params, 8)) & kSoundAsynchronous;
  TunePlayerPointer player = TunePlayerCreate(request);
  if (!player) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
  } else if (player->Status() != kSoundOk) {
    net_script::AnswerScriptArray(result, player->Status(), {});
  } else {
    AnswerSoundHandle(result, owner, kHandleKindTune, player);
  }
}

// Builds the inner array for one device. Scripts read it by position, so the order of the items is
// part of the interface. The caller clears the returned variant.
VARIANT DeviceEntry(const AudioDeviceEntry& entry) {
  VARIANT name = Text(entry.name), empty = Text(""), path;
  MakeVariantWideString(entry.interfacePath.c_str(), &path);
  auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
  VARIANT items[] = {UNumber(entry.index),      net_script::Number(entry.mixerId), UNumber(entry.manufacturerId),
                     UNumber(entry.productId),  UNumber(entry.driverVersion), name, empty, path,
                     net_script::Number(entry.formats),     net_script::Number(entry.channels)};
  // The items share the strings held by name, empty and path. Those are cleared once, after the
  // array has been converted, and the items themselves are not cleared.
  for (const VARIANT& item : items) JSArrayAppendVariant(array, &item);
  VARIANT out;
  VariantInit(&out);
  JSArrayToSafeArray(array, &out);
  JSArrayDelete(array);
  ClearAll({&name, &empty, &path});
  return out;
}

// The answer is code 0 followed by one inner array per device. Three devices give four elements.
// An empty list has its own code, so a script can tell it from a query that failed.
void QuerySoundDevices(DISPPARAMS* params, VARIANT* result) {
  std::vector<AudioDeviceEntry> devices;
  if (!QueryAudioDevices(IntOf(net_script::Argument(params, 0)), &devices)) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
    return;
  }
  if (devices.empty()) {
    net_script::AnswerScriptArray(result, kSoundNoFile, {});
    return;
  }
  auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
  VARIANT code = net_script::Number(0);
  JSArrayAppendVariant(array, &code);
  for (const AudioDeviceEntry& entry : devices) {
    VARIANT item = DeviceEntry(entry);
    JSArrayAppendVariant(array, &item);
    VariantClear(&item);
  }
  // A caller that wants no answer passes null. The working array is deleted either way.
  if (result) {
    VariantInit(result);
    JSArrayToSafeArray(array, result);
  }
  JSArrayDelete(array);
}

LONG SetDefaultDevice(CVYNDispatchEx* object, DISPPARAMS* params) {
  int type = IntOf(net_script::Argument(params, 0));
  int index = IntOf(net_script::Argument(params, 1));
  // Checked before the table is touched, so a wrong type neither stores a choice nor reaches the
  // engine.
  if (type != 0 && type != 1) return kSoundFailed;
  HWND container = ObjectContainerWindow(object);
  DeviceDefaults& defaults = Defaults();
  SectionLock lock(defaults.lock.get());
  // Windows that are gone are forgotten here, so that the table keeps no more entries than there
  // are live container windows (and a new window never finds a gone one's choice).
  for (auto entry = defaults.devices.begin(); entry != defaults.devices.end();) {
    // Erasing returns the next valid iterator, which keeps the loop going past removed entries.
    // The null window is kept on purpose: IsWindow would reject it, yet it can be the key for an
    // object without a window.
    entry = entry->first && !IsWindow(entry->first) ? defaults.devices.erase(entry) : std::next(entry);
  }
  // The pair of -1 values is inserted only for a window without an entry, so setting one type
  // keeps the other. Type 1 with index 3 turns (-1, -1) into (-1, 3); type 0 with index 2 then
  // gives (2, 3).
  auto found = defaults.devices.emplace(container, std::make_pair(-1, -1)).first;
  (type == 0 ? found->second.first : found->second.second) = index;
  // Released before the hook runs, so that the engine's code does not execute under this lock. The
  // choice stays stored even when no hook is set and the script gets the failure code.
  lock.Unlock();
  if (!g_containerHooks.setEngineDevice) return kSoundFailed;
  // The engine's answer, its -1 included.
  return g_containerHooks.setEngineDevice(g_containerHooks.context, container, type, index);
}

void MixerAction(DISPPARAMS* params, VARIANT* result) {
  auto mixer = ObjectOfHandle<MixerHandle>(net_script::Argument(params, 0), kHandleKindMixer);
  if (!mixer) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
    return;
  }
  // Used in both directions: it carries the script's value into the action and holds the value
  // read when the action is one of the get actions.
  DWORD value = static_cast<DWORD>(IntOf(net_script::Argument(params, 3)));
  int action = IntOf(net_script::Argument(params, 4));
  if (!MixerPerformAction(mixer->mixer, &value, static_cast<DWORD>(IntOf(net_script::Argument(params, 1))),
                          static_cast<DWORD>(IntOf(net_script::Argument(params, 2))), action)) {
    net_script::AnswerScriptArray(result, kSoundFailed, {});
  } else if (action == kMixerGetVolume || action == kMixerGetMute || action == kMixerGetBoost) {
    net_script::AnswerScriptArray(result, 0, {UNumber(value)});
  } else {
    net_script::AnswerScriptArray(result, 0, {});
  }
}

struct MemberSpec {
  DISPID member;
  const wchar_t* name;
  // The exact number of arguments a call must have. The dispatcher rejects fewer as well as more.
  UINT arguments;
};

// In the order the area registers them.
constexpr MemberSpec kSoundMembers[] = {
    {kVYNPlaySound, L"VYNPlaySound", 9},
    {kVYNRecordSound, L"VYNRecordSound", 9},
    {kVYNGetSoundInfo, L"VYNGetSoundInfo", 2},
    {kVYNSetSoundInfo, L"VYNSetSoundInfo", 4},
    {kVYNSetSoundPassword, L"VYNSetSoundPassword", 3},
    {kVYNSetSoundPosition, L"VYNSetSoundPosition", 2},
    {kVYNStopSound, L"VYNStopSound", 1},
    {kVYNPauseSound, L"VYNPauseSound", 1},
    {kVYNResumeSound, L"VYNResumeSound", 1},
    {kVYNSaveRawSound, L"VYNSaveRawSound", 3},
    {kVYNBeep, L"VYNBeep", 3},
    {kVYNPlayRTTTL, L"VYNPlayRTTTL", 9},
    {kVYNPauseRTTTL, L"VYNPauseRTTTL", 1},
    {kVYNResumeRTTTL, L"VYNResumeRTTTL", 1},
    {kVYNStopRTTTL, L"VYNStopRTTTL", 1},
    {kVYNQueryAudioDevices, L"VYNQueryAudioDevices", 2},
    {kVYNQueryPreferredAudioDevices, L"VYNQueryPreferredAudioDevices", 0},
    {kVYNSetDefaultAudioDevice, L"VYNSetDefaultAudioDevice", 3},
    {kVYNOpenMixer, L"VYNOpenMixer", 1},
    {kVYNMixerPerformAction, L"VYNMixerPerformAction", 6},
    {kVYNCloseMixer, L"VYNCloseMixer", 1},
};

const MemberSpec* FindMember(DISPID member) {
  for (const MemberSpec& entry : kSoundMembers) {
    if (entry.member == member) return &entry;
  }
  return nullptr;
}

}  // namespace

// The struct is copied without a lock, so set it before scripts can reach SetDefaultDevice.
void SetSoundContainerHooks(const SoundContainerHooks& hooks) { g_containerHooks = hooks; }

// Returns -1 when the window has no entry or no choice for the type. A type other than 0 is read
// as playout. An entry is not created here.
int SoundDefaultDevice(HWND containerWindow, int type) {
  DeviceDefaults& defaults = Defaults();
  SectionLock lock(defaults.lock.get());
  auto found = defaults.devices.find(containerWindow);
  if (found == defaults.devices.end()) return -1;
  return type == 0 ? found->second.first : found->second.second;
}

namespace {

// The stream of a sound player or recorder handle (null for anything else).
AudioStreamPointer HandleStream(const VARIANT& source) {
  // The player or recorder is held just for this expression. Callers work with the returned stream
  // and must expect null.
  if (auto player = ObjectOfHandle<SoundFilePlayer>(&source, kHandleKindSoundPlayer)) return player->Stream();
  if (auto recorder = ObjectOfHandle<SoundRecorder>(&source, kHandleKindRecorder)) return recorder->Stream();
  return nullptr;
}

// The taps of a call that a source type names: "INPUT" the microphone's,
// "OUTPUT" the speaker's, "BOTH" both (any case). The number of taps put in
// taps (0 for another type).
int CallTaps(SIPTransaction* call, const char* type, VYNCBUFFER* taps[2]) {
  // A null type becomes an empty string, which matches none of the names and so gives 0 taps.
  const char* direction = type ? type : "";
  // The taps are borrowed from the call's audio, so the caller has to hold the call for as long as
  // it uses them.
  SIPCallAudio* audio = call->audio.get();
  if (!audio) return 0;
  if (_stricmp(direction, "INPUT") == 0) {
    taps[0] = audio->microphoneTap;
    return 1;
  }
  if (_stricmp(direction, "OUTPUT") == 0) {
    taps[0] = audio->speakerTap;
    return 1;
  }
  if (_stricmp(direction, "BOTH") != 0) return 0;
  // Index 0 is the microphone and 1 the speaker. AudioSourceCapture relies on this order when it
  // mixes.
  taps[0] = audio->microphoneTap;
  taps[1] = audio->speakerTap;
  return 2;
}

}  // namespace

// Resets, with the given byte count, the same rings that AudioSourceCapture reads. An invalid
// call, an unknown type or a handle of another kind leaves all rings as they are.
void AudioSourcePrepare(const VARIANT& source, const char* type, DWORD bytes) {
  if (VariantIsVYNDispatchType(&source, L"VYNSIP")) {
    SIPTransactionHolder call = SIPTransactionFromVariant(&source);
    if (!IsSIPTransactionValid(call)) return;
    VYNCBUFFER* taps[2] = {};
    const int count = CallTaps(call.Get(), type, taps);
    for (int i = 0; i < count; i++) VYNCBUFFER::Reset(taps[i], bytes);
    return;
  }
  if (AudioStreamPointer stream = HandleStream(source)) VYNCBUFFER::Reset(stream->Ring(), bytes);
}

bool AudioSourceCapture(const VARIANT& source, const char* type, BYTE* buffer, DWORD bytes, int bitsPerSample) {
  if (!buffer || bytes == 0) return false;
  // Cleared before the source is looked up, so a caller that ignores the result finds zeros, not
  // old data, when there is no such source.
  memset(buffer, 0, bytes);
  if (VariantIsVYNDispatchType(&source, L"VYNSIP")) {
    SIPTransactionHolder call = SIPTransactionFromVariant(&source);
    if (!IsSIPTransactionValid(call)) return false;
    VYNCBUFFER* taps[2] = {};
    const int count = CallTaps(call.Get(), type, taps);
    if (count == 1) return VYNCBUFFER::Read(taps[0], buffer, bytes) == 1;
    if (count != 2) return false;
    // Both buffers start as zeros, so a tap whose read puts nothing in its buffer adds nothing to
    // the mix. Each tap is read into its own buffer because the mixer needs both inputs at once.
    std::vector<BYTE> microphone(bytes), speaker(bytes);
    const bool heard = VYNCBUFFER::Read(taps[0], microphone.data(), bytes) == 1;
    const bool played = VYNCBUFFER::Read(taps[1], speaker.data(), bytes) == 1;
    MixPCMSaturated(bytes, microphone.data(), buffer, speaker.data(), bitsPerSample);
    // One side is enough for success: a call in which only one tap delivers data still gives
    // usable audio.
    return heard || played;
  }
  AudioStreamPointer stream = HandleStream(source);
  return stream && VYNCBUFFER::Read(stream->Ring(), buffer, bytes) == 1;
}

LONG AudioSourceLevel(const VARIANT& source, const char* type) {
  const char* direction = type ? type : "";
  if (VariantIsVYNDispatchType(&source, L"VYNSIP")) {
    SIPTransactionHolder call = SIPTransactionFromVariant(&source);
    if (!IsSIPTransactionValid(call) || call->mediaChannel < 0) return 0;
    bool input = _stricmp(direction, "INPUT") == 0, output = _stricmp(direction, "OUTPUT") == 0;
    bool both = _stricmp(direction, "BOTH") == 0;
    if (!input && !output && !both) return 0;
    // Negative levels count as 0, so a failed reading on one side does not pull down the other.
    int in = input || both ? std::max(0, SIPCallSpeechLevel(call.Get(), true)) : 0;
    int out = output || both ? std::max(0, SIPCallSpeechLevel(call.Get(), false)) : 0;
    // Both directions are averaged in whole numbers before scaling. Levels 4 and 7 give (4 + 7) /
    // 2 = 5 and so 55. For a single direction the other term is 0, so a microphone level of 4
    // gives 44.
    return static_cast<LONG>((both ? (in + out) / 2 : in + out) * 11);
  }
  AudioStreamPointer stream = HandleStream(source);
  if (!stream) return 0;
  double level = stream->Meter()->levelPercent;
  // Limits the meter to 0 through 99 and drops the fraction: 57.8 gives 57 and 99.5 gives 99.
  return level <= 0 ? 0 : level >= 99 ? 99 : static_cast<LONG>(level);
}

// Counts the open entries of all kinds together, under the table's lock.
size_t SoundObjectCount() {
  SoundObjectTable& table = Table();
  SectionLock lock(table.lock.get());
  return table.entries.size();
}

// The checks run from general to specific: housekeeping calls, known member, method call, argument
// count. Once past them the method returns S_OK even when the media work fails, because scripts
// learn of that through the status code in the result.
HRESULT ExternalSoundDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (net_script::IsHousekeeping(member, locale, flags, params, exception, caller)) {
    // Names are registered in the register state alone; other housekeeping calls are accepted
    // without doing anything.
    if (object->CallState() == kCallStateRegister) {
      for (const MemberSpec& entry : kSoundMembers) net_script::RegisterMethod(object, entry.member, entry.name);
    }
    return S_OK;
  }
  const MemberSpec* entry = FindMember(member);
  if (!entry || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  // Must stay ahead of the switch, since the handlers address their arguments by fixed position.
  if (net_script::ArgumentCount(params) != entry->arguments) return DISP_E_BADPARAMCOUNT;
  HandlePointer record;
  switch (member) {
    case kVYNPlaySound:
      PlaySound(object, params, result);
      break;
    case kVYNPauseSound:
    case kVYNResumeSound: {
      auto player = ObjectOfHandle<SoundFilePlayer>(net_script::Argument(params, 0), kHandleKindSoundPlayer);
      if (player) member == kVYNPauseSound ? player->Pause() : player->Resume();
      net_script::SetNumber(result, player ? kSoundOk : kSoundFailed);
      break;
    }
    case kVYNStopSound:
      StopSound(params, result);
      break;
    case kVYNGetSoundInfo:
      SoundAreaInfo(params, result);
      break;
    case kVYNSetSoundPosition: {
      auto player = ObjectOfHandle<SoundFilePlayer>(net_script::Argument(params, 0), kHandleKindSoundPlayer);
      if (player) player->SetPosition(DoubleOf(net_script::Argument(params, 1)));
      net_script::SetNumber(result, player ? kSoundOk : kSoundFailed);
      break;
    }
    case kVYNSetSoundPassword: {
      std::string path = PathOf(net_script::Argument(params, 0));
      // The script's order differs from the function's: the third argument goes in first and the
      // second last. The temporary strings live until the call has returned.
      net_script::SetNumber(result, WAVSetSoundPassword(net_script::AnsiArgument(params, 2).c_str(), path.c_str(),
                                            net_script::AnsiArgument(params, 1).c_str()));
      break;
    }
    case kVYNSetSoundInfo: {
      std::string path = PathOf(net_script::Argument(params, 0));
      LONG status = WAVSetSoundInfo(path.c_str(), net_script::AnsiArgument(params, 1).c_str(), net_script::AnsiArgument(params, 2).c_str());
      net_script::AnswerScriptArray(result, status, {});
      break;
    }
    case kVYNRecordSound:
      RecordSound(object, params, result);
      break;
    case kVYNSaveRawSound:
      net_script::SetNumber(result, SaveRawSound(params));
      break;
    case kVYNBeep:
      // The arguments are frequency and duration in milliseconds. Beep is synchronous, so the
      // script waits until the tone has ended.
      net_script::SetNumber(result, Beep(static_cast<DWORD>(IntOf(net_script::Argument(params, 0))),
                             static_cast<DWORD>(IntOf(net_script::Argument(params, 1))))
                            ? kSoundOk
                            : kSoundFailed);
      break;
    case kVYNPlayRTTTL:
      PlayTune(object, params, result);
      break;
    case kVYNPauseRTTTL:
    case kVYNResumeRTTTL: {
      auto tune = ObjectOfHandle<TunePlayer>(net_script::Argument(params, 0), kHandleKindTune);
      // Pausing and resuming share one setter, which gets true for the pause member and false for
      // the resume member.
      if (tune) tune->SetPaused(member == kVYNPauseRTTTL);
      net_script::SetNumber(result, tune ? kSoundOk : kSoundFailed);
      break;
    }
    case kVYNStopRTTTL: {
      auto tune = ObjectOfHandle<TunePlayer>(net_script::Argument(params, 0), kHandleKindTune);
      // Stops the tune but, unlike StopSound, does not close the handle. The tune stays in the
      // table until its handle is closed.
      if (tune) tune->Stop();
      net_script::SetNumber(result, tune ? kSoundOk : kSoundFailed);
      break;
    }
    case kVYNQueryAudioDevices:
      QuerySoundDevices(params, result);
      break;
    case kVYNQueryPreferredAudioDevices: {
      // Preset to -1, so a device the query does not fill in is still defined. The unsigned
      // conversion makes -1 appear as 4294967295 in the answer.
      LONG input = -1, output = -1;
      QueryPreferredAudioDevices(&input, &output);
      net_script::AnswerScriptArray(result, 0, {UNumber(static_cast<ULONG>(input)), UNumber(static_cast<ULONG>(output))});
      break;
    }
    case kVYNSetDefaultAudioDevice:
      net_script::SetNumber(result, SetDefaultDevice(object, params));
      break;
    case kVYNOpenMixer: {
      HWND owner = ObjectContainerWindow(object);
      // The mixer's change notices go to the page's host window, which
      // raises them into the page.
      ContainerPointer container;
      VYNGetContainerOfWindow(object->OwnerWindow(), &container);
      HWND notices = container.IsSet() && container->hostWindow ? container->hostWindow : owner;
      std::unique_ptr<MixerHandle> mixer = MixerOpenDevice(notices, IntOf(net_script::Argument(params, 0)));
      if (!mixer) {
        net_script::AnswerScriptArray(result, kSoundFailed, {});
      } else {
        // The shared pointer is created with its real type before it is stored without one, so the
        // last release still destroys it as a MixerHandle.
        AnswerSoundHandle(result, owner, kHandleKindMixer, std::shared_ptr<MixerHandle>(std::move(mixer)));
      }
      break;
    }
    case kVYNMixerPerformAction:
      MixerAction(params, result);
      break;
    case kVYNCloseMixer: {
      bool mixer = HandleOfKind(net_script::Argument(params, 0), kHandleKindMixer, &record);
      // Closing drops the table's reference. The mixer itself goes when the last holder lets go,
      // for example a MixerAction still running on another thread.
      if (mixer) VYNCloseHandleObject(true, record);
      net_script::SetNumber(result, mixer ? kSoundOk : kSoundFailed);
      break;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  return S_OK;
}

// Connects this code to the program. Until it has run, scripts do not reach the dispatcher through
// the area callback, and closing a handle of these kinds does not go through CloseSoundHandle.
void InstallSoundArea() {
  SetVYNCCAreaCallback(kVYNCCAreaSound, ExternalSoundDispatch);
  for (LONG kind : {kHandleKindSoundPlayer, kHandleKindMixer, kHandleKindRecorder, kHandleKindRecordedSound,
                    kHandleKindTune}) {
    SetHandleKindHooks(kind, {nullptr, CloseSoundHandle, nullptr});
  }
  // Starts from the hooks already set and replaces three of them, so that fields set elsewhere are
  // kept.
  SoundEventHooks hooks = GetSoundEventHooks();
  hooks.soundFinished = SoundFinished;
  hooks.tuneFinished = TuneFinished;
  hooks.hasContainer = HasContainer;
  SetSoundEventHooks(hooks);
}
