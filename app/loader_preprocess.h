// Preprocessing of loader pages, loader scripts, the core script and the
// loader style sheet before the browser control gets them: the text is
// brought to UTF-8, the loader directives ("@exit", "@noclose", "@import")
// become script or markup, the page's initialisation element becomes the
// tags that load the core script, inline dictionary expressions and public
// macros are expanded, the system-font macros are marked, and the text gets
// the encoding mark the browser control expects.
//
// An imported file is held to the same rules as the page that imports it:
// its content is used only when it comes from a trusted source, and a file
// that imports itself (directly or through others) fails the page.
//
// Texts are heap blocks (MemAlloc) with a byte length; the calls may replace
// the block. Threads: any thread (the import chain is kept per thread).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Flags of LoaderPreprocess.
constexpr DWORD kPreprocessAsPage = 0x0001;
constexpr DWORD kPreprocessInlineImports = 0x0002;
constexpr DWORD kPreprocessRecursiveImports = 0x0004;
constexpr DWORD kPreprocessNested = 0x0008;
constexpr DWORD kPreprocessImportsAsHtml = 0x0040;
constexpr DWORD kPreprocessImportsAsJs = 0x0080;
constexpr DWORD kPreprocessImportsAsVyn = 0x0100;
constexpr DWORD kPreprocessLoaderDirectives = 0x0200;
constexpr DWORD kPreprocessTextGiven = 0x0400;

// The runtime-information marker's name and closing tag.
constexpr char kRuntimeInfoClose[] = "</59877CC3-064B-4bf9-BCFB-725899B35512:RTINFO>";

// Kinds of text by the name's extension (any case).
bool IsPageTextName(const char* name);    // js vyn htm html htc css json
bool IsMarkupTextName(const char* name);  // htm html htc
bool IsScriptTextName(const char* name);  // js vyn

// 1 when the text is ready, 0 when the file cannot be read or an import
// fails. Without kPreprocessTextGiven the named file is read first (through
// the virtual file system) into a new block.
int LoaderPreprocess(const char* name, char** text, int* length, DWORD flags);
// LoaderPreprocess of a named file into a string; false on failure.
bool PreprocessToString(const char* name, DWORD flags, std::string* out);
// Whether page bytes read from the path may be shown: a package entry, a
// listed file, a program without a package password, or (its first bytes) an
// enciphered package.
bool IsTrustedPageBytes(const char* path, const char* bytes, size_t size);

// Appends the runtime-information marker when the text holds a system-font
// macro, then (unless kPreprocessNested) encodes it for the browser
// control. 1, or 0 with kPreprocessNested.
int VYNFinishPageText(const char* name, int* length, char** text, DWORD encoding, DWORD flags);
// "VYNLOADER: {" CR LF, the text, CR LF "}": a new heap block; the length
// grows by 17. The caller's block is not freed.
char* WrapLoaderScript(int* length, const char* text);
