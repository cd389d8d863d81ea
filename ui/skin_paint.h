// Skin painting, hit testing and mouse states, window regions and control
// colours.
//
// Painting holds the skin lock; everything else runs on the skin window's
// thread without a lock. Layer bitmaps are prepared once per target size:
// targets wider than 1000 or higher than 200 pixels get per-state pieces,
// smaller ones one strip per layer.
#pragma once

#include <windows.h>

#include "runtime/shared_pointer.h"
#include "ui/skin.h"
#include "ui/skin_image.h"

// --- Painting ---

// Paints the skin into dc at (x, y) with the size; 1 when something was
// painted or the skin has no layers, 0 when the layers are not prepared.
int SKINPaint(VYNBASESKIN* skin, HDC dc, const RECT* clip, LONG x, LONG y, LONG width,
              LONG height);
// Prepares the layer bitmaps for the rectangle's size when the prepared size
// differs; the prepared flag (0 for a null rectangle).
int SKINPrepareLayers(const RECT* rect, VYNBASESKIN* skin, HDC dc);
int SKINPrepareLayerPieces(LONG layer, VYNBASESKIN* skin, HDC dc, const RECT* target);
int SKINPrepareLayerStrip(VYNBASESKIN* skin, HDC dc, const RECT* target, LONG layer);
int SKINDrawLayerPieces(VYNBASESKIN* skin, const RECT* clip, LONG layer, LONG state, LONG left,
                        LONG top, LONG width, LONG height, const SkinPaintEffect& effect, HDC dc);
int SKINDrawLayerStrip(LONG layer, VYNBASESKIN* skin, const RECT* clip, LONG left, LONG top,
                       LONG width, LONG height, const SkinPaintEffect& effect, HDC dc);
// Nine-cell drawing: mask 1 left column, 2 top edge, 4 bottom edge, 8 right
// column; edges repeated in steps of the source edge.
int SKINDrawMesh(const RECT* box, HDC dc, const LockedSharedPointer<GdiObjectRecord>* image,
                 const LONG x[4], const LONG y[4], DWORD cellMask, const SkinPaintEffect& effect);
int SKINDrawMeshScan(HDC dc, const RECT* cell, const RECT* box, const char* scan,
                     const LockedSharedPointer<GdiObjectRecord>* image,
                     const SkinPaintEffect& effect, const LONG x[4], const LONG y[4]);
// A vector layer in one state: its back colour inside the vertex borders and
// its rounded outline (corners, line width, line colour) over the box.
int SKINDrawVectorLayer(VYNBASESKIN* skin, LONG layer, LONG state, const RECT& box, HDC dc);
// One layer in one state, straight from the layer's image (no prepared
// bitmaps): a static layer's state frame at its place in the area (left,
// top, width, height), a mesh layer's state frame cut into its pieces over
// the area with the inner part filled in the state's back colour, a vector
// layer as SKINDrawVectorLayer. Only what meets the paint rectangle (null:
// everything) is drawn. Holds the skin lock. 0 when the layer has nothing to
// draw (no image, no type).
int SKINPaintLayer(VYNBASESKIN* skin, const RECT* paint, LONG layer, LONG state, LONG left, LONG top,
                   LONG width, LONG height, const SkinPaintEffect& effect, HDC dc);
// The highlight of a menu item from the skin's second layer in the state
// (clamped to the layer's states): the item rectangle less the paddings
// the state's state set gives that layer: a static layer's frame stretched
// over it, a mesh layer's frame once per word of its alignment list
// ("left, right" puts it at both ends) and its inner area in the state's
// back colour, a vector layer drawn. The skin's state flags are put back
// afterwards. 0 when the skin has no second
// layer or it has nothing to draw.
int SKINPaintItemBackground(VYNBASESKIN* skin, HDC dc, const RECT* item, LONG state);
// Fills the rectangle less the vertex borders with the colour.
int SKINFillAreaRect(const RECT* rect, const LONG x[4], const LONG y[4], HDC dc, DWORD color);
// The face, height and weight the skin's label is drawn in for its current
// state set (the label part's font, else the text layer's client font, else
// the default face at the system's size). 1, 0 without a skin.
int SKINGetLabelFont(VYNBASESKIN* skin, const char** face, LONG* height, LONG* weight);
int SKINDrawLabelText(const RECT* rect, VYNBASESKIN* skin, const char* text, DWORD color,
                      const SkinFont* font, LONG layer, LONG state, const SkinPaintEffect& effect,
                      HDC dc);
