/*
 * Builds skins from short class texts and image fixtures, runs the painting, hit-test, mouse,
 * region and capture functions on them, and checks pixels, region points, handles and queued
 * messages. Painting tests draw into a memory canvas of a known fill, so a pixel the skin leaves
 * alone can be told from one it drew. Window tests share one popup window and reach a skin through
 * a table that the SkinWindowTest fixture installs as a hook and clears afterwards. Hooks,
 * handlers and globals outlive a single test, so a test that changes hooks or handlers puts them
 * back before it ends.
 */
#include "ui/skin_paint.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>
#include <string>

#include "runtime/process_status.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_timers.h"
#include "testing/message_pump.h"
#include "ui/skin_draw.h"
#include "ui/skin_test_support.h"

namespace {

// A vector background (8 x 8, back colour by state) under a 4 x 4 static
// button centred on it, whose image holds red, green and blue state frames
// and a hit-mask frame whose left half is opaque.
std::string ButtonClass(const char* buttonProperty = "hit") {
  // The text ends inside the default state set, below layer2, so a caller can append more keys of
  // that set. LabelWithFormatText does so with a label at the depth of layer1 and layer2.
  return std::string(
             "\tlayer1\r\n"
             "\t\ttype: vector\r\n"
             "\t\tstate\r\n"
             "\t\t\tdefault\r\n"
             "\t\t\t\tcolor\r\n"
             "\t\t\t\t\tback: 202020\r\n"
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
         "\t\t\t\tproperty: " +
         buttonProperty + "\r\n";
}

// Each call paints onto a new opaque black canvas, so nothing of an earlier state shows through.
// The result is 0xRRGGBB without alpha. A failed paint is reported but the pixel is still
// returned.
uint32_t PaintAndRead(VYNBASESKIN* skin, LONG x, LONG y, LONG width = 8, LONG height = 8) {
  SkinCanvas canvas(width, height, 0xFF000000);
  EXPECT_TRUE(SKINPaint(skin, canvas.dc(), nullptr, 0, 0, width, height));
  return canvas.Rgb(x, y);
}

// The 4 x 4 button centred on 8 x 8 starts at (8 - 4) / 2 = 2 and covers pixels 2 to 5 both ways,
// so (3, 3) lies on the button and (0, 0) on the background alone.
TEST(SkinPaint, ButtonStatesFollowHotPressedAndForcedState) {
  SkinFromClass skin(ButtonClass());
  VYNBASESKIN* s = skin.get();
  ASSERT_EQ(s->layerCount, 2);
  ASSERT_EQ(s->layers[1].stateCount, 3);
  EXPECT_EQ(PaintAndRead(s, 0, 0), 0x202020u);  // background
  EXPECT_EQ(PaintAndRead(s, 3, 3), 0xFF0000u);  // default state

  // "hit" layers that are not hot stay in state 0 while the skin is "over".
  SKINSetStateFlags(1, s, TRUE);
  EXPECT_EQ(PaintAndRead(s, 3, 3), 0xFF0000u);
  s->layers[1].hot = 1;
  // The over state needs both the skin's state flag 1 and the layer's own hot mark; the line
  // before set only the second, and the frame turns from red to green.
  EXPECT_EQ(PaintAndRead(s, 3, 3), 0x00FF00u);
  // pressedLayer holds a layer index, with -1 for none. The state flags still say 1 here, so the
  // blue frame comes from this index alone.
  s->pressedLayer = 1;
  EXPECT_EQ(PaintAndRead(s, 3, 3), 0x0000FFu);
  s->pressedLayer = -1;
  s->layers[1].hot = 0;
  // With hot at 0 and no pressed layer the button would be red again, so blue shows that a forced
  // state overrides the mouse. The value -1 turns forcing off.
  s->layers[1].forcedState = 2;
  EXPECT_EQ(PaintAndRead(s, 3, 3), 0x0000FFu);
  s->layers[1].forcedState = -1;

  // Painting with an offset moves everything.
  SKINSetStateFlags(0, s, TRUE);
  SkinCanvas canvas(8, 12, 0xFF000000);
  // Two rows down, the skin fills rows 2 to 9 and the button rows 4 to 7. Row 2 is therefore
  // background, row 5 button, and row 10 the first one below the skin, still black.
  SKINPaint(s, canvas.dc(), nullptr, 0, 2, 8, 8);
  EXPECT_EQ(canvas.Rgb(3, 2), 0x202020u);
  EXPECT_EQ(canvas.Rgb(3, 5), 0xFF0000u);
  EXPECT_EQ(canvas.Rgb(3, 10), 0x000000u);
}

TEST(SkinPaint, NoMouseDownAndDisabledFade) {
  SkinFromClass skin(ButtonClass("hit nomousedown"));
  VYNBASESKIN* s = skin.get();
  s->layers[1].hot = 1;
  s->pressedLayer = 1;
  // The layer is hot and pressed and the skin's flags say 2, everything that would give the blue
  // frame. Only the nomousedown property holds it at green.
  SKINSetStateFlags(2, s, TRUE);
  EXPECT_EQ(PaintAndRead(s, 3, 3), 0x00FF00u);  // pressed shows "over"

  // Disabled with only the default set: state 0, images at alpha 60.
  s->pressedLayer = -1;
  SKINSetStateFlags(kSkinStateDisabled, s, TRUE);
  uint32_t pixel = PaintAndRead(s, 3, 3);
  uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF;
  // The red frame at alpha 60 adds 60, and the background keeps 195/255 of its 0x20, which is 24.
  // So red comes to about 84 and green to about 24, with 2 allowed for rounding.
  EXPECT_NEAR(static_cast<int>(red), 60 + 0x20 * 195 / 255, 2);
  EXPECT_NEAR(static_cast<int>(green), 0x20 * 195 / 255, 2);
  EXPECT_EQ(s->stateFlags & 0xFFFF, 0u);
}

// 1000 x 200 sits exactly on both limits and must still use strips, and one pixel more in either
// direction changes to pieces. The cases run on the same skin, from strips to pieces and back, so
// each change must also drop the form prepared before it.
TEST(SkinPaint, PiecesAboveTheThresholdStripsBelow) {
  SkinFromClass skin(ButtonClass());
  VYNBASESKIN* s = skin.get();
  struct Case {
    LONG width, height;
    bool pieces;
  } cases[] = {{1000, 200, false}, {1001, 8, true}, {8, 201, true}, {8, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    SkinCanvas canvas(c.width, c.height, 0xFF000000);
    ASSERT_TRUE(SKINPaint(s, canvas.dc(), nullptr, 0, 0, c.width, c.height));
    EXPECT_EQ(s->layers[1].pieces != nullptr, c.pieces);
    EXPECT_EQ(s->layers[1].strip != nullptr, !c.pieces);
    // The centred button covers this pixel at each size: at width 1000 it spans columns 498 to 501
    // and the test reads 499, at height 201 it spans rows 98 to 101 and the test reads 99.
    EXPECT_EQ(canvas.Rgb(c.width / 2 - 1, c.height / 2 - 1), 0xFF0000u);
    EXPECT_EQ(canvas.Rgb(0, 0), 0x202020u);
  }
}

// The first layer as a mesh of two-pixel cells over a 6 x 6 image.
std::string MeshLayerHead() {
  // The text stops at the level of the layer's keys, so callers go on with state, resize or image.
  // The vertices 0,2,4,6 put the inner borders at 2 and 4, giving corners, edges and centre of two
  // pixels each.
  return "\tlayer1\r\n"
         "\t\ttype: mesh\r\n"
         "\t\tmesh\r\n"
         "\t\t\tvertex\r\n"
         "\t\t\t\thorizontal: 0,2,4,6\r\n"
         "\t\t\t\tvertical: 0,2,4,6\r\n";
}

// A mesh layer of the corners fixture (6 x 6, two-pixel cells) with a
// green centre.
std::string CornersMeshKeys() {
  return MeshLayerHead() +
         std::string(
             "\t\tstate\r\n"
             "\t\t\tdefault\r\n"
             "\t\t\t\tcolor\r\n"
             "\t\t\t\t\tback: 00FF00\r\n"
             "\t\timage\r\n"
             "\t\t\tfile: ") +
         SkinFixture("skin-frame-corners.png") + "\r\n";
}

TEST(SkinPaint, MeshRepeatsEdgesAndKeepsCorners) {
  SkinFromClass skin(CornersMeshKeys());
  VYNBASESKIN* s = skin.get();
  ASSERT_EQ(s->layers[0].stateCount, 1);
  // Width 9 is drawn from a strip and 1200, being over 1000, from pieces, and both must give the
  // same picture. At 9 the middle covers columns 2 to 6, so the two-pixel top edge fits twice and
  // a third repeat is cut to one pixel.
  for (LONG width : {9L, 1200L}) {
    SCOPED_TRACE(width);
    // The blue fill occurs nowhere in the grey frame or the green centre, so reading blue means
    // the skin drew nothing there.
    SkinCanvas canvas(width, 6, 0xFF0000FF);
    ASSERT_TRUE(SKINPaint(s, canvas.dc(), nullptr, 0, 0, width, 6));
    EXPECT_EQ(canvas.Rgb(0, 0), 0x0000FFu);          // transparent corner
    EXPECT_EQ(canvas.Rgb(width - 1, 5), 0x0000FFu);
    EXPECT_EQ(canvas.Rgb(1, 0), 0x808080u);
    EXPECT_EQ(canvas.Rgb(width - 2, 0), 0x808080u);  // top edge repeated
    EXPECT_EQ(canvas.Rgb(width / 2, 5), 0x808080u);
    EXPECT_EQ(canvas.Rgb(0, 3), 0x808080u);          // left edge
    EXPECT_EQ(canvas.Rgb(width / 2, 3), 0x00FF00u);  // centre: back colour
  }
}

// A state set with other paddings shrinks the mesh layer's box: its layers
// are prepared again for the new box, though the skin's size stays.
TEST(SkinPaint, ASetWithOtherPaddingsPreparesTheMeshAgain) {
  SkinFromClass skin(CornersMeshKeys() +
                     "\tstateset\r\n"
                     "\t\tinset\r\n"
                     "\t\t\tlayer1\r\n"
                     "\t\t\t\tpadding: 2,2,2,2\r\n");
  VYNBASESKIN* s = skin.get();
  for (LONG width : {12L, 1200L}) {
    SCOPED_TRACE(width);
    // The second width starts with the set left at "inset", so it has to go back to the unpadded
    // one for the first paint.
    SKINSetStateSet(s, "default");
    SkinCanvas whole(width, 12, 0xFF0000FF);
    ASSERT_TRUE(SKINPaint(s, whole.dc(), nullptr, 0, 0, width, 12));
    // The same pixel is read again after the set changes. It is green centre in the whole box and
    // a transparent corner in the smaller one, so bitmaps left over from this paint would be
    // noticed.
    EXPECT_EQ(whole.Rgb(width - 3, 2), 0x00FF00u);  // inside the frame: the centre
    ASSERT_EQ(SKINSetStateSet(s, "inset"), 1);
    // Paddings of 2 on each side turn 12 x 12 into a box from (2, 2) up to (10, 10). Its last
    // column is 9, which is width - 3, and its last row is 9, where the corner pixels are
    // expected.
    SkinCanvas inset(width, 12, 0xFF0000FF);
    ASSERT_TRUE(SKINPaint(s, inset.dc(), nullptr, 0, 0, width, 12));
    EXPECT_EQ(inset.Rgb(1, 1), 0x0000FFu);           // the padding shows what was there
    EXPECT_EQ(inset.Rgb(2, 2), 0x0000FFu);           // transparent corner of the smaller box
    EXPECT_EQ(inset.Rgb(width - 3, 2), 0x0000FFu);   // its far corner, at the new width
    EXPECT_EQ(inset.Rgb(width - 4, 2), 0x808080u);   // top edge up to that corner
    EXPECT_EQ(inset.Rgb(width - 3, 9), 0x0000FFu);   // bottom-right corner
    EXPECT_EQ(inset.Rgb(width / 2, 6), 0x00FF00u);
  }
}

// A layer's client icon is placed in the skin's whole size: the set's
// paddings move the layer, not its client slot.
TEST(SkinPaint, TheClientIconIsPlacedInTheWholeSize) {
  SkinFromClass skin(std::string("\tlayer1\r\n"
                                 "\t\ttype: vector\r\n"
                                 "\t\tstate\r\n"
                                 "\t\t\tdefault\r\n"
                                 "\t\t\t\tcolor\r\n"
                                 "\t\t\t\t\tback: 202020\r\n"
                                 "\t\tclient\r\n"
                                 "\t\t\tarea: 0,0,0,0\r\n"
                                 "\t\t\timage\r\n"
                                 "\t\t\t\tfile: ") +
                     SkinFixture("skin-rgba-opaque.png") +
                     "\r\n"
                     "\tstateset\r\n"
                     "\t\tdefault\r\n"
                     "\t\t\tlayer1\r\n"
                     "\t\t\t\tpadding: 6,4,0,0\r\n");
  VYNBASESKIN* s = skin.get();
  ASSERT_NE(s->layers[0].client.icon.image.Get(), nullptr);
  // The paddings 6,4 leave the layer the box from (6, 4) to (20, 8). An icon placed in that box
  // would show at (6, 4) and leave (0, 0) black, the reverse of what is expected here.
  EXPECT_EQ(PaintAndRead(s, 0, 0, 20, 8), 0x285078u);   // the icon, at the whole size's corner
  EXPECT_EQ(PaintAndRead(s, 1, 1, 20, 8), 0x285078u);
  EXPECT_EQ(PaintAndRead(s, 6, 4, 20, 8), 0x202020u);   // the padded layer's own corner
  EXPECT_EQ(PaintAndRead(s, 12, 6, 20, 8), 0x202020u);
}

TEST(SkinPaint, LabelWithFormatText) {
  SkinFromClass skin(ButtonClass() +
                     "\t\t\tlabel\r\n"
                     "\t\t\t\ttext: X\r\n"
                     "\t\t\t\tcolor: FFFFFF\r\n");
  std::map<std::string, int> drawn;
  // The hook is a plain function pointer, so its lambda cannot capture locals. A static is how the
  // text gets out of it.
  static std::string lastText;
  // Starting from the hooks in force changes drawText alone and leaves the others working during
  // the test.
  SkinHostHooks hooks = SKINGetHostHooks();
  hooks.drawText = [](void*, const char* text, const RECT*, const char*, LONG, LONG, DWORD color,
                      DWORD, const SkinPaintEffect&, HDC) {
    lastText = text;
    // The class gives the colour as FFFFFF, and the hook answers 1 only when it arrives with a
    // full top byte as well.
    return color == 0xFFFFFFFF ? 1 : 0;
  };
  SkinHostHooks saved = SKINSetHostHooks(hooks);
  SkinCanvas canvas(8, 8);
  SKINPaint(skin.get(), canvas.dc(), nullptr, 0, 0, 8, 8);
  EXPECT_EQ(lastText, "X");
  // The format is changed between two paints of the same size, and the second must show it: the
  // label text is put together at each paint and not kept with the prepared bitmaps.
  skin->State(0, 0).format.Assign("> ");
  SKINPaint(skin.get(), canvas.dc(), nullptr, 0, 0, 8, 8);
  EXPECT_EQ(lastText, "> X");
  // Between installing the hook and this line there are only EXPECT checks, which do not leave the
  // test, so the saved hooks are put back even when one fails.
  SKINSetHostHooks(saved);
}

TEST(SkinHitTest, AlphaMaskFrameAndNoHit) {
  SkinFromClass skin(ButtonClass());
  VYNBASESKIN* s = skin.get();
  // Button at (2, 2) - (6, 6); its mask frame is opaque in columns 0 and 1.
  EXPECT_TRUE(SKINHitTestLayers(s, 3, 3, 8, 8, 15, TRUE));
  EXPECT_EQ(s->layers[1].hot, 1);
  EXPECT_TRUE(s->layers[0].hot);  // the vector layer always hits
  EXPECT_EQ(s->hotLayer, 0);      // the first hot layer that takes clicks
  s->sets[0].flags[0] |= kSkinSetNoMouseClick;
  // The point is the same as before, so the button stays hot and its changed mark must be 0. With
  // clicks refused by layer 0, the hot layer moves on to index 1.
  SKINHitTestLayers(s, 3, 3, 8, 8, 15, TRUE);
  EXPECT_EQ(s->hotLayer, 1);
  EXPECT_EQ(s->layers[1].changed, 0);
  SKINHitTestLayers(s, 5, 3, 8, 8, 15, TRUE);  // transparent half of the mask
  EXPECT_EQ(s->layers[1].hot, 0);
  EXPECT_EQ(s->layers[1].changed, 1);
  // The vector layer is still under the point but takes no clicks, and the button is no longer
  // hot, so no layer is left to be the hot one.
  EXPECT_EQ(s->hotLayer, -1);

  SkinFromClass noHit(ButtonClass("hit nohit"));
  // The point is the one that hit the opaque half of the mask above, so the nohit property alone
  // keeps the layer from becoming hot.
  SKINHitTestLayers(noHit.get(), 3, 3, 8, 8, 15, TRUE);
  EXPECT_EQ(noHit->layers[1].hot, 0);

  LockedSharedPointer<VYNBASESKIN> empty;
  VYNBASESKIN::CreateShared(&empty);
  // A skin without layers counts as hit everywhere, even at (100, 100) outside the 8 x 8 area.
  EXPECT_TRUE(SKINHitTestLayers(empty.Get(), 100, 100, 8, 8, 15, TRUE));
}

TEST(SkinMeshCellAt, NineCellsOverTheBox) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: mesh\r\n"
      "\t\tmesh\r\n"
      "\t\t\tvertex\r\n"
      "\t\t\t\thorizontal: 0,4,6,10\r\n"
      "\t\t\t\tvertical: 0,3,5,8\r\n");
  // Corner cells keep their source size: the left column is 4 wide and the right one 10 - 6 = 4,
  // so over 40 pixels it starts at 36. The bottom row is 8 - 5 = 3 high and starts at 27 of 30.
  // Cells count row by row from 1. The far edges belong to the box, so (40, 30) is cell 9, while
  // 41 and -1 are outside and give -1.
  RECT box = {0, 0, 40, 30};
  struct Case {
    LONG x, y, cell;
  } cases[] = {{0, 0, 1},   {20, 0, 2},  {39, 2, 3},  {3, 15, 4}, {20, 15, 5},
               {36, 15, 6}, {0, 29, 7},  {20, 27, 8}, {40, 30, 9}, {41, 0, -1}, {-1, 5, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SKINMeshCellAt(0, skin.get(), c.x, c.y, &box), c.cell) << c.x << "," << c.y;
  }
}

TEST(SkinRegions, MeshRegionRepeatsEdgesAndCutsCorners) {
  LockedSharedPointer<GdiObjectRecord> frame;
  SKINLoadImage(SkinFixture("skin-frame-corners.png").c_str(), &frame, 0, nullptr, nullptr);
  HRGN mask = SKINCreateRegionFromAlpha(nullptr, static_cast<HBITMAP>(frame->handle));
  ASSERT_NE(mask, nullptr);
  LONG x[4] = {0, 2, 4, 6}, y[4] = {0, 2, 4, 6};
  RECT window = {0, 0, 9, 6};
  // The target goes in already holding the inner cell, columns 2 to 6 and rows 2 to 3 of the 9 x 6
  // window, and the frame's edges and corners are to join it.
  HRGN region = CreateRectRgn(2, 2, 7, 4);
  ASSERT_TRUE(SKINBuildMeshRegion(SIZE{6, 6}, &window, region, mask, x, y));
  for (LONG py = 0; py < 6; ++py) {
    for (LONG px = 0; px < 9; ++px) {
      // The source image is transparent in just its four outermost corner pixels, so the same four
      // must be missing at the larger size, with no gap where edge repeats meet.
      bool corner = (px == 0 || px == 8) && (py == 0 || py == 5);
      EXPECT_EQ(PtInRegion(region, px, py) != 0, !corner) << px << "," << py;
    }
  }
  // Without a mask there is no shape to repeat, and the call reports 0.
  EXPECT_FALSE(SKINBuildMeshRegion(SIZE{6, 6}, &window, region, nullptr, x, y));
  DeleteOwnedGdiObject(region);
  DeleteOwnedGdiObject(mask);

  // Edges that do not fit a whole number of times: the painting draws a last
  // cut repeat up to the far corner, and the region covers it too.
  struct Case {
    // One list serves both directions: a near corner of 10, an edge of 20 and a far corner of 5.
    // At 60 the middle is 60 - 10 - 5 = 45, which is 20 + 20 + 5; at 47 and 52 it is 32 and 37,
    // which leave 12 and 17.
    LONG x[4];
    LONG width, height;
  } cuts[] = {
      {{0, 10, 30, 35}, 60, 60},  // two whole repeats and a 5-pixel one
      {{0, 10, 30, 35}, 47, 52},  // 12 and 17 pixels of middle: one whole repeat each time
      {{0, 10, 30, 35}, 35, 35},  // the image's own size
  };
  for (const Case& c : cuts) {
    // The source is opaque throughout, so any missing point comes from how the pieces are placed
    // and not from the image.
    HRGN opaque = CreateRectRgn(0, 0, 35, 35);
    RECT box = {0, 0, c.width, c.height};
    // The inner cell of the target ends where the far corner begins: 30 + 60 - 35 = 55 at size 60.
    HRGN built = CreateRectRgn(c.x[1], c.x[1], c.x[2] + c.width - c.x[3], c.x[2] + c.height - c.x[3]);
    ASSERT_TRUE(SKINBuildMeshRegion(SIZE{35, 35}, &box, built, opaque, c.x, c.x));
    LONG missing = 0;
    for (LONG py = 0; py < c.height; ++py) {
      for (LONG px = 0; px < c.width; ++px) missing += PtInRegion(built, px, py) ? 0 : 1;
    }
    EXPECT_EQ(missing, 0) << c.width << "x" << c.height;
    // Counting missing points cannot show a region that is too large. The bounds do: a last repeat
    // placed whole instead of cut must not reach past the box.
    RECT bounds = {};
    GetRgnBox(built, &bounds);
    EXPECT_EQ(bounds.right, c.width);
    EXPECT_EQ(bounds.bottom, c.height);
    DeleteOwnedGdiObject(built);
    DeleteOwnedGdiObject(opaque);
  }

  LONG corners[4] = {16, 16, 16, 16};
  SkinCanvas canvas(20, 20);
  HRGN round = SKINDrawRoundRect(canvas.dc(), 0, 0, 20, 20, corners, 0, nullptr, nullptr,
                                 kRoundRectRegion);
  ASSERT_NE(round, nullptr);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_TRUE(PtInRegion(round, 10, 10));
  // The middle of the top edge lies beyond the rounding of both corners, so only the corners may
  // be cut away.
  EXPECT_TRUE(PtInRegion(round, 10, 0));
  DeleteOwnedGdiObject(round);
}

// One plain top-level popup window shared by the window-level tests (Wine
// takes about two seconds to map a new one), placed and cleared for each.
class TestWindow {
 public:
  TestWindow(int x, int y, int width, int height) {
    // The lambda runs once per process and nothing here destroys the window. All instances stand
    // for this one window, so two of them alive in the same test would move and clear each
    // other's.
    static HWND window = [] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "VynccSkinTestWindow";
      RegisterClassA(&wc);
      return CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "VynccSkinTestWindow", "",
                             WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    }();
    window_ = window;
    SetWindowRgn(window_, nullptr, FALSE);
    // A control brush left on the window by an earlier test is taken off and destroyed, since
    // removing a property does not free the object it holds.
    HANDLE brush = RemovePropA(window_, "BACKGROUNDBRUSH");
    DeleteOwnedGdiObject(brush);
    SetWindowPos(window_, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Handles the messages that placing and showing the window caused, so they are not mixed up
    // with those a test looks for.
    PumpMessages();
  }
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// The window-to-skin table the tests install as the windows layer would.
std::map<HWND, LockedSharedPointer<VYNBASESKIN>*>& SkinTable() {
  // The pointers are borrowed from the fixture's holders and must be removed before those go.
  static std::map<HWND, LockedSharedPointer<VYNBASESKIN>*> table;
  return table;
}
bool LookupTestSkin(void*, HWND window, LockedSharedPointer<VYNBASESKIN>* out) {
  auto it = SkinTable().find(window);
  // A window without an entry leaves the output untouched and counts as having no skin.
  if (it == SkinTable().end()) return false;
  out->Assign(*it->second);
  return true;
}

// Installs the table lookup as the window-to-skin hook for each test and puts the earlier hooks
// back. Tests call Bind before any function that starts from a window handle.
class SkinWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SkinWindowHooks hooks;
    hooks.windowSkin = LookupTestSkin;
    saved_ = SKINSetWindowHooks(hooks);
  }
  void TearDown() override {
    // The table goes first because its entries point into the holders.
    SkinTable().clear();
    holders_.clear();
    SKINSetWindowHooks(saved_);
  }
  // Shares the skin with the table for the window (the holder keeps it).
  void Bind(HWND window, LockedSharedPointer<VYNBASESKIN>& skin) {
    // SKINMouseEvent and similar calls get the skin but no window, so the skin itself has to name
    // its window.
    skin->binding.window = window;
    holders_.emplace_back(new LockedSharedPointer<VYNBASESKIN>(skin));
    SkinTable()[window] = holders_.back().get();
  }
  std::vector<std::unique_ptr<LockedSharedPointer<VYNBASESKIN>>> holders_;
  SkinWindowHooks saved_;
};

