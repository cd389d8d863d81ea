/* A Windows service for the system service tests: "vyncc_test_service".
   While running it answers every request on its pipe
   \\.\pipe\vyncc_test_service with "0,ready:" and the request; a request
   that begins with "fail" is answered "5,7". */
#include <winsock2.h>
#include <windows.h>
#include <wchar.h>

#include "runtime/scoped_handle.h"

static SERVICE_STATUS_HANDLE g_status;
static HANDLE g_stop;

static void Report(DWORD state) {
  SERVICE_STATUS status;
  ZeroMemory(&status, sizeof(status));
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(g_status, &status);
}

static DWORD WINAPI Control(DWORD control, DWORD type, void* data, void* context) {
  (void)type;
  (void)data;
  (void)context;
  if (control == SERVICE_CONTROL_STOP) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(g_stop);
  }
  return NO_ERROR;
}

static HANDLE NewInstance() {
  return CreateNamedPipeA("\\\\.\\pipe\\vyncc_test_service", PIPE_ACCESS_DUPLEX,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, NULL);
}

/* The next instance is made before a client is served, so the pipe name
   never goes away between two clients. */
static DWORD WINAPI PipeServer(void*) {
  ScopedHandle next(NewInstance());
  for (;;) {
    ScopedHandle pipe(next.release());
    if (!pipe) return 1;
    if (!ConnectNamedPipe(pipe.get(), NULL) && GetLastError() != ERROR_PIPE_CONNECTED) {
      next.reset(NewInstance());
      continue;
    }
    next.reset(NewInstance());
    {
      wchar_t request[2048];
      wchar_t answer[4096];
      DWORD read = 0, written = 0;
      ZeroMemory(request, sizeof(request));
      if (ReadFile(pipe.get(), request, sizeof(request) - 2, &read, NULL)) {
        if (wcsncmp(request, L"fail", 4) == 0) {
          wcscpy(answer, L"5,7");
        } else {
          wcscpy(answer, L"0,ready:");
          wcsncat(answer, request, 2000);
        }
        WriteFile(pipe.get(), answer, (DWORD)(wcslen(answer) * 2), &written, NULL);
        FlushFileBuffers(pipe.get());
      }
      DisconnectNamedPipe(pipe.get());
    }
  }
}

static void WINAPI ServiceMain(DWORD argc, char** argv) {
  (void)argc;
  (void)argv;
  g_stop = CreateEventA(NULL, TRUE, FALSE, NULL);
  g_status = RegisterServiceCtrlHandlerExA("vyncc_test_service", Control, NULL);
  if (!g_status) return;
  ScopedHandle server(CreateThread(NULL, 0, PipeServer, NULL, 0, NULL));
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stop, INFINITE);
  Report(SERVICE_STOPPED);
}

int main(void) {
  SERVICE_TABLE_ENTRYA table[] = {{(char*)"vyncc_test_service", ServiceMain}, {NULL, NULL}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
