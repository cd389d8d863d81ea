// Sizing a button's element to its label (see behavior_autosize.h).
#include "ui/behavior_autosize.h"

#include "runtime/com_pointer.h"
#include "ui/behavior_element.h"
#include "ui/skin.h"
#include "ui/textout.h"

namespace {

// Fits an element to its label when its autosize property is on. AutoSizeElement adds up the
// measured text and the skin's insets, passes each dimension through Clamp, then compares the
// result with the element's style through StyleInt and writes it with PutStyleInt. It writes only
// on a difference, so repeating a call with the same input returns false.
LONG StyleInt(IDispatch* style, const wchar_t* name) {
  VARIANT value;
  // Stays -1 when the property can't be read or converted, which differs from any non-negative
  // size and so leads to a write.
  LONG answer = -1;
  if (SUCCEEDED(DispatchGetProperty(style, name, &value))) {
    VARIANT number;
    VariantInit(&number);
    if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4))) answer = V_I4(&number);
  }
  VariantClear(&value);
  return answer;
}

void PutStyleInt(IDispatch* style, const wchar_t* name, LONG number) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = number;
  DispatchPutProperty(style, name, value);
}

// The maximum is applied last, so it wins over a larger minimum: value 50 with minimum 120 and
// maximum 100 becomes 120, then 100.
LONG Clamp(IDispatch* element, const std::wstring& classPart, const wchar_t* minName, const wchar_t* maxName,
           LONG value) {
  // An absent bound is the value itself.
  LONG least = ElementPropertyInt(element, BehaviorStyleName(classPart, minName).c_str(), value);
  if (value < least) value = least;
  LONG most = ElementPropertyInt(element, BehaviorStyleName(classPart, maxName).c_str(), value);
  if (value > most) value = most;
  return value;
}

}  // namespace

bool AutoSizeElement(IDispatch* element, const std::wstring& classPart, VYNBASESKIN* skin, const std::string& label,
                     const char* face, LONG fontSize, RECT* size, DWORD textFlags) {
  if (!element || !ElementPropertyBool(element, BehaviorStyleName(classPart, L"autosize").c_str(), false)) {
    return false;
  }
  LONG marginX = 0, marginY = 0;
  if (skin) {
    const RECT& insets = skin->layers[0].client.area;
    marginX = insets.left + insets.right;
    marginY = insets.top + insets.bottom;
  }
  LONG textWidth = 0, textHeight = 0;
  if (!label.empty()) {
    RECT measured = {0, 0, 4096, 4096};
    TextOutPaint paint;
    VYNTextOutDraw(nullptr, &paint, label.c_str(), &measured, face, fontSize, 0, kTextOutMeasure | textFlags);
    textWidth = measured.right - measured.left;
    textHeight = measured.bottom - measured.top;
  }
  // With text 30 wide and side insets 6 and 8, the width before clamping is 30 + 14 + 2 = 46.
  LONG width = Clamp(element, classPart, L"autosize-width-min", L"autosize-width-max", textWidth + marginX + 2);
  LONG height = Clamp(element, classPart, L"autosize-height-min", L"autosize-height-max", textHeight + marginY);
  VARIANT styleValue;
  if (FAILED(DispatchGetProperty(element, L"style", &styleValue)) || V_VT(&styleValue) != VT_DISPATCH ||
      !V_DISPATCH(&styleValue)) {
    VariantClear(&styleValue);
    return false;
  }
  // Borrowed from styleValue without a reference of its own, so the variant is cleared only after
  // the last use.
  IDispatch* style = V_DISPATCH(&styleValue);
  bool changed = StyleInt(style, L"pixelWidth") != width || StyleInt(style, L"pixelHeight") != height;
  if (changed) {
    PutStyleInt(style, L"pixelWidth", width);
    PutStyleInt(style, L"pixelHeight", height);
    if (size) *size = {0, 0, width, height};
  }
  VariantClear(&styleValue);
  return changed;
}
