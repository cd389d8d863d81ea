#include "sip/sip_sdp.h"

#include <cctype>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/process_log.h"
#include "sip/sip_session.h"
#include "runtime/locks.h"

namespace {

bool NameIs(const char* a, const char* b) { return _stricmp(a, b) == 0; }

// The C library's character classes follow the locale and cost a call
// each; SDP is ASCII text.
bool IsSpaceChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Appends to a bounded text; what does not fit is dropped.
class SDPWriter {
 public:
  SDPWriter(char* out, size_t size) : out_(out), size_(size) {
    if (size_) out_[0] = '\0';
  }
  void Add(const char* format, ...) {
    char line[516];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0) return;
    size_t length = strnlen(line, sizeof(line) - 1);
    if (size_ == 0 || used_ + length >= size_) length = size_ > used_ + 1 ? size_ - used_ - 1 : 0;
    memcpy(out_ + used_, line, length);
    used_ += length;
    out_[used_] = '\0';
  }
  // Every TAB removed.
  void Finish() {
    size_t to = 0;
    for (size_t from = 0; from < used_; ++from) {
      if (out_[from] != '\t') out_[to++] = out_[from];
    }
    used_ = to;
    if (size_) out_[used_] = '\0';
  }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
};

// The lines of a text range [begin, end).
struct TextRange {
  const char* begin;
  const char* end;
};

// Calls visit(line, lineEnd) for every line of the range (a line ends at
// CR, LF or the end of the range) until it answers true; true then.
template <typename Visitor>
bool ForEachLine(TextRange range, Visitor visit) {
  const char* p = range.begin;
  while (p < range.end) {
    const char* lineEnd = p;
    while (lineEnd < range.end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    if (visit(p, lineEnd)) return true;
    p = lineEnd;
    while (p < range.end && (*p == '\r' || *p == '\n')) ++p;
  }
  return false;
}

// Calls reader(value, valueEnd) for every line of the range that starts with
// the field letter (either case), blanks and TABs, then "="; value is what
// follows "=", up to the line end. The first line the reader accepts wins.
template <typename Reader>
bool FindField(TextRange range, char letter, Reader reader) {
  return ForEachLine(range, [&](const char* p, const char* lineEnd) {
    if (p >= lineEnd || LowerChar(*p) != letter) return false;
    const char* q = p + 1;
    while (q < lineEnd && (*q == ' ' || *q == '\t')) ++q;
    return q < lineEnd && *q == '=' && reader(q + 1, lineEnd);
  });
}

// Next blank-separated word of [p, end); p moves past it.
bool NextWord(const char*& p, const char* end, const char** word, size_t* length) {
  while (p < end && IsSpaceChar(*p)) ++p;
  if (p >= end) return false;
  *word = p;
  while (p < end && !IsSpaceChar(*p)) ++p;
  *length = static_cast<size_t>(p - *word);
  return true;
}

bool ReadInt(const char*& p, const char* end, int32_t* value) {
  while (p < end && IsSpaceChar(*p)) ++p;
  const char* start = p;
  if (p < end && (*p == '-' || *p == '+')) ++p;
  const char* digits = p;
  long long v = 0;
  while (p < end && IsDigitChar(*p)) {
    if (v < 0x7FFFFFFF) v = v * 10 + (*p - '0');
    ++p;
  }
  if (p == digits) {
    p = start;
    return false;
  }
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  *value = static_cast<int32_t>(*start == '-' ? -v : v);
  return true;
}

// c= value "%s %s %[^\r\n]", the address cut at its first "/".
bool ReadConnection(const char* p, const char* end, SDPRecord* record) {
  const char* word;
  size_t length;
  if (!NextWord(p, end, &word, &length)) return false;
  SIPCopyField(record->netType, word, length);
  if (!NextWord(p, end, &word, &length)) return true;
  SIPCopyField(record->addrType, word, length);
  while (p < end && IsSpaceChar(*p)) ++p;
  if (p >= end) return true;
  const char* slash = static_cast<const char*>(memchr(p, '/', static_cast<size_t>(end - p)));
  SIPCopyField(record->address, p, static_cast<size_t>((slash ? slash : end) - p));
  return true;
}

// Whether an attribute line of the range ("a=" at the start of a line)
// names the word. A line ends at CR, LF or the end of the range, so that
// the last line of an audio section followed by another m= section counts,
// and so do texts whose lines end in LF alone.
bool MatchesDirection(TextRange range, const char* word) {
  const std::string_view wanted(word);
  return ForEachLine(range, [&](const char* p, const char* lineEnd) {
    std::string_view line(p, static_cast<size_t>(lineEnd - p));
    return line.size() > 2 && line[0] == 'a' && line[1] == '=' && line.find(wanted, 2) != std::string_view::npos;
  });
}

int ILBCMode(int pltype) { return pltype == 97 ? 20 : 30; }

}  // namespace

