// The header writers: one function per header that turns fields of a
// record, of the account profile or of a dialog entry into header text, and
// SIPWriteHeaders, which lays a whole message out in the fixed header order.
//
// Addresses known only at send time stay as the placeholders
// "%listener_ip%", "%listener_port%", "%contact_ip%" and "%contact_port%".
// Lines are joined with CR LF; a group of lines never ends with one.
// Threads: run on the builder's thread; no locks of their own.
#pragma once

#include <string>

#include "sip/sip_session.h"

// Appends "name: value" (after a CR LF when the buffer is not empty); an
// empty name appends the value alone (a ready line or group of lines).
// Returns 1 when written or when the value is empty, 0 when a rule refuses
// the header for this record, -1 when the value of a named header holds a
// line end (nothing is written: the value would forge header lines).
int SIPAppendHeader(std::string* buffer, const SIPTransaction* record, const char* name,
                    const std::string& value);

// The whole message; invalid (optional) is set when a value was refused
// for holding a line end.
std::string SIPWriteHeaders(const std::string& startLine, const std::string& via,
                            const std::string& routes, const std::string& from,
                            const std::string& to, const std::string& contact,
                            const std::string& callID, const std::string& authorization,
                            const char* contentType, const char* body,
                            const SIPTransaction* record, bool* invalid = nullptr);

// Request roles: our own Via with the record's top branch; response roles:
// every filled Via of the record, top first.
void SIPWriteVia(std::string* out, int role, const SIPTransaction* record);
std::string SIPFormatViaEntry(const SIPViaEntry* entry);
// One "name: <uri>" line per filled entry (the first skipped with
// skipFirst), then the extra URI (when given) as the last line.
void SIPWriteRouteSet(const SIPURI* extra, const SIPRouteList& routes, std::string* out,
                      const char* name, bool skipFirst);
void SIPAppendRouteLine(const SIPURI* uri, std::string* out, const char* name);
// From / To values for roles 0, 1 and 3 (0 and nothing written for role 2).
// method: the method of the message being written (a To tag goes into ACK
// and CANCEL requests and into answers).
int SIPWriteFrom(int role, const SIPTransaction* record, std::string* out);
int SIPWriteTo(int role, const SIPTransaction* record, const char* method, std::string* out);
int SIPWriteDialogLocal(int role, const SIPServerTransaction* dialog, std::string* out);
int SIPWriteDialogRemote(int role, const SIPServerTransaction* dialog, std::string* out);
void SIPWriteContact(std::string* out, const SIPTransaction* record);
int SIPWriteEvent(std::string* buffer, const SIPTransaction* record);
int SIPWriteSubscriptionState(std::string* buffer, const SIPTransaction* record);
int SIPWriteExpires(std::string* buffer, const SIPTransaction* record);
int SIPWriteReferTo(std::string* buffer, const SIPTransaction* record);
int SIPWriteReferredBy(std::string* buffer, const SIPTransaction* record);
int SIPWriteReplaces(std::string* buffer, const SIPTransaction* record);
int SIPWriteAllow(std::string* buffer, const SIPTransaction* record);
int SIPWriteCustomHeaders(std::string* buffer, const SIPTransaction* record);
// Content-Type, Content-Length, the empty line and the body without tabs.
void SIPWriteBody(const char* body, std::string* buffer, const char* contentType,
                  const SIPTransaction* record);
// True while no end code is recorded.
bool SIPIsTransactionOpen(const SIPTransaction* record);
// The body as it is sent: every tab removed.
std::string SIPBodyWithoutTabs(const char* body);
