// Package objects driven from page script on the platform's JScript engine:
// a folder tree goes into a package and comes back out equal (diff -r).
#include <gtest/gtest.h>

#include <string>

#include "runtime/host_tool_test_util.h"
#include "package/package.h"
#include "package/package_extract.h"
#include "package/vfs.h"
#include "runtime/heap.h"
#include "script/class_package.h"
#include "script/class_test_util.h"
#include "script/jscript_test_host.h"
#include "script/page_script_test_util.h"
#include "script/script_classes.h"

namespace {

using page_script_test::Literal;

// Gives each test its own script engine, with the package class registered under the name scripts
// use, and a scratch folder. Tests reach that folder by two spellings of one path: In for script
// and Windows calls, Unix for shell commands.
class PackageObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    ASSERT_TRUE(host_.Open()) << "no JScript engine: 0x" << std::hex << host_.OpenStatus();
    CVYNDispatchEx* packageClass = CVYNDispatchEx::Create(L"VYNPackage", nullptr, VYNPackageGetDispID,
                                                          PackageObjectDispatch, 0);
    host_.AddItem(L"VYNPackage", packageClass);
    packageClass->Release();
    folder_ = host_tools::TempFilePath("package_object");
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    Shell("rm -rf '" + host_tools::UnixPathOf(folder_) + "'");
    // The engine holds COM objects, so it has to close before CoUninitialize ends COM on this
    // thread.
    host_.Close();
    CoUninitialize();
  }
  // Answers the command's output. Tests compare it with text such as "same", without a line end,
  // so they rely on HostShell dropping the final newline.
  std::string Shell(const std::string& command) {
    return page_script_test::HostShell(command);
  }
  std::string In(const std::string& name) { return folder_ + "\\" + name; }
  // The quotes are part of the result. The shell joins adjacent pieces, so a test may append a
  // subpath after the closing quote, as in Unix("out") + "/app".
  std::string Unix(const std::string& name) { return "'" + host_tools::UnixPathOf(In(name)) + "'"; }
  // Outcome of a call answering a return object: "ErrorCode/Value".
  std::wstring Answer(const std::wstring& call) {
    // The wrapper function evaluates the call once, although two properties of its result are
    // read. An error object without a Value reads as "undefined", hence answers like
    // "105/undefined".
    return host_.Text(L"(function(r){ return r.ErrorCode + '/' + r.Value; })(" + call + L")");
  }

  // A tree of `files` small files in nested folders and one file of
  // `largeBytes`, packed from script, unpacked again and compared.
  void RoundTrip(int files, int largeBytes) {
    std::string tree = Unix("tree");
    // File i lands in d(i mod 10)/e(i mod 3), so file 7 is d7/e1/f7.txt. With 120 files, each of
    // the 30 folder pairs gets four. The random bytes of large.bin keep it from packing down to
    // almost nothing.
    Shell("mkdir -p " + tree + " && cd " + tree + " && for i in $(seq 1 " + std::to_string(files) +
          "); do d=d$((i % 10))/e$((i % 3)); mkdir -p $d; echo file $i > $d/f$i.txt; done && "
          "head -c " + std::to_string(largeBytes) + " /dev/urandom > large.bin");
    std::wstring package = Literal(In("tree.pkg"));
    ASSERT_TRUE(host_.Run(L"var p = new VYNPackage(" + package + L");"));
    EXPECT_EQ(L"0/1", Answer(L"p.Create(1)"));
    EXPECT_EQ(L"105/undefined", Answer(L"p.Create(1)"));
    EXPECT_EQ(L"0/1", Answer(L"p.AddFolder('app', " + Literal(In("tree")) + L", '*', 1)"));
    EXPECT_EQ(L"0/1", Answer(L"p.Close()"));
    ASSERT_TRUE(host_.Run(L"var q = new VYNPackage(" + package + L");"));
    // Constructing an object opens nothing, even when the package file exists; GetInfo needs the
    // Open that follows.
    EXPECT_EQ(L"309/undefined", Answer(L"q.GetInfo()"));
    EXPECT_EQ(L"0/1", Answer(L"q.Open('')"));
    // Every file and every folder has its entry.
    EXPECT_EQ(std::to_wstring(files + 1), host_.Text(L"q.GetInfo().FilesCount"));
    EXPECT_EQ(L"0", host_.Text(L"q.Extract(" + Literal(In("out")) + L", '*', '').ErrorCode"));
    // AddFolder stored the tree under app, so the copy is compared from out/app. diff is silent
    // and succeeds only on equal trees; any difference puts other text in the answer and
    // suppresses "same".
    EXPECT_EQ("same", Shell("diff -r " + tree + " " + Unix("out") + "/app && echo same"));
    // Four backslashes here become two in the script and one in the path, giving
    // \app\d7\e1\f7.txt.
    EXPECT_EQ(L"file 7\n", host_.Text(L"q.Get('\\\\app\\\\d7\\\\e1\\\\f7.txt').Content"));
    EXPECT_EQ(L"0/1", Answer(L"q.Close()"));
  }

  JScriptHost host_;
  std::string folder_;
};