// A frame whose resize border sizes on the sides named (no side key when
// null).
std::string FrameClass(const char* sides) {
  return MeshLayerHead() +
         std::string(
             "\t\tresize\r\n"
             "\t\t\tborder\r\n") +
         (sides ? std::string("\t\t\t\tside: ") + sides + "\r\n" : std::string()) +
         "\t\t\t\tsize: 4\r\n"
         "\t\timage\r\n"
         "\t\t\tfile: " +
         SkinFixture("skin-frame-corners.png") + "\r\n";
}

TEST_F(SkinWindowTest, WindowRegionTakesTheFrameShape) {
  SkinFromClass skin(FrameClass("any"));
  TestWindow window(50, 50, 9, 6);
  Bind(window.get(), skin.holder());
  ASSERT_TRUE(SKINApplyWindowRegion(skin.get(), window.get()));
  HRGN applied = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, and gives ERROR when the window has
  // none.
  ASSERT_NE(GetWindowRgn(window.get(), applied), ERROR);
  EXPECT_FALSE(PtInRegion(applied, 0, 0));
  EXPECT_FALSE(PtInRegion(applied, 8, 5));
  EXPECT_TRUE(PtInRegion(applied, 4, 0));
  EXPECT_TRUE(PtInRegion(applied, 7, 3));
  DeleteOwnedGdiObject(applied);
  // Built once per size and state set: applying again reuses the region.
  HGDIOBJ built = *skin->resources.windowRegion.Get();
  SKINApplyWindowRegion(skin.get(), window.get());
  EXPECT_EQ(*skin->resources.windowRegion.Get(), built);
  SKINClearImages(skin.get());
  EXPECT_EQ(*skin->resources.windowRegion.Get(), nullptr);
  // GetObjectType gives 0 for a handle that no longer names a GDI object; the tests use this
  // throughout to prove that something was destroyed.
  EXPECT_EQ(GetObjectType(built), 0u);  // the dropped region is destroyed
  SKINResetWindowRegion(window.get());
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(window.get(), none), ERROR);
  DeleteOwnedGdiObject(none);
}

