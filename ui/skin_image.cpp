// Skin images: decoders, loading through the load cache, masks, drawing and
// effects.
#include "ui/skin_image.h"

#include <objidl.h>
#include <gdiplus.h>
#include <png.h>
#include <setjmp.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "package/load_cache.h"
#include "runtime/charset.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/process_log.h"
#include "runtime/text.h"
#include "ui/mirel_defs.h"
#include "ui/skin_draw.h"
#include "ui/skin_paint.h"

namespace {

// --- PNG ---

struct PngSource {
  const BYTE* data;
  size_t size;
  size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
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
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kSkinMaxImageSide, kSkinMaxImageSide);
  png_read_info(png, info);
  uint32_t width = png_get_image_width(png, info);
  uint32_t height = png_get_image_height(png, info);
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
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  int channels = png_get_channels(png, info);
  if (rowBytes == 0 || rowBytes > static_cast<size_t>(width) * 4 + 16 || channels < 3) return false;
  result->pixels = static_cast<png_bytep>(MemAlloc(rowBytes * height));
  result->rows = static_cast<png_bytepp>(MemAlloc(sizeof(png_bytep) * height));
  for (uint32_t i = 0; i < height; ++i) result->rows[i] = result->pixels + i * rowBytes;
  png_read_image(png, result->rows);
  png_read_end(png, nullptr);
  result->width = width;
  result->height = height;
  result->channels = channels;
  result->bitDepth = png_get_bit_depth(png, info);
  return true;
}

// --- Load cache entries ---

int __stdcall ReleaseCachedImage(LLITEM* node, void* /*context*/) {
  if (!LLITEM::IsValid(node)) return 0;
  HGDIOBJ handle = node->data;
  node->data = nullptr;
  DestroyGdiHandle(&handle);
  return 1;
}

UINT ImageTypeOf(DWORD cacheType) {
  return cacheType == 1 ? IMAGE_ICON : cacheType == 2 ? IMAGE_CURSOR : IMAGE_BITMAP;
}

HANDLE CopyHandleOf(HANDLE handle, DWORD cacheType) {
  if (!handle) return nullptr;
  if (cacheType == 0) return SKINCopyBitmap(static_cast<HBITMAP>(handle));
  return CopyImage(handle, ImageTypeOf(cacheType), 0, 0, LR_CREATEDIBSECTION);
}

std::string LowerExtension(const char* path) {
  const char* dot = path ? strrchr(path, '.') : nullptr;
  if (!dot || strpbrk(dot, "\\/")) return "";
  std::string extension(dot + 1);
  for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return extension;
}

SkinAlertHandler g_alertHandler = nullptr;

void ShowAlert(const char* title, const char* message) {
  SkinAlertHandler handler = g_alertHandler;
  if (handler) {
    handler(title, message);
    return;
  }
  std::string text = std::string(title ? title : "") + "\r\n\r\n" + (message ? message : "");
  text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
  MessageBoxA(nullptr, text.c_str(), "Alert", MB_OK);
}

// Un-premultiplied channel of a premultiplied one.
inline uint32_t Unpremultiply(uint32_t value, uint32_t alpha) {
  if (alpha == 0) return 0;
  return std::min<uint32_t>(255, value * 255 / alpha);
}

}  // namespace

// --- MemoryImage ---

size_t MemoryImage::Read(void* out, size_t count) {
  if (!data || !out || position > size || count > size - position) return 0;
  memcpy(out, data + position, count);
  position += count;
  return count;
}

