/*
 * Checks how one element is laid over another, from plain arithmetic up to style writes. A
 * target's geometry and a set of position texts, paddings and expansions go in, and a left, top,
 * width and height come out, which are then written to the snapped element's style as pixel
 * values. Scripted FakeObject elements stand in for the page, so the tests set properties by name
 * and read back what was written. The last test needs a real behaviour object, because ids are
 * looked up among live ones.
 */
#include "ui/behavior_snap.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/com_pointer.h"
#include "ui/behavior.h"
#include "ui/behavior_test_support.h"
#include "ui/container_flags.h"

using behavior_test::FakeObject;
using behavior_test::MakeElement;
using behavior_test::StyleOf;

namespace {

// Takes the texts in the order position[] holds them: left, top, width, height. Padding, expansion
// and noSize keep their defaults.
SnapSettings Settings(const char* left, const char* top, const char* width, const char* height) {
  SnapSettings s;
  s.position[0] = left;
  s.position[1] = top;
  s.position[2] = width;
  s.position[3] = height;
  return s;
}

}  // namespace

TEST(BehaviorSnapTest, PlacementOverTheTarget) {
  ElementGeometry target;
  target.x = 100;
  target.y = 50;
  target.width = 200;
  target.height = 80;
  struct {
    SnapSettings settings;
    LONG left, top, width, height;
  } cases[] = {
      // Auto everywhere covers the client area exactly.
      {Settings("auto", "auto", "auto", "auto"), 100, 50, 200, 80},
      // A negative left counts from the right padding edge.
      {Settings("-10", "a", "a", "a"), 290, 50, 10, 80},
      // Half the available width, the full available height.
      {Settings("0", "0", "50%", "auto"), 100, 50, 100, 80},
      {Settings("25%", "-20", "10", "10"), 150, 110, 10, 10},
  };
  // The last case traced: 25% of 200 added to 100 gives left 150, and -20 counts up from the
  // bottom edge at 130, giving top 110. In the second case the automatic width is what remains
  // between 290 and the right edge at 300, so 10.
  for (const auto& c : cases) {
    SnapPlacement p = ComputeSnapPlacement(c.settings, target);
    EXPECT_EQ(p.left, c.left) << c.settings.position[0];
    EXPECT_EQ(p.top, c.top) << c.settings.position[1];
    EXPECT_EQ(p.width, c.width) << c.settings.position[2];
    EXPECT_EQ(p.height, c.height) << c.settings.position[3];
  }
  // Padding narrows the available area; expansion grows the result.
  SnapSettings padded;
  // Both arrays run left, top, right, bottom. Four different values make a swapped index show up
  // in the sums below.
  const LONG padding[4] = {5, 6, 7, 8}, expand[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    padded.padding[i] = padding[i];
    padded.expand[i] = expand[i];
  }
  SnapPlacement p = ComputeSnapPlacement(padded, target);
  EXPECT_EQ(p.left, 100 + 5 - 1);
  EXPECT_EQ(p.top, 50 + 6 - 2);
  // Expansion on the left moves the edge without widening: the result is left 104, width 191,
  // where the width gains just expand[2].
  EXPECT_EQ(p.width, (200 - 7) - 5 + 3);
  EXPECT_EQ(p.height, (80 - 8) - 6 + 4);
}

TEST(BehaviorSnapTest, GeometryFollowsTheOffsetChainLessScrolls) {
  ComPointer<FakeObject> parent(MakeElement(100, 50, 400, 300));
  parent->Set(L"scrollTop", 20);
  parent->Set(L"clientLeft", 2);
  parent->Set(L"clientTop", 2);
  ComPointer<FakeObject> child(MakeElement(10, 30, 60, 40));
  // The element's own scroll counts as well as its parent's, so x becomes 109 and y 62.
  child->Set(L"scrollLeft", 3);
  child->SetObject(L"offsetParent", parent.Get());
  ElementGeometry g;
  ASSERT_TRUE(GetElementGeometry(child.Get(), &g));
  EXPECT_EQ(g.width, 60);
  EXPECT_EQ(g.height, 40);
  EXPECT_EQ(g.scrollX, 3);
  EXPECT_EQ(g.scrollY, 20);
  EXPECT_EQ(g.x, 10 + 100 + 2 - 3);
  EXPECT_EQ(g.y, 30 + 50 + 2 - 20);
  EXPECT_FALSE(GetElementGeometry(nullptr, &g));
}

