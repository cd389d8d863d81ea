// Text functions over zero-terminated ANSI (and a few UTF-16) texts: the one
// small library with which SIP messages, definition files, command lines,
// skin values and page arguments are parsed.
//
// Conventions shared by every function here:
// - They work in place on caller-owned buffers and allocate only when their
//   name says so (Dup, Alloc); allocated texts come from MemAlloc
//   (runtime/heap.h), are zero-filled and are freed by the caller with
//   MemFree.
// - A null text is treated as empty, or gives a null result.
// - Letter case is ignored by default, and only for the ASCII letters A-Z.
//   A "case flag" argument that is nonzero makes the comparison exact.
// - "Outside quotes" means outside double-quoted parts; a double quote that
//   follows a backslash does not count.
// - A function that makes a text longer is given the size of the buffer
//   that holds it and refuses (0 or null, last error
//   ERROR_INSUFFICIENT_BUFFER, text unchanged) when the result would not fit.
// - None of them logs or raises (apart from the allocator's out-of-memory
//   exception). All are thread-safe on distinct buffers.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Search and compare.

// True for null or "".
bool IsEmptyString(const char* text);
bool IsEmptyWideString(const wchar_t* text);

// First position of the pattern ignoring case; null when not found, when
// either is null or when the pattern is empty.
char* StrIStr(const char* text, const char* pattern);
wchar_t* WcsIStr(const wchar_t* text, const wchar_t* pattern);
// strstr(text, pattern); null when either is null.
char* SafeStrStr(const char* pattern, const char* text);
// First position of the character ignoring case; null when none (or 0).
char* StrIChr(int character, const char* text);
// Without the exact flag a-z of both characters fold to upper case first.
bool CharEqual(char a, char b, int exact);
// Position of the character in the set (case folded unless caseFlag); null
// when absent, for 0 and for a null set.
char* CharInSet(char character, const char* set, int caseFlag);
// How often the character occurs (case folded unless caseFlag).
int StrCountChar(const char* text, char character, int caseFlag);
// Position of the n-th occurrence (n from 1), or null.
char* StrFindNthChar(const char* text, char character, int n, int caseFlag);
// Position of the n-th "." (n from 1); null for n <= 0 or too few dots.
char* StrFindNthDot(const char* text, int n);
// Address of the terminating zero; null for null.
char* StrEnd(const char* text);

// First character of the text that is in the set (case folded unless
// caseFlag). With quoteFlag, double-quoted parts are passed over (the quotes
// themselves never match). Null when none.
char* StrFindCharOutsideQuotes(const char* set, const char* text, int caseFlag, int quoteFlag);
char* StrFindCharOutsideQuotesOne(char character, const char* text, int caseFlag, int quoteFlag);
// Wide form; double and single quotes can each be switched on.
wchar_t* WcsFindCharOutsideQuotes(const wchar_t* set, const wchar_t* text, int caseFlag,
                                  int doubleQuotes, int singleQuotes);
wchar_t* WcsCharInSet(wchar_t character, int caseFlag, const wchar_t* set);

// First occurrence of the pattern ignoring case, tried at the candidate
// first characters found outside quotes (with quoteFlag) or anywhere.
char* StrFindOutsideQuotes(const char* text, const char* pattern, int quoteFlag);
// First exact occurrence; null for an empty pattern.
char* StrFindCaseSensitive(const char* text, const char* pattern);
// With caseFlag: StrFindCaseSensitive (quoteFlag) or strstr; without:
// StrFindOutsideQuotes without skipping quotes (quoteFlag) or StrIStr.
char* StrFindText(const char* text, const char* pattern, int quoteFlag, int caseFlag);
// The first occurrence of the word, when it stands at the start or after a
// blank, comma or semicolon and is followed by the end or a blank, comma,
// colon, semicolon or "="; answers the position after the word, else null.
char* StrFindToken(const char* text, const char* word, int caseFlag);

// Wildcard flags.
constexpr int kWildcardExact = 1;          // letter case counts
constexpr int kWildcardTextWildcards = 2;  // "?" or "*" in the text match any one pattern character

