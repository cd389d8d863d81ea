// The container's fatal-error box: the one way start-up, the application
// load and a few run-time checks tell the user that the program cannot go
// on. The error is logged, a system-modal stop box without an owner window
// shows the code and texts (Brazilian Portuguese), and the process ends when
// the error is fatal or the user declines to go on.
//
// Threads: any thread may call VYNCCError; the calling thread waits for the
// user, and the process ends on that thread.
#pragma once

#include <windows.h>

#include <string>

// Start-up and load error codes (the box shows the low 16 bits).
constexpr DWORD kErrorLoaderRefused = 0x80000001;
constexpr DWORD kErrorCommonControls = 0x80000002;
constexpr DWORD kErrorEntryPoints = 0x80000004;
constexpr DWORD kErrorBrowserTooOld = 0x80000005;
constexpr DWORD kErrorLogFile = 0x80000006;
constexpr DWORD kErrorWinSock = 0x80000007;
constexpr DWORD kErrorMainWindowClass = 0x80000008;
constexpr DWORD kErrorMainWindow = 0x80000009;
constexpr DWORD kErrorDeviceNotification = 0x8000000A;
constexpr DWORD kErrorNoMainContainer = 0x8000000C;
constexpr DWORD kErrorLoaderWindow = 0x8000000D;
constexpr DWORD kErrorWindowClasses = 0x8000000E;
constexpr DWORD kErrorOleSetUp = 0x8000000F;
constexpr DWORD kErrorSignature = 0x80000012;
constexpr DWORD kErrorCodePage = 0x80000014;
constexpr DWORD kErrorTimerResolution = 0x80000015;
constexpr DWORD kErrorPackageMount = 0x80000016;
constexpr DWORD kErrorPageScript = 0x80000017;
constexpr DWORD kErrorLoaderDefinitions = 0x80000019;
constexpr DWORD kErrorPipeService = 0x8000001A;

// The caption's text before macro expansion.
constexpr char kErrorCaptionMacro[] = "%applicationname%";

// The box's caption and text as shown: the caption "<application name> -
// Erro durante execução...", the text the code line "Código: VYNCC.%04X",
// the description and detail lines when given and not empty, and the
// closing line. Macros in the application name, the description and the
// detail are expanded.
std::wstring FormatErrorBoxCaption();
std::wstring FormatErrorBoxText(const char* description, DWORD code, const char* detail);

// How long a fatal error's box waits for its OK before it closes itself and
// the program ends as if it had been pressed.
constexpr UINT kFatalErrorBoxMs = 30000;

// Logs, shows the box and, when fatal or when the user did not press OK,
// closes the application's instance identity, sets the process state to
// ended and ends the process with the stored exit code (never 0 for a fatal
// error: the code itself then). Answers 1 when the error was not fatal and
// the user chose to go on.
int VYNCCError(const char* description, DWORD code, const char* detail, BOOL fatal);

// What ends the process after the box (ExitProcess by default). Tests of
// the box text replace it; start-up never does.
using ErrorExitFunction = void (*)(UINT exitCode);
void SetErrorExitFunction(ErrorExitFunction function);
