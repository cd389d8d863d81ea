// Tests of painting single skin layers and the menu item highlight.
#include <gtest/gtest.h>

#include <string>

#include "ui/skin.h"
#include "ui/skin_paint.h"
#include "ui/skin_test_support.h"

namespace {

// layer1: a vector background; layer2: a 4 x 4 static layer centred on the
// area whose image holds red, green and blue state frames; the state set
// pads layer2 by the given paddings.
std::string TwoLayerClass(const char* padding = "0,0,0,0") {
  return std::string(
             "\tlayer1\r\n"
             "\t\ttype: vector\r\n"
             "\t\tstate\r\n"
             "\t\t\tdefault\r\n"
             "\t\t\t\tcolor\r\n"
             "\t\t\t\t\tback: 202020\r\n"
             "\t\t\tover\r\n"
             "\t\t\t\tcolor\r\n"
             "\t\t\t\t\tback: 404040\r\n"
             "\tlayer2\r\n"
             "\t\ttype: static\r\n"
             "\t\tstatic\r\n"
             "\t\t\tsize: 4,4\r\n"
             "\t\t\talignment: center\r\n"
             "\t\timage\r\n"
             "\t\t\tfile: ") +
         SkinFixture("skin-layer-states-mask.png") +
         "\r\n"
         "\tstateset\r\n"
         "\t\tdefault\r\n"
         "\t\t\tlayer1\r\n"
         "\t\t\tlayer2\r\n"
         "\t\t\t\tpadding: " +
         padding + "\r\n";
}

TEST(SkinPaintLayer, OneLayerInTheAskedStateAndOnlyWhereItMeetsThePaintRectangle) {
  SkinFromClass skin(TwoLayerClass());
  ASSERT_EQ(skin->layerCount, 2);
  ASSERT_EQ(skin->layers[1].stateCount, 3);
  const struct {
    LONG state;
    uint32_t color;
  } kCases[] = {{0, 0xFF0000u}, {1, 0x00FF00u}, {2, 0x0000FFu}, {7, 0x0000FFu}, {-3, 0xFF0000u}};
  for (const auto& c : kCases) {
    SkinCanvas canvas(8, 8, 0xFF000000);
    EXPECT_EQ(SKINPaintLayer(skin.get(), nullptr, 1, c.state, 0, 0, 8, 8, SkinPaintEffect(), canvas.dc()), 1);
    EXPECT_EQ(canvas.Rgb(2, 2), c.color) << c.state;
    EXPECT_EQ(canvas.Rgb(0, 0), 0u) << "only the layer is painted";
  }
  // A paint rectangle over the left half leaves the right half alone.
  SkinCanvas half(8, 8, 0xFF000000);
  RECT paint = {0, 0, 3, 8};
  SKINPaintLayer(skin.get(), &paint, 1, 1, 0, 0, 8, 8, SkinPaintEffect(), half.dc());
  EXPECT_EQ(half.Rgb(2, 2), 0x00FF00u);
  EXPECT_EQ(half.Rgb(4, 2), 0u);
  // The area moves the layer.
  SkinCanvas moved(12, 12, 0xFF000000);
  SKINPaintLayer(skin.get(), nullptr, 1, 0, 4, 4, 8, 8, SkinPaintEffect(), moved.dc());
  EXPECT_EQ(moved.Rgb(6, 6), 0xFF0000u);
  EXPECT_EQ(moved.Rgb(2, 2), 0u);
  // The vector layer in its states.
  SkinCanvas vector(8, 8, 0xFF000000);
  SKINPaintLayer(skin.get(), nullptr, 0, 1, 0, 0, 8, 8, SkinPaintEffect(), vector.dc());
  EXPECT_EQ(vector.Rgb(0, 0), 0x404040u);
  // Layers the skin does not have draw nothing.
  EXPECT_EQ(SKINPaintLayer(skin.get(), nullptr, 2, 0, 0, 0, 8, 8, SkinPaintEffect(), vector.dc()), 0);
  EXPECT_EQ(SKINPaintLayer(skin.get(), nullptr, -1, 0, 0, 0, 8, 8, SkinPaintEffect(), vector.dc()), 0);
  EXPECT_EQ(SKINPaintLayer(nullptr, nullptr, 0, 0, 0, 0, 8, 8, SkinPaintEffect(), vector.dc()), 0);
}

TEST(SkinPaintItemBackground, TheSecondLayersStateFillsTheItemLessItsPaddings) {
  SkinFromClass skin(TwoLayerClass("2,1,2,1"));
  const DWORD flags = skin->stateFlags;
  SkinCanvas canvas(12, 6, 0xFF000000);
  RECT item = {0, 0, 12, 6};
  ASSERT_EQ(SKINPaintItemBackground(skin.get(), canvas.dc(), &item, 1), 1);
  // The green frame is stretched over the padded box (its transparent
  // corner pixel lands at the bottom right).
  EXPECT_EQ(canvas.Rgb(2, 1), 0x00FF00u);
  EXPECT_EQ(canvas.Rgb(6, 3), 0x00FF00u);
  EXPECT_EQ(canvas.Rgb(1, 1), 0u);
  EXPECT_EQ(canvas.Rgb(2, 0), 0u);
  EXPECT_EQ(canvas.Rgb(10, 3), 0u);
  EXPECT_EQ(skin->stateFlags, flags) << "the skin's state is put back";

  canvas.Fill(0xFF000000);
  SKINPaintItemBackground(skin.get(), canvas.dc(), &item, 2);
  EXPECT_EQ(canvas.Rgb(4, 2), 0x0000FFu);

  // A skin of one layer has no highlight.
  SkinFromClass single(OneLayerSkinKeys("102030"), "single");
  EXPECT_EQ(SKINPaintItemBackground(single.get(), canvas.dc(), &item, 1), 0);
  EXPECT_EQ(SKINPaintItemBackground(nullptr, canvas.dc(), &item, 1), 0);
}

// A mesh highlight whose alignment lists "left, right": the state's 4 x 4
// frame at both ends of the item, nothing in the middle but the inner fill.
TEST(SkinPaintItemBackground, AMeshLayersFrameAtEveryWordOfItsAlignment) {
  const std::string keys = std::string(
                               "\tlayer1\r\n"
                               "\t\ttype: vector\r\n"
                               "\tlayer2\r\n"
                               "\t\ttype: mesh\r\n"
                               "\t\tmesh\r\n"
                               "\t\t\tvertex\r\n"
                               "\t\t\t\thorizontal: 0,1,3,4\r\n"
                               "\t\t\t\tvertical: 0,1,3,4\r\n"
                               "\t\tstatic\r\n"
                               "\t\t\talignment: left, right\r\n"
                               "\t\tstate\r\n"
                               "\t\t\tdefault\r\n"
                               "\t\t\t\tcolor\r\n"
                               "\t\t\t\t\tback: 404040\r\n"
                               "\t\t\tover\r\n"
                               "\t\t\t\tcolor\r\n"
                               "\t\t\t\t\tback: 808080\r\n"
                               "\t\timage\r\n"
                               "\t\t\tfile: ") +
                           SkinFixture("skin-layer-states-mask.png") + "\r\n";
  SkinFromClass skin(keys, "mesh_highlight");
  ASSERT_EQ(skin->layerCount, 2);
  ASSERT_STREQ(skin->layers[1].staticAlignmentWords.Text(), "left, right") << "the reader keeps the words";
  SkinCanvas canvas(20, 6, 0xFF000000);
  RECT item = {0, 0, 20, 6};
  ASSERT_EQ(SKINPaintItemBackground(skin.get(), canvas.dc(), &item, 1), 1);
  EXPECT_EQ(canvas.Rgb(0, 2), 0x00FF00u) << "the green frame at the left";
  EXPECT_EQ(canvas.Rgb(19, 2), 0x00FF00u) << "and at the right";
  EXPECT_EQ(canvas.Rgb(10, 0), 0u) << "no frame in the middle";
  EXPECT_EQ(canvas.Rgb(10, 3), 0x808080u) << "the inner area in the state's colour";
  EXPECT_EQ(canvas.Rgb(10, 5), 0u);

  // One word, one frame; the state's frame follows the state.
  SkinFromClass centred(keys.substr(0, keys.find("left, right")) + "center" +
                            keys.substr(keys.find("left, right") + 11),
                        "mesh_highlight_centre");
  canvas.Fill(0xFF000000);
  SKINPaintItemBackground(centred.get(), canvas.dc(), &item, 2);
  EXPECT_EQ(canvas.Rgb(8, 1), 0x0000FFu);
  EXPECT_EQ(canvas.Rgb(0, 2), 0u);
  EXPECT_EQ(canvas.Rgb(19, 2), 0u);
}

}  // namespace