void MemoryImage::Free() {
  if (bitmap) DeleteObject(bitmap);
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

HBITMAP SKINDecodePNG(LONG* hasAlpha, size_t size, const void* data) {
  if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
    return nullptr;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  if (!info || !endInfo) {
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    return nullptr;
  }
  PngSource source = {static_cast<const BYTE*>(data), size, 0};
  png_set_read_fn(png, &source, PngRead);
  PngResult result = {};
  bool decoded = PngDecodeRows(png, info, &result);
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
        BYTE* out = static_cast<BYTE*>(bits) + (result.height - 1 - i) * stride;
        for (uint32_t x = 0; x < result.width; ++x) {
          if (result.channels == 4) {
            BYTE a = in[3];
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
    } else if (bitmap) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  }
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
  int usable = std::min<int>(count, 256);
  for (int i = 0; i < usable; ++i) reader->Read(&entries[i], sizeof(Entry));
  for (int i = 0; i < usable; ++i) {
    const Entry& e = entries[i];
    if (e.colors && e.bitCount <= 4) continue;
    if (size && e.width != static_cast<BYTE>(size)) continue;
    if (e.bitCount == displayBits) {
      chosen = i;
      break;
    }
    if (e.colors == 0 && firstTrueColor < 0) firstTrueColor = i;
  }
  if (chosen < 0) chosen = firstTrueColor;
  if (chosen < 0 && size == 0) chosen = 0;
  if (chosen < 0) return nullptr;
  const Entry& e = entries[chosen];
  if (e.offset > reader->size || e.bytes > reader->size - e.offset || e.bytes < 8) return nullptr;
  const BYTE* bytes = reader->data + e.offset;
  int width = e.width ? e.width : 256;
  int height = e.height ? e.height : 256;
  DWORD headerSize;
  memcpy(&headerSize, bytes, sizeof(headerSize));
  if (headerSize == sizeof(BITMAPINFOHEADER) && e.bytes >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER header;
    memcpy(&header, bytes, sizeof(header));
    width = header.biWidth;
    height = header.biHeight / 2;
  }
  return CreateIconFromResourceEx(const_cast<BYTE*>(bytes), e.bytes, TRUE, 0x30000, width, height,
                                  LR_DEFAULTCOLOR);
}

HICON SKINDecodeCursor(MemoryImage* reader) {
  if (!reader) return nullptr;
  HICON icon = SKINDecodeICO(reader, 32);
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
    HPALETTE palette = DIBCreatePalette(info);
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize +
                       DIBGetPaletteSize(&info->bmiHeader);
    bitmap = DIBToBitmap(info, bits, palette);
    if (palette) DeleteObject(palette);
    GlobalUnlock(dib);
  }
  GlobalFree(dib);
  return bitmap;
}

HBITMAP SKINLoadBMPBitmap(MemoryImage* reader) {
  if (!reader) return nullptr;
  HBITMAP bitmap = SKINDecodeBMP(reader);
  if (reader->bitmap) DeleteObject(reader->bitmap);
  reader->bitmap = bitmap;
  return bitmap;
}

HICON SKINGetFileIcon(BOOL small, const char* path) {
  if (!path || !*path) return nullptr;
  std::string extension = LowerExtension(path);
  HICON icon = nullptr;
  if (extension == "exe" || extension == "dll" || extension == "ico") {
    ExtractIconExA(path, 0, small ? nullptr : &icon, small ? &icon : nullptr, 1);
  }
  if (!icon) {
    SHFILEINFOA info = {};
    if (SHGetFileInfoA(path, 0, &info, sizeof(info),
                       SHGFI_ICON | (small ? SHGFI_SMALLICON : SHGFI_LARGEICON))) {
      icon = info.hIcon;
    }
  }
  return icon;
}

// --- Loading ---

char* SKINStripCSSUrl(char* text) {
  if (!text) return text;
  StrTrim(text);
  if (_strnicmp(text, "url", 3) != 0) return text;
  char* p = text + 3;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '(') return text;
  char* close = strrchr(p, ')');
  if (!close) return text;
  *close = 0;
  memmove(text, p + 1, strlen(p + 1) + 1);
  StrUnquote(text);
  StrTrim(text);
  return text;
}

int SKINCopyImageEffect(const LONG effect[7], GdiObjectRecord* record) {
  if (!effect || !record) return 0;
  memcpy(record->effect, effect, sizeof(record->effect));
  return 1;
}

void SKINSetAlertHandler(SkinAlertHandler handler) {
  InterlockedExchangePointer(reinterpret_cast<PVOID*>(&g_alertHandler),
                             reinterpret_cast<PVOID>(handler));
}

