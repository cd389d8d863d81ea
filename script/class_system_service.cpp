// System service objects (VYNSystemService) and the service functions.
#include "script/class_system_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/service_pipe.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/class_regkey.h"
#include "script/class_support.h"
#include "script/return_object.h"
#include "script/text_encoding.h"
#include "ui/message_loop.h"


namespace {

// Lets page script install, start, stop, query, remove and talk to a Windows service whose names
// come from the path of its executable. SystemServiceObjectDispatch is the way in: a construct
// call builds an instance and fills its ServiceData, and later method calls read that record and
// go to Install, Repeat, QueryInfo or Invoke. Install and Repeat put a retry window around single
// attempts such as InstallSystemService and StopSystemService. Invoke bypasses the service manager
// and uses a named pipe called after the service. The outcome of an operation reaches the page as
// a return object, with the system error beside it.
enum ServiceMember : DISPID {
  kInstall = 1,
  kStart = 2,
  kInvoke = 3,
  kServiceStop = 4,
  kUninstall = 5,
  kQueryInfo = 6,
};

// The dispatch accepts the numbers from kInstall to kQueryInfo, and the constructor registers 6
// entries by a literal count. A new member has to be added in all of these places.
const ClassMember kSystemServiceMembers[] = {
    {kInstall, L"Install", kMemberKindMethod},  {kStart, L"Start", kMemberKindMethod},
    {kInvoke, L"Invoke", kMemberKindMethod},    {kServiceStop, L"Stop", kMemberKindMethod},
    {kUninstall, L"Uninstall", kMemberKindMethod}, {kQueryInfo, L"QueryInfo", kMemberKindMethod},
};

// Repeat tries about every 500 ms until more than 10000 ms have passed, roughly 20 tries. A round
// of Install waits twice, so it gets about half as many.
constexpr DWORD kRetryWindowMs = 10000;
constexpr DWORD kRetryStepMs = 500;
// ReadServicePipeAnswer reads up to this many bytes at once, so the buffer handed to it must be at
// least this large.
constexpr int kPipeAnswerBytes = 65536;

// Belongs to the object's nativeRecord: allocated by the register housekeeping call, filled on
// construction, deleted by the destroy call. The quotes keep a path with spaces together as one
// program name on the service's command line.
struct ServiceData {
  std::string path;  // in double quotes
  LONG number = 0;
  std::string serviceName;
  std::string displayName;
};

ServiceData* SystemServiceDataOf(CVYNDispatchEx* object) {
  return static_cast<ServiceData*>(object->nativeRecord);
}

// Scoped service-control handles.
struct ScHandle {
  SC_HANDLE value = nullptr;
  explicit ScHandle(SC_HANDLE h) : value(h) {}
  ~ScHandle() {
    if (value) CloseServiceHandle(value);
  }
  // A copy would close the same handle a second time.
  ScHandle(const ScHandle&) = delete;
  ScHandle& operator=(const ScHandle&) = delete;
};

// Deletes the service's registry key without asking the service manager. Install and Repeat turn
// to it after the retry window has run out.
void HardUninstall(const std::string& name) {
  std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + name;
  RegDeleteKeyTree(HKEY_LOCAL_MACHINE, key.c_str());
}

// Takes over the reference to out in both branches, so callers must not use it afterwards.
HRESULT Answer(VARIANT* result, CVYNDispatchEx* out) {
  if (!result) {
    out->Release();
    return S_OK;
  }
  return AnswerObject(result, out);
}

// The service of that name, if any, as the install sees it.
enum class ServiceOwner { kNone, kThisExecutable, kAnother };

std::string Unquoted(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  return StrUnquote(buffer.data());
}

// Whose binary the service of that name runs: a service that shares the
// executable's base name but runs another binary is not this object's.
ServiceOwner OwnerOfService(const char* name, const std::string& quotedPath) {
  ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  // Without the manager nothing is known about the name. Install then keeps retrying, but its hard
  // uninstall stays barred because that requires kThisExecutable.
  if (!manager.value) return ServiceOwner::kNone;
  ScHandle service(OpenServiceA(manager.value, name, SERVICE_QUERY_CONFIG));
  if (!service.value) {
    // Any failure other than a missing service, such as denied access, counts as another program's
    // service, so a doubtful one is left alone.
    return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceOwner::kNone : ServiceOwner::kAnother;
  }
  DWORD needed = 0;
  // This first call is expected to fail; it is made for the size it stores in needed.
  QueryServiceConfigA(service.value, nullptr, 0, &needed);
  if (needed == 0) return ServiceOwner::kAnother;
  // The strings of the configuration lie in this same buffer, so config is valid only while the
  // buffer lives.
  std::vector<char> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(service.value, config, needed, &needed) || !config->lpBinaryPathName) {
    return ServiceOwner::kAnother;
  }
  const std::string binary = Unquoted(config->lpBinaryPathName), own = Unquoted(quotedPath);
  // Both sides are unquoted first, so a quoted and an unquoted spelling of one path are equal, and
  // case is ignored as in Windows file names.
  return lstrcmpiA(binary.c_str(), own.c_str()) == 0 ? ServiceOwner::kThisExecutable : ServiceOwner::kAnother;
}

