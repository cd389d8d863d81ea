// Script class registration and global constants.
#include "script/script_classes.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "runtime/charset.h"
#include "runtime/com_pointer.h"
#include "runtime/hook_slot.h"
#include "runtime/locks.h"
#include "runtime/paths.h"
#include "script/class_dictionary.h"
#include "script/class_global.h"
#include "script/class_imagelist.h"
#include "script/class_inifile.h"
#include "script/class_list.h"
#include "script/class_mirel.h"
#include "script/class_package.h"
#include "script/class_regkey.h"
#include "script/class_sqlite.h"
#include "script/class_system_service.h"
#include "script/object_scope.h"
#include "script/class_thread.h"
#include "script/page_call.h"
#include "script/script_args.h"

namespace {

// Declared ahead because the table below needs its address, while its body uses nothing from the
// table.
HRESULT DefaultClassDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller);

// The order of the rows matters: RegisterScriptClassesInScopes puts the first four into the window
// scope and the rest into the document scope, by index. The third field follows the same split,
// false for those four and true after them, but is not what the registration tests. The first name
// is the type and the key for SetScriptClassCallbacks; the second is the global that scripts see,
// as in VYNEcho and echo. The resolver and callback can be replaced at run time, so both are read
// and written under g_classLock.
ScriptClassDefinition g_classes[] = {
    {L"VYNPrompt", L"prompt", false, VYNPromptGetDispID, DefaultClassDispatch},
    {L"VYNCCObjectScope", L"VYNCCObjectScope", false, VYNCCObjectScopeGetDispID, ObjectScopeDispatch},
    {L"VYNCCGlobal", L"VYNCCGlobal", false, VYNCCGlobalGetDispID, CCGlobalObjectDispatch},
    {L"VYNGlobal", L"VYNGlobal", false, VYNGlobalGetDispID, GlobalObjectDispatch},
    {L"VYNEcho", L"echo", true, VYNEchoGetDispID, DefaultClassDispatch},
    {L"VYNRegKey", L"VYNRegKey", true, VYNRegKeyGetDispID, RegKeyObjectDispatch},
    {L"VYNHTTP", L"VYNHTTP", true, MemberListResolver, DefaultClassDispatch},
    {L"VYNPackage", L"VYNPackage", true, VYNPackageGetDispID, PackageObjectDispatch},
    {L"VYNSystemService", L"VYNSystemService", true, VYNSystemServiceGetDispID,
     SystemServiceObjectDispatch},
    {L"VYNSQLite", L"VYNSQLite", true, VYNSQLiteGetDispID, SQLiteObjectDispatch},
    {L"VYNThread", L"VYNThread", true, VYNThreadGetDispID, ThreadObjectDispatch},
    {L"VYNBinary", L"VYNBinary", true, VYNBinaryGetDispID, BinaryObjectDispatch},
    {L"VYNList", L"VYNList", true, VYNListGetDispID, ListObjectDispatch},
    {L"VYNBinaryList", L"VYNBinaryList", true, VYNListGetDispID, ListObjectDispatch},
    {L"VYNINIFile", L"VYNINIFile", true, VYNINIFileGetDispID, INIFileObjectDispatch},
    {L"VYNDictionary", L"VYNDictionary", true, VYNDictionaryGetDispID, DictionaryObjectDispatch},
    {L"VYNRadio", L"VYNRadio", true, MemberListResolver, DefaultClassDispatch},
    {L"VYNMenu", L"VYNMenu", true, MemberListResolver, DefaultClassDispatch},
    {L"VYNImageList", L"VYNImageList", true, VYNImageListGetDispID, ImageListObjectDispatch},
    {L"VYNSIP", L"VYNSIP", true, MemberListResolver, DefaultClassDispatch},
    {L"VYNMirel", L"VYNMirel", true, MemberListResolver, MirelObjectDispatch},
    {L"VYNNetworkMonitor", L"VYNNetworkMonitor", true, MemberListResolver, DefaultClassDispatch},
    {L"VYNHostMonitor", L"VYNHostMonitor", true, MemberListResolver, DefaultClassDispatch},
    {L"VYNHTTPServer", L"VYNHTTPServer", true, MemberListResolver, DefaultClassDispatch},
    {L"VYNWebSocketServer", L"VYNWebSocketServer", true, MemberListResolver, DefaultClassDispatch},
};
// Taken from the table, so a new row is registered without changing a number elsewhere, provided
// it is added after the first four.
constexpr size_t kClassCount = sizeof(g_classes) / sizeof(g_classes[0]);