TEST_F(SkinWindowTest, OpaqueFrameKeepsTheRectangle) {
  SkinFromClass skin(std::string(
                         "\tlayer1\r\n"
                         "\t\ttype: static\r\n"
                         "\t\tstatic\r\n"
                         "\t\t\tsize: 2,2\r\n"
                         "\t\timage\r\n"
                         "\t\t\tfile: ") +
                     SkinFixture("skin-rgba-opaque.png") + "\r\n");
  TestWindow window(60, 60, 10, 10);
  Bind(window.get(), skin.holder());
  // A region is set beforehand so that its removal can be seen. SetWindowRgn passes ownership to
  // the system, so the test must not delete this handle.
  HRGN old = CreateRectRgn(0, 0, 5, 5);
  SetWindowRgn(window.get(), old, FALSE);
  SKINApplyWindowRegion(skin.get(), window.get());
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(window.get(), now), ERROR);  // the old region is removed
  DeleteOwnedGdiObject(now);
}

TEST_F(SkinWindowTest, ResizeBorderCodesBySide) {
  TestWindow window(200, 200, 40, 40);
  // Points are screen coordinates on a window from 200 to 239, with a border of 4. The point (201,
  // 201) is within both the left and top borders: with "any" it is the corner, with "left" only
  // the left side. The point (238, 201) gives HTTOPRIGHT because both of its sides are named.
  struct Case {
    const char* sides;
    LONG x, y, code;
  } cases[] = {
      {"left", 201, 201, HTLEFT},  {"left", 220, 201, 0},        {"left", 201, 220, HTLEFT},
      {"any", 201, 201, HTTOPLEFT}, {"any", 238, 238, HTBOTTOMRIGHT}, {"any", 220, 238, HTBOTTOM},
      {"any", 238, 220, HTRIGHT},  {"top right", 238, 201, HTTOPRIGHT}, {"any", 220, 220, 0},
      // A border without a side key sizes on no side.
      {nullptr, 201, 201, 0},      {nullptr, 238, 238, 0},      {nullptr, 201, 220, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sides ? c.sides : "(no side key)") + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    SkinFromClass skin(FrameClass(c.sides));
    SkinTable().clear();
    Bind(window.get(), skin.holder());
    // The frame cells span the mesh's corner sizes over the window.
    skin->layers[0].mesh.x[1] = 8;
    skin->layers[0].mesh.x[2] = 32;
    skin->layers[0].mesh.x[3] = 40;
    skin->layers[0].mesh.y[1] = 8;
    skin->layers[0].mesh.y[2] = 32;
    skin->layers[0].mesh.y[3] = 40;
    EXPECT_EQ(SKINResizeHitTest(c.x, window.get(), c.y), c.code);
  }
}

