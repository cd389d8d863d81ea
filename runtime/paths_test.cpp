/*
 * Checks how paths are classified, normalised, compared and cut into URL parts, and how aliases
 * are stored and found. Most tests run a table of inputs and expected outputs through one function
 * and print the input when a row fails. The in-place normalisers go through a shared helper that
 * supplies a writable buffer with the agreed spare room. Further tests use buffers that are too
 * small and over-long URL parts to check where writing stops. The alias test changes the
 * process-wide table, so its entry outlives the test.
 */
#include "runtime/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/keyed_list.h"

namespace {

struct KindCase {
  const char* path;
  BOOL absolute;
  BOOL url;
};

TEST(PathKindTest, AbsoluteAndURL) {
  const KindCase cases[] = {
      {"C:\\dir\\file.txt", TRUE, FALSE},
      {"vyn:C:\\dir\\file.txt", TRUE, FALSE},
      {"VYN:c:/dir", TRUE, FALSE},
      {"z:", TRUE, FALSE},
      {"1:\\x", FALSE, FALSE},
      {"\\\\server\\share", TRUE, FALSE},
      {"//server/share", TRUE, TRUE},
      {"file:///C:/x", TRUE, FALSE},
      {"FILE:anything", TRUE, FALSE},
      {"vyn:www.example.com", FALSE, TRUE},
      {"http://host/x", FALSE, TRUE},
      {"HTTPS://host/x", FALSE, TRUE},
      {"ftp://host/x", FALSE, FALSE},
      {"pages\\main.htm", FALSE, FALSE},
      {"\\pages\\main.htm", FALSE, FALSE},
      {"", FALSE, FALSE},
  };
  // Each row goes through both functions, so a change to one prefix list that disturbs the other
  // kind shows up as well.
  for (const KindCase& c : cases) {
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
    EXPECT_EQ(IsURLPath(c.path), c.url) << c.path;
  }
  // Null is outside the table because a failing row prints its path.
  EXPECT_FALSE(IsAbsolutePath(nullptr));
  EXPECT_FALSE(IsURLPath(nullptr));
}

TEST(PathKindTest, VYNPrefix) {
  // A writable array, since removing the prefix changes the text in place. The mixed case shows
  // that letter case is ignored.
  char path[] = "Vyn:\\pages\\x.htm";
  EXPECT_TRUE(IsVYNPath(path, FALSE));
  EXPECT_STREQ(path, "Vyn:\\pages\\x.htm");
  EXPECT_TRUE(IsVYNPath(path, TRUE));
  EXPECT_STREQ(path, "\\pages\\x.htm");
  // The prefix was taken off two lines above, so a second removal finds none and must leave the
  // text alone.
  EXPECT_FALSE(IsVYNPath(path, TRUE));
  EXPECT_STREQ(SkipVYNPrefix("vyn:abc"), "abc");
  EXPECT_STREQ(SkipVYNPrefix("abc"), "abc");
}

TEST(PathKindTest, ExtensionsAndTopLevel) {
  EXPECT_TRUE(HasFileExtension("C:\\app\\main.HTM", "htm"));
  EXPECT_TRUE(HasFileExtension("package.Pkg", "PKG"));
  EXPECT_FALSE(HasFileExtension("C:\\app\\README", "htm"));
  // The whole extension has to match, so "html" is not accepted for "htm".
  EXPECT_FALSE(HasFileExtension("main.html", "htm"));
  EXPECT_TRUE(IsTopLevelPath("C:\\"));
  EXPECT_TRUE(IsTopLevelPath("C:\\Windows"));
  EXPECT_TRUE(IsTopLevelPath("\\\\server\\share"));
  // Two backslashes, one more than a top-level path may have.
  EXPECT_FALSE(IsTopLevelPath("C:\\Windows\\System32"));
}

// An input, the normaliser's return value and the text expected in the buffer. With result 0 the
// tables below expect the input back, except in SmartNormalize, where that column has no meaning.
struct NormalCase {
  const char* input;
  int result;
  const char* output;
};

// Runs an in-place normaliser on a buffer with the usual spare room.
template <typename Normalizer>
std::string Normalize(Normalizer normalizer, const char* input, int* result) {
  std::vector<char> buffer(strlen(input) + 1 + kPathSpareRoom);
  memcpy(buffer.data(), input, strlen(input) + 1);
  *result = normalizer(buffer.data());
  // Builds the string up to the first zero byte, so a terminator lost or misplaced by a move shows
  // up as a wrong text.
  return buffer.data();
}

// Covers each way through the conversion: slashes only, a drive URL with an escaped space, a host
// URL that gets its "\\" back, and a "vyn:" prefix that stays in place. Relative and web paths
// must come back unchanged.
TEST(NormalFormTest, FileSystemForm) {
  const NormalCase cases[] = {
      {"C:/dir/sub/file.txt", 1, "C:\\dir\\sub\\file.txt"},
      {"file:///C:/Program%20Files/app/x.htm", 1, "C:\\Program Files\\app\\x.htm"},
      {"file://host/share/x.txt", 1, "\\\\host\\share\\x.txt"},
      {"FILE:C:/x", 1, "C:\\x"},
      {"//server/share/x", 1, "\\\\server\\share\\x"},
      {"vyn:C:/x", 1, "vyn:C:\\x"},
      {"pages/main.htm", 0, "pages/main.htm"},
      {"http://host/a/b", 0, "http://host/a/b"},
  };
  for (const NormalCase& c : cases) {
    int result = -1;
    std::string output = Normalize([](char* p) { return NormalizePathToFSFormat(p); }, c.input, &result);
    EXPECT_EQ(result, c.result) << c.input;
    EXPECT_EQ(output, c.output) << c.input;
  }
}

TEST(NormalFormTest, URLForm) {
  const NormalCase cases[] = {
      {"www.example.com\\a\\b.htm", 1, "www.example.com/a/b.htm"},
      {"http:\\\\host\\a", 1, "http://host/a"},
      {"//server/share/x", 1, "file://\\\\server\\share\\x"},
      {"\\\\server\\share\\x", 0, "\\\\server\\share\\x"},
      {"C:\\dir", 0, "C:\\dir"},
      {"pages\\x", 0, "pages\\x"},
  };
  for (const NormalCase& c : cases) {
    int result = -1;
    // The lambda is needed because a default argument is not part of a function's type; a plain
    // pointer to the function could not be called with the buffer alone.
    std::string output = Normalize([](char* p) { return NormalizePathToURLFormat(p); }, c.input, &result);
    EXPECT_EQ(result, c.result) << c.input;
    EXPECT_EQ(output, c.output) << c.input;
  }
}

TEST(NormalFormTest, URLFormNeverWritesPastItsBuffer) {
  // "file://" does not fit: the text stays within its buffer.
  struct {
    char buffer[32];
    char guard[8];
  } block;
  // Fills the guard behind the buffer with a known byte, so a write past the 32 bytes would change
  // it.
  memset(&block, 'G', sizeof(block));
  const char input[] = "//server/share/abcdefghijklm";  // 28 characters
  memcpy(block.buffer, input, sizeof(input));
  EXPECT_EQ(NormalizePathToURLFormat(block.buffer, sizeof(block.buffer)), 0);
  EXPECT_EQ(std::string(block.buffer), input);
  // The length is given because the guard holds no terminator.
  EXPECT_EQ(std::string(block.guard, 8), "GGGGGGGG");
}

TEST(NormalFormTest, SmartNormalize) {
  const NormalCase cases[] = {
      {"vyn:C:/app/pages/x.htm", 0, "C:\\app\\pages\\x.htm"},
      {"VYN:\\\\srv\\share", 0, "\\\\srv\\share"},
      {"vyn:http:\\\\host\\a\\b", 0, "http://host/a/b"},
      {"http://host\\a", 0, "http://host/a"},
      {"vyn:pages/x.htm", 0, "pages/x.htm"},
      {"relative\\x", 0, "relative\\x"},
  };
  for (const NormalCase& c : cases) {
    int ignored = 0;
    // SmartNormalizePath returns nothing, so the lambda supplies a 0 to fit the helper, and only
    // the text is compared.
    std::string output = Normalize(
        [](char* p) {
          SmartNormalizePath(p);
          return 0;
        },
        c.input, &ignored);
    EXPECT_EQ(output, c.output) << c.input;
  }
}

// The prefix must be gone and the slashes turned before "..", so that "pages/x/../main.htm" can
// become "pages\main.htm".
TEST(NormalFormTest, CanonicalCopy) {
  struct Case {
    const char* input;
    const char* output;  // null: no result
  } cases[] = {
      {"vyn:C:/VYNCVFS/PID.1A2C/pages/x/../main.htm", "C:\\VYNCVFS\\PID.1A2C\\pages\\main.htm"},
      {"C:\\a\\.\\b\\..\\c.txt", "C:\\a\\c.txt"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char* result = CanonicalizePathCopy(c.input);
    if (c.output) {
      ASSERT_NE(result, nullptr) << c.input;
      EXPECT_STREQ(result, c.output);
    } else {
      EXPECT_EQ(result, nullptr) << c.input;
    }
    // Runs for the refused row as well, where the result is null.
    MemFree(result);
  }
  // Longer than the system's path limit: refused, not overrun.
  std::string long_path = "C:\\" + std::string(400, 'a');
  // The text has 3 + 400 = 403 characters, above MAX_PATH, so the length test refuses it.
  EXPECT_EQ(CanonicalizePathCopy(long_path.c_str()), nullptr);
}

TEST(NormalFormTest, PathFolder) {
  char out[64];
  EXPECT_EQ(GetPathFolder(out, "C:/app/pages/main.htm", sizeof(out)), 1);
  EXPECT_STREQ(out, "C:\\app\\pages\\");
  // The backslashes are turned before the folder is cut off, so the last '/' is the one in front
  // of "page.htm".
  EXPECT_EQ(GetPathFolder(out, "http://host\\dir\\page.htm", sizeof(out)), 1);
  EXPECT_STREQ(out, "http://host/dir/");
  EXPECT_EQ(GetPathFolder(out, "relative\\x.htm", sizeof(out)), 0);
  char small[8];
  // The folder "C:\abcdef\" has 10 characters and needs 12 bytes, while the buffer has 8.
  EXPECT_EQ(GetPathFolder(small, "C:\\abcdef\\x.htm", sizeof(small)), 0);  // needs folder + 2 bytes
}

TEST(NormalFormTest, PathsEqual) {
  EXPECT_TRUE(PathsEqual("", nullptr));
  EXPECT_FALSE(PathsEqual("", "C:\\x"));
  // Prefix, slashes, ".." and letter case all differ, yet both sides reduce to the same text apart
  // from case.
  EXPECT_TRUE(PathsEqual("C:\\App\\X.htm", "vyn:c:/app/pages/../x.HTM"));
  EXPECT_FALSE(PathsEqual("C:\\app\\x.htm", "C:\\app\\y.htm"));
  char windows[MAX_PATH + 1] = {};
  // The Windows folder exists on every system, which the lookup of long names requires. The
  // comparison is skipped if no short name can be had.
  GetWindowsDirectoryA(windows, MAX_PATH);
  char short_name[MAX_PATH + 1] = {};
  if (GetShortPathNameA(windows, short_name, MAX_PATH)) {
    EXPECT_TRUE(PathsEqual(windows, short_name));
  }
}

// The expected parts stand in the order of the URLParts fields; an empty string means that the
// part is absent from the URL.
struct CrackCase {
  const char* url;
  const char* scheme;
  const char* slashes;
  const char* user;
  const char* host;
  const char* port;
  const char* path;
  const char* query;
};

// Several rows place a delimiter where it must not split: a whole URL inside the query, a colon in
// the path, an '@' without slashes in front. The row with backslashes expects "//" for the slashes
// but an unchanged '\' in the path.
TEST(CrackURLTest, SplitsIntoSevenParts) {
  const CrackCase cases[] = {
      {"http://user:pw@example.com:8080/dir/page.htm?a=1&b=2", "http:", "//", "user:pw@", "example.com", "8080",
       "/dir/page.htm", "?a=1&b=2"},
      {"example.com/page.htm", "", "", "", "example.com", "", "/page.htm", ""},
      {"vyn:HTTPS:\\\\host\\x", "HTTPS:", "//", "", "host", "", "\\x", ""},
      {"mailto:someone@example.com", "mailto:", "", "someone@", "example.com", "", "", ""},
      {"http://host/p?next=http://other:81/", "http:", "//", "", "host", "", "/p", "?next=http://other:81/"},
      {"http://host/a:b", "http:", "//", "", "host", "", "/a:b", ""},
      {"127.0.0.1:5060", "", "", "", "127.0.0.1", "5060", "", ""},
  };
  for (const CrackCase& c : cases) {
    URLParts parts;
    EXPECT_EQ(CrackURL(c.url, &parts), 1) << c.url;
    EXPECT_STREQ(parts.scheme, c.scheme) << c.url;
    EXPECT_STREQ(parts.slashes, c.slashes) << c.url;
    EXPECT_STREQ(parts.user_info, c.user) << c.url;
    EXPECT_STREQ(parts.host, c.host) << c.url;
    EXPECT_STREQ(parts.port, c.port) << c.url;
    EXPECT_STREQ(parts.path, c.path) << c.url;
    EXPECT_STREQ(parts.query, c.query) << c.url;
    EXPECT_FALSE(parts.truncated) << c.url;
    CrackURLFreeParts(&parts);
    // The struct outlives its blocks, so the pointers must be null after freeing.
    EXPECT_EQ(parts.host, nullptr);
  }
}

TEST(CrackURLTest, NullTextGivesEmptyParts) {
  URLParts parts;
  EXPECT_EQ(CrackURL(nullptr, &parts), 0);
  // Stops the test here if the part is missing, since the next line reads it. The parts exist
  // despite the result 0 and must be freed.
  ASSERT_NE(parts.host, nullptr);
  EXPECT_STREQ(parts.host, "");
  CrackURLFreeParts(&parts);
}

TEST(CrackURLTest, OverLongPartsAreCutInsideTheirBuffers) {
  struct Case {
    std::string url;
    // A pointer to member lets one loop pick a different part of URLParts for each row.
    char* URLParts::*part;
    size_t size;
  } cases[] = {
      {"http://" + std::string(5000, 'h') + "/p", &URLParts::host, URLParts::kHostSize},
      {"http://host:" + std::string(100, '9') + "/p", &URLParts::port, URLParts::kPortSize},
      {"http://" + std::string(1000, 'u') + "@host/", &URLParts::user_info, URLParts::kUserInfoSize},
      {"http://host/" + std::string(5000, 'p'), &URLParts::path, URLParts::kPathSize},
      {"http://host/?" + std::string(5000, 'q'), &URLParts::query, URLParts::kQuerySize},
  };
  for (const Case& c : cases) {
    URLParts parts;
    EXPECT_EQ(CrackURL(c.url.c_str(), &parts), 1);
    EXPECT_TRUE(parts.truncated);
    char* text = parts.*(c.part);
    // A cut part fills its buffer up to the terminator: 5000 host characters leave 2051 - 1 =
    // 2050, and 100 port digits leave 34 - 1 = 33.
    EXPECT_EQ(strlen(text), c.size - 1);
    // The heap block behind the part is intact (the allocator's checks see
    // no overrun when it is freed).
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, text));
    CrackURLFreeParts(&parts);
  }
}

