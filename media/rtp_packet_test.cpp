/*
 * Feeds hand-written bytes and packets made by the writers to the RTP, telephone-event and RTCP
 * parsers, then compares fields, sizes and refusals with values worked out by hand. The round
 * trips check writer and parser against each other, and fixed bytes beside them catch a mistake
 * that both sides would share, such as a swapped byte order. The tests share no state, so they can
 * run in any order. ASSERT guards the steps whose failure would make the later checks meaningless.
 */
#include "media/rtp_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace webrtc::voe {
namespace {

// The cast keeps the low 8 bits, so a listed value above 255 would wrap silently: 0x100 becomes 0.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(RtpPacketTest, ParsesHeaderWithCsrcExtensionAndPadding) {
  // V=2, P=1, X=1, CC=1; M=1, PT=18; seq 0x1234; ts 0x01020304; ssrc 0xA0B0C0D0.
  auto packet = Bytes({0xB1, 0x92, 0x12, 0x34, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0,
                       9, 9, 9, 9,                 // CSRC
                       0xBE, 0xDE, 0x00, 0x01,     // extension of one word
                       7, 7, 7, 7,
                       0x55, 0x66,                 // payload
                       0, 0, 3});                  // 3 bytes of padding
  RtpHeader h;
  ASSERT_TRUE(ParseRtpPacket(packet.data(), packet.size(), &h));
  EXPECT_TRUE(h.marker);
  EXPECT_EQ(18, h.payloadType);
  EXPECT_EQ(0x1234, h.sequence);
  EXPECT_EQ(0x01020304u, h.timestamp);
  EXPECT_EQ(0xA0B0C0D0u, h.ssrc);
  // 12 bytes of fixed header, 4 of CSRC, 4 of extension header and 4 of extension data make 24.
  EXPECT_EQ(24u, h.payloadOffset);
  // The packet has 29 bytes; 29 - 24 - 3 of padding leaves 2. The last padding byte holds the
  // count and counts itself.
  EXPECT_EQ(2u, h.payloadLength);
  EXPECT_EQ(0x55, packet[h.payloadOffset]);
}

