#include "ui/page_text.h"

#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "ui/mirel_defs.h"

namespace {

// Replaces the caller's block by a new one holding `bytes` (two zero bytes
// behind it at least).
void ReplaceBlock(char** text, int* length, const std::string& bytes) {
  char* block = static_cast<char*>(MemAlloc(bytes.size() + 2));
  if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
  MemFree(*text);
  *text = block;
  *length = static_cast<int>(bytes.size());
}

std::string WideToMultiByte(UINT codePage, const wchar_t* text, int count) {
  if (count <= 0) return std::string();
  int needed = WideCharToMultiByte(codePage, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string result(needed, '\0');
  WideCharToMultiByte(codePage, 0, text, count, result.data(), needed, nullptr, nullptr);
  return result;
}

std::wstring MultiByteToWide(UINT codePage, const char* text, int count) {
  if (count <= 0) return std::wstring();
  int needed = MultiByteToWideChar(codePage, 0, text, count, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring result(needed, L'\0');
  MultiByteToWideChar(codePage, 0, text, count, result.data(), needed);
  return result;
}

// UTF-16 LE bytes (count bytes, an odd last byte ignored) to UTF-8.
std::string Utf16ToUtf8(const char* bytes, int count) {
  std::wstring wide(static_cast<size_t>(count / 2), L'\0');
  if (!wide.empty()) memcpy(wide.data(), bytes, wide.size() * sizeof(wchar_t));
  return WideToMultiByte(CP_UTF8, wide.data(), static_cast<int>(wide.size()));
}

std::string Convert(UINT from, UINT to, const char* text, int count) {
  std::wstring wide = MultiByteToWide(from, text, count);
  return WideToMultiByte(to, wide.data(), static_cast<int>(wide.size()));
}

}  // namespace

DWORD DecodeTextBuffer(char** text, int* length) {
  if (!text || !*text || !length || *length <= 0) return kTextEncodingOther;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*text);
  int count = *length;
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    memmove(*text, *text + 3, count - 3);
    memset(*text + count - 3, 0, 3);
    *length = count - 3;
    return kTextEncodingUtf8Mark;
  }
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return kTextEncodingOther;
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    ReplaceBlock(text, length, Utf16ToUtf8(*text + 2, count - 2));
    return kTextEncodingUtf16Mark;
  }
  if (count >= 2 && IsTextUnicode(*text, count, nullptr)) {
    ReplaceBlock(text, length, Utf16ToUtf8(*text, count));
    return kTextEncodingUtf16Guessed;
  }
  ReplaceBlock(text, length, Convert(CP_ACP, CP_UTF8, *text, count));
  return kTextEncodingOther;
}

int VYNEncodePageText(char** text, int* length, DWORD encoding) {
  if (!text || !length) return 1;
  int count = *text ? *length : 0;
  if (count < 0) count = 0;
  if (encoding & 4) {
    std::wstring wide = MultiByteToWide(CP_UTF8, *text, count);
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    ReplaceBlock(text, length, bytes);
    return 1;
  }
  std::string bytes("\xEF\xBB\xBF", 3);
  if (count) bytes.append(*text, count);
  ReplaceBlock(text, length, bytes);
  return 1;
}

int PreprocessInlineExpressions(char** text, int* length, int mode) {
  if (!text || !*text || !length) return 1;
  MirelDefs* dictionary = MirelDefsGetPublicStore();
  if (!dictionary) return 1;

  std::string body(*text, strnlen(*text, *length > 0 ? static_cast<size_t>(*length) : 0));
  bool changed = false;
  size_t position = 0;
  for (;;) {
    size_t at = body.find("%[", position);
    if (at == std::string::npos) break;
    size_t keyStart = at + 2;
    if (keyStart < body.size() && body[keyStart] == '[') {
      keyStart += 1;
    } else if (keyStart + 1 < body.size() && strchr("dtn$", body[keyStart]) &&
               body[keyStart + 1] == '[') {
      keyStart += 2;
    } else {
      position = at + 2;
      continue;
    }
    size_t keyEnd = body.find("]]%", keyStart);
    if (keyEnd == std::string::npos) break;
    std::string key = body.substr(keyStart, keyEnd - keyStart);
    std::string value;
    bool found = false;
    {
      KeyedListLock lock(dictionary->list);
      int present = 0;
      const char* stored = MirelDefsGetValue(dictionary, nullptr, key.c_str(), nullptr, &present);
      if (present && stored) {
        value = stored;
        found = true;
      }
    }
    if (!found) {
      position = at + 2;
      continue;
    }
    if (mode == 1) value = Convert(CP_UTF8, CP_ACP, value.data(), static_cast<int>(value.size()));
    // An empty value removes the expression; the search goes on after the
    // inserted text either way, so nothing is looked at twice.
    body.replace(at, keyEnd + 3 - at, value);
    position = at + value.size();
    changed = true;
  }
  if (changed) ReplaceBlock(text, length, body);
  return 1;
}
