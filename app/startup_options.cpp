/*
 * Builds the program's startup settings from the command line and an optional definition file.
 * Options written as name(value) are cut out of a stored copy of the command line, so what remains
 * there is the text no option claimed. VYNCCReadStartupOptions drives the work in a fixed order:
 * log and def first, then the definition file, then the options and paths that file can change.
 * Results collect in one static settings object, which the helpers read and write directly and
 * GetStartupSettings hands out.
 */
#include "app/startup_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/text_util.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "ui/mirel_defs.h"

namespace {

// Starts zeroed, so programDefinitions is null until a definition file is loaded; GetStartupOption
// relies on that to skip the override.
StartupSettings g_settings = {};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Removes blanks and tabs at both ends, in place.
void TrimInPlace(char* text) {
  if (!text) return;
  size_t length = strlen(text);
  while (length > 0 && IsBlank(text[length - 1])) text[--length] = 0;
  // Runs after the tail is cut, so text made only of blanks is already empty here. The move below
  // takes length - start + 1 bytes to carry the terminator along.
  size_t start = 0;
  while (start < length && IsBlank(text[start])) ++start;
  if (start) memmove(text, text + start, length - start + 1);
}

// Trims, then removes one pair of surrounding quotes (double or single, not
// necessarily the same kind).
void UnquoteInPlace(char* text) {
  TrimInPlace(text);
  size_t length = strlen(text);
  if (length >= 2 && (text[0] == '"' || text[0] == '\'') &&
      (text[length - 1] == '"' || text[length - 1] == '\'')) {
    // For "abc" in quotes the length is 5: three characters move down and the terminator lands at
    // index 3. A lone quote character is kept, since two are required.
    memmove(text, text + 1, length - 2);
    text[length - 2] = 0;
  }
}

void CopyBounded(char* buffer, size_t size, const char* text) { CopyTextBounded(buffer, size, text); }

// Position of the first ')' at or after `from` outside double quotes; a
// double quote after a backslash does not switch the quoted state.
char* FindClosingParenthesis(char* from) {
  // With a")"b) the first parenthesis is skipped and the last one returned. A quote that is never
  // closed hides the rest of the text, which gives null.
  bool quoted = false;
  for (char* p = from; *p; ++p) {
    if (*p == '"' && !(p > from && p[-1] == '\\')) {
      quoted = !quoted;
    } else if (*p == ')' && !quoted) {
      return p;
    }
  }
  return nullptr;
}

// Resolves a path (kept in a buffer of room + 1 bytes) against a folder:
// environment strings, aliases, a relative path put under the folder, the
// normal form. A result that does not fit the buffer leaves it unchanged.
void ResolveAgainstFolder(char* path, size_t room, const char* folder) {
  // The block gets spare room because the resolved path can be longer than the input. Block and
  // size go to ResolvePath by address, so the later steps and MemFree use them as that call left
  // them.
  size_t size = strlen(path) + kPathSpareRoom + 1;
  char* block = static_cast<char*>(MemAlloc(size));
  strcpy(block, path);
  ResolvePath(&block, &size, folder);
  SmartNormalizePath(block, size);
  if (strlen(block) <= room) strcpy(path, block);
  MemFree(block);
}

// Matches anywhere, also inside a longer word; empty text gives false.
bool ContainsNoCase(const char* text, const char* word) {
  size_t wordLength = strlen(word);
  for (const char* p = text; *p; ++p) {
    if (_strnicmp(p, word, wordLength) == 0) return true;
  }
  return false;
}

}  // namespace

StartupSettings* GetStartupSettings() { return &g_settings; }

// Anything other than YES or TRUE in any letter case, null included, counts as off.
BOOL IsDefinitionFlagOn(const char* text) {
  return text && (_stricmp(text, "YES") == 0 || _stricmp(text, "TRUE") == 0);
}

