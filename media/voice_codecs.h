// The engine's codec table and the speech encoders and decoders behind it:
// PCMU and PCMA (G.711) and G.729 through the codec's adapter. Each encoder
// or decoder object serves one channel direction on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/voice_engine.h"

namespace webrtc::voe {

enum class CodecKind { kPcmu, kPcma, kG729, kTelephoneEvent };

int CodecCount();
// The table entry, or null past the end.
const CodecInst* CodecAt(int index);
// The table index of the codec named plname (letters in any case) at plfreq,
// or -1.
int FindCodecIndex(const char* plname, int plfreq);
CodecKind KindOf(int index);
// Whether pacsize is a packet size the codec can send (a whole number of
// 10-ms frames, 10 to 60 ms).
bool IsValidPacketSize(int index, int pacsize);

class SpeechEncoder {
 public:
  virtual ~SpeechEncoder() {}
  // Encodes samples (a multiple of 80 at 8000 Hz) into out; answers the bytes
  // written, or -1.
  virtual int Encode(const int16_t* samples, int count, uint8_t* out, size_t cap) = 0;
};

class SpeechDecoder {
 public:
  virtual ~SpeechDecoder() {}
  // How many samples a payload of bytes decodes to (what the jitter buffer
  // needs to place it in time).
  virtual int SamplesFor(size_t bytes) const = 0;
  // Decodes at most cap samples' worth of the payload (the rest is ignored);
  // answers the samples written, or -1.
  virtual int Decode(const uint8_t* payload, size_t bytes, int16_t* out, int cap) = 0;
};

// Null for telephone-event or when the codec cannot be set up.
std::unique_ptr<SpeechEncoder> MakeEncoder(CodecKind kind);
std::unique_ptr<SpeechDecoder> MakeDecoder(CodecKind kind);

}  // namespace webrtc::voe
