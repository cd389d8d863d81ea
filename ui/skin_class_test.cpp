/*
 * Feeds small class definition texts and files to MirelClassDefsLoad, then looks the classes up
 * and checks both their stored keys and the skin records read from them. A load answers 1 or 0,
 * and the tests compare that answer before they look at a class. The class table outlives each
 * test, so names come from Fresh and are put into the texts by Text. The fixture supplies the
 * hooks that tell one container window from another, which private classes need. File tests write
 * their own files to the temp directory and delete them at the end.
 */
#include "ui/skin_class.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/mirel_defs.h"
#include "ui/skin_defs.h"
#include "ui/skin_draw.h"
#include "testing/process_log_capture.h"
#include "testing/thread_end.h"
#include "ui/skin_test_support.h"

namespace {

// Classes live for the process and a name is defined once per run, so every
// test names its classes afresh.
std::string Fresh(const char* stem) {
  // The counter is shared by all callers and raised with an interlocked call, so two threads
  // cannot draw the same number. With process id 1234 the first call for "panel" gives
  // "#panel1234x1".
  static LONG serial = 0;
  return std::string("#") + stem + std::to_string(GetCurrentProcessId()) + "x" +
         std::to_string(InterlockedIncrement(&serial));
}

// Replaces every "$1", "$2", ... by the given names.
std::string Text(std::string text, const std::vector<std::string>& names) {
  // Marks are replaced from the highest number down, otherwise "$1" would also match the start of
  // "$10". A name must not contain its own mark, since the inner loop searches from the start
  // again after each replacement and would never end.
  for (size_t i = names.size(); i-- > 0;) {
    std::string mark = "$" + std::to_string(i + 1);
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), names[i]);
  }
  return text;
}

// A size other than 0 makes the loader take the pointer as definition text. The file tests below
// pass a path with size 0 instead.
int LoadText(HWND window, const std::string& text) {
  AllowResourceGrowth("classes live in the process-wide class table");
  return MirelClassDefsLoad(window, text.c_str(), text.size());
}

// Tells three failures apart in the compared text: no class at all, a key that is not there, and a
// key that is found but has no value because it opens a section.
std::string Value(const LockedSharedPointer<VYNBASESKIN>& cls, const char* key) {
  if (!cls.Get()) return "<no class>";
  int found = 0;
  const char* value = MirelDefsGetValue(cls.Get()->binding.defs, "#class", key, nullptr, &found);
  if (!found) return "<missing>";
  return value ? value : "<section>";
}

// Windows of two containers for private classes.
class SkinClassTest : public ::testing::Test {
 protected:
  // The lambda captures nothing, so the fixture reaches it through context. For a window other
  // than the two known ones, null included, it answers false, which means there is no container
  // and a private definition is refused.
  void SetUp() override {
    MirelClassHooks hooks;
    hooks.context = this;
    hooks.containerPrefix = [](void* context, HWND window, std::string* prefix) {
      auto* self = static_cast<SkinClassTest*>(context);
      if (window == self->first_) *prefix = "container-one|";
      else if (window == self->second_) *prefix = "container-two|";
      else return false;
      return true;
    };
    previous_ = SetMirelClassHooks(hooks);
  }
  // The hooks are process-wide state, so the previous ones go back after each test; the installed
  // ones point at a fixture that is about to be destroyed.
  void TearDown() override { SetMirelClassHooks(previous_); }

  // Made-up handle values; the hook only compares them with the window it is asked about.
  HWND first_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1110));
  HWND second_ = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2220));
  MirelClassHooks previous_;
};

