#include "ui/skin_defs.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/skin_paint.h"
#include "ui/skin_test_support.h"

namespace {

TEST(SkinParseKeyword, WordsCodesAndDefaults) {
  struct Case {
    const char* word;
    LONG expected;
  } cases[] = {
      {"vertical", static_cast<LONG>(0x80100000)}, {"stretched", static_cast<LONG>(0x80500000)},
      {"leftcenter", static_cast<LONG>(0x80900000)}, {"topleft", static_cast<LONG>(0x81000000)},
      {"center", static_cast<LONG>(0x81E00000)},    {"hidden", -1},
      {"Center", 7},                                 {"", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(SKINParseKeyword(c.word, 7), c.expected) << c.word;
}

TEST(SkinParseRect, NumbersPercentagesAndRest) {
  RECT r;
  EXPECT_EQ(SKINParseRect("10,20,30", &r), nullptr);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);

  SIZE reference = {200, 100};
  SKINParseRect("-10%,0,50%,100%", &r, &reference);
  EXPECT_EQ(r.left, 180);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 100);

  const char* rest = SKINParseRect("1,2,3,4,center", &r);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "center");
  EXPECT_EQ(r.bottom, 4);
  SKINParseRect("50%,1,2,3", &r);  // no reference: taken as written
  EXPECT_EQ(r.left, 50);
}

TEST(SkinReadWindowClass, LayersStatesAndActions) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\tname: back\r\n"
      "\t\ttype: vector\r\n"
      "\t\tstate\r\n"
      "\t\t\tdefault\r\n"
      "\t\t\t\tcolor\r\n"
      "\t\t\t\t\tback: 102030\r\n"
      "\t\t\t\t\tline: FF0000\r\n"
      "\t\t\t\tformat: > \r\n"
      "\t\t\tdown\r\n"
      "\t\t\t\tcolor\r\n"
      "\t\t\t\t\tback: 405060\r\n"
      "\t\thit\r\n"
      "\t\t\taction: left, top\r\n"
      "\t\t\tonclick: $system.close()\r\n"
      "\t\t\ttip: Fechar janela\r\n"
      "\t\tresize\r\n"
      "\t\t\tborder\r\n"
      "\t\t\t\tside: left\r\n"
      "\t\t\t\tsize: 6\r\n"
      "\tlayer2\r\n"
      "\t\ttype: static\r\n"
      "\t\tstatic\r\n"
      "\t\t\tsize: 4,4\r\n"
      "\t\t\tposition: -4,2\r\n"
      "\t\thit\r\n"
      "\t\t\taction: right bottom\r\n"
      "\t\tdisplay: !window.maximized\r\n"
      "\tlayer4\r\n"
      "\t\tname: never read\r\n"
      "\ttitle\r\n"
      "\t\tfont\r\n"
      "\t\t\tface: Verdana\r\n"
      "\t\t\theight: 013\r\n"
      "\t\t\tweight: 0700\r\n"
      "\t\talignment: Center\r\n"
      "\tsplash\r\n"
      "\t\torientation: Horizontal\r\n"
      "\tmenu\r\n"
      "\t\theight: 30\r\n"
      "\textents\r\n"
      "\t\tmin\r\n"
      "\t\t\ttracking: 100,50\r\n"
      "\tcursor\r\n"
      "\t\thand: hand.cur\r\n");
  VYNBASESKIN* s = skin.get();
  EXPECT_EQ(s->layerCount, 2);
  EXPECT_STREQ(s->layers[0].name.Get(), "back");
  EXPECT_EQ(s->layers[0].type, kSkinLayerVector);
  // default and down exist, over does not: one state.
  EXPECT_EQ(s->layers[0].stateCount, 1);
  EXPECT_EQ(s->State(0, 0).back, 0xFF102030u);
  EXPECT_EQ(s->State(0, 0).line, 0xFFFF0000u);
  EXPECT_STREQ(s->State(0, 0).format.Get(), ">");
  EXPECT_EQ(s->layers[0].hitAction, 0x30000000u);
  EXPECT_STREQ(s->layers[0].click.Get(), "$system.close()");
  EXPECT_STREQ(s->layers[0].tip.Get(), "Fechar janela");
  EXPECT_EQ(s->layers[0].resizeSides, 1);
  EXPECT_EQ(s->layers[0].resizeSize, 6);
  EXPECT_EQ(s->layers[1].hitAction, 0xF0000000u);
  EXPECT_EQ(s->layers[1].type, kSkinLayerStatic);
  EXPECT_EQ(s->layers[1].mesh.x[3], 4);
  EXPECT_EQ(s->layers[1].mesh.y[3], 4);
  EXPECT_EQ(s->layers[1].staticAlignment, 0);
  EXPECT_EQ(s->layers[1].staticPosition.x, -4);
  EXPECT_EQ(s->layers[1].display, kSkinShowNotMaximized);
  EXPECT_EQ(s->layers[1].resizeSides, 15);
  EXPECT_FALSE(s->layers[3].defined);

  EXPECT_STREQ(s->title.font.face.Get(), "Verdana");
  EXPECT_EQ(s->title.font.height, 13) << "decimal, a leading zero makes no octal number";
  EXPECT_EQ(s->title.font.weight, 700);
  EXPECT_EQ(s->title.alignment, kSkinKwLeftCenter);
  EXPECT_EQ(s->splashOrientation, 1);
  EXPECT_EQ(s->resources.menuHeight, 30);
  EXPECT_EQ(s->minTrackSize.x, 100);
  EXPECT_EQ(s->maxSize.x, -1);
  EXPECT_STREQ(s->resources.cursors[0].name.Get(), "hand.cur");
  EXPECT_STREQ(s->resources.cursors[1].name.Get(), "cursor.wait");

  // Layer lookups clamp the state to the layer's states.
  EXPECT_EQ(SKINGetLayerStateValue(0, s, 2), 0xFF102030u);
  RECT rect;
  ASSERT_TRUE(SKINGetLayerRect(1, s, 0, &rect, 0, 20, 10));
  EXPECT_EQ(rect.left, 16);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 20);
}

