#include "ui/behavior_autosize.h"

#include <gtest/gtest.h>

#include "runtime/com_pointer.h"
#include "ui/behavior_test_support.h"
#include "ui/skin.h"
#include "ui/textout.h"

using behavior_test::FakeObject;
using behavior_test::MakeElement;
using behavior_test::StyleOf;

TEST(BehaviorAutoSizeTest, ButtonsGrowToTheirLabelWithinBounds) {
  const char* face = "Arial";
  RECT measured = {0, 0, 4096, 4096};
  TextOutPaint paint;
  ASSERT_EQ(VYNTextOutDraw(nullptr, &paint, "OK", &measured, face, 12, 0, kTextOutMeasure | kTextOutPlain), 1);
  const LONG textWidth = measured.right, textHeight = measured.bottom;
  ASSERT_GT(textWidth, 5);

  ComPointer<FakeObject> element(MakeElement(0, 0, 10, 10));
  RECT size = {};
  // Off unless asked.
  EXPECT_FALSE(AutoSizeElement(element.Get(), L"", nullptr, "OK", face, 12, &size));
  element->SetText(L"-vyn-autosize", L"true");
  ASSERT_TRUE(AutoSizeElement(element.Get(), L"", nullptr, "OK", face, 12, &size));
  EXPECT_EQ(StyleOf(element.Get())->Int(L"pixelWidth"), textWidth + 2);
  EXPECT_EQ(StyleOf(element.Get())->Int(L"pixelHeight"), textHeight);
  EXPECT_EQ(size.right, textWidth + 2);
  // The same size again changes nothing.
  EXPECT_FALSE(AutoSizeElement(element.Get(), L"", nullptr, "OK", face, 12, &size));

  // The skin's client insets add to the text; the bounds clamp (class
  // part in the names).
  VYNBASESKIN skin;
  skin.layers[0].client.area = {6, 3, 8, 5};
  ComPointer<FakeObject> wide(MakeElement(0, 0, 10, 10));
  wide->SetText(L"-vyn-big-autosize", L"yes");
  ASSERT_TRUE(AutoSizeElement(wide.Get(), L"big", &skin, "OK", face, 12, &size));
  EXPECT_EQ(size.right, textWidth + 14 + 2);
  EXPECT_EQ(size.bottom, textHeight + 8);
  wide->SetText(L"-vyn-big-autosize-width-min", L"120");
  wide->SetText(L"-vyn-big-autosize-height-max", L"4");
  ASSERT_TRUE(AutoSizeElement(wide.Get(), L"big", &skin, "OK", face, 12, &size));
  EXPECT_EQ(size.right, 120);
  EXPECT_EQ(size.bottom, 4);
  // An empty label measures nothing.
  ComPointer<FakeObject> empty(MakeElement(0, 0, 10, 10));
  empty->SetText(L"-vyn-autosize", L"true");
  ASSERT_TRUE(AutoSizeElement(empty.Get(), L"", nullptr, "", face, 12, &size));
  EXPECT_EQ(size.right, 2);
  EXPECT_EQ(size.bottom, 0);
}

// The label is measured as the skin draws it: as markup (a tag takes no
// room), with the flags it is drawn with (bold is wider).
TEST(BehaviorAutoSizeTest, TheLabelIsMeasuredAsMarkupWithItsFlags) {
  auto width = [](const char* label, DWORD flags) {
    ComPointer<FakeObject> element(MakeElement(0, 0, 10, 10));
    element->SetText(L"-vyn-autosize", L"true");
    RECT size = {};
    EXPECT_TRUE(AutoSizeElement(element.Get(), L"", nullptr, label, "Arial", 14, &size, flags));
    return size.right;
  };
  const LONG plain = width("Conta", 0);
  EXPECT_EQ(width("[color=#FF0000]Conta", 0), plain);
  EXPECT_EQ(width("[b]Conta[/b]", 0), width("Conta", kTextOutBold));
  EXPECT_GT(width("Conta", kTextOutBold), plain);
}
