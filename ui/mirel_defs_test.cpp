/*
 * Exercises the definitions stores through their public functions: most tests write small
 * definition files into a folder of their own, load them and compare the resulting store with an
 * expected set of keys. LoadText joins those two steps and bypasses the load cache; Entries and
 * Written then read the store's list directly to show values and written texts. A successful load
 * hands the test one use of the store, which it gives back with MirelDefsRelease. The public
 * store, the load cache, the macros, the package entries and the log limit are shared by the whole
 * process, so those tests use names of their own or put the old value back.
 */
#include "ui/mirel_defs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "package/load_cache.h"
#include "package/vfs.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/macro_table.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "testing/process_log_capture.h"
#include "testing/test_files.h"
#include "testing/thread_end.h"

namespace {

// A folder of its own under the temporary folder for each test's files.
class DefsFiles {
 public:
  // The process id in the folder name keeps two test processes running at once apart. GetTempPathA
  // ends its answer with a backslash, so none is added before the name.
  explicit DefsFiles(const char* name) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "vyncc_defs_" + name + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  // RemoveDirectoryA refuses a folder that still has files in it, so the files go first. A name
  // written twice is listed twice, and its second delete merely fails.
  ~DefsFiles() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  // Returns the full path for use in a load. The path is recorded even when the write failed,
  // because EXPECT_TRUE does not leave the function.
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = folder_ + "\\" + name;
    EXPECT_TRUE(WriteTestFile(path, content)) << path;
    files_.push_back(path);
    return path;
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<std::string> files_;
};

// Every key of the store with its value ("(none)" for a section's own key).
std::map<std::string, std::string> Entries(MirelDefs* store) {
  // Keys and values are copied into strings, so the map stays valid after the store is released.
  // The lock covers the whole walk, since the count and the positions must not change between
  // steps.
  std::map<std::string, std::string> entries;
  KeyedListLock lock(store->list);
  for (LONG i = 0; i < store->list->Count(); ++i) {
    LLITEM* node = store->list->GetNodeAt(i);
    // A null data word marks a section's own key and must stay distinct from an empty value, which
    // appears as "". A value spelled "(none)" would look the same, so test texts must not use one.
    entries[static_cast<const char*>(node->key)] =
        node->data ? static_cast<const char*>(node->data) : "(none)";
  }
  return entries;
}

// Null has two meanings here: the key is missing, or the entry has no written text. A test that
// expects null therefore has to prove the key's presence by other means.
const char* Written(MirelDefs* store, const char* key) {
  LONG position = store->list->FindString(key, 1);
  if (position < 0) return nullptr;
  return static_cast<const char*>(store->list->GetNodeAt(position)->object);
}

// Adds the font presets to an expected map. They are read from a fresh store instead of being
// spelled out because the face and height differ between machines. A preset replaces an entry of
// the same key in the map passed in.
std::map<std::string, std::string> WithPresets(std::map<std::string, std::string> entries) {
  MirelDefs* fresh = MirelDefsCreate();
  for (auto& [key, value] : Entries(fresh)) entries[key] = value;
  MirelDefsRelease(fresh);
  return entries;
}

// Loads with the cache off, so one test can write the same file name again with another text and
// have the new text read. A store passed in stays the caller's when the load fails.
MirelDefs* LoadText(DefsFiles& files, const std::string& name, const std::string& text,
                    MirelDefs* store = nullptr) {
  std::string path = files.Write(name, text);
  return MirelDefsLoad(nullptr, path.c_str(), 0, store, FALSE);
}

// The height depends on the face chosen: 11 goes with Tahoma, 12 with the two others.
TEST(MirelDefs, NewStoreHoldsTheFontPresets) {
  MirelDefs* store = MirelDefsCreate();
  auto entries = Entries(store);
  EXPECT_EQ(entries.size(), 3u);
  const std::string face = entries["system.font.face"];
  EXPECT_TRUE(face == "Tahoma" || face == "Segoe UI" || face == "Arial") << face;
  EXPECT_EQ(entries["system.font.height"], face == "Tahoma" ? "11" : "12");
  EXPECT_EQ(entries["system.font.weight"], "400");
  EXPECT_STREQ(store->name, "");
  EXPECT_EQ(MirelDefsRelease(store), 1);
  EXPECT_EQ(MirelDefsRelease(nullptr), 0);
}

// Covers the main line forms in one file. "caption" stands one tab deep after the deeper layer1
// block, so it falls back to "window". Its reference name ends at "!", which stays in the value.
// The script line has two tabs and its block one, so one tab survives. "-hint" leaves no key, and
// the anonymous lines are numbered from 00000000.
TEST(MirelDefs, WorkedExampleGivesExactlyItsKeys) {
  DefsFiles files("worked");
  const std::string text =
      "window\r\n"
      "\ttitle: Main window\r\n"
      "\tlayer1\r\n"
      "\t\tname: frame\r\n"
      "\t\t:first\r\n"
      "\t\t:second\r\n"
      "\t\t-hint: off\r\n"
      "\tcaption: @@window.title!\r\n"
      "\tscript: #..\r\n"
      "\t\talert(1);\r\n"
      "\t#end script\r\n"
      "@public shared\r\n"
      "\tcolour: 255,0,0\r\n";
  MirelDefs* store = LoadText(files, "worked.def", text);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(Entries(store), WithPresets({
                                {"window", "(none)"},
                                {"window.title", "Main window"},
                                {"window.layer1", "(none)"},
                                {"window.layer1.name", "frame"},
                                {"window.layer1.00000000", "first"},
                                {"window.layer1.00000001", "second"},
                                {"window.caption", "Main window!"},
                                {"window.script", "\talert(1);\r\n"},
                                {"shared", "(none)"},
                                {"shared.colour", "255,0,0"},
                            }));
  EXPECT_STREQ(Written(store, "window.caption"), "@@window.title!");
  // No written text is kept for a value in which nothing was replaced; the comparison above
  // already proved that the key exists.
  EXPECT_EQ(Written(store, "window.title"), nullptr);

  // Other loads in the process may also have filled the public store, so single keys are checked
  // here and not its whole content.
  MirelDefs* shared = MirelDefsGetPublicStore();
  ASSERT_NE(shared, nullptr);
  EXPECT_STREQ(MirelDefsGetValue(shared, "shared", "colour", nullptr), "255,0,0");
  int found = 0;
  // The default "x" must not come back: the section's own key exists, so the answer is null with
  // found set to 1.
  EXPECT_EQ(MirelDefsGetValue(shared, nullptr, "shared", "x", &found), nullptr);
  EXPECT_EQ(found, 1);
  EXPECT_FALSE(MirelDefsHasValue(shared, "window", "title"));
  MirelDefsRelease(store);
}

TEST(MirelDefs, LineRules) {
  DefsFiles files("lines");
  // Each case gives a file text and the keys it must add to the presets. Without a carriage return
  // "a: 1\nb: 2" is one line, and its value ends at the line feed. A key two tabs deep below "a"
  // skips a level, hence "a..k"; three tabs give "a...m". A dash on a nested section drops the
  // keys below it, while "-top" at the outermost level still yields "-top.k". The end line takes
  // "R" for "r", but "END" in capitals is plain text.
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"line feeds alone end nothing", "a: 1\nb: 2\nc: 3\n", {{"a", "1"}}},
      {"last definition wins", "s\r\n\tk: 1\r\n\tk: 2\r\n", {{"s", "(none)"}, {"s.k", "2"}}},
      {"colon alone gives the empty value", "k:\r\nm::v\r\n", {{"k", ""}, {"m", "v"}}},
      {"blanks do not indent", "s\r\n    k: 1\r\n", {{"s", "(none)"}, {"s.k", "1"}}},
      {"key at the section's level goes to its parent",
       "a\r\n\tb\r\n\tk: 1\r\n", {{"a", "(none)"}, {"a.b", "(none)"}, {"a.k", "1"}}},
      {"deeper key leaves empty components",
       "a\r\n\t\tk: 1\r\n\t\t\tm: 2\r\n", {{"a", "(none)"}, {"a..k", "1"}, {"a...m", "2"}}},
      {"anonymous counter per section",
       "a\r\n\t:x\r\n\t:y\r\nb\r\n\t:z\r\n",
       {{"a", "(none)"}, {"a.00000000", "x"}, {"a.00000001", "y"}, {"b", "(none)"}, {"b.00000000", "z"}}},
      {"disabled section and keys",
       "a\r\n\t-b\r\n\t\tk: 1\r\n\tc: 2\r\n-top\r\n\tk: 3\r\n",
       {{"a", "(none)"}, {"a.c", "2"}, {"-top.k", "3"}}},
      {"dashed import is ignored", "-@import nothing.def\r\nk: v\r\n", {{"k", "v"}}},
      {"trailing blanks go", "k: v \t\r\n", {{"k", "v"}}},
      {"raw block keeps indentation beyond its own",
       "s\r\n\tr: #\r\n\t\tx\r\n\t\t\ty\r\n\t#end r\r\n",
       {{"s", "(none)"}, {"s.r", "\tx\r\n\t\ty\r\n"}}},
      {"end line for another name is text; dashed end is text",
       "r: #\r\n#end other\r\n-#end r\r\nend r\r\n#END r\r\n#end R\r\n",
       {{"r", "#end other\r\n-#end r\r\nend r\r\n#END r\r\n"}}},
      {"raw block of a disabled key stores nothing",
       "s\r\n\t-r: #\r\n\tinside: 1\r\n\t#end r\r\n\tk: 2\r\n", {{"s", "(none)"}, {"s.k", "2"}}},
      {"line feeds stay inside raw blocks", "r: #\r\na\nb\r\n#end r\r\n", {{"r", "a\nb\r\n"}}},
  };
  // The running index gives each case a file of its own, and the trace names the case when a check
  // fails.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MirelDefs* store = LoadText(files, "case" + std::to_string(index++) + ".def", c.text);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Entries(store), WithPresets(c.expected));
    MirelDefsRelease(store);
  }
}