TEST_F(SkinWindowTest, ControlBackgroundBrushReplacesTheOldOne) {
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: vector\r\n"
      "\t\tstate\r\n"
      "\t\t\tdefault\r\n"
      "\t\t\t\tcolor\r\n"
      "\t\t\t\t\tfore: FFFFFF\r\n"
      "\t\t\t\t\tback: 336699\r\n");
  TestWindow window(10, 10, 20, 20);
  Bind(window.get(), skin.holder());
  SkinCanvas canvas(2, 2);
  HBRUSH first = SKINControlBackgroundBrush(window.get(), canvas.dc(), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetPropA(window.get(), "BACKGROUNDBRUSH"), first);
  EXPECT_EQ(GetTextColor(canvas.dc()), RGB(255, 255, 255));
  // The class writes colours as RRGGBB while a COLORREF keeps red in the low byte, so 336699 must
  // arrive with its bytes swapped.
  EXPECT_EQ(GetBkColor(canvas.dc()), RGB(0x33, 0x66, 0x99));
  HBRUSH second = SKINControlBackgroundBrush(window.get(), canvas.dc(), 0);
  ASSERT_NE(second, nullptr);
  // The second brush is alive while the first handle is dead, so a new brush was made and the old
  // one was not simply handed out again.
  EXPECT_EQ(GetObjectType(first), 0u);  // destroyed
  // State -1 asks for no brush: the result is null, and the property and the brush it held both
  // go.
  EXPECT_EQ(SKINControlBackgroundBrush(window.get(), canvas.dc(), -1), nullptr);
  EXPECT_EQ(GetPropA(window.get(), "BACKGROUNDBRUSH"), nullptr);
  EXPECT_EQ(GetObjectType(second), 0u);
}

