#include "app/loader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/application_settings.h"
#include "app/fatal_error.h"
#include "app/instance_identity.h"
#include "app/loader_preprocess.h"
#include "app/page_delivery.h"
#include "app/process_entry.h"
#include "app/startup_options.h"
#include "app/text_util.h"
#include "media/voice_channel.h"
#include "net/ipc_message.h"
#include "net/main_window.h"
#include "net/net_install.h"
#include "package/package.h"
#include "package/package_extract.h"
#include "package/signature.h"
#include "package/vfs.h"
#include "runtime/file_ext.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/process_log.h"
#include "runtime/process_status.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/text.h"
#include "runtime/window_messages.h"
#include "sip/sip_session.h"
#include "ui/container_window.h"
#include "ui/mirel_defs.h"
#include "ui/skin_class.h"
#include "ui/window_object.h"

namespace {

LoaderValues g_loader = {};

const char* LogDetail() {
  const StartupSettings* settings = GetStartupSettings();
  return settings->loggingEnabled ? settings->logFilePath : "";
}

// Takes the first word (up to the first blank outside double quotes) out of
// the command line, which is trimmed again.
std::string TakeFirstWord(char* commandLine) {
  std::string line = TrimBlanks(commandLine);
  bool quoted = false;
  size_t end = 0;
  for (; end < line.size(); ++end) {
    if (line[end] == '"') quoted = !quoted;
    if (!quoted && (line[end] == ' ' || line[end] == '\t')) break;
  }
  std::string word = line.substr(0, end);
  std::string rest = TrimBlanks(line.substr(end));
  CopyTextBounded(commandLine, kStartupCommandLineSize, rest.c_str());
  return word;
}

std::string ExpandEnvironment(const std::string& text) {
  char buffer[MAX_PATH + 1] = {};
  DWORD length = ExpandEnvironmentStringsA(text.c_str(), buffer, sizeof(buffer));
  if (!length || length > sizeof(buffer)) return text.substr(0, MAX_PATH);
  return buffer;
}

void NormalizeLoaderText(char* text, size_t size) {
  IsVYNPath(text, TRUE);
  if (!text[0]) {
    LogPrintf("@SmartNormalizePath: Path Is Empty");
    return;
  }
  char copy[MAX_PATH * 2 + 1];
  CopyTextBounded(copy, sizeof(copy) - 1, text);
  if (NormalizePathToFSFormat(copy) || NormalizePathToURLFormat(copy, sizeof(copy))) {
    CopyTextBounded(text, size - 1, copy);
  }
}

void SettleLoaderNames() {
  char folder[MAX_PATH + 1];
  CopyTextBounded(folder, MAX_PATH, g_loader.path);
  for (char* p = folder; *p; ++p) {
    if (*p == '/') *p = '\\';
  }
  char* slash = strrchr(folder, '\\');
  const char* file = slash ? slash + 1 : folder;
  CopyTextBounded(g_loader.fileName, MAX_PATH, file);
  CopyTextBounded(g_loader.baseName, MAX_PATH, file);
  if (char* dot = strrchr(g_loader.baseName, '.')) *dot = 0;
  if (slash) {
    *slash = 0;
  } else {
    folder[0] = 0;
  }
  CopyTextBounded(g_loader.folder, MAX_PATH, folder);
  NormalizeLoaderText(g_loader.path, sizeof(g_loader.path));
  NormalizeLoaderText(g_loader.folder, sizeof(g_loader.folder));
  LogPrintf("VYNCCAdjustLoader: Adjusted to \"%s\"", g_loader.path);
}

void MountOrStop(VYNPACKAGE* package) {
  if (!VYNCCMountPackage(package, nullptr, 0)) {
    if (VYNPackageMounted() != package) VYNPackageDelete(package);
    VYNCCError(nullptr, kErrorPackageMount, LogDetail(), TRUE);
  }
}

}  // namespace

void ApplyWorkingSetSettings(const LoaderDefinitionSettings& settings) {
  // The keys count whenever their section is there; an interval that is
  // not positive leaves the trimmer without a timer.
  if (!settings.memorySection) return;
  SetWorkingSetTrimming(settings.memoryManagement != FALSE);
  SetWorkingSetWindowAllowance(settings.maxPerContainerUsage);
  SetWorkingSetTrimInterval(settings.recycleInterval);
}

