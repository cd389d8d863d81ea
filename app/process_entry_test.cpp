/*
 * Checks the parts that start-up is built from by calling them one at a time, without running the
 * start-up sequence itself: splitting the program path, the version line, the browser check, the
 * fatal-error texts, the entry-point table, recognising another instance, the packed sample and
 * the hidden main window. Several of these work on state the whole process shares, such as the
 * macro table, the mounted package, the class hooks and the predefined registry keys. A test that
 * redirects or mounts something therefore puts it back at its end, so that later tests in the same
 * process start from the usual state. The entry-point table stays bound.
 */
#include "app/process_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/fatal_error.h"
#include "app/instance_identity.h"
#include "app/layer_wiring.h"
#include "app/program_run_test_util.h"
#include "app/system_entry_points.h"
#include "net/main_window.h"
#include "package/package.h"
#include "package/package_extract.h"
#include "package/vfs.h"
#include "runtime/macro_table.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_class.h"
#include "ui/skin_test_support.h"
#include "ui/window_object.h"

namespace {

TEST(ProcessEntry, SplitsTheProgramPath) {
  ProgramValues values = {};
  // The input mixes forward slashes and upper case to show both being normalised. Only the last
  // extension is cut for the base name, so "discador.app.exe" gives "discador.app" and not
  // "discador".
  ASSERT_EQ(SplitProgramPath("C:/Program Files/VYNCC/Discador.App.EXE", &values), 1);
  EXPECT_STREQ(values.path, "c:\\program files\\vyncc\\discador.app.exe");
  EXPECT_STREQ(values.fileName, "discador.app.exe");
  EXPECT_STREQ(values.baseName, "discador.app");
  EXPECT_STREQ(values.folder, "c:\\program files\\vyncc");
  EXPECT_STREQ(values.fullName, "c:\\program files\\vyncc\\discador.app.exe");
  EXPECT_EQ(SplitProgramPath("nofolder.exe", &values), 0);
}

TEST(ProcessEntry, VersionLine) {
  char line[512];
  ASSERT_EQ(VYNCCFormatVersionLine(line, sizeof(line)), 1);
  std::string text = line;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("VYNCC Version: 3.1.707 - VYN Version: 2.1 - Windows version: ", 0), 0u) << text;
  // The code page differs between machines, so the expected number is read from the system.
  EXPECT_NE(text.find(" - Code Page: " + std::to_string(GetACP())), std::string::npos);
}

TEST(ProcessEntry, WriteTextToHandle) {
  program_run::ScratchFolder folder("write");
  {
    // The handle is opened with no sharing, so the inner scope must close it before ReadBytes can
    // open the same file.
    ScopedHandle file(CreateFileA((folder / "out.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(WriteTextToHandle("linha\r\n", file.get()), 0);
  }
  EXPECT_EQ(program_run::ReadBytes(folder / "out.txt"), "linha\r\n");
  EXPECT_EQ(WriteTextToHandle("x", INVALID_HANDLE_VALUE), 4);
}

// Start-up checks the browser control by its registry "Version" alone:
// older than 5.5 (a major number below 5, or 5 with a second number other
// than 50) ends start-up; a later "svcVersion" and the control's library do
// not count, and without the value the check passes. The machine's key is
// stood in for by a scratch key of the current user for this process.
TEST(ProcessEntry, StartUpChecksTheBrowserByItsRecordedVersion) {
  // The process id in the key's name keeps test processes running at the same time out of one
  // another's values.
  const std::string scratch = "Software\\VYNCC Tests\\BrowserCheck." + std::to_string(GetCurrentProcessId());
  HKEY machine = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine,
                            nullptr),
            ERROR_SUCCESS);
  // From here until the reset below, this process's accesses to HKEY_LOCAL_MACHINE land in the
  // scratch key, so the check reads the values written in the loop.
  ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);
  const struct {
    const char* version;     // null: no value
    const char* svcVersion;  // null: no value
    bool passes;
  } cases[] = {
      {"5.50.4134.0600", nullptr, true}, {"9.11.9600.18097", nullptr, true}, {"6.0.2900.2180", nullptr, true},
      {"5.01.2600.0000", nullptr, false}, {"5.6.0.0", nullptr, false},        {"4.72.3110.0", nullptr, false},
      {"4.0.0.0", "11.0.9600.18097", false}, {nullptr, "4.0", true},          {nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    HKEY browser = nullptr;
    ASSERT_EQ(RegCreateKeyExA(machine, "Software\\Microsoft\\Internet Explorer", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &browser, nullptr),
              ERROR_SUCCESS);
    // The cases share one key, so values left by the previous case must go first. Otherwise the
    // cases with a null version would read the one before. Deleting a value that is not there just
    // returns an error, which is ignored.
    RegDeleteValueA(browser, "Version");
    RegDeleteValueA(browser, "svcVersion");
    if (c.version) {
      // The size of a REG_SZ value includes its terminating null, hence the + 1.
      RegSetValueExA(browser, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.version),
                     static_cast<DWORD>(strlen(c.version) + 1));
    }
    if (c.svcVersion) {
      RegSetValueExA(browser, "svcVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.svcVersion),
                     static_cast<DWORD>(strlen(c.svcVersion) + 1));
    }
    RegCloseKey(browser);
    EXPECT_EQ(StartUpBrowserCheck(), c.passes) << (c.version ? c.version : "(none)") << " / "
                                                << (c.svcVersion ? c.svcVersion : "(none)");
  }
  // A null key ends the redirection and restores the real HKEY_LOCAL_MACHINE.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegCloseKey(machine);
  // The scratch key still holds the browser's subkeys, so the whole tree is deleted.
  RegDeleteTreeA(HKEY_CURRENT_USER, scratch.c_str());
}

