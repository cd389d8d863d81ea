/*
 * Reads indented definition text into a keyed store of dotted names and answers typed lookups on
 * it. Text from a file or from memory is decoded, cut into lines and fed to DefinitionsReader,
 * which turns tab depth into paths such as "a.b.key", expands references and sets the entries. An
 * import line calls the loader again with the same store, and a per-thread chain of open files
 * stops cycles. A store lives by the use count in its list: creation gives one use, a cache hit
 * adds one, a release gives one back. One process-wide public store takes language files and the
 * keys of "@public" sections.
 */
#include "ui/mirel_defs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "package/load_cache.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/text.h"
#include "runtime/thread_slot.h"
#include "ui/mirel_defs_lines.h"
#include "ui/page_text.h"

namespace {

// Null until MirelDefsEnsurePublicStore first runs. The mutex covers this pointer alone; the
// entries of the store are guarded by the lock of its list.
MirelDefs* g_publicStore = nullptr;
std::mutex g_publicStoreMutex;

// Files being read on this thread, outermost first (canonical paths); an
// import of a file already in the chain is a cycle.
ThreadSlot<std::vector<std::string>> t_loadChain;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// One byte more than the text is reserved for the terminator, which is not written here, so
// MemAlloc has to hand out zeroed memory.
char* HeapCopy(const std::string& text) {
  char* copy = static_cast<char*>(MemAlloc(text.size() + 1));
  memcpy(copy, text.data(), text.size());
  return copy;
}

// Null stays null while "" becomes a one-byte block; this keeps "no value" apart from "empty
// value" in an entry.
char* HeapCopy(const char* text) { return text ? HeapCopy(std::string(text)) : nullptr; }

// Joins "a" and "b" to "a.b". The dot follows the section even when the key is null, so ("a",
// null) gives "a."; to name a section's own key, pass a null section and the whole path as the
// key.
std::string FullKey(const char* section, const char* key) {
  std::string full;
  if (section && *section) {
    full = section;
    full += '.';
  }
  if (key) full += key;
  return full;
}

// Sets key = value (with the written text) in the store; both copied and
// owned by the entry. A null value makes a section's own key.
void StoreSet(MirelDefs* store, const std::string& key, const char* value, const char* written) {
  if (!store || !store->list || key.empty()) return;
  char* data = HeapCopy(value);
  char* object = HeapCopy(written);
  store->list->SetString(key.c_str(), LLF_DATA_HEAP | LLF_OBJECT_HEAP, data, object, 1);
}

// The stored entry of a full key, or null. Call under the store's lock.
LLITEM* StoreFind(MirelDefs* store, const std::string& key) {
  if (!store || !store->list || key.empty()) return nullptr;
  LONG position = store->list->FindString(key.c_str(), 1);
  return position < 0 ? nullptr : store->list->GetNodeAt(position);
}

// Characters that end a "@@" reference name.
bool IsReferenceDelimiter(unsigned char c) {
  // '.', '-' and '_' are not in the set, so a dotted name such as "system.font.face" is read as
  // one reference.
  static const char kDelimiters[] = " ,;:!?@()=+*#$%&\"'\r\n\t[]<>{}\\/|~^`";
  if (c == 0) return true;
  if (c == 0xB4 || c == 0xA8) return true;
  return strchr(kDelimiters, c) != nullptr;
}

// Replaces the "@@key" references of a value by the values of those keys in
// the store. A reference to a missing key (or a section's own key) stops the
// expansion there. Answers whether anything was replaced.
bool ExpandReferences(MirelDefs* store, std::string& text) {
  bool replaced = false;
  size_t position = 0;
  for (;;) {
    size_t at = text.find("@@", position);
    if (at == std::string::npos) break;
    size_t nameStart = at + 2;
    // "@@" with no name behind it is left as plain text, and the search goes on after it.
    if (nameStart >= text.size() || IsReferenceDelimiter(text[nameStart])) {
      position = nameStart;
      continue;
    }
    size_t nameEnd = nameStart;
    while (nameEnd < text.size() && !IsReferenceDelimiter(text[nameEnd])) ++nameEnd;
    size_t referenceEnd = nameEnd;
    // A closing "@@" belongs to the reference and lets text follow without a gap: with size = 12,
    // "@@size@@px" becomes "12px".
    if (text.compare(nameEnd, 2, "@@") == 0) referenceEnd = nameEnd + 2;
    std::string name = text.substr(nameStart, nameEnd - nameStart);
    while (!name.empty() && name.back() == '.') name.pop_back();
    // Dots at the end were taken off the name, and without a closing "@@" they stay in the text as
    // punctuation: "@@name." keeps its full stop after the value.
    if (referenceEnd == nameEnd) referenceEnd = nameStart + name.size();
    if (name.empty()) {
      position = nameStart;
      continue;
    }
    int found = 0;
    std::string value;
    {
      // The value pointer belongs to the entry, so it is copied before the lock goes.
      // MirelDefsGetValue takes the same lock again inside this one, which needs a lock that one
      // thread can nest.
      KeyedListLock lock(store->list);
      const char* stored = MirelDefsGetValue(store, nullptr, name.c_str(), nullptr, &found);
      if (!found || !stored) break;  // missing, or a section: the rest stays
      value = stored;
    }
    text.replace(at, referenceEnd - at, value);
    // The search resumes behind the inserted value, so "@@" inside that value is not expanded
    // again and a value that names its own key cannot loop.
    position = at + value.size();
    replaced = true;
  }
  return replaced;
}

// Runs while the store is being created, so a definitions text read into it can refer to
// "@@system.font.face" from its first line on.
void SetSystemFontPresets(MirelDefs* store) {
  // Zeroed so that a failed version query matches neither test below and ends in "Arial" with
  // height 12.
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&version);
#pragma GCC diagnostic pop
  bool xp = version.dwMajorVersion == 5 && version.dwMinorVersion == 1;
  bool vistaTo8 = version.dwMajorVersion == 6 && version.dwMinorVersion <= 2;
  StoreSet(store, "system.font.face", xp ? "Tahoma" : (vistaTo8 ? "Segoe UI" : "Arial"), nullptr);
  StoreSet(store, "system.font.height", xp ? "11" : "12", nullptr);
  StoreSet(store, "system.font.weight", "400", nullptr);
}