// A resize border's sides are cleared once the border exists: without a side
// key it sizes on no side. Without the border the sides stay all four.
TEST(SkinReadWindowClass, ResizeSidesAreClearedByTheBorder) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\tresize\r\n"
      "\t\t\tborder\r\n"
      "\t\t\t\tsize: 6\r\n"
      "\tlayer2\r\n"
      "\t\tresize\r\n"
      "\t\t\tborder\r\n"
      "\t\t\t\tside: top, bottom\r\n"
      "\tlayer3\r\n"
      "\t\tresize\r\n",
      "resize_sides");
  struct Case {
    int layer;
    LONG sides, size;
  } cases[] = {{0, 0, 6}, {1, 2 | 8, 4}, {2, 15, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(skin->layers[c.layer].resizeSides, c.sides) << "layer " << c.layer + 1;
    EXPECT_EQ(skin->layers[c.layer].resizeSize, c.size) << "layer " << c.layer + 1;
  }
}

// A layer's type starts its drawing box afresh: a layer read again under a
// type without sizes keeps nothing of the size it had.
TEST(SkinReadLayers, TheTypeResetsTheDrawingBox) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: static\r\n"
      "\t\tstatic\r\n"
      "\t\t\tsize: 40,20\r\n",
      "type_box");
  ASSERT_EQ(skin->layers[0].mesh.x[3], 40);
  ASSERT_EQ(skin->layers[0].mesh.y[3], 20);
  const std::string again = "#class\r\n\tlayer1\r\n\t\ttype: mesh\r\n";
  MirelDefs* store = MirelDefsLoadText(nullptr, "type_box_again", again.data(), again.size(), nullptr);
  ASSERT_NE(store, nullptr);
  SKINBindDefinitions(skin.get(), store);
  MirelDefsRelease(store);
  SKINReadLayers(skin.get());
  EXPECT_EQ(skin->layers[0].type, kSkinLayerMesh);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(skin->layers[0].mesh.x[i], 0) << i;
    EXPECT_EQ(skin->layers[0].mesh.y[i], 0) << i;
  }
}

