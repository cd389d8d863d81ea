// SDP of a call: the offer, the answer and the hold update this side writes,
// the parser that reads an SDP text into an SDPRecord, the choice of the
// call's codec from the remote payload list and the DTMF negotiation.
//
// Every call carries one audio stream. The session's codec list (the codecs
// the page configured, in offer order) decides what is offered and which
// remote payload is accepted: the first payload of the remote list that this
// side has configured wins.
//
// Threads: the writers and the parser run on the thread of the operation that
// needs them and take no lock; the codec list has a lock of its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/voice_engine.h"
#include "runtime/locks.h"
#include "sip/sip_text.h"

struct SIPTransaction;

// Size of the buffer an SDP of this side is written into (the text plus its
// terminator). A received SDP is read at its own length.
constexpr size_t kSDPTextSize = 4100;

// Direction values of an SDPRecord.
enum : int32_t {
  kSDPSendRecv = 0,
  kSDPSendOnly = 1,
  kSDPRecvOnly = 2,
  kSDPInactive = -1,
};

// DTMF types of a profile and a session.
enum : int32_t {
  kDTMFAutomatic = 0,
  kDTMFInBand = 1,
  kDTMFTelephoneEvent = 2,
  kDTMFSIPInfo = 3,
};

// The parsed form of one SDP text. A record holds an SDP when text is not
// empty. Every value is held whole, whatever its length: the usual values in
// place, a longer one (a host name, a long payload list) in a block of its
// own, and the text at its own size, so that what a peer sent is what the
// call follows.
struct SDPRecord {
  int32_t audio;                 // 1 when an m=audio line was read
  SIPFieldText<8> netType;       // c= line
  SIPFieldText<8> addrType;
  SIPFieldText<48> address;      // cut at its first "/"
  int32_t port;                  // m=audio port
  SIPFieldText<16> proto;        // "RTP/AVP"
  SIPFieldText<40> payloads;     // the payload types, blank separated
  int32_t ptime;                 // a=ptime in ms, -1 absent
  int32_t sessionId;             // o= line
  int32_t sessionVersion;
  int32_t direction;             // kSDPSendRecv ... kSDPInactive
  std::string text;              // the whole text parsed
};

bool SDPHoldsText(const SDPRecord& record);
// The version word of the record's o= line as the text has it (any number
// of digits); empty when there is none.
std::string SDPOriginVersion(const SDPRecord& record);

// The session's codec list: codec descriptions in the order the page added
// them (the order of the offer). Its own lock guards every access; readers get
// copies.
class SIPCodecList {
 public:
  SIPCodecList();
  ~SIPCodecList();
  SIPCodecList(const SIPCodecList&) = delete;
  SIPCodecList& operator=(const SIPCodecList&) = delete;

  // Appends a copy, adjusted: "telephone-event" always gets payload 101;
  // "iLBC" gets rate 15200 / pacsize 160 with payload 97, else 13300 / 240.
  // A codec of a name, clock rate and payload type already listed replaces
  // that entry in its place.
  void Add(const webrtc::CodecInst& codec);
  void Clear();
  std::vector<webrtc::CodecInst> Snapshot() const;
  int Count() const;
  // The first entry with the payload type; false when none.
  bool FindPayload(int pltype, webrtc::CodecInst* out) const;
  // The first entry named name (letters in any case) at plfreq.
  bool FindName(const char* name, int plfreq, webrtc::CodecInst* out) const;
  // Every entry named name (any case) at plfreq gets the payload type.
  void SetPayloadOf(const char* name, int plfreq, int pltype);

 private:
  mutable CriticalSection lock_;
  std::vector<webrtc::CodecInst> codecs_;
};

// Fills record from an SDP text: 1 when the text has an audio media section
// ("\nm=audio"), else 0 and the record is left as it was. Reads no further
// than the text's terminator.
int SDPParse(SDPRecord* record, const char* text);

// A peer's SDP text: read as SDPParse reads it, but 0 and the record left as
// it was when the audio section is one no sound could be sent to: an m= line
// without a port of 0 to 65535, a profile and at least one payload type, or
// no connection address (session-level or in the section).
int SDPParseReceived(SDPRecord* record, const char* text);

// Every writer below gives its SDP the o= version RFC 3264 section 8 asks
// for: the session's last SDP written again keeps its version, one that
// differs from it goes out one version above it, and so does the next one
// when the session's sdpVersionDue is set (which the writer clears).
//
// Writes the answer (flag bit 0 clear and the session's offer record holds
// an SDP) or else the offer into out (outSize bytes, kSDPTextSize normally).
// Returns what the chosen writer returns.
int SIPPrepareSDP(int flags, SIPTransaction* session, char* out, size_t outSize);
// The offer of the session's codec list; parsed into the offer record. 1.
int SIPPrepareSDPOffer(char* out, size_t outSize, SIPTransaction* session);
// The answer for the chosen codec; parsed into the answer record. 1, or 0
// (logged) when no codec was chosen.
int SIPPrepareSDPAnswer(SIPTransaction* session, char* out, size_t outSize);
// The SDP of a re-INVITE (offer set) or of the answer to one; not parsed
// back. 1.
int SIPPrepareSDPUpdate(bool offer, bool localHold, bool remoteHold, char* out, size_t outSize,
                        SIPTransaction* session);
// The direction line (with CR LF) into out (at least 13 bytes).
void SIPSDPWriteDirection(char* out, size_t outSize, bool remoteHold, bool localHold, bool offer);
// The address written into c=: the STUN address when the profile's STUN flag
// is set and its address is known, else the session's RTP address. A copy:
// the STUN check may write the profile's address meanwhile.
std::string SIPSDPGetConnectionIP(SIPTransaction* session);

// Chooses the call's codec from the record's payload list: the first remote
// payload whose encoding (name and clock rate, see SDPPayloadEncoding) this
// side has configured, taken with the remote side's payload number.
// forcedPayload -1, or a payload type used instead of every listed one.
// Flag bit 0: a record without SDP counts as success. 1 when chosen.
int SIPSDPSelectCodec(SDPRecord* record, int forcedPayload, int flags, SIPTransaction* session);
// The encoding a payload number stands for in the record's audio section:
// its a=rtpmap (name and clock rate), else the fixed assignment of a static
// number (0 PCMU, 8 PCMA, 18 G729 ...). False when neither names it.
bool SDPPayloadEncoding(const SDPRecord& record, int payload, std::string* name, int* rate);
// The payload number the record's list gives the encoding (name and clock
// rate), or -1 when it lists none for it.
int SDPOfferedPayloadOf(const SDPRecord& record, const char* name, int rate);
// Sets the session's DTMF payload and type from the profile and the record.
void SIPSDPNegotiateDTMF(const SDPRecord* record, SIPTransaction* session);
// The first codec-list entry named name (any case) at 8000 Hz: 1 found,
// 0 not.
int SIPFindCodec(SIPTransaction* session, const char* name, webrtc::CodecInst* out);
