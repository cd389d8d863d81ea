/*
 * Tells whether a GET for a URL is answered with status 200. The URL is split into host, port and
 * path, the host is resolved to an IPv4 address, and one HTTP/1.0 request goes out over a plain
 * socket or through TlsClient. Both ways gather the head of the reply in the same string, whose
 * status line decides at the end. Redirects are not followed, so a 301 counts as no.
 */
#include "net/url_probe.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "net/http_text.h"
#include "net/socket_layer.h"
#include "net/tls_client.h"
#include "runtime/file_ext.h"
#include "runtime/scoped_handle.h"

namespace {

constexpr size_t kMaxUrl = 2056;
constexpr size_t kReplyLimit = 8192;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

void RemoveTabs(std::string* text) {
  std::string out;
  out.reserve(text->size());
  for (char c : *text) {
    if (c != '\t') out.push_back(c);
  }
  text->swap(out);
}

}  // namespace

bool ParseProbeURL(const std::string& url, ProbeTarget* target) {
  if (url.empty() || url.size() > kMaxUrl) return false;
  std::string rest = url;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    std::string name = Lower(rest.substr(0, scheme));
    if (name == "https") {
      target->tls = true;
      target->port = 443;
    } else if (name != "http") {
      return false;
    }
    rest.erase(0, scheme + 3);
  } else if (rest.compare(0, 2, "//") == 0) {
    rest.erase(0, 2);
  }
  // A query or fragment may follow the host directly: "host?x" gives the path "?x", which is cut
  // to nothing and then becomes "/".
  size_t pathStart = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, pathStart);
  std::string path = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
  size_t cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.resize(cut);
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  // Done before the search for the port, because credentials may contain a colon. Taking the last
  // '@' drops them whole: "a@b@host" leaves "host".
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);  // credentials are not sent
  size_t colon = authority.rfind(':');
  if (colon != std::string::npos) {
    std::string port = authority.substr(colon + 1);
    authority.resize(colon);
    // A bare colon, as in "host:", keeps the default port.
    if (!port.empty()) {
      for (char c : port) {
        if (c < '0' || c > '9') return false;
      }
      target->port = std::atoi(port.c_str());
      if (target->port <= 0 || target->port > 65535) return false;
    }
  }
  if (authority.empty()) return false;
  for (char c : authority) {
    // A host name or address; anything that could end the request line is refused.
    if (c <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '\x7F') return false;
  }
  std::string escaped;
  for (char c : path) {
    if (c == ' ') {
      escaped += "%20";
    } else if (c == '\r' || c == '\n' || c == '\t') {
      // A line break would end the request line early, and a tab would be silently removed when
      // the request is formatted.
      return false;
    } else {
      escaped.push_back(c);
    }
  }
  target->host = authority;
  target->path = escaped;
  return true;
}

int SendTextWithoutTabs(std::string* text, SOCKET socket) {
  // Changes the caller's string, and the length sent is the one after removal. A send that takes
  // only part of the text counts as failure.
  RemoveTabs(text);
  return send(socket, text->data(), int(text->size()), 0) == int(text->size()) ? 1 : 0;
}

std::string FormatTextWithoutTabs(const char* format, ...) {
  char buffer[4097] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  std::string text = buffer;
  RemoveTabs(&text);
  return text;
}

BOOL URLExistsWithOptions(const char* url, const URLProbeOptions& options) {
  if (!url) return FALSE;
  ProbeTarget target;
  if (!ParseProbeURL(url, &target)) return FALSE;
  // Used in the Host line only when the port is not the scheme's default: http on 8080 sends
  // "host:8080", https on 443 the host alone.
  std::string hostAndPort = target.host + ":" + std::to_string(target.port);
  uint32_t address = GetHostIP(nullptr, target.host.c_str(), 1);
  // This value is INADDR_NONE, the mark of a failed lookup.
  if (address == 0xFFFFFFFF) return FALSE;
  ScopedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s) return FALSE;
  InitializeSocket(s.get());
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = address;
  peer.sin_port = htons(u_short(target.port));
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) return FALSE;
  // The path in origin form with a Host line: what every server takes.
  std::string request = FormatTextWithoutTabs(
      "GET %s HTTP/1.0\r\nHost: %s\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1 )\r\n\r\n",
      target.path.c_str(), target.port == (target.tls ? 443 : 80) ? target.host.c_str() : hostAndPort.c_str());
  std::string reply;
  if (target.tls) {
    // Declared inside the socket's scope, so the TLS object is gone before the socket is.
    TlsClient tls;
    TlsOptions tlsOptions;
    tlsOptions.allowUnknownAuthority = options.allowUnknownAuthority;
    if (!tls.Handshake(s.get(), target.host, tlsOptions) || !tls.Send(request.data(), request.size())) return FALSE;
    while (reply.find("\r\n\r\n") == std::string::npos && reply.size() < kReplyLimit) {
      // A failed read ends the loop but not the probe; what has arrived so far is still judged.
      if (!tls.Receive(&reply)) break;
    }
    tls.Shutdown();
  } else {
    if (!SendTextWithoutTabs(&request, s.get())) return FALSE;
    if (options.receiveTimeoutMs) SetSocketTimeOut(static_cast<int>(options.receiveTimeoutMs), s.get());
    // The head in steps of at most 80 bytes: the first must begin a status
    // line (else the reading stops there), the empty line or the peer's end
    // stops it, and a failed read (a peer that reset, or went silent past
    // the time-out) answers no.
    char buffer[80];
    bool first = true;
    while (reply.find("\r\n\r\n") == std::string::npos && reply.size() < kReplyLimit) {
      int n = recv(s.get(), buffer, sizeof(buffer), 0);
      if (n < 0) return FALSE;
      if (n == 0) break;
      reply.append(buffer, size_t(n));
      // A first step shorter than five bytes, such as "HTT", fails this comparison too.
      if (first && reply.compare(0, 5, "HTTP/") != 0) break;
      first = false;
    }
  }
  // The loops check the size only before a read, so the last one may have gone past the limit.
  if (reply.size() > kReplyLimit) reply.resize(kReplyLimit);
  HTTPStatusLine line;
  return HTTPParseStatusLine(reply.c_str(), &line) && line.status == 200;
}

BOOL URLExists(const char* url) { return URLExistsWithOptions(url, URLProbeOptions()); }

void InstallURLExistsProbe() {
  // The probe keeps no state, so the context pointer is null and the lambda ignores it.
  SetURLProbeHooks({nullptr, [](void*, const char* url) { return URLExists(url); }});
}