bool SDPHoldsText(const SDPRecord& record) { return !record.text.empty(); }

std::string SDPOriginVersion(const SDPRecord& record) {
  std::string version;
  const char* text = record.text.c_str();
  FindField({text, text + record.text.size()}, 'o', [&](const char* p, const char* end) {
    const char* word;
    size_t length;
    // user name, session id, version
    for (int i = 0; i < 3; ++i) {
      if (!NextWord(p, end, &word, &length)) return true;
    }
    version.assign(word, length);
    return true;
  });
  return version;
}

// ---------------------------------------------------------------------------
// Codec list

SIPCodecList::SIPCodecList() = default;
SIPCodecList::~SIPCodecList() = default;

void SIPCodecList::Add(const webrtc::CodecInst& codec) {
  webrtc::CodecInst copy = codec;
  copy.plname[sizeof(copy.plname) - 1] = '\0';
  if (NameIs(copy.plname, "telephone-event")) copy.pltype = 101;
  if (NameIs(copy.plname, "iLBC")) {
    copy.rate = copy.pltype == 97 ? 15200 : 13300;
    copy.pacsize = copy.pltype == 97 ? 160 : 240;
  }
  SectionLock lock(lock_.get());
  // The same codec again (name, clock rate and payload type) takes its
  // place: a list set twice holds each codec once.
  for (webrtc::CodecInst& c : codecs_) {
    if (NameIs(c.plname, copy.plname) && c.plfreq == copy.plfreq && c.pltype == copy.pltype) {
      c = copy;
      return;
    }
  }
  codecs_.push_back(copy);
  lock.Unlock();
}

void SIPCodecList::Clear() {
  SectionLock lock(lock_.get());
  codecs_.clear();
  lock.Unlock();
}

std::vector<webrtc::CodecInst> SIPCodecList::Snapshot() const {
  SectionLock lock(lock_.get());
  std::vector<webrtc::CodecInst> copy = codecs_;
  lock.Unlock();
  return copy;
}

int SIPCodecList::Count() const {
  SectionLock lock(lock_.get());
  int n = static_cast<int>(codecs_.size());
  lock.Unlock();
  return n;
}

bool SIPCodecList::FindPayload(int pltype, webrtc::CodecInst* out) const {
  bool found = false;
  SectionLock lock(lock_.get());
  for (const webrtc::CodecInst& c : codecs_) {
    if (c.pltype == pltype) {
      *out = c;
      found = true;
      break;
    }
  }
  lock.Unlock();
  return found;
}

bool SIPCodecList::FindName(const char* name, int plfreq, webrtc::CodecInst* out) const {
  bool found = false;
  SectionLock lock(lock_.get());
  for (const webrtc::CodecInst& c : codecs_) {
    if (NameIs(c.plname, name) && c.plfreq == plfreq) {
      *out = c;
      found = true;
      break;
    }
  }
  lock.Unlock();
  return found;
}

void SIPCodecList::SetPayloadOf(const char* name, int plfreq, int pltype) {
  SectionLock lock(lock_.get());
  for (webrtc::CodecInst& c : codecs_) {
    if (NameIs(c.plname, name) && c.plfreq == plfreq) c.pltype = pltype;
  }
  lock.Unlock();
}

// ---------------------------------------------------------------------------
// Parser

