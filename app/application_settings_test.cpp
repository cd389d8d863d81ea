/*
 * Checks the settings reader, the functions that apply its result, and the macro and alias
 * registration against small definition files written for each case. The tests pass texts through
 * the real definition loader, so they also cover nesting, number forms and character conversion.
 * Several of them change process-wide state such as working set trimming, the process identity,
 * the SIP application text and the macro table. They therefore set a known state before the call
 * and put state back at the end.
 */
#include "app/application_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/loader.h"
#include "app/process_entry.h"
#include "app/text_util.h"
#include "runtime/macro_table.h"
#include "package/signature.h"
#include "runtime/process_status.h"
#include "sip/sip_session.h"
#include "runtime/paths.h"
#include "testing/test_files.h"
#include "ui/mirel_defs.h"

namespace {

// Writes the text to a file in the temporary folder, loads it and deletes the file at once, so the
// returned store must not depend on the file. The caller releases the store with MirelDefsRelease.
// A failed load shows up as null, which callers assert on before reading.
MirelDefs* LoadDefinitions(const std::string& name, const std::string& text) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + name;
  WriteTestFile(path, text);
  MirelDefs* store = MirelDefsLoad(nullptr, path.c_str(), 0, nullptr, FALSE);
  DeleteFileA(path.c_str());
  return store;
}

// The structure is deliberately left uninitialised, so the expected values can only come from the
// reader. The name keeps its extension here, unlike the case with definitions but no name key.
TEST(ApplicationSettings, WithoutDefinitions) {
  LoaderDefinitionSettings settings;
  ASSERT_EQ(ReadLoaderDefinitionSettings(nullptr, "dialer.exe", "dialer", &settings), 1);
  EXPECT_STREQ(settings.name, "dialer.exe");
  EXPECT_STREQ(settings.version, "0.0.0000.0000 en-US (DEBUG)");
  EXPECT_EQ(settings.maxPerContainerUsage, 32768);
  EXPECT_EQ(settings.recycleInterval, -1);
  EXPECT_FALSE(settings.rawVfsAccess);
}

// Nested and dotted keys must reach the same place: "id.platform" under application is read as key
// "platform" of section "application.id", while the publisher is written as an indented block. The
// id 0x10 must read as 16, and both "TRUE" and "yes" must count as true.
TEST(ApplicationSettings, KeysOfTheLoaderDefinitionFile) {
  MirelDefs* store = LoadDefinitions(
      "appsettings.def",
      "\xEF\xBB\xBF"
      "application\r\n"
      "\tname: Discador Pr\xC3\xA1tico\r\n"
      "\tversion: 1.2.0003.0004 pt-BR Beta 2\r\n"
      "\tid: 0x10\r\n"
      "\tid.platform: 3\r\n"
      "\tid.image: 4\r\n"
      "\tloader: main.htm\r\n"
      "\taudio.layer: Core Audio\r\n"
      "\tpublisher\r\n"
      "\t\tname: Empresa\r\n"
      "\t\tid: 77\r\n"
      "vfs\r\n"
      "\tenable raw access: TRUE\r\n"
      "memory\r\n"
      "\tenable management: yes\r\n"
      "\tmax per container usage: 1024\r\n");
  ASSERT_NE(store, nullptr);
  LoaderDefinitionSettings settings;
  ASSERT_EQ(ReadLoaderDefinitionSettings(store, "dialer.exe", "dialer", &settings), 1);
  // The two UTF-8 bytes C3 A1 become the single byte E1, which holds on a system code page such as
  // Windows-1252. The byte order mark at the start of the file must not become part of the first
  // key.
  EXPECT_STREQ(settings.name, "Discador Pr\xE1tico");  // system code page
  EXPECT_STREQ(settings.version, "1.2.0003.0004 pt-BR Beta 2");
  EXPECT_EQ(settings.applicationId, 16u);
  EXPECT_EQ(settings.platformId, 3u);
  EXPECT_EQ(settings.imageId, 4u);
  EXPECT_STREQ(settings.loader, "main.htm");
  EXPECT_STREQ(settings.audioLayer, "Core Audio");
  EXPECT_STREQ(settings.publisherName, "Empresa");
  EXPECT_EQ(settings.publisherId, 77u);
  EXPECT_STREQ(settings.icon, "");
  EXPECT_TRUE(settings.rawVfsAccess);
  EXPECT_TRUE(settings.memoryManagement);
  EXPECT_EQ(settings.maxPerContainerUsage, 1024);
  // The memory section is present but has no interval key, so the default of -1 must come through.
  EXPECT_EQ(settings.recycleInterval, -1);
  MirelDefsRelease(store);

  // With definitions but no name or version, the fallbacks differ from the case without
  // definitions: the base name "dialer" instead of "dialer.exe", and an empty version instead of
  // the debug text. The same structure is reused, so values left from the first store would show.
  store = LoadDefinitions("appsettings2.def", "application\r\n\ticon: app.ico\r\n");
  ASSERT_NE(store, nullptr);
  ReadLoaderDefinitionSettings(store, "dialer.exe", "dialer", &settings);
  EXPECT_STREQ(settings.name, "dialer");
  EXPECT_STREQ(settings.version, "");
  EXPECT_STREQ(settings.icon, "app.ico");
  MirelDefsRelease(store);
}

