// Helpers of the SIP tests that run accounts: an event sink that records
// what a page would see, the hidden window the transaction timers fire
// through (pumped by WaitForEvent), and an account that calls peers
// directly.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/locks.h"
#include "runtime/script_array.h"
#include "runtime/timer_thread.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_messages.h"
#include "sip/sip_connection.h"
#include "sip/sip_test_util.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"
#include "sip/sip_transaction_internal.h"
#include "testing/message_pump.h"

// Events of the accounts, as a page would see them; errors as "error <code>".
class RecordingSink : public SIPEventSink {
 public:
  LONG InvokeEvent(const SIPTransactionHolder& record, const char* name, int role,
                   DWORD flags) override {
    std::function<void()> action;
    {
      SectionLock lock(lock_.get());
      auto found = actions_.find(name);
      if (found != actions_.end()) action = found->second;
    }
    if (action) action();
    SectionLock lock(lock_.get());
    events_.push_back(name);
    roles_.push_back(role);
    flags_[name] = flags;
    if (kept_.count(name)) records_[name] = record;
    auto answer = answers_.find(name);
    return answer == answers_.end() ? kSIPActionContinue : answer->second;
  }
  // The connection's error ("!VYNOnSIPError") is recorded with its code:
  // "!VYNOnSIPError 503".
  LONG InvokeEventWithArguments(const SIPTransactionHolder& record, const char* name, int role,
                                DWORD flags, JSARRAY* arguments) override {
    if (arguments && strcmp(name, "!VYNOnSIPError") == 0 && JSArrayCount(arguments) > 0) {
      const std::string named = std::string(name) + " " + std::to_string(VariantToInt(JSArrayItem(arguments, 0)));
      return InvokeEvent(record, named.c_str(), role, flags);
    }
    return InvokeEvent(record, name, role, flags);
  }
  LONG InvokeEventWithRecord(const SIPTransactionHolder& record, const char* name, int role,
                             DWORD flags, const SIPTransactionHolder& other,
                             JSARRAY* arguments) override {
    {
      SectionLock lock(lock_.get());
      if (kept_.count(name)) others_[name] = other;
    }
    return InvokeEventWithArguments(record, name, role, flags, arguments);
  }
  // Keeps the record (and the other record) of the events of that name for
  // RecordOf and OtherOf; Clear lets them go.
  void Keep(const std::string& name) {
    SectionLock lock(lock_.get());
    kept_.insert(name);
  }
  // The record of the last event of the name.
  SIPTransactionHolder RecordOf(const std::string& name) {
    SectionLock lock(lock_.get());
    auto found = records_.find(name);
    return found == records_.end() ? SIPTransactionHolder() : found->second;
  }
  // The delivery flags of the last event of the name (0 when none came).
  DWORD FlagsOf(const std::string& name) {
    SectionLock lock(lock_.get());
    auto found = flags_.find(name);
    return found == flags_.end() ? 0 : found->second;
  }
  // The other record the last event of the name carried.
  SIPTransactionHolder OtherOf(const std::string& name) {
    SectionLock lock(lock_.get());
    auto found = others_.find(name);
    return found == others_.end() ? SIPTransactionHolder() : found->second;
  }
  // Runs the action on the thread that raises the named event, before the
  // event is recorded (outside the sink's lock): a page that takes its time
  // over the event.
  void RunIn(const std::string& name, const std::function<void()>& action) {
    SectionLock lock(lock_.get());
    actions_[name] = action;
  }
  // The page's answer to the named event from now on (kSIPActionContinue
  // for the others).
  void AnswerWith(const std::string& name, LONG action) {
    SectionLock lock(lock_.get());
    answers_[name] = action;
  }
  LONG RaiseError(const SIPTransactionHolder& record, int statusCode) override {
    (void)record;
    SectionLock lock(lock_.get());
    events_.push_back("error " + std::to_string(statusCode));
    roles_.push_back(0);
    return kSIPActionContinue;
  }
  void DeliverPageEvent(HWND page, const char* name) override {
    (void)page;
    SectionLock lock(lock_.get());
    events_.push_back(std::string("page ") + name);
    roles_.push_back(0);
  }
  int Count(const std::string& name) {
    SectionLock lock(lock_.get());
    int n = 0;
    for (const std::string& e : events_) n += e == name ? 1 : 0;
    return n;
  }
  // Events whose text starts with the prefix ("error 4" for every 4xx error).
  int CountStarting(const std::string& prefix) {
    SectionLock lock(lock_.get());
    int n = 0;
    for (const std::string& e : events_) n += e.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
  // The events of these names in the order raised, each with its role:
  // "VYNOnPlayRTPMedia 1; VYNOnAcceptSIPInvite 1; ".
  std::string WithRoles(const std::vector<std::string>& names) {
    SectionLock lock(lock_.get());
    std::string out;
    for (size_t i = 0; i < events_.size(); ++i) {
      for (const std::string& name : names) {
        if (events_[i] == name) out += name + " " + std::to_string(roles_[i]) + "; ";
      }
    }
    return out;
  }
  void Clear() {
    SectionLock lock(lock_.get());
    events_.clear();
    roles_.clear();
    records_.clear();
    others_.clear();
    flags_.clear();
  }
  std::string All() {
    SectionLock lock(lock_.get());
    std::string all;
    for (const std::string& e : events_) all += e + "; ";
    return all;
  }

 private:
  CriticalSection lock_;
  std::vector<std::string> events_;
  std::vector<int> roles_;
  std::map<std::string, LONG> answers_;
  std::map<std::string, std::function<void()>> actions_;
  std::map<std::string, SIPTransactionHolder> others_;
  std::map<std::string, SIPTransactionHolder> records_;
  std::map<std::string, DWORD> flags_;
  std::set<std::string> kept_;
};

inline LRESULT CALLBACK SIPTestTimerWindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message != 0 && message == CMSG_VYNTIMER) {
    VYNTimerOnWindowMessage(window, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The timer service's main window for one test, and the event sink and
// network sender installed for it.
class SIPTestEnvironment {
 public:
  bool Start(SIPEventSink* sink) {
    static ATOM atom = [] {
      WNDCLASSA c = {};
      c.lpfnWndProc = SIPTestTimerWindowProc;
      c.hInstance = GetModuleHandleA(nullptr);
      c.lpszClassName = "VYNCC SIP Test Timer Window";
      return RegisterClassA(&c);
    }();
    if (!atom) return false;
    window_ = CreateWindowExA(0, "VYNCC SIP Test Timer Window", "", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                              10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window_) return false;
    SetTimerMainWindow(window_);
    if (!StartTimerThread()) return false;
    SIPSetEventSink(sink);
    return true;
  }
  ~SIPTestEnvironment() {
    SIPSetEventSink(nullptr);
    SIPSetMessageSender(nullptr);
    if (window_) {
      SetTimerMainWindow(nullptr);
      DestroyWindow(window_);
    }
  }

 private:
  HWND window_ = nullptr;
};

// The transactions listed now, a line each (what a failure names when one
// outlived its account): its record, kind, state, the request it runs and
// what it is based on.
inline std::string ListedTransactions() {
  std::string out;
  SIPTransactionListLock lock;
  for (const SIPTransactionHolder& h : sip_transaction_internal::List().records) {
    const SIPTransaction* r = h.Get();
    char line[160];
    snprintf(line, sizeof(line), "SIP: %08X kind %d state %d, based on %08X", static_cast<unsigned>(r->instanceNumber),
             r->kind, r->state, r->base.IsSet() ? static_cast<unsigned>(r->base->instanceNumber) : 0u);
    out += line;
    if (r->requestKey.IsSet()) out += ", " + r->requestKey->method + " CSeq " + std::to_string(r->requestKey->cseqNumber);
    out += "\n";
  }
  return out;
}

// Pumps this thread's messages (the transaction timers) until the sink saw
// the event count times or the wait ends.
inline bool WaitForEvent(RecordingSink* sink, const std::string& event, int count = 1,
                         DWORD milliseconds = 8000) {
  return PumpUntil([&] { return sink->Count(event) >= count; }, milliseconds);
}

// Starts an account "bob" whose proxy is the loopback socket, which never
// answers: calls go straight to peers on loopback. Once its first REGISTER
// reached the socket it counts as registered, so that call events are
// delivered. False when it did not start or sent nothing.
inline bool StartDirectAccount(LoopbackSocket* proxy, SIPTransactionHolder* account) {
  *account = MakeAccount("bob", "127.0.0.1", "zanzibar");
  (*account)->profile.proxyRemotePort = proxy->port();  // the domain's registrar
  if (!SIPStartAccount(*account) || proxy->Receive(5000).empty()) return false;
  (*account)->connection.ready = 1;
  return true;
}