namespace {

// The first "\n" followed by the prefix in [from, end), or null.
const char* FindLineStart(const char* from, const char* end, std::string_view prefix) {
  std::string_view text(from, static_cast<size_t>(end - from));
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (text.substr(at + 1, prefix.size()) == prefix) return from + at;
  }
  return nullptr;
}

// SDPParse into the record, which keeps what the text lacks; the text is
// copied into record->text only when keepText is set (it may be that
// field's own characters).
int ParseInto(SDPRecord* parsed, const char* text, bool keepText) {
  const char* textEnd = text + strlen(text);
  const char* audio = FindLineStart(text, textEnd, "m=audio");
  if (!audio) return 0;
  // The audio section runs from its m= line to the next "\nm=" (or the end).
  TextRange section = {audio + 1, textEnd};
  const char* next = FindLineStart(section.begin, textEnd, "m=");
  if (next) section.end = next;
  TextRange whole = {text, section.end};

  FindField(whole, 'o', [&](const char* p, const char* end) {
    const char* word;
    size_t length;
    if (!NextWord(p, end, &word, &length)) return false;
    ReadInt(p, end, &parsed->sessionId) && ReadInt(p, end, &parsed->sessionVersion);
    return true;
  });
  FindField(whole, 'c', [&](const char* p, const char* end) {
    return ReadConnection(p, end, parsed);
  });

  parsed->audio = 0;
  {
    const char* p = section.begin + strlen("m=audio");
    const char* end = p;
    while (end < section.end && *end != '\r' && *end != '\n') ++end;
    if (ReadInt(p, end, &parsed->port)) {
      const char* word;
      size_t length;
      if (NextWord(p, end, &word, &length)) {
        SIPCopyField(parsed->proto, word, length);
        while (p < end && IsSpaceChar(*p)) ++p;
        SIPCopyField(parsed->payloads, p, static_cast<size_t>(end - p));
      }
      parsed->audio = 1;
    }
  }
  // A c= line of the audio section wins over the session-level one.
  const char* mediaC = nullptr;
  for (const char* p = section.begin; p < section.end; ++p) {
    if (p[0] == '\n' && p + 2 < section.end && p[1] == 'c' && p[2] == '=') {
      mediaC = p + 1;
      break;
    }
  }
  if (mediaC) FindField({mediaC, section.end}, 'c', [&](const char* p, const char* end) {
      return ReadConnection(p, end, parsed);
    });

  parsed->direction = kSDPSendRecv;
  if (MatchesDirection(section, "sendonly")) parsed->direction = kSDPSendOnly;
  if (MatchesDirection(section, "recvonly")) parsed->direction = kSDPRecvOnly;
  if (MatchesDirection(section, "inactive")) parsed->direction = kSDPInactive;

  parsed->ptime = -1;
  FindField(section, 'a', [&](const char* p, const char* end) {
    if (end - p <= 6 || strncmp(p, "ptime:", 6) != 0) return false;
    p += 6;
    int32_t value = -1;
    ReadInt(p, end, &value);
    parsed->ptime = value;
    return true;
  });

  if (keepText) parsed->text.assign(text, static_cast<size_t>(textEnd - text));
  return 1;
}

}  // namespace

int SDPParse(SDPRecord* record, const char* text) {
  if (!record || !text) return 0;
  return ParseInto(record, text, true);
}

int SDPParseReceived(SDPRecord* record, const char* text) {
  if (!record || !text) return 0;
  // Judged on what this text holds alone (SDPParse keeps earlier values of
  // fields the text lacks).
  SDPRecord trial = {};
  if (!ParseInto(&trial, text, false)) return 0;
  if (!trial.audio || trial.port < 0 || trial.port > 65535 || !trial.proto[0] ||
      !trial.payloads[0] || !trial.address[0]) {
    LogPrintf("SDPParseReceived: [REFUSED] no usable audio section");
    return 0;
  }
  return ParseInto(record, text, true);
}

// ---------------------------------------------------------------------------
// Writers