TEST(PathAliasTest, RegisterReplacesAndLooksUpByExactName) {
  EXPECT_EQ(RegisterPathAlias("C:\\first", "testalias", 1), 1);
  // The same name again must replace both folder and flag, which the lookup below confirms.
  EXPECT_EQ(RegisterPathAlias("C:\\second", "testalias", 0), 1);
  char folder[MAX_PATH] = {};
  // Starts at a value that is not stored, so the 0 expected later proves that the lookup wrote it.
  int flag = -1;
  EXPECT_EQ(LookupPathAlias("testalias", folder, sizeof(folder), &flag), 1);
  EXPECT_STREQ(folder, "C:\\second");
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(LookupPathAlias("TestAlias", folder, sizeof(folder), &flag), 0);  // letter case counts
  EXPECT_EQ(RegisterPathAlias("C:\\x", "", 1), 0);
  EXPECT_EQ(RegisterPathAlias("C:\\x", nullptr, 1), 0);
  // A folder longer than the caller's buffer is cut and terminated.
  char small[5];
  // Null for the flag is allowed when only the folder is wanted. Five bytes hold four characters
  // and the terminator, hence "C:\s".
  EXPECT_EQ(LookupPathAlias("testalias", small, sizeof(small), nullptr), 1);
  EXPECT_STREQ(small, "C:\\s");
}

}  // namespace
