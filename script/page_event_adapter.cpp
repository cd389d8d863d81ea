// The window code's event seam over the delivery service.
#include "script/page_event_adapter.h"

#include "runtime/script_array.h"
#include "script/page_call.h"

LONG ScriptPageEventDelivery::Deliver(HWND target, const char* eventName, DWORD flags,
                                      const VARIANT* args, int argCount, VARIANT* result,
                                      const ContainerPointer&) {
  JSARRAY array;
  for (int i = 0; args && i < argCount; ++i) JSArrayAppendVariant(&array, &args[i]);
  if (argCount > 0 && args) {
    // Window events hand their values to the page as separate arguments.
    return VYNDeliverAPCArgs(target, eventName, &array, result, flags | kAPCArrayArguments, nullptr, 0,
                             nullptr, nullptr);
  }
  return VYNDeliverAPC(target, eventName, nullptr, nullptr, nullptr, result, flags, nullptr, 0,
                       nullptr);
}

PageEventDelivery* InstallScriptPageEventDelivery() {
  static ScriptPageEventDelivery* adapter = new ScriptPageEventDelivery();
  SetPageEventDelivery(adapter);
  return adapter;
}
