/*
 * Turns a requested name into page text, and turns loader scripts into in-memory pages that can be
 * requested by name. VYNCCPreParseData answers the core script first; other pages are gathered
 * into one string, which passes through the checks and edits in a fixed order before it is copied
 * out for the caller to free. BuildLoaderPage and RunPackagePage supply generated pages through
 * RegisterMemoryPage. The core script, the style sheet table and the pending loader script are
 * shared between threads, each under its own lock, and no function here takes one of these locks
 * while holding another. The COM helpers release what they acquire, except a reference they
 * return.
 */
#include "app/page_delivery.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "app/loader.h"
#include "app/loader_preprocess.h"
#include "app/process_entry.h"
#include "app/startup_options.h"
#include "app/text_util.h"
#include "package/load_cache.h"
#include "package/memory_pages.h"
#include "package/package.h"
#include "package/package_format.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/system_helpers.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/message_loop.h"
#include "ui/mirel_defs.h"
#include "ui/page_text.h"
#include "ui/skin_draw.h"
#include "ui/window_object.h"

namespace {

// Names the service only; the interface asked of it is IDispatchEx.
const GUID kDispatchExService = {0xC85AFC96, 0xD4B4, 0x4C0C, {0xB7, 0xA5, 0x59, 0xC8, 0x6B, 0x73, 0xA0, 0xD6}};
// Serves as both service and interface identifier in VYNQueryHostService.
const GUID kHostService = {0x7EBFDD80, 0xAD18, 0x11D3, {0xA4, 0xC5, 0x00, 0xC0, 0x4F, 0x72, 0xD6, 0xB8}};

// A function-local static is built on the first call, so the lock is usable whatever order the
// program's global objects are initialised in. StyleLock and PendingLock follow the same pattern.
CriticalSection& CoreLock() {
  static CriticalSection lock;
  return lock;
}
std::string g_coreScript;  // under CoreLock
// Also under CoreLock. It becomes true even when there is no core script, so an empty g_coreScript
// with this flag set means "none" and is not looked up again.
bool g_coreLoaded = false;

CriticalSection& StyleLock() {
  static CriticalSection lock;
  return lock;
}
struct StyleSheet {
  std::string path;
  // Set when a page claims the sheet, so later pages of the same container go without it.
  bool given = false;
};
// Keyed by container window. An entry stays, even after it has been given, until
// SetContainerLoaderStyleSheet is called for that window without a path.
std::map<HWND, StyleSheet> g_styleSheets;  // under StyleLock

CriticalSection& PendingLock() {
  static CriticalSection lock;
  return lock;
}
// Source name of the last script BuildLoaderPage wrapped; a newer one replaces it.
// VYNCCPreParseData clears it once an in-memory page of that name has been served.
std::string g_pendingLoaderScript;  // under PendingLock

// The extra bytes mean that even an empty text asks for a block of its own, so callers can read
// null as a failed allocation and not as an empty page. The caller frees the block with MemFree.
char* ToBlock(const std::string& text) {
  char* block = static_cast<char*>(MemAlloc(text.size() + 3));
  if (block) memcpy(block, text.data(), text.size());
  return block;
}

// Does not pass on whether the read succeeded: a style sheet that cannot be read does not stop its
// page from being served.
std::string PreprocessFile(const char* path, DWORD flags) {
  std::string result;
  PreprocessToString(path, flags, &result);
  return result;
}

// The keys directly below compiler.directives.<kind>, each made a text by
// `format` (name with macros expanded, value).
std::string JoinDirectives(MirelDefs* definitions, const char* kind, const char* separator,
                           std::string (*format)(const std::string& name, const char* value)) {
  std::string joined;
  if (!definitions) return joined;
  // The list belongs to this function and is deleted below, so the texts its nodes point to must
  // be copied into the result before then.
  KeyedList* section = MirelDefsGetSection(definitions, "compiler.directives", kind, nullptr, FALSE);
  if (!section) return joined;
  for (LONG i = 0; i < section->Count(); ++i) {
    LLITEM* node = section->GetNodeAt(i);
    if (!node || !node->key) continue;
    const char* key = static_cast<const char*>(node->key);
    // Keeps the part after the last dot, so a key ending in ".cc.level" gives "level"; a key
    // without a dot is used whole.
    const char* name = strrchr(key, '.') ? strrchr(key, '.') + 1 : key;
    // The separator goes between entries only. The cc entries feature 1 and level 3 give "@set
    // feature=1;@set level=3", with no ";" at the end.
    if (!joined.empty()) joined += separator;
    joined += format(ExpandMacroText(name), node->data ? static_cast<const char*>(node->data) : "");
  }
  KeyedList::Delete(section);
  return joined;
}

// The settings line and directives put in front of the core script.
std::string CoreScriptSettings() {
  MirelDefs* definitions = GetStartupSettings()->programDefinitions;
  // JoinDirectives takes a plain function pointer, so these lambdas must stay without captures to
  // convert to one.
  const std::string cc = JoinDirectives(definitions, "cc", ";", [](const std::string& name, const char* value) {
    return "@set " + name + "=" + value;
  });
  // Each var ends in its own ";", which is why the separator is empty here.
  const std::string vars = JoinDirectives(definitions, "var", "", [](const std::string& name, const char* value) {
    return "var " + name + "=" + value + ";";
  });
  char line[600];
  // Only numbers and short fixed words are formatted into the bounded buffer. Directives can be of
  // any length and are appended to the string afterwards. A language id of 0 falls back to 1033.
  snprintf(line, sizeof(line),
           "@cc_on;@set @vyncctype=%d;@set @vyncclang=%d;@set @vynccwin32pe=0;@set @vynccwin32activex=1;@set "
           "@vynccwin32npapi=2;@set @vynccmode=%d;@set @vynccrelease=0;@set @vynccdebug=1;@set @vynccsigned=%s;",
           0, GetLoaderValues().languageId ? GetLoaderValues().languageId : 1033, 0, "false");
  std::string settings = line;
  // Adds the closing ";" that the join leaves out, and adds nothing when there are no cc entries,
  // so no stray ";" appears.
  if (!cc.empty()) settings += cc + ";";
  settings += "\r\n" + vars + "\r\n";
  return settings;
}

// Must be called with CoreLock held, since it reads and writes both core script variables. A
// failure returns before g_coreLoaded is set, so the next request tries again; success, including
// finding no script at all, is remembered until FreeCoreScript.
bool LoadCoreScriptLocked() {
  if (g_coreLoaded) return true;
  const char* configured = GetStartupSettings()->coreScriptPath;
  std::string script;
  if (configured && configured[0]) {
    std::string path = configured;
    if (IsLoaderRelativePath(path.c_str())) {
      // True for a path that starts with exactly one backslash, which can be joined to the root as
      // it is. "core.js" becomes "\core.js" first, so a root of "C:\app" gives "C:\app\core.js" in
      // both cases.
      const bool oneSeparator = path[0] == '\\' && (path.size() < 2 || path[1] != '\\');
      if (!oneSeparator) path = "\\" + path;
      // With entries in the virtual file system its root is the base; otherwise the program's
      // folder is.
      path = std::string(VFSEntryCount() > 0 ? VFSRootPath : GetStartupSettings()->programFolder) + path;
    }
    if (!PreprocessToString(path.c_str(), kPreprocessNested, &script)) return false;
  } else if (HRSRC resource = FindResourceA(nullptr, kCoreScriptResourceName, kCoreScriptResourceType)) {
    HGLOBAL loaded = LoadResource(nullptr, resource);
    DWORD size = SizeofResource(nullptr, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes && size) {
      char* text = static_cast<char*>(MemAlloc(size + 3));
      char key[kPackagePasswordSize] = {};
      GetPackagePassword(key, 1);
      // Blowfish works on 8-byte blocks, so the length is rounded down to a multiple of 8: a
      // resource of 21 bytes has 16 deciphered.
      const int ok = BlowfishDecryptBuffer(kDefaultPackagePasswordLength, size & ~7u, key, bytes, text, kBlowfishCBC);
      // The password is wiped as soon as it has been used, ahead of both the failure and the
      // success path.
      SecureZeroBytes(key, sizeof(key));
      // The text ends at its first zero byte, or at the resource's size when it has none.
      int length = static_cast<int>(strnlen(text, size));
      // The preprocessor receives the address of the pointer as well as of the length, so both
      // must be read back afterwards and the block freed through `text`, not through an earlier
      // copy of the pointer.
      if (!ok || !LoaderPreprocess("Core.js", &text, &length, kPreprocessNested | kPreprocessTextGiven)) {
        MemFree(text);
        return false;
      }
      script.assign(text, static_cast<size_t>(length));
      MemFree(text);
    }
  }
  // The settings are added only in front of a real script. Without one the text stays empty, which
  // lets CopyCoreScript report a length of 0.
  if (!script.empty()) script = CoreScriptSettings() + script;
  g_coreScript = script;
  g_coreLoaded = true;
  return true;
}

// "vyn:/VYNCCCore.js" as it is, or as a page's relative request made it:
// rooted at the package's root, the program's folder, the loader's folder
// or the in-memory pages' folder (a loader script's page).
bool IsCoreScriptName(const char* name) {
  std::string plain = name ? name : "";
  if (StartsWithNoCase(plain, "vyn:")) plain = plain.substr(4);
  for (char& c : plain) {
    if (c == '/') c = '\\';
  }
  const std::string file = "\\VYNCCCore.js";
  // The second comparison skips the leading backslash and so accepts the bare file name.
  if (_stricmp(plain.c_str(), file.c_str()) == 0 || _stricmp(plain.c_str(), file.c_str() + 1) == 0) return true;
  // The size test comes first because the subtraction after it would wrap around for a shorter
  // name.
  if (plain.size() <= file.size() || _stricmp(plain.c_str() + plain.size() - file.size(), file.c_str()) != 0) {
    return false;
  }
  const std::string folder = plain.substr(0, plain.size() - file.size());
  const char* roots[] = {VFSRootPath, GetProgramValues().folder, GetLoaderValues().folder, InMemoryPagePrefix()};
  for (const char* root : roots) {
    if (root && *root && _stricmp(folder.c_str(), root) == 0) return true;
  }
  const char* memoryRest = IsMemoryPagePath(plain.c_str());
  return memoryRest && _strnicmp(memoryRest, "\\load\\", 6) == 0;
}

// Unwraps a single-content package under the process package password.
bool UnwrapSinglePackage(std::string* text, const char* name) {
  VYNPACKAGE probe(0, 0);
  VYNPackageSetKey(&probe, "", 0);
  // Puts the file's header over the probe's own, so the check and the flags below work on what the
  // file states, while the key stays the one just set.
  memcpy(&probe.header, text->data(), kPackageHeaderSize);
  if (!VYNPackageCheckHeader(probe.key, &probe)) {
    LogPrintf("VYNCCPreParseData - VYNPackageCheckHeader has FAILED - File: \"%s\"", name);
    return false;
  }
  DWORD size = static_cast<DWORD>(text->size() - kPackageHeaderSize);
  uint8_t* block = static_cast<uint8_t*>(MemAlloc(size + 3));
  memcpy(block, text->data() + kPackageHeaderSize, size);
  bool ok = true;
  // Deciphering comes before inflating, because the compressed data is what was enciphered. Both
  // steps take the block and size by address and may change them, so only the current `block` may
  // be freed.
  if (probe.header.flags & VYNPKG_ENCRYPT) ok = PackageDecipher(&block, &size, probe.key);
  if (ok && (probe.header.flags & VYNPKG_COMPRESS)) ok = PackageInflate(&block, &size);
  if (!ok || !block || size == 0) {
    MemFree(block);
    LogPrintf("VYNCCPreParseData - Contents is empty - File: \"%s\"", name);
    return false;
  }
  text->assign(reinterpret_cast<char*>(block), size);
  MemFree(block);
  return true;
}

// Does nothing without a request, a container window or an unclaimed sheet, so ordinary requests
// pass through unchanged.
void InsertLoaderStyle(std::string* text, IUnknown* request) {
  HWND asking = VYNGetBindingWindow(request);
  HWND container = asking ? VYNFindContainerWindow(asking) : nullptr;
  if (!container) return;
  std::string sheet;
  {
    // The sheet is claimed and its path copied under the lock, so two pages requested at once
    // cannot both get it. The file is read after the lock is released, which keeps other
    // containers from waiting on it. A page without a head element still uses up the claim.
    SectionLock lock(StyleLock());
    auto found = g_styleSheets.find(container);
    if (found == g_styleSheets.end() || found->second.given || found->second.path.empty()) return;
    found->second.given = true;
    sheet = found->second.path;
  }
  const std::string style = PreprocessFile(sheet.c_str(), kPreprocessNested);
  const char* head = FindTagStart(text->c_str(), "head");
  if (!head) return;
  // Looks for the end of the opening tag, so that attributes stay inside it: in "<HEAD
  // id="h"><title>" the block lands between ">" and "<title>".
  size_t close = text->find('>', static_cast<size_t>(head - text->c_str()));
  if (close == std::string::npos) return;
  text->insert(close + 1, "\r\n<STYLE id=\"VYNLoaderCSS\">\r\n" + style + "\r\n</STYLE>\r\n");
}

// Works only on page text that ends with the runtime-info marker, whose closing tag is preceded by
// two digits: the first switches the font name, the second the font size, and "0" means leave
// alone. In a text of 100 bytes the closing tag must start at 49, and the digits stand at 47 and
// 48.
void ReplaceFontMacros(std::string* text, const char* name) {
  const size_t tail = strlen(kRuntimeInfoClose) + 5;  // the last 51 bytes
  // Short texts are turned away before the subtraction below, which is unsigned and would wrap
  // around.
  if (!IsPageTextName(name) || text->size() <= 50 || text->size() < tail) return;
  const size_t markerAt = text->size() - tail;
  if (text->compare(markerAt, strlen(kRuntimeInfoClose), kRuntimeInfoClose) != 0 || markerAt < 2) return;
  // Both digits are copied out before any replacement, since replacing the font name changes the
  // text's length and makes markerAt out of date.
  const char nameDigit = (*text)[markerAt - 2];
  const char sizeDigit = (*text)[markerAt - 1];
  auto replace = [text](const std::string& what, const std::string& with) {
    // The search resumes behind the inserted value, so a value that itself contained the macro
    // could not cause an endless loop.
    for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size())) {
      text->replace(at, what.size(), with);
    }
  };
  if (nameDigit != '0') replace("%vynsystemfontname%", SKINGetDefaultFontFace());
  if (sizeDigit != '0') replace("%vynsystemfontsize%", std::to_string(GetDefaultSystemFontSize()));
}

}  // namespace

