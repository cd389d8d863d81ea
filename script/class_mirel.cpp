// Skin objects for pages (VYNMirel).
#include "script/class_mirel.h"

#include <string>
#include <vector>

#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "script/script_classes.h"
#include "ui/skin_class.h"
#include "ui/skin_defs.h"
#include "ui/skin_image.h"

namespace {

// Gives pages an object that holds one skin and lets script merge another skin into it, recolour
// its states, replace its images or switch to a skin from loaded class definitions. The native
// record is created on the register call and deleted on the destroy call, and its shared pointer
// stays empty until LoadHDC or VYNCreateMirelObject assigns a skin. For each member call the
// dispatcher takes its own shared pointer, checks the call kind and argument count, and hands the
// bare skin to a helper. Helpers that change the skin in place repaint its window and answer 0.
enum : DISPID { kId = 1, kMerge = 3, kLoadHDC = 4, kSetStateColor = 5, kSetImage = 6 };

struct MirelData {
  LockedSharedPointer<VYNBASESKIN> skin;
};

MirelData* MirelDataOf(CVYNDispatchEx* object) { return static_cast<MirelData*>(object->nativeRecord); }

void RegisterMirelMembers(CVYNDispatchEx* object) {
  // The ids here must match the cases in MirelObjectDispatch, and a new member needs both a row
  // and a case.
  static const ClassMember kRows[] = {{kId, L"Id", kMemberKindProperty},
                                      {kMerge, L"Merge", kMemberKindMethod},
                                      {kLoadHDC, L"LoadHDC", kMemberKindMethod},
                                      {kSetStateColor, L"SetStateColor", kMemberKindMethod},
                                      {kSetImage, L"SetImage", kMemberKindMethod}};
  RegisterClassMembers(object, kRows, sizeof(kRows) / sizeof(kRows[0]));
}

void Repaint(VYNBASESKIN* skin) {
  // The window of the instance comes first and the general one is the fallback. A shared skin can
  // outlive its window, hence the IsWindow test.
  HWND window = skin->binding.instanceWindow ? skin->binding.instanceWindow : skin->binding.window;
  if (window && IsWindow(window)) InvalidateRect(window, nullptr, TRUE);
}

void AnswerNumber(VARIANT* result, LONG value) {
  // The result is null when the caller does not want an answer.
  if (!result) return;
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}

// 0xAARRGGBB as a page writes it becomes 0xAABBGGRR as the skin keeps it.
DWORD SwapRedBlue(LONG value) {
  DWORD v = static_cast<DWORD>(value);
  // Alpha and green stay while red and blue trade places: 0x80112233 becomes 0x80332211. Applying
  // it twice gives the first value back.
  return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

HRESULT Merge(VYNBASESKIN* skin, DISPPARAMS* params, VARIANT* result) {
  // An object without a skin answers the number 309 as a normal result, not as a script error.
  if (!skin) {
    AnswerNumber(result, 309);
    return S_OK;
  }
  const VARIANT* value = ScriptArg(params, 0);
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  CVYNDispatchEx* other = value && V_VT(value) == VT_DISPATCH && V_DISPATCH(value)
                              ? CVYNDispatchEx::FromUnknown(V_DISPATCH(value))
                              : nullptr;
  // The type name is compared before MirelDataOf, which casts the native record unchecked and
  // would misread an object of another class. The other object must also hold a skin already.
  if (!other || lstrcmpW(other->TypeName(), L"VYNMirel") != 0 || !MirelDataOf(other) || !MirelDataOf(other)->skin.IsSet()) {
    return DISP_E_TYPEMISMATCH;
  }
  // This extra reference keeps the source skin alive for the whole merge.
  LockedSharedPointer<VYNBASESKIN> source(MirelDataOf(other)->skin);
  SKINMergeFrameParts(skin, *source.Get());
  Repaint(skin);
  AnswerNumber(result, 0);
  return S_OK;
}

HRESULT SetStateColor(VYNBASESKIN* skin, DISPPARAMS* params, VARIANT* result) {
  // The fallback of -1 makes a missing or unreadable layer fail the range check. With a layerCount
  // of 2, layers 0 and 1 pass.
  LONG layer = ScriptArgInt(params, 0, -1);
  if (!skin || layer < 0 || layer >= skin->layerCount) return DISP_E_OVERFLOW;
  char* state = ScriptArgAnsi(params, 1);
  // The position of each word is the state index used below, so "over" is 1 and the order must
  // match the skin's states.
  static const char* const kStates[kSkinStateCount] = {"default", "over", "down"};
  int index = -1;
  for (int i = 0; i < kSkinStateCount && state; ++i) {
    if (lstrcmpiA(state, kStates[i]) == 0) index = i;
  }
  MemFree(state);
  // An unknown word, or no text at all, leaves the index at -1 and stops here before the skin is
  // touched.
  if (index < 0) return DISP_E_TYPEMISMATCH;
  SKINClearImages(skin);
  SkinStateEntry& entry = skin->State(layer, index);
  entry.fore = SwapRedBlue(ScriptArgInt(params, 2, 0));
  entry.back = SwapRedBlue(ScriptArgInt(params, 3, 0));
  Repaint(skin);
  AnswerNumber(result, 0);
  return S_OK;
}

HRESULT SetImage(VYNBASESKIN* skin, DISPPARAMS* params, VARIANT* result) {
  // The fallback is -2 because -1 is a valid choice here: it selects the image of the skin as a
  // whole, not that of a layer.
  LONG layer = ScriptArgInt(params, 0, -2);
  if (!skin || layer < -1 || layer >= skin->layerCount) return DISP_E_TYPEMISMATCH;
  SkinPart& part = layer == -1 ? skin->image : skin->layers[layer].image;
  SKINClearImages(skin);
  char* file = VariantToResolvedPath(ScriptArg(params, 1), MAX_PATH, TRUE);
  // An empty path is the way to remove an image, so both the picture and its stored file name are
  // dropped.
  if (!file || !*file) {
    part.image.Release();
    part.file.Free();
  } else {
    LockedSharedPointer<GdiObjectRecord> image;
    SKINLoadImage(file, &image, part.width, &part.effect, nullptr);
    part.image.Assign(image);
    // The part takes over a copy of its own, because file is freed at the end of this function.
    part.file.Attach(StrDuplicate(file, 0));
    if (image.IsSet() && image->handle) {
      // Sizes are filled in only where none is set. A part with width 0 takes 48 from a 48-pixel
      // image, while a part already set to 16 keeps 16.
      if (!part.width) part.width = image->width;
      if (!part.height) part.height = image->height;
    }
  }
  MemFree(file);
  Repaint(skin);
  AnswerNumber(result, 0);
  return S_OK;
}

// Reads a class file or class text for the object's window and, given a
// class name, moves the object onto a new instance of that class (the
// window keeps its own skin). 0, or 2 when reading or finding fails.
LONG LoadHDC(CVYNDispatchEx* object, MirelData* data, DISPPARAMS* params, UINT count) {
  char* text = VariantToResolvedPath(ScriptArg(params, 0), 0, FALSE);
  if (!text || !*text) {
    MemFree(text);
    return 2;
  }
  // The text is copied so that the heap block can be freed here, and the returns below have
  // nothing to clean up.
  std::string source = text;
  MemFree(text);
  bool file = false;
  if (_strnicmp(source.c_str(), "url(", 4) == 0) {
    size_t close = source.rfind(')');
    // The path lies between "url(" and the last closing bracket, so "url(a.cls)" has it at 9 and
    // yields the 5 characters "a.cls". Without a closing bracket the rest of the text is taken.
    source = source.substr(4, close == std::string::npos || close < 4 ? std::string::npos : close - 4);
    // Trimming and unquoting work in place on a C string, so they get a writable copy with its own
    // terminating zero.
    std::vector<char> unquoted(source.begin(), source.end());
    unquoted.push_back(0);
    StrTrim(unquoted.data());
    StrUnquote(unquoted.data());
    source = unquoted.data();
    file = true;
  } else {
    // Without "url(" only an absolute path or a URL counts as a file. A relative path would be
    // read as class text.
    file = IsAbsolutePath(source.c_str()) || IsURLPath(source.c_str());
  }
  HWND owner = object->OwnerWindow();
  // A file is loaded with length 0, while class text is passed with its real length.
  int read = file ? MirelClassDefsLoad(owner, source.c_str(), 0)
                  : MirelClassDefsLoad(owner, source.c_str(), source.size());
  if (read != 1) return 2;
  // With one argument the definitions are only loaded, and the object keeps the skin it had.
  if (count < 2) return 0;
  char* name = ScriptArgAnsi(params, 1);
  LockedSharedPointer<VYNBASESKIN> instance;
  if (name && *name) instance = MirelFindClass(owner, name, true);
  MemFree(name);
  // When the name is empty or not found, the object keeps its former skin and the page gets 2.
  if (!instance.IsSet() || !data) return 2;
  SKINLoadOverlays(instance.Get());
  data->skin.Assign(instance);
  return 0;
}

HRESULT ConstructMirel(CVYNDispatchEx* classObject, VARIANT* result) {
  CVYNDispatchEx* instance = NewClassInstance(classObject, MemberListResolver, MirelObjectDispatch);
  if (!instance) return E_OUTOFMEMORY;
  // The new object has a record but no skin, so Merge answers 309 and the setters fail until
  // LoadHDC assigns one.
  DispatchExSetResult(instance, 0, 1, static_cast<ULONG>(-1), 0);
  return AnswerObject(result, instance);
}

}  // namespace

HRESULT MirelObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new MirelData;
      RegisterMirelMembers(object);
    } else if (object->CallState() == kCallStateDestroy) {
      delete MirelDataOf(object);
      // With the pointer cleared, a later call finds no record and goes on without a skin instead
      // of reading freed memory.
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  if (IsConstructCall(flags)) return ConstructMirel(object, result);
  MirelData* data = MirelDataOf(object);
  LockedSharedPointer<VYNBASESKIN> skin;
  // This second reference keeps the skin alive until the call ends, even if the object's own
  // pointer is changed meanwhile.
  if (data) skin.Assign(data->skin);
  UINT count = ScriptArgCount(params);
  bool method = IsMethodCall(flags);
  switch (member) {
    case kId:
      if (method || IsPropertyPut(flags)) return DISP_E_TYPEMISMATCH;
      // Without a skin the result stays empty and the call still succeeds.
      if (result && skin.IsSet()) MakeVariantULong(result, skin->reserved);
      return S_OK;
    case kMerge:
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count != 1) return DISP_E_BADPARAMCOUNT;
      return Merge(skin.Get(), params, result);
    case kLoadHDC:
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count < 1 || count > 2) return DISP_E_BADPARAMCOUNT;
      // LoadHDC gets the record and not the skin, because it replaces the record's pointer.
      AnswerNumber(result, LoadHDC(object, data, params, count));
      return S_OK;
    case kSetStateColor:
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count != 4) return DISP_E_BADPARAMCOUNT;
      return SetStateColor(skin.Get(), params, result);
    case kSetImage:
      if (!method) return DISP_E_TYPEMISMATCH;
      if (count != 2) return DISP_E_BADPARAMCOUNT;
      return SetImage(skin.Get(), params, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

CVYNDispatchEx* VYNCreateMirelObject(const LockedSharedPointer<VYNBASESKIN>& skin) {
  LockedSharedPointer<VYNBASESKIN> copy(skin);
  // No object is made for an empty pointer, so callers must be ready for null.
  if (!copy.IsSet()) return nullptr;
  HWND owner = copy->binding.instanceWindow ? copy->binding.instanceWindow : copy->binding.window;
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"VYNMirel", owner, MemberListResolver, MirelObjectDispatch,
                                                  0x10001);
  // The record exists only if the register call ran while the object was being created, so it is
  // tested before use. The caller owns the returned object.
  if (object && MirelDataOf(object)) MirelDataOf(object)->skin.Assign(copy);
  return object;
}
