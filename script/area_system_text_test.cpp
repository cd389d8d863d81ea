// System area text family, compared with the host's md5sum, base64, Python's
// csv module and OpenSSL's Blowfish.
#include <gtest/gtest.h>

#include <string>

#include <shlwapi.h>

#include "runtime/blowfish.h"
#include "runtime/file_ext.h"
#include "runtime/host_tool_test_util.h"
#include "script/area_system_text.h"
#include "script/class_test_util.h"
#include "script/system_area.h"

namespace {

// Checks the text family against independent tools: a sample goes both to the member under test
// and to a host command, and the two outputs must agree. Calls go through the dispatcher by number
// or name, so argument checks and the answer's list form are covered too. Some tests call the
// exposed helpers for splitting, durations and cipher keys directly. The file hooks and the
// package password are process-wide state, so the tests that set them put them back before they
// check results.
class SystemTextTest : public SystemAreaFixture<SystemTextAreaDispatch> {
 protected:
  std::wstring Text(DISPID member, std::initializer_list<Var> args) {
    std::vector<Var> items = List(member, args);
    // A failed call answers its status alone, so the size is checked before the second entry is
    // read. The marker text lets tests compare failures like any other answer.
    if (items.size() < 2 || items[0].AsInt() != 0) return L"<failed>";
    return items[1].AsText();
  }
  std::string HostOutput(const std::string& command) {
    std::string output;
    EXPECT_TRUE(host_tools::RunHostShell(command, &output)) << command;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
  }
};

// Keeps the low byte of each character, which is exact for the ASCII and Latin-1 text used here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST_F(SystemTextTest, NamesAreRegisteredAndCallsAreChecked) {
  Var out;
  EXPECT_EQ(S_OK, InvokeName(object_, L"VYNMD5", DISPATCH_METHOD, {Var::Str(L"a")}, &out));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(object_, L"VYNMD5", DISPATCH_METHOD, {}, &out));
  // Members are methods only; reading one as a property is refused even with a valid argument
  // count.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            InvokeName(object_, L"VYNMD5", DISPATCH_PROPERTYGET, {Var::Str(L"a")}, &out));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeNumber(object_, 4242, DISPATCH_METHOD, {}, &out));
  std::vector<Var> failed = List(1057, {Var::Str(L"")});
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(2, failed[0].AsInt());
  // Inside a list the status is unsigned, while members that answer a bare status give VT_I4.
  EXPECT_EQ(VT_UI4, failed[0].Type());
}

TEST_F(SystemTextTest, DigestAndBase64EqualTheHostTools) {
  // The lengths matter for Base64: 3 and 21 bytes need no padding, while 1000 bytes end in "==".
  // Only the last sample, 1336 characters when encoded, is long enough to be wrapped at 76.
  const std::string samples[] = {"abc", "The quick brown fox\r\n", std::string(1000, 'x')};
  for (const std::string& sample : samples) {
    std::string path = host_tools::TempFilePath("digest");
    ASSERT_TRUE(host_tools::WriteWholeFile(path, sample.data(), sample.size()));
    std::string unixPath = host_tools::UnixPathOf(path);
    std::wstring wide(sample.begin(), sample.end());
    // Reading from standard input keeps the file name out of the output, and the cut leaves the 32
    // hex digits.
    std::string md5 = HostOutput("md5sum < '" + unixPath + "' | cut -c1-32");
    EXPECT_EQ(md5, Narrow(Text(1057, {Var::Str(wide.c_str())})));
    std::wstring widePath(path.begin(), path.end());
    EXPECT_EQ(md5, Narrow(Text(1057, {Var::Str(widePath.c_str()), Var::Int(1)})));
    std::string encoded = HostOutput("base64 -w0 < '" + unixPath + "'");
    EXPECT_EQ(encoded, Narrow(Text(4502, {Var::Str(wide.c_str()), Var::Int(0)})));
    EXPECT_EQ(wide, Text(4503, {Var::Str(std::wstring(encoded.begin(), encoded.end()).c_str())}));
    // The host tool ends lines with "\n", so sed puts a "\r" before each one to match the expected
    // line breaks. The end of the last line is then stripped, because the member puts breaks
    // between lines only.
    std::string wrapped = HostOutput("base64 -w76 < '" + unixPath + "' | sed 's/$/\\r/' | head -c -1");
    EXPECT_EQ(wrapped, Narrow(Text(4502, {Var::Str(wide.c_str()), Var::Int(2)})));
    DeleteFileA(path.c_str());
  }
  EXPECT_EQ(L"<failed>", Text(1057, {Var::Str(L"C:\\no\\such\\file"), Var::Int(1)}));
  EXPECT_EQ(L"<failed>", Text(4503, {Var::Str(L"!!!")}));
}

