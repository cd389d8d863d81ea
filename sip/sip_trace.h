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

// Writes a record of the type ("SIP:Message", "SIP:Event" ...) about the
// record's session; false (nothing written) without a valid record.
bool SIPTraceRecord(const char* type, const std::string& data, const std::string& extra,
                    unsigned resultCode, const char* resultMessage, const std::string& attributes,
                    const char* peerAddress, int peerPort, const SIPTransactionHolder& record);
// The text SIPTraceRecord writes, without the trailer (tests).
std::string SIPTraceText(const char* type, const std::string& data, const std::string& extra,
                         unsigned resultCode, const char* resultMessage,
                         const std::string& attributes, const char* peerAddress, int peerPort,
                         const SIPTransaction* record);
