// Owning wrappers for operating-system handles and heap blocks.
//
// One move-only template, ScopedGeneric<Traits>, owns a value of one kind and
// gives it back with the kind's closer when it goes out of scope. The traits
// say what the kind's "no value" is and how to close it:
//
//   ScopedHandle       kernel handles where 0 and INVALID_HANDLE_VALUE both
//                      mean none (events, threads, processes, files, pipes,
//                      mappings, mutexes)
//   ScopedSocket       WinSock sockets (closesocket)
//   ScopedMemoryDC     DCs from CreateCompatibleDC/CreateDC (DeleteDC)
//   ScopedGdiObject    bitmaps, brushes, pens, fonts, regions (DeleteObject)
//   ScopedMapView      views from MapViewOfFile (UnmapViewOfFile)
//   ScopedWindowDC     a DC from GetDC/GetWindowDC, released to its window
//   ScopedSelectObject selects an object into a DC and selects the old one
//                      back at the end of the scope
//   HeapUniquePtr<T>   a block from MemAlloc, freed with MemFree
//
// CloseHandle, closesocket, DeleteDC, DeleteObject on owned objects and
// ReleaseDC appear only here. Closing keeps the thread's last-error value,
// so a wrapper going out of scope on a failure path never hides the error
// the caller is about to report.
//
// None of these is thread-safe: an owner moves the wrapper to the thread that
// closes it, or guards it with its own lock.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <utility>

#include "runtime/heap.h"

template <typename Traits>
class ScopedGeneric {
 public:
  using Value = typename Traits::Value;

  ScopedGeneric() : value_(Traits::None()) {}
  explicit ScopedGeneric(Value value) : value_(value) {}
  ~ScopedGeneric() { Close(); }

  ScopedGeneric(ScopedGeneric&& other) noexcept : value_(other.release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;

  bool IsValid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return IsValid(); }
  Value get() const { return value_; }

  // Closes the held value (if any) and takes the new one.
  void reset(Value value = Traits::None()) {
    if (value_ != value) {
      Close();
      value_ = value;
    }
  }
  // Gives up ownership without closing.
  [[nodiscard]] Value release() {
    Value value = value_;
    value_ = Traits::None();
    return value;
  }
  // For functions that write a new value through a pointer: closes the held
  // one first.
  Value* Receive() {
    reset();
    return &value_;
  }

 private:
  void Close() {
    if (Traits::IsValid(value_)) {
      DWORD lastError = GetLastError();
      Traits::Close(value_);
      SetLastError(lastError);
    }
    value_ = Traits::None();
  }

  Value value_;
};

struct KernelHandleTraits {
  using Value = HANDLE;
  static Value None() { return nullptr; }
  static bool IsValid(Value v) { return v != nullptr && v != INVALID_HANDLE_VALUE; }
  static void Close(Value v) { ::CloseHandle(v); }
};
using ScopedHandle = ScopedGeneric<KernelHandleTraits>;

struct SocketTraits {
  using Value = SOCKET;
  static Value None() { return INVALID_SOCKET; }
  static bool IsValid(Value v) { return v != INVALID_SOCKET; }
  static void Close(Value v) { ::closesocket(v); }
};
using ScopedSocket = ScopedGeneric<SocketTraits>;

struct MemoryDCTraits {
  using Value = HDC;
  static Value None() { return nullptr; }
  static bool IsValid(Value v) { return v != nullptr; }
  static void Close(Value v) { ::DeleteDC(v); }
};
using ScopedMemoryDC = ScopedGeneric<MemoryDCTraits>;

struct GdiObjectTraits {
  using Value = HGDIOBJ;
  static Value None() { return nullptr; }
  static bool IsValid(Value v) { return v != nullptr; }
  static void Close(Value v) { ::DeleteObject(v); }
};
using ScopedGdiObject = ScopedGeneric<GdiObjectTraits>;

struct MapViewTraits {
  using Value = void*;
  static Value None() { return nullptr; }
  static bool IsValid(Value v) { return v != nullptr; }
  static void Close(Value v) { ::UnmapViewOfFile(v); }
};
using ScopedMapView = ScopedGeneric<MapViewTraits>;

struct WindowsHookTraits {
  using Value = HHOOK;
  static Value None() { return nullptr; }
  static bool IsValid(Value v) { return v != nullptr; }
  static void Close(Value v) { ::UnhookWindowsHookEx(v); }
};
using ScopedWindowsHook = ScopedGeneric<WindowsHookTraits>;

// Closes a value of one kind that is kept in a record rather than in a
// wrapper (records laid out for other threads); keeps the last-error value.
// Returns true when there was a value to close. The variable becomes the
// kind's "none".
template <typename Traits>
bool CloseOwnedValue(typename Traits::Value& value) {
  bool had = Traits::IsValid(value);
  ScopedGeneric<Traits> closing(std::exchange(value, Traits::None()));
  return had;
}

