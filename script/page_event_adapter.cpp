// The window code's event seam over the delivery service.
#include "script/page_event_adapter.h"

#include "runtime/script_array.h"
#include "script/page_call.h"

// The window code's call flags are the delivery service's own: they pass
// through unchanged.
static_assert(kDeliverReplacePending == kAPCUnique, "replace-pending is the unique call");
static_assert(kDeliverWait == kAPCInterpretAnswer, "a waiting caller reads the page's answer");
static_assert(kDeliverWhileLoading == kAPCWhileLoading, "the page may be called while it loads");

LONG ScriptPageEventDelivery::Deliver(HWND target, const char* eventName, DWORD flags,
                                      const VARIANT* args, int argCount, VARIANT* result,
                                      const ContainerPointer& container) {
  // The page function receives the container's object first, then the
  // event's values as one array.
  ContainerPointer source(container);
  const ContainerPointer* from = source.IsSet() ? &source : nullptr;
  if (argCount > 0 && args) {
    JSARRAY array;
    for (int i = 0; i < argCount; ++i) JSArrayAppendVariant(&array, &args[i]);
    return VYNDeliverAPCArgs(target, eventName, &array, result, flags, nullptr, 0, nullptr, from);
  }
  return VYNDeliverAPC(target, eventName, nullptr, from, nullptr, result, flags, nullptr, 0, nullptr);
}

PageEventDelivery* InstallScriptPageEventDelivery() {
  static ScriptPageEventDelivery* adapter = new ScriptPageEventDelivery();
  SetPageEventDelivery(adapter);
  return adapter;
}
