// In-memory pages: page texts made at run time (the loader a signature
// carries, pages an extracted entry asks to run) and given a "vyn:" name
// under the in-memory page prefix, so that the page reader finds them by
// their number.
//
// Threads: any thread; the page list has its own lock.
#pragma once

#include <windows.h>

#include <cstddef>

// Copies the page text and names it "vyn:<prefix>\load\mm\<number>.<extension>"
// (blanks escaped as %20) into `name` of `nameSize` bytes. 1, or 0 when the
// name does not fit or the text is null.
int RegisterMemoryPage(const char* pageText, char* name, size_t nameSize, const char* extension);

// A heap copy (MemAlloc; the caller frees it) of the page registered under
// the number, or null for a number under which no page is registered.
char* CopyMemoryPage(unsigned number);

// The number in a page name ("...\load\mm\<number>.<extension>"), or 0 when
// the text is not such a name.
unsigned MemoryPageNumber(const char* name);

// True when the path names a page registered here: it lies under the
// in-memory page prefix and a page is registered under its number (a disk
// folder whose name only looks like the prefix, "%20" for a blank, is none).
bool IsRegisteredMemoryPage(const char* path);

// Frees the page registered under the number (its name then reads as
// nothing); false when none was.
bool UnregisterMemoryPage(unsigned number);
