// The named-pipe service of an instance started with an IPC identity.
//
// The service serves "\\.\pipe\<name>" (one instance, message mode). A
// client connects, writes one JSON message (net/ipc_message.h) of at most
// 32768 bytes and, for a synchronous command, reads the answer on the same
// connection. The server thread hands each message to the target window
// (the hidden main window) with CIPCMsgBaseOnCommand: wParam the service's
// handle in the object-handle table, lParam the IPCMessage (ownership
// passes). The window calls IPCOnPipeCommand, which answers on the main
// thread.
//
// Only the current user may open the pipe. A client that connects and then
// sends nothing is dropped after the read time-out. The PipeObject lives in
// a LockedSharedPointer; its last release stops the server thread and waits
// for it, then closes every handle.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "net/ipc_message.h"
#include "runtime/shared_pointer.h"

constexpr DWORD kPipeMessageLimit = 32768;
constexpr DWORD kPipeDefaultReadTimeout = 10000;  // ms a connected client has to send its message

class PipeObject;
using PipePointer = LockedSharedPointer<PipeObject>;

// Handles a reply that arrived for a registered callback (main thread).
// low and high are the callback id's two words.
using IpcReplyHandler = int (*)(PipeObject* service, const IPCMessage& reply, DWORD low, DWORD high);

// The default reply handler: raises the page function named by the high
// word ("%u") into the window of the low word, with the reply's entries as
// arguments.
int IPCCallbackDispatch(PipeObject* service, const IPCMessage& reply, DWORD low, DWORD high);

class PipeObject {
 public:
  PipeObject(HWND target, const std::string& serviceName);
  ~PipeObject();
  PipeObject(const PipeObject&) = delete;
  PipeObject& operator=(const PipeObject&) = delete;

  const std::string& Name() const { return serviceName_; }
  HWND Target() const { return target_; }
  DWORD LastError() const { return lastError_; }
  bool Listening() const { return listening_ != 0; }
  // Waits for the server thread to end (after the own name was written to
  // the pipe, or Stop). Answers true when it ended within the time.
  bool WaitStopped(DWORD milliseconds) const;

  // Sends message to the pipe named pipeName (async bit set for every type
  // but a reply; "%id%" becomes this service's name). 0 written, 1 no pipe,
  // 2 message mode refused, 4 write failed.
  int SendMessage(const std::string& pipeName, IPCMessage* message);
  // Registers a callback, stores its name and id (high:low) in the message
  // and sends it. 1 when no callback name could be made.
  int SendWithCallback(IPCMessage* message, const std::string& pipeName, DWORD low, DWORD high);
  // The new callback's name ("%d" of the counter), empty when taken.
  std::string AddCallback(IpcReplyHandler handler = IPCCallbackDispatch);
  IpcReplyHandler FindCallback(const std::string& name);
  int RemoveCallback(const std::string& name);
  std::string ExpandId(const std::string& text) const;

  // Stops the server thread and waits for it (not from the server thread).
  void Stop();

  // Time a connected client has to deliver its message (tests shorten it).
  void SetReadTimeout(DWORD milliseconds) { readTimeout_ = milliseconds; }

 private:
  friend bool VYNIPCStartService(PipePointer* out, HWND target, const std::string& serviceName);
  friend void IPCHandleMessage(IPCMessage* message, const PipePointer& service);
  static DWORD WINAPI ServerThread(void* parameter);
  void Serve();
  // One connection: read, dispatch, answer. The pipe is connected.
  void HandleConnection(HANDLE pipe);
  // Handles one message (and frees it) for a live service.
  static void HandleMessageOn(PipeObject* pipe, IPCMessage* message);
  // Writes a reply on the connection (main thread), bounded in time.
  static bool WriteReply(HANDLE pipe, const std::string& text);

  HWND target_;
  std::string serviceName_;
  DWORD handle_ = 0;  // own handle in the object-handle table
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HANDLE ready_ = nullptr;      // manual reset: the pipe exists or creating it failed
  HANDLE replyDone_ = nullptr;  // auto reset: the main thread answered a synchronous message
  HANDLE stopEvent_ = nullptr;  // manual reset: Stop was called
  volatile DWORD lastError_ = 0;
  volatile LONG stop_ = 0;
  volatile LONG listening_ = 0;
  volatile LONG callbackCounter_ = 0;
  DWORD readTimeout_ = kPipeDefaultReadTimeout;
  CRITICAL_SECTION callbackLock_;
  std::map<std::string, IpcReplyHandler> callbacks_;
};

// Creates the service and its thread, waits until the pipe exists (or
// could not be created). False only when the thread could not start.
bool VYNIPCStartService(PipePointer* out, HWND target, const std::string& serviceName);
std::string PipeServerGetName(const PipePointer& service);

// The CIPCMsgBaseOnCommand branch of the hidden main window.
void IPCOnPipeCommand(WPARAM wParam, LPARAM lParam);
// Handles one message on the main thread and frees it.
void IPCHandleMessage(IPCMessage* message, const PipePointer& service);

// Messages to the controlling program, whose pipe is the ipcid value
// followed by ".vyncc". The event "OnReady" (answers SendMessage's codes).
int VYNCCNotifyAsReady(PipePointer& service, const std::string& ipcId);
// The command "Message" with text as its entry; the controller's reply
// raises the page function numbered function into page (callback id
// function:page).
int VYNCCSendServiceMessage(PipePointer& service, const std::string& ipcId, const std::string& text, HWND page,
                            DWORD function);

// Client side: a read/write handle to "\\.\pipe\<name>" (waiting up to 300
// times 100 ms while it is busy), or INVALID_HANDLE_VALUE.
HANDLE OpenPipeClient(const std::string& pipeName);
// Writes text as one message: 0, 1 no pipe, 2 message mode refused, 4 write failed.
int SendTextToPipe(const std::string& text, const std::string& pipeName);
