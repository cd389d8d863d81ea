// Text encodings of page and settings texts.
#include "script/text_encoding.h"

#include <cstring>

namespace {

// Converts text between the system code page, UTF-8 and UTF-16, and replaces accented letters by
// plain ones. ToWide and FromWide do the conversions for the other functions, calling the system
// once for the length and again to fill the buffer. Sizes are passed explicitly, so zeros inside a
// text are converted like other characters. A failed conversion gives an empty string.
std::wstring ToWide(UINT codePage, const char* data, size_t size) {
  if (size == 0) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, data, static_cast<int>(size), &out[0], n);
  return out;
}

std::string FromWide(UINT codePage, const wchar_t* data, size_t count) {
  // The system call treats a length of 0 as an error, so empty text is answered beforehand.
  if (count == 0) return std::string();
  int n = WideCharToMultiByte(codePage, 0, data, static_cast<int>(count), nullptr, 0, nullptr,
                              nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(codePage, 0, data, static_cast<int>(count), &out[0], n, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string NormalizeTextEncoding(const char* data, size_t size, DWORD* code) {
  // Set first, so empty input and a big-endian mark also report kEncodingOther.
  if (code) *code = kEncodingOther;
  if (!data || size == 0) return std::string();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    if (code) *code = kEncodingUtf8Mark;
    std::wstring wide = ToWide(CP_UTF8, data + 3, size - 3);
    return FromWide(CP_ACP, wide.data(), wide.size());  // every unit, zeros included
  }
  // A big-endian mark: left as it is, every byte.
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return std::string(data, size);
  bool marked = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  bool guessed = false;
  if (!marked && size >= 2) {
    // Every test the system has: unmarked UTF-16 of any script (Cyrillic,
    // Greek, CJK), not only text that is mostly ASCII.
    guessed = IsTextUnicode(data, static_cast<int>(size), nullptr) != 0;
  }
  if (marked || guessed) {
    if (code) *code = marked ? kEncodingUtf16Mark : kEncodingUtf16Guessed;
    size_t skip = marked ? 2 : 0;
    // An odd last byte is dropped: 7 bytes with a mark give (7 - 2) / 2 = 2 units.
    std::wstring wide((size - skip) / 2, L'\0');
    if (!wide.empty()) memcpy(&wide[0], data + skip, wide.size() * 2);
    return FromWide(CP_ACP, wide.data(), wide.size());  // every unit, zeros included
  }
  return std::string(data, size);  // not recognised: as it was
}

std::string WideToAnsi(const std::wstring& text) {
  return FromWide(CP_ACP, text.data(), text.size());
}
std::wstring Utf8ToWide(const std::string& text) {
  return ToWide(CP_UTF8, text.data(), text.size());
}
std::string WideToUtf8(const std::wstring& text) {
  return FromWide(CP_UTF8, text.data(), text.size());
}

// Works in place, byte by byte, so the length stays the same. The ranges fit single-byte Western
// text, where 0xE9 becomes 'e'; in UTF-8 the lead byte 0xC3 would turn into 'A'.
void RemoveStringAccents(std::string* text) {
  static char table[256] = {};
  static volatile LONG ready = 0;
  if (!ready) {
    // The table is built locally and copied before ready is set, so a thread that sees ready finds
    // it filled. Threads that get here together write identical values.
    char local[256] = {};
    auto fill = [&](int from, int to, char letter) {
      for (int i = from; i <= to; ++i) local[i] = letter;
    };
    fill(0xC0, 0xC5, 'A');
    fill(0xE0, 0xE5, 'a');
    fill(0xD2, 0xD6, 'O');
    fill(0xD8, 0xD8, 'O');
    fill(0xF2, 0xF6, 'o');
    fill(0xF8, 0xF8, 'o');
    fill(0xC8, 0xCB, 'E');
    fill(0xE8, 0xEB, 'e');
    fill(0xF0, 0xF0, 'e');
    fill(0xC7, 0xC7, 'C');
    fill(0xE7, 0xE7, 'c');
    fill(0xD0, 0xD0, 'D');
    fill(0xCC, 0xCF, 'I');
    fill(0xEC, 0xEF, 'i');
    fill(0xD9, 0xDC, 'U');
    fill(0xF9, 0xFC, 'u');
    fill(0xD1, 0xD1, 'N');
    fill(0xF1, 0xF1, 'n');
    fill(0xFF, 0xFF, 'y');
    fill(0xFD, 0xFD, 'y');
    memcpy(table, local, sizeof(table));
    InterlockedExchange(&ready, 1);
  }
  for (char& c : *text) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. A
    // zero entry means the byte stays as it is.
    char plain = table[static_cast<unsigned char>(c)];
    if (plain) c = plain;
  }
}
