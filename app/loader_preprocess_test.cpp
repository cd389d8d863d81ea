/*
 * Runs the preprocessor on small files in a scratch folder and compares the resulting text, either
 * whole or by pieces searched for. Most tests go through one helper that writes the main file,
 * preprocesses it and turns a failure into the string "FAILED", so both outcomes are checked by
 * the same comparison. Files to be imported must be on disk before the helper runs. The helper's
 * default flag leaves the encoding mark off, and the test of the mark passes 0 instead.
 */
#include "app/loader_preprocess.h"

#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "testing/thread_end.h"

namespace {

using program_run::ScratchFolder;

// Preprocesses a file written with the text; answers the result without an
// encoding mark (nested flag) or "FAILED".
std::string Preprocess(const std::string& path, const std::string& text, DWORD flags = kPreprocessNested) {
  program_run::WriteBytes(path, text);
  char* out = nullptr;
  int length = 0;
  std::string result = "FAILED";
  // The block is copied by its byte length, not up to a terminating zero, and before it is freed.
  if (LoaderPreprocess(path.c_str(), &out, &length, flags)) result.assign(out, static_cast<size_t>(length));
  MemFree(out);
  return result;
}

std::string Forward(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

TEST(LoaderPreprocess, ImportInAScriptBecomesAnIncludeCall) {
  ScratchFolder folder("pre");
  CreateDirectoryA((folder / "lib").c_str(), nullptr);
  program_run::WriteBytes(folder / "lib\\util.js", "var util = 1;");
  std::string result = Preprocess(folder / "main.js", "var a;\r\n@import \"lib\\util.js\"\r\nvar b;");
  EXPECT_EQ(result, "var a;\r\nVYNInclude( \"" + Forward(folder / "lib\\util.js") + "\", \"JScript\", false );\r\nvar b;");
  // The file goes first because RemoveDirectoryA removes only an empty directory.
  DeleteFileA((folder / "lib\\util.js").c_str());
  RemoveDirectoryA((folder / "lib").c_str());
}

TEST(LoaderPreprocess, InlineImportInMarkupBecomesAScriptElementWithTheContent) {
  ScratchFolder folder("pre");
  program_run::WriteBytes(folder / "util.js", "var util = 1;");
  std::string result = Preprocess(folder / "page.htm", "<head>\r\n@import \"util.js\", inline\r\n</head>");
  EXPECT_EQ(result, "<head>\r\n<script language=\"javascript\" type=\"text/javascript\" >\r\n\r\nvar util = 1;"
                    "\r\n\r\n</script>\r\n</head>");
}

struct MissingImportCase {
  const char* options;
  const char* expected;  // with %s for the include path; "FAILED" when the page fails
};

TEST(LoaderPreprocess, MissingImportsFailOrBecomeCommentsOrIncludes) {
  // Without its content an inline import can only be commented out or fail, while nofail alone
  // still yields an include call, which needs just the path.
  const MissingImportCase cases[] = {
      {", inline nofail", "//@import \"gone.js\", inline nofail\r\n"},
      {", nofail", "VYNInclude( \"%s\", \"JScript\", false );"},
      {"", "FAILED"},
  };
  for (const MissingImportCase& c : cases) {
    ScratchFolder folder("pre");
    std::string expected = c.expected;
    // Only one expectation holds a %s; replace at npos would throw for the others.
    size_t at = expected.find("%s");
    if (at != std::string::npos) expected.replace(at, 2, Forward(folder / "gone.js"));
    EXPECT_EQ(Preprocess(folder / "main.js", std::string("@import \"gone.js\"") + c.options), expected) << c.options;
  }
}

TEST(LoaderPreprocess, DeferMustStandAloneButInlineCounts) {
  ScratchFolder folder("pre");
  program_run::WriteBytes(folder / "util.js", "x();");
  // Beside inline, defer has no effect and the content is embedded; alone it becomes an attribute
  // of the element that refers to the file.
  EXPECT_EQ(Preprocess(folder / "page.htm", "@import \"util.js\", defer inline"),
            "<script language=\"javascript\" type=\"text/javascript\" >\r\n\r\nx();\r\n\r\n</script>");
  EXPECT_EQ(Preprocess(folder / "page2.htm", "@import \"util.js\", defer"),
            "<script language=\"javascript\" type=\"text/javascript\" src=\"" + Forward(folder / "util.js") +
                "\" defer></script>");
}

TEST(LoaderPreprocess, AFileThatImportsItselfFailsThePage) {
  ScratchFolder folder("pre");
  // The helper writes a.js, which closes the circle: a.js imports b.js, which imports a.js again.
  program_run::WriteBytes(folder / "b.js", "@import \"a.js\", inline\r\n");
  EXPECT_EQ(Preprocess(folder / "a.js", "@import \"b.js\", inline\r\n"), "FAILED");
}

// Pages preprocessed on threads that end, one after another: each thread's
// chain of imported files is its own and goes with the thread, whose end
// neither faults nor hangs.
TEST(LoaderPreprocess, ImportsArePreprocessedOnThreadsThatEnd) {
  ScratchFolder folder("pre");
  program_run::WriteBytes(folder / "util.js", "var util = 1;");
  program_run::WriteBytes(folder / "b.js", "@import \"a.js\", inline\r\n");
  for (int round = 0; round < 6; ++round) {
    // The thread answers 0 for success, 1 when the circular import did not fail and 2 when the
    // page lacks the imported text. The failing import runs first, so the good page follows it on
    // the same thread.
    const DWORD answer = RunOnThreadThatEnds([&]() -> DWORD {
      if (Preprocess(folder / "a.js", "@import \"b.js\", inline\r\n") != "FAILED") return 1;
      const std::string page = Preprocess(folder / "page.htm", "<head>\r\n@import \"util.js\", inline\r\n</head>");
      return page.find("var util = 1;") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(0u, answer) << "round " << round;
  }
}

TEST(LoaderPreprocess, AnInlineImportMustComeFromATrustedSource) {
  ScratchFolder folder("pre");
  program_run::WriteBytes(folder / "util.js", "var util = 1;");
  // While a package password is set, a plain file on disk that is not listed no longer counts as a
  // trusted source.
  SetPackagePassword("segredo");
  const std::string result = Preprocess(folder / "main.js", "@import \"util.js\", inline\r\n");
  // Cleared before the check, so later tests can import plain files inline again.
  SetPackagePassword(nullptr);
  EXPECT_EQ(result, "FAILED");
}

TEST(LoaderPreprocess, LoaderDirectivesAndTheInitializationElement) {
  ScratchFolder folder("pre");
  std::string result = Preprocess(folder / "page.html",
                                  "<html><VYN:Initialize defer />"
                                  "<meta content=\"text/html; charset=UTF-16\">@exit @noclose</html>",
                                  kPreprocessNested | kPreprocessLoaderDirectives);
  EXPECT_NE(result.find("src=\"vyn:/VYNCCCore.js\" defer></script>"), std::string::npos) << result;
  EXPECT_NE(result.find("charset=UTF-8\""), std::string::npos);
  EXPECT_NE(result.find("break VYNLOADER; // @exit document.body.onload = null; // @noclose"), std::string::npos);
  EXPECT_EQ(result.find("<VYN:Initialize"), std::string::npos);
}

TEST(LoaderPreprocess, ServedTextsCarryTheUtf8Mark) {
  ScratchFolder folder("pre");
  // A mark already present is not doubled. The literal is split because the b after \xBF would be
  // read as another hex digit.
  EXPECT_EQ(Preprocess(folder / "a.css", "\xEF\xBB\xBF" "b{}", 0), "\xEF\xBB\xBF" "b{}");
  // A lone E9 byte is not valid UTF-8, so it is converted to the two bytes C3 A9.
  EXPECT_EQ(Preprocess(folder / "c.css", "p{content:'\xE9'}", 0), "\xEF\xBB\xBF" "p{content:'\xC3\xA9'}");
}

TEST(LoaderPreprocess, SystemFontMacrosAreMarkedForTheirKind) {
  ScratchFolder folder("pre");
  // The macro itself stays in the text; the marker after it reads 10 for the font name and 01 for
  // the size, inside a comment of the file's own language.
  std::string script = Preprocess(folder / "a.js", "f('%vynsystemfontname%');");
  EXPECT_EQ(script, "f('%vynsystemfontname%');\r\n/**<59877CC3-064B-4bf9-BCFB-725899B35512:RTINFO>10"
                    "</59877CC3-064B-4bf9-BCFB-725899B35512:RTINFO>**/\r\n");
  std::string markup = Preprocess(folder / "a.htm", "<p>%vynsystemfontsize%</p>");
  EXPECT_NE(markup.find("<!--<59877CC3-064B-4bf9-BCFB-725899B35512:RTINFO>01</"), std::string::npos);
}

TEST(LoaderPreprocess, WrapLoaderScriptFramesTheText) {
  int length = 5;
  char* wrapped = WrapLoaderScript(&length, "go();");
  EXPECT_EQ(std::string(wrapped, static_cast<size_t>(length)), "VYNLOADER: {\r\ngo();\r\n}");
  // The frame adds 12 characters and a line break before the text, then a line break and a brace:
  // 14 + 3 = 17, so 5 becomes 22.
  EXPECT_EQ(length, 5 + 17);
  MemFree(wrapped);
}

}  // namespace