// A package's files are opened by the virtual file system: the digest of a
// path that only the package holds is the digest of that entry.
std::string g_packagedFile;

// Stands in for the package's file system: a path containing the packaged name, in either case,
// opens the temporary file instead, and other paths pass through unchanged.
HANDLE OpenPackaged(void*, const char* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes,
                    DWORD) {
  const char* name = StrStrIA(path, "\\packaged\\notes.txt");
  return CreateFileA(name ? g_packagedFile.c_str() : path, access, share, nullptr, disposition, attributes,
                     nullptr);
}

TEST_F(SystemTextTest, DigestOfAPathOpensThroughThePackage) {
  const std::string content = "packaged notes\r\n";
  g_packagedFile = host_tools::TempFilePath("packaged");
  ASSERT_TRUE(host_tools::WriteWholeFile(g_packagedFile, content.data(), content.size()));
  std::string md5 = HostOutput("md5sum < '" + host_tools::UnixPathOf(g_packagedFile) + "' | cut -c1-32");
  VirtualFileHooks hooks;
  hooks.create_file = OpenPackaged;
  // Installed only after the sample file has been written and digested, so an ASSERT that leaves
  // the test early cannot leave the hook in place.
  VirtualFileHooks previous = SetVirtualFileHooks(hooks);
  std::wstring digest = Text(1057, {Var::Str(L"C:\\packaged\\notes.txt"), Var::Int(1)});
  // Put back before the digests are compared, so later tests open files normally whatever the
  // outcome.
  SetVirtualFileHooks(previous);
  DeleteFileA(g_packagedFile.c_str());
  EXPECT_EQ(md5, Narrow(digest));
}

TEST_F(SystemTextTest, SplitFollowsItsSeparatorRules) {
  // Several rows come in pairs that differ in one option, to pin what it changes. With "quotes"
  // and trimming, a,"b,c",d gives three fields; without them the inner comma separates as well and
  // four fields come out, quotes included.
  struct Case {
    const wchar_t* text;
    const wchar_t* separators;
    bool trim;
    const char* options;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"a,b,,c", L",", false, "", {L"a", L"b", L"", L"c"}},
      {L"a::b", L"::", false, "", {L"a", L"b"}},
      {L"a,\"b,c\",d", L",", true, "quotes", {L"a", L"b,c", L"d"}},
      {L"a,\"b,c\",d", L",", false, "", {L"a", L"\"b", L"c\"", L"d"}},
      {L"aXbxc", L"x", false, "case", {L"aXb", L"c"}},
      {L"aXbxc", L"x", false, "", {L"a", L"b", L"c"}},
      {L"a;b,c", L",;", false, "tokenarray", {L"a", L"b", L"c"}},
      {L"l1\r\n\r\nl2", L"\n", false, "", {L"l1\r", L"l2"}},
      {L"x", L",", false, "", {L"x"}},
      {L" \"a' ,'b", L",", true, "", {L"a", L"b"}},
      {L"\"a\",b'", L",", false, "", {L"\"a\"", L"b'"}},
  };
  for (const Case& c : cases) {
    auto rows = SplitText(c.text, c.separators, c.trim, c.options);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(c.expected, rows[0]) << Narrow(c.text);
  }
  // Goes through the dispatcher because SplitText alone would only return no rows; the refusal as
  // a status comes from the member.
  std::vector<Var> items = List(15902, {Var::Str(L"a,b"), Var::Str(L""), Var::Bool(false),
                                        Var::Str(L"")});
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(2, items[0].AsInt());
  items = List(15902, {Var::Str(L"a,b\r\nc"), Var::Str(L","), Var::Bool(false), Var::Str(L"ascsv")});
  // Three entries: the status and one nested array for each of the two rows.
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(2u, items[1].Items().size());
  EXPECT_EQ(L"c", items[2].Items()[0].AsText());
}

