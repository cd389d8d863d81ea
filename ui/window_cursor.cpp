/*
 * Chooses the cursor a window shows and keeps the counted override that can replace it. Requests
 * are window properties, while the override and its count live in the window object of the
 * top-level window. VYNSetWindowCursor changes that count and then calls VYNApplyWindowCursor,
 * which prefers an override found on the way up the parents to the requests. For a request, the
 * skin's cursor is taken before the system's.
 */
#include "ui/window_cursor.h"

#include "ui/window_object.h"

namespace {

HCURSOR SystemCursor(LPCSTR id) { return LoadCursorA(nullptr, id); }

HCURSOR SkinOrSystem(const SkinPointer& skin, int kind, LPCSTR id) {
  HCURSOR cursor = WindowSkinCursor(skin, kind);
  return cursor ? cursor : SystemCursor(id);
}

bool HasProp(HWND window, const char* name) { return GetPropA(window, name) != nullptr; }

}  // namespace

int VYNGetWindowCursorKind(HWND window) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet()) return kCursorNone;
  // With several requests set, hand is reported before wait and wait before arrow.
  if (HasProp(window, kPropHandCursor)) return kCursorHand;
  if (HasProp(window, kPropWaitCursor)) return kCursorWait;
  if (HasProp(window, kPropArrowCursor)) return kCursorArrow;
  // The override (a modal or busy state) counts before the class cursor.
  HCURSOR current = object->overrideCursor;
  if (!current) current = reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR));
  SkinPointer skin;
  VYNGetWindowParam(window, &skin);
  const struct {
    int kind;
    LPCSTR system;
  } kKinds[] = {{kCursorHand, IDC_HAND}, {kCursorWait, IDC_WAIT}, {kCursorArrow, IDC_ARROW}};
  for (const auto& entry : kKinds) {
    HCURSOR cursor = WindowSkinCursor(skin, entry.kind);
    if (!cursor) cursor = SystemCursor(entry.system);
    // Handles are compared, which works for system cursors because LoadCursorA returns the same
    // shared handle each time. Where the skin has a cursor for a kind, only that one is compared.
    if (cursor && cursor == current) return entry.kind;
  }
  return kCursorNone;
}

int VYNApplyWindowCursor(HWND window) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet()) {
    // A subclassed child (the page's view among them) shows what its
    // top-level window's overrides and its own cursor requests ask for,
    // from the top-level window's skin.
    HWND top = VYNGetTopLevelWindow(window);
    if (!top || top == window) return 0;
    VYNGetWindowObject(top, &object);
    if (!object.IsSet()) return 0;
  }
  // The search starts at the window itself, so the nearest override wins, and it returns before
  // any request is looked at.
  for (HWND current = window; current; current = VYNGetParentWindow(current)) {
    WindowPointer owner;
    VYNGetWindowObject(current, &owner);
    if (owner.IsSet() && owner->overrideCursor) {
      SetCursor(owner->overrideCursor);
      return 1;
    }
  }
  SkinPointer skin;
  VYNGetWindowParam(object->window ? object->window : window, &skin);
  HCURSOR cursor = nullptr;
  // Arrow is tested first here, then hand, then wait; only the window's own properties count.
  if (HasProp(window, kPropArrowCursor)) {
    cursor = SkinOrSystem(skin, kCursorArrow, reinterpret_cast<LPCSTR>(IDC_ARROW));
  } else if (HasProp(window, kPropHandCursor)) {
    cursor = SkinOrSystem(skin, kCursorHand, reinterpret_cast<LPCSTR>(IDC_HAND));
  } else if (HasProp(window, kPropWaitCursor)) {
    cursor = SkinOrSystem(skin, kCursorWait, reinterpret_cast<LPCSTR>(IDC_WAIT));
  }
  if (!cursor) return 0;
  SetCursor(cursor);
  return 1;
}

int VYNSetWindowCursor(HCURSOR cursor, HWND window) {
  HWND top = VYNGetTopLevelWindow(window);
  if (!top) return 0;
  if (!cursor) {
    RemovePropA(top, kPropHandCursor);
    RemovePropA(top, kPropWaitCursor);
    RemovePropA(top, kPropArrowCursor);
  }
  WindowPointer object;
  VYNGetWindowObject(top, &object);
  if (object.IsSet()) {
    // Every set is one use, so nested modal states release in turn.
    if (cursor) {
      // Two sets give a count of 2; the first null leaves 1 and the cursor stays, the second gives
      // 0 and clears it. In between, the cursor set last remains.
      ++object->overrideCount;
      object->overrideCursor = cursor;
    } else {
      // A release without a matching set leaves the count at 0.
      if (object->overrideCount > 0) --object->overrideCount;
      if (object->overrideCount == 0) object->overrideCursor = nullptr;
    }
  }
  int result = VYNApplyWindowCursor(top);
  POINT point = {};
  // Putting the pointer where it already is makes the system ask the window below it for its
  // cursor again.
  if (GetCursorPos(&point)) SetCursorPos(point.x, point.y);
  return result;
}

int VYNSetHandCursorProperty(HWND window) {
  WindowPointer object;
  VYNGetWindowObject(window, &object);
  if (!object.IsSet()) return 0;
  SetPropA(window, kPropHandCursor, reinterpret_cast<HANDLE>(1));
  return 1;
}

HCURSOR VYNWaitCursorOf(HWND window) {
  SkinPointer skin;
  VYNGetWindowParam(VYNGetTopLevelWindow(window), &skin);
  return SkinOrSystem(skin, kCursorWait, reinterpret_cast<LPCSTR>(IDC_WAIT));
}

// Listed classes depend on the top-level window's skin being active; any other class gives 1,
// except the browser view, which gives 0. Names are compared without case, so "SysTreeView32"
// matches "SYSTREEVIEW32".
int VYNControlPaintsWithSkin(HWND control) {
  char name[64] = {};
  GetClassNameA(control, name, sizeof(name));
  if (lstrcmpiA(name, "Internet Explorer_Server") == 0) return 0;
  static constexpr const char* kSkinnedWhenActive[] = {
      "BUTTON", "EDIT", "MSCTLS_PROGRESS32", "COMBOBOX", "LISTVIEW", "SYSLISTVIEW32",
      "SYSTREEVIEW32", "SYSTABCONTROL32", "TREEVIEW", "LISTBOX"};
  for (const char* skinned : kSkinnedWhenActive) {
    if (lstrcmpiA(name, skinned) == 0) {
      SkinPointer skin;
      VYNGetWindowParam(VYNGetTopLevelWindow(control), &skin);
      return WindowSkinIsActive(skin) ? 1 : 0;
    }
  }
  return 1;
}
