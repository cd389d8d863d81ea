// Tagged records, record checks and locks.
#include "runtime/heap.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Tagged records.

TaggedRecord::TaggedRecord(const char* tag) {
  SetTag(tag);
  reserved = 0;
}

void TaggedRecord::SetTag(const char* tag) {
  memset(typeTag, 0, sizeof(typeTag));
  if (!tag) return;
  size_t n = strnlen(tag, kRecordTagMaxLength);
  memcpy(typeTag, tag, n);
}

void TaggedRecord::MarkDying() {
  if (typeTag[0] == '+') typeTag[0] = '-';
}

LONG InterlockedReleaseCount(volatile LONG* count) {
  LONG before = *count;
  for (;;) {
    if (before <= 0) return before;
    LONG seen = InterlockedCompareExchange(count, before - 1, before);
    if (seen == before) return before;
    before = seen;
  }
}

// ---------------------------------------------------------------------------
// Record checks.

namespace {

bool IsWritableProtection(DWORD protect) {
  return (protect & 0xCC) != 0;  // READWRITE, WRITECOPY, EXECUTE_READWRITE/WRITECOPY
}

bool IsReadableProtection(DWORD protect) {
  if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  return (protect & 0xEE) != 0;  // READONLY, READWRITE, WRITECOPY, EXECUTE_READ...
}

// True when the length bytes from address can be read without faulting
// (committed, readable, no guard page), across as many regions as needed.
bool IsReadableRange(const void* address, size_t length) {
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  uintptr_t end = at + length;
  if (end < at) return false;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info;
    memset(&info, 0, sizeof(info));
    if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof(info)) == 0) return false;
    if (info.State != MEM_COMMIT || !IsReadableProtection(info.Protect)) return false;
    uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}

}  // namespace

bool IsWritableBlock(const void* address, size_t length) {
  if (!address) return false;
  MEMORY_BASIC_INFORMATION info;
  memset(&info, 0, sizeof(info));
  if (VirtualQuery(address, &info, sizeof(info)) == 0) return false;
  if (info.State != MEM_COMMIT) return false;
  if (!IsWritableProtection(info.Protect & 0xFF)) return false;
  if (length > info.RegionSize) return false;
  uintptr_t offset = reinterpret_cast<uintptr_t>(address) -
                     reinterpret_cast<uintptr_t>(info.BaseAddress);
  return info.RegionSize - length >= offset;
}

bool CheckRecordTag(const char* tag, const void* record) {
  if (!tag || !record) return false;
  size_t n = strnlen(tag, kRecordTagMaxLength);
  // The bytes are read only after the memory was found committed and
  // readable, so a stale or foreign pointer gives false instead of a fault.
  if (!IsReadableRange(record, n == 0 ? 1 : n)) return false;
  const unsigned char* a = static_cast<const unsigned char*>(record);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(tag);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t wa, wb;
    memcpy(&wa, a + i, 4);
    memcpy(&wb, b + i, 4);
    if (wa != wb) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

