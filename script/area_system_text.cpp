// System area: text, formatting, encodings, encryption and digests.
#include "script/area_system_text.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <cwctype>

#include "runtime/base64.h"
#include "runtime/file_ext.h"
#include "runtime/blowfish.h"
#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/md5.h"
#include "runtime/paths.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "script/system_area.h"
#include "script/text_encoding.h"
#include "ui/page_text.h"

namespace {

// --- Splitting -------------------------------------------------------------

struct SplitMode {
  // When off, both characters are folded with towlower before they are compared.
  bool caseSensitive = false;
  // When on, separators between a pair of double quotes are ordinary text; the quotes themselves
  // stay in the field unless trimming removes them.
  bool doubleQuotes = false;
  bool singleQuotes = false;
  // When on, each character of the separator string separates by itself: ",;" cuts "a;b,c" into
  // three fields. When off, a longer string must match as a whole, as "::" does in "a::b".
  bool tokenArray = false;
};

bool SameChar(wchar_t a, wchar_t b, bool caseSensitive) {
  return caseSensitive ? a == b : towlower(a) == towlower(b);
}

// Position of the next separator at or after `from` (npos when none) and
// its length.
size_t FindSeparator(const std::wstring& text, size_t from, const std::wstring& separators,
                     const SplitMode& mode, size_t* length) {
  // The quote state starts afresh on each call. That works because SplitFields resumes just past a
  // separator, and separators are found only outside quotes. A quote that is never closed hides
  // all later separators, so the rest of the text becomes one field.
  wchar_t quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (quote) {
      // Only the character that opened the quote closes it, so an apostrophe inside double quotes
      // is plain text.
      if (c == quote) quote = 0;
      continue;
    }
    // Tested before the separators, so a quote character whose mode is on is never taken as a
    // separator itself.
    if ((c == L'"' && mode.doubleQuotes) || (c == L'\'' && mode.singleQuotes)) {
      quote = c;
      continue;
    }
    if (mode.tokenArray || separators.size() == 1) {
      for (wchar_t s : separators) {
        if (SameChar(c, s, mode.caseSensitive)) {
          *length = 1;
          return i;
        }
      }
      continue;
    }
    // Comparing the remaining length first keeps text[i + k] inside the text; i is below size(),
    // so the subtraction cannot wrap.
    if (text.size() - i >= separators.size()) {
      bool equal = true;
      for (size_t k = 0; k < separators.size() && equal; ++k) {
        equal = SameChar(text[i + k], separators[k], mode.caseSensitive);
      }
      if (equal) {
        *length = separators.size();
        return i;
      }
    }
  }
  return std::wstring::npos;
}

// Blanks go, then a leading double and single quote and a trailing double
// and single quote, each end on its own.
std::wstring TrimQuotes(const std::wstring& field) {
  // WideTrimQuotes works on a zero-terminated, writable buffer, so the field is copied; the added
  // zero makes even an empty field a valid one.
  std::vector<wchar_t> buffer(field.begin(), field.end());
  buffer.push_back(0);
  return WideTrimQuotes(buffer.data());
}

bool IsLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }

// Each separator found closes one field and the end of the text closes the last, so there is
// always at least one: empty text gives a single empty field, and "a," gives "a" and an empty one.
std::vector<std::wstring> SplitFields(const std::wstring& text, const std::wstring& separators,
                                      bool trimQuotes, const SplitMode& mode) {
  std::vector<std::wstring> fields;
  size_t at = 0;
  for (;;) {
    size_t length = 0;
    size_t found = FindSeparator(text, at, separators, mode, &length);
    std::wstring field = text.substr(at, found == std::wstring::npos ? std::wstring::npos
                                                                     : found - at);
    fields.push_back(trimQuotes ? TrimQuotes(field) : field);
    if (found == std::wstring::npos) break;
    at = found;
    // A separator that begins with a line break swallows the whole run of breaks after it. For
    // "l1\r\n\r\nl2" cut at "\n", the first field is "l1\r", then the three characters "\n\r\n"
    // are skipped and "l2" follows, with no empty fields between.
    if (IsLineBreak(text[found])) {
      while (at < text.size() && IsLineBreak(text[at])) ++at;
    } else {
      // The length is at least 1 because callers refuse empty separators; with 0 the loop would
      // not advance.
      at += length;
    }
  }
  return fields;
}

