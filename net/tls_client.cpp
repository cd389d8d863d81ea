/*
 * Runs a TLS session over a connected socket by means of Schannel's SSPI calls. The handshake and
 * the receive path share one buffer of raw bytes, incoming_, so whatever arrives behind the last
 * handshake message is later decrypted as data and not lost. The session counts as open only once
 * Handshake has accepted the certificate and fetched the record sizes, and Send relies on both. A
 * failure there or later goes through Fail, which keeps the reason and ends the open state; the
 * security handles live on until the destructor.
 */
#include "net/tls_client.h"

#include <wincrypt.h>

#include <cstring>
#include <vector>

#ifndef SECURITY_FLAG_IGNORE_UNKNOWN_CA
#define SECURITY_FLAG_IGNORE_UNKNOWN_CA 0x00000100
#endif

namespace {

// A full TLS record holds up to 16384 bytes of data plus its header and trailer, so one read of
// this size may not complete it. The callers of ReceiveRaw loop for that reason.
constexpr size_t kReceiveStep = 16 * 1024;
// A handshake that needs more than this many round trips is given up.
constexpr int kMaxHandshakeRounds = 64;

// Pads to eight digits, so a status reads as it does in the Windows headers: 0x80090308 gives
// "80090308".
std::string Hex(unsigned long value) {
  char text[16];
  snprintf(text, sizeof(text), "%08lX", value);
  return text;
}

// Sends every byte of a token produced by Schannel.
bool SendAll(SOCKET socket, const char* data, size_t length) {
  while (length > 0) {
    // send takes an int length, and the cap keeps the cast in range. With 0x180000 bytes the first
    // call offers 0x100000 and, if all are taken, the second offers 0x80000.
    int chunk = length > 0x100000 ? 0x100000 : int(length);
    int sent = ::send(socket, data, chunk, 0);
    // Zero counts as failure too, otherwise the loop could spin without progress.
    if (sent <= 0) return false;
    data += sent;
    length -= size_t(sent);
  }
  return true;
}

}  // namespace

TlsClient::~TlsClient() {
  // The context was made from the credentials, so it goes first. The flags tell which handles were
  // really obtained, since a handshake may fail between the two.
  if (haveContext_) DeleteSecurityContext(&context_);
  if (haveCredentials_) FreeCredentialsHandle(&credentials_);
}

// Returns false so that a caller can record the reason and leave in one statement. Clearing open_
// makes later Send calls return at once.
bool TlsClient::Fail(const std::string& why) {
  error_ = why;
  open_ = false;
  return false;
}

// Appends rather than replaces, because incoming_ may already hold the start of a message. An
// orderly close and a socket error both give false; the caller supplies the error text, as it
// knows what was being read.
bool TlsClient::ReceiveRaw() {
  char buffer[kReceiveStep];
  int received = recv(socket_, buffer, sizeof(buffer), 0);
  if (received <= 0) return false;
  incoming_.append(buffer, size_t(received));
  return true;
}

