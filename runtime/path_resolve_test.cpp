#include "runtime/path_resolve.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/paths.h"

namespace {

// A heap path block as the resolvers take it.
class HeapPath {
 public:
  explicit HeapPath(const std::string& text, size_t room = 0) {
    size_ = text.size() + 1 + room;
    data_ = static_cast<char*>(MemAlloc(size_));
    memcpy(data_, text.c_str(), text.size() + 1);
  }
  ~HeapPath() { MemFree(data_); }
  char** Data() { return &data_; }
  size_t* Size() { return &size_; }
  std::string Text() const { return data_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Registers the aliases the program registers at start-up, with test
// folders, and restores the "loader" alias afterwards.
class ResolveTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterPathAlias("C:\\Apps\\Dialer", "loader", 1);
    RegisterPathAlias("C:\\Apps\\Dialer\\system", "system", 1);
    RegisterPathAlias("C:\\Apps\\Dialer", "loader2", 0);
    RegisterPathAlias("C:\\Media\\Sounds\\", "media", 1);
    RegisterPathAlias("\\\\srv\\share\\app", "data", 1);
    RegisterPathAlias("http://127.0.0.1:8123", "site", 0);
    SetEnvironmentVariableA("VYNCC_TEST_FOLDER", "C:\\FromEnvironment");
  }
  void TearDown() override { SetEnvironmentVariableA("VYNCC_TEST_FOLDER", nullptr); }

  static std::string Resolve(const std::string& input, int* result, const char* base = nullptr) {
    HeapPath path(input);
    *result = ResolvePath(path.Data(), path.Size(), base);
    return path.Text();
  }
};

struct ResolveCase {
  const char* input;
  const char* base;
  int result;
  const char* output;
};

TEST_F(ResolveTest, Table) {
  const ResolveCase cases[] = {
      // Aliases: the folder's separators follow the one after the colon.
      {"loader:\\pages\\main.htm", nullptr, 1, "C:\\Apps\\Dialer\\pages\\main.htm"},
      {"loader:/pages/main.htm", nullptr, 1, "C:/Apps/Dialer/pages/main.htm"},
      {"vyn:loader:\\skin.hdc", nullptr, 1, "vyn:C:\\Apps\\Dialer\\skin.hdc"},
      {"vyn:loader2:\\skin.hdc", nullptr, 1, "C:\\Apps\\Dialer\\skin.hdc"},
      {"media:\\ring.wav", nullptr, 1, "C:\\Media\\Sounds\\ring.wav"},  // no doubled separator
      {"media:/ring.wav", nullptr, 1, "C:/Media/Sounds/ring.wav"},
      // A doubled separator after the colon doubles the folder's separators:
      // the whole path keeps its escaped form.
      {"loader:\\\\pages\\\\main.htm", nullptr, 1, "C:\\\\Apps\\\\Dialer\\\\pages\\\\main.htm"},
      {"media:\\\\ring.wav", nullptr, 1, "C:\\\\Media\\\\Sounds\\\\ring.wav"},
      {"vyn:loader:\\\\x.htm", nullptr, 1, "vyn:C:\\\\Apps\\\\Dialer\\\\x.htm"},
      // Doubled slashes are no escaped form: the folder keeps single ones.
      {"loader://pages//main.htm", nullptr, 1, "C:/Apps/Dialer//pages//main.htm"},
      // A network folder keeps its leading pair, a URL folder its "scheme://".
      {"data:\\x.txt", nullptr, 1, "\\\\srv\\share\\app\\x.txt"},
      {"data:\\\\x.txt", nullptr, 1, "\\\\srv\\\\share\\\\app\\\\x.txt"},
      {"site:/p.htm", nullptr, 1, "http://127.0.0.1:8123/p.htm"},
      {"site://p.htm", nullptr, 1, "http://127.0.0.1:8123//p.htm"},
      {"vyn:site:\\\\p.htm", nullptr, 1, "http://127.0.0.1:8123\\\\p.htm"},
      // Only the alias in front is replaced.
      {"loader:\\loader:\\x.htm", nullptr, 1, "C:\\Apps\\Dialer\\loader:\\x.htm"},
      {"loader2:/page.htm?back=loader2:/x", nullptr, 1, "C:/Apps/Dialer/page.htm?back=loader2:/x"},
      {"system:", nullptr, 1, "C:\\Apps\\Dialer\\system"},
      {"system:skin.hdc", nullptr, 1, "C:\\Apps\\Dialer\\system\\skin.hdc"},
      {"media:ring.wav", nullptr, 1, "C:\\Media\\Sounds\\ring.wav"},
      {"Loader:\\x.htm", nullptr, 0, "Loader:\\x.htm"},  // letter case counts
      // Environment strings first.
      {"%VYNCC_TEST_FOLDER%\\a.txt", nullptr, 0, "C:\\FromEnvironment\\a.txt"},
      // One leading separator: under the loader folder; a drive letter in
      // front makes every separator a slash.
      {"\\pages\\main.htm", nullptr, 1, "C:/Apps/Dialer/pages/main.htm"},
      {"vyn:/pages/main.htm", nullptr, 1, "vyn:C:/Apps/Dialer/pages/main.htm"},
      // Relative with a base folder.
      {"img\\logo.png", "C:\\Base", 1, "C:\\Base\\img\\logo.png"},
      {"img/logo.png", "C:\\Base\\", 1, "C:\\Base\\img\\logo.png"},
      {"vyn:img/logo.png", "C:\\Base", 1, "C:\\Base\\img\\logo.png"},
      {"img\\logo.png", nullptr, 0, "img\\logo.png"},
      // Absolute paths and URLs stay.
      {"C:\\x\\y.txt", "C:\\Base", 0, "C:\\x\\y.txt"},
      {"http://host/x", "C:\\Base", 0, "http://host/x"},
      {"\\\\server\\share\\x", "C:\\Base", 0, "\\\\server\\share\\x"},
      {"", nullptr, 0, ""},
  };
  for (const ResolveCase& c : cases) {
    int result = -1;
    std::string output = Resolve(c.input, &result, c.base);
    EXPECT_EQ(result, c.result) << c.input;
    EXPECT_EQ(output, c.output) << c.input;
  }
}

TEST_F(ResolveTest, LoaderAliasWithoutPrefixFlagDropsVYNPrefix) {
  RegisterPathAlias("C:\\Apps\\Dialer", "loader", 0);
  int result = -1;
  EXPECT_EQ(Resolve("vyn:\\pages\\x.htm", &result), "C:/Apps/Dialer/pages/x.htm");
  EXPECT_EQ(result, 1);
  RegisterPathAlias("C:\\Apps\\Dialer", "loader", 1);
}

TEST_F(ResolveTest, GrowsTheBlockForLongExpansions) {
  std::string long_folder = "C:\\" + std::string(600, 'f') + "\\" + std::string(600, 'g');
  RegisterPathAlias(long_folder.c_str(), "longalias", 1);
  HeapPath path("longalias:\\x.txt");
  EXPECT_EQ(ResolvePath(path.Data(), path.Size(), nullptr), 1);
  EXPECT_EQ(path.Text(), long_folder + "\\x.txt");
  EXPECT_GE(*path.Size(), path.Text().size() + 1);
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, *path.Data()));
}

