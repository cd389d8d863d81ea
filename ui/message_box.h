// Message boxes: the container's own skinned replacement of the system's
// MessageBox ("VYNCC MessageBox Window"), with button sets, an optional
// input control (edit line, drop-down list, slider, image), a check box, a
// link line, a details popup and an image.
//
// VYNShowMessageBox packs a request into a VYNMESSAGEBOX record, creates the
// box window with it and either runs a modal loop until the box is gone
// (the answer is then read from the record) or returns at once with the
// box window (asynchronous request; the window then owns the record and
// frees it when it is destroyed). A record always lives until its window is
// gone: a modal box whose loop ends early (a quit request) is destroyed
// before its record is freed.
//
// Threads: a box belongs to the thread that asked for it, which must run a
// message queue; its modal loop dispatches all of that thread's messages.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/heap.h"
#include "ui/window_object.h"

constexpr char kMessageBoxWindowClassName[] = "VYNCC MessageBox Window";
constexpr char kVYNMESSAGEBOXTag[] = "+VYNMESSAGEBOX";
constexpr char kPropMessageBoxData[] = "MESSAGEBOX::DATA";
constexpr char kPropMessageBoxChildModal[] = "MESSAGEBOX::CHILDMODAL";
constexpr char kPropPlainText[] = "PLAIN";
constexpr char kPropPasswordMagic[] = "PASSWORDMAGICNUMBER";
// The value of "PASSWORDMAGICNUMBER" that lets the box read a password edit.
constexpr UINT_PTR kPasswordMagicNumber = 0x5650574Du;

// Control ids.
constexpr int kBoxTextId = 5000;
constexpr int kBoxDetailsId = 5011;
constexpr int kBoxInputId = 5012;
constexpr int kBoxFirstButtonId = 5013;
constexpr int kBoxSecondButtonId = 5014;
constexpr int kBoxThirdButtonId = 5015;
constexpr int kBoxCheckId = 5016;
constexpr int kBoxLinkId = 5017;
constexpr int kBoxImageId = 5018;

// Style bits.
constexpr DWORD kBoxStyleButtons = 0xF;
constexpr DWORD kBoxStyleNoImage = 0xF0;
constexpr DWORD kBoxStyleDefault = 0xF00;
constexpr DWORD kBoxStyleAppModal = 0x1000;
constexpr DWORD kBoxStyleOwnerFree = 0x2000;
constexpr DWORD kBoxStyleWrap = 0x10000;
constexpr DWORD kBoxStyleFocusInput = 0x20000;
constexpr DWORD kBoxStyleTopmost = 0x40000;
constexpr DWORD kBoxStyleOverOwner = 0x80000;
// Flag bits.
constexpr DWORD kBoxFlagHidden = 0x04;
constexpr DWORD kBoxFlagAsync = 0x08;
constexpr DWORD kBoxFlagPlain = 0x20;
constexpr DWORD kBoxFlagChildModal = 0x40;
// Result of a box closed without a choice.
constexpr LONG kBoxResultClosed = 8;

struct VYNMESSAGEBOX : TaggedRecord {
  HWND box = nullptr;
  HWND owner = nullptr;
  HWND parent = nullptr;
  DWORD style = 0;
  DWORD flags = 0;
  char* message = nullptr;  // every text: MemAlloc, never null after filling
  char* title = nullptr;
  char* first = nullptr;
  char* second = nullptr;
  char* third = nullptr;
  char* checkBox = nullptr;
  char* input = nullptr;
  char* link = nullptr;
  char* details = nullptr;
  char* image = nullptr;
  char* callbackName = nullptr;
  StoredVariant* callbackValue = nullptr;
  LONG result = 0;
  LONG checkState = 0;
  char* resultText = nullptr;
  // Windows disabled for an application-modal box, enabled again at the end.
  std::vector<HWND> disabled;
  LONG ownerBlocked = 0;
  // The window whose window object has the box as its modal child, until
  // the box ends.
  HWND modalOf = nullptr;

