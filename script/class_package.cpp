// Package objects (VYNPackage).
#include "script/class_package.h"

#include <cstring>
#include <string>

#include "package/load_cache.h"
#include "package/package.h"
#include "package/package_extract.h"
#include "package/vfs.h"
#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/text.h"
#include "script/class_support.h"
#include "script/return_object.h"
#include "script/system_area.h"
#include "script/text_encoding.h"

namespace {

// Answers a page's calls on a package object. PackageObjectDispatch makes and frees the object's
// PackageData on housekeeping calls, sends construction to ConstructPackage, and passes method
// calls, once their argument count fits, to Run as a PackageCall. A handler answers with a return
// object holding an error code and often a Value; a null answer from it turns into
// DISP_E_BADPARAMCOUNT. The object holds one package at a time, either its own, opened or created
// from the path, or the mounted one, which it only borrows. PackageExtractErrorToPage takes
// extraction errors back to the page's function.
enum PackageMember : DISPID {
  kCreate = 1,
  kOpen = 2,
  kClose = 3,
  kGetInfo = 4,
  kSetCustom = 5,
  kAddData = 6,
  kGetData = 7,
  kAddFile = 8,
  kAddFolder = 9,
  kExtract = 10,
  kGetContent = 11,
  kSetContent = 12,
  kOnExtractError = 13,
  kSetPassword = 14,
  kPackageRemove = 15,
  kPackageChange = 16,
};

// Two names may share one DISPID: Get and GetData, Remove and RemoveData, Change and ChangeData
// each reach the same handler.
const ClassMember kPackageMembers[] = {
    {kCreate, L"Create", kMemberKindMethod},       {kOpen, L"Open", kMemberKindMethod},
    {kClose, L"Close", kMemberKindMethod},         {kGetInfo, L"GetInfo", kMemberKindMethod},
    {kSetCustom, L"SetCustom", kMemberKindMethod}, {kAddData, L"AddData", kMemberKindMethod},
    {kGetData, L"GetData", kMemberKindMethod},     {kGetData, L"Get", kMemberKindMethod},
    {kAddFile, L"AddFile", kMemberKindMethod},     {kAddFolder, L"AddFolder", kMemberKindMethod},
    {kExtract, L"Extract", kMemberKindMethod},     {kGetContent, L"GetContent", kMemberKindMethod},
    {kSetContent, L"SetContent", kMemberKindMethod},
    {kOnExtractError, L"onextracterror", kMemberKindProperty},
    {kSetPassword, L"SetPassword", kMemberKindMethod},
    {kPackageRemove, L"Remove", kMemberKindMethod},       {kPackageRemove, L"RemoveData", kMemberKindMethod},
    {kPackageChange, L"Change", kMemberKindMethod},       {kPackageChange, L"ChangeData", kMemberKindMethod},
};

constexpr size_t kCustomTextLimit = 64;
constexpr LONG kPackageStatusOutOfRange = 107;
constexpr LONG kStatusNotAcceptable = 501;

struct PackageData {
  // Set once by the constructor. Open on an empty path takes the mounted package instead of a
  // file.
  std::string path;
  // Null until Create or Open succeeds, and both refuse while it is set, so a page must Close
  // before it opens again.
  VYNPACKAGE* package = nullptr;
  // The record is the mounted package, shared with the virtual file system
  // (held: it outlives a mount of another package until it is let go).
  bool shared = false;
  // The page's onextracterror function (interface-table cookie, 0 none). The
  // object keeps it, so that it may be set before a package is open; every
  // package the object opens or makes carries it.
  DWORD errorHandler = 0;
};

PackageData* PackageDataOf(CVYNDispatchEx* object) { return static_cast<PackageData*>(object->nativeRecord); }

// Closes and deletes the object's record (the mounted package is only let go).
int ClosePackage(PackageData* data, int force) {
  if (!data->package) return 1;
  if (data->shared) {
    VYNPackageLetGo(data->package);
    data->package = nullptr;
    data->shared = false;
    return 1;
  }
  // When the close is refused the record stays with the object, which remains open, and the page
  // can call Close again with another force value.
  int closed = VYNPackageClose(data->package, nullptr, force);
  if (closed) {
    VYNPackageDelete(data->package);
    data->package = nullptr;
  }
  return closed;
}

// One call: its arguments and its answer.
struct PackageCall {
  CVYNDispatchEx* object;
  PackageData* data;
  DISPPARAMS* params;
  UINT count;

