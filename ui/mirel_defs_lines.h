// The line syntax of the definitions language, shared by the definitions
// loader and the class file reader (skin_class.cpp).
#pragma once

#include <functional>
#include <string>

// Blanks and tabs removed at both ends.
std::string MirelDefsTrim(const std::string& text);
// "%*[- \t@]<word> %[^\r\n]": at least one of "- \t@", the word, optional
// white space and the rest (at least one character).
bool MirelDefsMatchDirective(const std::string& line, const char* word, std::string* rest);
// "%*[- \t#]end%[^\r\n]"; the text after "end".
bool MirelDefsMatchEndLine(const std::string& line, std::string* rest);
// The text cut before its n-th dot (n from 1); unchanged when it has fewer.
std::string MirelDefsCutBeforeDot(const std::string& path, int n);
// An import or language file name: public macros expanded, aliases
// resolved and, with `relative`, a loader-relative name placed beside
// `currentFile`; trimmed. False when it does not fit its limit.
bool MirelDefsResolveFileName(std::string* name, const std::string& currentFile, bool relative);
// Hands each line of a text to `handle` (lines end at a carriage return; a
// line feed right after it belongs to the line end). False as soon as
// `handle` answers false.
bool MirelDefsForEachLine(const char* text, const std::function<bool(std::string)>& handle);
// Skips a line's leading blanks and tabs and answers its level (the tabs
// counted). Inside a raw block at most `previous` characters are skipped
// when `previous` is above 0.
int MirelDefsScanIndent(std::string* line, int previous, bool inRaw);
