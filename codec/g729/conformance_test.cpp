// Conformance of the encoder and decoder with the reference vectors in
// testdata/conformance/: every input encodes to the recorded bitstream byte for
// byte (voice-activity detection off and on), and every recorded bitstream
// decodes to the recorded samples, in every processor slot the host runs.
//
// Each run prints per-vector figures: frames whose bytes or samples match, and
// the signal-to-error ratio of the decoded samples against the recorded ones.
// The codec does not reproduce the vectors exactly yet; every figure is held at
// least at its recorded floor (kFloors) so that no change loses ground, and
// every processor slot must give the generic slot's figures exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/codec_module.h"
#include "codec/g729/dispatch.h"
#include "codec/g729/encoder.h"
#include "codec/g729/testing/conformance_figures.h"
#include "codec/g729/testing/forced_slot.h"
#include "codec/g729/testing/module_instance.h"
#include "codec/g729/testing/testdata_dir.h"
#include "codec/g729/tools/read_file.h"

namespace g729 {
namespace {

using Figures = ConformanceFigures;

Figures RunVector(const std::string& name, bool vad) {
  const Figures fig = MeasureConformanceVector(name, vad);
  EXPECT_TRUE(fig.complete) << name << (vad ? ".b" : ".a")
                            << ": vector missing, or its files of unequal lengths";
  EXPECT_TRUE(fig.callsOk) << name << (vad ? ".b" : ".a") << ": a frame call failed";
  return fig;
}

// Floors of the figures per vector: bitstream frames that match, decoded
// frames that match, decoded signal-to-error ratio in dB, and with
// voice-activity detection on the frames coded as the same kind (speech, SID
// or nothing: the activity decisions and the SID choices).
// leadA and leadB count the leading frames that must decode sample for
// sample (without and with voice-activity detection): a vector that decodes
// exactly throughout has its frame count there.
struct Floor {
  const char* name;
  size_t encodedA, decodedA;
  double snrA;
  size_t encodedB, decodedB;
  double snrB;
  size_t kindsB;
  size_t leadA, leadB;
};
// The tones' signal-to-error ratio fell from 39.45 dB to 34.4 dB when the
// decoder took the exactly rounded cosine for its filters (every speech
// vector gained 5 to 8 dB and more matching frames); none of their frames
// matches either way.
// The encoded floors of speech_gb, speech_f and pauses without voice-activity
// detection fell (15, 3, 19 to 13, 2, 14) when the second LSF stage took the
// codebook-minus-target difference: frames after the first mismatch match
// only by chance, while the LSP indices chosen from the recorded predictor
// state agree in more frames of every vector.
// When a positive fixed-codebook pulse became +8192 (the first tone frame now
// decodes sample for sample, and speech_f, loud and pauses match more
// frames), speech_de without voice-activity detection fell from 100 to 70
// decoded frames: its quiet stretches after speech matched every frame
// before and now match every other one, because the post-processing
// filter's slowly decaying memory carries the (still inexact) speech before
// them; encoded matches after the first mismatch moved by chance (pauses 14
// to 13, loud 15 to 14).
// When the LSP quantiser took the exactly rounded arc cosine for its
// frequencies, the encoded matches without voice-activity detection rose
// (speech_gb 15 to 18, speech_de 5 to 14, pauses 13 to 27, loud 14 to 19);
// speech_f fell from 2 to 1 and pauses with voice-activity detection from
// 163 to 161: frames after the first mismatch, which match by chance.
// When the gain control rounded its 0.9 * gain step, every vector gained
// 0.1 to 1 dB and the vectors without voice-activity detection 2 to 38
// matching frames (the first sweep frame decodes exactly), while with it
// speech_gb, speech_de and loud lost 2, 2 and 4 frames of their quiet
// stretches (again the post-processing filter's memory of inexact speech).
// When the harmonic post-filter rounded the sum of its two weighted products
// once and the tilt took the rounded lag correlation, the matching frames
// rose from 492 to 534 without and from 605 to 630 with voice-activity
// detection and every ratio rose; speech_gb and speech_de without it fell
// from 95 to 87 and from 108 to 102 frames.
// When the decoder's pitch sharpening rounded each product to the nearest
// integer with halves away from zero, the matching frames rose from 534 to
// 557 without and from 630 to 637 with voice-activity detection, no vector
// losing any, and the ratios of speech_f and pauses rose by 0.2 to 0.9 dB;
// the sweep's fell from 30.88 to 30.82 dB (its frames after the first
// mismatch, which differ anyway).
// When the encoder took the decoder's rounded code gain (it truncated before,
// so its excitation and filter memories drifted from the decoder's from the
// first quiet frame on), the encoded matches rose from 79 to 82 without and
// from 398 to 400 with voice-activity detection (speech_f 1 to 3, pauses 27
// to 30 and 161 to 162, speech_gb with it 77 to 78); speech_gb and speech_de
// without it fell from 18 to 17 and from 14 to 13: frames after the first
// mismatch, which match by chance.
// When a silent filtered adaptive vector made the gain pre-selection start
// from the first rows, the first frames of speech_gb, sweep and tones took
// the recorded gain indices (speech_gb's first two frames encode exactly),
// and the encoded matches rose from 82 to 85 without and from 400 to 402 with
// voice-activity detection.
// When the encoder sharpened its impulse response and its code vector with
// the decoder's rounding (halves away from zero; it truncated before, so its
// excitation was not the one the decoder builds), the encoded matches rose
// from 85 to 86 without voice-activity detection (speech_gb 18 to 20, loud
// 19 to 20) and stayed at 402 with it (pauses 162 to 163); speech_f and
// pauses without it fell from 3 to 2 and from 30 to 29, and speech_gb with it
// from 80 to 79: frames after the first mismatch, which match by chance.
// When the harmonic post-filter took a third truncated (10922) for the
// delayed samples of a pitch gain above one and the rest of 1.0 (21846) for
// the current ones, loud gained 3 decoded frames with and without
// voice-activity detection (557 to 560 and 637 to 640), no vector losing any.
// When the tilt coefficient took its two correlations normalised by the
// energy's shift before their high halves (it read them unshifted, a
// coefficient in steps of about 64), the matching frames rose from 560 to 565
// without and from 640 to 641 with voice-activity detection and every ratio
// but the tones' rose (0.03 to 0.2 dB; tones 34.77 to 34.75 dB, its frames
// after the first mismatch). Frames of real signal were gained (speech_gb
// frames 105, 348 and 1000 decode exactly now, as do fourteen quiet pauses
// frames), while silent stretches after speech (level 0, where a frame
// matches or misses by a single unit carried in the filters' memories) moved
// by chance: speech_de without voice-activity detection fell from 121 to 90
// and loud from 98 to 82, with it speech_de fell from 126 to 124 and loud
// from 111 to 104.
// When the harmonic post-filter's search took the residual at a quarter
// rounded to the nearest (it truncated, and the common half-unit offset of
// quiet samples correlated with itself and switched the filter on in
// near-silence), the matching frames rose from 565 to 618 without and from
// 641 to 649 with voice-activity detection. Subframes that follow an exactly
// decoded one show it directly: 21 more of them decode exactly and none
// fewer, the ringing at the start of speech_gb frame 2 and its onset in the
// second subframe come out exactly, and the harmonic filter's second tones
// subframe switches on as recorded. speech_gb without voice-activity
// detection fell from 109 to 105 frames and speech_de with it from 124 to
// 120 (quiet stretches after inexact speech, carried in the post-processing
// filter's memory); the ratios moved by -1.0 to +0.8 dB (speech_f without it
// 43.88 to 42.85, with it 41.39 to 42.23 dB), set by the loud frames that
// differ anyway.
// When the gain quantiser held the optimal pitch gain that its pre-selection
// aims at to 16.0 (a filtered adaptive vector of a few units had sent it to
// the saturated 64.0, which kept the first-stage window off the top rows the
// recorded streams take), loud.a frame 349, which follows an exact frame,
// encodes exactly with the recorded pair (7, 11); the encoded frames rose from
// 86 to 88 without voice-activity detection (speech_gb 995, pauses 2218 and
// loud 349 gained, pauses 2888 lost) and from 402 to 403 with it (loud 482),
// the decoded figures unchanged.
// When the encoder took the decoder's rounded cosine for its quantised LSP
// (speech and SID) and its target memory the filtered excitation rounded
// once (it truncated the adaptive and the fixed part separately), the
// decisions held to the recorded streams (DecisionsHeldToTheRecordedStreams
// below) rose in every step that follows the LSP: pitch delay 908 to 924 and
// 920 to 937 per mille, codebook positions 792 to 834 and 799 to 838, signs
// 864 to 886 and 868 to 887, gains 799 to 822 and 813 to 830. The matching
// frames without voice-activity detection fell from 88 to 82 (speech_gb 21
// to 19, speech_f 2 to 1, speech_de 15 to 13, loud 21 to 20: runs after the
// first mismatch, which chance ends), with it they rose from 403 to 408
// (speech_gb 79 to 85, pauses 163 to 162); the decoded figures are the
// decoder's and stay.
// When the second LSF stage measured each half's error on the frequencies
// (scaled by the predictor set's sum, as the distance that picks the set
// does), its halves held to the recorded streams rose from 657 to 685 per
// mille (in speech_gb alone 101 frames gained and 24 lost); the matching
// frames moved by chance, without voice-activity detection from 82 to 81
// (speech_gb 19 to 22, speech_de 13 to 12, pauses 29 to 27, loud 20 to 19),
// with it from 408 to 402 (speech_gb 85 to 78, pauses 162 to 161, loud 74 to
// 76).
// When the LSP root search kept one reference value per polynomial walk (the
// value at the walk's start or the last root, standing for the upper end of
// a top-quarter bracket) and took up the walk after a root at the grid point
// below its bracket, the LSP decisions held to the recorded streams rose from
// 852 to 928 and from 685 to 872 per mille; the voice-activity decisions
// matched in more frames (speech_gb 1165 to 1166, speech_f 778 to 784,
// pauses 3098 to 3104) and the matching frames rose without voice-activity
// detection from 81 to 99 (speech_gb 22 to 18, speech_f 1 to 11, speech_de 12
// to 5, pauses 27 to 44, loud 19 to 21), with it from 402 to 427 (speech_gb
// 78 to 80, speech_f 3 to 12, speech_de 84 to 85, pauses 161 to 172, loud 76
// to 78).
// When the autocorrelation's r[0] became twice the energy without the added 1
// (which in quiet frames acted as a noise floor of its own), the LSP
// decisions held rose from 928 to 931 and from 872 to 880 per mille and the
// matching frames without voice-activity detection from 99 to 165 (speech_gb
// 18 to 24, speech_f 11 to 8, speech_de 5 to 14, pauses 44 to 65, loud 21 to
// 54); with it they moved from 427 to 419 (speech_gb 80 to 79, speech_f 12
// to 8, pauses 172 to 169, and pauses' voice-activity decisions 3104 to
// 3103).
// When the encoder kept its code gain truncated to the Q1 step (the decoder
// rounds it), the decisions held to the recorded streams rose in every step
// after the LSP: pitch delay 924 to 931 and 937 to 944 per mille, codebook
// positions 834 to 842 and 838 to 849, signs 886 to 889 and 887 to 895, gains
// 822 to 824 and 830 to 832. The matching frames moved by chance, without
// voice-activity detection from 165 to 167 (speech_f 8 to 9, pauses 65 to
// 66), with it from 419 to 422 (speech_gb 79 to 87, speech_f 8 to 7,
// speech_de 85 to 86, pauses 169 to 165, loud 78 to 77); the decoded figures
// are the decoder's and stay.
// The full-scale square waves (square) came in with the figures they had
// then: 39.19 dB without and 28.53 dB with voice-activity detection. With it
// the loss was the comfort noise of the stretch after the 300 Hz half: from
// frame 188 on an untransmitted frame's second subframe departed by nearly
// full scale. The comfort noise there runs at the loudest SID gain, and its
// pulse gain was limited to 5000 where the root asked for up to 5515; without
// the limit square with voice-activity detection rose from 28.53 to 42.70 dB
// (frames 188 and 189 alone had carried 94 % of its error), no other vector
// moving.
// When the voice-activity detection held voice for the first 11 frames of
// every run of noise decisions (its smoothing looking at the decisions before
// that hangover), the frames coded as the same kind rose from 7792 to 8342 of
// 8360 (speech_gb 1166 to 1265, speech_f 784 to 841, speech_de 861 to 937,
// pauses 3103 to 3336, loud 1180 to 1263, tones 298 to 300): the recorded
// streams send speech through short pauses and for 11 frames into long ones.
// The matching frames with voice-activity detection rose from 422 to 552
// (speech_gb 87 to 97, speech_f 7 to 15, speech_de 86 to 92, pauses 165 to
// 231, loud 77 to 117).
// The decoder's synthesis took its filter with 24 fractional bits instead of
// 12 and the fixed code and its gain went back to +8191 pulses and the
// truncated gain: a double-precision decoder had shown that rounding the
// synthesis coefficients to 12 bits alone cost the tones 8 dB and the sweep
// 2 dB against the recorded outputs, while the post-filter's coefficients
// made no difference. Signal-to-error ratios without and with voice-activity
// detection moved: speech_gb 42.87 to 42.98 and 43.85 to 42.88, speech_f
// 42.85 to 44.45 and 42.23 to 43.92, speech_de 44.85 to 44.92 and 44.69 to
// 44.80, pauses 41.96 to 42.01 and 42.24 to 42.97, loud 45.29 to 46.20 and
// 45.51 to 46.37, sweep 30.84 to 33.13 (both), tones 34.74 to 40.58 (both),
// square 39.19 to 39.58 and 42.70 to 42.60. The frames that decoded sample
// for sample (mostly near-silent ones, which the rounded gain and the +8192
// pulses had happened to hit) fell with them.
// The synthesis filters with a memory took the wrapping sum with only the
// output clamped (status 12 for a clamped output), where they had clipped the
// running sum after every doubled product and the shift up to Q31: every
// figure of every vector, with and without voice-activity detection, stayed
// exactly as it was (speech_gb 42.98 and 42.88 dB, loud 46.20 and 46.37,
// sweep 33.13, tones 40.58, square 39.58 and 42.60; the same matching frames
// and decisions held).
// The residual filters took the wrapping sum and the low 16 bits of the
// shifted value (they had clipped the running sum and saturated the output):
// again every figure of every vector stayed exactly as it was.
// The pitch sharpening of the code vector and the impulse response took each
// product shifted toward minus infinity (it had rounded halves away from
// zero, which had gained frames when the pulses were +8192): the decoded
// figures moved on the loud vectors only, sweep 33.13 to 32.99 dB (with and
// without voice-activity detection), square 39.58 to 39.81 and 42.60 to
// 42.73 dB, speech_f without it 44.45 to 44.43 dB, the rest unchanged, so
// the rounding is not measurably better and the shift stays. Encoded matches
// (frames after the first mismatch) moved by chance: pauses 66 to 65 and 231
// to 228, speech_f with voice-activity detection 15 to 13; the decisions held
// to the recorded streams lost one per mille in the codebook positions (842
// to 841, 849 to 848) and the second signs (895 to 894).
// Measured again with the shifted sharpening: the comfort noise's pulse gain
// held to at most 5000 takes square with voice-activity detection from 42.73
// to 42.16 dB, its magnitude held to 5000 to 28.53 dB, no other vector
// moving; the gain stays unlimited.
// The positive pulse, both ways: the encoder's excitation with +8192 (kept)
// encodes 169 frames (A) and 604 (B) as recorded, with +8191 154 and 594
// (speech_f.a 9 to 3, pauses.a 65 to 58, loud.a 54 to 49, pauses.b 228 to
// 218; speech_gb and speech_de one or two more). The decoder with +8191
// (kept) decodes 4 (A) and 418 (B) frames exactly; with +8192 372 and 542,
// but its ratio falls on 13 of the 16 vectors (tones 40.58 to 37.22 dB,
// pauses.b 42.97 to 40.55, speech_f.a 44.43 to 43.29) and below their floors.
constexpr Floor kFloors[] = {
    {"speech_gb", 24, 0, 42.9, 97, 80, 42.85, 1265, 0, 1},
    {"speech_f", 9, 0, 44.4, 13, 1, 43.9, 841, 0, 1},
    {"speech_de", 14, 1, 44.85, 92, 91, 44.75, 937, 0, 2},
    {"pauses", 65, 3, 41.95, 228, 171, 42.95, 3336, 0, 1},
    {"loud", 54, 0, 46.15, 117, 75, 46.35, 1263, 0, 1},
    {"sweep", 0, 0, 32.95, 0, 0, 32.95, 400, 0, 0},
    {"tones", 0, 0, 40.55, 0, 0, 40.55, 300, 0, 0},
    {"square", 3, 0, 39.55, 57, 0, 42.55, 393, 0, 0},
};

ptrdiff_t FirstOrNone(size_t frame) {
  return frame == SIZE_MAX ? -1 : static_cast<ptrdiff_t>(frame);
}

void CheckAllVectors(bool vad) {
  ForcedSlot restore;
  std::vector<Figures> generic;
  for (int32_t slot = kSlotGeneric; slot <= HostMaxDispatchIndex(); ++slot) {
    SetCpuDispatchIndexForTesting(slot);
    for (size_t v = 0; v < std::size(kFloors); ++v) {
      const Floor& floor = kFloors[v];
      const Figures fig = RunVector(floor.name, vad);
      std::printf(
          "[%s] %s.%s: encoded %zu/%zu (kinds %zu) decoded %zu/%zu, %.2f dB (first mismatch %td, %td)\n",
          DispatchSlotName(slot), floor.name, vad ? "b" : "a", fig.encodedMatch, fig.frames,
          fig.kindMatch, fig.decodedMatch, fig.frames, fig.decodedSnrDb,
          FirstOrNone(fig.firstEncodedMismatch), FirstOrNone(fig.firstDecodedMismatch));
      EXPECT_GE(fig.kindMatch, vad ? floor.kindsB : fig.frames) << floor.name;
      EXPECT_GE(fig.encodedMatch, vad ? floor.encodedB : floor.encodedA) << floor.name;
      EXPECT_GE(fig.decodedMatch, vad ? floor.decodedB : floor.decodedA) << floor.name;
      EXPECT_GE(fig.decodedSnrDb, vad ? floor.snrB : floor.snrA) << floor.name;
      // SIZE_MAX when every frame decodes exactly.
      EXPECT_GE(fig.firstDecodedMismatch, vad ? floor.leadB : floor.leadA) << floor.name;
      if (slot == kSlotGeneric) {
        generic.push_back(fig);
        continue;
      }
      // Every slot gives the generic slot's bytes and samples.
      EXPECT_EQ(fig.encodedMatch, generic[v].encodedMatch) << floor.name << " slot " << slot;
      EXPECT_EQ(fig.kindMatch, generic[v].kindMatch) << floor.name << " slot " << slot;
      EXPECT_EQ(fig.firstEncodedMismatch, generic[v].firstEncodedMismatch) << floor.name;
      EXPECT_EQ(fig.decodedMatch, generic[v].decodedMatch) << floor.name << " slot " << slot;
      EXPECT_EQ(fig.decodedSnrDb, generic[v].decodedSnrDb) << floor.name << " slot " << slot;
    }
  }
}

// Decisions held to the recorded streams (voice-activity detection off): each
// frame is encoded from the state that the recorded stream leads to, and each
// decision (LSP indices, pitch delay, codebook positions and signs, gains) is
// compared with the recorded one before the recorded one is kept. The
// matching frames above count runs that one early difference ends; these
// count every decision on its own. Floors in per mille of the decisions of
// all vectors together, in the order of the speech parameters (entry 3, the
// parity, is no decision).
constexpr int64_t kHeldFloors[11] = {931, 880, 931, 0, 841, 889, 824, 944, 848, 894, 832};

void RunHeld(const std::string& name, G729HeldTally* tally) {
  const std::vector<int16_t> input = ConformanceSamples(ReadConformanceFile(name + ".pcm"));
  const std::vector<RecordedFrame> frames = SplitRecordedFrames(ReadConformanceFile(name + ".a.bit"), false);
  const size_t count = input.size() / kG729FrameSamples;
  ASSERT_EQ(frames.size(), count) << name;
  ModuleInstance encoder(kDirectionEncode, 0);
  ASSERT_EQ(encoder.status(), 0);
  auto* state = reinterpret_cast<G729EncoderState*>(static_cast<uint8_t*>(encoder.handle()) +
                                                    kG729HandleHeaderSize);
  for (size_t f = 0; f < count; ++f) {
    int16_t recorded[kSpeechParamCount];
    G729UnpackSpeech(frames[f].payload.data(), recorded);
    uint8_t produced[kSpeechFrameBytes] = {};
    ASSERT_EQ(G729EncodeFrameHeld(state, input.data() + f * kG729FrameSamples, recorded, produced,
                                  tally),
              0);
    // Held to it, the encoder writes the recorded frame.
    ASSERT_EQ(std::vector<uint8_t>(produced, produced + kSpeechFrameBytes), frames[f].payload)
        << name << " frame " << f;
  }
}

TEST(Conformance, DecisionsHeldToTheRecordedStreams) {
  ForcedSlot restore;
  G729HeldTally generic{};
  for (int32_t slot = kSlotGeneric; slot <= HostMaxDispatchIndex(); ++slot) {
    SetCpuDispatchIndexForTesting(slot);
    G729HeldTally tally{};
    for (const Floor& floor : kFloors) {
      // The square waves test the arithmetic at full scale; the floors here
      // count the decisions on the other vectors.
      if (std::string(floor.name) != "square") RunHeld(floor.name, &tally);
    }
    int64_t perMille[kSpeechParamCount];
    std::printf("[%s] decisions held to the recorded streams, per mille:", DispatchSlotName(slot));
    for (int i = 0; i < kSpeechParamCount; ++i) {
      perMille[i] = tally.total[i] > 0 ? 1000 * tally.agree[i] / tally.total[i] : 0;
      std::printf(" %lld", static_cast<long long>(perMille[i]));
    }
    std::printf("\n");
    for (int i = 0; i < kSpeechParamCount; ++i) {
      EXPECT_GE(perMille[i], kHeldFloors[i]) << "parameter " << i;
    }
    if (slot == kSlotGeneric) {
      generic = tally;
      continue;
    }
    for (int i = 0; i < kSpeechParamCount; ++i) {
      EXPECT_EQ(tally.agree[i], generic.agree[i]) << "parameter " << i << " slot " << slot;
      EXPECT_EQ(tally.total[i], generic.total[i]) << "parameter " << i << " slot " << slot;
    }
  }
}

TEST(Conformance, AnnexAVectorsHoldTheirFigures) { CheckAllVectors(false); }

TEST(Conformance, AnnexBVectorsHoldTheirFigures) { CheckAllVectors(true); }

}  // namespace
}  // namespace g729
