// The local HTTP listener: serves the application's pages over HTTP on
// 127.0.0.1 at a port chosen by the system, to loopback peers only, one GET
// request per connection, answered from the page loader; everything else
// gets "401 Only Registered VYNCC Calls".
//
// Threads: one listener thread serves all connections in turn. Start and
// stop from the thread that owns the record (start-up's main thread).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "runtime/locks.h"

struct LocalListener {
  // The listening socket: made by the start, then the thread's alone (it
  // waits on it and closes it when it ends), so no stop ever closes a value
  // the thread may be about to wait on.
  SOCKET socket = INVALID_SOCKET;
  // Signalled when a peer waits to be accepted (the socket is selected for
  // it); set by a stop to wake the thread. Closed by the last holder.
  HANDLE acceptable = nullptr;
  HANDLE wake = nullptr;
  DWORD address = 0;  // first octet in the low byte
  USHORT port = 0;
  HANDLE thread = nullptr;
  volatile LONG stop = 0;
  // Send and receive time-out of a connection: a reply that the client
  // does not take within it is given up (the connection is closed).
  DWORD timeOutMs = 30000;
  // The connection being served (INVALID_SOCKET between connections), under
  // `lock`: stopping shuts it down so that a blocked send ends at once.
  SOCKET connection = INVALID_SOCKET;
  CriticalSection lock;
  // The starter and the thread each hold the record; the last to let go
  // frees it, so a thread that outlives the stop never meets a freed record.
  volatile LONG holders = 0;
};

// Starts the listener; null on failure (the process then has none).
LocalListener* VYNStartLocalHTTPServer();
// Stops the thread and lets go of the record (freed once the thread has
// ended too); the caller does not use it afterwards.
void VYNStopLocalHTTPServer(LocalListener* listener);

// Builds the reply for one received request block (a whole reply, header and
// body); used by the listener thread and its tests.
void BuildLocalReply(const char* request, size_t length, std::string* reply);
