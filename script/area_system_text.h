// System area: text, formatting, encodings, encryption and digests
// (VYNGetFormatedTime, VYNSplit, VYNMD5, VYNEncryptBuffer, VYNConvertToBase64
// and the others). A family of the VYNCC object's area chain; see
// script/system_area.h for the call shape.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "script/dispatch_ex.h"

HRESULT SystemTextAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller);

// The splitter behind VYNSplit (exposed for tests). Options are the words
// "ascsv", "case", "quotes", "singlequotes" and "tokenarray". Without
// "ascsv" the answer is one row of fields.
std::vector<std::vector<std::wstring>> SplitText(const std::wstring& text,
                                                 const std::wstring& separators,
                                                 bool trimQuotes, const std::string& options);

// "%02d hr %02d min %02d seg" with the zero parts left out.
std::string FormatDurationText(LONG seconds);

// Blowfish of a short text as VYNEncryptBuffer does it (zero padding of 1 to
// 8 bytes, CBC unless options bit 0, key rules below); the Base64 text, or
// false. Key rules: longer than 56 characters is refused; options bit 1
// takes the program's built-in key; an empty key takes the package password.
bool EncryptTextToBase64(const std::string& text, const std::string& key, LONG options,
                         std::string* base64);
bool DecryptTextFromBase64(const std::string& base64, const std::string& key, LONG options,
                           std::string* text);

// The key in force for a call; false when it is refused (longer than 56
// characters, or empty after the rules of EncryptTextToBase64).
bool PrepareCipherKey(const std::string& given, LONG options, std::string* key);
