// System area: tips.
#include "script/area_system_tips.h"

#include <commctrl.h>

#include <cstring>

#include "runtime/heap.h"
#include "runtime/text.h"
#include "script/handle_object.h"
#include "script/system_area.h"
#include "ui/window_object.h"
#include "ui/window_tips.h"

namespace {

// Gives script four calls to create, show, hide and destroy tooltips that the program places
// itself. SystemTipAreaDispatch passes the member table to the family dispatcher; CreateTip makes
// a TipRecord and answers with its handle, and the other members find the record again through the
// handle in argument 0. The handle's value and the tracking list both point at that record, so
// CloseTip has to cut both links before it frees it. A member that returns without reaching
// Succeed leaves the call failed.
constexpr int kHostControlId = 2000;

// The tool description and its text, owned by the tip's handle record.
struct TipRecord {
  HWND tooltip = nullptr;
  TOOLINFOA tool = {};
  // Heap copy that tool.lpszText points at; ShowTip replaces it and CloseTip frees it.
  char* text = nullptr;
  LONG options = 0;
  // The record of the page's handle, for the script object a click hands
  // to the page; let go when the tip closes.
  HandlePointer self;
};

// Hook for the tracking list, with the record as its context. It makes a new handle object over
// the tip's existing handle record, so closing that object closes this same tip.
IDispatch* TipEventObject(void* context) {
  auto* tip = static_cast<TipRecord*>(context);
  if (!tip->self.IsSet()) return nullptr;
  return static_cast<IDispatchEx*>(VYNCreateHandleObjectFor(tip->self, MemberGroupPointer()));
}

// Close hook of the tip handle kind. Zeroing the value first makes a repeated close stop at the
// null check and makes TipOf refuse the handle from then on.
void CloseTip(VYNHANDLE* handle) {
  TipRecord* tip = reinterpret_cast<TipRecord*>(handle->value);
  handle->value = 0;
  if (!tip) return;
  // Off the list first: the window may outlive the record on another thread.
  if (tip->tooltip) VYNRemoveTrackingTip(tip->tooltip);
  tip->self.Reset();
  if (tip->tooltip && IsWindow(tip->tooltip)) {
    // DestroyWindow works only on the thread that created the window. From another thread WM_CLOSE
    // is posted instead, and the window goes when its own thread handles the message.
    if (GetWindowThreadProcessId(tip->tooltip, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(tip->tooltip);
    } else {
      PostMessageA(tip->tooltip, WM_CLOSE, 0, 0);
    }
  }
  MemFree(tip->text);
  delete tip;
}

void InstallTipsCloser() {
  static volatile LONG installed = 0;
  // InterlockedExchange returns the previous value, so the first caller sees 0 and sets the hooks
  // while later calls see 1 and skip them.
  if (InterlockedExchange(&installed, 1) == 0) SetHandleKindHooks(kHandleKindTip, {nullptr, [](void*, VYNHANDLE* handle) { CloseTip(handle); }, nullptr});
}

// Gives null for an argument that is no handle, for a handle of another kind and for a closed tip,
// whose value is 0. The caller supplies the HandlePointer so that the handle record stays held
// while the tip is in use.
TipRecord* TipOf(SystemAreaCall* call, HandlePointer* record) {
  VYNGetHandleObject(call->Arg(0), record);
  if (!record->IsSet() || (*record)->kind != kHandleKindTip) return nullptr;
  return reinterpret_cast<TipRecord*>((*record)->value);
}

void CreateTip(SystemAreaCall* call) {
  InstallTipsCloser();
  HWND top = VYNGetTopLevelWindow(call->object->OwnerWindow());
  HWND host = top ? GetDlgItem(top, kHostControlId) : nullptr;
  if (!host) return;
  LONG options = call->Int(0);
  // Bit 0 of the options adds 0x40 to the style: options 1 gives 0x80000051, options 0 gives
  // 0x80000011.
  DWORD style = (options & 1) ? 0x80000051 : 0x80000011;
  HWND tooltip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", nullptr, style, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  if (!tooltip) return;
  auto* tip = new TipRecord;
  tip->tooltip = tooltip;
  tip->options = options;
  tip->tool.cbSize = sizeof(TOOLINFOA);
  // A tracking tool does not react to the mouse; it appears, moves and hides through the TTM_TRACK
  // messages that ShowTip and HideTip send.
  tip->tool.uFlags = TTF_TRACK;
  tip->tool.hwnd = host;
  // The control identifies a tool by hwnd and uId together, so both must stay unchanged for later
  // messages to find it.
  tip->tool.uId = reinterpret_cast<UINT_PTR>(tip);
  SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tip->tool));
  // A maximum width is what lets a tooltip break its text into lines. The screen width holds until
  // ShowTip is given a width of its own.
  SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
  CVYNDispatchEx* handle = VYNCreateHandleObject(nullptr, host, kHandleKindTip,
                                                 reinterpret_cast<uintptr_t>(tip),
                                                 reinterpret_cast<uintptr_t>(tip), MemberGroupPointer());
  // The variant just borrows the handle to look up its record. It is not cleared, since that would
  // release the reference still needed below.
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_DISPATCH;
  V_DISPATCH(&value) = static_cast<IDispatchEx*>(handle);
  VYNGetHandleObject(&value, &tip->self);
  TrackingTip listed;
  listed.tooltip = tooltip;
  // The list gets the address of the tool inside the record, so the record must not move or be
  // freed while it is listed.
  listed.tool = &tip->tool;
  listed.host = host;
  listed.options = static_cast<DWORD>(options);
  listed.hooks = {tip, TipEventObject};
  VYNAddTrackingTip(listed);
  VYNSubclassTrackingTip(tooltip);
  call->Succeed();
  JSArrayInsertDispatch(&call->list, static_cast<IDispatchEx*>(handle), kListAppend);
  handle->Release();
}