// The whole text matches the whole pattern ("*" any run, "?" one character;
// runs of "*" count as one). matchedLength (optional) receives the text's
// length on a match, else 0. Returns 1 or 0.
int WildcardMatch(const char* pattern, const char* text, int flags, int* matchedLength = nullptr);
// Filter list: items separated by commas outside quotes, each trimmed and
// unquoted; an item beginning with "-" excludes. Null, "" or "*" match
// everything. The first matching item decides (1 normal, 0 exclusion); with
// no match the answer is 1 when the last item is an exclusion, else 0.
int MatchNameFilter(const char* filter, const char* name, int flags);

// ---------------------------------------------------------------------------
// Edit in place. Each returns the text it was given unless said otherwise.

// Removes blanks and tabs at both ends.
char* StrTrim(char* text);
wchar_t* WcsTrim(wchar_t* text);
// Removes the character at both ends, as often as it occurs there.
char* StrTrimChar(char* text, char character);
// Trims; then removes the first and last character when the text begins
// with a double or single quote and ends with one (either kind).
char* StrUnquote(char* text);
// Trims; removes a leading '"', then a leading '\'', then a trailing '"',
// then a trailing '\''.
wchar_t* WideTrimQuotes(wchar_t* text);
// Outside quotes removes every occurrence of the character; with collapse
// only shortens each run of it to one.
char* StrRemoveCharOutsideQuotes(char* text, char character, int collapse);
// Trims blanks, collapses runs of blanks outside quotes, trims tabs,
// collapses runs of tabs outside quotes.
char* StrSqueezeBlanks(char* text);
// Every run of the character becomes a single one. Returns 1.
int CollapseDoubledChar(char character, char* text);

// Replaces every occurrence of oldText by newText, left to right, going on
// after each inserted text (exact with caseFlag). textSize is the size in
// bytes of the buffer that holds the text. Returns the count; 0 and no
// change when old and new are the same text, when oldText is empty, or when
// the result would not fit (last error ERROR_INSUFFICIENT_BUFFER).
int StrReplace(char* text, size_t textSize, const char* oldText, const char* newText,
               int caseFlag);
// Inserts the prefix in front of the text in its buffer of textSize bytes
// (wide: characters). Null and no change when it would not fit.
char* StrPrepend(const char* prefix, char* text, size_t textSize);
wchar_t* WcsPrepend(const wchar_t* prefix, wchar_t* text, size_t textSize);
// The same with the arguments the other way round.
char* StrPrependText(char* text, size_t textSize, const char* prefix);

// Replaces oldLength bytes at offset of a heap text (from MemAlloc) by
// newLength bytes of newText. *text may be reallocated (to at least
// length + newLength - oldLength + 3 zero-filled bytes) when the new text is
// longer; *length changes by newLength - oldLength. tailLength is the
// number of bytes after the replaced ones to move (the rest of the text);
// it is limited to what the text holds. Answers the position just after
// the inserted text; null (nothing changed) when offset + oldLength runs
// past the text or an argument is null.
char* StrSpliceText(size_t tailLength, char** text, size_t* length, size_t oldLength,
                    const char* newText, size_t newLength, size_t offset);

// Removes the first character.
char* StrDeleteFirstChar(char* text);
// Copies min(length + 1, n) bytes of the text and writes a zero after them:
// the buffer needs n + 1 bytes. A null text zero-fills n + 1 bytes. Buffer
// and text the same: nothing. Returns the buffer.
char* StrCopyBounded(size_t n, char* buffer, const char* text);
// Removes one trailing backslash.
char* StripTrailingBackslash(char* path);

// ---------------------------------------------------------------------------
// Parameters and fields.

// StrExtractParameter flags.
constexpr int kParamMatchCase = 0x01;    // name matched with letter case
constexpr int kParamCut = 0x02;          // remove name, skipped characters and value from the text
constexpr int kParamTokenStart = 0x04;   // the name must begin a token
constexpr int kParamQuotes = 0x08;       // double quotes switch a quoted state while copying
constexpr int kParamSeparators = 0x10;   // also pass over (cut) the separators after the value

// Bits of the found flag.
constexpr int kParamFound = 0x01;
constexpr int kParamValueTruncated = 0x02;  // the value did not fit valueSize