bool TlsClient::Handshake(SOCKET socket, const std::string& host, const TlsOptions& options) {
  socket_ = socket;
  SCHANNEL_CRED schannel = {};
  schannel.dwVersion = SCHANNEL_CRED_VERSION;
  // The certificate is checked here after the handshake, with the caller's
  // choice about unknown authorities.
  schannel.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  TimeStamp expiry;
  SECURITY_STATUS status = AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND,
                                                     nullptr, &schannel, nullptr, nullptr, &credentials_, &expiry);
  if (status != SEC_E_OK) return Fail("AcquireCredentialsHandle: " + Hex(status));
  haveCredentials_ = true;

  const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                       ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                       ISC_REQ_MANUAL_CRED_VALIDATION;
  // The call takes a writable pointer, hence the copy of the host name.
  std::string target = host;
  bool first = true;
  for (int round = 0; round < kMaxHandshakeRounds; round++) {
    // The buffers are set up anew each round because Schannel rewrites their types and sizes. The
    // empty second one is where it reports input bytes it did not use.
    SecBuffer inBuffers[2] = {};
    inBuffers[0].BufferType = SECBUFFER_TOKEN;
    inBuffers[0].pvBuffer = incoming_.empty() ? nullptr : &incoming_[0];
    inBuffers[0].cbBuffer = ULONG(incoming_.size());
    inBuffers[1].BufferType = SECBUFFER_EMPTY;
    SecBufferDesc in = {SECBUFFER_VERSION, 2, inBuffers};
    SecBuffer outBuffer = {0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc out = {SECBUFFER_VERSION, 1, &outBuffer};
    DWORD attributes = 0;
    // The first call has neither context nor input and produces the opening message. Later calls
    // pass the context back together with the bytes received so far.
    status = InitializeSecurityContextA(&credentials_, first ? nullptr : &context_, &target[0], wanted, 0, 0,
                                        first ? nullptr : &in, 0, first ? &context_ : nullptr, &out, &attributes,
                                        &expiry);
    // Only these results of the first call leave a context to delete; after any other one the
    // destructor must not touch it.
    if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED || status == SEC_E_INCOMPLETE_MESSAGE)) {
      haveContext_ = true;
    }
    first = false;
    // The token is sent before the status is judged, since a failed step may still yield an alert
    // for the server. ISC_REQ_ALLOCATE_MEMORY makes Schannel allocate it, so it is freed here
    // whether or not the send worked.
    if (outBuffer.pvBuffer) {
      bool sent = outBuffer.cbBuffer == 0 ||
                  SendAll(socket_, static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
      FreeContextBuffer(outBuffer.pvBuffer);
      if (!sent) return Fail("handshake send failed");
    }
    // Nothing was consumed, so incoming_ stays whole and the next round offers it again with more
    // bytes at its end. Such a retry counts as a round as well.
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (!ReceiveRaw()) return Fail("connection closed in the handshake");
      continue;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
      return Fail("InitializeSecurityContext: " + Hex(status));
    }
    // Bytes after the handshake message stay for the next round or the data.
    if (inBuffers[1].BufferType == SECBUFFER_EXTRA && inBuffers[1].cbBuffer > 0) {
      // Unused bytes are the tail of the input. With 300 bytes held and 120 reported as extra, the
      // first 180 are erased.
      incoming_.erase(0, incoming_.size() - inBuffers[1].cbBuffer);
    } else {
      incoming_.clear();
    }
    if (status == SEC_E_OK) {
      // This comes before open_ is set, so no application data can go to a server whose
      // certificate was refused.
      if (!CheckCertificate(host, options)) return false;
      if (QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
        return Fail("no stream sizes");
      }
      open_ = true;
      return true;
    }
    // Bytes left over are tried first. Reading at once could block for good if the server has
    // already sent all it has to say and waits for an answer.
    if (incoming_.empty() && !ReceiveRaw()) return Fail("connection closed in the handshake");
  }
  return Fail("handshake does not end");
}

// Does the validation that the manual flags keep Schannel from doing: builds a chain from the
// server's certificate, then applies the SSL policy for the host name to it.
bool TlsClient::CheckCertificate(const std::string& host, const TlsOptions& options) {
  PCCERT_CONTEXT certificate = nullptr;
  if (QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK || !certificate) {
    return Fail("no server certificate");
  }
  CERT_CHAIN_PARA chainPara = {};
  chainPara.cbSize = sizeof(chainPara);
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The certificate's own store is passed along because it holds the intermediate certificates the
  // server sent, which may be needed to reach a root.
  BOOL built = CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                                       &chain);
  // The chain keeps its own reference to the certificate, so this one can be released before the
  // result is looked at.
  CertFreeCertificateContext(certificate);
  // A chain that was built is not yet a trusted one; its defects are recorded in it and judged by
  // the policy call below.
  if (!built || !chain) return Fail("no certificate chain");
  std::wstring wideHost(host.begin(), host.end());
  HTTPSPolicyCallbackData https = {};
  https.cbStruct = sizeof(https);
  https.dwAuthType = AUTHTYPE_SERVER;
  https.pwszServerName = &wideHost[0];
  if (options.allowUnknownAuthority) https.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  CERT_CHAIN_POLICY_PARA policyPara = {};
  policyPara.cbSize = sizeof(policyPara);
  policyPara.pvExtraPolicyPara = &https;
  CERT_CHAIN_POLICY_STATUS policyStatus = {};
  policyStatus.cbSize = sizeof(policyStatus);
  // The return value only says whether the policy could be evaluated. The verdict on the
  // certificate is in policyStatus.dwError.
  BOOL checked = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policyPara, &policyStatus);
  CertFreeCertificateChain(chain);
  if (!checked) return Fail("certificate policy could not be checked");
  DWORD error = policyStatus.dwError;
  // Forgives the untrusted root alone; any other error still refuses the certificate.
  if (error == DWORD(CERT_E_UNTRUSTEDROOT) && options.allowUnknownAuthority) error = 0;
  if (error != 0) return Fail("certificate refused: " + Hex(error));
  return true;
}

