// System area: input, screen and text extents laid out by the page.
#include "script/area_system_input.h"

#include <cstdlib>
#include <string>

#include "net/instance_command.h"
#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/path_resolve.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/variant_helpers.h"
#include "script/image_resize.h"
#include "script/page_call.h"
#include "script/screenshot.h"
#include "script/script_args.h"
#include "script/system_area.h"
#include "script/text_encoding.h"
#include "ui/skin_defs.h"
#include "ui/skin_draw.h"
#include "ui/textout.h"
#include "ui/window_object.h"

namespace {

// Answers page calls about the cursor, buttons, keys, screen and text sizes, and runs image
// resizing and screenshots. A handler that answers a list calls Succeed first and then appends its
// values behind the status; one that answers a single number clears answersList and sets status.
// Returning early leaves the status the call came with, which the page sees as a failure. HTML
// measuring differs from the rest in calling back into the page's own script.
constexpr char kMeasureFunction[] = "VYNCC59877CC3064B4bf9BCFB725899B35512_VYNCalculateTextRect";

void GetCursorPosition(SystemAreaCall* call) {
  POINT point = {};
  if (!GetCursorPos(&point)) return;
  ContainerPointer container = ContainerOfArgument(call->Arg(0));
  // Without a container in the argument the point stays in screen coordinates; with one it becomes
  // relative to that window's client area.
  if (container.IsSet() && container->window) ScreenToClient(container->window, &point);
  call->Succeed();
  call->AddInt(point.x);
  call->AddInt(point.y);
}

void GetButtonsState(SystemAreaCall* call) {
  bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  // GetAsyncKeyState reports physical buttons, so swapped buttons are mapped back here: the first
  // value is always the primary button, whichever side it is on.
  int primary = swapped ? VK_RBUTTON : VK_LBUTTON;
  int secondary = swapped ? VK_LBUTTON : VK_RBUTTON;
  call->Succeed();
  JSArrayInsertBool(&call->list, (GetAsyncKeyState(primary) & 0x8000) ? 1 : 0, kListAppend);
  JSArrayInsertBool(&call->list, (GetAsyncKeyState(secondary) & 0x8000) ? 1 : 0, kListAppend);
}

void SimulateKeyboardEvent(SystemAreaCall* call) {
  call->answersList = false;
  // keybd_event takes the key as one byte, so 0x125 is sent as 0x25, the left arrow.
  int key = call->Int(0) & 0xFF;
  // The extended flag tells the arrow and editing keys from their twins on the numeric keypad. One
  // call sends one half of a keystroke: down, or up if the second argument is true.
  DWORD flags = (IsExtendedVirtualKey(key) ? KEYEVENTF_EXTENDEDKEY : 0) |
                (call->Bool(1) ? KEYEVENTF_KEYUP : 0);
  keybd_event(static_cast<BYTE>(key), static_cast<BYTE>(MapVirtualKeyA(key, 0)), flags, 0);
  call->status = kStatusNoError;
}

void GetKeyState(SystemAreaCall* call) {
  call->answersList = false;
  // The sign is kept, so a key held down answers a negative number: 0x8000 becomes -32768.
  call->status = static_cast<SHORT>(GetAsyncKeyState(call->Int(0)));
}

void GetScreenInfo(SystemAreaCall* call) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  POINT origin = {0, 0};
  HMONITOR primary = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  if (!primary || !GetMonitorInfoA(primary, &info)) return;
  call->Succeed();
  // The order is what the page relies on: five metrics, then position and size of the primary
  // monitor and of its work area, 13 values behind the status.
  for (int metric : {SM_CMONITORS, SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, SM_CXVIRTUALSCREEN,
                     SM_CYVIRTUALSCREEN}) {
    call->AddInt(GetSystemMetrics(metric));
  }
  for (const RECT* rect : {&info.rcMonitor, &info.rcWork}) {
    call->AddInt(rect->left);
    call->AddInt(rect->top);
    call->AddInt(rect->right - rect->left);
    call->AddInt(rect->bottom - rect->top);
  }
}

void GetSystemScrollInfo(SystemAreaCall* call) {
  call->Succeed();
  for (int metric : {SM_CXHSCROLL, SM_CYHSCROLL, SM_CXVSCROLL, SM_CYVSCROLL}) {
    call->AddUInt(static_cast<ULONG>(GetSystemMetrics(metric)));
  }
}