// Creates the service, and on failure removes an earlier copy and creates it again until that
// works or the window ends. The last code becomes both the value and the system code of the
// answer, with 0 for success.
HRESULT Install(CVYNDispatchEx* object, ServiceData* data, VARIANT* result) {
  DWORD start = GetTickCount();
  DWORD code = InstallSystemService(data->serviceName.c_str(), data->displayName.c_str(),
                              data->path.c_str());
  while (code != 0) {
    // Only a service that runs this very executable is taken away to make
    // room; another program's service of the same name stays.
    ServiceOwner owner = OwnerOfService(data->serviceName.c_str(), data->path);
    if (owner == ServiceOwner::kAnother) {
      LogPrintf("InstallService: \"%s\" belongs to another program: left as it is", data->serviceName.c_str());
      break;
    }
    LogPrintf("InstallService: Trying soft uninstall...");
    StopSystemService(data->serviceName.c_str());
    // DeleteService only marks a service; its entry goes once it has stopped and the last handle
    // to it is closed. Hence one wait after the stop and another before the next create.
    SleepWML(kRetryStepMs);
    if (UninstallSystemService(data->serviceName.c_str())) {
      LogPrintf("InstallService: Soft uninstall suceeded...");
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 512 ms.
    if (GetTickCount() - start > kRetryWindowMs) {
      // With kNone the loop ends with the error of the last create; the registry is touched only
      // when the name is known to run this executable.
      if (owner != ServiceOwner::kThisExecutable) break;
      LogPrintf("InstallService: Trying hard uninstall...");
      HardUninstall(data->serviceName);
      code = InstallSystemService(data->serviceName.c_str(), data->displayName.c_str(),
                            data->path.c_str());
      break;
    }
    SleepWML(kRetryStepMs);
    code = InstallSystemService(data->serviceName.c_str(), data->displayName.c_str(),
                          data->path.c_str());
  }
  return Answer(result, VYNCreateReturnObject(object->OwnerWindow(), static_cast<LONG>(code), 0,
                                              code, 1));
}

// Serves Start, Stop and Uninstall, which differ only in the step they repeat. The step runs at
// least once, and the first success ends the loop.
HRESULT Repeat(CVYNDispatchEx* object, ServiceData* data, DISPID member, VARIANT* result) {
  // Another program's service of the same name is not this object's to remove.
  if (member == kUninstall &&
      OwnerOfService(data->serviceName.c_str(), data->path) == ServiceOwner::kAnother) {
    LogPrintf("UninstallService: \"%s\" belongs to another program: left as it is",
              data->serviceName.c_str());
    // Refused without a retry: value 0 with ERROR_ACCESS_DENIED as the system code.
    return Answer(result, VYNCreateReturnObject(object->OwnerWindow(), 0, 1, ERROR_ACCESS_DENIED, 4));
  }
  DWORD start = GetTickCount();
  BOOL done = FALSE;
  DWORD error = 0;
  for (;;) {
    if (member == kStart) {
      done = StartSystemService(data->serviceName.c_str());
    } else if (member == kServiceStop) {
      done = StopSystemService(data->serviceName.c_str());
    } else {
      done = UninstallSystemService(data->serviceName.c_str());
    }
    error = GetLastError();  // before the waits and the hard uninstall change it
    if (done) break;
    if (GetTickCount() - start > kRetryWindowMs) {
      // The hard uninstall does not set done, so the page still gets a failure with the error of
      // the last ordinary attempt.
      if (member == kUninstall) {
        LogPrintf("UninstallService: Trying hard uninstall...");
        HardUninstall(data->serviceName);
      }
      break;
    }
    SleepWML(kRetryStepMs);
  }
  // StartService returns before the service is up, so the answer is held back half a second to let
  // it begin running.
  if (member == kStart && done) SleepWML(kRetryStepMs);
  return Answer(result, VYNCreateReturnObject(object->OwnerWindow(), done ? 1 : 0, 1, error, 4));
}

HRESULT QueryInfo(CVYNDispatchEx* object, ServiceData* data, VARIANT* result) {
  CVYNDispatchEx* out =
      VYNCreateReturnObject(object->OwnerWindow(), 0, 1, static_cast<ULONG>(-1), 4);
  ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  // Without a manager the service handle stays null, and both failures share the branch that
  // reports the last error.
  ScHandle service(manager.value ? OpenServiceA(manager.value, data->serviceName.c_str(),
                                                SERVICE_QUERY_STATUS)
                                 : nullptr);
  SERVICE_STATUS_PROCESS status = {};
  DWORD needed = 0;
  if (service.value &&
      QueryServiceStatusEx(service.value, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                           sizeof(status), &needed)) {
    DispatchExSetResult(out, 1, 1, GetLastError(), 4);
    // Indexed by dwCurrentState, which runs from SERVICE_STOPPED (1) to SERVICE_PAUSED (7), so
    // slot 0 is only a filler. A value outside that range leaves the answer without a State.
    static const char* const kStates[] = {nullptr,         "Stopped",         "Start Pending",
                                          "Stop Pending",  "Running",         "Contine Pending",
                                          "Pause Pending", "Paused"};
    if (status.dwCurrentState >= 1 && status.dwCurrentState <= 7) {
      VYNAddStringPropertyA(out, L"State", kStates[status.dwCurrentState]);
    }
  } else {
    // Both handles are still open here, so closing them cannot overwrite the error of the call
    // that failed.
    DispatchExSetResult(out, 0, 1, GetLastError(), 4);
  }
  return Answer(result, out);
}

// Sends "command, arguments" as one request and expects "code,data" back. With code 0 the data
// becomes the Data property; with another code it is read as a system error number. For example,
// "0,ready" gives Data "ready", while "1,5" gives code 1 with system error 5.
HRESULT Invoke(CVYNDispatchEx* object, ServiceData* data, DISPPARAMS* params, VARIANT* result) {
  char* command = ScriptArgAnsi(params, 0);
  char* arguments = ScriptArgAnsi(params, 1);
  std::string request = std::string(command) + ", " + arguments;
  MemFree(command);
  MemFree(arguments);
  // This code stands when the pipe cannot be opened. Once it is open, 309 stands until an answer
  // has been read.
  LONG code = 104;
  std::string answerData;
  bool hasData = false;
  HANDLE pipe = GetPipeHandle("\\\\.\\pipe\\" + data->serviceName);
  if (pipe && pipe != INVALID_HANDLE_VALUE) {
    ScopedHandle owned(pipe);
    // In message mode one read ends at the end of one message, so an answer is not run together
    // with the next.
    DWORD mode = PIPE_READMODE_MESSAGE;
    code = 309;
    std::vector<char> buffer(kPipeAnswerBytes + 4, 0);
    int read = -1;
    if (SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) && SendToPipe(pipe, request)) {
      read = ReadServicePipeAnswer(buffer.data(), pipe);
    }
    if (read >= 0) {
      // The answer arrives as UTF-16, so the byte count is halved; an odd last byte is dropped, 7
      // bytes giving 3 characters.
      std::wstring wide(reinterpret_cast<const wchar_t*>(buffer.data()),
                        static_cast<size_t>(read) / 2);
      std::string answer = WideToAnsi(wide);
      // Only the first comma separates, so "0,a,b" gives the data "a,b". Without a comma the whole
      // text is taken as the code.
      size_t comma = answer.find(',');
      code = atol(answer.substr(0, comma).c_str());
      if (comma != std::string::npos) {
        answerData = answer.substr(comma + 1);
        hasData = true;
      }
    }
  }
  // -1 stays in place unless a failing answer brought its own error number.
  ULONG systemError = static_cast<ULONG>(-1);
  if (code != 0 && hasData && !answerData.empty()) {
    systemError = static_cast<ULONG>(atol(answerData.c_str()));
  }
  CVYNDispatchEx* out = VYNCreateReturnObject(object->OwnerWindow(), code, 0, systemError, 1);
  if (code == 0 && !answerData.empty()) VYNAddStringPropertyA(out, L"Data", answerData.c_str());
  return Answer(result, out);
}

