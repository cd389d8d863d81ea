// The VYNMenu script class: pages build skinned popup menus, add text,
// script and sub-menu items and separators, and show or track them.
//
// new VYNMenu(name), (name, class), (name, class, width, height),
// (name, class, width, height, options) or (parent menu, name, class, width,
// height, options). A menu made with one or two arguments sizes itself.
// Each object owns one menu record (ui/menu_record.h) and destroys it when
// the object is released or Destroy is called.
//
// Threads: the object is used on its page's thread, which also runs the
// menu's window and modal loop.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "script/dispatch_ex.h"
#include "ui/menu_record.h"

HRESULT VYNMenuGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember);
HRESULT MenuObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// The menu record of a live VYNMenu object in a script value, or null.
VMENUWINDOW* VYNMenuRecordOf(const VARIANT* value);

// Installs the class's callbacks and the menu layer's script hooks.
void InstallMenuScriptClass();
