/*
 * Text helpers that return new strings or fill a caller's buffer, leaving their input as it was.
 */
#include "app/text_util.h"

#include <cstring>

#include "runtime/heap.h"
#include "runtime/macro_table.h"

// Expansion works on a heap copy that may be replaced by a larger block, so the block returned is
// the one read and freed. Without a copy or a result, the text comes back unexpanded.
std::string ExpandMacroText(const std::string& text, bool publicOnly) {
  char* block = static_cast<char*>(MemAlloc(text.size() + 1));
  if (!block) return text;
  memcpy(block, text.c_str(), text.size() + 1);
  int length = static_cast<int>(text.size());
  DWORD flags = kMacroExpandGrow | (publicOnly ? kMacroExpandPublicOnly : 0);
  char* expanded = ExpandMacros(block, &length, nullptr, flags);
  std::string result = expanded ? std::string(expanded) : text;
  MemFree(expanded ? expanded : block);
  return result;
}

void CopyTextBounded(char* buffer, size_t size, const char* text) {
  if (!text) text = "";
  size_t length = strlen(text);
  // With size 4, "abcdef" becomes "abcd" and the terminator goes to buffer[4], the fifth byte.
  if (length > size) length = size;
  memmove(buffer, text, length);
  buffer[length] = 0;
}

std::string TrimBlanks(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

std::string Unquote(const std::string& text) {
  std::string trimmed = TrimBlanks(text);
  // Two characters are required so that a lone quote is kept. Blanks inside the quotes stay.
  if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"') {
    return trimmed.substr(1, trimmed.size() - 2);
  }
  return trimmed;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  size_t n = strlen(suffix);
  // The length test keeps the pointer from starting before the text.
  return text.size() >= n && _stricmp(text.c_str() + text.size() - n, suffix) == 0;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = strlen(prefix);
  return text.size() >= n && _strnicmp(text.c_str(), prefix, n) == 0;
}