TEST_F(SkinWindowTest, ClickRunsOnlyOnReleaseOverThePressedLayer) {
  static int closes = 0;
  // The static keeps its value when the test is repeated in one process, so it starts again from
  // 0.
  closes = 0;
  SkinSystemActions actions;
  actions.close = [](HWND) { ++closes; };
  SKINSetSystemActions(actions);
  SkinFromClass skin(
      "\tlayer1\r\n"
      "\t\ttype: vector\r\n"
      "\t\thit\r\n"
      "\t\t\tonclick: $system.close()\r\n"
      "\t\tstate\r\n"
      "\t\t\tdefault\r\n"
      "\t\t\tover\r\n"
      "\tstateset\r\n"
      "\t\tdefault\r\n"
      "\t\t\tlayer1\r\n"
      "\t\t\t\tproperty: hit\r\n");
  TestWindow window(300, 300, 40, 40);
  Bind(window.get(), skin.holder());
  VYNBASESKIN* s = skin.get();

  // Released outside the window: nothing runs, the pressed layer clears.
  SetCursorPos(320, 320);
  // The hit test marks the layer under the point as hot before the button goes down. The client
  // point (20, 20) is the cursor's (320, 320) less the window's corner at (300, 300).
  SKINHitTestLayers(s, 20, 20, 40, 40, 15, TRUE);
  // Event 3 is the press and 4 the release. The press only records the layer; whether the script
  // runs is decided at the release, from where the cursor is then.
  SKINMouseEvent(0, 3, s);
  EXPECT_EQ(s->pressedLayer, 0);
  SetCursorPos(500, 500);
  SKINMouseEvent(0, 4, s);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(s->pressedLayer, -1);

  // Pressed and released over it: the close handler runs.
  SetCursorPos(320, 320);
  SKINHitTestLayers(s, 20, 20, 40, 40, 15, TRUE);
  SKINMouseEvent(0, 3, s);
  SKINMouseEvent(0, 4, s);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(s->pressedLayer, -1);
  // After the release the cursor is still over the window, so the low word of the flags goes back
  // to 1, over, and the hover timer keeps running.
  EXPECT_EQ(s->stateFlags & 0xFFFF, 1u);
  EXPECT_EQ(s->hoverTimer, 1);
  W32TimerRecord timer = {};
  EXPECT_TRUE(GetW32TimerRecord(window.get(), kSkinHoverTimerId, &timer));
  EXPECT_EQ(timer.data, nullptr);  // it carries layer 0
  EXPECT_EQ(timer.interval, kSkinHoverIntervalMs);
  // The window is shared with later tests, so a running timer would go on into them. The skin's
  // own mark is cleared to match.
  KillW32Timer(kSkinHoverTimerId, window.get());
  s->hoverTimer = 0;
  // Default actions are all null, which turns the system scripts into no-ops again.
  SKINSetSystemActions(SkinSystemActions());
}