LockedSharedPointer<GdiObjectRecord>* SKINLoadImage(const char* reference,
                                                    LockedSharedPointer<GdiObjectRecord>* out,
                                                    LONG iconSize, const SkinColorEffect* effect,
                                                    void** motion) {
  if (motion) *motion = nullptr;
  if (!out) return out;
  GdiObjectRecord::CreateShared(out, nullptr);
  if (IsEmptyString(reference)) return out;
  GdiObjectRecord* record = out->Get();

  // Reference: path[,x,y,w,h][,center ...]
  char* text = StrDuplicate(reference, 0);
  SKINStripCSSUrl(text);
  char* comma = strchr(text, ',');
  RECT crop = {};
  LONG centre = 0;
  if (comma) {
    *comma = 0;
    const char* options = comma + 1;
    while (*options == ' ') ++options;
    if (isdigit(static_cast<unsigned char>(*options))) {
      LONG quad[4];
      ParseIntQuad(quad, options);
      SetRect(&crop, quad[0], quad[1], quad[0] + quad[2], quad[1] + quad[3]);
    }
    if (StrFindToken(options, "center", 1)) centre = 1;
  }
  size_t pathSize = strlen(text) + MAX_PATH + 3;
  char* path = static_cast<char*>(MemAlloc(pathSize));
  strcpy(path, text);
  MemFree(text);
  path = ExpandMacros(path, nullptr, nullptr, kMacroExpandGrow);
  StrTrim(path);
  pathSize = strlen(path) + 1;
  ResolvePath(&path, &pathSize, nullptr);
  std::string extension = LowerExtension(path);

  HANDLE handle = nullptr;
  DWORD flags = 0;
  DWORD cacheType = 0;
  LLITEM* cached = LoadCacheFind(path);
  if (cached) {
    KeyedListLock lock(LoadCacheList());
    DWORD word = static_cast<DWORD>(LoadCacheEntrySize(cached));
    flags = word & 0xFFFF;
    cacheType = word >> 16;
    handle = CopyHandleOf(cached->data, cacheType);
  }
  if (!handle) {
    flags = 0;
    cacheType = 0;
    if (extension == "ico" && StrIStr(path, "#system.ico")) {
      std::string file(path, StrIStr(path, "#system.ico") - path);
      handle = SKINGetFileIcon(iconSize < 17, file.c_str());
      cacheType = 1;
    } else if (extension == "bmp" || extension == "png" || extension == "ico" ||
               extension == "cur") {
      char* data = nullptr;
      DWORD count = 0;
      if (ReadFileToBuffer(path, &data, &count) && data && count != 0xFFFFFFFF) {
        MemoryImage reader(data, count);
        if (extension == "bmp") {
          handle = SKINDecodeBMP(&reader);
          flags = 1;
        } else if (extension == "png") {
          LONG alpha = 0;
          handle = SKINDecodePNG(&alpha, count, data);
          flags = alpha ? 2 : 0;
        } else if (extension == "ico") {
          handle = SKINDecodeICO(&reader, iconSize);
          flags = 1;
          cacheType = 1;
        } else {
          handle = SKINDecodeCursor(&reader);
          reader.icon = nullptr;
          flags = 1;
          cacheType = 2;
        }
      }
      MemFree(data);
      // Icons from the shell are not cached (they follow the file).
      if (handle) {
        HANDLE copy = CopyHandleOf(handle, cacheType);
        if (copy) {
          KeyedListLock lock(LoadCacheList());
          LLITEM* node = LoadCacheAdd(path, copy, flags + cacheType * 0x10000,
                                      kSkinImageCacheLifetime);
          if (node) {
            node->releaseCallback = ReleaseCachedImage;
            node->releaseContext = nullptr;
          } else {
            HGDIOBJ slot = copy;
            DestroyGdiHandle(&slot);
          }
        }
      }
    }
  }

  if (handle) {
    record->Attach(handle);
    record->processed = extension == "png" ? kImagePremultiplied : kImageRaw;
    record->hasAlpha = (flags & 2) ? 1 : 0;
    record->centre = centre;
    if (effect) SKINCopyImageEffect(&effect->kind, record);
    if (!IsRectEmpty(&crop) && (extension == "png" || extension == "bmp") && cacheType == 0) {
      LONG width = crop.right - crop.left, height = crop.bottom - crop.top;
      HBITMAP cropped = SKINCreateBitmapLike(height, nullptr, static_cast<HBITMAP>(handle), width);
      if (cropped) {
        {
          ScopedBitmapDC memory(nullptr, cropped);
          RECT destination = {0, 0, width, height};
          SKINBlitImage(memory.get(), crop.left, crop.top, width, out, height, &destination);
        }
        LONG processed = record->processed;
        record->Attach(cropped);
        // The copy carries the same pixels: premultiplied when they were.
        record->processed = processed;
      }
    }
  } else {
    LogPrintf("SKINLoadImage: Unable to load \"%s\", Size: %d", path, static_cast<int>(iconSize));
  }
  MemFree(path);
  return out;
}

LockedSharedPointer<GdiObjectRecord>* SKINLoadPartImage(SkinPart* part, VYNBASESKIN* skin,
                                                        LockedSharedPointer<GdiObjectRecord>* out,
                                                        const char* file, LONG iconSize) {
  if (!out) return out;
  SKINLoadImage(file, out, iconSize, part ? &part->effect : nullptr, nullptr);
  GdiObjectRecord* record = out->Get();
  HGDIOBJ handle = record ? record->handle : nullptr;
  BITMAP bitmap = {};
  bool isBitmap = handle && GetObjectType(handle) == OBJ_BITMAP &&
                  GetObjectA(handle, sizeof(bitmap), &bitmap);
  bool isIcon = !isBitmap && handle && SkinIconInfo(static_cast<HICON>(handle)).valid;
  if (!isBitmap && !isIcon) {
    const char* title = (skin && skin->binding.defs) ? skin->binding.defs->name : "";
    std::string message = std::string(file ? file : "") + " - Failed to load.";
    ShowAlert(title, message.c_str());
  } else if (part && isBitmap) {
    if (part->width == 0) part->width = bitmap.bmWidth;
    if (part->height == 0) part->height = bitmap.bmHeight;
  }
  return out;
}

