/*
 * Converts text between UTF-16, the system ANSI code page and UTF-8. The allocating functions
 * share two helpers that measure, allocate and then convert; the ANSI and UTF-8 pair goes through
 * a temporary wide text, as Windows converts only to and from UTF-16. Blocks come from MemAlloc
 * and belong to the caller, apart from the BSTR. The std::string forms work on explicit lengths
 * instead of terminators.
 */
#include "runtime/charset.h"

#include <climits>
#include <cstring>

#include "runtime/heap.h"

namespace {

// Characters of a wide text including the terminator, as the system calls
// count them; 0 for texts longer than they accept.
int WideCount(const wchar_t* text) {
  size_t n = wcslen(text) + 1;
  return n > INT_MAX ? 0 : static_cast<int>(n);
}

int ByteCount(const char* text) {
  size_t n = strlen(text) + 1;
  return n > INT_MAX ? 0 : static_cast<int>(n);
}

// Two-pass conversion of a zero-terminated wide text into a new block with
// spare + 3 bytes after the text. *converted gets the byte count without
// the terminator.
char* WideToMultiByteAlloc(UINT codePage, const wchar_t* text, size_t spare, size_t* converted) {
  // A count of 0 marks a text too long for the system call; both passes are then skipped and the
  // result is an empty text, not null.
  int count = WideCount(text);
  int needed = count ? WideCharToMultiByte(codePage, 0, text, count, nullptr, 0, nullptr, nullptr) : 0;
  // Keeps room for the terminator when the measuring pass fails.
  if (needed <= 0) needed = 1;
  // MemAlloc adds two zero bytes: needed (text + terminator) + spare + 2 +
  // the allocator's 2 leaves spare + 3 zero bytes behind the text.
  char* block = static_cast<char*>(MemAlloc(static_cast<size_t>(needed) + spare + 2));
  int written = count ? WideCharToMultiByte(codePage, 0, text, count, block, needed, nullptr, nullptr) : 0;
  // The source count includes the terminator, so the bytes written do too; one is taken off to get
  // the text length.
  size_t length = written > 0 ? static_cast<size_t>(written) - 1 : 0;
  block[length] = 0;
  if (converted) *converted = length;
  return block;
}

// Two-pass conversion of a zero-terminated multibyte text into a new wide
// block with room for spare more characters and 3 bytes.
wchar_t* MultiByteToWideAlloc(UINT codePage, const char* text, size_t spare, size_t* converted) {
  int count = ByteCount(text);
  int needed = count ? MultiByteToWideChar(codePage, 0, text, count, nullptr, 0) : 0;
  if (needed <= 0) needed = 1;
  wchar_t* block = static_cast<wchar_t*>(
      MemAlloc((static_cast<size_t>(needed) + spare) * sizeof(wchar_t) + 3));
  int written = count ? MultiByteToWideChar(codePage, 0, text, count, block, needed) : 0;
  size_t length = written > 0 ? static_cast<size_t>(written) - 1 : 0;
  block[length] = 0;
  if (converted) *converted = length;
  return block;
}

}  // namespace

char* WideToAnsiBuffer(size_t bufferSize, const wchar_t* text, char* buffer) {
  if (!buffer || bufferSize == 0) return nullptr;
  memset(buffer, 0, bufferSize);
  if (!text || !*text) return buffer;
  size_t length = 0;
  char* converted = WideToMultiByteAlloc(CP_ACP, text, 0, &length);
  // Copy what fits, never splitting a double-byte character.
  size_t limit = bufferSize - 1;
  size_t pos = 0;
  while (pos < length) {
    // A lead byte in the last position counts as a single byte, so pos never passes length. With a
    // buffer of 4 the limit is 3: one single-byte and two double-byte characters stop after 3
    // bytes, without half of the last one.
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(converted[pos])) && pos + 1 < length ? 2 : 1;
    if (pos + step > limit) break;
    pos += step;
  }
  memcpy(buffer, converted, pos);
  MemFree(converted);
  return buffer;
}

char* WideToAnsiAlloc(const wchar_t* text, size_t spare) {
  return WideToAnsiAllocLen(text, nullptr, spare);
}

char* WideToAnsiAllocLen(const wchar_t* text, size_t* length, size_t spare) {
  if (!text) {
    if (length) *length = 0;
    return nullptr;
  }
  size_t converted = 0;
  char* result = WideToMultiByteAlloc(CP_ACP, text, spare, &converted);
  // The reported length includes the spare bytes: "abc" with a spare of 4 gives 7.
  if (length) *length = converted + spare;
  return result;
}

char* WideToUtf8Alloc(const wchar_t* text, size_t* length, size_t spare) {
  if (!text) {
    if (length) *length = 0;
    return nullptr;
  }
  size_t converted = 0;
  char* result = WideToMultiByteAlloc(CP_UTF8, text, spare, &converted);
  if (length) *length = converted + spare;
  return result;
}

wchar_t* AnsiToWideAlloc(const char* text, size_t spare) {
  if (!text) return nullptr;
  return MultiByteToWideAlloc(CP_ACP, text, spare, nullptr);
}

BSTR AnsiToBSTR(const char* text) {
  if (!text) return nullptr;
  wchar_t* wide = MultiByteToWideAlloc(CP_ACP, text, 0, nullptr);
  // SysAllocString makes its own copy, so the temporary can be freed; the caller releases the
  // result with SysFreeString.
  BSTR result = SysAllocString(wide);
  MemFree(wide);
  return result;
}

char* Utf8ToAnsiAlloc(const char* text, size_t* length) {
  if (!text) {
    if (length) *length = 0;
    return nullptr;
  }
  wchar_t* wide = MultiByteToWideAlloc(CP_UTF8, text, 0, nullptr);
  // Characters the ANSI code page lacks are replaced here by a substitute, so a round trip through
  // ANSI may lose text.
  char* result = WideToAnsiAllocLen(wide, length, 0);
  MemFree(wide);
  return result;
}

char* AnsiToUtf8Alloc(const char* text, size_t* length, size_t spare) {
  if (!text) {
    if (length) *length = 0;
    return nullptr;
  }
  wchar_t* wide = MultiByteToWideAlloc(CP_ACP, text, 0, nullptr);
  char* result = WideToUtf8Alloc(wide, length, spare);
  MemFree(wide);
  return result;
}

void WStringToString(std::string* out, const std::wstring& text) {
  out->clear();
  if (text.empty() || text.size() > INT_MAX) return;
  // Passing the size instead of relying on a terminator carries embedded zeros over, and the
  // counts returned contain no terminator.
  int count = static_cast<int>(text.size());
  int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  out->resize(static_cast<size_t>(needed));
  int written = WideCharToMultiByte(CP_ACP, 0, text.data(), count, &(*out)[0], needed, nullptr, nullptr);
  out->resize(written > 0 ? static_cast<size_t>(written) : 0);
}

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return {};
  int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed measurement gives count 0 and so an empty result; the second pass is then skipped.
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], count);
  return wide;
}
