// The usage counters of script handles: how many script objects use one
// resource, kept per kind and identity of the handle.
//
// Every function may be called from any thread.
#pragma once

#include <windows.h>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"

// Adds delta to the usage count of the handle's resource (kept per "%08X.%08X"
// of its kind and identity) and returns the new count; 0 when the holder is
// empty, 1 for a count taken down after ForgetHandleCounter dropped it.
LONG AdjustHandleCounter(LONG delta, LockedSharedPointer<VYNHANDLE> holder);
// Drops the usage count of the handle's resource: for a resource closed by
// force, whose remaining script objects never close it again (a later
// resource with the same kind and identity starts from zero).
void ForgetHandleCounter(LockedSharedPointer<VYNHANDLE> holder);
// Whether the holder holds a handle of that kind.
bool IsVYNHANDLEOfKind(LONG kind, LockedSharedPointer<VYNHANDLE> holder);