namespace {

// The application ends with its main container window: once that window is
// destroyed, the hidden main window is destroyed too and the main loop ends.
HWND g_watchedWindow = nullptr;
HHOOK g_watchHook = nullptr;

LRESULT CALLBACK WatchMainContainer(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (message->message == WM_NCDESTROY && message->hwnd == g_watchedWindow) {
      g_watchedWindow = nullptr;
      LogPrintf("VYNCCLoadApplication: the main container window was closed; the application ends");
      if (HWND hidden = GetHiddenMainWindow()) PostMessageA(hidden, CMSG_DESTROYWND, 0, 0);
    }
  }
  return CallNextHookEx(g_watchHook, code, wParam, lParam);
}

void WatchMainContainerWindow(HWND window) {
  g_watchedWindow = window;
  if (!g_watchHook) g_watchHook = SetWindowsHookExA(WH_CALLWNDPROC, WatchMainContainer, nullptr, GetCurrentThreadId());
}

}  // namespace

void StopWatchingMainContainer() {
  if (g_watchHook) UnhookWindowsHookEx(g_watchHook);
  g_watchHook = nullptr;
  g_watchedWindow = nullptr;
}

const LoaderValues& GetLoaderValues() { return g_loader; }

int VYNCCReadApplicationSettings(MirelDefs* definitions) {
  const ProgramValues& program = GetProgramValues();
  static LoaderDefinitionSettings settings;
  memset(&settings, 0, sizeof(settings));
  ReadLoaderDefinitionSettings(definitions, program.fileName, program.baseName, &settings);
  ApplicationIdentity* identity = ProcessIdentity();
  if (definitions) {
    CopyTextBounded(identity->loader, sizeof(identity->loader) - 1, settings.loader);
    CopyTextBounded(identity->icon, sizeof(identity->icon) - 1, settings.icon);
    identity->applicationId = settings.applicationId;
    identity->platformId = settings.platformId;
    identity->imageId = settings.imageId;
    identity->publisherId = settings.publisherId;
    CopyTextBounded(identity->publisherName, sizeof(identity->publisherName) - 1, settings.publisherName);
    CopyTextBounded(identity->publisherAlias, sizeof(identity->publisherAlias) - 1, settings.publisherAlias);
    CopyTextBounded(identity->publisherDescription, sizeof(identity->publisherDescription) - 1,
                    settings.publisherDescription);
    SetRawVFSAccess(settings.rawVfsAccess);
    VoiceEngineHost::SetAudioLayerSetting(settings.audioLayer);
    ApplyWorkingSetSettings(settings);
    int single = 0;
    MirelDefsGetBool(definitions, "application", "single instance", &single, 0);
    g_loader.singleInstance = single ? TRUE : FALSE;
    DefineApplicationMacrosFromDefinitions(definitions);
  }
  CopyTextBounded(identity->name, sizeof(identity->name) - 1, settings.name);
  CopyTextBounded(identity->version, sizeof(identity->version) - 1, settings.version);
  CopyTextBounded(g_loader.applicationName, sizeof(g_loader.applicationName) - 1, settings.name);
  SetApplicationIdNumbers(static_cast<WORD>(identity->publisherId), static_cast<WORD>(identity->applicationId),
                          static_cast<WORD>(identity->platformId));
  // The macros take the language and the version name from the whole text;
  // the identity keeps only its dotted part from then on, and that is what
  // peers and other instances are told.
  g_loader.languageId = DefineApplicationMacros(settings.name, identity->version);
  SetNetworkApplication(settings.name, identity->version);
  SIPSetApplication(settings.name, identity->version);
  RegisterProtocolAliases(definitions);
  return 1;
}

void SettleMemoryPagePrefix() {
  snprintf(g_loader.memoryPagePrefix, sizeof(g_loader.memoryPagePrefix), "%s\\appid.%lu.ic",
           GetProgramValues().folder, GetCurrentProcessId());
  SetInMemoryPagePrefix(g_loader.memoryPagePrefix);
}