// Each turn of the loop reads one field, then looks at what stopped it: a separator keeps the row
// open, a line break or the end closes it. Runs of line breaks count as one, so blank lines give
// no rows, and empty text gives one row with one empty field.
std::vector<std::vector<std::wstring>> SplitCsv(const std::wstring& text, wchar_t separator,
                                                bool trimQuotes) {
  std::vector<std::vector<std::wstring>> rows;
  std::vector<std::wstring> row;
  std::wstring field;
  size_t at = 0;
  auto endField = [&] {
    row.push_back(trimQuotes ? TrimQuotes(field) : field);
    field.clear();
  };
  for (;;) {
    // One field.
    if (at < text.size() && text[at] == L'"') {
      // A quote opens a quoted field only as its first character; in x"y it is kept as text.
      // Inside the quotes, separators and line breaks are data.
      ++at;
      while (at < text.size()) {
        if (text[at] == L'"') {
          // A doubled quote stands for one quote and does not close the field: "Jo""ao" reads as
          // Jo"ao.
          if (at + 1 < text.size() && text[at + 1] == L'"') {
            field.push_back(L'"');
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field.push_back(text[at++]);
      }
    }
    // Also runs after a closing quote, so text between that quote and the next separator is joined
    // to the field: "a"b gives ab.
    while (at < text.size() && text[at] != separator && !IsLineBreak(text[at])) {
      field.push_back(text[at++]);
    }
    endField();
    if (at < text.size() && text[at] == separator) {
      // Goes back for another field even at the end of the text, so a trailing separator yields a
      // last empty field.
      ++at;
      continue;
    }
    rows.push_back(row);
    row.clear();
    while (at < text.size() && IsLineBreak(text[at])) ++at;
    // Checked after the breaks are skipped, so a final line break does not add an empty row.
    if (at >= text.size()) break;
  }
  return rows;
}

// --- Members ---------------------------------------------------------------

void GetFormatedTime(SystemAreaCall* call) {
  // The members share this shape: Succeed first, then the values, so the page reads status, then
  // answer. A member that returns early leaves the failure status as the list's only entry.
  call->Succeed();
  call->AddText(FormatDurationText(call->Int(0)));
}

void GetFormatedNumber(SystemAreaCall* call) {
  char number[64];
  // Read as unsigned, so -1 is formatted as 4,294,967,295.00. GetNumberFormatA accepts only
  // digits, a sign and a decimal point, which "%f" supplies.
  std::snprintf(number, sizeof(number), "%f", static_cast<double>(static_cast<ULONG>(call->Int(0))));
  // The defaults of locale 1033, spelled out (some systems group the
  // thousands of that locale only once).
  char decimal[] = ".";
  char thousand[] = ",";
  // Two decimals, a leading zero and groups of three. The structure wants writable separator
  // strings, hence the local arrays. The longest result, 4,294,967,295.00, has 16 characters and
  // fits the buffer.
  NUMBERFMTA format = {2, 1, 3, decimal, thousand, 1};
  char formatted[33] = {};
  if (!GetNumberFormatA(1033, 0, number, &format, formatted, 32)) return;
  call->Succeed();
  call->AddText(formatted);
}

void GetFormatedFileSize(SystemAreaCall* call) {
  char text[65] = {};
  // The size is read as a double because a 32-bit integer ends at 2147483647; a double holds whole
  // numbers exactly up to 2^53.
  if (!StrFormatByteSize64A(static_cast<LONGLONG>(call->Double(0)), text, 64)) return;
  call->Succeed();
  call->AddText(text);
}

void RegisterMacro(SystemAreaCall* call) {
  // The page gets a bare status number instead of a list.
  call->answersList = false;
  call->status = DefineMacro(call->Text(0).c_str(), call->Text(1).c_str()) ? kStatusNoError
                                                                              : kStatusAlreadyExists;
}

void AdjustURLString(SystemAreaCall* call) {
  std::string url = call->Text(0);
  LONG options = call->Int(1);
  URLParts parts;
  if (!CrackURL(url.c_str(), &parts)) {
    // The parts are released on this path as well as after the join.
    CrackURLFreeParts(&parts);
    return;
  }
  std::string host = parts.host;
  size_t first = host.find_first_not_of(" \t");
  host = first == std::string::npos ? std::string()
                                    : host.substr(first, host.find_last_not_of(" \t") - first + 1);
  std::string scheme = parts.scheme;
  std::string slashes = parts.slashes;
  if (options & 2) {
    auto hasAny = [&](std::initializer_list<const char*> words) {
      for (const char* word : words) {
        if (StrIStr(host.c_str(), word)) return true;
      }
      return false;
    };
    auto addWww = [&] {
      // A typed scheme marks the address as complete, so no prefix is added to it. The words are
      // looked for anywhere in the host, not only at its start.
      if (scheme.empty() && !hasAny({"www.", "ww2.", "ww1.", "ww3.", "web."})) host = "www." + host;
    };
    bool handled = false;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000) {
      addWww();
      handled = scheme.empty();
      if (!StrIStr(host.c_str(), ".com")) host += ".com";
    }
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) {
      if (!handled) addWww();
      if (!StrIStr(host.c_str(), ".br")) {
        const char* com = StrIStr(host.c_str(), ".com");
        if (com) {
          // The offset is worked out before insert changes the buffer that com points into; 4 is
          // the length of ".com", so the suffix lands right behind it.
          host.insert(static_cast<size_t>(com - host.c_str()) + 4, ".br");
        } else {
          host += ".br";
        }
      }
    }
  }
  // The scheme carries its colon and the slashes are a separate part, so the two defaults are
  // filled in independently.
  if (scheme.empty()) scheme = "http:";
  if (slashes.empty()) slashes = "//";
  std::string joined = scheme + slashes + parts.user_info + host;
  if (parts.port[0]) joined += std::string(":") + parts.port;
  joined += std::string(parts.path) + parts.query;
  // Path, query, port and user info are read straight from the parts during the join, so the
  // release has to come after it.
  CrackURLFreeParts(&parts);
  call->Succeed();
  call->AddText(joined);
}

