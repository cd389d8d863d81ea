// Skinned control helpers (see behavior_controls.h).
#include "ui/behavior_controls.h"

#include <cstring>
#include <vector>

#include "runtime/paths.h"
#include "runtime/scoped_handle.h"
#include "ui/behavior_element.h"

namespace {

// The high bit of GetAsyncKeyState means the key is down at this moment, while KeyToggled reads
// the low bit of GetKeyState, which holds the on or off state of a lock key.
bool KeyDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }
bool KeyToggled(int key) { return (GetKeyState(key) & 0x1) != 0; }

// Strips outer spaces, then at most one pair of double quotes. Spaces inside the quotes survive, a
// lone quote stays, and a text of spaces alone gives an empty string.
std::string Unquoted(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return {};
  std::string trimmed = text.substr(begin, end - begin + 1);
  if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"') {
    trimmed = trimmed.substr(1, trimmed.size() - 2);
  }
  return trimmed;
}

// Entries split at commas outside double quotes.
std::vector<std::string> SplitList(const char* list) {
  std::vector<std::string> entries;
  std::string current;
  bool quoted = false;
  for (const char* c = list; c && *c; ++c) {
    // The quote is also kept in the entry, since Unquoted needs both quotes to recognise and strip
    // the pair later.
    if (*c == '"') quoted = !quoted;
    if (*c == ',' && !quoted) {
      entries.push_back(current);
      current.clear();
      continue;
    }
    current.push_back(*c);
  }
  // A list ending in a comma yields a last empty entry, so "a," gives "a" and "". A null or empty
  // list gives no entries.
  if (!current.empty() || (list && *list)) entries.push_back(current);
  return entries;
}

}  // namespace

DWORD SKINGetControlKind(HWND control) {
  DWORD kind = kControlAny;
  char name[64] = {};
  // A null window, or one whose class name can't be read, answers the same bare kControlAny as a
  // window of an unlisted class.
  if (!control || !GetClassNameA(control, name, sizeof(name))) return kind;
  if (_stricmp(name, "BUTTON") == 0) {
    kind |= kControlButton;
    if (GetPropA(control, "BUTTON::RADIOBUTTON")) kind |= kControlRadio;
  } else if (_stricmp(name, "STATIC") == 0) {
    kind |= kControlStatic;
  }
  return kind;
}

int ControlClassOfName(const char* className) {
  if (!className) return kClassOther;
  struct Entry {
    const char* name;
    int kind;
  } const table[] = {{"LISTVIEW", kClassListView},       {"SYSLISTVIEW32", kClassListView},
                     {"TREEVIEW", kClassTreeView},       {"SYSTREEVIEW32", kClassTreeView},
                     {"LISTBOX", kClassListBox},         {"TOOLTIPS_CLASS32", kClassTooltip},
                     {"SYSHEADER32", kClassHeader},      {"SYSTABCONTROL32", kClassTab}};
  for (const Entry& entry : table) {
    if (_stricmp(entry.name, className) == 0) return entry.kind;
  }
  return kClassOther;
}

int VYNGetControlClassKind(HWND control) {
  char name[64] = {};
  if (!control || !GetClassNameA(control, name, sizeof(name))) return kClassOther;
  return ControlClassOfName(name);
}

DWORD KeyStateWord(bool (*down)(int key), bool (*toggled)(int key)) {
  struct Bit {
    int key;
    DWORD bit;
    bool toggle;
  } const bits[] = {{VK_LSHIFT, 0x1, false},      {VK_RSHIFT, 0x2, false},   {VK_LCONTROL, 0x4, false},
                    {VK_RCONTROL, 0x8, false},    {VK_LMENU, 0x10, false},   {VK_RMENU, 0x20, false},
                    {VK_LWIN, 0x40, false},       {VK_RWIN, 0x80, false},    {VK_NUMLOCK, 0x100, true},
                    {VK_CAPITAL, 0x200, true},    {VK_SCROLL, 0x400, true},  {VK_LBUTTON, 0x1000, false},
                    {VK_RBUTTON, 0x2000, false},  {VK_MBUTTON, 0x4000, false}, {VK_CANCEL, 0x8000, false},
                    {VK_APPS, 0x10000, false}};
  DWORD word = 0;
  for (const Bit& bit : bits) {
    // A null callback counts as "not held", so a caller may pass only one of the two. The lock
    // keys ask toggled and the other keys ask down; holding Caps Lock therefore sets nothing by
    // itself.
    bool on = bit.toggle ? (toggled && toggled(bit.key)) : (down && down(bit.key));
    if (on) word |= bit.bit;
  }
  return word;
}

