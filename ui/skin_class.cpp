// Skin classes: the class file reader, class definition with inheritance,
// the process-wide class table, lookup and instancing.
#include "ui/skin_class.h"

#include <cstring>
#include <map>
#include <vector>

#include "package/load_cache.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/special_folders.h"
#include "runtime/text.h"
#include "runtime/thread_slot.h"
#include "ui/mirel_defs.h"
#include "ui/mirel_defs_lines.h"
#include "ui/page_text.h"
#include "ui/skin_defs.h"
#include "ui/skin_draw.h"
#include "ui/window_object.h"

namespace {

constexpr size_t kClassValueChars = 16384;

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a signed char above 127 would give. The length does not change, so an offset found in
// the result also fits the original text; WordAfter depends on that.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The class table: class key (letter case ignored) to the class's skin.
// Classes are never removed while the process runs.
struct ClassTable {
  CriticalSection lock;
  std::map<std::string, LockedSharedPointer<VYNBASESKIN>> classes;
};
// The table is allocated on first use and not deleted, so it outlives static objects destroyed at
// process exit and code that still looks up classes then finds it intact.
ClassTable& Classes() {
  static ClassTable* table = new ClassTable();
  return *table;
}

// Class files read completely: normalised path (case ignored) to the file's
// last-write time (none for texts and package entries).
struct FileRecord {
  // While this is false, ClassFileIsCurrent accepts the record without comparing times, so the
  // source counts as unchanged.
  bool hasTime = false;
  FILETIME time = {};
};
struct FileTable {
  CriticalSection lock;
  std::map<std::string, FileRecord> files;
};
FileTable& Files() {
  static FileTable* table = new FileTable();
  return *table;
}

// The container's normalised loader location, else its name, else its
// address (unique among the containers alive).
bool ContainerPrefix(void* /*context*/, HWND window, std::string* prefix) {
  ContainerPointer container;
  VYNGetContainerOfWindow(window, &container);
  VYNBASECONTAINER* record = container.Get();
  if (!record) return false;
  if (record->url && *record->url) {
    char* canonical = CanonicalizePathCopy(record->url);
    *prefix = canonical ? canonical : record->url;
    MemFree(canonical);
  } else if (record->name && *record->name) {
    *prefix = record->name;
  } else {
    char text[32];
    snprintf(text, sizeof(text), "container:%p", static_cast<void*>(record));
    *prefix = text;
  }
  return true;
}

MirelClassHooks& Hooks() {
  static MirelClassHooks hooks = [] {
    MirelClassHooks initial;
    initial.containerPrefix = ContainerPrefix;
    return initial;
  }();
  return hooks;
}

// Class files being read on this thread; an import of one of them is a cycle.
ThreadSlot<std::vector<std::string>> t_readChain;

// The pointer is copied while the lock is held and the lock ends with the call, so callers work on
// the class without blocking other threads.
LockedSharedPointer<VYNBASESKIN> TableFind(const std::string& key) {
  ClassTable& table = Classes();
  SectionLock guard(table.lock);
  auto it = table.classes.find(Lower(key));
  return it == table.classes.end() ? LockedSharedPointer<VYNBASESKIN>() : it->second;
}

// An existing entry is left alone and the answer is false. This settles the case where two threads
// both found the name free in MirelDefineClass: only one insertion succeeds.
bool TableAdd(const std::string& key, const LockedSharedPointer<VYNBASESKIN>& skin) {
  ClassTable& table = Classes();
  SectionLock guard(table.lock);
  return table.classes.emplace(Lower(key), skin).second;
}

bool FileTime(const std::string& path, FILETIME* time) {
  return GetFileLastWriteTimeLocal(path.c_str(), time) != FALSE;
}

// A file whose time can no longer be read counts as changed, and so does one whose time moved
// backwards, because only an equal time passes.
bool ClassFileIsCurrent(const std::string& path) {
  FileTable& table = Files();
  SectionLock guard(table.lock);
  auto it = table.files.find(Lower(path));
  if (it == table.files.end()) return false;
  if (!it->second.hasTime) return true;
  FILETIME now = {};
  return FileTime(path, &now) && CompareFileTime(&now, &it->second.time) == 0;
}

// Runs only after a load has fully succeeded, so a failed source has no new record and the next
// request reads it again.
void ClassFileRecord(const std::string& path, bool isText) {
  FileRecord record;
  if (!isText) record.hasTime = FileTime(path, &record.time);
  FileTable& table = Files();
  SectionLock guard(table.lock);
  table.files[Lower(path)] = record;
}

// ClassReader::Define writes the class file's path into the store's name, which is why this answer
// can be compared with a class file to test for "same file".
const char* StoreName(VYNBASESKIN* skin) {
  return skin && skin->binding.defs ? skin->binding.defs->name : "";
}

// Doubled blanks and tabs outside double quotes become one blank.
std::string CollapseBlanks(const std::string& text) {
  // For example, "#a", two blanks, "based", a tab and "#b" become "#a based #b". The quote state
  // is switched before the blank test, so blanks within quotes are copied as they stand.
  std::string out;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (!out.empty() && out.back() == ' ') continue;
      out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

// The word after " <keyword> " (case ignored) up to the next blank; false
// when the keyword is not there.
bool WordAfter(const std::string& text, const char* keyword, std::string* word) {
  // In "#a based #b as public " the needle " based " starts at 2, the word starts at 9 and ends at
  // 11, giving "#b". A keyword at the very end matches only because MirelDefineClass appends a
  // blank; the word is then empty and the caller refuses it.
  std::string lower = Lower(text);
  std::string needle = std::string(" ") + keyword + " ";
  size_t at = lower.find(needle);
  if (at == std::string::npos) return false;
  size_t start = at + needle.size();
  size_t end = text.find(' ', start);
  *word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// Reads one class file line by line. Define opens a class and makes it current; key and section
// lines then write to that class's store through store(). The section path has one segment per
// indent level, starting with the class section at level 0. The instance serves a single load,
// since the current class, section and raw block carry over from line to line.
class ClassReader {
 public:
  ClassReader(HWND window, const std::string& path) : window_(window), path_(path) {}
  bool Read(const char* text);
  const std::vector<LockedSharedPointer<VYNBASESKIN>>& defined() const { return defined_; }

 private:
  bool ReadLine(std::string line);
  bool Define(const std::string& text);
  bool KeyLine(int level, const std::string& key, const std::string& value);
  bool SectionLine(int level, std::string name);
  void SetSectionPath(int level, const std::string& name);
  std::string ParentPath(int level) const;
  MirelDefs* store() const { return current_.Get() ? current_.Get()->binding.defs : nullptr; }

  HWND window_;
  std::string path_;
  LockedSharedPointer<VYNBASESKIN> current_;
  std::vector<LockedSharedPointer<VYNBASESKIN>> defined_;
  int indent_ = 0;
  std::string sectionPath_;
  int sectionLevel_ = -1;
  // While a raw block is open, lines are text and not definitions. A disabled block is still
  // followed to its end line, otherwise its contents would be parsed as keys and sections.
  bool inRaw_ = false, rawDisabled_ = false;
  std::string rawKey_, rawName_, rawText_;
};

bool ClassReader::Read(const char* text) {
  if (!MirelDefsForEachLine(text, [this](std::string line) { return ReadLine(std::move(line)); })) {
    return false;
  }
  // A raw block still open at the end of the text fails the whole read, since its value was not
  // stored.
  if (inRaw_) {
    return false;
  }
  return true;
}

bool ClassReader::ReadLine(std::string line) {
  indent_ = MirelDefsScanIndent(&line, indent_, inRaw_);
  const int level = indent_;
  // A leading dash switches a line off: a dashed import or language line is skipped, while a
  // dashed define closes the current class.
  const bool dashed = !line.empty() && line[0] == '-';

  if (inRaw_) {
    std::string rest;
    if (!dashed && MirelDefsMatchEndLine(line, &rest) &&
        _stricmp(MirelDefsTrim(rest).c_str(), rawName_.c_str()) == 0) {
      inRaw_ = false;
      if (!rawDisabled_) MirelDefsSetValue(store(), rawKey_.c_str(), rawText_.c_str(), nullptr);
      rawText_.clear();
      return true;
    }
    // This branch returns before the trimming below, so trailing blanks in raw text survive. Each
    // line gets its own line end, including the last one before the end line.
    if (!rawDisabled_) rawText_ += line + "\r\n";
    return true;
  }

  size_t lineFeed = line.find('\n');
  if (lineFeed != std::string::npos) line.erase(lineFeed);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  if (line.empty()) return true;

  std::string rest;
  if (MirelDefsMatchDirective(line, "import", &rest)) {
    if (dashed) return true;
    std::string name = MirelDefsTrim(rest);
    if (!MirelDefsResolveFileName(&name, path_, true)) return false;
    // The import runs as a nested load with a reader of its own, so the state here is untouched.
    // Its classes are registered by the time it returns, and later define lines can name them as a
    // base. A failed import fails this file too.
    return MirelClassDefsLoad(window_, name.c_str(), 0) == 1;
  }
  if (MirelDefsMatchDirective(line, "language", &rest)) {
    if (dashed) return true;
    std::vector<char> unquoted(rest.begin(), rest.end());
    // StrUnquote works in place on a C string, so the buffer needs its own terminator.
    unquoted.push_back(0);
    StrUnquote(unquoted.data());
    std::string name = MirelDefsTrim(unquoted.data());
    if (MirelDefsResolveFileName(&name, path_, false)) {
      MirelDefs* loaded = MirelDefsLoad(nullptr, name.c_str(), 0, MirelDefsEnsurePublicStore(), TRUE);
      // Unlike an import, a language file that cannot be loaded is only logged, and the class file
      // goes on being read.
      if (!loaded) {
        LogPrintf("!MirelClassDefsLoad: \"%s\" - language file \"%s\" skipped", path_.c_str(),
                  name.c_str());
      }
    }
    return true;
  }
  if (MirelDefsMatchDirective(line, "define", &rest)) {
    if (dashed) {
      // With no class open, later section lines are skipped, but a key line outside a raw block
      // fails the read.
      current_.Release();
      return true;
    }
    return Define(MirelDefsTrim(rest));
  }
  // The first colon ends the key and the whole run of colons after it is dropped: "size::12" gives
  // "size" and "12". Later colons belong to the value. A line that begins with a colon is taken as
  // a section.
  size_t colon = line.find(':');
  if (colon != std::string::npos && colon > 0) {
    size_t valueStart = colon;
    while (valueStart < line.size() && line[valueStart] == ':') ++valueStart;
    return KeyLine(level, line.substr(0, colon), line.substr(valueStart));
  }
  return SectionLine(level, line);
}

// Gives a newly registered class its store, filled with the parent's entries first and the base's
// second. This has to happen before any key line, so that the class's own keys are written over
// the inherited ones.
bool ClassReader::Define(const std::string& text) {
  std::string name;
  LockedSharedPointer<VYNBASESKIN> skin = MirelDefineClass(window_, path_, text, &name);
  if (!skin.Get()) {
    return false;
  }
  VYNBASESKIN* cls = skin.Get();
  MirelDefs* defs = MirelDefsCreate();
  if (cls->binding.parentClass.Get()) {
    MirelDefsCopyEntries(defs, cls->binding.parentClass.Get()->binding.defs);
  }
  if (cls->binding.baseClass.Get()) {
    MirelDefsCopyEntries(defs, cls->binding.baseClass.Get()->binding.defs);
  }
  StrCopyBounded(sizeof(defs->name) - 1, defs->name, path_.c_str());
  SKINBindDefinitions(cls, defs);
  // This gives up the reference from MirelDefsCreate. The store is still used below and through
  // store(), so the skin's binding must hold one of its own.
  MirelDefsRelease(defs);
  cls->binding.definedClass = 1;
  defined_.push_back(skin);
  current_ = skin;
  // Starting at level 0 places a level 1 line directly below the class section.
  sectionPath_ = kSkinClassSection;
  sectionLevel_ = 0;
  MirelDefsSetValue(defs, kSkinClassSection, nullptr, nullptr);
  return true;
}

// Finds the section a key at this level belongs to without moving the current section. Below
// "#class" at level 0, a level 1 key gets "#class", and a level 2 key gets "#class." so that the
// skipped level counts as an empty segment.
std::string ClassReader::ParentPath(int level) const {
  if (level > sectionLevel_) return sectionPath_ + std::string(level - sectionLevel_ - 1, '.');
  if (level == sectionLevel_) return MirelDefsCutBeforeDot(sectionPath_, level);
  return MirelDefsCutBeforeDot(sectionPath_, level <= 1 ? 1 : level);
}

// Keeps the number of dots equal to the level, provided names hold no dots. From "#class.font" at
// level 1, a section "small" at level 3 first adds one dot for the skipped level and then
// ".small", giving "#class.font..small".
void ClassReader::SetSectionPath(int level, const std::string& name) {
  if (level > sectionLevel_) {
    sectionPath_ += std::string(level - sectionLevel_ - 1, '.');
  } else if (level >= 1) {
    sectionPath_ = MirelDefsCutBeforeDot(sectionPath_, level);
  }
  if (level <= 0) {
    sectionPath_ = name;
  } else {
    sectionPath_ += '.';
    sectionPath_ += name;
  }
  sectionLevel_ = level;
}

bool ClassReader::KeyLine(int level, const std::string& writtenKey,
                          const std::string& writtenValue) {
  if (!current_.Get()) {
    return false;
  }
  std::string key = MirelDefsTrim(writtenKey);
  std::string value = MirelDefsTrim(writtenValue);
  std::string parent = ParentPath(level);
  std::string fullKey = parent.empty() ? key : parent + "." + key;
  // A ".-" marks a segment that begins with a dash, so this catches a dashed key as well as any
  // key below a dashed section.
  bool disabled = fullKey.empty() || fullKey.find(".-") != std::string::npos ||
                  key.size() > kMirelDefsMaxKey || parent.size() > kMirelDefsMaxKey;
  if (_stricmp(value.c_str(), "#begin") == 0) {
    inRaw_ = true;
    rawDisabled_ = disabled;
    rawKey_ = fullKey;
    // The end line names the key without its dash, so a block opened by "-text" is closed by the
    // name "text".
    rawName_ = (!key.empty() && key[0] == '-') ? key.substr(1) : key;
    rawText_.clear();
    return true;
  }
  // Leaving before the macro step means a switched-off key with a bad reference cannot fail the
  // file.
  if (disabled) return true;
  if (value.size() > kMirelDefsMaxValue) {
    LogPrintf("!MirelClassDefsLoad: \"%s\" - value of \"%s\" too long; refused", path_.c_str(),
              fullKey.c_str());
    return true;
  }
  // References are resolved while reading and the result is stored, so a key of the current class
  // must be set above the line that refers to it, unless it was inherited.
  if (!value.empty() && value[0] == '@') {
    int result = MirelExpandMacros(&value, window_, path_, current_.Get());
    if (result != 0) {
      return false;
    }
  }
  MirelDefsSetValue(store(), fullKey.c_str(), value.c_str(), nullptr);
  return true;
}

bool ClassReader::SectionLine(int level, std::string name) {
  bool isPrivate = false;
  if (name.compare(0, 9, "@private ") == 0) {
    isPrivate = true;
    name = MirelDefsTrim(name.substr(9));
  } else {
    name = MirelDefsTrim(name);
  }
  // "--name" removes a section with its keys, typically inherited ones. Only this class's own copy
  // changes. The path still moves there, so deeper lines that follow can fill the section again.
  if (name.compare(0, 2, "--") == 0) {
    if (!current_.Get()) return true;
    SetSectionPath(level, name.substr(2));
    if (!sectionPath_.empty() && sectionPath_[0] != '-' &&
        sectionPath_.find(".-") == std::string::npos &&
        MirelDefsHasValue(store(), nullptr, sectionPath_.c_str())) {
      MirelDefsRemoveKeys(store(), sectionPath_.c_str(), true);
    }
    return true;
  }
  if (!current_.Get()) return true;
  if (level <= 0) {
    return false;
  }
  // The path moves even when the name is then rejected. Keys below a dashed section therefore see
  // the dash in their full key and are disabled too.
  SetSectionPath(level, name);
  if (sectionPath_.size() > kMirelDefsMaxKey || !MirelDefsIsPublicName(sectionPath_.c_str())) {
    return true;
  }
  // Clears what was already below the section, such as keys copied from the parent or base, so it
  // holds only what this class writes from here on.
  if (isPrivate) MirelDefsRemoveBelow(store(), sectionPath_.c_str());
  // The section's own key; a value it carries is kept.
  if (!MirelDefsHasValue(store(), nullptr, sectionPath_.c_str())) {
    MirelDefsSetValue(store(), sectionPath_.c_str(), nullptr, nullptr);
  }
  return true;
}

// Pops the read chain on every way out of a load.
class ReadChainEntry {
 public:
  explicit ReadChainEntry(const std::string& path) { t_readChain.Get().push_back(path); }
  ~ReadChainEntry() { t_readChain.Get().pop_back(); }
};

// Only the calling thread's chain is searched, so the same file being read on another thread is
// not taken for a cycle.
bool IsBeingRead(const std::string& path) {
  for (const std::string& reading : t_readChain.Get()) {
    if (_stricmp(reading.c_str(), path.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

// Returns the hooks that were in force, so a caller can put them back later.
MirelClassHooks SetMirelClassHooks(const MirelClassHooks& hooks) {
  MirelClassHooks previous = Hooks();
  Hooks() = hooks;
  return previous;
}

bool MirelClassPrefix(HWND window, std::string* prefix) {
  const MirelClassHooks& hooks = Hooks();
  if (!window || !hooks.containerPrefix) return false;
  std::string found;
  // An empty prefix counts as none: with it, a private class's key would equal the key of a public
  // class of the same name.
  if (!hooks.containerPrefix(hooks.context, window, &found) || found.empty()) return false;
  if (prefix) *prefix = found;
  return true;
}

// The window test reads the defining class's binding, so its window must be set before the call,
// as MirelDefineClass does.
int MirelMayUseClass(const std::string& classFile, VYNBASESKIN* defining, VYNBASESKIN* referred) {
  if (!referred) return 0;
  if (referred->binding.publicClass) return 1;
  if (defining && referred->binding.window == defining->binding.window) return 1;
  return PathsEqual(classFile.c_str(), StoreName(referred)) ? 1 : 0;
}

// Private keys are the prefix directly followed by the name: with prefix "main", "#btn" is looked
// up as "main#btn" and then as "#btn". A private class thus hides a public one of the same name.
LockedSharedPointer<VYNBASESKIN> MirelFindClass(HWND window, const char* name, bool instance) {
  LockedSharedPointer<VYNBASESKIN> found;
  if (!name || !*name) return found;
  std::string prefix;
  if (MirelClassPrefix(window, &prefix)) found = TableFind(prefix + name);
  if (!found.Get()) found = TableFind(name);
  if (found.Get() && instance) return MirelInstantiateClass(window, found);
  return found;
}

LockedSharedPointer<VYNBASESKIN> MirelInstantiateClass(HWND window,
                                                       const LockedSharedPointer<VYNBASESKIN>& cls) {
  LockedSharedPointer<VYNBASESKIN> copy;
  if (!cls.Get()) return copy;
  VYNBASESKIN::CreateShared(&copy);
  SKINCopySkin(copy.Get(), *cls.Get());
  // Set after the copy, so that nothing taken from the class can replace the new owner. The copy
  // is not entered in the class table.
  copy.Get()->binding.window = window;
  copy.Get()->binding.instanceWindow = window;
  return copy;
}

// Checks run first and the table entry comes last, so a refused definition leaves nothing
// registered. The store is not made here; ClassReader::Define adds it afterwards.
LockedSharedPointer<VYNBASESKIN> MirelDefineClass(HWND window, const std::string& classFile,
                                                  const std::string& written, std::string* name) {
  LockedSharedPointer<VYNBASESKIN> refused;
  // The added blank guarantees that the search for the end of the name succeeds and that a keyword
  // at the end is recognised.
  std::string text = CollapseBlanks(MirelDefsTrim(written)) + " ";
  std::string className = text.substr(0, text.find(' '));
  if (name) *name = className;
  if (className.size() < 2 || className[0] != '#' || className.size() > kMirelDefsMaxKey) {
    return refused;
  }

  LockedSharedPointer<VYNBASESKIN> parent;
  // The search starts at 1 to pass the leading "#". "#menu#item" has the parent "#menu", and
  // "#a#b#c" has "#a", because the first inner "#" decides. The parent must come from the same
  // class file.
  size_t second = className.find('#', 1);
  if (second != std::string::npos) {
    parent = MirelFindClass(window, className.substr(0, second).c_str(), false);
    if (!parent.Get() || !PathsEqual(classFile.c_str(), StoreName(parent.Get()))) return refused;
  }
  // A class is defined once per run.
  if (MirelFindClass(window, className.c_str(), false).Get()) return refused;

  LockedSharedPointer<VYNBASESKIN> base;
  std::string baseName;
  if (WordAfter(text, "based", &baseName)) {
    if (baseName.empty() || baseName[0] != '#') return refused;
    base = MirelFindClass(window, baseName.c_str(), false);
    // The base may not be the parent as well; the parent's entries are copied in any case.
    if (!base.Get() || base.Get() == parent.Get()) return refused;
  }

  LockedSharedPointer<VYNBASESKIN> skin;
  VYNBASESKIN::CreateShared(&skin);
  VYNBASESKIN* cls = skin.Get();
  cls->binding.window = window;
  if (base.Get() && !MirelMayUseClass(classFile, cls, base.Get())) return refused;
  cls->binding.baseClass = base;
  cls->binding.parentClass = parent;

  std::string visibility;
  if (WordAfter(text, "as", &visibility)) {
    if (_stricmp(visibility.c_str(), "public") == 0) {
      cls->binding.publicClass = 1;
    } else if (_stricmp(visibility.c_str(), "private") != 0) {
      return refused;
    }
  }
  std::string key = className;
  // Without an "as" part the class is private. It then needs a container prefix for its key, so a
  // definition without a window is refused here.
  if (!cls->binding.publicClass) {
    std::string prefix;
    if (!MirelClassPrefix(window, &prefix)) return refused;
    key = prefix + className;
  }
  if (!TableAdd(key, skin)) return refused;
  cls->binding.name.Assign(className.c_str());
  return skin;
}

// Follows references until the value no longer starts with "@". If it fails part way, the value
// holds the last text reached, so callers should discard it on a nonzero result.
int MirelExpandMacros(std::string* value, HWND window, const std::string& classFile,
                      VYNBASESKIN* current) {
  for (int depth = 0; value && !value->empty() && (*value)[0] == '@'; ++depth) {
    if (*value == "@system.font.face") {
      *value = SKINGetDefaultFontFace();
      return 0;
    }
    if (*value == "@system.font.height") {
      *value = strcmp(SKINGetDefaultFontFace(), "Tahoma") == 0 ? "11" : "12";
      return 0;
    }
    if (*value == "@system.font.weight") {
      *value = "400";
      return 0;
    }
    // A chain of references that leads back to itself ends here.
    if (depth > 64) return 2;
    std::string rest = value->substr(1);
    // A second "@" has no effect: "@@#menu.color" is read like "@#menu.color".
    if (!rest.empty() && rest[0] == '@') rest.erase(0, 1);
    // Each round starts from the current class again. If "@#other.back" yields "@fore", then
    // "fore" is looked up in the current class and not in "#other".
    VYNBASESKIN* cls = current;
    LockedSharedPointer<VYNBASESKIN> found;
    std::string key = rest;
    // The first dot separates class and key, so "#menu.font.size" asks "#menu" for "font.size".
    size_t dot = rest.find('.');
    if (!rest.empty() && rest[0] == '#' && dot != std::string::npos) {
      std::string className = rest.substr(0, dot);
      key = rest.substr(dot + 1);
      if (_stricmp(className.c_str(), "#parent") == 0) {
        cls = current ? current->binding.parentClass.Get() : nullptr;
      } else {
        found = MirelFindClass(window, className.c_str(), false);
        cls = found.Get();
      }
    }
    if (!cls) return 3;
    // The current class and its direct parent need no permission; any other class must pass
    // MirelMayUseClass.
    if (cls != current && (!current || cls != current->binding.parentClass.Get()) &&
        !MirelMayUseClass(classFile, current, cls)) {
      return 1;
    }
    int present = 0;
    const char* text =
        MirelDefsGetValue(cls->binding.defs, kSkinClassSection, key.c_str(), nullptr, &present);
    if (!text || !*text) return 2;
    *value = std::string(text).substr(0, kClassValueChars - 1);
  }
  return 0;
}

// Order matters: the check for an unchanged source comes first, then the cycle check, and only
// then does the source join the read chain. Joining earlier would make every load look like a
// cycle.
int MirelClassDefsLoad(HWND window, const char* pathOrText, size_t length) {
  if (!pathOrText || !*pathOrText) return 0;
  const bool isText = length > 0;
  std::string path;
  if (isText) {
    // For a text, the text itself serves as the key in the file table and the read chain, so an
    // identical text counts as read already.
    path.assign(pathOrText, length);
  } else {
    char* canonical = CanonicalizePathCopy(pathOrText);
    path = canonical ? canonical : "";
    MemFree(canonical);
    if (path.empty()) return 0;
  }
  if (ClassFileIsCurrent(path)) return 1;
  if (IsBeingRead(path)) {
    return 0;
  }
  ReadChainEntry chainEntry(path);

  char* text = nullptr;
  DWORD size = 0;
  if (isText) {
    text = static_cast<char*>(MemAlloc(length + 2));
    if (!text) return 0;
    memcpy(text, pathOrText, length);
    size = static_cast<DWORD>(length);
  } else if (!ReadFileToBuffer(path.c_str(), &text, &size) || !text) {
    MemFree(text);
    return 0;
  }
  int textLength = static_cast<int>(size);
  // Both calls receive the address of the buffer pointer, so what is freed below is whatever
  // buffer they leave in it.
  DecodeTextBuffer(&text, &textLength);
  PreprocessInlineExpressions(&text, &textLength, 2);
  ClassReader reader(window, isText ? std::string() : path);
  bool ok = reader.Read(text);
  MemFree(text);
  if (!ok) return 0;
  // Skins are read from their stores only after the whole file has been parsed, when each class
  // has all its keys. A failure here leaves the file unrecorded.
  for (const auto& cls : reader.defined()) {
    if (!SKINReadWindowClass(cls.Get())) return 0;
  }
  ClassFileRecord(path, isText);
  return 1;
}

LockedSharedPointer<VYNBASESKIN> MirelResolveClassReference(HWND window, const char* reference) {
  if (!reference || !*reference) return LockedSharedPointer<VYNBASESKIN>();
  std::string text = reference;
  size_t hash = text.find('#');
  if (hash != std::string::npos && hash > 0) {
    // The result is not checked, because the class may be registered from an earlier load even if
    // this one fails. "skins.hdc#menu" splits at 9 into the file "skins.hdc" and the name "#menu".
    MirelClassDefsLoad(window, text.substr(0, hash).c_str(), 0);
    text.erase(0, hash);
  }
  return MirelFindClass(window, text.c_str(), true);
}
