/*
 * Holds a fixed table of four codecs and builds the encoder or decoder for an entry. A caller
 * finds an index by name and rate, turns it into a kind with KindOf, and passes that kind to
 * MakeEncoder or MakeDecoder. G.711 objects keep just a choice of law, while G.729 objects own an
 * adapter that has to be opened before use, which the two factory functions do. Failures come back
 * as -1 or null.
 */
#include "media/voice_codecs.h"

#include <cctype>

#include "codec/g729/adapter.h"
#include "media/g711.h"

namespace webrtc::voe {

namespace {

const CodecInst kCodecs[] = {
    {0, "PCMU", 8000, 160, 1, 64000},
    {8, "PCMA", 8000, 160, 1, 64000},
    {18, "G729", 8000, 160, 1, 8000},
    {101, "telephone-event", 8000, 160, 1, 0},
};
// Runs parallel to kCodecs: entry i here is the kind of entry i there, so a codec added, removed
// or moved in one table needs the same change in the other.
const CodecKind kKinds[] = {CodecKind::kPcmu, CodecKind::kPcma, CodecKind::kG729,
                            CodecKind::kTelephoneEvent};
constexpr int kCodecTotal = static_cast<int>(sizeof(kCodecs) / sizeof(kCodecs[0]));

bool SameName(const char* a, const char* b) {
  for (size_t i = 0; i < 32; i++) {
    // std::tolower is undefined for negative values other than EOF, hence the cast from a possibly
    // signed char.
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
    // The characters already matched, so a zero here means both names ended together. A name that
    // is just a prefix of the other fails on the line above.
    if (ca == 0) return true;
  }
  return true;
}

class G711Encoder : public SpeechEncoder {
 public:
  explicit G711Encoder(bool ulaw) : ulaw_(ulaw) {}
  int Encode(const int16_t* samples, int count, uint8_t* out, size_t cap) override {
    // G.711 writes one byte per sample, so the sample count is also the space needed in out.
    if (count < 0 || static_cast<size_t>(count) > cap) return -1;
    if (ulaw_) EncodeUlaw(samples, count, out);
    else EncodeAlaw(samples, count, out);
    return count;
  }

 private:
  bool ulaw_;
};

class G711Decoder : public SpeechDecoder {
 public:
  explicit G711Decoder(bool ulaw) : ulaw_(ulaw) {}
  int SamplesFor(size_t bytes) const override { return static_cast<int>(bytes); }
  int Decode(const uint8_t* payload, size_t bytes, int16_t* out, int cap) override {
    if (cap < 0) return -1;
    size_t n = bytes < static_cast<size_t>(cap) ? bytes : static_cast<size_t>(cap);
    if (ulaw_) DecodeUlaw(payload, n, out);
    else DecodeAlaw(payload, n, out);
    return static_cast<int>(n);
  }

 private:
  bool ulaw_;
};

constexpr int kG729FrameSamples = 80;
constexpr int kG729FrameBytes = 10;
constexpr int kG729SidBytes = 2;

class G729Encoder : public SpeechEncoder {
 public:
  ~G729Encoder() override { g729::G729_Free(adapter_); }
  bool Open() {
    // The two calls report success differently: exactly 0 from creation, zero or more from
    // initialisation. If the second fails, the destructor still frees the adapter made by the
    // first.
    return g729::G729_CreateEncoder(&adapter_) == 0 && adapter_ &&
           g729::G729_InitEncoder(adapter_, 0) >= 0;
  }
  int Encode(const int16_t* samples, int count, uint8_t* out, size_t cap) override {
    // The adapter takes the count as int16_t, so a larger one is refused before the narrowing
    // cast. Zero passes as a multiple of 80.
    if (count < 0 || count % kG729FrameSamples != 0 || count > 32767) return -1;
    // Each 80 samples may need 10 bytes: 160 samples require a cap of at least 20.
    if (static_cast<size_t>(count / kG729FrameSamples * kG729FrameBytes) > cap) return -1;
    int32_t r = g729::G729_Encode(adapter_, samples, static_cast<int16_t>(count), out);
    return r < 0 ? -1 : static_cast<int>(r & 0xFFFF);
  }

