/*
 * Turns a loader or page source into the text a window is given. LoaderPreprocess reads or takes
 * the text, decodes it, replaces loader directives, expands "@import" lines and the initialize
 * element, then inline expressions and macros, and last encodes the result. An import whose
 * content is needed goes back through LoaderPreprocess by way of PreprocessToString, so each
 * nested file has its own imports settled before its text is pasted in. The per-thread import
 * chain is shared by these nested calls and stops circular imports. Texts travel as heap blocks
 * that each step may free and replace, so callers must use the pointer and length as they stand
 * afterwards.
 */
#include "app/loader_preprocess.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/text_util.h"
#include "package/load_cache.h"
#include "package/package.h"
#include "package/signature.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/thread_slot.h"
#include "ui/page_text.h"

namespace {

constexpr char kInitializeElement[] = "<VYN:Initialize";
// Serves as an snprintf format whose one %s takes the element's attributes, so a literal percent
// sign added here must be doubled.
constexpr char kInitializeReplacement[] =
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=EmulateIE9; IE=EmulateIE8; IE=EmulateIE7;\"><script "
    "language=\"javascript\" type=\"text/javascript\" id=\"VYNInitialize\" style=\"behavior: url( "
    "#default#VYNBase )\" src=\"vyn:/VYNCCCore.js\" %s></script>\r\n";

// The files being preprocessed on this thread, outermost first.
ThreadSlot<std::vector<std::string>> t_importChain;

// Gives the text after the last dot, without the dot. A dot in a folder name does not count:
// "C:\app.v2\readme" has no extension, "C:\app.v2\a.min.js" has "js". A null name gives an empty
// text.
std::string Extension(const char* name) {
  if (!name) return {};
  const char* dot = strrchr(name, '.');
  const char* slash = strrchr(name, '\\');
  const char* forward = strrchr(name, '/');
  if (!dot || (slash && slash > dot) || (forward && forward > dot)) return {};
  return dot + 1;
}

// The whole extension must match, in either case: "A.JS" matches "js", "a.json" does not. List
// entries are written without the dot.
bool ExtensionIn(const char* name, std::initializer_list<const char*> list) {
  std::string extension = Extension(name);
  for (const char* e : list) {
    if (_stricmp(extension.c_str(), e) == 0) return true;
  }
  return false;
}

bool NameEndsIn(const char* name, std::initializer_list<const char*> list) { return ExtensionIn(name, list); }

// Replaces every occurrence, resuming after each inserted text.
void ReplaceEvery(std::string* text, const std::string& what, const std::string& with) {
  // Resuming after the inserted text also keeps the loop finite: the replacement for "@exit"
  // itself contains "@exit" and would otherwise be found again forever.
  for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size())) {
    text->replace(at, what.size(), with);
  }
}

// A heap block holding the text and two zero bytes.
char* ToBlock(const std::string& text) {
  char* block = static_cast<char*>(MemAlloc(text.size() + 3));
  if (block) memcpy(block, text.data(), text.size());
  return block;
}

// Keeps the first blank of a run and drops the others, so that an unquoted option such as "as
// html" is found as "as html". Blanks inside double quotes may belong to a file name and stay as
// they are.
std::string CollapseBlanksOutsideQuotes(const std::string& line) {
  std::string out;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    bool blank = c == ' ' || c == '\t';
    if (!quoted && blank && !out.empty() && (out.back() == ' ' || out.back() == '\t')) continue;
    out += c;
  }
  return out;
}

