// Text encodings of loaded pages and definition files, and inline dictionary
// expressions.
//
// Loaded texts are held in heap blocks (MemAlloc) with a byte length; the
// functions here may replace the block (the old one is freed) and always
// leave the text zero-terminated with at least two zero bytes behind it.
// Thread-safe: they touch only the caller's block (and read the public
// definitions store under its lock).
#pragma once

#include <windows.h>

// Encoding codes answered by DecodeTextBuffer.
constexpr DWORD kTextEncodingUtf8Mark = 0x80000002;     // had EF BB BF
constexpr DWORD kTextEncodingUtf16Mark = 0x80000004;    // had FF FE
constexpr DWORD kTextEncodingUtf16Guessed = 4;          // no mark, judged UTF-16
constexpr DWORD kTextEncodingOther = 0;                 // code page text (or UTF-16 BE)

// Brings the text to UTF-8 without a mark: a UTF-8 mark is removed, UTF-16
// little-endian (marked, or judged so by the system) is converted, other
// text is converted from the system code page. A big-endian UTF-16 text is
// left as it is. Answers the encoding code. `length` is the byte count in
// and out. A null block or a zero length is left alone (code 0).
DWORD DecodeTextBuffer(char** text, int* length);

// Gives a UTF-8 text the mark the browser control expects: for a source that
// was UTF-16 (code with bit 4) the text becomes UTF-16 LE behind FF FE, else
// EF BB BF is put in front. Result 1.
int VYNEncodePageText(char** text, int* length, DWORD encoding);

// Replaces every inline expression "%[[key]]%" (also "%[d[key]]%",
// "%[t[key]]%", "%[n[key]]%", "%[$[key]]%") whose key the public definitions
// store holds by the key's value; unknown keys stay as written. Mode 1
// converts the inserted values from UTF-8 to the system code page. Nothing
// happens while no public store exists. Result 1.
int PreprocessInlineExpressions(char** text, int* length, int mode);