HRESULT ConstructSystemService(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  // Services exist only on the NT family.
  if (!IsWindowsNT()) {
    return Answer(result, VYNCreateReturnObject(classObject->OwnerWindow(), 503, 0, static_cast<ULONG>(-1), 4));
  }
  CVYNDispatchEx* instance =
      NewClassInstance(classObject, VYNSystemServiceGetDispID, SystemServiceObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  // The instance already exists at this point, so leaving early has to release it.
  if (ScriptArgCount(params) != 2) {
    instance->Release();
    return DISP_E_BADPARAMCOUNT;
  }
  // Relies on the register housekeeping call having made the record while the instance was being
  // created.
  ServiceData* data = SystemServiceDataOf(instance);
  char* path = VariantToResolvedPath(ScriptArg(params, 0), 260, TRUE);
  std::string plain = path ? path : "";
  MemFree(path);
  data->number = VariantToInt(ScriptArg(params, 1));
  ServiceNamesOfPath(plain, &data->displayName, &data->serviceName);
  data->path = "\"" + plain + "\"";
  RegisterClassMembers(instance, kSystemServiceMembers, 6);
  DispatchExSetResult(instance, 1, 1, 0, 0);
  return AnswerObject(result, instance);
}

}  // namespace

// Takes the file name after the last backslash and cuts it at its last dot: "C:\Apps\My
// Agent.v2.exe" gives the display name "My Agent.v2" and the service name "My_Agent.v2". The
// display name is limited to 262 characters and the service name to 260.
void ServiceNamesOfPath(const std::string& path, std::string* displayName,
                        std::string* serviceName) {
  size_t slash = path.rfind('\\');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.resize(dot);
  if (file.size() > 262) file.resize(262);
  *displayName = file;
  std::string name = file.substr(0, 260);
  // Invoke builds the pipe name from the service name as well, so a change to this rule would miss
  // services already installed and their pipes.
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  *serviceName = name;
}