// Title colours are colours as written: opaque white (whose 32 bits are
// those of the keyword code of "hidden") is white; a title without colours
// has none.
TEST(SkinReadWindowClass, TitleColoursAreTheColoursWritten) {
  SkinFromClass skin(
      "\ttitle\r\n"
      "\t\tposition: 16,3,240,35\r\n"
      "\ttitle.active\r\n"
      "\t\tcolor.fore: 0xFFFFFFFF\r\n"
      "\t\tcolor.back: 1B2A41\r\n"
      "\ttitle.inactive\r\n"
      "\t\tcolor.fore: FFFFFF\r\n",
      "title_colours");
  EXPECT_EQ(skin.get()->title.activeFore, 0xFFFFFFFFu);
  EXPECT_EQ(skin.get()->title.activeBack, 0xFF1B2A41u);
  EXPECT_EQ(skin.get()->title.inactiveFore, 0xFFFFFFFFu);
  EXPECT_EQ(skin.get()->title.inactiveBack, 0u);

  SkinFromClass plain("\ttitle\r\n\t\tposition: 16,3,240,35\r\n", "title_plain");
  EXPECT_EQ(plain.get()->title.activeFore, 0u);
  EXPECT_EQ(plain.get()->title.activeBack, 0u);
}

// The constant alpha of an "acb" effect is the percentage times 2.55 as a
// single-precision number, truncated: a full percentage stays just under
// opaque, as the style readers have it.
TEST(SkinReadWindowClass, AcbAlphaIsThePercentageTimesSinglePrecision255) {
  SkinFromClass skin(
      "\timage\r\n"
      "\t\teffect\r\n"
      "\t\t\ttype: acb\r\n"
      "\t\t\tacb.alpha: 100\r\n"
      "\toverlay\r\n"
      "\t\teffect\r\n"
      "\t\t\ttype: acb\r\n"
      "\t\t\tacb.alpha: 50\r\n",
      "acb_alpha");
  EXPECT_EQ(skin->image.effect.kind, 2);
  EXPECT_EQ(skin->image.effect.color1, 254);
  EXPECT_EQ(skin->overlay.effect.color1, 127);
  EXPECT_EQ(PercentToByteScale(0), 0);
  EXPECT_EQ(PercentToByteScale(100), 254);
}

// A named state set read again keeps its label: the flags of the label
// image's colour effect add up, and each two-colour kind whose flag is set
// reads its own pair into the same two colours ("dlb" last).
TEST(SkinReadColor, EachTwoColourKindSetReadsItsPair) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: vector\r\n"
      "\tstateset\r\n"
      "\t\tazul\r\n"
      "\t\t\tlayer1\r\n"
      "\t\t\tlabel\r\n"
      "\t\t\t\tarea: 0,0,0,0\r\n"
      "\t\t\t\timage\r\n"
      "\t\t\t\t\teffect\r\n"
      "\t\t\t\t\t\ttype: mcb\r\n"
      "\t\t\t\t\t\tmcb.color.fore: 112233\r\n"
      "\t\t\t\t\t\tmcb.color.back: 445566\r\n"
      "\t\t\t\t\t\tdlb.color.fore: 778899\r\n"
      "\t\tverde\r\n"
      "\t\t\tlayer1\r\n"
      "\t\t\tlabel\r\n"
      "\t\t\t\tarea: 0,0,0,0\r\n"
      "\t\t\t\timage\r\n"
      "\t\t\t\t\teffect\r\n"
      "\t\t\t\t\t\ttype: dlb\r\n"
      "\t\t\t\t\t\tdlb.color.fore: 00AA00\r\n"
      "\t\t\t\t\t\tdlb.color.back: 003300\r\n",
      "two_colour_effects");
  const SkinColorEffect& effect = skin->namedSet.label.slot.icon.effect;
  struct Case {
    const char* set;
    LONG kind;
    DWORD fore, back;
  } cases[] = {
      {"azul", 4, 0xFF112233u, 0xFF445566u},   // "dlb" not set: its pair is not read
      {"verde", 12, 0xFF00AA00u, 0xFF003300u},  // both set: the "dlb" pair is read too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(SKINSetStateSet(skin.get(), c.set), 1);
    EXPECT_EQ(effect.kind, c.kind);
    EXPECT_EQ(static_cast<DWORD>(effect.color1), c.fore);
    EXPECT_EQ(static_cast<DWORD>(effect.color2), c.back);
  }
}

