/*
 * Reads package content held in memory and delivers its entries to a folder on disk, to a file
 * table, or, when no folder is given, to a buffer kept on the package record. VYNPackageExtract
 * walks the records, parses the directives cut out of each path and passes selected files to
 * WriteFileEntry, which calls the helpers for references, nested packages and execution. They
 * share the stream position, so each step must consume exactly its part of a record for the next
 * one to be found. Mounting runs the same extraction into a staging table and moves the result
 * into the virtual file system only when the whole read succeeded.
 */
#include "package/package_extract.h"

#include <cstring>
#include <string>
#include <vector>

#include "package/package.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/hook_slot.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/md5.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"

namespace {

// Both users take a local copy with Get and test the function pointer before the call, so without
// installed hooks pages do not run and extraction errors are not retried.
HookSlot<PackageExtractHooks> g_extractHooks;
// Read only at the end of a mount: while FALSE, the record just mounted is closed there.
BOOL g_rawVFSAccess = FALSE;
// Header id of the package mounted last; a mount that only adds entries replaces it too.
char g_instanceName[64] = {};

// Counts the type byte as well as the path. A larger length in the content is treated as damage
// before any buffer is made for it.
constexpr uint32_t kMaxEntryPathLength = 32768;

// Refuses text that does not fit instead of cutting it, and leaves out untouched then. A size of 5
// takes at most 4 characters plus the terminator.
bool Copy(char* out, size_t size, const char* text, size_t length) {
  if (length + 1 > size) return false;
  memcpy(out, text, length);
  out[length] = 0;
  return true;
}

// Null or empty text holds no words, so an absent directive answers false without a search.
bool HasWord(const char* text, const char* word) { return text && *text && StrFindToken(text, word, 0); }

// The value of a parameter written "name value", "name:value" or
// "name=value"; the value ends at the next blank; quotes are removed.
bool GetParameter(const char* text, const char* name, char* value, size_t size) {
  // Emptied first, so that a missing name or a value too long for the buffer leaves an empty
  // string and not old bytes.
  value[0] = 0;
  const char* at = text ? StrFindToken(text, name, 0) : nullptr;
  if (!at) return false;
  // Exactly one separator is passed over. With "name=a.txt" the value is a.txt; with a second
  // blank after the name the value ends at once and is empty.
  if (*at == ' ' || *at == ':' || *at == '=') at++;
  const char* end;
  if (*at == '"') {
    at++;
    end = strchr(at, '"');
    // Without a closing quote the rest of the text is the value.
    if (!end) end = at + strlen(at);
  } else {
    end = at;
    while (*end && *end != ' ' && *end != '\t') end++;
  }
  return Copy(value, size, at, static_cast<size_t>(end - at));
}

// Decides whether a walk goes on after its first extracted file. A null filter counts as having no
// wildcard.
bool IsWildcardFilter(const char* filter) { return filter && (strchr(filter, '*') || strchr(filter, '?')); }

// One step of reading the content.
bool ReadBytes(VYNPACKAGE* package, void* out, DWORD length) {
  // The number of bytes read is not handed back. Callers whose length comes from the content
  // itself compare it with Remaining first.
  DWORD read = 0;
  return VYNPackageReadFile(out, &read, package, length) != 0;
}

bool ReadTag(VYNPACKAGE* package, const char* tag) {
  char bytes[kPackageTagSize];
  return ReadBytes(package, bytes, kPackageTagSize) && memcmp(bytes, tag, kPackageTagSize) == 0;
}

// Answers 0 once the position has reached or passed the end; the plain unsigned subtraction would
// wrap to a huge count there.
DWORD Remaining(const VYNPACKAGE* package) {
  const PackageStream& s = package->stream;
  return s.position < s.size ? s.size - s.position : 0;
}

// An entry path as readers see it: macros expanded, "/" made "\", a
// leading "\" added.
std::string ReaderEntryPath(const char* stored) {
  char* copy = StrDuplicate(stored, 0);
  // The expansion may hand back a different buffer, so its result replaces the pointer, and that
  // pointer is freed only after the text was copied into path.
  copy = ExpandMacros(copy, nullptr, nullptr, kMacroExpandGrow);
  std::string path = copy ? copy : "";
  MemFree(copy);
  // Only a leading slash is turned here: "/a/b" and "a/b" both become "\a/b". Inner slashes are
  // turned later by VYNPackageMakeOutputPath.
  if (!path.empty() && path[0] == '/') path[0] = '\\';
  if (path.empty() || path[0] != '\\') path.insert(path.begin(), '\\');
  return path;
}

// Sets one output into a file table: the virtual file system's through its
// own function, any other as a sorted node with a heap copy.
bool SetTableEntry(KeyedList* table, const char* path, const uint8_t* data, DWORD size) {
  if (table == VFSFileTable()) return VFSAddEntry(path, data, size) != nullptr;
  char* copy = static_cast<char*>(MemAlloc(size));
  if (size) memcpy(copy, data, size);
  // The node takes over the heap copy. If no node comes back nobody owns the copy, so it is freed
  // below.
  LLITEM* node = table->SetString(path, LLF_DATA_HEAP, copy, nullptr, 0);
  if (!node) {
    MemFree(copy);
    return false;
  }
  // The data carries no length of its own; VYNCCMountPackage reads the size back from this field
  // when it moves the staged entries.
  node->user2 = size;
  return true;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Replaces an existing file, and makes missing parent folders first. code is written only on
// failure, so a caller can start it at 0 and keep it. A short write counts as a failure.
bool WriteWholeFile(const char* path, const uint8_t* data, DWORD size, int* code) {
  std::string parent = path;
  size_t slash = parent.rfind('\\');
  // A separator at index 2 or lower belongs to a root such as "C:\", where there is no folder to
  // make. The result of CreateFolderPath is not needed: if the folder is missing, creating the
  // file fails and sets the code.
  if (slash != std::string::npos && slash > 2) {
    parent.resize(slash);
    CreateFolderPath(parent.c_str());
  }
  ScopedVFSHandle file(CreateFileExt(path, GENERIC_WRITE, 0, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, 1));
  // A handle of the virtual file system is refused as well, because the output has to be a real
  // file on disk.
  if (!file.IsValid() || IsVFSHandle(file.Get())) {
    *code = VYNPKG_EXTRACT_ERROR_CREATEFILE;
    return false;
  }
  DWORD written = 0;
  if (!VFSWriteFile(file.Get(), data, size, &written) || written != size) {
    *code = VYNPKG_EXTRACT_ERROR_WRITEDATA;
    return false;
  }
  return true;
}

// Takes ownership of data. The result held before is wiped and freed, so when several entries
// match in one in-memory extraction only the last one remains.
void KeepExtracted(VYNPACKAGE* package, uint8_t* data, DWORD size) {
  if (package->extractedData) {
    SecureZeroBytes(package->extractedData, package->extractedSize);
    MemFree(package->extractedData);
  }
  package->extractedData = data;
  package->extractedSize = size;
}

// A nested package record over an image, keyed with `key` as it is.
VYNPACKAGE* OpenNested(const uint8_t* image, DWORD size, const char* name, const char* key, uint32_t setFlags,
                       uint32_t clearFlags) {
  // The size is checked before the header is copied and before it is subtracted below, which would
  // wrap for a shorter image.
  if (!HasPackageMagic(image, size) || size < kPackageHeaderSize) return nullptr;
  VYNPACKAGE* nested = new VYNPACKAGE(0, 0);
  StrCopyBounded(sizeof(nested->name) - 1, nested->name, name);
  MakePackageKey(nested->key, key, -1);
  memcpy(&nested->header, image, kPackageHeaderSize);
  // Clearing comes after setting, so a flag named in both masks ends up cleared. The change is
  // made before the header check and the decoding, which therefore work with the changed flags.
  nested->header.flags = (nested->header.flags | setFlags) & ~clearFlags;
  if (!VYNPackageCheckHeader(nested->key, nested) ||
      !VYNPackagePrepareContents(nested, image + kPackageHeaderSize, nested->header.flags,
                                 size - kPackageHeaderSize, nullptr)) {
    delete nested;
    return nullptr;
  }
  return nested;
}

// The arguments of one VYNPackageExtract call, passed to its helpers. The pointers are borrowed. A
// null folder means the data stays in memory; a null table means output goes to disk.
struct ExtractContext {
  VYNPACKAGE* package;
  KeyedList* table;
  const char* folder;
  const char* nameFilter;
  const char* passwordFilter;
  const char* newPassword;  // as the caller gave it
  // Points into a stack buffer of VYNPackageExtract that is wiped on return, so the context must
  // not outlive that call.
  const char* key;          // key for package files
  DWORD flags;
};

void LogWriteFile(const char* what, const ExtractContext& c, const char* output) {
  LogPrintf("VYNPackageWriteFile: [FAILED] %s - Package: \"%s\", Extract File: \"%s\"", what, c.package->name,
            output);
}

int WriteFileEntry(const ExtractContext& c, const PackageDirectives& d, char* output, size_t outputSize);

// Reads a referenced entry or file as the entry's data.
int ReadReference(const ExtractContext& c, const PackageDirectives& d, char* output, size_t outputSize,
                  HeapBuffer* data, DWORD* size) {
  // Trimming edits the text in place, while the directives must stay as parsed for a possible
  // second try; hence the copy, of the same size as its source.
  char reference[sizeof(d.reference)];
  strcpy(reference, d.reference);
  StrTrim(reference);
  char* split = StrFindCharOutsideQuotesOne(' ', reference, 0, 1);
  std::string refPath = split ? std::string(reference, split - reference) : std::string(reference);
  std::string refEntry = split ? std::string(split + 1) : std::string();
  if (refPath.empty()) {
    LogWriteFile("Unable to parse :ref", c, output);
    return VYNPKG_EXTRACT_ERROR_PARSEREFERENCE;
  }
  std::vector<char> pathBuffer(refPath.begin(), refPath.end());
  pathBuffer.push_back(0);
  StrUnquote(pathBuffer.data());
  std::vector<char> entryBuffer(refEntry.begin(), refEntry.end());
  entryBuffer.push_back(0);
  StrUnquote(entryBuffer.data());
  // A reference reads only inside the package's own folder: an absolute
  // path, a drive or a climb out of the folder is refused.
  std::string resolved = pathBuffer.data();
  char folder[MAX_PATH + 1] = {};
  if (strchr(resolved.c_str(), ':') || !GetPathFolder(folder, c.package->name, sizeof(folder))) {
    LogPrintf("VYNPackageWriteFile: [FAILED] Unable adjust relative path :ref file \"%s\" - Package: \"%s\", "
              "Extract File: \"%s\"",
              resolved.c_str(), c.package->name, output);
    return VYNPKG_EXTRACT_ERROR_PARSEREFERENCE;
  }
  // Leading separators are dropped, so "\x.txt" also means x.txt beside the package.
  std::string relative = resolved;
  while (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) relative.erase(0, 1);
  char full[MAX_PATH + 1] = {};
  char base[MAX_PATH + 1] = {};
  // No separator is added, so the text from GetPathFolder has to end in one.
  resolved = std::string(folder) + relative;
  if (!GetFullPathNameA(resolved.c_str(), MAX_PATH, full, nullptr) ||
      !GetFullPathNameA(folder, MAX_PATH, base, nullptr) || _strnicmp(full, base, strlen(base)) != 0) {
    LogPrintf("VYNPackageWriteFile: [FAILED] :ref file \"%s\" is outside the package's folder - Package: \"%s\"",
              pathBuffer.data(), c.package->name);
    return VYNPKG_EXTRACT_ERROR_PARSEREFERENCE;
  }
  resolved = full;
  const char* entry = entryBuffer.data();
  // Adds the last part of the reference to the output path: C:\out\a with docs\b.txt gives
  // C:\out\a\b.txt. A name that is empty, "." or "..", or that does not fit, leaves the output as
  // it is. WriteFileEntry rebuilds the output on each try, so names do not pile up.
  auto appendName = [&](const char* from) {
    const char* slash = strrchr(from, '\\');
    if (!slash) slash = strrchr(from, '/');
    const char* name = slash ? slash + 1 : from;
    if (!*name || strcmp(name, "..") == 0 || strcmp(name, ".") == 0) return;
    size_t length = strlen(output);
    if (length + 1 + strlen(name) + 1 > outputSize) return;
    output[length] = '\\';
    strcpy(output + length + 1, name);
  };
  if (*entry) {
    // The walk lets each reference through without testing the name filter, because the real name
    // is known only here. This test makes up for it.
    if (!MatchNameFilter(c.nameFilter, entry, 0)) return kExtractNotSelected;
    VYNPACKAGE* referenced = VYNPackageOpen(resolved.c_str(), d.nestedKey, nullptr, -1);
    if (!referenced) {
      LogPrintf("VYNPackageWriteFile: [FAILED] Unable to open :ref package \"%s\" - Package: \"%s\", Extract File: "
                "\"%s\"",
                resolved.c_str(), c.package->name, output);
      return VYNPKG_EXTRACT_ERROR_OPENREFERENCEDATA;
    }
    // With no folder given, the entry's bytes are left in the extractedData of the referenced
    // record.
    int code = VYNPackageExtract(referenced, nullptr, nullptr, nullptr, entry, "", d.nestedKey, 0x80000080);
    if (code != 0) {
      LogPrintf("VYNPackageWriteFile: [FAILED] Unable to extract :ref package \"%s\" -> \"%s\" - Package: \"%s\", "
                "Extract File: \"%s\"",
                resolved.c_str(), entry, c.package->name, output);
    } else {
      // The buffer changes owner: the record's pointer is cleared before the record is deleted
      // below, so that data alone holds it.
      data->Attach(reinterpret_cast<char*>(referenced->extractedData));
      *size = referenced->extractedSize;
      referenced->extractedData = nullptr;
      referenced->extractedSize = 0;
      appendName(entry);
    }
    VYNPackageDelete(referenced);
    return code;
  }
  // The name goes on first, because for a whole file the filter is matched against the finished
  // output path.
  appendName(resolved.c_str());
  if (!MatchNameFilter(c.nameFilter, output, 0)) return kExtractNotSelected;
  ScopedVFSHandle file(CreateFileExt(resolved.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, 0));
  if (!file.IsValid()) {
    LogPrintf("VYNPackageWriteFile: [FAILED] Unable to locate :ref file \"%s\" - Package: \"%s\", Extract File: "
              "\"%s\"",
              resolved.c_str(), c.package->name, output);
    return VYNPKG_EXTRACT_ERROR_LOCATEREFERENCE;
  }
  DWORD fileSize = VFSGetFileSize(file.Get());
  DWORD got = 0;
  // Refused before a buffer of that size is requested.
  if (fileSize == INVALID_FILE_SIZE || fileSize > 0x7FFFFFF0u) {
    return VYNPKG_EXTRACT_ERROR_READREFERENCEDATA;
  }
  data->Attach(static_cast<char*>(MemAlloc(fileSize)));
  if (!VFSReadFile(file.Get(), data->Get(), fileSize, &got) || got != fileSize) {
    LogPrintf("VYNPackageWriteFile: [FAILED] Unable to read :ref file \"%s\" - Package: \"%s\", Extract File: "
              "\"%s\"",
              resolved.c_str(), c.package->name, output);
    return VYNPKG_EXTRACT_ERROR_READREFERENCEDATA;
  }
  *size = fileSize;
  return 0;
}

// Starts an extracted program or page and answers 0 once it was started. A program that cannot be
// started falls through to the common failure at the end, as does a page without a hook or one the
// hook turns down.
int RunExecute(const ExtractContext& c, const PackageDirectives& d, const char* output, const char* bytes,
               DWORD byteCount) {
  // Only a trusted package may start programs.
  if (!VYNCCIsTrustedPageSource(nullptr, c.package)) {
    LogWriteFile("Package is not trusted to execute files", c, output);
    return VYNPKG_EXTRACT_ERROR_UNABLETOEXECUTE;
  }
  // CreateProcessA needs a file on disk, so a program that exists as an entry of the virtual file
  // system is not tried.
  if (HasFileExtension(output, "exe") && !VFSEntryExists(output)) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // The quotes keep a path with blanks together as one argument. The call takes a writable
    // command line, hence the string of its own.
    std::string commandLine = std::string("\"") + output + "\"";
    if (CreateProcessA(output, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
      ScopedHandle thread(process.hThread);
      ScopedHandle child(process.hProcess);
      // Waits without a time limit, so the extraction stands still until the program ends.
      if (HasWord(d.execute, "wait")) WaitForSingleObject(child.get(), INFINITE);
      return 0;
    }
  }
  // Pages run in container windows, which start-up's hook makes.
  if (HasFileExtension(output, "vyn") || HasFileExtension(output, "js") || HasFileExtension(output, "html")) {
    PackageExtractHooks hooks = g_extractHooks.Get();
    if (hooks.runPage &&
        hooks.runPage(hooks.context, output, bytes, byteCount, HasWord(d.execute, "sthread") ? 1 : 0,
                      HasWord(d.execute, "wait") ? 1 : 0)) {
      return 0;
    }
  }
  LogWriteFile("Unable to execute package file", c, output);
  return VYNPKG_EXTRACT_ERROR_UNABLETOEXECUTE;
}

// Expects the stream just behind the entry's path record and reads length, open tag, content and
// close tag in that order. The entry's own closing tag is left to VYNPackageExtract. After a
// failure the position may be anywhere inside the record; the caller sets it back before another
// try.
int WriteFileEntry(const ExtractContext& c, const PackageDirectives& d, char* output, size_t outputSize) {
  VYNPACKAGE* package = c.package;
  const bool tagged = package->Kind() == VYNPKG_TYPE_MULTIPLE && (package->Flags() & VYNPKG_TAGGED);
  if (!VYNPackageMakeOutputPath(c.folder, d.path, output, outputSize, c.flags)) {
    LogWriteFile("Package Extract file name invalid", c, d.path);
    return VYNPKG_EXTRACT_ERROR_INVALIDTARGETFILE;
  }
  package->progress(package, output, 0, 0);
  uint32_t length = 0;
  if (package->Kind() == VYNPKG_TYPE_SINGLE) {
    // A single package has no length field and no tags: the whole stream is the content. The
    // rewind lets a repeated call read it from the start again.
    length = package->stream.size;
    package->stream.position = 0;
  } else {
    if (!ReadBytes(package, &length, 4)) {
      LogWriteFile("Unable to read Content Length", c, output);
      return VYNPKG_EXTRACT_ERROR_CONTENTLENGTH;
    }
    if (tagged && !ReadTag(package, kPackageTagContentOpen)) {
      LogWriteFile("Unable to read Content Open TAG", c, output);
      return VYNPKG_EXTRACT_ERROR_OPENTAG;
    }
  }
  HeapBuffer data;
  DWORD size = 0;
  int code = 0;
  if (d.reference[0]) {
    // The entry's own stored data is empty; whatever it holds is passed over.
    if (length > Remaining(package)) {
      LogWriteFile("Unable to read Content", c, output);
      return VYNPKG_EXTRACT_ERROR_READDATA;
    }
    // Stepping over the stored bytes puts the stream at the close tag, although the data itself
    // comes from elsewhere.
    VYNPackageSkip(package, length);
    code = ReadReference(c, d, output, outputSize, &data, &size);
  } else {
    if (length > Remaining(package)) {
      LogWriteFile("Unable to read Content", c, output);
      return VYNPKG_EXTRACT_ERROR_READDATA;
    }
    data.Attach(static_cast<char*>(MemAlloc(length)));
    ReadBytes(package, data.Get(), length);
    size = length;
  }
  if (tagged && !ReadTag(package, kPackageTagContentClose)) {
    LogWriteFile("Unable to read Content Close TAG", c, output);
    return VYNPKG_EXTRACT_ERROR_CLOSETAG;
  }
  // Looked at only after the close tag was read. A reference that was not selected comes back
  // through here, and the walk then goes on with the next record, so the stream must already be
  // past this content.
  if (code != 0) return code;
  if (d.fileName[0]) {
    char* slash = strrchr(output, '\\');
    if (!slash || !IsValidPackageEntryName((std::string("\\") + d.fileName).c_str()) ||
        strcmp(d.fileName, "..") == 0 || strcmp(d.fileName, ".") == 0 ||
        static_cast<size_t>(slash + 1 - output) + strlen(d.fileName) + 1 > outputSize) {
      LogWriteFile("Package Extract file name invalid", c, output);
      return VYNPKG_EXTRACT_ERROR_INVALIDTARGETFILE;
    }
    strcpy(slash + 1, d.fileName);
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.Get());
  if (!c.folder) {
    // Detach gives the buffer to the package record, so data no longer frees it.
    KeepExtracted(package, reinterpret_cast<uint8_t*>(data.Detach()), size);
  } else if (HasWord(d.file, "unpack")) {
    uint32_t setFlags = 0, clearFlags = 0;
    if (HasWord(d.file, "plain")) clearFlags |= VYNPKG_ENCRYPT;
    if (HasWord(d.file, "encrypt")) setFlags |= VYNPKG_ENCRYPT;
    if (HasWord(d.file, "deflate")) clearFlags |= VYNPKG_COMPRESS;
    if (HasWord(d.file, "compress")) setFlags |= VYNPKG_COMPRESS;
    VYNPACKAGE* nested = OpenNested(bytes, size, output, d.nestedKey, setFlags, clearFlags);
    if (!nested) {
      LogWriteFile("Unable to unpack :file due toVYNPackageCheckHeader error", c, output);
      code = VYNPKG_EXTRACT_ERROR_INVALIDFILE;
    } else {
      // "root" unpacks into the destination folder; otherwise (also for
      // "absolute") into the output path as a folder, inside the destination.
      std::string target = HasWord(d.file, "root") ? std::string(c.folder) : std::string(output);
      // The key in the context is already finished, so kExtractKeyGiven is added to have it taken
      // as it is. The same table and filters apply inside the nested package.
      code = VYNPackageExtract(nested, nullptr, c.table, target.c_str(), c.nameFilter, c.passwordFilter, c.key,
                               c.flags | kExtractKeyGiven);
      if (code != 0) LogWriteFile("Unable to unpack :file due to VYNPackageExtract error", c, output);
      VYNPackageDelete(nested);
    }
  } else {
    // This word sends the entry to disk even when a table was given, as during a mount.
    const bool forceDump = HasWord(d.file, "forcedump");
    const bool useTable = c.table && !forceDump;
    const bool passwordMatch = MatchNameFilter(c.passwordFilter, output, 0) != 0;
    uint8_t* image = reinterpret_cast<uint8_t*>(data.Get());
    DWORD imageSize = size;
    // Content that is already a package is not wrapped a second time. It goes into a table
    // unchanged; on disk its password is changed first if encryption was asked for and the
    // password filter matches.
    if (HasPackageMagic(bytes, size)) {
      if (useTable) {
        if (!SetTableEntry(c.table, output, bytes, size)) code = VYNPKG_EXTRACT_ERROR_ALLOCATEMEMORY;
      } else {
        if (passwordMatch && (c.flags & kExtractEncrypt)) {
          if (!VYNPackageChangePassword(c.key, &imageSize, &image, d.nestedKey)) {
            LogWriteFile("Unable to update package password file", c, output);
            return VYNPKG_EXTRACT_ERROR_PREPAREDATA;
          }
          // The call can hand back another buffer through image, so the holder is pointed at it
          // for the rest of the function and for the final release.
          data.data = reinterpret_cast<char*>(image);
        }
        if (!WriteWholeFile(output, image, imageSize, &code)) {
          LogWriteFile(code == VYNPKG_EXTRACT_ERROR_CREATEFILE ? "Unable to create package file #1"
                                                               : "Unable to write data to file",
                       c, output);
        }
      }
    } else {
      DWORD wrapFlags = 0;
      if (passwordMatch && (c.flags & kExtractCompress)) wrapFlags |= VYNPKG_COMPRESS;
      if (passwordMatch && (c.flags & kExtractEncrypt)) wrapFlags |= VYNPKG_ENCRYPT;
      // With neither flag set the bytes are written as they are. Otherwise image and imageSize are
      // replaced by the wrapped package, so the output below must use them and not size.
      if (wrapFlags) {
        if (!VYNPackageWriteSinglePackage(c.key, nullptr, &image, &imageSize, wrapFlags)) {
          LogWriteFile("Unable to create package file due to VYNPackageWriteSinglePackage", c, output);
          return VYNPKG_EXTRACT_ERROR_WRITEDATA;
        }
        data.data = reinterpret_cast<char*>(image);
      }
      if (useTable) {
        if (!SetTableEntry(c.table, output, image, imageSize)) code = VYNPKG_EXTRACT_ERROR_ALLOCATEMEMORY;
      } else if (!WriteWholeFile(output, image, imageSize, &code)) {
        LogWriteFile(code == VYNPKG_EXTRACT_ERROR_CREATEFILE ? "Unable to create package file #2"
                                                             : "Unable to write data to file",
                     c, output);
      } else {
        // Set only after the file was written and its handle closed. The marks can be combined,
        // and they apply to plain files on disk, not to table entries or to content that is a
        // package.
        DWORD attributes = 0;
        if (StrFindToken(d.file, "+r", 0)) attributes |= FILE_ATTRIBUTE_READONLY;
        if (StrFindToken(d.file, "+h", 0)) attributes |= FILE_ATTRIBUTE_HIDDEN;
        if (StrFindToken(d.file, "+s", 0)) attributes |= FILE_ATTRIBUTE_SYSTEM;
        if (attributes) SetFileAttributesA(output, attributes);
      }
    }
    if (code == VYNPKG_EXTRACT_ERROR_ALLOCATEMEMORY) {
      LogWriteFile("Unable Allocate Memory to Package file system", c, output);
    }
  }
  if (code == 0 && (c.flags & kExtractExecute) && HasWord(d.execute, "immediate")) {
    // A mount puts the entries into the file table only after the whole
    // package was read: a page gets its text from here.
    code = RunExecute(c, d, output, data.data, size);
  }
  // The path is listed whatever code holds at this point, so a file that was only partly written
  // is on the list too.
  if (c.folder && HasWord(d.options, "provisional") && package->provisional) {
    package->provisional->InsertString(output, 0, kListAppend, nullptr, nullptr);
  }
  // Turns a failure that got this far into success. The early returns above, such as a wrong tag
  // or an unreadable reference, keep their codes.
  if (HasWord(d.options, "nofail")) return 0;
  return code;
}

// Serves a mounted package from the virtual file system's table instead of its stream. The table
// stays locked for the whole walk. Finding no match also answers 0, so an in-memory caller has to
// look at extractedData.
int ExtractFromTable(const ExtractContext& c) {
  KeyedList* table = VFSFileTable();
  KeyedListLock lock(table);
  size_t rootLength = strlen(VFSRootPath);
  int counted = 0;
  for (LONG i = 0; i < table->Count(); i++) {
    LLITEM* node = table->GetNodeAt(i);
    if (!LLITEM::IsValid(node)) continue;
    const char* key = static_cast<const char*>(node->key);
    if (!key || !MatchNameFilter(c.nameFilter, key, 0)) continue;
    counted++;
    DWORD size = VFSEntrySize(node);
    if (c.folder) {
      // The root is cut off so that the rest can be placed under the destination: a key made of
      // the root and \docs\a.txt is written to \docs\a.txt below the folder.
      const char* relative = _strnicmp(key, VFSRootPath, rootLength) == 0 ? key + rootLength : key;
      char output[MAX_PATH * 2];
      int code = 0;
      if (!VYNPackageMakeOutputPath(c.folder, relative, output, sizeof(output), c.flags) ||
          !WriteWholeFile(output, static_cast<const uint8_t*>(node->data), size, &code)) {
        LogPrintf("VYNPackageExtractVFSFile: [FAILED] Unable to write data to file - Extract File: \"%s\"", key);
        return VYNPKG_EXTRACT_ERROR_WRITEDATA;
      }
    } else {
      // The table node keeps its own data, so the package record gets a copy that it can wipe and
      // free.
      uint8_t* copy = static_cast<uint8_t*>(MemAlloc(size));
      if (size) memcpy(copy, node->data, size);
      KeepExtracted(c.package, copy, size);
    }
  }
  return 0;
}

}  // namespace

PackageExtractHooks SetPackageExtractHooks(const PackageExtractHooks& hooks) {
  return g_extractHooks.Install(hooks);
}

// A result other than 0 asks the caller to carry on: the file loops then try the entry again,
// while a folder that could not be made is passed over. Without a handler the answer is 0 and the
// failure stands.
int VYNPackageReportExtractError(const char* outputPath, VYNPACKAGE* package, const PackageDirectives* directives,
                                 int code) {
  PackageExtractHooks hooks = g_extractHooks.Get();
  if (!package || !package->errorHandler || !hooks.extractError) return 0;
  return hooks.extractError(hooks.context, package, code, outputPath,
                            directives ? directives->path : "");
}

// Makes the missing levels from left to right: for C:\a\b first C:\a, then C:\a\b. Single failures
// are not looked at; the final test decides, so a folder that something else made in the meantime
// counts as success.
bool CreateFolderPath(const char* path) {
  if (!path || !*path) return false;
  std::string folder = SkipVYNPrefix(path);
  for (char& ch : folder) {
    if (ch == '/') ch = '\\';
  }
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  size_t start = 0;
  if (folder.compare(0, 2, "\\\\") == 0) {
    // The server and the share of a UNC path are not made.
    size_t server = folder.find('\\', 2);
    size_t share = server == std::string::npos ? server : folder.find('\\', server + 1);
    // A path with no part behind the share, such as \\server\share, is only tested for existence.
    if (share == std::string::npos) return IsFolder(folder);
    start = share + 1;
  } else if (folder.size() >= 2 && folder[1] == ':') {
    // Begins behind "C:\", so the drive itself is not treated as a folder to make.
    start = 3;
  }
  for (size_t at = folder.find('\\', start); ; at = folder.find('\\', at + 1)) {
    std::string part = at == std::string::npos ? folder : folder.substr(0, at);
    if (!part.empty() && !IsFolder(part)) CreateDirectoryExt(part.c_str());
    if (at == std::string::npos) break;
  }
  return IsFolder(folder);
}

// Cuts the directives out of the path and stores what is left. The path \a.txt:exec(immediate
// wait):opt(nofail) leaves \a.txt, with "immediate wait" and "nofail" in their fields. A directive
// that is absent leaves its field alone, so the caller must fill the structure first, with zeros
// or with defaults.
int VYNPackageParseDirectives(PackageDirectives* d, const VYNPACKAGE* package, const char* entryPath) {
  if (!d || !entryPath) return 0;
  std::string path = entryPath;
  struct Target {
    const char* keyword;
    char* value;
    size_t size;
  } targets[] = {{":opt(", d->options, sizeof(d->options)},
                 {":ref(", d->reference, sizeof(d->reference)},
                 {":file(", d->file, sizeof(d->file)},
                 {":exec(", d->execute, sizeof(d->execute)}};
  for (const Target& t : targets) {
    size_t at = path.find(t.keyword);
    if (at == std::string::npos) continue;
    size_t open = at + strlen(t.keyword);
    // Counting the depth lets a value hold parentheses: in :file(name=a(1).txt) the inner pair
    // goes to 2 and back to 1, and only the last one reaches 0 and ends the value.
    int depth = 1;
    size_t close = open;
    for (; close < path.size(); close++) {
      if (path[close] == '(') depth++;
      if (path[close] == ')' && --depth == 0) break;
    }
    if (!Copy(t.value, t.size, path.c_str() + open, close - open)) return 0;
    // If the closing parenthesis is missing, close stands at the end of the path, and everything
    // from the keyword on is taken as the value and removed.
    path.erase(at, (close < path.size() ? close + 1 : close) - at);
  }
  if (!Copy(d->path, sizeof(d->path), path.c_str(), path.size())) return 0;
  char spwd[sizeof(d->nestedKey)] = {};
  // A password given in the options becomes the nested key as its MD5 in hex. Without one a nested
  // package is opened with the key of the package around it.
  if (GetParameter(d->options, "spwd", spwd, sizeof(spwd)) && spwd[0]) {
    MD5BufferToHex(strlen(spwd), spwd, d->nestedKey);
  } else if (package) {
    StrCopyBounded(sizeof(d->nestedKey) - 1, d->nestedKey, package->key);
  }
  // Clears the password from the stack; a plain memset on a buffer that is not used again may be
  // dropped by the compiler.
  SecureZeroBytes(spwd, sizeof(spwd));
  GetParameter(d->file, "name", d->fileName, sizeof(d->fileName));
  return 1;
}

// Builds the path an entry is written to and answers 0 if the entry is refused or the result does
// not fit. Without a folder it only turns the slashes, as the path then merely names data kept in
// memory.
int VYNPackageMakeOutputPath(const char* folder, const char* entryPath, char* output, size_t outputSize,
                             DWORD flags) {
  if (!output || !outputSize) return 0;
  std::string entry = entryPath ? entryPath : "";
  for (char& ch : entry) {
    if (ch == '/') ch = '\\';
  }
  if (!folder) return Copy(output, outputSize, entry.c_str(), entry.size());
  // An entry never leaves the destination: no drive, no absolute form, no
  // ".." segment.
  if (IsAbsolutePath(entry.c_str()) || IsURLPath(entry.c_str()) || entry.find(':') != std::string::npos) {
    return 0;
  }
  for (size_t start = 0; start <= entry.size();) {
    size_t end = entry.find('\\', start);
    if (end == std::string::npos) end = entry.size();
    std::string segment = entry.substr(start, end - start);
    // Windows ignores trailing blanks and dots in a name, so a segment like ".. " must be caught
    // too. Trimmed it is empty while the segment is not, and it is refused; a single "." and the
    // empty segment before a leading separator pass.
    std::string trimmed = segment;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '.')) trimmed.pop_back();
    if (segment == ".." || (trimmed.empty() && !segment.empty() && segment != ".")) return 0;
    start = end + 1;
  }
  std::string result = folder;
  if (!result.empty() && (result.back() == '\\' || result.back() == '/')) result.pop_back();
  if (flags & kExtractFile) {
    // The destination is the output itself.
  } else if (entry.empty() || entry == "\\") {
    // The folder itself.
  } else if (flags & kExtractRoot) {
    // Only the last part is kept: \docs\a.txt goes to C:\out\a.txt. Entries from different folders
    // with the same last part therefore share one output path.
    size_t slash = entry.rfind('\\');
    result += '\\';
    result += slash == std::string::npos ? entry : entry.substr(slash + 1);
  } else {
    if (entry[0] != '\\') result += '\\';
    result += entry;
  }
  return Copy(output, outputSize, result.c_str(), result.size());
}

