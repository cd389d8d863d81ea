// The application's settings from the loader definition file (beside the
// loader, read into the program definitions when those exist): identity
// texts and numbers, the audio layer, raw package access, container memory
// management, publisher texts, application macros and protocol aliases.
//
// Texts are converted from UTF-8 to the system code page (the audio layer
// excepted). A text longer than its field is cut at the field's size and a
// warning is logged.
//
// Threads: start-up, on the main thread.
#pragma once

#include <windows.h>

struct MirelDefs;

struct LoaderDefinitionSettings {
  char loader[4096 + 1];
  char name[1024 + 1];
  char version[512 + 1];  // dotted numbers [language tag [version name]]
  DWORD applicationId;
  DWORD platformId;
  DWORD imageId;
  char icon[1024 + 1];
  char audioLayer[260 + 1];
  BOOL rawVfsAccess;       // vfs."enable raw access"
  BOOL memorySection;      // the definitions hold a section memory
  BOOL memoryManagement;   // memory."enable management"
  int maxPerContainerUsage;
  int recycleInterval;
  char publisherName[1024 + 1];
  char publisherAlias[512 + 1];
  DWORD publisherId;
  char publisherDescription[8192 + 1];
};

// Version text used when there is no loader definition file.
constexpr char kDebugVersionText[] = "0.0.0000.0000 en-US (DEBUG)";

// Reads the loader definition keys into `out` (every field set: defaults
// for missing keys). Without definitions the name is the program file name
// with its extension and the version kDebugVersionText; with definitions a
// missing application.name gives the program base name. Result 1.
int ReadLoaderDefinitionSettings(MirelDefs* definitions, const char* programFileName,
                                 const char* programBaseName, LoaderDefinitionSettings* out);

// Defines a public macro for every key of section application.macros (its
// value with the macros expanded). Answers the number defined.
int DefineApplicationMacrosFromDefinitions(MirelDefs* definitions);

// Registers a path alias for every key of section protocols: the value has
// its macros expanded, is unquoted, resolved and normalised. The system's
// own names "vyncc", "loader" and "loader2" (any case) are refused with a
// log line. Answers the number registered.
int RegisterProtocolAliases(MirelDefs* definitions);