// Matches "%*[- \t@]<word> %[^\r\n]": at least one of "- \t@", the word,
// optional white space and at least one more character (the rest).
bool MatchDirective(const std::string& line, const char* word, std::string* rest) {
  // Example with the word "import": "@import a.txt" passes one character, then the word, then the
  // space, and answers "a.txt". "import a.txt" fails because no lead character was passed.
  size_t i = 0;
  while (i < line.size() && strchr("- \t@", line[i]) && line[i]) ++i;
  if (i == 0) return false;
  size_t wordLength = strlen(word);
  if (line.compare(i, wordLength, word) != 0) return false;
  i += wordLength;
  while (i < line.size() && isspace(static_cast<unsigned char>(line[i]))) ++i;
  if (i >= line.size()) return false;
  *rest = line.substr(i);
  return true;
}

// Matches "%*[- \t#]end%[^\r\n]" and answers the text after "end".
bool MatchEndLine(const std::string& line, std::string* rest) {
  size_t i = 0;
  while (i < line.size() && line[i] && strchr("- \t#", line[i])) ++i;
  if (i == 0) return false;
  if (line.compare(i, 3, "end") != 0) return false;
  i += 3;
  if (i >= line.size()) return false;
  *rest = line.substr(i);
  return true;
}

// Cuts the text before its n-th dot (n from 1); unchanged when it has fewer.
std::string CutBeforeDot(const std::string& path, int n) {
  // "a.b.c" gives "a" for n = 1 and "a.b" for n = 2; n = 3 finds no third dot and gives the whole
  // path, as does n = 0.
  if (n <= 0) return path;
  size_t at = std::string::npos;
  size_t from = 0;
  for (int i = 0; i < n; ++i) {
    at = path.find('.', from);
    if (at == std::string::npos) return path;
    from = at + 1;
  }
  return path.substr(0, at);
}

// Holds the state of one text while it is read. An imported file gets a reader of its own, so the
// section path, the public mark and the anonymous counter of the importing file do not reach into
// it.
class DefinitionsReader {
 public:
  DefinitionsReader(MirelDefs* store, void* context, BOOL useCache, const std::string& path)
      : store_(store), context_(context), useCache_(useCache), path_(path) {}

  // Reads the decoded text line by line; false on a failed import or an
  // unclosed raw block.
  bool Read(const char* text);

 private:
  bool ReadLine(std::string line);
  void SectionLine(int level, const std::string& name, bool isPublic);
  void KeyLine(int level, const std::string& key, const std::string& value);
  bool Import(const std::string& name);
  void Language(const std::string& name);
  void StoreValue(const std::string& fullKey, const std::string& value);
  std::string ParentPath(int level) const;
  bool ResolveName(std::string& name, bool withReferences);

  MirelDefs* store_;
  void* context_;
  BOOL useCache_;
  std::string path_;

  // Tab depth of the latest line. Inside a raw block it also tells how many leading blanks the
  // next line may lose.
  int indent_ = 0;
  std::string sectionPath_;
  // -1 means that no section has been seen, which gives a key at depth 0 an empty parent.
  int sectionLevel_ = -1;
  int anonymousCounter_ = 0;
  bool publicSection_ = false;

  bool inRaw_ = false;
  // A disabled raw block is still followed to its end line, since its text would otherwise be read
  // as keys and sections.
  bool rawDisabled_ = false;
  std::string rawKey_;
  std::string rawName_;
  std::string rawText_;
};

bool DefinitionsReader::Read(const char* text) {
  if (!MirelDefsForEachLine(text, [this](std::string line) { return ReadLine(std::move(line)); })) {
    return false;
  }
  if (inRaw_) {
    return false;
  }
  return true;
}

