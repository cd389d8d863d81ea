// The reference count of the page host's COM objects: interlocked, 1 when the
// object is made (the creator's reference); the last Release deletes it.
#pragma once

#include <windows.h>

class ObjectCount {
 public:
  ULONG AddRef() { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  template <typename Owner>
  ULONG Release(Owner* owner) {
    LONG left = InterlockedDecrement(&count_);
    if (left == 0) delete owner;
    return static_cast<ULONG>(left);
  }

 private:
  volatile LONG count_ = 1;
};