void ProcessMacro(SystemAreaCall* call) {
  std::string text = call->Text(0);
  char* buffer = StrDuplicate(text.c_str(), 0);
  int length = static_cast<int>(text.size());
  // Expansion may move the buffer as it grows, so the returned pointer replaces the old one and is
  // the one freed below. This is why the text is first copied to the heap.
  buffer = ExpandMacros(buffer, &length, nullptr, kMacroExpandGrow);
  call->Succeed();
  call->AddText(buffer ? buffer : "");
  MemFree(buffer);
}

void ProcessSystemMacro(SystemAreaCall* call) {
  std::string text = call->Text(0);
  // The first call only asks for the size, terminator included; the second fills the buffer, which
  // is then cut at its terminator.
  DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  if (!needed) return;
  std::string out(needed + 1, '\0');
  if (!ExpandEnvironmentStringsA(text.c_str(), &out[0], needed + 1)) return;
  out.resize(strlen(out.c_str()));
  call->Succeed();
  call->AddText(out);
}

void RemoveAccents(SystemAreaCall* call) {
  std::string text = call->Text(0);
  RemoveStringAccents(&text);
  call->Succeed();
  call->AddText(text);
}

void MatchWildcard(SystemAreaCall* call) {
  // The status is the whole answer: 0 for a match, otherwise the failure status the call began
  // with.
  if (MatchNameFilter(call->Text(0).c_str(), call->Text(1).c_str(), call->Int(2))) call->Succeed();
}