bool DefinitionsReader::ReadLine(std::string line) {
  // Has to run before the tests below: they look at the first character of the line, which must
  // not be indentation.
  indent_ = MirelDefsScanIndent(&line, indent_, inRaw_);
  int level = indent_;
  bool dashed = !line.empty() && line[0] == '-';

  if (inRaw_) {
    std::string rest;
    // The block closes at a line such as "#end text" whose name equals that of the opening key,
    // ignoring case. Other "end" lines, and those starting with '-', stay part of the text.
    if (!dashed && MatchEndLine(line, &rest) && _stricmp(Trimmed(rest).c_str(), rawName_.c_str()) == 0) {
      inRaw_ = false;
      if (!rawDisabled_) StoreValue(rawKey_, rawText_);
      rawText_.clear();
      return true;
    }
    if (!rawDisabled_) {
      // The line arrives without its line break, so one is put back; the stored text therefore
      // ends with "\r\n" too.
      rawText_ += line;
      rawText_ += "\r\n";
    }
    return true;
  }

  // A line feed without a carriage return ends the useful part of the line.
  size_t lineFeed = line.find('\n');
  if (lineFeed != std::string::npos) line.erase(lineFeed);
  while (!line.empty() && IsBlank(line.back())) line.pop_back();
  if (line.empty()) return true;

  std::string rest;
  // Directives are tested before the colon, because a file name may contain one ("@import
  // c:\x.txt") and the line would then be taken for a key.
  if (MatchDirective(line, "import", &rest)) {
    // A leading '-' switches the directive off: the line is consumed and reading goes on.
    if (dashed) return true;
    return Import(Trimmed(rest));
  }
  if (MatchDirective(line, "language", &rest)) {
    if (!dashed) Language(Trimmed(rest));
    return true;
  }
  if (line[0] == ':' && line.size() > 1) {
    char key[16];
    // Lines starting with ':' get the running keys "00000000", "00000001" and so on; the count
    // starts again with each enabled section line.
    snprintf(key, sizeof(key), "%08d", anonymousCounter_++);
    KeyLine(level, key, line.substr(1));
    return true;
  }
  size_t colon = line.find(':');
  if (colon != std::string::npos && colon > 0) {
    // A run of colons counts as one separator, and later colons belong to the value: "a::b:c"
    // gives key "a" and value "b:c".
    size_t valueStart = colon;
    while (valueStart < line.size() && line[valueStart] == ':') ++valueStart;
    KeyLine(level, line.substr(0, colon), line.substr(valueStart));
    return true;
  }
  if (line.compare(0, 8, "@public ") == 0) {
    SectionLine(level, Trimmed(line.substr(8)), true);
  } else {
    SectionLine(level, Trimmed(line), false);
  }
  return true;
}

// Finds the section path that a key at this depth belongs to, without changing the current
// section.
std::string DefinitionsReader::ParentPath(int level) const {
  if (level > sectionLevel_) {
    // One level deeper is the plain case and adds nothing. Each skipped level adds a dot, an empty
    // name: under section "a" at depth 0, a key at depth 2 has the parent "a.".
    return sectionPath_ + std::string(level - sectionLevel_ - 1, '.');
  }
  // A key as deep as the section is its sibling: beside "a.b" at depth 1 the parent is "a". At
  // depth 0 nothing is cut, so a key written level with the top section "a" still belongs to it.
  if (level == sectionLevel_) return CutBeforeDot(sectionPath_, level);
  // Depths 0 and 1 both lead to the first name: after "a.b.c" at depth 2, either gives the parent
  // "a".
  return CutBeforeDot(sectionPath_, level <= 1 ? 1 : level);
}

// Moves the current section. The path and depth change even when the section is then disabled or
// refused, because the keys that follow are placed, and turned down, by that path.
void DefinitionsReader::SectionLine(int level, const std::string& name, bool isPublic) {
  // Filler dots keep the number of dots equal to the depth below a top section: "a" followed by
  // "c" at depth 2 gives "a..c", and a next section "d" at depth 2 is cut back to "a." and becomes
  // "a..d".
  if (level > sectionLevel_) {
    sectionPath_ += std::string(level - sectionLevel_ - 1, '.');
  } else if (level >= 1) {
    sectionPath_ = CutBeforeDot(sectionPath_, level);
  }
  if (level <= 0) {
    sectionPath_ = name;
  } else {
    sectionPath_ += '.';
    sectionPath_ += name;
  }
  sectionLevel_ = level;
  publicSection_ = isPublic;

  if (!MirelDefsIsPublicName(sectionPath_.c_str())) return;  // disabled
  anonymousCounter_ = 0;
  if (name.size() > kMirelDefsMaxKey || sectionPath_.size() > kMirelDefsMaxKey) {
    LogPrintf("!MirelDefsLoad: \"%s\" - section name longer than %u characters refused",
              path_.c_str(), static_cast<unsigned>(kMirelDefsMaxKey));
    return;
  }
  // Gives the section an entry of its own, which MirelDefsGetSection needs as its starting point.
  // An existing entry is set again with its own texts, so naming a section twice does not replace
  // a value by null.
  auto setOwnKey = [this](MirelDefs* target) {
    KeyedListLock lock(target->list);
    LLITEM* node = StoreFind(target, sectionPath_);
    if (node) {
      std::string value = node->data ? static_cast<const char*>(node->data) : "";
      std::string written = node->object ? static_cast<const char*>(node->object) : "";
      StoreSet(target, sectionPath_, node->data ? value.c_str() : nullptr,
               node->object ? written.c_str() : nullptr);
    } else {
      StoreSet(target, sectionPath_, nullptr, nullptr);
    }
  };
  setOwnKey(store_);
  if (publicSection_) setOwnKey(MirelDefsEnsurePublicStore());
}