// Extracts the entries that match nameFilter. A filter without wildcards stops the walk after the
// first extracted file; with one, the walk runs to the end. Without a folder the data ends up in
// the package's extractedData. The walk moves the position of the shared stream, so no other
// reader may use the record meanwhile.
int VYNPackageExtract(VYNPACKAGE* package, const PackageDirectives* defaults, KeyedList* table, const char* folder,
                      const char* nameFilter, const char* passwordFilter, const char* newPassword, DWORD flags) {
  if (!package || package->fileBacked) return kExtractNoPackage;
  char key[kPackageKeySize];
  MakePackageKey(key, newPassword ? newPassword : "", (flags & kExtractKeyGiven) ? -1 : 0);
  // The destructor wipes the key on each way out, including the early return for the mounted
  // package.
  struct Wipe {
    char* k;
    ~Wipe() { SecureZeroBytes(k, kPackageKeySize); }
  } wipe{key};
  ExtractContext c{package, table, folder, nameFilter, passwordFilter ? passwordFilter : "", newPassword, key, flags};
  // A mounted record whose content is gone can be read only through the table; kExtractRawVFS
  // chooses that way even while the content is there.
  if (package == VYNPackageMounted() && (flags & kExtractRawVFS || !package->stream.content)) {
    return ExtractFromTable(c);
  }
  const char* folderText = folder ? folder : "";
  PackageStream& s = package->stream;
  // Put back at the end, so a caller that was reading the stream finds it where it was.
  DWORD savedPosition = s.position;
  s.position = 0;
  const bool tagged = package->Flags() & VYNPKG_TAGGED;
  const bool wildcard = IsWildcardFilter(nameFilter);
  int counted = 0;
  int code = 0;
  int nestedFailure = 0;  // a nested package's failure, answered when nothing else was extracted
  // Freed at the single exit below. The loops therefore leave by break and not by return, which
  // also makes sure the position is restored.
  PackageDirectives* d = new PackageDirectives;
  auto logExtract = [&](const char* what) {
    LogPrintf("VYNPackageExtract: [FAILED] %s - Package: \"%s\", Extract To: \"%s\"", what, package->name,
              folderText);
  };
  char output[MAX_PATH * 2];
  if (package->Kind() == VYNPKG_TYPE_SINGLE) {
    if (defaults) {
      *d = *defaults;
    } else {
      memset(d, 0, sizeof(*d));
      StrCopyBounded(sizeof(d->nestedKey) - 1, d->nestedKey, package->key);
    }
    for (;;) {
      code = WriteFileEntry(c, *d, output, sizeof(output));
      if (code == kExtractNotSelected) code = 0;
      if (code == 0 || !VYNPackageReportExtractError(output, package, d, code)) break;
    }
  } else if (package->Kind() != VYNPKG_TYPE_MULTIPLE) {
    code = kExtractNoPackage;
  } else {
    for (;;) {
      package->progress(package, package->name, 0, 0);
      if (Remaining(package) == 0) break;
      if (tagged && !ReadTag(package, kPackageTagOpen)) {
        logExtract("Unable to read Open TAG");
        code = VYNPKG_EXTRACT_ERROR_OPENTAG;
        break;
      }
      uint32_t pathLength = 0;
      // The length covers the type byte and the path: 12 means one type byte and 11 characters. It
      // is checked against the limit and the bytes left before the record is allocated.
      if (!ReadBytes(package, &pathLength, 4) || pathLength < 1 || pathLength > kMaxEntryPathLength ||
          pathLength > Remaining(package)) {
        // Bytes are left but no whole path record: the content is damaged
        // (the clean end of the content was handled above).
        logExtract("Unable to read relative path");
        code = tagged ? VYNPKG_EXTRACT_ERROR_CLOSETAG : VYNPKG_EXTRACT_ERROR_RELATIVEPATH;
        break;
      }
      std::string record(pathLength, '\0');
      ReadBytes(package, &record[0], pathLength);
      char type = record[0];
      std::string entryPath = ReaderEntryPath(record.c_str() + 1);
      // Reset for each record, so that directives of one entry do not carry over to the next.
      if (defaults) {
        *d = *defaults;
      } else {
        memset(d, 0, sizeof(*d));
      }
      if (!VYNPackageParseDirectives(d, package, entryPath.c_str())) {
        logExtract("Unable to parse directives");
        code = VYNPKG_EXTRACT_ERROR_PARSEDIRECTIVES;
        break;
      }
      bool selected = d->reference[0] || MatchNameFilter(nameFilter, d->path, 0);
      bool stop = false;
      // A folder record has no length or content behind its path, so nothing is skipped for it.
      if (selected && type == VYNPKG_CONTENT_TYPE_FOLDER) {
        if (!VYNPackageMakeOutputPath(folder, d->path, output, sizeof(output), flags)) {
          LogWriteFile("Package Extract file name invalid", c, d->path);
          code = VYNPKG_EXTRACT_ERROR_INVALIDTARGETFILE;
          break;
        }
        if (folder) {
          if (HasWord(d->options, "provisional")) package->provisional->InsertString(output, 0, kListAppend, nullptr, nullptr);
          // Checked in this order: a table needs no folder on disk unless the entry is forced
          // there, and the error handler is asked only when making the folder failed. Its consent
          // counts as made, and the folder is not tried again.
          bool made = (table && !HasWord(d->file, "forcedump")) || CreateFolderPath(output) ||
                      VYNPackageReportExtractError(output, package, d, VYNPKG_EXTRACT_ERROR_CREATEFOLDER);
          if (!made) {
            LogPrintf("VYNPackageExtract: [FAILED] Unable to create Folder: \"%s\" - Package: \"%s\", Extract To: "
                      "\"%s\"",
                      output, package->name, folderText);
            code = VYNPKG_EXTRACT_ERROR_CREATEFOLDER;
            break;
          }
        }
        counted++;
      } else if (selected && type == VYNPKG_CONTENT_TYPE_FILE) {
        // Start of the content length, where each repeated try has to begin.
        DWORD dataStart = s.position;
        for (;;) {
          code = WriteFileEntry(c, *d, output, sizeof(output));
          if (code == 0 || code == kExtractNotSelected) break;
          if (!VYNPackageReportExtractError(output, package, d, code)) break;
          s.position = dataStart;
        }
        if (code == kExtractNotSelected) {
          code = 0;
        } else if (code != 0) {
          break;
        } else {
          counted++;
          // Takes effect only at the end of the pass, after the entry's closing tag was checked.
          if (!wildcard) stop = true;
        }
      } else if (type == VYNPKG_CONTENT_TYPE_FILE) {
        // An entry that is not wanted must still be read in full, since the next record begins
        // right behind it.
        uint32_t length = 0;
        if (!ReadBytes(package, &length, 4)) {
          logExtract("Unable to read Content Length");
          code = VYNPKG_EXTRACT_ERROR_CONTENTLENGTH;
          break;
        }
        if (tagged && !ReadTag(package, kPackageTagContentOpen)) {
          logExtract("Unable to read Open TAG");
          code = VYNPKG_EXTRACT_ERROR_OPENTAG;
          break;
        }
        if (length > Remaining(package)) {
          logExtract("Unable to Skip File Data");
          code = VYNPKG_EXTRACT_ERROR_SKIPDATA;
          break;
        }
        // A filter can reach into a nested package: \sub.vyn\docs\a.txt with the entry \sub.vyn
        // gives a prefix of 8, and the nested walk gets \docs\a.txt. Requiring a separator at that
        // place keeps an entry named \sub from matching.
        size_t prefix = strlen(d->path);
        if ((flags & kExtractRecursive) && nameFilter && prefix && _strnicmp(nameFilter, d->path, prefix) == 0 &&
            nameFilter[prefix] == '\\') {
          // An entry that is no package (a plain file whose name begins the
          // filter) is passed by: a later entry may be the one asked for.
          // A nested package that fails is offered to the error handler; its
          // code is the answer only when nothing else is extracted.
          for (;;) {
            // Works on the bytes in place, and the nested record has a stream position of its own.
            // This one stays put, so the record can be opened again for another try and the
            // content is skipped once afterwards.
            VYNPACKAGE* nested = OpenNested(s.content + s.position, length, d->path, d->nestedKey, 0, 0);
            if (!nested) break;
            int nestedCode = VYNPackageExtract(nested, nullptr, table, folder, nameFilter + prefix, passwordFilter,
                                               key, flags | kExtractKeyGiven);
            if (nestedCode == 0 && nested->extractedData) {
              // Moves the nested result up one level and clears the nested pointers before that
              // record is deleted. When writing to a folder extractedData stays null, so the walk
              // goes on to later entries.
              KeepExtracted(package, nested->extractedData, nested->extractedSize);
              nested->extractedData = nullptr;
              nested->extractedSize = 0;
              stop = true;
              counted++;
            }
            VYNPackageDelete(nested);
            if (nestedCode == 0 || HasWord(d->options, "nofail")) break;
            const char* reported = VYNPackageMakeOutputPath(folder, d->path, output, sizeof(output), flags)
                                       ? output
                                       : d->path;
            if (VYNPackageReportExtractError(reported, package, d, nestedCode)) continue;
            nestedFailure = nestedCode;
            break;
          }
        }
        VYNPackageSkip(package, length);
        if (tagged && !ReadTag(package, kPackageTagContentClose)) {
          logExtract("Unable to read Close TAG");
          code = VYNPKG_EXTRACT_ERROR_CLOSETAG;
          break;
        }
      }
      if (tagged && !ReadTag(package, kPackageTagClose)) {
        logExtract("Unable to read Close TAG");
        code = VYNPKG_EXTRACT_ERROR_CLOSETAG;
        break;
      }
      if (stop) break;
    }
  }
  delete d;
  s.position = savedPosition;
  if (wildcard && counted > 0 && code == 0) return 0;
  // Nothing was counted and the walk itself had no error: the last nested failure is the answer,
  // or 0 if there was none. A result of 0 thus does not prove that an entry matched.
  if (code == 0 && counted == 0) return nestedFailure;
  return code;
}

