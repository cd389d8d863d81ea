/*
 * Reads and writes RTP headers, telephone-event payloads and RTCP compound packets in buffers the
 * caller owns, with multi-byte fields in network byte order. The functions keep no state between
 * calls. The parsers compare each length with the bytes that remain before they read on, and
 * return false for malformed input. ParseRtpPacket copies no payload but reports where it lies,
 * and BuildRtcpCompound works out the full size before it writes anything.
 */
#include "media/rtp_packet.h"

#include <cstring>

namespace webrtc::voe {

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Read32(const uint8_t* p) {
  // The bytes are widened before the shift: as an int, a first byte of 0x80 or more would overflow
  // when shifted by 24.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Write32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

constexpr uint8_t kRtcpSr = 200;
constexpr uint8_t kRtcpRr = 201;
constexpr uint8_t kRtcpSdes = 202;

}  // namespace

// Moves offset past the fixed header, the CSRC list and the extension, then takes the padding off
// the end. The header is filled in after the last check, so it is untouched on false.
bool ParseRtpPacket(const uint8_t* data, size_t length, RtpHeader* header) {
  if (!data || !header || length < kRtpHeaderSize) return false;
  if ((data[0] >> 6) != 2) return false;
  bool padding = (data[0] & 0x20) != 0;
  bool extension = (data[0] & 0x10) != 0;
  size_t csrcCount = data[0] & 0x0F;
  size_t offset = kRtpHeaderSize + 4 * csrcCount;
  if (offset > length) return false;
  if (extension) {
    if (length - offset < 4) return false;
    // Counts 32-bit words after the extension's own 4-byte header: a value of 2 skips 4 + 8 = 12
    // bytes.
    size_t words = Read16(data + offset + 2);
    offset += 4;
    if (words * 4 > length - offset) return false;
    offset += words * 4;
  }
  size_t end = length;
  if (padding) {
    // With nothing after the headers, the last byte would belong to a header and not be a padding
    // count.
    if (end == offset) return false;
    size_t pad = data[length - 1];
    // The count includes its own byte, so 0 is invalid. Padding that fills all the rest is
    // accepted and gives an empty payload.
    if (pad == 0 || pad > end - offset) return false;
    end -= pad;
  }
  header->marker = (data[1] & 0x80) != 0;
  header->payloadType = data[1] & 0x7F;
  header->sequence = Read16(data + 2);
  header->timestamp = Read32(data + 4);
  header->ssrc = Read32(data + 8);
  header->payloadOffset = offset;
  header->payloadLength = end - offset;
  return true;
}

size_t WriteRtpHeader(const RtpHeader& header, uint8_t* out, size_t cap) {
  if (!out || cap < kRtpHeaderSize) return 0;
  // Version 2 without padding, extension or CSRCs; the payload fields of the header are not used.
  out[0] = 0x80;
  // The mask keeps a large payload type out of the marker bit: 200 is sent as 72.
  out[1] = static_cast<uint8_t>((header.marker ? 0x80 : 0) | (header.payloadType & 0x7F));
  Write16(out + 2, header.sequence);
  Write32(out + 4, header.timestamp);
  Write32(out + 8, header.ssrc);
  return kRtpHeaderSize;
}

bool ParseTelephoneEvent(const uint8_t* data, size_t length, TelephoneEventPayload* event) {
  if (!data || !event || length < kTelephoneEventSize) return false;
  event->event = data[0];
  event->end = (data[1] & 0x80) != 0;
  // The low 6 bits. Bit 0x40 is ignored here and written as 0 by WriteTelephoneEvent.
  event->volume = data[1] & 0x3F;
  event->duration = Read16(data + 2);
  return true;
}

void WriteTelephoneEvent(const TelephoneEventPayload& event, uint8_t out[kTelephoneEventSize]) {
  out[0] = event.event;
  out[1] = static_cast<uint8_t>((event.end ? 0x80 : 0) | (event.volume & 0x3F));
  Write16(out + 2, event.duration);
}

size_t BuildRtcpCompound(const RtcpReport& report, uint8_t* out, size_t cap) {
  // The item's length field is one byte, so a longer name is cut at 255. A null name still gives
  // an item, with no text.
  size_t cnameLength = report.cname ? strnlen(report.cname, 255) : 0;
  size_t blockSize = report.hasBlock ? 24 : 0;
  size_t first = 8 + (report.isSender ? 20 : 0) + blockSize;
  // SDES: header, SSRC, CNAME item (type, length, text), end item, padding to 4.
  size_t sdesBody = 4 + 2 + cnameLength + 1;
  // With a 5-character name the body is 12 bytes and the packet 16; with 6 characters the body of
  // 13 is padded to 16 and the packet is 20.
  size_t sdes = 4 + ((sdesBody + 3) & ~size_t{3});
  size_t total = first + sdes;
  if (!out || cap < total) return 0;
  memset(out, 0, total);

  uint8_t* p = out;
  p[0] = static_cast<uint8_t>(0x80 | (report.hasBlock ? 1 : 0));
  p[1] = report.isSender ? kRtcpSr : kRtcpRr;
  // RTCP lengths are in 32-bit words minus one: a sender report with a block is 52 bytes, stored
  // as 12.
  Write16(p + 2, static_cast<uint16_t>(first / 4 - 1));
  Write32(p + 4, report.ssrc);
  p += 8;
  if (report.isSender) {
    Write32(p, static_cast<uint32_t>(report.ntpTime >> 32));
    Write32(p + 4, static_cast<uint32_t>(report.ntpTime));
    Write32(p + 8, report.rtpTimestamp);
    Write32(p + 12, report.packetCount);
    Write32(p + 16, report.octetCount);
    p += 20;
  }
  if (report.hasBlock) {
    const RtcpReportBlock& b = report.block;
    int32_t lost = b.cumulativeLost;
    // The field is a signed 24-bit number, so the count is held at its limits instead of wrapping;
    // -1 is stored as 0xFFFFFF.
    if (lost > 0x7FFFFF) lost = 0x7FFFFF;
    if (lost < -0x800000) lost = -0x800000;
    Write32(p, b.ssrc);
    Write32(p + 4, (static_cast<uint32_t>(b.fractionLost) << 24) |
                       (static_cast<uint32_t>(lost) & 0xFFFFFF));
    Write32(p + 8, b.highestSequence);
    Write32(p + 12, b.jitter);
    Write32(p + 16, b.lastSenderReport);
    Write32(p + 20, b.delaySinceLastSenderReport);
    p += 24;
  }
  // p now stands just past the report. The low bits give one SDES chunk.
  p[0] = 0x81;
  p[1] = kRtcpSdes;
  Write16(p + 2, static_cast<uint16_t>(sdes / 4 - 1));
  Write32(p + 4, report.ssrc);
  p[8] = 1;  // CNAME
  p[9] = static_cast<uint8_t>(cnameLength);
  if (cnameLength) memcpy(p + 10, report.cname, cnameLength);
  // The end item and the padding are the zeroes already there.
  return total;
}

bool ParseRtcpCompound(const uint8_t* data, size_t length, RtcpSummary* summary) {
  if (!data || !summary || length < 8) return false;
  *summary = RtcpSummary();
  size_t offset = 0;
  bool first = true;
  while (offset < length) {
    if (length - offset < 4) return false;
    const uint8_t* p = data + offset;
    if ((p[0] >> 6) != 2) return false;
    // At least 4 even for a length field of 0, so the loop always moves on.
    size_t size = (static_cast<size_t>(Read16(p + 2)) + 1) * 4;
    if (size > length - offset) return false;
    uint8_t type = p[1];
    size_t count = p[0] & 0x1F;
    if (first && type != kRtcpSr && type != kRtcpRr) return false;
    first = false;
    if (type == kRtcpSr || type == kRtcpRr) {
      // The declared blocks must fit in this packet, not just in the buffer.
      size_t need = 8 + (type == kRtcpSr ? 20 : 0) + 24 * count;
      if (need > size) return false;
      // With several reports in one compound, the last one's SSRC stays.
      summary->senderSsrc = Read32(p + 4);
      if (type == kRtcpSr) {
        summary->hasSenderReport = true;
        // The middle 32 bits of the 64-bit NTP time: 0x11112222 and 0x33334444 give 0x22223333.
        summary->ntpMiddle = (Read32(p + 8) << 16) | (Read32(p + 12) >> 16);
      } else {
        summary->hasReceiverReport = true;
      }
      summary->reportBlocks += static_cast<int>(count);
    } else if (type == kRtcpSdes && count > 0 && size >= 10) {
      // The first chunk's first item.
      if (p[8] == 1 && static_cast<size_t>(10) + p[9] <= size) summary->hasCname = true;
    }
    // Packets of other types are stepped over by their size.
    offset += size;
  }
  return true;
}

}  // namespace webrtc::voe
