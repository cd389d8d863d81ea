/*
 * Implements the two function tables of the codec module over the encoder and decoder states. A
 * host asks for bank sizes, allocates the banks and calls Init, which lays a G729Handle at the
 * start of bank 0, puts the codec state right behind it and ties bank 1 to that state as scratch.
 * Later calls find the state from the handle alone and go by the direction stored there. The
 * tables differ in the name they report and in the codec mode Init passes on; that mode then stays
 * in the state, where the shared slots read it back.
 */
#include "codec/g729/codec_module.h"

#include <cstddef>
#include <cstdint>

#include "codec/g729/bitstream.h"
#include "codec/g729/decoder.h"
#include "codec/g729/encoder.h"

namespace g729 {

namespace {

constexpr char kModuleName[] = "VYN_G729A";
constexpr char kFullModuleName[] = "VYN_G729I";
constexpr G729PcmFormat kPcmFormat = {kG729SampleRate, 16, 1};
constexpr int32_t kBitRates[1] = {kG729BitRate};
constexpr int32_t kMaxFrameBytes = 15;
// Less than the 32 bytes BankSizes asks for, because the state starts 16 bytes into bank 0: a bank
// aligned to 32 still leaves the state aligned to 16 only.
constexpr int32_t kStateAlignment = 16;

// All-zero block decoded as the bitstream of an erased frame.
constexpr uint8_t kErasedFrame[16] = {};

bool PcmFormatOk(int32_t sampleRate, int32_t bits, int32_t channels) {
  return sampleRate == kG729SampleRate && bits == 16 && channels == 1;
}

void* StateOf(void* handle) { return static_cast<uint8_t*>(handle) + kG729HandleHeaderSize; }

// Both tables size the state by the Annex A mode, so a bank has the same size whichever table the
// host uses. A direction other than encode or decode gives a nonzero status and leaves *out alone.
int32_t StateSize(int32_t direction, int32_t* out) {
  if (direction == kDirectionEncode) return G729EncoderStateSize(kCodecModeAnnexA, out);
  if (direction == kDirectionDecode) return G729DecoderStateSize(kCodecModeAnnexA, out);
  return kModuleRefused;
}

// Bytes of bank 0: the handle header and the state size the codec reports
// (which the state records fit, see the assertions below).
int32_t RequiredBank0(int32_t direction) {
  // The -1 for an unknown direction is not a size: BankSizes turns it into a refusal, while
  // InitMode skips its size check on it and leaves the refusal to InitState.
  int32_t reported = 0;
  if (StateSize(direction, &reported) != 0) return -1;
  return kG729HandleHeaderSize + reported;
}

// The reported sizes (24-byte high-pass record included) hold the records.
static_assert(sizeof(G729EncoderState) <= 24 + 3040 + 2 * 100 + 1024 + 128);
// The decoder's sum is 2312 bytes, so bank 0 takes 2328 with the 16-byte header; the encoder's sum
// is 4416, giving 4432. A field added to either record has to fit its sum or the build stops.
static_assert(sizeof(G729DecoderState) <= 24 + 1940 + 2 * 100 + 20 + 128);

int32_t InfoSize(int32_t* out) {
  if (out == nullptr) return kModuleNullArgument;
  *out = static_cast<int32_t>(sizeof(G729CodecInfo));
  return kModuleOk;
}

// Without a handle the block shows the defaults, decoding with voice detection on; with one,
// direction, bit rate and VAD flag come from the handle. The name and the two lists point at
// constants of the module, so the host must not free them.
int32_t FillInfo(const char* name, const void* handle, G729CodecInfo* info) {
  if (info == nullptr) return kModuleNullArgument;
  // Built aside and copied whole at the end; the empty braces zero the reserved words that are not
  // set below.
  G729CodecInfo block{};
  block.name = name;
  block.maxFrameBytes = kMaxFrameBytes;
  block.pcmFormatCount = 1;
  block.pcmFormats = &kPcmFormat;
  block.bitRateCount = 1;
  block.bitRates = kBitRates;
  block.options.direction = kDirectionDecode;
  block.options.law = 0;
  block.options.frameBytes = kG729FramePcmBytes;
  block.options.sampleRate = kG729SampleRate;
  block.options.bitsPerSample = 16;
  block.options.channels = 1;
  block.options.reserved6 = 6;
  block.options.mode.bitRate = kG729BitRate;
  block.options.mode.vad = 1;
  if (handle != nullptr) {
    const auto* h = static_cast<const G729Handle*>(handle);
    block.options.direction = h->direction;
    block.options.mode.bitRate = h->bitRate;
    block.options.mode.vad = h->vad;
  }
  *info = block;
  return kModuleOk;
}

int32_t GetInfo(const void* handle, G729CodecInfo* info) {
  return FillInfo(kModuleName, handle, info);
}
int32_t GetInfoFull(const void* handle, G729CodecInfo* info) {
  return FillInfo(kFullModuleName, handle, info);
}

// The count does not depend on the options, which are only checked for null.
int32_t BankCount(const G729OptionRecord* options, int32_t* out) {
  if (options == nullptr || out == nullptr) return kModuleNullArgument;
  *out = 2;
  return kModuleOk;
}

int32_t BankSizes(const G729OptionRecord* options, G729MemoryBank* banks) {
  if (options == nullptr || banks == nullptr) return kModuleNullArgument;
  // Both records are cleared before the checks, pointers included, so this call must come before
  // the host stores its allocations. After a refusal the sizes are 0 and the alignment is already
  // 32.
  for (int i = 0; i < 2; ++i) {
    banks[i] = G729MemoryBank{};
    banks[i].alignment = kG729BankAlignment;
  }
  if (options->mode.bitRate != kG729BitRate) return kModuleBadBitRate;
  const int32_t bank0 = RequiredBank0(options->direction);
  if (bank0 < 0) return kModuleRefused;
  banks[0].size = bank0;
  banks[0].kind = 0;
  banks[1].size = kG729ScratchSize;
  banks[1].kind = 1;
  return kModuleOk;
}

// Initialises the codec state of the handle for its direction in a codec
// mode (Annex A or full complexity).
int32_t InitState(G729Handle* h, int32_t mode, void* scratch, int32_t scratchSize, bool bind) {
  void* state = StateOf(h);
  if (h->direction == kDirectionEncode) {
    auto* enc = static_cast<G729EncoderState*>(state);
    // Scratch is bound before the state is initialised, and only when Init supplies a bank. Reinit
    // passes bind as false, and the binding made by Init stays in use.
    if (bind) G729BindScratch(&enc->header, scratch, scratchSize);
    return G729EncoderInit(enc, mode, h->vad) == 0 ? kModuleOk : kModuleRefused;
  }
  if (h->direction == kDirectionDecode) {
    auto* dec = static_cast<G729DecoderState*>(state);
    if (bind) G729BindScratch(&dec->header, scratch, scratchSize);
    return G729DecoderInit(dec, mode) == 0 ? kModuleOk : kModuleRefused;
  }
  return kModuleRefused;
}

// Codec mode of an initialised handle, as its state records it.
int32_t ModeOf(G729Handle* h) {
  // The encoder keeps its mode in word3 of the header and the decoder in word2. Anything but
  // encode is read as a decoder, so callers check the direction first.
  if (h->direction == kDirectionEncode) {
    return static_cast<G729EncoderState*>(StateOf(h))->header.word3;
  }
  return static_cast<G729DecoderState*>(StateOf(h))->header.word2;
}

// Shared body of both Init slots. The order of the checks decides which status a call with several
// faults gets: null pointers and bank sizes come first, then VAD flag, PCM format and bit rate,
// then the sizes against the real need.
int32_t InitMode(const G729OptionRecord* options, G729MemoryBank* banks, void** handleOut,
                 int32_t mode) {
  if (options == nullptr || banks == nullptr) return kModuleNullArgument;
  if (handleOut == nullptr) return kModuleNullHandle;
  if (banks[0].pointer == nullptr) return kModuleNullArgument;
  if (banks[0].size <= 0) return kModuleBadBankSize;
  if (banks[1].pointer == nullptr) return kModuleNullArgument;
  if (banks[1].size <= 0) return kModuleBadBankSize;
  if (options->mode.vad != 0 && options->mode.vad != 1) return kModuleBadVad;
  if (!PcmFormatOk(options->sampleRate, options->bitsPerSample, options->channels)) {
    return kModuleBadPcmFormat;
  }
  if (options->mode.bitRate != kG729BitRate) return kModuleBadBitRate;
  // Banks smaller than the state and scratch need, or placed where the state
  // records cannot live, would be overrun: refused like a bank of size 0.
  const int32_t bank0 = RequiredBank0(options->direction);
  // A negative bank0 means an unknown direction. It passes here so that InitState answers
  // kModuleRefused instead of a bank-size status.
  if (bank0 >= 0 && (banks[0].size < bank0 || banks[1].size < kG729ScratchSize ||
                     reinterpret_cast<uintptr_t>(banks[0].pointer) % kStateAlignment != 0)) {
    return kModuleBadBankSize;
  }
  // The handle is bank 0 itself, so the host must keep both banks in place for as long as it uses
  // the handle. The header is filled before InitState, which reads direction and VAD flag from it.
  auto* h = static_cast<G729Handle*>(banks[0].pointer);
  *handleOut = h;
  h->vad = options->mode.vad;
  h->bitRate = options->mode.bitRate;
  h->direction = options->direction;
  h->reserved = 0;
  return InitState(h, mode, banks[1].pointer, banks[1].size, true);
}

int32_t Init(const G729OptionRecord* options, G729MemoryBank* banks, void** handleOut) {
  return InitMode(options, banks, handleOut, kCodecModeAnnexA);
}
// The second table codes the 8 kbit/s frame at full complexity. Its 6.4 and
// 11.8 kbit/s frames are not built: those bit rates are refused here (-4),
// as by BankSizes, so that no instance exists that would fail per frame.
int32_t InitFull(const G729OptionRecord* options, G729MemoryBank* banks, void** handleOut) {
  return InitMode(options, banks, handleOut, kCodecModeFull);
}

// Checks shared by Reinit and Control; both run them before writing anything, so a refused call
// leaves the handle as it was.
int32_t CheckModes(const G729ModeRecord* modes, void* handle) {
  if (modes == nullptr) return kModuleNullArgument;
  if (handle == nullptr) return kModuleNullHandle;
  if (modes->vad != 0 && modes->vad != 1) return kModuleBadVad;
  if (modes->bitRate != kG729BitRate) return kModuleBadBitRate;
  return kModuleOk;
}

// Starts the codec state afresh in the same banks with a new VAD flag. Direction and codec mode
// cannot be changed this way; they are taken from the handle and its state.
int32_t Reinit(const G729ModeRecord* modes, void* handle) {
  const int32_t check = CheckModes(modes, handle);
  if (check != kModuleOk) return check;
  auto* h = static_cast<G729Handle*>(handle);
  if (h->direction != kDirectionEncode && h->direction != kDirectionDecode) return kModuleRefused;
  h->vad = modes->vad;
  h->bitRate = modes->bitRate;
  return InitState(h, ModeOf(h), nullptr, 0, false);
}

// Unlike Reinit, this does not initialise the state again, so a running stream carries on. On a
// decoder only the values in the handle change.
int32_t Control(const G729ModeRecord* modes, void* handle) {
  const int32_t check = CheckModes(modes, handle);
  if (check != kModuleOk) return check;
  auto* h = static_cast<G729Handle*>(handle);
  if (h->direction != kDirectionEncode && h->direction != kDirectionDecode) return kModuleRefused;
  h->vad = modes->vad;
  h->bitRate = modes->bitRate;
  if (h->direction == kDirectionEncode) {
    G729EncoderSetVad(static_cast<G729EncoderState*>(StateOf(h)), modes->vad);
  }
  return kModuleOk;
}

int32_t Encode(void* handle, G729PcmStream* pcm, G729BitStream* bitstream) {
  if (pcm == nullptr || bitstream == nullptr) return kModuleNullArgument;
  if (handle == nullptr) return kModuleNullHandle;
  if (!PcmFormatOk(pcm->sampleRate, pcm->bitsPerSample, pcm->channels)) return kModuleBadPcmFormat;
  // More than one frame may be offered, but only the first 160 bytes are coded. pcm->bytes is set
  // to 160 on success, telling the host how far to advance.
  if (pcm->bytes < kG729FramePcmBytes) return kModuleRefused;
  auto* h = static_cast<G729Handle*>(handle);
  // An encoder call on a decoder handle answers kModuleNullArgument, whereas Decode on an encoder
  // handle answers kModuleRefused.
  if (h->direction != kDirectionEncode) return kModuleNullArgument;
  if (pcm->bitRate != kG729BitRate) return kModuleBadBitRate;
  int32_t frameType = 0;
  if (G729EncodeFrame(static_cast<G729EncoderState*>(StateOf(h)), pcm->data, bitstream->data,
                      ModeOf(h), &frameType) != 0) {
    return kModuleRefused;
  }
  bitstream->frameType = frameType;
  bitstream->bytes = G729FrameTypeBytes(frameType);
  bitstream->bitRate = pcm->bitRate;
  pcm->bytes = kG729FramePcmBytes;
  return kModuleOk;
}

int32_t Decode(void* handle, G729BitStream* bitstream, G729PcmStream* pcm) {
  if (pcm == nullptr) return kModuleNullArgument;
  if (handle == nullptr) return kModuleNullHandle;
  auto* h = static_cast<G729Handle*>(handle);
  if (h->direction != kDirectionDecode) return kModuleRefused;
  auto* state = static_cast<G729DecoderState*>(StateOf(h));
  // For an erased frame, which brings no rate of its own, the output record reports the handle's
  // rate.
  int32_t bitRate = h->bitRate;
  // A missing record and a record without data both count as an erasure. In the second case the
  // record's other fields are neither checked nor changed.
  if (bitstream != nullptr && bitstream->data != nullptr) {
    if (bitstream->bitRate != kG729BitRate) return kModuleBadBitRate;
    // A frame shorter than what its type makes the decoder read would be read
    // past its end.
    const int32_t type = bitstream->frameType;
    // A speech frame needs 10 bytes and a SID frame 2; type 5 is held to the SID length too. Other
    // types ask for no bytes here and are left to the decoder to accept or refuse.
    const int32_t readBytes =
        type == kFrame8k ? kSpeechFrameBytes : ((type == kFrameSid || type == 5) ? kSidFrameBytes : 0);
    if (bitstream->bytes < readBytes) return kModuleRefused;
    const int32_t need = G729FrameTypeBytes(type);
    if (G729DecodeFrame(state, bitstream->data, bitstream->frameType, pcm->data) != 0) {
      return kModuleRefused;
    }
    // Tells the host how many bytes the frame took, so 12 bytes offered for a speech frame become
    // 10. A negative length leaves the field alone.
    if (need >= 0) bitstream->bytes = need;
    bitRate = bitstream->bitRate;
  } else {
    if (G729DecodeFrame(state, kErasedFrame, kFrameErased, pcm->data) != 0) return kModuleRefused;
  }
  pcm->bytes = kG729FramePcmBytes;
  pcm->sampleRate = kG729SampleRate;
  pcm->bitsPerSample = 16;
  pcm->channels = 1;
  pcm->bitRate = bitRate;
  return kModuleOk;
}

int32_t OutStreamSize(const G729OptionRecord* options, int32_t bitRate, int32_t inputBytes,
                      int32_t* out) {
  if (options == nullptr || out == nullptr) return kModuleNullArgument;
  if (inputBytes <= 0) return kModuleRefused;
  if (bitRate != kG729BitRate) return kModuleBadBitRate;
  int32_t frames = 0;
  if (options->direction == kDirectionEncode) {
    if (options->mode.vad > 1) return kModuleBadVad;
    // Whole frames are counted first, so input below one frame is refused, while a rest after a
    // full frame counts as one more. 158 bytes are 79 samples and refused; 162 bytes are 81
    // samples, two frames, 20 bytes.
    const int32_t samples = inputBytes / 2;
    frames = samples / kG729FrameSamples;
    if (frames == 0) return kModuleRefused;
    if (samples % kG729FrameSamples != 0) ++frames;
    *out = frames * 10;
    return kModuleOk;
  }
  if (options->direction == kDirectionDecode) {
    // In 64 bits: with voice detection on, a few megabytes of input already
    // give a size past 32 bits, which is refused.
    int64_t decoded = 0;
    // With the VAD off every frame takes 10 bytes, so 25 bytes give 2 frames or 320 PCM bytes.
    // With it on, three frames are counted for every 2 bytes, so 2 bytes give 480.
    if (options->mode.vad == 0) {
      decoded = inputBytes / 10;
    } else if (options->mode.vad == 1) {
      decoded = static_cast<int64_t>(inputBytes / 2) * 3;
    } else {
      return kModuleBadVad;
    }
    if (decoded == 0) return kModuleRefused;
    decoded *= kG729FramePcmBytes;
    if (decoded > INT32_MAX) return kModuleRefused;
    *out = static_cast<int32_t>(decoded);
    return kModuleOk;
  }
  return kModuleRefused;
}

// No size is ever accepted, not even the 160 bytes in use; the status only tells a positive size
// from one of 0 or less. The handle is checked for null but not read.
int32_t SetFrameSize(const G729OptionRecord* options, void* handle, int32_t size) {
  if (options == nullptr) return kModuleNullArgument;
  if (handle == nullptr) return kModuleNullHandle;
  return size > 0 ? kModuleRefused : kModuleBadFrameSize;
}

// Entries are matched to the slots by position. Reinit and Control have the same signature, so
// swapping them would still compile.
constexpr CodecModuleFunctions kAnnexAModule = {
    nullptr, InfoSize, GetInfo, BankCount, BankSizes, Init, Reinit,
    Control, Encode,   Decode,  OutStreamSize, SetFrameSize,
};

// Reinit, Control, Encode and Decode keep the codec mode that Init gave the
// handle, so the second table shares them.
constexpr CodecModuleFunctions kFullModule = {
    nullptr, InfoSize, GetInfoFull, BankCount, BankSizes, InitFull, Reinit,
    Control, Encode,   Decode,      OutStreamSize, SetFrameSize,
};

}  // namespace

// The tables are constants with static storage, so the references stay valid for the whole run and
// may be shared between threads.
const CodecModuleFunctions& G729AnnexAModule() { return kAnnexAModule; }
const CodecModuleFunctions& G729FullComplexityModule() { return kFullModule; }

}  // namespace g729
