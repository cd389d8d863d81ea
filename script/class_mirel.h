// Skin objects for pages (VYNMirel): a window's skin that a page can read
// and change: Id, Merge (another skin's images and label), SetStateColor
// (the colours of one layer state) and SetImage (the image of a layer or of
// the window). Changes made through the object change the skin it shares
// and repaint the skin's window.
//
// `new VYNMirel` makes an object without a skin (Success false, ErrorCode
// 2). LoadHDC reads a class file ("url(...)", an absolute or URL path) or
// class text for the object's window and, with a class name, moves the
// object onto a new instance of that class; the window keeps its skin.
//
// Threads: the page's thread; the skin's painting takes its own lock.
#pragma once

#include <windows.h>

#include "runtime/shared_pointer.h"
#include "script/dispatch_ex.h"
#include "ui/skin.h"

HRESULT MirelObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);

// A VYNMirel object sharing the skin, owned by the skin's window (one
// reference for the caller); null for an empty skin holder.
CVYNDispatchEx* VYNCreateMirelObject(const LockedSharedPointer<VYNBASESKIN>& skin);
