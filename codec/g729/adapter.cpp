/*
 * Drives a table of codec module functions for one encoder or decoder record. Creation only
 * allocates the record and attaches the table; initialisation asks the module for its memory
 * needs, allocates them and obtains the handle that the frame loops pass back on each call. Those
 * loops cut a buffer into fixed-size frames and reject a record that has no information block.
 * Initialising again first releases what the previous round allocated.
 */
#include "codec/g729/adapter.h"

#include <cstdlib>

#include "codec/g729/bitstream.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/vector/aligned_alloc.h"

namespace g729 {

namespace {

int32_t Create(G729Adapter** out) {
  if (out == nullptr) return -1;
  auto* adapter = static_cast<G729Adapter*>(std::malloc(sizeof(G729Adapter)));
  *out = adapter;
  if (adapter == nullptr) return -1;
  // malloc leaves the record uninitialised, so each field is set here: ReleaseMemory reads banks,
  // info and bankCount on the first initialisation, and a null info makes the frame calls fail
  // until then.
  adapter->functions = &G729AnnexAModule();
  adapter->bankCount = 0;
  adapter->info = nullptr;
  adapter->banks = nullptr;
  adapter->handle = nullptr;
  return 0;
}

// Frees the bank pointers before the array that holds them, then resets the fields so that a
// second call finds nothing to free. The record and its function table survive, which lets
// Initialise use them again.
void ReleaseMemory(G729Adapter* adapter) {
  if (adapter->banks != nullptr) {
    for (int32_t i = 0; i < adapter->bankCount; ++i) AlignedFree_Dispatch(adapter->banks[i].pointer);
    AlignedFree_Dispatch(adapter->banks);
  }
  AlignedFree_Dispatch(adapter->info);
  adapter->banks = nullptr;
  adapter->info = nullptr;
  adapter->bankCount = 0;
  adapter->handle = nullptr;
}

int32_t Initialise(G729Adapter* adapter, int32_t direction) {
  if (adapter == nullptr) return -1;
  const CodecModuleFunctions* m = adapter->functions;
  ReleaseMemory(adapter);

  int32_t infoSize = 0;
  if (m->InfoSize(&infoSize) != 0) return -1;
  adapter->info = static_cast<G729CodecInfo*>(AlignedAlloc_Dispatch(infoSize));
  // Asked without a handle, since none exists yet; option fields not overwritten below keep what
  // this call left in them.
  if (m->GetInfo(nullptr, adapter->info) != 0) return -1;
  G729OptionRecord* options = &adapter->info->options;
  options->direction = direction;
  options->mode.vad = 0;
  options->mode.reserved[0] = 0;
  options->mode.reserved[1] = 0;
  options->law = 0;
  options->mode.bitRate = kG729BitRate;

  int32_t count = 0;
  if (m->BankCount(options, &count) != 0 || count <= 0) return -1;
  adapter->banks = static_cast<G729MemoryBank*>(
      AlignedAlloc_Dispatch(count * static_cast<int32_t>(sizeof(G729MemoryBank))));
  if (adapter->banks == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) adapter->banks[i] = G729MemoryBank{};
  // Set only once the descriptors are cleared, so a release after a later failure never walks
  // uninitialised pointers.
  adapter->bankCount = count;
  if (m->BankSizes(options, adapter->banks) != 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    adapter->banks[i].pointer = AlignedAlloc_Dispatch(adapter->banks[i].size);
  }
  if (m->Init(options, adapter->banks, &adapter->handle) != 0) return -1;
  // Asked again with the live handle, because the frame loops take their stream settings from this
  // block.
  if (m->GetInfo(adapter->handle, adapter->info) != 0) return -1;
  return 0;
}

}  // namespace

int32_t G729_CreateEncoder(G729Adapter** out) {
  InitCpuDispatch();
  return Create(out);
}

int32_t G729_CreateDecoder(G729Adapter** out) { return Create(out); }

int32_t G729_InitEncoder(G729Adapter* adapter, int32_t /*dtx*/) {
  return Initialise(adapter, kDirectionEncode);
}

int32_t G729_InitDecoder(G729Adapter* adapter) { return Initialise(adapter, kDirectionDecode); }

int32_t G729_Encode(G729Adapter* adapter, const int16_t* samples, int16_t count, uint8_t* out) {
  if (adapter == nullptr || adapter->info == nullptr || count < 0) return -1;
  const int32_t frames = count / kG729FrameSamples;
  if (frames > 0 && (samples == nullptr || out == nullptr)) return -1;
  const G729OptionRecord& o = adapter->info->options;
  int32_t total = 0;
  for (int32_t f = 0; f < frames; ++f) {
    G729PcmStream pcm{const_cast<int16_t*>(samples + f * kG729FrameSamples), kG729FramePcmBytes,
                      o.sampleRate, o.bitsPerSample, o.channels, o.mode.bitRate};
    G729BitStream bits{out + f * kSpeechFrameBytes, 0, 0, o.mode.bitRate};
    if (adapter->functions->Encode(adapter->handle, &pcm, &bits) != 0) return -1;
    total += bits.bytes;
  }
  return total & 0xFFFF;
}

int32_t G729_Decode(G729Adapter* adapter, const uint8_t* bitstream, int16_t length,
                    int16_t* samples) {
  if (adapter == nullptr || adapter->info == nullptr || length < 0) return -1;
  const int32_t frames = length / kSpeechFrameBytes;
  // A length of 22 gives 2 frames and remainder 2, so a SID frame follows; 13 leaves 3, which is
  // dropped.
  const bool trailingSid = length % kSpeechFrameBytes == kSidFrameBytes;
  if ((frames > 0 || trailingSid) && (bitstream == nullptr || samples == nullptr)) return -1;
  const int32_t bitRate = adapter->info->options.mode.bitRate;
  int32_t totalBytes = 0;
  // Runs one pass beyond the full frames for the SID; with length 2, that pass (f = 0) is the only
  // one.
  for (int32_t f = 0; f <= frames; ++f) {
    G729BitStream bits{const_cast<uint8_t*>(bitstream + f * kSpeechFrameBytes), kSpeechFrameBytes,
                       kFrame8k, bitRate};
    if (f == frames) {
      if (!trailingSid) break;
      bits.bytes = kSidFrameBytes;
      bits.frameType = kFrameSid;
    }
    G729PcmStream pcm{samples + f * kG729FrameSamples, kG729FramePcmBytes, 0, 0, 0, 0};
    if (adapter->functions->Decode(adapter->handle, &bits, &pcm) != 0) return -1;
    totalBytes += pcm.bytes;
  }
  return totalBytes / 2;
}

int32_t G729_Free(G729Adapter* adapter) {
  if (adapter == nullptr) return 0;
  ReleaseMemory(adapter);
  std::free(adapter);
  return 0;
}

}  // namespace g729
