/*
 * Provides two script objects that watch the network from a thread of their own and raise events
 * into the page: one follows the machine's addresses, the other echoes hosts and reports
 * availability and quality. Both are served by DispatchMonitor, which attaches a native record to
 * the object and runs the page's calls. Start gives the thread a reference to the object; the
 * thread loops until Stopping and hands the reference back in EndThread. The record is where the
 * page's thread and the monitor's thread meet, and its lock is let go before an event is raised.
 * Echoes, name queries and address notifications go through Functions, where they can be replaced.
 */
#include "net/monitors.h"

#include <winsock2.h>
#include <iphlpapi.h>
#include <objbase.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "net/script_object_support.h"
#include "net/socket_layer.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"
#include "runtime/script_array.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "ui/process_state.h"

using namespace net_script;

namespace {

// Read and written without a lock, as one 32-bit value. Set flags make the host monitor count its
// echoes as failed, whatever the network answered.
volatile DWORD g_testFlags = 0;
MonitorSystemFunctions g_functions;
// Created on first use and kept until the process ends, so a monitor's thread can still take it
// while statics are being destroyed.
CriticalSection& FunctionsLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

constexpr char kBuiltInPayload[] = "abcdefghijklmnopqrstuvwabcdefghi";
// Public hosts tried in turn when no host was given.
const char* const kBuiltInHosts[] = {"www.google.com", "a.root-servers.net", "198.41.0.4", "b.root-servers.net",
                                     "170.247.170.2", "c.root-servers.net", "192.33.4.12", "d.root-servers.net",
                                     "199.7.91.13", "e.root-servers.net", "192.203.230.10"};
// A domain whose random first label cannot exist.
constexpr char kProbeDomain[] = "root-servers.net";

// --- System functions bound by name ------------------------------------------

using IcmpCreateFileFn = HANDLE(WINAPI*)();
using IcmpCloseHandleFn = BOOL(WINAPI*)(HANDLE);
using IcmpSendEchoFn = DWORD(WINAPI*)(HANDLE, ULONG, LPVOID, WORD, void*, LPVOID, DWORD, DWORD);
using DnsQueryFn = LONG(WINAPI*)(const char*, WORD, DWORD, void*, void**, void*);
using DnsRecordListFreeFn = void(WINAPI*)(void*, int);

// A function that could not be found stays null, so callers check for it before use.
struct Bound {
  IcmpCreateFileFn icmpCreate = nullptr;
  IcmpCloseHandleFn icmpClose = nullptr;
  IcmpSendEchoFn icmpSend = nullptr;
  DnsQueryFn dnsQuery = nullptr;
  DnsRecordListFreeFn dnsFree = nullptr;
};

// Binds once, on the first call, and keeps the libraries loaded for as long as the process runs.
// iphlpapi.dll is tried only when icmp.dll does not load.
const Bound& System() {
  static Bound* bound = [] {
    auto* b = new Bound();
    HMODULE icmp = LoadLibraryA("icmp.dll");
    if (!icmp) icmp = LoadLibraryA("iphlpapi.dll");
    if (icmp) {
      b->icmpCreate = reinterpret_cast<IcmpCreateFileFn>(GetProcAddress(icmp, "IcmpCreateFile"));
      b->icmpClose = reinterpret_cast<IcmpCloseHandleFn>(GetProcAddress(icmp, "IcmpCloseHandle"));
      b->icmpSend = reinterpret_cast<IcmpSendEchoFn>(GetProcAddress(icmp, "IcmpSendEcho"));
    }
    if (HMODULE dns = LoadLibraryA("dnsapi.dll")) {
      b->dnsQuery = reinterpret_cast<DnsQueryFn>(GetProcAddress(dns, "DnsQuery_A"));
      b->dnsFree = reinterpret_cast<DnsRecordListFreeFn>(GetProcAddress(dns, "DnsRecordListFree"));
    }
    return b;
  }();
  return *bound;
}

// Answers the round trip in milliseconds, or -1 for every kind of failure. A fast host can answer
// in 0 ms, so callers must test for a negative value, not for zero.
LONG SystemPing(const char* host, const std::string& payload, DWORD timeoutMs) {
  const Bound& system = System();
  if (!system.icmpCreate || !system.icmpSend || !system.icmpClose) return -1;
  uint32_t address = GetHostIP(nullptr, host, 1);
  if (address == 0xFFFFFFFF) return -1;
  HANDLE echo = system.icmpCreate();
  if (!echo || echo == INVALID_HANDLE_VALUE) return -1;
  // The cut at 1024 bytes also keeps the size within the WORD the echo function takes.
  const std::string data = payload.empty() ? std::string(kBuiltInPayload) : payload.substr(0, 1024);
  // The reply holds a header and the echoed data, and the system wants some room beyond them for
  // an ICMP error; the 64 spare bytes cover that.
  std::vector<char> reply(data.size() + 64 + sizeof(ICMP_ECHO_REPLY));
  DWORD count = system.icmpSend(echo, address, const_cast<char*>(data.data()), WORD(data.size()), nullptr,
                                reply.data(), DWORD(reply.size()), timeoutMs);
  system.icmpClose(echo);
  if (count == 0) return -1;
  auto* answer = reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data());
  // A reply can also be a router's report that the host was not reached, so the count alone does
  // not prove an answer: the status must be 0 too.
  return answer->Status == 0 ? LONG(answer->RoundTripTime) : -1;
}

