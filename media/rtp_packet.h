// RTP (RFC 3550) and telephone-event (RFC 4733) packets, and the RTCP sender
// and receiver reports of the engine's channels. Parsing checks every length
// against the datagram before reading; a malformed packet is refused whole.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace webrtc::voe {

constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kMaxRtpPacketSize = 1500;

struct RtpHeader {
  uint8_t payloadType = 0;
  bool marker = false;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  size_t payloadOffset = 0;  // after CSRCs and the extension
  size_t payloadLength = 0;  // without padding
};

// Version 2 only; CSRC list, extension and padding must fit the datagram
// (padding at least 1 byte and no larger than what follows the header).
bool ParseRtpPacket(const uint8_t* data, size_t length, RtpHeader* header);
// Writes the 12-byte header (no CSRC, extension or padding); 0 when cap is
// too small.
size_t WriteRtpHeader(const RtpHeader& header, uint8_t* out, size_t cap);

struct TelephoneEventPayload {
  uint8_t event = 0;
  bool end = false;
  uint8_t volume = 0;  // 0-63, -dBm0
  uint16_t duration = 0;
};
constexpr size_t kTelephoneEventSize = 4;
bool ParseTelephoneEvent(const uint8_t* data, size_t length, TelephoneEventPayload* event);
void WriteTelephoneEvent(const TelephoneEventPayload& event, uint8_t out[kTelephoneEventSize]);

// One report block about a source this side receives.
struct RtcpReportBlock {
  uint32_t ssrc = 0;
  uint8_t fractionLost = 0;
  int32_t cumulativeLost = 0;   // 24 bits on the wire, clamped
  uint32_t highestSequence = 0; // extended
  uint32_t jitter = 0;
  uint32_t lastSenderReport = 0;
  uint32_t delaySinceLastSenderReport = 0;
};

struct RtcpReport {
  uint32_t ssrc = 0;
  bool isSender = false;        // SR when true, else RR
  uint64_t ntpTime = 0;         // SR only
  uint32_t rtpTimestamp = 0;    // SR only
  uint32_t packetCount = 0;     // SR only
  uint32_t octetCount = 0;      // SR only
  bool hasBlock = false;
  RtcpReportBlock block;
  const char* cname = "";       // SDES CNAME, at most 255 bytes used
};

// A compound packet: SR or RR, then SDES with the CNAME. Answers its size, 0
// when cap is too small.
size_t BuildRtcpCompound(const RtcpReport& report, uint8_t* out, size_t cap);

// What a received compound packet held. Any packet that does not fit, or a
// first packet other than SR/RR, refuses the whole datagram.
struct RtcpSummary {
  bool hasSenderReport = false;
  bool hasReceiverReport = false;
  uint32_t senderSsrc = 0;
  uint32_t ntpMiddle = 0;       // the middle 32 bits of the SR's NTP time
  int reportBlocks = 0;
  bool hasCname = false;
};
bool ParseRtcpCompound(const uint8_t* data, size_t length, RtcpSummary* summary);

}  // namespace webrtc::voe
