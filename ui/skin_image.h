// Skin images: decoding (PNG, BMP, ICO, CUR) into GDI bitmaps and icons,
// loading image references through the load cache, mask regions, and the
// drawing of images and image parts with their effects.
//
// Image records are GdiObjectRecord (runtime/records.h) shared through
// LockedSharedPointer<GdiObjectRecord>. Decoded images with alpha are
// bottom-up 32-bit DIB sections with premultiplied pixels, drawn with
// AlphaBlend.
//
// The record's processed word: 0 pixels as loaded (premultiply and effect
// still to come), 1 premultiplied with the effect applied, 2 premultiplied
// with the effect still to come (a decoded PNG).
//
// Decoding is safe on outside data: sizes are checked against the data and
// images larger than kSkinMaxImageSide on a side (or kSkinMaxImagePixels in
// all) are refused. Decoders never raise; failures give null.
//
// Threads: any thread may decode and load; drawing runs on the thread that
// owns the DC.
//
// The code sits in four files: skin_image_decoders.cpp, skin_image_loading.cpp,
// skin_image_screenshot.cpp (saving, window capture, screen shot) and
// skin_image.cpp (drawing).
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/records.h"

struct VYNMOTION;
#include "runtime/shared_pointer.h"
#include "ui/skin.h"

constexpr LONG kSkinMaxImageSide = 16384;
constexpr uint64_t kSkinMaxImagePixels = 32u * 1024 * 1024;
constexpr DWORD kSkinImageCacheLifetime = 30000;

// Processed states of an image record.
constexpr LONG kImageRaw = 0;
constexpr LONG kImageProcessed = 1;
constexpr LONG kImagePremultiplied = 2;

// Eight words passed by value through one paint. Word 0 is the kind (2:
// fade), word 1 its value (the constant alpha of blended images).
struct SkinPaintEffect {
  LONG kind = 0;
  LONG value = 0;
  LONG reserved[6] = {};
};

// An in-memory image reader. Owns the data when `owns` is set, and the
// decoded handles until they are taken.
struct MemoryImage {
  const BYTE* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
  LONG owns = 0;

  MemoryImage(const void* bytes, size_t length) : data(static_cast<const BYTE*>(bytes)), size(length) {}
  ~MemoryImage() { Free(); }
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  // Copies count bytes at the position and advances it; a read past the end
  // copies nothing and answers 0.
  size_t Read(void* out, size_t count);
  // Destroys the decoded handles and frees owned data.
  void Free();
};

// --- Decoders ---

// A bottom-up 32-bit premultiplied DIB section of a PNG, or null. *hasAlpha
// (when given and still 0) becomes 1 when some pixel's alpha is not 255.
HBITMAP SKINDecodePNG(LONG* hasAlpha, size_t size, const void* data);
// False when a chunk of the PNG data before IEND claims more bytes than the
// data holds (such data never decodes).
bool SKINPngChunksFit(const void* data, size_t size);
// The best icon of an ICO for the size (0: any), or null.
HICON SKINDecodeICO(MemoryImage* reader, LONG size);
// SKINDecodeICO with size 32, kept in the reader's icon slot.
HICON SKINDecodeCursor(MemoryImage* reader);
// A device-dependent bitmap of BMP data, or null.
HBITMAP SKINDecodeBMP(MemoryImage* reader);
// SKINDecodeBMP kept in the reader's bitmap slot (the old one destroyed).
HBITMAP SKINLoadBMPBitmap(MemoryImage* reader);
// Icon of a file (".exe", ".dll", ".ico": its first icon; others: the
// shell's icon), or null.
HICON SKINGetFileIcon(BOOL small, const char* path);

// --- Loading ---

// Removes a CSS "url(...)" wrapper in place: the inner text unquoted and
// trimmed. Returns the text.
char* SKINStripCSSUrl(char* text);
// Loads an image reference ("path[,x,y,w,h][,center][,motion ...]") into a
// new record held by *out (always set; an empty record when nothing loads).
// The effect (seven words) is copied into the record when given. When the
// reference asks for a motion ("motion" with its options, motion.h) and
// `motion` is given, *motion receives a new motion record (one reference,
// the caller's) that plays the loaded image: its frame image, its frame
// count, and a negative position when the reference centres the image;
// otherwise *motion is null.
LockedSharedPointer<GdiObjectRecord>* SKINLoadImage(const char* reference,
                                                    LockedSharedPointer<GdiObjectRecord>* out,
                                                    LONG iconSize, const SkinColorEffect* effect,
                                                    VYNMOTION** motion);
// SKINLoadImage with the part's effect; fills the part's width and height
// from the bitmap when they are 0. A file that gives no bitmap or icon is
// reported once (SkinHostHooks::alert, and the log).
LockedSharedPointer<GdiObjectRecord>* SKINLoadPartImage(SkinPart* part, VYNBASESKIN* skin,
                                                        LockedSharedPointer<GdiObjectRecord>* out,
                                                        const char* file, LONG iconSize);
// A ".mask" file's region data, or an image's opaque pixels, into *out.
int SKINLoadMaskRegion(const char* maskFile, VYNBASESKIN* skin, LockedSharedPointer<HGDIOBJ>* out,
                       SkinPart* part);
// Loads every image and mask the skin names that is not loaded yet. 1.
int SKINLoadOverlays(VYNBASESKIN* skin);
// Copies the seven effect words into the record; 0 for a null effect.
int SKINCopyImageEffect(const LONG effect[7], GdiObjectRecord* record);

