// What the skin image files share among themselves (not for other code).
#pragma once

#include <cctype>
#include <cstring>
#include <string>

// The lower-case extension of a path ("" when the last part has none).
inline std::string SkinLowerExtension(const char* path) {
  const char* dot = path ? strrchr(path, '.') : nullptr;
  if (!dot || strpbrk(dot, "\\/")) return "";
  std::string extension(dot + 1);
  for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return extension;
}
