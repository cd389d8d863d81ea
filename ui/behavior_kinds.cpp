// Behaviour kinds and built-in member names (see behavior_kinds.h).
#include "ui/behavior_kinds.h"

#include <cstring>
#include <cwchar>

namespace {

constexpr DWORD kDrawn = kPainterTransparent | kPainterHitTest | kPainterNoPhysicalClip;  // 0x2022
constexpr DWORD kAll = 0xFFFFFFFF;
using R = BehaviorRecordKind;

// The names that need the object model, in the order the factory tries
// them, then the three that every window gets.
const BehaviorKindInfo kKinds[] = {
    {"VYNBase", kKindBase, kPainterOpaque | kPainterNoPhysicalClip, kZOrderNone, 0, {0, 0, 0, 0}, false, R::kNone},
    {"VYNContainer", kKindContainer, kPainterNoDC, kZOrderNone, 0x201, {0, 0, 0, 0}, false, R::kNone},
    {"VYNSnap", kKindSnap, kPainterNoDC, kZOrderNone, 0x201, {0, 0, 0, 0}, false, R::kNone},
    {"VYNHeader", kKindHeader, kPainterNoDC, kZOrderNone, 0x201, {0, 0, 0, 0}, false, R::kNone},
    {"VYNListView", kKindListView, kPainterNoDC, kZOrderNone, 0x203, {0, 0, 0, 0}, false, R::kNone},
    {"VYNTreeView", kKindTreeView, kPainterNoDC, kZOrderNone, 0x203, {0, 0, 0, 0}, false, R::kTreeColors},
    {"VYNParseInnerText", kKindParseInnerText, kPainterNoDC, kZOrderNone, kAll, {0, 0, 0, 0}, false,
     R::kParseInnerText},
    {"VYNWindowBackground", kKindWindowBackground, kPainterOpaque | kPainterNoPhysicalClip,
     kZOrderReplaceBackground, 0, {0, 0, 1, 1}, false, R::kNone},
    {"VYNBkColor", kKindBkColor, kDrawn, kZOrderReplaceBackground, 0x1, {0, 0, 1, 1}, false, R::kBkColor},
    {"VYNFrame", kKindFrame, kDrawn | kPainterNoScrollBits, kZOrderReplaceBackground, kAll, {0, 1, 1, 1}, false,
     R::kSkin},
    {"VYNButton", kKindButton, kDrawn | kPainterNoScrollBits, kZOrderReplaceAll, kAll, {0, 1, 1, 1}, false,
     R::kSkin},
    {"VYNImage", kKindImage, kDrawn, kZOrderReplaceAll, kAll, {0, 0, 1, 1}, false, R::kSkin},
    {"VYNAnimatedImage", kKindAnimatedImage, kDrawn, kZOrderReplaceAll, kAll, {0, 0, 1, 1}, false,
     R::kAnimation},
    {"VYNRollover", kKindFrame, kDrawn, kZOrderReplaceAll, kAll, {0, 1, 1, 1}, false, R::kSkin},
    {"VYNRadioButton", kKindRadioButton, kDrawn, kZOrderReplaceAll, kAll, {0, 1, 1, 1}, false, R::kRadio},
    {"VYNCheckBox", kKindCheckBox, kDrawn, kZOrderReplaceAll, kAll, {0, 1, 1, 1}, false, R::kSkin},
    {"VYNProgress", kKindProgress, kDrawn, kZOrderReplaceAll, kAll, {0, 1, 1, 1}, false, R::kProgress},
    {"VYNRoundRect", kKindRoundRect, kDrawn, kZOrderReplaceBackground, kAll, {0, 0, 1, 1}, false,
     R::kRoundRect},
    {"VYNText", kKindText, kDrawn, kZOrderReplaceContent, 0xF9, {0, 0, 1, 1}, false, R::kText},
    {"VYNScrollBar", kKindScrollBar, kDrawn, kZOrderAboveFlow, 0x201, {0, 0, 1, 1}, false, R::kNone},
    {"VYNAudioMeter", kKindAudioMeter, kPainterTransparent | kPainterNoPhysicalClip, kZOrderReplaceAll, 0x1,
     {0, 0, 1, 1}, false, R::kAudioMeter},
    {"VYNAudioScope", kKindAudioScope, kPainterTransparent | kPainterNoPhysicalClip, kZOrderAboveContent, 0x1,
     {0, 0, 1, 1}, false, R::kAudioScope},
    {"VYNDummy", kKindDummy, kPainterNoDC, kZOrderNone, 0x201, {0, 0, 0, 0}, true, R::kNone},
    {"VYNForm", kKindForm, kPainterNoDC, kZOrderNone, kEventSubmit, {0, 0, 0, 0}, true, R::kNone},
    {"VYNOverlayWindow", kKindOverlayWindow, kPainterTransparent | kPainterNoPhysicalClip | kPainterNoScrollBits,
     kZOrderWindowTop, 0, {0, 0, 0, 0}, true, R::kNone},
};

struct NamedDispID {
  const wchar_t* name;
  DISPID id;
};

// These names are tried before the kind-specific ones in GetBuiltinDispID, so a name added here
// answers for each kind and hides a header or play member of the same name.
const NamedDispID kCommonMembers[] = {
    {L"VYNName", kDispVYNName},
    {L"VYNRedraw", kDispVYNRedraw},
    {L"VYNRegisterEvent", kDispVYNRegisterEvent},
    {L"VYNFireEvent", kDispVYNFireEvent},
    {L"State", kDispState},
    {L"StateSet", kDispStateSet},
    {L"VYNForceState", kDispVYNForceState},
    {L"VYNEventsMask", kDispVYNEventsMask},
    {L"VYNResetCache", kDispVYNResetCache},
    {L"StartDragDrop", kDispStartDragDrop},
    {L"LockInterface", kDispLockInterface},
    {L"MirelClass", kDispMirelClass},
};

// The position in this table is the member number: index 0 gives 602000 and "VYNSetColumnParam" at
// index 7 gives 602007, which is kDispHeaderLast. Reordering or inserting names renumbers the
// members after that point.
const char* const kHeaderMemberNames[] = {"VYNInitialize",  "VYNSetMode",        "VYNAddColumn",
                                          "VYNGetColumn",   "VYNSetSort",        "VYNSetColumnWidth",
                                          "VYNSetColumnText", "VYNSetColumnParam"};

}  // namespace

