// RTP port reservations. Every call holds one from its first SDP on: an
// even UDP port (RTCP on the next one) that binds on the call's address and
// that no other reservation holds. Pages hand a reservation from one object
// to another by its handle, a number this table gives out and checks: a
// value that names no reservation is refused, and a handle is never an
// address.
//
// Ownership: the table; a record's reservation lives until the record goes
// or hands it on (a record leaves the table before it is freed, so the
// table may clear the port of the record a reservation leaves).
// Threads: any; the table has its own lock, taken after no other.
#pragma once

#include <cstdint>

#include "runtime/scoped_handle.h"

struct SIPTransaction;

// A new reservation for the record, replacing the one it held: the first
// even port from 8192 that binds on the address (all interfaces when empty)
// with its RTCP port and that no reservation holds; both stay bound until
// SIPTakeRTPPortSockets hands them on. The port (also in the record's rtpPort), or 0 when
// none binds.
int SIPReserveRTPPort(SIPTransaction* record, const char* address);
// The handle of the record's reservation; 0 when it holds none.
uint32_t SIPRTPPortHandle(const SIPTransaction* record);
// Moves the reservation the handle names to the record (the record's own is
// released, the record it came from holds none): true; false, changing
// nothing, when the handle names no reservation.
bool SIPTakeRTPPort(SIPTransaction* record, uint32_t handle);
// Hands the sockets that hold the record's reserved ports to the caller
// (the call's media receive on them; the port stays reserved by number, and
// is never unbound in between, so no other program can take it meanwhile):
// true with both; false, leaving *rtp and *rtcp empty, when the record has
// no reservation or its sockets were taken already.
bool SIPTakeRTPPortSockets(const SIPTransaction* record, ScopedSocket* rtp, ScopedSocket* rtcp);
// Releases the record's reservation (the record goes).
void SIPReleaseRTPPort(const SIPTransaction* record);
// Reservations alive (tests).
int SIPRTPPortReservations();