TEST_F(SkinClassTest, InheritanceBuildsTheExpectedSkin) {
  std::string panel = Fresh("panel"), dialog = Fresh("dialog");
  ASSERT_EQ(LoadText(nullptr, Text("@define $1 as public\r\n"
                                   "\ttitle.font: @system.font.face\r\n"
                                   "\tlayer1\r\n"
                                   "\t\tname: back\r\n"
                                   "\t\ttype: vector\r\n"
                                   "\tlayer2\r\n"
                                   "\t\tname: knob\r\n"
                                   "@define $2 based $1 as public\r\n"
                                   "\tcaption.font: @title.font\r\n"
                                   "\t@private layer1\r\n"
                                   "\t\tname: front\r\n"
                                   "\tmenu\r\n"
                                   "\t\theight: 30\r\n",
                                   {panel, dialog})),
            1);
  auto base = MirelFindClass(nullptr, panel.c_str(), false);
  auto derived = MirelFindClass(nullptr, dialog.c_str(), false);
  ASSERT_TRUE(base.Get() && derived.Get());
  EXPECT_EQ(derived->binding.baseClass.Get(), base.Get());
  EXPECT_EQ(Value(derived, "caption.font"), SKINGetDefaultFontFace());
  EXPECT_EQ(Value(derived, "title.font"), SKINGetDefaultFontFace());
  EXPECT_EQ(Value(derived, "layer1.name"), "front");
  // "@private" cuts the derived layer1 off from the base's layer1, so the base's type does not
  // show through. layer2 has no such mark and is still inherited.
  EXPECT_EQ(Value(derived, "layer1.type"), "<missing>");
  EXPECT_EQ(Value(derived, "layer2.name"), "knob");
  EXPECT_EQ(Value(base, "layer1.name"), "back");
  // Keys added by the derived class must not leak back into its base.
  EXPECT_EQ(Value(base, "menu.height"), "<missing>");
  // The skins were read from the keys.
  EXPECT_EQ(base->layerCount, 2);
  // Key sections count from 1 and the layers array from 0, so layer1 is found in layers[0].
  EXPECT_STREQ(base->layers[0].name.Get(), "back");
  EXPECT_STREQ(derived->layers[0].name.Get(), "front");
  EXPECT_STREQ(derived->layers[1].name.Get(), "knob");
  EXPECT_STREQ(derived->binding.name.Text(), dialog.c_str());
  EXPECT_EQ(derived->binding.publicClass, 1);
  EXPECT_EQ(derived->binding.definedClass, 1);

  // An instance is a copy that shares the class's keys.
  auto instance = MirelFindClass(first_, dialog.c_str(), true);
  ASSERT_TRUE(instance.Get());
  EXPECT_NE(instance.Get(), derived.Get());
  // The same pointer is expected here, not just equal contents.
  EXPECT_EQ(instance->binding.defs, derived->binding.defs);
  EXPECT_EQ(instance->binding.instanceWindow, first_);
  EXPECT_STREQ(instance->layers[0].name.Get(), "front");
}

TEST_F(SkinClassTest, DeletedSectionsTakeEveryKeyBeginningWithTheirName) {
  std::string cls = Fresh("del");
  // "--layer1" works on the beginning of the key text, not on whole names. It therefore removes
  // "layer1", "layer1.name" and also "layer10", while "layer2.name" does not begin that way and
  // stays.
  ASSERT_EQ(LoadText(nullptr, Text("@define $1 as public\r\n"
                                   "\tlayer1\r\n"
                                   "\t\tname: back\r\n"
                                   "\tlayer10: ten\r\n"
                                   "\tlayer2\r\n"
                                   "\t\tname: two\r\n"
                                   "\t--layer1\r\n",
                                   {cls})),
            1);
  auto found = MirelFindClass(nullptr, cls.c_str(), false);
  EXPECT_EQ(Value(found, "layer1"), "<missing>");
  EXPECT_EQ(Value(found, "layer1.name"), "<missing>");
  EXPECT_EQ(Value(found, "layer10"), "<missing>");
  EXPECT_EQ(Value(found, "layer2.name"), "two");
}

