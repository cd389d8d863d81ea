// Skin images: the decoders (PNG, BMP, ICO, CUR) and the in-memory reader.
#include "ui/skin_image.h"

#include <png.h>
#include <setjmp.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/heap.h"
#include "runtime/scoped_handle.h"
#include "ui/skin_draw.h"
#include "ui/skin_image_internal.h"

namespace {

// --- PNG ---

struct PngSource {
  // The bytes are borrowed and must outlive the read struct. PngRead keeps position at or below
  // size.
  const BYTE* data;
  size_t size;
  size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with the bytes left, rather than adding to position, cannot wrap: at 90 of 100 bytes
  // a request for 20 fails because 20 > 10. png_error does not return, so the copy below is not
  // reached.
  if (!source || count > source->size - source->position) {
    // Truncated data: stop the decoder rather than hand it stale bytes.
    png_error(png, "read past the end of the image data");
  }
  memcpy(out, source->data + source->position, count);
  source->position += count;
}

void PngWarning(png_structp, png_const_charp) {}

// Damaged data is an expected outcome here: leave quietly (no stderr text).
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Filled by PngDecodeRows, while SKINDecodePNG frees both buffers. They are kept here because a
// longjmp out of the decoding would lose pointers held in that function's locals.
struct PngResult {
  HBITMAP bitmap;
  png_bytep pixels;    // decoded rows (MemAlloc)
  png_bytepp rows;     // row pointers (MemAlloc)
  uint32_t width;
  uint32_t height;
  int channels;
  int bitDepth;
};

// Decodes into result->pixels. Only plain data lives in this frame, since
// libpng leaves it by longjmp on any error.
bool PngDecodeRows(png_structp png, png_infop info, PngResult* result) {
  // PngError jumps back here with a nonzero value. This must precede the libpng calls below that
  // can fail, since the jump needs a live frame to return to.
  if (setjmp(png_jmpbuf(png))) return false;
  // Set before png_read_info, so that libpng itself can refuse oversized dimensions while it reads
  // the header.
  png_set_user_limits(png, kSkinMaxImageSide, kSkinMaxImageSide);
  png_read_info(png, info);
  uint32_t width = png_get_image_width(png, info);
  uint32_t height = png_get_image_height(png, info);
  // The product is tested in 64 bits as well as the sides: 16384 x 4096 passes both side limits
  // but has 67108864 pixels, more than the 33554432 allowed.
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(kSkinMaxImageSide) ||
      height > static_cast<uint32_t>(kSkinMaxImageSide) ||
      static_cast<uint64_t>(width) * height > kSkinMaxImagePixels) {
    return false;
  }
  // The read_png transforms: strip 16, packing, expand, BGR; grey images
  // become RGB so that every layout ends as 24 or 32 bits.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_bgr(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  // Must follow the transform requests, so that the row size and channel count read next describe
  // the converted rows and not those in the file.
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  int channels = png_get_channels(png, info);
  // The copy loop in SKINDecodePNG steps by 3 or 4 bytes per pixel, so a layout with fewer
  // channels is refused, as is a row longer than four bytes per pixel plus a small margin.
  if (rowBytes == 0 || rowBytes > static_cast<size_t>(width) * 4 + 16 || channels < 3) return false;
  // Stored in the result straight away, so that the caller can free the memory if reading the rows
  // fails.
  result->pixels = static_cast<png_bytep>(MemAlloc(rowBytes * height));
  result->rows = static_cast<png_bytepp>(MemAlloc(sizeof(png_bytep) * height));
  for (uint32_t i = 0; i < height; ++i) result->rows[i] = result->pixels + i * rowBytes;
  png_read_image(png, result->rows);
  // Reads on to the end of the PNG; an error raised there still fails the decode, even though the
  // rows are filled.
  png_read_end(png, nullptr);
  result->width = width;
  result->height = height;
  result->channels = channels;
  result->bitDepth = png_get_bit_depth(png, info);
  return true;
}

}  // namespace

// --- MemoryImage ---

size_t MemoryImage::Read(void* out, size_t count) {
  // All or nothing: a short read leaves position alone. Testing position against size first keeps
  // the subtraction from wrapping.
  if (!data || !out || position > size || count > size - position) return 0;
  memcpy(out, data + position, count);
  position += count;
  return count;
}

// Resets every member as it goes, so the destructor may run after an explicit call without
// releasing anything twice. Borrowed data is merely forgotten.
void MemoryImage::Free() {
  DeleteOwnedGdiObject(bitmap);
  if (icon) DestroyIcon(icon);
  bitmap = nullptr;
  icon = nullptr;
  if (owns) MemFree(const_cast<BYTE*>(data));
  data = nullptr;
  size = 0;
  position = 0;
  owns = 0;
}

