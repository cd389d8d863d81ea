// The four message builders: a request outside a dialog, a request inside a
// dialog, an answer inside a dialog and an answer outside one. Each writes
// the message with the header writers, keeps it in the record as its
// outgoing message (address placeholders still in it) and parses it back
// into the record, so that the record holds what it sends.
//
// A builder never sends. It returns a holder of the record, or an empty
// holder when nothing could be built (the record keeps its previous
// outgoing message). Before a request is built the caller gives the record
// the transaction kind of that request; the header rules go by that kind.
// Threads: the caller's; no locks of their own.
#pragma once

#include "sip/sip_session.h"

SIPTransactionHolder SIPPrepareRequestBuffer(const char* method, const char* contentType,
                                             const char* body, const SIPTransactionHolder& holder);
SIPTransactionHolder SIPPrepareDialogRequestBuffer(const char* method, const char* contentType,
                                                   const char* body, SIPServerTransaction* dialog,
                                                   const SIPTransactionHolder& holder);
SIPTransactionHolder SIPPrepareResponseBuffer(SIPServerTransaction* dialog,
                                              const SIPTransactionHolder& holder, int code,
                                              const char* reason, const char* contentType,
                                              const char* body);
SIPTransactionHolder SIPPrepareTransactionResponse(int code, const char* reason,
                                                   const char* contentType, const char* body,
                                                   const SIPTransactionHolder& holder);

// A new From tag and, when the profile in force has User and Domain, the
// From URI of the account. 0 when no tag could be made.
int SIPInitLocalParty(SIPTransaction* record);
// For a REFER request: the Referred-By URI names the account. 1 when set.
int SIPSetReferredByDefault(const char* method, SIPTransaction* record);
// Dialog checks used by the dialog answer: false when the request's CSeq is
// lower than the dialog's remote CSeq (the request must not get a 2xx),
// else the dialog's remote CSeq takes the request's.
bool SIPCheckRemoteCSeq(SIPServerTransaction* dialog, SIPTransaction* record);
// The dialog's remote target takes the record's Contact URI when it has a host.
void SIPUpdateDialogTarget(SIPServerTransaction* dialog, const SIPTransaction* record);
// Adds the header line "name value" (the value formatted) to the record's
// built message, at the end of its headers (before the blank line, so that
// a body is left as it is). False when the record holds no built message or
// the line would break it (a CR or LF in the value).
bool SIPInsertHeader(SIPTransaction* record, const char* name, const char* format, ...);
