// Files for tests: whole-file writes and reads through the system's file
// functions, for fixtures that tests make in the temporary folder.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/scoped_handle.h"

// Writes the bytes to a new file (replacing one); true when all were written.
inline bool WriteTestFile(const std::string& path, const void* data, size_t size) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  BOOL ok = size == 0 || WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr);
  return ok && written == size;
}

inline bool WriteTestFile(const std::string& path, const std::string& bytes) {
  return WriteTestFile(path, bytes.data(), bytes.size());
}

// Reads a whole file; false when it cannot be opened or read.
inline bool ReadTestFile(const std::string& path, std::string* bytes) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr));
  if (!file) return false;
  DWORD size = GetFileSize(file.get(), nullptr);
  bytes->assign(size, '\0');
  DWORD read = 0;
  BOOL ok = size == 0 || ReadFile(file.get(), &(*bytes)[0], size, &read, nullptr);
  return ok && read == size;
}