// A GDI+ image (GpImage*, not owned) and the status of its last save.
struct SkinGdipImage {
  void* image = nullptr;
  int status = 0;
};
// Saves through the GDI+ encoder of the extension (bmp, jpg, gif, tif,
// png; letter case ignored; others are not saved). 1 when saved.
int SKINSaveImageToFile(const char* path, SkinGdipImage* image);
// Index of the GDI+ encoder of the MIME type with its class id, or -1.
int SKINGetEncoderClsid(const wchar_t* mimeType, CLSID* out);

// Capture of a window into a compatible bitmap of its size: the window and
// each child window (EnumChildWindows order) whose container's browser
// object can draw itself (OleDraw) is drawn at its place (the browserObject
// hook finds it; without it nothing is drawn into the bitmap). Caller owns
// the bitmap.
HBITMAP SKINCaptureWindow(HWND window);

// Lets the user drag a rectangle over the screen (a nearly transparent
// topmost cover takes the mouse; Escape cancels) and answers a compatible
// bitmap of that part of the screen, or null. Runs its own message loop on
// the calling thread; a WM_QUIT it meets is posted again.
HBITMAP SKINTakeScreenShot();

// The skin-host seam: what the skin code asks of the page host and the
// container. Installed by start-up; tests install their own. A null member
// keeps the built-in behaviour. The context must stay valid until other
// hooks are installed.
struct SkinHostHooks {
  void* context = nullptr;
  // A window's browser object (a new reference, or null) for window
  // captures; runs on the capturing thread. Built in: none.
  IUnknown* (*browserObject)(void* context, HWND window) = nullptr;
  // Reports a failed part image (once per definitions store and file); runs
  // on the loading thread, often inside painting, so it must not wait for
  // the user. Built in: the log line only.
  void (*alert)(void* context, const char* title, const char* message) = nullptr;
  // Draws a layer's label (the arguments of SKINDrawPlainText); runs on the
  // painting thread. Built in: SKINDrawPlainText.
  int (*drawText)(void* context, const char* text, const RECT* rect, const char* face, LONG height,
                  LONG weight, DWORD color, DWORD flags, const SkinPaintEffect& effect,
                  HDC dc) = nullptr;
};
// Installs the hooks; answers the ones installed before.
SkinHostHooks SKINSetHostHooks(const SkinHostHooks& hooks);
// A copy of the installed hooks (to change one member and install them).
SkinHostHooks SKINGetHostHooks();
// Forgets which failed part images were reported (each is reported once).
void SKINForgetReportedImages();

// --- Drawing ---

// Draws the source rectangle (width and height -1: the natural size,
// limited to the destination) into the destination: alpha-blended for
// 32-bit images with alpha, else copied. 0 when there is no bitmap.
int SKINDrawImage(const RECT* destination, LONG sourceHeight, LONG sourceX, LONG sourceY,
                  LONG sourceWidth, const SkinPaintEffect& effect, HDC dc,
                  const LockedSharedPointer<GdiObjectRecord>* holder);
// Applies the record's effect to its pixels once. 1 when done or already
// done, 0 when the image is not a 32-bit DIB section with bits.
int SKINApplyImageEffect(HBITMAP bitmap, LONG width, LONG height, LONG x, LONG y,
                         const LockedSharedPointer<GdiObjectRecord>* holder, const LONG effect[7]);
// Copies (BitBlt, or StretchBlt when the sizes differ) a source rectangle
// of the record's bitmap to the destination. 0 when there is no bitmap.
int SKINBlitImage(HDC dc, LONG sourceX, LONG sourceY, LONG sourceWidth,
                  const LockedSharedPointer<GdiObjectRecord>* holder, LONG sourceHeight,
                  const RECT* destination);
// Destination of one frame of the part in a box at (0, 0). 0 when the part
// shows nothing.
int SKINGetPartImageRect(LONG boxHeight, LONG boxWidth, SkinPart* part, RECT* out);
// Draws a part in a box (layer index, or -1 for window-level parts).
int SKINDrawPart(const RECT* box, LONG boxHeight, SkinPart* part, LONG boxWidth, LONG layer,
                 DWORD state, const SkinPaintEffect& effect, HDC dc);
// Draws an icon with its alpha over the DC's pixels. 0 for a null icon.
int SKINDrawIcon(LONG height, LONG width, HDC dc, HICON icon, LONG x, LONG y);
// Draws the bitmap selected into the memory DC onto dc.
int SKINDrawSelectedBitmap(HDC memoryDC, HDC dc, const RECT* destination);
// Draws the part's image repeated from the destination's corner over it.
int SKINDrawTiled(SkinPart* part, const RECT* destination, const SkinPaintEffect& effect, HDC dc);
// Draws a width x height cell of the bitmap (from sourceX; 0 sizes: the
// bitmap's) repeatedly from the rectangle's top-left corner, row by row in
// steps of its size, each tile drawn with SKINDrawImage and cut at the
// rectangle's right and bottom edges. 0 when the holder has no bitmap of a
// known size, else 1.
int SKINTileImage(HDC dc, const RECT& box, const LockedSharedPointer<GdiObjectRecord>& image, LONG width = 0,
                  LONG height = 0, LONG sourceX = 0, const SkinPaintEffect& effect = SkinPaintEffect());