TEST(BehaviorSnapTest, SettingsAndStyleWrites) {
  ComPointer<FakeObject> snapped(MakeElement(0, 0, 10, 10));
  // Commas, semicolons and runs of spaces all separate numbers, in any mix.
  snapped->SetText(L"SnapPadding", L"1, 2;3  4");
  snapped->SetText(L"SnapExpand", L"5");
  snapped->SetText(L"SnapPosition", L"0,0;50% auto");
  SnapSettings s;
  // Set beforehand because SnapExpand gives one number; the other three entries must survive the
  // read.
  s.expand[1] = 9;
  ReadSnapSettings(snapped.Get(), &s);
  EXPECT_EQ(s.padding[0], 1);
  EXPECT_EQ(s.padding[3], 4);
  EXPECT_EQ(s.expand[0], 5);
  EXPECT_EQ(s.expand[1], 9) << "numbers not given keep their values";
  EXPECT_EQ(s.position[2], "50%");
  EXPECT_EQ(s.position[3], "auto");
  EXPECT_FALSE(s.noSize);
  // Filled with 7 so that a failed read which still wrote to the array would be noticed.
  LONG four[4] = {7, 7, 7, 7};
  snapped->SetText(L"Nothing", L"x y");
  EXPECT_FALSE(ReadFourInts(snapped.Get(), L"Nothing", four));
  EXPECT_FALSE(ReadFourInts(snapped.Get(), L"Absent", four));
  EXPECT_EQ(four[0], 7);

  // The snapped element takes the target's client area; with no-size only
  // its position.
  ComPointer<FakeObject> target(MakeElement(40, 60, 200, 100));
  SnapSettings cover;
  // All four values differ from the snapped element's 0, 0, 10, 10, so each one has to be written.
  ASSERT_EQ(ApplySnapPlacement(snapped.Get(), target.Get(), cover), 1);
  FakeObject* style = StyleOf(snapped.Get());
  EXPECT_EQ(style->Int(L"pixelLeft"), 40);
  EXPECT_EQ(style->Int(L"pixelTop"), 60);
  EXPECT_EQ(style->Int(L"pixelWidth"), 200);
  EXPECT_EQ(style->Int(L"pixelHeight"), 100);
  ComPointer<FakeObject> other(MakeElement(0, 0, 10, 10));
  cover.noSize = true;
  ApplySnapPlacement(other.Get(), target.Get(), cover);
  EXPECT_EQ(StyleOf(other.Get())->Int(L"pixelLeft"), 40);
  EXPECT_FALSE(StyleOf(other.Get())->Has(L"pixelWidth"));
  // An element already in place is not written.
  ComPointer<FakeObject> placed(MakeElement(40, 60, 200, 100));
  ApplySnapPlacement(placed.Get(), target.Get(), SnapSettings());
  EXPECT_FALSE(StyleOf(placed.Get())->Has(L"pixelLeft"));
  EXPECT_FALSE(StyleOf(placed.Get())->Has(L"pixelWidth"));
}

// A snap target's visibility and display reach the element snapped to it:
// the target's current value is written to the snapped element's style.
TEST(BehaviorSnapTest, TheSnappedElementTakesItsTargetsVisibilityAndDisplay) {
  ComPointer<FakeObject> target(MakeElement(0, 0, 10, 10));
  FakeObject* current = new FakeObject();
  current->SetText(L"visibility", L"hidden");
  current->SetText(L"display", L"none");
  target->SetObject(L"currentStyle", current);
  // The target keeps its own reference, so current stays usable below for as long as target lives.
  current->Release();
  ComPointer<FakeObject> snapped(MakeElement(0, 0, 10, 10));
  struct Case {
    const wchar_t* name;
    int copied;
    const wchar_t* value;
  } cases[] = {{L"visibility", 1, L"hidden"}, {L"display", 1, L"none"}, {L"zIndex", 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name);
    // The target's currentStyle holds no zIndex, so that copy must return 0 and leave no entry in
    // the style.
    EXPECT_EQ(c.copied, CopySnapDisplay(target.Get(), snapped.Get(), c.name));
    FakeObject* style = StyleOf(snapped.Get());
    EXPECT_EQ(c.value != nullptr, style->Has(c.name));
  }
  // A second copy has to replace the "hidden" written earlier, not just fill an empty entry.
  current->SetText(L"visibility", L"visible");
  EXPECT_EQ(1, CopySnapDisplay(target.Get(), snapped.Get(), L"visibility"));
  VARIANT shown;
  VariantInit(&shown);
  LPOLESTR name = const_cast<LPOLESTR>(L"visibility");
  DISPID id = 0;
  FakeObject* style = StyleOf(snapped.Get());
  // The text is read back as script would do it: the name is turned into an id, then the property
  // is fetched by that id.
  style->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  style->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &shown, nullptr, nullptr);
  ASSERT_EQ(VT_BSTR, V_VT(&shown));
  EXPECT_STREQ(L"visible", V_BSTR(&shown));
  // The variant owns the string it received, so it is cleared after the comparison.
  VariantClear(&shown);
  // Without a target, or a snapped element without a style, nothing is written.
  EXPECT_EQ(0, CopySnapDisplay(nullptr, snapped.Get(), L"display"));
  ComPointer<FakeObject> bare(new FakeObject());
  EXPECT_EQ(0, CopySnapDisplay(target.Get(), bare.Get(), L"display"));
}

TEST(BehaviorSnapTest, SnapIdsAreCheckedAgainstLiveBehaviours) {
  ContainerPointer container;
  // Attach takes over the reference the new object starts with.
  container.Attach(new VYNBASECONTAINER());
  container->flags = WB_ALLOWSVYN;
  CVYNBehavior* snap = new CVYNBehavior(*FindBehaviorKind("VYNSnap", true), "VYNSnap", L"", container);
  LONG id = BehaviorIdOf(snap);
  EXPECT_NE(id, 0);
  // Asking again must not hand out a new number, or links stored under the first one would break.
  EXPECT_EQ(BehaviorIdOf(snap), id);
  EXPECT_EQ(BehaviorById(id), snap);
  EXPECT_EQ(BehaviorById(id + 1000), nullptr);
  // 0 stands for no behaviour, which is why a real id may not be 0.
  EXPECT_EQ(BehaviorById(0), nullptr);
  // An attribute that holds something else than a live id finds nothing
  // and the link stays inactive.
  EXPECT_EQ(snap->ApplySnap(nullptr), 0);
  // This drops the last reference, so the lookups above must not have kept one. From here snap may
  // not be used; the id was copied earlier for the final check.
  snap->Release();
  EXPECT_EQ(BehaviorById(id), nullptr) << "a released behaviour's id is gone";
}
