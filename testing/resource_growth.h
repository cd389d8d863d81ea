// The resource-growth check that runs around every test of every test
// program: it counts the process's kernel handles, GDI objects and live
// heap blocks (the runtime allocator's, where the program has it) before and
// after each test, and reports what a test left behind. It reports; it does
// not fail a test.
//
// A test's first run in a process makes what is made once per process
// (process-wide lists and service threads created on first use), so growth
// is reported from a test's second run on: run a program with
// --gtest_repeat=2.
//
// scripts/test.sh does so only for the tests that grew in their first run:
// when the environment variable VYNCC_RESOURCE_FIRST_RUN_DIR names a folder,
// the first run writes the names of the tests that grew in it, one a line,
// to <folder>\<program>.<process id>.txt (tests that allow their growth
// are left out). A test that leaves nothing behind in its first run, its
// once-per-process making included, leaves nothing in its second.
//
// A report line reads
//   [ GROWTH   ] Suite.Test: handles +2, GDI objects +0, heap blocks +5
// on the test's output, and is appended to the file named by the
// environment variable VYNCC_RESOURCE_REPORT when it is set (scripts/test.sh
// gathers them).
//
// Growth that is not a leak -- a test that fills a cache, starts a service
// thread that lives for the whole process, or makes a process-wide list on
// first use -- is declared in the test with AllowResourceGrowth(reason);
// the reason stands on the test's output instead of a report.
#pragma once

// Declares that the running test leaves resources behind on purpose (null
// or empty reason: "filled on purpose"). Only the running test is excused.
void AllowResourceGrowth(const char* reason);

// What the check counts; the members are -1 where the count cannot be had
// (under Wine: GDI objects, which it does not count; handles come from the
// system's handle table there).
struct ResourceCounts {
  long handles = -1;
  long gdiObjects = -1;
  long heapBlocks = -1;
};
ResourceCounts CountResources();
