// Image-list objects (VYNImageList).
#include "script/class_imagelist.h"

#include <string>

#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "script/class_support.h"
#include "ui/skin_image.h"

namespace {

// Loads a bitmap for a script object and keeps it, with its cell size, in a native ImageListInfo
// record. The record is made by the registration call, filled by ConstructImageList and deleted by
// the destruction call; GetImageListInfo copies it out for native code that was handed the script
// value.
ImageListInfo* ImageListDataOf(CVYNDispatchEx* object) { return static_cast<ImageListInfo*>(object->nativeRecord); }

HRESULT ConstructImageList(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  UINT count = ScriptArgCount(params);
  // Two arguments would be a width without a height and are refused. The check comes before the
  // instance is made, so there is nothing to release.
  if (count != 1 && count != 3 && count != 4) return DISP_E_BADPARAMCOUNT;
  CVYNDispatchEx* instance =
      NewClassInstance(classObject, VYNImageListGetDispID, ImageListObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  ImageListInfo* data = ImageListDataOf(instance);
  char* file = VariantToResolvedPath(ScriptArg(params, 0), MAX_PATH, TRUE);
  if (file && *file) SKINLoadImage(file, &data->image, 0, nullptr, nullptr);
  MemFree(file);
  if (count >= 3) {
    data->width = ScriptArgInt(params, 1, -1);
    data->height = ScriptArgInt(params, 2, -1);
  }
  if (count == 4) data->fourth = ScriptArgInt(params, 3, -1);
  // An image record without a bitmap handle counts as not loaded; -1 sizes then stay -1. With a
  // 48x16 bitmap, (16, -1) becomes 16x16.
  bool loaded = data->image.IsSet() && data->image->handle;
  if (loaded) {
    if (data->width == -1) data->width = data->image->width;
    if (data->height == -1) data->height = data->image->height;
  }
  // A failed load does not fail the construction: script gets the object and reads the failure
  // from it.
  DispatchExSetResult(instance, loaded ? 1 : 0, 1, static_cast<ULONG>(-1), 0);
  return AnswerObject(result, instance);
}

}  // namespace

bool GetImageListInfo(const VARIANT* value, ImageListInfo* out) {
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (!value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value)) return false;
  CVYNDispatchEx* object = CVYNDispatchEx::FromUnknown(V_DISPATCH(value));
  // nativeRecord is untyped, so the type name must match before the cast; another class's record
  // would be misread. On false, out is left untouched.
  if (!object || lstrcmpW(object->TypeName(), L"VYNImageList") != 0 || !object->nativeRecord)
    return false;
  const ImageListInfo* data = ImageListDataOf(object);
  out->image = data->image;
  out->width = data->width;
  out->height = data->height;
  out->fourth = data->fourth;
  return true;
}

HRESULT VYNImageListGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD,
                              DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT ImageListObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      // Made with new, not as zeroed memory: the constructor sets up the shared pointer and the -1
      // defaults. The matching delete gives up the image reference.
      object->nativeRecord = new ImageListInfo;
    } else if (object->CallState() == kCallStateDestroy) {
      delete ImageListDataOf(object);
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  if (IsConstructCall(flags)) return ConstructImageList(object, params, result);
  return DISP_E_MEMBERNOTFOUND;
}