int SKINLoadMaskRegion(const char* maskFile, VYNBASESKIN* skin, LockedSharedPointer<HGDIOBJ>* out,
                       SkinPart* part) {
  if (!out || IsEmptyString(maskFile)) return 0;
  HRGN region = nullptr;
  if (LowerExtension(maskFile) == "mask") {
    char* data = nullptr;
    DWORD count = 0;
    if (ReadFileToBuffer(maskFile, &data, &count) && data && count != 0xFFFFFFFF &&
        count >= sizeof(RGNDATAHEADER)) {
      const RGNDATAHEADER* header = reinterpret_cast<const RGNDATAHEADER*>(data);
      // The rectangle count must fit the file.
      if (header->dwSize == sizeof(RGNDATAHEADER) && header->iType == RDH_RECTANGLES &&
          header->nCount <= (count - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
        DWORD bytes = sizeof(RGNDATAHEADER) + header->nCount * sizeof(RECT);
        region = ExtCreateRegion(nullptr, bytes, reinterpret_cast<const RGNDATA*>(data));
      }
    }
    MemFree(data);
  } else {
    LockedSharedPointer<GdiObjectRecord> image;
    SKINLoadPartImage(part, skin, &image, maskFile, part ? part->width : 0);
    if (image.IsSet() && image->handle) {
      region = SKINCreateRegionFromAlpha(nullptr, static_cast<HBITMAP>(image->handle));
    }
  }
  if (!region) return 0;
  CreateSharedGdiHandle(out, region);
  return 1;
}

namespace {

bool PartHasBitmap(const SkinPart& part) {
  GdiObjectRecord* record = part.image.Get();
  return record && record->handle;
}

void LoadPart(VYNBASESKIN* skin, SkinPart* part) {
  if (!part->file.IsEmpty() && *part->file.Get() && !PartHasBitmap(*part)) {
    SKINLoadPartImage(part, skin, &part->image, part->file.Get(), part->width);
  }
  HGDIOBJ mask = part->maskRegion.IsSet() ? *part->maskRegion.Get() : nullptr;
  if (!mask && !part->maskFile.IsEmpty() && *part->maskFile.Get()) {
    SKINLoadMaskRegion(part->maskFile.Get(), skin, &part->maskRegion, part);
  }
}

}  // namespace

int SKINLoadOverlays(VYNBASESKIN* skin) {
  if (!skin) return 1;
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    SkinLayer& layer = skin->layers[i];
    if (!layer.defined) continue;
    LoadPart(skin, &layer.image);
    if (PartHasBitmap(layer.image) && layer.type != kSkinLayerVector) {
      LONG frame = layer.mesh.x[3] - layer.mesh.x[0];
      if (frame > 0) layer.stateCount = std::min<LONG>(layer.image.image->width / frame, 3);
    }
  }
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    if (skin->layers[i].defined) LoadPart(skin, &skin->layers[i].client.icon);
  }
  LoadPart(skin, &skin->image);
  LoadPart(skin, &skin->imageList);
  LoadPart(skin, &skin->overlay);
  return 1;
}

int SKINGetEncoderClsid(const wchar_t* mimeType, CLSID* out) {
  if (!mimeType || !out) return -1;
  UINT count = 0, size = 0;
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) {
    return -1;
  }
  auto* codecs = static_cast<Gdiplus::ImageCodecInfo*>(MemAlloc(size));
  int index = -1;
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) == Gdiplus::Ok) {
    for (UINT i = 0; i < count; ++i) {
      if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, mimeType) == 0) {
        *out = codecs[i].Clsid;
        index = static_cast<int>(i);
        break;
      }
    }
  }
  MemFree(codecs);
  return index;
}