void SIPSDPWriteDirection(char* out, size_t outSize, bool remoteHold, bool localHold, bool offer) {
  const char* line;
  if (offer) {
    line = localHold ? "a=sendonly\r\n" : "a=sendrecv\r\n";
  } else if (localHold) {
    line = remoteHold ? "a=inactive\r\n" : "a=sendonly\r\n";
  } else {
    line = remoteHold ? "a=recvonly\r\n" : "a=sendrecv\r\n";
  }
  if (outSize) snprintf(out, outSize, "%s", line);
}

std::string SIPSDPGetConnectionIP(SIPTransaction* session) {
  const std::string mapped = SIPMappedAddress(SIPGetProfile(session));
  LogPrintf("SIPSDPGetConnectionIP: STUN: %s - RTP: %s", mapped.c_str(), session->rtpAddress);
  return mapped.empty() ? std::string(session->rtpAddress) : mapped;
}

namespace {

// v=, o=, s=, c=, t= and the start of the m= line. The o= numbers are
// written unsigned: a session id or version with its top bit set is still
// a number to the peer, never a negative one.
void WriteHead(SDPWriter* w, SIPTransaction* session, bool blankAfterProfile) {
  w->Add("v=0\r\n\t\t\t\t\to=- %u %u IN IP4 %s\r\n\t\t\t\t\ts=%s\r\n\t\t\t\t\t",
         static_cast<uint32_t>(session->sdpSessionId), static_cast<uint32_t>(session->sdpSessionVersion),
         session->rtpAddress, session->fields.userAgent);
  w->Add("c=IN IP4 %s\r\n\t\t\t\t\tt=0 0\r\n\t\t\t\t\t", SIPSDPGetConnectionIP(session).c_str());
  w->Add(blankAfterProfile ? "m=audio %d RTP/AVP " : "m=audio %d RTP/AVP", session->rtpPort);
}

// Every rtpmap line of this side has one form, with the channel count
// (telephone events too, in offers, answers and updates alike: a peer sees
// the same line for the same payload through the whole call).
void WriteRtpmap(SDPWriter* w, const webrtc::CodecInst& c) {
  w->Add("a=rtpmap:%d %s/%d/%d\r\n", c.pltype, c.plname, c.plfreq, c.channels);
  if (NameIs(c.plname, "iLBC")) w->Add("a=fmtp:%d mode=%d\r\n", c.pltype, ILBCMode(c.pltype));
}

// The answer and the update: everything after the m= line's profile word.
void WriteAnswerBody(SDPWriter* w, SIPTransaction* session, bool remoteHold, bool localHold, bool offer) {
  const webrtc::CodecInst& codec = session->channelCodec;
  w->Add("%d", codec.pltype);
  webrtc::CodecInst event = {};
  // An answer lists telephone events only when the offer did.
  bool haveEvent = SIPFindCodec(session, "telephone-event", &event) == 1 &&
                   (offer || session->remoteEvents);
  w->Add(haveEvent ? " %d\r\n" : "\r\n", event.pltype);
  WriteRtpmap(w, codec);
  if (haveEvent) {
    WriteRtpmap(w, event);
    w->Add("a=fmtp:%d 0-16\r\n", event.pltype);
  }
  w->Add("a=silenceSupp:off - - - -\r\n");
  char direction[16];
  SIPSDPWriteDirection(direction, sizeof(direction), remoteHold, localHold, offer);
  w->Add("%s", direction);
}

// Writes the session's SDP with write (which fills the writer) under the
// version RFC 3264 section 8 asks for: the last SDP of the session written
// again keeps its version; one that differs from it, or one that is due a
// new version anyway (sdpVersionDue), goes out one above it. The session
// keeps what it wrote last.
template <typename Write>
void WriteVersioned(SIPTransaction* session, char* out, size_t outSize, Write write) {
  bool due = session->sdpVersionDue != 0;
  session->sdpVersionDue = 0;
  auto writeOnce = [&] {
    SDPWriter w(out, outSize);
    write(&w);
    w.Finish();
  };
  writeOnce();
  if (!session->sdpLastWritten.empty() && (due || session->sdpLastWritten != out)) {
    session->sdpSessionVersion =
        static_cast<int32_t>(static_cast<uint32_t>(session->sdpSessionVersion) + 1u);
    writeOnce();
  }
  session->sdpLastWritten = out;
}

}  // namespace

