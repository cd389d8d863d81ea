// Echo and prompt boxes, and the VYNCC object's message-box members.
#include "script/class_message_box.h"

#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "runtime/window_search.h"
#include "runtime/path_resolve.h"
#include "script/area_windows.h"
#include "script/class_support.h"
#include "script/handle_object.h"
#include "script/script_args.h"
#include "script/script_classes.h"
#include "script/system_area.h"
#include "ui/message_box.h"

namespace {

// Script arguments of a call made as a function: the engine may place the
// implicit "this" among them as a named argument.
UINT FunctionArgCount(const DISPPARAMS* params) {
  // An implicit "this" is counted with the other arguments, so echo('a') can arrive as two and
  // must count as one. It stands at the front of the reversed array, so the positions of the
  // page's own arguments do not shift.
  UINT count = ScriptArgCount(params);
  if (!params) return 0;
  for (UINT i = 0; i < params->cNamedArgs; ++i) {
    // The test on count keeps the unsigned subtraction from wrapping to a huge number when it is
    // already 0.
    if (params->rgdispidNamedArgs && params->rgdispidNamedArgs[i] == DISPID_THIS && count) return count - 1;
  }
  return count;
}

// The shared rules of both function-like classes; S_FALSE when the call
// goes on.
HRESULT CheckFunctionCall(DISPID member, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* exception, IServiceProvider* caller) {
  // The result is emptied first, so every early return leaves the caller a valid variant.
  if (result) VariantInit(result);
  if (member != 0 && member != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
  // Housekeeping calls are answered before the method test, which would otherwise turn them away
  // as unknown members.
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) return S_OK;
  if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
  // S_FALSE is a signal between this function and its two callers. They return any other code as
  // it is and must not pass this one on to the engine.
  return S_FALSE;
}

IDispatch* MakeBoxHandle(void*, HWND box) {
  // A handle is made only for a window with a live box record. The window goes into the handle as
  // its value, which BoxOfHandle later turns back into a record, and the caller owns the returned
  // reference.
  VYNMESSAGEBOX* record = MessageBoxRecordOfWindow(box);
  if (!record) return nullptr;
  CVYNDispatchEx* handle = VYNCreateHandleObject(nullptr, record->owner, kHandleKindMessageBox,
                                                 reinterpret_cast<uintptr_t>(box), reinterpret_cast<uintptr_t>(box),
                                                 MemberGroupPointer());
  return handle ? static_cast<IDispatchEx*>(handle) : nullptr;
}

// The live box record behind a handle object, or null.
VYNMESSAGEBOX* BoxOfHandle(const VARIANT* value) {
  HandlePointer record;
  VYNGetHandleObject(value, &record);
  // The kind is checked before the value is read as a window, because only this kind of handle is
  // known to carry a box window there.
  if (!record.IsSet() || record->kind != kHandleKindMessageBox) return nullptr;
  return MessageBoxRecordOfWindow(reinterpret_cast<HWND>(record->value));
}

// The page's browser window of the container named by the first argument,
// else of the caller's container (its host window when the browser has
// none); null without a container.
HWND BoxOwnerOf(SystemAreaCall* call, ContainerPointer* container) {
  if (!VYNContainerFromVariant(call->Arg(0), container)) VYNCallerContainer(call->object, container);
  HWND host = container->IsSet() ? (*container)->hostWindow : nullptr;
  if (!host) return nullptr;
  // The browser window lies below the browser's own frame windows, at any depth.
  HWND view = FindDescendantWindowByClass(host, "Internet Explorer_Server");
  return view ? view : host;
}

// The container object of the page the box opened over (null when it is gone).
void AddContainerOf(SystemAreaCall* call, HWND window) {
  // An entry is pushed even when no container is found, so the fields behind it keep their
  // positions in the answer.
  ContainerPointer container;
  HWND containerWindow = window && IsWindow(window) ? VYNFindContainerWindow(window) : nullptr;
  if (containerWindow) VYNGetContainerOfWindow(containerWindow, &container);
  VYNArrayPushContainerObject(container, &call->list);
}

// The image argument: a kind word ("alert", "error" ...) stays as it is; a
// path is expanded and resolved.
std::string BoxImage(SystemAreaCall* call, UINT position) {
  // An empty argument stays empty and is not run through path resolving, so ShowBox can treat it
  // as not given.
  if (call->Text(position).empty()) return std::string();
  char* resolved = VariantToResolvedPath(call->Arg(position), 0, FALSE);
  std::string image = resolved ? resolved : "";
  MemFree(resolved);
  return image;
}

// The arguments run from the container at 0 to the callback value at 13. A return without Succeed
// leaves the page with the answer 2 alone, while Succeed is followed by the fields of the modal or
// modeless answer.
void ShowBox(SystemAreaCall* call) {
  ContainerPointer container;
  HWND owner = BoxOwnerOf(call, &container);
  if (!owner) return;  // [2]
  // The request holds bare pointers into these strings, so they have to live until
  // VYNShowMessageBox returns. The index equals the argument position; slots 0 and 13 stay empty
  // because those arguments are not texts.
  std::string texts[14];
  for (UINT i = 1; i < 13; ++i) texts[i] = call->Text(i);
  texts[11] = BoxImage(call, 11);
  const DWORD flags = static_cast<DWORD>(call->Int(4, 0));
  // Empty optional texts are passed as null, meaning not given. Title and message skip this step
  // and go in even when empty.
  auto textOrNone = [&](UINT i) -> const char* { return texts[i].empty() ? nullptr : texts[i].c_str(); };
  MessageBoxRequest request;
  request.owner = owner;
  request.title = texts[1].c_str();
  request.link = textOrNone(2);
  request.message = texts[3].c_str();
  request.style = flags;
  request.flags = (flags & kBoxStyleOwnerFree) ? kBoxFlagAsync : 0;
  request.input = textOrNone(5);
  request.checkBox = textOrNone(6);
  request.details = textOrNone(7);
  request.first = textOrNone(8);
  request.second = textOrNone(9);
  request.third = textOrNone(10);
  request.image = textOrNone(11);
  request.callbackName = textOrNone(12);
  if (call->Given(13)) request.callbackValue = StoredVariant::Create(*call->Arg(13));
  MessageBoxAnswer answer;
  LONG result = VYNShowMessageBox(request, &answer);
  // Zero means the box did not open or gave no answer. Succeed has not been called yet, so the
  // page gets 2.
  if (!result) {
    MessageBoxFreeText(answer.text);
    return;
  }
  call->Succeed();
  if (request.flags & kBoxFlagAsync) {
    // A modeless box has no button or text to report yet, so the page gets only the status and a
    // handle. The local reference is given up once the handle is in the list.
    IDispatch* handle = MakeBoxHandle(nullptr, answer.box);
    JSArrayInsertDispatch(&call->list, handle, kListAppend);
    if (handle) handle->Release();
    return;
  }
  // A modal answer reads status, button, text, check state, as in 0, 1, "Bia", "true". The check
  // state is sent as a word here, but as a number by GetBoxReturnInfo.
  call->AddInt(result);
  call->AddText(answer.text ? answer.text : "");
  call->AddText(answer.checkState ? "true" : "false");
  // The text belongs to this function and is freed only after AddText has read it.
  MessageBoxFreeText(answer.text);
}

// Pages read these fields by position. They follow the argument order of VYNMessageBox up to the
// image, and then the callback value comes before the callback name, the reverse of arguments 12
// and 13.
void GetBoxInfo(SystemAreaCall* call) {
  VYNMESSAGEBOX* box = BoxOfHandle(call->Arg(0));
  if (!box) return;
  call->Succeed();
  // The owner window may be gone while the box is still open, so the container is then looked up
  // from the parent.
  AddContainerOf(call, box->owner && IsWindow(box->owner) ? box->owner : box->parent);
  call->AddText(box->title);
  call->AddText(box->link);
  call->AddText(box->message);
  call->AddUInt(box->style);
  call->AddText(box->input);
  call->AddText(box->checkBox);
  call->AddText(box->details);
  call->AddText(box->first);
  call->AddText(box->second);
  call->AddText(box->third);
  call->AddText(box->image);
  VARIANT value;
  VariantInit(&value);
  // An empty string stands in when no callback value was stored or it cannot be read, which keeps
  // the callback name in the last place.
  if (!box->callbackValue || !StoredVariant::Get(&value, box->callbackValue)) MakeVariantString("", &value);
  JSArrayAppendVariant(&call->list, &value);
  VariantClear(&value);
  call->AddText(box->callbackName);
}

void GetBoxReturnInfo(SystemAreaCall* call) {
  VYNMESSAGEBOX* box = BoxOfHandle(call->Arg(0));
  if (!box) return;
  // While the box is open the typed text is in the edit control, so it is collected into the
  // record before the fields below are read.
  VYNMessageBoxCollectInput(box->box);
  call->Succeed();
  AddContainerOf(call, box->owner && IsWindow(box->owner) ? box->owner : box->parent);
  call->AddUInt(static_cast<ULONG>(box->result));
  call->AddUInt(static_cast<ULONG>(box->checkState));
  call->AddText(box->resultText ? box->resultText : "");
}

void SetBoxInfo(SystemAreaCall* call) {
  VYNMESSAGEBOX* box = BoxOfHandle(call->Arg(0));
  if (!box) return;
  // The option name matches in any letter case, so 'noimage' works. The bit goes into the live
  // record, where GetBoxInfo reads the style back.
  if (lstrcmpiA(call->Text(1).c_str(), "NoImage") == 0 && call->Bool(2)) box->style |= kBoxStyleNoImage;
  call->Succeed();
}

// The lower and upper argument limits are equal in each row, so a member accepts one exact count,
// such as 14 for VYNMessageBox. A handler can therefore read its argument positions without
// counting first.
const SystemAreaMember kBoxMembers[] = {
    {20602, L"VYNMessageBox", 14, 14, ShowBox, kCountBeforeKind},
    {20603, L"VYNGetMessageBoxInfo", 1, 1, GetBoxInfo, kCountBeforeKind},
    {20604, L"VYNGetMessageBoxReturnInfo", 1, 1, GetBoxReturnInfo, kCountBeforeKind},
    {20605, L"VYNSetMessageBoxInfo", 3, 3, SetBoxInfo, kCountBeforeKind},
};

}  // namespace