TEST(RtpPacketTest, RefusesMalformedPackets) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The length cases miss by known amounts: three CSRCs need 24 bytes and get 20, an extension of
  // two words needs 24 and gets 20, and 0xFFFF words would be 262140 bytes. The padding count 0x20
  // claims 32 bytes where 2 follow the header.
  const Case cases[] = {
      {"empty", {}},
      {"short header", Bytes({0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"version 1", Bytes({0x40, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF})},
      {"CSRC count past the end", Bytes({0x83, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"extension header cut", Bytes({0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE})},
      {"extension length past the end",
       Bytes({0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0x00, 0x02, 1, 2, 3, 4})},
      {"extension length huge",
       Bytes({0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0xFF, 0xFF})},
      {"padding larger than the packet", Bytes({0xA0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xAA, 0x20})},
      {"padding count zero", Bytes({0xA0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xAA, 0x00})},
      {"padding bit without bytes", Bytes({0xA0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1})},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy, so that a read past the end would leave it.
    std::vector<uint8_t> exact(c.bytes);
    RtpHeader h;
    // The empty case passes a null pointer with length 0, so the parser must test the length
    // before it touches the data.
    EXPECT_FALSE(ParseRtpPacket(exact.empty() ? nullptr : exact.data(), exact.size(), &h)) << c.what;
  }
}

TEST(RtpPacketTest, PaddingThatTakesEveryPayloadByteLeavesAnEmptyPayload) {
  // The largest padding still accepted: 14 bytes less the header's 12 leaves 2, and the count is
  // 2.
  auto packet = Bytes({0xA0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xAA, 0x02});
  RtpHeader h;
  ASSERT_TRUE(ParseRtpPacket(packet.data(), packet.size(), &h));
  EXPECT_EQ(0u, h.payloadLength);
}

TEST(RtpPacketTest, HeaderRoundTrip) {
  RtpHeader in;
  in.payloadType = 101;
  in.marker = true;
  // Values with the high bits set would show a field that is cut short or sign-extended on the
  // way.
  in.sequence = 65535;
  in.timestamp = 0xFFFFFFF0u;
  in.ssrc = 42;
  uint8_t buffer[12];
  ASSERT_EQ(12u, WriteRtpHeader(in, buffer, sizeof(buffer)));
  // One byte short of the header. The parse below reads the same buffer, so a refused write must
  // leave the earlier header intact.
  EXPECT_EQ(0u, WriteRtpHeader(in, buffer, 11));
  RtpHeader out;
  ASSERT_TRUE(ParseRtpPacket(buffer, sizeof(buffer), &out));
  EXPECT_EQ(0x80, buffer[0]);
  EXPECT_EQ(in.payloadType, out.payloadType);
  EXPECT_TRUE(out.marker);
  EXPECT_EQ(in.sequence, out.sequence);
  EXPECT_EQ(in.timestamp, out.timestamp);
  EXPECT_EQ(in.ssrc, out.ssrc);
  EXPECT_EQ(0u, out.payloadLength);
}

TEST(RtpPacketTest, TelephoneEventPayload) {
  TelephoneEventPayload e;
  e.event = 11;
  e.end = true;
  e.volume = 10;
  e.duration = 1280;
  uint8_t bytes[4];
  WriteTelephoneEvent(e, bytes);
  EXPECT_EQ(11, bytes[0]);
  // The end flag is the top bit, 0x80, and the volume 10 adds 0x0A.
  EXPECT_EQ(0x8A, bytes[1]);
  // The duration is big-endian: 1280 is 0x0500, so 0x05 comes first.
  EXPECT_EQ(0x05, bytes[2]);
  EXPECT_EQ(0x00, bytes[3]);
  TelephoneEventPayload back;
  ASSERT_TRUE(ParseTelephoneEvent(bytes, 4, &back));
  EXPECT_EQ(11, back.event);
  EXPECT_TRUE(back.end);
  EXPECT_EQ(10, back.volume);
  EXPECT_EQ(1280, back.duration);
  EXPECT_FALSE(ParseTelephoneEvent(bytes, 3, &back));
}

TEST(RtpPacketTest, RtcpCompoundRoundTripAndTruncation) {
  RtcpReport r;
  r.ssrc = 0x11223344;
  r.isSender = true;
  r.ntpTime = 0x0102030405060708ULL;
  r.packetCount = 5;
  r.octetCount = 800;
  r.hasBlock = true;
  r.block.ssrc = 0x55667788;
  r.block.cumulativeLost = 3;
  r.cname = "voe-test";
  uint8_t buffer[256];
  size_t n = BuildRtcpCompound(r, buffer, sizeof(buffer));
  ASSERT_GT(n, 0u);
  EXPECT_EQ(0u, n % 4);
  EXPECT_EQ(200, buffer[1]);
  EXPECT_EQ(0x81, buffer[0]);  // one report block
  RtcpSummary s;
  ASSERT_TRUE(ParseRtcpCompound(buffer, n, &s));
  EXPECT_TRUE(s.hasSenderReport);
  EXPECT_EQ(0x11223344u, s.senderSsrc);
  // The middle of 0x0102030405060708 drops the top and the bottom 16 bits.
  EXPECT_EQ(0x03040506u, s.ntpMiddle);
  EXPECT_EQ(1, s.reportBlocks);
  EXPECT_TRUE(s.hasCname);
  for (size_t cut = 0; cut < n; cut++) {
    std::vector<uint8_t> exact(buffer, buffer + cut);
    // Only a cut right after the SR leaves a whole (shorter) compound.
    bool ok = ParseRtcpCompound(exact.empty() ? nullptr : exact.data(), exact.size(), &s);
    // The SR with one block takes 8 bytes of header and SSRC, 20 of sender information and 24 of
    // block: 52. Only the answer counts here; s is reused from cut to cut.
    EXPECT_TRUE(!ok || cut == 52) << cut;
  }
  // A cut inside the SR itself is refused.
  std::vector<uint8_t> cutSr(buffer, buffer + 20);
  EXPECT_FALSE(ParseRtcpCompound(cutSr.data(), cutSr.size(), &s));
  EXPECT_EQ(0u, BuildRtcpCompound(r, buffer, 20));
}

}  // namespace
}  // namespace webrtc::voe