// Takes a named value out of a text. Character classes (skipClass,
// valueClass) are texts of characters; a leading "^" makes the class every
// character except the ones that follow; null or "" sets no restriction.
// The value (optional) receives at most valueSize - 1 characters and a
// terminating zero; when the value is longer it is cut and found gets
// kParamValueTruncated (with kParamCut the whole value still leaves the
// text). found (optional) gets kParamFound when the name was found.
// Answers the position after the value (see the flags), or the text itself
// when the name is not found.
// Example: from "tag=abc;expires=60" with the name "expires=", no skip class
// and the value class "^;", the value is "60"; with kParamCut |
// kParamSeparators the text becomes "tag=abc".
char* StrExtractParameter(char* text, const char* name, char* value, size_t valueSize,
                          const char* skipClass, const char* valueClass, int flags, int* found);

// Splits the text into at most count fields at the separator outside
// quotes. Field i is a new heap text (MemAlloc, spare + 3 zero bytes behind
// it; freed by the caller); its capacity (length + spare + 1) goes to
// capacities[i] when capacities is not null. The rest after a separator is
// trimmed in place, so the caller's text changes. The last field holds the
// rest of the text. Returns the number of fields stored (1 and nothing
// stored for count < 1).
int StrSplitFieldsArray(char* text, char separator, size_t spare, int count, char** fields,
                        size_t* capacities);
// The same with the fields given as pairs (char** field, size_t* capacity or
// null) after count.
int StrSplitFields(char* text, char separator, size_t spare, int count, ...);

// ---------------------------------------------------------------------------
// New texts (MemAlloc, zero-filled; the caller frees them with MemFree).

// Copy with spare + 3 zero bytes behind it; null gives a copy of "".
char* StrDuplicate(const char* text, size_t spare);
// Copy with room for spare + 3 more wide characters; null gives null.
wchar_t* WcsDuplicate(const wchar_t* text, size_t spare);
// Formatted text (GNU printf formats) in a buffer of its length + spare + 4
// bytes; null when the format is null or invalid.
char* StrFormatAlloc(size_t spare, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
char* StrFormatAllocV(size_t spare, const char* format, va_list args);
// The formatted text assigned to *out, exactly as long as the text.
void FormatStdString(std::string* out, const char* format, ...)
    __attribute__((format(gnu_printf, 2, 3)));
// Replaces every occurrence of what in text, left to right, going on after
// each inserted replacement; an empty pattern changes nothing.
void ReplaceAll(std::string* text, const std::string& what, const std::string& with);
// Removes every character of the set from text.
void EraseChars(std::string* text, const char* set);
// A new GUID as 36 lower-case hexadecimal characters without braces into a
// buffer of 37 bytes. Returns 1, or 0 when no GUID could be made.
int CreateGuidString(char* buffer);
// "%d.%d.%d.%d" of the four bytes from the low byte up into a buffer of 16
// bytes. Returns the buffer.
char* IPv4AddressToString(uint32_t address, char* buffer);

// ---------------------------------------------------------------------------
// Numbers and values.

// Blanks and tabs skipped, then one "#"; "transparent" (any case) gives 0;
// else the hexadecimal value (a "0x" before it is allowed), opaque (alpha
// 255) when fewer than seven digits are written, else carrying its own
// alpha byte.
uint32_t ParseColorARGB(const char* text);
// ParseColorARGB with the red and blue bytes exchanged.
uint32_t ParseColorABGR(const char* text);
// Both numbers 0; the number before the first comma and the one after it
// (atoi) are stored; answers the position after a second comma, or null
// when there is none. An empty or null text, or one without a comma, leaves
// both 0 and gives null.
const char* ParseIntPair(const char* text, int* first, int* second);
// The integer part of value * percentage / 100; 0 when the value is 0 or
// the result is negative.
int PercentOf(double percentage, double value);
// Nonzero when bit 2^n is set (n from 0 to 31).
bool IsBitSet(int n, uint32_t mask);
// low <= value <= high (signed).
bool IsInRange(int value, int low, int high);

// Room for FormatDuration's longest text.
constexpr size_t kDurationTextSize = 32;
// "%02d hr %02d min %02d seg" with only the non-zero parts; 0 seconds
// writes "". Returns nonzero when the text is not empty.
int FormatDuration(uint32_t seconds, char* text, size_t textSize);

constexpr size_t kFileTimeTextSize = 20;
// "MM/DD/YYYY hh:mm:ss" into 20 bytes (local time first when local is
// nonzero); "00/00/0000 00:00:00" for a zero half and for 1 January 1800.
// Returns 1.
int FormatFileTime(int local, FILETIME time, char* text);
