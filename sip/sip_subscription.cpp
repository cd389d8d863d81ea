#include "sip/sip_subscription.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/timer_thread.h"
#include "sip/sip_builders.h"
#include "sip/sip_call.h"
#include "sip/sip_challenge.h"
#include "sip/sip_connection.h"
#include "sip/sip_digest.h"
#include "sip/sip_expiry_timer.h"
#include "sip/sip_send.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"

namespace {

// A request for more than the longest subscription gets the longest.
// Without Expires a subscription gets the default; one below the shortest
// is refused with 423.
constexpr int kDefaultExpires = 600;
constexpr int kMinExpires = 2;

// Subscription states.
constexpr int kSubscriptionActive = 2;
constexpr int kSubscriptionTerminated = 4;

struct Subscription {
  SIPTransactionHolder account;
  SIPTransactionHolder record;  // the SUBSCRIBE that made it
  SIPServerTransaction dialog;
  SIPFieldText<129> eventPackage;
  SIPFieldText<129> eventID;
  // Under the table's lock: the state, the expiry granted last (seconds)
  // and the timer that ends the subscription when it runs out.
  int state = 0;
  int expires = 0;
  VYNTIMER* expiryTimer = nullptr;
};

struct SubscriptionTable {
  CriticalSection lock;
  std::vector<std::shared_ptr<Subscription>> entries;
};

SubscriptionTable& Table() {
  static SubscriptionTable* table = new SubscriptionTable();  // listener threads may run late
  return *table;
}

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0u;
}

std::shared_ptr<Subscription> Find(const SIPTransaction* request) {
  SectionLock lock(Table().lock);
  for (const auto& s : Table().entries) {
    const SIPServerTransaction& d = s->dialog;
    if (strcmp(d.callID, request->fields.callID) == 0 &&
        SIPTagsMatch(d.remoteTag, request->fields.from.tag) &&
        strcmp(d.localTag, request->fields.to.tag) == 0) {
      return s;
    }
  }
  return nullptr;
}

// Under the table's lock: whether the subscription is in the table.
bool ListedLocked(const Subscription* subscription) {
  for (const auto& s : Table().entries) {
    if (s.get() == subscription) return true;
  }
  return false;
}

// Off the table with its expiry timer killed; under the table's lock.
void RemoveLocked(const Subscription* subscription) {
  auto& v = Table().entries;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].get() != subscription) continue;
    if (v[i]->expiryTimer) VYNKillTimer(&v[i]->expiryTimer);
    v.erase(v.begin() + static_cast<long>(i));
    return;
  }
}

// The subscription ran out without a refresh: it ends (the subscriber's
// own expiry tells it so).
void __stdcall SubscriptionExpired(VYNTIMER* timer) {
  std::shared_ptr<Subscription> s;
  {
    SectionLock lock(Table().lock);
    s = SIPExpiryTimerOwnerLocked(timer, &Subscription::expiryTimer);
    if (!s) return;  // ended or refreshed meanwhile
    s->state = kSubscriptionTerminated;
    RemoveLocked(s.get());
  }
  LogPrintf("SIPClientTransactionExpired: SIP: %08X - the %s subscription expired", Id(s->record.Get()),
            s->eventPackage.c_str());
}

// The expiry granted (seconds): the record's Expires (the default without
// one, at most the longest; one that is no number counts as absent).
int RequestedExpires(const SIPMessageFields& f) {
  int expires = f.expires[0] ? SIPToInt(f.expires, kDefaultExpires) : kDefaultExpires;
  if (expires < 0) expires = kDefaultExpires;
  return SIPCapSubscriptionSeconds(expires);
}