// The tip's colours from layer 0 of the page window's skin: the state
// value is the background, the state object (enabled, else disabled) the
// text.
void ApplySkinColours(TipRecord* tip) {
  WindowPointer window;
  VYNGetTopLevelWindowParam(tip->tool.hwnd, &window);
  if (!window.IsSet() || !window->skin.IsSet()) return;
  VYNBASESKIN* skin = window->skin.Get();
  LONG state = IsWindowEnabled(tip->tool.hwnd) ? 0 : 0x10000000;
  // The mask keeps the 24 colour bits of a COLORREF: 0xFF102030 becomes 0x102030.
  DWORD back = SKINGetLayerStateValue(0, skin, 0) & 0xFFFFFF;
  DWORD text = SKINGetLayerStateObject(0, skin, state) & 0xFFFFFF;
  SendMessageA(tip->tooltip, TTM_SETTIPBKCOLOR, back, 0);
  SendMessageA(tip->tooltip, TTM_SETTIPTEXTCOLOR, text, 0);
}

void ShowTip(SystemAreaCall* call) {
  HandlePointer record;
  TipRecord* tip = TipOf(call, &record);
  if (!tip) return;
  POINT point = {};
  GetCursorPos(&point);
  LONG x = call->Int(3), y = call->Int(4);
  // -1 keeps the cursor's coordinate, separately for x and y: (-1, 40) shows the tip at the
  // cursor's x and at y 40.
  if (x != -1) point.x = x;
  if (y != -1) point.y = y;
  if (!(tip->options & kTipSystemColours)) ApplySkinColours(tip);
  int icon = 0;
  std::string title;
  ParseTipTitle(call->Text(1), &icon, &title);
  // The optional sixth argument is a width in pixels. Without it, or below 1, the width set
  // earlier stays in force.
  if (call->Count() == 6 && call->Int(5) >= 1) {
    SendMessageA(tip->tooltip, TTM_SETMAXTIPWIDTH, 0, call->Int(5));
  }
  SendMessageA(tip->tooltip, TTM_SETTITLEA, icon, reinterpret_cast<LPARAM>(title.c_str()));
  MemFree(tip->text);
  tip->text = StrDuplicate(call->Text(2).c_str(), 0);
  tip->tool.lpszText = tip->text;
  SendMessageA(tip->tooltip, TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tip->tool));
  // Position is set before activation, so the tip does not first appear at its previous place.
  SendMessageA(tip->tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
  SendMessageA(tip->tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tip->tool));
  call->Succeed();
}

void HideTip(SystemAreaCall* call) {
  HandlePointer record;
  TipRecord* tip = TipOf(call, &record);
  if (!tip) return;
  SendMessageA(tip->tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tip->tool));
  call->Succeed();
}

void DestroyTip(SystemAreaCall* call) {
  HandlePointer record;
  if (!TipOf(call, &record)) return;
  if (VYNCloseHandleObject(true, record)) call->Succeed();
}

const SystemAreaMember kSystemTipsMembers[] = {
    {1066, L"VYNCreateTip", 1, 1, CreateTip},
    {1067, L"VYNShowTip", 5, 6, ShowTip},
    {1068, L"VYNHideTip", 1, 1, HideTip},
    {1069, L"VYNDestroyTip", 1, 1, DestroyTip},
};

std::string TrimmedTipText(const std::string& text) {
  // Once a first non-blank is found, the search from the end must succeed too. For "  Bad" first
  // is 2 and last is 4, giving length 3; text of blanks gives an empty string.
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void ParseTipTitle(const std::string& entry, int* icon, std::string* title) {
  *icon = 0;
  const char* found = StrFindCharOutsideQuotesOne(',', entry.c_str(), 0, 1);
  size_t comma = found ? static_cast<size_t>(found - entry.c_str()) : std::string::npos;
  if (comma == std::string::npos) {
    *title = entry;
    return;
  }
  // The part before the comma is dropped from the title even when it names no icon: "other, Plain"
  // gives icon 0 and "Plain". Case and blanks around the word do not matter.
  std::string word = TrimmedTipText(entry.substr(0, comma));
  if (_stricmp(word.c_str(), "info") == 0) *icon = 1;
  if (_stricmp(word.c_str(), "warning") == 0) *icon = 2;
  if (_stricmp(word.c_str(), "error") == 0) *icon = 3;
  *title = TrimmedTipText(entry.substr(comma + 1));
}

HRESULT SystemTipAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemTipsMembers, sizeof(kSystemTipsMembers) / sizeof(kSystemTipsMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
