// Bringing texts that pages and settings files hand over to the system code
// page: a text that begins with the UTF-8 mark is converted from UTF-8, one
// that begins with FF FE or that the system judges to be UTF-16 is converted
// from UTF-16, any other text stays as it is.
//
// Threads: any; touches only the caller's data.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/charset.h"  // AnsiToWide

// Encoding codes.
constexpr DWORD kEncodingUtf8Mark = 0x80000002;
constexpr DWORD kEncodingUtf16Mark = 0x80000004;
constexpr DWORD kEncodingUtf16Guessed = 4;
constexpr DWORD kEncodingOther = 0;

// The text (size bytes) in the system code page; *code (optional) receives
// the encoding code.
std::string NormalizeTextEncoding(const char* data, size_t size, DWORD* code);

std::string WideToAnsi(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// Replaces accented letters of a single-byte code page text by their plain
// letters (À..Å -> A, ç -> c, ñ -> n ...); other bytes stay.
void RemoveStringAccents(std::string* text);