  // Reads one argument as ANSI text. A null conversion result becomes an empty string, and the
  // heap copy is freed here, so callers have nothing to free.
  std::string Text(UINT position) const {
    char* text = ScriptArgAnsi(params, position);
    std::string out(text ? text : "");
    MemFree(text);
    return out;
  }
  LONG Int(UINT position, LONG fallback = 0) const { return ScriptArgInt(params, position, fallback); }

  CVYNDispatchEx* Error(LONG code) const {
    return VYNCreateReturnObject(object->OwnerWindow(), code, 0, static_cast<ULONG>(-1), 1);
  }
  // Value tells whether the work itself succeeded: Success(0) means the call was valid but, say,
  // the file could not be added, and no error code is given.
  CVYNDispatchEx* Success(LONG value) const {
    CVYNDispatchEx* out = Error(0);
    VYNAddIntProperty(out, L"Value", value);
    return out;
  }
};

// Kind 0 is a package with one content as a whole, used with GetContent and SetContent; other
// kinds hold named entries, which Remove and Change need.
bool IsEntryPackage(const VYNPACKAGE* package) { return package->Kind() != 0; }

CVYNDispatchEx* Create(const PackageCall& call) {
  if (call.data->package) return call.Error(kStatusAlreadyExists);
  if (call.count < 1 || call.count > 3) return nullptr;
  // Arguments are counted from the end: (flags), (password, flags) or (kind, password, flags).
  // With three, count - 2 is 1 for the password and count - 1 is 2 for the flags; without a kind
  // argument the kind is 1.
  uint32_t kind = call.count == 3 ? static_cast<uint32_t>(call.Int(0, 1)) : 1;
  std::string password = call.count >= 2 ? call.Text(call.count - 2) : std::string();
  uint32_t flags = static_cast<uint32_t>(call.Int(call.count - 1));
  call.data->package = VYNPackageCreate(flags, call.data->path.c_str(), kind, password.c_str());
  if (call.data->package) {
    // ownerObject takes no reference; the object deletes its own package when it closes it or is
    // destroyed, so the pointer goes with it.
    call.data->package->ownerObject = call.object;
    call.data->package->errorHandler = call.data->errorHandler;
  }
  return call.Success(call.data->package ? 1 : 0);
}

CVYNDispatchEx* Open(const PackageCall& call) {
  if (call.data->package) return call.Error(kStatusAlreadyExists);
  if (call.count < 1 || call.count > 2) return nullptr;
  std::string password = call.Text(0);
  LONG keyMode = call.count == 2 ? call.Int(1) : 0;
  if (call.data->path.empty()) {
    // The mounted package, shared: read and held as one step, so a mount
    // of another package cannot retire it in between.
    call.data->package = VYNPackageHoldMounted();
    call.data->shared = call.data->package != nullptr;
  } else {
    call.data->package = VYNPackageOpen(call.data->path.c_str(), password.c_str(),
                                        VYNPackageDefaultProgress, keyMode);
  }
  // A mounted package can have other holders, so this object's owner and error function are not
  // written into it.
  if (call.data->package && !call.data->shared) {
    call.data->package->ownerObject = call.object;
    call.data->package->errorHandler = call.data->errorHandler;
  }
  return call.Success(call.data->package ? 1 : 0);
}

CVYNDispatchEx* GetPackageInfo(const PackageCall& call) {
  VYNPACKAGE* package = call.data->package;
  CVYNDispatchEx* out = call.Error(0);
  VYNAddStringPropertyA(out, L"FullPath", package->name);
  char id[kPackageIdSize + 1] = {};
  memcpy(id, package->header.id, kPackageIdSize);
  VYNAddStringPropertyA(out, L"UUID", id);
  VYNAddStringPropertyA(out, L"Custom", package->customText);
  VYNAddUIntProperty(out, L"Version", package->header.versionMajor);
  VYNAddUIntProperty(out, L"Release", package->header.versionMinor);
  VYNAddUIntProperty(out, L"Build", package->header.build);
  VYNAddUIntProperty(out, L"Type", package->Kind());
  VYNAddUIntProperty(out, L"Flags", package->Flags());
  VYNAddDoubleProperty(out, L"FilesCount", package->header.entryCount);
  VYNAddDoubleProperty(out, L"FilesSize", package->header.totalBytes);
  return out;
}

// The extracted entry in the encoding the options name.
CVYNDispatchEx* ContentAnswer(const PackageCall& call, int code, const std::string& options) {
  VYNPACKAGE* package = call.data->package;
  CVYNDispatchEx* out = call.Error(code);
  if (code == 0) {
    const char* bytes = reinterpret_cast<const char*>(package->extractedData);
    size_t size = bytes ? package->extractedSize : 0;
    DWORD format = 0;
    const char* words = options.c_str();
    // The option words are tested in this order, so utf-16 wins when both are named; with neither,
    // the normalised text is added as ANSI.
    if (StrFindToken(words, "utf-16", 0)) {
      std::string text = NormalizeTextEncoding(bytes, size, &format);
      VYNAddStringProperty(out, L"Content", AnsiToWide(text).c_str());
    } else if (StrFindToken(words, "utf-8", 0)) {
      std::string text = WideToUtf8(AnsiToWide(NormalizeTextEncoding(bytes, size, &format)));
      VYNAddStringPropertyA(out, L"Content", text.c_str());
    } else {
      VYNAddStringPropertyA(out, L"Content", NormalizeTextEncoding(bytes, size, &format).c_str());
    }
    // This is the byte count before any conversion, so it can differ from the length of Content.
    // Pages find the property under this exact spelling.
    VYNAddUIntProperty(out, L"ContentLenght", static_cast<ULONG>(size));
    VYNAddUIntProperty(out, L"ContentFormat", format);
  }
  // Freed on failure too; clearing the record afterwards keeps a later call from reading or
  // freeing the same buffer.
  MemFree(package->extractedData);
  package->extractedData = nullptr;
  package->extractedSize = 0;
  return out;
}

CVYNDispatchEx* GetData(const PackageCall& call) {
  if (call.count < 1 || call.count > 2) return nullptr;
  std::string name = call.Text(0);
  std::string options = call.count == 2 ? call.Text(1) : std::string();
  // With no destination path the entry is left in package->extractedData, which ContentAnswer
  // turns into text and frees.
  int code = VYNPackageExtract(call.data->package, nullptr, nullptr, nullptr, name.c_str(), "*",
                               nullptr, PackageOptionFlags(options.c_str()));
  return ContentAnswer(call, code, options);
}

// Adds a source folder under an entry path; 0 after cutting the content back
// on the first failure.
int AddFolderTree(VYNPACKAGE* package, const std::string& entryPath, const std::string& source,
                  const std::string& filter, LONG flags) {
  // The folder gets an entry of its own, type '0' with no data, when its entry path passes the
  // filter. Files below are matched by their source path instead, and a folder that fails the
  // filter is still walked.
  if (MatchNameFilter(filter.c_str(), entryPath.c_str(), 0) &&
      !VYNPackageAddData(package, entryPath.c_str(), '0', nullptr, 0)) {
    return 0;
  }
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((source + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 1;
  int ok = 1;
  std::string prefix = entryPath;
  if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
  do {
    // Skips . and .., without which the recursion would not end, and with them every file or
    // folder whose name starts with a dot.
    if (found.cFileName[0] == '.') continue;
    std::string path = source + "\\" + found.cFileName;
    std::string entry = prefix + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (flags & 1) ok = AddFolderTree(package, entry, path, filter, flags);
    } else if (MatchNameFilter(filter.c_str(), path.c_str(), 0)) {
      ok = VYNPackageAddFile(package, entry.c_str(), path.c_str());
    }
  } while (ok && FindNextFileA(find, &found));
  FindClose(find);
  return ok;
}

CVYNDispatchEx* AddFolder(const PackageCall& call) {
  VYNPACKAGE* package = call.data->package;
  // Seeking to the end gives the offset to return to. With the entry count and byte total it forms
  // the state that a failed walk restores, so that a half-added folder is not kept.
  DWORD end = VYNPackageSeek(FILE_END, 0, package);
  uint32_t count = package->header.entryCount;
  double total = package->header.totalBytes;
  char* source = VariantToResolvedPath(ScriptArg(call.params, 1), MAX_PATH, TRUE);
  std::string folder(source ? source : "");
  MemFree(source);
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  int ok = AddFolderTree(package, call.Text(0), folder, call.Text(2), call.Int(3));
  if (!ok) {
    VYNPackageSeek(FILE_BEGIN, static_cast<LONG>(end), package);
    VYNPackageTruncate(package);
    package->header.entryCount = count;
    package->header.totalBytes = total;
  }
  return call.Success(ok);
}

// True for a package object of this process whose record is the mounted
// package.
bool HoldsMountedPackage(IDispatch* value) {
  // The callback is compared before the record is read, because another class's nativeRecord may
  // have a different type.
  CVYNDispatchEx* object = value ? CVYNDispatchEx::FromUnknown(value) : nullptr;
  if (!object || object->Callback() != PackageObjectDispatch || !object->nativeRecord) return false;
  VYNPACKAGE* package = PackageDataOf(object)->package;
  return package && package == VYNPackageMounted();
}

// Extract(mounted package object, mount path, entry, ...): the entry is read
// into memory and set into the mounted package's file table.
CVYNDispatchEx* ExtractIntoMount(const PackageCall& call) {
  std::string target = call.Text(1);
  std::string entry = call.Text(2);
  VYNPACKAGE* package = call.data->package;
  int code = VYNPackageExtract(package, nullptr, nullptr, nullptr, entry.c_str(), "*", nullptr,
                               kExtractRecursive);
  if (code == 0) {
    InitVFSRootPath(VFSRootPath);
    std::string path = VFSRootPath;
    // A separator is put in only when the target has none: docs\a.txt is joined to the root with a
    // backslash, and \docs\a.txt is added as it stands.
    if (target.empty() || (target[0] != '\\' && target[0] != '/')) path += '\\';
    path += target;
    if (!package->extractedData ||
        !VFSAddEntry(path.c_str(), package->extractedData, package->extractedSize)) {
      code = VYNPKG_EXTRACT_ERROR_CREATEFILE;
    }
  }
  MemFree(package->extractedData);
  package->extractedData = nullptr;
  package->extractedSize = 0;
  return call.Error(code);
}

CVYNDispatchEx* Extract(const PackageCall& call) {
  if (call.count < 1 || call.count > 5) return nullptr;
  const VARIANT* first = ScriptArg(call.params, 0);
  // An object as first argument selects the mount form, which takes exactly five arguments and
  // only an object holding the package mounted now.
  if (first && V_VT(first) == VT_DISPATCH) {
    if (call.count != 5 || !HoldsMountedPackage(V_DISPATCH(first))) return call.Error(kStatusNotAcceptable);
    return ExtractIntoMount(call);
  }
  char* resolved = VariantToResolvedPath(first, MAX_PATH, TRUE);
  std::string destination(resolved ? resolved : "");
  MemFree(resolved);
  std::string nameFilter = call.count >= 2 ? call.Text(1) : "*";
  // Positions shift with the count. Three arguments are destination, names, options; four put the
  // new password before the options; five add the password filter in third place. So the new
  // password, at count - 2, is position 2 of four and 3 of five.
  std::string passwordFilter = call.count == 5 ? call.Text(2) : "*";
  std::string newPassword = call.count >= 4 ? call.Text(call.count - 2) : std::string();
  std::string options = call.count >= 3 ? call.Text(call.count - 1) : std::string();
  int code = VYNPackageExtract(call.data->package, nullptr, nullptr, destination.c_str(),
                               nameFilter.c_str(), passwordFilter.c_str(),
                               newPassword.empty() ? nullptr : newPassword.c_str(),
                               PackageOptionFlags(options.c_str()));
  return call.Error(code);
}

CVYNDispatchEx* ChangeEntry(const PackageCall& call, bool remove) {
  std::string name = call.Text(0);
  // Remove takes (name, options), Change takes (name, source, options). With the word
  // directcontent the source argument is the content itself, otherwise a path to read.
  std::string options = call.Text(remove ? 1 : 2);
  std::string bytes;
  if (!remove) {
    if (StrFindToken(options.c_str(), "directcontent", 0)) {
      bytes = call.Text(1);
    } else {
      char* source = VariantToResolvedPath(ScriptArg(call.params, 1), MAX_PATH, TRUE);
      char* buffer = nullptr;
      DWORD size = 0;
      // A failed read ends the call before the package is touched. The bytes are copied, so both
      // buffers can be freed on either path.
      bool read = source && ReadFileToBuffer(source, &buffer, &size) && buffer && size != 0xFFFFFFFF;
      if (read) bytes.assign(buffer, size);
      MemFree(buffer);
      MemFree(source);
      if (!read) return call.Success(0);
    }
  }
  // Null data goes with removal. New content of zero length still passes a non-null pointer, since
  // std::string::data gives one for an empty string.
  int code = VYNPackageChangeEntry(call.data->package, name.c_str(), remove ? nullptr : bytes.data(),
                                   remove ? 0 : static_cast<DWORD>(bytes.size()),
                                   PackageOptionFlags(options.c_str()));
  return call.Success(code == 0 ? 1 : 0);
}

// Expected argument counts: {min, max}.
struct PackageCountRange {
  UINT low;
  UINT high;
};

// The default range has low above high, which no count can meet; PackageObjectDispatch reads it as
// no such method.
PackageCountRange PackageCountsOf(DISPID member) {
  switch (member) {
    case kCreate: return {1, 3};
    case kOpen: return {1, 2};
    case kClose: return {0, 1};
    case kGetInfo: return {0, 1};
    case kSetCustom: return {1, 1};
    case kAddData: return {4, 4};
    case kGetData: return {1, 2};
    case kAddFile: return {3, 3};
    case kAddFolder: return {4, 4};
    case kExtract: return {1, 5};
    case kGetContent: return {0, 1};
    case kSetContent: return {1, 1};
    case kSetPassword: return {2, 3};
    case kPackageRemove: return {2, 2};
    case kPackageChange: return {3, 3};
    default: return {1, 0};
  }
}

// The first switch handles members that work without a package. The check after it lets the second
// one use package without a null test.
CVYNDispatchEx* Run(const PackageCall& call, DISPID member) {
  PackageData* data = call.data;
  switch (member) {
    case kCreate: return Create(call);
    case kOpen: return Open(call);
    case kClose: {
      int closed = ClosePackage(data, call.count ? call.Int(0) : 0);
      return call.Success(closed);
    }
    case kSetPassword:
      // Nothing is re-keyed here: say so rather than report a change that
      // did not happen.
      return call.Error(data->package ? kStatusNotPrepared : kStatusNotSupported);
    default:
      break;
  }
  if (!data->package) return call.Error(kStatusNotPrepared);
  VYNPACKAGE* package = data->package;
  switch (member) {
    case kGetInfo: return GetPackageInfo(call);
    case kSetCustom: {
      std::string text = call.Text(0);
      // The limit counts ANSI bytes: 64 pass, 65 are refused before the old text is cleared.
      if (text.size() > kCustomTextLimit) return call.Error(kPackageStatusOutOfRange);
      // Clearing first keeps the tail of a longer old text from showing behind a shorter new one.
      memset(package->customText, 0, sizeof(package->customText));
      memcpy(package->customText, text.data(), text.size());
      package->modified = TRUE;
      return call.Success(1);
    }
    case kAddData: {
      std::string entry = call.Text(0);
      std::string type = call.Text(1);
      std::string bytes = call.Text(2);
      // Only the first character of the type counts, and an empty one becomes '1'.
      return call.Success(VYNPackageAddData(package, entry.c_str(), type.empty() ? '1' : type[0],
                                            bytes.data(), static_cast<DWORD>(bytes.size())));
    }
    case kGetData: return GetData(call);
    case kAddFile: {
      std::string entry = call.Text(0);
      char* source = VariantToResolvedPath(ScriptArg(call.params, 1), MAX_PATH, TRUE);
      int added = VYNPackageAddFile(package, entry.c_str(), source ? source : "");
      MemFree(source);
      return call.Success(added);
    }
    case kAddFolder: return AddFolder(call);
    case kExtract: return Extract(call);
    case kGetContent: {
      if (IsEntryPackage(package)) return call.Error(kStatusNotApplicable);
      std::string options = call.count ? call.Text(0) : std::string();
      int code = VYNPackageExtract(package, nullptr, nullptr, nullptr, "*", "*", nullptr, 0);
      return ContentAnswer(call, code, options);
    }
    case kSetContent: {
      if (IsEntryPackage(package)) return call.Error(kStatusNotApplicable);
      std::string text = call.Text(0);
      // The old content is cut off from the start before writing, so a shorter text leaves none of
      // it; if the cut fails nothing is written.
      VYNPackageSeek(FILE_BEGIN, 0, package);
      int written = VYNPackageTruncate(package) &&
                    VYNPackageWriteBuffer(static_cast<DWORD>(text.size()), package, text.data());
      package->modified = TRUE;
      return call.Success(written);
    }
    case kPackageRemove:
    case kPackageChange:
      if (!IsEntryPackage(package)) return call.Error(kStatusNotApplicable);
      return ChangeEntry(call, member == kPackageRemove);
    default:
      return nullptr;
  }
}

// onextracterror: put replaces the function (the old one is let go), get
// answers the current one (null when none).
HRESULT ErrorHandlerProperty(PackageData* data, WORD flags, DISPPARAMS* params, VARIANT* result) {
  if (IsPropertyPut(flags)) {
    if (ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
    const VARIANT* value = ScriptArg(params, 0);
    IDispatch* function = value && V_VT(value) == VT_DISPATCH ? V_DISPATCH(value) : nullptr;
    // The new function is registered before the old cookie is revoked, so setting the same
    // function again does not let it go in between.
    DWORD cookie = function ? GITRegisterInterface(function) : 0;
    if (data->errorHandler) GITRevokeInterface(data->errorHandler);
    data->errorHandler = cookie;
    if (data->package && !data->shared) data->package->errorHandler = cookie;
    return S_OK;
  }
  if (!IsPropertyGet(flags)) return DISP_E_MEMBERNOTFOUND;
  if (result) {
    // The reference from the interface table passes to the caller with the result, so it is
    // fetched only when a result is wanted.
    IDispatch* function = data->errorHandler ? GITGetIDispatch(data->errorHandler) : nullptr;
    if (function) {
      V_VT(result) = VT_DISPATCH;
      V_DISPATCH(result) = function;
    } else {
      V_VT(result) = VT_NULL;
    }
  }
  return S_OK;
}

HRESULT ConstructPackage(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  if (ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
  CVYNDispatchEx* instance = NewClassInstance(classObject, VYNPackageGetDispID, PackageObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  char* path = VariantToResolvedPath(ScriptArg(params, 0), MAX_PATH, TRUE);
  // Relies on the register call having made PackageData. A path that cannot be resolved is stored
  // as empty, and Open then takes the mounted package.
  PackageDataOf(instance)->path = path ? path : "";
  MemFree(path);
  RegisterClassMembers(instance, kPackageMembers, sizeof(kPackageMembers) / sizeof(kPackageMembers[0]));
  DispatchExSetResult(instance, 1, 1, static_cast<ULONG>(-1), 4);
  return AnswerObject(result, instance);
}

}  // namespace

// Turns a list of words split at blanks, commas or semicolons into flags, in either case. Unknown
// words add nothing, so words read elsewhere, such as utf-8 or directcontent, may stand in the
// same text. "Recursive, file" splits into Recursive, an empty word and file, and gives
// kExtractRecursive | kExtractFile.
DWORD PackageOptionFlags(const char* options) {
  static const struct {
    const char* word;
    DWORD flag;
  } kWords[] = {
      {"recursive", kExtractRecursive}, {"rawvfs", kExtractRawVFS},     {"root", kExtractRoot},
      {"file", kExtractFile},           {"encrypt", kExtractEncrypt},   {"compress", kExtractCompress},
      {"execute", kExtractExecute},
  };
  DWORD flags = 0;
  std::string words = options ? options : "";
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find_first_of(" ,;", at);
    std::string word = words.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (const auto& known : kWords)
      if (lstrcmpiA(word.c_str(), known.word) == 0) flags |= known.flag;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return flags;
}

// Calls the page's function and returns 1 when its answer converts to a nonzero number. No
// function, a failed call and an answer that is no number all give 0.
int PackageExtractErrorToPage(void*, VYNPACKAGE* package, int code, const char* outputPath,
                              const char* entryPath) {
  if (!package || !package->errorHandler) return 0;
  IDispatch* function = GITGetIDispatch(package->errorHandler);
  if (!function) return 0;
  // Arguments go in reverse order: code, output path, entry path, package.
  VARIANT args[4];
  // Initialised first because all four are cleared at the end, also when there is no owner and
  // args[0] stays empty.
  for (VARIANT& arg : args) VariantInit(&arg);
  V_VT(&args[3]) = VT_I4;
  V_I4(&args[3]) = code;
  V_VT(&args[2]) = VT_BSTR;
  V_BSTR(&args[2]) = SysAllocString(AnsiToWide(outputPath ? outputPath : "").c_str());
  V_VT(&args[1]) = VT_BSTR;
  V_BSTR(&args[1]) = SysAllocString(AnsiToWide(entryPath ? entryPath : "").c_str());
  CVYNDispatchEx* owner = static_cast<CVYNDispatchEx*>(package->ownerObject);
  if (owner) {
    V_VT(&args[0]) = VT_DISPATCH;
    V_DISPATCH(&args[0]) = static_cast<IDispatchEx*>(owner);
    // VariantClear releases the object held in args[0], so it needs a reference of its own.
    owner->AddRef();
  }
  DISPPARAMS call = {args, nullptr, 4, 0};
  VARIANT answer;
  VariantInit(&answer);
  HRESULT hr = function->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &call, &answer, nullptr,
                                nullptr);
  int retry = 0;
  VARIANT number;
  VariantInit(&number);
  // A script's true converts to -1 and gives 1; undefined arrives as an empty value and converts
  // to 0.
  if (SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&number, &answer, 0, VT_I4))) retry = V_I4(&number) != 0;
  VariantClear(&number);
  VariantClear(&answer);
  for (VARIANT& arg : args) VariantClear(&arg);
  function->Release();
  return retry;
}

HRESULT VYNPackageGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                            DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT PackageObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new PackageData;
    } else if (object->CallState() == kCallStateDestroy) {
      PackageData* data = PackageDataOf(object);
      if (data) {
        // Destruction does not ask whether an own package closed: it is deleted either way, unlike
        // in ClosePackage. A mounted one is only let go.
        if (data->shared) {
          VYNPackageLetGo(data->package);
        } else if (data->package) {
          VYNPackageClose(data->package, nullptr, 0);
          VYNPackageDelete(data->package);
        }
        if (data->errorHandler) GITRevokeInterface(data->errorHandler);
        delete data;
      }
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  if (IsConstructCall(flags)) return ConstructPackage(object, params, result);
  PackageData* data = PackageDataOf(object);
  // Handled before the counts, because PackageCountsOf has no range for a property and the call
  // would be refused.
  if (data && member == kOnExtractError) return ErrorHandlerProperty(data, flags, params, result);
  PackageCountRange counts = PackageCountsOf(member);
  if (!data || counts.low > counts.high || !IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  UINT count = ScriptArgCount(params);
  if (count < counts.low || count > counts.high) return DISP_E_BADPARAMCOUNT;
  PackageCall call{object, data, params, count};
  CVYNDispatchEx* out = Run(call, member);
  if (!out) return DISP_E_BADPARAMCOUNT;
  if (!result) {
    out->Release();
    return S_OK;
  }
  return AnswerObject(result, out);
}