// A drawing object standing in for a page: fills what it is asked to draw.
class FillingView : public IViewObject {
 public:
  explicit FillingView(COLORREF color) : color_(color) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IViewObject) {
      *out = static_cast<IViewObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  // The view lives on the test's stack, so reaching 0 deletes nothing. The count starts at 1 for
  // the test itself and serves only to check that references balance.
  ULONG STDMETHODCALLTYPE Release() override { return --count_; }
  HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc,
                                 LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                 ULONG_PTR) override {
    RECT rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    HBRUSH brush = CreateSolidBrush(color_);
    FillRect(dc, &rect, brush);
    DeleteOwnedGdiObject(brush);
    ++draws_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                        LOGPALETTE**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
  ULONG count() const { return count_; }
  int draws() const { return draws_; }

 private:
  COLORREF color_;
  ULONG count_ = 1;
  int draws_ = 0;
};

// The browserObject hook cannot capture locals, so it reads the view and its window from here.
// Both are valid only while the capture test runs.
FillingView* g_captureView = nullptr;
HWND g_captureChild = nullptr;

TEST(SkinCaptureWindow, DrawsPagesOfChildWindowsAtTheirPlace) {
  TestWindow window(100, 100, 30, 20);
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 5, 10, 10,
                               window.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  FillingView view(RGB(255, 0, 0));
  g_captureView = &view;
  g_captureChild = child;
  SkinHostHooks hooks = SKINGetHostHooks();
  hooks.browserObject = [](void*, HWND w) -> IUnknown* {
    if (w != g_captureChild) return nullptr;
    // The caller gets a reference of its own to release, which is why the count must be back at 1
    // after the capture.
    g_captureView->AddRef();
    return g_captureView;
  };
  SkinHostHooks saved = SKINSetHostHooks(hooks);
  HBITMAP bitmap = SKINCaptureWindow(window.get());
  // The hooks go back before the ASSERT below, which would leave the test at once on a null
  // bitmap.
  SKINSetHostHooks(saved);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info = {};
  GetObjectA(bitmap, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 30);
  EXPECT_EQ(info.bmHeight, 20);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The child covers columns 10 to 19 and rows 5 to 14 of its parent, so (12, 7) must show the
  // page's red and (2, 2) must not.
  EXPECT_EQ(GetPixel(memory, 12, 7), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(memory, 2, 2), RGB(255, 0, 0));
  // A bitmap still selected into a DC cannot be deleted, so the old one is selected back first.
  SelectObject(memory, old);
  DeleteOwnedDC(memory);
  DeleteOwnedGdiObject(bitmap);
  EXPECT_EQ(view.draws(), 1);
  EXPECT_EQ(view.count(), 1u);  // every reference given back
  DestroyWindow(child);
  EXPECT_EQ(SKINCaptureWindow(nullptr), nullptr);
}

