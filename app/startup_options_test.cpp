/*
 * Checks how start-up options are cut out of a command line and how a program definition file
 * overrides them. The parsing tests pass local buffers and read back both the value and the edited
 * command line. The sequence tests write a definition file into a temporary folder, run the
 * start-up sequence and inspect the process-wide settings record. Because those tests share that
 * one record, they reset it before they begin and again at the end.
 */
#include "app/startup_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/process_log.h"
#include "testing/test_files.h"
#include "ui/mirel_defs.h"

namespace {

// The definitions are owned by the record, so they are released before the memset wipes the only
// pointer to them here. The result is the zero-filled state that the record has before start-up.
void ResetSettings() {
  StartupSettings* settings = GetStartupSettings();
  if (settings->programDefinitions) MirelDefsRelease(settings->programDefinitions);
  memset(settings, 0, sizeof(*settings));
}

// A scratch program folder that exists for one test. Its name depends only on the process id, so
// two instances alive at once in one process would share a directory, and the first destroyed
// could delete the other's file.
class StartupFolder {
 public:
  StartupFolder() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA returns a path ending in a backslash, so the name is appended directly. The
    // trailing backslash added here is required by VYNCCReadStartupOptions.
    folder_ = std::string(temp) + "vyncc_startup_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  ~StartupFolder() {
    // The file goes first because RemoveDirectoryA only removes an empty directory.
    DeleteFileA(definitions_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  // Only the last path written is remembered for deletion, so use one definition file per
  // instance.
  std::string WriteDefinitions(const std::string& name, const std::string& text) {
    definitions_ = folder_ + name;
    WriteTestFile(definitions_, text);
    return definitions_;
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string definitions_;
};

TEST(StartupOptions, ExtractCommandLineOption) {
  // The case "  a  log(  v \t)  b " leaves four blanks between a and b: two stood before the
  // option and two after it, and trimming touches only the ends of the line.
  struct Case {
    const char* commandLine;
    const char* name;
    int found;
    const char* value;
    const char* remaining;
  } cases[] = {
      {"log(a.log) x log(b.log)", "log", 1, "a.log b.log", "x"},
      {"Log(x.log) y", "log", 0, "", "Log(x.log) y"},
      {"log() z", "log", 1, "", "z"},
      {"log(\"C:\\my (1).log\") rest", "log", 1, "\"C:\\my (1).log\"", "rest"},
      {"log(\"a\\\")b\") tail", "log", 1, "\"a\\\")b\"", "tail"},
      {"log(unclosed", "log", 0, "", "log(unclosed"},
      {"  a  log(  v \t)  b ", "log", 1, "v", "a    b"},
      {"ipcid(app.1) page.htm", "ipcid", 1, "app.1", "page.htm"},
      {"log page.htm", "log", 0, "", "log page.htm"},
      // The name is matched as text: any word ending in it counts.
      {"catalog(x)", "log", 1, "x", "cata"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    char commandLine[256];
    // Extraction edits the command line in place, so each literal is copied into a writable buffer
    // first.
    strcpy(commandLine, c.commandLine);
    // The prefilled text shows that a non-empty command line without the option still clears the
    // value; the empty and null command lines below leave it alone.
    char value[kStartupOptionSize + 1] = "previous";
    EXPECT_EQ(ExtractCommandLineOption(commandLine, c.name, value), c.found);
    EXPECT_STREQ(value, c.value);
    EXPECT_STREQ(commandLine, c.remaining);
  }

  char value[kStartupOptionSize + 1] = "kept";
  char empty[4] = "";
  EXPECT_EQ(ExtractCommandLineOption(empty, "log", value), 0);
  EXPECT_STREQ(value, "kept");
  EXPECT_EQ(ExtractCommandLineOption(nullptr, "log", value), 0);
  EXPECT_STREQ(value, "kept");
}

TEST(StartupOptions, OverlongValuesAreCutAtTheirBuffer) {
  std::string commandLine = "log(" + std::string(400, 'v') + ") after";
  std::string buffer = commandLine;
  char value[kStartupOptionSize + 1];
  EXPECT_EQ(ExtractCommandLineOption(buffer.data(), "log", value), 1);
  EXPECT_EQ(strlen(value), kStartupOptionSize);
  // The in-place edit does not change the string's own size, so the comparison goes through
  // c_str() and stops at the new terminator.
  EXPECT_STREQ(buffer.c_str(), "after");

  // Four characters plus the terminator. The joined value would be "abc def"; cut at four it keeps
  // the joining blank, and both options still leave the command line.
  char small[5];
  char twice[] = "o(abc) o(def)";
  EXPECT_EQ(ExtractCommandLineOption(twice, "o", small, 4), 1);
  EXPECT_STREQ(small, "abc ");
}

TEST(StartupOptions, OptWords) {
  struct Case {
    const char* value;
    BOOL naked;
    BOOL noLoader;
  } cases[] = {
      {"Naked,NoLoader", TRUE, TRUE}, {"nakedness", TRUE, FALSE}, {"NOLOADER", FALSE, TRUE},
      {"", FALSE, FALSE},             {"nak ed", FALSE, FALSE},
  };
  for (const Case& c : cases) {
    // 2 is neither TRUE nor FALSE, so an output the parser failed to write would not match either
    // expectation.
    BOOL naked = 2;
    BOOL noLoader = 2;
    ParseStartupOptWords(c.value, &naked, &noLoader);
    EXPECT_EQ(naked, c.naked) << c.value;
    EXPECT_EQ(noLoader, c.noLoader) << c.value;
  }
}

TEST(StartupOptions, DefinitionFlags) {
  for (const char* on : {"YES", "yes", "True", "TRUE"}) EXPECT_TRUE(IsDefinitionFlagOn(on)) << on;
  for (const char* off : {"1", "on", "", "no", "yess"}) EXPECT_FALSE(IsDefinitionFlagOn(off)) << off;
  EXPECT_FALSE(IsDefinitionFlagOn(nullptr));
}

TEST(StartupOptions, CommandLineAloneWithoutDefinitions) {
  ResetSettings();
  StartupFolder folder;
  std::string commandLine = "  log(trace.log) opt(naked) ipcid(inst.7) page.htm arg2 ";
  ASSERT_EQ(VYNCCReadStartupOptions(commandLine.c_str(), folder.folder().c_str(), "nodefs"), 1);
  // This pointer stays usable after ResetSettings, which zeroes the record in place.
  StartupSettings* s = GetStartupSettings();
  EXPECT_EQ(s->programDefinitions, nullptr);
  EXPECT_STREQ(s->commandLine, "page.htm arg2");
  EXPECT_TRUE(s->loggingEnabled);
  EXPECT_EQ(_stricmp(s->logFilePath, (folder.folder() + "trace.log").c_str()), 0) << s->logFilePath;
  EXPECT_EQ(_stricmp(s->definitionPath, (folder.folder() + "nodefs.def").c_str()), 0)
      << s->definitionPath;
  EXPECT_TRUE(s->optNaked);
  EXPECT_FALSE(s->optNoLoader);
  EXPECT_STREQ(s->ipcId, "inst.7");

  ResetSettings();
  // An option given with an empty value turns logging off.
  ASSERT_EQ(VYNCCReadStartupOptions("log() x", folder.folder().c_str(), "nodefs"), 1);
  EXPECT_FALSE(s->loggingEnabled);
  EXPECT_STREQ(s->logFilePath, "");
  EXPECT_STREQ(s->commandLine, "x");
  ResetSettings();
}

TEST(StartupOptions, DefinitionFileOverridesTheCommandLine) {
  ResetSettings();
  StartupFolder folder;
  std::string definitions = folder.WriteDefinitions(
      "prog.def",
      "arguments: main.htm opt(noloader) ipcid(fromline)\r\n"
      "arguments\r\n"
      "\tipcid: fromdefs\r\n"
      "log\r\n"
      "\tname: \"C:\\logs\\x.log\"\r\n"
      "\tenable: yes\r\n"
      "\tignore errors: TRUE\r\n"
      "\tmax size: 1000\r\n"
      "vyncc\r\n"
      "\tcore script: \"core\\my.js\"\r\n"
      "package\r\n"
      "\tpassword: segredo\r\n"
      "\tcompress: yes\r\n"
      "\tencrypt: no\r\n");
  // The definitions replace the command line after def is read but before opt and ipcid are, so
  // real.htm, opt(naked) and ipcid(real) are all discarded.
  std::string commandLine = "def(" + definitions + ") real.htm opt(naked) ipcid(real)";
  ASSERT_EQ(VYNCCReadStartupOptions(commandLine.c_str(), folder.folder().c_str(), "prog"), 1);
  StartupSettings* s = GetStartupSettings();
  ASSERT_NE(s->programDefinitions, nullptr);
  // opt and ipcid come from the replacement; arguments.ipcid wins over it.
  EXPECT_STREQ(s->commandLine, "main.htm");
  EXPECT_FALSE(s->optNaked);
  EXPECT_TRUE(s->optNoLoader);
  EXPECT_STREQ(s->ipcId, "fromdefs");
  EXPECT_TRUE(s->loggingEnabled);
  EXPECT_TRUE(s->logIgnoreErrors);
  EXPECT_STREQ(s->logOption, "C:\\logs\\x.log");
  EXPECT_STREQ(s->logFilePath, "C:\\logs\\x.log");
  EXPECT_EQ(_stricmp(s->coreScriptPath, (folder.folder() + "core\\my.js").c_str()), 0)
      << s->coreScriptPath;
  EXPECT_STREQ(s->packagePassword, "segredo");
  EXPECT_EQ(s->packageCompress, 1u);
  EXPECT_EQ(s->packageEncrypt, 0u);

  // SettleLogSizeLimit also changes the process log's limit, so the earlier one is saved here and
  // put back after the checks.
  LONGLONG before = GetLogSizeLimit();
  EXPECT_EQ(SettleLogSizeLimit(s->programDefinitions, TRUE), 1000);
  EXPECT_EQ(SettleLogSizeLimit(nullptr, TRUE), 20971520);
  EXPECT_EQ(SettleLogSizeLimit(nullptr, FALSE), -1);
  SetLogSizeLimit(before);
  ResetSettings();
}

TEST(StartupOptions, LogSwitchedOffAndIpcIdFromTheReceivedCommandLine) {
  ResetSettings();
  StartupFolder folder;
  std::string definitions = folder.WriteDefinitions(
      "off.def", "arguments: other.htm\r\nlog\r\n\tenable: no\r\n");
  // The replacement "other.htm" carries no ipcid, so the first read comes back empty and the
  // second, from the command line as received, finds "received". log(on.log) is given too, yet
  // enable: no wins and the log path stays empty.
  std::string commandLine = "log(on.log) def(" + definitions + ") ipcid(received) first.htm";
  ASSERT_EQ(VYNCCReadStartupOptions(commandLine.c_str(), folder.folder().c_str(), "off"), 1);
  StartupSettings* s = GetStartupSettings();
  EXPECT_FALSE(s->loggingEnabled);
  EXPECT_STREQ(s->logFilePath, "");
  EXPECT_STREQ(s->commandLine, "other.htm");
  EXPECT_STREQ(s->ipcId, "received");
  EXPECT_FALSE(s->logIgnoreErrors);
  ResetSettings();
}

TEST(StartupOptions, GetStartupOptionTakesTheDefinitionOverride) {
  ResetSettings();
  StartupFolder folder;
  std::string definitions =
      folder.WriteDefinitions("over.def", "arguments\r\n\topt: noloader\r\n");
  StartupSettings* s = GetStartupSettings();
  // Storing the loaded definitions in the record lets GetStartupOption find them and hands their
  // release to ResetSettings.
  s->programDefinitions = MirelDefsLoad(nullptr, definitions.c_str(), 0, nullptr, FALSE);
  ASSERT_NE(s->programDefinitions, nullptr);
  char commandLine[] = "opt(naked) page";
  char value[kStartupOptionSize + 1];
  EXPECT_EQ(GetStartupOption(value, "opt", commandLine), 1);
  EXPECT_STREQ(value, "noloader");
  EXPECT_STREQ(commandLine, "page");
  char none[] = "page";
  // The result tells only whether the command line held the option: here it is 0 although the
  // definitions supplied a value. Callers must look at the value itself.
  EXPECT_EQ(GetStartupOption(value, "opt", none), 0);
  EXPECT_STREQ(value, "noloader");
  EXPECT_EQ(GetStartupOption(value, "log", none), 0);
  EXPECT_STREQ(value, "");
  ResetSettings();
}

}  // namespace
