// System area: log and debug output, and the parseable log-entry reader.
#include "script/area_system_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "package/load_cache.h"
#include "package/signature.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/path_resolve.h"
#include "runtime/process_log.h"
#include "runtime/text.h"
#include "runtime/variant_helpers.h"
#include "script/page_call.h"
#include "script/return_object.h"
#include "script/system_area.h"
#include "script/text_encoding.h"
#include "ui/container_window.h"
#include "ui/window_object.h"

namespace {

// Measured on the bytes between the two markers. An entry of exactly 65536 still passes; a longer
// one ends the reading with a false result, although earlier entries have already gone to the
// visitor.
constexpr size_t kEntryLimit = 65536;
// Applies to a key and to its value separately, after trimming. Longer text is cut, not refused.
constexpr size_t kAttributeLimit = 2048;

volatile LONG g_testWord = 0;
TestWordSink g_testWordSink = nullptr;
DebugOutputHooks g_debug;

void PageLine(SystemAreaCall* call) {
  call->answersList = false;
  if (!call->Given(0)) return;
  std::string text = call->Text(0);
  // The page's text is an argument of the log's formatter, never its format,
  // so "%" in it is written as it is. The leading 0xFF marks a page line.
  std::string line = "\xFF" + text;
  LogPrintf("%s", line.c_str());
  call->status = kStatusNoError;
}

// Answers a list: status and path when the file is opened, or the already-exists status and the
// open log's path when one is open. Other failures leave the status the call began with.
void StartLogFile(SystemAreaCall* call) {
  char* resolved = VariantToResolvedPath(call->Arg(0), 0, TRUE);
  std::string path = resolved ? resolved : "";
  MemFree(resolved);
  ProcessLog* log = GetProcessLog();
  if (!log) return;
  // An open file, not a path: after an open that failed, another may still
  // succeed.
  if (IsValidHandle(log->file)) {
    call->Fail(kStatusAlreadyExists);
    call->AddText(log->path);
    return;
  }
  // Only a program running from its embedded, signed package may keep an
  // older log; any other run starts the file anew.
  BOOL truncate = IsProcessSigned() && call->Given(1) ? (call->Bool(1) ? TRUE : FALSE) : TRUE;
  if (path.empty() || !LogOpen(log, path.c_str(), truncate)) return;
  LogFlushPending(log);
  call->Succeed();
  // The log's own path comes first because a second start reports that same field, so both answers
  // agree. The requested path stands in when the log has recorded none.
  call->AddText(log->path[0] ? std::string(log->path) : path);
}

void ClearLogFile(SystemAreaCall* call) {
  call->answersList = false;
  ProcessLog* log = GetProcessLog();
  if (log && LogClear(log)) call->status = kStatusNoError;
}

// Returns the window that call-backs are delivered to and leaves the container in the out
// parameter. Null means the object's window has no container; without a dialog item 2000 the
// container's own host window is used.
HWND ContainerHostOf(CVYNDispatchEx* object, ContainerPointer* container) {
  VYNGetContainerOfWindow(object->OwnerWindow(), container);
  if (!container->IsSet()) return nullptr;
  HWND top = VYNGetTopLevelWindow((*container)->window);
  HWND host = top ? GetDlgItem(top, 2000) : nullptr;
  return host ? host : (*container)->hostWindow;
}

void GetLogParseableEntries(SystemAreaCall* call) {
  call->answersList = false;
  char* resolved = VariantToResolvedPath(call->Arg(0), 0, TRUE);
  std::string path = resolved ? resolved : "";
  MemFree(resolved);
  std::string callback = call->Text(1);
  if (path.empty() || !FileExistsExt(path.c_str())) return;
  // Declared outside the visitor because the lambda captures it by reference and hands it to each
  // delivery, so it must live until the reading ends.
  ContainerPointer container;
  HWND target = ContainerHostOf(call->object, &container);
  bool read = ReadLogParseableEntries(
      path.c_str(), container.IsSet() ? container->window : call->object->OwnerWindow(),
      [&](CVYNDispatchEx* entry) {
        // Without a call-back name or a target the entries are still read, so the status tells the
        // page whether the file held any.
        if (callback.empty() || !target) return true;
        // The entry itself is the one argument after the container's object.
        JSARRAY arguments;
        JSArrayInsertDispatch(&arguments, static_cast<IDispatchEx*>(entry), kListAppend);
        LONG answer = VYNDeliverAPCArgs(target, callback.c_str(), &arguments, nullptr,
                                        kAPCInterpretAnswer | kAPCArrayArguments, nullptr, 0, nullptr,
                                        &container);
        // Just an explicit false answer from the page stops the reading. The status is still
        // success then, since the entry that was refused has been counted.
        return answer != kAPCAnswerFalse;
      });
  if (read) call->status = kStatusNoError;
}

void ShowDebugWindow(SystemAreaCall* call) {
  call->answersList = false;
  if (g_debug.show) g_debug.show();
  call->status = kStatusNoError;
}

// Argument 0 becomes the high part of the posted number and argument 1 the low part: 2 and 3 give
// 2 * 65536 + 3 = 131075. The call succeeds even when there is no window to show the text.
void OutputDebugStringMember(SystemAreaCall* call) {
  call->answersList = false;
  if (!call->Given(2)) return;
  std::string text = call->Text(2);
  // A leading '#' lets a page send its text unchanged; "hello" becomes "[VYN] hello".
  if (text.empty() || text[0] != '#') text = "[VYN] " + text;
  HWND window = g_debug.window ? g_debug.window() : nullptr;
  if (window && IsWindow(window)) {
    VYNDebugOutputLine(window, static_cast<int>(call->Int(0)), static_cast<int>(call->Int(1)), text.c_str());
  }
  call->status = kStatusNoError;
}

void OutputToConsole(SystemAreaCall* call) {
  call->answersList = false;
  if (!call->Given(0)) return;
  std::string text = call->Text(0);
  ConsolePrintLine(text.c_str());
  call->status = kStatusNoError;
}

void SetTestMethod(SystemAreaCall* call) {
  call->answersList = false;
  // Stored before the sink runs, so a sink that asks GetScriptTestWord already sees the new word.
  InterlockedExchange(&g_testWord, call->Int(0));
  if (g_testWordSink) g_testWordSink(static_cast<DWORD>(call->Int(0)));
  call->status = kStatusNoError;
}

// Each row holds the dispatch number, the name, the least and the most arguments, and the handler.
// VYNStartLogFile takes 1 or 2, which is why its handler asks whether the second was given.
const SystemAreaMember kSystemLogMembers[] = {
    {1047, L"VYNShowDebugWindow", 0, 0, ShowDebugWindow},
    {1048, L"VYNOutputDebugString", 3, 3, OutputDebugStringMember},
    {1050, L"VYNSetTestMethod", 1, 1, SetTestMethod},
    {1052, L"VYNGetLogParseableEntries", 3, 3, GetLogParseableEntries},
    {1053, L"VYNStartLogFile", 1, 2, StartLogFile},
    {1054, L"VYNClearLogFile", 1, 1, ClearLogFile},
    {1055, L"VYNAppendToLog", 1, 1, PageLine},
    {1060, L"VYNLog", 1, 1, PageLine},
    {1062, L"VYNOutputToConsole", 1, 1, OutputToConsole},
};

// Names registered here but answered further down the chain.
const wchar_t* const kNamesOnly[] = {L"VYNSetDebugMethod", L"VYNGetDebugMethod"};
// Paired with kNamesOnly by index: 1049 is VYNSetDebugMethod, 1051 is VYNGetDebugMethod. The loop
// in SystemLogAreaDispatch runs to a fixed 2, so a new name needs both arrays and that bound
// changed.
const DISPID kNamesOnlyNumbers[] = {1049, 1051};

std::string TrimLogText(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Position of the next character of `set` outside double quotes (a quote
// after a backslash does not count), or npos.
size_t FindOutsideQuotes(const std::string& text, size_t from, char wanted) {
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    // The state flips before the comparison, so in Note="a, b", Id=7 the comma after a is passed
    // over and the one after the closing quote is found. A quote left open hides the rest of the
    // line.
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) quoted = !quoted;
    if (!quoted && c == wanted) return i;
  }
  return std::string::npos;
}

}  // namespace

