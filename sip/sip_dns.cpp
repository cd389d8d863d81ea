/*
 * Finds the hosts to try for an account's SIP proxy by asking for the SRV records of its domain.
 * SIPLookupProxySRV gets answers either from the installed query hook or from dnsapi.dll, which it
 * loads for the one call, and both ways end in TakeSRVAnswers, which orders and logs them. The
 * hook is a plain global read without a lock, so it has to be set before lookups run on other
 * threads.
 */
#include "sip/sip_dns.h"

#include <winsock2.h>
#include <windows.h>
#include <windns.h>

#include <algorithm>
#include <cstring>

#include "runtime/process_log.h"

namespace {

typedef DNS_STATUS(WINAPI* DnsQueryFunction)(PCSTR name, WORD type, DWORD options, PVOID extra,
                                             PDNS_RECORD* results, PVOID* reserved);
typedef VOID(WINAPI* DnsRecordListFreeFunction)(PDNS_RECORD list, DNS_FREE_TYPE type);

SIPSRVQueryHooks g_queryHooks;

// Both tests are needed: inet_addr also takes forms such as "0x7f.1", which the character test
// refuses, while "1.2.3.4.5" passes the character test and is refused by inet_addr.
bool IsDottedAddress(const std::string& host) {
  return !host.empty() && inet_addr(host.c_str()) != INADDR_NONE &&
         host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

std::vector<std::string> SIPOrderSRVAnswers(const std::vector<SIPSRVAnswer>& answers) {
  struct Entry {
    int priority;
    std::string key;   // "priority:target:port"
    std::string host;  // "target:port"
  };
  std::vector<Entry> entries;
  for (const SIPSRVAnswer& a : answers) {
    if (a.target.empty()) continue;
    std::string host = a.target + ":" + std::to_string(a.port);
    std::string key = std::to_string(a.priority) + ":" + host;
    bool seen = false;
    // Compares without regard to case, so of "10:A.example.com:5060" and "10:a.example.com:5060"
    // the one that came first stays, in its own spelling.
    for (const Entry& e : entries) seen = seen || _stricmp(e.key.c_str(), key.c_str()) == 0;
    if (!seen) entries.push_back({a.priority, key, host});
  }
  // Priorities are compared as numbers before the texts, since as text "10:..." would sort ahead
  // of "5:...".
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    return _stricmp(a.key.c_str(), b.key.c_str()) < 0;
  });
  std::vector<std::string> hosts;
  for (const Entry& e : entries) {
    // The cut comes after the sort, so the answers dropped are the last in order, not the last
    // received.
    if (hosts.size() == 16) break;
    hosts.push_back(e.host);
  }
  return hosts;
}

void SIPSetSRVQueryHooks(const SIPSRVQueryHooks& hooks) { g_queryHooks = hooks; }

namespace {

// The hosts of the SRV answers, in the order they are tried, logged.
bool TakeSRVAnswers(const std::vector<SIPSRVAnswer>& answers, std::vector<std::string>* hosts, unsigned recordId) {
  *hosts = SIPOrderSRVAnswers(answers);
  for (const std::string& h : *hosts) LogPrintf("SIPPrepareDNSSRV: [FOUND] SIP: %08X, Host: %s", recordId, h.c_str());
  return !hosts->empty();
}

void LogSRVError(unsigned recordId, int status) {
  LogPrintf("SIPPrepareDNSSRV: [ERROR] SIP: %08X, Error %d (%d) executing DNSSRV _sip._udp", recordId, status,
            static_cast<int>(GetLastError()));
}

}  // namespace

bool SIPLookupProxySRV(const std::string& host, std::vector<std::string>* hosts, unsigned recordId) {
  hosts->clear();
  if (host.empty() || IsDottedAddress(host)) return false;
  const std::string name = "_sip._udp." + host;
  LogPrintf("SIPPrepareDNSSRV: [START] SIP: %08X, Host: %s", recordId, name.c_str());
  if (g_queryHooks.query) {
    std::vector<SIPSRVAnswer> answers;
    if (!g_queryHooks.query(g_queryHooks.context, name, &answers)) {
      LogSRVError(recordId, DNS_ERROR_RCODE_NAME_ERROR);
      return false;
    }
    return TakeSRVAnswers(answers, hosts, recordId);
  }
  HMODULE dns = LoadLibraryA("dnsapi.dll");
  if (!dns) return false;
  auto query = reinterpret_cast<DnsQueryFunction>(
      reinterpret_cast<void*>(GetProcAddress(dns, "DnsQuery_A")));
  auto release = reinterpret_cast<DnsRecordListFreeFunction>(
      reinterpret_cast<void*>(GetProcAddress(dns, "DnsRecordListFree")));
  PDNS_RECORD records = nullptr;
  // Without the freeing function no query is made, as its records could not be given back.
  DNS_STATUS status = query && release
                          ? query(name.c_str(), DNS_TYPE_SRV, DNS_QUERY_BYPASS_CACHE, nullptr,
                                  &records, nullptr)
                          : ERROR_PROC_NOT_FOUND;
  if (status != 0) {
    LogSRVError(recordId, static_cast<int>(status));
    FreeLibrary(dns);
    return false;
  }
  std::vector<SIPSRVAnswer> answers;
  for (PDNS_RECORD r = records; r; r = r->pNext) {
    // The list may hold records of other types, and Data is a union: its SRV member may be read
    // only after the type is checked.
    if (r->wType != DNS_TYPE_SRV || !r->Data.SRV.pNameTarget) continue;
    answers.push_back({r->Data.SRV.wPriority, r->Data.SRV.pNameTarget, r->Data.SRV.wPort});
  }
  // The answers hold their own copies of the target names by now. The list is freed before the
  // library, because release points into it.
  release(records, DnsFreeRecordList);
  FreeLibrary(dns);
  return TakeSRVAnswers(answers, hosts, recordId);
}
