// VYNMenu objects.
#include "script/class_menu.h"

#include <cstring>

#include "runtime/heap.h"
#include "runtime/script_array.h"
#include "runtime/text.h"
#include "script/class_imagelist.h"
#include "script/class_support.h"
#include "script/handle_object.h"
#include "script/page_call.h"
#include "script/return_object.h"
#include "script/script_classes.h"
#include "ui/menu_window.h"

namespace {

// Gives script a menu object that wraps a native menu window record. ConstructMenu creates the
// record and links it with its script object in both directions, and the member calls then turn
// script arguments into item entries, separators, showing and tracking. Destroy or the end of the
// object deletes the record, after which the object remains but its working methods answer the
// number 2. InstallMenuScriptClass registers the class and gives the menu window code the hooks by
// which it gets from records to script objects and back.
enum MenuMember : LONG {
  kAppendString = 1,
  kAppendSeparator,
  kAppendScript,
  kInsertString,
  kInsertSeparator,
  kInsertScript,
  kUpdateItem,
  kSelectItem,
  kRemoveItem,
  kSetPosition,
  kSetSelection,
  kShow,
  kTrack,
  kEnumItems,
  kReset,
  kSendInput,
  kDestroy,
};

// ConstructMenu registers the whole table on each new instance. The numbers must stay those of the
// enumeration, which the dispatch callback switches on.
const ClassMember kMenuMembers[] = {
    {kAppendString, L"AppendString", kMemberKindMethod},   {kAppendSeparator, L"AppendSeparator", kMemberKindMethod},
    {kAppendScript, L"AppendScript", kMemberKindMethod},   {kInsertString, L"InsertString", kMemberKindMethod},
    {kInsertSeparator, L"InsertSeparator", kMemberKindMethod}, {kInsertScript, L"InsertScript", kMemberKindMethod},
    {kUpdateItem, L"UpdateItem", kMemberKindMethod},       {kSelectItem, L"SelectItem", kMemberKindMethod},
    {kRemoveItem, L"RemoveItem", kMemberKindMethod},       {kSetPosition, L"SetPosition", kMemberKindMethod},
    {kSetSelection, L"SetSelection", kMemberKindMethod},   {kShow, L"Show", kMemberKindMethod},
    {kTrack, L"Track", kMemberKindMethod},                 {kEnumItems, L"EnumItems", kMemberKindMethod},
    {kReset, L"Reset", kMemberKindMethod},                 {kSendInput, L"SendInput", kMemberKindMethod},
    {kDestroy, L"Destroy", kMemberKindMethod},
};

// Null when the object is null or nativeRecord does not pass IsMenuRecord, as after Destroy. Every
// member call fetches the record anew through this instead of keeping the pointer.
VMENUWINDOW* RecordOf(CVYNDispatchEx* object) {
  return object && IsMenuRecord(object->nativeRecord) ? static_cast<VMENUWINDOW*>(object->nativeRecord) : nullptr;
}

// A null object pointer counts as no object, so callers can use V_DISPATCH of the argument without
// a further test.
bool IsObjectArg(const DISPPARAMS* params, UINT position) {
  const VARIANT* value = ScriptArg(params, position);
  return value && V_VT(value) == VT_DISPATCH && V_DISPATCH(value);
}

HRESULT AnswerLong(VARIANT* result, LONG value) {
  if (result) {
    V_VT(result) = VT_I4;
    V_I4(result) = value;
  }
  return S_OK;
}

// Adds a text or script item (the forms of the Append/Insert members).
HRESULT AddItem(VMENUWINDOW* record, bool insert, bool script, DISPPARAMS* params, VARIANT* result) {
  const UINT count = ScriptArgCount(params);
  if (count < 2 || count > 7) return DISP_E_BADPARAMCOUNT;
  // The parity of the count tells the forms apart. After label, id and, for inserts, the position
  // come no, two or four extra arguments: AppendString with 4 and InsertString with 5 arguments
  // both leave two extras.
  const bool ownForm = insert ? (count == 3 || count == 5 || count == 7) : (count == 2 || count == 4 || count == 6);
  MenuItemSpec entry;
  DWORD flags = 0;
  char* label = ScriptArgAnsi(params, 0);
  char* idText = nullptr;
  char* tag = nullptr;
  char* options = nullptr;
  IDispatch* callback = nullptr;
  LONG id = -1;
  // Only label has been allocated by now, so it is all that needs freeing on this early way out.
  if (!ownForm) {
    // A count of the other family adds an empty item at the end.
    id = VYNMenuNewItemId();
    entry.command = id;
    VYNMenuAddItem(record, 0, entry);
    MemFree(label);
    return AnswerLong(result, id);
  }
  const UINT rest = insert ? 3 : 2;  // first argument after label, id and position
  if (insert) entry.position = ScriptArgInt(params, 2, 0x40000000);
  if (count - rest == 2) {
    // Two extras have two meanings, told apart by the first one's type: an object with its data
    // number, or a tag with an option text.
    if (IsObjectArg(params, rest)) {
      // Borrowed from the arguments without AddRef, so nothing here releases it. It is good for
      // the duration of this call.
      callback = V_DISPATCH(ScriptArg(params, rest));
      entry.data = ScriptArgInt(params, rest + 1, -1);
    } else {
      tag = ScriptArgAnsi(params, rest);
      options = ScriptArgAnsi(params, rest + 1);
    }
  } else if (count - rest == 4) {
    // With four extras the places are fixed as object, data, tag, options. Something other than an
    // object in the first place is passed over and the rest still counts.
    if (IsObjectArg(params, rest)) callback = V_DISPATCH(ScriptArg(params, rest));
    entry.data = ScriptArgInt(params, rest + 1, -1);
    tag = ScriptArgAnsi(params, rest + 2);
    options = ScriptArgAnsi(params, rest + 3);
  }
  // The option text is null in the forms without one, so both parsers are also called with null.
  flags = VYNMenuParseItemFlags(options);
  entry.imageIndex = VYNMenuParseItemIcon(options);
  // An image list in the object's place is the item's own image (its icon
  // is the cell named by "icon="), not an object to tell of the menu.
  ImageListInfo imageList;
  if (callback) {
    // A temporary wrapper around the borrowed pointer. It takes no reference and therefore must
    // not be cleared with VariantClear.
    VARIANT object;
    V_VT(&object) = VT_DISPATCH;
    V_DISPATCH(&object) = callback;
    if (GetImageListInfo(&object, &imageList)) {
      callback = nullptr;
      // The entry points into imageList, which is why that variable is declared outside this
      // block: it has to live until VYNMenuAddItem has run.
      entry.image = &imageList.image;
      entry.imageCellWidth = imageList.width;
      entry.imageCellHeight = imageList.height;
    }
  }
  if (script) {
    // For a script item the second argument is the script text, so there is no place for an id
    // from the caller and a new one is made.
    idText = ScriptArgAnsi(params, 1);
    entry.script = idText;
    id = VYNMenuNewItemId();
  } else if (flags & kMenuItemSubMenu) {
    VMENUWINDOW* sub = VYNMenuRecordOf(ScriptArg(params, 1));
    // A menu given as its own submenu is dropped, and the item is added without one. The same
    // happens when the argument is no menu object.
    entry.subMenu = sub != record ? sub : nullptr;
    id = VYNMenuNewItemId();
  } else {
    id = ScriptArgInt(params, 1, -1);
    // An id of -1, given or by default, asks for a new one. The answer of the call is how script
    // learns it.
    if (id == -1) id = VYNMenuNewItemId();
  }
  entry.command = id;
  entry.label = label;
  entry.tag = tag;
  entry.callback = callback;
  if (callback) flags |= 0;  // the callback object only receives events
  VYNMenuAddItem(record, flags, entry);
  // The entry held only pointers to these texts, so they may be freed only after the item has been
  // added. Those not used by the chosen form are still null.
  MemFree(label);
  MemFree(idText);
  MemFree(tag);
  MemFree(options);
  return AnswerLong(result, id);
}

// Each word found sets its own bit, so options combine in any order. No text means no options.
DWORD TrackOptions(const char* text) {
  DWORD options = 0;
  if (!text) return 0;
  if (StrFindToken(text, "takefocus", 1)) options |= kTrackTakeFocus;
  if (StrFindToken(text, "calculatearea", 1)) options |= kTrackCalculateArea;
  if (StrFindToken(text, "nomodal", 1)) options |= kTrackNoModal;
  if (StrFindToken(text, "visible", 1)) options |= kTrackVisible;
  return options;
}

// Shows the menu through TrackMenu and answers an array whose content depends on the options: the
// chosen command, or an object with the measured area. The arguments are told apart by their count
// alone, and the object given becomes the record's event receiver.
HRESULT Track(CVYNDispatchEx* object, VMENUWINDOW* record, DISPPARAMS* params, VARIANT* result) {
  const UINT count = ScriptArgCount(params);
  if (count > 6) return DISP_E_BADPARAMCOUNT;
  LONG x = -1, y = -1;
  DWORD placement = 0;
  char* optionText = nullptr;
  IDispatch* callback = nullptr;
  switch (count) {
    case 1:
      optionText = ScriptArgAnsi(params, 0);
      break;
    case 2:
      if (IsObjectArg(params, 0)) callback = V_DISPATCH(ScriptArg(params, 0));
      optionText = ScriptArgAnsi(params, 1);
      break;
    case 3:
      if (IsObjectArg(params, 0)) callback = V_DISPATCH(ScriptArg(params, 0));
      placement = static_cast<DWORD>(ScriptArgInt(params, 1, 0));
      optionText = ScriptArgAnsi(params, 2);
      break;
    case 5:
    case 6:
      x = ScriptArgInt(params, 0, -1);
      y = ScriptArgInt(params, 1, -1);
      if (IsObjectArg(params, 2)) callback = V_DISPATCH(ScriptArg(params, 2));
      placement = static_cast<DWORD>(ScriptArgInt(params, 3, 0));
      // The option text is the last argument in both forms: index 4 of five, index 5 of six.
      optionText = ScriptArgAnsi(params, count - 1);
      break;
    default:
      break;  // none or four: every default
  }
  const DWORD options = TrackOptions(optionText);
  MemFree(optionText);
  // The record owns one reference to its callback. Passing the same object again changes nothing,
  // while a call without an object releases the earlier one, so a callback does not carry over to
  // the next Track. This has to be done before TrackMenu, which works on the record.
  if (callback != record->callback) {
    if (record->callback) record->callback->Release();
    record->callback = callback;
    if (callback) callback->AddRef();
  }
  VARIANT area;
  VariantInit(&area);
  LONG command = TrackMenu(record, x, y, reinterpret_cast<HWND>(-1), placement, options, &area);
  JSARRAY array;
  JSArrayResetULong(&array, 0);
  // Tested first, so "nomodal" together with "calculatearea" gives no measurements, and the
  // command is not reported either.
  if (options & kTrackNoModal) {
    // [0]
  } else if (options & kTrackCalculateArea) {
    MenuArea measured;
    // Measurements are added only when TrackMenu filled the area value and the record has a last
    // area. Otherwise the array stays as it was reset above.
    if (V_VT(&area) == VT_I4 && MenuLastArea(record, &measured)) {
      CVYNDispatchEx* answer = VYNCreateReturnObject(object->OwnerWindow(), 1, 1, static_cast<ULONG>(-1), 0);
      VYNAddUIntProperty(answer, L"mouseX", static_cast<ULONG>(measured.mouseX));
      VYNAddUIntProperty(answer, L"mouseY", static_cast<ULONG>(measured.mouseY));
      VYNAddUIntProperty(answer, L"Left", static_cast<ULONG>(measured.left));
      VYNAddUIntProperty(answer, L"Top", static_cast<ULONG>(measured.top));
      VYNAddUIntProperty(answer, L"Width", static_cast<ULONG>(measured.width));
      VYNAddUIntProperty(answer, L"Height", static_cast<ULONG>(measured.height));
      VYNAddBoolProperty(answer, L"Arrows", measured.arrows);
      VYNAddUIntProperty(answer, L"Alignment", measured.alignment);
      JSArrayInsertDispatch(&array, answer, kListAppend);
      // Gives up the reference from creating the answer object, as the array now carries it to
      // script.
      answer->Release();
    }
  } else {
    JSArrayInsertLong(&array, command, kListAppend);
  }
  VariantClear(&area);
  if (result) JSArrayToVariant(result, &array);
  return S_OK;
}

HRESULT ConstructMenu(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  const UINT count = ScriptArgCount(params);
  // Width and height come only as a pair, so three arguments fit no form.
  if (count != 1 && count != 2 && count != 4 && count != 5 && count != 6) return DISP_E_BADPARAMCOUNT;
  // Six arguments put the parent menu first and shift the others by one: the options are at index
  // 4 of five but at index 5 of six.
  const UINT first = count == 6 ? 1 : 0;
  VMENUWINDOW* parent = count == 6 ? VYNMenuRecordOf(ScriptArg(params, 0)) : nullptr;
  char* name = ScriptArgAnsi(params, first);
  char* className = count >= 2 ? ScriptArgAnsi(params, first + 1) : nullptr;
  // Without sizes the menu measures itself.
  LONG width = count >= 4 ? ScriptArgInt(params, first + 2, 0) : 0;
  LONG height = count >= 4 ? ScriptArgInt(params, first + 3, 0) : 0;
  char* options = count >= 5 ? ScriptArgAnsi(params, first + 4) : nullptr;
  CVYNDispatchEx* instance = NewClassInstance(classObject, VYNMenuGetDispID, MenuObjectDispatch);
  // The three texts are owned by this function on both ways out, and the record has not been made
  // yet.
  if (!instance) {
    MemFree(name);
    MemFree(className);
    MemFree(options);
    return E_OUTOFMEMORY;
  }
  auto* record = new VMENUWINDOW(name, className, classObject->OwnerWindow(), width, height);
  VYNMenuParseMenuOptions(record, options);
  // The two links serve opposite directions: MakeMenuObject goes from record to object, RecordOf
  // from object to record. No reference is added for scriptObject here, so the record does not
  // keep its object alive, and the object's end can delete the record.
  record->scriptObject = instance;
  instance->nativeRecord = record;
  if (parent) {
    record->ownerMenuWindow = parent->menuWindow;
    VMENUWINDOW* previous = parent->openSubMenu;
    // A parent has one open submenu at a time, so a visible earlier one is hidden before the new
    // record takes its place. IsMenuRecord comes first because the remembered record may be gone
    // by now.
    if (IsMenuRecord(previous) && previous->menuWindow && IsWindowVisible(previous->menuWindow)) {
      VYNMenuShowWindow(previous, FALSE);
    }
    parent->openSubMenu = record;
    record->parentMenu = parent;
  }
  MemFree(name);
  MemFree(className);
  MemFree(options);
  RegisterClassMembers(instance, kMenuMembers, sizeof(kMenuMembers) / sizeof(kMenuMembers[0]));
  DispatchExSetResult(instance, 1, 1, static_cast<ULONG>(-1), 0);
  return AnswerObject(result, instance);
}

// The link is cut before the record is deleted, so a call that comes in during the deletion finds
// no record. It also makes a second run harmless, which happens when script calls Destroy and the
// object itself ends later.
void DestroyRecord(CVYNDispatchEx* object) {
  VMENUWINDOW* record = RecordOf(object);
  object->nativeRecord = nullptr;
  if (record) VMENUWINDOW::Delete(record);
}

// Hook from a native record to its script object. The object comes back with a reference that the
// caller must release, or null when the record is no longer valid or the object refuses a new
// reference.
IDispatch* MakeMenuObject(void*, VMENUWINDOW* record) {
  if (!IsMenuRecord(record) || !record->scriptObject) return nullptr;
  CVYNDispatchEx* object = CVYNDispatchEx::FromUnknown(record->scriptObject);
  if (!object || !object->TryAddRef()) return nullptr;
  return object;
}

// Adapts VYNMenuRecordOf to the hook's signature; the context argument is not needed.
VMENUWINDOW* MenuOfObject(void*, const VARIANT* value) { return VYNMenuRecordOf(value); }

}  // namespace