 private:
  g729::G729Adapter* adapter_ = nullptr;
};

class G729Decoder : public SpeechDecoder {
 public:
  ~G729Decoder() override { g729::G729_Free(adapter_); }
  bool Open() {
    return g729::G729_CreateDecoder(&adapter_) == 0 && adapter_ &&
           g729::G729_InitDecoder(adapter_) >= 0;
  }
  int SamplesFor(size_t bytes) const override {
    size_t frames = bytes / kG729FrameBytes;
    // A 2-byte remainder counts as one more full frame of time: 22 bytes give 2 + 1 frames, or 240
    // samples. Other remainders add nothing.
    if (bytes % kG729FrameBytes == kG729SidBytes) frames++;
    return static_cast<int>(frames * kG729FrameSamples);
  }
  int Decode(const uint8_t* payload, size_t bytes, int16_t* out, int cap) override {
    if (cap < 0) return -1;
    // Only whole frames that fit the output are handed over.
    size_t maxFrames = static_cast<size_t>(cap) / kG729FrameSamples;
    size_t frames = bytes / kG729FrameBytes;
    size_t length;
    // With no room beyond the whole frames, a trailing 2-byte frame is dropped too: 22 bytes with
    // cap 160 pass on 20, with cap 240 all 22.
    if (frames >= maxFrames) {
      length = maxFrames * kG729FrameBytes;
    } else {
      length = frames * kG729FrameBytes;
      if (bytes % kG729FrameBytes == kG729SidBytes) length += kG729SidBytes;
    }
    if (length == 0) return 0;
    int32_t r = g729::G729_Decode(adapter_, payload, static_cast<int16_t>(length), out);
    return r < 0 ? -1 : static_cast<int>(r);
  }

 private:
  g729::G729Adapter* adapter_ = nullptr;
};

}  // namespace

int CodecCount() { return kCodecTotal; }

const CodecInst* CodecAt(int index) {
  return index >= 0 && index < kCodecTotal ? &kCodecs[index] : nullptr;
}

int FindCodecIndex(const char* plname, int plfreq) {
  if (!plname) return -1;
  for (int i = 0; i < kCodecTotal; i++) {
    if (kCodecs[i].plfreq == plfreq && SameName(kCodecs[i].plname, plname)) return i;
  }
  return -1;
}

// Does no range check, so a -1 from FindCodecIndex must be ruled out first.
CodecKind KindOf(int index) { return kKinds[index]; }

bool IsValidPacketSize(int index, int pacsize) {
  if (index < 0 || index >= kCodecTotal) return false;
  // Samples in 10 ms: 80 at 8000 Hz. Sizes from 80 to 480 in steps of 80 pass, so 160 is accepted
  // and 200 is not.
  int frame = kCodecs[index].plfreq / 100;
  return pacsize >= frame && pacsize <= 6 * frame && pacsize % frame == 0;
}

std::unique_ptr<SpeechEncoder> MakeEncoder(CodecKind kind) {
  switch (kind) {
    case CodecKind::kPcmu: return std::make_unique<G711Encoder>(true);
    case CodecKind::kPcma: return std::make_unique<G711Encoder>(false);
    case CodecKind::kG729: {
      auto e = std::make_unique<G729Encoder>();
      // Returning null here keeps an encoder without a working adapter from reaching a caller.
      if (!e->Open()) return nullptr;
      return e;
    }
    default: return nullptr;
  }
}

std::unique_ptr<SpeechDecoder> MakeDecoder(CodecKind kind) {
  switch (kind) {
    case CodecKind::kPcmu: return std::make_unique<G711Decoder>(true);
    case CodecKind::kPcma: return std::make_unique<G711Decoder>(false);
    case CodecKind::kG729: {
      auto d = std::make_unique<G729Decoder>();
      if (!d->Open()) return nullptr;
      return d;
    }
    default: return nullptr;
  }
}

}  // namespace webrtc::voe
