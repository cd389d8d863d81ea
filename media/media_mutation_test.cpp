// Mutation runs of the media readers: RTP packets (with telephone events),
// RTCP compound packets, and G.729 payloads through the codec's adapter as
// the engine's decoder calls it. Seeds in testdata/mutation/;
// scripts/mutation-bench.sh runs a target long.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "codec/g729/adapter.h"
#include "media/rtp_packet.h"
#include "runtime/mutation_runner.h"
#include "testing/test_paths.h"

using namespace webrtc::voe;

namespace {

const std::string kMutationData = vyncc_testing::TestSourceDir() + "/media/testdata/mutation";

// What RFC 3550 allows, worked out apart from the parser: version 2, the
// CSRC list and the extension inside the datagram, padding of at least one
// byte that leaves the header whole.
bool IsWellFormedRtp(const uint8_t* data, size_t length, const RtpHeader& parsed) {
  if (length < kRtpHeaderSize || (data[0] >> 6) != 2) return false;
  size_t offset = kRtpHeaderSize + 4 * (data[0] & 0x0F);
  if (offset > length) return false;
  if (data[0] & 0x10) {
    if (offset + 4 > length) return false;
    offset += 4 + 4 * ((static_cast<size_t>(data[offset + 2]) << 8) | data[offset + 3]);
    if (offset > length) return false;
  }
  size_t padding = 0;
  if (data[0] & 0x20) {
    padding = data[length - 1];
    if (padding == 0 || padding > length - offset) return false;
  }
  return parsed.payloadOffset == offset && parsed.payloadLength == length - offset - padding &&
         parsed.payloadType == (data[1] & 0x7F);
}

mutation::Verdict ReadRtp(const uint8_t* data, size_t size) {
  RtpHeader header;
  if (!ParseRtpPacket(data, size, &header)) return mutation::Verdict::kRefused;
  if (!IsWellFormedRtp(data, size, header)) return mutation::Verdict::kForbidden;
  if (header.payloadType == 101) {
    TelephoneEventPayload event;
    if (ParseTelephoneEvent(data + header.payloadOffset, header.payloadLength, &event) &&
        header.payloadLength < kTelephoneEventSize) {
      return mutation::Verdict::kForbidden;
    }
  }
  return mutation::Verdict::kAccepted;
}

mutation::Verdict ReadRtcp(const uint8_t* data, size_t size) {
  RtcpSummary summary;
  if (!ParseRtcpCompound(data, size, &summary)) return mutation::Verdict::kRefused;
  // A compound packet starts with a report and is whole 32-bit words.
  if (!(summary.hasSenderReport || summary.hasReceiverReport) || size % 4 != 0) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

// One decoder per target, made ready again before each payload so that
// every mutant is read from the same state (a saved input then fails again
// alone).
class G729DecoderState {
 public:
  G729DecoderState() { g729::G729_CreateDecoder(&adapter_); }
  ~G729DecoderState() { g729::G729_Free(adapter_); }
  g729::G729Adapter* Ready() {
    if (!adapter_ || g729::G729_InitDecoder(adapter_) < 0) return nullptr;
    return adapter_;
  }

 private:
  g729::G729Adapter* adapter_ = nullptr;
};

mutation::Verdict ReadG729(const uint8_t* data, size_t size) {
  static G729DecoderState decoder;
  // The engine hands a datagram's payload; it never exceeds an int16 count.
  if (size > kMaxRtpPacketSize) return mutation::Verdict::kRefused;
  g729::G729Adapter* adapter = decoder.Ready();
  if (!adapter) return mutation::Verdict::kRefused;
  size_t frames = size / 10;
  bool sid = size % 10 == 2;
  std::vector<int16_t> samples((frames + 1) * 80 + 1, 0x7A7A);
  int32_t written = g729::G729_Decode(adapter, data, static_cast<int16_t>(size), samples.data());
  if (written < 0) return mutation::Verdict::kRefused;
  int32_t expected = static_cast<int32_t>(frames * 80 + (sid ? 80 : 0));
  // Never more samples than the payload's frames, and nothing past them.
  if (written != expected || samples[expected] != 0x7A7A) return mutation::Verdict::kForbidden;
  return mutation::Verdict::kAccepted;
}

const mutation::Reader kReaders[] = {{"rtp", ReadRtp, 5000}, {"rtcp", ReadRtcp, 5000}, {"g729", ReadG729, 3000}};

std::string Bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace

TEST(MediaMutation, SeedsAreAccepted) { EXPECT_EQ(mutation::SeedsNotAccepted(kMutationData, kReaders, 3), ""); }

TEST(MediaMutation, RtpPackets) { EXPECT_TRUE(mutation::RunsClean(mutation::MakeTarget(kMutationData, kReaders[0]))); }
TEST(MediaMutation, RtcpPackets) { EXPECT_TRUE(mutation::RunsClean(mutation::MakeTarget(kMutationData, kReaders[1]))); }
TEST(MediaMutation, G729Payloads) { EXPECT_TRUE(mutation::RunsClean(mutation::MakeTarget(kMutationData, kReaders[2]))); }

// Every input that once crashed a media reader is read again.
TEST(MediaMutation, SavedCrashesAreRefusedOrRead) { mutation::ReplaySavedInputs(kMutationData, kReaders); }

// Writes the seed fixtures again (by hand: --gtest_also_run_disabled_tests
// --gtest_filter=*WriteSeeds).
TEST(MediaMutation, DISABLED_WriteSeeds) {
  for (const char* folder : {"rtp", "rtcp", "g729"}) mutation::CreateFolderTree(kMutationData + "/" + folder);

  // RTP: a G.711 packet, one with CSRCs, an extension and padding, a
  // telephone event with the marker.
  uint8_t packet[kMaxRtpPacketSize];
  RtpHeader header;
  header.payloadType = 0;
  header.sequence = 4711;
  header.timestamp = 160 * 9;
  header.ssrc = 0x1234ABCD;
  size_t n = WriteRtpHeader(header, packet, sizeof(packet));
  memset(packet + n, 0xD5, 160);
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/rtp/pcmu-20ms.rtp", Bytes(packet, n + 160)));

  header.payloadType = 18;
  n = WriteRtpHeader(header, packet, sizeof(packet));
  packet[0] |= 0x20 | 0x10 | 0x02;  // padding, extension, two CSRCs
  const uint8_t tail[] = {0, 0, 0, 1, 0, 0, 0, 2,              // CSRCs
                          0xBE, 0xDE, 0, 1, 0x10, 0xAA, 0, 0,  // one-word extension
                          1, 2, 3, 4, 5, 6, 7, 8, 9, 10,       // one G.729 frame
                          0, 0, 3};                            // padding
  memcpy(packet + n, tail, sizeof(tail));
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/rtp/g729-csrc-extension-padding.rtp",
                                       Bytes(packet, n + sizeof(tail))));