// Answers the query's status. The -1 for functions that are missing is neither of the values
// NCMEnsureInternetConnection accepts, so it counts as no connection.
LONG SystemQueryName(const char* name) {
  const Bound& system = System();
  if (!system.dnsQuery || !system.dnsFree) return -1;
  void* records = nullptr;
  LONG status = system.dnsQuery(name, 1 /* A */, 0, nullptr, &records, nullptr);
  if (status == 0 && records) system.dnsFree(records, 1);
  return status;
}

// Hands out a copy taken under the lock, with the system's own function in each empty place.
// Callers fetch it anew for each call, so a replacement takes effect with the next echo, query or
// wait, even in a running thread.
MonitorSystemFunctions Functions() {
  SectionLock lock(FunctionsLock());
  MonitorSystemFunctions functions = g_functions;
  if (!functions.ping) functions.ping = SystemPing;
  if (!functions.queryName) functions.queryName = SystemQueryName;
  if (!functions.notifyAddrChange) functions.notifyAddrChange = NotifyAddrChange;
  return functions;
}

// At state 1 Ending(0) is true and Ending(1) still false: new objects and checks asked for by the
// page are refused while threads already running go on until state 2.
bool Ending(DWORD level = 1) { return GetProcessState() > level; }

// --- Records ------------------------------------------------------------------

// What a monitor's thread and the page's thread share.
struct MonitorRecord {
  CriticalSection lock;
  CVYNDispatchEx* object = nullptr;  // referenced while the thread runs
  ScopedHandle thread;
  // A manual-reset event: once Finalize has set it, each later wait on it returns at once,
  // wherever the thread is in its loop.
  ScopedHandle stopEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  volatile LONG stop = 0;
  // Set together with stop and never cleared, so a finalized monitor cannot be started again.
  volatile LONG finalized = 0;
  volatile LONG running = 0;

  // The object with a reference for one event, or null once released.
  CVYNDispatchEx* TakeObject() {
    // The lock keeps EndThread from clearing the pointer between the test and the new reference.
    SectionLock guard(lock);
    return object && object->TryAddRef() ? object : nullptr;
  }
  // The reference keeps the object alive while the page handles the event, and the lock is free by
  // then, so a handler may call Ensure, which takes it. Once the object is gone, nothing is
  // raised.
  void Raise(const wchar_t* name, DWORD flags, std::initializer_list<VARIANT> values) {
    if (CVYNDispatchEx* target = TakeObject()) {
      Fire(target, name, flags, values, nullptr);
      target->Release();
    }
  }
  bool Stopping() const { return stop != 0 || Ending(1); }
  // The thread's last steps: OnFinalize, the log line, OLE left, the
  // object's reference given back (which may destroy the object and this
  // record: nothing of it is touched afterwards).
  void EndThread(const char* logLine) {
    // Must come before the pointer is cleared below, or Raise would find no object.
    Raise(L"OnFinalize", 0, {});
    LogPrintf("%s", logLine);
    OleUninitialize();
    // Moved to a local so that the release happens after the guard has left the lock, which is
    // itself part of the record the release may delete.
    CVYNDispatchEx* held;
    {
      SectionLock guard(lock);
      held = object;
      object = nullptr;
      InterlockedExchange(&running, 0);
    }
    if (held) held->Release();
  }
  // Virtual because DestroyRecord deletes both kinds of record through this base.
  virtual ~MonitorRecord() = default;
};

