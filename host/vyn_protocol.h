// The "vyn:" URL scheme: an asynchronous pluggable protocol that serves every
// page, script, style sheet and image of the application from the page
// loader, plus the MIME rule that the local HTTP listener shares.
//
// Threads: the URL monikers make one protocol object per request and call it
// on the binding's apartment thread; the factory lives from set-up to
// teardown. The loader is installed once at start-up, before the first page.
#pragma once

#include <windows.h>
#include <urlmon.h>

// Loads one resource: a heap buffer (MemAlloc; the caller frees it) and its
// byte count; nonzero on success. sink is the request's protocol sink (null
// for the local listener), url the ANSI address with its "vyn:" prefix.
typedef int (*PageLoaderFunction)(char** data, DWORD* size, IInternetProtocolSink* sink, const char* url);

// Installs the application's page loader (null puts the built-in one back).
// The built-in loader reads the package entry or file the address names
// after its "vyn:" prefix (loader-relative paths resolved), nothing more.
void SetPageLoader(PageLoaderFunction loader);
int LoadPageResource(char** data, DWORD* size, IInternetProtocolSink* sink, const char* url);

// The MIME type of an address (system look-up, then the extension table);
// false when the address is empty. type receives at most size - 1 characters.
bool GetMimeTypeFromURL(const char* url, char* type, size_t size);

// The window of a binding (through the sink's IWindowForBindingUI service),
// or null.
HWND GetBindingWindow(IInternetProtocolSink* sink);

// What happens when a page answers false to a missing import (the process
// ends by default). Tests install their own.
void SetImportRefusalAction(void (*action)());

// The class object that makes protocol objects (one reference for the caller).
IClassFactory* CreateVynProtocolFactory();

// Wide-text helpers of the protocol's URL parsing (a leading "vyn:" of any
// case is treated as absent).
bool IsAbsolutePathW(const wchar_t* text);
bool IsURLPathW(const wchar_t* text);
// ParseUrl(PARSE_SECURITY_URL) and CombineUrl of the protocol, for tests.
HRESULT VynParseSecurityUrl(const wchar_t* url, wchar_t* result, DWORD capacity, DWORD* length);
HRESULT VynCombineUrl(const wchar_t* base, const wchar_t* relative, wchar_t* result, DWORD capacity,
                      DWORD* length);
