// Locks: the only place that enters and leaves critical sections directly.
#include "runtime/locks.h"

#include <cstring>

SectionLock::SectionLock(CRITICAL_SECTION* section) : section_(section), locked_(1) {
  if (section_) EnterCriticalSection(section_);
}

void SectionLock::Unlock() {
  if (section_) {
    LeaveCriticalSection(section_);
    section_ = nullptr;
  }
  locked_ = 0;
}

LockBlock::LockBlock(const char* lockName) : spinCount(kLockBlockSpinCount), initialized(1) {
  memset(name, 0, sizeof(name));
  if (lockName) memcpy(name, lockName, strnlen(lockName, kLockBlockNameSize - 1));
  InitializeCriticalSectionAndSpinCount(&section, kLockBlockSpinCount);
}

LockBlock::~LockBlock() { DeleteObjectLock(this); }

void EnterObjectLock(LockBlock* block) {
  if (block) EnterCriticalSection(&block->section);
}

void LeaveObjectLock(LockBlock* block) {
  if (block) LeaveCriticalSection(&block->section);
}

void DeleteObjectLock(LockBlock* block) {
  if (block && InterlockedExchange(&block->initialized, 0) != 0) {
    DeleteCriticalSection(&block->section);
  }
}

CriticalSection::CriticalSection(DWORD spinCount) {
  InitializeCriticalSectionAndSpinCount(&section_, spinCount);
}
CriticalSection::~CriticalSection() { DeleteCriticalSection(&section_); }
bool CriticalSection::TryEnter() { return TryEnterCriticalSection(&section_) != FALSE; }
void CriticalSection::Leave() { LeaveCriticalSection(&section_); }

void EnterSection(CRITICAL_SECTION* section) {
  if (section) EnterCriticalSection(section);
}
void LeaveSection(CRITICAL_SECTION* section) {
  if (section) LeaveCriticalSection(section);
}
bool TryEnterSection(CRITICAL_SECTION* section) {
  return section && TryEnterCriticalSection(section) != FALSE;
}
bool LeaveSectionIfHeld(CRITICAL_SECTION* section) {
  // The owner field only ever equals the caller's id when the caller set it
  // (entered and has not left yet), so reading it unlocked is safe here.
  if (!section || section->RecursionCount <= 0) return false;
  if (reinterpret_cast<ULONG_PTR>(section->OwningThread) != GetCurrentThreadId()) return false;
  LeaveCriticalSection(section);
  return true;
}
