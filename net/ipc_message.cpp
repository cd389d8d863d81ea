/*
 * Translates between IPCMessage records and their JSON text, and hands received messages to the
 * page. In the text, "t" holds the type letters, "c" the content, "cb" the callback and "p" the
 * entries, which in memory are pairs of a type and a value, both kept as text.
 * IPCFormatJSONMessage writes this form and IPCParseMessage reads it back; IPCDispatchToPage then
 * turns a command or an event into script arguments for a page function. The window and container
 * it delivers to are process-wide state behind one lock, set by SetIpcMainContainer.
 */
#include "net/ipc_message.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "runtime/base64.h"
#include "runtime/locks.h"
#include "ui/container_window.h"
#include "ui/page_events.h"

// --- Texts -------------------------------------------------------------------

std::wstring StringToWString(const std::string& text) {
  // The conversion call treats a length of 0 as an error, so empty text returns early. Lengths are
  // passed explicitly, so zero bytes inside the text survive and no terminator is counted.
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(length > 0 ? length : 0, L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// Characters the ANSI code page lacks are replaced by others, so converting there and back need
// not give the same text.
std::string WStringToString(const std::wstring& text) {
  if (text.empty()) return std::string();
  int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string out(length > 0 ? length : 0, '\0');
  if (length > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
  return out;
}

std::string Base64EncodeString(const std::string& bytes) {
  if (bytes.empty()) return std::string();
  std::string out(Base64EncodedSize(bytes.size(), 0) + 4, '\0');
  Base64EncodeState state = {};
  size_t written = Base64Encode(out.data(), bytes.data(), &state, bytes.size(), 0);
  out.resize(written);
  return out;
}

std::string Base64DecodeString(const std::string& text) {
  // Every four characters decode to three bytes, and the extra 3 covers an incomplete last group:
  // "aGVsbG8=" has 8 characters, gets room for 9 bytes and is cut to the 5 of "hello".
  std::string out(text.size() / 4 * 3 + 3, '\0');
  Base64DecodeState state = {};
  size_t written = Base64Decode(&state, text.c_str(), out.data(), out.size());
  out.resize(written);
  return out;
}

// --- Entries -----------------------------------------------------------------

void KeyValueListAddString(KeyValueList* list, const std::string& value) {
  // The value is stored as given. KeyValueListToScriptArgs decodes "s" entries from Base64, so
  // text meant for a page must be encoded first, as IPCMessageAddText does.
  list->emplace_back(L"s", StringToWString(value));
}
void KeyValueListAddWString(KeyValueList* list, const std::wstring& value) { list->emplace_back(L"s", value); }
void KeyValueListAddInt64(KeyValueList* list, long long value) {
  list->emplace_back(L"i", std::to_wstring(value));
}
void KeyValueListAddDouble(KeyValueList* list, double value) {
  wchar_t text[64];
  // %f keeps six decimals, so 0.1234567 is stored as "0.123457".
  swprintf(text, 64, L"%f", value);
  list->emplace_back(L"d", text);
}
void KeyValueListAddBool(KeyValueList* list, bool value) {
  list->emplace_back(L"b", value ? L"true" : L"false");
}
void KeyValueListAdd(KeyValueList* list, const std::wstring& type, const std::wstring& value) {
  list->emplace_back(type, value);
}

// An index past the end gives kKvNone and an unknown type text kKvOther, so callers can tell a
// missing entry from one of another type.
int KeyValueListTypeOf(const KeyValueList& list, size_t index) {
  if (index >= list.size()) return kKvNone;
  const std::wstring& type = list[index].first;
  if (type == L"s") return kKvString;
  if (type == L"i") return kKvInt;
  if (type == L"b") return kKvBool;
  if (type == L"d") return kKvDouble;
  return kKvOther;
}
std::wstring KeyValueListGetWString(const KeyValueList& list, size_t index) {
  return index < list.size() ? list[index].second : std::wstring();
}
std::string KeyValueListGetString(const KeyValueList& list, size_t index) {
  return WStringToString(KeyValueListGetWString(list, index));
}
long long KeyValueListGetInt64(const KeyValueList& list, size_t index) {
  // The entry's type is not checked. Text that does not start with a number gives 0, "12abc" gives
  // 12, and a value out of range is held at the nearest limit of long long.
  return index < list.size() ? wcstoll(list[index].second.c_str(), nullptr, 10) : 0;
}
double KeyValueListGetDouble(const KeyValueList& list, size_t index) {
  return index < list.size() ? wcstod(list[index].second.c_str(), nullptr) : 0.0;
}
bool KeyValueListIsTrue(const KeyValueList& list, size_t index) {
  // Only the exact text "true" counts; "1" or "True" is false.
  return index < list.size() && list[index].second == L"true";
}

// --- Message record ----------------------------------------------------------

void IPCMessage::Reset() {
  flags = 0;
  replyPipe.clear();
  callbackName.clear();
  callbackId = 0;
  content.clear();
  entries.clear();
}

std::string IPCMessage::GetText() const {
  // Only the first entry is read, whatever its type. An empty result can mean no entries or an
  // empty text.
  if (entries.empty()) return std::string();
  return Base64DecodeString(WStringToString(entries[0].second));
}

void IPCMessageAddText(IPCMessage* message, const std::string& text) {
  KeyValueListAddString(&message->entries, Base64EncodeString(text));
}

// --- Writing -----------------------------------------------------------------

std::string IPCJsonEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

namespace {

std::string Quoted(const std::string& text) { return "\"" + IPCJsonEscape(text) + "\""; }

// Whether text is one JSON value of the kind the entry type promises; a
// value that is not goes out as a string instead of breaking the message.
bool IsJsonNumber(const std::string& text, bool integer) {
  if (text.empty()) return false;
  char* end = nullptr;
  if (integer) {
    strtoll(text.c_str(), &end, 10);
  } else {
    strtod(text.c_str(), &end);
  }
  // The number must reach to the end of the text, so "1.5" is no integer. The letters are excluded
  // because strtod also accepts "0x10", "inf" and "nan", which JSON does not know.
  return end && *end == 0 && text.find_first_of("xXnN") == std::string::npos;
}

// A JSON value's text rewritten by the JSON writer (so nothing after the
// value comes along); empty when the text is no JSON value.
std::string RewrittenJson(const std::string& text);

}  // namespace

std::string IPCFormatJSONMessage(const IPCMessage& message) {
  // The first bit found gives the one type letter. The modifiers appended below are "a" and "u",
  // so an asynchronous command reads "c a"; a new type letter must differ from both, because the
  // reader searches the whole text for each.
  static const struct {
    DWORD bit;
    const char* letter;
  } kLetters[] = {{kIpcCommand, "c"}, {kIpcGet, "g"}, {kIpcSet, "s"}, {kIpcEvent, "e"}, {kIpcReply, "r"}};
  std::string type;
  for (const auto& entry : kLetters) {
    if (message.flags & entry.bit) {
      type = entry.letter;
      break;
    }
  }
  if (message.flags & kIpcAsync) type += " a";
  if (message.flags & kIpcUnanswered) type += " u";

  // Every text goes in as an escaped JSON string, so no content, name or
  // value can end a string early or add members of its own.
  std::string entries = "\"p\":[";
  for (size_t i = 0; i < message.entries.size(); ++i) {
    if (i) entries += ",";
    const std::string entryType = WStringToString(message.entries[i].first);
    const std::string value = WStringToString(message.entries[i].second);
    if (entryType == "s") {
      entries += Quoted(value);
    } else if (entryType == "i" && IsJsonNumber(value, true)) {
      entries += value;
    } else if (entryType == "d" && IsJsonNumber(value, false)) {
      entries += value;
    } else if (entryType == "b" && (value == "true" || value == "false")) {
      entries += value;
    } else if (entryType == "i" || entryType == "d" || entryType == "b") {
      // A value that does not fit its type goes out as a string and is therefore read back as an
      // "s" entry: type "i" with "12x" becomes "12x" in quotes.
      entries += Quoted(value);
    } else {
      std::string json = RewrittenJson(value);
      // Other types have no JSON counterpart, so the type name travels along with the value. A
      // value that is not JSON itself is sent as a string.
      entries += "{\"t\":" + Quoted(entryType) + ",\"v\":" + (json.empty() ? Quoted(value) : json) + "}";
    }
  }
  entries += "]";

  const bool reply = (message.flags & kIpcTypeMask) == kIpcReply;
  std::string callback;
  if (!message.callbackName.empty()) {
    char id[32];
    // The id is written in hexadecimal and read back in base 16. With name "done" and id 255, a
    // request carries "%id%:done:ff" and a reply "done:ff".
    snprintf(id, sizeof(id), "%llx", static_cast<unsigned long long>(message.callbackId));
    // "%id%" is left for the sending service to fill in with its name.
    callback = reply ? "\"cb\":" + Quoted(message.callbackName + ":" + id) + ","
                     : "\"cb\":\"%id%:" + IPCJsonEscape(message.callbackName) + ":" + id + "\",";
  }
  // A reply carries no "c" member, and the reader does not look for one in a reply.
  return reply ? "{\"t\":" + Quoted(type) + "," + callback + entries + "}"
               : "{\"t\":" + Quoted(type) + ",\"c\":" + Quoted(message.content) + "," + callback + entries + "}";
}

// --- Reading -----------------------------------------------------------------

namespace {

// Pipe messages carry numbers of at most a few dozen characters; a longer run
// of number characters outside strings is refused before the reader sees it
// (the C library's conversion of a number of 300,000 digits takes seconds,
// so one message could stall the service).
constexpr size_t kLongestJsonNumber = 64;

bool HasOverlongNumber(const std::string& text) {
  bool quoted = false;
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '\\') {
        // Skips the escaped character, so a \" does not end the string. After a backslash at the
        // very end the index passes the size and the loop stops.
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      run = 0;
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
      // 64 number characters in a row still pass and the 65th is refused. Any other character
      // outside strings starts the count again, so a long list of short numbers is accepted.
      if (++run > kLongestJsonNumber) return true;
    } else {
      run = 0;
    }
  }
  return false;
}

bool ParseJson(const std::string& text, Json::Value* root) {
  if (HasOverlongNumber(text)) return false;
  // These features also accept a root that is neither object nor array, so callers must check the
  // kind before looking up members.
  Json::Reader reader(Json::Features::all());
  try {
    // The reader can throw as well as return false, for example on nesting that is too deep; both
    // end up as a failed parse.
    return reader.parse(text.data(), text.data() + text.size(), *root, false);
  } catch (const std::exception&) {
    return false;
  }
}

// A scalar as text; arrays and objects as compact JSON.
std::string ValueText(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isBool() || value.isNumeric()) return value.asString();
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Position of the first ":" outside double-quoted parts (a quote after a
// backslash does not count), or npos.
size_t FindUnquoted(const std::string& text, char wanted) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
      // In "a:b":c, written with those quotes, the colon at position 2 is passed over and position
      // 5 is returned.
      quoted = !quoted;
    } else if (c == wanted && !quoted) {
      return i;
    }
  }
  return std::string::npos;
}