// Follows nested by-reference values to the end, stopping at null. The type name is checked before
// nativeRecord is read, because other script classes keep their own data in that field.
VMENUWINDOW* VYNMenuRecordOf(const VARIANT* value) {
  while (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (!value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value)) return nullptr;
  CVYNDispatchEx* object = CVYNDispatchEx::FromUnknown(V_DISPATCH(value));
  if (!object || lstrcmpW(object->TypeName(), L"VYNMenu") != 0) return nullptr;
  return RecordOf(object);
}

HRESULT VYNMenuGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD, DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT MenuObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  if (result) VariantInit(result);
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    // Only the destroy call matters here. The record needs the constructor's arguments, so
    // ConstructMenu makes it and the register call has nothing to do.
    if (object->CallState() == kCallStateDestroy) DestroyRecord(object);
    return S_OK;
  }
  if (IsConstructCall(flags)) return ConstructMenu(object, params, result);
  // Relies on the enumeration running without gaps from kAppendString to kDestroy. A new member
  // placed outside that span would be refused here.
  if (member < kAppendString || member > kDestroy) return DISP_E_MEMBERNOTFOUND;
  if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  switch (member) {
    case kUpdateItem:
    case kSelectItem:
    case kRemoveItem:
    case kSetPosition:
    case kSetSelection:
    case kEnumItems:
    case kSendInput:
      return DISP_E_MEMBERNOTFOUND;
    default:
      break;
  }
  VMENUWINDOW* record = RecordOf(object);
  // A destroyed menu is no COM error: the call succeeds and script has to look at the number.
  if (!record) return AnswerLong(result, 2);
  switch (member) {
    case kAppendString:
      return AddItem(record, false, false, params, result);
    case kAppendScript:
      return AddItem(record, false, true, params, result);
    case kInsertString:
      return AddItem(record, true, false, params, result);
    case kInsertScript:
      return AddItem(record, true, true, params, result);
    case kAppendSeparator: {
      char* text = ScriptArgAnsi(params, 0);
      VYNMenuAddSeparator(record, 0x40000000, text);
      MemFree(text);
      return AnswerLong(result, 0);
    }
    case kInsertSeparator: {
      if (ScriptArgCount(params) < 1) return DISP_E_BADPARAMCOUNT;
      // The position comes first and the text second, unlike the item inserts, where the position
      // is the third argument.
      char* text = ScriptArgAnsi(params, 1);
      VYNMenuAddSeparator(record, ScriptArgInt(params, 0, 0x40000000), text);
      MemFree(text);
      return AnswerLong(result, 0);
    }
    case kShow:
      // Show without an argument shows the menu; only an explicit 0 hides it.
      VYNMenuShowWindow(record, ScriptArgInt(params, 0, 1) != 0);
      return AnswerLong(result, 0);
    case kTrack:
      return Track(object, record, params, result);
    case kReset:
      VYNMenuReset(record);
      return AnswerLong(result, 0);
    case kDestroy:
      // Ends the record but not the script object, which script may still hold. Later calls get as
      // far as the record test above.
      DestroyRecord(object);
      return AnswerLong(result, 0);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// The hooks let the menu window code deal with script objects without knowing their classes.
void InstallMenuScriptClass() {
  SetScriptClassCallbacks(L"VYNMenu", VYNMenuGetDispID, MenuObjectDispatch);
  MenuScriptHooks hooks;
  hooks.makeMenuObject = MakeMenuObject;
  hooks.menuOfObject = MenuOfObject;
  hooks.makeContainerObject = [](void*, const ContainerPointer& container) -> IDispatch* {
    PageScriptSite* site = GetPageScriptSite();
    // Without a page script site, or for an unset container, the answer is null, so users of this
    // hook must allow for that.
    return container.IsSet() && site ? site->ContainerObject(container) : nullptr;
  };
  SetMenuScriptHooks(hooks);
}
