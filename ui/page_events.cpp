/*
 * Hands named window events to the installed delivery object and returns its answer. Events
 * without arguments take the same path with an empty list.
 */
#include "ui/page_events.h"

#include "ui/process_state.h"

namespace {
PageEventDelivery* volatile g_delivery = nullptr;
}  // namespace

PageEventDelivery* SetPageEventDelivery(PageEventDelivery* delivery) {
  return static_cast<PageEventDelivery*>(
      InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_delivery), delivery));
}

LONG VYNDeliverAPCArgs(HWND target, const char* eventName, const VARIANT* args, int argCount,
                       VARIANT* result, DWORD flags, const ContainerPointer& container) {
  // Tested first, so a closing process answers cancel even without a container.
  if (IsProcessClosing()) return VYNACTION_CANCEL;
  if (!container.IsSet()) return kPageAnswerNoContainer;
  // Read once, so a replacement by another thread can't turn it null between check and call.
  PageEventDelivery* delivery = g_delivery;
  if (!delivery) return kPageAnswerNoContainer;
  return delivery->Deliver(target, eventName, flags, args, argCount, result, container);
}

LONG VYNDeliverAPCNoArgs(HWND target, const char* eventName, DWORD flags,
                         const ContainerPointer& container) {
  return VYNDeliverAPCArgs(target, eventName, nullptr, 0, nullptr, flags, container);
}