// Makes one attempt and returns 0 or an error that is never 0. The service is registered to start
// with the system but is not started here.
DWORD InstallSystemService(const char* name, const char* displayName, const char* path) {
  ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager.value) {
    DWORD error = GetLastError();
    LogPrintf("InstallService: xOpenSCManager [FAILED] Path: \"%s\", Name: \"%s\", "
              "DisplayName: \"%s\", Error: %d",
              path, name, displayName, static_cast<int>(error));
    // 0 means success to the callers, so a failure without an error code is given one.
    return error ? error : ERROR_ACCESS_DENIED;
  }
  ScHandle service(CreateServiceA(manager.value, name, displayName, SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                  SERVICE_ERROR_IGNORE, path, nullptr, nullptr, nullptr, nullptr,
                                  nullptr));
  if (service.value) return 0;
  DWORD error = GetLastError();
  LogPrintf("InstallService: Path: \"%s\", Name: \"%s\", DisplayName: \"%s\", Result: %d", path,
            name, displayName, static_cast<int>(error));
  return error ? error : ERROR_GEN_FAILURE;
}

namespace {

// Runs one control step on the named service: opens the manager and the
// service with the access, then the step. Errors in `accepted` (zero ends
// the list) count as success, at the open and at the step; other failures
// are logged under the label.
BOOL ControlNamedServiceOnce(const char* label, const char* name, DWORD access,
                             BOOL (*step)(SC_HANDLE service, void* context), void* context,
                             const DWORD* accepted, DWORD* failure) {
  // Zero ends the list and so cannot be an accepted error itself. A null list accepts nothing.
  auto isAccepted = [&](DWORD error) {
    for (const DWORD* code = accepted; code && *code; ++code) {
      if (*code == error) return true;
    }
    return false;
  };
  ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.value) {
    *failure = GetLastError();
    LogPrintf("%s: xOpenSCManager [FAILED] \"%s\", Error: %d", label, name, static_cast<int>(*failure));
    return FALSE;
  }
  ScHandle service(OpenServiceA(manager.value, name, access));
  if (!service.value) {
    *failure = GetLastError();
    // The goal may already be met when the open fails: stopping or removing a service that does
    // not exist ends here as a success.
    if (isAccepted(*failure)) return TRUE;
    LogPrintf("%s: xOpenService [FAILED] \"%s\", Error: %d", label, name, static_cast<int>(*failure));
    return FALSE;
  }
  if (step(service.value, context)) return TRUE;
  *failure = GetLastError();
  if (isAccepted(*failure)) return TRUE;
  LogPrintf("%s: \"%s\", Result: %d", label, name, static_cast<int>(*failure));
  return FALSE;
}