int SKINSaveImageToFile(const char* path, SkinGdipImage* image) {
  if (!path || !image || !image->image) return 0;
  static const struct {
    const char* extension;
    const wchar_t* mime;
  } kEncoders[] = {{"bmp", L"image/bmp"}, {"jpg", L"image/jpeg"}, {"gif", L"image/gif"},
                   {"tif", L"image/tiff"}, {"png", L"image/png"}};
  std::string extension = LowerExtension(path);
  const wchar_t* mime = nullptr;
  for (const auto& entry : kEncoders) {
    if (extension == entry.extension) mime = entry.mime;
  }
  CLSID encoder;
  if (!mime || SKINGetEncoderClsid(mime, &encoder) < 0) return 0;
  wchar_t* widePath = AnsiToWideAlloc(path, 0);
  image->status = Gdiplus::DllExports::GdipSaveImageToFile(
      static_cast<Gdiplus::GpImage*>(image->image), widePath, &encoder, nullptr);
  MemFree(widePath);
  return image->status == Gdiplus::Ok ? 1 : 0;
}

namespace {

SkinBrowserObjectLookup g_browserLookup = nullptr;

struct CaptureRecord {
  HWND captured;
  HDC memory;
  RECT capturedRect;
  LONG stop;
};

BOOL CALLBACK SKINCaptureChildWindow(HWND window, LPARAM parameter) {
  CaptureRecord* capture = reinterpret_cast<CaptureRecord*>(parameter);
  RECT client;
  if (!GetClientRect(window, &client) || IsRectEmpty(&client)) return !capture->stop;
  HBITMAP bitmap = SKINCreateCompatibleBitmap(client.bottom, capture->memory, client.right);
  if (!bitmap) return !capture->stop;
  LockedSharedPointer<GdiObjectRecord> holder;
  GdiObjectRecord::CreateShared(&holder, bitmap);
  ScopedBitmapDC memory(capture->memory, bitmap);
  SkinBrowserObjectLookup lookup = g_browserLookup;
  IUnknown* browser = lookup ? lookup(window) : nullptr;
  if (browser) {
    RECT rect = client;
    if (SUCCEEDED(OleDraw(browser, DVASPECT_CONTENT, memory.get(), &rect))) {
      RECT screen;
      GetWindowRect(window, &screen);
      LONG x = screen.left - capture->capturedRect.left;
      LONG y = screen.top - capture->capturedRect.top;
      BitBlt(capture->memory, x, y, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
    browser->Release();
  }
  return !capture->stop;
}

}  // namespace

void SKINSetBrowserObjectLookup(SkinBrowserObjectLookup lookup) {
  InterlockedExchangePointer(reinterpret_cast<PVOID*>(&g_browserLookup),
                             reinterpret_cast<PVOID>(lookup));
}

HBITMAP SKINCaptureWindow(HWND window) {
  RECT rect;
  if (!window || !GetWindowRect(window, &rect)) return nullptr;
  LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return nullptr;
  ScopedWindowDC dc(window, GetWindowDC(window));
  HBITMAP bitmap = SKINCreateCompatibleBitmap(height, dc.get(), width);
  if (!bitmap) return nullptr;
  ScopedBitmapDC memory(dc.get(), bitmap);
  CaptureRecord capture = {window, memory.get(), rect, 0};
  SKINCaptureChildWindow(window, reinterpret_cast<LPARAM>(&capture));
  EnumChildWindows(window, SKINCaptureChildWindow, reinterpret_cast<LPARAM>(&capture));
  return bitmap;
}

namespace {

constexpr char kScreenShotCoverClass[] = "VYNCC Screen Shot Cover";

RECT NormalisedBand(POINT a, POINT b) {
  RECT band = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return band;
}

}  // namespace

HBITMAP SKINTakeScreenShot() {
  static const ATOM kCoverClass = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    wc.lpszClassName = kScreenShotCoverClass;
    return RegisterClassA(&wc);
  }();
  (void)kCoverClass;
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED,
                               kScreenShotCoverClass, "", WS_POPUP, 0, 0, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!cover) return nullptr;
  // Nearly transparent: the screen shows through and the cover takes the mouse.
  SetLayeredWindowAttributes(cover, 0, 1, LWA_ALPHA);
  ShowWindow(cover, SW_SHOWNOACTIVATE);
  SetCursor(LoadCursorA(nullptr, IDC_CROSS));
  SetCapture(cover);
  ScopedWindowDC screenDC(nullptr);
  HDC screen = screenDC.get();
  HBITMAP result = nullptr;
  bool selecting = false, done = false;
  POINT anchor = {};
  RECT band = {};
  MSG msg;
  while (!done) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) {
      LogPrintf("*** CRITICAL: GetMessageExt: returned -1");
      break;
    }
    try {
      POINT cursor;
      GetCursorPos(&cursor);
      switch (msg.message) {
        case WM_LBUTTONDOWN:
          anchor = cursor;
          band = NormalisedBand(anchor, cursor);
          selecting = true;
          continue;
        case WM_MOUSEMOVE:
          if (selecting) {
            DrawFocusRect(screen, &band);
            band = NormalisedBand(anchor, cursor);
            DrawFocusRect(screen, &band);
            continue;
          }
          break;
        case WM_LBUTTONUP:
          if (selecting) {
            DrawFocusRect(screen, &band);
            band = NormalisedBand(anchor, cursor);
            LONG w = band.right - band.left, h = band.bottom - band.top;
            if (w > 0 && h > 0) {
              result = SKINCreateCompatibleBitmap(h, screen, w);
              if (result) {
                ScopedBitmapDC memory(screen, result);
                BitBlt(memory.get(), 0, 0, w, h, screen, band.left, band.top, SRCCOPY);
              }
            }
            done = true;
            continue;
          }
          break;
        case WM_KEYDOWN:
          if (msg.wParam == VK_ESCAPE) {
            if (selecting) {
              DrawFocusRect(screen, &band);
              selecting = false;
            } else {
              done = true;
            }
            continue;
          }
          break;
        default:
          break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } catch (...) {
      LogPrintf("!SKINTakeScreenShot: Unexpected exception...");
    }
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  ReleaseCapture();
  DestroyWindow(cover);
  return result;
}

