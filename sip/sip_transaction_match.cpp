// Matching received messages to running transactions, and transaction
// ends with their page events.
#include "sip/sip_transaction.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/timer_thread.h"
#include "sip/sip_call.h"
#include "sip/sip_header_writers.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction_internal.h"

using namespace sip_transaction_internal;

// ---------------------------------------------------------------------------
// Matching

namespace {

bool EqualNoCase(const char* a, const char* b) { return _stricmp(a, b) == 0; }
bool EqualNoCase(const char* a, const std::string& b) { return _stricmp(a, b.c_str()) == 0; }

// The message's Request-URI against the kept request's.
bool URIsEqual(const SIPURI& a, const SIPRequestKey& r) {
  return r.uriScheme == a.scheme && r.uriUser == a.user && EqualNoCase(a.host, r.uriHost) &&
         EqualNoCase(a.maddr, r.uriMaddr) && EqualNoCase(a.transport, r.uriTransport) &&
         EqualNoCase(a.userParam, r.uriUserParam) && EqualNoCase(a.method, r.uriMethod) &&
         SIPToInt(a.port) == r.uriPort && a.ttl == r.uriTtl && a.lr == r.uriLr;
}

bool TagsEqual(const char* a, const char* b) { return !*a || !*b || strcmp(a, b) == 0; }

// A response's branch matches only the same branch: an empty one or the
// "0" of old peers matches nothing (a response would take over any
// transaction of its method: nothing else of it is compared).
bool BranchesEqual(const char* m, const std::string& r) {
  return *m && strcmp(m, "0") != 0 && EqualNoCase(m, r);
}

// The top Via of a request without a magic-cookie branch against the kept
// request's: a branch of "0" stands for any.
bool ViasEqual(const SIPViaEntry& m, const SIPRequestKey& r) {
  if (!EqualNoCase(m.sentProtocol, r.viaProtocol) || !EqualNoCase(m.sentBy, r.viaSentBy)) {
    return false;
  }
  return strcmp(m.branch, "0") == 0 || EqualNoCase(m.branch, r.viaBranch);
}

// The comparisons of a request without a magic-cookie branch.
bool DialogFieldsEqual(const SIPMessageFields& m, const SIPRequestKey& r, const char* mToTag) {
  return URIsEqual(m.requestURI, r) && TagsEqual(mToTag, r.toTag.c_str()) &&
         TagsEqual(m.from.tag, r.fromTag.c_str()) && r.callID == m.callID &&
         m.cseqNumber == r.cseqNumber && ViasEqual(m.vias[0], r);
}

bool Matches(const SIPTransaction* candidate, const SIPTransaction* message, bool ackOf2xx,
             bool cancelPairing) {
  const SIPRequestKey* key = candidate->requestKey.Get();
  if (!key) return false;
  const SIPMessageFields& m = message->fields;
  const SIPRequestKey& r = *key;
  const char* branch = m.vias[0].branch;
  bool isRequest = SIPIsRequestRole(message);
  bool isResponse = SIPIsResponseRole(message);
  if (*branch && _strnicmp(branch, "z9hG4bK", 7) == 0) {
    if (!ackOf2xx && !EqualNoCase(branch, r.viaBranch)) return false;
    if (isRequest) {
      if (r.viaSentBy != m.vias[0].sentBy) return false;
      if (strcmp(m.cseqMethod, "ACK") == 0) {
        if (!EqualNoCase("INVITE", r.method)) return false;
        if (!ackOf2xx) return true;
        // The ACK of a 2xx has a branch of its own: it belongs to the call
        // by its dialog (Call-ID, the caller's tag, the tag of our 2xx) and
        // the INVITE's CSeq number. Sent-by and CSeq alone would take the
        // ACK of one call for another from the same peer or proxy.
        return m.cseqNumber == r.cseqNumber && r.callID == m.callID &&
               TagsEqual(m.from.tag, r.fromTag.c_str()) && TagsEqual(m.to.tag, candidate->fields.to.tag);
      }
      if (strcmp(m.cseqMethod, "CANCEL") == 0 && cancelPairing) {
        return !EqualNoCase("CANCEL", r.method) && !EqualNoCase("ACK", r.method);
      }
      return EqualNoCase(m.cseqMethod, r.method);
    }
    if (isResponse) return EqualNoCase(m.cseqMethod, r.method);
    return false;
  }
  if (isResponse) return BranchesEqual(branch, r.viaBranch) && EqualNoCase(m.cseqMethod, r.method);
  if (!isRequest) return false;
  // A request of an older peer: its branch is "0" or the kept one (none on
  // either side among them), and the dialog fields decide.
  if (strcmp(branch, "0") != 0 && !EqualNoCase(branch, r.viaBranch)) return false;
  if (EqualNoCase(m.method, "ACK")) {
    if (!EqualNoCase("INVITE", r.method)) return false;
    // The To tag is that of the response the candidate sent.
    if (!URIsEqual(m.requestURI, r) || !TagsEqual(m.to.tag, candidate->fields.to.tag) ||
        !TagsEqual(m.from.tag, r.fromTag.c_str()) || r.callID != m.callID ||
        m.cseqNumber != r.cseqNumber || !ViasEqual(m.vias[0], r)) {
      return false;
    }
    return *m.to.tag ? ackOf2xx : !ackOf2xx;
  }
  if (EqualNoCase(m.method, "CANCEL")) {
    if (EqualNoCase("CANCEL", r.method) || EqualNoCase("ACK", r.method)) return false;
    if (!DialogFieldsEqual(m, r, m.to.tag)) return false;
    bool invite = EqualNoCase("INVITE", r.method);
    return cancelPairing ? invite : !invite;
  }
  return DialogFieldsEqual(m, r, m.to.tag) && r.cseqMethod == m.cseqMethod;
}

}  // namespace

