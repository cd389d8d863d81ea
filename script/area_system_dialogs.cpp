// System area: file and folder dialogs and the colour picker.
#include "script/area_system_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/scoped_handle.h"
#include "runtime/variant_helpers.h"
#include "script/page_call.h"
#include "script/system_area.h"
#include "ui/window_object.h"

namespace {

// Shows the common file dialogs and the folder browser without making the calling page wait. A
// member function copies the arguments into a DialogRequest and hands it to StartDialog; from then
// on DialogThread owns the request, shows the dialog and frees it. A confirmed choice goes as text
// through Deliver to the container of the owner window. The request must die before its thread
// leaves OLE, because its destructor may still revoke a callback.
constexpr size_t kSelectionRoom = 9217;
constexpr DWORD kFileNameMax = 8192;

// One dialog's request, owned by its thread.
struct DialogRequest {
  DialogRequest() = default;
  // Two copies would each revoke the same cookie, so a request is handed on by pointer or
  // reference.
  DialogRequest(const DialogRequest&) = delete;
  DialogRequest& operator=(const DialogRequest&) = delete;
  // A function object the page gave stays registered only until it is
  // called: a dialog that was cancelled, or whose page is gone, lets it go.
  ~DialogRequest() {
    if (cookie) GITRevokeInterface(cookie);
  }
  bool save = false;
  bool folder = false;
  HWND owner = nullptr;
  std::string callback;
  DWORD cookie = 0;  // the callback's interface-table cookie until delivery takes it
  std::string title;
  std::string instruction;
  std::string filter;
  DWORD filterIndex = 0;
  std::vector<char> selection;
  DWORD flags = 0;
};

// The page's callback: a function object's interface-table cookie (kept in
// the request as well), or the function's name.
void SetCallback(DialogRequest* request, const VARIANT* value) {
  if (value && V_VT(value) == VT_DISPATCH && V_DISPATCH(value)) {
    // The table lets the dialog's thread hold the function by number: cookie 257 travels as the
    // text "257". A failed registration gives 0 and an empty callback, which Deliver turns away.
    request->cookie = GITRegisterInterface(V_DISPATCH(value));
    request->callback = request->cookie ? std::to_string(request->cookie) : std::string();
    return;
  }
  VARIANT text;
  VariantInit(&text);
  std::string out;
  // Other values are converted to text and taken as a function name; a missing or inconvertible
  // one leaves the name empty.
  if (value && SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(value), 0, VT_BSTR))) {
    char* ansi = VariantToAnsiString(&text);
    out = ansi ? ansi : "";
    MemFree(ansi);
  }
  VariantClear(&text);
  request->callback = out;
}

void Deliver(DialogRequest& request, const std::string& text) {
  ContainerPointer container;
  VYNGetContainerOfWindow(request.owner, &container);
  // Returning here leaves the cookie in the request, so the destructor still revokes it.
  if (!container.IsSet() || !container->hostWindow || request.callback.empty()) return;
  request.cookie = 0;  // the delivery lets a function object go once called
  VYNDeliverAPCString(container->hostWindow, request.callback.c_str(), text.c_str(),
                      kAPCUnique | kAPCNoSourceObject, &container);
}

// The shell passes info.lParam back as data. The caption is set here because BROWSEINFO has a
// field only for the text above the tree.
int CALLBACK FolderDialogCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    const DialogRequest* request = reinterpret_cast<const DialogRequest*>(data);
    if (!request->title.empty()) SetWindowTextA(dialog, request->title.c_str());
  }
  return 0;
}

DWORD WINAPI DialogThread(void* parameter) {
  std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(parameter));
  OleInitialize(nullptr);
  if (request->folder) {
    BROWSEINFOA info = {};
    char display[264] = {};
    info.hwndOwner = request->owner;
    info.pszDisplayName = display;
    info.lpszTitle = request->instruction.c_str();
    info.ulFlags = request->flags;
    info.lpfn = FolderDialogCallback;
    info.lParam = reinterpret_cast<LPARAM>(request.get());
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (item) {
      char path[264] = {};
      // An item outside the file system has no path, and the page then hears nothing, as after a
      // cancel. The path goes out bare, without the quotes that FileDialogResultText adds.
      bool got = SHGetPathFromIDListA(item, path) != 0;
      CoTaskMemFree(item);
      if (got) Deliver(*request, path);
    }
  } else {
    OPENFILENAMEA info = {};
    info.lStructSize = sizeof(info);
    info.hwndOwner = request->owner;
    info.lpstrFilter = request->filter.empty() ? nullptr : request->filter.c_str();
    info.nFilterIndex = request->filterIndex;
    info.lpstrFile = request->selection.data();
    // The dialog may fill 8192 bytes of a buffer of at least 9217, so at least 1025 zero bytes
    // stay behind its answer and end the scan of the names.
    info.nMaxFile = kFileNameMax;
    info.lpstrTitle = request->title.empty() ? nullptr : request->title.c_str();
    info.Flags = request->flags;
    BOOL chosen = request->save ? GetSaveFileNameA(&info) : GetOpenFileNameA(&info);
    if (chosen) {
      Deliver(*request, FileDialogResultText(request->selection.data(), request->selection.size(),
                                             info.nFileExtension));
    }
  }
  // The request revokes a callback that was never called: that needs OLE.
  request.reset();
  OleUninitialize();
  return 0;
}