LONG GetScriptTestWord() { return g_testWord; }

void InstallTestWordSink(TestWordSink sink) { g_testWordSink = sink; }

void InstallDebugOutputHooks(const DebugOutputHooks& hooks) { g_debug = hooks; }

// Takes one pair per round. For "Type=Call, Id=7" the first '=' is at 4 and the comma at 9, so the
// key is "Type", the value is the 4 characters from 5, and the next round starts at 10. Further
// '=' characters stay in the value.
int ParseLogEntryAttributes(const std::string& line, CVYNDispatchEx* object) {
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    size_t equals = FindOutsideQuotes(line, at, '=');
    size_t comma = FindOutsideQuotes(line, at, ',');
    // A piece with no '=' before its comma holds no pair and is passed over: in "flag, Id=7" the
    // comma at 4 precedes the '=' at 8, so the scan resumes at 5.
    if (equals == std::string::npos || (comma != std::string::npos && comma < equals)) {
      if (comma == std::string::npos) break;
      at = comma + 1;
      continue;
    }
    std::string key = TrimLogText(line.substr(at, equals - at)).substr(0, kAttributeLimit);
    size_t end = comma == std::string::npos ? line.size() : comma;
    std::string value = line.substr(equals + 1, end - equals - 1);
    {
      // Trimmed, and one pair of enclosing quotes of either kind removed.
      std::vector<char> unquoted(value.begin(), value.end());
      // StrUnquote gets a writable, zero-terminated copy of the value; the terminator has to be
      // added because the vector was filled from the bare characters.
      unquoted.push_back(0);
      value = std::string(StrUnquote(unquoted.data())).substr(0, kAttributeLimit);
    }
    if (!key.empty()) {
      std::wstring name = AnsiToWide(key);
      if (key == "ResultCode") {
        // "1F" is stored as 31. Text that does not start with a hexadecimal number gives 0, not an
        // error.
        VYNAddUIntProperty(object, name.c_str(), strtoul(value.c_str(), nullptr, 16));
      } else if (key == "HRCounter") {
        VYNAddIntProperty(object, name.c_str(), atol(value.c_str()));
      } else {
        VYNAddStringPropertyA(object, name.c_str(), value.c_str());
      }
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return 1;
}

bool ReadLogParseableEntries(const char* path, HWND ownerWindow, const LogEntryVisitor& visitor) {
  char* buffer = nullptr;
  DWORD size = 0;
  if (!path || !ReadFileToBuffer(path, &buffer, &size) || !buffer) {
    MemFree(buffer);
    return false;
  }
  std::string text = NormalizeTextEncoding(buffer, size == 0xFFFFFFFF ? 0 : size, nullptr);
  MemFree(buffer);
  // Raised before the check for Type and Id, so a file whose entries are all incomplete still
  // gives true.
  int counted = 0;
  size_t at = 0;
  for (;;) {
    size_t open = text.find("<<\\", at);
    if (open == std::string::npos) break;
    size_t close = text.find("/>>", open + 3);
    if (close == std::string::npos) break;
    std::string entry = text.substr(open + 3, close - open - 3);
    at = close + 3;
    if (entry.size() > kEntryLimit) {
      counted = 0;
      break;
    }
    // The added break ends the last line too, so the search for the first break cannot fail, and a
    // '\r' at the very end is dropped with the others.
    entry += "\n";
    std::string lines;
    for (size_t i = 0; i < entry.size(); ++i) {
      if (entry[i] == '\r' && i + 1 < entry.size() && entry[i + 1] == '\n') continue;
      lines += entry[i];
    }
    size_t firstBreak = lines.find('\n');
    std::string header = lines.substr(0, firstBreak);
    // Starts before the final break to find where the last line begins. With "A\nB\nC\n" it
    // searches back from 4 and finds 3; the first break is 1, so the header is "A", the contents
    // "B" and the trailer "C". A single line finds none and has no trailer.
    size_t lastBreak = lines.rfind('\n', lines.size() - 2);
    std::string trailer;
    std::string contents;
    // Two lines or more: the last is the trailer (of two lines, the one
    // after the header), the lines between are the contents.
    if (lastBreak != std::string::npos && lastBreak >= firstBreak) {
      trailer = lines.substr(lastBreak + 1, lines.size() - lastBreak - 2);
      if (lastBreak > firstBreak) contents = lines.substr(firstBreak + 1, lastBreak - firstBreak - 1);
    }
    ++counted;
    CVYNDispatchEx* object =
        VYNCreateReturnObject(ownerWindow, 1, 1, static_cast<ULONG>(-1), 4);
    VYNAddStringPropertyA(object, L"Contents", contents.c_str());
    ParseLogEntryAttributes(header, object);
    ParseLogEntryAttributes(trailer, object);
    KeyedList* names = object->MemberList();
    bool complete = names && names->FindWideString(L"Type", 1) >= 0 &&
                    names->FindWideString(L"Id", 1) >= 0;
    bool goOn = true;
    if (complete && visitor) goOn = visitor(object);
    // Gives up the reader's reference, so a visitor that keeps the entry beyond its call must hold
    // a reference of its own.
    object->Release();
    if (!goOn) break;
  }
  return counted > 0;
}

HRESULT SystemLogAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                              DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                              IServiceProvider* caller) {
  // These empty arguments together with the register state mark the registration call. It adds the
  // two extra names and then goes on to the family dispatch below, as other calls do.
  if (member == 0 && locale == 0 && flags == 0 && !params && !exception && !caller &&
      object->CallState() == kCallStateRegister) {
    for (size_t i = 0; i < 2; ++i) {
      DispatchExRegisterMember(kNamesOnlyNumbers[i], kNamesOnly[i], kMemberKindMethod,
                               object->Members(), object->Flags(), object);
    }
  }
  return SystemAreaFamilyDispatch(kSystemLogMembers, sizeof(kSystemLogMembers) / sizeof(kSystemLogMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