SIPTransactionHolder SIPMatchTransaction(bool ackOf2xx, bool cancelPairing,
                                         const SIPTransactionHolder& message) {
  if (!message.IsSet()) return SIPTransactionHolder();
  SIPTransactionListLock lock;
  for (const SIPTransactionHolder& candidate : List().records) {
    if (candidate.Get() == message.Get()) continue;
    if (Matches(candidate.Get(), message.Get(), ackOf2xx, cancelPairing)) {
      return SIPTransactionHolder(candidate);
    }
  }
  return SIPTransactionHolder(message);
}

// ---------------------------------------------------------------------------
// Ends

int SIPSetTransactionEnd(LONG endCode, const SIPTransactionHolder& record, bool force) {
  SIPTransaction* r = record.Get();
  if (!r) return 0;
  if (endCode == kSIPEndFinalized) {
    SIPTransactionHolder root = SIPGetRootTransaction(record);
    int test = SIPGetProfile(root.Get())->testOptions;
    if (test & 4) {
      endCode = kSIPEndRefused;
    } else if (test & 8) {
      endCode = kSIPEndCancelled;
    } else if (test & 16) {
      endCode = kSIPEndExpired;
    } else if (test & 32) {
      endCode = kSIPEndRedirected;
    }
  }
  // Claimed once: of two threads that end the record only one records it
  // (a forced end overwrites).
  const bool claimed =
      force ? (InterlockedExchange(&r->endCode, endCode), true)
            : InterlockedCompareExchange(&r->endCode, endCode, 0) == 0;
  if (!claimed) return 0;
  // An account's keep-alive thread ends with the account: woken to see it.
  SIPWakeKeepAlive(r);
  return 1;
}

bool SIPIsTransactionOpen(const SIPTransactionHolder& record) {
  return record.IsSet() && record->endCode == 0;
}

void SIPEndRefused(const SIPTransactionHolder& record) {
  if (SIPIsTransactionOpen(record)) SIPSetTransactionEnd(kSIPEndRefused, record, false);
}

void SIPEndRefusedAndLinked(const SIPTransactionHolder& record) {
  SIPEndRefused(record);
  if (!record.IsSet()) return;
  SIPTransactionHolder linked(record->firstLinked);
  if (linked.IsSet() && SIPIsTransactionOpen(linked)) {
    SIPSetTransactionEnd(kSIPEndFinalized, linked, false);
    VYNInvokeSIPDestroyTransactionEvent(linked, nullptr, false, kSIPEventWait);
  }
}

void SIPCompleteAndEndLinked(const SIPTransactionHolder& record) {
  SIPSetTransactionState(record, kSIPStateCompleted);
  if (!record.IsSet()) return;
  SIPTransactionHolder linked(record->firstLinked);
  if (linked.IsSet() && SIPIsTransactionOpen(linked)) {
    SIPSetTransactionEnd(kSIPEndFinalized, linked, false);
    VYNInvokeSIPDestroyTransactionEvent(linked, nullptr, false, kSIPEventWait);
  }
}

SIPTransactionHolder SIPGetLinkedClient(const SIPTransactionHolder& record) {
  if (!record.IsSet()) return SIPTransactionHolder();
  SIPTransactionHolder linked(record->firstLinked);
  if (linked.IsSet() && SIPIsClientTransaction(linked) == 1) return linked;
  return SIPTransactionHolder();
}