TEST_F(SkinClassTest, CyclesAndSecondDefinitionsAreRefused) {
  std::string a = Fresh("cyca"), b = Fresh("cycb"), self = Fresh("self");
  // A base must exist before the class that names it: a cycle cannot form.
  EXPECT_EQ(LoadText(nullptr, Text("@define $1 based $2 as public\r\n"
                                   "@define $2 based $1 as public\r\n",
                                   {a, b})),
            0);
  // The failed load must leave nothing behind: $1 names a base that is not defined yet, so it is
  // not found afterwards either.
  EXPECT_EQ(MirelFindClass(nullptr, a.c_str(), false).Get(), nullptr);
  EXPECT_EQ(LoadText(nullptr, Text("@define $1 based $1 as public\r\n", {self})), 0);
  EXPECT_EQ(MirelFindClass(nullptr, self.c_str(), false).Get(), nullptr);

  std::string once = Fresh("once");
  EXPECT_EQ(LoadText(nullptr, Text("@define $1 as public\r\n\tk: 1\r\n", {once})), 1);
  EXPECT_EQ(LoadText(nullptr, Text("@define $1 as public\r\n\tk: 2\r\n\r\n", {once})), 0);
  // The refused second definition must not touch the first, so k is still 1 and not 2.
  EXPECT_EQ(Value(MirelFindClass(nullptr, once.c_str(), false), "k"), "1");
}

TEST_F(SkinClassTest, RefusedDefinitionsAndMisplacedLinesFailTheLoad) {
  // Each row is a text, the window it is loaded for and the expected answer. "$1" becomes a fresh
  // name per row, so no row fails merely because an earlier one defined the class. The two
  // "-@define" rows differ only in their indented line: "k: v" fails the load, a bare section name
  // does not. The last two rows show that a "#begin" block must be closed by its "#end" line.
  struct Case {
    const char* text;
    HWND window;
    int expected;
  } cases[] = {
      {"@define button as public\r\n", nullptr, 0},
      {"@define $1 as hidden\r\n", nullptr, 0},
      {"@define $1\r\n", nullptr, 0},  // private without a container
      {"@define $1\r\n\tk: v\r\n", first_, 1},
      {"k: v\r\n@define $1 as public\r\n", nullptr, 0},
      {"@define $1 as public\r\nsection\r\n", nullptr, 0},
      {"-@define $1 as public\r\n\tk: v\r\n", nullptr, 0},
      {"-@define $1 as public\r\n\tsection\r\n", nullptr, 1},
      {"@define $1 as public\r\n\tk: @missing.key\r\n", nullptr, 0},
      {"@define $1 as public\r\n\tk: @#nosuchclass.key\r\n", nullptr, 0},
      {"@define $1 as public\r\n\tscript: #begin\r\n\t\tline\r\n", nullptr, 0},
      {"@define $1 as public\r\n\tscript: #begin\r\n\t\tline\r\n\t#end script\r\n", nullptr, 1},
  };
  // The loads that fail write nothing to the log.
  ProcessLogCapture log("class-quiet");
  ASSERT_TRUE(log.opened());
  for (const Case& c : cases) {
    std::string name = Fresh("bad");
    EXPECT_EQ(LoadText(c.window, Text(c.text, {name})), c.expected) << c.text;
  }
  // The text searched for is the loader's own name, so other output in the log does not fail the
  // test.
  EXPECT_EQ(log.Text().find("MirelClassDefsLoad"), std::string::npos) << log.Text();
}

TEST_F(SkinClassTest, PrivateClassesBelongToTheirContainer) {
  std::string box = Fresh("box"), child = Fresh("child");
  // The second class is named by the parent's name followed by its own, as in
  // "#box1234x1#child1234x2". Inside it "@#parent" reads the enclosing class's keys.
  ASSERT_EQ(LoadText(first_, Text("@define $1\r\n"
                                  "\tlayer1\r\n"
                                  "\t\tname: parentname\r\n"
                                  "@define $1$2\r\n"
                                  "\tcopy: @#parent.layer1.name\r\n",
                                  {box, child})),
            1);
  EXPECT_NE(MirelFindClass(first_, box.c_str(), false).Get(), nullptr);
  // The same name is not found from the second container or without any container.
  EXPECT_EQ(MirelFindClass(second_, box.c_str(), false).Get(), nullptr);
  EXPECT_EQ(MirelFindClass(nullptr, box.c_str(), false).Get(), nullptr);
  auto nested = MirelFindClass(first_, (box + child).c_str(), false);
  EXPECT_EQ(Value(nested, "copy"), "parentname");
  // The nested class has no "based" clause, yet it sees the parent's layer1 as its own.
  EXPECT_EQ(Value(nested, "layer1.name"), "parentname");

  // Another container's file may not base a class on it or read its keys.
  std::string other = Fresh("other");
  EXPECT_EQ(LoadText(second_, Text("@define $1 based $2\r\n", {other, box})), 0);
  std::string reader = Fresh("reader");
  EXPECT_EQ(LoadText(second_, Text("@define $1\r\n\tk: @$2.layer1.name\r\n", {reader, box})), 0);
}

