// Locks: the scoped guard around a critical section, the owning critical
// section, and the object lock that records embed or keep by pointer.
//
// EnterCriticalSection/LeaveCriticalSection appear only here and in
// locks.cpp; every other file takes a lock through SectionLock (or
// ObjectLockGuard for a LockBlock), so that a lock is left on every way out
// of a scope, exceptions included.
#pragma once

#include <windows.h>

#include <cstddef>

// Scope guard around a critical section. A null section locks nothing (but
// the guard still reports locked until Unlock). Unlock runs on every way out
// of the scope, exceptions included. Not copyable; one thread.
class SectionLock {
 public:
  explicit SectionLock(CRITICAL_SECTION* section);
  ~SectionLock() { Unlock(); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

  // Leaves the section when the guard holds one and forgets it; the locked
  // flag becomes 0. Safe to call more than once.
  void Unlock();
  bool IsLocked() const { return locked_ != 0; }

 private:
  CRITICAL_SECTION* section_;
  LONG locked_;
};

// An owned critical section: initialised by the constructor, deleted by the
// destructor. Lock it with SectionLock(&cs) or the Lock() guard. Re-entrant
// for the holding thread. Neither copyable nor movable (the section's address
// is its identity).
class CriticalSection {
 public:
  explicit CriticalSection(DWORD spinCount = 0);
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  CRITICAL_SECTION* get() { return &section_; }
  operator CRITICAL_SECTION*() { return &section_; }
  // Tries to enter without waiting; a true answer must be paired with Leave.
  bool TryEnter();
  void Leave();

 private:
  CRITICAL_SECTION section_;
};

// Free-standing wrappers for code that keeps a bare CRITICAL_SECTION (a
// field of a record laid out for other threads): the only places besides
// the guards that enter or leave one.
void EnterSection(CRITICAL_SECTION* section);
void LeaveSection(CRITICAL_SECTION* section);
bool TryEnterSection(CRITICAL_SECTION* section);
// Leaves the section only when the calling thread holds it (a section left
// by a thread that does not own it stays broken for every later user);
// true when it was left. For sections script enters and leaves by hand.
bool LeaveSectionIfHeld(CRITICAL_SECTION* section);

constexpr DWORD kLockBlockSpinCount = 4000;
constexpr size_t kLockBlockNameSize = 132;

// The object lock that records embed or keep by pointer (allocate with new,
// free with delete; the destructor deletes the section unless
// DeleteObjectLock already did). Re-entrant for the holding thread.
struct LockBlock {
  DWORD spinCount;
  char name[kLockBlockNameSize];
  CRITICAL_SECTION section;
  LONG initialized;  // 1 while the section exists

  // Spin count 4000; copies the name (at most 131 characters) when given.
  explicit LockBlock(const char* lockName = nullptr);
  ~LockBlock();
  LockBlock(const LockBlock&) = delete;
  LockBlock& operator=(const LockBlock&) = delete;
};

void EnterObjectLock(LockBlock* block);
void LeaveObjectLock(LockBlock* block);
// Deletes the block's section (the owner then frees a heap block).
void DeleteObjectLock(LockBlock* block);

// Scope guard for a LockBlock (null locks nothing).
class ObjectLockGuard {
 public:
  explicit ObjectLockGuard(LockBlock* block)
      : lock_(block ? &block->section : nullptr) {}
  void Unlock() { lock_.Unlock(); }

 private:
  SectionLock lock_;
};
