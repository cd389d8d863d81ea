// Small text helpers shared by the start-up files.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/charset.h"  // AnsiToWide

// The text with the defined macros expanded (the whole table, or only the
// public macros with publicOnly).
std::string ExpandMacroText(const std::string& text, bool publicOnly = false);
// Copies at most size characters and terminates (buffer holds size + 1).
void CopyTextBounded(char* buffer, size_t size, const char* text);
// Removes blanks and tabs at both ends.
std::string TrimBlanks(const std::string& text);
// Removes one pair of surrounding double quotes.
std::string Unquote(const std::string& text);
// Letter case ignored.
bool EndsWithNoCase(const std::string& text, const char* suffix);
bool StartsWithNoCase(const std::string& text, const char* prefix);
