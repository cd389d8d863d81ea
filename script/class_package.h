// Package objects (VYNPackage): pages build, read, change and extract
// package files with them.
//
// An object stands for one package file (the path given to the constructor,
// resolved as script file paths are) and holds at most one open package
// record. Every method answers a return object: an error with its status
// code (105 already open, 309 nothing open, 502 not for this kind of
// package, 501 not acceptable), or success with a Value. The property
// onextracterror holds the page's function for failed entries. SetPassword changes
// nothing and says so with an error (503) instead of pretending success.
//
// Threads: an object is used on its page's thread. The open record is closed
// (no force) and deleted with the object, unless it is the mounted package.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"

HRESULT VYNPackageGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                            DISPID* outMember);
HRESULT PackageObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller);

struct VYNPACKAGE;

// The extraction-error hook (PackageExtractHooks::extractError, installed by
// start-up with a null context): calls the page's onextracterror function
// of the package's object with (code, output path, entry path, package
// object) and answers nonzero when the page asks for a retry. Runs on the
// extracting thread (the page's, for extractions its script starts); a
// function of another apartment is reached through the interface table.
int PackageExtractErrorToPage(void* context, VYNPACKAGE* package, int code, const char* outputPath,
                              const char* entryPath);

// Extraction flags of option words ("recursive", "rawvfs", "root", "file",
// "encrypt", "compress", "execute") separated by blanks, commas or
// semicolons.
DWORD PackageOptionFlags(const char* options);