// The NOTIFY of the subscription's state ("active;expires=N" or
// "terminated"), in its dialog.
void SendNotify(const std::shared_ptr<Subscription>& s, int expires) {
  SIPTransactionHolder notify = SIPNewTransaction(s->account);
  SIPMessageFields* f = &notify->fields;
  SIPCopyField(f->eventPackage, s->eventPackage);
  SIPCopyField(f->eventID, s->eventID);
  if (expires > 0) {
    SIPCopyField(f->subscriptionState, "active");
    SIPCopyField(f->subscriptionExpires, std::to_string(expires));
  } else {
    SIPCopyField(f->subscriptionState, "terminated");
    SIPCopyField(f->subscriptionReason, "timeout");
  }
  // Linked to the SUBSCRIBE, whose subscription it belongs to.
  SIPPushTransaction(notify, SIPTransactionHolder(), s->record, kSIPKindNotifyClient);
  if (!SIPSetTransactionState(notify, kSIPStateTrying) ||
      !SIPPrepareDialogRequestBuffer("NOTIFY", nullptr, nullptr, &s->dialog, notify).IsSet() ||
      !SendSIPMessage(notify, 0)) {
    SIPPopTransaction(notify);
  }
}

// The subscription takes the expiry just granted: active, with its expiry
// timer armed (re-armed on a refresh), and its NOTIFY goes out; with 0 it
// ends, and its NOTIFY says so. A new one joins the table; a refresh of one
// that ran out meanwhile (it left the table) ends it: its timer is never
// armed again.
void Grant(const std::shared_ptr<Subscription>& s, int expires, bool isNew) {
  {
    SectionLock lock(Table().lock);
    if (!isNew && !ListedLocked(s.get())) expires = 0;
    s->expires = expires;
    if (expires > 0) {
      s->state = kSubscriptionActive;
      if (isNew) Table().entries.push_back(s);
      SIPArmExpiryTimerLocked(&s->expiryTimer, expires, SubscriptionExpired, s);
    } else {
      s->state = kSubscriptionTerminated;
      RemoveLocked(s.get());
    }
  }
  LogPrintf("SIPOnSUBSCRIBE: SIP: %08X, %s for %d s", Id(s->record.Get()), s->eventPackage.c_str(), expires);
  SendNotify(s, expires);
}

// A SUBSCRIBE in a dialog: the refresh of a subscription, or one in a
// call's dialog.
void OnRefresh(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
               const sockaddr_in& from) {
  const int expires = RequestedExpires(request->fields);  // read before the answer is built over it
  if (std::shared_ptr<Subscription> s = Find(request.Get())) {
    bool inOrder = false;
    {
      SectionLock lock(Table().lock);
      inOrder = SIPCheckRemoteCSeq(&s->dialog, request.Get());
      if (inOrder) SIPUpdateDialogTarget(&s->dialog, request.Get());
    }
    if (!inOrder) {
      SIPSendAnswer(account, request, 500, nullptr, nullptr, nullptr, from);
      return;
    }
    SIPCopyField(request->fields.expires, std::to_string(expires));
    SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
    Grant(s, expires, false);
    return;
  }
  request->fields.expires.Clear();  // an answer's Expires would name a granted expiry
  switch (SIPCallDialogStateOf(request)) {
    case kSIPNoCallDialog:
      LogPrintf("SIPListenerThread: SIP: %08X - [SUBSCRIPTION-REFRESH] - Dialog not found...", Id(request.Get()));
      SIPSendAnswer(account, request, 481, nullptr, nullptr, nullptr, from);
      return;
    case kSIPCallDialogPending:
      LogPrintf("SIPListenerThread: SIP: %08X - [RE-INVITE] - Server Internal Error...", Id(request.Get()));
      SIPSendAnswerWithHeaders(account, request, 500, {{"Retry-After: ", 2}}, from);
      return;
    case kSIPCallDialogOutOfOrder:
      SIPSendAnswer(account, request, 500, nullptr, nullptr, nullptr, from);
      return;
    default:
      SIPSendAnswer(account, request, 200, "OK", nullptr, nullptr, from);
      return;
  }
}

