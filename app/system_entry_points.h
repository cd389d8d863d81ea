// Optional system entry points, loaded once at start-up and called through
// process-wide pointers, so that a missing one stops the program at start
// instead of failing later in the middle of a page call.
//
// Threads: bound once on the main thread before other threads use them;
// read-only afterwards.
#pragma once

#include <windows.h>

struct SystemEntryPoint {
  const char* library;
  const char* name;  // null: the library is only loaded
  FARPROC* slot;     // null for a library that is only loaded
};

// Every library and entry point, in binding order.
const SystemEntryPoint* SystemEntryPointTable(int* count);

// Loads every library and finds every entry point of the table. 1 when all
// are there, else 0 at the first one missing (logged; the rest stay null).
int BindSystemEntryPoints();
// The pointer bound for an entry point (null before binding or when
// missing); the name as in the table.
FARPROC SystemEntryPointAddress(const char* name);