TEST_F(SystemTextTest, CsvSplittingAgreesWithPythonCsv) {
  // The sample packs the hard cases together: a separator, a doubled quote and a line break inside
  // quotes, an empty field, an empty quoted field, and a quote in the middle of an unquoted field.
  const std::string csv =
      "name,note,n\r\n\"Silva, Jo\"\"ao\",\"two\r\nlines\",3\r\nplain,,\"\"\r\nlast,x\"y,9\r\n";
  std::string path = host_tools::TempFilePath("csv");
  ASSERT_TRUE(host_tools::WriteWholeFile(path, csv.data(), csv.size()));
  // Opening with newline="" leaves the line breaks to Python's csv reader, so the quoted "\r\n"
  // survives. Fields are joined with "/" and rows with "|", the same form that is built from our
  // answer below.
  std::string python = HostOutput(
      "python3 -c 'import csv,sys; "
      "print(\\\"|\\\".join(\\\"/\\\".join(r) for r in csv.reader(open(sys.argv[1], newline=\\\"\\\"))))' '" +
      host_tools::UnixPathOf(path) + "'");
  DeleteFileA(path.c_str());
  std::wstring wide(csv.begin(), csv.end());
  std::vector<Var> rows = List(15902, {Var::Str(wide.c_str()), Var::Str(L","), Var::Bool(false),
                                       Var::Str(L"ascsv")});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(0, rows[0].AsInt());
  std::string ours;
  // Starts at 1 because entry 0 is the status.
  for (size_t r = 1; r < rows.size(); ++r) {
    if (r > 1) ours += "|";
    std::vector<Var> fields = rows[r].Items();
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f) ours += "/";
      ours += Narrow(fields[f].AsText());
    }
  }
  EXPECT_EQ(python, ours);
  // Guards the comparison above: two empty strings would agree without proving anything.
  EXPECT_FALSE(python.empty());
}