int LoadCoreScript() {
  SectionLock lock(CoreLock());
  return LoadCoreScriptLocked() ? 1 : 0;
}

char* CopyCoreScript(DWORD* length) {
  SectionLock lock(CoreLock());
  // The result is not checked: after a failed load the script is still empty, so the caller gets
  // an empty text of length 0.
  LoadCoreScriptLocked();
  if (length) *length = static_cast<DWORD>(g_coreScript.size());
  return ToBlock(g_coreScript);
}

void FreeCoreScript() {
  SectionLock lock(CoreLock());
  g_coreScript.clear();
  g_coreScript.shrink_to_fit();
  // Lets the next request load the script again, for instance after the configured path has
  // changed.
  g_coreLoaded = false;
}

void SetContainerLoaderStyleSheet(HWND containerWindow, const char* path) {
  SectionLock lock(StyleLock());
  if (!path || !*path) {
    g_styleSheets.erase(containerWindow);
  } else {
    // Setting a path again, even the same one, makes the sheet available for one more page.
    g_styleSheets[containerWindow] = StyleSheet{path, false};
  }
}

// Any failure after the argument check leaves *text null and *length 0, so a caller may pass *text
// to MemFree whatever the result.
int VYNCCPreParseData(char** text, DWORD* length, IUnknown* request, const char* name) {
  if (!text || !length || !name) return 0;
  *text = nullptr;
  *length = 0;
  if (IsCoreScriptName(name)) {
    *text = CopyCoreScript(length);
    return *text ? 1 : 0;
  }
  std::string body;
  const char* memoryRest = IsMemoryPagePath(name);
  // Only in-memory pages under this prefix are read from the page table and preprocessed here.
  // Every other name goes to the virtual file system and then to disk.
  if (memoryRest && _strnicmp(memoryRest, "\\load\\mm", 8) == 0) {
    char* page = CopyMemoryPage(MemoryPageNumber(name));
    if (!page) return 0;
    // The result is ignored, so the page is still served when the core script cannot be loaded.
    LoadCoreScript();
    int pageLength = static_cast<int>(strlen(page));
    if (!LoaderPreprocess(name, &page, &pageLength, kPreprocessLoaderDirectives | kPreprocessTextGiven)) {
      MemFree(page);
      return 0;
    }
    body.assign(page, static_cast<size_t>(pageLength));
    MemFree(page);
  } else {
    char* data = nullptr;
    DWORD count = 0;
    if (!VFSReadEntryData(name, &data, &count)) {
      MemFree(data);
      // Cleared after freeing, so the file read starts from null and the failure path below cannot
      // free the old block twice.
      data = nullptr;
      if (!ReadFileToBuffer(name, &data, &count) || !data || count == 0xFFFFFFFF) {
        MemFree(data);
        return 0;
      }
    }
    body.assign(data, count);
    MemFree(data);
    // The check sees the bytes exactly as read, so it has to stay ahead of the steps below that
    // change the body.
    if (IsPageTextName(name)) {
      if (!IsTrustedPageBytes(name, body.data(), body.size())) {
        LogPrintf("VYNCCPreParseData - \"%s\" is not a trusted page source", name);
        return 0;
      }
    }
  }
  // Unwrapping comes before the style and font steps because they search plain text. The size is
  // tested first, as UnwrapSinglePackage copies a whole header without checking.
  if (body.size() >= kPackageHeaderSize && _strnicmp(body.c_str(), "VYNPACKAGE", 10) == 0) {
    if (!UnwrapSinglePackage(&body, name)) return 0;
  }
  if (EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html")) InsertLoaderStyle(&body, request);
  if (memoryRest) {
    SectionLock lock(PendingLock());
    // Applies when the pending script's own name is an in-memory page's. Clearing the name under
    // the same lock makes the wrapping happen once.
    if (!g_pendingLoaderScript.empty() && _stricmp(g_pendingLoaderScript.c_str(), name) == 0) {
      int wrappedLength = static_cast<int>(body.size());
      char* wrapped = WrapLoaderScript(&wrappedLength, body.c_str());
      body.assign(wrapped, static_cast<size_t>(wrappedLength));
      MemFree(wrapped);
      g_pendingLoaderScript.clear();
    }
  }
  // Runs after the style block is in place, so macros inside the style sheet are replaced too.
  ReplaceFontMacros(&body, name);
  *text = ToBlock(body);
  *length = static_cast<DWORD>(body.size());
  return *text ? 1 : 0;
}

namespace {

// A script file (or its given bytes) read whole and decoded to UTF-8; false
// when it cannot be read.
bool ReadPageScript(const char* path, std::string* script, const char* bytes = nullptr, DWORD byteCount = 0) {
  char* data = nullptr;
  DWORD count = 0;
  if (bytes) {
    data = static_cast<char*>(MemAlloc(byteCount + 3));
    if (!data) return false;
    memcpy(data, bytes, byteCount);
    count = byteCount;
  } else if (!ReadFileToBuffer(path, &data, &count) || !data || count == 0xFFFFFFFF) {
    MemFree(data);
    return false;
  }
  int length = static_cast<int>(count);
  DecodeTextBuffer(&data, &length);
  script->assign(data, static_cast<size_t>(length));
  MemFree(data);
  return true;
}

constexpr char kPageDoctype[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n";
constexpr char kPageCharset[] = "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\">\r\n";
constexpr char kPageScriptHead[] = "<script language=\"javascript\" type=\"text/javascript\" defer=\"false\">\r\n";

}  // namespace

// WB_USEADDRESSASCODE is tested first, so page text that happens to end in ".js" is not taken for
// a file name. The returned block is the caller's to free.
char* BuildLoaderPage(const char* source, DWORD windowFlags) {
  if (!source) return nullptr;
  std::string result;
  char name[MAX_PATH * 2] = {};
  if (windowFlags & WB_USEADDRESSASCODE) {
    if (!RegisterMemoryPage(source, name, sizeof(name), "html")) return nullptr;
    result = name;
  } else if (!EndsWithNoCase(source, ".js") && !EndsWithNoCase(source, ".vyn")) {
    result = source;
  } else {
    std::string script;
    if (!ReadPageScript(source, &script)) return nullptr;
    // Appended piece by piece: GCC 12 takes a chain of + on temporary strings for a copy out of bounds.
    std::string page(kPageDoctype);
    page.append("<html><VYN:Initialize />\r\n<head>\r\n").append(kPageCharset).append("<title>").append(source);
    page.append("</title>\r\n</head><body onload=\"window.external.VYNCCExit( 0 );\">\r\n").append(kPageScriptHead);
    // The script becomes the body of a block labelled VYNLOADER, so its code can leave early with
    // "break VYNLOADER".
    page.append("\nVYNLOADER: {\r\n").append(script).append("\r\n}\r\n</script>\r\n</body></html>");
    {
      // Recorded before the page is registered, so the name is already in place when the page can
      // first be requested.
      SectionLock lock(PendingLock());
      g_pendingLoaderScript = source;
    }
    if (!RegisterMemoryPage(page.c_str(), name, sizeof(name), "html")) return nullptr;
    result = name;
  }
  // The prefix is added only when missing, as a registered page's name may already carry it.
  if ((windowFlags & WB_VYNLOADERWINDOW) && !StartsWithNoCase(result, "vyn:")) result = "vyn:" + result;
  char* out = static_cast<char*>(MemAlloc(result.size() + 1));
  if (out) memcpy(out, result.c_str(), result.size() + 1);
  return out;
}

// `bytes` matters only for script entries; an html entry is fetched later through its address. The
// result tells whether the window was made, not how its page ran.
int RunPackagePage(void*, const char* path, const char* bytes, DWORD byteCount, int ownThread, int wait) {
  if (!path || !*path) return 0;
  std::string address;
  if (EndsWithNoCase(path, ".html")) {
    // A markup page is shown as it is (its links and scripts relative to it).
    address = StartsWithNoCase(path, "vyn:") ? path : std::string("vyn:") + path;
  } else {
    std::string script;
    if (!ReadPageScript(path, &script, bytes, byteCount)) return 0;
    // Appended piece by piece, as BuildLoaderPage's.
    std::string page(kPageDoctype);
    page.append("<VYN:Initialize />\r\n<html><head>\r\n").append(kPageCharset).append("<title>").append(path);
    page.append("</title>\r\n</head><body onload=\"window.external.VYNCloseWindow( VYNSELFCONTAINERID, '', 0 );\">"
                "\r\n").append(kPageScriptHead);
    page.append("\r\nVYNLOADER: {\r\n").append(script).append("\r\n}\r\n\r\n</script></body></html>");
    char name[MAX_PATH * 2] = {};
    if (!RegisterMemoryPage(page.c_str(), name, sizeof(name), "html")) return 0;
    address = name;
  }
  const DWORD flags = ownThread ? kPackagePageThreadFlags : kPackagePageFlags;
  HWND window = nullptr;
  LONG result = VYNIBCCreate(nullptr, path, address.c_str(), nullptr, nullptr, "", flags, 0, &window, ContainerPointer(),
                             ContainerPointer());
  LogPrintf("RunPackagePage: %s \"%s\"", result == kCreateOk && window ? "[OK]" : "[FAILED]", path);
  if (result != kCreateOk || !window) return 0;
  // Blocks the calling thread, so the result is returned only after the window has closed.
  if (wait) VYNRunModalLoop(window);
  return 1;
}

HWND VYNGetBindingWindow(IUnknown* binding) {
  if (!binding) return nullptr;
  IServiceProvider* provider = nullptr;
  if (FAILED(binding->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider) {
    return nullptr;
  }
  IWindowForBindingUI* windowSource = nullptr;
  HWND window = nullptr;
  if (SUCCEEDED(provider->QueryService(IID_IWindowForBindingUI, IID_IWindowForBindingUI,
                                       reinterpret_cast<void**>(&windowSource))) &&
      windowSource) {
    // The identifier passed is the reason for wanting a window. If the call fails, `window` keeps
    // its null and the caller sees no window.
    windowSource->GetWindow(IID_IAuthenticate, &window);
    windowSource->Release();
  }
  provider->Release();
  return window;
}

// The document is only a step on the way and is released here; the returned window is a reference
// the caller must release.
IHTMLWindow2* VYNGetDocumentWindow(IWebBrowser2* browser) {
  if (!browser) return nullptr;
  IDispatch* documentDispatch = nullptr;
  if (FAILED(browser->get_Document(&documentDispatch)) || !documentDispatch) return nullptr;
  IHTMLDocument2* document = nullptr;
  IHTMLWindow2* window = nullptr;
  if (SUCCEEDED(documentDispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) &&
      document) {
    document->get_parentWindow(&window);
    document->Release();
  }
  documentDispatch->Release();
  return window;
}

IDispatchEx* VYNQueryServiceDispatchEx(IServiceProvider* provider) {
  if (!provider) return nullptr;
  IDispatchEx* object = nullptr;
  if (FAILED(provider->QueryService(kDispatchExService, __uuidof(IDispatchEx), reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}

IUnknown* VYNQueryHostService(IUnknown* object) {
  if (!object) return nullptr;
  IServiceProvider* provider = nullptr;
  if (FAILED(object->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider) {
    return nullptr;
  }
  IUnknown* service = nullptr;
  if (FAILED(provider->QueryService(kHostService, kHostService, reinterpret_cast<void**>(&service)))) service = nullptr;
  provider->Release();
  return service;
}

int ExecuteJScript(const wchar_t* script, IWebBrowser2* browser) {
  if (!script || !*script) return 2;
  IHTMLWindow2* window = VYNGetDocumentWindow(browser);
  if (!window) return 2;
  // execScript takes BSTRs, which carry a length in front of the text, so a plain wide string has
  // to be copied into one.
  BSTR code = SysAllocString(script);
  BSTR language = SysAllocString(L"JScript");
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = window->execScript(code, language, &result);
  // Whatever value the script produced is dropped; clearing the variant frees any string or object
  // it holds.
  VariantClear(&result);
  SysFreeString(code);
  SysFreeString(language);
  window->Release();
  return SUCCEEDED(hr) ? 0 : 2;
}

namespace {

// Accepts either a document or a browser control: the document interface is tried first, then the
// browser is asked for its document. The caller releases the result, which is null when neither
// way works.
IHTMLDocument2* DocumentOf(IUnknown* holder) {
  if (!holder) return nullptr;
  IHTMLDocument2* document = nullptr;
  if (SUCCEEDED(holder->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) && document) {
    return document;
  }
  IWebBrowser2* browser = nullptr;
  if (FAILED(holder->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser) {
    return nullptr;
  }
  IDispatch* dispatch = nullptr;
  if (SUCCEEDED(browser->get_Document(&dispatch)) && dispatch) {
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
  }
  browser->Release();
  return document;
}

}  // namespace

// Each interface is released on the level that obtained it, so a failure at any depth unwinds
// without leaks and returns 0.
int InsertScriptElement(IUnknown* documentHolder, const wchar_t* text, const wchar_t* id, BOOL defer, DWORD flags) {
  IHTMLDocument2* document = DocumentOf(documentHolder);
  if (!document) return 0;
  int inserted = 0;
  IHTMLElement* element = nullptr;
  BSTR tag = SysAllocString(L"SCRIPT");
  if (SUCCEEDED(document->createElement(tag, &element)) && element) {
    IHTMLScriptElement* script = nullptr;
    if (SUCCEEDED(element->QueryInterface(IID_IHTMLScriptElement, reinterpret_cast<void**>(&script))) && script) {
      // Sets one string property. The caller of a COM method keeps ownership of the strings it
      // passes in, so the BSTR is freed right after the call.
      auto put = [](HRESULT (STDMETHODCALLTYPE IHTMLScriptElement::*setter)(BSTR), IHTMLScriptElement* target,
                    const wchar_t* value) {
        BSTR b = SysAllocString(value);
        (target->*setter)(b);
        SysFreeString(b);
      };
      if (id) {
        BSTR b = SysAllocString(id);
        element->put_id(b);
        SysFreeString(b);
      }
      if (flags & kScriptElementOnError) {
        put(&IHTMLScriptElement::put_htmlFor, script, L"window");
        put(&IHTMLScriptElement::put_event, script, L"onerror()");
      }
      if (defer) script->put_defer(VARIANT_TRUE);
      put(&IHTMLScriptElement::put_type, script, L"text/jscript");
      // With both flags set the source wins and the text is not set. All properties are set before
      // appendChild, because joining the document is what makes the browser run the script.
      if (text && (flags & kScriptElementSource)) {
        put(&IHTMLScriptElement::put_src, script, text);
      } else if (text && (flags & kScriptElementText)) {
        put(&IHTMLScriptElement::put_text, script, text);
      }
      IHTMLDocument3* document3 = nullptr;
      if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&document3))) &&
          document3) {
        IHTMLElement* root = nullptr;
        // Appends to the document's root element, so the page needs no head or body.
        if (SUCCEEDED(document3->get_documentElement(&root)) && root) {
          IHTMLDOMNode* rootNode = nullptr;
          IHTMLDOMNode* newNode = nullptr;
          if (SUCCEEDED(root->QueryInterface(IID_IHTMLDOMNode, reinterpret_cast<void**>(&rootNode))) && rootNode &&
              SUCCEEDED(element->QueryInterface(IID_IHTMLDOMNode, reinterpret_cast<void**>(&newNode))) && newNode) {
            IHTMLDOMNode* added = nullptr;
            if (SUCCEEDED(rootNode->appendChild(newNode, &added)) && added) {
              inserted = 1;
              added->Release();
            }
          }
          if (newNode) newNode->Release();
          if (rootNode) rootNode->Release();
          root->Release();
        }
        document3->Release();
      }
      script->Release();
    }
    element->Release();
  }
  SysFreeString(tag);
  document->Release();
  return inserted;
}

int RunScriptFile(IUnknown* documentHolder, const char* path) {
  char* data = nullptr;
  DWORD count = 0;
  if (!ReadFileToBuffer(path, &data, &count) || !data || count == 0xFFFFFFFF) {
    MemFree(data);
    return 0;
  }
  int length = static_cast<int>(count);
  DecodeTextBuffer(&data, &length);
  std::wstring wide;
  // The first call only measures. As the length is given explicitly, no terminator is counted, and
  // wstring supplies its own. An empty file measures 0 and still inserts an element, with empty
  // text.
  int wideLength = MultiByteToWideChar(CP_UTF8, 0, data, length, nullptr, 0);
  if (wideLength > 0) {
    wide.resize(static_cast<size_t>(wideLength));
    MultiByteToWideChar(CP_UTF8, 0, data, length, &wide[0], wideLength);
  }
  MemFree(data);
  return InsertScriptElement(documentHolder, wide.c_str(), nullptr, FALSE, kScriptElementText);
}

bool HasHdcExtension(const char* name) { return name && EndsWithNoCase(name, ".hdc"); }

int GetFileExtension(const char* path, char* buffer) {
  if (!path || !buffer) return 0;
  // Emptied first, so a path without a dot leaves an empty text. The buffer must hold MAX_PATH
  // characters.
  buffer[0] = 0;
  const char* dot = strrchr(path, '.');
  if (!dot) return 0;
  CopyTextBounded(buffer, MAX_PATH, dot + 1);
  return 1;
}

// In `<p title="<head>">x</p>< HEAD id=1>` the first "<head" lies inside quotes and is passed
// over, and the result is the "<" at 23. Closing tags do not match, since "/" is not skipped.
const char* FindTagStart(const char* text, const char* tagName) {
  if (!text || !tagName) return nullptr;
  const size_t nameLength = strlen(tagName);
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') quoted = !quoted;
    if (quoted || *p != '<') continue;
    const char* q = p + 1;
    while (*q == ' ' || *q == '\t') ++q;
    if (_strnicmp(q, tagName, nameLength) == 0) {
      char after = q[nameLength];
      // The name must end here: "<headline>" is no head element because "l" follows, and ":" or
      // "-" would continue a longer name. The end of the text counts as an end.
      if (!isalnum(static_cast<unsigned char>(after)) && after != ':' && after != '-') return p;
    }
  }
  return nullptr;
}