TEST(SkinReadStateSet, OrderFlagsTextLayerAndNamedSets) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: vector\r\n"
      "\tlayer2\r\n"
      "\t\ttype: vector\r\n"
      "\tlayer3\r\n"
      "\t\ttype: vector\r\n"
      "\tstateset\r\n"
      "\t\tdefault\r\n"
      "\t\t\tlayer3\r\n"
      "\t\t\t\tpadding: 1,2,3,4\r\n"
      "\t\t\tlayer1\r\n"
      "\t\t\t\tproperty: hit nomousedown tip\r\n"
      "\t\t\tlayer20\r\n"
      "\t\t\tlayer2\r\n"
      "\t\t\t\tproperty: hidden\r\n"
      "\t\t\tlabel\r\n"
      "\t\t\t\ttext: Ol\xE1\r\n"  // code page 1252, as class files are written
      "\t\tpressed\r\n"
      "\t\t\tlayer2\r\n"
      "\t\t\t\tproperty: text\r\n"
      "\t\t\tlayer1\r\n");
  VYNBASESKIN* s = skin.get();
  SkinSection& set = s->sets[0];
  EXPECT_TRUE(set.defined);
  ASSERT_EQ(set.count, 3);
  EXPECT_EQ(set.layers[0], 2);
  EXPECT_EQ(set.layers[1], 0);
  EXPECT_EQ(set.layers[2], 1);
  EXPECT_EQ(set.flags[2], kSkinSetShown);
  EXPECT_EQ(set.flags[0], kSkinSetHit | kSkinSetNoMouseDown);
  EXPECT_EQ(set.flags[1], kSkinSetShown | kSkinSetHidden);
  EXPECT_EQ(set.padding[2].right, 3);
  EXPECT_EQ(set.tipLayer, 0);
  EXPECT_EQ(set.textLayer, -1);  // two visible layers and none marked
  EXPECT_TRUE(set.label.defined);
  EXPECT_STREQ(set.label.text.Get(), "Ol\xE1");
  EXPECT_EQ(SKINGetFrameLayer(s), 2);

  // The focus set is not defined: the focus flag still gives the default set.
  EXPECT_EQ(SKINGetStateBlock("", s, kSkinStateFocus), &s->sets[0]);
  EXPECT_EQ(SKINGetStateBlock("", s, kSkinStateDisabled), &s->sets[0]);

  // Built-in names always rebuild; the same named set twice does nothing.
  EXPECT_EQ(SKINSetStateSet(s, "focus"), 1);
  EXPECT_EQ(SKINSetStateSet(s, "focus"), 1);
  EXPECT_EQ(SKINSetStateSet(s, "pressed"), 1);
  EXPECT_EQ(SKINSetStateSet(s, "pressed"), 0);
  EXPECT_EQ(SKINGetStateBlock(s->namedSetName.Get(), s, 0), &s->namedSet);
  EXPECT_EQ(s->namedSet.textLayer, 1);
  EXPECT_EQ(s->namedSet.layers[0], 1);
  EXPECT_EQ(SKINGetFrameLayer(s), 1);
  EXPECT_EQ(SKINSetStateSet(s, "default"), 1);
  EXPECT_EQ(SKINGetFrameLayer(s), 2);

  // The name put is the name read back; the name of the current named set
  // (here the empty one) changes nothing at all, the kept name included.
  EXPECT_EQ(SKINSetStateSet(s, "focus"), 1);
  EXPECT_EQ(SKINGetStateSetName(s), "focus");
  s->resources.rebuild = 0;
  EXPECT_EQ(SKINSetStateSet(s, ""), 0);
  EXPECT_EQ(s->resources.rebuild, 0);
  EXPECT_EQ(SKINGetStateSetName(s), "focus");
  EXPECT_EQ(SKINSetStateSet(s, "pressed"), 1);
  EXPECT_EQ(SKINGetStateSetName(s), "pressed");
}

