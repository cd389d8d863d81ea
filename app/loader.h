// Loader settlement and the application load.
//
// The loader is the application's first page or script. At start-up
// VYNCCAdjustLoader decides where it comes from (the signature, the command
// line, a package file, the package beside the program, or "Loader.html"
// beside the program), mounts the package
// into the virtual file system, reads the loader's definitions, settles the
// application's identity, macros and path aliases and offers the command
// line to a running instance of the same application. From inside the main
// loop VYNCCLoadApplication checks the loader and opens it in the first
// container window, "#vyncc.loader".
//
// Threads: the main thread only; the values live until the process ends.
#pragma once

#include <windows.h>

struct MirelDefs;
struct LoaderDefinitionSettings;

// Window flags of the loader's container window.
constexpr DWORD kLoaderWindowFlags = 0x0611B880;
constexpr char kLoaderWindowName[] = "#vyncc.loader";

struct LoaderValues {
  char memoryPagePrefix[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  char folder[MAX_PATH + 1];
  char fileName[MAX_PATH + 1];
  char baseName[MAX_PATH + 1];
  char classDefinitionsPath[MAX_PATH + 1];
  char definitionsPath[MAX_PATH + 1];
  char systemFolder[MAX_PATH + 1];
  char instanceName[64];
  char applicationName[1025];
  int languageId;      // 1033 or 1046, from the version text
  BOOL singleInstance;  // application."single instance"
  MirelDefs* definitions;  // the loader's definitions, or null
};
const LoaderValues& GetLoaderValues();

// Sets the in-memory page prefix from the program folder and the process id
// (before the signature check, which may register a loader page under it).
void SettleMemoryPagePrefix();
// Settles the loader and mounts the application. Result 1; a fatal error
// ends the process, and an accepted hand-over ends it with exit code 0.
int VYNCCAdjustLoader();
// The working-set keys of the definitions (section memory), applied whenever
// the section is there.
void ApplyWorkingSetSettings(const LoaderDefinitionSettings& settings);
// Reads the loader definitions into the identity, macros and aliases.
int VYNCCReadApplicationSettings(MirelDefs* definitions);
// 1 when the loader may be used: empty, a registered in-memory page, or an
// existing file whose first bytes a trusted source gives.
int VerifyLoaderFile();
// The same check for any path (the settled loader's is g_loader.path).
int VerifyLoaderPath(const char* path);
// Opens the loader's container window (command 1000 of the hidden main
// window). 0 when the loader window exists; fatal errors otherwise.
int VYNCCLoadApplication();
// Ends the watch on the main container window (teardown).
void StopWatchingMainContainer();