int SIPPrepareSDPOffer(char* out, size_t outSize, SIPTransaction* session) {
  WriteVersioned(session, out, outSize, [&](SDPWriter* w) {
    WriteHead(w, session, false);
    std::vector<webrtc::CodecInst> codecs = session->codecs.Snapshot();
    for (const webrtc::CodecInst& c : codecs) w->Add(" %d", c.pltype);
    w->Add("\r\n");
    for (const webrtc::CodecInst& c : codecs) {
      WriteRtpmap(w, c);
      if (NameIs(c.plname, "telephone-event")) w->Add("a=fmtp:%d 0-16\r\n", c.pltype);
    }
    w->Add("a=silenceSupp:off - - - -\r\n");
    w->Add(session->localHold ? "a=sendonly\r\n" : "a=sendrecv\r\n");
  });
  SDPParse(&session->sdpOffer, out);
  return 1;
}

int SIPPrepareSDPAnswer(SIPTransaction* session, char* out, size_t outSize) {
  if (!session->codecChosen) {
    LogPrintf("SIPPrepareSDPAnswer - No Codec Defined.");
    if (outSize) out[0] = '\0';
    return 0;
  }
  WriteVersioned(session, out, outSize, [&](SDPWriter* w) {
    WriteHead(w, session, true);
    WriteAnswerBody(w, session, session->remoteHold != 0, session->localHold != 0, false);
  });
  SDPParse(&session->sdpAnswer, out);
  return 1;
}

int SIPPrepareSDPUpdate(bool offer, bool localHold, bool remoteHold, char* out, size_t outSize,
                        SIPTransaction* session) {
  WriteVersioned(session, out, outSize, [&](SDPWriter* w) {
    WriteHead(w, session, true);
    WriteAnswerBody(w, session, remoteHold, localHold, offer);
  });
  return 1;
}

int SIPPrepareSDP(int flags, SIPTransaction* session, char* out, size_t outSize) {
  if ((flags & 1) == 0 && SDPHoldsText(session->sdpOffer)) {
    return SIPPrepareSDPAnswer(session, out, outSize);
  }
  return SIPPrepareSDPOffer(out, outSize, session);
}

// ---------------------------------------------------------------------------
// Codec choice and DTMF

int SIPFindCodec(SIPTransaction* session, const char* name, webrtc::CodecInst* out) {
  webrtc::CodecInst found = {};
  if (!session->codecs.FindName(name, 8000, &found)) return 0;
  *out = found;
  return 1;
}

void SIPSDPNegotiateDTMF(const SDPRecord* record, SIPTransaction* session) {
  SIPProfile* profile = SIPGetProfile(session);
  session->dtmfPayload = profile->dtmfPayload;
  session->dtmfType = profile->dtmfType;
  const char* text = record->text.c_str();
  const char* found = strstr(text, "telephone-event");
  session->remoteEvents = found ? 1 : 0;
  if (found) {
    // The line of the events at 8000 Hz: a peer that offers them at other
    // clock rates too (Linphone lists 48000, 16000 and 8000) may name
    // another first, whose payload number is not the one for this call.
    for (const char* at = found; at; at = strstr(at + 1, "telephone-event")) {
      const char* begin = at;
      while (begin > text && begin[-1] != '\r' && begin[-1] != '\n') --begin;
      const char* end = at;
      while (*end && *end != '\r' && *end != '\n') ++end;
      std::string line(begin, end);
      for (char& ch : line) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
      int payload = 0;
      int matched = 0;
      if (sscanf(line.c_str(), "a=rtpmap:%d telephone-event/8000%n", &payload, &matched) == 1 &&
          matched > 0) {
        session->dtmfPayload = payload;
        break;
      }
    }
    session->codecs.SetPayloadOf("telephone-event", 8000, session->dtmfPayload);
  }
  if (profile->dtmfType == kDTMFAutomatic) {
    session->dtmfType = found ? kDTMFTelephoneEvent : kDTMFInBand;
  }
}

