// Commands between running instances.
//
// A sender writes an InstanceCommandHeader and its payload into a named,
// page-file-backed file mapping ("VYNCC." + the target's identity text, in
// the session's "Local\" namespace from Vista on), notifies the target's
// hidden main window with CMSG_VYNCCNOTIFY (wParam the mapping size, lParam
// the command id) and polls the state word until the target marks it done.
// The target answers in the same mapping.
//
// The mapping is reachable by any process of the session: the receiver
// trusts neither the size in wParam nor the texts in the payload; it reads
// and writes only inside the view it really mapped.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// Command ids.
constexpr LONG kInstanceGetInfo = -1;      // GETINFO
constexpr LONG kInstanceHandOver = -2;     // VYNCCMC_VYNCCINSTANCEMSG
                                           // 0 and above: USER commands
constexpr LONG kInstanceStateSent = 0;
constexpr LONG kInstanceStateBusy = 1;
constexpr LONG kInstanceStateDone = 2;     // VYNCCMR_STATE_DONE
constexpr DWORD kInstanceSendWait = 1;     // VYNCCIPCSendCommand flag: wait for the answer
constexpr size_t kInstanceUserPayload = 65536;

#pragma pack(push, 1)
struct InstanceCommandHeader {
  int32_t versionMajor;  // 3
  int32_t versionMinor;  // 1
  int32_t build;         // 707
  int32_t senderWindow;  // informational
  int32_t state;
  int32_t returnCode;
};
static_assert(sizeof(InstanceCommandHeader) == 24, "header layout");
constexpr size_t kInstanceRecordOverhead = sizeof(InstanceCommandHeader) + 1;  // header and terminator

// The GETINFO answer, at the start of the payload.
struct InstanceInfoRecord {
  int32_t applicationId;
  char applicationName[1025];
  char applicationVersion[513];
  char applicationVersionName[514];
  int32_t publisherId;
  int32_t signedFlag;
  int32_t descriptorWord;
  char containerVersion[65];
  char executablePath[261];
  char platformVersion[66];
};
#pragma pack(pop)
static_assert(sizeof(InstanceInfoRecord) == 2460, "info layout");

// "VYNCC Instance Name: "<name>", VYNCC GUID: "{...}"".
std::string VYNCCInstanceIdentityText(const std::string& instanceName);
// "VYNCC." + identity ("Local\" first on Vista and later).
std::string VYNCCInstanceMappingName(const std::string& identityText);

// The identity text this process answers to (empty: no identity; commands
// are then not answered). Set by the application area when it creates or
// closes its identity.
void SetInstanceIdentity(const std::string& identityText);
std::string GetInstanceIdentity();

// Fills the application part of the GETINFO answer (id, names, publisher,
// signature); the container's own fields are written afterwards. Null
// leaves them zero.
using InstanceInfoProvider = void (*)(InstanceInfoRecord* record);
void SetInstanceInfoProvider(InstanceInfoProvider provider);

// Exclusive sections of the process (named objects holding the process id).
HANDLE VYNCCIPCEnterSection();
void VYNCCIPCLeaveSection(HANDLE section);
HANDLE VYNCCEnterTextExtentsSection();
HANDLE VYNCCEnterProcessSection();
// Releases and closes a mutex section (text extents, process); none: nothing.
void VYNCCLeaveMutexSection(HANDLE section);

// Sends a command to the instance whose hidden main window is target and
// whose identity is identityText. length -1 takes the text length of
// message. With kInstanceSendWait the answer replaces the first length
// bytes of message. Answers the header after a completed exchange, or null.
std::unique_ptr<InstanceCommandHeader> VYNCCIPCSendCommand(const std::string& identityText, long length,
                                                           HWND target, LONG commandId, char* message,
                                                           DWORD timeoutMs, DWORD flags);

// The CMSG_VYNCCNOTIFY branch of the hidden main window (its thread).
void VYNCCIPCReceiveCommand(WPARAM mappingSize, LPARAM commandId);