void DefinitionsReader::KeyLine(int level, const std::string& writtenKey, const std::string& writtenValue) {
  std::string key = Trimmed(writtenKey);
  std::string value = Trimmed(writtenValue);
  std::string parent = ParentPath(level);
  std::string fullKey = parent.empty() ? key : parent + "." + key;
  // A '-' at the start of a name behind a dot disables the key, whether it stands in the section
  // path or in the key: "a.-b.c" and "a.-c" are both dropped.
  bool disabled = fullKey.find(".-") != std::string::npos;

  if (key.size() > kMirelDefsMaxKey || parent.size() > kMirelDefsMaxKey) {
    LogPrintf("!MirelDefsLoad: \"%s\" - key longer than %u characters refused", path_.c_str(),
              static_cast<unsigned>(kMirelDefsMaxKey));
    disabled = true;
  }
  // '#' opens a raw block; anything behind it on this line is ignored. This comes before the
  // disabled test so that a disabled block is followed as well.
  if (!value.empty() && value[0] == '#') {
    inRaw_ = true;
    rawDisabled_ = disabled;
    rawKey_ = fullKey;
    // The end line carries the name without the dash: "-text: #" is closed by "#end text".
    rawName_ = (!key.empty() && key[0] == '-') ? key.substr(1) : key;
    rawText_.clear();
    return;
  }
  if (disabled) return;
  // The limit applies to the value as written, before references are expanded. Raw blocks go
  // straight to StoreValue and are not measured.
  if (value.size() > kMirelDefsMaxValue) {
    LogPrintf("!MirelDefsLoad: \"%s\" - value of \"%s\" longer than %u characters refused",
              path_.c_str(), fullKey.c_str(), static_cast<unsigned>(kMirelDefsMaxValue));
    return;
  }
  StoreValue(fullKey, value);
}

// References are looked up in the reader's own store, also for a public section, so both stores
// receive the same expanded text. A referenced key must have been stored earlier.
void DefinitionsReader::StoreValue(const std::string& fullKey, const std::string& value) {
  std::string expanded = value;
  bool replaced = ExpandReferences(store_, expanded);
  // The written text is kept only where it differs through a replaced reference; null tells that
  // the value is the text as written.
  const char* written = replaced ? value.c_str() : nullptr;
  if (publicSection_) StoreSet(MirelDefsEnsurePublicStore(), fullKey, expanded.c_str(), written);
  StoreSet(store_, fullKey, expanded.c_str(), written);
}

// Expands references (import lines only), public macros and environment
// strings, resolves aliases and (with `relative`) places a loader-relative
// name beside the file being read. False when the name does not fit its limit.
bool ResolveFileName(std::string& name, const std::string& currentFile, bool withReferences,
                     bool relative, MirelDefs* store) {
  if (withReferences) ExpandReferences(store, name);

  char* buffer = static_cast<char*>(MemAlloc(name.size() + 1));
  memcpy(buffer, name.data(), name.size());
  int length = static_cast<int>(name.size());
  // The call may replace the block, so the returned pointer is the one to read and free.
  buffer = ExpandMacros(buffer, &length, nullptr, kMacroExpandGrow | kMacroExpandPublicOnly);
  name = buffer;
  MemFree(buffer);

  if (withReferences) {
    // The first call answers the needed size including the terminator, the second fills the
    // buffer. The string is then cut at its terminator, which would otherwise stay inside it.
    DWORD needed = ExpandEnvironmentStringsA(name.c_str(), nullptr, 0);
    if (needed > 0) {
      std::string expanded(needed, '\0');
      DWORD written = ExpandEnvironmentStringsA(name.c_str(), expanded.data(), needed);
      if (written > 0 && written <= needed) {
        expanded.resize(strlen(expanded.c_str()));
        name = expanded;
      }
    }
  }
  // Checked here before path resolving, and once more below because the folder in front can
  // lengthen the name.
  if (name.size() > kMirelDefsMaxImportName) return false;

  // ResolvePath works on a heap block it may grow.
  size_t room = name.size() + kPathSpareRoom + 1;
  char* path = static_cast<char*>(MemAlloc(room));
  memcpy(path, name.data(), name.size());
  ResolvePath(&path, &room, nullptr);
  name = path;
  MemFree(path);

  if (relative && IsLoaderRelativePath(name.c_str())) {
    char folder[MAX_PATH * 2 + 2] = {};
    // The name loses its "vyn:" prefix and leading slashes and is put directly behind the folder;
    // no separator is added in between. If no folder can be taken, the name stays as it is.
    if (GetPathFolder(folder, currentFile.c_str(), sizeof(folder) - 1)) {
      std::string relative = name;
      if (relative.compare(0, 4, "vyn:") == 0 || _strnicmp(relative.c_str(), "vyn:", 4) == 0) {
        relative.erase(0, 4);
      }
      while (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) relative.erase(0, 1);
      name = std::string(folder) + relative;
    }
  }
  if (name.size() > kMirelDefsMaxImportName) return false;
  name = Trimmed(name);
  return true;
}

