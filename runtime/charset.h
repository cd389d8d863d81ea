// Conversions between ANSI text (the system code page), UTF-16 and UTF-8.
//
// All go through MultiByteToWideChar / WideCharToMultiByte with CP_ACP or
// CP_UTF8, flags 0 and no default character: a character that the target
// code page lacks becomes what the system call makes of it ("?" or a
// best-fit letter); an invalid UTF-8 sequence becomes U+FFFD. A UTF-8 byte
// order mark is converted like any other character (U+FEFF); callers that
// read files strip it first.
//
// New texts come from MemAlloc (runtime/heap.h), zero-filled, with the
// stated spare room behind the converted text, so that a caller may append
// up to `spare` units without reallocating; the caller frees them with
// MemFree (BSTRs with SysFreeString). Every function may be called from any
// thread.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>

// Converts into the caller's buffer of bufferSize bytes, which is first
// zero-filled. A text that does not fit is cut at a character boundary so
// that the buffer always ends with a zero byte. A null or empty text gives
// "". Returns the buffer (null for a null buffer or a size of 0).
char* WideToAnsiBuffer(size_t bufferSize, const wchar_t* text, char* buffer);

// New ANSI text: converted length + spare + 3 bytes. Null for a null text.
char* WideToAnsiAlloc(const wchar_t* text, size_t spare);
// As WideToAnsiAlloc; *length (optional) gets the converted length without
// the terminator, plus spare.
char* WideToAnsiAllocLen(const wchar_t* text, size_t* length, size_t spare);
// New UTF-8 text: converted length + spare + 3 bytes; *length (optional)
// gets the byte count without the terminator, plus spare. Null for null.
char* WideToUtf8Alloc(const wchar_t* text, size_t* length, size_t spare);
// New UTF-16 text with room for its characters + spare, plus 3 bytes. Null
// for a null text.
wchar_t* AnsiToWideAlloc(const char* text, size_t spare);
// New BSTR of the converted text ("" gives an empty BSTR). Null for null.
BSTR AnsiToBSTR(const char* text);
// UTF-8 to ANSI through UTF-16; *length (optional) gets the ANSI byte
// count without the terminator. Null for a null text.
char* Utf8ToAnsiAlloc(const char* text, size_t* length);
// ANSI to UTF-8 through UTF-16, with spare + 3 bytes behind it; *length
// (optional) gets the UTF-8 byte count without the terminator, plus spare.
// Null for a null text.
char* AnsiToUtf8Alloc(const char* text, size_t* length, size_t spare);
// *out holds the ANSI conversion of all of the wide string's characters
// (its stored length: embedded zeros are converted too).
void WStringToString(std::string* out, const std::wstring& text);
// System code page text as UTF-16.
std::wstring AnsiToWide(const std::string& text);