HRESULT EchoObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  HRESULT hr = CheckFunctionCall(member, locale, flags, params, result, exception, caller);
  if (hr != S_FALSE) return hr;
  if (FunctionArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
  char* text = ScriptArgAnsi(params, 0);
  MessageBoxRequest request;
  request.owner = object->OwnerWindow();
  request.message = text;
  request.title = "%applicationname%, VYN Alert";
  request.style = 0;
  request.flags = 0x30;
  // Echo needs nothing but the button number, so no answer record is passed. The request points at
  // text, which is why it is freed only after this call.
  LONG answer = VYNShowMessageBox(request, nullptr);
  MemFree(text);
  if (result) {
    V_VT(result) = VT_BOOL;
    // Only button 1 gives true; any other result, including 0 when no box opened, gives false.
    V_BOOL(result) = answer == 1 ? VARIANT_TRUE : VARIANT_FALSE;
  }
  return S_OK;
}

HRESULT PromptObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller) {
  HRESULT hr = CheckFunctionCall(member, locale, flags, params, result, exception, caller);
  if (hr != S_FALSE) return hr;
  const UINT count = FunctionArgCount(params);
  // "this" is already taken off the count, so only the message and an optional default are
  // accepted.
  if (count != 1 && count != 2) return DISP_E_BADPARAMCOUNT;
  char* text = ScriptArgAnsi(params, 0);
  std::string fallback;
  if (count == 2) {
    char* given = ScriptArgAnsi(params, 1);
    fallback = given ? given : "";
    MemFree(given);
    const VARIANT* value = ScriptArg(params, 1);
    // This is for a numeric default whose text came back empty: the number is then written as a
    // whole number, so 42 becomes "42". A default that is truly an empty string stays empty.
    if (fallback.empty() && value && IsNumericVarType(V_VT(value))) fallback = std::to_string(VariantToInt(value));
  }
  // An edit line as wide as the message, 20 pixels high, holding the default.
  std::string input = "EDIT, -1, 20, 0, \"" + fallback + "\"";
  MessageBoxRequest request;
  request.owner = object->OwnerWindow();
  request.message = text;
  request.title = "VYN Prompt, VYN Prompt";
  request.style = 0x20101;
  // The request keeps a pointer into input, so the string must stay unchanged until the box has
  // closed.
  request.input = input.c_str();
  MessageBoxAnswer answer;
  LONG chosen = VYNShowMessageBox(request, &answer);
  MemFree(text);
  if (result) {
    // Only button 1 returns the typed text. Everything else becomes null, so the page can tell a
    // cancelled prompt from one confirmed with an empty line.
    if (chosen == 1) {
      MakeVariantString(answer.text, result);
    } else {
      V_VT(result) = VT_NULL;
    }
  }
  // The text is freed on both paths, after the result has been made from it.
  MessageBoxFreeText(answer.text);
  return S_OK;
}

HRESULT ExternalMessageBoxDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kBoxMembers, sizeof(kBoxMembers) / sizeof(kBoxMembers[0]), object, member, locale,
                                  flags, params, result, exception, caller);
}

void InstallMessageBoxScriptClasses() {
  SetScriptClassCallbacks(L"VYNEcho", VYNEchoGetDispID, EchoObjectDispatch);
  SetScriptClassCallbacks(L"VYNPrompt", VYNPromptGetDispID, PromptObjectDispatch);
  MessageBoxScriptHooks hooks;
  // The hook gives the box code the same handle maker that ShowBox uses, so handles from either
  // side pass the check in BoxOfHandle.
  hooks.makeBoxHandle = MakeBoxHandle;
  SetMessageBoxScriptHooks(hooks);
}
