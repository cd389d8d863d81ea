// Calls: an outgoing INVITE with its SDP offer, the answers the listener
// matches to it (ringing, the 2xx whose SDP answer chooses the codec and is
// ACKed in its dialog, final errors ACKed and ended), an incoming INVITE
// that rings until this side answers it with an SDP answer or refuses it,
// and the end of an established call by BYE from either side.
//
// A call's dialog is kept beside its record in this file's call table; the
// listener (sip_connection.cpp) hands every INVITE answer, incoming INVITE,
// ACK, CANCEL and BYE to the functions below. The call's media run on a
// channel of the process's voice engine (media/voice_channel.h), started
// with the negotiated codec when the call is answered and stopped when it
// ends.
// Threads: the page's thread for the operations, the listener thread for
// received messages; the call table has its own lock, taken after no other.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "sip/sip_session.h"

// A new call from the account to the target ("sip:user@host[:port]"): the
// INVITE with an offer of the account's codecs goes out. An empty holder
// when nothing could be sent.
SIPTransactionHolder SIPPlaceCall(const SIPTransactionHolder& account, const char* target);
// Whether the text names a call target: a SIP URI (name-addr or bare) with
// a host that has no blanks (of any length: it is called whole).
bool SIPIsCallTarget(const char* text);
// The same on a record the caller made (based on the account, as a page's
// call object is): false when nothing was sent or the record already calls.
bool SIPPlaceCallOn(const SIPTransactionHolder& call, const char* target);
// Ends a call by its state: an incoming one that rings is refused with the
// status (486 when it is no final error status), an unanswered outgoing one
// is cancelled and an established one hung up. 0 when the call is in none
// of these states.
int SIPFinalizeCall(const SIPTransactionHolder& call, int status);

// Answers a ringing incoming call with 200 and the SDP answer (1), or
// refuses it with the status (486, 603 ...) (1); 0 when the call does not
// ring, and (nothing sent, the call still ringing) when its offer names no
// codec of this side.
int SIPAnswerCall(const SIPTransactionHolder& call);
int SIPRefuseCall(const SIPTransactionHolder& call, int status);
// Answers a ringing incoming call with 302 and the target as its Contact
// (the call ends Redirected): 1, or 0 when the call does not ring or the
// target is no URI.
int SIPRedirectCall(const SIPTransactionHolder& call, const char* target);
// Cancels an outgoing call that is not answered yet: the CANCEL goes out at
// once after a provisional answer, else as soon as one arrives; the call
// ends Cancelled (a 2xx that crosses it is ACKed and hung up). 0 when the
// call is not an unanswered outgoing one.
int SIPCancelCall(const SIPTransactionHolder& call);
// Holds (or resumes) an established call with a re-INVITE whose SDP says
// sendonly (sendrecv); the media stop (resume) when the 2xx arrives. 0 when
// the call is not established, already so, or a re-INVITE still runs. A
// re-INVITE of the remote side is answered by itself (remoteHold follows it).
// With the profile's Options bit 0 (kSIPOptionLocalHold) the hold changes
// this side's media only and no re-INVITE goes out.
int SIPHoldCall(const SIPTransactionHolder& call, bool hold);
constexpr int kSIPOptionLocalHold = 1;
// The page's hold request: kept as the hold asked for, applied at once, or,
// while a re-INVITE of the call still runs, tried again every 500 ms (a
// newer request replaces what is tried).
int SIPRequestHold(const SIPTransactionHolder& call, bool hold);
// Gives the call the focus of its page (or takes it away): the page's other
// calls lose it; a call outside the conference that the page does not hold
// itself is resumed with the focus and held without it.
void SIPSetFocusOfPage(const SIPTransactionHolder& call, bool focus);
// Whether one of the page's calls (a ringing one too) has the focus, and
// whether that call is in the page's conference. Any thread (the call hooks
// ask every frame: no record is held or freed here).
bool SIPPageHasFocusedCall(HWND page, bool* inConference);
// Joins the call to its page's conference (it is resumed unless the page
// holds it) or takes it out (held unless it has the focus); the engine's
// audio processing follows whether the page has a conference.
void SIPSetConference(const SIPTransactionHolder& call, bool conference);
// What SIPTransferCall and SIPTransferCallTo answer besides 1 (sent) and 0
// (a target or other call that does not serve).
constexpr int kSIPTransferNotActive = 202;  // the call has no active dialog
constexpr int kSIPTransferCancelled = 307;  // the page cancelled "VYNOnSIPTransfer"
// Transfers an established call to the target with REFER (blind transfer):
// "VYNOnSIPTransfer" (role 2, the call as argument) asks the page first;
// then the NOTIFYs of the implicit subscription (each REFER of the call has
// its own, named by the REFER's CSeq number as the NOTIFYs' Event id) tell
// its progress: 180 and 183 raise "VYNOnSIPTransferRinging", a 200
// "VYNOnAcceptSIPTransfer" (the call is left to the page; no end event
// follows), any other final status ends the transfer Refused with that
// status as its last error. A subscription that ends without a final
// status ends the transfer Finalized (Expired when it runs out). The end
// events name the call after the role.
// The REFER's record takes the RTP port reservation the handle names (0
// for a new one); a handle that names none: 0, nothing sent.
int SIPTransferCall(const SIPTransactionHolder& call, const char* target,
                    SIPTransactionHolder* refer = nullptr, uint32_t rtpPortHandle = 0);
