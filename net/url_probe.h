// Whether a web address can be fetched: one GET over a socket of its own
// (TLS for https), success only for status 200. The runtime's file
// functions ask it for names that are URLs; start-up installs it with
// InstallURLExistsProbe (from the start-up file in app/).
//
// Blocking, any thread; each step is bounded by the socket's 10-second
// time-outs, and the reply head read is at most 8192 bytes.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

struct URLProbeOptions {
  // An https server whose certificate comes from an authority this machine
  // does not trust answers 0 unless this is set.
  bool allowUnknownAuthority = false;
  // How long one read of the reply may wait (ms); 0: the socket layer's
  // time-out.
  DWORD receiveTimeoutMs = 0;
};

BOOL URLExists(const char* url);
BOOL URLExistsWithOptions(const char* url, const URLProbeOptions& options);

// The parts of a URL the probe needs; false when it names no host or a
// scheme other than http and https. A URL without a scheme is http.
struct ProbeTarget {
  bool tls = false;
  std::string host;
  int port = 80;
  std::string path = "/";  // without the query part; spaces written as %20
};
bool ParseProbeURL(const std::string& url, ProbeTarget* target);

// Removes every tab from the text and sends it in one call; 1 unless send fails.
int SendTextWithoutTabs(std::string* text, SOCKET socket);
// printf into at most 4096 characters, every tab removed.
std::string FormatTextWithoutTabs(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Installs URLExists as the runtime's URL existence function.
void InstallURLExistsProbe();
