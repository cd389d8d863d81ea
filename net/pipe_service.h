// The named-pipe service of an instance started with an IPC identity.
//
// The service serves "\\.\pipe\<name>" (one instance, message mode). A
// client connects, writes one JSON message (net/ipc_message.h) of at most
// 32768 bytes and, for a synchronous command, reads the answer on the same
// connection. The server thread hands each message to the target window
// (the hidden main window) with CIPCMsgBaseOnCommand: wParam the service's
// handle in the object-handle table, lParam the id under which the
// IPCMessage waits in an in-process table of posted messages (never a
// pointer: any desktop program can post that message, and an id it makes up
// finds nothing). The window calls IPCOnPipeCommand, which takes the message
// out of the table and answers on the main thread.
//
// Only the current user may open the pipe, and only from this machine. A
// client that connects and then sends nothing is dropped after the read
// time-out. Replies to commands sent with a callback go only to the
// service's reply pipe (the controller's), never to a pipe the sender names;
// a reply that comes back raises the window and page function registered
// with its callback, whatever the reply itself claims. The PipeObject lives
// in a LockedSharedPointer; its last release stops the server thread and
// waits for it, then closes every handle.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "net/ipc_message.h"
#include "runtime/locks.h"
#include "runtime/scoped_handle.h"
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
  // The new callback's name ("%d" of the counter), empty when taken. The
  // reply is handed to handler with low and high as registered here.
  std::string AddCallback(IpcReplyHandler handler = IPCCallbackDispatch, DWORD low = 0, DWORD high = 0);
  IpcReplyHandler FindCallback(const std::string& name);
  int RemoveCallback(const std::string& name);
  std::string ExpandId(const std::string& text) const;

  // Stops the server thread and waits for it (not from the server thread).
  void Stop();

  // Time a connected client has to deliver its message (tests shorten it).
  void SetReadTimeout(DWORD milliseconds) { readTimeout_ = milliseconds; }

  // The one pipe replies to callback commands go to. By default the
  // controller's: a service name "<id>.service" answers "<id>.vyncc"; any
  // other name answers nowhere until one is set.
  void SetReplyPipe(const std::string& pipeName);
  std::string ReplyPipe();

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

  struct Callback {
    IpcReplyHandler handler;
    DWORD low;
    DWORD high;
  };

  HWND target_;
  std::string serviceName_;
  DWORD handle_ = 0;  // own handle in the object-handle table
  ScopedHandle thread_;
  DWORD threadId_ = 0;
  ScopedHandle ready_;      // manual reset: the pipe exists or creating it failed
  ScopedHandle replyDone_;  // auto reset: the main thread answered a synchronous message
  ScopedHandle stopEvent_;  // manual reset: Stop was called
  volatile DWORD lastError_ = 0;
  volatile LONG stop_ = 0;
  volatile LONG listening_ = 0;
  volatile LONG callbackCounter_ = 0;
  DWORD readTimeout_ = kPipeDefaultReadTimeout;
  CriticalSection callbackLock_;  // callbacks_ and replyPipe_
  std::map<std::string, Callback> callbacks_;
  std::string replyPipe_;
};

// Creates the service and its thread, waits until the pipe exists (or
// could not be created). False only when the thread could not start.
bool VYNIPCStartService(PipePointer* out, HWND target, const std::string& serviceName);
std::string PipeServerGetName(const PipePointer& service);

// The CIPCMsgBaseOnCommand branch of the hidden main window: wParam the
// service's handle, lParam the posted message's id. A pair that the table
// does not hold (a forged or stale post) is ignored.
void IPCOnPipeCommand(WPARAM wParam, LPARAM lParam);
// Messages posted and not yet taken (tests).
size_t IPCPostedMessageCount();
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