TEST(FatalError, BoxTextHoldsTheCodeAndTheLinesGiven) {
  // The code 0x80000006 is shown as "0006", without its high bit. A null description leaves out
  // the "Descrição" paragraph, and the third argument appears on the "URL:" line even when it is a
  // file path.
  std::wstring text = FormatErrorBoxText(nullptr, 0x80000006, "C:\\logs\\app.log");
  EXPECT_EQ(text, L"C\u00f3digo: VYNCC.0006\r\n\r\nURL: C:\\logs\\app.log\r\nSe este erro persistir, consulte seu "
                  L"servi\u00e7o de suporte t\u00e9cnico ou tente reinstalar a aplica\u00e7\u00e3o.");
  // The opposite case: a description is given, and the empty third argument drops the "URL:" line
  // altogether.
  std::wstring withDescription = FormatErrorBoxText("Falhou", 0x80000019, "");
  EXPECT_NE(withDescription.find(L"\r\n\r\nDescri\u00e7\u00e3o: Falhou\r\nSe este"), std::wstring::npos);
  EXPECT_EQ(withDescription.find(L"URL:"), std::wstring::npos);
}

TEST(FatalError, CaptionShowsTheApplicationNameOnceItIsDefined) {
  DefineMacro("!applicationname", "Discador");
  EXPECT_EQ(FormatErrorBoxCaption(), L"Discador - Erro durante execu\u00e7\u00e3o...");
  // With the macro gone, the caption keeps the literal %applicationname%, as the next check shows.
  // The removal also keeps the name from reaching later tests, since the table outlives this one.
  DefineMacro("-applicationname", "");  // removes it
  EXPECT_EQ(FormatErrorBoxCaption(), L"%applicationname% - Erro durante execu\u00e7\u00e3o...");
}

TEST(SystemEntryPoints, EveryEntryPointIsBoundInTableOrder) {
  int count = 0;
  const SystemEntryPoint* table = SystemEntryPointTable(&count);
  ASSERT_EQ(count, 35);
  EXPECT_STREQ(table[0].library, "RICHED20.DLL");
  // A row may name a library alone, with a null entry name, so code walking the table must allow
  // for that.
  EXPECT_EQ(table[0].name, nullptr);
  EXPECT_STREQ(table[count - 1].name, "DllGetClassObject");
  // The table is bound once per process: unbound only before the first bind.
  static bool bound = false;
  // The static flag matters when the test is repeated within one process: the second time the
  // address is already set, and expecting null would fail.
  if (!bound) {
    EXPECT_EQ(SystemEntryPointAddress("CreateProcessWithLogonW"), nullptr);
  }
  bound = true;
  ASSERT_EQ(BindSystemEntryPoints(), 1);
  EXPECT_NE(SystemEntryPointAddress("CreateProcessWithLogonW"), nullptr);
  EXPECT_EQ(SystemEntryPointAddress("NoSuchEntry"), nullptr);
}

