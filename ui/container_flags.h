// Creation flags of container windows (WB_), the option words pages write
// for them, and the window option bits derived from them.
#pragma once

#include <windows.h>

constexpr DWORD WB_MODAL = 0x1;
constexpr DWORD WB_VISIBLE = 0x2;
constexpr DWORD WB_ALLOWSRENAVIGATION = 0x4;
constexpr DWORD WB_USESPLASH = 0x8;
constexpr DWORD WB_CENTERONDESKTOP = 0x10;
constexpr DWORD WB_SIZERELATIVETOCONTAINER = 0x20;
constexpr DWORD WB_VYNLOADERWINDOW = 0x80;
constexpr DWORD WB_DONTMOVEFRAME = 0x100;
constexpr DWORD WB_ALLOWSSCROLLBAR = 0x400;
constexpr DWORD WB_ROOTWINDOW = 0x800;
constexpr DWORD WB_ALLOWSMINIMIZE = 0x1000;
constexpr DWORD WB_ALLOWSMAXIMIZE = 0x2000;
constexpr DWORD WB_ASYNC = 0x4000;
constexpr DWORD WB_ALLOWSFULLSCREEN = 0x8000;
constexpr DWORD WB_ALLOWSRESIZEGRIP = 0x10000;
constexpr DWORD WB_DENYCLOSE = 0x20000;
constexpr DWORD WB_STARTMAXIMIZED = 0x40000;
constexpr DWORD WB_SEPARATEDTHREAD = 0x80000;
constexpr DWORD WB_ALLOWSVYN = 0x100000;
constexpr DWORD WB_EXCLUSIVE = 0x200000;
constexpr DWORD WB_STARTMINIMIZED = 0x400000;
constexpr DWORD WB_ALLOWSTITLEICON = 0x800000;
constexpr DWORD WB_WAITRENDERCOMPLETE = 0x1000000;
constexpr DWORD WB_SYSTEMAPPWINDOW = 0x2000000;
constexpr DWORD WB_MAINWINDOW = 0x4000000;
constexpr DWORD WB_USEADDRESSASCODE = 0x8000000;
constexpr DWORD WB_TRACKCHILDREN = 0x10000000;
constexpr DWORD WB_PROTECTED = 0x40000000;
constexpr DWORD WB_TOPWINDOW = 0x80000000;

// Script names of the flags, as pages use them (three end in a blank).
struct ContainerFlagName {
  const char* name;
  DWORD value;
};
const ContainerFlagName* ContainerFlagNames(int* count);

// Relation words.
constexpr DWORD WR_CALLERFRIEND = 0x2;
constexpr DWORD WR_PARENTFRIEND = 0x4;
constexpr DWORD WR_NOTIFYPARENT = 0x8;

// Flags from option words ("vyn", "allowsrenavigation", "usesplash",
// "exclusive", "waitrender", "scrollbar", "root", "ownthread", "top"),
// each a whole word delimited by blanks, commas or semicolons. 0 for null.
DWORD ParseContainerFlags(const char* text);
// "callerfriend", "parentfriend", "notifyparent".
DWORD ParseWindowRelationFlags(const char* text);

// The window option bits (WO_ in ui/window_object.h) of creation flags.
DWORD WBFlagsToWindowOptions(DWORD flags);