// The callback of a class whose own implementation is not installed: `new`
// on the class object makes an instance of the same type (with the same
// resolver and callback, so the class's real callback takes over once
// installed), any other call is not answered.
HRESULT DefaultClassDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             IServiceProvider* caller) {
  // A call with every argument zero or null is accepted and does nothing. It has to be tested
  // first, because it lacks the construct flag and would otherwise be answered as an unknown
  // member.
  if (member == 0 && locale == 0 && flags == 0 && !params && !result && !exception && !caller) return S_OK;
  if (!(flags & DISPATCH_CONSTRUCT) || member != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
  // The instance is created with kDispNamed, whereas DefineClass creates class objects with 0.
  // Everything else is taken from the class object, including its owner window.
  CVYNDispatchEx* instance = CVYNDispatchEx::Create(object->TypeName(), object->OwnerWindow(), object->Resolver(),
                                                    object->Callback(), kDispNamed);
  if (!instance) return E_OUTOFMEMORY;
  if (result) {
    // The creation reference passes to the result, and the caller frees it by clearing the
    // variant. Any earlier content of result is overwritten without being freed.
    VariantInit(result);
    V_VT(result) = VT_DISPATCH;
    V_DISPATCH(result) = static_cast<IDispatchEx*>(instance);
  } else {
    // With nowhere to put the instance, its only reference is dropped, or each such call would
    // leak an object.
    instance->Release();
  }
  return S_OK;
}
// Guards the resolver and callback fields of g_classes: SetScriptClassCallbacks takes it
// exclusively, and a registration pass takes it shared while copying the rows.
SRWLOCK g_classLock = SRWLOCK_INIT;

// A row with null text is defined as a number. Values are not unique, as VYNERROR_NOERROR and
// VYNERROR_NOACTION are both 0, so a name cannot be found from its number. The WB_ rows are
// separate single bits meant to be combined: WB_MODAL and WB_VISIBLE give 1 | 2 = 3. A new WB_
// flag needs an unused bit, and the last two rows stand out of numeric order, so check the whole
// list before choosing one.
const ScriptConstant kWindowConstants[] = {
    {L"VYNREADYSTATE_INITIALIZED", 10, nullptr},
    {L"VYNREADYSTATE_LOADING", 20, nullptr},
    {L"VYNREADYSTATE_LOADED", 30, nullptr},
    {L"VYNREADYSTATE_INTERACTIVE", 40, nullptr},
    {L"VYNREADYSTATE_ABORTED", 50, nullptr},
    {L"VYNREADYSTATE_COMPLETE", 60, nullptr},
    {L"VYNERROR_NOERROR", 0, nullptr},
    {L"VYNERROR_NOACTION", 0, nullptr},
    {L"VYNERROR_GENERALFAILURE", 2, nullptr},
    {L"VYNERROR_INVALIDARGUMENT", 1, nullptr},
    {L"VYNERROR_UNAUTHORIZED", 101, nullptr},
    {L"VYNERROR_FORBIDDEN", 102, nullptr},
    {L"VYNERROR_TEMPORARILYUNAVAILABLE", 103, nullptr},
    {L"VYNERROR_NOTFOUND", 104, nullptr},
    {L"VYNERROR_ALREADYEXISTS", 105, nullptr},
    {L"VYNERROR_INCOMPATIBLE", 106, nullptr},
    {L"VYNERROR_OUTOFRANGE", 107, nullptr},
    {L"VYNERROR_TIMEOUT", 201, nullptr},
    {L"VYNERROR_TRYAGAIN", 202, nullptr},
    {L"VYNERROR_TOOBRIEF", 203, nullptr},
    {L"VYNERROR_OPENED", 301, nullptr},
    {L"VYNERROR_CLOSED", 302, nullptr},
    {L"VYNERROR_ABORTED", 303, nullptr},
    {L"VYNERROR_STOPPED", 304, nullptr},
    {L"VYNERROR_ACCEPTED", 305, nullptr},
    {L"VYNERROR_MOVED", 306, nullptr},
    {L"VYNERROR_CANCELLED", 307, nullptr},
    {L"VYNERROR_QUEUED", 308, nullptr},
    {L"VYNERROR_NOTPREPARED", 309, nullptr},
    {L"VYNERROR_TERMINATED", 310, nullptr},
    {L"VYNERROR_UNEXPECTED", 311, nullptr},
    {L"VYNERROR_DISABLED", 312, nullptr},
    {L"VYNERROR_PENDING", 401, nullptr},
    {L"VYNERROR_TRYING", 402, nullptr},
    {L"VYNERROR_NOTACCEPTABLE", 501, nullptr},
    {L"VYNERROR_NOTAPPLICABLE", 502, nullptr},
    {L"VYNERROR_NOTSUPPORTED", 503, nullptr},
    {L"VYNERROR_NOTALLOWED", 504, nullptr},
    {L"VYNERROR_NOTIMPLEMENTED", 505, nullptr},
    {L"VYNERROR_CREATING", 601, nullptr},
    {L"VYNERROR_OPENING", 602, nullptr},
    {L"VYNERROR_READING", 603, nullptr},
    {L"VYNERROR_WRITING", 604, nullptr},
    {L"VYNERROR_CLOSING", 605, nullptr},
    {L"VYNERROR_NODATA", 701, nullptr},
    {L"VYNERROR_UNDEFINED", 0x2000, nullptr},
    {L"VYNACTION_CONTINUE", 0x2001, nullptr},
    {L"VYNACTION_CANCEL", 0x2002, nullptr},
    {L"VYNACTION_IGNORE", 0x2003, nullptr},
    {L"WB_MODAL", 0x1, nullptr},
    {L"WB_VISIBLE", 0x2, nullptr},
    {L"WB_ALLOWSRENAVIGATION", 0x4, nullptr},
    {L"WB_USESPLASH", 0x8, nullptr},
    {L"WB_CENTERONDESKTOP", 0x10, nullptr},
    {L"WB_SIZERELATIVETOCONTAINER", 0x20, nullptr},
    {L"WB_VYNLOADERWINDOW", 0x80, nullptr},
    {L"WB_DONTMOVEFRAME", 0x100, nullptr},
    {L"WB_ALLOWSSCROLLBAR", 0x400, nullptr},
    {L"WB_ROOTWINDOW", 0x800, nullptr},
    {L"WB_ALLOWSMINIMIZE", 0x1000, nullptr},
    {L"WB_ALLOWSMAXIMIZE", 0x2000, nullptr},
    {L"WB_ASYNC", 0x4000, nullptr},
    {L"WB_ALLOWSFULLSCREEN", 0x8000, nullptr},
    {L"WB_ALLOWSRESIZEGRIP", 0x10000, nullptr},
    {L"WB_DENYCLOSE", 0x20000, nullptr},
    {L"WB_SEPARATEDTHREAD", 0x80000, nullptr},
    {L"WB_ALLOWSVYN", 0x100000, nullptr},
    {L"WB_EXCLUSIVE", 0x200000, nullptr},
    {L"WB_ALLOWSTITLEICON", 0x800000, nullptr},
    {L"WB_WAITRENDERCOMPLETE", 0x1000000, nullptr},
    {L"WB_SYSTEMAPPWINDOW", 0x2000000, nullptr},
    {L"WB_MAINWINDOW", 0x4000000, nullptr},
    {L"WB_USEADDRESSASCODE", 0x8000000, nullptr},
    {L"WB_TRACKCHILDREN", 0x10000000, nullptr},
    {L"WB_PROTECTED", 0x40000000, nullptr},
    {L"WB_TOPWINDOW", 0x80000000, nullptr},
    {L"WB_STARTMAXIMIZED", 0x40000, nullptr},
    {L"WB_STARTMINIMIZED", 0x400000, nullptr},
};

// Published with the VYNRegKey class, whose name is this group's key. The HKEY_ rows carry the
// numeric values of the predefined Windows root keys. The VYNREG_ rows reuse numbers from other
// families: VYNREG_CREATE and VYNREG_ENUM_RECURSIVE are both 1, and VYNREG_SAM_ALLACCESS equals
// HKEY_CLASSES_ROOT, so a number means something only together with the parameter it is passed to.
const ScriptConstant kRegistryConstants[] = {
    {L"HKEY_CLASSES_ROOT", 0x80000000, nullptr},
    {L"HKEY_CURRENT_USER", 0x80000001, nullptr},
    {L"HKEY_LOCAL_MACHINE", 0x80000002, nullptr},
    {L"HKEY_USERS", 0x80000003, nullptr},
    {L"HKEY_PERFORMANCE_DATA", 0x80000004, nullptr},
    {L"HKEY_PERFORMANCE_TEXT", 0x80000050, nullptr},
    {L"HKEY_PERFORMANCE_NLSTEXT", 0x80000060, nullptr},
    {L"HKEY_CURRENT_CONFIG", 0x80000005, nullptr},
    {L"HKEY_DYN_DATA", 0x80000006, nullptr},
    {L"VYNREG_OPEN", 0, nullptr},
    {L"VYNREG_CREATE", 1, nullptr},
    {L"VYNREG_SAM_READ", 0x10000000, nullptr},
    {L"VYNREG_SAM_WRITE", 0x20000000, nullptr},
    {L"VYNREG_SAM_ALLACCESS", 0x80000000, nullptr},
    {L"VYNREG_ENUM_RECURSIVE", 1, nullptr},
};

// Several small families share this list and repeat each other's numbers: VYNHTTP_REQUEST,
// VYNHTTP_DIRECT and VYNHTTP_SEND_ASYNCH are all 1. Within the VYNHTTP_OPEN_ family each value is
// its own bit, so they combine without loss; VYNHTTP_OPEN_RELOAD with VYNHTTP_OPEN_NO_COOKIES
// gives 0x80000000 | 0x80000 = 0x80080000. VYNHTTP_FROMCACHE and VYNHTTP_OFFLINE are two names for
// one value.
const ScriptConstant kHttpConstants[] = {
    {L"VYNHTTP_REQUEST", 1, nullptr},
    {L"VYNHTTP_RESPONSE", 2, nullptr},
    {L"VYNHTTP_AUTO", 0, nullptr},
    {L"VYNHTTP_DIRECT", 1, nullptr},
    {L"VYNHTTP_PROXY", 3, nullptr},
    {L"VYNHTTP_AUTONOJSINS", 4, nullptr},
    {L"VYNHTTP_FROMCACHE", 0x1000000, nullptr},
    {L"VYNHTTP_OFFLINE", 0x1000000, nullptr},
    {L"VYNHTTP_TRANSACTIONAL", 1, nullptr},
    {L"VYNHTTP_STREAMED", 2, nullptr},
    {L"VYNHTTP_OPEN_HYPERLINK", 0x400, nullptr},
    {L"VYNHTTP_OPEN_IGNORE_CERT_CN_INVALID", 0x1000, nullptr},
    {L"VYNHTTP_OPEN_IGNORE_CERT_DATE_INVALID", 0x2000, nullptr},
    {L"VYNHTTP_OPEN_IGNORE_REDIRECT_TO_HTTP", 0x8000, nullptr},
    {L"VYNHTTP_OPEN_IGNORE_REDIRECT_TO_HTTPS", 0x4000, nullptr},
    {L"VYNHTTP_OPEN_KEEP_CONNECTION", 0x400000, nullptr},
    {L"VYNHTTP_OPEN_ENSURE_OUTPUTFILE", 0x10, nullptr},
    {L"VYNHTTP_OPEN_NO_AUTHENTICATION", 0x40000, nullptr},
    {L"VYNHTTP_OPEN_NO_AUTO_REDIRECT", 0x200000, nullptr},
    {L"VYNHTTP_OPEN_USE_CACHE_IF_FAIL", 0x10000, nullptr},
    {L"VYNHTTP_OPEN_DONT_ADD_TO_CACHE", 0x4000000, nullptr},
    {L"VYNHTTP_OPEN_NO_COOKIES", 0x80000, nullptr},
    {L"VYNHTTP_OPEN_IGNORE_PROXY_CACHE", 0x100, nullptr},
    {L"VYNHTTP_OPEN_RELOAD", 0x80000000, nullptr},
    {L"VYNHTTP_OPEN_RESYNCHRONIZE", 0x800, nullptr},
    {L"VYNHTTP_OPEN_SECURE", 0x800000, nullptr},
    {L"VYNHTTP_HEADER_ADD", 0x20000000, nullptr},
    {L"VYNHTTP_HEADER_ADD_IF_NEW", 0x10000000, nullptr},
    {L"VYNHTTP_SEND_ASYNCH", 1, nullptr},
    {L"VYNHTTP_SEND_ENSURE", 2, nullptr},
    {L"VYNHTTP_SEND_WAITRESPONSE", 4, nullptr},
    {L"VYNHTTP_RECEIVE_FRAGMENT", 1, nullptr},
    {L"VYNHTTP_RECEIVE_ALL", 2, nullptr},
    {L"VYNHTTP_GETINFO_SYNCH", 1, nullptr},
    {L"VYNHTTP_ABORT_WAIT", 1, nullptr},
};

// The two VYNPKG_CONTENT_TYPE_ rows carry text, so scripts receive the strings "0" and "1"; their
// number field is a filler, and LookupScriptConstant passes over them. The VYNPKG_EXTRACT_ERROR_
// rows run from 0 to 19 without a gap.
const ScriptConstant kPackageConstants[] = {
    {L"VYNPKG_TYPE_SINGLE", 0, nullptr},
    {L"VYNPKG_TYPE_MULTIPLE", 1, nullptr},
    {L"VYNPKG_COMPRESS", 2, nullptr},
    {L"VYNPKG_ENCRYPT", 4, nullptr},
    {L"VYNPKG_TAGGED", 8, nullptr},
    {L"VYNPKG_ENSUREVYNRULES", 0x20000000, nullptr},
    {L"VYNPKG_CONTENT_TYPE_FOLDER", 0, "0"},
    {L"VYNPKG_CONTENT_TYPE_FILE", 0, "1"},
    {L"VYNPKG_FOLDER_RECURSIVE", 1, nullptr},
    {L"VYNPKG_EXTRACT_EXECUTE", 1, nullptr},
    {L"VYNPKG_EXTRACT_ROOT", 2, nullptr},
    {L"VYNPKG_EXTRACT_RAW_VFS", 4, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_NOERROR", 0, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_OPENTAG", 1, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_CLOSETAG", 2, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_RELATIVEPATH", 3, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_PARSEDIRECTIVES", 4, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_CREATEFOLDER", 5, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_CONTENTLENGTH", 6, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_ALLOCATEMEMORY", 7, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_READDATA", 8, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_PREPAREDATA", 9, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_SKIPDATA", 10, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_WRITEDATA", 11, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_LOCATEREFERENCE", 12, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_OPENREFERENCEDATA", 13, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_READREFERENCEDATA", 14, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_PARSEREFERENCE", 15, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_INVALIDTARGETFILE", 16, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_INVALIDFILE", 17, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_UNABLETOEXECUTE", 18, nullptr},
    {L"VYNPKG_EXTRACT_ERROR_CREATEFILE", 19, nullptr},
};

// These are SQLite's own primary result codes, so scripts can compare them with what the library
// returns. They must keep the library's numbers, including the jump from 26 to 100 for a row and
// 101 for the end of a statement.
const ScriptConstant kSqliteConstants[] = {
    {L"SQLITE_OK", 0, nullptr},         {L"SQLITE_ERROR", 1, nullptr},
    {L"SQLITE_INTERNAL", 2, nullptr},   {L"SQLITE_PERM", 3, nullptr},
    {L"SQLITE_ABORT", 4, nullptr},      {L"SQLITE_BUSY", 5, nullptr},
    {L"SQLITE_LOCKED", 6, nullptr},     {L"SQLITE_NOMEM", 7, nullptr},
    {L"SQLITE_READONLY", 8, nullptr},   {L"SQLITE_INTERRUPT", 9, nullptr},
    {L"SQLITE_IOERR", 10, nullptr},     {L"SQLITE_CORRUPT", 11, nullptr},
    {L"SQLITE_NOTFOUND", 12, nullptr},  {L"SQLITE_FULL", 13, nullptr},
    {L"SQLITE_CANTOPEN", 14, nullptr},  {L"SQLITE_PROTOCOL", 15, nullptr},
    {L"SQLITE_EMPTY", 16, nullptr},     {L"SQLITE_SCHEMA", 17, nullptr},
    {L"SQLITE_TOOBIG", 18, nullptr},    {L"SQLITE_CONSTRAINT", 19, nullptr},
    {L"SQLITE_MISMATCH", 20, nullptr},  {L"SQLITE_MISUSE", 21, nullptr},
    {L"SQLITE_NOLFS", 22, nullptr},     {L"SQLITE_AUTH", 23, nullptr},
    {L"SQLITE_FORMAT", 24, nullptr},    {L"SQLITE_RANGE", 25, nullptr},
    {L"SQLITE_NOTADB", 26, nullptr},    {L"SQLITE_ROW", 100, nullptr},
    {L"SQLITE_DONE", 101, nullptr},
};

// Ties a list of constants to the name it is looked up by. The lists have no end marker, so the
// length travels with the pointer.
struct ConstantGroup {
  const wchar_t* name;
  const ScriptConstant* rows;
  size_t count;
};
// Apart from "window", each name must equal a className in g_classes, because the document pass
// looks groups up by class name; a misspelt name would leave those constants undefined without an
// error. No class is called "window", so that group is defined separately in the window scope.
const ConstantGroup kGroups[] = {
    {L"window", kWindowConstants, sizeof(kWindowConstants) / sizeof(kWindowConstants[0])},
    {L"VYNRegKey", kRegistryConstants, sizeof(kRegistryConstants) / sizeof(kRegistryConstants[0])},
    {L"VYNHTTP", kHttpConstants, sizeof(kHttpConstants) / sizeof(kHttpConstants[0])},
    {L"VYNPackage", kPackageConstants, sizeof(kPackageConstants) / sizeof(kPackageConstants[0])},
    {L"VYNSQLite", kSqliteConstants, sizeof(kSqliteConstants) / sizeof(kSqliteConstants[0])},
};

const char kContainerClassIdText[] = "59877CC3-064B-4bf9-BCFB-725899B35512";

// Zero in either variable means that no server address is known, and the base address text is then
// empty.
volatile LONG g_localAddress = 0;
volatile LONG g_localPort = 0;
// The base address text: written by every registration pass into a window
// scope (on that page's thread), read by any thread. Made on first use and
// never destroyed: threads may still read it while static destructors run.
struct LocalServerBaseURLText {
  // Held for each read and write of text, since assigning a wstring can free the buffer that
  // another thread is copying.
  CriticalSection lock;
  std::wstring text;
};
LocalServerBaseURLText& LocalServerBaseURLSlot() {
  // Initialisation of a local static runs once even when several threads arrive together, so all
  // of them get the same slot and the same lock.
  static LocalServerBaseURLText* slot = new LocalServerBaseURLText();
  return *slot;
}
HookSlot<LocalServerHooks> g_localServerHooks;

void DefineGroup(IDispatchEx* scope, const ScriptConstant* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The presence of text, not the number, decides the kind of global. The result of each
    // definition is ignored, so one name that the scope refuses does not keep the others from
    // being defined.
    if (rows[i].text) {
      VYNDefineGlobalString(scope, rows[i].name, rows[i].text);
    } else {
      VYNDefineGlobalNumber(scope, rows[i].name, rows[i].value);
    }
  }
}

// Makes one class object and defines it in the scope; the previous class
// object's construction reference is released once the next one exists.
void DefineClass(IDispatchEx* scope, HWND owner, const ScriptClassDefinition& row,
                 CVYNDispatchEx** previous) {
  CVYNDispatchEx* object =
      CVYNDispatchEx::Create(row.className, owner, row.resolver, row.callback, 0);
  // On each call the slot gives up the object before and takes the new one, so after the last call
  // one reference is still held and the caller has to release it.
  if (*previous) (*previous)->Release();
  *previous = object;
  // The new object is still held through previous at this point, so it is alive during the put
  // whatever the scope does with it.
  VYNDefineGlobalObject(scope, static_cast<IDispatchEx*>(object), row.globalName);
}

}  // namespace

