// SIP trace records: structured blocks in the process log, one for every
// SIP message sent or received and every event raised into a page. A record
// is framed by "<<\" and "/>>" and names its type, the session it belongs
// to, the addresses involved and the outcome, then the message text or the
// details and a time stamp.
//
// The text is written as it is: message texts (which may hold "%" in URI
// escapes) are never used as a format.
// Threads: any; one process-wide lock keeps each record whole.
#pragma once

#include <string>

#include "sip/sip_session.h"

// Direction attributes.
constexpr char kSIPTraceOut[] = "Direction=\"OUT\"";
constexpr char kSIPTraceIn[] = "Direction=\"IN\"";

// The session a record is written for: the running transaction the
// record's message belongs to (SIPMatchTransaction); for a message of no
// other transaction, the call of the dialog it belongs to (SIPCallOfDialog),
// else the record itself; then, when that session's first link is a
// client transaction (the call a re-INVITE or BYE of this side was made
// for), that one. An empty holder when it is not valid.
SIPTransactionHolder SIPTraceSession(const SIPTransactionHolder& record);
// Writes a record of the type ("SIP:Message", "SIP:Event" ...) about the
// session of the record (SIPTraceSession); false (nothing written) without
// a valid one.
bool SIPTraceRecord(const char* type, const std::string& data, const std::string& extra,
                    unsigned resultCode, const char* resultMessage, const std::string& attributes,
                    const char* peerAddress, int peerPort, const SIPTransactionHolder& record);
// The text SIPTraceRecord writes, without the trailer (tests).
std::string SIPTraceText(const char* type, const std::string& data, const std::string& extra,
                         unsigned resultCode, const char* resultMessage,
                         const std::string& attributes, const char* peerAddress, int peerPort,
                         const SIPTransaction* record);