TEST_F(ResolveTest, PackageEntriesAndMemoryPagesAreNotLoaderRelative) {
  EXPECT_TRUE(IsLoaderRelativePath("pages\\x.htm"));
  EXPECT_FALSE(IsLoaderRelativePath("C:\\x"));
  EXPECT_FALSE(IsLoaderRelativePath("www.example.com"));

  SetInMemoryPagePrefix("C:\\Apps\\appid.77.ic");
  EXPECT_STREQ(IsMemoryPagePath("vyn:c:\\apps\\APPID.77.ic3"), "3");
  EXPECT_EQ(IsMemoryPagePath("C:\\Apps\\other"), nullptr);
  SetInMemoryPagePrefix("");
  EXPECT_EQ(IsMemoryPagePath("C:\\Apps\\appid.77.ic3"), nullptr);

  VirtualFileHooks hooks;
  hooks.entry_exists = [](void*, const char* path) -> BOOL {
    return strcmp(path, "pages\\in-package.htm") == 0;
  };
  VirtualFileHooks saved = SetVirtualFileHooks(hooks);
  EXPECT_FALSE(IsLoaderRelativePath("pages\\in-package.htm"));
  SetVirtualFileHooks(saved);
}

// A program folder with blanks: a page name that came through a URL writes
// them as "%20", and either form names the page.
TEST_F(ResolveTest, MemoryPageNamesMatchBlanksWrittenEitherWay) {
  SetInMemoryPagePrefix("C:\\Program Files\\My Dialer\\appid.77.ic");
  const struct {
    const char* path;
    const char* rest;  // null: not an in-memory page
  } cases[] = {
      {"C:\\Program Files\\My Dialer\\appid.77.ic3", "3"},
      {"vyn:C:\\Program%20Files\\My%20Dialer\\appid.77.ic3", "3"},
      {"c:\\program%20files\\My Dialer\\APPID.77.ic12\\load\\mm4", "12\\load\\mm4"},
      {"C:\\Program%2Files\\My Dialer\\appid.77.ic3", nullptr},
      {"C:\\Program%20%20Files\\My Dialer\\appid.77.ic3", nullptr},
      {"C:\\ProgramFiles\\My Dialer\\appid.77.ic3", nullptr},
      {"C:\\Program Files\\My Dialer\\appid.77", nullptr},
      {"C:\\Program%20", nullptr},
  };
  for (const auto& c : cases) {
    const char* rest = IsMemoryPagePath(c.path);
    if (!c.rest) {
      EXPECT_EQ(rest, nullptr) << c.path;
    } else {
      ASSERT_NE(rest, nullptr) << c.path;
      EXPECT_STREQ(rest, c.rest) << c.path;
    }
  }
  SetInMemoryPagePrefix("");
}

TEST_F(ResolveTest, VariantPathGetsMacrosAliasAndNormalForm) {
  DefineMacro("TESTSKIN", "blue");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(L"vyn:loader:/skins/%TESTSKIN%/main.hdc");
  char* path = VariantToResolvedPath(&value, 16, TRUE);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "C:\\Apps\\Dialer\\skins\\blue\\main.hdc");
  MemFree(path);

  // Followed through a reference, not normalised.
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BYREF | VT_VARIANT;
  reference.pvarVal = &value;
  path = VariantToResolvedPath(&reference, 0, FALSE);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "vyn:C:/Apps/Dialer/skins/blue/main.hdc");
  MemFree(path);
  VariantClear(&value);
  DefineMacro("-TESTSKIN", "");

  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 5;
  EXPECT_EQ(VariantToResolvedPath(&number, 0, TRUE), nullptr);
}

}  // namespace