const char* SIPMethodEventName(const SIPTransaction* record) {
  const char* name = record->fields.method[0] ? record->fields.method : record->fields.cseqMethod;
  SIPMethodCode method = kSIPMethodNone;
  for (int code = kSIPMethodREGISTER; code <= kSIPMethodMESSAGE; ++code) {
    if (_stricmp(name, SIPMethodName(static_cast<SIPMethodCode>(code))) == 0) {
      method = static_cast<SIPMethodCode>(code);
    }
  }
  switch (method) {
    case kSIPMethodREGISTER: return "VYNOnSIPRegister";
    case kSIPMethodINVITE: return record->transferFlag ? "VYNOnSIPTransfer" : "VYNOnSIPInvite";
    case kSIPMethodOPTIONS: return "VYNOnSIPOptions";
    case kSIPMethodINFO: return "VYNOnSIPInfo";
    case kSIPMethodSUBSCRIBE: return "VYNOnSIPSubscribe";
    case kSIPMethodREFER: return "VYNOnSIPTransfer";
    case kSIPMethodNOTIFY: return "VYNOnSIPNotify";
    case kSIPMethodMESSAGE: return "VYNOnSIPMessage";
    default: return nullptr;
  }
}

LONG VYNInvokeSIPDestroyTransactionEvent(const SIPTransactionHolder& given, const char* name,
                                         bool force, DWORD flags) {
  if (!given.IsSet()) return kSIPActionIgnore;
  // A request of a subscription (SUBSCRIBE, REFER, NOTIFY) ends as the
  // subscription's record, and the page has the subscription's call with
  // it: a transfer's end names the call transferred.
  SIPTransactionHolder record = given;
  SIPTransactionHolder call;
  const char* method = given->fields.method[0] ? given->fields.method : given->fields.cseqMethod;
  if (_stricmp(method, "SUBSCRIBE") == 0 || _stricmp(method, "REFER") == 0 || _stricmp(method, "NOTIFY") == 0) {
    SIPTransactionHolder subscription;
    if (SIPSubscriptionOfRecord(given, &subscription, &call)) record = subscription;
  }
  SIPTransaction* r = record.Get();
  if (!SIPGetConnectionInfo(r)->ready && !force) {
    LogPrintf("VYNInvokeSIPDestroyTransactionEvent: [IGNORE #1]");
    return kSIPActionIgnore;
  }
  const LONG endCode = r->endCode;
  if (endCode == kSIPEndReported) {
    LogPrintf("VYNInvokeSIPDestroyTransactionEvent: [IGNORE #2]");
    return kSIPActionIgnore;
  }
  int role = SIPIsClientTransaction(record) == 1 ? 2 : 1;
  // An account whose listener runs: its REGISTER ended, and so does its
  // connection. The listener tells the page as it ends.
  if (r->connection.listening) return SIPSignalToClose(record);
  const char* base = (name && *name) ? name : SIPMethodEventName(r);
  if (!base) return kSIPActionIgnore;
  const char* word = nullptr;
  switch (endCode) {
    case kSIPEndRefused: word = "Refused"; break;
    case kSIPEndCancelled: word = "Cancelled"; break;
    case kSIPEndFinalized: word = "Finalized"; break;
    case kSIPEndRedirected: word = "Redirected"; break;
    case kSIPEndExpired: word = "Expired"; break;
    default: return kSIPActionIgnore;
  }
  std::string event = std::string(force ? "!" : "") + base + word;
  if (SIPIsRTPLocked(record)) {
    // The call's media thread runs: it raises the event when it stops.
    r->deferredEndEvent.Assign(event.c_str());
    r->deferredEndRole = role;
    InterlockedExchange(&r->rtpListener, 0);
    return 1;
  }
  // The end is reported once: of two threads that raise it only the one
  // that claims it does.
  if (InterlockedCompareExchange(&r->endCode, kSIPEndReported, endCode) != endCode) {
    LogPrintf("VYNInvokeSIPDestroyTransactionEvent: [IGNORE #2]");
    return kSIPActionIgnore;
  }
  InterlockedExchange(&r->reportedEnd, endCode);
  SIPEventSink* sink = g_sink;
  if (!sink || !r->pageVisible) return kSIPActionIgnore;
  if (call.IsSet()) return sink->InvokeEventWithRecord(record, event.c_str(), role, flags, call, nullptr);
  return sink->InvokeEvent(record, event.c_str(), role, flags);
}
