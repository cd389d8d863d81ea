// The receive side's reorder and jitter buffer of one channel. Packets are
// kept by timestamp; playout starts once 40 ms are buffered and pulls 10-ms
// frames in timestamp order, decoding on the way. A missing stretch is
// concealed by repeating the last frame (at half level, at most twice) and
// then silence. A stretch is skipped when later packets have arrived (a
// loss); when nothing has, the play position is held until 40 ms are
// buffered again (a stall), so the delay follows the network. Packets that
// arrive after their time are dropped; when more than 120 ms pile up the
// oldest go, down to 60 ms.
//
// Threads: Insert (receive thread) and GetFrame (playout thread) may run at
// once; the buffer has its own lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

#include "media/voice_codecs.h"
#include "runtime/locks.h"

namespace webrtc::voe {

class JitterBuffer {
 public:
  static constexpr int kTargetMs = 40;
  static constexpr int kHighWaterMs = 120;
  static constexpr int kTrimToMs = 60;
  static constexpr size_t kMaxPackets = 64;
  static constexpr int kMaxPayload = 1500;

  JitterBuffer();
  ~JitterBuffer();
  JitterBuffer(const JitterBuffer&) = delete;
  JitterBuffer& operator=(const JitterBuffer&) = delete;

  // Clock rate of the stream and the decoder to use (owned by the caller,
  // alive until the next Configure or the buffer's end). Clears the buffer.
  void Configure(int rate, SpeechDecoder* decoder);
  // Drops everything buffered and waits for a new stream.
  void Reset();
  // A speech packet (the decoder's payload). A new SSRC restarts the buffer.
  void Insert(uint32_t ssrc, uint16_t sequence, uint32_t timestamp, const uint8_t* payload,
              size_t length);
  // One 10-ms frame (rate / 100 samples) into out: decoded speech,
  // concealment or silence. Answers true when speech (decoded or repeated)
  // came out.
  bool GetFrame(int16_t* out);

  // Counters for the tests and the RTCP reports.
  struct Stats {
    uint32_t received = 0;
    uint32_t late = 0;        // arrived after their time (or duplicated)
    uint32_t concealed = 0;   // 10-ms frames repeated or silenced in a gap
    uint32_t trimmed = 0;     // dropped when too much was buffered
  };
  Stats GetStats();

 private:
  struct Packet {
    uint16_t sequence;
    int samples;
    std::vector<uint8_t> payload;
  };
  int64_t Extend(uint32_t timestamp) const;
  int64_t BufferedEnd() const;
  void ResetLocked();
  void Trim();

  CriticalSection lock_;
  int rate_ = 8000;
  int frame_ = 80;
  SpeechDecoder* decoder_ = nullptr;
  std::map<int64_t, Packet> packets_;  // by extended timestamp
  bool haveSsrc_ = false;
  uint32_t ssrc_ = 0;
  bool haveReference_ = false;
  int64_t reference_ = 0;   // extended timestamp the unwrapping is relative to
  bool playing_ = false;
  bool rebuffering_ = false;   // ran dry: holding the play position until 40 ms are back
  int64_t nextTimestamp_ = 0;  // extended timestamp of the next sample to play
  std::vector<int16_t> decoded_;  // decoded samples not yet played
  std::vector<int16_t> lastFrame_;
  int repeats_ = 0;
  int emptyFrames_ = 0;
  Stats stats_;
};

}  // namespace webrtc::voe