// --- Drawing ---

int SKINApplyImageEffect(HBITMAP bitmap, LONG width, LONG height, LONG x, LONG y,
                         const LockedSharedPointer<GdiObjectRecord>* holder, const LONG effect[7]) {
  GdiObjectRecord* record = holder ? holder->Get() : nullptr;
  if (!record) return 0;
  if (record->processed == kImageProcessed) return 1;
  DIBSECTION dib;
  if (!SkinIsDIB32(record->handle) || !SkinIsDIB32(bitmap, &dib)) return 0;
  bool premultiplied = record->processed == kImagePremultiplied;
  LONG kind = effect ? effect[0] : 0;
  width = std::min<LONG>(width, dib.dsBm.bmWidth);
  height = std::min<LONG>(height, dib.dsBm.bmHeight);
  (void)x;
  (void)y;

  // Effect area in picture coordinates.
  LONG ax = effect ? effect[3] : 0, ay = effect ? effect[4] : 0;
  LONG aw = effect ? effect[5] : 0, ah = effect ? effect[6] : 0;
  if (ax < 0) ax = 0;
  if (ay < 0) ay = 0;
  if (aw < 0) aw = width;
  if (ah < 0) ah = height;
  if (aw == 0 || ah == 0) {
    ax = ay = 0;
    aw = width;
    ah = height;
  }
  uint32_t fore = effect ? static_cast<uint32_t>(effect[1]) : 0;
  uint32_t back = effect ? static_cast<uint32_t>(effect[2]) : 0;
  bool someTranslucent = false;
  for (LONG row = 0; row < height; ++row) {
    uint32_t* pixels = SkinDIBRow(dib, row);
    bool rowInArea = row >= ay && row < ay + ah;
    for (LONG column = 0; column < width; ++column) {
      uint32_t p = pixels[column];
      uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (a != 255) someTranslucent = true;
      bool inArea = rowInArea && column >= ax && column < ax + aw;
      if (kind & 2) {
        // Blended with a constant alpha: pixels premultiplied only.
      } else if ((kind & 4) || (kind & 8)) {
        if (inArea) {
          if (premultiplied) {
            r = Unpremultiply(r, a);
            g = Unpremultiply(g, a);
            b = Unpremultiply(b, a);
          }
          uint32_t shade = (kind & 4) ? r : g;
          uint32_t channels[3];
          for (int c = 0; c < 3; ++c) {
            uint32_t fc = (fore >> (16 - 8 * c)) & 0xFF;
            uint32_t bc = (back >> (16 - 8 * c)) & 0xFF;
            channels[c] = (((bc * shade) >> 8) * (255 - g) + fc * g) >> 8;
          }
          r = channels[0];
          g = channels[1];
          b = channels[2];
          if (premultiplied) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
          }
        }
      } else if (kind & 1) {
        uint32_t grey = (30 * r + 59 * g + 11 * b) / 100;
        r = g = b = premultiplied ? grey : grey * a / 255;
        pixels[column] = (a << 24) | (r << 16) | (g << 8) | b;
        continue;
      }
      if (!premultiplied) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
      }
      pixels[column] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  GdiFlush();
  record->processed = kImageProcessed;
  if (kind & 2) {
    record->hasAlpha = 1;
  } else if (!(kind & 8)) {
    record->hasAlpha = someTranslucent ? 1 : 0;
  }
  return 1;
}