// A name without a separator gives an empty folder, which ResolveImport passes on as null.
std::string FolderOf(const char* name) {
  std::string path = name ? name : "";
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The import's file resolved against the importing text's folder and
// normalised as a path.
std::string ResolveImport(const std::string& file, const char* currentName) {
  // The extra MAX_PATH leaves room for the folder. ResolvePath gets the addresses of both block
  // and size, so the block must be read and freed through the variable after the call, not through
  // an earlier copy of the pointer.
  size_t size = file.size() + MAX_PATH + 2;
  char* block = static_cast<char*>(MemAlloc(size));
  memcpy(block, file.c_str(), file.size() + 1);
  std::string folder = FolderOf(currentName);
  ResolvePath(&block, &size, folder.empty() ? nullptr : folder.c_str());
  std::string resolved = block;
  MemFree(block);
  std::vector<char> path(resolved.begin(), resolved.end());
  path.resize(resolved.size() + MAX_PATH + 2, 0);
  IsVYNPath(path.data(), TRUE);
  if (!path[0]) {
    LogPrintf("@SmartNormalizePath: Path Is Empty");
    return {};
  }
  // The normalisers work in place, so they get a copy; when neither accepts the path, the text as
  // it was before them is returned.
  std::vector<char> copy = path;
  if (NormalizePathToFSFormat(copy.data()) || NormalizePathToURLFormat(copy.data(), copy.size())) return copy.data();
  return path.data();
}

// Compares spellings without regard to case. The outermost name is on the chain as its caller
// wrote it, while nested names are resolved paths; a cycle through a differently spelled outermost
// name is therefore caught one round later, when its resolved form is on the chain.
bool OnImportChain(const std::string& path) {
  for (const std::string& entry : t_importChain.Get()) {
    if (_stricmp(entry.c_str(), path.c_str()) == 0) return true;
  }
  return false;
}

// The first bytes of an imported file judged like a loader page's.
bool IsTrustedImport(const std::string& path) {
  char* data = nullptr;
  DWORD count = 0;
  if (!ReadFileToBuffer(path.c_str(), &data, &count) || !data) return false;
  // A count of 0xFFFFFFFF is passed as size 0, so the path alone is then judged, without a package
  // header.
  const bool trusted = IsTrustedPageBytes(path.c_str(), data, count == 0xFFFFFFFF ? 0 : count);
  MemFree(data);
  return trusted;
}

struct ImportState {
  DWORD flags;  // the text's flags; "as html" / "as js" stick for later imports
};

// Handles one "@import" line. Answers false when the text must fail;
// otherwise *replacement holds the text that replaces the line from
// "@import" to its end (empty: the line stays).
bool ProcessImport(const std::string& line, const char* currentName, ImportState* state, std::string* replacement) {
  replacement->clear();
  std::string copy = CollapseBlanksOutsideQuotes(TrimBlanks(line));
  // Skips "@import" (7 characters) and the one character after it; a line with nothing more gives
  // an empty file name.
  std::string rest = copy.size() > 8 ? copy.substr(8) : std::string();
  // The first comma outside quotes splits the file from the options.
  bool quoted = false;
  // In @import "a,b.js", inline the comma within the quotes is passed over, so the file is a,b.js
  // and the options are "inline". Without a comma the whole rest is the file.
  size_t comma = std::string::npos;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '"') quoted = !quoted;
    if (rest[i] == ',' && !quoted) {
      comma = i;
      break;
    }
  }
  std::string file = Unquote(TrimBlanks(rest.substr(0, comma)));
  std::string options = comma == std::string::npos ? std::string() : Unquote(TrimBlanks(rest.substr(comma + 1)));
  // "defer" counts only when it is the sole option, while the others are searched for anywhere in
  // the text, so "inline nofail" sets both. Option names are case-sensitive.
  const bool defer = options == "defer";
  bool inlined = options.find("inline") != std::string::npos || (state->flags & kPreprocessInlineImports);
  bool recursive = options.find("recursive") != std::string::npos || (state->flags & kPreprocessRecursiveImports);
  const bool untagged = options.find("untagged") != std::string::npos;
  const bool noFail = options.find("nofail") != std::string::npos;
  // These flags are only added, never cleared, while the text is processed. As the markup form is
  // tried first below, a later "as js" does not undo an earlier "as html".
  if (options.find("as html") != std::string::npos) state->flags |= kPreprocessImportsAsHtml;
  if (options.find("as js") != std::string::npos || options.find("as vyn") != std::string::npos) {
    state->flags |= kPreprocessImportsAsJs;
  }
  const bool markupForm = IsMarkupTextName(currentName) || (state->flags & kPreprocessImportsAsHtml);
  const bool scriptForm =
      IsScriptTextName(currentName) || (state->flags & (kPreprocessImportsAsJs | kPreprocessImportsAsVyn));
  const bool asPage = (state->flags & kPreprocessAsPage) != 0;

  std::string path = ResolveImport(file, currentName);
  std::string content;
  if (!path.empty() && FileExistsExt(path.c_str())) {
    // Only an import whose content is wanted is read, checked against the chain and judged by its
    // source. A plain link merely names the file, so a page that links to itself does not fail
    // here.
    if (inlined || recursive) {
      if (OnImportChain(path)) {
        LogPrintf("LoaderPreprocess: [FAILED] \"%s\" imports itself", path.c_str());
        return false;
      }
      if (!IsTrustedImport(path)) {
        LogPrintf("LoaderPreprocess: [FAILED] \"%s\" is not a trusted source", path.c_str());
        return false;
      }
      // Nested files inherit the recursive flag and the chosen form from the text's flags, but not
      // an "inline" or "recursive" given on this line alone. The loader directives are not passed
      // on either, so "@exit" in an imported file is left alone.
      DWORD nested = kPreprocessNested | (state->flags & kPreprocessRecursiveImports) |
                     (state->flags & kPreprocessImportsAsHtml) |
                     ((state->flags & (kPreprocessImportsAsJs | kPreprocessImportsAsVyn)) ? kPreprocessImportsAsJs : 0);
      if (!PreprocessToString(path.c_str(), nested, &content)) return false;
    }
  } else {
    // Without "nofail" one missing file fails the whole text, and through the nested calls the
    // outermost one too. A path that resolved to nothing takes this branch as well.
    if (!noFail) {
      LogPrintf("LoaderPreprocess: [FAILED] import \"%s\" not found", path.c_str());
      return false;
    }
    const std::string trimmed = TrimBlanks(line);
    if (IsMarkupTextName(currentName) || asPage) {
      content = "<!--" + trimmed + "-->\r\n";
    } else if (IsScriptTextName(currentName)) {
      content = "//" + trimmed + "\r\n";
    }
  }
  // The path ends up in a src attribute or a quoted script string, where a backslash would start
  // an escape: "\new" would become a line break and "ew".
  std::string forward = path;
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  if (markupForm || asPage) {
    if (!inlined) {
      *replacement = "<script language=\"javascript\" type=\"text/javascript\" src=\"" + forward + "\" " +
                     (defer ? "defer" : "") + "></script>";
    } else if (!untagged) {
      *replacement = std::string("<script language=\"javascript\" type=\"text/javascript\" ") +
                     (defer ? "defer" : "") + ">\r\n\r\n" + content + "\r\n\r\n</script>";
    } else {
      *replacement = content;
    }
  } else if (scriptForm) {
    // A script cannot hold a script element, so a linked import becomes a VYNInclude call, whose
    // last argument carries "defer".
    if (!inlined && !recursive && !untagged) {
      *replacement = "VYNInclude( \"" + forward + "\", \"JScript\", " + (defer ? "true" : "false") + " );";
    } else {
      *replacement = content;
    }
  } else {
    *replacement = content;
  }
  return true;
}