TEST(MirelDefs, UnclosedRawBlockFailsTheLoad) {
  DefsFiles files("raw");
  // A value that begins with "#" opens a raw block, so "colour: #000000" swallows the rest of the
  // file. The end line must carry the block's exact name: neither a bare "#end" nor "#end rr"
  // closes "r".
  for (const std::string text : {"colour: #000000\r\n", "r: #\r\n#end\r\n", "r: #\r\nx\r\n#end rr\r\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(LoadText(files, "raw.def", text), nullptr);
  }
  // The store passed in keeps what was read before the failure.
  MirelDefs* store = MirelDefsCreate();
  EXPECT_EQ(LoadText(files, "raw2.def", "k: 1\r\nr: #\r\n", store), nullptr);
  EXPECT_STREQ(MirelDefsGetValue(store, nullptr, "k", nullptr), "1");
  MirelDefsRelease(store);
}

// A load that fails says nothing in the log: an unclosed raw block, a
// failed import, an import cycle.
TEST(MirelDefs, FailedLoadsWriteNoLogLine) {
  DefsFiles files("quiet");
  // Written ahead of the loads because outer.def imports it by its bare name, which is looked up
  // beside the importing file.
  files.Write("cycle.def", "c: 1\r\n@import cycle.def\r\n");
  ProcessLogCapture log("defs-quiet");
  ASSERT_TRUE(log.opened());
  EXPECT_EQ(LoadText(files, "raw.def", "r: #\r\nx\r\n"), nullptr);
  EXPECT_EQ(LoadText(files, "import.def", "@import missing.def\r\n"), nullptr);
  EXPECT_EQ(LoadText(files, "outer.def", "@import cycle.def\r\n"), nullptr);
  // Searching for the loader's name lets unrelated lines appear in the captured log without
  // failing the test.
  EXPECT_EQ(log.Text().find("MirelDefsLoad"), std::string::npos) << log.Text();
}

// Shows where a reference name ends and what becomes of one that cannot be replaced. In "@@a.b."
// the last dot is left as text, a comma or a blank ends a name, and a second "@@" closes it and
// disappears. An empty value replaces its reference by nothing. The first missing key stops
// replacement for that line, so the later "@@a.b" in "stops" stays as written. An "@@" with no
// name behind it is passed over and the scan goes on.
TEST(MirelDefs, References) {
  DefsFiles files("refs");
  const std::string text =
      "a\r\n"
      "\tb: B\r\n"
      "\tempty:\r\n"
      "r\r\n"
      "\tdot: @@a.b.\r\n"
      "\tclosed: x@@a.b@@y\r\n"
      "\ttwo: @@a.b,@@a.b\r\n"
      "\tgone: [@@a.empty]\r\n"
      "\tstops: @@a.b @@missing @@a.b\r\n"
      "\tsection: @@a\r\n"
      "\tskipped: @@ @@, @@a.b\r\n"
      "\tdashed: @@a.b-x\r\n";
  MirelDefs* store = LoadText(files, "refs.def", text);
  ASSERT_NE(store, nullptr);
  struct Case {
    const char* key;
    const char* value;
    const char* written;
  } cases[] = {
      {"dot", "B.", "@@a.b."},
      {"closed", "xBy", "x@@a.b@@y"},
      {"two", "B,B", "@@a.b,@@a.b"},
      {"gone", "[]", "[@@a.empty]"},
      {"stops", "B @@missing @@a.b", "@@a.b @@missing @@a.b"},
      {"section", "@@a", nullptr},
      {"skipped", "@@ @@, B", "@@ @@, @@a.b"},
      {"dashed", "@@a.b-x", nullptr},  // "-" belongs to the name: no such key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_STREQ(MirelDefsGetValue(store, "r", c.key, nullptr), c.value);
    // EXPECT_STREQ takes two nulls as equal, so a null in the table asserts that the value was
    // stored without a written text.
    EXPECT_STREQ(Written(store, ("r." + std::string(c.key)).c_str()), c.written);
  }
  MirelDefsRelease(store);
}

TEST(MirelDefs, ImportsReadIntoTheSameStore) {
  DefsFiles files("imports");
  files.Write("sub.def", "sub\r\n\tk: from sub\r\n");
  files.Write("macro_named.def", "m: by macro\r\n");
  // Has to be defined before the load, which expands %defsImportName% when it reaches that import
  // line.
  DefineMacro("!defsImportName", "macro_named");
  // "name" is set by the line above the import that uses it, so lines take effect in file order.
  // The closing "@@" is needed there: a dot can be part of a key, and without it the name would
  // run on into ".def".
  MirelDefs* store = LoadText(files, "main.def",
                              "name: sub\r\n"
                              "@import @@name@@.def\r\n"
                              "@import %defsImportName%.def\r\n"
                              "s\r\n\tafter: 1\r\n");
  ASSERT_NE(store, nullptr);
  EXPECT_STREQ(MirelDefsGetValue(store, "sub", "k", nullptr), "from sub");
  EXPECT_STREQ(MirelDefsGetValue(store, nullptr, "m", nullptr), "by macro");
  // The importing file keeps its own section path.
  EXPECT_STREQ(MirelDefsGetValue(store, "s", "after", nullptr), "1");
  MirelDefsRelease(store);

  // One failed import fails the whole load, although "k" had been read by then.
  EXPECT_EQ(LoadText(files, "broken.def", "k: 1\r\n@import missing.def\r\n"), nullptr);
}

TEST(MirelDefs, ImportCyclesFailCleanly) {
  DefsFiles files("cycles");
  files.Write("a.def", "a: 1\r\n@import b.def\r\n");
  files.Write("b.def", "b: 2\r\n@import a.def\r\n");
  files.Write("self.def", "s: 1\r\n@import self.def\r\n");
  // The uncached round comes first, then the same files go through the cache. A failed load must
  // not be entered there, and both rounds must answer null.
  for (BOOL cache : {FALSE, TRUE}) {
    for (const char* name : {"a.def", "self.def"}) {
      SCOPED_TRACE(name);
      std::string path = files.folder() + "\\" + name;
      EXPECT_EQ(MirelDefsLoad(nullptr, path.c_str(), 0, nullptr, cache), nullptr);
    }
  }
  // The same file imported twice (no cycle) is fine.
  files.Write("leaf.def", "leaf: 1\r\n");
  // The second import of leaf.def begins after the first has ended, so the file is not being read
  // at that moment and no cycle is seen.
  MirelDefs* store = LoadText(files, "twice.def", "@import leaf.def\r\n@import leaf.def\r\n");
  ASSERT_NE(store, nullptr);
  MirelDefsRelease(store);
}

// Files read on threads that end, one after another: each thread's chain of
// files being read is its own and goes with the thread, whose end neither
// faults nor hangs; an import cycle met on one leaves nothing behind for the
// next read of its thread.
TEST(MirelDefs, ImportsAreReadOnThreadsThatEnd) {
  DefsFiles files("threads");
  files.Write("leaf.def", "leaf: 1\r\n");
  files.Write("a.def", "a: 1\r\n@import b.def\r\n");
  files.Write("b.def", "b: 2\r\n@import a.def\r\n");
  const std::string cycle = files.folder() + "\\a.def";
  const std::string main = files.Write("main.def", "@import leaf.def\r\nk: v\r\n");
  for (int round = 0; round < 6; ++round) {
    // The thread answers with a number that tells the failing step: 1 the cycle was accepted, 2
    // the good file failed to load, 3 the imported value was wrong, 0 success.
    const DWORD answer = RunOnThreadThatEnds([&]() -> DWORD {
      // The cycle is read first on purpose: if it left an entry in this thread's chain, the load
      // that follows would show it.
      if (MirelDefsLoad(nullptr, cycle.c_str(), 0, nullptr, FALSE)) return 1;
      MirelDefs* store = MirelDefsLoad(nullptr, main.c_str(), 0, nullptr, FALSE);
      if (!store) return 2;
      const char* leaf = MirelDefsGetValue(store, nullptr, "leaf", nullptr);
      // Compared before the release, because the text is borrowed from the store and goes with it.
      const bool read = leaf && strcmp(leaf, "1") == 0;
      MirelDefsRelease(store);
      return read ? 0 : 3;
    });
    EXPECT_EQ(0u, answer) << "round " << round;
  }
}

TEST(MirelDefs, LanguageLinesFillThePublicStore) {
  DefsFiles files("language");
  // The literal is split after the byte order mark because a hexadecimal escape takes in as many
  // hex digits as follow, and "def" would be read as more of them. Finding the key under its plain
  // name shows that the mark was dropped.
  files.Write("lang.def", "\xEF\xBB\xBF" "defsLanguage\r\n\tgreeting: Ol\xC3\xA1\r\n");
  // A missing language file does not fail the load, unlike a missing import, and the line after it
  // is still read.
  MirelDefs* store = LoadText(files, "withlang.def",
                              "@language lang.def\r\n@language missing.def\r\nk: v\r\n");
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(MirelDefsHasValue(store, "defsLanguage", "greeting"));
  EXPECT_STREQ(MirelDefsGetValue(MirelDefsGetPublicStore(), "defsLanguage", "greeting", nullptr),
               "Ol\xC3\xA1");
  EXPECT_STREQ(MirelDefsGetValue(store, nullptr, "k", nullptr), "v");
  MirelDefsRelease(store);
}

TEST(MirelDefs, OverlongKeysAndValuesAreRefusedNotCut) {
  DefsFiles files("limits");
  // Each text repeats a different letter, so a cut key or value could not be mistaken for one of
  // the entries that fit. Lengths at the limit must be accepted, and one character more refused.
  const std::string longKey(kMirelDefsMaxKey + 1, 'k');
  const std::string maxKey(kMirelDefsMaxKey, 'm');
  const std::string longValue(kMirelDefsMaxValue + 1, 'v');
  const std::string maxValue(kMirelDefsMaxValue, 'w');
  const std::string longSection(kMirelDefsMaxKey + 1, 's');
  MirelDefs* store = LoadText(files, "limits.def",
                              longKey + ": 1\r\n" + maxKey + ": 2\r\n" + "big: " + longValue +
                                  "\r\n" + "fits: " + maxValue + "\r\n" + longSection +
                                  "\r\n\tinner: 3\r\nafter\r\n\tk: 4\r\n");
  ASSERT_NE(store, nullptr);
  auto entries = Entries(store);
  // Absent keys are checked with count, because operator[] on the map would insert them with an
  // empty value.
  EXPECT_EQ(entries.count(longKey), 0u);
  EXPECT_EQ(entries.count(longKey.substr(0, kMirelDefsMaxKey)), 0u);
  EXPECT_EQ(entries[maxKey], "2");
  EXPECT_EQ(entries.count("big"), 0u);
  EXPECT_EQ(entries["fits"], maxValue);
  EXPECT_EQ(entries.count(longSection), 0u);
  // Refusing the section also drops the key below it; "after", back at the outermost level, is
  // read normally.
  EXPECT_EQ(entries.count(longSection + ".inner"), 0u);
  EXPECT_EQ(entries["after.k"], "4");
  for (auto& [key, value] : entries) {
    // The bound is a section path and a key, both at their limit, with the dot between them: 2 *
    // 1023 + 1 = 2047.
    EXPECT_LE(key.size(), 2 * kMirelDefsMaxKey + 1);
    EXPECT_NE(value, longValue.substr(0, kMirelDefsMaxValue));
  }
  MirelDefsRelease(store);
}

TEST(MirelDefs, CachedLoadReturnsTheFirstStore) {
  DefsFiles files("cache");
  std::string path = files.Write("cached.def", "k: first\r\n");
  MirelDefs* first = MirelDefsLoad(nullptr, path.c_str(), 0, nullptr, TRUE);
  ASSERT_NE(first, nullptr);
  MirelDefs* other = MirelDefsCreate();
  // Spells the same file with the "vyn:" prefix and forward slashes. The cache has to recognise it
  // as the path loaded above.
  std::string form = "vyn:" + path;
  for (char& c : form) {
    if (c == '\\') c = '/';
  }
  // This load answers with the cached store and adds a use to it, while the store passed in stays
  // untouched. That is why "first" is released twice below.
  EXPECT_EQ(MirelDefsLoad(nullptr, form.c_str(), 0, other, TRUE), first);
  EXPECT_FALSE(MirelDefsHasValue(other, nullptr, "k"));
  EXPECT_NE(LoadCacheFind(path.c_str()), nullptr);
  MirelDefsRelease(other);
  // Both callers release their uses; the cached store lives on.
  MirelDefsRelease(first);
  MirelDefsRelease(first);
  // Had the two releases freed the store, this load could not hand it out again with its value
  // intact.
  MirelDefs* third = MirelDefsLoad(nullptr, path.c_str(), 0, nullptr, TRUE);
  EXPECT_EQ(third, first);
  EXPECT_STREQ(MirelDefsGetValue(third, nullptr, "k", nullptr), "first");
  MirelDefsRelease(third);
}

TEST(MirelDefs, ReadsPackageEntriesAndUtf16Files) {
  InitVFSRootPath(VFSRootPath);
  std::string entry = std::string(VFSRootPath) + "\\defs\\app.def";
  const char text[] = "app\r\n\tname: Pacote\r\n";
  // The size leaves out the terminator that sizeof counts, so the entry holds just the text.
  ASSERT_NE(VFSAddEntry(entry.c_str(), text, sizeof(text) - 1), nullptr);
  MirelDefs* store = MirelDefsLoad(nullptr, ("vyn:" + entry).c_str(), 0, nullptr, FALSE);
  ASSERT_NE(store, nullptr);
  EXPECT_STREQ(MirelDefsGetValue(store, "app", "name", nullptr), "Pacote");
  MirelDefsRelease(store);

  // An import beside a package entry is read from the package too.
  std::string importing = std::string(VFSRootPath) + "\\defs\\main.def";
  // The second import uses a forward slash, though its entry is added under a path with
  // backslashes; both spellings must lead to the same entry.
  const char main[] = "@import app.def\r\n@import sub/more.def\r\n";
  const char more[] = "more: 1\r\n";
  VFSAddEntry(importing.c_str(), main, sizeof(main) - 1);
  VFSAddEntry((std::string(VFSRootPath) + "\\defs\\sub\\more.def").c_str(), more, sizeof(more) - 1);
  // This time the entry is named without the "vyn:" prefix, which the load must accept as well.
  store = MirelDefsLoad(nullptr, importing.c_str(), 0, nullptr, FALSE);
  ASSERT_NE(store, nullptr);
  EXPECT_STREQ(MirelDefsGetValue(store, "app", "name", nullptr), "Pacote");
  EXPECT_STREQ(MirelDefsGetValue(store, nullptr, "more", nullptr), "1");
  MirelDefsRelease(store);

  DefsFiles files("utf16");
  std::wstring wide = L"u\r\n\tk: \x00e7\x00e3o\r\n";
  std::string bytes("\xFF\xFE", 2);
  // wchar_t is two bytes on Windows and stored low byte first, so the raw bytes after the FF FE
  // mark form a UTF-16 file. The value comes back as UTF-8: U+00E7 becomes C3 A7.
  bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  store = LoadText(files, "wide.def", bytes);
  ASSERT_NE(store, nullptr);
  EXPECT_STREQ(MirelDefsGetValue(store, "u", "k", nullptr), "\xC3\xA7\xC3\xA3o");
  MirelDefsRelease(store);
  EXPECT_EQ(MirelDefsLoad(nullptr, (files.folder() + "\\none.def").c_str(), 0, nullptr, FALSE), nullptr);
}

TEST(MirelDefs, Sections) {
  DefsFiles files("sections");
  MirelDefs* store = LoadText(files, "sections.def",
                              "s\r\n\ta: 1\r\n\tb\r\n\t\tc: 2\r\n\td.x: 3\r\nsz\r\n\tk: 9\r\n");
  ASSERT_NE(store, nullptr);
  // Copies the keys and then deletes the list, so each call below can build one in place. The list
  // must not be null, so it is used just for sections that exist.
  auto keys = [](KeyedList* list) {
    std::vector<std::string> result;
    for (LONG i = 0; i < list->Count(); ++i) {
      result.push_back(static_cast<const char*>(list->GetNodeAt(i)->key));
    }
    KeyedList::Delete(list);
    return result;
  };
  // "s.d.x" is missing here because another dot follows "d", which puts it more than one level
  // down; the deep list has it. "sz" shares the first letter but not "s.", so it belongs to
  // neither.
  EXPECT_EQ(keys(MirelDefsGetSection(store, nullptr, "s", nullptr, FALSE)),
            (std::vector<std::string>{"s.a", "s.b"}));
  EXPECT_EQ(keys(MirelDefsGetSection(store, nullptr, "s", nullptr, TRUE)),
            (std::vector<std::string>{"s.a", "s.b", "s.b.c", "s.d.x"}));
  EXPECT_EQ(keys(MirelDefsGetSection(store, "s", "b", nullptr, FALSE)),
            (std::vector<std::string>{"s.b.c"}));
  // The pattern wants a dot before the "b", which a bare component would not have, so the filter
  // sees the full key.
  EXPECT_EQ(keys(MirelDefsGetSection(store, nullptr, "s", "*.b*", TRUE)),
            (std::vector<std::string>{"s.b", "s.b.c"}));
  EXPECT_EQ(MirelDefsGetSection(store, nullptr, "nothing", nullptr, FALSE), nullptr);
  KeyedList* section = MirelDefsGetSection(store, nullptr, "s", nullptr, FALSE);
  EXPECT_STREQ(static_cast<const char*>(section->GetNodeAt(0)->data), "1");
  KeyedList::Delete(section);
  // The store's texts survive the section list.
  EXPECT_STREQ(MirelDefsGetValue(store, "s", "a", nullptr), "1");
  MirelDefsRelease(store);
}

TEST(MirelDefs, KeysAndNames) {
  // The key comes first here and the section second, the reverse of the getters.
  char* key = MirelDefsMakeKey("k", "s");
  EXPECT_STREQ(key, "s.k");
  MemFree(key);
  key = MirelDefsMakeKey("k", "");
  EXPECT_STREQ(key, "k");
  MemFree(key);
  key = MirelDefsMakeKey("k", nullptr);
  EXPECT_STREQ(key, "k");
  MemFree(key);

  // A dash counts only at the start of a name component: "a.-b" is disabled, but "a-b.c" is not.
  struct Case {
    const char* name;
    int isPublic;
  } cases[] = {{"a.b", 1}, {"-a", 0}, {"a.-b", 0}, {"a-b.c", 1}, {"", 1}};
  for (const Case& c : cases) EXPECT_EQ(MirelDefsIsPublicName(c.name), c.isPublic) << c.name;

  MirelDefs* store = MirelDefsCreate();
  EXPECT_EQ(MirelDefsHasValue(store, nullptr, ""), 0);
  EXPECT_EQ(MirelDefsHasValue(store, "system.font", "face"), 1);
  // Starts at 1 so that the 0 checked below proves the getter wrote it.
  int found = 1;
  EXPECT_STREQ(MirelDefsGetValue(store, "x", "y", "dflt", &found), "dflt");
  EXPECT_EQ(found, 0);
  MirelDefsRelease(store);
}

TEST(MirelDefs, TypedGetters) {
  DefsFiles files("getters");
  MirelDefs* store = LoadText(files, "getters.def",
                              "v\r\n"
                              "\tyes: Yes\r\n\ttrue: TRUE\r\n\tno: on\r\n\tempty:\r\n"
                              "\tneg: -0x10\r\n\toct: 010\r\n\tx: x1F\r\n\treal: -1.9\r\n"
                              "\tplus: +7\r\n\tdec: 42\r\n\tbigx: 0XfF\r\n"
                              "\tpair: 3,4\r\n\tcolour: FF0000\r\n\talpha: 80FF0000\r\n"
                              "\thalf: 50\r\n\tfull: 100\r\n\ttext: hello world\r\n"
                              "#class\r\n\tsplash.frames/s: 24.5\r\n");
  ASSERT_NE(store, nullptr);
  int value = -99;
  struct BoolCase {
    const char* key;
    int result;
    int value;
  } bools[] = {{"yes", 1, 1}, {"true", 1, 1}, {"no", 1, 0}, {"empty", 1, 0}, {"missing", 0, 7}};
  for (const BoolCase& c : bools) {
    EXPECT_EQ(MirelDefsGetBool(store, "v", c.key, &value, 7), c.result) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
  struct IntCase {
    const char* key;
    int value;
  } ints[] = {{"neg", -16}, {"oct", 8}, {"x", 31}, {"real", -1}, {"plus", 7},
              {"dec", 42},  {"bigx", 255}, {"empty", 0}};
  for (const IntCase& c : ints) {
    EXPECT_EQ(MirelDefsGetInteger(store, "v", c.key, &value, 5), 1) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
  EXPECT_EQ(MirelDefsGetInteger(store, "v", "missing", &value, 5), 0);
  EXPECT_EQ(value, 5);
  // A section's own key has no value.
  EXPECT_EQ(MirelDefsGetInteger(store, nullptr, "v", &value, 6), 0);
  EXPECT_EQ(value, 6);

  POINT pair = {};
  EXPECT_EQ(MirelDefsGetIntPair(store, "v", "pair", &pair, POINT{1, 1}), 1);
  EXPECT_EQ(pair.x, 3);
  EXPECT_EQ(pair.y, 4);
  DWORD colour = 0;
  EXPECT_EQ(MirelDefsGetColor(store, "v", "colour", &colour, 1), 1);
  // Six hex digits get FF as their top byte; eight digits, as in the next check, bring their own.
  EXPECT_EQ(colour, 0xFFFF0000u);
  EXPECT_EQ(MirelDefsGetColor(store, "v", "alpha", &colour, 1), 1);
  EXPECT_EQ(colour, 0x80FF0000u);
  EXPECT_EQ(MirelDefsGetPercentage(store, "v", "half", &value, 0), 1);
  // 50 * 2.55 is 127.5 and is cut to 127. The single-precision 2.55 lies slightly below 2.55, so
  // 100 gives a little under 255 and is cut to 254.
  EXPECT_EQ(value, 127);
  EXPECT_EQ(MirelDefsGetPercentage(store, "v", "full", &value, 0), 1);
  EXPECT_EQ(value, 254);
  double fps = 0;
  // Outside a raw block "#class" is an ordinary section name, and the dot in "splash.frames/s"
  // simply becomes part of the full key.
  EXPECT_EQ(MirelDefsGetFramesPerSecond(store, &fps, 1.0), 1);
  EXPECT_DOUBLE_EQ(fps, 24.5);

  char text[6] = {};
  // The size passed is 5 for a buffer of 6, which leaves room for the terminator; a longer value
  // is cut to "hello" and still counts as success.
  EXPECT_EQ(MirelDefsGetText(store, "v", "text", text, 5, nullptr), 1);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(MirelDefsGetText(store, "v", "missing", text, 5, "dflt"), 1);
  EXPECT_STREQ(text, "dflt");
  EXPECT_EQ(MirelDefsGetText(store, "v", "missing", text, 5, nullptr), 0);
  char read[32] = {};
  EXPECT_EQ(MirelDefsReadValue(store, "text", "v", "d", read, 31), 1);
  EXPECT_STREQ(read, "hello world");
  // Here 0 means the key was missing even though the default was copied; MirelDefsGetText answers
  // 1 in that case.
  EXPECT_EQ(MirelDefsReadValue(store, "none", "v", "d", read, 31), 0);
  EXPECT_STREQ(read, "d");
  MirelDefsRelease(store);
}

TEST(MirelDefs, LogLimitFromTheLogSection) {
  DefsFiles files("loglimit");
  // The limit belongs to the whole process, so it is kept here and put back at the end for the
  // tests that follow.
  LONGLONG before = GetLogSizeLimit();
  MirelDefs* store = LoadText(files, "log.def", "log\r\n\tmax size: 1048576\r\n");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(MirelDefsReadLogLimit(store), 1);
  EXPECT_EQ(GetLogSizeLimit(), 1048576);
  MirelDefs* empty = MirelDefsCreate();
  // A store without the key must leave the limit at the 1048576 set just before, not reset it.
  EXPECT_EQ(MirelDefsReadLogLimit(empty), 0);
  EXPECT_EQ(GetLogSizeLimit(), 1048576);
  SetLogSizeLimit(before);
  MirelDefsRelease(empty);
  MirelDefsRelease(store);
}

}  // namespace