// Returns the live table, not a copy, and takes no lock. Later changes by SetScriptClassCallbacks
// show through the pointer, so a caller that needs a matching resolver and callback must not read
// them while a change can happen.
const ScriptClassDefinition* ScriptClassTable(size_t* count) {
  if (count) *count = kClassCount;
  return g_classes;
}

bool SetScriptClassCallbacks(const wchar_t* className, DispatchExNameResolver resolver,
                             DispatchExCallback callback) {
  if (!className) return false;
  // Passing null puts the stand-alone callback back, so a row is never left without one. The
  // resolver gets no such replacement and is stored as given, null included.
  if (!callback) callback = DefaultClassDispatch;
  AcquireSRWLockExclusive(&g_classLock);
  bool found = false;
  for (ScriptClassDefinition& row : g_classes) {
    if (wcscmp(row.className, className) == 0) {
      // Both fields change under one exclusive lock, so a registration pass cannot copy the new
      // resolver with the old callback. A pass that has already made its copy goes on with the old
      // pair; the next one picks up the new pair.
      row.resolver = resolver;
      row.callback = callback;
      found = true;
    }
  }
  ReleaseSRWLockExclusive(&g_classLock);
  return found;
}

const ScriptConstant* ScriptConstantGroup(const wchar_t* group, size_t* count) {
  // Cleared before any test, so a null or unknown group yields a null pointer together with a
  // count of 0, and a loop over the result simply does not run.
  if (count) *count = 0;
  if (!group) return nullptr;
  for (const ConstantGroup& row : kGroups) {
    if (wcscmp(row.name, group) == 0) {
      if (count) *count = row.count;
      return row.rows;
    }
  }
  return nullptr;
}

