// Resizing an image file into another.
#include "script/image_resize.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "script/text_encoding.h"
#include "ui/skin_image.h"

// Scales one image file into another through GDI+'s flat functions: it loads the source, draws it
// into a new bitmap of the wanted size and saves that. GDI+ is started and shut down within the
// call. The answer stays false unless the save is reached and reports success.
bool ResizeImageFile(const std::wstring& source, const std::wstring& target, int width, int height,
                     bool keepAspect) {
  using namespace Gdiplus::DllExports;
  if (source.empty() || target.empty() || width <= 0) return false;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  Gdiplus::GpImage* image = nullptr;
  if (GdipLoadImageFromFile(source.c_str(), &image) == Gdiplus::Ok && image) {
    UINT sourceWidth = 0, sourceHeight = 0;
    GdipGetImageWidth(image, &sourceWidth);
    GdipGetImageHeight(image, &sourceHeight);
    if (keepAspect && sourceWidth) {
      // Multiplied in 64 bits, then truncated: a 300x200 source at width 100 gives 66. A very flat
      // one can give 0 (1000x1 at width 100), which the height check below refuses.
      height = static_cast<int>(static_cast<long long>(width) * sourceHeight / sourceWidth);
    }
    Gdiplus::PixelFormat format = PixelFormat32bppARGB;
    GdipGetImagePixelFormat(image, &format);
    // GDI+ gives no graphics context for a palette-indexed bitmap, so such a source is drawn into
    // a 32-bit one.
    if (format & PixelFormatIndexed) format = PixelFormat32bppARGB;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (height > 0 &&
        GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap) == Gdiplus::Ok) {
      Gdiplus::GpGraphics* graphics = nullptr;
      if (GdipGetImageGraphicsContext(bitmap, &graphics) == Gdiplus::Ok) {
        GdipSetPixelOffsetMode(graphics, static_cast<Gdiplus::PixelOffsetMode>(2));
        GdipSetSmoothingMode(graphics, static_cast<Gdiplus::SmoothingMode>(4));
        GdipSetInterpolationMode(graphics, static_cast<Gdiplus::InterpolationMode>(2));
        GdipDrawImageRectI(graphics, image, 0, 0, width, height);
        GdipDeleteGraphics(graphics);
        SkinGdipImage out;
        out.image = bitmap;
        saved = SKINSaveImageToFile(WideToAnsi(target).c_str(), &out) != 0;
      }
      GdipDisposeImage(bitmap);
    }
    GdipDisposeImage(image);
  }
  // Last, since GDI+ objects must be released before shutdown.
  Gdiplus::GdiplusShutdown(token);
  return saved;
}