DWORD VYNGetKeyState() { return KeyStateWord(KeyDown, KeyToggled); }

void RectAlignRightCenter(const RECT& outer, RECT* inner) {
  if (!inner) return;
  // The size is taken before any edge is written, because the new edges are computed from it. A 20
  // by 10 rectangle in {10, 20, 110, 70} gets left 90 and top 20 + (50 - 10) / 2 = 40.
  LONG width = inner->right - inner->left, height = inner->bottom - inner->top;
  inner->right = outer.right;
  inner->left = outer.right - width;
  inner->top = outer.top + ((outer.bottom - outer.top) - height) / 2;
  inner->bottom = inner->top + height;
}

void RectCenter(RECT* inner, const RECT& outer) {
  if (!inner) return;
  LONG width = inner->right - inner->left, height = inner->bottom - inner->top;
  // An inner rectangle larger than outer gets a negative offset here and so sticks out on both
  // sides; it isn't shrunk.
  inner->left = outer.left + ((outer.right - outer.left) - width) / 2;
  inner->top = outer.top + ((outer.bottom - outer.top) - height) / 2;
  inner->right = inner->left + width;
  inner->bottom = inner->top + height;
}

DWORD VariantToColorARGB(const VARIANT& value) {
  const VARIANT* v = &value;
  // One level of VARIANT reference is followed, as script engines may pass variables this way.
  // Strings by reference are handled separately below.
  if (V_VT(v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(v)) v = V_VARIANTREF(v);
  if (V_VT(v) == VT_BSTR) return ParseElementColor(V_BSTR(v) ? V_BSTR(v) : L"", 0);
  if (V_VT(v) == (VT_BSTR | VT_BYREF) && V_BSTRREF(v)) return ParseElementColor(*V_BSTRREF(v) ? *V_BSTRREF(v) : L"", 0);
  VARIANT number;
  VariantInit(&number);
  DWORD color = 0;
  // Unsigned is tried first so that values above 0x7FFFFFFF fit. A negative number fails that
  // conversion and goes through the signed one, so -1 becomes 0xFFFFFFFF. What converts to neither
  // gives 0.
  if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(v), 0, VT_UI4))) {
    color = V_UI4(&number);
  } else if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(v), 0, VT_I4))) {
    color = static_cast<DWORD>(V_I4(&number));
  }
  return color;
}

DWORD VariantToColorABGR(const VARIANT& value) {
  DWORD color = VariantToColorARGB(value);
  // Alpha and green stay in place while the lowest and third bytes change places: 0x11223344
  // becomes 0x11443322.
  return (color & 0xFF00FF00u) | ((color >> 16) & 0xFF) | ((color & 0xFF) << 16);
}

LONG VYNComboFillFromList(const char* list, HWND combo, LONG insets) {
  if (!combo || !list) return 0;
  std::string selected;
  bool hasSelection = false;
  LONG widest = 0;
  ScopedWindowDC dc(combo);
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  // Declared after dc, so the previous font is selected back before the DC is released. Texts are
  // measured in this font, whatever font the combo box itself uses.
  ScopedSelectObject choice(dc.get(), font);
  for (const std::string& raw : SplitList(list)) {
    std::string entry = Unquoted(raw);
    size_t comma = entry.rfind(",true");
    // The marker must end the entry, 5 being the length of ",true", and its case matters. It has
    // to be inside the quotes: an unquoted four,true was already split into two entries. If
    // several entries are marked, the last one wins.
    if (comma != std::string::npos && comma + 5 == entry.size()) {
      entry = Unquoted(entry.substr(0, comma));
      selected = entry;
      hasSelection = true;
    }
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SIZE size = {};
    if (dc.get() && GetTextExtentPoint32A(dc.get(), entry.c_str(), static_cast<int>(entry.size()), &size)) {
      if (size.cx > widest) widest = size.cx;
    }
  }
  // The first entry is the default choice and stays selected when no entry is marked or the marked
  // text isn't found.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  if (hasSelection) {
    // The entry is looked up by text because a sorting combo box may have placed it at another
    // index than its place in the list. Starting at -1 searches from the top, so the first of
    // several equal texts is selected.
    LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(selected.c_str()));
    if (found != CB_ERR) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  }
  return widest + insets;
}

int IsSkinImageReference(const char* text) {
  if (!text || !*text) return 0;
  if (_strnicmp(text, "url(", 4) == 0) return 1;
  if (IsAbsolutePath(text)) return 1;
  const char* scheme = std::strstr(text, "://");
  // Something must stand before "://", so a text that begins with it is not taken for a URL.
  if (scheme && scheme > text) return 1;
  return 0;
}