// Searches the groups in kGroups order and returns the first numeric match; the comparison is
// case-sensitive. Rows with text are skipped because they have no number to report. On failure
// value is left unchanged, and it may be null when only the existence of the name matters.
bool LookupScriptConstant(const wchar_t* name, ULONG* value) {
  if (!name) return false;
  for (const ConstantGroup& group : kGroups) {
    for (size_t i = 0; i < group.count; ++i) {
      if (!group.rows[i].text && wcscmp(group.rows[i].name, name) == 0) {
        if (value) *value = group.rows[i].value;
        return true;
      }
    }
  }
  return false;
}

// The lowest byte of address is the first part of the dotted form. Setting it only stores the
// numbers: the text from LocalServerBaseURL, the path alias and the hook change at the next
// registration pass that has a window scope.
void SetLocalServerAddress(DWORD address, USHORT port) {
  InterlockedExchange(&g_localAddress, static_cast<LONG>(address));
  InterlockedExchange(&g_localPort, static_cast<LONG>(port));
}

std::wstring LocalServerBaseURL() {
  LocalServerBaseURLText& slot = LocalServerBaseURLSlot();
  SectionLock guard(slot.lock);
  // The copy is made before the guard is destroyed, so the caller gets a string of its own. It is
  // empty until a window scope has been registered with an address and port set.
  return slot.text;
}

