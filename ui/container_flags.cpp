/*
 * Turns option words into creation and relation flags, lists the flags under their script names,
 * and derives window option bits from creation flags. Each job is a walk over a constant table, so
 * a new word, name or mapping is a new table row and the functions stay as they are. Nothing here
 * keeps state, and bits without a row are left out of the result.
 */
#include "ui/container_flags.h"

#include "runtime/text.h"
#include "ui/window_object.h"

namespace {

struct FlagWord {
  const char* word;
  DWORD value;
};

// Covers only some of the WB_ flags; one without a row here, such as WB_MODAL, cannot be switched
// on by a word.
constexpr FlagWord kContainerWords[] = {
    {"vyn", WB_ALLOWSVYN},         {"allowsrenavigation", WB_ALLOWSRENAVIGATION},
    {"usesplash", WB_USESPLASH},   {"exclusive", WB_EXCLUSIVE},
    {"waitrender", WB_WAITRENDERCOMPLETE}, {"scrollbar", WB_ALLOWSSCROLLBAR},
    {"root", WB_ROOTWINDOW},       {"ownthread", WB_SEPARATEDTHREAD},
    {"top", WB_TOPWINDOW},
};

constexpr FlagWord kRelationWords[] = {
    {"callerfriend", WR_CALLERFRIEND},
    {"parentfriend", WR_PARENTFRIEND},
    {"notifyparent", WR_NOTIFYPARENT},
};

constexpr ContainerFlagName kFlagNames[] = {
    {"WB_MODAL", WB_MODAL},
    {"WB_VISIBLE", WB_VISIBLE},
    {"WB_ALLOWSRENAVIGATION", WB_ALLOWSRENAVIGATION},
    {"WB_USESPLASH", WB_USESPLASH},
    {"WB_CENTERONDESKTOP", WB_CENTERONDESKTOP},
    {"WB_SIZERELATIVETOCONTAINER", WB_SIZERELATIVETOCONTAINER},
    {"WB_VYNLOADERWINDOW", WB_VYNLOADERWINDOW},
    {"WB_DONTMOVEFRAME", WB_DONTMOVEFRAME},
    {"WB_ALLOWSSCROLLBAR", WB_ALLOWSSCROLLBAR},
    {"WB_ROOTWINDOW", WB_ROOTWINDOW},
    {"WB_ALLOWSMINIMIZE", WB_ALLOWSMINIMIZE},
    {"WB_ALLOWSMAXIMIZE", WB_ALLOWSMAXIMIZE},
    {"WB_ASYNC", WB_ASYNC},
    {"WB_ALLOWSFULLSCREEN", WB_ALLOWSFULLSCREEN},
    {"WB_ALLOWSRESIZEGRIP", WB_ALLOWSRESIZEGRIP},
    {"WB_DENYCLOSE", WB_DENYCLOSE},
    {"WB_STARTMAXIMIZED", WB_STARTMAXIMIZED},
    {"WB_SEPARATEDTHREAD", WB_SEPARATEDTHREAD},
    {"WB_ALLOWSVYN", WB_ALLOWSVYN},
    {"WB_EXCLUSIVE", WB_EXCLUSIVE},
    {"WB_STARTMINIMIZED", WB_STARTMINIMIZED},
    {"WB_ALLOWSTITLEICON", WB_ALLOWSTITLEICON},
    {"WB_WAITRENDERCOMPLETE", WB_WAITRENDERCOMPLETE},
    {"WB_SYSTEMAPPWINDOW", WB_SYSTEMAPPWINDOW},
    {"WB_MAINWINDOW", WB_MAINWINDOW},
    {"WB_USEADDRESSASCODE ", WB_USEADDRESSASCODE},
    {"WB_TRACKCHILDREN ", WB_TRACKCHILDREN},
    {"WB_PROTECTED ", WB_PROTECTED},
    {"WB_TOPWINDOW", WB_TOPWINDOW},
};

// Walks the table rather than the text, so word order and repeats do not matter and unknown words
// are ignored. For example, "vyn, top" gives 0x100000 | 0x80000000 = 0x80100000. N is taken from
// the array, so the loop follows the table's size.
template <size_t N>
DWORD ParseWords(const char* text, const FlagWord (&words)[N]) {
  if (!text) return 0;
  DWORD flags = 0;
  for (const FlagWord& entry : words) {
    if (StrFindToken(text, entry.word, 0)) flags |= entry.value;
  }
  return flags;
}

}  // namespace

const ContainerFlagName* ContainerFlagNames(int* count) {
  if (count) *count = static_cast<int>(sizeof(kFlagNames) / sizeof(kFlagNames[0]));
  // The table is static, so the pointer stays valid and must not be freed; it has no end marker,
  // so callers need the count to know where to stop.
  return kFlagNames;
}

DWORD ParseContainerFlags(const char* text) { return ParseWords(text, kContainerWords); }

DWORD ParseWindowRelationFlags(const char* text) { return ParseWords(text, kRelationWords); }

DWORD WBFlagsToWindowOptions(DWORD flags) {
  static constexpr struct {
    DWORD flag;
    DWORD option;
  } kMap[] = {
      {WB_DENYCLOSE, WO_DENYCLOSE},         {WB_ALLOWSMINIMIZE, WO_ALLOWSMINIMIZE},
      {WB_ALLOWSMAXIMIZE, WO_ALLOWSMAXIMIZE}, {WB_ALLOWSTITLEICON, WO_TITLEICON},
      {WB_ALLOWSFULLSCREEN, WO_FULLSCREEN}, {WB_DONTMOVEFRAME, WO_DONTMOVEFRAME},
      {WB_ALLOWSRESIZEGRIP, WO_RESIZEGRIP}, {WB_MODAL, WO_MODAL},
      {WB_SYSTEMAPPWINDOW, WO_APPWINDOW},
  };
  DWORD options = 0;
  for (const auto& entry : kMap) {
    // WB_MODAL | WB_VISIBLE gives just WO_MODAL, because WB_VISIBLE has no row.
    if (flags & entry.flag) options |= entry.option;
  }
  return options;
}