TEST(SkinTakeScreenShot, EscapeOrAnEmptyBandGivesNoBitmap) {
  // Thread messages reach the shot's loop like the cover window's input.
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(SKINTakeScreenShot(), nullptr);
  SetCursorPos(50, 50);
  // The cursor does not move between the button going down and up, so the band has no size.
  PostThreadMessageA(GetCurrentThreadId(), WM_LBUTTONDOWN, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(SKINTakeScreenShot(), nullptr);
  // Escape while selecting only ends the selection.
  PostThreadMessageA(GetCurrentThreadId(), WM_LBUTTONDOWN, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  // The first Escape only ends the selection, and this second one ends the shot. Without it the
  // loop would go on waiting for input.
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(SKINTakeScreenShot(), nullptr);
  // A quit met by the loop is posted again.
  PostQuitMessage(7);
  EXPECT_EQ(SKINTakeScreenShot(), nullptr);
  MSG msg;
  // The quit message is taken out of the queue here, or the next loop to pump this thread would
  // meet it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST(SkinPostClickScript, PostsATrimmedCopy) {
  TestWindow window(0, 0, 10, 10);
  // Registering the same name gives the same message number everywhere in the session, so the test
  // can filter for the message the function posts.
  UINT message = RegisterWindowMessageA("CMSG_EXECUTEASYNCHSCRIPT");
  EXPECT_FALSE(SKINPostClickScript("   ", window.get()));
  ASSERT_TRUE(SKINPostClickScript("  run();  ", window.get()));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, window.get(), message, message, PM_REMOVE));
  char* text = reinterpret_cast<char*>(msg.wParam);
  EXPECT_STREQ(text, "run();");
  EXPECT_EQ(msg.lParam, 1);
  // The message carries ownership of the text to its receiver. The receiver first claims the text
  // and then frees it, in that order, since the claim needs the pointer while it is still valid.
  EXPECT_TRUE(TakePostedText(text)) << "the receiver can tell the text was posted here";
  MemFree(text);
}