// Cuts each closed name(value) out of commandLine and joins the values with a blank: for "log",
// the line "log( a ) x log(b)" leaves "x" and gives "a b". The value buffer needs valueSize + 1
// bytes. Null or empty arguments return 0 with value untouched; otherwise value is emptied even
// when nothing is found.
int ExtractCommandLineOption(char* commandLine, const char* optionName, char* value,
                             size_t valueSize) {
  if (!commandLine || !*commandLine || !optionName || !*optionName || !value) return 0;
  size_t nameLength = strlen(optionName);
  value[0] = 0;
  int found = 0;
  char* searchFrom = commandLine;
  for (;;) {
    // The name followed by "(", exact letter case.
    char* start = nullptr;
    for (char* p = strstr(searchFrom, optionName); p; p = strstr(p + 1, optionName)) {
      if (p[nameLength] == '(') {
        start = p;
        break;
      }
    }
    if (!start) break;
    char* open = start + nameLength + 1;
    char* close = FindClosingParenthesis(open);
    if (!close) break;  // stays in the command line, not given

    // The value, trimmed of blanks and tabs.
    char* valueStart = open;
    char* valueEnd = close;
    while (valueStart < valueEnd && IsBlank(*valueStart)) ++valueStart;
    while (valueEnd > valueStart && IsBlank(valueEnd[-1])) --valueEnd;
    size_t have = strlen(value);
    if (have && have < valueSize) value[have++] = ' ';
    size_t take = static_cast<size_t>(valueEnd - valueStart);
    // Cuts the value to the room left; the terminator then lands at index valueSize at the latest.
    if (have + take > valueSize) take = valueSize > have ? valueSize - have : 0;
    memcpy(value + have, valueStart, take);
    value[have + take] = 0;

    // Remove the whole option text and trim the command line.
    memmove(start, close + 1, strlen(close + 1) + 1);
    TrimInPlace(commandLine);
    found = 1;
    // Trimming may have shifted the text, so the search restarts at the front. Each round removes
    // at least the name and its parentheses, so the loop ends.
    searchFrom = commandLine;
  }
  return found;
}

// The buffer must hold kStartupOptionSize + 1 bytes, as all of it is cleared. An entry under
// "arguments" in the definitions replaces the command line's value, yet the result still tells
// only whether the command line had the option.
int GetStartupOption(char* value, const char* optionName, char* commandLine) {
  if (!value) return 0;
  memset(value, 0, kStartupOptionSize + 1);
  int found = ExtractCommandLineOption(commandLine, optionName, value, kStartupOptionSize);
  MirelDefs* definitions = g_settings.programDefinitions;
  if (definitions) {
    int present = 0;
    const char* replacement =
        MirelDefsGetValue(definitions, "arguments", optionName, nullptr, &present);
    if (present && replacement) CopyBounded(value, kStartupOptionSize, replacement);
  }
  return found;
}

void ParseStartupOptWords(const char* value, BOOL* naked, BOOL* noLoader) {
  const char* text = value ? value : "";
  if (naked) *naked = ContainsNoCase(text, "naked");
  if (noLoader) *noLoader = ContainsNoCase(text, "noloader");
}

// Needs programFolder set beforehand, for the core script path. Keys that are absent leave the
// current settings alone.
int VYNCCApplyStartupDefinitions(MirelDefs* definitions) {
  if (!definitions) return 1;
  int found = 0;
  const char* arguments = MirelDefsGetValue(definitions, nullptr, "arguments", nullptr, &found);
  if (found && arguments) {
    // Replaces the whole stored command line, so options read later, such as opt, come from this
    // text.
    CopyBounded(g_settings.commandLine, kStartupCommandLineSize, arguments);
    TrimInPlace(g_settings.commandLine);
  }

  if (MirelDefsHasValue(definitions, nullptr, "log")) {
    const char* name = MirelDefsGetValue(definitions, "log", "name", nullptr, &found);
    if (found && name) {
      CopyBounded(g_settings.logOption, kStartupOptionSize, name);
      UnquoteInPlace(g_settings.logOption);
    }
    const char* enable = MirelDefsGetValue(definitions, "log", "enable", nullptr, &found);
    // Can also switch off logging that a log option turned on; a name alone does not turn it on.
    if (found) g_settings.loggingEnabled = IsDefinitionFlagOn(enable);
    const char* ignore = MirelDefsGetValue(definitions, "log", "ignore errors", nullptr, &found);
    if (found) g_settings.logIgnoreErrors = IsDefinitionFlagOn(ignore);
  }

  if (MirelDefsHasValue(definitions, nullptr, "vyncc")) {
    const char* core = MirelDefsGetValue(definitions, "vyncc", "core script", nullptr, &found);
    if (found && core && *core) {
      char path[kStartupOptionSize + 1];
      CopyBounded(path, kStartupOptionSize, core);
      UnquoteInPlace(path);
      ResolveAgainstFolder(path, sizeof(path) - 1, g_settings.programFolder);
      CopyBounded(g_settings.coreScriptPath, kStartupOptionSize, path);
    }
  }
  return 1;
}