int SKINBlitImage(HDC dc, LONG sourceX, LONG sourceY, LONG sourceWidth,
                  const LockedSharedPointer<GdiObjectRecord>* holder, LONG sourceHeight,
                  const RECT* destination) {
  GdiObjectRecord* record = holder ? holder->Get() : nullptr;
  if (!record || !record->handle || !destination) return 0;
  BITMAP bitmap = {};
  if (!GetObjectA(record->handle, sizeof(bitmap), &bitmap)) return 0;
  if (sourceWidth < 0) sourceWidth = bitmap.bmWidth - sourceX;
  if (sourceHeight < 0) sourceHeight = bitmap.bmHeight - sourceY;
  LONG width = destination->right - destination->left;
  LONG height = destination->bottom - destination->top;
  ScopedBitmapDC memory(dc, record->handle);
  if (width == sourceWidth && height == sourceHeight) {
    BitBlt(dc, destination->left, destination->top, width, height, memory.get(), sourceX, sourceY,
           SRCCOPY);
  } else {
    StretchBlt(dc, destination->left, destination->top, width, height, memory.get(), sourceX,
               sourceY, sourceWidth, sourceHeight, SRCCOPY);
  }
  return 1;
}

int SKINDrawImage(const RECT* destination, LONG sourceHeight, LONG sourceX, LONG sourceY,
                  LONG sourceWidth, const SkinPaintEffect& effect, HDC dc,
                  const LockedSharedPointer<GdiObjectRecord>* holder) {
  GdiObjectRecord* record = holder ? holder->Get() : nullptr;
  if (!record || !record->handle || !destination) return 0;
  BITMAP bitmap = {};
  if (!GetObjectA(record->handle, sizeof(bitmap), &bitmap)) return 0;
  LONG width = destination->right - destination->left;
  LONG height = destination->bottom - destination->top;
  if (sourceWidth == -1) sourceWidth = std::min<LONG>(bitmap.bmWidth, width);
  if (sourceHeight == -1) sourceHeight = std::min<LONG>(bitmap.bmHeight, height);
  SKINApplyImageEffect(static_cast<HBITMAP>(record->handle), bitmap.bmWidth, bitmap.bmHeight, 0, 0,
                       holder, record->effect);
  if (record->hasAlpha && SkinIsDIB32(record->handle)) {
    BYTE alpha = (effect.kind & 2) ? static_cast<BYTE>(effect.value) : 255;
    if (record->effect[0] & 2) alpha = static_cast<BYTE>(record->effect[1]);
    ScopedBitmapDC memory(dc, record->handle);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    return AlphaBlend(dc, destination->left, destination->top, width, height, memory.get(),
                      sourceX, sourceY, sourceWidth, sourceHeight, blend);
  }
  return SKINBlitImage(dc, sourceX, sourceY, sourceWidth, holder, sourceHeight, destination);
}

int SKINGetPartImageRect(LONG boxHeight, LONG boxWidth, SkinPart* part, RECT* out) {
  if (!part || !out) return 0;
  GdiObjectRecord* record = part->image.Get();
  if (!record || !record->handle || part->alignment == kSkinKwHidden || part->index < 0 ||
      part->width <= 0 || part->height <= 0) {
    return 0;
  }
  SetRect(out, part->area.left, part->area.top, boxWidth - part->area.right,
          boxHeight - part->area.bottom);
  if (part->alignment != kSkinKwStretched) {
    SKINAlignBox(part->height, part->width, out, &part->position, part->alignment);
  }
  OffsetRect(out, part->offsetLeft, part->offsetTop);
  return 1;
}