// As above; a failure leaves its own system error as the thread's last
// error (the log and the closing of the handles do not change it).
BOOL ControlNamedService(const char* label, const char* name, DWORD access,
                         BOOL (*step)(SC_HANDLE service, void* context), void* context,
                         const DWORD* accepted) {
  DWORD failure = 0;
  if (ControlNamedServiceOnce(label, name, access, step, context, accepted, &failure)) return TRUE;
  // Both handles were closed when the inner function returned, so nothing overwrites the error
  // before Repeat reads it with GetLastError.
  SetLastError(failure);
  return FALSE;
}

BOOL DeleteStep(SC_HANDLE service, void*) { return DeleteService(service); }
BOOL StartStep(SC_HANDLE service, void*) { return StartServiceA(service, 0, nullptr); }
// Success means the stop request was delivered; the service may still be shutting down when this
// returns.
BOOL StopStep(SC_HANDLE service, void*) {
  SERVICE_STATUS status = {};
  return ControlService(service, SERVICE_CONTROL_STOP, &status);
}

}  // namespace

BOOL UninstallSystemService(const char* name) {
  // Both errors mean that the service is gone or on its way out, so a second uninstall while the
  // first still waits for open handles counts as done.
  static const DWORD kAccepted[] = {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_MARKED_FOR_DELETE, 0};
  return ControlNamedService("UninstallService", name, DELETE | SERVICE_QUERY_STATUS, DeleteStep,
                             nullptr, kAccepted);
}

BOOL StartSystemService(const char* name) {
  // A missing service is not in this list, so Start on one fails and Repeat keeps trying it for
  // the whole window.
  static const DWORD kAccepted[] = {ERROR_SERVICE_ALREADY_RUNNING, 0};
  return ControlNamedService("StartService", name, SERVICE_START, StartStep, nullptr, kAccepted);
}

BOOL StopSystemService(const char* name) {
  // A service that is missing or already stopped counts as stopped, which lets Install call this
  // without checking first.
  static const DWORD kAccepted[] = {ERROR_SERVICE_DOES_NOT_EXIST, ERROR_SERVICE_NOT_ACTIVE,
                                    ERROR_SHUTDOWN_IN_PROGRESS, 0};
  return ControlNamedService("StopService", name, SERVICE_STOP, StopStep, nullptr, kAccepted);
}

// Returns the number of bytes read, which may be 0, or -1 when no answer came. A broken pipe ends
// the wait at once because nothing more can arrive; other errors are retried after 100 ms, so 10
// attempts add up to about a second of waiting.
int ReadServicePipeAnswer(char* buffer, HANDLE pipe, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    DWORD read = 0;
    if (ReadFile(pipe, buffer, kPipeAnswerBytes, &read, nullptr)) return static_cast<int>(read);
    if (GetLastError() == ERROR_BROKEN_PIPE) return -1;
    Sleep(100);
  }
  return -1;
}

HRESULT VYNSystemServiceGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                                  DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT SystemServiceObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale,
                                    WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO* exception, IServiceProvider* caller) {
  // Cleared before any check, so a call that is turned down leaves an empty result and not an
  // undefined one.
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    // The arguments of register and destroy calls look the same; CallState alone tells them apart,
    // and other states change nothing.
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new ServiceData;
    } else if (object->CallState() == kCallStateDestroy) {
      delete SystemServiceDataOf(object);
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  // Taken before the member checks, because a construct call creates a new object and is not
  // addressed to one of the numbered methods.
  if (IsConstructCall(flags)) return ConstructSystemService(object, params, result);
  ServiceData* data = SystemServiceDataOf(object);
  if (!data || member < kInstall || member > kQueryInfo || !IsMethodCall(flags)) {
    return DISP_E_MEMBERNOTFOUND;
  }
  UINT count = ScriptArgCount(params);
  // Invoke takes two or three arguments and the other methods none; a surplus argument is refused,
  // not ignored.
  if (member == kInvoke ? (count < 2 || count > 3) : count != 0) return DISP_E_BADPARAMCOUNT;
  switch (member) {
    case kInstall:
      return Install(object, data, result);
    case kInvoke:
      return Invoke(object, data, params, result);
    case kQueryInfo:
      return QueryInfo(object, data, result);
    // Start, Stop and Uninstall arrive here. Repeat treats any number other than the first two as
    // an uninstall, so a new member needs its own case above.
    default:
      return Repeat(object, data, member, result);
  }
}
