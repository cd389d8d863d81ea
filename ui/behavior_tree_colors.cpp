// Tree view colours (see behavior_tree_colors.h).
#include "ui/behavior_tree_colors.h"

#include <commctrl.h>

#include "runtime/text.h"
#include "ui/behavior_element.h"

namespace {

// Indexed by TreeColorSlot, so the order must match the enum: entry 2 is "color-item" for
// kTreeItem. A new slot needs its name at the same position.
const wchar_t* const kTreeColorNames[kTreeColorSlots] = {
    L"color-fore",   L"color-back",           L"color-item",        L"color-item-selected", L"color-header",
    L"color-header-selected", L"color-parent", L"color-parent-selected", L"color-child", L"color-child-selected",
    L"color-scroll-back", L"color-scroll",    L"color-scroll-thumb"};

// The colour as the control takes it (COLORREF, alpha dropped).
COLORREF ControlColor(const std::wstring& text) {
  uint32_t argb = ParseColorARGB(AsciiText(text).c_str());
  // COLORREF keeps red in the low byte, the reverse of ARGB: 0xFF336699 splits into 0x33, 0x66 and
  // 0x99 and becomes 0x00996633.
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

const wchar_t* TreeColorName(int slot) { return slot >= 0 && slot < kTreeColorSlots ? kTreeColorNames[slot] : L""; }

bool TreeViewReadColors(TreeColorRecord* record, IDispatch* element, const std::wstring& classPart, HWND tree) {
  // Without a record or an element nothing is read or sent; a null tree is accepted and only skips
  // the two messages below.
  if (!record || !element) return false;
  record->style = ElementPropertyInt(element, BehaviorStyleName(classPart, L"style").c_str(), record->style);
  std::wstring text;
  // Empty text counts as not given, so the control keeps its present line colour.
  if (ElementPropertyText(element, BehaviorStyleName(classPart, L"color-line").c_str(), &text) && !text.empty() &&
      tree) {
    SendMessageW(tree, TVM_SETLINECOLOR, 0, static_cast<LPARAM>(ControlColor(text)));
  }
  if (ElementPropertyText(element, BehaviorStyleName(classPart, L"color-insertmark").c_str(), &text) &&
      !text.empty() && tree) {
    SendMessageW(tree, TVM_SETINSERTMARKCOLOR, 0, static_cast<LPARAM>(ControlColor(text)));
  }
  // The fills land in the record rather than the control, so they are read even without a window.
  for (int slot = 0; slot < kTreeColorSlots; ++slot) {
    if (ElementPropertyText(element, BehaviorStyleName(classPart, kTreeColorNames[slot]).c_str(), &text) &&
        !text.empty()) {
      ParseFillStyle(AsciiText(text).c_str(), &record->fills[slot]);
    }
  }
  return true;
}