  VYNMESSAGEBOX() : TaggedRecord(kVYNMESSAGEBOXTag) {}
  ~VYNMESSAGEBOX();
  VYNMESSAGEBOX(const VYNMESSAGEBOX&) = delete;
  VYNMESSAGEBOX& operator=(const VYNMESSAGEBOX&) = delete;
};

bool IsVYNMessageBoxRecord(const void* record);
// The record of a box window (validated), or null.
VYNMESSAGEBOX* MessageBoxRecordOfWindow(HWND box);

// A request: texts may be null (stored as empty texts).
struct MessageBoxRequest {
  HWND owner = nullptr;
  const char* message = nullptr;
  const char* details = nullptr;
  const char* title = nullptr;
  DWORD style = 0;
  DWORD flags = 0;
  const char* first = nullptr;
  const char* second = nullptr;
  const char* third = nullptr;
  const char* input = nullptr;
  const char* checkBox = nullptr;
  const char* link = nullptr;
  const char* image = nullptr;
  StoredVariant* callbackValue = nullptr;  // taken over
  const char* callbackName = nullptr;
};
struct MessageBoxAnswer {
  LONG checkState = 0;
  char* text = nullptr;  // MemAlloc copy of the typed value, or null; the caller frees it (MessageBoxFreeText)
  HWND box = nullptr;    // asynchronous request: the box window
};

// A typed text (a password may be one) is cleared before its block goes:
// MessageBoxWipeText writes zero over the text and answers it;
// MessageBoxFreeText wipes and frees it (null does nothing).
char* MessageBoxWipeText(char* text);
void MessageBoxFreeText(char* text);

// Shows a box. Modal: the chosen button's result (0 when no box could be
// made), with the check state and typed text in answer. Asynchronous: 1 and
// answer->box, or 0 when no window could be made.
LONG VYNShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer* answer);

// How boxes reach the script layer: makeBoxHandle answers a handle object
// (kind 26) for the box window with one reference, or null. Installed at
// start-up; called on the box's thread.
struct MessageBoxScriptHooks {
  void* context = nullptr;
  IDispatch* (*makeBoxHandle)(void* context, HWND box) = nullptr;
};
void SetMessageBoxScriptHooks(const MessageBoxScriptHooks& hooks);

// Registers / unregisters the window class. 1 when registered (or it was).
int RegisterMessageBoxWindowClass();
void UnregisterMessageBoxWindowClass();

// Reads the input control's value and the check state into the record. 1.
int VYNMessageBoxCollectInput(HWND box);
// Places the box over a window (or centred on its monitor). 1.
int VYNMessageBoxPlace(HWND box, HWND over, DWORD flags);
// Centres a window on its monitor's work area; shows it unless flags has 4
// or it is visible. 1.
int VYNWindowCenterOnMonitor(HWND window, DWORD flags);
// Right and bottom edges of the work area of the monitor of the window (or
// of its first visible parent or owner). 1 when a monitor was found.
int VYNGetMonitorExtent(POINT* out, HWND window);
// Places a box shown child-modal over the window ("MESSAGEBOX::CHILDMODAL")
// over it again after the window moved or was sized. 1 when there was one.
int VYNMessageBoxRefit(HWND window);
// Keeps a child-modal box centred over a window that changed size. 1.
int VYNWindowRelayoutOnSize(HWND window);

// The plain system alert of diagnostics: the formatted text (at most 1024
// bytes) with the heading and an empty line in front and every tab removed,
// in a system message box captioned "Alert" with an OK button and no owner.
// Returns 1.
int VYNAlertf(const char* heading, const char* format, ...);
// The text VYNAlertf shows for an already formatted message.
std::string FormatAlertText(const char* heading, const char* message);

// Parsed input description "type, width, height, style, value".
struct MessageBoxInputSpec {
  char type[16] = {};   // "WEBBROWSER", "IMAGE", "EDIT", "COMBOBOX", "TRACKBAR" or ""
  LONG width = 0;
  LONG height = 0;
  DWORD style = 0;
  bool complete = false;  // all four commas were there
  char* value = nullptr;  // MemAlloc, unquoted; null when incomplete
};
void MessageBoxParseInput(const char* text, MessageBoxInputSpec* out);