int VYNCCAdjustLoader() {
  const ProgramValues& program = GetProgramValues();
  StartupSettings* settings = GetStartupSettings();

  // 1: the in-memory page prefix (start-up settles it before the signature
  // check, which may register the signed loader page under it).
  SettleMemoryPagePrefix();

  // 2-4: where the loader comes from.
  VYNPACKAGE* package = nullptr;
  std::string loader;
  if (IsProcessSigned()) {
    loader = std::string(ProcessIdentity()->loader).substr(0, MAX_PATH);
    package = VYNPackageMounted();
  } else {
    CopyTextBounded(settings->commandLine, kStartupCommandLineSize, TrimBlanks(settings->commandLine).c_str());
    if (!settings->optNoLoader) loader = TakeFirstWord(settings->commandLine);
  }
  if (_stricmp(loader.c_str(), "%1") == 0) loader = TakeFirstWord(settings->commandLine);
  loader = ExpandEnvironment(Unquote(loader));

  // 5: the package file, named or beside the program.
  std::string packageFile;
  bool named = false;
  if (EndsWithNoCase(loader, ".pkg")) {
    packageFile = loader;
    loader.clear();
    named = true;
    // A relative package file is looked for in the current folder, then
    // beside the program.
    if (!IsAbsolutePath(packageFile.c_str()) && !IsURLPath(packageFile.c_str())) {
      char full[MAX_PATH + 1] = {};
      DWORD length = GetFullPathNameA(packageFile.c_str(), MAX_PATH, full, nullptr);
      if (length && length <= MAX_PATH && FileExistsExt(full)) {
        packageFile = full;
      } else {
        packageFile = std::string(program.folder) + "\\" + packageFile;
      }
    }
  } else {
    packageFile = std::string(program.folder) + "\\" + program.baseName + ".pkg";
  }
  // A package file that exists takes the place of the signature's package
  // (it must be enciphered under the program's package password to mount).
  // A named one that is not there leaves the loader to the program's folder.
  if (FileExistsExt(packageFile.c_str())) {
    VYNPACKAGE* opened = VYNPackageOpen(packageFile.c_str(), "", nullptr, 0);
    if (!opened) {
      // A package that is there but cannot be read (damaged, cut short,
      // keyed for another password) stops here: nothing is mounted.
      VYNCCError(nullptr, kErrorPackageMount, LogDetail(), TRUE);
    }
    package = opened;
  } else if (named) {
    LogPrintf("VYNCCAdjustLoader: [FAILED] package \"%s\" not found", packageFile.c_str());
  }

  // 6: mount it.
  if (package) {
    if (package->header.id[0]) {
      char id[kPackageIdSize + 1] = {};
      memcpy(id, package->header.id, kPackageIdSize);
      VYNCCActivatePreviousInstance(id, settings->commandLine);
    }
    if (VYNPackageMounted() != package || VFSEntryCount() == 0) MountOrStop(package);
    if (loader.empty()) loader = std::string(VFSRootPath) + "\\Loader.html";
  } else if (loader.empty()) {
    loader = std::string(program.folder) + "\\Loader.html";
  }

  // 7: a relative loader goes under the package's root or the program.
  if (!IsAbsolutePath(loader.c_str()) && !IsURLPath(loader.c_str()) && !IsMemoryPagePath(loader.c_str()) &&
      !VFSEntryExists(loader.c_str())) {
    bool oneSeparator = loader.size() >= 1 && loader[0] == '\\' && !(loader.size() >= 2 && loader[1] == '\\');
    if (!oneSeparator) loader = "\\" + loader;
    loader = std::string(VFSEntryCount() > 0 ? VFSRootPath : program.folder) + loader;
  }
  CopyTextBounded(g_loader.path, MAX_PATH, loader.c_str());

  // 8-9: names, folder, aliases. An in-memory loader page has no folder of
  // its own: the program's folder is its folder, and definitions named
  // after the program are its definitions.
  SettleLoaderNames();
  const bool inMemory = IsMemoryPagePath(g_loader.path) != nullptr;
  if (inMemory) {
    CopyTextBounded(g_loader.folder, MAX_PATH, program.folder);
    CopyTextBounded(g_loader.baseName, MAX_PATH, program.baseName);
  }
  if (!VFSEntryExists(g_loader.path)) ShortenPathInPlace(g_loader.folder, sizeof(g_loader.folder));
  snprintf(g_loader.classDefinitionsPath, sizeof(g_loader.classDefinitionsPath), "%s\\%s.hdc", g_loader.folder,
           g_loader.baseName);
  snprintf(g_loader.definitionsPath, sizeof(g_loader.definitionsPath), "%s\\%s.def", g_loader.folder,
           g_loader.baseName);
  snprintf(g_loader.systemFolder, sizeof(g_loader.systemFolder), "%s\\system", g_loader.folder);
  RegisterPathAlias(g_loader.folder, "loader", 1);
  RegisterPathAlias(g_loader.systemFolder, "system", 1);

  // 10: the loader's definitions.
  if (inMemory && settings->programDefinitions) {
    // The program's definitions are the loader's: they were read at start-up.
    g_loader.definitions = settings->programDefinitions;
  } else if (FileExistsExt(g_loader.definitionsPath)) {
    MirelDefs* store = MirelDefsLoad(nullptr, g_loader.definitionsPath, 0, settings->programDefinitions, FALSE);
    if (store && !settings->programDefinitions) settings->programDefinitions = store;
    g_loader.definitions = store;
  } else if (!inMemory && !EndsWithNoCase(g_loader.fileName, ".vyn")) {
    LogPrintf("VYNCCAdjustLoader: [FAILED] the loader's definitions \"%s\" are not there (loader folder \"%s\")",
              g_loader.definitionsPath, g_loader.folder);
    VYNCCError("Arquivo de defini\xe7\xf5" "es do Loader (.DEF) n\xe3o encontrado!", kErrorLoaderDefinitions,
               LogDetail(), TRUE);
  }

  // 11-13: settings, the instance name, a hand-over without a package.
  VYNCCReadApplicationSettings(g_loader.definitions);
  CopyTextBounded(g_loader.instanceName, sizeof(g_loader.instanceName) - 1, MountedPackageInstanceName());
  if (!g_loader.instanceName[0]) {
    const ApplicationIdentity* identity = ProcessIdentity();
    snprintf(g_loader.instanceName, sizeof(g_loader.instanceName), ".VYN{%04X.%04X.%04X.%04X}",
             identity->publisherId & 0xFFFF, 0u, identity->applicationId & 0xFFFF, identity->platformId & 0xFFFF);
  }
  if (VFSEntryCount() == 0) VYNCCActivatePreviousInstance(g_loader.instanceName, settings->commandLine);
  LogPrintf("VYNCCAdjustLoader: Application \"%s\" - Instance \"%s\"", g_loader.applicationName,
            g_loader.instanceName);
  return 1;
}