LocalServerHooks SetLocalServerHooks(const LocalServerHooks& hooks) { return g_localServerHooks.Install(hooks); }

// Copies the class table, then fills the window scope and after it the document scope. Either
// scope may be null and is then skipped; the answer is 1 in every case, so it does not tell
// whether anything was defined.
int RegisterScriptClassesInScopes(HWND ownerWindow, IDispatchEx* windowScope,
                                  IDispatchEx* documentScope) {
  // The rows are copied so that the lock is held only for the loop. Creating objects and defining
  // globals below call into the page's scope, which would otherwise happen with g_classLock held.
  ScriptClassDefinition rows[kClassCount];
  AcquireSRWLockShared(&g_classLock);
  for (size_t i = 0; i < kClassCount; ++i) rows[i] = g_classes[i];
  ReleaseSRWLockShared(&g_classLock);

  // One slot serves both loops: the last window class is let go when the first document class is
  // created.
  CVYNDispatchEx* previous = nullptr;
  if (windowScope) {
    VYNDefineGlobalString(windowScope, L"VYNCC_CLSID", kContainerClassIdText);
    // Must stay equal to the start index of the document loop below. If the two differ, a class is
    // defined in both scopes or in neither.
    for (size_t i = 0; i < 4; ++i) DefineClass(windowScope, ownerWindow, rows[i], &previous);
    // Each value is read once into a local, so the test and the formatting below work on the same
    // numbers.
    DWORD address = static_cast<DWORD>(g_localAddress);
    LONG port = g_localPort;
    wchar_t baseURL[128] = {};
    if (address && port) {
      // The bytes are taken from low to high: an address of 0x04030201 prints its parts as 1, 2, 3
      // and 4. The port follows after a colon.
      _snwprintf(baseURL, 128, L"http://%d.%d.%d.%d:%d", static_cast<int>(address & 0xFF),
                 static_cast<int>((address >> 8) & 0xFF), static_cast<int>((address >> 16) & 0xFF),
                 static_cast<int>((address >> 24) & 0xFF), static_cast<int>(port));
      // _snwprintf adds no terminator when the text fills the buffer, so the last character is set
      // by hand.
      baseURL[127] = 0;
    }
    {
      // The inner block ends the lock right after the assignment, so neither the alias
      // registration nor the hook runs while it is held, and a hook may call LocalServerBaseURL.
      LocalServerBaseURLText& slot = LocalServerBaseURLSlot();
      SectionLock guard(slot.lock);
      slot.text = baseURL;
    }
    // Zeroed and one byte larger than the limit given to the conversion, so the text is terminated
    // even if the conversion fails or uses all 128 bytes.
    char ansi[129] = {};
    WideCharToMultiByte(CP_ACP, 0, baseURL, -1, ansi, 128, nullptr, nullptr);
    RegisterPathAlias(ansi, "loader2", 0);
    LocalServerHooks serverHooks = g_localServerHooks.Get();
    // Called in every pass with a window scope, on the registering thread, and with empty text
    // when no address is set. baseURL is a local buffer, so a hook that wants to keep the text
    // must copy it.
    if (serverHooks.published) serverHooks.published(serverHooks.context, baseURL);
    DefineGroup(windowScope, kWindowConstants,
                sizeof(kWindowConstants) / sizeof(kWindowConstants[0]));
  }
  if (documentScope) {
    for (size_t i = 4; i < kClassCount; ++i) {
      DefineClass(documentScope, ownerWindow, rows[i], &previous);
      size_t count = 0;
      // Most classes have no group and get null here. VYNRegKey, VYNHTTP, VYNPackage and VYNSQLite
      // have one, and its constants are defined straight after the class object.
      const ScriptConstant* group = ScriptConstantGroup(rows[i].className, &count);
      if (group) DefineGroup(documentScope, group, count);
    }
  }
  // Drops the construction reference of the last class object, which no later DefineClass call
  // will release. It is null when both scopes were null.
  if (previous) previous->Release();
  return 1;
}

