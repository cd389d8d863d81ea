// Dictionary objects from page script: reading, typed values, changes and
// listings of a definitions file.
#include <gtest/gtest.h>

#include <string>

#include "runtime/host_tool_test_util.h"
#include "script/class_dictionary.h"
#include "script/class_test_util.h"
#include "script/jscript_test_host.h"
#include "script/page_script_test_util.h"
#include "script/script_classes.h"

namespace {

using page_script_test::Literal;

// Runs page script in a JScript engine against a dictionary object built over a temporary
// definitions file, and compares what script sees as text. SetUp writes the file and registers the
// class under its script name; the tests then construct objects by script and evaluate expressions
// on them. File and engine are made anew for each test, so a key set or deleted in one test does
// not reach the next.
class DictionaryObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    ASSERT_TRUE(host_.Open()) << "no JScript engine: 0x" << std::hex << host_.OpenStatus();
    CVYNDispatchEx* dictionaryClass = CVYNDispatchEx::Create(
        L"VYNDictionary", nullptr, VYNDictionaryGetDispID, DictionaryObjectDispatch, 0);
    host_.AddItem(L"VYNDictionary", dictionaryClass);
    dictionaryClass->Release();
    path_ = host_tools::TempFilePath("dictionary");
    // Tab depth gives the dotted key: "leaf", two tabs deep under "deeper" and "numbers", is read
    // as numbers.deeper.leaf.
    const char text[] =
        "numbers\r\n"
        "\thex: -0x10\r\n"
        "\toctal: 010\r\n"
        "\treal: 1.5\r\n"
        "\tplain: 42\r\n"
        "\tdeeper\r\n"
        "\t\tleaf: yes\r\n"
        "flags\r\n"
        "\tno: no\r\n"
        "\toff: off\r\n";
    // The size less one keeps the literal's terminating zero out of the file.
    ASSERT_TRUE(host_tools::WriteWholeFile(path_, text, sizeof(text) - 1));
  }
  void TearDown() override {
    DeleteFileA(path_.c_str());
    host_.Close();
    CoUninitialize();
  }
  JScriptHost host_;
  std::string path_;
};

TEST_F(DictionaryObjectTest, ValuesAreReadTyped) {
  ASSERT_TRUE(host_.Run(L"var d = new VYNDictionary(" + Literal(path_) + L");"));
  EXPECT_EQ(L"true|0", host_.Text(L"d.Success + '|' + d.ErrorCode"));
  // The sign is set aside first: 0x10 is 16, and the minus makes it -16.
  EXPECT_EQ(L"-16", host_.Text(L"d.GetNumber('numbers.hex')"));
  EXPECT_EQ(L"8", host_.Text(L"d.GetNumber('numbers.octal')"));
  EXPECT_EQ(L"1.5", host_.Text(L"d.GetNumber('numbers.real')"));
  EXPECT_EQ(L"42", host_.Text(L"d.GetNumber('numbers.plain') * 1"));
  EXPECT_EQ(L"false", host_.Text(L"d.GetBoolean('flags.no')"));
  // "off" is not among the words read as false, so it counts as true.
  EXPECT_EQ(L"true", host_.Text(L"d.GetBoolean('flags.off')"));
  EXPECT_EQ(L"fallback", host_.Text(L"d.Get('numbers.missing', 'fallback')"));
  // A missing key without a fallback answers null, while a key that exists without a value answers
  // empty text, so script can tell the two apart.
  EXPECT_EQ(L"null", host_.Text(L"d.Get('numbers.missing')"));
  EXPECT_EQ(L"", host_.Text(L"d.Get('numbers')"));
}

TEST_F(DictionaryObjectTest, KeysAreChangedAndListed) {
  ASSERT_TRUE(host_.Run(L"var d = new VYNDictionary(" + Literal(path_) + L");"));
  EXPECT_EQ(L"1", host_.Text(L"d.Set('numbers.added', 'new')"));
  EXPECT_EQ(L"new", host_.Text(L"d.Get('numbers.added')"));
  EXPECT_EQ(L"1", host_.Text(L"d.Delete('numbers.added')"));
  EXPECT_EQ(L"0", host_.Text(L"d.Delete('numbers.added')"));
  // Enum answers an array of rows, each itself an array with the key first; both levels need
  // VBArray before JScript can index them.
  ASSERT_TRUE(host_.Run(
      L"function keys(a) { var rows = new VBArray(a).toArray(), out = [];"
      L" for (var i = 0; i < rows.length; i++) out.push(new VBArray(rows[i]).toArray()[0]);"
      L" return out.join(','); }"));
  std::wstring flat = host_.Text(L"keys(d.Enum('numbers'))");
  EXPECT_NE(std::wstring::npos, flat.find(L"numbers.hex"));
  EXPECT_EQ(std::wstring::npos, flat.find(L"numbers.deeper.leaf"));
  EXPECT_NE(std::wstring::npos, host_.Text(L"keys(d.Enum('numbers', true))").find(L"numbers.deeper.leaf"));
  EXPECT_EQ(L"numbers.hex", host_.Text(L"keys(d.Enum('numbers', '*hex', false))"));
  EXPECT_EQ(L"", host_.Text(L"keys(d.Enum('nothing'))"));

  // The backslashes are halved twice, by C++ and then by JScript, which leaves C:\no\such.def.
  ASSERT_TRUE(host_.Run(L"var none = new VYNDictionary('C:\\\\no\\\\such.def');"));
  EXPECT_EQ(L"false|2", host_.Text(L"none.Success + '|' + none.ErrorCode"));
  EXPECT_EQ(L"0", host_.Text(L"none.Set('a', 'b')"));
  EXPECT_EQ(L"0", host_.Text(L"none.Load(" + Literal(path_) + L")")) << "no store to read into";
  EXPECT_EQ(L"null", host_.Text(L"none.Get('numbers.plain')"));
  VARIANT ignored;
  EXPECT_FALSE(host_.Run(L"new VYNDictionary()", &ignored));
}

}  // namespace
