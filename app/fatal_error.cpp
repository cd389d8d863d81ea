#include "app/fatal_error.h"

#include <cstdio>

#include "app/instance_identity.h"
#include "app/text_util.h"
#include "net/main_window.h"
#include "runtime/process_log.h"
#include "ui/process_state.h"

namespace {

void ExitThroughSystem(UINT exitCode) { ExitProcess(exitCode); }

ErrorExitFunction g_exit = ExitThroughSystem;

}  // namespace

void SetErrorExitFunction(ErrorExitFunction function) { g_exit = function ? function : ExitThroughSystem; }

std::wstring FormatErrorBoxCaption() {
  return AnsiToWide(ExpandMacroText(kErrorCaptionMacro)) + L" - Erro durante execu\u00e7\u00e3o...";
}

std::wstring FormatErrorBoxText(const char* description, DWORD code, const char* detail) {
  wchar_t codeLine[64];
  swprintf(codeLine, 64, L"C\u00f3digo: VYNCC.%04X\r\n", static_cast<unsigned>(code & 0xFFFF));
  std::wstring text = codeLine;
  if (description && *description) {
    text += L"\r\nDescri\u00e7\u00e3o: " + AnsiToWide(ExpandMacroText(description));
  }
  if (detail && *detail) text += L"\r\nURL: " + AnsiToWide(ExpandMacroText(detail));
  text +=
      L"\r\nSe este erro persistir, consulte seu servi\u00e7o de suporte t\u00e9cnico ou tente reinstalar a "
      L"aplica\u00e7\u00e3o.";
  return text;
}

int VYNCCError(const char* description, DWORD code, const char* detail, BOOL fatal) {
  LogPrintf("VYNCCError: Description: \"%s\", Code: %08X", description ? description : "",
            static_cast<unsigned>(code));
  const std::wstring caption = FormatErrorBoxCaption();
  const std::wstring text = FormatErrorBoxText(description, code, detail);
  const UINT buttons = fatal ? MB_OK : MB_OKCANCEL;
  const int answer =
      MessageBoxW(nullptr, text.c_str(), caption.c_str(), buttons | MB_ICONSTOP | MB_SYSTEMMODAL | MB_SETFOREGROUND);
  if (!fatal && answer == IDOK) return 1;
  CloseInstanceIdentity();
  SetProcessState(kProcessStateEnded);
  // An error exit never reports success: without an exit code of the
  // application the error code is the process's.
  UINT exitCode = VYNCCGetExitCode();
  if (exitCode == 0) exitCode = code;
  LogFlushPending(GetProcessLog());
  g_exit(exitCode);
  return 0;
}