// The memory keys count whenever their section is there (with or without
// "enable management"); without a positive interval no trim timer is set.
TEST(ApplicationSettings, MemoryKeysAreAppliedWheneverTheirSectionIsThere) {
  // In each row, trimming and interval are the state expected after the settings are applied. The
  // first row has no "enable management" key, so trimming must be switched off, yet the section
  // alone still sets the interval to -1.
  struct Case {
    const char* text;
    bool trimming;
    LONG interval;
  } cases[] = {
      {"memory\r\n\tmax per container usage: 2048\r\n", false, -1},
      {"memory\r\n\tenable management: true\r\n", true, -1},
      {"memory\r\n\tenable management: true\r\n\trecycle interval: 0\r\n", true, 0},
      {"memory\r\n\tenable management: true\r\n\trecycle interval: 2500\r\n", true, 2500},
      // The definition's interval counts as written (only the VYNCC object
      // raises a short one).
      {"memory\r\n\tenable management: true\r\n\trecycle interval: 500\r\n", true, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Trimming starts as the opposite of the expected value and the interval at 7000, which no row
    // expects. A pass therefore proves that applying the settings wrote both.
    SetWorkingSetTrimming(!c.trimming);
    SetWorkingSetTrimInterval(7000);
    MirelDefs* store = LoadDefinitions("memorykeys.def", c.text);
    ASSERT_NE(store, nullptr);
    LoaderDefinitionSettings settings;
    ReadLoaderDefinitionSettings(store, "dialer.exe", "dialer", &settings);
    EXPECT_TRUE(settings.memorySection);
    ApplyWorkingSetSettings(settings);
    EXPECT_EQ(IsWorkingSetTrimming(), c.trimming);
    EXPECT_EQ(GetWorkingSetTrimInterval(), c.interval);
    MirelDefsRelease(store);
  }
  // Without the section nothing changes.
  MirelDefs* store = LoadDefinitions("memorykeys.def", "application\r\n\tname: x\r\n");
  LoaderDefinitionSettings settings;
  ReadLoaderDefinitionSettings(store, "dialer.exe", "dialer", &settings);
  EXPECT_FALSE(settings.memorySection);
  SetWorkingSetTrimInterval(7000);
  ApplyWorkingSetSettings(settings);
  EXPECT_EQ(GetWorkingSetTrimInterval(), 7000);
  MirelDefsRelease(store);
  // Trimming and its interval belong to the whole process, so they are switched off here to keep
  // later tests from inheriting 7000.
  SetWorkingSetTrimming(false);
  SetWorkingSetTrimInterval(-1);
}

// The macros read the whole version text; the identity, the User-Agent and
// the other texts peers see keep only its dotted part.
TEST(ApplicationSettings, TheIdentityKeepsOnlyTheDottedVersion) {
  MirelDefs* store = LoadDefinitions("identityversion.def",
                                     "application\r\n\tname: Discador\r\n\tversion: 1.2.0003.0004 pt-BR Beta 2\r\n");
  ASSERT_NE(store, nullptr);
  // This call goes beyond filling a structure: it also updates the identity, the User-Agent text
  // and the version macros checked below.
  ASSERT_EQ(VYNCCReadApplicationSettings(store), 1);
  EXPECT_STREQ(ProcessIdentity()->version, "1.2.0003.0004");
  EXPECT_EQ(SIPUserAgentText(), "Discador 1.2.0003.0004");
  char value[64] = {};
  // The version text splits at its first two spaces: "1.2.0003.0004", then "pt-BR", then the rest.
  // The version name "Beta 2" keeps its own space.
  ASSERT_EQ(MacroGetValue("%applicationversionname%", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "Beta 2");
  ASSERT_EQ(MacroGetValue("%applicationlanguage%", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "pt-BR");
  ASSERT_EQ(MacroGetValue("%applicationversion%", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "1.2.0003.0004");
  MirelDefsRelease(store);
  SIPSetApplication(nullptr, nullptr);
}

// Without definitions (a loader script signed into the program) the
// identity the signature gave keeps its name and version; a program without
// one is named after its file.
TEST(ApplicationSettings, WithoutDefinitionsTheSignedIdentityKeepsItsName) {
  // The identity is a single object shared by the process, so a full copy is taken before the
  // cases overwrite it and is written back after the loop.
  ApplicationIdentity* identity = ProcessIdentity();
  const ApplicationIdentity saved = *identity;
  const struct {
    const char* signedName;
    const char* signedVersion;
    const char* name;  // null: the program's file name
    const char* version;
  } cases[] = {
      {"Discador Assinado", "2.0.0001.0002", "Discador Assinado", "2.0.0001.0002"},
      // A signature without a version: the debug version text.
      {"Discador Assinado", "", "Discador Assinado", "0.0.0000.0000"},
      {"", "", nullptr, "0.0.0000.0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.signedName) + "|" + c.signedVersion);
    // Name and version are written anew for every row, because the call under test changes the
    // identity and the previous row's result would otherwise be taken for a signed one.
    CopyTextBounded(identity->name, sizeof(identity->name) - 1, c.signedName);
    CopyTextBounded(identity->version, sizeof(identity->version) - 1, c.signedVersion);
    ASSERT_EQ(VYNCCReadApplicationSettings(nullptr), 1);
    // The file name is only known at run time, so the row without a signed name holds null and the
    // expected name is looked up here.
    const std::string name = c.name ? c.name : GetProgramValues().fileName;
    EXPECT_EQ(std::string(identity->name), name);
    EXPECT_STREQ(identity->version, c.version);
    EXPECT_EQ(std::string(GetLoaderValues().applicationName), name);
    if (c.name) {
      EXPECT_EQ(SIPUserAgentText(), name + " " + c.version);
    }
  }
  *identity = saved;
  SIPSetApplication(nullptr, nullptr);
}

// The 1500 characters exceed the name field's 1024, so exactly the first 1024 must remain,
// followed by the terminator.
TEST(ApplicationSettings, LongTextsAreCutToTheirField) {
  std::string longName(1500, 'n');
  MirelDefs* store = LoadDefinitions("appsettings3.def", "application\r\n\tname: " + longName + "\r\n");
  ASSERT_NE(store, nullptr);
  LoaderDefinitionSettings settings;
  ReadLoaderDefinitionSettings(store, "x.exe", "x", &settings);
  EXPECT_EQ(std::string(settings.name), longName.substr(0, 1024));
  MirelDefsRelease(store);
}

// The base macro is defined before the load because both the mediafolder macro and the media alias
// refer to it. Mediafolder must expand to C:\Media\files when it is defined, so its stored value
// no longer contains a macro.
TEST(ApplicationSettings, MacrosAndProtocols) {
  DefineMacro("!appSettingsBase", "C:\\Media");
  MirelDefs* store = LoadDefinitions("appsettings4.def",
                                     "application\r\n"
                                     "\tmacros\r\n"
                                     "\t\tsupport: suporte@example.com\r\n"
                                     "\t\tmediafolder: %appSettingsBase%\\files\r\n"
                                     "protocols\r\n"
                                     "\tmedia: \"%appSettingsBase%\\clips\"\r\n"
                                     "\tloader: C:\\elsewhere\r\n"
                                     "\tLoader2: C:\\elsewhere\r\n");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(DefineApplicationMacrosFromDefinitions(store), 2);
  char value[64] = {};
  ASSERT_EQ(MacroGetValue("support", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "suporte@example.com");
  ASSERT_EQ(MacroGetValue("mediafolder", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "C:\\Media\\files");

  // Three protocols are listed but only media counts: loader and Loader2 are reserved, and the
  // capital L shows that the comparison ignores case.
  EXPECT_EQ(RegisterProtocolAliases(store), 1);
  char folder[MAX_PATH] = {};
  int flag = -1;
  ASSERT_EQ(LookupPathAlias("media", folder, sizeof(folder), &flag), 1);
  // The value was written in quotes and with a macro, and the alias must hold the folder with both
  // resolved.
  EXPECT_STREQ(folder, "C:\\Media\\clips");
  EXPECT_EQ(LookupPathAlias("Loader2", folder, sizeof(folder), &flag), 0);
  MirelDefsRelease(store);
  // Null definitions are accepted and count as having no such section, so both functions answer 0.
  EXPECT_EQ(RegisterProtocolAliases(nullptr), 0);
  EXPECT_EQ(DefineApplicationMacrosFromDefinitions(nullptr), 0);
}

}  // namespace