int VerifyLoaderFile() {
  if (!g_loader.path[0] || IsMemoryPagePath(g_loader.path)) return 1;
  if (!FileExistsExt(g_loader.path)) return 0;
  ScopedVFSHandle file(CreateFileExt(g_loader.path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN, 0));
  if (!file.IsValid()) return 0;
  DWORD read = 0;
  char head[624] = {};
  if (!VFSReadFile(file.Get(), head, sizeof(head), &read)) return 0;
  return IsTrustedPageBytes(g_loader.path, head, read) ? 1 : 0;
}

int VYNCCLoadApplication() {
  try {
    if (!VerifyLoaderFile()) VYNCCError(nullptr, kErrorLoaderRefused, g_loader.path, TRUE);
    // The application's own skin classes (public ones: no window yet).
    if (g_loader.classDefinitionsPath[0] && FileExistsExt(g_loader.classDefinitionsPath) &&
        !MirelClassDefsLoad(nullptr, g_loader.classDefinitionsPath, 0)) {
      LogPrintf("!VYNCCLoadApplication: the classes of \"%s\" were not all read", g_loader.classDefinitionsPath);
    }
    // The window navigates to the loader's page through "vyn:" (a loader
    // script becomes an in-memory page first).
    HeapUniquePtr<char> address(g_loader.path[0] ? BuildLoaderPage(g_loader.path, kLoaderWindowFlags)
                                                  : StrDuplicate("", 0));
    if (!address) VYNCCError(nullptr, kErrorLoaderRefused, g_loader.path, TRUE);
    RECT* noRect = nullptr;
    HWND window = nullptr;
    LONG result = VYNIBCCreate(kLoaderWindowName, g_loader.applicationName, address.get(), noRect, nullptr, kLoaderWindowName,
                               kLoaderWindowFlags, 0, &window, ContainerPointer(), ContainerPointer());
    if (result != kCreateOk || !window) VYNCCError(nullptr, kErrorLoaderWindow, g_loader.path, TRUE);
    HWND main = GetMainContainerWindow();
    if (!main) VYNCCError(nullptr, kErrorNoMainContainer, g_loader.path, TRUE);
    ContainerPointer container;
    VYNGetContainerOfWindow(main, &container);
    SetIpcMainContainer(main, container);
    WatchMainContainerWindow(main);
    // The loader's window is not shown here: its page shows it, minimises
    // it or keeps it hidden (in the notification area, say) as it likes.
    if (g_loader.singleInstance) TakeInstanceIdentity(g_loader.instanceName, GetHiddenMainWindow());
    LogPrintf("VYNCCLoadApplication: [OK] \"%s\" loaded from \"%s\"", g_loader.applicationName, g_loader.path);
    return 0;
  } catch (...) {
    VYNCCError(nullptr, kErrorLoaderWindow, g_loader.path, TRUE);
    return 1;
  }
}
