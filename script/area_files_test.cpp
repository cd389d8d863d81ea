// The files area driven from page script on the platform's JScript engine;
// contents are compared with the host's cmp and base64.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/vfs.h"
#include "runtime/blowfish.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "script/area_files.h"
#include "script/class_test_util.h"
#include "script/jscript_test_host.h"
#include "script/page_script_test_util.h"
#include "script/script_classes.h"
#include "ui/window_test_support.h"

namespace {

// Widens char by char with no code page, so it is right for ASCII alone: where char is signed,
// byte 0xE9 becomes 0xFFE9. Paths and names used as expected values must therefore stay ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

using page_script_test::Literal;

// The VYNCC object of a page: its owner window is a container window.
class FilesAreaTest : public ContainerWindowFixture {
 protected:
  // The window fixture comes first because Make(0) builds the owner on it, and COM is initialised
  // before the engine and the object exist. A failed ASSERT leaves SetUp early, with external_
  // still null.
  void SetUp() override {
    ContainerWindowFixture::SetUp();
    CoInitialize(nullptr);
    GITCreate();
    owner_ = Make(0);
    ASSERT_NE(owner_, nullptr);
    ASSERT_TRUE(host_.Open()) << "no JScript engine: 0x" << std::hex << host_.OpenStatus();
    external_ = CVYNDispatchEx::Create(L"VYNCC", owner_, MemberListResolver, ExternalFileDispatch,
                                       kDispNamed | kDispNoAmbient);
    host_.AddItem(L"external", external_);
    // Members answer a SAFEARRAY, which JScript can read just through VBArray. R flattens it, so a
    // list [2, 2] reads "2|2" in the expectations.
    host_.Run(L"function R(a) { return new VBArray(a).toArray().join('|'); }");
    folder_ = host_tools::TempFilePath("files_area");
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  // gtest runs this even when SetUp stopped at an ASSERT, hence the null test. The engine closes
  // before the object it was given is released, and COM ends after both.
  void TearDown() override {
    Shell("rm -rf '" + host_tools::UnixPathOf(folder_) + "'");
    host_.Close();
    if (external_) external_->Release();
    CoUninitialize();
    ContainerWindowFixture::TearDown();
  }
  // The result list of a member call, joined with '|'.
  std::wstring List(const std::wstring& call) { return host_.Text(L"R(external." + call + L")"); }
  // For members that answer a bare status instead of a list; the status arrives as decimal text.
  std::wstring Number(const std::wstring& call) { return host_.Text(L"external." + call); }
  std::string In(const std::string& name) { return folder_ + "\\" + name; }
  // The full path as script source, quoted and escaped, ready to be pasted into a call as an
  // argument.
  std::wstring Lit(const std::string& name) { return Literal(In(name)); }
  std::string Shell(const std::string& command) {
    return page_script_test::HostShell(command);
  }
  // The path in the host's form inside single quotes, so spaces survive the shell; a name holding
  // a single quote would end the quoting early.
  std::string Unix(const std::string& name) { return "'" + host_tools::UnixPathOf(In(name)) + "'"; }
  // Passes the length explicitly, so content may hold zero bytes. A failed ASSERT here leaves just
  // this helper: the test is marked failed but goes on.
  void Write(const std::string& name, const std::string& content) {
    ASSERT_TRUE(host_tools::WriteWholeFile(In(name), content.data(), content.size()));
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed read is
  // recorded even where the caller expects an empty string.
  std::string Read(const std::string& name) {
    std::string content;
    EXPECT_TRUE(host_tools::ReadWholeFile(In(name), &content)) << name;
    return content;
  }

  JScriptHost host_;
  HWND owner_ = nullptr;
  // Holds the reference that Create handed out; TearDown gives it back.
  CVYNDispatchEx* external_ = nullptr;
  std::string folder_;
};

// The area answers only a page that has its container: an object whose
// window has none (a page whose container is gone) finds no file member.
TEST_F(FilesAreaTest, AnObjectWithoutAContainerFindsNoFileMember) {
  // Differs from external_ in the null owner window alone, so a different answer can come from
  // nothing else.
  CVYNDispatchEx* orphan = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver, ExternalFileDispatch,
                                                  kDispNamed | kDispNoAmbient);
  Write("present.txt", "x");
  const std::wstring path = Wide(In("present.txt"));
  Var out;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeName(orphan, L"VYNIsFSFile", DISPATCH_METHOD, {Var::Str(path.c_str())}, &out));
  // The control: the same call with the same path succeeds on the object that has a container.
  EXPECT_EQ(S_OK, InvokeName(external_, L"VYNIsFSFile", DISPATCH_METHOD, {Var::Str(path.c_str())}, &out));
  EXPECT_EQ(0, out.AsInt());
  orphan->Release();
}

TEST_F(FilesAreaTest, CallsAreCheckedAndAttributesMapBitByBit) {
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeName(external_, L"VYNIsFSFile", DISPATCH_METHOD, {Var::Str(L"a"), Var::Int(1)}, &out));
  // A call refused for its argument count leaves the result untouched.
  EXPECT_EQ(VT_EMPTY, out.Type());
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeName(external_, L"VYNCreateEmptyFSStream", DISPATCH_METHOD,
                       {Var::Str(L"a"), Var::Str(L"b")}, &out));
  // The members are methods; asking for one as a property alone does not find it.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            InvokeName(external_, L"VYNIsFSFile", DISPATCH_PROPERTYGET, {Var::Str(L"a")}, &out));
  EXPECT_EQ(0x80u, ScriptToFileAttributes(0x01));
  // 0x16 is archive 0x02, read-only 0x04 and system 0x10 in script bits, which become 0x20, 0x1
  // and 0x4 as file attributes.
  EXPECT_EQ(0x1u | 0x4u | 0x20u, ScriptToFileAttributes(0x16));
  // A package entry's attributes (read-only, system and 0x80).
  EXPECT_EQ(0x15u, FileAttributesToScript(133 | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(0u, FileAttributesToScript(FILE_ATTRIBUTE_DIRECTORY));
  // Runs through the eight script bits 0x01 to 0x80 and back, so two bits swapped in just one of
  // the two maps would show up.
  for (DWORD bit = 1; bit < 0x100; bit <<= 1) EXPECT_EQ(bit, FileAttributesToScript(ScriptToFileAttributes(bit)));
}

TEST_F(FilesAreaTest, NamesAndPathsAreJudged) {
  // The text is script source with its own quotes. Four backslashes here are two in the script and
  // one in the path that the member sees.
  struct Case {
    const wchar_t* member;
    const wchar_t* text;
    const wchar_t* answer;
  } cases[] = {
      {L"VYNValidateFSFileName", L"'a:b'", L"2"},
      {L"VYNValidateFSFileName", L"''", L"0"},
      {L"VYNValidateFSFileName", L"'name.txt'", L"0"},
      {L"VYNValidateFSFileName", L"'a|b'", L"2"},
      {L"VYNValidateFSPathName", L"'C:\\\\a?b'", L"2"},
      {L"VYNValidateFSPathName", L"'relative\\\\file'", L"2"},
      {L"VYNValidateFSPathName", L"'C:\\\\folder\\\\file.txt'", L"0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, Number(std::wstring(c.member) + L"(" + c.text + L")")) << c.member << c.text;
  }
  EXPECT_EQ(L"0|C:\\a\\c", List(L"VYNPathCanonicalize('C:\\\\a\\\\b\\\\..\\\\c')"));
}

TEST_F(FilesAreaTest, FileMembersAgreeWithTheDisk) {
  Write("one.txt", "hello");
  EXPECT_EQ(L"0", Number(L"VYNIsFSFile(" + Lit("one.txt") + L")"));
  // These tests answer 0 for yes and 104 for no, and 104 covers both a missing path and one of the
  // wrong kind, as the next line shows.
  EXPECT_EQ(L"104", Number(L"VYNIsFSFile(" + Lit("missing.txt") + L")"));
  EXPECT_EQ(L"104", Number(L"VYNIsFSDirectory(" + Lit("one.txt") + L")"));
  EXPECT_EQ(L"0", Number(L"VYNIsFSDirectory(" + Literal(folder_) + L")"));
  // The first 2 marks the failure; the second is the system code ERROR_FILE_NOT_FOUND, which
  // happens to be 2 as well.
  EXPECT_EQ(L"2|2", List(L"VYNDeleteFSFile(" + Lit("missing.txt") + L")"));

  EXPECT_EQ(L"0", List(L"VYNCopyFSFile(" + Lit("one.txt") + L", " + Lit("two.txt") + L")"));
  EXPECT_EQ("hello", Read("two.txt"));
  // The same file spelled in capitals: copying it onto itself counts as success, and the
  // comparison of full paths ignores case.
  std::string upper = In("ONE.TXT");
  EXPECT_EQ(L"0", List(L"VYNCopyFSFile(" + Lit("one.txt") + L", " + Literal(upper) + L")"));
  EXPECT_EQ(L"0", Number(L"VYNIsSameFSFullPath(" + Lit("one.txt") + L", " + Literal(upper) + L")"));
  EXPECT_EQ(L"2", Number(L"VYNIsSameFSFullPath(" + Lit("one.txt") + L", " + Lit("two.txt") + L")"));
  EXPECT_EQ(L"0", List(L"VYNMoveFSFile(" + Lit("two.txt") + L", " + Lit("three.txt") + L")"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(In("two.txt").c_str()));
  EXPECT_EQ("hello", Read("three.txt"));

  // 0x0C is read-only 0x04 plus hidden 0x08.
  EXPECT_EQ(L"0", List(L"VYNSetFSAttributes(" + Lit("three.txt") + L", 0x0C)"));
  // (The file system may add the archive bit.)
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            GetFileAttributesA(In("three.txt").c_str()) & 0xDF);
  // Masks out script bit 0x02 (archive) for the same reason the check above masks attribute 0x20;
  // 4 + 8 = 12 is left.
  EXPECT_EQ(L"12", host_.Text(L"new VBArray(external.VYNGetFSAttributes(" + Lit("three.txt") +
                              L")).toArray()[1] & ~2"));
  EXPECT_EQ(L"0", Number(L"VYNCheckFSFileAccess(" + Lit("three.txt") + L", 1)"));
  {
    // Share mode 0 makes any further open fail while the handle lives, so the access check must
    // answer 2. The block ends the hold.
    ScopedHandle held(CreateFileA(In("one.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  0, nullptr));
    EXPECT_EQ(L"2", Number(L"VYNCheckFSFileAccess(" + Lit("one.txt") + L", 1)"));
  }
  // This file passed with mode 1 a few lines up, so the 2 comes from the mode 9, not from the
  // file.
  EXPECT_EQ(L"2", Number(L"VYNCheckFSFileAccess(" + Lit("three.txt") + L", 9)"));
  // The file is still read-only here. A bare DeleteFile refuses such a file, so the member has to
  // get past the attribute itself.
  EXPECT_EQ(L"0", List(L"VYNDeleteFSFile(" + Lit("three.txt") + L")"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(In("three.txt").c_str()));
  // Compares the first character alone, which leaves open whether an error code follows the 2.
  EXPECT_EQ(L'2', List(L"VYNGetFSAttributes('relative.txt')")[0]);

  std::wstring temporary = List(L"VYNGetFSTemporaryFileName()");
  ASSERT_EQ(L"0|", temporary.substr(0, 2));
  // Skips the "0|" and narrows char by char, which holds for an ASCII temporary path. The member
  // has already created the file, so the test must delete it.
  std::string name(temporary.begin() + 2, temporary.end());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name.c_str()));
  DeleteFileA(name.c_str());
  std::wstring temporaryFolder = List(L"VYNGetFSTemporaryFolderName()");
  ASSERT_EQ(L"0|", temporaryFolder.substr(0, 2));
  std::string folderName(temporaryFolder.begin() + 2, temporaryFolder.end());
  EXPECT_TRUE(GetFileAttributesA(folderName.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  RemoveDirectoryA(folderName.c_str());
}

TEST_F(FilesAreaTest, TextFilesKeepTheirEncodings) {
  EXPECT_EQ(L"0", List(L"VYNWriteTextFile(" + Lit("u8.txt") + L", 'abc', 0x80000002)"));
  // The literal is split because a hex escape takes all hex digits that follow: "\xBFabc" would be
  // read as one number.
  EXPECT_EQ(std::string("\xEF\xBB\xBF" "abc"), Read("u8.txt"));
  // The third item is the format found in the file: 2147483650 is 0x80000002. The byte order mark
  // decides it, so asking for 1 or for 2 gives the same answer.
  EXPECT_EQ(L"0|abc|2147483650", List(L"VYNReadTextFile(" + Lit("u8.txt") + L", 1)"));
  EXPECT_EQ(L"0|abc|2147483650", List(L"VYNReadTextFile(" + Lit("u8.txt") + L", 2)"));
  EXPECT_EQ(L"0", List(L"VYNWriteTextFile(" + Lit("u16.txt") + L", 'h\\u00e9llo', 0x80000004)"));
  // The explicit length 12 (2 bytes of mark, 5 characters of 2 bytes) is needed because the text
  // holds zero bytes, at which a plain literal would stop.
  EXPECT_EQ(std::string("\xFF\xFEh\0\xE9\0l\0l\0o\0", 12), Read("u16.txt"));
  EXPECT_EQ(L"0|h\u00e9llo|2147483652", List(L"VYNReadTextFile(" + Lit("u16.txt") + L", 4)"));
  // An empty text writes nothing: the file is made empty and the answer is [2].
  EXPECT_EQ(L"2", List(L"VYNWriteTextFile(" + Lit("empty.txt") + L", '', 0)"));
  EXPECT_EQ("", Read("empty.txt"));
  // Format 1 writes no mark and one byte for each character here; 0xE9 for the accented letter
  // presumes a Western ANSI code page.
  EXPECT_EQ(L"0", List(L"VYNWriteTextFile(" + Lit("plain.txt") + L", 'x\\u00e9', 1)"));
  EXPECT_EQ("x\xE9", Read("plain.txt"));
  // Without a mark the answered format is 0, although 8 was asked for.
  EXPECT_EQ(L"0|x\u00e9|0", List(L"VYNReadTextFile(" + Lit("plain.txt") + L", 8)"));
  EXPECT_EQ(L'2', List(L"VYNReadTextFile(" + Lit("missing.txt") + L", 1)")[0]);
}

TEST_F(FilesAreaTest, FoldersAreWalked) {
  EXPECT_EQ(L"0", List(L"VYNCreateDirectory(" + Lit("tree") + L")"));
  // Creating a folder that already exists is a success, not an error.
  EXPECT_EQ(L"0", List(L"VYNCreateDirectory(" + Lit("tree") + L")"));
  // Creates tree, sub and deeper as needed but treats the last part as a file name, so deeper
  // stays empty for the listing below.
  EXPECT_EQ(L"0", List(L"VYNCreateParentDirectory(" + Lit("tree\\sub\\deeper\\file.txt") + L")"));
  EXPECT_EQ(L"0", Number(L"VYNIsFSDirectory(" + Lit("tree\\sub\\deeper") + L")"));
  EXPECT_EQ(L"0", List(L"VYNEnumFSChildren(" + Lit("tree\\sub\\deeper") + L", 0)"));
  // A missing folder answers a plain 2, while an empty one answers 0 with no entries; callers can
  // tell the two apart.
  EXPECT_EQ(L"2", List(L"VYNEnumFSChildren(" + Lit("nothing") + L", 0)"));
  Write("tree\\a.txt", "12345");
  // A file cannot be listed; an empty path answers [2] without the code of
  // an earlier call.
  EXPECT_EQ(L"2", List(L"VYNEnumFSChildren(" + Lit("tree\\a.txt") + L", 0)"));
  EXPECT_EQ(L"2|2", List(L"VYNDeleteFSFile(" + Lit("missing.txt") + L")"));
  EXPECT_EQ(L"2", List(L"VYNEnumFSChildren('', 0)"));
  EXPECT_EQ(L"2", List(L"VYNCreateDirectory('')"));
  // A trailing separator stays in the entries' texts.
  EXPECT_NE(std::wstring::npos,
            List(L"VYNEnumFSChildren(" + Lit("tree\\") + L", 0)").find(Wide("file://" + In("tree\\") + "\\a.txt")));
  Write("tree\\sub\\b.log", "123");
  Write("tree\\sub\\deeper\\c.txt", "1");

  // Option 0 lists the direct children: sub appears as a folder, but its b.log does not.
  std::wstring flat = List(L"VYNEnumFSChildren(" + Lit("tree") + L", 0)");
  EXPECT_NE(std::wstring::npos, flat.find(Wide("file://" + In("tree\\a.txt"))));
  EXPECT_NE(std::wstring::npos, flat.find(Wide("folder://" + In("tree\\sub"))));
  EXPECT_EQ(std::wstring::npos, flat.find(L"b.log"));
  std::wstring deep = List(L"VYNEnumFSChildren(" + Lit("tree") + L", 1)");
  EXPECT_NE(std::wstring::npos, deep.find(Wide("file://" + In("tree\\sub\\deeper\\c.txt"))));
  // A folder's own entry comes before the entries of its content.
  size_t sub = deep.find(Wide("folder://" + In("tree\\sub")));
  EXPECT_LT(sub, deep.find(L"b.log"));

  // [0, folder?, size, folders, files, bits, three times, short, long]
  host_.Run(L"var info = new VBArray(external.VYNGetFSInfo(" + Lit("tree") + L", 0)).toArray();");
  // Option 0 counts direct children: the 5 bytes of a.txt, one folder and one file.
  EXPECT_EQ(L"0|true|5|1|1", host_.Text(L"info.slice(0, 5).join('|')"));
  host_.Run(L"info = new VBArray(external.VYNGetFSInfo(" + Lit("tree") + L", 1)).toArray();");
  // Option 1 counts the whole tree: 5 + 3 + 1 = 9 bytes, the folders sub and deeper, and three
  // files.
  EXPECT_EQ(L"0|true|9|2|3", host_.Text(L"info.slice(0, 5).join('|')"));
  EXPECT_EQ(L"11", host_.Text(L"info.length"));
  host_.Run(L"info = new VBArray(external.VYNGetFSInfo(" + Lit("tree\\a.txt") + L", 2)).toArray();");
  EXPECT_EQ(L"0|false|5|0|0", host_.Text(L"info.slice(0, 5).join('|')"));
  EXPECT_EQ(L"true", host_.Text(L"/^\\d\\d\\/\\d\\d\\/\\d{4} \\d\\d:\\d\\d:\\d\\d$/.test(info[6])"));
  EXPECT_EQ(Wide(In("tree\\a.txt")), host_.Text(L"info[10]"));
  EXPECT_EQ(L'2', List(L"VYNGetFSInfo(" + Lit("none") + L", 0)")[0]);

  EXPECT_EQ(L"0", List(L"VYNCopyDirectory(" + Lit("tree") + L", " + Lit("copy") + L", '*.txt')"));
  EXPECT_EQ("12345", Read("copy\\a.txt"));
  EXPECT_EQ("1", Read("copy\\sub\\deeper\\c.txt"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(In("copy\\sub\\b.log").c_str()));

  std::wstring found = List(L"VYNGetFileByAge(" + Lit("tree\\") + L", '*.txt', 1)");
  EXPECT_EQ(L"0|", found.substr(0, 2));

  // A filter that leaves entries behind: the folder stays, with "not empty".
  EXPECT_EQ(L"2|145", List(L"VYNDeleteDirectory(" + Lit("copy") + L", '*.txt', '')"));
  // The copy holds nothing but .txt files, so it is the folder sub, whose name the filter does not
  // match, that keeps it from being empty.
  EXPECT_EQ(L"0", Number(L"VYNIsFSDirectory(" + Lit("copy\\sub") + L")"));
  EXPECT_EQ(L"0", List(L"VYNMoveDirectory(" + Lit("copy") + L", " + Lit("moved") + L")"));
  EXPECT_EQ(L"0", List(L"VYNDeleteDirectory(" + Lit("moved") + L", '', '')"));
  EXPECT_EQ(L"104", Number(L"VYNIsFSDirectory(" + Lit("moved") + L")"));
  // A folder right under a drive root is refused and nothing is removed.
  EXPECT_EQ(L"2|5", List(L"VYNDeleteDirectory('C:\\\\windows', '', '')"));
}

TEST_F(FilesAreaTest, StreamsReadWriteAndSeek) {
  host_.Run(L"var s = new VBArray(external.VYNCreateEmptyFSStream(" + Lit("s.bin") + L")).toArray();");
  EXPECT_EQ(L"0", host_.Text(L"s[0]"));
  host_.Run(L"s = s[1];");
  EXPECT_EQ(L"0", List(L"VYNWriteFSStream(s, '0123456789')"));
  EXPECT_EQ(L"0", List(L"VYNFlushFSStream(s)"));
  // Writing left the pointer at the end, and a read there answers a bare 107 instead of an empty
  // text.
  EXPECT_EQ(L"107", List(L"VYNReadFSStream(s, 4)"));
  EXPECT_EQ(L"0|0", List(L"VYNSetFSStreamPointer(s, 0, 0)"));
  // A length of -1 reads from the pointer to the end.
  EXPECT_EQ(L"0|0123456789", List(L"VYNReadFSStream(s, -1)"));
  EXPECT_EQ(L"0|2", List(L"VYNSetFSStreamPointer(s, 2, 0)"));
  // Origin 5 counts from the current position: 2 + 3 = 5. The read that follows starts at '5' to
  // prove it.
  EXPECT_EQ(L"0|5", List(L"VYNSetFSStreamPointer(s, 3, 5)"));
  EXPECT_EQ(L"0|56", List(L"VYNReadFSStream(s, 2)"));
  // Origin 2 counts from the end: 10 - 2 = 8. The next call cuts the file at that position,
  // leaving "01234567".
  EXPECT_EQ(L"0|8", List(L"VYNSetFSStreamPointer(s, -2, 2)"));
  EXPECT_EQ(L"0", List(L"VYNSetEndOfFSStream(s)"));
  // Another open for reading is refused while this stream holds the file.
  EXPECT_EQ(L"2|32", List(L"VYNOpenFSStream(" + Lit("s.bin") + L", 1)"));
  EXPECT_EQ(L"0", Number(L"VYNCloseFSStream(s)"));
  EXPECT_EQ(L"2", Number(L"VYNCloseFSStream(s)"));
  // A closed stream and a value that never was one are both answered with a plain 2, without a
  // system code.
  EXPECT_EQ(L"2", List(L"VYNReadFSStream(s, 1)"));
  EXPECT_EQ(L"2", List(L"VYNReadFSStream('text', 1)"));
  // Read after the close, since the open stream does not share the file.
  EXPECT_EQ("01234567", Read("s.bin"));

  host_.Run(L"var r = new VBArray(external.VYNOpenFSStream(" + Lit("s.bin") + L", 3)).toArray()[1];");
  EXPECT_EQ(L"0|0123", List(L"VYNReadFSStream(r, 4)"));
  EXPECT_EQ(L'2', List(L"VYNWriteFSStream(r, 'x')")[0]);
  EXPECT_EQ(L"0", Number(L"VYNCloseFSStream(r)"));
  EXPECT_EQ(L'2', List(L"VYNOpenFSStream(" + Lit("none.bin") + L", 1)")[0]);

  host_.Run(L"var c = new VBArray(external.VYNCreateFSStreamByContents('abc')).toArray();");
  EXPECT_EQ(L"0", host_.Text(L"c[0]"));
  // The new stream's pointer stands behind the contents, so it must be set to 0 before the first
  // read.
  EXPECT_EQ(L"107", List(L"VYNReadFSStream(c[1], 10)"));
  EXPECT_EQ(L"0|0", List(L"VYNSetFSStreamPointer(c[1], 0, 0)"));
  EXPECT_EQ(L"0|abc", List(L"VYNReadFSStream(c[1], 10)"));
  EXPECT_EQ(L"0", Number(L"VYNCloseFSStream(c[1])"));
  // The third item is the path of the file behind the stream. It outlives the close, so the test
  // deletes it.
  std::wstring made = host_.Text(L"c[2]");
  std::string madePath(made.begin(), made.end());
  std::string content;
  EXPECT_TRUE(host_tools::ReadWholeFile(madePath, &content));
  EXPECT_EQ("abc", content);
  DeleteFileA(madePath.c_str());
}

TEST_F(FilesAreaTest, EncipheredCopiesRestoreEveryByte) {
  // Chosen around the edges: empty, less than one 8-byte cipher block, exactly one chunk, one byte
  // over a chunk, and many chunks.
  const size_t sizes[] = {0, 7, 65536, 65537, 10 * 1024 * 1024};
  for (size_t size : sizes) {
    std::string plain = "plain" + std::to_string(size);
    Shell("head -c " + std::to_string(size) + " /dev/urandom > " + Unix(plain));
    ASSERT_EQ(size, Read(plain).size());
    for (int options : {0, 1}) {
      SCOPED_TRACE(plain + " options " + std::to_string(options));
      std::wstring args = L", 'secret pass', " + std::to_wstring(options) + L")";
      // Each round overwrites "cipher". What stays after the loops is the 10 MiB file in ECB,
      // which the wrong-key check further down relies on.
      EXPECT_EQ(L"0", List(L"VYNEncryptFile(" + Lit(plain) + L", " + Lit("cipher") + args));
      size_t blocks = (size + 65535) / 65536;
      // Size header, full chunks, then the rest rounded up to 8. For 65537 bytes that is 4 + 65536
      // + 8 = 65548; for 7 bytes it is 4 + 8 = 12.
      size_t expected = 4 + (size / 65536) * 65536 + ((size % 65536 + 7) / 8) * 8;
      if (blocks == 0) expected = 4;
      EXPECT_EQ(expected, Read("cipher").size());
      EXPECT_EQ(L"0", List(L"VYNDecryptFile(" + Lit("cipher") + L", " + Lit("back") + args));
      EXPECT_EQ("same", Shell("cmp -s " + Unix(plain) + " " + Unix("back") + " && echo same"));
    }
  }
  // The padding of a last short chunk is what the work buffer holds behind
  // it: the bytes the previous chunk left there (here enciphered).
  Shell("head -c 65539 /dev/urandom > " + Unix("padded"));
  EXPECT_EQ(L"0", List(L"VYNEncryptFile(" + Lit("padded") + L", " + Lit("padded.cipher") + L", 'k', 1)"));
  std::string padded = Read("padded.cipher");
  // An ASSERT, because the code below takes offsets from the end of this string.
  ASSERT_EQ(padded.size(), 4u + 65536 + 8);
  unsigned char last[8];
  // ECB lets the last block be deciphered by itself; in CBC it would need the block before it.
  ASSERT_TRUE(BlowfishDecryptBuffer(1, 8, "k", padded.data() + padded.size() - 8, last, kBlowfishECB));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(last), 3), Read("padded").substr(65536));
  // The last chunk fills bytes 0 to 2 of the buffer, so bytes 3 to 7 still hold the first chunk's
  // cipher text, found in the file at offset 4 + 3 behind the size header.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(last) + 3, 5), padded.substr(4 + 3, 5));
  EXPECT_EQ(L"0", List(L"VYNDecryptFile(" + Lit("padded.cipher") + L", " + Lit("padded.back") + L", 'k', 1)"));
  EXPECT_EQ("same", Shell("cmp -s " + Unix("padded") + " " + Unix("padded.back") + " && echo same"));
  // A cut file is damaged: it is not filled up with zeros.
  Shell("head -c 100000 /dev/urandom > " + Unix("mid"));
  EXPECT_EQ(L"0", List(L"VYNEncryptFile(" + Lit("mid") + L", " + Lit("whole") + L", 'k', 0)"));
  std::string whole = Read("whole");
  // 100000 is a multiple of 8, so the whole file is 100004 bytes with no padding, and each cut
  // loses real content: one block, one byte, the second chunk, all but one block, and everything
  // behind the header.
  const size_t lengths[] = {whole.size() - 8, whole.size() - 1, 4 + 65536, 4 + 8, 4};
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    Write("damaged", whole.substr(0, length));
    EXPECT_EQ(L"2", List(L"VYNDecryptFile(" + Lit("damaged") + L", " + Lit("damaged.out") + L", 'k', 0)"));
  }
  // Bytes added behind the content change none of it: the copy is the
  // stored size of what came before them.
  for (const char* added : {"", "123", "12345678", "123456789"}) {
    SCOPED_TRACE(added);
    // The empty addition is the control; the others are shorter than, equal to and longer than one
    // 8-byte block.
    Write("damaged", whole + added);
    EXPECT_EQ(L"0", List(L"VYNDecryptFile(" + Lit("damaged") + L", " + Lit("damaged.out") + L", 'k', 0)"));
    EXPECT_EQ("same", Shell("cmp -s " + Unix("mid") + " " + Unix("damaged.out") + " && echo same"));
  }
  // A wrong key gives other bytes; a key too long is refused with an empty target.
  EXPECT_EQ(L"0", List(L"VYNDecryptFile(" + Lit("cipher") + L", " + Lit("wrong") + L", 'other', 1)"));
  EXPECT_NE("same", Shell("cmp -s " + Unix("plain10485760") + " " + Unix("wrong") + " && echo same"));
  // Blowfish takes keys of at most 56 bytes, so 57 is the first length that is refused.
  std::wstring longKey(57, L'k');
  EXPECT_EQ(L"2", List(L"VYNEncryptFile(" + Lit("plain7") + L", " + Lit("refused") + L", '" + longKey + L"', 0)"));
  EXPECT_EQ("", Read("refused"));
  EXPECT_EQ(L"2", List(L"VYNEncryptFile(" + Lit("missing") + L", " + Lit("never") + L", 'k', 0)"));
}

TEST_F(FilesAreaTest, Base64CopiesEqualTheHostTool) {
  Write("four", "abcd");
  EXPECT_EQ(L"0", List(L"VYNConvertFileToBase64(" + Lit("four") + L", " + Lit("four.b64") + L", 0)"));
  EXPECT_EQ("YWJjZA==", Read("four.b64"));
  // 57 bytes fill exactly one line of 76 characters. The sizes cover all remainders by 3, so both
  // kinds of padding occur, also just past 65536.
  const size_t sizes[] = {0, 1, 2, 57, 65536, 65537, 200000, 250000, 400000};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string plain = "b" + std::to_string(size);
    Shell("head -c " + std::to_string(size) + " /dev/urandom > " + Unix(plain));
    ASSERT_EQ(size, Read(plain).size());
    EXPECT_EQ(L"0", List(L"VYNConvertFileToBase64(" + Lit(plain) + L", " + Lit("wrapped") + L", 2)"));
    std::string wrapped = Read("wrapped");
    std::string lines;
    // Drops carriage returns because the host tool ends its lines with a line feed alone.
    for (char c : wrapped)
      if (c != '\r') lines += c;
    // Adds a last line feed where there is none, so the comparison does not depend on whether the
    // member ends its last line.
    if (!lines.empty() && lines.back() != '\n') lines += '\n';
    std::string host;
    host = Shell("base64 -w 76 < " + Unix(plain));
    // Shell hands the output back without its final line feed, so it is put back here; empty input
    // gives no line at all.
    if (!host.empty()) host += '\n';
    EXPECT_EQ(host, lines);
    EXPECT_EQ(L"0", List(L"VYNConvertFileToBase64(" + Lit(plain) + L", " + Lit("flat") + L", 0)"));
    EXPECT_EQ(Shell("base64 -w 0 < " + Unix(plain)), Read("flat"));
    // Decodes the wrapped copy, so line breaks inside the text have to be skipped.
    EXPECT_EQ(L"0", List(L"VYNConvertFileFromBase64(" + Lit("wrapped") + L", " + Lit("back") + L", 0)"));
    EXPECT_EQ("same", Shell("cmp -s " + Unix(plain) + " " + Unix("back") + " && echo same"));
  }
  Write("junk", "!!!!");
  EXPECT_EQ(L"2", List(L"VYNConvertFileFromBase64(" + Lit("junk") + L", " + Lit("junk.out") + L", 0)"));
}

TEST_F(FilesAreaTest, ShortcutsKeepTheirFields) {
  Write("target.exe", "MZ");
  std::wstring link = Lit("link.lnk");
  EXPECT_EQ(L"0", List(L"VYNCreateShortcut(" + link + L", " + Lit("target.exe") +
                       L", 'A shortcut', '-x', " + Lit("target.exe") + L", 3)"));
  host_.Run(L"var l = new VBArray(external.VYNGetShortcutInfo(" + link + L")).toArray();");
  EXPECT_EQ(L"0|A shortcut", host_.Text(L"l.slice(0, 2).join('|')"));
  EXPECT_EQ(L"-x", host_.Text(L"l[3]"));
  // The 3 passed last to VYNCreateShortcut comes back at index 6.
  EXPECT_EQ(L"3|1", host_.Text(L"l.slice(6, 8).join('|')"));
  // A link whose target is gone (resolving it fails) still answers what it
  // holds, never a success with empty fields.
  ASSERT_TRUE(DeleteFileA(In("target.exe").c_str()));
  // A lambda without captures is needed to fit the hook's plain function pointer, so the call
  // count travels through context.
  struct Resolving {
    int calls = 0;
  } resolving;
  ShortcutHooks failing;
  failing.context = &resolving;
  failing.resolve = [](void* context, IShellLinkA*) -> HRESULT {
    ++static_cast<Resolving*>(context)->calls;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  };
  ShortcutHooks previous = SetShortcutHooks(failing);
  host_.Run(L"var g = new VBArray(external.VYNGetShortcutInfo(" + link + L")).toArray();");
  // Restored straight after the call: the hook's context is a local of this test and must not stay
  // installed beyond it.
  SetShortcutHooks(previous);
  EXPECT_EQ(1, resolving.calls);
  EXPECT_EQ(L"0|A shortcut", host_.Text(L"g.slice(0, 2).join('|')"));
  // Compares the file name in lower case, so neither the folder's spelling nor the case of the
  // stored path matters.
  EXPECT_NE(std::wstring::npos, host_.Text(L"g[2].toLowerCase()").find(L"target.exe")) << host_.Text(L"g[2]");
  EXPECT_EQ(L"-x", host_.Text(L"g[3]"));
  EXPECT_EQ(L"3|1", host_.Text(L"g.slice(6, 8).join('|')"));
  EXPECT_EQ(L'2', List(L"VYNGetShortcutInfo(" + Lit("none.lnk") + L")")[0]);
}

TEST_F(FilesAreaTest, PackageEntriesReadLikeFiles) {
  // Streams close their handles the way start-up wires it: package handles
  // through the virtual file system.
  RecordHandleHooks previous = SetRecordHandleHooks(
      {nullptr, [](void*, HANDLE handle) { return VFSCloseHandle(&handle); }});
  InitVFSRootPath(VFSRootPath);
  std::string entry = std::string(VFSRootPath) + "\\pages\\entry.txt";
  // The size 8 is the text without its closing zero, which is why the seek to the end below
  // answers 8.
  ASSERT_NE(nullptr, VFSAddEntry(entry.c_str(), "packaged", 8));
  std::wstring name = Literal(entry);
  EXPECT_EQ(L"0", Number(L"VYNIsFSFile(" + name + L")"));
  EXPECT_EQ(L"0|22", List(L"VYNGetFSAttributes(" + name + L")"));  // read-only, system, archive: 0x16
  EXPECT_EQ(L"0", Number(L"VYNCheckFSFileAccess(" + name + L", 2)"));
  EXPECT_EQ(L"0|packaged|0", List(L"VYNReadTextFile(" + name + L", 8)"));
  host_.Run(L"var e = new VBArray(external.VYNOpenFSStream(" + name + L", 5)).toArray()[1];");
  EXPECT_EQ(L"0|8", List(L"VYNSetFSStreamPointer(e, 0, 2)"));
  // A package entry's position moved below 0 is answered signed.
  EXPECT_EQ(L"0|-3", List(L"VYNSetFSStreamPointer(e, -3, 0)"));
  EXPECT_EQ(L"0|0", List(L"VYNSetFSStreamPointer(e, 0, 0)"));
  EXPECT_EQ(L"0|pack", List(L"VYNReadFSStream(e, 4)"));
  // 6 is ERROR_INVALID_HANDLE: a package entry can be read and positioned but not written.
  EXPECT_EQ(L"2|6", List(L"VYNWriteFSStream(e, 'x')"));
  // The stream is closed while its entry and the handle hook are still in place; the table is
  // cleared and the old hooks return after that.
  EXPECT_EQ(L"0", Number(L"VYNCloseFSStream(e)"));
  VFSClearTable();
  SetRecordHandleHooks(previous);
}

TEST_F(FilesAreaTest, FilesAreFoundByAge) {
  // Creation times follow the order of writing (a little apart).
  CreateDirectoryA(In("aged").c_str(), nullptr);
  CreateDirectoryA(In("aged\\deeper").c_str(), nullptr);
  // The order is deliberately not alphabetical, so a search that went by name instead of time
  // would pick a.txt and fail.
  for (const char* name : {"aged\\b.txt", "aged\\a.txt", "aged\\c.txt", "aged\\skip.log",
                           "aged\\deeper\\last.txt"}) {
    Write(name, "x");
    Sleep(20);
  }
  // Cuts the last '|' and the time behind it, which changes from run to run. A bare "2" has no '|'
  // and passes through whole.
  auto found = [&](const std::wstring& call) {
    std::wstring answer = List(call);
    return answer.substr(0, answer.rfind(L'|'));
  };
  // Mode 2 takes the oldest match and mode 4 the newest, both in the folder itself; mode 5 also
  // looks below it, where last.txt is newer than c.txt.
  EXPECT_EQ(L"0|" + Wide(In("aged\\b.txt")), found(L"VYNGetFileByAge(" + Lit("aged") + L", '*.txt', 2)"));
  EXPECT_EQ(L"0|" + Wide(In("aged\\c.txt")), found(L"VYNGetFileByAge(" + Lit("aged") + L", '*.txt', 4)"));
  EXPECT_EQ(L"0|" + Wide(In("aged\\deeper\\last.txt")),
            found(L"VYNGetFileByAge(" + Lit("aged") + L", '*.txt', 5)"));
  // skip.log is newer than c.txt, yet mode 4 with '*.txt' passed it over: the filter applies
  // before ages are compared.
  EXPECT_EQ(L"0|" + Wide(In("aged\\skip.log")), found(L"VYNGetFileByAge(" + Lit("aged") + L", '*.log', 4)"));
  EXPECT_EQ(L"true", host_.Text(L"/\\|\\d\\d\\/\\d\\d\\/\\d{4} \\d\\d:\\d\\d:\\d\\d$/.test(R(external.VYNGetFileByAge(" +
                                Lit("aged") + L", '*.txt', 2)))"));
  EXPECT_EQ(L"2", List(L"VYNGetFileByAge(" + Lit("aged") + L", '*.none', 2)"));
  // The filter is matched against the file's full path, so it can name folders.
  EXPECT_EQ(L"0|" + Wide(In("aged\\deeper\\last.txt")),
            found(L"VYNGetFileByAge(" + Lit("aged") + L", '*\\\\deeper\\\\*', 5)"));
  // A bare name does not match a full path, though b.txt exists; the next line finds it with a
  // leading '*\\'.
  EXPECT_EQ(L"2", List(L"VYNGetFileByAge(" + Lit("aged") + L", 'b.txt', 1)"));
  EXPECT_EQ(L"0|" + Wide(In("aged\\b.txt")), found(L"VYNGetFileByAge(" + Lit("aged") + L", '*\\\\b.txt', 1)"));
}

TEST_F(FilesAreaTest, CopyDirectoryFiltersOnTheFullPath) {
  CreateDirectoryA(In("src").c_str(), nullptr);
  CreateDirectoryA(In("src\\keep").c_str(), nullptr);
  CreateDirectoryA(In("src\\other").c_str(), nullptr);
  Write("src\\keep\\a.txt", "1");
  Write("src\\other\\b.txt", "2");
  Write("src\\top.txt", "3");
  // The second pattern excludes everything, yet keep\\a.txt is copied although it matches both, so
  // the earlier pattern wins. The other two files match just the exclusion.
  EXPECT_EQ(L"0", List(L"VYNCopyDirectory(" + Lit("src") + L", " + Lit("dst") + L", '*\\\\keep\\\\*,-*')"));
  EXPECT_EQ("1", Read("dst\\keep\\a.txt"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(In("dst\\other\\b.txt").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(In("dst\\top.txt").c_str()));
  // A bare name matches no full path.
  EXPECT_EQ(L"0", List(L"VYNCopyDirectory(" + Lit("src") + L", " + Lit("bare") + L", 'top.txt')"));
  // Copying no file at all still answers 0, so success does not tell a caller that the filter
  // matched something.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(In("bare\\top.txt").c_str()));
}

}  // namespace