TEST_F(PackageObjectTest, FolderTreeRoundTrips) { RoundTrip(120, 1 << 20); }

// The full-size tree: 1,000 files and a 20 MB file.
TEST_F(PackageObjectTest, DISABLED_LargeFolderTreeRoundTrips) { RoundTrip(1000, 20 << 20); }

// The name filter picks folder entries by their entry path and files by their source path: a filter
// that shuts out the source folder's name still lets the folders in under their entry paths.
TEST_F(PackageObjectTest, AddFolderFiltersFolderEntriesOnTheEntryPath) {
  Shell("mkdir -p " + Unix("tree") + "/sub && echo a > " + Unix("tree") + "/sub/a.txt");
  std::wstring package = Literal(In("filtered.pkg"));
  ASSERT_TRUE(host_.Run(L"var p = new VYNPackage(" + package + L");"));
  EXPECT_EQ(L"0/1", Answer(L"p.Create(1)"));
  // The leading minus excludes matches. The source path of a.txt runs through the tree folder and
  // matches, while the entry path app\sub does not. Leaving files out still counts as success.
  EXPECT_EQ(L"0/1", Answer(L"p.AddFolder('app', " + Literal(In("tree")) + L", '-*tree*', 1)"));
  EXPECT_EQ(L"0/1", Answer(L"p.Close()"));
  ASSERT_TRUE(host_.Run(L"var q = new VYNPackage(" + package + L"); q.Open('');"));
  EXPECT_EQ(L"0", host_.Text(L"q.Extract(" + Literal(In("out")) + L", '*', '').ErrorCode"));
  EXPECT_EQ("folders", Shell("test -d " + Unix("out") + "/app/sub && echo folders"));
  // Meaningful only together with the folder check before it, which shows that the extraction did
  // write under app.
  EXPECT_EQ("no file", Shell("test -e " + Unix("out") + "/app/sub/a.txt || echo no file"));
  EXPECT_EQ(L"0/1", Answer(L"q.Close()"));
}

TEST_F(PackageObjectTest, MembersCheckTheirPackage) {
  std::wstring package = Literal(In("small.pkg"));
  ASSERT_TRUE(host_.Run(L"var p = new VYNPackage(" + package + L");"));
  EXPECT_EQ(L"309/undefined", Answer(L"p.SetCustom('x')"));
  EXPECT_EQ(L"503/undefined", Answer(L"p.SetPassword('a', 'b')"));
  EXPECT_EQ(L"0/1", Answer(L"p.Create('', 1)"));
  EXPECT_EQ(L"309/undefined", Answer(L"p.SetPassword('a', 'b')"));
  // 64 characters is the longest custom text accepted. The 65-character call fails without
  // disturbing the stored value, which the reopened package still returns below.
  EXPECT_EQ(L"0/1", Answer(L"p.SetCustom('" + std::wstring(64, L'c') + L"')"));
  EXPECT_EQ(L"107/undefined", Answer(L"p.SetCustom('" + std::wstring(65, L'c') + L"')"));
  EXPECT_EQ(L"0/1", Answer(L"p.AddData('notes\\\\a.txt', '1', 'hello', 0)"));
  EXPECT_EQ(L"502/undefined", Answer(L"p.GetContent()"));
  EXPECT_EQ(L"502/undefined", Answer(L"p.SetContent('x')"));
  // Removing a name that matches no entry is a success, not an error.
  EXPECT_EQ(L"0/1", Answer(L"p.Remove('missing.txt', '')"));
  EXPECT_EQ(L"hello", host_.Text(L"p.Get('\\\\notes\\\\a.txt').Content"));
  // With directcontent the second argument is the new content itself, as the following Get shows.
  EXPECT_EQ(L"0/1", Answer(L"p.Change('notes\\\\a.txt', 'changed', 'directcontent')"));
  EXPECT_EQ(L"changed", host_.Text(L"p.Get('\\\\notes\\\\a.txt').Content"));
  EXPECT_EQ(L"501/undefined", Answer(L"p.Extract(p, 'a', 'b', 'c', 'd')"));
  EXPECT_EQ(L"0/1", Answer(L"p.Close()"));
  ASSERT_TRUE(host_.Run(L"var q = new VYNPackage(" + package + L"); q.Open('');"));
  EXPECT_EQ(std::wstring(64, L'c'), host_.Text(L"q.GetInfo().Custom"));
  EXPECT_EQ(L"changed", host_.Text(L"q.Get('\\\\notes\\\\a.txt').Content"));
  VARIANT ignored;
  // Three arguments are too few for AddData. That raises a script error instead of answering a
  // return object, so Run fails and Answer could not be used.
  EXPECT_FALSE(host_.Run(L"p.AddData('a', '1', 'b')", &ignored));
}

