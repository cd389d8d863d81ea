// The texts that the "vyn:" protocol handler serves: pages read from an
// in-memory page, a package entry or a file (checked, unwrapped, given the
// container's loader style block and the system-font values), the core
// script, and loader pages made from loader scripts; and the helpers that
// run script text in a page.
//
// Threads: VYNCCPreParseData runs on the thread of the browser control that
// asks for the page; the core script is loaded once, by the first request,
// under its own lock. The browser helpers run on the page's thread.
#pragma once

#include <windows.h>
#include <dispex.h>
#include <exdisp.h>
#include <mshtml.h>
#include <servprov.h>

// The core script's name as pages load it.
constexpr char kCoreScriptName[] = "vyn:/VYNCCCore.js";
// Resource of the enciphered core script.
constexpr char kCoreScriptResourceName[] = "IDR_VYNCCJSCORE";
constexpr char kCoreScriptResourceType[] = "VYNCCJSCORE";

// 1 with the page's text (a new MemAlloc block and its length), 0 when the
// page cannot be read or may not be shown. `request` is the protocol's bind
// object (may be null): it names the window that asked for the page.
int VYNCCPreParseData(char** text, DWORD* length, IUnknown* request, const char* name);

// Loads the core script once: a configured file (vyncc."core script"), else
// the program's resource. 1 when loaded or there is none, 0 on failure.
int LoadCoreScript();
// A copy of the core script (MemAlloc) and its length; an empty script gives
// an empty text. Loads it first.
char* CopyCoreScript(DWORD* length);
// Frees the core script text (teardown).
void FreeCoreScript();

// The name to navigate to for a loader source: page text (with
// WB_USEADDRESSASCODE) or a js/vyn script becomes an in-memory loader page;
// any other source is copied. A loader window's result starts with "vyn:".
// A new MemAlloc text, or null when a script cannot be read.
char* BuildLoaderPage(const char* source, DWORD windowFlags);

// Creation flags of the windows that show package pages run by extraction
// (":exec(immediate)"), on the caller's thread or on a thread of their own.
constexpr DWORD kPackagePageFlags = 0x211B000;
constexpr DWORD kPackagePageThreadFlags = 0x219B000;
// The extraction hook that runs a package page: a vyn or js entry becomes a
// page of its own whose script runs in a VYNLOADER block and whose load
// closes its window; an html entry is shown as it is. `wait` runs a modal
// loop until the window is gone. 1 when the window was made.
int RunPackagePage(void* context, const char* path, const char* bytes, DWORD byteCount, int ownThread, int wait);

// The loader style sheet of a container window (null clears it); the first
// markup page the window receives gets it as a style block.
void SetContainerLoaderStyleSheet(HWND containerWindow, const char* path);

// Runs script text in the browser's page: 0 when it ran, 2 when the text is
// empty, there is no document window or the script failed.
int ExecuteJScript(const wchar_t* script, IWebBrowser2* browser);
// Script element flags.
constexpr DWORD kScriptElementSource = 0x1;   // text is the src
constexpr DWORD kScriptElementText = 0x2;     // text is the element's text
constexpr DWORD kScriptElementOnError = 0x4;  // for="window" event="onerror()"
// Adds a script element to the holder's document (an IHTMLDocument2 or an
// IWebBrowser2). 1 when inserted, else 0.
int InsertScriptElement(IUnknown* documentHolder, const wchar_t* text, const wchar_t* id, BOOL defer, DWORD flags);
// Reads a whole file (virtual file system first) and inserts it as a JScript
// element's text. 0 when the file cannot be read.
int RunScriptFile(IUnknown* documentHolder, const char* path);

// Browser access (a new reference or handle each, or null).
HWND VYNGetBindingWindow(IUnknown* binding);
IHTMLWindow2* VYNGetDocumentWindow(IWebBrowser2* browser);
IDispatchEx* VYNQueryServiceDispatchEx(IServiceProvider* provider);
IUnknown* VYNQueryHostService(IUnknown* object);

// Names.
bool HasHdcExtension(const char* name);
// The text after the last "." into buffer (260 characters); 1 when there is one.
int GetFileExtension(const char* path, char* buffer);
// The "<" of the first element with the tag name (found outside quotes, any
// case, only blanks or tabs between "<" and the name), or null.
const char* FindTagStart(const char* text, const char* tagName);