TEST_F(SystemTextTest, EncryptBufferIsStandardBlowfish) {
  const std::wstring key = L"0123456789abcdef";  // 16 bytes: OpenSSL's key length
  std::vector<Var> items = List(4500, {Var::Str(L"12345678"), Var::Str(key.c_str()), Var::Int(0)});
  ASSERT_EQ(2u, items.size());
  std::string cipher = Narrow(items[1].AsText());
  // The text fills one block exactly, so padding adds a second: (8 / 8 + 1) * 8 is 16 bytes, and
  // 16 bytes take 6 groups of 4 Base64 characters.
  EXPECT_EQ(24u, cipher.size()) << "8 characters encrypt as 16 bytes";
  // The -K value is the same key written in hex, '0' being 30 and 'f' being 66. The -nopad option
  // stops OpenSSL from expecting its own padding scheme, and tr removes the zero bytes used here
  // instead.
  std::string plain = HostOutput(
      "echo '" + cipher + "' | base64 -d | openssl enc -d -bf-cbc -provider legacy -provider default "
      "-K 30313233343536373839616263646566 -iv 0000000000000000 -nopad | tr -d '\\000'");
  EXPECT_EQ("12345678", plain);
  EXPECT_EQ(L"12345678", Text(4501, {Var::Str(std::wstring(cipher.begin(), cipher.end()).c_str()),
                                     Var::Str(key.c_str()), Var::Int(0)}));

  // ECB mode is checked by round trip only; the accented letter also takes the text through the
  // ANSI conversion in both directions.
  std::string ecb = Narrow(Text(4500, {Var::Str(L"Ol\u00e1 mundo"), Var::Str(key.c_str()), Var::Int(1)}));
  EXPECT_EQ(L"Ol\u00e1 mundo", Text(4501, {Var::Str(std::wstring(ecb.begin(), ecb.end()).c_str()),
                                          Var::Str(key.c_str()), Var::Int(1)}));
  EXPECT_EQ(L"<failed>", Text(4500, {Var::Str(L""), Var::Str(key.c_str()), Var::Int(0)}));
  // One character over the cipher's limit of 56: a key given by the page is refused, not
  // shortened.
  EXPECT_EQ(L"<failed>", Text(4500, {Var::Str(L"x"), Var::Str(std::wstring(57, L'k').c_str()),
                                     Var::Int(0)}));
  EXPECT_EQ(L"<failed>", Text(4501, {Var::Str(L"QUJD"), Var::Str(key.c_str()), Var::Int(0)}))
      << "3 bytes are no whole block";
  std::string withPackageKey = Narrow(Text(4500, {Var::Str(L"x"), Var::Str(L""), Var::Int(0)}));
  EXPECT_EQ(L"x", Text(4501, {Var::Str(std::wstring(withPackageKey.begin(), withPackageKey.end()).c_str()),
                              Var::Str(L""), Var::Int(0)}));
}

// A package password longer than the cipher takes is cut to 56 bytes
// without its tail ever being copied behind the key.
TEST(CipherKey, ALongPackagePasswordLeavesNoTailBehindTheKey) {
  // 64 characters, of which the last 8 must not reach the key; they differ from 'k' so that any
  // leftover is recognisable.
  const std::string password = std::string(56, 'k') + "TAILtail";
  SetPackagePassword(password.c_str());
  std::string key;
  EXPECT_TRUE(PrepareCipherKey("", 0, &key));
  // Cleared before the checks, so a failure here does not leave the password to other tests.
  SetPackagePassword(nullptr);
  EXPECT_EQ(std::string(56, 'k'), key);
  // Whatever the string's storage holds beyond the key is no part of the
  // password.
  for (size_t at = 57; at < key.capacity() && at < password.size(); ++at) {
    EXPECT_NE(password[at], key.data()[at]) << "byte " << at;
  }
}