bool ProcessImports(std::string* text, const char* name, DWORD flags) {
  // One state serves the whole text, which is how "as html" on one line reaches the imports below
  // it but not those above.
  ImportState state{flags};
  size_t at = text->find("@import");
  while (at != std::string::npos) {
    size_t lineStart = text->find_last_of("\r\n", at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    size_t lineEnd = text->find_first_of("\r\n", at);
    if (lineEnd == std::string::npos) lineEnd = text->size();
    const std::string line = TrimBlanks(text->substr(lineStart, lineEnd - lineStart));
    // The keyword counts only at the start of its line, after blanks. One in the middle, as in //
    // see @import, is skipped by its 7 characters.
    if (!StartsWithNoCase(line, "@import")) {
      at = text->find("@import", at + 7);
      continue;
    }
    std::string replacement;
    if (!ProcessImport(line, name, &state, &replacement)) return false;
    if (!replacement.empty()) {
      // Replaces from the keyword to the line's end, keeping the indentation and the line break.
      // The search goes on behind the inserted text, whose own imports the nested pass has already
      // handled.
      text->replace(at, lineEnd - at, replacement);
      at = text->find("@import", at + replacement.size());
    } else {
      at = text->find("@import", at + 7);
    }
  }
  return true;
}

// Replaces the first such element only, matched case-sensitively and ending at the first "/>"
// after it. Without a complete element the text stays untouched, its charset included.
void ReplaceInitializeElement(std::string* text) {
  size_t start = text->find(kInitializeElement);
  if (start == std::string::npos) return;
  size_t end = text->find("/>", start);
  if (end == std::string::npos) return;
  const size_t attributesAt = start + strlen(kInitializeElement);
  const std::string attributes = TrimBlanks(text->substr(attributesAt, end - attributesAt));
  // Cutting the attributes to 1000 characters keeps the result within the 1024 spare bytes, so the
  // closing script tag is not lost.
  char replacement[sizeof(kInitializeReplacement) + 1024];
  snprintf(replacement, sizeof(replacement), kInitializeReplacement, attributes.substr(0, 1000).c_str());
  text->replace(start, end + 2 - start, replacement);
  // The page is served as UTF-8 from now on.
  for (size_t at = 0; at < text->size();) {
    if (_strnicmp(text->c_str() + at, "charset=utf-16", 14) == 0) {
      text->replace(at, 14, "charset=UTF-8");
      // Steps over the 13 characters of "charset=UTF-8" just written.
      at += 13;
    } else {
      ++at;
    }
  }
}

}  // namespace