TEST(InstanceIdentity, AWindowOfThisProgramAndUserQualifiesOthersDoNot) {
  HWND own = CreateWindowExA(0, "STATIC", "own", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(IsSameProgramOfSameUser(own));
  DestroyWindow(own);
  // The desktop window belongs to a system process, not to this program.
  EXPECT_FALSE(IsSameProgramOfSameUser(GetDesktopWindow()));
}

TEST(SamplePackage, TheBuildPacksTheDialerPageItsDefinitionsAndSkin) {
  VYNPACKAGE* package = VYNPackageOpen(program_run::SamplePackagePath().c_str(), "", nullptr, 0);
  ASSERT_NE(package, nullptr);
  EXPECT_STREQ(package->header.id, "VYNCC.Sample.Dialer");
  ASSERT_EQ(VYNCCMountPackage(package, nullptr, 0), 1);
  for (const char* entry : {"Loader.html", "Loader.def", "Loader.hdc"}) {
    EXPECT_TRUE(VFSEntryExists((std::string(VFSRootPath) + "\\" + entry).c_str())) << entry;
  }
  char* page = nullptr;
  DWORD count = 0;
  ASSERT_EQ(VFSReadEntryData((std::string(VFSRootPath) + "\\Loader.html").c_str(), &page, &count), 1);
  // The text is built from the returned count, not up to a terminator. The buffer is the caller's
  // to release, with MemFree.
  std::string text(page, count);
  MemFree(page);
  for (const char* part : {"id=\"number\"", "id=\"call\"", "id=\"hangup\"", "id=\"log\""}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  // The entry table and the mounted-package setting are both reset while the package still exists,
  // so neither refers to it once it is deleted.
  VFSClearTable();
  VYNPackageSetMounted(nullptr);
  VYNPackageDelete(package);
}

}  // namespace

TEST(ProcessEntry, TheHiddenMainWindowMakesItsWindowObjectOnCreate) {
  InstallMainWindowHooks();
  // A class the application defines for the main window gives it its skin
  // (class names begin with "#": the classes of this window are looked up
  // under a prefix here).
  const std::string classText = "@define #mainwindowtestVYNCCMain as public\r\n" + OneLayerSkinKeys("102030");
  AllowResourceGrowth("classes live in the process-wide class table");
  ASSERT_EQ(MirelClassDefsLoad(nullptr, classText.c_str(), classText.size()), 1);
  MirelClassHooks prefixed;
  // With this prefix the window's class "VYNCCMain" is looked up as "#mainwindowtestVYNCCMain",
  // the name defined above.
  prefixed.containerPrefix = [](void*, HWND, std::string* prefix) {
    *prefix = "#mainwindowtest";
    return true;
  };
  const MirelClassHooks saved = SetMirelClassHooks(prefixed);
  HWND window = CreateHiddenMainWindow(GetModuleHandleA(nullptr));
  // The previous hooks return before the window is checked, so a failed assertion cannot leave the
  // prefix in force for other tests.
  SetMirelClassHooks(saved);
  ASSERT_TRUE(window);
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  ASSERT_TRUE(object.IsSet());
  ASSERT_TRUE(object->className);
  EXPECT_STREQ(object->className, "VYNCCMain");
  EXPECT_EQ(static_cast<DWORD>(object->options), kMainWindowObjectOptions);
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  ASSERT_TRUE(skin.IsSet());
  EXPECT_FALSE(SkinIsInactive(skin.Get())) << "its class's skin was loaded";
  EXPECT_EQ(skin->layerCount, 1);
  // The window object's flags were applied to the window: minimize allowed
  // gives the minimize box, and the title font is made.
  EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_MINIMIZEBOX);
  EXPECT_NE(object->titleFont, nullptr);
  DestroyWindow(window);
  // The object and skin pointers are still in scope here, so the window's record must go with the
  // window and not wait for them.
  EXPECT_FALSE(VYNGetWindowParamRecord(window));
}