TEST_F(PackageObjectTest, FailedEntriesAskThePageWhetherToRetry) {
  // The hooks are shared beyond this test, so the previous ones are kept and put back at the end.
  PackageExtractHooks previous = SetPackageExtractHooks({nullptr, PackageExtractErrorToPage});
  // A folder where the entry's file should go makes the entry fail.
  CreateDirectoryA(In("out").c_str(), nullptr);
  CreateDirectoryA(In("out\\a.txt").c_str(), nullptr);
  // The handler answers 1 on its first call and 0 afterwards, which yields exactly one retry. Each
  // call records the code, the entry path and whether the package object was passed.
  ASSERT_TRUE(host_.Run(
      L"var calls = [];"
      L"var p = new VYNPackage(" + Literal(In("e.pkg")) + L");"
      L"p.onextracterror = function(code, output, entry, owner) {"
      L"  calls.push(code + '|' + entry + '|' + (owner != null)); return calls.length == 1 ? 1 : 0; };"
      L"p.Create(1); p.AddData('a.txt', '1', 'hello', 0);"));
  EXPECT_EQ(L"function", host_.Text(L"typeof p.onextracterror"));
  EXPECT_NE(L"0", host_.Text(L"p.Extract(" + Literal(In("out")) + L", '*', '').ErrorCode"));
  // Asked twice: the first answer asked for a retry, the second gave up.
  EXPECT_EQ(L"2", host_.Text(L"calls.length"));
  EXPECT_NE(std::wstring::npos, host_.Text(L"calls[0]").find(L"a.txt|true"));
  ASSERT_TRUE(host_.Run(L"p.onextracterror = null;"));
  EXPECT_EQ(L"null", host_.Text(L"p.onextracterror"));
  // Without a handler the entry still fails, but the page is not asked, so the count stays at 2.
  EXPECT_NE(L"0", host_.Text(L"p.Extract(" + Literal(In("out")) + L", '*', '').ErrorCode"));
  EXPECT_EQ(L"2", host_.Text(L"calls.length"));
  SetPackageExtractHooks(previous);
}

TEST_F(PackageObjectTest, EntriesGoIntoTheMountedPackage) {
  VYNPACKAGE* mounted = VYNPackageCreate(0, "", 1, "");
  ASSERT_NE(nullptr, mounted);
  // Must come before m.Open, so that m takes hold of the mounted package and can serve as a
  // target.
  VYNPackageSetMounted(mounted);
  ASSERT_TRUE(host_.Run(L"var m = new VYNPackage(''); var p = new VYNPackage(" + Literal(In("m.pkg")) +
                        L"); p.Create(1); p.AddData('notes\\\\a.txt', '1', 'hello', 0);"));
  EXPECT_EQ(L"0/1", Answer(L"m.Open('')"));
  EXPECT_EQ(L"0", host_.Text(L"p.Extract(m, 'mounted\\\\a.txt', '\\\\notes\\\\a.txt', '', '').ErrorCode"));
  std::string entry = std::string(VFSRootPath) + "\\mounted\\a.txt";
  char* bytes = nullptr;
  DWORD count = 0;
  ASSERT_EQ(1, VFSReadEntryData(entry.c_str(), &bytes, &count));
  // The length comes from count, not from a terminator. The buffer belongs to the caller, who
  // releases it with MemFree.
  EXPECT_EQ("hello", std::string(bytes, count));
  MemFree(bytes);
  // Only the object that holds the mounted package is accepted.
  EXPECT_EQ(L"501", host_.Text(L"p.Extract(p, 'x', '\\\\notes\\\\a.txt', '', '').ErrorCode"));
  // Even with the right target object, three arguments are not enough for this form.
  EXPECT_EQ(L"501", host_.Text(L"p.Extract(m, 'x', '').ErrorCode"));
  EXPECT_EQ(L"0/1", Answer(L"m.Close()"));
  // Closing m leaves the mounted record alive, so the test deletes it. Unmounting first avoids a
  // mounted pointer to a deleted record, and clearing the table keeps its entries out of later
  // tests.
  VYNPackageSetMounted(nullptr);
  VYNPackageDelete(mounted);
  VFSClearTable();
}

}  // namespace
