// Subscriptions that peers make with this side (RFC 3265): a SUBSCRIBE is
// offered to the page ("VYNOnSIPSubscribe"); accepted, it is answered 200
// and a NOTIFY with the subscription's state follows at once; a refresh in
// its dialog is confirmed the same way, and one with Expires 0 ends it with
// a NOTIFY whose state is terminated. Refused by the page: 603.
//
// Threads: the listener thread; the subscription table has its own lock,
// taken after no other.
#pragma once

#include <winsock2.h>

#include "sip/sip_session.h"

// From the listener: a received SUBSCRIBE. True when it was answered here.
bool SIPOnSubscribe(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                    const sockaddr_in& from);
// From the listener: an answer matched to a NOTIFY client transaction.
void SIPOnNotifyAnswer(const SIPTransactionHolder& notify);
// A request this side sent in a subscription's dialog, challenged (401 or
// 407): SIPAnswerChallenge in that dialog; -1 when the request's Call-ID
// names no subscription.
int SIPAnswerSubscriptionChallenge(const SIPTransactionHolder& request, int status);
// Subscriptions alive (tests).
int SIPSubscriptionCount();
// The account's subscriptions are dropped (the account stops).
void SIPForgetSubscriptions(const SIPTransactionHolder& account);
