/* A plug-in library for the plug-in tests: it answers the names "Echo",
   "Path", "CallBack" and "CallBackLater". Echo describes the arguments it
   received; Path answers the PATH the process has during the call;
   CallBack(function, text) calls the page function with the text through the
   program's export VYNPlugInInvokeSZInterface, with the window given at
   initialisation, and answers the export's result code (-1 when the program
   has no such export); CallBackLater(function, text) makes the same call
   from a thread of its own, then calls the function again with the first
   call's result code ("code N"); the page keeps the plug-in loaded until
   then. CallBackAndEndInUnload(function, text) does what CallBackLater does,
   and its thread is one that uninitialisation waits for (as a plug-in that
   ends its threads there does). Initialisation is refused while the
   environment variable
   VYNCC_TEST_PLUGIN_REFUSE is set; uninitialisation sets
   VYNCC_TEST_PLUGIN_DOWN. Looking up the name "Block" sets the event named
   "VYNCCTestPluginLookup" and waits for the event named
   "VYNCCTestPluginGoOn" before it answers the name of Echo. */
#include <windows.h>
#include <oaidl.h>
#include <stdio.h>
#include <wchar.h>

static void* g_record = NULL;
static HWND g_window = NULL;
static HANDLE g_endedInUnload = NULL;

typedef LONG(WINAPI* InvokeSZInterface)(HWND window, const char* functionName, const char* text, DWORD flags);

static InvokeSZInterface ProgramExport(void) {
  return (InvokeSZInterface)(void*)GetProcAddress(GetModuleHandleA(NULL), "VYNPlugInInvokeSZInterface");
}

struct LaterCall {
  char function[256];
  char text[1024];
};

static DWORD WINAPI CallBackFromThread(void* parameter) {
  struct LaterCall* call = (struct LaterCall*)parameter;
  InvokeSZInterface invokeSZ = ProgramExport();
  if (invokeSZ) {
    char code[32];
    _snprintf(code, sizeof(code), "code %ld", (long)invokeSZ(g_window, call->function, call->text, 0));
    code[sizeof(code) - 1] = 0;
    invokeSZ(g_window, call->function, code, 0);
  }
  HeapFree(GetProcessHeap(), 0, call);
  return 0;
}

__declspec(dllexport) BOOL WINAPI VYNPlugInInitialize(HWND window, void* record) {
  if (GetEnvironmentVariableA("VYNCC_TEST_PLUGIN_REFUSE", NULL, 0)) return FALSE;
  g_record = record;
  g_window = window;
  return TRUE;
}

__declspec(dllexport) void WINAPI VYNPlugInUninitialize(void) {
  if (g_endedInUnload) {
    WaitForSingleObject(g_endedInUnload, INFINITE);
    CloseHandle(g_endedInUnload);
    g_endedInUnload = NULL;
  }
  SetEnvironmentVariableA("VYNCC_TEST_PLUGIN_DOWN", "1");
}

__declspec(dllexport) HRESULT WINAPI VYNInterfaceGetIDsOfNames(REFIID iid, LPOLESTR* names,
                                                              UINT count, LCID locale,
                                                              DISPID* id) {
  (void)iid;
  (void)locale;
  if (count != 1 || !names || !names[0]) return E_INVALIDARG;
  if (wcscmp(names[0], L"Block") == 0) {
    HANDLE entered = OpenEventA(EVENT_MODIFY_STATE, FALSE, "VYNCCTestPluginLookup");
    HANDLE goOn = OpenEventA(SYNCHRONIZE, FALSE, "VYNCCTestPluginGoOn");
    if (entered) SetEvent(entered);
    if (goOn) WaitForSingleObject(goOn, INFINITE);
    if (entered) CloseHandle(entered);
    if (goOn) CloseHandle(goOn);
    *id = 1;
    return S_OK;
  }
  if (wcscmp(names[0], L"Echo") == 0) {
    *id = 1;
    return S_OK;
  }
  if (wcscmp(names[0], L"Path") == 0) {
    *id = 2;
    return S_OK;
  }
  if (wcscmp(names[0], L"CallBack") == 0) {
    *id = 3;
    return S_OK;
  }
  if (wcscmp(names[0], L"CallBackLater") == 0) {
    *id = 4;
    return S_OK;
  }
  if (wcscmp(names[0], L"CallBackAndEndInUnload") == 0) {
    *id = 5;
    return S_OK;
  }
  return DISP_E_UNKNOWNNAME;
}

__declspec(dllexport) HRESULT WINAPI VYNInterfaceInvoke(DISPID id, REFIID iid, LCID locale,
                                                       WORD flags, DISPPARAMS* params,
                                                       VARIANT* result, EXCEPINFO* exception,
                                                       UINT* argError) {
  wchar_t text[1024];
  (void)iid;
  (void)argError;
  if (id == 2) {
    wchar_t path[32768];
    GetEnvironmentVariableW(L"PATH", path, 32768);
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(path);
    return S_OK;
  }
  if (id == 3 || id == 4 || id == 5) {
    /* Arguments last-first: text, function name, call record. */
    char function[256] = "", argument[1024] = "";
    if (params->cArgs != 3 || V_VT(&params->rgvarg[1]) != VT_BSTR || V_VT(&params->rgvarg[0]) != VT_BSTR) {
      return E_INVALIDARG;
    }
    WideCharToMultiByte(CP_ACP, 0, V_BSTR(&params->rgvarg[1]), -1, function, sizeof(function), NULL, NULL);
    WideCharToMultiByte(CP_ACP, 0, V_BSTR(&params->rgvarg[0]), -1, argument, sizeof(argument), NULL, NULL);
    V_VT(result) = VT_I4;
    if (id == 3) {
      InvokeSZInterface invokeSZ = ProgramExport();
      V_I4(result) = invokeSZ ? invokeSZ(g_window, function, argument, 0) : -1;
    } else {
      struct LaterCall* call = (struct LaterCall*)HeapAlloc(GetProcessHeap(), 0, sizeof(struct LaterCall));
      HANDLE thread;
      if (!call) return E_OUTOFMEMORY;
      memcpy(call->function, function, sizeof(function));
      memcpy(call->text, argument, sizeof(argument));
      thread = CreateThread(NULL, 0, CallBackFromThread, call, 0, NULL);
      if (!thread) HeapFree(GetProcessHeap(), 0, call);
      else if (id == 5 && !g_endedInUnload) g_endedInUnload = thread;
      else CloseHandle(thread);
      V_I4(result) = thread ? 0 : -1;
    }
    return S_OK;
  }
  /* "count;locale;flags;exception;first type;then each argument as text" */
  _snwprintf(text, 1024, L"%u;%lx;%u;%d;%d", params->cArgs, (unsigned long)locale, flags,
             exception != NULL, params->cArgs ? V_VT(&params->rgvarg[params->cArgs - 1]) : -1);
  text[1023] = 0;
  for (int i = (int)params->cArgs - 2; i >= 0; --i) {
    VARIANT copy;
    VariantInit(&copy);
    if (SUCCEEDED(VariantChangeType(&copy, &params->rgvarg[i], 0, VT_BSTR))) {
      size_t used = wcslen(text);
      _snwprintf(text + used, 1024 - used, L";%ls", V_BSTR(&copy));
      text[1023] = 0;
    }
    VariantClear(&copy);
  }
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocString(text);
  return S_OK;
}
