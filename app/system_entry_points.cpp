/*
 * Resolves a fixed list of Windows functions at run time and keeps their addresses in one
 * process-wide array. A constant table ties each function to its library and its array slot.
 * Binding walks the table in order and fills the slots; lookup by name reads them back, so it
 * gives null until binding has reached that row.
 */
#include "app/system_entry_points.h"

#include <cstring>

#include "runtime/process_log.h"

namespace {

// One slot per entry point of the table below.
FARPROC g_slots[40] = {};

// Each index must be unique and below 40: if two rows shared one, both names would end up with the
// later row's pointer.
#define ENTRY(library, name, index) {library, name, &g_slots[index]}

// Rows of one library stand together, so that binding loads it once for the whole run of rows.
const SystemEntryPoint kTable[] = {
    {"RICHED20.DLL", nullptr, nullptr},
    ENTRY("PSAPI.DLL", "GetProcessMemoryInfo", 0),
    ENTRY("KERNEL32.DLL", "SetProcessWorkingSetSize", 1),
    ENTRY("KERNEL32.DLL", "GetVolumeNameForVolumeMountPointA", 2),
    ENTRY("USER32.DLL", "GetLastInputInfo", 3),
    ENTRY("USER32.DLL", "SetLayeredWindowAttributes", 4),
    ENTRY("USER32.DLL", "UpdateLayeredWindow", 5),
    ENTRY("USER32.DLL", "AllowSetForegroundWindow", 6),
    ENTRY("SHELL32.DLL", "SHFormatDrive", 7),
    ENTRY("SETUPAPI.DLL", "CM_Get_Parent", 8),
    ENTRY("SETUPAPI.DLL", "CM_Get_Device_IDA", 9),
    ENTRY("ADVAPI32.DLL", "CreateProcessWithLogonW", 10),
    ENTRY("ADVAPI32.DLL", "QueryServiceStatusEx", 11),
    ENTRY("ADVAPI32.DLL", "QueryServiceStatus", 12),
    ENTRY("ADVAPI32.DLL", "DeleteService", 13),
    ENTRY("ADVAPI32.DLL", "CreateServiceA", 14),
    ENTRY("ADVAPI32.DLL", "ControlService", 15),
    ENTRY("ADVAPI32.DLL", "OpenSCManagerA", 16),
    ENTRY("ADVAPI32.DLL", "OpenServiceA", 17),
    ENTRY("ADVAPI32.DLL", "StartServiceA", 18),
    ENTRY("ADVAPI32.DLL", "CloseServiceHandle", 19),
    ENTRY("ADVAPI32.DLL", "OpenProcessToken", 20),
    ENTRY("ADVAPI32.DLL", "GetTokenInformation", 21),
    ENTRY("ADVAPI32.DLL", "LookupAccountSidA", 22),
    ENTRY("ADVAPI32.DLL", "AllocateAndInitializeSid", 23),
    ENTRY("ADVAPI32.DLL", "CheckTokenMembership", 24),
    ENTRY("ICMP.DLL", "IcmpCreateFile", 25),
    ENTRY("ICMP.DLL", "IcmpCloseHandle", 26),
    ENTRY("ICMP.DLL", "IcmpSendEcho", 27),
    ENTRY("DNSAPI.DLL", "DnsQuery_A", 28),
    ENTRY("DNSAPI.DLL", "DnsRecordListFree", 29),
    ENTRY("NETAPI32.DLL", "NetStatisticsGet", 30),
    ENTRY("NETAPI32.DLL", "NetApiBufferFree", 31),
    ENTRY("URLMON.DLL", "CoInternetSetFeatureEnabled", 32),
    ENTRY("DSOUND.DLL", "DllGetClassObject", 33),
};

#undef ENTRY

}  // namespace

const SystemEntryPoint* SystemEntryPointTable(int* count) {
  if (count) *count = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));
  return kTable;
}

int BindSystemEntryPoints() {
  HMODULE module = nullptr;
  const char* loaded = nullptr;
  for (const SystemEntryPoint& entry : kTable) {
    // A change of library name starts a new load; the fifteen ADVAPI32.DLL rows, for example,
    // share one. The modules are not freed, because the bound pointers lead into them.
    if (!loaded || _stricmp(loaded, entry.library) != 0) {
      module = LoadLibraryA(entry.library);
      loaded = entry.library;
      if (!module) {
        LogPrintf("BindSystemEntryPoints: [FAILED] \"%s\" cannot be loaded - ErrorCode: %lu", entry.library,
                  GetLastError());
        return 0;
      }
    }
    // A row without a name has a null slot too, so it must be skipped before the slot is written.
    if (!entry.name) continue;
    *entry.slot = GetProcAddress(module, entry.name);
    if (!*entry.slot) {
      LogPrintf("BindSystemEntryPoints: [FAILED] \"%s\" has no \"%s\"", entry.library, entry.name);
      return 0;
    }
  }
  return 1;
}

FARPROC SystemEntryPointAddress(const char* name) {
  if (!name) return nullptr;
  for (const SystemEntryPoint& entry : kTable) {
    // Only the function name is compared, and letter case counts, so a name may stand in the table
    // once.
    if (entry.name && strcmp(entry.name, name) == 0) return *entry.slot;
  }
  return nullptr;
}