int SKINDrawPart(const RECT* box, LONG boxHeight, SkinPart* part, LONG boxWidth, LONG layer,
                 DWORD state, const SkinPaintEffect& effect, HDC dc) {
  if (!part) return 0;
  GdiObjectRecord* record = part->image.Get();
  if (!record || !record->handle) return 0;
  RECT destination;
  if (layer >= 0 && box) {
    if (!SKINGetPartImageRect(box->bottom - box->top, box->right - box->left, part, &destination)) {
      return 0;
    }
    OffsetRect(&destination, box->left, box->top);
  } else if (!SKINGetPartImageRect(boxHeight, boxWidth, part, &destination)) {
    return 0;
  }
  if ((layer >= 0 || part->stateRelative) && (state & 0xFFFF) == 2) {
    OffsetRect(&destination, 1, 1);
  }
  HGDIOBJ mask = part->maskRegion.IsSet() ? *part->maskRegion.Get() : nullptr;
  HGDIOBJ clip = part->clipRegion.IsSet() ? *part->clipRegion.Get() : nullptr;
  if (mask && !clip) {
    LONG clipWidth = destination.right - destination.left - part->maskPosition.left -
                     part->maskPosition.right;
    LONG clipHeight = destination.bottom - destination.top - part->maskPosition.top -
                      part->maskPosition.bottom;
    HRGN built = CreateRectRgn(0, 0, 0, 0);
    RECT window = {0, 0, clipWidth, clipHeight};
    RECT bounds;
    GetRgnBox(static_cast<HRGN>(mask), &bounds);
    SIZE imageSize = {bounds.right, bounds.bottom};
    SKINBuildMeshRegion(imageSize, &window, built, static_cast<HRGN>(mask), part->maskVertex.x,
                        part->maskVertex.y);
    RECT builtBox;
    if (GetRgnBox(built, &builtBox) != NULLREGION) {
      SkinClipRegionToSize(built, clipWidth, clipHeight);
      CreateSharedGdiHandle(&part->clipRegion, built);
      clip = built;
    } else {
      DeleteObject(built);
    }
  }
  int saved = 0;
  if (clip) {
    saved = SaveDC(dc);
    POINT origin = {};
    GetViewportOrgEx(dc, &origin);
    LONG dx = destination.left + part->maskPosition.left + origin.x;
    LONG dy = destination.top + part->maskPosition.top + origin.y;
    OffsetRgn(static_cast<HRGN>(clip), dx, dy);
    ExtSelectClipRgn(dc, static_cast<HRGN>(clip), RGN_AND);
    OffsetRgn(static_cast<HRGN>(clip), -dx, -dy);
  }
  int result = 0;
  std::string extension = LowerExtension(part->file.Get());
  if (extension == "ico" || extension == "icon") {
    result = SKINDrawIcon(part->height, part->width, dc, static_cast<HICON>(record->handle),
                          destination.left, destination.top);
  } else if (part->alignment == kSkinKwTiled) {
    SKINDrawTiled(part, &destination, effect, dc);
  } else {
    SKINDrawImage(&destination, part->height, part->width * part->index, 0, part->width, effect,
                  dc, &part->image);
  }
  if (saved) RestoreDC(dc, saved);
  return result;
}

int SKINDrawSelectedBitmap(HDC memoryDC, HDC dc, const RECT* destination) {
  if (!memoryDC || !dc || !destination) return 0;
  // The DC's bitmap is drawn from while a placeholder stands in for it.
  ScopedGdiObject placeholder(CreateCompatibleBitmap(memoryDC, 1, 1));
  ScopedSelectObject swap(memoryDC, placeholder.get());
  LockedSharedPointer<GdiObjectRecord> holder;
  GdiObjectRecord::CreateShared(&holder, swap.old());
  holder->ownsHandle = 0;
  holder->processed = kImageProcessed;
  return SKINDrawImage(destination, -1, 0, 0, -1, SkinPaintEffect(), dc, &holder);
}

int SKINDrawIcon(LONG height, LONG width, HDC dc, HICON icon, LONG x, LONG y) {
  if (!icon) return 0;
  if (height < 0 || width < 0) {
    SkinIconInfo icons(icon);
    if (icons.valid) {
      BITMAP bitmap = {};
      HBITMAP source = icons.info.hbmColor ? icons.info.hbmColor : icons.info.hbmMask;
      if (source && GetObjectA(source, sizeof(bitmap), &bitmap)) {
        if (width < 0) width = bitmap.bmWidth;
        if (height < 0) height = icons.info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
      }
    }
  }
  if (width <= 0 || height <= 0) return 0;
  SkinMemoryDC memory;
  RECT source = {x, y, x + width, y + height};
  if (!SKINCreateMemoryDC(dc, &memory, width, height, &source, nullptr)) return 0;
  DrawIconEx(memory.dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  RECT destination = {x, y, x + width, y + height};
  SKINDrawSelectedBitmap(memory.dc, dc, &destination);
  return 1;
}

int SKINDrawTiled(SkinPart* part, const RECT* destination, const SkinPaintEffect& effect, HDC dc) {
  if (!part || !destination) return 0;
  GdiObjectRecord* record = part->image.Get();
  if (!record || !record->handle) return 0;
  LONG width = part->width > 0 ? part->width : record->width;
  LONG height = part->height > 0 ? part->height : record->height;
  if (width <= 0 || height <= 0) return 0;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, destination->left, destination->top, destination->right,
                    destination->bottom);
  for (LONG top = destination->top; top < destination->bottom; top += height) {
    for (LONG left = destination->left; left < destination->right; left += width) {
      RECT tile = {left, top, left + width, top + height};
      SKINDrawImage(&tile, height, width * std::max<LONG>(part->index, 0), 0, width, effect, dc,
                    &part->image);
    }
  }
  RestoreDC(dc, saved);
  return 1;
}