void AppendEntries(const Json::Value& root, KeyValueList* list) {
  // Looking up a member by name in a value that is not an object raises an error in the library,
  // so this check must come first. A missing "p" reads as null and fails the array test below.
  if (!root.isObject()) return;
  const Json::Value& entries = root["p"];
  if (!entries.isArray()) return;
  for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
    const Json::Value& item = entries[i];
    // Objects without a string "t" or with a null or missing "v" are skipped, as are null items
    // and nested arrays, so an entry's index can be lower than its position in "p".
    if (item.isObject()) {
      const Json::Value& type = item["t"];
      const Json::Value& value = item["v"];
      if (type.isString() && !value.isNull())
        list->emplace_back(StringToWString(type.asString()), StringToWString(ValueText(value)));
    } else if (item.isString()) {
      list->emplace_back(L"s", StringToWString(item.asString()));
    } else if (item.isBool()) {
      KeyValueListAddBool(list, item.asBool());
    } else if (item.type() == Json::intValue) {
      KeyValueListAddInt64(list, item.asInt64());
    } else if (item.type() == Json::uintValue) {
      // A value above 9223372036854775807 does not fit the signed helper, so its digits are
      // written straight from the unsigned number.
      list->emplace_back(L"i", std::to_wstring(item.asUInt64()));
    } else if (item.type() == Json::realValue) {
      KeyValueListAddDouble(list, item.asDouble());
    }
  }
}

