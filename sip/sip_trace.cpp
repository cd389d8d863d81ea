/*
 * Builds framed text blocks about SIP messages and events and writes them to the process log.
 * SIPTraceRecord turns the record it is given into the session the block is about
 * (SIPTraceSession), has SIPTraceText format the head and body from that session, adds a trailer
 * with thread and time, and logs the whole in one call. SIPTraceText reads the session's fields
 * directly, so the record passed to it must not be null.
 */
#include "sip/sip_trace.h"

#include <cstdio>
#include <cstring>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/profiler.h"
#include "sip/sip_call.h"
#include "sip/sip_message.h"
#include "sip/sip_transaction.h"

namespace {

CriticalSection& TraceLock() {
  static CriticalSection* lock = new CriticalSection();  // lives for the process
  return *lock;
}

std::string Hex(unsigned value) {
  char text[16];
  snprintf(text, sizeof(text), "%08X", value);
  return text;
}

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0u;
}

// The method of the session's first request, else of its own message.
std::string Category(const SIPTransaction* r) {
  SIPRequestKeyHolder request(r->requestKey);
  if (request.IsSet() && !request->method.empty()) return request->method;
  // With no kept request and an empty method field, as in a SIP response, whose start line names
  // no method, the CSeq method decides: "CSeq: 2 BYE" gives BYE.
  if (r->fields.method[0]) return r->fields.method.str();
  return r->fields.cseqMethod.str();
}

}  // namespace

std::string SIPTraceText(const char* type, const std::string& data, const std::string& extra,
                         unsigned resultCode, const char* resultMessage,
                         const std::string& attributes, const char* peerAddress, int peerPort,
                         const SIPTransaction* r) {
  bool out = attributes.find(kSIPTraceOut) != std::string::npos;
  bool in = attributes.find(kSIPTraceIn) != std::string::npos;
  bool message = strcmp(type, "SIP:Message") == 0;
  // Events keep the basic form whatever their direction.
  bool addressed = !message && strcmp(type, "SIP:Event") != 0;
  SIPTransactionHolder base(r->base);
  // Climbs only through bases that are still alive, while BaseId names the direct base even when
  // it has ended. With an ended base the record is therefore its own root. RootId prints
  // sessionId, not the instance number used for the other two.
  SIPTransaction* root = const_cast<SIPTransaction*>(r);
  while (root->base.IsSet() && SIPTransactionIsAlive(root->base.Get())) root = root->base.Get();
  std::string peer = std::string(peerAddress ? peerAddress : "") + ":" + std::to_string(peerPort);
  std::string text = std::string("<<\\Type=\"") + type + "\"";
  std::string category = message ? Category(r) : std::string();
  std::string group = r->fields.callID.str();
  if (message) {
    if (category.empty()) group.clear();
    text += ", Category=\"" + category + "\"";
  }
  text += ", Id=\"" + Hex(Id(r)) + "\", BaseId=\"" + Hex(base.IsSet() ? Id(base.Get()) : 0) +
          "\", RootId=\"" + Hex(root->sessionId) + "\", GroupId=\"" + group + "\"";
  if (message) {
    const SIPConnectionBlock* c = SIPGetConnectionInfo(const_cast<SIPTransaction*>(r));
    std::string listener = std::string(c->listenerAddress) + ":" + std::to_string(c->listenerPort);
    // The listener comes first either way and only the labels change. A message without the OUT
    // attribute is written as received.
    text += out ? ", Source=\"" + listener + "\", Target=\"" + peer + "\""
                : ", Target=\"" + listener + "\", Source=\"" + peer + "\"";
  } else if (addressed && in) {
    text += ", Source=\"" + peer + "\"";
  } else if (addressed && out) {
    text += ", Target=\"" + peer + "\"";
  }
  text += ", ResultCode=\"" + Hex(resultCode) + "\", ResultMessage=\"" +
          (resultMessage ? resultMessage : "") + "\"";
  if (!attributes.empty()) text += ", " + attributes;
  if (message && r->kind == kSIPKindProbeRegister) text += ", Mode=\"Probe\"";
  if (!data.empty()) text += std::string("\r\n") + (message ? (out ? "> " : "< ") : "") + data;
  if (!extra.empty()) text += "\r\n" + extra;
  return text;
}

SIPTransactionHolder SIPTraceSession(const SIPTransactionHolder& record) {
  SIPTransactionHolder session = SIPMatchTransaction(false, true, record);
  if (!SIPIsOtherRecord(session, record)) {
    SIPTransactionHolder call = SIPCallOfDialog(record);
    if (call.IsSet()) session = call;
  }
  // One link is followed, not a chain: an answer to a BYE leads to the BYE's transaction and from
  // there to the call it was made for.
  SIPTransactionHolder linked = SIPGetLinkedClient(session);
  if (IsSIPTransactionValid(linked)) session = linked;
  return IsSIPTransactionValid(session) ? session : SIPTransactionHolder();
}

bool SIPTraceRecord(const char* type, const std::string& data, const std::string& extra,
                    unsigned resultCode, const char* resultMessage, const std::string& attributes,
                    const char* peerAddress, int peerPort, const SIPTransactionHolder& record) {
  if (!IsSIPTransactionValid(record)) return false;
  // Kept so that a caller can still read its own Win32 error after tracing; the calls below may
  // change it.
  DWORD lastError = GetLastError();
  // Found before the trace lock is taken: the transaction list's lock and
  // the call table's are taken before it (a state change writes its alert
  // holding the list's).
  SIPTransactionHolder session = SIPTraceSession(record);
  if (!session.IsSet()) {
    SetLastError(lastError);
    return false;
  }
  SYSTEMTIME now;
  // Taken before waiting for the trace lock, so it is the time of the call; records may stand in
  // the log in another order than their times.
  GetLocalTime(&now);
  SectionLock lock(TraceLock());
  std::string text = SIPTraceText(type, data, extra, resultCode, resultMessage, attributes,
                                  peerAddress, peerPort, session.Get());
  // The log profiler's clock, in whole seconds.
  Profiler* profiler = GetProcessLog()->profiler;
  const double seconds = profiler ? profiler->GetTime() : 0.0;
  char trailer[160];
  // The date is day first, and %.0f rounds the seconds to the nearest whole number, so 12.6 is
  // printed as 13.
  snprintf(trailer, sizeof(trailer),
           "Thread=\"%08X\", Date=\"%02d/%02d/%04d\", Time=\"%02d:%02d:%02d:%03d\", "
           "HRCounter=\"%.0f\"/>>",
           static_cast<unsigned>(GetCurrentThreadId()), now.wDay, now.wMonth, now.wYear, now.wHour,
           now.wMinute, now.wSecond, now.wMilliseconds, seconds);
  text += "\r\n";
  text += trailer;
  LogPrintf("%s", text.c_str());
  SetLastError(lastError);
  return true;
}
