#include "sip/sip_subscription.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "sip/sip_builders.h"
#include "sip/sip_challenge.h"
#include "sip/sip_connection.h"
#include "sip/sip_digest.h"
#include "sip/sip_send.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"

namespace {

// Longest subscription granted (seconds); a request for more gets this.
constexpr int kMaxExpires = 3600;
constexpr int kDefaultExpires = 600;

struct Subscription {
  SIPTransactionHolder account;
  SIPServerTransaction dialog;
  SIPFieldText<129> eventPackage;
  SIPFieldText<129> eventID;
};

struct SubscriptionTable {
  CriticalSection lock;
  std::vector<std::shared_ptr<Subscription>> entries;
};

SubscriptionTable& Table() {
  static SubscriptionTable* table = new SubscriptionTable();  // listener threads may run late
  return *table;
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

void Remove(const Subscription* subscription) {
  SectionLock lock(Table().lock);
  auto& v = Table().entries;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].get() == subscription) {
      v.erase(v.begin() + static_cast<long>(i));
      return;
    }
  }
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
  SIPPushTransaction(notify, SIPTransactionHolder(), SIPTransactionHolder(),
                     kSIPKindNotifyClient);
  if (!SIPSetTransactionState(notify, kSIPStateTrying) ||
      !SIPPrepareDialogRequestBuffer("NOTIFY", nullptr, nullptr, &s->dialog, notify).IsSet() ||
      !SendSIPMessage(notify, 0)) {
    SIPPopTransaction(notify);
  }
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
  const SIPMessageFields& f = request->fields;
  request->kind = kSIPKindSubscribeServer;
  if (!f.eventPackage[0]) {
    SIPSendAnswer(account, request, 489, nullptr, nullptr, nullptr, from);  // no Event
    return true;
  }
  int expires = f.expires[0] ? SIPToInt(f.expires, kDefaultExpires) : kDefaultExpires;
  if (expires < 0) expires = kDefaultExpires;
  if (expires > kMaxExpires) expires = kMaxExpires;
  std::shared_ptr<Subscription> s;
  if (f.to.tag[0]) {
    // A refresh (or the end) of a subscription in its dialog.
    s = Find(request.Get());
    if (!s) return false;  // 481 from the listener
  }
  // Ours from here: a server transaction whose answer the peer's resends of
  // the SUBSCRIBE get (a new subscription is not made twice).
  SIPOpenServerTransaction(request, kSIPKindSubscribeServer);
  if (!s) {
    request->pageVisible = 1;
    if (SIPInvokeEvent(request, "VYNOnSIPSubscribe", 1, 0x200) == kSIPActionCancel) {
      SIPSendAnswer(account, request, 603, nullptr, nullptr, nullptr, from);
      return true;
    }
    s = std::make_shared<Subscription>();
    s->account = account;
    SIPCopyField(s->eventPackage, f.eventPackage);
    SIPCopyField(s->eventID, f.eventID);
  }
  // The answer carries the granted expiry and, for a new one, our tag.
  SIPCopyField(request->fields.expires, std::to_string(expires));
  bool isNew = !s->dialog.callID[0];
  SIPServerTransaction dialog = {};
  if (isNew) {
    SIPCopyField(dialog.callID, f.callID);
    dialog.localURI = f.to.uri;
    dialog.remoteURI = f.from.uri;
    SIPCopyField(dialog.remoteTag, f.from.tag);
    dialog.remoteTarget = f.contact->uri.host[0] ? f.contact->uri : f.from.uri;
    dialog.remoteCSeq = f.cseqNumber;
    int n = SIPCountRoutes(f.routes);
    for (int i = 0; i < n && i < kSIPMaxRoutes; ++i) dialog.routeSet.Slot(i) = f.routes[i];
  }
  SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
  if (isNew) {
    SIPCopyField(dialog.localTag, request->fields.to.tag);  // the tag the answer gave
    s->dialog = dialog;
    SectionLock lock(Table().lock);
    Table().entries.push_back(s);
  }
  LogPrintf("SIPOnSubscribe: SIP: %08X, %s for %d s", static_cast<unsigned>(request->instanceNumber),
            s->eventPackage.c_str(), expires);
  SendNotify(s, expires);
  if (expires == 0) Remove(s.get());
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

int SIPSubscriptionCount() {
  SectionLock lock(Table().lock);
  return static_cast<int>(Table().entries.size());
}

void SIPForgetSubscriptions(const SIPTransactionHolder& account) {
  SectionLock lock(Table().lock);
  auto& v = Table().entries;
  for (size_t i = v.size(); i-- > 0;) {
    if (v[i]->account.Get() == account.Get()) v.erase(v.begin() + static_cast<long>(i));
  }
}