void Split(SystemAreaCall* call) {
  std::wstring separators = call->Wide(1);
  // Refused here because SplitText answers no rows for it, which would otherwise go out as a
  // success without fields.
  if (separators.empty()) return;
  std::string options = call->Text(3);
  try {
    auto rows = SplitText(call->Wide(0), separators, call->Bool(2), options);
    call->Succeed();
    // With "ascsv" each row becomes a nested array, so "a,b\r\nc" answers status, [a, b], [c].
    // Without it the fields of the single row follow the status directly.
    if (StrFindToken(options.c_str(), "ascsv", 0)) {
      for (const auto& row : rows) {
        JSARRAY items;
        for (const std::wstring& field : row) {
          JSArrayInsertWideString(&items, field.c_str(), kListAppend);
        }
        call->AddArray(&items);
      }
    } else if (!rows.empty()) {
      for (const std::wstring& field : rows[0]) call->AddWide(field);
    }
  } catch (...) {
    // C++ exceptions, such as a failed allocation, must not cross the dispatch interface into the
    // script engine, so they become a status.
    call->Fail(kStatusUnexpected);
  }
}

void AnsiToUTF8(SystemAreaCall* call) {
  std::string text = call->Text(0);
  int length = static_cast<int>(text.size());
  char* buffer = static_cast<char*>(MemAlloc(text.size() + 4));
  memcpy(buffer, text.c_str(), text.size() + 1);
  // The conversion receives the addresses of buffer and length because it may change both; the
  // loop and the release below must use the updated values. Empty text skips it and reports code
  // 0.
  DWORD code = length ? DecodeTextBuffer(&buffer, &length) : 0;
  // Each UTF-8 byte becomes one character of the answer.
  std::wstring bytes;
  for (int i = 0; i < length; ++i) {
    char one[2] = {buffer[i], 0};
    std::wstring wide = AnsiToWide(one);
    bytes += wide.empty() ? L'?' : wide[0];
  }
  MemFree(buffer);
  call->Succeed();
  call->AddWide(bytes);
  call->AddUInt(code);
}

void UTF8ToAnsi(SystemAreaCall* call) {
  std::string text = call->Text(0);
  DWORD code = 0;
  std::string converted = NormalizeTextEncoding(text.data(), text.size(), &code);
  JSARRAY bytes;
  // The answer is an array of byte values, not a string, so no further text conversion touches the
  // converted bytes.
  for (unsigned char c : converted) {
    VARIANT item;
    VariantInit(&item);
    V_VT(&item) = VT_UI1;
    V_UI1(&item) = c;
    JSArrayAppendVariant(&bytes, &item);
  }
  call->Succeed();
  call->AddArray(&bytes);
  call->AddUInt(code);
}

void UTF8ToUTF16(SystemAreaCall* call) {
  std::string text = call->Text(0);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::wstring out;
  DWORD code = 0;
  // Byte order marks are tested before any guess, since they settle the encoding; the mark itself
  // is left out of the answer.
  if (text.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    out = Utf8ToWide(text.substr(3));
    code = kEncodingUtf8Mark;
  } else if (text.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // Integer division drops an odd last byte: 5 bytes are a 2-byte mark, one character and a
    // leftover.
    out.assign((text.size() - 2) / 2, L'\0');
    if (!out.empty()) memcpy(&out[0], text.data() + 2, out.size() * 2);
    code = kEncodingUtf16Mark;
  } else {
    int tests = IS_TEXT_UNICODE_STATISTICS | IS_TEXT_UNICODE_ASCII16;
    // A big-endian mark or an odd length rules out the UTF-16 guess, and the text is then
    // converted as ANSI.
    bool unicode = !(text.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) &&
                   text.size() >= 2 && text.size() % 2 == 0 &&
                   IsTextUnicode(text.data(), static_cast<int>(text.size()), &tests);
    if (unicode) {
      out.assign(text.size() / 2, L'\0');
      memcpy(&out[0], text.data(), out.size() * 2);
      code = kEncodingUtf16Guessed;
    } else {
      out = AnsiToWide(text);
    }
  }
  // The answer ends at the first zero character, whichever branch produced it.
  size_t zero = out.find(L'\0');
  if (zero != std::wstring::npos) out.resize(zero);
  call->Succeed();
  call->AddWide(out);
  call->AddUInt(code);
}

