#include "app/fatal_error.h"

#include <cstdio>
#include <cstring>

#include "app/instance_identity.h"
#include "app/text_util.h"
#include "net/main_window.h"
#include "runtime/process_log.h"
#include "ui/process_state.h"

namespace {

void ExitThroughSystem(UINT exitCode) { ExitProcess(exitCode); }

ErrorExitFunction g_exit = ExitThroughSystem;

// Set by the timer that closes an unanswered fatal box (on the box's thread).
thread_local bool t_closedUnanswered = false;

BOOL CALLBACK PressOkOfBox(HWND window, LPARAM) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof(name));
  if (strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

// The thread timer of a fatal box: the box's own modal loop runs it.
VOID CALLBACK CloseUnansweredBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  t_closedUnanswered = true;
  EnumThreadWindows(GetCurrentThreadId(), PressOkOfBox, 0);
}

// The system-modal stop box; a fatal one closes itself when nobody answers
// it in time (its only answer ends the program either way, and a program
// started with nobody at the screen must not stay behind it forever).
int ShowErrorBox(const std::wstring& text, const std::wstring& caption, BOOL fatal) {
  t_closedUnanswered = false;
  const UINT_PTR timer = fatal ? SetTimer(nullptr, 0, kFatalErrorBoxMs, CloseUnansweredBox) : 0;
  const int answer = MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                                 (fatal ? MB_OK : MB_OKCANCEL) | MB_ICONSTOP | MB_SYSTEMMODAL | MB_SETFOREGROUND);
  if (timer && !t_closedUnanswered) KillTimer(nullptr, timer);
  if (t_closedUnanswered) {
    LogPrintf("VYNCCError: the box was not answered in %u seconds", static_cast<unsigned>(kFatalErrorBoxMs / 1000));
  }
  return answer;
}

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
  const int answer = ShowErrorBox(text, caption, fatal);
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