TEST_F(SkinClassTest, AClassFileIsReadOnceAndImportsMayNotLoop) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  // substr(1) drops the leading "#" of the fresh name, leaving only its letters and digits in the
  // file name.
  std::string stem = std::string(temp) + "vyncc_class_" + std::to_string(GetCurrentProcessId()) +
                     "_" + Fresh("f").substr(1);
  std::string first = stem + "_a.hdc", second = stem + "_b.hdc", single = stem + "_c.hdc";
  std::string cls = Fresh("filed");
  ASSERT_TRUE(WriteTestFile(single, Text("@define $1 as public\r\n\tk: v\r\n", {cls})));
  AllowResourceGrowth("classes live in the process-wide class table");
  EXPECT_EQ(MirelClassDefsLoad(nullptr, single.c_str(), 0), 1);
  // Read again it would define the class twice and fail: it is not read.
  EXPECT_EQ(MirelClassDefsLoad(nullptr, single.c_str(), 0), 1);
  // A reference to a class in a file is the path directly followed by the class name; the "#" that
  // begins the name separates the two.
  auto found = MirelResolveClassReference(nullptr, (single + cls).c_str());
  ASSERT_TRUE(found.Get());
  EXPECT_EQ(Value(found, "k"), "v");

  // The two files import each other, so loading either would never end unless the loader noticed
  // the file already being read. The load is expected to fail instead.
  ASSERT_TRUE(WriteTestFile(first, "@import " + second + "\r\n"));
  ASSERT_TRUE(WriteTestFile(second, "@import " + first + "\r\n"));
  EXPECT_EQ(MirelClassDefsLoad(nullptr, first.c_str(), 0), 0);
  EXPECT_EQ(MirelClassDefsLoad(nullptr, (stem + "_missing.hdc").c_str(), 0), 0);
  DeleteFileA(first.c_str());
  DeleteFileA(second.c_str());
  DeleteFileA(single.c_str());
}

// Class files read on threads that end, one after another: the chain of
// files each thread reads is its own and goes with the thread, whose end
// neither faults nor hangs.
TEST_F(SkinClassTest, ClassFilesAreReadOnThreadsThatEnd) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string stem = std::string(temp) + "vyncc_class_threads_" + std::to_string(GetCurrentProcessId());
  const std::string first = stem + "_a.hdc", second = stem + "_b.hdc";
  ASSERT_TRUE(WriteTestFile(first, "@import " + second + "\r\n"));
  ASSERT_TRUE(WriteTestFile(second, "@import " + first + "\r\n"));
  AllowResourceGrowth("classes live in the process-wide class table");
  for (int round = 0; round < 6; ++round) {
    const std::string cls = Fresh("threaded");
    // The answer says which step failed: 1 if the looping import was not refused, 2 if a plain
    // text did not load afterwards on the same thread, 3 if its key reads wrongly. 0 means that
    // the refused loop left the thread able to load again.
    const DWORD answer = RunOnThreadThatEnds([&]() -> DWORD {
      if (MirelClassDefsLoad(nullptr, first.c_str(), 0) != 0) return 1;
      const std::string text = Text("@define $1 as public\r\n\tk: v\r\n", {cls});
      if (MirelClassDefsLoad(nullptr, text.c_str(), text.size()) != 1) return 2;
      return Value(MirelResolveClassReference(nullptr, cls.c_str()), "k") == "v" ? 0 : 3;
    });
    EXPECT_EQ(0u, answer) << "round " << round;
  }
  DeleteFileA(first.c_str());
  DeleteFileA(second.c_str());
}

}  // namespace
