// The G.729 slot of the voice engine's audio coding module: seven plain
// functions that create, initialise, run and release one encoder or one
// decoder instance over the "VYN_G729A" codec module (payload type 18,
// 8000 Hz, 10-ms frames of 80 samples and 10 bytes).
//
// Ownership: the create functions allocate the adapter record; every
// initialisation allocates the information block, the bank descriptors and
// the banks through the aligned allocator; G729_Free releases all of them.
// Threads: an adapter is used by one thread at a time; adapters share only
// the read-only module table and the processor dispatch index.
//
// Results: 0 or a count on success, -1 on failure.
#ifndef CODEC_G729_ADAPTER_H_
#define CODEC_G729_ADAPTER_H_

#include <cstdint>

#include "codec/g729/codec_module.h"

namespace g729 {

struct G729Adapter {
  const CodecModuleFunctions* functions;  // the "VYN_G729A" table
  int32_t bankCount;                      // banks the module asked for (2)
  G729CodecInfo* info;                    // owned
  G729MemoryBank* banks;                  // owned, each bank pointer owned too
  void* handle;                           // codec handle (inside bank 0)
};

// Selects the processor variants, then allocates an adapter into *out (null
// when the allocation fails). -1 for a null out or a failed allocation.
int32_t G729_CreateEncoder(G729Adapter** out);
// The same without the processor selection.
int32_t G729_CreateDecoder(G729Adapter** out);

// Initialises (or re-initialises, releasing the earlier memory) for encoding.
// dtx, the engine's request for discontinuous transmission, is accepted and
// not used: the encoder always sends speech frames.
int32_t G729_InitEncoder(G729Adapter* adapter, int32_t dtx);
int32_t G729_InitDecoder(G729Adapter* adapter);

// Encodes count / 80 frames (a remainder below 80 samples is not read) into
// out, 10 bytes per frame; returns the bytes written in the low 16 bits, or
// -1 (frames already written stay in out).
int32_t G729_Encode(G729Adapter* adapter, const int16_t* samples, int16_t count, uint8_t* out);

// Decodes length / 10 frames of 10 bytes into 80 samples each. A trailing
// 2-byte SID frame (a peer's discontinuous transmission) is decoded as comfort
// noise into 80 more samples; any other remainder is ignored and never read.
// Returns the number of samples written, or -1.
int32_t G729_Decode(G729Adapter* adapter, const uint8_t* bitstream, int16_t length,
                    int16_t* samples);

// Releases the banks, the descriptors, the information block and the record;
// a null adapter does nothing. Returns 0.
int32_t G729_Free(G729Adapter* adapter);

}  // namespace g729

#endif  // CODEC_G729_ADAPTER_H_
