// The colours of a tree view behaviour: the style word and thirteen fills
// that the page gives through "-vyn" properties, and the line and insert
// mark colours handed to the control.
//
// Page thread only.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "ui/behavior_fill.h"

enum TreeColorSlot : int {
  kTreeFore = 0,
  kTreeBack,
  kTreeItem,
  kTreeItemSelected,
  kTreeHeader,
  kTreeHeaderSelected,
  kTreeParent,
  kTreeParentSelected,
  kTreeChild,
  kTreeChildSelected,
  kTreeScrollBack,
  kTreeScroll,
  kTreeScrollThumb,
  kTreeColorSlots,
};

struct TreeColorRecord {
  LONG style = 0;
  FillStyle fills[kTreeColorSlots];
};

// The property base name of a slot ("color-item" ...).
const wchar_t* TreeColorName(int slot);

// Reads "style", "color-line", "color-insertmark" and the thirteen fills
// (names prefixed with the class part). A fill whose property is absent
// keeps its value; the line and insert mark colours go to the tree control
// (when a window is given). True.
bool TreeViewReadColors(TreeColorRecord* record, IDispatch* element, const std::wstring& classPart, HWND tree);
