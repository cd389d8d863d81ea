// Connects the window code's event seam (ui/page_events.h) to the delivery
// service: once installed, events that windows raise into pages go through
// VYNDeliverAPC (run at once, or posted to the page's window and waited for).
#pragma once

#include "ui/page_events.h"

class ScriptPageEventDelivery final : public PageEventDelivery {
 public:
  // args holds argCount values in script order; the page function receives
  // the container's object (when there is one) and then the values as one
  // array.
  LONG Deliver(HWND target, const char* eventName, DWORD flags, const VARIANT* args, int argCount,
               VARIANT* result, const ContainerPointer& container) override;
};

// Installs the process's one adapter (idempotent); answers it.
PageEventDelivery* InstallScriptPageEventDelivery();
