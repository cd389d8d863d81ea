// Subclassed children of container windows: the standard controls inside
// the system's windows (statics, buttons, edits, tab controls, the controls
// of behaviours, the host windows of child containers) get a style the
// container can draw and the child subclass procedure, which answers what
// the container handles and passes everything else to the saved procedure.
#include "ui/container_window.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <cstring>

#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/window_helpers.h"
#include "runtime/window_messages.h"
#include "runtime/variant_helpers.h"
#include "ui/behavior_window.h"
#include "ui/container_window_child_paint.h"
#include "ui/edit_context_menu.h"
#include "ui/menu_bar.h"
#include "ui/menu_window.h"
#include "ui/page_events.h"
#include "ui/skin_image.h"
#include "ui/skin_paint.h"
#include "ui/skin_draw.h"
#include "ui/text_out_parts.h"
#include "ui/textout.h"
#include "ui/tree_scroll_bar.h"
#include "ui/container_flags.h"
#include "ui/window_cursor.h"
#include "ui/window_frame.h"
#include "ui/window_operations.h"
#include "ui/window_tips.h"
#include "ui/window_utils.h"

namespace {

constexpr char kPropEmbeddedEdit[] = "EMBEDEDIT";
constexpr char kPropPasswordAccess[] = "PASSWORDMAGICNUMBER";
constexpr char kPropWheelDelta[] = "MOUSEWHEEL::DELTA";
constexpr int kSubclassedTabControlId = 2001;


// Static types drawn by the control itself.
bool KeepsStaticType(LONG_PTR style) {
  switch (style & SS_TYPEMASK) {
    case SS_ICON:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
    case SS_BITMAP:
    case SS_ETCHEDFRAME:
      return true;
    default:
      return false;
  }
}

void ClearRedrawOnResize(HWND window) {
  const ULONG_PTR classStyle = GetClassLongPtrA(window, GCL_STYLE);
  if (classStyle & (CS_VREDRAW | CS_HREDRAW)) {
    SetClassLongPtrA(window, GCL_STYLE, classStyle & ~static_cast<ULONG_PTR>(CS_VREDRAW | CS_HREDRAW));
  }
}

// Text of a window (up to 1023 characters) through its saved procedure, so
// that a password edit does not refuse it here.
void WindowText(HWND window, WNDPROC saved, char* text, int size) {
  text[0] = 0;
  if (saved) CallWindowProcA(saved, window, WM_GETTEXT, size, reinterpret_cast<LPARAM>(text));
}

// An owner-drawn button with a skin of its own (a class bound to it): the
// skin, in its pressed state (2) while the button is pushed, draws the face
// and the label. false without one.
bool PaintSkinnedButton(HWND window, WNDPROC saved, HDC dc, const RECT& client) {
  SkinPointer skin;
  if (!ActiveWindowSkin(window, &skin)) return false;
  const LRESULT state = CallWindowProcA(saved, window, BM_GETSTATE, 0, 0);
  SKINSetStateFlags((state & BST_PUSHED) ? 2 : 0, skin.Get(), TRUE);
  SKINPrepareLayers(&client, skin.Get(), dc);
  SKINPaint(skin.Get(), dc, &client, 0, 0, client.right, client.bottom);
  return true;
}

// A static's text is text-out markup (fonts, colours, links), wrapped in
// the client area, in the default face and size and the colour of the
// static's skin label (black without one). The laid-out text stays with the
// window ("WINDOW::VYNTEXTOUT"), which then follows the pointer over its links.
void PaintStaticText(HWND window, HDC dc, RECT* client) {
  DWORD color = 0xFF000000;
  SkinPointer skin;
  if (ActiveWindowSkin(window, &skin) && skin->label.colorFlag) color = skin->label.color;
  TextOutPaint context;
  context.dc = dc;
  RECT box = *client;
  VYNTextOutDrawWindowText(window, &context, &box, SKINGetDefaultFontFace(), GetDefaultSystemFontSize(), color);
}

// Owner-drawn statics and buttons: the parent's skin (or the button face)
// behind; a static's text through text-out (PaintStaticText); a button's
// text in the window's font, with a raised or pressed edge; a button with a
// skin of its own is drawn by it.
void PaintOwnerDrawn(HWND window, const char* className, WNDPROC saved) {
  PAINTSTRUCT paint = {};
  HDC target = BeginPaint(window, &paint);
  RECT client = {};
  GetClientRect(window, &client);
  ScopedMemoryDC memory(CreateCompatibleDC(target));
  ScopedGdiObject bitmap(CreateCompatibleBitmap(target, client.right > 0 ? client.right : 1,
                                                client.bottom > 0 ? client.bottom : 1));
  if (memory.get() && bitmap.get()) {
    ScopedSelectObject selected(memory.get(), bitmap.get());
    if (!SKINPaintParentBackground(&client, memory.get(), window, GetParent(window), nullptr)) {
      FillRect(memory.get(), &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (ClassNameIs(className, "BUTTON") && PaintSkinnedButton(window, saved, memory.get(), client)) {
      BitBlt(target, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
      EndPaint(window, &paint);
      return;
    }
    if (ClassNameIs(className, "STATIC")) {
      PaintStaticText(window, memory.get(), &client);
      BitBlt(target, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
      EndPaint(window, &paint);
      return;
    }
    char text[1024];
    WindowText(window, saved, text, sizeof(text));
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(memory.get(), font) : nullptr;
    SetBkMode(memory.get(), TRANSPARENT);
    SetTextColor(memory.get(), GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (ClassNameIs(className, "BUTTON")) {
      const LRESULT state = CallWindowProcA(saved, window, BM_GETSTATE, 0, 0);
      const bool pressed = (state & BST_PUSHED) || GetPropA(window, kPropChecked);
      RECT edge = client;
      DrawEdge(memory.get(), &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
      format |= DT_CENTER;
    }
    DrawTextA(memory.get(), text, -1, &client, format);
    if (previous) SelectObject(memory.get(), previous);
    BitBlt(target, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
}

bool IsOwnerDrawn(HWND window, const char* className) {
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  if (ClassNameIs(className, "STATIC")) return (style & SS_TYPEMASK) == SS_OWNERDRAW;
  if (ClassNameIs(className, "BUTTON")) return (style & BS_TYPEMASK) == BS_OWNERDRAW;
  return false;
}

bool IsTreeView(const char* className) {
  return ClassNameIs(className, "TREEVIEW") || ClassNameIs(className, "SYSTREEVIEW32");
}

// Raises a mouse event (the cursor in the child's coordinates) in the page
// of the nearest container and answers the page's answer.
LONG RaiseChildMouseEvent(HWND window, const char* name) {
  HWND containerWindow = VYNFindContainerWindow(window);
  ContainerPointer container;
  if (containerWindow) VYNGetContainerOfWindow(containerWindow, &container);
  if (!container.IsSet()) return kPageAnswerNoContainer;
  HWND target = container->eventWindow && IsWindow(container->eventWindow) ? container->eventWindow
                                                                          : container->hostWindow;
  if (!target) return kPageAnswerNoContainer;
  POINT cursor = {};
  GetCursorPos(&cursor);
  ScreenToClient(window, &cursor);
  VARIANT args[2];
  MakeVariantLong(&args[0], cursor.x);
  MakeVariantLong(&args[1], cursor.y);
  return VYNDeliverAPCArgs(target, name, args, 2, nullptr, kDeliverWait, container);
}

bool TopLevelTakesNoActivation(HWND window) {
  HWND top = VYNGetTopLevelWindow(window);
  return top && GetPropA(top, "NOACTIVATE");
}

// Mouse messages of children: the page hears presses, releases and double
// clicks and may cancel them; false passes the message on.
// A click on a column of a list's header: the list's parent hears it as the
// list's column click (a header without buttons sends no click itself).
LRESULT HeaderButtonUp(HWND header, WNDPROC saved, WPARAM wparam, LPARAM lparam) {
  LRESULT answer = CallWindowProcA(saved, header, WM_LBUTTONUP, wparam, lparam);
  if (!IsWindow(header)) return answer;
  HDHITTESTINFO hit = {};
  hit.pt = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  int column = static_cast<int>(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  HWND list = GetParent(header);
  char listClass[129] = {};
  if (list) GetClassNameA(list, listClass, 128);
  if (column < 0 || !(hit.flags & HHT_ONHEADER) ||
      !(ClassNameIs(listClass, "SYSLISTVIEW32") || ClassNameIs(listClass, "LISTVIEW"))) {
    return answer;
  }
  NMLISTVIEW notice = {};
  notice.hdr.hwndFrom = list;
  notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
  notice.hdr.code = LVN_COLUMNCLICK;
  notice.iItem = -1;
  notice.iSubItem = column;
  SendMessageA(GetParent(list), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
  return answer;
}

// The container of the nearest container window (empty when none).
void NearestContainer(HWND window, ContainerPointer* out) {
  HWND containerWindow = VYNFindContainerWindow(window);
  if (containerWindow) VYNGetContainerOfWindow(containerWindow, out);
}

// A mouse move over the page's view: the page may follow it, and a drag of
// the content may move the window when the page agrees. True when handled.
bool IsMenuOwnWindow(HWND window) {
  HWND top = GetAncestor(window, GA_ROOT);
  return GetPropA(window, kPropMenuEditBox) || (top && GetPropA(top, kPropMenuRecord));
}

bool ViewMouseMove(HWND window, LRESULT* result) {
  ContainerPointer container;
  NearestContainer(window, &container);
  if (!container.IsSet()) return false;
  if (container->hostWindow && GetPropA(container->hostWindow, kPropMouseMoveEvents) &&
      RaiseChildMouseEvent(window, "VYNOnContainerMouseMove") == VYNACTION_CANCEL) {
    *result = 0;
    return true;
  }
  if (!(container->flags & WB_ALLOWSVYN) || !VYNPressDragged(window)) return false;
  if (RaiseChildMouseEvent(window, "VYNOnMouseStartMoving") != VYNACTION_CONTINUE) return false;
  HWND top = VYNGetTopLevelWindow(window);
  WindowPointer object;
  if (top) VYNGetWindowObject(top, &object);
  if (!object.IsSet() || !VYNWindowFrameMovable(object.Get())) return false;
  VYNStartSystemMove(top);
  *result = 0;
  return true;
}

bool IsPressMessage(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      return true;
    default:
      return false;
  }
}

bool MouseMessage(HWND window, const char* className, WNDPROC saved, UINT message, WPARAM wparam, LPARAM lparam,
                  LRESULT* result) {
  const bool view = ClassNameIs(className, "Internet Explorer_Server");
  if (IsPressMessage(message) && !VYNIsUserInputEnabled(window)) {
    MessageBeep(MB_ICONASTERISK);
    *result = 0;
    return true;
  }
  switch (message) {
    case WM_MOUSEMOVE:
      // The links of a text drawn through text-out follow the pointer.
      VYNTextOutWindowMouse(window, message, lparam);
      return view && ViewMouseMove(window, result);
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      VYNHideTrackingTooltips(window, kTipHideOnPress);
      if (RaiseChildMouseEvent(window, "VYNOnMouseLeftButtonDown") == VYNACTION_CANCEL) break;
      // A press in a menu's own windows (its edit boxes, its scroll buttons)
      // leaves the menu open.
      if (!IsMenuOwnWindow(window)) VYNHidePopupMenu(window);
      if (view) {
        VYNRememberPress(window);
      } else if (GetFocus() != window) {
        SetFocus(window);
        if (ClassNameIs(className, "EDIT")) SendMessageA(window, EM_SETSEL, 0, -1);
      }
      return false;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: {
      if (RaiseChildMouseEvent(window, "VYNOnMouseLeftButtonUp") == VYNACTION_CANCEL) break;
      if (message == WM_LBUTTONUP && ClassNameIs(className, "SYSHEADER32")) {
        *result = HeaderButtonUp(window, saved, wparam, lparam);
        return true;
      }
      // A release on a link of the window's text opens it, and goes no further.
      if (message == WM_LBUTTONUP && VYNTextOutWindowMouse(window, message, lparam)) {
        *result = 0;
        return true;
      }
      POINT cursor = {};
      GetCursorPos(&cursor);
      if (ClassNameIs(className, "BUTTON") && WindowFromPoint(cursor) == window) {
        if (TopLevelTakesNoActivation(window)) {
          SendMessageA(window, BM_SETSTATE, 0, 0);
          PostMessageA(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)),
                       reinterpret_cast<LPARAM>(window));
        } else {
          SendMessageA(window, BM_SETCHECK, GetPropA(window, kPropChecked) ? BST_UNCHECKED : BST_CHECKED, 0);
        }
      }
      return false;
    }
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      VYNHideTrackingTooltips(window, kTipHideOnPress);
      if (RaiseChildMouseEvent(window, "VYNOnContainerDblClick") == VYNACTION_CANCEL) break;
      return false;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      if (RaiseChildMouseEvent(window, "VYNOnMouseRightButtonUp") == VYNACTION_CANCEL) break;
      return false;
    case WM_MOUSEWHEEL: {
      if (!IsTreeView(className)) return false;
      // Whole wheel notches scroll a line each; the rest waits for more.
      LONG sum = static_cast<LONG>(reinterpret_cast<intptr_t>(GetPropA(window, kPropWheelDelta))) +
                 static_cast<SHORT>(HIWORD(wparam));
      for (LONG whole = (sum < 0 ? -sum : sum) / WHEEL_DELTA; whole > 0; --whole) {
        PostMessageA(window, WM_VSCROLL, sum > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      }
      const LONG rest = sum % WHEEL_DELTA;
      if (rest) {
        SetPropA(window, kPropWheelDelta, reinterpret_cast<HANDLE>(static_cast<intptr_t>(rest)));
      } else {
        RemovePropA(window, kPropWheelDelta);
      }
      break;
    }
    case WM_MOUSEACTIVATE:
      if (!ClassNameIs(className, "BUTTON") || !TopLevelTakesNoActivation(window)) return false;
      SendMessageA(window, BM_SETSTATE, 1, 0);
      *result = MA_NOACTIVATEANDEAT;
      return true;
    case WM_NCHITTEST: {
      if (GetPropA(window, "SCROLLBAR:SIMULATE")) {
        *result = HTTRANSPARENT;
        return true;
      }
      // On a sizing border of the window's skin the frame answers, so the
      // window sizes through its children.
      HWND top = VYNGetTopLevelWindow(window);
      if (top) VYNWindowSkinMouseState(top, WM_NCHITTEST, 0);
      if (!top || SKINResizeHitTest(-1, top, -1) == 0) return false;
      *result = HTTRANSPARENT;
      return true;
    }
    default:
      return false;
  }
  *result = 0;
  return true;
}

// The standard messages the container answers for its children; false
// passes the message on to the saved procedure.
bool StandardMessage(HWND window, const char* className, WNDPROC saved, UINT message, WPARAM wparam,
                     LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_NULL:
      InvalidateRect(window, nullptr, FALSE);
      return false;
    case WM_MOVE:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
    case MM_MIXM_LINE_CHANGE:
    case MM_MIXM_CONTROL_CHANGE:
      VYNContainerChildEvents(window, message, wparam, lparam);
      return false;
    case WM_WINDOWPOSCHANGING: {
      // A combo box's own children keep clear of its edge.
      auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
      char parentClass[128] = {};
      HWND parent = GetParent(window);
      if (parent) GetClassNameA(parent, parentClass, sizeof(parentClass));
      if (position && ClassNameIs(parentClass, "COMBOBOX") && !(position->flags & SWP_NOMOVE)) {
        position->x = 18;
        if (!(position->flags & SWP_NOSIZE)) {
          position->cx -= 18;
          position->cy += 1;
        }
      }
      // Whenever its place in the order changes, a child that must stay over
      // its siblings (a drawn scroll bar, a top-most container) goes to the
      // top and any other below its siblings (a top-level window is never sent
      // below every other window).
      const bool child = (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0;
      if (position && child && !(position->flags & SWP_NOZORDER)) {
        position->hwndInsertAfter = GetPropA(window, kPropTopMost) ? HWND_TOP : HWND_BOTTOM;
      }
      VYNContainerChildEvents(window, message, wparam, lparam);
      return false;
    }
    case EM_SETSEL: {
      // A combo box's edit keeps its selection while its window is sized by
      // the user or hidden.
      HWND parent = GetParent(window);
      if (!parent || GetPropA(parent, kPropEmbeddedEdit) != window) return false;
      HWND top = VYNGetTopLevelWindow(window);
      if (!top || (!VYNWindowInUserSizing(top) && IsWindowVisible(top))) return false;
      *result = 0;
      return true;
    }
    case WM_SETTEXT:
      // A text laid out for the old text goes: the next paint lays out the new one.
      FreeTextOutRecord(window);
      *result = CallWindowProcA(saved, window, message, wparam, lparam);
      InvalidateRect(window, nullptr, FALSE);
      return true;
    case WM_GETTEXT: {
      // A password edit gives its text only to who holds the access value.
      const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
      if (ClassNameIs(className, "EDIT") && (style & ES_PASSWORD) &&
          reinterpret_cast<uintptr_t>(GetPropA(window, kPropPasswordAccess)) != kPasswordAccessValue) {
        if (lparam && wparam) *reinterpret_cast<char*>(lparam) = 0;
        *result = 0;
        return true;
      }
      return false;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: {
      // The page's tips belong to what has the focus.
      if (message == WM_KILLFOCUS) VYNControlLostFocus(window);
      InvalidateRect(window, nullptr, FALSE);
      if (!ClassNameIs(className, "EDIT") || message == WM_ENABLE) return false;
      HWND parent = GetParent(window);
      char parentClass[128] = {};
      if (parent) GetClassNameA(parent, parentClass, sizeof(parentClass));
      *result = CallWindowProcA(saved, window, message, wparam, lparam);
      if (ClassNameIs(parentClass, "COMBOBOX")) {
        PostMessageA(parent, CB_SETEDITSEL, 0, message == WM_SETFOCUS ? static_cast<LPARAM>(0xFFFF0000) : -1);
      } else {
        PostMessageA(window, EM_SETSEL, 0, -1);
        // A menu's edit box taking the focus: its item is drawn again
        // around it (losing it, the box tells its menu above).
        if (message == WM_SETFOCUS && parent && GetPropA(window, kPropMenuEditBox)) {
          InvalidateRect(parent, nullptr, FALSE);
        }
      }
      return true;
    }
    case WM_NCCALCSIZE: {
      // A menu's edit box keeps a pixel of its item's drawing at its left
      // and top edges.
      if (!GetPropA(window, kPropMenuEditBox)) return false;
      *result = CallWindowProcA(saved, window, message, wparam, lparam);
      // Both forms of lParam start with the client rectangle.
      auto* client = reinterpret_cast<RECT*>(lparam);
      if (client) {
        client->left += 1;
        client->top += 1;
      }
      return true;
    }
    case WM_CONTEXTMENU:
      if (!ClassNameIs(className, "EDIT") && !ClassNameIs(className, "RICHEDIT20A")) return false;
      VYNEditContextMenu(window);
      *result = 0;
      return true;
    case BM_SETCHECK:
      if (wparam) {
        SetPropA(window, kPropChecked, reinterpret_cast<HANDLE>(1));
      } else {
        RemovePropA(window, kPropChecked);
      }
      InvalidateRect(window, nullptr, FALSE);
      return false;
    case BM_GETCHECK:
      *result = GetPropA(window, kPropChecked) ? BST_CHECKED : BST_UNCHECKED;
      return true;
    case TCM_SETCURSEL:
      if (static_cast<LRESULT>(wparam) != CallWindowProcA(saved, window, TCM_GETCURSEL, 0, 0)) {
        InvalidateRect(window, nullptr, FALSE);
      }
      return false;
    case WM_SETCURSOR:
      if (LOWORD(lparam) != HTCLIENT || !VYNApplyWindowCursor(window)) return false;
      *result = TRUE;
      return true;
    case WM_GETFONT: {
      WindowPointer object;
      VYNGetTopLevelWindowParam(window, &object);
      if (!object.IsSet() || !object->titleFont) return false;
      *result = reinterpret_cast<LRESULT>(object->titleFont);
      return true;
    }
    case WM_ERASEBKGND:
      if (GetPropA(window, kPropPaintingDefault) || !IsOwnerDrawn(window, className)) return false;
      *result = 1;
      return true;
    case WM_PAINT:
      if (GetPropA(window, kPropPaintingDefault) || !IsOwnerDrawn(window, className)) return false;
      PaintOwnerDrawn(window, className, saved);
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace

BOOL CALLBACK SubclassChildWindows(HWND window, LPARAM) {
  LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  if (!(style & WS_CHILD)) return FALSE;
  char className[129] = {};
  GetClassNameA(window, className, 128);
  if (GetPropA(window, kPropWindowParam)) return TRUE;
  if (ClassNameIs(className, "STATIC")) {
    if (!KeepsStaticType(style)) style = (style & ~static_cast<LONG_PTR>(0x2)) | 0x10D;
  } else if (ClassNameIs(className, "SYSTABCONTROL32")) {
    if (GetDlgCtrlID(window) != kSubclassedTabControlId) return FALSE;
    style &= ~static_cast<LONG_PTR>(TCS_MULTILINE);
  } else if (ClassNameIs(className, "BUTTON")) {
    style |= BS_OWNERDRAW;
  } else if (ClassNameIs(className, "EDIT")) {
    SetPropA(window, kPropTransparent, reinterpret_cast<HANDLE>(1));
    HWND parent = VYNGetParentWindow(window);
    char parentClass[129] = {};
    if (parent) GetClassNameA(parent, parentClass, 128);
    if (ClassNameIs(parentClass, "COMBOBOX")) SetPropA(parent, kPropEmbeddedEdit, window);
  }
  SetWindowLongPtrA(window, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  ClearRedrawOnResize(window);
  WindowParamRecord* record = VYNAttachWindowParam(window);
  if (!record->previousProcedure) {
    record->previousProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildSubclassProc)));
  }
  SetWindowPosExt(SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, window, nullptr, 0, 0, 0, 0);
  return TRUE;
}

int SubclassChildWindows(HWND window) { return SubclassChildWindows(window, 0) ? 1 : 0; }

LRESULT CALLBACK ChildSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowParamRecord* record = VYNGetWindowParamRecord(window);
  if (!record) return 0;
  WNDPROC saved = record->previousProcedure;
  if (!saved) return DefWindowProcA(window, message, wparam, lparam);
  try {
    char className[129] = {};
    GetClassNameA(window, className, 128);
    if (message == WM_DESTROY) {
      // The colour brush the control was last painted with goes with it.
      SKINControlBackgroundBrush(window, nullptr, -1);
      VYNHideTrackingTooltips(window, static_cast<DWORD>(-1));
      if (IsWindowVisible(window)) VYNHidePopupMenu(window);
    } else if (message == WM_NCDESTROY) {
      if (ClassNameIs(className, "SYSTABCONTROL32")) VYNMainMenuForget(window);
      // A page host closed while frozen leaves its picture behind.
      DropFrozenPicture(window);
      FreeTextOutRecord(window);
      VYNTextOutManagerDetach(window);
      // The saved procedure is put back and the record freed before the
      // window's own clean-up sees the message.
      VYNRemoveWindowParam(window);
      return CallWindowProcA(saved, window, message, wparam, lparam);
    }
    if (message != 0 && message == CMSG_DESTROYWND) {
      VYNDestroyWindow(window, 0);
      return 0;
    }
    if (message != 0 && message == CMSG_REDRAWWINDOW) {
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    if (message != 0 && message == CMSG_SHOWPOPUPMENU) {
      VYNMainMenuShowPopup(window, wparam, lparam);
      return 0;
    }
    if (message == WM_NOTIFY) MainMenuTabClick(reinterpret_cast<const NMHDR*>(lparam), window);
    LRESULT result = 0;
    if (message == WM_HSCROLL || message == WM_VSCROLL) VYNHidePopupMenu(window);
    if (RelatedScrollMessage(window, IsTreeView(className), saved, message, wparam, lparam, &result)) return result;
    if (SimulatedScrollBarMessage(window, message, wparam, &result)) return result;
    // A page host whose navigation failed erases to its fill whatever kind of
    // window it is, before a control's own erase.
    if (message == WM_ERASEBKGND && ChildPaintMessage(window, className, saved, message, wparam, lparam, &result)) {
      return result;
    }
    if (StandardMessage(window, className, saved, message, wparam, lparam, &result)) return result;
    if (ChildPaintMessage(window, className, saved, message, wparam, lparam, &result)) return result;
    if (MouseMessage(window, className, saved, message, wparam, lparam, &result)) return result;
    // The page's browser window keeps its own keyboard; the page hears of
    // its keys and may refuse them.
    if (ClassNameIs(className, "Internet Explorer_Server")) {
      if (VYNPageViewKeyRefused(window, message, wparam, lparam)) return 0;
    } else if (ChildKeyMessage(window, className, saved, message, wparam, lparam, &result)) {
      return result;
    }
  } catch (...) {
    LogPrintf("!ChildSubclassProc: Unexpected exception...");
  }
  if (message == WM_SETFOCUS) {
    // A behaviour's window that takes the keyboard takes the page's focus
    // to its element.
    const LRESULT answer = CallWindowProcA(saved, window, message, wparam, lparam);
    if (IsWindow(window) && GetFocus() == window) FocusBehaviorElement(window);
    return answer;
  }
  if (message != WM_PAINT) return CallWindowProcA(saved, window, message, wparam, lparam);
  // A tree that painted may have scrolled without a scroll message.
  const LRESULT painted = CallWindowProcA(saved, window, message, wparam, lparam);
  RelatedScrollFollow(window);
  return painted;
}
