// Requests sent again with credentials after a 401 or 407: the request as
// it last went out, with a new branch, the next CSeq number and an answer
// line for every challenge its record's credentials hold. One piece of code
// for every method; the REGISTER is built anew by the registration instead
// (its un-REGISTER form and end code go with it).
//
// Threads: the listener thread (the answers arrive there); callers
// serialise work on one record.
#pragma once

#include <string>

#include "sip/sip_session.h"

// The challenge in the record's last received response (status 401 or 407)
// answered: 1 when the request went out again, 0 when the challenge is not
// answered (see SIPTakeChallenges) or nothing could be sent; the caller then
// reports the status as the request's error. With a dialog the new CSeq
// number is the dialog's next one, else the old one plus one. The record
// takes a new client transaction of its kind (state CALLING / TRYING).
int SIPAnswerChallenge(const SIPTransactionHolder& record, int status,
                       SIPServerTransaction* dialog);

// The request text rewritten for a resend (exposed for tests): the top
// Via's branch replaced, every Authorization and Proxy-Authorization line
// dropped, the CSeq line set to the number and the lines in `answers`
// (CR LF between them) put after it. Empty when the text is no request.
std::string SIPRewriteRequestForResend(const std::string& request, const char* branch, int cseq,
                                       const std::string& answers);
