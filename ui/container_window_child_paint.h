// Painting and keys of subclassed children drawn from skins (the child
// subclass procedure's part for edits, headers, tab controls, tree and list
// views). Both answer true with *result set when they took the message,
// false to let the caller go on with it. The child's thread.
#pragma once

#include <windows.h>

// Marks of a child window: its background is its parent's, and it paints
// itself as the control does, not from skins.
constexpr char kPropTransparent[] = "TRANSPARENT";
constexpr char kPropPaintingDefault[] = "PAINTING::DEFAULT";
// A picture of the page that a frozen page host shows in its place (a bitmap
// the window owns: deleted when the page thaws or the window goes).
constexpr char kPropPaintingFrozen[] = "PAINTING::FROZEN";

bool ChildPaintMessage(HWND window, const char* className, WNDPROC saved, UINT message, WPARAM wparam,
                       LPARAM lparam, LRESULT* result);
bool ChildKeyMessage(HWND window, const char* className, WNDPROC saved, UINT message, WPARAM wparam, LPARAM lparam,
                     LRESULT* result);

// The state a tab or header column is drawn in: 2 for the selected tab or
// the column pressed under the pointer, 1 for the one under the pointer, 0
// otherwise (also while the control is disabled).
LONG ChildItemState(LONG index, LONG selected, LONG hot, bool enabled, bool pressed);

// The erase of a page host that shows no page: the picture a frozen host
// keeps ("PAINTING::FROZEN"), else the fill of a failed navigation
// ("VYNCNAVIGATIONERROR"); nothing with "PAINT:DISABLED". True when it
// erased. The window's thread.
bool VYNEraseHostWithoutPage(HWND window, HDC dc);
// Takes the frozen picture off the window and deletes it (its WM_NCDESTROY,
// or a thaw). The window's thread.
void DropFrozenPicture(HWND window);