// --- Decoders ---

bool SKINPngChunksFit(const void* data, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (!bytes || size < 8) return false;
  size_t at = 8;
  // The subtraction cannot wrap, because a chunk is stepped over only after it was found to fit. A
  // first chunk of 13 bytes moves from 8 to 8 + 12 + 13 = 33.
  while (size - at >= 8) {
    uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                      (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    // Length, type and CRC around the data.
    if (size - at < 12 || length > size - at - 12) return false;
    // Bytes after IEND are not examined, so trailing data does not make a picture fail.
    if (memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<size_t>(length);
  }
  // Ends without IEND: the decoder stops at the end of the data itself.
  return true;
}

HBITMAP SKINDecodePNG(LONG* hasAlpha, size_t size, const void* data) {
  if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
    return nullptr;
  }
  // The decoder takes an oversized ancillary chunk as a mere warning and then
  // clears a buffer of the claimed size (up to 2 GB) before it finds the data
  // short: a chunk that claims more than the data holds is refused here.
  if (!SKINPngChunksFit(data, size)) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  if (!info || !endInfo) {
    // Either info struct may be missing here, so just those that were created are passed for
    // destruction.
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    return nullptr;
  }
  PngSource source = {static_cast<const BYTE*>(data), size, 0};
  png_set_read_fn(png, &source, PngRead);
  PngResult result = {};
  bool decoded = PngDecodeRows(png, info, &result);
  // The rows are in memory of their own, so the decoder can go before they are copied.
  png_destroy_read_struct(&png, &info, &endInfo);

  HBITMAP bitmap = nullptr;
  if (decoded) {
    void* bits = nullptr;
    bitmap = SKINCreateDIBSection32(nullptr, static_cast<LONG>(result.width),
                                    static_cast<LONG>(result.height), &bits);
    if (bitmap && bits) {
      size_t stride = static_cast<size_t>(result.width) * 4;
      for (uint32_t i = 0; i < result.height; ++i) {
        const BYTE* in = result.rows[i];
        // PNG rows run from the top and the DIB's from the bottom: in a picture 3 high, row 0 is
        // written to row 2.
        BYTE* out = static_cast<BYTE*>(bits) + (result.height - 1 - i) * stride;
        for (uint32_t x = 0; x < result.width; ++x) {
          if (result.channels == 4) {
            BYTE a = in[3];
            // Premultiplied here, as AlphaBlend expects: 200 at alpha 128 is stored as 100. The
            // colour order already matches the DIB through png_set_bgr.
            out[0] = static_cast<BYTE>(in[0] * a / 255);
            out[1] = static_cast<BYTE>(in[1] * a / 255);
            out[2] = static_cast<BYTE>(in[2] * a / 255);
            out[3] = a;
            if (a != 255 && hasAlpha && !*hasAlpha) *hasAlpha = 1;
            in += 4;
          } else {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
            in += 3;
          }
          out += 4;
        }
      }
    } else {
      DeleteOwnedGdiObject(bitmap);
    }
  }
  // Reached after success and failure alike; the pointers are still null when the decoding stopped
  // before the allocations.
  MemFree(result.rows);
  MemFree(result.pixels);
  return bitmap;
}

HICON SKINDecodeICO(MemoryImage* reader, LONG size) {
  if (!reader || !reader->data) return nullptr;
  reader->position = 0;
  WORD directory[3] = {};
  if (!reader->Read(directory, sizeof(directory))) return nullptr;
  WORD count = directory[2];
  // The whole directory, 16 bytes an entry, must be present before any entry is read, so the reads
  // below cannot fall short.
  if (count == 0 || static_cast<size_t>(count) * 16 > reader->size - reader->position) {
    return nullptr;
  }
  struct Entry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes, offset;
  };
  static_assert(sizeof(Entry) == 16, "icon directory entry");
  int displayBits = GetDeviceCaps(ScopedWindowDC(nullptr).get(), BITSPIXEL);

  int chosen = -1, firstTrueColor = -1;
  Entry entries[256];
  // The count comes from the data and can reach 65535, while the array holds 256; later entries
  // are not considered.
  int usable = std::min<int>(count, 256);
  for (int i = 0; i < usable; ++i) reader->Read(&entries[i], sizeof(Entry));
  for (int i = 0; i < usable; ++i) {
    const Entry& e = entries[i];
    if (e.colors && e.bitCount <= 4) continue;
    // The directory stores a width of 256 as 0, and the cast turns a requested 256 into the same
    // 0.
    if (size && e.width != static_cast<BYTE>(size)) continue;
    // The first entry with the screen's colour depth wins and ends the search. Failing that, the
    // first one with a colour count of 0 is taken.
    if (e.bitCount == displayBits) {
      chosen = i;
      break;
    }
    if (e.colors == 0 && firstTrueColor < 0) firstTrueColor = i;
  }
  if (chosen < 0) chosen = firstTrueColor;
  // Without a requested size the first entry is better than none, even one skipped above. With a
  // size, no match gives null: 32 is not served by a file holding 16 and 48.
  if (chosen < 0 && size == 0) chosen = 0;
  if (chosen < 0) return nullptr;
  const Entry& e = entries[chosen];
  // The offset is tested first so that the subtraction cannot wrap: with 1000 bytes of data and
  // offset 900, an entry may claim at most 100.
  if (e.offset > reader->size || e.bytes > reader->size - e.offset || e.bytes < 8) return nullptr;
  const BYTE* bytes = reader->data + e.offset;
  int width = e.width ? e.width : 256;
  int height = e.height ? e.height : 256;
  DWORD headerSize;
  // Copied because the entry's offset may not be aligned for a DWORD.
  memcpy(&headerSize, bytes, sizeof(headerSize));
  // An entry that starts differently, such as one holding a PNG, skips this check. For a 32 x 32
  // entry the header must say 32 and 64.
  if (headerSize == sizeof(BITMAPINFOHEADER) && e.bytes >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER header;
    memcpy(&header, bytes, sizeof(header));
    // The bitmap holds the colour rows and the mask rows: twice the
    // directory's height. A header that disagrees with its directory entry
    // describes pixels the entry was never sized for.
    if (header.biWidth != width || header.biHeight != 2 * height) return nullptr;
  }
  return CreateIconFromResourceEx(const_cast<BYTE*>(bytes), e.bytes, TRUE, 0x30000, width, height,
                                  LR_DEFAULTCOLOR);
}

