// Parsers of single SIP header fields, run over a message that
// SIPNormalizeMessage has already rewritten (every value on a line of its
// own, under its long header name), and the records they fill.
//
// Each parser reads its header from the normalised text into the parsed
// block given to it; a header that is absent leaves the fields as they were.
// No parser reports an error: what cannot be cut as expected stays empty.
// Every value is kept whole (SIPFieldText). Callers serialise work on one
// block; the parsers take no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sip/sip_text.h"
#include "sip/sip_uri.h"

struct SIPMessageFields;

// Widths held in place of the identities a dialog is made of. RFC 3261 sets
// no length on a Call-ID or a tag, and a peer's own are echoed byte for
// byte: a longer value is held out of place (SIPFieldText), never cut.
constexpr size_t kSIPCallIDSize = 132;
constexpr size_t kSIPTagSize = 129;

// From, To, Contact.
struct SIPNameAddr {
  SIPURI uri;
  SIPFieldText<kSIPTagSize> tag;
  double q;
  int32_t expires;
  SIPFieldText<516> otherParams;  // blanks and tabs outside quotes removed
};
inline void SIPEmptyValue(SIPNameAddr& n) { SIPEmptyValues(n.uri, n.tag, n.q, n.expires, n.otherParams); }

// One Via value (a peer's Via goes back to it byte for byte).
struct SIPViaEntry {
  int32_t filled;
  SIPFieldText<17> sentProtocol;  // "SIP/2.0/UDP"
  SIPFieldText<129> sentBy;  // host[:port]
  SIPFieldText<129> branch;
  SIPFieldText<33> received;
  SIPFieldText<129> maddr;
  int32_t rport;  // 0 when absent or given without a number
  int32_t ttl;
  SIPFieldText<516> otherParams;
};
inline void SIPEmptyValue(SIPViaEntry& v) {
  SIPEmptyValues(v.filled, v.sentProtocol, v.sentBy, v.branch, v.received, v.maddr, v.rport, v.ttl, v.otherParams);
}

// One Route or Record-Route value.
struct SIPRouteEntry {
  int32_t filled;
  SIPURI uri;
  SIPFieldText<516> params;  // header parameters after ">"
};
inline void SIPEmptyValue(SIPRouteEntry& r) { SIPEmptyValues(r.filled, r.uri, r.params); }

// A digest challenge and the answer prepared from it (sip_digest.h).
struct SIPChallenge {
  SIPFieldText<129> realm;
  SIPFieldText<65> scheme;
  SIPFieldText<129> digestURI;
  char userName[129];
  char password[129];
  char headerName[65];  // "Authorization" or "Proxy-Authorization"
  SIPFieldText<1025> nonce;  // servers send long nonces
  SIPFieldText<1025> opaque;
  SIPFieldText<65> stale;
  SIPFieldText<65> algorithm;
  SIPFieldText<65> qop;
  char cnonce[65];
  char nc[10];
  char response[33];
};
// The credentials' copies are overwritten, not only emptied.
inline void SIPEmptyValue(SIPChallenge& c) {
  SIPEmptyValues(c.realm, c.scheme, c.digestURI, c.headerName, c.nonce, c.opaque, c.stale, c.algorithm, c.qop,
                 c.cnonce, c.nc, c.response);
  SIPWipeBytes(c.userName, sizeof(c.userName));
  SIPWipeBytes(c.password, sizeof(c.password));
}

// The Replaces header.
struct SIPReplaces {
  SIPFieldText<kSIPCallIDSize> callID;
  SIPFieldText<kSIPTagSize> toTag;
  SIPFieldText<kSIPTagSize> fromTag;
  int32_t earlyOnly;
  SIPFieldText<516> otherParams;
};
inline void SIPEmptyValue(SIPReplaces& r) { SIPEmptyValues(r.callID, r.toTag, r.fromTag, r.earlyOnly, r.otherParams); }

// Refer-To and Referred-By (REFER requests and the calls a transfer makes).
struct SIPReferHeaders {
  SIPURI referTo;
  SIPFieldText<516> referToParams;
  SIPURI referredBy;
  SIPFieldText<129> referredByCid;
  SIPFieldText<515> referredByParams;
};
inline void SIPEmptyValue(SIPReferHeaders& r) {
  SIPEmptyValues(r.referTo, r.referToParams, r.referredBy, r.referredByCid, r.referredByParams);
}