// Either output may be null. The outputs are cleared before the checks, so a failed call leaves no
// old values behind. The split is at the first '#', and "Name#" gives the same empty class part as
// a name without a hash.
bool SplitBehaviorName(const wchar_t* full, std::string* name, std::wstring* classPart) {
  if (name) name->clear();
  if (classPart) classPart->clear();
  if (!full) return false;
  const wchar_t* hash = std::wcschr(full, L'#');
  size_t nameLength = hash ? static_cast<size_t>(hash - full) : std::wcslen(full);
  if (nameLength == 0) return false;
  std::string narrow;
  for (size_t i = 0; i < nameLength; ++i) {
    wchar_t c = full[i];
    // Behaviour names are plain ASCII; anything else cannot match a kind.
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  if (name) *name = narrow;
  if (classPart && hash) *classPart = hash + 1;
  return true;
}

// Scans the table in order, ignoring case, and returns a pointer into the static table, which the
// caller must not free.
const BehaviorKindInfo* FindBehaviorKind(const char* name, bool allowsVyn) {
  if (!name || !*name) return nullptr;
  for (const BehaviorKindInfo& info : kKinds) {
    // Without the object model the rows not marked anyWindow are passed over, which leaves
    // VYNDummy, VYNForm and VYNOverlayWindow.
    if (!info.anyWindow && !allowsVyn) continue;
    if (_stricmp(info.name, name) == 0) return &info;
  }
  return nullptr;
}

// kKindFrame stands in two rows, VYNFrame and VYNRollover. The number 60006 therefore gives
// VYNFrame's settings because its row comes first; swapping the two rows would change the painter
// flags and z-order returned here.
const BehaviorKindInfo* BehaviorKindByNumber(LONG kind) {
  for (const BehaviorKindInfo& info : kKinds) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}

// The name is compared in the ANSI code page.
HRESULT GetHeaderDispID(const wchar_t* name, DISPID* out) {
  if (out) *out = DISPID_UNKNOWN;
  if (!name || !out) return DISP_E_UNKNOWNNAME;
  char narrow[513] = {};
  // The conversion includes the terminator and fails when it does not fit in 512 bytes, so an
  // overlong name is reported as unknown instead of being cut and compared.
  if (!WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof(narrow) - 1, nullptr, nullptr)) {
    return DISP_E_UNKNOWNNAME;
  }
  for (size_t i = 0; i < sizeof(kHeaderMemberNames) / sizeof(kHeaderMemberNames[0]); ++i) {
    if (std::strcmp(kHeaderMemberNames[i], narrow) == 0) {
      *out = kDispHeaderFirst + static_cast<DISPID>(i);
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// The output is set to DISPID_UNKNOWN before the look-up, so a failing call with a valid pointer
// still leaves a defined number. The kind matters just after the common names have been tried:
// "VYNAddColumn" resolves for the header kind and is unknown for a button.
HRESULT GetBuiltinDispID(LONG kind, const wchar_t* name, DISPID* out) {
  if (out) *out = DISPID_UNKNOWN;
  if (!name || !out) return DISP_E_UNKNOWNNAME;
  for (const NamedDispID& member : kCommonMembers) {
    if (std::wcscmp(member.name, name) == 0) {
      *out = member.id;
      return S_OK;
    }
  }
  if (kind == kKindHeader) return GetHeaderDispID(name, out);
  if (kind == kKindAnimatedImage || kind == kKindAudioScope) {
    // Both kinds share the two names but not the numbers: "VYNPlay" is 600504 for the animated
    // image and 600506 for the audio scope, so the number alone tells the invoking code which one
    // is meant.
    bool scope = kind == kKindAudioScope;
    if (std::wcscmp(name, L"VYNPlay") == 0) {
      *out = scope ? kDispScopePlay : kDispAnimatedPlay;
      return S_OK;
    }
    if (std::wcscmp(name, L"VYNStop") == 0) {
      *out = scope ? kDispScopeStop : kDispAnimatedStop;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}