void EncryptBuffer(SystemAreaCall* call) {
  std::string base64;
  SecureText key;
  call->Secret(1, &key);
  if (EncryptTextToBase64(call->Text(0), key.Get(), call->Int(2), &base64)) {
    call->Succeed();
    call->AddText(base64);
  }
}

void DecryptBuffer(SystemAreaCall* call) {
  std::string text;
  SecureText key;
  call->Secret(1, &key);
  if (DecryptTextFromBase64(call->Text(0), key.Get(), call->Int(2), &text)) {
    call->Succeed();
    call->AddText(text);
  }
  // The local plaintext is wiped after the answer has been added, and on the failure path too; the
  // test avoids indexing an empty string.
  if (!text.empty()) SecureZeroMemory(&text[0], text.size());
}

void ConvertToBase64(SystemAreaCall* call) {
  std::string text = call->Text(0);
  if (text.empty()) return;
  // Bit 1 of the options breaks the output into lines; the size estimate and the encoder must get
  // the same flags.
  int flags = (call->Int(1) & 2) ? kBase64LineBreak : 0;
  std::string out(Base64EncodedSize(text.size(), flags) + 4, '\0');
  Base64EncodeState state = {};
  size_t written = Base64Encode(&out[0], text.data(), &state, text.size(), flags);
  out.resize(written);
  call->Succeed();
  call->AddText(out);
}

void ConvertFromBase64(SystemAreaCall* call) {
  std::string text = call->Text(0);
  if (text.empty()) return;
  std::string out(Base64DecodedSize(text.c_str()) + 4, '\0');
  Base64DecodeState state = {};
  size_t written = Base64Decode(&state, text.c_str(), &out[0], out.size());
  // Input without any Base64 characters, such as "!!!", decodes to nothing and is reported as a
  // failure.
  if (written == 0) return;
  out.resize(written);
  // The answer is text, so it stops at the first zero byte of the decoded data.
  out.resize(strlen(out.c_str()));
  call->Succeed();
  call->AddText(out);
}

void Md5(SystemAreaCall* call) {
  std::string text = call->Text(0);
  if (text.empty()) return;
  char hex[kMD5HexSize] = {};
  // The second argument is optional and counts as 0 when absent. Bit 0 makes the first argument a
  // file path instead of the text to digest.
  if (call->Int(1, 0) & 1) {
    std::vector<char> path(text.begin(), text.end());
    // The path is normalised in place and may grow, so it gets MAX_PATH extra characters,
    // zero-filled to keep it terminated.
    path.resize(path.size() + MAX_PATH + 2, '\0');
    SmartNormalizePath(path.data(), path.size());
    if (!MD5FileByName(path.data(), hex)) return;
  } else {
    MD5BufferToHex(text.size(), text.data(), hex);
  }
  call->Succeed();
  call->AddText(hex);
}

void CreateUUID(SystemAreaCall* call) {
  std::string text = NewUuidText();
  if (text.empty()) return;
  call->Succeed();
  call->AddText(text);
}

// Treats a 32-bit value as a row of fields of equal width and gives the mask and shift of one of
// them. Width 4 and index 1 give mask 0xF and shift 4. A width of 32 or more takes the full mask,
// because shifting a 32-bit value by 32 is undefined; a negative width counts as 0. The product is
// formed in 64 bits so that it cannot overflow, then reduced to a shift of 0 to 31.
void BitField(LONG width, LONG index, DWORD* mask, int* shift) {
  *mask = width >= 32 ? 0xFFFFFFFFu : ((1u << (width < 0 ? 0 : width)) - 1);
  if (index < 0) index = 0;
  *shift = static_cast<int>((static_cast<ULONGLONG>(index) * static_cast<ULONG>(width < 0 ? 0 : width)) % 32);
}