bool DefinitionsReader::ResolveName(std::string& name, bool withReferences) {
  return ResolveFileName(name, path_, withReferences, true, store_);
}

// A false answer stops the line loop and makes the importing load fail too, up through the whole
// chain of imports.
bool DefinitionsReader::Import(const std::string& written) {
  std::string name = written;
  if (!ResolveName(name, true)) {
    return false;
  }
  if (!MirelDefsLoad(context_, name.c_str(), 0, store_, useCache_)) {
    return false;
  }
  return true;
}

// Language files go to the public store, and a failure does not stop the current file: a failed
// load is logged and skipped. References and environment strings in the name are not expanded,
// unlike in an import.
void DefinitionsReader::Language(const std::string& written) {
  std::string name = written;
  if (!ResolveName(name, false)) return;
  if (!MirelDefsLoad(nullptr, name.c_str(), 0, MirelDefsEnsurePublicStore(), useCache_)) {
    LogPrintf("!MirelDefsLoad: \"%s\" - language file \"%s\" skipped", path_.c_str(), name.c_str());
  }
}

// Pops the load chain on every way out of a load.
class LoadChainEntry {
 public:
  explicit LoadChainEntry(const std::string& path) { t_loadChain.Get().push_back(path); }
  ~LoadChainEntry() { t_loadChain.Get().pop_back(); }
};

