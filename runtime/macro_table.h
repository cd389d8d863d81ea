// Macros: named texts written between percent signs ("%applicationname%")
// that are replaced in definition files, loader pages, injected scripts,
// package entry names, message texts and error boxes.
//
// The process has one macro table, kept in definition order. Each macro is
// public (defined with a leading "!": built-in and application macros) or
// private; expansions for definition files and loader pages replace public
// macros only. Besides the plain form %name% a text may write #%name% (the
// value in lower case) or %%name%% (the value escaped for a script string
// literal).
//
// Threads: any thread may define macros while others expand; each call
// holds the table's lock for its whole run (an enlarging expansion holds it
// across its measuring and its replacing pass).
#pragma once

#include <windows.h>

#include <cstddef>

class KeyedList;

// ExpandMacros flags.
constexpr DWORD kMacroExpandMeasure = 0x1;     // compute the changes only
constexpr DWORD kMacroExpandGrow = 0x2;        // buffer is a heap block that may be reallocated
constexpr DWORD kMacroExpandPublicOnly = 0x8;  // leave private macros in place

// Node flag of a public macro (an owner bit of the keyed list: it does not
// collide with the list's ownership bits).
constexpr DWORD kMacroPublicFlag = 0x00010000;

// The process-wide macro table (made on first use; never destroyed while the
// process runs). Nodes: key the full name with both percent signs, data the
// value (owned heap text), kMacroPublicFlag for a public macro.
KeyedList* GetMacroTable();

// Defines, replaces or removes a macro. The name is trimmed and loses every
// "%"; a leading "-" removes the macro (or defines it when it does not
// exist); a leading "!" makes it public. A redefined macro moves to the end
// of the table. The value is kept whole. 1, or 0 for a missing or empty
// name.
int DefineMacro(const char* name, const char* value);

// Replaces the defined macros in a zero-terminated text buffer.
//   length: in/out byte length of the text (optional; strlen when null).
//   totalValueLength: out, the total length of the values inserted (optional).
//   flags: kMacroExpand*.
//   capacity: without kMacroExpandGrow, the size of the buffer in bytes (the
//     text, its terminator and any room after it); 0 means strlen + 1 (no
//     room to grow). An expansion that would not fit changes nothing and sets
//     the last error to ERROR_INSUFFICIENT_BUFFER.
// With kMacroExpandGrow the buffer must be a MemAlloc block; the result
// replaces it (the old block is freed when it moved). With
// kMacroExpandMeasure nothing changes: *length receives the length the text
// would have. Answers the buffer (null or empty buffers unchanged).
char* ExpandMacros(char* buffer, int* length, int* totalValueLength, DWORD flags,
                   size_t capacity = 0);

// Expands into a fixed buffer of `capacity` bytes; 1 when the result fit
// (and was written), 0 when it would not (buffer unchanged).
int ExpandMacrosBounded(char* buffer, size_t capacity, DWORD flags);

// The value of a macro (full name with or without percent signs) copied into
// buffer (size bytes, always terminated); 1 when defined.
int MacroGetValue(const char* name, char* buffer, size_t size);

// Splits an application version text ("1.2.0003.0004 pt-BR Beta 2") into its
// parts; the dotted part is cut at its first blank in place.
struct ApplicationVersionParts {
  char version[513];   // dotted numbers
  char number[513];    // before the first "."; "0" when none
  char release[513];   // between the first and the second "."; "0" when none
  char name[513];      // after the blank behind the language tag
  const char* language;  // "pt-BR" or "en-US"
  int languageId;        // 1046 or 1033
};
void SplitApplicationVersion(const char* versionText, ApplicationVersionParts* parts);

// Defines the six public application macros from the application name and
// version text; `versionText` (when not null) is cut in place at its first
// blank. Answers the language number (1046 or 1033).
int DefineApplicationMacros(const char* applicationName, char* versionText);

// Defines the built-in container macros (versions, class id, program folder
// and file name, system font face and size).
void DefineBuiltinMacros(const char* programFolder, const char* programFileName,
                         const char* systemFontFace, int systemFontSize);