namespace {

// The audio section of a parsed record's text: from its m= line to the next
// m= line or the end.
TextRange AudioSection(const SDPRecord& record) {
  const char* text = record.text.c_str();
  const char* end = text + record.text.size();
  const char* audio = strstr(text, "\nm=audio");
  if (!audio || audio >= end) return {end, end};
  TextRange section = {audio + 1, end};
  const char* next = strstr(section.begin, "\nm=");
  if (next && next < end) section.end = next;
  return section;
}

// The payload numbers that RFC 3551 gives a fixed audio encoding, with
// their names (all at 8000 Hz).
const char* StaticPayloadName(int payload) {
  switch (payload) {
    case 0: return "PCMU";
    case 3: return "GSM";
    case 4: return "G723";
    case 8: return "PCMA";
    case 9: return "G722";
    case 13: return "CN";
    case 18: return "G729";
    default: return nullptr;
  }
}

}  // namespace

bool SDPPayloadEncoding(const SDPRecord& record, int payload, std::string* name, int* rate) {
  bool found = false;
  FindField(AudioSection(record), 'a', [&](const char* p, const char* end) {
    if (end - p <= 7 || _strnicmp(p, "rtpmap:", 7) != 0) return false;
    p += 7;
    int32_t number = -1;
    if (!ReadInt(p, end, &number) || number != payload) return false;
    const char* word;
    size_t length;
    if (!NextWord(p, end, &word, &length)) return false;
    std::string encoding(word, length);
    size_t slash = encoding.find('/');
    *name = encoding.substr(0, slash);
    *rate = slash == std::string::npos ? 8000 : atoi(encoding.c_str() + slash + 1);
    found = !name->empty() && *rate > 0;
    return found;
  });
  if (found) return true;
  const char* fixed = StaticPayloadName(payload);
  if (!fixed) return false;
  *name = fixed;
  *rate = 8000;
  return true;
}

int SDPOfferedPayloadOf(const SDPRecord& record, const char* name, int rate) {
  const char* p = record.payloads.c_str();
  const char* end = p + record.payloads.size();
  const char* word;
  size_t length;
  while (NextWord(p, end, &word, &length)) {
    const char* q = word;
    int32_t payload = -1;
    if (!ReadInt(q, word + length, &payload) || q != word + length || payload < 0 || payload > 127) continue;
    std::string encoding;
    int encodingRate = 0;
    if (SDPPayloadEncoding(record, payload, &encoding, &encodingRate) && NameIs(encoding.c_str(), name) &&
        encodingRate == rate) {
      return payload;
    }
  }
  return -1;
}

int SIPSDPSelectCodec(SDPRecord* record, int forcedPayload, int flags, SIPTransaction* session) {
  if (!SDPHoldsText(*record)) return (flags & 1) ? 1 : 0;
  SIPSDPNegotiateDTMF(record, session);
  const char* p = record->payloads.c_str();
  const char* end = p + record->payloads.size();
  const char* word;
  size_t length;
  while (NextWord(p, end, &word, &length)) {
    int payload = -1;
    {
      const char* q = word;
      int32_t value;
      if (ReadInt(q, word + length, &value) && q == word + length) payload = value;
    }
    if (forcedPayload != -1) payload = forcedPayload;
    if (payload < 0 || payload > 127) continue;
    // The codec by the encoding's name and clock rate (a=rtpmap, or the
    // fixed assignment of a static number); it is sent and received with
    // the number the remote side gave it. A dynamic number without rtpmap
    // falls back to this side's own numbering.
    webrtc::CodecInst codec = {};
    std::string name;
    int rate = 0;
    bool found = false;
    if (SDPPayloadEncoding(*record, payload, &name, &rate)) {
      if (NameIs(name.c_str(), "telephone-event") || NameIs(name.c_str(), "CN")) continue;
      found = session->codecs.FindName(name.c_str(), rate, &codec);
    } else {
      found = session->codecs.FindPayload(payload, &codec) &&
              !NameIs(codec.plname, "telephone-event");
    }
    if (!found) continue;
    codec.pltype = payload;
    if (NameIs(codec.plname, "iLBC")) record->ptime = ILBCMode(codec.pltype);
    session->channelCodec = codec;
    session->codecChosen = 1;
    return 1;
  }
  return 0;
}