// Paints the skin of the window's top-level window into a child's DC.
int SKINPaintParentBackground(const RECT* rect, HDC dc, HWND child, HWND window,
                              const POINT* offset);

// Draws a plain text into the rectangle with the font and alignment flags
// (0x10000 left, 0x20000 centre, 0x40000 right; 0x80010 top, 0x100010
// middle, 0x200010 bottom; 0x100 bold). Labels go through the installed
// text renderer; the default draws with GDI (the fade of the paint effect
// does not reach GDI text). Labels go through the skin host's drawText hook
// (skin_image.h) when one is installed.
int SKINDrawPlainText(const char* text, const RECT* rect, const char* face, LONG height,
                      LONG weight, DWORD color, DWORD flags, const SkinPaintEffect& effect, HDC dc);

// --- Hit testing and mouse states ---

int SKINHitTestLayers(VYNBASESKIN* skin, LONG x, LONG y, LONG right, LONG bottom, LONG limit,
                      BOOL update);
LONG SKINMeshCellAt(LONG layer, VYNBASESKIN* skin, LONG x, LONG y, const RECT* box);
// Frame hit code (HTLEFT ... HTBOTTOMRIGHT) or 0; screen coordinates, -1
// takes the cursor's.
LONG SKINResizeHitTest(LONG x, HWND window, LONG y);
// The tip of the layer under the cursor (borrowed from the skin), or null.
const char* SKINGetTipAtCursor(HWND window, LONG* outLayer);
int SKINMouseEvent(LONG layer, LONG event, VYNBASESKIN* skin);
int SKINInvalidateLayer(LONG layer, VYNBASESKIN* skin, const RECT* windowRect);
int SKINPostClickScript(const char* script, HWND window);
// True when the screen point is not over the window itself.
bool SKINPointLeavesWindow(LONG x, LONG y, HWND window);

// Timer id of the hover timer.
constexpr UINT_PTR kSkinHoverTimerId = 60;
constexpr UINT kSkinHoverIntervalMs = 25;

// Handlers of the system click scripts ("$system.close()" ...). The windows
// layer installs them; a missing one does nothing.
struct SkinSystemActions {
  void (*close)(HWND window) = nullptr;
  void (*minimize)(HWND window) = nullptr;
  void (*maximize)(HWND window) = nullptr;
  // The window whose container runs click scripts, or null.
  HWND (*containerWindow)(HWND window) = nullptr;
};
void SKINSetSystemActions(const SkinSystemActions& actions);

// --- Regions and control colours ---

int SKINBuildWindowRegion(HWND window, VYNBASESKIN* skin);
int SKINApplyWindowRegion(VYNBASESKIN* skin, HWND window);
int SKINResetWindowRegion(HWND window);
int SKINBuildMeshRegion(SIZE imageSize, const RECT* windowRect, HRGN target, HRGN mask,
                        const LONG x[4], const LONG y[4]);
int SKINRegionPlacePiece(LONG sourceY, const RECT* box, HRGN target, HRGN source, LONG sourceX);
int SKINExcludeClientArea(HDC dc, const RECT* windowRect, VYNBASESKIN* skin);
HBRUSH SKINControlBackgroundBrush(HWND window, HDC dc, LONG state);

// Inset rectangle: left and top insets (negative: from the right or bottom
// edge), right and bottom insets.
RECT SkinInsetRect(const RECT& box, const RECT& insets);
