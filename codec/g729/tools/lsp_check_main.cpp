// Checks the encoder's LP analysis and LSP quantiser against a recorded
// bitstream one frame at a time, independently of everything after the LSP
// indices: each frame's input goes through the pre-processing high-pass
// filter, the analysis window, the autocorrelation, the lag window, the
// Levinson-Durbin recursion, the root search and the quantiser search, and
// the chosen indices are compared with the recorded ones. The predictor
// memory then follows the recorded indices, so one differing frame does not
// spoil the next.
//   g729_lsp_check [--detail N] [--rows] [--stages] <vector folder> <name>
// reads <name>.pcm and <name>.a.bit (voice-activity detection off). Prints
// the frames whose indices differ (recorded/ours: predictor set and first
// stage, lower and upper second stage) with the weighted distances of both
// choices as our search measures them, and a summary count. --detail N also
// prints frame N's LSF, weights, and the recorded and our quantised LSF.
// --rows ends with the rows of each codebook that take part in a difference:
// how often the recording uses the row, how often it does and we chose
// another ("missed"), and how often we chose it and the recording another
// ("taken"). The first-stage rows count only frames whose predictor set
// agrees, the second-stage rows those whose first stage agrees too. A row whose values are wrong shows as one that is
// missed (or taken) far more often than the others of its codebook.
// --stages ends with the agreement of each step taken alone, every step fed
// with the recorded choices of the steps before it: the first stage under
// the recorded predictor set, the two second-stage halves under the recorded
// set and first stage, and the choice of the set when the recorded set's
// candidate is the recorded one (the other set's is ours). The same counts
// follow for the frames whose filter is flat (silent input: the LSF are then
// known exactly, so what differs there lies in the quantiser or its memory).
// The LSF are those the encoder's search uses (G729LspToLsfForSearch).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/g729/bitstream.h"
#include "codec/g729/kernels/lpc_lsp_kernels.h"
#include "codec/g729/primitives/high_pass_filter.h"
#include "codec/g729/primitives/lpc_lsp.h"
#include "codec/g729/primitives/weighted_sums.h"
#include "codec/g729/tables_lpc.h"
#include "codec/g729/tables_lsp.h"
#include "codec/g729/tools/read_file.h"

