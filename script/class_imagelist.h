// Image-list objects (VYNImageList): an image with its cell size, handed by
// pages to the controls that draw from image lists.
//
// new VYNImageList(file), (file, width, height) or (file, width, height,
// fourth): the file (a resolved path, "path[,x,y,w,h]" as skins read image
// references) is loaded once; a width or height of -1 takes the bitmap's.
// The object's Success/ErrorCode tell whether a bitmap was loaded. It has no
// members of its own.
//
// Threads: made on the page's thread; the image is a shared record, so a
// control on another thread may keep it beyond the object's life.
#pragma once

#include <windows.h>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"
#include "script/dispatch_ex.h"

struct ImageListInfo {
  LockedSharedPointer<GdiObjectRecord> image;
  LONG width = -1;
  LONG height = -1;
  LONG fourth = -1;
};

HRESULT VYNImageListGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags,
                              DISPID* outMember);
HRESULT ImageListObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                IServiceProvider* caller);

// The image list a script value holds (a live VYNImageList object of this
// process); false for anything else.
bool GetImageListInfo(const VARIANT* value, ImageListInfo* out);