int ReadPackageDefinitions(MirelDefs* definitions) {
  if (!definitions) return 1;
  int found = 0;
  const char* password =
      MirelDefsGetValue(definitions, "package", "password", nullptr, &found);
  if (found && password) CopyBounded(g_settings.packagePassword, kPackagePasswordMax, password);
  int flag = 0;
  MirelDefsGetBool(definitions, "package", "compress", &flag, 0);
  // Stored as exactly 0 or 1; a missing key falls back to the default 0 passed in.
  g_settings.packageCompress = flag ? 1 : 0;
  MirelDefsGetBool(definitions, "package", "encrypt", &flag, 0);
  g_settings.packageEncrypt = flag ? 1 : 0;
  return 1;
}

// The default is set first so that the definitions can override it, and the effective limit is
// then read back. Signed programs start at 20971520 bytes (20 * 1024 * 1024), others at -1,
// meaning no limit.
LONGLONG SettleLogSizeLimit(MirelDefs* definitions, BOOL signedProgram) {
  LONGLONG limit = signedProgram ? 20971520 : -1;
  SetLogSizeLimit(limit);
  if (definitions) MirelDefsReadLogLimit(definitions);
  limit = GetLogSizeLimit();
  g_settings.logSizeLimit = limit;
  if (limit == -1) {
    LogPrintf("Log Size Limit: INFINITE");
  } else {
    LogPrintf("Log Size Limit: %lld Bytes", limit);
  }
  return limit;
}

int VYNCCReadStartupOptions(const char* commandLine, const char* programFolder,
                            const char* programBaseName) {
  StartupSettings& s = g_settings;
  if (!programFolder) programFolder = "";
  if (!programBaseName) programBaseName = "";
  CopyBounded(s.programFolder, MAX_PATH, programFolder);
  CopyBounded(s.commandLine, kStartupCommandLineSize, commandLine);
  TrimInPlace(s.commandLine);
  s.logSizeLimit = -1;

  // log: a non-empty value turns logging on.
  GetStartupOption(s.logOption, "log", s.commandLine);
  if (s.logOption[0]) s.loggingEnabled = TRUE;

  // def: the program definition file.
  GetStartupOption(s.defOption, "def", s.commandLine);
  // Shared working buffer, first for the definition path and later for the log path, so the option
  // texts themselves stay as given.
  char path[MAX_PATH + 1];
  if (s.defOption[0]) {
    CopyBounded(path, MAX_PATH, s.defOption);
    UnquoteInPlace(path);
  } else {
    snprintf(path, sizeof(path), "%s.def", programBaseName);
  }
  ResolveAgainstFolder(path, MAX_PATH, s.programFolder);
  CopyBounded(s.definitionPath, MAX_PATH, path);
  if (FileExistsExt(s.definitionPath)) {
    s.programDefinitions = MirelDefsLoad(nullptr, s.definitionPath, 0, nullptr, FALSE);
  }

  // Must precede the opt step, because it may replace the command line, and the logging step,
  // because it may change the switch and the log name.
  VYNCCApplyStartupDefinitions(s.programDefinitions);

  GetStartupOption(s.optOption, "opt", s.commandLine);
  ParseStartupOptWords(s.optOption, &s.optNaked, &s.optNoLoader);

  ReadPackageDefinitions(s.programDefinitions);

  if (s.loggingEnabled) {
    if (s.logOption[0]) {
      CopyBounded(path, MAX_PATH, s.logOption);
      UnquoteInPlace(path);
    } else {
      snprintf(path, sizeof(path), "%s.log", programBaseName);
    }
    ResolveAgainstFolder(path, MAX_PATH, s.programFolder);
    CopyBounded(s.logFilePath, MAX_PATH, path);
  }

  GetStartupOption(s.ipcId, "ipcid", s.commandLine);
  // The definitions may have replaced the stored command line and dropped an ipcid given to the
  // process. Extraction edits its input, hence the copy.
  if (!s.ipcId[0] && commandLine && *commandLine) {
    // Once more from the command line as the process received it.
    char* copy = static_cast<char*>(MemAlloc(strlen(commandLine) + 1));
    strcpy(copy, commandLine);
    GetStartupOption(s.ipcId, "ipcid", copy);
    MemFree(copy);
  }
  return 1;
}