namespace {

using namespace g729;

constexpr int32_t kFrame = 80;
constexpr int32_t kWindow = 240;
constexpr int16_t kLspStart[kLpcOrder] = {30000, 26000, 21000, 15000, 8000,
                                          0,     -8000, -15000, -21000, -26000};

// Use of one codebook's rows by the recording and by our search.
struct RowCounts {
  std::vector<long> used, missed, taken;
  explicit RowCounts(size_t rows) : used(rows), missed(rows), taken(rows) {}
  void Add(int32_t recorded, int32_t ours) {
    ++used[recorded];
    if (recorded == ours) return;
    ++missed[recorded];
    ++taken[ours];
  }
  void Print(const char* name) const {
    std::printf("%s rows (row: used missed taken):", name);
    for (size_t r = 0; r < used.size(); ++r) {
      if (missed[r] + taken[r] > 0) std::printf(" %zu: %ld %ld %ld,", r, used[r], missed[r], taken[r]);
    }
    std::printf("\n");
  }
};

void PrintRow(const char* label, const int16_t* v) {
  std::printf("  %-6s", label);
  for (int32_t j = 0; j < kLpcOrder; ++j) std::printf(" %6d", v[j]);
  std::printf("\n");
}

// Weighted distance of a choice as the predictor search measures it.
int32_t Distance(const G729LspIndices& idx, const int16_t* lsf, const int16_t* w,
                 const G729LsfPredictorMemory& memory) {
  int16_t target[kLpcOrder];
  G729LspMaPredict(lsf, target, G729LspMaPredictor[idx.predictor], memory.rows,
                   G729LspMaPredictorSumInverse[idx.predictor]);
  int16_t v[kLpcOrder];
  G729LspCodebookVector(idx.first, idx.lower, idx.upper, v);
  int32_t d = 0;
  G729LspWeightedDistance(w, v, &d, target, G729LspMaPredictorSum[idx.predictor]);
  return d;
}

// Agreement of each quantiser step with the recording, every step given the
// recorded choices before it.
struct StageCounts {
  long frames = 0, all = 0, first = 0, lower = 0, upper = 0, halves = 0, predictor = 0;
  void Add(const int16_t* lsf, const int16_t* w, const G729LsfPredictorMemory& memory,
           const G729LspIndices& recorded, const G729LspIndices& ours) {
    ++frames;
    all += ours.predictor == recorded.predictor && ours.first == recorded.first &&
           ours.lower == recorded.lower && ours.upper == recorded.upper;
    int16_t target[kLspPredictorSets][kLpcOrder];
    for (int32_t p = 0; p < kLspPredictorSets; ++p) {
      G729LspMaPredict(lsf, target[p], G729LspMaPredictor[p], memory.rows,
                       G729LspMaPredictorSumInverse[p]);
    }
    const int32_t p = recorded.predictor;
    int16_t row = 0;
    G729LspStage1Search(target[p], &row);
    first += row == recorded.first;
    int16_t lo = 0, up = 0;
    G729LspStage2Search(target[p], w, G729LspMaPredictorSum[p], recorded.first, &lo, &up);
    lower += lo == recorded.lower;
    upper += up == recorded.upper;
    halves += lo == recorded.lower && up == recorded.upper;
    // The other set's candidate as our search builds it.
    const int32_t q = 1 - p;
    G729LspIndices other{static_cast<int16_t>(q), 0, 0, 0};
    G729LspStage1Search(target[q], &other.first);
    G729LspStage2Search(target[q], w, G729LspMaPredictorSum[q], other.first, &other.lower,
                        &other.upper);
    int32_t d[kLspPredictorSets];
    for (const G729LspIndices& c : {recorded, other}) {
      int16_t v[kLpcOrder];
      G729LspCodebookVector(c.first, c.lower, c.upper, v);
      G729LspWeightedDistance(w, v, &d[c.predictor], target[c.predictor],
                              G729LspMaPredictorSum[c.predictor]);
    }
    predictor += (d[1] < d[0] ? 1 : 0) == p;
  }
  void Print(const char* name) const {
    std::printf("%s: %ld frames, all four indices %ld; given the recording's earlier choices: "
                "first stage %ld, lower %ld, upper %ld, both halves %ld, predictor set %ld\n",
                name, frames, all, first, lower, upper, halves, predictor);
  }
};

bool Flat(const int16_t* lpc) {
  if (lpc[0] != 4096) return false;
  for (int32_t j = 1; j <= kLpcOrder; ++j) {
    if (lpc[j] != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t argi = 1;
  long detail = -1;
  bool rows = false;
  bool stages = false;
  while (argi < argc && std::string(argv[argi]).rfind("--", 0) == 0) {
    const std::string option = argv[argi];
    if (option == "--stages") {
      stages = true;
      argi += 1;
    } else if (option == "--rows") {
      rows = true;
      argi += 1;
    } else if (option == "--detail" && argi + 1 < argc) {
      detail = std::strtol(argv[argi + 1], nullptr, 10);
      argi += 2;
    } else {
      break;
    }
  }
  if (argc - argi != 2) {
    std::fprintf(stderr, "usage: %s [--detail N] [--rows] [--stages] <vector folder> <name>\n", argv[0]);
    return 2;
  }
  const std::string base = std::string(argv[argi]) + "/" + argv[argi + 1];
  const std::vector<uint8_t> pcm = ReadWholeFile(base + ".pcm");
  const std::vector<uint8_t> bits = ReadWholeFile(base + ".a.bit");
  const size_t frames = pcm.size() / (2 * kFrame);
  if (frames == 0 || bits.size() < frames * kSpeechFrameBytes) {
    std::fprintf(stderr, "%s: missing or short vector\n", base.c_str());
    return 1;
  }

  G729HighPassState highPass;
  G729HighPassInit(kG729PreProcessCoefficients, &highPass);
  G729LsfPredictorMemory memory;
  G729LsfPredictorMemoryReset(&memory);
  int16_t speech[kWindow] = {};
  int16_t prevLsp[kLpcOrder];
  int16_t prevLpc[kLpcOrder + 1] = {4096};
  for (int32_t j = 0; j < kLpcOrder; ++j) prevLsp[j] = kLspStart[j];

  size_t differing = 0;
  RowCounts first(kLspCodebook1Size), lower(kLspCodebook2Size), upper(kLspCodebook2Size);
  size_t otherPredictor = 0;
  StageCounts every, flat;
  for (size_t f = 0; f < frames; ++f) {
    for (int32_t i = 0; i < kWindow - kFrame; ++i) speech[i] = speech[i + kFrame];
    for (int32_t i = 0; i < kFrame; ++i) {
      const size_t at = 2 * (f * kFrame + i);
      speech[kWindow - kFrame + i] = static_cast<int16_t>(pcm[at] | (pcm[at + 1] << 8));
    }
    G729HighPassFilter(speech + kWindow - kFrame, kFrame, 12, &highPass);

    int16_t windowed[kWindow];
    G729MulRound(speech, G729AnalysisWindow, windowed, kWindow, 15);
    int32_t r[kLpcOrder + 1];
    int32_t norm = 0;
    while (G729Autocorrelation(windowed, kWindow, r, kLpcOrder + 1, &norm) == StatusOverflow) {
      for (int16_t& v : windowed) v = static_cast<int16_t>(v >> 2);
    }
    G729LagWindow(r + 1, kLpcOrder);
    int16_t lpc[kLpcOrder + 1];
    int16_t rc[2];
    int16_t err = 0;
    if (G729LevinsonDurbin10(r, lpc, rc, &err) == StatusOk) {
      for (int32_t j = 0; j <= kLpcOrder; ++j) prevLpc[j] = lpc[j];
    } else {
      for (int32_t j = 0; j <= kLpcOrder; ++j) lpc[j] = prevLpc[j];
    }
    int16_t lsp[kLpcOrder];
    G729LpcToLspReduced(lpc, prevLsp, lsp);
    for (int32_t j = 0; j < kLpcOrder; ++j) prevLsp[j] = lsp[j];

    int16_t lsf[kLpcOrder];
    G729LspToLsfForSearch(lsp, lsf);
    int16_t w[kLpcOrder];
    G729LspQuantStep(lsf, w);
    G729LspIndices ours;
    G729QuantizeLspSearch(lsf, &memory, &ours);

    int16_t params[kSpeechParamCount];
    G729UnpackSpeech(bits.data() + f * kSpeechFrameBytes, params);
    const G729LspIndices recorded = G729LspIndicesFromWords(params);
    every.Add(lsf, w, memory, recorded, ours);
    if (Flat(lpc)) flat.Add(lsf, w, memory, recorded, ours);
    const bool same = ours.predictor == recorded.predictor && ours.first == recorded.first &&
                      ours.lower == recorded.lower && ours.upper == recorded.upper;
    if (ours.predictor != recorded.predictor) {
      ++otherPredictor;
    } else {
      first.Add(recorded.first, ours.first);
    }
    if (ours.predictor == recorded.predictor && ours.first == recorded.first) {
      lower.Add(recorded.lower, ours.lower);
      upper.Add(recorded.upper, ours.upper);
    }
    if (!same) {
      ++differing;
      std::printf("frame %zu: %d,%d/%d,%d %d/%d %d/%d distance %d/%d\n", f, recorded.predictor,
                  recorded.first, ours.predictor, ours.first, recorded.lower, ours.lower,
                  recorded.upper, ours.upper, Distance(recorded, lsf, w, memory),
                  Distance(ours, lsf, w, memory));
    }
    if (static_cast<long>(f) == detail) {
      PrintRow("lsf", lsf);
      PrintRow("w", w);
      G729LsfPredictorMemory scratch = memory;
      int16_t q[kLpcOrder];
      G729DecodeLsf(&recorded, &scratch, q);
      PrintRow("rec q", q);
      scratch = memory;
      G729DecodeLsf(&ours, &scratch, q);
      PrintRow("our q", q);
    }
    int16_t lsfq[kLpcOrder];
    G729DecodeLsf(&recorded, &memory, lsfq);
  }
  std::printf("%s: %zu of %zu frames choose other LSP indices\n", argv[argi + 1], differing,
              frames);
  if (rows) {
    std::printf("frames with the other predictor set: %zu (their rows are not counted)\n",
                otherPredictor);
    first.Print("first-stage");
    lower.Print("lower second-stage");
    upper.Print("upper second-stage");
  }
  if (stages) {
    every.Print("every frame");
    flat.Print("flat filter");
  }
  return 0;
}
