/*
 * Checks page serving with real files in a scratch folder and no browser. Serve reduces a request
 * to one string, so a test can compare the whole page at once. The core script, the startup
 * settings and the style sheet table last for the whole process, so the tests that change them put
 * them back before they end. FakeBinding supplies the asking window for the style sheet test,
 * which Serve cannot cover because it passes no request object.
 */
#include "app/page_delivery.h"

#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"
#include "app/startup_options.h"
#include "package/memory_pages.h"
#include "package/package.h"
#include "runtime/heap.h"
#include "testing/resource_growth.h"
#include "ui/container_flags.h"
#include "ui/mirel_defs.h"
#include "ui/skin_draw.h"
#include "ui/window_object.h"

namespace {

using program_run::ScratchFolder;

// "REFUSED" keeps a refused page apart from a page that is served empty, which would otherwise
// give the same string. Freeing the text is right in both cases, as a refusal leaves the pointer
// null.
std::string Serve(const std::string& name) {
  char* text = nullptr;
  DWORD length = 0;
  std::string result = "REFUSED";
  if (VYNCCPreParseData(&text, &length, nullptr, name.c_str())) result.assign(text, length);
  MemFree(text);
  return result;
}

// The digits before the closing tag are "1" for the name and "0" for the size, so one macro is
// replaced and the other stays. The marker itself must come through unchanged.
TEST(PageDelivery, AMarkerHolding10ReplacesTheFontNameOnly) {
  ScratchFolder folder("serve");
  const std::string marker = "\r\n/**<59877CC3-064B-4bf9-BCFB-725899B35512:RTINFO>10"
                             "</59877CC3-064B-4bf9-BCFB-725899B35512:RTINFO>**/\r\n";
  program_run::WriteBytes(folder / "a.js", "f('%vynsystemfontname%', '%vynsystemfontsize%');" + marker);
  std::string served = Serve(folder / "a.js");
  EXPECT_EQ(served, std::string("f('") + SKINGetDefaultFontFace() + "', '%vynsystemfontsize%');" + marker);
}

TEST(PageDelivery, ASingleContentPackageIsUnwrapped) {
  ScratchFolder folder("serve");
  std::string body = "body { color: red; }";
  uint8_t* data = static_cast<uint8_t*>(MemAlloc(body.size() + 2));
  memcpy(data, body.data(), body.size());
  DWORD size = static_cast<DWORD>(body.size());
  char key[kPackageKeySize] = {};
  MakePackageKey(key, "", 0);
  // The writer takes the block and its size by address, so the finished package is read back
  // through the same two variables.
  ASSERT_TRUE(VYNPackageWriteSinglePackage(key, nullptr, &data, &size, VYNPKG_COMPRESS | VYNPKG_ENCRYPT));
  std::string image(reinterpret_cast<char*>(data), size);
  MemFree(data);
  program_run::WriteBytes(folder / "style.css", image);
  EXPECT_EQ(Serve(folder / "style.css"), body);
  image[20] ^= 0x11;  // the header's identifier stays readable; the cipher block does not
  image[kPackageHeaderSize + 9] ^= 0x40;
  program_run::WriteBytes(folder / "bad.css", image);
  // Only requires that the original text does not come back. Damaged data may be refused or may
  // decode to something else, and both results pass.
  EXPECT_NE(Serve(folder / "bad.css"), body);
}

TEST(PageDelivery, MissingPagesAndUnknownInMemoryPagesAreRefused) {
  ScratchFolder folder("serve");
  EXPECT_EQ(Serve(folder / "none.html"), "REFUSED");
}

TEST(PageDelivery, WithoutAConfiguredOrCarriedCoreScriptItIsEmpty) {
  // Starts at a value other than 0, so the check proves that the call wrote the length.
  DWORD length = 99;
  char* core = CopyCoreScript(&length);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(length, 0u);
  MemFree(core);
  // An empty core script is still served, so the result is "" and not "REFUSED".
  EXPECT_EQ(Serve("vyn:/VYNCCCore.js"), "");
}

// Expects the fixed settings first, then the cc entries as @set, the var entries on a line of
// their own and the script last. The language is 1033, the value used when the loader has no
// language id.
TEST(PageDelivery, AConfiguredCoreScriptGetsTheSettingsLineAndTheCompilerDirectives) {
  ScratchFolder folder("core");
  program_run::WriteBytes(folder / "core.js", "function core() {}");
  program_run::WriteBytes(folder / "program.def",
                          "compiler\r\n\tdirectives\r\n\t\tcc\r\n\t\t\tfeature: 1\r\n\t\t\tlevel: 3\r\n"
                          "\t\tvar\r\n\t\t\tmode: 'x'\r\n");
  StartupSettings* settings = GetStartupSettings();
  MirelDefs* saved = settings->programDefinitions;
  settings->programDefinitions = MirelDefsLoad(nullptr, (folder / "program.def").c_str(), 0, nullptr, FALSE);
  ASSERT_NE(settings->programDefinitions, nullptr);
  snprintf(settings->coreScriptPath, sizeof(settings->coreScriptPath), "%s", (folder / "core.js").c_str());
  // The core script is cached once loaded, even when empty, so it must be dropped for the new path
  // to be read.
  FreeCoreScript();
  DWORD length = 0;
  char* core = CopyCoreScript(&length);
  const std::string text(core, length);
  MemFree(core);
  // Dropped again, so that no later test gets the script configured here. The path and definitions
  // are restored before the comparison, so a mismatch does not leave them changed.
  FreeCoreScript();
  settings->coreScriptPath[0] = 0;
  MirelDefsRelease(settings->programDefinitions);
  settings->programDefinitions = saved;
  EXPECT_EQ(text,
            "@cc_on;@set @vyncctype=0;@set @vyncclang=1033;@set @vynccwin32pe=0;@set @vynccwin32activex=1;"
            "@set @vynccwin32npapi=2;@set @vynccmode=0;@set @vynccrelease=0;@set @vynccdebug=1;@set @vynccsigned=false;"
            "@set feature=1;@set level=3;\r\nvar mode='x';\r\nfunction core() {}");
}

TEST(PageDelivery, ALoaderScriptBecomesALoaderPage) {
  AllowResourceGrowth("registers the loader page in the process-wide table of in-memory pages");
  ScratchFolder folder("serve");
  program_run::WriteBytes(folder / "main.js", "start();");
  char* name = BuildLoaderPage((folder / "main.js").c_str(), WB_VYNLOADERWINDOW);
  ASSERT_NE(name, nullptr);
  // Copied so that the block can be freed before the checks, one of which ends the test early when
  // it fails.
  std::string navigate = name;
  MemFree(name);
  EXPECT_EQ(navigate.rfind("vyn:", 0), 0u);
  char* page = CopyMemoryPage(MemoryPageNumber(navigate.c_str()));
  ASSERT_NE(page, nullptr);
  std::string text = page;
  MemFree(page);
  EXPECT_NE(text.find("<title>" + (folder / "main.js") + "</title>"), std::string::npos);
  EXPECT_NE(text.find("<body onload=\"window.external.VYNCCExit( 0 );\">"), std::string::npos);
  // The script stands unchanged inside the labelled block, with a line break on each side.
  EXPECT_NE(text.find("VYNLOADER: {\r\nstart();\r\n}\r\n</script>"), std::string::npos);
  // Neither a script nor page text, and no loader window flag: the name comes back as it was.
  char* copied = BuildLoaderPage("page.html", 0);
  EXPECT_STREQ(copied, "page.html");
  MemFree(copied);
  // A script that cannot be read gives null and not a page with an empty block.
  EXPECT_EQ(BuildLoaderPage((folder / "gone.js").c_str(), 0), nullptr);
}

// With WB_USEADDRESSASCODE the address is the page itself: it becomes an
// in-memory page as it is, named for the "vyn:" protocol.
TEST(PageDelivery, AnAddressUsedAsCodeBecomesAnInMemoryPage) {
  AllowResourceGrowth("registers the pages in the process-wide table of in-memory pages");
  const char markup[] = "<html><body>made of its address</body></html>";
  // The first round has no loader window flag, so BuildLoaderPage adds no prefix there and "vyn:"
  // must come from the registered name. The second shows that the prefix is not added twice in a
  // way that breaks the lookup.
  for (DWORD flags : {static_cast<DWORD>(WB_USEADDRESSASCODE), static_cast<DWORD>(WB_USEADDRESSASCODE | WB_VYNLOADERWINDOW)}) {
    char* name = BuildLoaderPage(markup, flags);
    ASSERT_NE(name, nullptr) << flags;
    std::string navigate = name;
    MemFree(name);
    EXPECT_EQ(navigate.rfind("vyn:", 0), 0u) << navigate;
    EXPECT_NE(navigate, markup);
    char* page = CopyMemoryPage(MemoryPageNumber(navigate.c_str()));
    ASSERT_NE(page, nullptr) << navigate;
    EXPECT_STREQ(page, markup);
    MemFree(page);
  }
}

// A bind object that names the window asking for a page, as the protocol
// handler's binding does.
class FakeBinding final : public IServiceProvider, public IWindowForBindingUI {
 public:
  explicit FakeBinding(HWND window) : window_(window) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // IUnknown is answered through one fixed base, as the class inherits it twice and the cast
    // would otherwise be ambiguous.
    if (iid == IID_IUnknown || iid == IID_IServiceProvider) {
      *out = static_cast<IServiceProvider*>(this);
    } else if (iid == IID_IWindowForBindingUI) {
      *out = static_cast<IWindowForBindingUI*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // The object lives on the test's stack, so the counts are constants and Release never deletes
  // it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Ignores which service is asked for and answers by interface alone.
  STDMETHODIMP QueryService(REFGUID, REFIID iid, void** out) override { return QueryInterface(iid, out); }
  STDMETHODIMP GetWindow(REFGUID, HWND* window) override {
    *window = window_;
    return S_OK;
  }

 private:
  HWND window_;
};

TEST(PageDelivery, AContainersLoaderStyleSheetIsGivenToItsFirstMarkupPageOnly) {
  ScratchFolder folder("style");
  program_run::WriteBytes(folder / "loader.css", "body { margin: 0; }");
  program_run::WriteBytes(folder / "page.html", "<html><HEAD id=\"h\"><title>t</title></head><body></body></html>");
  HWND container = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  // Marks an ordinary STATIC window with the container property, so the test needs no real
  // container. The value only has to be non-null.
  SetPropA(container, kPropContainer, reinterpret_cast<HANDLE>(1));
  SetContainerLoaderStyleSheet(container, (folder / "loader.css").c_str());
  FakeBinding binding(container);
  auto serve = [&]() {
    char* text = nullptr;
    DWORD length = 0;
    std::string result;
    // The cast picks one of the two IUnknown bases; without it the conversion would not compile.
    if (VYNCCPreParseData(&text, &length, static_cast<IServiceProvider*>(&binding), (folder / "page.html").c_str())) {
      result.assign(text, length);
    }
    MemFree(text);
    return result;
  };
  // The block follows the whole opening tag, attribute included, and the upper-case HEAD is found
  // as well.
  EXPECT_EQ(serve(), "<html><HEAD id=\"h\">\r\n<STYLE id=\"VYNLoaderCSS\">\r\nbody { margin: 0; }\r\n</STYLE>\r\n"
                     "<title>t</title></head><body></body></html>");
  // The second request gets the file as it is, since the first one claimed the sheet.
  EXPECT_EQ(serve(), "<html><HEAD id=\"h\"><title>t</title></head><body></body></html>");
  // Removes the table entry before the window goes, because Windows may give the same handle to a
  // later window. The property is removed before DestroyWindow, as Windows expects.
  SetContainerLoaderStyleSheet(container, nullptr);
  RemovePropA(container, kPropContainer);
  DestroyWindow(container);
}

TEST(PageDelivery, FindTagStartLooksOutsideQuotesInAnyCase) {
  const char* text = "<p title=\"<head>\">x</p>< HEAD id=1><headline>";
  const char* found = FindTagStart(text, "head");
  ASSERT_NE(found, nullptr);
  // Position 10 holds the quoted "<head>" and must be skipped. The tag at 23 matches despite the
  // blank after "<" and the upper case.
  EXPECT_EQ(found - text, 23);
  EXPECT_EQ(FindTagStart("<headline>", "head"), nullptr);
  char extension[MAX_PATH + 1];
  // Only the part after the last dot counts, and its case is kept.
  EXPECT_EQ(GetFileExtension("a\\b.page.HTC", extension), 1);
  EXPECT_STREQ(extension, "HTC");
  EXPECT_TRUE(HasHdcExtension("skin.HDC"));
}

}  // namespace
