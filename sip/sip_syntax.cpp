#include "sip/sip_syntax.h"

#include "sip/sip_views.h"

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "scheme:" at the start of the text.
bool HasScheme(std::string_view uri) {
  if (uri.empty() || !IsAlpha(uri[0])) return false;
  for (size_t i = 1; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == ':') return true;
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool IsSipScheme(std::string_view uri) {
  return SIPEqualsNoCaseView(uri.substr(0, 4), "sip:") ||
         SIPEqualsNoCaseView(uri.substr(0, 5), "sips:");
}

// An absolute URI as it stands in angle brackets or on the request line.
bool IsAbsoluteURI(std::string_view uri) {
  if (!HasScheme(uri)) return false;
  if (SIPFindAnyView(uri, " \t<>\"\r\n") != std::string_view::npos) return false;
  if (IsSipScheme(uri)) {
    // Headers ("?" after the host part) have no place here; a "?" in the
    // user part is an ordinary character.
    size_t at = uri.rfind('@');
    if (SIPFindCharView(uri, '?', at == std::string_view::npos ? 0 : at) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// One quoted string spanning the whole text.
bool IsQuotedString(std::string_view text) {
  if (text.size() < 2 || text.front() != '"') return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == '"') return i == text.size() - 1;
  }
  return false;
}

bool IsTokenList(std::string_view text) {
  for (char c : text) {
    if (!SIPIsTokenChar(c) && !SIPIsBlankChar(c)) return false;
  }
  return true;
}

}  // namespace

bool SIPIsRequestURIWellFormed(std::string_view uri) {
  // sipp writes its [next_url] as the Contact it was sent, display name and
  // angle brackets included ("Bob"<sip:bob@host>); that form is taken, with
  // the URI inside held to the same rules.
  size_t lt = SIPFindOutsideQuotesView(uri, "<");
  if (lt != std::string_view::npos) {
    return uri.back() == '>' && SIPIsNameAddrWellFormed(uri, false) &&
           IsAbsoluteURI(uri.substr(lt + 1, uri.size() - lt - 2));
  }
  return IsAbsoluteURI(uri);
}

bool SIPAreParamsWellFormed(std::string_view params) {
  params = SIPTrimView(params);
  if (params.empty()) return true;
  if (params[0] != ';') return false;
  size_t start = 1;
  while (true) {
    size_t end = SIPFindOutsideQuotesView(params, ";", start);
    std::string_view piece =
        SIPTrimView(params.substr(start, end == std::string_view::npos ? end : end - start));
    size_t eq = SIPFindCharView(piece, '=');
    std::string_view name = SIPTrimView(piece.substr(0, eq));
    if (name.empty()) return false;
    for (char c : name) {
      if (!SIPIsTokenChar(c)) return false;
    }
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool SIPIsNameAddrWellFormed(std::string_view value, bool allowStar) {
  value = SIPTrimView(value);
  if (value.empty()) return false;
  if (allowStar && value == "*") return true;
  size_t lt = SIPFindOutsideQuotesView(value, "<");
  std::string_view params;
  if (lt != std::string_view::npos) {
    std::string_view display = SIPTrimView(value.substr(0, lt));
    if (!display.empty() && !(display[0] == '"' ? IsQuotedString(display) : IsTokenList(display))) {
      return false;
    }
    size_t gt = SIPFindCharView(value, '>', lt);
    if (gt == std::string_view::npos) return false;
    // Inside angle brackets a sip URI may carry headers (a Contact of a
    // redirection does); blanks, quotes and brackets have no place there.
    std::string_view uri = value.substr(lt + 1, gt - lt - 1);
    if (!HasScheme(uri) || SIPFindAnyView(uri, " \t\"<") != std::string_view::npos) return false;
    params = value.substr(gt + 1);
  } else {
    size_t semi = SIPFindCharView(value, ';');
    std::string_view address = SIPTrimView(value.substr(0, semi));
    if (!IsAbsoluteURI(address) || SIPFindCharView(address, ',') != std::string_view::npos) {
      return false;
    }
    if (semi != std::string_view::npos) params = value.substr(semi);
  }
  return SIPAreParamsWellFormed(params);
}

bool SIPIsViaParamsWellFormed(std::string_view value) {
  size_t semi = SIPFindOutsideQuotesView(value, ";");
  return semi == std::string_view::npos || SIPAreParamsWellFormed(value.substr(semi));
}

bool SIPIsDateWellFormed(std::string_view value) {
  value = SIPTrimView(value);
  return value.size() > 4 && value.substr(value.size() - 4) == " GMT";
}