struct NetworkMonitorRecord : MonitorRecord {
  std::vector<std::string> addresses;  // under lock
};

// The defaults apply to an object made with no argument or with a host only; such an object sends
// no quality reports.
struct HostMonitorRecord : MonitorRecord {
  std::vector<std::string> hosts;  // the given host, or the built-in list
  // Milliseconds from the start of one echo to the start of the next.
  DWORD interval = 1000;
  DWORD echoTimeout = 1000;
  LONG sampleCount = 10;
  // Failed echoes in a row before the current host gets a full check.
  LONG retryCount = 15;
  // The round trip in milliseconds that counts as 100 percent for the quality level.
  LONG referenceTime = 100;
  std::string payload;
  bool qualityReports = false;
  // Shared with Ensure on the page's thread: under lock.
  bool available = false;
  LONG retriesLeft = 0;
  size_t hostIndex = 0;
};

// nativeRecord is untyped, so it must have been stored as a MonitorRecord pointer for this cast to
// hold.
MonitorRecord* RecordOf(CVYNDispatchEx* object) {
  return object ? static_cast<MonitorRecord*>(object->nativeRecord) : nullptr;
}

// --- Network monitor ----------------------------------------------------------

// This machine's address among the interface addresses (127.0.0.1 when it
// is not among them, 0 when the table cannot be read); refills the list.
uint32_t NetworkMonitorGetAddress(NetworkMonitorRecord* record) {
  uint32_t own = GetHostIP(nullptr, nullptr, 0);
  ULONG size = 0;
  // Room for the count and one row (4 + 24 = 28 bytes). With more addresses the call fails and
  // puts the size it needs into size, and the second call uses that.
  std::vector<BYTE> buffer(30);
  size = ULONG(buffer.size());
  DWORD error = GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE);
  if (error == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size + 2);
    error = GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE);
  }
  // The record's list stays as it was when the table cannot be read; the thread then reports
  // 0.0.0.0.
  if (error != NO_ERROR) return 0;
  auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
  std::vector<std::string> addresses;
  bool found = false;
  for (DWORD i = 0; i < table->dwNumEntries; i++) {
    in_addr address;
    address.s_addr = table->table[i].dwAddr;
    // inet_ntoa reuses its buffer, so the text is copied into the list before the next call.
    addresses.push_back(inet_ntoa(address));
    found |= table->table[i].dwAddr == own;
  }
  // The list was built in a local, so the lock is held for the copy only and not during the system
  // calls.
  SectionLock lock(record->lock);
  record->addresses = addresses;
  return found ? own : htonl(INADDR_LOOPBACK);
}