void StartDialog(DialogRequest* request) {
  // Once started, the thread may have freed the request before CreateThread even returns, so
  // callers must not touch it after StartDialog. With no thread it is freed here, which also
  // revokes the callback.
  ScopedHandle thread(CreateThread(nullptr, 0, DialogThread, request, 0, nullptr));
  if (!thread) delete request;
}

void SelectFileName(SystemAreaCall* call, bool save) {
  call->answersList = false;
  auto* request = new DialogRequest;
  request->save = save;
  request->owner = call->ContainerWindow();
  SetCallback(request, call->Arg(0));
  request->title = call->Text(1);
  request->filter = ConvertDialogFilter(call->Text(2));
  request->filterIndex = static_cast<DWORD>(call->Int(3));
  std::string initial = call->Text(4);
  // An initial name of 8 characters gives 8 + 9217 = 9225 zeroed bytes, so the copied name is
  // already terminated.
  request->selection.assign(initial.size() + kSelectionRoom, '\0');
  memcpy(request->selection.data(), initial.data(), initial.size());
  LONG options = call->Int(5);
  if (save) {
    request->flags = 0x88180A;
  } else {
    // The page's options count for open dialogs only. Bit 1 picks the value with 0x200 more; bits
    // 2 and 4 add their flags independently of it.
    request->flags = (options & 1) ? 0x881A08 : 0x881808;
    if (options & 4) request->flags |= OFN_HIDEREADONLY;
    if (options & 2) request->flags |= OFN_NODEREFERENCELINKS;
  }
  StartDialog(request);
  call->status = kStatusNoError;
}

void SelectOpenFileName(SystemAreaCall* call) { SelectFileName(call, false); }
void SelectSaveFileName(SystemAreaCall* call) { SelectFileName(call, true); }

void SelectOpenFolderName(SystemAreaCall* call) {
  call->answersList = false;
  auto* request = new DialogRequest;
  request->folder = true;
  request->owner = call->ContainerWindow();
  SetCallback(request, call->Arg(0));
  request->title = call->Text(1);
  request->instruction = call->Text(2);
  LONG options = call->Int(3);
  request->flags = (options & 1) ? 0x4051 : 0x51;
  if (options & 2) request->flags |= BIF_BROWSEINCLUDEURLS;
  if (options & 4) request->flags |= BIF_RETURNFSANCESTORS;
  StartDialog(request);
  call->status = kStatusNoError;
}

void ShowColorPicker(SystemAreaCall* call) {
  call->answersList = false;
  call->unsignedStatus = true;
  call->status = call->Int(0);
}

// The two numbers after the name are argument counts. A call with too few is refused with
// DISP_E_BADPARAMCOUNT, so the handlers can read arguments by fixed index.
const SystemAreaMember kSystemDialogsMembers[] = {
    {15200, L"VYNShowColorPicker", 1, 1, ShowColorPicker},
    {15201, L"VYNSelectOpenFileName", 6, 6, SelectOpenFileName},
    {15202, L"VYNSelectSaveFileName", 6, 6, SelectSaveFileName},
    {15203, L"VYNSelectOpenFolderName", 4, 4, SelectOpenFolderName},
};

}  // namespace

// Commas between patterns are parked as '+' while semicolons become commas, which keeps the two
// apart until the zeros go in. "Images:*.png,*.jpg" ends as Images, zero, *.png;*.jpg, zero, zero:
// 20 bytes. The added semicolon closes the last pair. The result holds zeros inside, so take its
// length from size().
std::string ConvertDialogFilter(const std::string& filter) {
  if (filter.empty()) return std::string();
  std::string text = filter + ";";
  for (char& c : text) {
    if (c == ',') {
      c = '+';
    } else if (c == ';') {
      c = ',';
    }
  }
  for (char& c : text) {
    if (c == '+') c = ';';
  }
  for (char& c : text) {
    if (c == ':' || c == ',') c = '\0';
  }
  text.push_back('\0');
  return text;
}

std::string FileDialogResultText(const char* selection, size_t size, WORD extensionOffset) {
  if (!selection || size == 0) return std::string();
  size_t first = strnlen(selection, size);
  std::string folder(selection, first);
  // One path was chosen if there is an extension position, if the buffer ends, or if a second zero
  // follows the first.
  if (extensionOffset != 0 || first + 1 >= size || selection[first + 1] == '\0') {
    return "\"" + folder + "\"";
  }
  std::string out;
  size_t at = first + 1;
  // For C:\Data with a.txt and b.txt, first is 7, the names start at 8 and 14, and the zero at 20
  // ends the loop.
  while (at < size && selection[at]) {
    size_t length = strnlen(selection + at, size - at);
    std::string name(selection + at, length);
    if (!out.empty()) out += ",";
    bool slash = !folder.empty() && folder.back() == '\\';
    out += "\"" + folder + (slash ? "" : "\\") + name + "\"";
    at += length + 1;
  }
  return out;
}

HRESULT SystemDialogAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemDialogsMembers, sizeof(kSystemDialogsMembers) / sizeof(kSystemDialogsMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