// Only files still open on this thread count. Two files that both import a third one are no cycle,
// since its entry is popped after the first read.
bool IsInLoadChain(const std::string& path) {
  for (const std::string& loading : t_loadChain.Get()) {
    if (_stricmp(loading.c_str(), path.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

MirelDefs* MirelDefsCreate() {
  MirelDefs* store = static_cast<MirelDefs*>(MemAlloc(sizeof(MirelDefs)));
  store->list = KeyedList::Create();
  store->list->useCount = 1;
  SetSystemFontPresets(store);
  return store;
}

// Frees the store with its last use. The answer 1 means that a use was given back, not that the
// store is gone; null gives 0.
int MirelDefsRelease(MirelDefs* store) {
  if (!store) return 0;
  if (InterlockedDecrement(&store->list->useCount) <= 0) {
    KeyedList::Delete(store->list);
    MemFree(store);
  }
  return 1;
}

// Null as long as nothing has created the public store. Neither this nor
// MirelDefsEnsurePublicStore adds a use, so callers must not release what they get.
MirelDefs* MirelDefsGetPublicStore() {
  std::lock_guard<std::mutex> guard(g_publicStoreMutex);
  return g_publicStore;
}

MirelDefs* MirelDefsEnsurePublicStore() {
  std::lock_guard<std::mutex> guard(g_publicStoreMutex);
  if (!g_publicStore) g_publicStore = MirelDefsCreate();
  return g_publicStore;
}

// The caller owns the returned block and frees it with MemFree.
char* MirelDefsMakeKey(const char* key, const char* section) {
  return HeapCopy(FullKey(section, key));
}

// Tells whether the entry exists; a section's own key with a null value counts as well.
int MirelDefsHasValue(MirelDefs* store, const char* section, const char* key) {
  if (!store || !store->list) return 0;
  std::string full = FullKey(section, key);
  if (full.empty()) return 0;
  return store->list->FindString(full.c_str(), 1) >= 0 ? 1 : 0;
}

// A missing key gives the default, but a section's own key gives null with `found` set to 1. The
// pointer leads into the entry and the lock is gone on return, so a caller that shares the store
// holds the list's lock while using it, as MirelDefsGetText does.
const char* MirelDefsGetValue(MirelDefs* store, const char* section, const char* key,
                              const char* defaultValue, int* found) {
  if (found) *found = 0;
  if (!store || !store->list) return defaultValue;
  std::string full = FullKey(section, key);
  KeyedListLock lock(store->list);
  LLITEM* node = StoreFind(store, full);
  if (!node) return defaultValue;
  if (found) *found = 1;
  return static_cast<const char*>(node->data);
}

// Collects the entries below a section under their full keys. With "menu", "menu.file" is taken,
// "menu.file.open" only when `deep` is set, and "menubar" not at all. Null means that the section
// has no entry; a section with nothing below it gives an empty list.
KeyedList* MirelDefsGetSection(MirelDefs* store, const char* section, const char* prefix,
                               const char* filter, BOOL deep) {
  if (!store || !store->list) return nullptr;
  std::string base = FullKey(section, prefix);
  if (base.empty()) return nullptr;
  KeyedListLock lock(store->list);
  LONG position = store->list->FindString(base.c_str(), 1);
  if (position < 0) return nullptr;
  KeyedList* result = KeyedList::Create();
  for (LONG i = position + 1; i < store->list->Count(); ++i) {
    LLITEM* node = store->list->GetNodeAt(i);
    if (!node || !node->key) break;
    const char* key = static_cast<const char*>(node->key);
    // Ends at the first key without the prefix, which relies on the list keeping keys with a
    // common prefix next to each other.
    if (strncmp(key, base.c_str(), base.size()) != 0) break;
    if (key[base.size()] != '.') continue;
    if (!deep && strchr(key + base.size() + 1, '.')) continue;
    if (filter && *filter && !MatchNameFilter(filter, key, 0)) continue;
    // The heap flags that StoreSet uses are left out, because the texts still belong to the
    // entries of the store.
    LLITEM* copy = result->InsertString(key, 0, kListAppend, node->data, node->object);
    if (copy) copy->tickStamp = node->tickStamp;
  }
  return result;
}

// "-a" and "a.-b" answer 0, while "a-b" answers 1: a dash counts only at the start of a name.
int MirelDefsIsPublicName(const char* name) {
  if (!name) return 1;
  if (name[0] == '-' || strstr(name, ".-")) return 0;
  return 1;
}

int MirelDefsReadLogLimit(MirelDefs* store) {
  int found = 0;
  const char* value = MirelDefsGetValue(store, "log", "max size", nullptr, &found);
  if (!found || !value) return 0;
  SetLogSizeLimit(static_cast<LONGLONG>(strtoull(value, nullptr, 10)));
  return 1;
}

// The sign is taken first, so "-0x10" gives -16. A dot then means a decimal number cut towards
// zero ("-2.9" gives -2), "0x" or "x" means hexadecimal, and another leading 0 means octal ("010"
// gives 8).
int MirelDefsParseInteger(const char* text) {
  if (!text) return 0;
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') {
    negative = *text == '-';
    ++text;
  }
  long long value = 0;
  if (strchr(text, '.')) {
    value = static_cast<long long>(std::trunc(strtod(text, nullptr)));
  } else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    value = static_cast<long long>(strtoull(text + 2, nullptr, 16));
  } else if (text[0] == 'x' || text[0] == 'X') {
    value = static_cast<long long>(strtoull(text + 1, nullptr, 16));
  } else if (text[0] == '0') {
    value = static_cast<long long>(strtoull(text, nullptr, 8));
  } else {
    value = strtoll(text, nullptr, 10);
  }
  // Larger numbers are narrowed to int: "0xFFFFFFFF" comes out as -1.
  return static_cast<int>(negative ? -value : value);
}

// The answer tells whether the key has a value; the flag itself goes to `out`. A present value
// other than YES or TRUE, in any case, gives 0 and not the default.
int MirelDefsGetBool(MirelDefs* store, const char* section, const char* key, int* out,
                     int defaultValue) {
  const char* value = MirelDefsGetValue(store, section, key, nullptr);
  if (!value) {
    if (out) *out = defaultValue;
    return 0;
  }
  if (out) *out = (_stricmp(value, "YES") == 0 || _stricmp(value, "TRUE") == 0) ? 1 : 0;
  return 1;
}

int MirelDefsGetInteger(MirelDefs* store, const char* section, const char* key, int* out,
                        int defaultValue) {
  const char* value = MirelDefsGetValue(store, section, key, nullptr);
  if (!value) {
    if (out) *out = defaultValue;
    return 0;
  }
  if (out) *out = MirelDefsParseInteger(value);
  return 1;
}

int MirelDefsGetIntPair(MirelDefs* store, const char* section, const char* key, POINT* out,
                        POINT defaultValue) {
  const char* value = MirelDefsGetValue(store, section, key, nullptr);
  if (!value) {
    if (out) *out = defaultValue;
    return 0;
  }
  if (out) {
    int first = 0;
    int second = 0;
    ParseIntPair(value, &first, &second);
    out->x = first;
    out->y = second;
  }
  return 1;
}

int MirelDefsGetColor(MirelDefs* store, const char* section, const char* key, DWORD* out,
                      DWORD defaultValue) {
  const char* value = MirelDefsGetValue(store, section, key, nullptr);
  if (!value) {
    if (out) *out = defaultValue;
    return 0;
  }
  if (out) *out = ParseColorARGB(value);
  return 1;
}

int MirelDefsGetPercentage(MirelDefs* store, const char* section, const char* key, int* out,
                           int defaultValue) {
  const char* value = MirelDefsGetValue(store, section, key, nullptr);
  if (!value) {
    if (out) *out = defaultValue;
    return 0;
  }
  if (out) *out = PercentToByteScale(atoi(value));
  return 1;
}

// The fraction is dropped and 2.55f lies slightly below 2.55, so 100 gives 254 and 50 gives 127.
// The range is not limited here.
int PercentToByteScale(int percent) { return static_cast<int>(percent * static_cast<double>(2.55f)); }

// Text that is no number gives 0.0 with the answer 1, so a caller that divides by the rate has to
// check it.
int MirelDefsGetFramesPerSecond(MirelDefs* store, double* out, double defaultValue) {
  const char* value = MirelDefsGetValue(store, "#class", "splash.frames/s", nullptr);
  if (!value) {
    if (out) *out = defaultValue;
    return 0;
  }
  if (out) *out = atof(value);
  return 1;
}

// The value is copied under the lock so that its entry cannot change meanwhile. Using the default
// also answers 1; 0 means that there was neither, and the buffer is then untouched.
int MirelDefsGetText(MirelDefs* store, const char* section, const char* key, char* buffer,
                     size_t size, const char* defaultValue) {
  const char* value = nullptr;
  {
    KeyedListLock lock(store ? store->list : nullptr);
    value = MirelDefsGetValue(store, section, key, nullptr);
    if (value && buffer) {
      StrCopyBounded(size, buffer, value);
      return 1;
    }
  }
  if (!defaultValue) return 0;
  if (buffer) StrCopyBounded(size, buffer, defaultValue);
  return 1;
}

// Takes the key before the section, unlike the other getters. A given buffer is filled in every
// case, with "" as the last resort. A section's own key fills in the default yet answers 1, since
// the entry exists.
int MirelDefsReadValue(MirelDefs* store, const char* key, const char* section,
                       const char* defaultValue, char* buffer, size_t size) {
  int found = 0;
  {
    KeyedListLock lock(store ? store->list : nullptr);
    const char* value = MirelDefsGetValue(store, section, key, nullptr, &found);
    if (found && value) {
      if (buffer) StrCopyBounded(size, buffer, value);
      return 1;
    }
  }
  if (buffer) StrCopyBounded(size, buffer, defaultValue ? defaultValue : "");
  return found;
}

namespace {

// Decodes a definitions text held in a MemAlloc block (taken over and freed
// here) and reads it into the store (a new one when null). The store, or
// null when the text was refused (a store made here is then released).
MirelDefs* ReadDefinitionsBlock(void* context, const std::string& name, char* text, DWORD size,
                                MirelDefs* store, BOOL useCache) {
  int length = static_cast<int>(size);
  // Both steps receive the address of the pointer and may put another block in its place, so the
  // free below uses the current value of `text`.
  DecodeTextBuffer(&text, &length);
  PreprocessInlineExpressions(&text, &length, 2);

  bool created = store == nullptr;
  if (created) store = MirelDefsCreate();
  DefinitionsReader reader(store, context, useCache, name);
  bool ok = reader.Read(text);
  MemFree(text);
  if (!ok) {
    // A store passed in by the caller is not released here and keeps the entries read before the
    // failure.
    if (created) MirelDefsRelease(store);
    return nullptr;
  }
  return store;
}

}  // namespace

MirelDefs* MirelDefsLoadText(void* context, const char* name, const char* bytes, size_t size,
                             MirelDefs* store) {
  // The bound keeps the size plus its two closing zero bytes within an int, which the reading step
  // uses for the length.
  if (!bytes || size > 0x7FFFFFF0u) return nullptr;
  char* text = static_cast<char*>(MemAlloc(size + 2));
  if (!text) return nullptr;
  memcpy(text, bytes, size);
  text[size] = text[size + 1] = 0;
  // The name serves messages and relative imports. It is not entered in the load chain, and the
  // imports of this text are loaded without the cache.
  return ReadDefinitionsBlock(context, name ? name : "", text, static_cast<DWORD>(size), store, FALSE);
}

// The returned store need not be the one passed: null makes a new one, and a cache hit gives the
// cached one. Null means an empty path, an import cycle, an unreadable file or refused text.
MirelDefs* MirelDefsLoad(void* context, const char* path, int unused, MirelDefs* store,
                         BOOL useCache) {
  if (!path || !*path) return nullptr;
  char* canonical = CanonicalizePathCopy(path);
  if (!canonical || !*canonical) {
    MemFree(canonical);
    return nullptr;
  }
  std::string canonicalPath = canonical;
  MemFree(canonical);

  if (useCache) {
    LLITEM* cached = LoadCacheFind(canonicalPath.c_str());
    if (cached && cached->data) {
      // The caller gets a use of its own; the cache keeps its use for ever.
      MirelDefs* hit = static_cast<MirelDefs*>(cached->data);
      InterlockedIncrement(&hit->list->useCount);
      return hit;
    }
  }
  // Tested after the cache: a file enters the cache only once it is fully read, so one that is
  // still open is found here.
  if (IsInLoadChain(canonicalPath)) {
    SetLastError(ERROR_CIRCULAR_DEPENDENCY);
    return nullptr;
  }
  LoadChainEntry chainEntry(canonicalPath);

  char* text = nullptr;
  DWORD size = 0;
  if (!ReadFileToBuffer(canonicalPath.c_str(), &text, &size) || !text) {
    MemFree(text);
    return nullptr;
  }
  store = ReadDefinitionsBlock(context, canonicalPath, text, size, store, useCache);
  if (!store) return nullptr;
  if (useCache) {
    InterlockedIncrement(&store->list->useCount);  // the cache's use
    LoadCacheAdd(canonicalPath.c_str(), store, 0, kLoadCacheForever);
  }
  return store;
}

// --- Store editing and the line syntax shared with the class file reader ---

void MirelDefsSetValue(MirelDefs* store, const char* fullKey, const char* value,
                       const char* written) {
  StoreSet(store, fullKey ? fullKey : "", value, written);
}

// Removes the key and, with `withFollowing`, the entries behind it as long as they start with the
// same text. No dot is required, so "menu" also takes a following "menubar". Nothing happens when
// the key itself is missing.
int MirelDefsRemoveKeys(MirelDefs* store, const char* key, bool withFollowing) {
  if (!store || !store->list || !key || !*key) return 0;
  KeyedListLock lock(store->list);
  LONG position = store->list->FindString(key, 1);
  if (position < 0) return 0;
  size_t length = strlen(key);
  int removed = 0;
  do {
    store->list->RemoveAt(position);
    ++removed;
    // After the removal the next entry has moved to the same position.
    LLITEM* next = store->list->GetNodeAt(position);
    if (!withFollowing || !next || strncmp(static_cast<const char*>(next->key), key, length) != 0) {
      break;
    }
  } while (true);
  return removed;
}

// Removes the key and what lies below its dot: "menu" takes "menu.file" but leaves "menubar". The
// whole list is searched, so the key itself need not exist.
int MirelDefsRemoveBelow(MirelDefs* store, const char* key) {
  if (!store || !store->list || !key || !*key) return 0;
  std::string prefix = std::string(key) + ".";
  KeyedListLock lock(store->list);
  int removed = 0;
  for (LONG i = 0; i < store->list->Count();) {
    LLITEM* node = store->list->GetNodeAt(i);
    const char* name = node ? static_cast<const char*>(node->key) : "";
    if (strcmp(name, key) == 0 || strncmp(name, prefix.c_str(), prefix.size()) == 0) {
      store->list->RemoveAt(i);
      ++removed;
    } else {
      ++i;
    }
  }
  return removed;
}

// Replaces the whole content of the target, its font presets included. The source is first copied
// out under its own lock, which is released before the target's is taken; two copies in opposite
// directions thus cannot block each other.
void MirelDefsCopyEntries(MirelDefs* to, MirelDefs* from) {
  if (!to || !from || to == from) return;
  std::vector<std::string> keys, values, written;
  // These flags remember which texts were null, since the string lists hold "" for them.
  std::vector<bool> hasValue, hasWritten;
  {
    KeyedListLock lock(from->list);
    for (LONG i = 0; i < from->list->Count(); ++i) {
      LLITEM* node = from->list->GetNodeAt(i);
      if (!node) continue;
      keys.push_back(static_cast<const char*>(node->key));
      hasValue.push_back(node->data != nullptr);
      values.push_back(node->data ? static_cast<const char*>(node->data) : "");
      hasWritten.push_back(node->object != nullptr);
      written.push_back(node->object ? static_cast<const char*>(node->object) : "");
    }
  }
  KeyedListLock lock(to->list);
  while (to->list->Count() > 0) to->list->RemoveAt(0);
  for (size_t i = 0; i < keys.size(); ++i) {
    StoreSet(to, keys[i], hasValue[i] ? values[i].c_str() : nullptr,
             hasWritten[i] ? written[i].c_str() : nullptr);
  }
}

std::string MirelDefsTrim(const std::string& text) { return Trimmed(text); }
bool MirelDefsMatchDirective(const std::string& line, const char* word, std::string* rest) {
  return MatchDirective(line, word, rest);
}
bool MirelDefsMatchEndLine(const std::string& line, std::string* rest) {
  return MatchEndLine(line, rest);
}
std::string MirelDefsCutBeforeDot(const std::string& path, int n) { return CutBeforeDot(path, n); }
bool MirelDefsResolveFileName(std::string* name, const std::string& currentFile, bool relative) {
  // No store is needed, because references are not expanded on this path.
  return name && ResolveFileName(*name, currentFile, false, relative, nullptr);
}

// Lines end at '\r', and a '\n' right behind it is skipped; a lone '\n' stays inside the line.
// "a\r\nb\nc" gives "a" and "b\nc". A break at the very end adds no empty line, and a false answer
// from the handler stops the loop.
bool MirelDefsForEachLine(const char* text, const std::function<bool(std::string)>& handle) {
  const char* p = text ? text : "";
  while (*p) {
    const char* end = strchr(p, '\r');
    std::string line = end ? std::string(p, end - p) : std::string(p);
    if (!handle(std::move(line))) return false;
    if (!end) break;
    p = end + 1;
    if (*p == '\n') ++p;
  }
  return true;
}

// Strips leading blanks and answers how many of them were tabs; spaces are removed but do not
// count.
int MirelDefsScanIndent(std::string* line, int previous, bool inRaw) {
  int count = 0;
  size_t skip = 0;
  while (skip < line->size() && IsBlank((*line)[skip])) {
    // Raw text keeps its inner indentation: after a line of depth 1, "\t\tx" loses one tab and
    // stays "\tx". With a previous depth of 0 there is no such limit and the leading blanks all
    // go.
    if (inRaw && previous > 0 && skip >= static_cast<size_t>(previous)) break;
    if ((*line)[skip] == '\t') ++count;
    ++skip;
  }
  line->erase(0, skip);
  return count;
}