TEST(SkinStateFlags, StateAndFlagBits) {
  LockedSharedPointer<VYNBASESKIN> skin;
  VYNBASESKIN::CreateShared(&skin);
  VYNBASESKIN* s = skin.Get();
  EXPECT_TRUE(SkinIsInactive(skin));
  EXPECT_EQ(SKINSetStateFlags(kSkinStateFocus, s, TRUE), 0u);
  EXPECT_EQ(SKINSetStateFlags(2, s, TRUE), kSkinStateFocus);
  EXPECT_EQ(s->stateFlags, kSkinStateFocus | 2);
  SKINSetStateFlags(kSkinStateFocus, s, FALSE);
  EXPECT_EQ(s->stateFlags, 2u);
  SKINSetStateFlags(0x12345, s, TRUE);  // neither a state nor a flag bit
  EXPECT_EQ(s->stateFlags, 2u);
  LONG serial = static_cast<LONG>(s->reserved);
  LockedSharedPointer<VYNBASESKIN> other;
  VYNBASESKIN::CreateShared(&other);
  EXPECT_EQ(static_cast<LONG>(other->reserved), serial + 1);
  EXPECT_TRUE(CheckRecordTag(kVYNBASESKINTag, other.Get()));
}

TEST(SkinAlignBox, CornersCentresAndPositions) {
  struct Case {
    LONG alignment;
    bool usePosition;
    POINT position;
    RECT expected;
  } cases[] = {
      {kSkinKwLeftTop, false, {}, {10, 20, 14, 22}},
      {kSkinKwRightBottom, false, {}, {106, 98, 110, 100}},
      {kSkinKwCenter, false, {}, {58, 59, 62, 61}},
      {kSkinKwCenterTop, false, {}, {58, 20, 62, 22}},
      {0, true, {-5, 3}, {105, 23, 109, 25}},
      {0, false, {}, {10, 20, 10, 20}},
  };
  for (const Case& c : cases) {
    RECT r = {10, 20, 110, 100};
    SKINAlignBox(2, 4, &r, c.usePosition ? &c.position : nullptr, c.alignment);
    EXPECT_EQ(r.left, c.expected.left) << c.alignment;
    EXPECT_EQ(r.top, c.expected.top) << c.alignment;
    EXPECT_EQ(r.right, c.expected.right) << c.alignment;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.alignment;
  }
}

TEST(SkinCopySkin, DuplicatesTextsAndSharesImages) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\tname: frame\r\n"
      "\t\ttype: static\r\n"
      "\t\tstatic\r\n"
      "\t\t\tsize: 4,4\r\n"
      "\t\timage\r\n"
      "\t\t\tfile: " + SkinFixture("skin-layer-states-mask.png") + "\r\n");
  LockedSharedPointer<VYNBASESKIN> copy;
  VYNBASESKIN::CreateShared(&copy);
  SKINCopySkin(copy.Get(), *skin.get());
  EXPECT_EQ(copy->layerCount, 1);
  EXPECT_NE(copy->layers[0].name.Get(), skin->layers[0].name.Get());
  EXPECT_STREQ(copy->layers[0].name.Get(), "frame");
  EXPECT_EQ(copy->layers[0].image.image.Get(), skin->layers[0].image.image.Get());
  EXPECT_EQ(copy->layers[0].stateCount, 3);
  EXPECT_EQ(copy->binding.defs, skin->binding.defs);
  EXPECT_FALSE(SkinIsInactive(copy));
  // The copy holds a store use of its own: the original can go first.
  skin.holder().Release();
  EXPECT_NE(copy->binding.defs->list, nullptr);
}

TEST(SkinLoadOverlays, MissingImagesAreReportedAndLeaveTheLayerEmpty) {
  SkinAlerts().clear();
  SKINForgetReportedImages();
  std::string missing = SkinFixture("no-such-frame.png");
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: static\r\n"
      "\t\tstatic\r\n"
      "\t\t\tsize: 4,4\r\n"
      "\t\timage\r\n"
      "\t\t\tfile: " + missing + "\r\n");
  ASSERT_EQ(SkinAlerts().size(), 1u);
  const std::string& alert = SkinAlerts()[0];
  EXPECT_NE(alert.find(missing + " - Failed to load."), std::string::npos) << alert;
  EXPECT_EQ(skin->layers[0].stateCount, 0);
  EXPECT_EQ(skin->layers[0].image.image->handle, nullptr);
  SkinCanvas canvas(4, 4);
  EXPECT_EQ(SKINPaint(skin.get(), canvas.dc(), nullptr, 0, 0, 4, 4), 0);  // nothing to paint
}

}  // namespace
