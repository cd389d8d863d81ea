// The VYNCC object's files area: files, folders, file streams, text files,
// enciphered and Base64 copies of files, shell shortcuts (VYNIsFSFile,
// VYNOpenFSStream, VYNEncryptFile, VYNCopyDirectory and the others).
//
// Calls follow the family shape of script/system_area.h: result lists start
// as [2] and become [0, outputs...]; a failed system call appends its error
// code after the 2. Path arguments are resolved (macros, environment, aliases,
// loader-relative paths) and normalised; the conversion members take their
// texts as they are. Every read also sees the mounted package's files.
//
// File sizes and positions are 64-bit throughout.
//
// Threads: the page's thread; long operations (retries, folder walks,
// enciphering large files) block it until they end. Streams are handle
// objects of kind kHandleKindFile and live until VYNCloseFSStream or the
// release of their script object. Start-up installs the area as the
// kVYNCCAreaFiles row (SetVYNCCAreaCallback).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>

#include "script/dispatch_ex.h"

HRESULT ExternalFileDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller);

// Script attribute bits (0x01 normal, 0x02 archive, 0x04 read-only, 0x08
// hidden, 0x10 system, 0x20 offline, 0x40 not indexed, 0x80 temporary) and
// file attributes; other attributes are dropped.
DWORD ScriptToFileAttributes(DWORD bits);
DWORD FileAttributesToScript(DWORD attributes);

// Whole-file conversions behind VYNEncryptFile / VYNDecryptFile and the
// Base64 members; true on success. Enciphered files hold the plain size in 4
// little-endian bytes, then the content enciphered in chunks of 65,536 bytes
// (the last one padded to a multiple of 8). Options bit 0 chooses ECB over
// CBC, bit 1 the program's built-in key; an empty password takes the package
// password.
bool EncryptFileTo(const char* source, const char* target, const std::string& password,
                   LONG options);
bool DecryptFileTo(const char* source, const char* target, const std::string& password,
                   LONG options);
// Options bit 1 breaks the text into lines of 76 characters.
bool ConvertFileToBase64(const char* source, const char* target, LONG options);
bool ConvertFileFromBase64(const char* source, const char* target);

// The shortcut seam: resolve runs on the page's thread when VYNGetShortcutInfo
// has loaded a shell link, before its fields are read, with the link object;
// null means the link's own Resolve without asking the user. What it answers
// changes nothing: the fields a link holds are answered either way.
struct IShellLinkA;
struct ShortcutHooks {
  void* context;
  HRESULT (*resolve)(void* context, IShellLinkA* link);
};
// Installs the hooks; answers the ones installed before.
ShortcutHooks SetShortcutHooks(const ShortcutHooks& hooks);
