// The seams between layers: where code of a lower layer calls into a layer
// above it (the windows code, the page host, the script object model).
//
// Each seam is a struct of hooks: a context pointer and function pointers
// that take the context first. A member left null means the built-in
// behaviour that the seam's header describes. The seam's header says on
// which thread each hook runs and how long the context must live.
// Start-up installs every seam from one place; tests install their own and
// put the old hooks back.
//
// HookSlot<Hooks> keeps one installed struct. Install copies it under a
// lock and Get answers a copy, so a caller on another thread never sees
// half of an installation (a context from one struct and a function from
// another). It is constant-initialised: a global slot is ready before any
// static constructor runs.
#pragma once

#include <windows.h>

template <typename Hooks>
class HookSlot {
 public:
  constexpr HookSlot() = default;
  HookSlot(const HookSlot&) = delete;
  HookSlot& operator=(const HookSlot&) = delete;

  // Installs a copy of hooks; answers the hooks installed before.
  Hooks Install(const Hooks& hooks) {
    AcquireSRWLockExclusive(&lock_);
    Hooks old = hooks_;
    hooks_ = hooks;
    ReleaseSRWLockExclusive(&lock_);
    return old;
  }
  // A copy of the installed hooks (all null before the first Install).
  Hooks Get() const {
    AcquireSRWLockShared(&lock_);
    Hooks hooks = hooks_;
    ReleaseSRWLockShared(&lock_);
    return hooks;
  }

 private:
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  Hooks hooks_{};
};