// Waits for an address change, Finalize or the application's end: true on
// a change; false with *error set when the wait failed. Polls the address
// table where the system cannot notify.
bool WaitForAddressChange(NetworkMonitorRecord* record, DWORD* error) {
  *error = 0;
  ScopedHandle changed(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  OVERLAPPED overlapped = {};
  overlapped.hEvent = changed.get();
  HANDLE handle = nullptr;
  DWORD result = Functions().notifyAddrChange(&handle, &overlapped);
  // An immediate success counts as a change; only a pending request is waited for.
  if (result == NO_ERROR) return true;
  if (result == ERROR_IO_PENDING) {
    HANDLE waits[2] = {changed.get(), record->stopEvent.get()};
    for (;;) {
      // Finalize sets the stop event but the application's end does not, so the wait wakes every
      // 500 ms to look at the process state.
      DWORD waited = WaitForMultipleObjects(2, waits, FALSE, 500);
      if (waited == WAIT_OBJECT_0) {
        // The notification completes with the outcome of the wait.
        DWORD transferred = 0;
        // Without a handle there is no outcome to ask for, and the event alone counts as a change.
        if (!handle || GetOverlappedResult(handle, &overlapped, &transferred, FALSE)) return true;
        *error = GetLastError();
        return false;
      }
      if (waited == WAIT_OBJECT_0 + 1 || record->Stopping()) {
        // The request refers to overlapped and its event, both local to this call, so it is
        // cancelled before they go. The error stays 0, which tells the thread to end.
        CancelIPChangeNotify(&overlapped);
        return false;
      }
    }
  }
  // These two errors mean that the system has no such notification, and lead to polling; others go
  // back to the caller.
  if (result != ERROR_NOT_SUPPORTED && result != ERROR_CALL_NOT_IMPLEMENTED) {
    *error = result;
    return false;
  }
  // No notification: compare the address table every two seconds.
  std::vector<std::string> before;
  {
    SectionLock lock(record->lock);
    before = record->addresses;
  }
  for (;;) {
    if (WaitForSingleObject(record->stopEvent.get(), 2000) == WAIT_OBJECT_0 || record->Stopping()) return false;
    // A throwaway record takes the new table, so the monitor's own list stays unchanged until the
    // thread refills it for the event.
    NetworkMonitorRecord probe;
    NetworkMonitorGetAddress(&probe);
    if (probe.addresses != before) return true;
  }
}

DWORD WINAPI NetworkMonitorThread(void* parameter) {
  auto* record = static_cast<NetworkMonitorRecord*>(parameter);
  OleInitialize(nullptr);
  record->Raise(L"OnInitialize", 0, {});
  LogPrintf("NetworkMonitor: OnInitialize");
  // Fills the list before the first wait, because polling compares against it.
  NetworkMonitorGetAddress(record);
  while (!record->Stopping()) {
    DWORD error = 0;
    if (!WaitForAddressChange(record, &error)) {
      if (!error) break;  // Finalize or the application's end
      LogPrintf("NetworkMonitor: OnError: %d", int(error));
      record->Raise(L"OnError", 0, {Number(LONG(error))});
      // A wait that keeps failing is entered again once a second.
      WaitForSingleObject(record->stopEvent.get(), 1000);
      continue;
    }
    // Names resolved before the change may no longer hold, so the cache is emptied before this
    // machine's address is looked up again.
    HostNameCacheClear();
    uint32_t address = NetworkMonitorGetAddress(record);
    char text[32];
    // The address is in network byte order, so its lowest byte is the first number: 0x0100007F
    // gives 127.0.0.1.
    snprintf(text, sizeof(text), "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
             (address >> 24) & 0xFF);
    LogPrintf("NetworkMonitor: OnChange: Current IP: %s", text);
    std::vector<std::string> addresses;
    {
      SectionLock lock(record->lock);
      addresses = record->addresses;
    }
    if (CVYNDispatchEx* target = record->TakeObject()) {
      VARIANT first;
      MakeVariantString(text, &first);
      auto* array = static_cast<JSARRAY*>(VYNBuildArgumentList(1, ""));
      if (array) {
        JSArrayAppendVariant(array, &first);
        for (const std::string& one : addresses) JSArrayAppendString(array, one.c_str());
      }
      VYNFireObjectEventArgs(0, target, L"OnChange", array, nullptr);
      if (array) JSArrayDelete(array);
      VariantClear(&first);
      target->Release();
    }
  }
  record->EndThread("NetworkMonitor: OnFinalize");
  return 0;
}

// --- Host monitor -------------------------------------------------------------

// The host the monitor echoes now; past the end of the list (or at an
// empty entry) it starts again at the first.
std::string CurrentMonitorHost(HostMonitorRecord* record) {
  // The index only grows elsewhere and wraps here: after the last of the 11 built-in hosts, 11
  // becomes 0, and with one given host it returns to that host each time. The name is answered as
  // a copy so that no lock is held during an echo.
  SectionLock lock(record->lock);
  if (record->hostIndex >= record->hosts.size() || record->hosts[record->hostIndex].empty()) record->hostIndex = 0;
  return record->hostIndex < record->hosts.size() ? record->hosts[record->hostIndex] : std::string();
}

// One check of the current host (three echoes); raises the availability
// events. 1 when it answered.
int HostMonitorEnsure(HostMonitorRecord* record, bool quiet) {
  const std::string host = CurrentMonitorHost(record);
  bool answered = !host.empty() && PingHostWithRetries(host.c_str(), record->payload) == 1;
  if (!answered && !host.empty()) {
    LogPrintf("NetworkConnectionMonitor - IcmpSendEcho Error: %lu to host \"%s\"", GetLastError(), host.c_str());
  }
  if (GetNetworkTestFlags() & (kNetworkTestEchoFails | kNetworkTestConnectionLost)) answered = false;
  bool raiseLost = false, raiseBack = false, raiseQuality = false;
  {
    // The change is decided and stored in one locked step, so when both threads check at once only
    // one of them sees it and raises the event.
    SectionLock lock(record->lock);
    if (!answered) {
      raiseLost = record->available;
      record->available = false;
    } else {
      raiseBack = !record->available;
      record->available = true;
      if (!quiet && record->qualityReports) {
        raiseQuality = true;
        // Nothing sets this again after construction, so the report with -1 for both values is the
        // last one the page gets.
        record->qualityReports = false;
      }
    }
    // Refilled whatever the outcome, so a host that stays away is checked again only after another
    // full row of failures.
    record->retriesLeft = record->retryCount;
  }
  if (raiseLost) {
    record->Raise(L"OnConnectionUnavaliable", 1, {});
    LogPrintf("HostMonitor: [ENSURE] OnConnectionUnavaliable");
  }
  if (raiseBack) {
    record->Raise(L"OnConnectionAvaliable", 1, {});
    LogPrintf("HostMonitor: [ENSURE] OnConnectionAvaliable");
  }
  if (raiseQuality) {
    record->Raise(L"OnConnectionQualityReport", 0, {Number(-1), Number(-1)});
    LogPrintf("HostMonitor: [ENSURE] OnConnectionQualityReport");
  }
  return answered ? 1 : 0;
}

DWORD WINAPI HostMonitorThread(void* parameter) {
  auto* record = static_cast<HostMonitorRecord*>(parameter);
  OleInitialize(nullptr);
  std::vector<LONG> samples;
  LONG sampleCount;
  {
    SectionLock lock(record->lock);
    record->retriesLeft = record->retryCount;
    // Starting as unavailable makes the first successful check raise the availability event.
    record->available = false;
    // The sample table is bounded; 0 or less means 5 without reports.
    if (record->sampleCount <= 0) {
      record->sampleCount = 5;
      record->qualityReports = false;
    }
    if (record->sampleCount > kMaxHostSamples) record->sampleCount = kMaxHostSamples;
    sampleCount = record->sampleCount;
    // Only the first entry needs a look, as the constructor stores at most one host.
    if (record->hosts.empty() || record->hosts[0].empty()) {
      record->hosts.assign(std::begin(kBuiltInHosts), std::end(kBuiltInHosts));
    }
  }
  samples.reserve(size_t(sampleCount));
  record->Raise(L"OnInitialize", 0, {});
  LogPrintf("HostMonitor: OnInitialize");
  // Tells the page the availability before the regular echoes begin.
  HostMonitorEnsure(record, true);
  LONG last = -1;
  while (!record->Stopping() && !Ending(1)) {
    DWORD started = GetTickCount();
    const std::string host = CurrentMonitorHost(record);
    last = Functions().ping(host.c_str(), record->payload, record->echoTimeout);
    if (last < 0) {
      // An echo that failed is logged with the failures counted before it,
      // at the first, whenever the retries left are a multiple of ten and
      // at the last before the host is checked again.
      const DWORD error = GetLastError();
      LONG left, count;
      {
        SectionLock lock(record->lock);
        left = record->retriesLeft;
        count = record->retryCount;
      }
      // With 15 retries this logs at 15, 10 and 1 left, as retry 0, 5 and 14.
      if (left == 1 || left % 10 == 0 || left == count) {
        LogPrintf("NetworkConnectionMonitor - IcmpSendEcho Error: %lu to host \"%s\" - Retry: %ld", error,
                  host.c_str(), count - left);
      }
    }
    // The echo may have taken its full timeout, so a Finalize in the meantime is noticed before an
    // event is raised.
    if (record->Stopping()) break;
    DWORD flags = GetNetworkTestFlags();
    if (flags & (kNetworkTestEchoFails | kNetworkTestConnectionLost)) last = -1;
    if (last < 0) {
      bool ensure;
      {
        SectionLock lock(record->lock);
        // With 15 retries the fifteenth failure in a row reaches 0 and brings the check. The
        // lost-connection test flag goes to 0 at once, so each round checks.
        record->retriesLeft = (flags & kNetworkTestConnectionLost) ? 0 : record->retriesLeft - 1;
        if (record->retriesLeft < 0) record->retriesLeft = 0;
        ensure = record->retriesLeft == 0;
      }
      // The host that failed the row is checked, then the next one echoed.
      if (ensure) HostMonitorEnsure(record, false);
      SectionLock lock(record->lock);
      // Moves on after each failed echo, not just after a failed row, so one row of failures
      // spreads over several hosts.
      record->hostIndex++;
    } else {
      bool back = false;
      bool report = false;
      {
        SectionLock lock(record->lock);
        // A single answer refills the retries: only failures in a row count.
        record->retriesLeft = record->retryCount;
        back = !record->available;
        record->available = true;
        report = record->qualityReports;
      }
      if (back) {
        record->Raise(L"OnConnectionAvaliable", 1, {});
        LogPrintf("HostMonitor: [RETRY] OnConnectionAvaliable");
      }
      samples.push_back(last);
      // Samples are gathered and cleared even when no report is wanted, so the table stays within
      // its reserved size. Failed echoes add none, so a report can span more rounds than it has
      // samples.
      if (LONG(samples.size()) >= sampleCount) {
        unsigned long long sum = 0;
        for (LONG sample : samples) sum += unsigned(sample);
        unsigned average = unsigned(sum / samples.size());
        samples.clear();
        int level = HostQualityLevel(average, record->referenceTime);
        if (report) {
          record->Raise(L"OnConnectionQualityReport", 0, {Number(LONG(average)), Number(level)});
          LogPrintf("HostMonitor: OnConnectionQualityReport");
        }
      }
    }
    // The time spent counts towards the interval: of 1000 ms, a round of 30 ms leaves a wait of
    // 970, and a longer round starts the next at once. Waiting on the stop event lets Finalize cut
    // the pause short.
    DWORD spent = GetTickCount() - started;
    if (spent < record->interval) WaitForSingleObject(record->stopEvent.get(), record->interval - spent);
  }
  record->EndThread("HostMonitor: OnFinalize");
  return 0;
}

// --- Shared dispatch ----------------------------------------------------------

LONG StartMonitor(CVYNDispatchEx* object, MonitorRecord* record, LPTHREAD_START_ROUTINE routine) {
  // At most one thread per object. The page gets 2 in each case, so the answer does not tell
  // whether a thread was started.
  if (Ending(1) || record->finalized || record->running) return 2;
  {
    SectionLock lock(record->lock);
    // The reference and the running flag are in place before the thread exists, because it may
    // raise events before CreateThread returns.
    object->AddRef();
    record->object = object;
    InterlockedExchange(&record->running, 1);
  }
  record->thread.reset(CreateThread(nullptr, 0, routine, record, 0, nullptr));
  if (!record->thread) {
    SectionLock lock(record->lock);
    record->object = nullptr;
    InterlockedExchange(&record->running, 0);
    // The lock is left before the release, since a last release would delete the record that holds
    // it.
    lock.Unlock();
    object->Release();
  }
  return 2;  // as the page has always been answered
}

// Only asks the thread to end and does not wait; OnFinalize comes later from the thread itself.
// Before Start there is no thread and the answer is 104; a repeated call answers 0 again.
LONG FinalizeMonitor(MonitorRecord* record) {
  if (!record->thread) return 104;
  // Set before the event, so that the thread finds the request when it wakes.
  InterlockedExchange(&record->stop, 1);
  InterlockedExchange(&record->finalized, 1);
  SetEvent(record->stopEvent.get());
  return 0;
}

// Answers 0 for a connection and 2 for none, the reverse of what the probe returns. The name query
// runs on the calling thread.
LONG IsInternetAvailable() {
  if (Ending(0)) return 2;
  return NCMEnsureInternetConnection() ? 0 : 2;
}

// The destruction of a monitor object: its thread has ended (it held a
// reference until then), unless this runs on that thread as its last step.
void DestroyRecord(CVYNDispatchEx* object) {
  MonitorRecord* record = RecordOf(object);
  // Cleared first, so that a call arriving during the wait below finds no record and is turned
  // away.
  object->nativeRecord = nullptr;
  if (!record) return;
  // When the thread's own release destroys the object, waiting would mean waiting for itself.
  // Otherwise the wait lasts ten seconds at most.
  if (record->thread && GetThreadId(record->thread.get()) != GetCurrentThreadId()) {
    SetEvent(record->stopEvent.get());
    WaitForSingleObject(record->thread.get(), 10000);
  }
  delete record;
}

// Serves both classes, with host telling them apart. Housekeeping calls come first, as they create
// and destroy the record the others need; then construction, then the methods.
HRESULT DispatchMonitor(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller, bool host) {
  if (!object) return DISP_E_MEMBERNOTFOUND;
  if (IsHousekeeping(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      // The cast to the base type before storing is what RecordOf relies on when it reads the
      // untyped pointer back.
      object->nativeRecord = host ? static_cast<MonitorRecord*>(new HostMonitorRecord())
                                  : static_cast<MonitorRecord*>(new NetworkMonitorRecord());
    } else if (object->CallState() == kCallStateDestroy) {
      DestroyRecord(object);
    }
    return S_OK;
  }
  if (flags & DISPATCH_CONSTRUCT) {
    if (Ending(0)) return DISP_E_UNKNOWNINTERFACE;
    UINT count = ArgumentCount(params);
    if (host && count != 0 && count != 1 && count != 7) return DISP_E_BADPARAMCOUNT;
    CVYNDispatchEx* created = NewObjectOfClass(object);
    if (!created) return E_OUTOFMEMORY;
    if (host) {
      auto* record = static_cast<HostMonitorRecord*>(RecordOf(created));
      // An empty host is stored as it is; the thread then puts the built-in list in its place.
      if (count >= 1) record->hosts.assign(1, AnsiArgument(params, 0).substr(0, 2048));
      // The order is host, interval, echo timeout, sample count, retry count, reference time and
      // payload. Only this form turns quality reports on.
      if (count == 7) {
        record->interval = DWORD(VariantToInt(Argument(params, 1)));
        record->echoTimeout = DWORD(VariantToInt(Argument(params, 2)));
        record->sampleCount = VariantToInt(Argument(params, 3));
        record->retryCount = VariantToInt(Argument(params, 4));
        record->referenceTime = VariantToInt(Argument(params, 5));
        record->payload = AnsiArgument(params, 6).substr(0, 1024);
        record->qualityReports = true;
        // With one retry each failed echo leads straight to a check. An interval from 0 to 9 ms
        // becomes 10, so the loop does not spin.
        if (record->retryCount < 1) record->retryCount = 1;
        if (record->interval < 10) record->interval = 10;
      }
      RegisterMethod(created, kMonitorEnsure, L"Ensure");
    }
    RegisterMethod(created, kMonitorStart, L"Start");
    RegisterMethod(created, kMonitorIsInternetAvailable, L"IsInternetAvailable");
    RegisterMethod(created, kMonitorFinalize, L"Finalize");
    DispatchExSetResult(created, 2, 0, static_cast<ULONG>(-1), 1);
    ReturnObject(created, result);
    return S_OK;
  }
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  MonitorRecord* record = RecordOf(object);
  if (!record) return DISP_E_MEMBERNOTFOUND;
  if (ArgumentCount(params) != 0) return DISP_E_BADPARAMCOUNT;
  switch (member) {
    case kMonitorStart:
      SetNumber(result, StartMonitor(object, record, host ? HostMonitorThread : NetworkMonitorThread));
      return S_OK;
    case kMonitorEnsure: {
      if (!host) return DISP_E_MEMBERNOTFOUND;
      // Needs a monitor that was started and still runs. The check is done here, so the page waits
      // for its echoes.
      bool ok = !Ending(0) && record->running && record->thread &&
                HostMonitorEnsure(static_cast<HostMonitorRecord*>(record), true) == 1;
      SetNumber(result, ok ? 0 : 2);
      return S_OK;
    }
    case kMonitorIsInternetAvailable:
      SetNumber(result, IsInternetAvailable());
      return S_OK;
    case kMonitorFinalize:
      SetNumber(result, FinalizeMonitor(record));
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace

void SetNetworkTestFlags(DWORD flags) { InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_testFlags), LONG(flags)); }
DWORD GetNetworkTestFlags() { return g_testFlags; }

// An empty place falls back to the system's function, so passing a default structure takes all
// replacements out.
void SetMonitorSystemFunctions(const MonitorSystemFunctions& functions) {
  SectionLock lock(FunctionsLock());
  g_functions = functions;
}

LONG PingHost(const char* host, const std::string& payload, DWORD timeoutMs) {
  return Functions().ping(host, payload, timeoutMs);
}

int PingHostWithRetries(const char* host, const std::string& payload) {
  for (int attempt = 0; attempt < 3; attempt++) {
    if (PingHost(host, payload, 1000) >= 0) return 1;
    // No pause after the third echo, as nothing follows it.
    if (attempt < 2) Sleep(1000);
  }
  return 0;
}

int NCMEnsureInternetConnection() {
  GUID guid;
  // A fresh random name for each probe cannot be answered from a cache, so an answer has to come
  // over the network.
  CoCreateGuid(&guid);
  char name[128];
  // The label has 32 hex digits, within the 63 a DNS label may have; with the dot and the domain
  // the name takes 49 characters.
  snprintf(name, sizeof(name), "%08lx%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x.%s", static_cast<unsigned long>(guid.Data1),
           guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
           guid.Data4[5], guid.Data4[6], guid.Data4[7], kProbeDomain);
  LONG status = Functions().queryName(name);
  // The name is not meant to exist, so 9003 counts as a connection just as 0 does.
  if (status == 0 || status == 9003) return 1;
  LogPrintf("NetworkConnectionMonitor - NCMEnsureInternetConnection failed with Error: %ld to host %s", status, name);
  return 0;
}

int HostQualityLevel(unsigned average, LONG reference) {
  if (reference <= 0) return -1;
  // Widened to 64 bits before the multiplication, so a large average cannot overflow. The division
  // rounds down: 180 against a reference of 100 is 180 percent and level 3, while 201 against 200
  // is still 100 percent and level 5.
  unsigned long long percent = static_cast<unsigned long long>(average) * 100 / unsigned(reference);
  if (percent <= 100) return 5;
  if (percent <= 150) return 4;
  if (percent <= 200) return 3;
  if (percent <= 250) return 2;
  if (percent <= 300) return 1;
  return 0;
}

HRESULT MonitorGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD, DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT NetworkMonitorDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  return DispatchMonitor(object, member, locale, flags, params, result, exception, caller, false);
}

HRESULT HostMonitorDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  return DispatchMonitor(object, member, locale, flags, params, result, exception, caller, true);
}

// Both classes share the name lookup, because the methods are registered on each object and not on
// the class.
void InstallMonitorScriptClasses() {
  SetScriptClassCallbacks(L"VYNNetworkMonitor", MonitorGetDispID, NetworkMonitorDispatch);
  SetScriptClassCallbacks(L"VYNHostMonitor", MonitorGetDispID, HostMonitorDispatch);
}

// True from Start until the thread's last steps, after OnFinalize was raised; false for a null
// object or one without a record.
bool MonitorThreadRunning(CVYNDispatchEx* object) {
  MonitorRecord* record = RecordOf(object);
  return record && record->running;
}