// Via values read into the slots of a parsed block; a message may carry
// more (every one is kept: SIPTransaction::moreVias).
constexpr int kSIPMaxVias = 15;
constexpr int kSIPMaxRoutes = 10;

// The slots of a repeated header (Via, Route, Record-Route), held in storage
// sized to the slots in use, so that a record keeps what its messages
// carried and no more. Reading a slot past those held gives an empty entry
// (filled 0); Slot(i) gives slot i to write, holding it from then on (the
// callers write slots below N). Copies are deep (entry by entry).
// Storage is never given back while the list lives, only outgrown (the old
// block is kept until the list goes): a reader on another thread that meets
// the list while a message is read into it sees old or new entries, never
// freed memory, as it did with fixed slots.
template <typename T, int N>
class SIPSlotList {
 public:
  SIPSlotList() = default;
  SIPSlotList(const SIPSlotList& other) { *this = other; }
  SIPSlotList& operator=(const SIPSlotList& other) {
    if (this == &other) return *this;
    Resize(other.size_);
    for (int i = 0; i < size_; ++i) items_[i] = other.items_[i];
    return *this;
  }
  ~SIPSlotList() {
    delete[] items_;
    while (outgrown_) {
      Outgrown* next = outgrown_->next;
      delete[] outgrown_->items;
      delete outgrown_;
      outgrown_ = next;
    }
  }

  const T& operator[](int i) const { return i >= 0 && i < size_ ? items_[i] : Empty(); }
  T& Slot(int i) {
    if (i >= size_) Resize(i + 1);
    return items_[i];
  }
  // Slots held (filled or not).
  int Size() const { return size_; }
  // Holds n slots: those below n are kept, new ones are empty.
  void Resize(int n) {
    if (n < 0) n = 0;
    if (n > capacity_) {
      T* items = new T[n]();
      if (items_) {
        for (int i = 0; i < size_; ++i) items[i] = items_[i];
        outgrown_ = new Outgrown{items_, outgrown_};
      }
      items_ = items;
      capacity_ = n;
    }
    // Slots past the size are kept empty.
    for (int i = n; i < size_; ++i) items_[i] = T{};
    size_ = n;
  }
  // Empties every slot.
  void Clear() {
    for (int i = 0; i < size_; ++i) SIPEmptyValue(items_[i]);
    size_ = 0;
  }

 private:
  struct Outgrown {
    T* items;
    Outgrown* next;
  };
  static const T& Empty() {
    static const T empty = {};
    return empty;
  }

  T* items_ = nullptr;
  int size_ = 0;
  int capacity_ = 0;
  Outgrown* outgrown_ = nullptr;
};
using SIPViaList = SIPSlotList<SIPViaEntry, kSIPMaxVias>;
using SIPRouteList = SIPSlotList<SIPRouteEntry, kSIPMaxRoutes>;

// A wide block that few messages carry (a challenge, a Replaces), held out of
// line: storage is made the first time the block is written and kept while
// the holder lives (emptying it zeroes it in place), so that a thread reading
// a record while a message is read into it never meets freed memory. Reading
// a block never written gives an empty one. Copies are deep.
template <typename T>
class SIPSpareBlock {
 public:
  SIPSpareBlock() = default;
  SIPSpareBlock(const SIPSpareBlock& other) { *this = other; }
  SIPSpareBlock& operator=(const SIPSpareBlock& other) {
    if (this == &other) return *this;
    if (other.Held()) {
      Mut() = *other;
    } else {
      Clear();
    }
    return *this;
  }
  ~SIPSpareBlock() { delete block_.load(std::memory_order_acquire); }

  const T& operator*() const {
    const T* block = block_.load(std::memory_order_acquire);
    return block ? *block : Empty();
  }
  const T* operator->() const { return &**this; }
  // The block to write, made (empty) when the holder has none yet.
  T& Mut() {
    T* block = block_.load(std::memory_order_acquire);
    if (!block) {
      block = new T();
      block_.store(block, std::memory_order_release);
    }
    return *block;
  }
  bool Held() const { return block_.load(std::memory_order_acquire) != nullptr; }
  // Empties the block, keeping its storage.
  void Clear() {
    T* block = block_.load(std::memory_order_acquire);
    if (block) SIPEmptyValue(*block);
  }