HICON SKINDecodeCursor(MemoryImage* reader) {
  if (!reader) return nullptr;
  HICON icon = SKINDecodeICO(reader, 32);
  // The old icon goes after the decoding, and a failed decode leaves the slot null. The returned
  // handle stays the reader's: MemoryImage::Free destroys it unless it is taken out of the slot.
  if (reader->icon) DestroyIcon(reader->icon);
  reader->icon = icon;
  return icon;
}

HBITMAP SKINDecodeBMP(MemoryImage* reader) {
  if (!reader || !reader->data) return nullptr;
  HGLOBAL dib = DIBLoadFromMemory(reader->data, reader->size);
  if (!dib) return nullptr;
  HBITMAP bitmap = nullptr;
  const BITMAPINFO* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
  if (info) {
    ScopedGdiObject palette(DIBCreatePalette(info));
    // The pixels are taken to follow the header and its colour table directly.
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize +
                       DIBGetPaletteSize(&info->bmiHeader);
    // Done while the block is locked, since info and bits point into it and are invalid after
    // GlobalUnlock.
    bitmap = DIBToBitmap(info, bits, static_cast<HPALETTE>(palette.get()));
    GlobalUnlock(dib);
  }
  GlobalFree(dib);
  return bitmap;
}

HBITMAP SKINLoadBMPBitmap(MemoryImage* reader) {
  if (!reader) return nullptr;
  HBITMAP bitmap = SKINDecodeBMP(reader);
  // As with the cursor, a failed decode still removes the earlier bitmap, and the reader keeps
  // ownership of the new one.
  DeleteOwnedGdiObject(reader->bitmap);
  reader->bitmap = bitmap;
  return bitmap;
}

HICON SKINGetFileIcon(BOOL small, const char* path) {
  if (!path || !*path) return nullptr;
  std::string extension = SkinLowerExtension(path);
  HICON icon = nullptr;
  if (extension == "exe" || extension == "dll" || extension == "ico") {
    // Asks for one icon, at index 0, and fills just the slot of the wanted size.
    ExtractIconExA(path, 0, small ? nullptr : &icon, small ? &icon : nullptr, 1);
  }
  // Also reached by an exe, dll or ico that gave no icon. Either way the caller owns the result
  // and must destroy it.
  if (!icon) {
    SHFILEINFOA info = {};
    if (SHGetFileInfoA(path, 0, &info, sizeof(info),
                       SHGFI_ICON | (small ? SHGFI_SMALLICON : SHGFI_LARGEICON))) {
      icon = info.hIcon;
    }
  }
  return icon;
}
