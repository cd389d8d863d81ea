// The client side of TLS over a connected blocking socket, through the
// system's Schannel security package (SSPI). Used where a plain connection
// is upgraded (SMTP STARTTLS) or opened with TLS from the start (https
// probes).
//
// The server's certificate is checked against the system's trusted roots and
// the host name after the handshake; a certificate from an unknown authority
// fails unless the caller allows it (a test server's own certificate, or a
// page that opted in). Expired, revoked or misnamed certificates always
// fail.
//
// One object per connection, used by one thread at a time. The socket stays
// the caller's; the object never closes it.
#pragma once

#include <winsock2.h>
#include <windows.h>
#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>

#include <string>

struct TlsOptions {
  bool allowUnknownAuthority = false;
};

class TlsClient {
 public:
  TlsClient() = default;
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // Runs the handshake on the socket (bytes after it belong to TLS) and
  // checks the certificate for host. False on any failure; Error() says why.
  bool Handshake(SOCKET socket, const std::string& host, const TlsOptions& options = TlsOptions());
  // Sends all bytes, encrypted. False when the connection failed.
  bool Send(const char* data, size_t length);
  // Receives some decrypted bytes (at least one) into *out (appended). False
  // when the peer closed or the connection failed.
  bool Receive(std::string* out);
  // Sends the close notification (best effort).
  void Shutdown();

  bool IsOpen() const { return open_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why);
  bool ReceiveRaw();
  bool CheckCertificate(const std::string& host, const TlsOptions& options);

  SOCKET socket_ = INVALID_SOCKET;
  CredHandle credentials_ = {};
  CtxtHandle context_ = {};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  bool open_ = false;
  SecPkgContext_StreamSizes sizes_ = {};
  std::string incoming_;   // encrypted bytes received and not yet decrypted
  std::string plain_;      // decrypted bytes not yet handed out
  std::string error_;
};
