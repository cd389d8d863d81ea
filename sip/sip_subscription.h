// Subscriptions that peers make with this side (RFC 6665): a new SUBSCRIBE
// is offered to the page ("VYNOnSIPSubscribe"). Refused by the page: 403,
// and 403 becomes the record's last error. Accepted with an expiry of one
// second: 423 (Retry-After 1, Min-Expires 2). Otherwise 200 with the expiry
// granted (600 s when the SUBSCRIBE gave none, at most 3600), a NOTIFY of
// the active subscription follows at once, and the subscription lives
// until that expiry runs out. A SUBSCRIBE with Expires 0 is a fetch: 200
// and a NOTIFY whose state is terminated.
//
// A SUBSCRIBE in a dialog (its To has a tag): in a subscription's dialog it
// refreshes the subscription (200 and a NOTIFY; Expires 0 ends it); in a
// call's dialog it is confirmed with 200, or answered 500 with Retry-After 2
// while the call's INVITE (or a re-INVITE of this side in it) has no final
// answer yet; in no dialog of this side 481.
//
// Threads: the listener thread; expiries run on the hidden main window's
// thread. The subscription table has its own lock, taken before the timer
// service's and after no other.
#pragma once

#include <winsock2.h>

#include "sip/sip_session.h"

// From the listener: a received SUBSCRIBE, answered here. True.
bool SIPOnSubscribe(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                    const sockaddr_in& from);
// From the listener: an answer matched to a NOTIFY client transaction.
void SIPOnNotifyAnswer(const SIPTransactionHolder& notify);
// A request this side sent in a subscription's dialog, challenged (401 or
// 407): SIPAnswerChallenge in that dialog; -1 when the request's Call-ID
// names no subscription.
int SIPAnswerSubscriptionChallenge(const SIPTransactionHolder& request, int status);
// The subscription a peer made here that the record (its SUBSCRIBE, or the
// SUBSCRIBE a NOTIFY sent in it is linked to) names, while it lasts: its
// SUBSCRIBE in *subscription. False when there is none.
bool SIPPeerSubscriptionOfRecord(const SIPTransactionHolder& record, SIPTransactionHolder* subscription);
// Subscriptions alive (tests).
int SIPSubscriptionCount();
// The expiry in seconds of the subscription whose dialog has the Call-ID,
// -1 when there is none (tests).
int SIPSubscriptionExpiry(const char* callID);
// The account's subscriptions are dropped (the account stops).
void SIPForgetSubscriptions(const SIPTransactionHolder& account);