bool PreprocessToString(const char* name, DWORD flags, std::string* out) {
  char* text = nullptr;
  int length = 0;
  const bool ok = LoaderPreprocess(name, &text, &length, flags) != 0;
  if (ok) out->assign(text ? text : "", text ? static_cast<size_t>(length) : 0);
  // Freed after a failure too: LoaderPreprocess may already have stored the file's text when an
  // import fails.
  MemFree(text);
  return ok;
}

// Copies the leading bytes into a temporary package's header so that the package code can judge
// them. Input shorter than a header, or null, is judged by its path alone.
bool IsTrustedPageBytes(const char* path, const char* bytes, size_t size) {
  VYNPACKAGE probe(0, 0);
  const bool header = bytes && size >= kPackageHeaderSize;
  if (header) memcpy(&probe.header, bytes, kPackageHeaderSize);
  return VYNCCIsTrustedPageSource(path, header ? &probe : nullptr) != FALSE;
}

bool IsPageTextName(const char* name) {
  return ExtensionIn(name, {"js", "vyn", "htm", "html", "htc", "css", "json"});
}
bool IsMarkupTextName(const char* name) { return ExtensionIn(name, {"htm", "html", "htc"}); }
bool IsScriptTextName(const char* name) { return ExtensionIn(name, {"js", "vyn"}); }

// Puts the script in a block labelled VYNLOADER, the label that the replacement for "@exit" breaks
// out of. The result is a new heap block; the input is not freed.
char* WrapLoaderScript(int* length, const char* text) {
  std::string body(text ? text : "", text && length ? static_cast<size_t>(*length) : 0);
  std::string wrapped = "VYNLOADER: {\r\n" + body + "\r\n}";
  if (length) *length = static_cast<int>(wrapped.size());
  return ToBlock(wrapped);
}

