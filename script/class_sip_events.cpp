// SIP events into pages: the sink the SIP layer raises its events through.
// Each event reaches the page that owns the account as a call of its
// function of the event's name, with the record's VYNSIP object and the role
// first, then the event's own arguments; the page's answer is the action.
#include <cstring>
#include <string>

#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/class_sip.h"
#include "script/page_call.h"
#include "script/script_classes.h"
#include "sip/sip_send.h"
#include "sip/sip_trace.h"
#include "sip/sip_transaction.h"
#include "ui/window_object.h"

namespace {

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0u;
}

class PageEventSink final : public SIPEventSink {
 public:
  LONG InvokeEvent(const SIPTransactionHolder& record, const char* name, int role,
                   DWORD flags) override {
    JSARRAY arguments;
    return Deliver(record, name, role, flags, &arguments);
  }

  LONG InvokeEventWithArguments(const SIPTransactionHolder& record, const char* name, int role,
                                DWORD flags, JSARRAY* arguments) override {
    if (arguments) return Deliver(record, name, role, flags, arguments);
    JSARRAY none;
    return Deliver(record, name, role, flags, &none);
  }

  LONG InvokeEventWithRecord(const SIPTransactionHolder& record, const char* name, int role,
                             DWORD flags, const SIPTransactionHolder& other,
                             JSARRAY* arguments) override {
    JSARRAY none;
    if (!arguments) arguments = &none;
    CVYNDispatchEx* object =
        other.IsSet() ? SIPTransactionCreateDispatch(other, SIPGetProfile(other.Get())->ownerWindow)
                      : nullptr;
    JSArrayInsertDispatch(arguments, object, 0);
    if (object) object->Release();
    return Deliver(record, name, role, flags, arguments);
  }

  // The record's last error is already stored by the caller. An error of a
  // record the page never saw ends its transaction instead.
  LONG RaiseError(const SIPTransactionHolder& record, int statusCode) override {
    SIPTransaction* r = record.Get();
    if (!r) return kSIPActionIgnore;
    if (!r->pageVisible) {
      SIPSetTransactionState(record, kSIPStateTerminated);
      return kSIPActionContinue;
    }
    // An ordinary event: while the account is not connected it is not
    // delivered. A refused registration reaches the page as the
    // connection's error once no host took the account
    // (SIPNotifyConnectionEnd raises "!VYNOnSIPError").
    JSARRAY arguments;
    JSArrayInsertULong(&arguments, static_cast<ULONG>(statusCode), kListAppend);
    return Deliver(record, "VYNOnSIPError", 0, 0, &arguments);
  }

  void DeliverPageEvent(HWND page, const char* name) override {
    if (!page || !IsWindow(page)) return;
    JSARRAY none;
    VYNDeliverAPCArgs(page, name, &none, nullptr, kAPCUnique, nullptr, 0, nullptr, nullptr);
  }

 private:
  LONG Deliver(const SIPTransactionHolder& record, const char* event, int role, DWORD flags,
               JSARRAY* arguments) {
    SIPTransaction* r = record.Get();
    if (!r || !event) return kSIPActionIgnore;
    HWND owner = SIPGetProfile(r)->ownerWindow;
    if (!owner || !IsWindow(owner)) {
      LogPrintf("SIPInvokeEvent: %08X [IGNORE #0] %s", Id(r), event);
      return kSIPActionIgnore;
    }
    if (!r->pageVisible) {
      LogPrintf("SIPInvokeEvent: %08X [IGNORE #1] %s", Id(r), event);
      return kSIPActionIgnore;
    }
    const char* name = event;
    if (*name == '!') {
      ++name;
    } else if (!SIPGetConnectionInfo(r)->ready) {
      const SIPTransaction* based = r->base.Get();
      const SIPConnectionBlock& own = r->connection;
      LogPrintf(
          "*** SIPInvokeEvent: This: %08X, Based: %08X - [IGNORE #2] \"%s\" - %d, This Host: %s:%d, Ready( "
          "This: %d, Based: %d ), Based Connection Status: %08X",
          Id(r), Id(based), name, static_cast<int>(own.proxySocket.get()), own.proxyHost, own.proxyPort,
          own.ready, based ? based->connection.ready : 0,
          static_cast<unsigned>(based ? based->connection.flags : 0));
      return kSIPActionIgnore;
    }
    if (strcmp(name, "VYNOnSIPHoldChange") == 0 && JSArrayCount(arguments) == 0) {
      JSArrayInsertBool(arguments, r->localHold != 0, kListAppend);
      JSArrayInsertBool(arguments, r->remoteHold != 0, kListAppend);
      JSArrayInsertBool(arguments, SIPTransactionBaseOnHold(r), kListAppend);
    }
    LONG code = 0;
    if (strcmp(name, "VYNOnSIPError") == 0 && JSArrayCount(arguments) > 0) {
      code = VariantToInt(JSArrayItem(arguments, 0));
    }
    SIPTraceRecord("SIP:Event", "Code: " + std::to_string(code), std::string(), 0, "",
                   std::string("Label=\"") + name + "\", " + kSIPTraceIn, nullptr, 0, record);
    CVYNDispatchEx* object = SIPTransactionCreateDispatch(record, owner);
    if (object) {
      JSArrayInsertDispatch(arguments, static_cast<IDispatchEx*>(object), 0);
      object->Release();
    } else {
      JSArrayInsertDispatch(arguments, nullptr, 0);
    }
    JSArrayInsertULong(arguments, static_cast<ULONG>(role), 1);
    VARIANT answer;
    VariantInit(&answer);
    LONG delivered = VYNDeliverAPCArgs(owner, name, arguments, &answer,
                                       flags | kAPCNoSourceObject | kAPCInterpretAnswer |
                                           kAPCArrayArguments,
                                       nullptr, 0, nullptr, nullptr);
    VariantClear(&answer);
    // The page answers one of the actions; anything else (no answer, an
    // event that was not delivered) counts as ignored.
    LONG action = (delivered == kSIPActionContinue || delivered == kSIPActionCancel)
                      ? delivered
                      : kSIPActionIgnore;
    SIPTraceRecord("SIP:Event", "Code: " + std::to_string(action), std::string(), 0, "",
                   std::string("Label=\"") + name + "\", " + kSIPTraceOut, nullptr, 0, record);
    return action;
  }
};

PageEventSink* Sink() {
  static PageEventSink* sink = new PageEventSink();  // lives for the process
  return sink;
}

}  // namespace

SIPEventSink* SIPPageEventSink() { return Sink(); }

namespace {

// The play-into-call buffer of a call object handed to the sound code.
CallPlayIntoPointer PlayIntoOfDevice(void*, const VARIANT& device) {
  if (!VariantIsVYNDispatchType(&device, L"VYNSIP")) return nullptr;
  SIPTransactionHolder call = SIPTransactionFromVariant(&device);
  if (!IsSIPTransactionValid(call)) return nullptr;
  return call->playInto;
}

}  // namespace

void InstallSIPScriptClass() {
  SetScriptClassCallbacks(L"VYNSIP", VYNSIPGetDispID, SIPObjectDispatch);
  SIPSetEventSink(Sink());
  SIPInstallNetworkSender();
  CallPlayIntoHooks playInto;
  playInto.ofDevice = PlayIntoOfDevice;
  SetCallPlayIntoHooks(playInto);
}