bool TlsClient::Send(const char* data, size_t length) {
  if (!open_) return false;
  // EncryptMessage works in place, so one buffer with room for header, largest payload and trailer
  // serves every record.
  std::vector<char> message(sizes_.cbHeader + sizes_.cbMaximumMessage + sizes_.cbTrailer);
  while (length > 0) {
    // With a maximum of 16384, a message of 40000 bytes becomes records of 16384, 16384 and 7232.
    size_t chunk = length < sizes_.cbMaximumMessage ? length : sizes_.cbMaximumMessage;
    std::memcpy(message.data() + sizes_.cbHeader, data, chunk);
    SecBuffer buffers[4] = {};
    buffers[0] = {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, message.data()};
    buffers[1] = {ULONG(chunk), SECBUFFER_DATA, message.data() + sizes_.cbHeader};
    // The trailer starts right behind this chunk, not behind the largest possible one, so that the
    // record is contiguous and can be sent in one piece.
    buffers[2] = {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, message.data() + sizes_.cbHeader + chunk};
    buffers[3] = {0, SECBUFFER_EMPTY, nullptr};
    SecBufferDesc description = {SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = EncryptMessage(&context_, 0, &description, 0);
    if (status != SEC_E_OK) return Fail("EncryptMessage: " + Hex(status));
    // The sizes are read back from the buffers because encryption may set a trailer shorter than
    // the room reserved for it.
    if (!SendAll(socket_, message.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer)) {
      return Fail("send failed");
    }
    data += chunk;
    length -= chunk;
  }
  return true;
}

bool TlsClient::Receive(std::string* out) {
  if (!plain_.empty()) {
    out->append(plain_);
    plain_.clear();
    return true;
  }
  if (!open_) return false;
  for (;;) {
    if (incoming_.empty() && !ReceiveRaw()) return Fail("connection closed");
    SecBuffer buffers[4] = {};
    // Decryption happens inside incoming_, and the buffers that come back point into it.
    buffers[0] = {ULONG(incoming_.size()), SECBUFFER_DATA, &incoming_[0]};
    buffers[1].BufferType = buffers[2].BufferType = buffers[3].BufferType = SECBUFFER_EMPTY;
    SecBufferDesc description = {SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = DecryptMessage(&context_, &description, 0, nullptr);
    // The partial record is left as it was; more bytes are added and the whole is tried again.
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (!ReceiveRaw()) return Fail("connection closed inside a record");
      continue;
    }
    if (status == SEC_I_CONTEXT_EXPIRED) return Fail("peer closed the TLS session");
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) return Fail("DecryptMessage: " + Hex(status));
    // Copied out before incoming_ is replaced, because the extra bytes lie in that same string.
    std::string extra;
    bool gotData = false;
    for (const SecBuffer& buffer : buffers) {
      if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer) {
        out->append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
        gotData = true;
      } else if (buffer.BufferType == SECBUFFER_EXTRA && buffer.cbBuffer) {
        extra.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
      }
    }
    incoming_.swap(extra);
    if (status == SEC_I_RENEGOTIATE) return Fail("renegotiation is not supported");
    // A record may carry no application data. The loop then goes on to the next one, so success
    // means at least one byte was appended.
    if (gotData) return true;
  }
}

void TlsClient::Shutdown() {
  if (!open_) return;
  DWORD type = SCHANNEL_SHUTDOWN;
  SecBuffer token = {sizeof(type), SECBUFFER_TOKEN, &type};
  SecBufferDesc description = {SECBUFFER_VERSION, 1, &token};
  // Only marks the context as closing; the InitializeSecurityContextA call that follows produces
  // the actual notification bytes.
  ApplyControlToken(&context_, &description);
  SecBuffer outBuffer = {0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc out = {SECBUFFER_VERSION, 1, &outBuffer};
  DWORD attributes = 0;
  TimeStamp expiry;
  const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                       ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
  if (InitializeSecurityContextA(&credentials_, &context_, nullptr, wanted, 0, 0, nullptr, 0, &context_, &out,
                                 &attributes, &expiry) == SEC_E_OK &&
      outBuffer.pvBuffer) {
    SendAll(socket_, static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
  }
  if (outBuffer.pvBuffer) FreeContextBuffer(outBuffer.pvBuffer);
  // A second Shutdown now returns at once, and Send refuses further data.
  open_ = false;
}
