// System area: plug-in libraries.
#include "script/area_system_plugins.h"

#include <map>
#include <string>
#include <vector>

#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/variant_helpers.h"
#include "script/handle_object.h"
#include "script/page_call.h"
#include "script/system_area.h"
#include "ui/window_object.h"

namespace {

constexpr char kPluginTag[] = "+VYNPLUGIN";

CriticalSection& CallLock() {
  static CriticalSection lock;
  return lock;
}
std::map<DWORD, VYNHANDLE*>& Calls() {
  static std::map<DWORD, VYNHANDLE*> calls;
  return calls;
}
DWORD g_nextCall = 0;

// Plug-ins with calls running, and how many: a plug-in closed meanwhile (a
// page that unloads it from inside its own call-back) is freed when its last
// call has returned, never while its code is on the stack.
struct Busy {
  int calls = 0;
  bool closed = false;
};
std::map<VYNPLUGIN*, Busy>& BusyPlugins() {
  static std::map<VYNPLUGIN*, Busy> busy;
  return busy;
}

void FreePlugin(VYNPLUGIN* plugin) {
  if (plugin->module) {
    plugin->uninitialize = reinterpret_cast<void(WINAPI*)()>(
        GetProcAddress(plugin->module, "VYNPlugInUninitialize"));
    if (plugin->uninitialize) {
      // The plug-in ends its threads here; one may be calling this page.
      UnservedSpanGuard span;
      plugin->uninitialize();
    }
    FreeLibrary(plugin->module);
  }
  delete plugin;
}

void ClosePlugin(VYNHANDLE* handle) {
  VYNPLUGIN* plugin;
  {
    // Read and cleared under the call lock: a call starting meanwhile
    // either finds the plug-in gone or is counted before it is freed.
    SectionLock lock(CallLock());
    plugin = reinterpret_cast<VYNPLUGIN*>(handle->value);
    if (!plugin) return;
    handle->value = 0;
    auto it = BusyPlugins().find(plugin);
    if (it != BusyPlugins().end()) {
      it->second.closed = true;
      return;
    }
  }
  FreePlugin(plugin);
}

// Marks a call into the plug-in as over; the last call out frees a plug-in
// closed meanwhile.
void LeavePluginCall(VYNPLUGIN* plugin) {
  bool free = false;
  {
    SectionLock lock(CallLock());
    Busy& busy = BusyPlugins()[plugin];
    busy.calls -= 1;
    if (busy.calls == 0) {
      free = busy.closed;
      BusyPlugins().erase(plugin);
    }
  }
  if (free) FreePlugin(plugin);
}

void InstallPluginsCloser() {
  static volatile LONG installed = 0;
  if (InterlockedExchange(&installed, 1) == 0) {
    SetHandleKindHooks(kHandleKindPlugin, {nullptr, [](void*, VYNHANDLE* handle) { ClosePlugin(handle); }, nullptr});
  }
}

template <typename T>
void Bind(HMODULE module, const char* name, T* slot) {
  *slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void LoadPlugin(SystemAreaCall* call) {
  InstallPluginsCloser();
  char* resolved = VariantToResolvedPath(call->Arg(0), 0, TRUE);
  std::string path = resolved ? resolved : "";
  MemFree(resolved);
  // Full paths only: a bare name would be looked for along the search path.
  if (path.empty() || !IsAbsolutePath(path.c_str()) || path.size() >= 264 ||
      !FileExistsExt(path.c_str())) {
    return;
  }
  VYNPLUGIN* plugin = new VYNPLUGIN;
  memcpy(plugin->path, path.c_str(), path.size() + 1);
  plugin->module = LoadLibraryExA(plugin->path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  BOOL accepted = FALSE;
  if (plugin->module) {
    Bind(plugin->module, "VYNPlugInInitialize", &plugin->initialize);
    Bind(plugin->module, "VYNInterfaceGetIDsOfNames", &plugin->getIDsOfNames);
    Bind(plugin->module, "VYNInterfaceInvoke", &plugin->invoke);
    plugin->self = plugin;
    if (plugin->initialize) accepted = plugin->initialize(call->ContainerWindow(), plugin);
  }
  if (!accepted) {
    if (plugin->module) FreeLibrary(plugin->module);
    delete plugin;
    return;
  }
  CVYNDispatchEx* handle =
      VYNCreateHandleObject(nullptr, call->object->OwnerWindow(), kHandleKindPlugin,
                            reinterpret_cast<uintptr_t>(plugin), reinterpret_cast<uintptr_t>(plugin),
                            MemberGroupPointer());
  call->Succeed();
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(handle), kListAppend);
  handle->Release();
}

bool PluginOf(SystemAreaCall* call, HandlePointer* record) {
  VYNGetHandleObject(call->Arg(0), record);
  return record->IsSet() && record->Get()->kind == kHandleKindPlugin && record->Get()->value;
}

void UnloadPlugin(SystemAreaCall* call) {
  call->answersList = false;
  HandlePointer record;
  if (!PluginOf(call, &record)) return;
  if (VYNCloseHandleObject(false, record)) call->status = kStatusNoError;
}

// Marks a call into the plug-in of the record as running, under the call
// lock so that a close cannot free the plug-in in between; null when the
// record holds no plug-in any more.
VYNPLUGIN* EnterPluginCall(const HandlePointer& record) {
  SectionLock lock(CallLock());
  VYNPLUGIN* plugin = reinterpret_cast<VYNPLUGIN*>(record->value);
  if (plugin) ++BusyPlugins()[plugin].calls;
  return plugin;
}

void CallFunction(SystemAreaCall* call) {
  if (call->Count() < 2) return;
  HandlePointer record;
  if (!PluginOf(call, &record)) return;
  const VARIANT* nameArg = call->Arg(1);
  if (!nameArg || V_VT(nameArg) != VT_BSTR) return;
  VYNPLUGIN* plugin = EnterPluginCall(record);
  if (!plugin) return;
  // From here on the plug-in stays loaded until this call is over, its
  // name lookup included.
  struct Leave {
    VYNPLUGIN* plugin;
    ~Leave() { LeavePluginCall(plugin); }
  } leave{plugin};
  if (!plugin->getIDsOfNames || !plugin->invoke) return;
  LPOLESTR name = V_BSTR(nameArg);
  DISPID member = DISPID_UNKNOWN;
  if (FAILED(plugin->getIDsOfNames(IID_NULL, &name, 1, 0x800, &member))) return;

  // The call record of this one call.
  auto* callRecord = new PluginCallHandle(plugin, call->object->OwnerWindow());
  DWORD number;
  {
    SectionLock lock(CallLock());
    do {
      number = ++g_nextCall;
    } while (number == 0 || Calls().count(number));
    Calls()[number] = callRecord;
  }

  UINT count = call->Count() - 1;
  std::vector<VARIANT> arguments(count);
  for (VARIANT& item : arguments) VariantInit(&item);
  V_VT(&arguments[count - 1]) = VT_UI4;
  V_UI4(&arguments[count - 1]) = number;
  for (UINT page = 2; page < call->Count(); ++page) {
    // Page argument `page` is the plug-in's argument page - 1; arrays hold
    // arguments last-first.
    VariantCopy(&arguments[count - 1 - (page - 1)], const_cast<VARIANT*>(call->Arg(page)));
  }
  DISPPARAMS params = {arguments.data(), nullptr, count, 0};
  VARIANT answer;
  VariantInit(&answer);
  UINT argumentError = 0;
  plugin->invoke(member, IID_NULL, 0x800, DISPATCH_METHOD, &params, &answer, nullptr,
                 &argumentError);
  {
    SectionLock lock(CallLock());
    Calls().erase(number);
  }
  delete callRecord;
  call->Succeed();
  JSArrayAppendVariant(&call->list, &answer);
  VariantClear(&answer);
  for (VARIANT& item : arguments) VariantClear(&item);
}

const SystemAreaMember kSystemPluginsMembers[] = {
    {60000, L"VYNLoadPlugin", 2, 2, LoadPlugin},
    {60001, L"VYNUnloadPlugin", 2, 2, UnloadPlugin},
    {60002, L"VYNCallFunctionFromPlugin", 0, 0xFFFF, CallFunction},
};

}  // namespace

VYNPLUGIN::VYNPLUGIN() : TaggedRecord(kPluginTag) {}

PluginCallHandle::PluginCallHandle(VYNPLUGIN* plugin, HWND owner) {
  kind = kHandleKindPlugin;
  value = reinterpret_cast<uintptr_t>(plugin);
  ownerWindow = owner;
}

bool PluginCallRecordFind(DWORD number, VYNHANDLE** record) {
  SectionLock lock(CallLock());
  auto it = Calls().find(number);
  if (it == Calls().end()) return false;
  if (record) *record = it->second;
  return true;
}

HRESULT SystemPluginAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemPluginsMembers, sizeof(kSystemPluginsMembers) / sizeof(kSystemPluginsMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