int RegisterScriptClasses(const ContainerPointer& container) {
  ContainerPointer copy(container);
  // Returns 0 only for a container that is not set or has no window. Without a site both scopes
  // below stay null, so nothing is defined and the answer is still 1.
  if (!copy.IsSet() || !copy->window) return 0;
  PageScriptSite* site = GetPageScriptSite();
  ComPointer<IDispatchEx> windowScope;
  ComPointer<IDispatchEx> documentScope;
  if (site) {
    // The two scopes come from different site calls: the page's window object receives the first
    // four classes, its script object the others.
    windowScope.Assign(site->GetPageWindow(copy));
    documentScope.Assign(site->GetPageScript(copy));
  }
  return RegisterScriptClassesInScopes(copy->window, windowScope.Get(), documentScope.Get());
}

// The resolver for classes whose names live only in the object's member list. The lookup flags are
// not passed on, so a request to ensure a name or to ignore case has no influence here.
HRESULT MemberListResolver(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                           DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

// Reports every name as unknown, so scripts can find no member on the object by name. The id is
// set to DISPID_UNKNOWN as well, because callers may look at it instead of the return code.
HRESULT VYNEchoGetDispID(CVYNDispatchEx*, const wchar_t*, DWORD, DISPID* outMember) {
  if (outMember) *outMember = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

// Also refuses every name; an instance is still possible, because construction goes through
// DISPID_VALUE and needs no name lookup.
HRESULT VYNPromptGetDispID(CVYNDispatchEx*, const wchar_t*, DWORD, DISPID* outMember) {
  if (outMember) *outMember = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

void DispatchExSetSuccess(CVYNDispatchEx* object) {
  // A null object is ignored, so a caller can pass on the result of a failed creation without
  // testing it.
  if (object) DispatchExSetResult(object, 1, 1, 0, 4);
}

// Answers 1 even when there was no object or no list, so the result does not show whether anything
// was removed.
int DispatchExClearMembers(CVYNDispatchEx* object) {
  if (object && object->MemberList()) object->MemberList()->Clear();
  return 1;
}

// Returns 0 for a missing or empty name, a missing object or list, and a name that is not found.
// The search uses the plain name, not the key that DispatchExFormatDynamicKey builds for
// VYNFireObjectEvent.
int DispatchExRemoveMember(const wchar_t* name, CVYNDispatchEx* object) {
  if (!name || !*name || !object || !object->MemberList()) return 0;
  KeyedList* list = object->MemberList();
  // A position is valid only while the list does not change, so the search and the removal share
  // one lock. Between two separate locks another thread could shift the entries, and the wrong one
  // would be removed.
  KeyedListLock lock(list);
  // The length is in bytes with the terminator: "Count" gives 5 * 2 + 2 = 12. Leaving out the
  // terminator would make the key differ from the stored one.
  LONG position = list->Find(name, static_cast<LONG>(wcslen(name) * 2 + 2), 1);
  if (position < 0) return 0;
  return list->RemoveAt(position);
}
