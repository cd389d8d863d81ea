// Reading and answering the arguments of the browser's events
// (DWebBrowserEvents2): positions are in the event's own order, the last
// parameter being the first element of the DISPPARAMS.
#pragma once

#include <windows.h>
#include <oaidl.h>

// The argument at index (event order), following references, or null.
inline const VARIANT* EventArgument(const DISPPARAMS* params, UINT index) {
  if (!params || index >= params->cArgs) return nullptr;
  const VARIANT* value = &params->rgvarg[params->cArgs - 1 - index];
  while (value && V_VT(value) == (VT_VARIANT | VT_BYREF)) value = V_VARIANTREF(value);
  return value;
}

// The raw argument at index (references not followed), or null.
inline VARIANT* EventArgumentSlot(const DISPPARAMS* params, UINT index) {
  if (!params || index >= params->cArgs) return nullptr;
  return &params->rgvarg[params->cArgs - 1 - index];
}

// Writes an in-out Cancel argument (VT_BOOL | VT_BYREF).
inline void SetCancel(const DISPPARAMS* params, UINT index, bool cancel) {
  VARIANT* value = EventArgumentSlot(params, index);
  if (value && V_VT(value) == (VT_BOOL | VT_BYREF) && V_BOOLREF(value)) {
    *V_BOOLREF(value) = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  }
}