void GetBits(SystemAreaCall* call) {
  DWORD mask;
  int shift;
  BitField(call->Int(1), call->Int(2), &mask, &shift);
  DWORD value = static_cast<DWORD>(call->Int(0));
  call->Succeed();
  // For 0xABCD with width 4 and index 1: 0xF0 & 0xABCD is 0xC0, and shifting back gives 0xC.
  call->AddUInt(((mask << shift) & value) >> shift);
}

void SetBits(SystemAreaCall* call) {
  DWORD mask;
  int shift;
  BitField(call->Int(1), call->Int(2), &mask, &shift);
  DWORD value = static_cast<DWORD>(call->Int(0));
  DWORD field = static_cast<DWORD>(call->Int(3));
  call->Succeed();
  call->AddUInt((field << shift) | (value & ~(mask << shift)));
}

// Each row holds the member number, script name, fewest and most arguments, and handler. The
// counts are checked before the handler runs, so handlers read their arguments without checking;
// only VYNMD5 accepts a varying number.
const SystemAreaMember kSystemTextMembers[] = {
    {1033, L"VYNRemoveStringAccents", 1, 1, RemoveAccents},
    {1056, L"VYNCreateUUID", 0, 0, CreateUUID},
    {1057, L"VYNMD5", 1, 2, Md5},
    {1058, L"VYNMatchWildcard", 3, 3, MatchWildcard},
    {1075, L"VYNAnsiToUTF8", 2, 2, AnsiToUTF8},
    {1076, L"VYNUTF8ToAnsi", 2, 2, UTF8ToAnsi},
    {1077, L"VYNUTF8ToUTF16", 2, 2, UTF8ToUTF16},
    {1083, L"VYNSetBits", 4, 4, SetBits},
    {1084, L"VYNGetBits", 3, 3, GetBits},
    {1300, L"VYNGetFormatedTime", 1, 1, GetFormatedTime},
    {1301, L"VYNGetFormatedNumber", 1, 1, GetFormatedNumber},
    {1302, L"VYNGetFormatedFileSize", 1, 1, GetFormatedFileSize},
    {1303, L"VYNRegisterMacro", 2, 2, RegisterMacro},
    {1304, L"VYNAdjustURLString", 2, 2, AdjustURLString},
    {1305, L"VYNProcessMacro", 1, 1, ProcessMacro},
    {1306, L"VYNProcessSystemMacro", 1, 1, ProcessSystemMacro},
    {4500, L"VYNEncryptBuffer", 3, 3, EncryptBuffer},
    {4501, L"VYNDecryptBuffer", 3, 3, DecryptBuffer},
    {4502, L"VYNConvertToBase64", 2, 2, ConvertToBase64},
    {4503, L"VYNConvertFromBase64", 1, 1, ConvertFromBase64},
    {15902, L"VYNSplit", 4, 4, Split},
};

}  // namespace

// The key in force for a call; false when it is refused.
bool PrepareCipherKey(const std::string& given, LONG options, std::string* key) {
  if (given.size() > kBlowfishMaxKeyLength) return false;
  char buffer[kPackagePasswordSize] = {};
  // Only what the cipher takes is copied: a longer password's tail would
  // otherwise stay behind the shortened key, in memory freed unwiped.
  const char* source = given.c_str();
  // Bit 1 wins over a key the caller passed; the package password is used only when no key was
  // given.
  if (options & 2) {
    source = GetPackagePassword(buffer, 1);
  } else if (given.empty()) {
    source = GetPackagePassword(buffer, 0);
  }
  // The source may point into buffer, so the key is copied out before the buffer is wiped.
  key->assign(source, strnlen(source, kBlowfishMaxKeyLength));
  SecureZeroMemory(buffer, sizeof(buffer));
  return !key->empty();
}