void SetRawVFSAccess(BOOL enabled) { g_rawVFSAccess = enabled; }
// Points to the static buffer, which the next successful mount overwrites; callers must not free
// it.
const char* MountedPackageInstanceName() { return g_instanceName; }

// Answers 1 when the entries are mounted. taken tells apart whether the record itself became the
// mounted one: adding to an existing mount brings in the entries but leaves the record with the
// caller, so the result is 1 with taken false.
int VYNCCMountPackage(VYNPACKAGE* package, const char* subfolder, DWORD mode, bool* taken) {
  if (taken) *taken = false;
  if (!package) return 0;
  char configured[kPackagePasswordSize + 1] = {};
  char builtIn[kPackagePasswordSize + 1] = {};
  GetPackagePassword(configured, 0);
  GetPackagePassword(builtIn, 1);
  bool passwordConfigured = strcmp(configured, builtIn) != 0;
  SecureZeroBytes(configured, sizeof(configured));
  SecureZeroBytes(builtIn, sizeof(builtIn));
  // Once the configured password differs from the built-in one, only packages whose header carries
  // the encryption flag are mounted.
  if (passwordConfigured && !(package->header.flags & VYNPKG_ENCRYPT)) {
    LogPrintf("VYNCCMountPackage: [FAILED] \"%s\" - Package is not encrypted", package->name);
    return 0;
  }
  if (!VFSRootPath[0]) InitVFSRootPath(VFSRootPath);
  std::string root = VFSRootPath;
  // A subfolder that is null, empty or one character long means the root itself. A longer one must
  // begin with exactly one separator: \app is accepted, while app and \\app are refused.
  if (subfolder && strlen(subfolder) > 1) {
    bool oneSeparator = (subfolder[0] == '\\' || subfolder[0] == '/') && subfolder[1] != '\\' && subfolder[1] != '/';
    if (!oneSeparator) return 0;
    root += subfolder;
  }
  // Read the whole package into a table of its own first.
  KeyedListHolder staging;
  // A failure here returns before the present mount was touched. Entries marked for immediate
  // execution run during this call, when the new files are not yet in the virtual file system.
  int code = VYNPackageExtract(package, nullptr, staging.List(), root.c_str(), "*", "", "", kExtractExecute);
  if (code != 0) {
    LogPrintf("VYNCCMountPackage: [FAILED] \"%s\" - Code: %d", package->name, code);
    return 0;
  }
  // One mount at a time: the mounted record is replaced, and its ownership
  // decided, as one step.
  SectionLock mounting(VYNPackageMountLock());
  VYNPACKAGE* current = VYNPackageMounted();
  if (!(mode & kMountAdd)) {
    VFSClearTable();
    VYNPackageSetMounted(package);
    // A page's package object may still hold the record mounted before.
    if (current && current != package) VYNPackageRetire(current);
  } else if (!current) {
    VYNPackageSetMounted(package);
  }
  {
    KeyedListLock lock(staging.List());
    for (LONG i = 0; i < staging->Count(); i++) {
      LLITEM* node = staging->GetNodeAt(i);
      if (!node) continue;
      VFSAddEntry(static_cast<const char*>(node->key), node->data, static_cast<DWORD>(node->user2));
    }
  }
  StrCopyBounded(sizeof(g_instanceName) - 1, g_instanceName, package->header.id);
  bool mounted = VYNPackageMounted() == package;
  if (taken) *taken = mounted;
  // Decided last, after taken was set. If the record has no content left after this,
  // VYNPackageExtract reads the mounted entries from the table.
  if (!g_rawVFSAccess && mounted) VYNPackageClose(package, nullptr, 0);
  return 1;
}