// Attended transfer: the remote side of the call is asked (REFER) to call
// the party of the other established call with a Replaces of that call's
// dialog. kSIPTransferNotActive when the call is not established, 0 when
// the other call is not.
int SIPTransferCallTo(const SIPTransactionHolder& call, const SIPTransactionHolder& target,
                      SIPTransactionHolder* refer = nullptr, uint32_t rtpPortHandle = 0);
// The subscription a SUBSCRIBE, REFER or NOTIFY record ends as: this
// side's REFER of a transfer (the record itself, or the REFER whose
// subscription a refresh SUBSCRIBE refreshed) in *subscription, and the
// call it transfers in *call; a REFER received here while its subscription
// lasts (the record itself, or a NOTIFY sent in it), with the call it came
// on; a subscription a peer made here (its SUBSCRIBE, or a NOTIFY sent in
// it), without a call. False when the record is of none.
bool SIPSubscriptionOfRecord(const SIPTransactionHolder& record, SIPTransactionHolder* subscription,
                             SIPTransactionHolder* call);
// An error of the record (SIPRaiseTransactionError): when it is a call
// placed for a REFER received on another call, while the REFER's
// subscription lasts, a final NOTIFY of the status ends that subscription.
void SIPNotifyTransferorOfError(const SIPTransactionHolder& record, int status);
// From the listener: an answer matched to a REFER client transaction.
void SIPOnReferAnswer(const SIPTransactionHolder& refer);
// From the listener: an answer matched to a SUBSCRIBE client transaction
// (the refresh of a transfer's subscription).
void SIPOnSubscribeAnswer(const SIPTransactionHolder& subscribe);
// The seconds a REFER's subscription lasts (60 unless set; tests shorten
// it). One that a REFER received here makes is told so in each of its
// NOTIFYs and runs out that long after the last one while the call placed
// for it has no final answer; one that this side's REFER makes runs out
// that long after the REFER unless the 2xx to it, a NOTIFY or the 2xx to a
// refresh gives it another expiry.
void SIPSetReferSubscriptionSeconds(int seconds);
// The subscriptions of REFERs, sent or received here, that last (tests).
int SIPReferSubscriptionCount();
// Milliseconds after a subscription's 2xx (or NOTIFY) giving it `expires`
// seconds at which it is refreshed: 5 s before it runs out (after half of
// it for 5 s or less); 0 for none.
LONG SIPSubscriptionRefreshDelay(int expires);
// Sends a DTMF digit (event 0-15): as an RFC 4733 telephone event, as tones
// in the audio, or in an INFO request of the call's dialog
// ("application/dtmf-relay"). 1, or 0 when the call's media do not stream
// or the call is held.
int SIPSendDTMF(const SIPTransactionHolder& call, int event, int type = kDTMFTelephoneEvent);
// Ends an established call with BYE; 0 when it is not established.
int SIPHangUp(const SIPTransactionHolder& call);
// True while the call is established (answered, not yet ended).
bool SIPIsCallEstablished(const SIPTransactionHolder& call);
// The incoming calls that ring, oldest first (a copy).
int SIPRingingCalls(SIPTransactionHolder* out, int max);

// From the listener: an answer matched to an INVITE client transaction.
void SIPOnInviteAnswer(const SIPTransactionHolder& account, const SIPTransactionHolder& call);
// From the listener: a received INVITE, ACK or BYE (sender for the answers).
// True when it was handled here.
bool SIPOnCallRequest(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                      const sockaddr_in& from);
// How a request of the remote side in a dialog (its To has a tag) stands to
// this side's calls: the call of that dialog is pending while its INVITE
// has no final answer yet (an early dialog of an outgoing call) or a
// re-INVITE of this side in it waits for one; settled otherwise, and then
// the request's CSeq is checked against the dialog's (out of order when it
// is lower; else it becomes the dialog's remote CSeq). From the listener.
enum SIPCallDialogState : int {
  kSIPNoCallDialog = 0,
  kSIPCallDialogPending = 1,
  kSIPCallDialogSettled = 2,
  kSIPCallDialogOutOfOrder = 3,
};
int SIPCallDialogStateOf(const SIPTransactionHolder& request);
// From the listener: a 401 or 407 to a request other than INVITE that this
// side sent: sent again with credentials, in the dialog of the call or
// subscription its Call-ID names, or outside any (SIPAnswerChallenge). True
// when it went out again.
bool SIPAnswerDialogRequestChallenge(const SIPTransactionHolder& request, int status);
// From the listener: an answer matched to a BYE client transaction.
void SIPOnByeAnswer(const SIPTransactionHolder& bye);
// The call whose dialog (established, or early from a provisional answer)
// the record's message belongs to: its Call-ID, and its tags as this
// side's and the remote side's by the record's role (From is this side's
// in what a client transaction sends or receives, To in what a server
// transaction does), all compared ignoring case. An empty holder when none.
SIPTransactionHolder SIPCallOfDialog(const SIPTransactionHolder& record);
// A copy of the call's dialog; false (out left alone) while it has none.
bool SIPCopyCallDialog(const SIPTransactionHolder& call, SIPServerTransaction* out);
// The account's calls are dropped from the table (the account stops).
void SIPForgetCalls(const SIPTransactionHolder& account);
// The record's own call entry (its dialog) is dropped from the table, its
// media stopped (the record is destroyed). Not with the transaction list's
// lock held.
void SIPRemoveServerTransactionsOfRecord(const SIPTransactionHolder& record);
// Every call of the account ends as the account stops: one that rings here
// is refused with 480, an unanswered outgoing one cancelled, an established
// one hung up with BYE. The number of calls ended.
int SIPEndCallsOf(const SIPTransactionHolder& account);
