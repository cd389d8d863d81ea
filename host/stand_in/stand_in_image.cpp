// Image decoding of the stand-in engine (see stand_in_image.h).
#include "host/stand_in/stand_in_image.h"

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <cstdlib>
#include <cstring>

#include "runtime/com_pointer.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_image.h"

namespace stand_in {
namespace {

// An image larger than this on a side is refused: its bitmap would be
// larger than any page needs (and a forged header asks for gigabytes).
constexpr UINT kMaxSide = 8192;

// Decodes the first frame through WIC into a new 32-bit DIB section. *out is written only after
// the last step that can fail, so on false it keeps the empty state DecodePageImage gave it. COM
// must be initialised on the calling thread, or creating the factory fails.
bool DecodeWithPlatform(const std::string& bytes, DecodedImage* out) {
  ComPointer<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.ReleaseAndGetAddress()))) ||
      !factory) {
    return false;
  }
  ComPointer<IStream> stream(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  if (!stream) return false;
  ComPointer<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.ReleaseAndGetAddress())) ||
      !decoder) {
    return false;
  }
  ComPointer<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.ReleaseAndGetAddress())) || !frame) return false;
  // Whatever the frame's own format, the pixels come out as premultiplied BGRA, the layout
  // AlphaBlend expects and a 32-bit BI_RGB section holds.
  ComPointer<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.ReleaseAndGetAddress())) || !converter ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  // Checked before any pixel memory is asked for. The limit also keeps the UINT sizes below from
  // overflowing: 8192 x 8192 gives a stride of 32768 and 268435456 bytes.
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > kMaxSide ||
      height > kMaxSide) {
    return false;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as the converter writes rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ScopedGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return false;
  // Rows of 4-byte pixels already end on the DWORD boundary a DIB needs, so no padding is added: a
  // width of 3 gives 12 bytes.
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) return false;
  // Ownership passes to the caller here, after the pixels are in.
  out->bitmap = static_cast<HBITMAP>(bitmap.release());
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->alpha = true;
  return true;
}

}  // namespace

bool DecodePageImage(const std::string& bytes, DecodedImage* out) {
  *out = DecodedImage();
  if (bytes.empty()) return false;
  LONG alpha = 0;
  HBITMAP bitmap = SKINDecodePNG(&alpha, bytes.size(), bytes.data());
  // Only a bitmap from the PNG decoder is reported as having alpha; one from the BMP decoder is
  // drawn opaque.
  bool hasAlpha = bitmap != nullptr;
  if (!bitmap) {
    MemoryImage reader(bytes.data(), bytes.size());
    bitmap = SKINDecodeBMP(&reader);
  }
  // The platform path fills *out itself; the lines below serve the skin decoders' bitmaps, whose
  // size is read back from the bitmap.
  if (!bitmap) return DecodeWithPlatform(bytes, out);
  BITMAP info = {};
  GetObjectW(bitmap, sizeof(info), &info);
  out->bitmap = bitmap;
  out->width = info.bmWidth;
  out->height = std::abs(info.bmHeight);
  out->alpha = hasAlpha;
  return true;
}

}  // namespace stand_in