int VYNFinishPageText(const char* name, int* length, char** text, DWORD encoding, DWORD flags) {
  if (!text || !*text || !length) return 0;
  std::string body(*text, static_cast<size_t>(*length));
  const bool fontName = body.find("%vynsystemfontname%") != std::string::npos;
  const bool fontSize = body.find("%vynsystemfontsize%") != std::string::npos;
  if (fontName || fontSize) {
    // Two digits tell which font tokens the text uses, name first: a page with only the size token
    // gets "01". They are added before encoding so that they share the text's encoding.
    std::string digits = std::string(fontName ? "1" : "0") + (fontSize ? "1" : "0");
    const std::string open = "<59877CC3-064B-4bf9-BCFB-725899B35512:RTINFO>";
    if (IsScriptTextName(name)) {
      body += "\r\n/**" + open + digits + kRuntimeInfoClose + "**/\r\n";
    } else if (IsMarkupTextName(name)) {
      body += "\r\n<!--" + open + digits + kRuntimeInfoClose + "-->\r\n";
    } else {
      body += digits;
    }
    MemFree(*text);
    *text = ToBlock(body);
    *length = static_cast<int>(body.size());
  }
  // A nested text is pasted into its importer, which is encoded once as a whole; encoding it here
  // would mix encodings in one page.
  if (flags & kPreprocessNested) return 0;
  return VYNEncodePageText(text, length, encoding);
}

// With kPreprocessTextGiven, *text and *length are the input; otherwise the file is read and
// replaces *text, which must then be null or a heap block. Returns 1 on success. After 0, *text
// may still hold a block that the caller has to free.
int LoaderPreprocess(const char* name, char** text, int* length, DWORD flags) {
  if (!text || !length) return 0;
  if (!(flags & kPreprocessTextGiven)) {
    char* data = nullptr;
    DWORD count = 0;
    if (!ReadFileToBuffer(name, &data, &count) || !data || count == 0xFFFFFFFF) {
      MemFree(data);
      LogPrintf("LoaderPreprocess: [FAILED] unable to read \"%s\"", name ? name : "");
      return 0;
    }
    MemFree(*text);
    *text = data;
    *length = static_cast<int>(count);
  }
  if (!*text) return 0;
  const bool asPage = (flags & kPreprocessAsPage) != 0;
  DWORD encoding = kTextEncodingOther;
  if (IsPageTextName(name) || asPage) encoding = DecodeTextBuffer(text, length);

  std::string body(*text, static_cast<size_t>(*length));
  if (flags & kPreprocessLoaderDirectives) {
    // What follows "@exit" on its line falls behind the "//" and no longer runs: "@exit; next();"
    // only leaves the loader block.
    ReplaceEvery(&body, "@exit", "break VYNLOADER; // @exit");
    ReplaceEvery(&body, "@noclose", "document.body.onload = null; // @noclose");
  }
  // Style sheets and JSON are left out unless treated as a page, so a style sheet's own @import
  // rules survive.
  if (NameEndsIn(name, {"js", "vyn", "htm", "html", "htc"}) || asPage) {
    std::vector<std::string>& chain = t_importChain.Get();
    chain.push_back(name ? name : "");
    const bool ok = ProcessImports(&body, name, flags);
    // Popped before the result is tested, so that a failed import does not leave its name on the
    // chain and make later imports look circular.
    chain.pop_back();
    if (!ok) return 0;
  }
  if (NameEndsIn(name, {"htm", "html", "vyn"}) || asPage) ReplaceInitializeElement(&body);

  MemFree(*text);
  *text = ToBlock(body);
  *length = static_cast<int>(body.size());
  // Expressions and macros come after the imports, so they also see text that was pasted in, and
  // before the final encoding, while the text is still decoded.
  PreprocessInlineExpressions(text, length, 2);
  if (IsPageTextName(name) || NameEndsIn(name, {"hdc"}) || asPage) {
    *text = ExpandMacros(*text, length, nullptr, kMacroExpandGrow | kMacroExpandPublicOnly);
  }
  if (IsPageTextName(name) || asPage) VYNFinishPageText(name, length, text, encoding, flags);
  return 1;
}
