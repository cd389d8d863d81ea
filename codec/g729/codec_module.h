// The G.729 codec module: a constant table of functions through which a host
// learns the module's description and memory needs, hands it two memory
// banks, and then encodes or decodes one 10-ms frame per call.
//
// "VYN_G729A" is G.729 Annex A (reduced complexity, 8 kbit/s) with the
// voice-activity detection, discontinuous transmission and comfort noise of
// Annex B. The module keeps no global state: an instance lives entirely in
// its two banks (bank 0 persistent state, bank 1 per-frame scratch), which
// the host allocates once and frees after the last call. Nothing is
// allocated per frame. One instance must not be entered by two threads at a
// time; different instances may run on different threads.
//
// Every slot returns 0 or a negative status (see the constants below).
#ifndef CODEC_G729_CODEC_MODULE_H_
#define CODEC_G729_CODEC_MODULE_H_

#include <cstdint>

namespace g729 {

// Statuses of the module's slots.
inline constexpr int32_t kModuleOk = 0;
inline constexpr int32_t kModuleNullArgument = -1;   // null record/bank/info; Encode on a decoder
inline constexpr int32_t kModuleBadVad = -2;         // VAD flag other than 0 or 1
inline constexpr int32_t kModuleBadBitRate = -4;     // bit rate other than 8000
inline constexpr int32_t kModuleBadPcmFormat = -5;   // PCM other than 16-bit 8000 Hz mono
inline constexpr int32_t kModuleRefused = -6;        // wrong direction, short input, refused frame
inline constexpr int32_t kModuleNullHandle = -7;     // null handle or place for the handle
inline constexpr int32_t kModuleBadBankSize = -8;    // bank size 0 or less (or too small)
inline constexpr int32_t kModuleBadFrameSize = -10;  // SetFrameSize with a size of 0 or less

inline constexpr int32_t kDirectionEncode = 0;
inline constexpr int32_t kDirectionDecode = 1;
inline constexpr int32_t kG729BitRate = 8000;
inline constexpr int32_t kG729SampleRate = 8000;
inline constexpr int32_t kG729FrameSamples = 80;
inline constexpr int32_t kG729FramePcmBytes = 160;
inline constexpr int32_t kG729ScratchSize = 10280;
inline constexpr int32_t kG729BankAlignment = 32;
inline constexpr int32_t kG729HandleHeaderSize = 16;

// Mode record: the part of the options that Reinit and Control receive.
struct G729ModeRecord {
  int32_t bitRate;      // 8000
  int32_t reserved0;    // 0, not read
  int32_t vad;          // 0 off, 1 on
  int32_t reserved[3];  // 0, not read
};

// Option record of the information block (BankCount, BankSizes and Init).
struct G729OptionRecord {
  int32_t direction;      // 0 encode, 1 decode
  int32_t law;            // 0, linear PCM
  int32_t frameBytes;     // 160
  int32_t sampleRate;     // 8000
  int32_t bitsPerSample;  // 16
  int32_t channels;       // 1
  int32_t reserved6;      // 6, not read
  G729ModeRecord mode;
};

struct G729PcmFormat {
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
};

// The module's information block. Pointer fields are pointer-sized, so the
// block is larger than nineteen 32-bit words on 64-bit builds; InfoSize
// reports the real size.
struct G729CodecInfo {
  const char* name;                 // "VYN_G729A"
  int32_t maxFrameBytes;            // 15
  int32_t pcmFormatCount;           // 1
  const G729PcmFormat* pcmFormats;  // {8000, 16, 1}
  int32_t bitRateCount;             // 1
  const int32_t* bitRates;          // {8000}
  G729OptionRecord options;
};

// One memory bank: the host fills `pointer`; the module fills the rest.
struct G729MemoryBank {
  void* pointer;
  int32_t size;       // bytes
  int32_t alignment;  // 32
  int32_t kind;       // 0 persistent state, 1 scratch
  int32_t reserved;   // 0
};

// PCM stream record of one frame.
struct G729PcmStream {
  int16_t* data;
  int32_t bytes;
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
  int32_t bitRate;
};

// Bitstream record of one frame (frame types in bitstream.h).
struct G729BitStream {
  uint8_t* data;
  int32_t bytes;
  int32_t frameType;
  int32_t bitRate;
};

// Start of bank 0: the codec handle. The codec state follows it.
struct G729Handle {
  int32_t direction;
  int32_t bitRate;
  int32_t vad;
  int32_t reserved;
};
static_assert(sizeof(G729Handle) == kG729HandleHeaderSize);

struct CodecModuleFunctions {
  const void* id;  // null
  int32_t (*InfoSize)(int32_t* out);
  int32_t (*GetInfo)(const void* handle, G729CodecInfo* info);
  int32_t (*BankCount)(const G729OptionRecord* options, int32_t* out);
  int32_t (*BankSizes)(const G729OptionRecord* options, G729MemoryBank* banks);
  int32_t (*Init)(const G729OptionRecord* options, G729MemoryBank* banks, void** handleOut);
  int32_t (*Reinit)(const G729ModeRecord* modes, void* handle);
  int32_t (*Control)(const G729ModeRecord* modes, void* handle);
  int32_t (*Encode)(void* handle, G729PcmStream* pcm, G729BitStream* bitstream);
  int32_t (*Decode)(void* handle, G729BitStream* bitstream, G729PcmStream* pcm);
  int32_t (*OutStreamSize)(const G729OptionRecord* options, int32_t bitRate, int32_t inputBytes,
                           int32_t* out);
  int32_t (*SetFrameSize)(const G729OptionRecord* options, void* handle, int32_t size);
};

// The "VYN_G729A" module.
const CodecModuleFunctions& G729AnnexAModule();

// The "VYN_G729I" module: the same interface, records and statuses, coding
// the 8 kbit/s frame at full complexity (adaptive perceptual weighting, full
// pitch and codebook searches, fractional-delay long-term post-filter). Its
// frames are ordinary 8 kbit/s G.729 frames. The 6.4 and 11.8 kbit/s rates
// of the multi-rate coder are not offered: BankSizes and Init refuse them
// with -4, and GetInfo lists 8000 as the only bit rate.
const CodecModuleFunctions& G729FullComplexityModule();

}  // namespace g729

#endif  // CODEC_G729_CODEC_MODULE_H_
