// DNS SRV lookup of an account's SIP proxy ("_sip._udp.<host>"): the hosts
// the answers name, in the order they are to be tried.
//
// Threads: any; no state is kept.
#pragma once

#include <string>
#include <vector>

// One SRV answer.
struct SIPSRVAnswer {
  int priority = 0;
  std::string target;
  int port = 0;
};

// At most sixteen "target:port" texts: ascending priority, answers of one
// priority in the order of their "priority:target:port" texts compared
// without regard to case; equal answers count once.
std::vector<std::string> SIPOrderSRVAnswers(const std::vector<SIPSRVAnswer>& answers);

// Where the SRV answers come from: the system's resolver, or a stand-in
// that answers for names (tests). Installed before accounts start; the
// context lives while installed. Called on the thread that opens an
// account's connection. query answers false when the name has no answers.
struct SIPSRVQueryHooks {
  void* context = nullptr;
  bool (*query)(void* context, const std::string& name, std::vector<SIPSRVAnswer>* answers) = nullptr;
};
// Empty hooks: the system's resolver again.
void SIPSetSRVQueryHooks(const SIPSRVQueryHooks& hooks);

// Queries the SRV records of "_sip._udp.<host>" (bypassing the resolver's
// cache): true with the ordered hosts when the query answered with at least
// one; false when it failed or named none (the caller then uses the host
// itself). A host that is a dotted address is never looked up.
bool SIPLookupProxySRV(const std::string& host, std::vector<std::string>* hosts, unsigned recordId = 0);