std::vector<std::vector<std::wstring>> SplitText(const std::wstring& text,
                                                 const std::wstring& separators,
                                                 bool trimQuotes, const std::string& options) {
  std::vector<std::vector<std::wstring>> rows;
  if (separators.empty()) return rows;
  const char* words = options.c_str();
  // In this mode only the first separator character counts, and the other option words are not
  // read.
  if (StrFindToken(words, "ascsv", 0)) return SplitCsv(text, separators[0], trimQuotes);
  SplitMode mode;
  mode.caseSensitive = StrFindToken(words, "case", 0) != nullptr;
  mode.doubleQuotes = StrFindToken(words, "quotes", 0) != nullptr;
  mode.singleQuotes = StrFindToken(words, "singlequotes", 0) != nullptr;
  mode.tokenArray = StrFindToken(words, "tokenarray", 0) != nullptr;
  rows.push_back(SplitFields(text, separators, trimQuotes, mode));
  return rows;
}

// Hours are the largest unit, so 90000 seconds read "25 hr". 3601 splits into 1 hour, 0 minutes
// and 1 second and gives "01 hr 01 seg". Zero and negative times give an empty string.
std::string FormatDurationText(LONG seconds) {
  if (seconds <= 0) return std::string();
  int hours = seconds / 3600;
  int minutes = (seconds % 3600) / 60;
  int rest = seconds % 60;
  std::string out;
  char part[32];
  auto add = [&](int value, const char* unit) {
    std::snprintf(part, sizeof(part), "%02d %s", value, unit);
    if (!out.empty()) out += " ";
    out += part;
  };
  if (hours) add(hours, "hr");
  if (minutes) add(minutes, "min");
  if (rest) add(rest, "seg");
  return out;
}

bool EncryptTextToBase64(const std::string& text, const std::string& givenKey, LONG options,
                         std::string* base64) {
  if (text.empty()) return false;
  std::string key;
  if (!PrepareCipherKey(givenKey, options, &key)) return false;
  // Rounds up to whole 8-byte blocks and always leaves at least one zero byte: 7 characters take 8
  // bytes, 8 take 16. Decryption relies on that zero to find the end of the text.
  size_t length = (text.size() / 8 + 1) * 8;
  std::vector<unsigned char> data(length, 0);
  memcpy(data.data(), text.data(), text.size());
  int mode = (options & 1) ? kBlowfishECB : kBlowfishCBC;
  bool ok = BlowfishEncryptBuffer(key.size(), length, key.data(), data.data(), data.data(), mode) != 0;
  // Wiped before the result is looked at, so that both outcomes pass through it.
  SecureZeroMemory(&key[0], key.size());
  if (!ok) return false;
  std::string out(Base64EncodedSize(length, 0) + 4, '\0');
  Base64EncodeState state = {};
  out.resize(Base64Encode(&out[0], data.data(), &state, length, 0));
  *base64 = out;
  return true;
}

bool DecryptTextFromBase64(const std::string& base64, const std::string& givenKey, LONG options,
                           std::string* text) {
  if (base64.empty()) return false;
  std::string key;
  if (!PrepareCipherKey(givenKey, options, &key)) return false;
  std::vector<unsigned char> data(Base64DecodedSize(base64.c_str()) + 8, 0);
  Base64DecodeState state = {};
  size_t length = Base64Decode(&state, base64.c_str(), data.data(), data.size());
  int mode = (options & 1) ? kBlowfishECB : kBlowfishCBC;
  // Nothing decoded fails before the cipher is called; a length that is not a whole number of
  // blocks makes the cipher call itself fail. The mode has to be the one used for encryption.
  bool ok = length > 0 &&
            BlowfishDecryptBuffer(key.size(), length, key.data(), data.data(), data.data(), mode) != 0;
  SecureZeroMemory(&key[0], key.size());
  if (!ok) return false;
  data.resize(length);
  // Guarantees a terminator even when the decrypted bytes contain no zero; the assignment below
  // then stops at the first zero, which drops the padding.
  data.push_back(0);
  *text = reinterpret_cast<const char*>(data.data());
  SecureZeroMemory(data.data(), data.size());
  return true;
}

HRESULT SystemTextAreaDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               IServiceProvider* caller) {
  return SystemAreaFamilyDispatch(kSystemTextMembers, sizeof(kSystemTextMembers) / sizeof(kSystemTextMembers[0]), object,
                                  member, locale, flags, params, result, exception, caller);
}