// Measures a text with the container's own text renderer, on the device
// context of the top-level window above the caller's container.
void CalculateTextExtents(SystemAreaCall* call) {
  RECT rect = {};
  SKINParseRect(call->Text(1).c_str(), &rect);
  ContainerPointer container;
  VYNGetContainerOfWindow(call->object->OwnerWindow(), &container);
  HWND window = container.IsSet() && container->window ? container->window : call->object->OwnerWindow();
  WindowPointer top;
  VYNGetTopLevelWindowParam(window, &top);
  if (!top.IsSet()) return;
  ScopedWindowDC dc(top->window);
  TextOutPaint paint;
  paint.dc = dc.get();
  std::string text = call->Text(0);
  // Measuring and wrapping are forced on top of the page's flags. The renderer writes the extent
  // back into rect, so the box passed in sets the wrap width: a 40 pixel box makes a long text
  // taller.
  DWORD flags = static_cast<DWORD>(call->Int(2)) | kTextOutMeasure | kTextOutWrap;
  VYNTextOutDraw(nullptr, &paint, text.c_str(), &rect, SKINGetDefaultFontFace(), GetDefaultSystemFontSize(),
                 0xFFFFFFFF, flags);
  call->Succeed();
  call->AddInt(rect.right - rect.left);
  call->AddInt(rect.bottom - rect.top);
}

void CalculateHTMLTextExtents(SystemAreaCall* call) {
  ContainerPointer container;
  VYNGetContainerOfWindow(call->object->OwnerWindow(), &container);
  if (!container.IsSet()) return;
  // Held only around the page call. There is no return between entering and leaving, and a new one
  // would have to leave the section first.
  HANDLE section = VYNCCEnterTextExtentsSection();
  JSARRAY arguments;
  JSArrayInsertWideString(&arguments, call->Wide(0).c_str(), kListAppend);
  JSArrayInsertWideString(&arguments, call->Wide(1).c_str(), kListAppend);
  JSArrayInsertLong(&arguments, call->Int(2), kListAppend);
  VARIANT answer;
  VariantInit(&answer);
  HRESULT hr = VYNCallPageFunction(container, kMeasureFunction, &arguments, &answer, 0);
  VYNCCLeaveMutexSection(section);
  std::string text;
  // A failed call or an answer that is no string leaves text empty; the missing comma then ends
  // the handler before Succeed. "120,30" gives 120 and 30.
  if (SUCCEEDED(hr) && V_VT(&answer) == VT_BSTR && V_BSTR(&answer)) {
    text = WideToAnsi(std::wstring(V_BSTR(&answer), SysStringLen(V_BSTR(&answer))));
  }
  VariantClear(&answer);
  size_t comma = text.find(',');
  if (comma == std::string::npos) return;
  call->Succeed();
  call->AddInt(atol(text.substr(0, comma).c_str()));
  call->AddInt(atol(text.substr(comma + 1).c_str()));
}

void ResizeImage(SystemAreaCall* call) {
  call->answersList = false;
  // With the last argument true the aspect is kept: a 200x100 image asked for at 50x999 comes out
  // as 50x25.
  if (ResizeImageFile(call->Wide(0), call->Wide(1), call->Int(2), call->Int(3), call->Bool(4))) {
    call->status = kStatusNoError;
  }
}

void TakeScreenshot(SystemAreaCall* call) {
  char* resolved = VariantToResolvedPath(call->Arg(0), 0, TRUE);
  std::string path = resolved ? resolved : "";
  MemFree(resolved);
  // Runs the user's selection and returns when it is over. Escape gives code 303, passed to the
  // page as the status; a URL is refused with 2 before the selection shows.
  LONG code = TakeScreenshotToFile(path);
  if (code == 0) {
    call->Succeed();
  } else {
    call->Fail(code);
  }
}

const SystemAreaMember kSystemInputMembers[] = {
    {1081, L"VYNResizeImage", 5, 5, ResizeImage},
    {20710, L"VYNTakeScreenshot", 1, 1, TakeScreenshot},
    {1091, L"VYNCalculateTextExtents", 3, 3, CalculateTextExtents},
    {1065, L"VYNCalculateHTMLTextExtents", 3, 3, CalculateHTMLTextExtents},
    {1070, L"VYNGetScreenInfo", 0, 0, GetScreenInfo},
    {1393, L"VYNGetSystemScrollInfo", 0, 0, GetSystemScrollInfo},
    {1400, L"VYNGetCursorPos", 1, 1, GetCursorPosition},
    {1401, L"VYNGetButtonsState", 0, 0, GetButtonsState},
    {1450, L"VYNSimulateKeyboardEvent", 2, 2, SimulateKeyboardEvent},
    {1451, L"VYNGetKeyState", 1, 1, GetKeyState},
};

}  // namespace

// Covers Page Up to the Down arrow (0x21 to 0x28), Insert and Delete.
bool IsExtendedVirtualKey(int key) { return (key >= 0x21 && key <= 0x28) || key == 0x2D || key == 0x2E; }

HRESULT SystemInputAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemInputMembers, sizeof(kSystemInputMembers) / sizeof(kSystemInputMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