TEST(SkinPaint, PreparedBitmapsAndImagesGoWithTheSkin) {
  // Empties the image cache first, so the entry found below was loaded by this test's skin.
  ExpireImageCache();
  std::vector<HGDIOBJ> handles;
  {
    SkinFromClass skin(ButtonClass());
    // Width 8 leaves a strip and 1001 leaves pieces, so the handles of both forms are collected.
    // The strip is already replaced by the second paint.
    for (LONG width : {8L, 1001L}) {
      SkinCanvas canvas(width, 8);
      SKINPaint(skin.get(), canvas.dc(), nullptr, 0, 0, width, 8);
      SkinLayer& layer = skin->layers[1];
      if (layer.strip) handles.push_back(layer.strip->image->handle);
      for (LONG i = 0; i < layer.pieceCount; ++i) {
        for (auto& piece : layer.pieces[i].images) {
          if (piece.IsSet() && piece->handle) handles.push_back(piece->handle);
        }
      }
    }
    handles.push_back(skin->layers[1].image.image->handle);
    // The cache has its own bitmap of the file, apart from the layer's image, so it is collected
    // too and the cache is expired again once the skin is gone.
    LLITEM* cached = LoadCacheFind(SkinFixture("skin-layer-states-mask.png").c_str());
    ASSERT_NE(cached, nullptr);
    handles.push_back(cached->data);
    SKINHitTestLayers(skin.get(), 3, 3, 8, 8, 15, TRUE);
  }
  ExpireImageCache();
  // Guards the loop below against passing on an almost empty list, as it would if nothing had been
  // prepared.
  ASSERT_GE(handles.size(), 5u);
  for (HGDIOBJ handle : handles) EXPECT_EQ(GetObjectType(handle), 0u) << handle;
}

}  // namespace
