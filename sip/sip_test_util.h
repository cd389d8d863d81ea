// Helpers shared by the SIP tests: accounts with settings, messages parsed
// from wire text, and header lines looked up in a built message.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "sip/sip_message.h"
#include "sip/sip_session.h"

// A root record with the account settings of the examples.
inline SIPTransactionHolder MakeAccount(const char* user = "bob", const char* domain = "biloxi.com",
                                        const char* password = "zanzibar") {
  SIPTransactionHolder account = SIPNewTransaction(SIPTransactionHolder());
  SIPProfile* profile = &account->profile;
  strcpy(profile->displayName, "Bob");
  profile->SetUser(user);
  strcpy(profile->domain, domain);
  profile->SetAuthenticationPassword(password);
  return account;
}

// Parses wire text (as received) into the record (a new one when empty).
inline SIPTransactionHolder ParseInto(const std::string& wire, const SIPTransactionHolder& record,
                                      SIPParseError* error = nullptr) {
  std::vector<char> buffer(wire.size() + 2048, 0);
  memcpy(buffer.data(), wire.data(), wire.size());
  return SIPCreateParsed(buffer.data(), buffer.size(), nullptr, record, error);
}

// Every line of the message's header part whose name matches (ignoring
// case), as "value" texts.
inline std::vector<std::string> HeaderLines(const std::string& message, const char* name) {
  std::vector<std::string> values;
  size_t end = message.find("\r\n\r\n");
  std::string head = message.substr(0, end);
  size_t pos = 0;
  std::string prefix = std::string(name) + ": ";
  while (pos <= head.size()) {
    size_t eol = head.find("\r\n", pos);
    if (eol == std::string::npos) eol = head.size();
    std::string line = head.substr(pos, eol - pos);
    if (line.size() >= prefix.size() && _strnicmp(line.c_str(), prefix.c_str(), prefix.size()) == 0) {
      values.push_back(line.substr(prefix.size()));
    }
    pos = eol + 2;
  }
  return values;
}

inline std::string StartLineOf(const std::string& message) {
  return message.substr(0, message.find("\r\n"));
}
