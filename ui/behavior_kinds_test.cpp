/*
 * Checks the kind table and its look-ups: names to kinds, the split of a bound name, member names
 * to numbers, and the settings of chosen rows. The tests need no window or page, since they work
 * on static tables and plain text. Several expected values are written as literal numbers, so a
 * change to a constant shows up here as well as a change to a row.
 */
#include "ui/behavior_kinds.h"

#include <gtest/gtest.h>

// The allowsVyn column separates two reasons for a null answer: "VYNImage" exists but needs the
// object model, while "VYNNothing" is in no row. "VYNForm" is still found with allowsVyn false
// because its row is marked for any window.
TEST(BehaviorKindsTest, NamesFindTheirKindsInAnyCase) {
  struct Case {
    const char* name;
    bool allowsVyn;
    LONG kind;  // kKindNone: refused
  } cases[] = {
      {"VYNButton", true, kKindButton},
      {"vynbutton", true, kKindButton},
      {"VYNBUTTON", true, kKindButton},
      {"VYNFrame", true, kKindFrame},
      {"VYNRollover", true, kKindFrame},
      {"VYNRoundRect", true, kKindRoundRect},
      {"VYNAudioScope", true, kKindAudioScope},
      {"VYNImage", false, kKindNone},
      {"VYNBase", false, kKindNone},
      {"VYNForm", false, kKindForm},
      {"VYNDummy", false, kKindDummy},
      {"VYNOverlayWindow", false, kKindOverlayWindow},
      {"VYNNothing", true, kKindNone},
      {"", true, kKindNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BehaviorKindInfo* info = FindBehaviorKind(c.name, c.allowsVyn);
    if (c.kind == kKindNone) {
      EXPECT_EQ(info, nullptr);
    } else {
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->kind, c.kind);
    }
  }
}

// The frame's 0x22022 is the rollover's 0x2022 plus kPainterNoScrollBits, 0x20000. Both rows carry
// the same kind number, so painter flags and z-order are what tell them apart.
TEST(BehaviorKindsTest, FrameAndRolloverDifferOnlyInPainterSettings) {
  const BehaviorKindInfo* frame = FindBehaviorKind("VYNFrame", true);
  const BehaviorKindInfo* rollover = FindBehaviorKind("VYNRollover", true);
  ASSERT_TRUE(frame && rollover);
  EXPECT_EQ(frame->painterFlags, 0x22022u);
  EXPECT_EQ(frame->zOrder, kZOrderReplaceBackground);
  EXPECT_EQ(rollover->painterFlags, 0x2022u);
  EXPECT_EQ(rollover->zOrder, kZOrderReplaceAll);
  EXPECT_EQ(frame->eventsMask, rollover->eventsMask);
  EXPECT_EQ(FindBehaviorKind("VYNButton", true)->painterFlags, 0x22022u);
  EXPECT_EQ(FindBehaviorKind("VYNForm", true)->eventsMask, 0x400u);
  EXPECT_EQ(FindBehaviorKind("VYNText", true)->eventsMask, 0xF9u);
  EXPECT_EQ(FindBehaviorKind("VYNOverlayWindow", true)->zOrder, kZOrderWindowTop);
}

// The same two strings serve all the calls, so the refused "#VYNButton" also shows that the name
// left by the previous call is cleared.
TEST(BehaviorKindsTest, NamesSplitAtTheFirstHash) {
  std::string name;
  std::wstring classPart;
  EXPECT_TRUE(SplitBehaviorName(L"VYNButton#green", &name, &classPart));
  EXPECT_EQ(name, "VYNButton");
  EXPECT_EQ(classPart, L"green");
  EXPECT_TRUE(SplitBehaviorName(L"VYNButton#", &name, &classPart));
  EXPECT_EQ(name, "VYNButton");
  EXPECT_EQ(classPart, L"");
  EXPECT_TRUE(SplitBehaviorName(L"VYNButton#a#b", &name, &classPart));
  EXPECT_EQ(classPart, L"a#b");
  EXPECT_FALSE(SplitBehaviorName(L"#VYNButton", &name, &classPart));
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(SplitBehaviorName(nullptr, &name, &classPart));
}

// The button rows for "VYNPlay" and "VYNAddColumn" show that a name known to one kind stays
// unknown to another.
TEST(BehaviorKindsTest, BuiltinMemberNamesAreExactAndKindBound) {
  struct Case {
    LONG kind;
    const wchar_t* name;
    DISPID id;  // DISPID_UNKNOWN: unknown
  } cases[] = {
      {kKindButton, L"VYNName", 600099},
      {kKindButton, L"vynname", DISPID_UNKNOWN},
      {kKindButton, L"State", 600115},
      {kKindButton, L"VYNEventsMask", 600200},
      {kKindButton, L"MirelClass", 209},
      {kKindAnimatedImage, L"VYNPlay", 600504},
      {kKindAudioScope, L"VYNPlay", 600506},
      {kKindAudioScope, L"VYNStop", 600507},
      {kKindButton, L"VYNPlay", DISPID_UNKNOWN},
      {kKindHeader, L"VYNSetColumnParam", 602007},
      {kKindHeader, L"VYNInitialize", 602000},
      {kKindButton, L"VYNAddColumn", DISPID_UNKNOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.id);
    // Starts at 0, so a DISPID_UNKNOWN seen afterwards was written by the call.
    DISPID id = 0;
    HRESULT hr = GetBuiltinDispID(c.kind, c.name, &id);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(hr, c.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
  }
}

// Every kind that paints draws in its element's coordinates: the painter
// moves the origin to the element for all of them, so that a frame line at
// x 10 lands 10 pixels into the element wherever the element sits.
TEST(BehaviorKindsTest, EveryPaintingKindDrawsFromItsElementOrigin) {
  // A new painting kind belongs in this list. Entry 2 of options is the element origin and entry 3
  // marks drawing kinds; both must be 1.
  const char* const painting[] = {"VYNWindowBackground", "VYNBkColor",      "VYNText",          "VYNFrame",
                                  "VYNRollover",         "VYNButton",       "VYNRadioButton",   "VYNCheckBox",
                                  "VYNRoundRect",        "VYNAnimatedImage", "VYNImage",        "VYNScrollBar",
                                  "VYNAudioMeter",       "VYNAudioScope",   "VYNProgress"};
  for (const char* name : painting) {
    const BehaviorKindInfo* info = FindBehaviorKind(name, true);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->options[2], 1) << name;
    EXPECT_EQ(info->options[3], 1) << name;
  }
  // VYNBase has painter flags that ask for opaque drawing, yet it keeps the origin option at 0
  // like the kinds that do not draw.
  for (const char* name : {"VYNBase", "VYNContainer", "VYNSnap", "VYNListView", "VYNTreeView", "VYNHeader", "VYNForm"}) {
    const BehaviorKindInfo* info = FindBehaviorKind(name, true);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->options[2], 0) << name;
  }
}