// A handle kept in a record; the variable becomes null.
inline bool CloseOwnedHandle(HANDLE& handle) { return CloseOwnedValue<KernelHandleTraits>(handle); }
// A socket kept in a record; the variable becomes INVALID_SOCKET.
inline bool CloseOwnedSocket(SOCKET& socket) { return CloseOwnedValue<SocketTraits>(socket); }
// A memory DC kept in a record; the variable becomes null.
inline bool DeleteOwnedDC(HDC& dc) { return CloseOwnedValue<MemoryDCTraits>(dc); }

// Deletes a GDI object that no wrapper owns and answers the system's answer,
// for callers that report the result. Prefer a ScopedGdiObject.
inline BOOL DeleteGdiObject(HGDIOBJ object) { return ::DeleteObject(object); }

// A GDI object of any kind kept in a record; the variable becomes null.
template <typename T>
bool DeleteOwnedGdiObject(T& object) {
  HGDIOBJ value = std::exchange(object, nullptr);
  return CloseOwnedValue<GdiObjectTraits>(value);
}

// Closes a handle that no wrapper owns and answers the system's answer, for
// closers whose callers report the result (the last-error value is the one
// the close left). Prefer CloseOwnedHandle or a ScopedHandle.
inline BOOL CloseKernelHandle(HANDLE handle) { return ::CloseHandle(handle); }

// Closes a socket that no wrapper owns and answers the system's answer (0 or
// SOCKET_ERROR, the reason in WSAGetLastError), for closers that report it.
// Prefer CloseOwnedSocket or a ScopedSocket.
inline int CloseSocketValue(SOCKET socket) { return ::closesocket(socket); }

// A DC taken with GetDC/GetWindowDC; released to its window (null window:
// the screen DC).
class ScopedWindowDC {
 public:
  ScopedWindowDC() = default;
  explicit ScopedWindowDC(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ScopedWindowDC(HWND window, HDC dc) : window_(window), dc_(dc) {}
  ~ScopedWindowDC() { reset(); }
  ScopedWindowDC(ScopedWindowDC&& other) noexcept
      : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
  ScopedWindowDC& operator=(ScopedWindowDC&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = other.window_;
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  ScopedWindowDC(const ScopedWindowDC&) = delete;
  ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  void reset() {
    if (dc_) {
      DWORD lastError = GetLastError();
      ::ReleaseDC(window_, dc_);
      SetLastError(lastError);
      dc_ = nullptr;
    }
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// Releases a DC taken with GetDC/GetWindowDC that no ScopedWindowDC owns;
// the variable becomes null. Prefer a ScopedWindowDC.
inline void ReleaseOwnedDC(HWND window, HDC& dc) { ScopedWindowDC released(window, std::exchange(dc, nullptr)); }

// Selects an object into a DC for the scope and selects the old one back.
// The selected object is not owned (keep it in a ScopedGdiObject declared
// before this guard, so that it is deselected before it is deleted).
class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object)
      : dc_(dc), old_(dc && object ? ::SelectObject(dc, object) : nullptr) {}
  ~ScopedSelectObject() { Restore(); }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

  // Selects the old object back now (once).
  void Restore() {
    if (dc_ && old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
    old_ = nullptr;
  }
  HGDIOBJ old() const { return old_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory DC compatible with a DC (null: the screen) with an object
// selected into it for the scope; the old object goes back before the DC is
// deleted. The selected object is not owned (declare its owner first).
class ScopedBitmapDC {
 public:
  ScopedBitmapDC(HDC compatibleWith, HGDIOBJ object)
      : dc_(::CreateCompatibleDC(compatibleWith)), select_(dc_.get(), object) {}
  HDC get() const { return dc_.get(); }
  explicit operator bool() const { return dc_.IsValid(); }

 private:
  ScopedMemoryDC dc_;
  ScopedSelectObject select_;
};

// An icon's bitmaps as GetIconInfo hands them out, deleted with the object.
// valid is false for a null icon or when GetIconInfo fails.
struct ScopedIconInfo {
  explicit ScopedIconInfo(HICON icon)
      : valid(icon && ::GetIconInfo(icon, &info)), color(info.hbmColor), mask(info.hbmMask) {}
  ICONINFO info = {};
  bool valid;
  ScopedGdiObject color;
  ScopedGdiObject mask;
};

// A block from MemAlloc/MemReAlloc/MemStrDup owned by a unique pointer.
struct HeapBlockDeleter {
  void operator()(void* block) const { MemFree(block); }
};
template <typename T>
using HeapUniquePtr = std::unique_ptr<T, HeapBlockDeleter>;
