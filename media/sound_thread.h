// The thread of a sound player, tune player or recorder: it holds a
// reference to its object for as long as it runs, so the object outlives
// its thread even when the page drops its handle first.
//
// Start and the waits run on the creating (page) thread; Running may be read
// from any thread.
#pragma once

#include <windows.h>

#include <memory>

#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"

// Waits for a handle while serving the thread's window messages (a page's
// thread must go on serving calls delivered to it). True when signalled.
bool SoundWaitServing(HANDLE handle, DWORD timeoutMs);

class SoundThread {
 public:
  // Runs body(object) on a new thread; name goes into the log line of an
  // exception that escapes the body. false when no thread could start.
  template <typename T>
  bool Start(std::shared_ptr<T> object, void (*body)(T*), const char* name) {
    running_ = 1;
    auto* box = new Box<T>{std::move(object), body, &running_, name};
    handle_.reset(CreateThread(nullptr, 0, Routine<T>, box, 0, nullptr));
    if (handle_) return true;
    delete box;
    running_ = 0;
    return false;
  }
  bool Running() const { return running_ != 0; }
  bool IsCurrent() const { return handle_ && GetThreadId(handle_.get()) == GetCurrentThreadId(); }
  // Waits for the thread's end (serving window messages when asked); false
  // on a timeout. Never waits for the calling thread itself.
  bool Wait(bool serving, DWORD timeoutMs) {
    if (!handle_ || IsCurrent()) return true;
    return serving ? SoundWaitServing(handle_.get(), timeoutMs)
                   : WaitForSingleObject(handle_.get(), timeoutMs) == WAIT_OBJECT_0;
  }
  // The start of a play: polls every 10 ms until the thread has ended, the
  // object is no longer alive or the play has started (flags & started);
  // then a synchronous play (flags & asynchronous clear) waits for the
  // thread. false when the object is no longer alive.
  bool AwaitStart(const volatile LONG* alive, const volatile LONG* flags, LONG started, LONG asynchronous) {
    while (Running() && *alive && !(*flags & started)) Sleep(10);
    if (!*alive) return false;
    if (Running() && !(*flags & asynchronous)) Wait(true, INFINITE);
    return true;
  }

 private:
  template <typename T>
  struct Box {
    std::shared_ptr<T> object;
    void (*body)(T*);
    volatile LONG* running;
    const char* name;
  };
  template <typename T>
  static DWORD WINAPI Routine(void* pointer) {
    std::unique_ptr<Box<T>> box(static_cast<Box<T>*>(pointer));
    try {
      box->body(box->object.get());
    } catch (...) {
      LogPrintf("!%s: Unexpected exception...", box->name);
    }
    InterlockedExchange(box->running, 0);
    return 0;
  }

  ScopedHandle handle_;
  volatile LONG running_ = 0;
};
