/* A plug-in library for the plug-in tests: it answers the names "Echo" and
   "Path". Echo describes the arguments it received; Path answers the PATH
   the process has during the call. Initialisation is refused while the
   environment variable VYNCC_TEST_PLUGIN_REFUSE is set; uninitialisation sets
   VYNCC_TEST_PLUGIN_DOWN. */
#include <windows.h>
#include <oaidl.h>
#include <stdio.h>
#include <wchar.h>

static void* g_record = NULL;

__declspec(dllexport) BOOL WINAPI VYNPlugInInitialize(HWND window, void* record) {
  (void)window;
  if (GetEnvironmentVariableA("VYNCC_TEST_PLUGIN_REFUSE", NULL, 0)) return FALSE;
  g_record = record;
  return TRUE;
}

__declspec(dllexport) void WINAPI VYNPlugInUninitialize(void) {
  SetEnvironmentVariableA("VYNCC_TEST_PLUGIN_DOWN", "1");
}

__declspec(dllexport) HRESULT WINAPI VYNInterfaceGetIDsOfNames(REFIID iid, LPOLESTR* names,
                                                              UINT count, LCID locale,
                                                              DISPID* id) {
  (void)iid;
  (void)locale;
  if (count != 1 || !names || !names[0]) return E_INVALIDARG;
  if (wcscmp(names[0], L"Echo") == 0) {
    *id = 1;
    return S_OK;
  }
  if (wcscmp(names[0], L"Path") == 0) {
    *id = 2;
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
