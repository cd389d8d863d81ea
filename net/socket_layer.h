// Plain functions over WinSock 2.2 shared by every blocking socket user:
// send and receive with fixed retry rules, close, time-outs, host-name
// resolution through a process-wide cache, UDP port reservation.
//
// They own no sockets: the caller passes a socket and keeps it. Results are
// 0 for success and a WinSock error code otherwise unless said differently;
// failures are written to the process log (which keeps the last-error value).
// All functions may run on any thread; one socket must not be used by two of
// them at once.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>

// Retry flags of the send and receive wrappers.
constexpr uint32_t kRetryReturnAfterData = 1;  // ReceiveBuffer: return after one receive delivered data
constexpr uint32_t kRetryWouldBlock = 2;       // on WSAEWOULDBLOCK sleep 1 ms and try again
constexpr uint32_t kRetryTimedOut = 8;         // on WSAETIMEDOUT try again at once

// Sends all bytes. 0 when all were sent (also for length <= 0); 1 on
// failure, with the WinSock error set again as the thread's WinSock error.
int SendBuffer(SOCKET socket, const void* data, int length, uint32_t retryFlags);

// Receives *amount bytes (in: bytes wanted; out: bytes received). The buffer
// must hold *amount bytes; it is zeroed first. 0, 10101 (WSAEDISCON) when
// the peer closed, or the WinSock error.
int ReceiveBuffer(SOCKET socket, char* buffer, int* amount, uint32_t retryFlags);

// Receives one datagram. *size: in the buffer size, out the datagram length.
int ReceiveFromBuffer(int* size, SOCKET socket, char* buffer, uint32_t retryFlags,
                      sockaddr* sender, int* senderLength);

// Sets *socket to INVALID_SOCKET first, then shuts the socket down and
// closes it. 10038 when the variable held INVALID_SOCKET or 0; else the
// result of the system close (0 or SOCKET_ERROR).
int CloseSocketExt(SOCKET* socket);

// SO_SNDTIMEO and SO_RCVTIMEO to the same value. 0 always.
int SetSocketTimeOut(int milliseconds, SOCKET socket);
// Both time-outs 10 s and SO_LINGER on for 60 s. 0 always.
int InitializeSocket(SOCKET socket);
// Cancels window notifications of the socket and puts it back into blocking
// mode; nothing for a null window. 0 always.
int DisableAsyncSocket(HWND window, SOCKET socket);

// The IPv4 address (network byte order) of a host text: a dotted address or
// a name, blanks around it trimmed, ":port" behind it cut off (the port goes
// to *port when port is not null). Null host: this machine's name. With
// useCache the process-wide cache is asked first and a resolved name kept.
// 0xFFFFFFFF on any failure (also for 0.0.0.0).
uint32_t GetHostIP(int* port, const char* host, int useCache);
// Empties the host-name cache (after the local address changed).
void HostNameCacheClear();
// Entries in the host-name cache.
int HostNameCacheCount();

// One overlapped receive into the remaining space of a WSABUF (advanced in
// place), waiting at most 10 ms. 0, 10101 (closed), 10060 (nothing yet) or
// the WinSock error. *received gets the bytes of this step.
int ReceiveOverlappedStep(SOCKET socket, WSABUF* buffer, WSAOVERLAPPED* overlapped,
                          DWORD* received);

// The peer's IPv4 address in network byte order, 0 on failure.
uint32_t GetPeerIPv4(SOCKET socket);

// A UDP port held open by a bound socket; the caller owns the record (delete)
// and closes the socket to give the port back.
struct UDPPortReservation {
  SOCKET socket;
  int port;  // host byte order
};

// The first free UDP port from first up to last (even ports only with
// evenOnly); a first port of 0 lets the system choose. Null when none.
UDPPortReservation* ReserveUDPPort(int first, int last, int evenOnly, int reuseAddress);

// Writes zeros over length bytes when clear is set and frees the heap
// buffer. The HeapFree result; 0 for a null buffer.
BOOL ClearAndFree(size_t length, void* buffer, int clear);

// Dotted IPv4 text to an address in network byte order: exactly four
// decimal parts of at most 255; 0.0.0.0 and anything else is refused (false).
bool ParseDottedIPv4(const char* text, uint32_t* address);