  header.payloadType = 101;
  header.marker = true;
  n = WriteRtpHeader(header, packet, sizeof(packet));
  TelephoneEventPayload event;
  event.event = 5;
  event.volume = 10;
  event.duration = 800;
  WriteTelephoneEvent(event, packet + n);
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/rtp/telephone-event-5.rtp",
                                       Bytes(packet, n + kTelephoneEventSize)));

  // RTCP: a sender report with a block, a receiver report without.
  RtcpReport report;
  report.ssrc = 0x1234ABCD;
  report.isSender = true;
  report.ntpTime = 0xE1234567890ABCDEull;
  report.rtpTimestamp = 123456;
  report.packetCount = 50;
  report.octetCount = 8000;
  report.hasBlock = true;
  report.block.ssrc = 0x55667788;
  report.block.fractionLost = 12;
  report.block.cumulativeLost = 3;
  report.block.highestSequence = 70000;
  report.block.jitter = 40;
  report.cname = "vyncc@127.0.0.1";
  n = BuildRtcpCompound(report, packet, sizeof(packet));
  ASSERT_GT(n, 0u);
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/rtcp/sender-report-block.rtcp", Bytes(packet, n)));
  report.isSender = false;
  n = BuildRtcpCompound(report, packet, sizeof(packet));
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/rtcp/receiver-report-block.rtcp", Bytes(packet, n)));
  report.hasBlock = false;
  report.cname = "a";
  n = BuildRtcpCompound(report, packet, sizeof(packet));
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/rtcp/receiver-report-empty.rtcp", Bytes(packet, n)));

  // G.729: frames of a voiced sound from the encoder, and a frame followed
  // by a peer's 2-byte SID frame.
  g729::G729Adapter* encoder = nullptr;
  ASSERT_EQ(g729::G729_CreateEncoder(&encoder), 0);
  ASSERT_GE(g729::G729_InitEncoder(encoder, 0), 0);
  std::vector<int16_t> voice(480);
  for (size_t i = 0; i < voice.size(); ++i) {
    voice[i] = static_cast<int16_t>(6000 * std::sin(i * 0.07) + 2500 * std::sin(i * 0.31));
  }
  uint8_t frames[60];
  int32_t bytes = g729::G729_Encode(encoder, voice.data(), 480, frames) & 0xFFFF;
  g729::G729_Free(encoder);
  ASSERT_EQ(bytes, 60);
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/g729/six-frames.g729", Bytes(frames, 60)));
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/g729/two-frames.g729", Bytes(frames + 20, 20)));
  std::string withSid = Bytes(frames + 40, 10) + std::string("\x5A\xC4", 2);
  ASSERT_TRUE(mutation::WriteWholeFile(kMutationData + "/g729/frame-and-sid.g729", withSid));
}