// A new subscription: offered to the page, then granted or refused.
void OnNewSubscription(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                       const sockaddr_in& from) {
  const SIPMessageFields& f = request->fields;
  request->pageVisible = 1;
  // This side's end of the dialog, named in every answer.
  SIPNewToken(request->fields.to.tag);
  const int expires = RequestedExpires(f);
  auto s = std::make_shared<Subscription>();
  s->account = account;
  s->record = request;
  SIPCopyField(s->eventPackage, f.eventPackage);
  SIPCopyField(s->eventID, f.eventID);
  SIPServerTransaction& dialog = s->dialog;
  SIPCopyField(dialog.callID, f.callID);
  dialog.localURI = f.to.uri;
  SIPCopyField(dialog.localTag, f.to.tag);
  dialog.remoteURI = f.from.uri;
  SIPCopyField(dialog.remoteTag, f.from.tag);
  dialog.remoteTarget = f.contact->uri.host[0] ? f.contact->uri : f.from.uri;
  dialog.remoteCSeq = f.cseqNumber;
  SIPCopyField(dialog.remoteCSeqMethod, f.cseqMethod);
  SIPCopyField(dialog.method, f.cseqMethod);
  int n = SIPCountRoutes(f.routes);
  for (int i = 0; i < n && i < kSIPMaxRoutes; ++i) dialog.routeSet.Slot(i) = f.routes[i];

  const LONG action = SIPInvokeEvent(request, "VYNOnSIPSubscribe", 1, 0x200);
  if (action == kSIPActionCancel) {
    request->lastError = 403;
    request->fields.expires.Clear();
    SIPSendAnswer(account, request, 403, nullptr, nullptr, nullptr, from);
    return;
  }
  if (expires > 0 && expires < kMinExpires) {
    request->fields.expires.Clear();
    SIPSendAnswerWithHeaders(account, request, 423, {{"Retry-After: ", 1}, {"Min-Expires: ", kMinExpires}},
                             from);
    return;
  }
  SIPSetTransactionState(request, kSIPStateProceeding);
  SIPCopyField(request->fields.expires, std::to_string(expires));  // the answer carries the expiry granted
  SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
  Grant(s, expires, true);
}

}  // namespace

int SIPAnswerSubscriptionChallenge(const SIPTransactionHolder& request, int status) {
  std::shared_ptr<Subscription> found;
  {
    SectionLock lock(Table().lock);
    for (const auto& s : Table().entries) {
      if (strcmp(s->dialog.callID, request->fields.callID) == 0) found = s;
    }
  }
  if (!found) return -1;
  return SIPAnswerChallenge(request, status, &found->dialog);
}

bool SIPOnSubscribe(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                    const sockaddr_in& from) {
  // A server transaction of its own: the peer's resends of the SUBSCRIBE
  // get its answer (a new subscription is not made twice).
  SIPOpenServerTransaction(request, kSIPKindSubscribeServer);
  if (!request->fields.eventPackage[0]) {
    SIPSendAnswer(account, request, 489, nullptr, nullptr, nullptr, from);  // no Event
  } else if (request->fields.to.tag[0]) {
    OnRefresh(account, request, from);
  } else {
    OnNewSubscription(account, request, from);
  }
  return true;
}

void SIPOnNotifyAnswer(const SIPTransactionHolder& notify) {
  int status = notify->fields.statusCode;
  if (status < 200) {
    if (SIPGetTransactionState(notify) == kSIPStateTrying) {
      SIPSetTransactionState(notify, kSIPStateProceeding);
    }
    return;
  }
  SIPSetTransactionState(notify, kSIPStateCompleted);
}

bool SIPPeerSubscriptionOfRecord(const SIPTransactionHolder& record, SIPTransactionHolder* subscription) {
  SectionLock lock(Table().lock);
  for (const auto& s : Table().entries) {
    if (s->record.Get() == record.Get()) {
      *subscription = s->record;
      return true;
    }
  }
  return false;
}

int SIPSubscriptionCount() {
  SectionLock lock(Table().lock);
  return static_cast<int>(Table().entries.size());
}

int SIPSubscriptionExpiry(const char* callID) {
  SectionLock lock(Table().lock);
  for (const auto& s : Table().entries) {
    if (strcmp(s->dialog.callID, callID) == 0) return s->expires;
  }
  return -1;
}

void SIPForgetSubscriptions(const SIPTransactionHolder& account) {
  SectionLock lock(Table().lock);
  auto& v = Table().entries;
  for (size_t i = v.size(); i-- > 0;) {
    if (v[i]->account.Get() == account.Get()) RemoveLocked(v[i].get());
  }
}