 private:
  static const T& Empty() {
    static const T empty = {};
    return empty;
  }

  std::atomic<T*> block_{nullptr};
};

// "From", "To" or "Contact" (first line only) into target. Returns 1.
int SIPParseNameAddrHeader(const char* text, const char* name, SIPNameAddr* target);
// Every Via line, top first, at most 15. Returns 1.
int SIPParseVia(const char* text, SIPMessageFields* fields);
// One Via value into a zeroed entry (marked filled).
void SIPParseViaValue(std::string_view value, SIPViaEntry* entry);
// True when the entry names protocol SIP/2.0 with a transport and a sent-by
// host without blanks.
bool SIPIsViaEntryWellFormed(const SIPViaEntry* entry);
// The same read from a Via value, without filling an entry.
bool SIPIsViaValueWellFormed(std::string_view value);
// Every "Record-Route" or "Route" line, at most 10. For "Route", a hop that
// names the listener's own address and port is left out. Returns 1.
int SIPParseRouteHeaders(const char* text, const char* name, SIPMessageFields* fields,
                         const char* listenerAddress, int listenerPort);
// "WWW-Authenticate" or "Proxy-Authenticate" into the challenge, which is
// cleared first; user name and password are copied from the arguments (the
// account's settings in force). Returns 1.
int SIPParseChallenge(const char* text, const char* name, SIPMessageFields* fields,
                      const char* userName, const char* password);
int SIPParseCSeq(const char* text, SIPMessageFields* fields);
// 0 when the header is absent.
int SIPParseCallID(const char* text, SIPMessageFields* fields);
int SIPParseEvent(const char* text, SIPMessageFields* fields);
int SIPParseSubscriptionState(const char* text, SIPMessageFields* fields);
int SIPParseExpires(const char* text, SIPMessageFields* fields);
int SIPParseReason(const char* text, SIPMessageFields* fields);
int SIPParseReferTo(const char* text, SIPMessageFields* fields);
int SIPParseReferredBy(const char* text, SIPMessageFields* fields);
int SIPParseReplaces(const char* text, SIPReplaces* target);
int SIPParseContentHeaders(const char* text, SIPMessageFields* fields);

// The same parsers fed with a header's value (or the values of its lines,
// top first) that the caller has already found, as SIPCreateParsed does
// from the one pass of the normaliser.
int SIPParseNameAddrValue(std::string_view value, SIPNameAddr* target);
int SIPParseViaValues(const std::string_view* values, int count, SIPMessageFields* fields);
int SIPParseRouteValues(const std::string_view* values, int count, bool isRoute,
                        SIPMessageFields* fields, const char* listenerAddress, int listenerPort);
// Empties the challenge, its texts overwritten in memory (the answer was
// made from the password).
void SIPWipeChallenge(SIPChallenge* c);
// One challenge value (scheme and parameters) into c, which is cleared
// first; the user name and password are copied in for the answer. 1.
int SIPParseChallengeInto(std::string_view value, SIPChallenge* c, const char* userName,
                          const char* password);
int SIPParseChallengeValue(std::string_view value, SIPMessageFields* fields, const char* userName,
                           const char* password);
int SIPParseCSeqValue(std::string_view value, SIPMessageFields* fields);
int SIPParseCallIDValue(std::string_view value, SIPMessageFields* fields);
int SIPParseEventValue(std::string_view value, SIPMessageFields* fields);
int SIPParseSubscriptionStateValue(std::string_view value, SIPMessageFields* fields);
int SIPParseExpiresValue(std::string_view value, SIPMessageFields* fields);
int SIPParseReasonValue(std::string_view value, SIPMessageFields* fields);
int SIPParseReferToValue(std::string_view value, SIPMessageFields* fields);
int SIPParseReferredByValue(std::string_view value, SIPMessageFields* fields);
int SIPParseReplacesValue(std::string_view value, SIPReplaces* target);