// One JSON value and nothing after it.
bool ParseWholeJsonValue(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  // Without this, 1,"x":2 would be read as 1 and the rest ignored; here the whole text is refused,
  // and the writer sends it as a string.
  builder["failIfExtra"] = true;
  builder["allowComments"] = false;
  if (HasOverlongNumber(text)) return false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), value, &errors);
  } catch (const std::exception&) {
    return false;
  }
}

std::string RewrittenJson(const std::string& text) {
  Json::Value value;
  if (text.empty()) return std::string();
  // The text is tried unchanged first, so valid JSON with an apostrophe inside a string keeps it.
  // Only after a failure are the quotes exchanged, which turns {'a':1} into {"a":1}. The empty
  // result for a second failure is unambiguous, since no JSON value is written as empty text.
  if (!ParseWholeJsonValue(text, &value)) {
    // Values written with single quotes, as the message texts once were.
    std::string doubled = text;
    for (char& c : doubled) {
      if (c == '\'') c = '"';
    }
    if (!ParseWholeJsonValue(doubled, &value)) return std::string();
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

}  // namespace

// Entries are added to what the list already holds. The result is false only if the text does not
// parse; valid JSON without a "p" array gives true and adds nothing.
bool JSONToKeyValueList(const std::string& text, KeyValueList* list) {
  Json::Value root;
  if (!ParseJson(text, &root)) return false;
  AppendEntries(root, list);
  return true;
}

// True means only that the text parsed; a message without a usable type also returns true, with
// flags 0, so callers must look at the type. Only the flags are cleared here and entries are
// appended, so the record should be new or Reset beforehand.
bool IPCParseMessage(const std::string& text, IPCMessage* message) {
  Json::Value root;
  if (!ParseJson(text, &root)) return false;
  message->flags = 0;
  // Anything but an object carries no members: the message keeps type 0.
  if (!root.isObject()) return true;
  const Json::Value& typeValue = root["t"];
  if (!typeValue.isString()) return true;
  const std::string type = typeValue.asString();
  // Exactly one type is chosen, with "r" tested before the others: "s a" gives kIpcSet, to which
  // kIpcAsync is added further down.
  DWORD flags = 0;
  if (type.find('r') != std::string::npos)
    flags = kIpcReply;
  else if (type.find('c') != std::string::npos)
    flags = kIpcCommand;
  else if (type.find('g') != std::string::npos)
    flags = kIpcGet;
  else if (type.find('s') != std::string::npos)
    flags = kIpcSet;
  else if (type.find('e') != std::string::npos)
    flags = kIpcEvent;
  // This comparison has to come before the modifier bits are added, or an asynchronous reply would
  // no longer equal kIpcReply.
  const bool reply = flags == kIpcReply;
  if (!reply) {
    const Json::Value& content = root["c"];
    if (content.isString()) message->content = content.asString();
  }
  if (type.find('a') != std::string::npos) flags |= kIpcAsync;
  if (type.find('u') != std::string::npos) flags |= kIpcUnanswered;
  message->flags = flags;

  const Json::Value& callback = root["cb"];
  if (!callback.isNull() && !callback.isArray() && !callback.isObject()) {
    std::string name = ValueText(callback);
    if (!reply) {
      // Only requests name the pipe to answer on. "svc:done:ff" first gives replyPipe "svc" and
      // leaves "done:ff"; the second split then gives callbackName "done" and callbackId 255.
      size_t colon = FindUnquoted(name, ':');
      if (colon != std::string::npos) {
        message->replyPipe = name.substr(0, colon);
        name = name.substr(colon + 1);
      }
    }
    size_t colon = FindUnquoted(name, ':');
    if (colon != std::string::npos) {
      // The id must be read before the name is cut at the colon. Text that is no hexadecimal
      // number gives 0.
      message->callbackId = strtoull(name.c_str() + colon + 1, nullptr, 16);
      name.resize(colon);
    }
    message->callbackName = name;
  }
  AppendEntries(root, &message->entries);
  return true;
}

// --- To the pages ------------------------------------------------------------

void KeyValueListToScriptArgs(const KeyValueList& list, std::vector<VARIANT>* args) {
  for (size_t i = 0; i < list.size(); ++i) {
    VARIANT value;
    VariantInit(&value);
    switch (KeyValueListTypeOf(list, i)) {
      case kKvString: {
        // String entries hold Base64 of ANSI bytes, so they are decoded before being widened for
        // the script.
        std::wstring text = StringToWString(Base64DecodeString(KeyValueListGetString(list, i)));
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        break;
      }
      case kKvInt:
        value.vt = VT_I4;
        // Only the low 32 bits are passed on: 4294967295 arrives as -1 and 4294967296 as 0.
        value.lVal = static_cast<LONG>(static_cast<uint32_t>(KeyValueListGetInt64(list, i)));
        break;
      case kKvDouble:
        value.vt = VT_R8;
        value.dblVal = KeyValueListGetDouble(list, i);
        break;
      case kKvBool:
        value.vt = VT_BOOL;
        value.boolVal = KeyValueListIsTrue(list, i) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      default:
        // This continues the for loop, so an entry of another type adds no argument and those
        // after it move up one place.
        continue;
    }
    // The vector takes a plain copy of the VARIANT, and with it the BSTR, so value must not be
    // cleared here. The caller frees the strings through ClearScriptArgs.
    args->push_back(value);
  }
}

void ClearScriptArgs(std::vector<VARIANT>* args) {
  // Destroying the vector alone would leak the BSTRs, because VARIANT has no destructor.
  for (VARIANT& value : *args) VariantClear(&value);
  args->clear();
}

namespace {
CriticalSection& MainContainerLock() {
  // Created on first use and never deleted, so the lock is usable during static initialisation and
  // also late in process exit.
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}
HWND g_mainWindow = nullptr;
ContainerPointer* MainContainer() {
  static ContainerPointer* container = new ContainerPointer();
  return container;
}
}  // namespace

void SetIpcMainContainer(HWND window, const ContainerPointer& container) {
  // Window and container change under one lock, so GetIpcMainContainer never sees the window of
  // one call with the container of another.
  SectionLock lock(MainContainerLock());
  g_mainWindow = window;
  MainContainer()->Assign(container);
}

HWND GetIpcMainContainer(ContainerPointer* container) {
  SectionLock lock(MainContainerLock());
  HWND window = g_mainWindow;
  container->Assign(*MainContainer());
  // The lock covers only the copying and is given up before the container window functions are
  // called.
  lock.Unlock();
  // The fallback needs both to be unset; a designated window without a container is returned as it
  // is.
  if (!window && !container->IsSet()) {
    // Nothing designated: the container window created as the main one.
    window = GetMainContainerWindow();
    if (window) VYNGetContainerOfWindow(window, container);
  }
  return window;
}

// Answers 1 when a command or event was handed over and 0 when it was dropped. The 1 does not tell
// whether the page function succeeded. Get, set and reply messages always give 0.
int IPCDispatchToPage(const IPCMessage& message, IPCMessage* reply, const std::string& serviceName) {
  ContainerPointer container;
  HWND window = GetIpcMainContainer(&container);
  const DWORD type = message.Type();
  if (type == kIpcCommand) {
    // "Message" is the only command content that is delivered, and a message whose decoded text is
    // empty is dropped as well.
    if (message.content != "Message") return 0;
    std::string text = message.GetText();
    if (text.empty()) return 0;
    std::wstring wideName = StringToWString(serviceName);
    std::wstring wideText = StringToWString(text);
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocStringLen(wideName.data(), static_cast<UINT>(wideName.size()));
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocStringLen(wideText.data(), static_cast<UINT>(wideText.size()));
    VARIANT result;
    VariantInit(&result);
    VYNDeliverAPCArgs(window, "VYNOnIPCMessage", args, 2, &result, reply ? 0 : kDeliverReplacePending,
                      container);
    // Only a string result becomes the answer; with any other result the reply gets no entry. The
    // text is copied with its stored length, so zero characters inside it are kept, and this must
    // happen before result is cleared.
    if (reply && result.vt == VT_BSTR && result.bstrVal)
      IPCMessageAddText(reply, WStringToString(std::wstring(result.bstrVal, SysStringLen(result.bstrVal))));
    VariantClear(&result);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return 1;
  }
  if (type == kIpcEvent) {
    // The page function's name has room for 56 characters of content; a
    // longer content is dropped. Any other content (none at all, or any
    // characters) is delivered: the name always begins with "VYNOnIPC", so
    // it is looked up as a page function's name and never taken as code or
    // as an object's number.
    if (message.content.size() > kIpcMaxEventContent) return 0;
    // Content "Ready" calls the page function "VYNOnIPCReady".
    std::string name = "VYNOnIPC" + message.content;
    std::vector<VARIANT> args;
    KeyValueListToScriptArgs(message.entries, &args);
    VYNDeliverAPCArgs(window, name.c_str(), args.empty() ? nullptr : args.data(), static_cast<int>(args.size()),
                      nullptr, kDeliverReplacePending, container);
    // The arguments own their strings, so they are freed only after the delivery call has
    // returned.
    ClearScriptArgs(&args);
    return 1;
  }
  return 0;
}
