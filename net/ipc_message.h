// Messages of the named-pipe service: the IPCMessage record, its typed
// entries (KeyValueList), the JSON text they travel as, and how a received
// command or event becomes a call into the pages of the main container.
//
// A message text is a small JSON object with one-letter members: "t" the
// type letters, "c" the content (command or event name), "cb" the callback
// ("pipe:name:id" on the way out, "name:id" on replies) and "p" the entries.
// String entries travel as Base64, so the writer needs no escaping.
//
// Records are owned by one thread at a time: the pipe server thread creates
// a message and hands it, with ownership, to the main thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/window_object.h"

// Type bits of IPCMessage::flags (the type is flags & kIpcTypeMask).
constexpr DWORD kIpcCommand = 0x01;      // "c"
constexpr DWORD kIpcGet = 0x02;          // "g"
constexpr DWORD kIpcSet = 0x04;          // "s"
constexpr DWORD kIpcEvent = 0x08;        // "e"
constexpr DWORD kIpcReply = 0x10;        // "r"
constexpr DWORD kIpcTypeBits = 0x1F;
constexpr DWORD kIpcTypeMask = 0xFFFFFF;
constexpr DWORD kIpcAsync = 0x80000000;       // "a"
constexpr DWORD kIpcUnanswered = 0x40000000;  // "u"

// Longest event content: the page function is "VYNOnIPC" + content and must
// fit in 64 characters.
constexpr size_t kIpcMaxEventContent = 56;

// Ordered (type, value) pairs.
using KeyValueList = std::vector<std::pair<std::wstring, std::wstring>>;

// Entry kinds answered by KeyValueListTypeOf.
enum KeyValueKind { kKvNone = 0, kKvString = 1, kKvInt = 2, kKvBool = 3, kKvDouble = 4, kKvOther = 5 };

void KeyValueListAddString(KeyValueList* list, const std::string& value);   // type "s", unchanged
void KeyValueListAddWString(KeyValueList* list, const std::wstring& value);  // type "s", unchanged
void KeyValueListAddInt64(KeyValueList* list, long long value);
void KeyValueListAddDouble(KeyValueList* list, double value);
void KeyValueListAddBool(KeyValueList* list, bool value);
// Any other type: value is a JSON value in text form.
void KeyValueListAdd(KeyValueList* list, const std::wstring& type, const std::wstring& value);
int KeyValueListTypeOf(const KeyValueList& list, size_t index);
std::wstring KeyValueListGetWString(const KeyValueList& list, size_t index);
std::string KeyValueListGetString(const KeyValueList& list, size_t index);
long long KeyValueListGetInt64(const KeyValueList& list, size_t index);
double KeyValueListGetDouble(const KeyValueList& list, size_t index);
bool KeyValueListIsTrue(const KeyValueList& list, size_t index);

// System code page conversions and Base64 of texts.
std::wstring StringToWString(const std::string& text);
std::string WStringToString(const std::wstring& text);
std::string Base64EncodeString(const std::string& bytes);
std::string Base64DecodeString(const std::string& text);  // skips characters outside the alphabet

struct IPCMessage {
  DWORD flags = 0;
  HANDLE completionEvent = nullptr;  // not owned: the service's reply-done event
  HANDLE pipe = nullptr;             // not owned: the connection the message came on
  std::string replyPipe;
  std::string callbackName;
  uint64_t callbackId = 0;  // low 32 bits a window, high 32 bits a page function number
  std::string content;
  KeyValueList entries;

  void Reset();
  DWORD Type() const { return flags & kIpcTypeMask; }
  // Base64-decoded entry 0 (empty when there is none).
  std::string GetText() const;
};

// Appends text as a Base64 "s" entry.
void IPCMessageAddText(IPCMessage* message, const std::string& text);

// Text as the inside of a JSON string (quotes, backslashes and control
// characters escaped).
std::string IPCJsonEscape(const std::string& text);
std::string IPCFormatJSONMessage(const IPCMessage& message);
// False only when the text is not JSON (the message is then untouched).
// A text that is JSON but not an object, or has no usable "t", leaves the
// type 0.
bool IPCParseMessage(const std::string& text, IPCMessage* message);
// Appends the entries of member "p"; false when the text is not JSON.
bool JSONToKeyValueList(const std::string& text, KeyValueList* list);

// Entries as page-call arguments ("s" decoded to a string, "i" a 32-bit
// integer, "d" a double, "b" a boolean; other types give none). The caller
// clears the variants (ClearScriptArgs).
void KeyValueListToScriptArgs(const KeyValueList& list, std::vector<VARIANT>* args);
void ClearScriptArgs(std::vector<VARIANT>* args);

// The main container that pipe messages and instance commands are raised
// into: its window and its container. Set by the application when its main
// container changes; read on the main thread. While none is set, the
// container window created as the main one (GetMainContainerWindow) serves.
void SetIpcMainContainer(HWND window, const ContainerPointer& container);
HWND GetIpcMainContainer(ContainerPointer* container);

// Raises a received command or event into the main container's page (main
// thread). reply, when given, is the answer being built (a synchronous
// caller or a callback waits for it). Answers 1 when a page was called.
int IPCDispatchToPage(const IPCMessage& message, IPCMessage* reply, const std::string& serviceName);