TEST_F(SystemTextTest, FormattingBitsAndSmallConversions) {
  EXPECT_EQ("01 hr", FormatDurationText(3600));
  EXPECT_EQ("01 min 01 seg", FormatDurationText(61));
  EXPECT_EQ("01 hr 01 seg", FormatDurationText(3601));
  EXPECT_EQ("", FormatDurationText(0));
  EXPECT_EQ(L"02 hr", Text(1300, {Var::Int(7200)}));
  EXPECT_EQ(L"1,234,567.00", Text(1301, {Var::Int(1234567)}));

  std::vector<Var> bits = List(1084, {Var::Int(0xABCD), Var::Int(4), Var::Int(1)});
  EXPECT_EQ(0xC, bits[1].AsInt());
  bits = List(1083, {Var::Int(0), Var::Int(4), Var::Int(1), Var::Int(5)});
  EXPECT_EQ(0x50, bits[1].AsInt());
  // Covers two clamps at once: width 32 takes the full mask, and the negative index counts as 0,
  // so the value comes back whole.
  bits = List(1084, {Var::Int(-1), Var::Int(32), Var::Int(-3)});
  EXPECT_EQ(-1, bits[1].AsInt());

  // Not every accented letter is replaced: the lower-case y with acute becomes y, while its
  // capital and the sharp s stay as they are.
  EXPECT_EQ(L"AaEeCcNnOoUuy\u00df\u00dd", Text(1033, {Var::Str(L"\u00c1\u00e3\u00c9\u00ea\u00c7\u00e7\u00d1\u00f1\u00d5\u00f6\u00dc\u00fa\u00fd\u00df\u00dd")}));
  // A leading "-" makes a pattern exclude names, so secret.txt is refused although it also matches
  // *.txt.
  std::vector<Var> excluded =
      List(1058, {Var::Str(L"-secret*,*.txt"), Var::Str(L"secret.txt"), Var::Int(0)});
  ASSERT_EQ(1u, excluded.size());
  EXPECT_EQ(2, excluded[0].AsInt());
  EXPECT_EQ(0, List(1058, {Var::Str(L"-secret*,*.txt"), Var::Str(L"notes.txt"), Var::Int(0)})[0].AsInt());

  std::wstring uuid = Text(1056, {});
  // 32 hex digits and 4 hyphens, the first hyphen after 8 digits.
  EXPECT_EQ(36u, uuid.size());
  EXPECT_EQ(L'-', uuid[8]);

  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 1056, DISPATCH_METHOD, {Var::Int(1)}, &out));
  EXPECT_EQ(S_OK, InvokeNumber(object_, 1303, DISPATCH_METHOD,
                               {Var::Str(L"TESTMACRO"), Var::Str(L"value")}, &out));
  EXPECT_EQ(VT_I4, out.Type());
  EXPECT_EQ(0, out.AsInt());
  EXPECT_EQ(L"x value y", Text(1305, {Var::Str(L"x %TESTMACRO% y")}));
  SetEnvironmentVariableA("VYNCC_TEST_ENV", "env");
  EXPECT_EQ(L"[env]", Text(1306, {Var::Str(L"[%VYNCC_TEST_ENV%]")}));
  // Option bit 1 is off, so keys held down while the test runs cannot change the result.
  EXPECT_EQ(L"http://example.com/a?b", Text(1304, {Var::Str(L"example.com/a?b"), Var::Int(0)}));

  std::vector<Var> utf16 = List(1077, {Var::Bytes("\xEF\xBB\xBF" "Ol\xC3\xA1"), Var::Int(0)});
  ASSERT_EQ(3u, utf16.size());
  EXPECT_EQ(L"Ol\u00e1", utf16[1].AsText());
  // The code has its top bit set and does not fit a positive LONG, hence the cast to compare it as
  // a signed number.
  EXPECT_EQ(static_cast<LONG>(0x80000002), utf16[2].AsInt());
  std::vector<Var> ansi = List(1076, {Var::Bytes("\xEF\xBB\xBF" "\xC3\xA1"), Var::Int(0)});
  ASSERT_EQ(3u, ansi.size());
  ASSERT_EQ(1u, ansi[1].Items().size());
  EXPECT_EQ(VT_UI1, ansi[1].Items()[0].Type());
  // The mark is dropped and the two UTF-8 bytes C3 A1 become the single ANSI byte E1.
  EXPECT_EQ(0xE1, ansi[1].Items()[0].AsInt());
  std::vector<Var> utf8 = List(1075, {Var::Str(L"\u00e1"), Var::Int(0)});
  ASSERT_EQ(3u, utf8.size());
  EXPECT_EQ(2u, utf8[1].AsText().size()) << "two UTF-8 bytes, one character each";

  VARIANT single;
  VariantInit(&single);
  V_VT(&single) = VT_R4;
  V_R4(&single) = 2.5f;
  // A single-precision value is not converted and reads as 0, while the text "2.5" below is
  // parsed.
  EXPECT_EQ(0.0, VariantToDouble(&single));
  Var text = Var::Str(L"2.5");
  EXPECT_EQ(2.5, VariantToDouble(&text.v));
}

}  // namespace
