// Start-up options of the command line and the program definition file.
//
// An option is written in the command line as its name followed at once by
// its value in parentheses: log(file), def(file), opt(words), ipcid(id).
// Options are taken out of the command line as they are read; what remains
// (trimmed) is the application's command line. The program definition file
// (beside the program, "<base>.def" unless def(...) names another) may
// replace the remaining command line (key "arguments"), option values
// ("arguments.<option>"), the log settings (section "log"), the core script
// (vyncc."core script") and the package settings (section "package").
//
// Threads: start-up runs on the main thread; the settings are written there
// before any other thread starts and only read afterwards.
#pragma once

#include <windows.h>

struct MirelDefs;

constexpr size_t kStartupOptionSize = 260;        // characters of an option value
constexpr size_t kStartupCommandLineSize = 2049;  // characters of the command line
constexpr size_t kPackagePasswordMax = 64;        // characters of package.password

// Process-wide start-up settings. Text fields hold their size plus a
// terminator.
struct StartupSettings {
  char commandLine[kStartupCommandLineSize + 1];
  char logOption[kStartupOptionSize + 1];    // log(...) or log.name
  char defOption[kStartupOptionSize + 1];    // def(...)
  char optOption[kStartupOptionSize + 1];    // opt(...)
  char ipcId[kStartupOptionSize + 1];        // ipcid(...)
  char programFolder[MAX_PATH + 1];          // with its trailing backslash
  char definitionPath[MAX_PATH + 1];         // the program definition file
  char logFilePath[MAX_PATH + 1];            // resolved log file
  char coreScriptPath[kStartupOptionSize + 1];
  char packagePassword[kPackagePasswordMax + 1];
  BOOL loggingEnabled;
  BOOL logIgnoreErrors;
  BOOL optNaked;
  BOOL optNoLoader;
  DWORD packageCompress;  // 32-bit flags as the identity keeps them
  DWORD packageEncrypt;
  LONGLONG logSizeLimit;  // -1: none
  MirelDefs* programDefinitions;  // owned; null without a definition file
};

// The one settings record of the process (zero-filled before start-up).
StartupSettings* GetStartupSettings();

// Takes every occurrence of "name(value)" out of the command line (exact
// letter case of the name; the value ends at the first ")" outside double
// quotes; blanks and tabs around it removed; quotes kept). Several
// occurrences give their values joined by one blank. The command line is
// trimmed after each removal. `value` holds `valueSize` characters plus a
// terminator; a longer value is cut there. An option without its ")" stays
// in the command line and counts as not given. 1 when found, else 0; an
// empty or null command line gives 0 and leaves `value` as it was.
int ExtractCommandLineOption(char* commandLine, const char* optionName, char* value,
                             size_t valueSize = kStartupOptionSize);

// Clears `value` (kStartupOptionSize + 1 bytes), extracts the option from the
// command line, then lets the key arguments.<name> of the program
// definitions (when loaded) replace it. Result as ExtractCommandLineOption.
int GetStartupOption(char* value, const char* optionName, char* commandLine);

// Applies the program definition keys read before the log opens: arguments
// (replaces the command line), log.name, log.enable, log."ignore errors",
// vyncc."core script" (resolved against the program folder). Nothing happens
// without definitions. Result 1.
int VYNCCApplyStartupDefinitions(MirelDefs* definitions);

// Reads the words "naked" and "noloader" in an opt(...) value, anywhere and
// in any letter case.
void ParseStartupOptWords(const char* value, BOOL* naked, BOOL* noLoader);

// Reads package.password (at most 64 characters), package.compress and
// package.encrypt into the settings; nothing without definitions. Result 1.
int ReadPackageDefinitions(MirelDefs* definitions);

// The log size limit: 20,971,520 bytes for a signed program, else none (-1);
// log."max size" (plain decimal) replaces it. Stored in the settings and in
// the process log. Answers the limit.
LONGLONG SettleLogSizeLimit(MirelDefs* definitions, BOOL signedProgram);

// "YES" or "TRUE" in any letter case.
BOOL IsDefinitionFlagOn(const char* text);

// The start-up sequence of the options (program folder with its trailing
// backslash, program base name without extension): copies and trims the
// command line; reads log; reads def and loads the definition file when it
// exists; applies the start-up definitions; reads opt and ipcid (ipcid a
// second time from the command line as received when empty); reads the
// package keys; settles the log file path. Result 1.
int VYNCCReadStartupOptions(const char* commandLine, const char* programFolder,
                            const char* programBaseName);
