// Registered window messages of the container.
//
// A window is changed only by its own thread: other threads post (or
// SendNotifyMessage) one of these messages to it and the window's thread
// does the work. Every message is registered with the system by name
// (RegisterWindowMessageA) by a static initialiser that runs before the
// program's entry, so two running instances obtain the same numbers for the
// same names. The values are written once and only read afterwards, from
// any thread, without a lock. A registration the system refuses leaves 0.
//
// What each message carries in wParam and lParam is documented by the code
// that handles it.
#pragma once

#include <windows.h>

#include <cstddef>

extern UINT CMSG_VYNCCNOTIFY_SYSTEMBROADCAST;
extern UINT CMSG_VYNCCASYNCHLOG;
extern UINT CMSG_SLEEPWML;
extern UINT CMSG_VYNTIMER;
extern UINT CMSG_VYNBLINK;
extern UINT CMSG_VYNTIMERTHREADMSG;
extern UINT CMSG_VYNDESTROYTIMER;
extern UINT CMSG_SHOWPOPUPMENU;
extern UINT CMSG_REFRESHMENU;
extern UINT CMSG_WSA_VYNTCP_EVENTMESSAGE;
extern UINT CMSG_WSA_VYNHTTPSERVER_EVENTMESSAGE;
extern UINT CMSG_DESTROYWND;
extern UINT CMSG_CLOSEWINDOW;
extern UINT CMSG_ADJUSTWINDOWCHILDREN;
extern UINT CMSG_EXECUTEASYNCHSCRIPT;
extern UINT CMSG_VYNPSFINALIZE;
extern UINT CMSG_ATTACHVYNCONTAINER;
extern UINT CMSG_ATTACHEDVYNCONTAINER;
extern UINT CMSG_FIREBEHAVIOREVENT;
extern UINT CMSG_VYNINVOKEINTERFACE;
extern UINT CMSG_VYNINTERFACETHREAD;
extern UINT CMSG_VYNWBHISTORY;
extern UINT CMSG_VYNVBCNAVIGATEASYNCH;
extern UINT CMSG_VETHPROCESSSOURCES;
extern UINT CMSG_VETHPROCESSTARGETS;
extern UINT CMSG_VEFEEDSOURCES;
extern UINT CMSG_VETHFEEDTARGETS;
extern UINT CMSG_VETHSTOP;
extern UINT CMSG_REDRAWWINDOW;
extern UINT CMSG_REDRAWBEHAVIOR;
extern UINT CMSG_NOTIFICATIONAREADUMMY;
extern UINT CMSG_NOTIFICATIONAREA;
extern UINT CMSG_VYNCCNOTIFY;
extern UINT CMSG_VYNCCHOTKEY;
extern UINT CMSG_VYNIBCZOOM;
extern UINT CMSG_VYNIBCPRINT;
extern UINT CMSG_VYNIBCPRINTPREVIEW;
extern UINT CMSG_VYNIBCSHOWPAGESETUP;
extern UINT CMSG_WINDOWADJUSTRELATEDSCROLL;
extern UINT CMSG_WEBBROWSERSCROLLTO;
extern UINT CMSG_VYNSCOPEDOBJECT_THCONSTRUCTOR;
extern UINT CMSG_VYNINVOKEEX;
// "VYNCC Helper Message" (registered, not otherwise used).
extern UINT VYNCCHelperMessage;
// "CIPCMsgBaseOnCommand": commands from the named-pipe service thread to the
// main window.
extern UINT CIPCMsgBaseOnCommand;
extern UINT CMSG_APPBAR;
extern UINT CMSG_APPBARSETPOSITION;

// One registered message: its system name and the variable holding its
// number.
struct RegisteredWindowMessage {
  const char* name;
  const UINT* value;
};

// The table of every registered message in registration order (46 entries).
const RegisteredWindowMessage* RegisteredWindowMessages(size_t* count);

// The system name of a registered message number, or null when the number is
// not one of ours (or is 0). For logs.
const char* RegisteredWindowMessageName(UINT message);
