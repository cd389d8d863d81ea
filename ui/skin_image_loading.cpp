// Skin images: loading image references through the load cache, part
// images, mask regions and overlays.
#include "ui/skin_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "package/load_cache.h"
#include "runtime/element_settings.h"
#include "runtime/heap.h"
#include "runtime/hook_slot.h"
#include "runtime/keyed_list.h"
#include "runtime/locks.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "runtime/text.h"
#include "ui/mirel_defs.h"
#include "ui/motion.h"
#include "ui/skin_defs.h"
#include "ui/skin_draw.h"
#include "ui/skin_image_internal.h"
#include "ui/skin_paint.h"

namespace {

// --- Load cache entries ---

int __stdcall ReleaseCachedImage(LLITEM* node, void* /*context*/) {
  if (!LLITEM::IsValid(node)) return 0;
  HGDIOBJ handle = node->data;
  // The node lets go of the handle before it is destroyed, so it never points at a dead object.
  node->data = nullptr;
  DestroyGdiHandle(&handle);
  return 1;
}

// Cache types are 1 for icons and 2 for cursors. Anything else, 0 in practice, is a bitmap.
UINT ImageTypeOf(DWORD cacheType) {
  return cacheType == 1 ? IMAGE_ICON : cacheType == 2 ? IMAGE_CURSOR : IMAGE_BITMAP;
}

// The cache and each record own separate handles, so either can be destroyed without harming the
// other. This makes the copy in both directions, and returns null when there is nothing to copy or
// the copy fails.
HANDLE CopyHandleOf(HANDLE handle, DWORD cacheType) {
  if (!handle) return nullptr;
  if (cacheType == 0) return SKINCopyBitmap(static_cast<HBITMAP>(handle));
  return CopyImage(handle, ImageTypeOf(cacheType), 0, 0, LR_CREATEDIBSECTION);
}

HookSlot<SkinHostHooks> g_hostHooks;

// Files whose failure was reported already (bounded: a page that names
// endless missing pictures cannot grow it without limit).
constexpr size_t kReportedImagesLimit = 512;

// Touch the set only while holding ReportedImagesLock.
std::set<std::string>& ReportedImages() {
  static std::set<std::string> reported;
  return reported;
}

CriticalSection& ReportedImagesLock() {
  // Never deleted, so the lock stays usable while static objects are destroyed at exit.
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

// A part image that failed to load is reported once per store and file:
// to the log, and to the host's alert hook when one is installed. Loading
// runs while windows and elements paint, so nothing here waits for the
// user (a modal box opened inside WM_PAINT stops the page).
void ReportFailedImage(const char* title, const char* file) {
  const std::string name = file ? file : "";
  {
    // The guard covers just the set. The log and the host's hook below run after it is released.
    SectionLock guard(ReportedImagesLock());
    std::set<std::string>& reported = ReportedImages();
    // The line break keeps pairs apart that would otherwise join to the same text, such as "ab"
    // with "c" and "a" with "bc".
    const std::string key = std::string(title ? title : "") + '\n' + name;
    if (reported.count(key)) return;
    // The whole set is dropped at the limit, so files reported earlier can be reported once more.
    if (reported.size() >= kReportedImagesLimit) reported.clear();
    reported.insert(key);
  }
  const std::string message = name + " - Failed to load.";
  LogPrintf("!SKINLoadPartImage: %s: %s", title ? title : "", message.c_str());
  SkinHostHooks hooks = g_hostHooks.Get();
  // The hook gets the title as passed in, which may be null. Only the key and the log line replace
  // null with an empty string.
  if (hooks.alert) hooks.alert(hooks.context, title, message.c_str());
}

}  // namespace

// --- Loading ---

char* SKINStripCSSUrl(char* text) {
  if (!text) return text;
  // Trimming comes first so that a url wrapper stands at the very start of the text.
  StrTrim(text);
  return StripCSSUrl(text);
}

int SKINCopyImageEffect(const LONG effect[7], GdiObjectRecord* record) {
  if (!effect || !record) return 0;
  // The count comes from the record's array, since the 7 in the parameter is not enforced. The
  // caller must supply at least that many values.
  memcpy(record->effect, effect, sizeof(record->effect));
  return 1;
}

SkinHostHooks SKINSetHostHooks(const SkinHostHooks& hooks) { return g_hostHooks.Install(hooks); }
SkinHostHooks SKINGetHostHooks() { return g_hostHooks.Get(); }

// After this, a file that still fails is reported again at its next load.
void SKINForgetReportedImages() {
  SectionLock guard(ReportedImagesLock());
  ReportedImages().clear();
}

// Splits the reference into path and options, looks the resolved path up in the cache, and decodes
// the file when that gives nothing. A non-null out receives a new record even on failure, so
// callers test the record's handle and not the pointer. A motion is returned only when one was
// asked for, the options describe one and the image loaded.
LockedSharedPointer<GdiObjectRecord>* SKINLoadImage(const char* reference,
                                                    LockedSharedPointer<GdiObjectRecord>* out,
                                                    LONG iconSize, const SkinColorEffect* effect,
                                                    VYNMOTION** motion) {
  if (motion) *motion = nullptr;
  if (!out) return out;
  GdiObjectRecord::CreateShared(out, nullptr);
  if (IsEmptyString(reference)) return out;
  GdiObjectRecord* record = out->Get();

  // Reference: path[,x,y,w,h][,center ...]
  char* text = StrDuplicate(reference, 0);
  SKINStripCSSUrl(text);
  // The path ends at the first comma, so a file name containing one cannot be loaded.
  char* comma = strchr(text, ',');
  RECT crop = {};
  LONG centre = 0;
  VYNMOTION* made = nullptr;
  if (comma) {
    *comma = 0;
    const char* options = comma + 1;
    while (*options == ' ') ++options;
    const char* words = options;
    // A box is recognised only when the options start with a digit. Otherwise all of them are read
    // as words.
    if (isdigit(static_cast<unsigned char>(*options))) {
      LONG quad[4];
      ParseIntQuad(quad, options);
      // The box gives a corner and a size: "10,20,30,40" becomes the rectangle 10, 20, 40, 60.
      SetRect(&crop, quad[0], quad[1], quad[0] + quad[2], quad[1] + quad[3]);
      // The words follow the box after a further comma.
      RECT box;
      words = SKINParseRect(options, &box);
    }
    if (StrFindToken(options, "center", 1)) centre = 1;
    if (motion && words) made = SKINParseMotionOptions(words);
  }
  size_t pathSize = strlen(text) + MAX_PATH + 3;
  char* path = static_cast<char*>(MemAlloc(pathSize));
  strcpy(path, text);
  MemFree(text);
  // Expansion can outgrow the buffer, so the returned pointer replaces path, and the size is
  // measured again before ResolvePath.
  path = ExpandMacros(path, nullptr, nullptr, kMacroExpandGrow);
  StrTrim(path);
  pathSize = strlen(path) + 1;
  ResolvePath(&path, &pathSize, nullptr);
  // Taken after expansion and resolving, so a macro may supply the file name with its extension.
  std::string extension = SkinLowerExtension(path);

  HANDLE handle = nullptr;
  DWORD flags = 0;
  DWORD cacheType = 0;
  {
    // Found and copied under one hold of the cache's lock: an expiry pass
    // cannot remove the node in between.
    KeyedListLock lock(LoadCacheList());
    LLITEM* cached = LoadCacheFind(path);
    if (cached) {
      // The entry's size field holds no byte count but two packed values: flags in the low 16 bits
      // and the cache type above them. 0x10001 is an icon with flags 1.
      DWORD word = static_cast<DWORD>(LoadCacheEntrySize(cached));
      flags = word & 0xFFFF;
      cacheType = word >> 16;
      handle = CopyHandleOf(cached->data, cacheType);
    }
  }
  if (!handle) {
    // A cached entry whose copy failed also arrives here, with its values already read. They must
    // not carry over to the new decode.
    flags = 0;
    cacheType = 0;
    if (extension == "ico" && StrIStr(path, "#system.ico")) {
      // The file is whatever precedes the marker: "tool.exe#system.ico" asks for the icon of
      // tool.exe.
      std::string file(path, StrIStr(path, "#system.ico") - path);
      handle = SKINGetFileIcon(iconSize < 17, file.c_str());
      cacheType = 1;
    } else if (extension == "bmp" || extension == "png" || extension == "ico" ||
               extension == "cur") {
      char* data = nullptr;
      DWORD count = 0;
      // A count of 0xFFFFFFFF is treated as a failed read.
      if (ReadFileToBuffer(path, &data, &count) && data && count != 0xFFFFFFFF) {
        MemoryImage reader(data, count);
        if (extension == "bmp") {
          handle = SKINDecodeBMP(&reader);
          flags = 1;
        } else if (extension == "png") {
          LONG alpha = 0;
          handle = SKINDecodePNG(&alpha, count, data);
          // Bit 2 is the one read back below, as the record's hasAlpha. It travels through the
          // cache because a cached bitmap is not decoded again.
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
        // The cache keeps this copy and the record keeps the decoded handle. If copying fails, the
        // image is still returned and merely not cached.
        HANDLE copy = CopyHandleOf(handle, cacheType);
        if (copy) {
          KeyedListLock lock(LoadCacheList());
          LLITEM* node = LoadCacheAdd(path, copy, flags + cacheType * 0x10000,
                                      kSkinImageCacheLifetime);
          if (node) {
            // From here the node owns the copy and frees it through the callback. Without a node
            // nobody would, hence the explicit destroy in the other branch.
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
    // The PNG decoder delivers premultiplied pixels. This goes by extension, so it holds for
    // cached copies as well.
    record->processed = extension == "png" ? kImagePremultiplied : kImageRaw;
    record->hasAlpha = (flags & 2) ? 1 : 0;
    record->centre = centre;
    // The values are read onwards from the address of kind, so the layout of SkinColorEffect must
    // match the record's effect array.
    if (effect) SKINCopyImageEffect(&effect->kind, record);
    // The cache received the full picture above, so references with different boxes share one
    // entry. An empty box, with zero width or height, keeps the whole picture.
    if (!IsRectEmpty(&crop) && (extension == "png" || extension == "bmp") && cacheType == 0) {
      LONG width = crop.right - crop.left, height = crop.bottom - crop.top;
      HBITMAP cropped = SKINCreateBitmapLike(height, nullptr, static_cast<HBITMAP>(handle), width);
      if (cropped) {
        {
          // This scope must close before Attach, so that the DC has released the bitmap by the
          // time the record takes it. The blit reads the full picture through out, which is why
          // the record keeps its old handle until then.
          ScopedBitmapDC memory(nullptr, cropped);
          RECT destination = {0, 0, width, height};
          SKINBlitImage(memory.get(), crop.left, crop.top, width, out, height, &destination);
        }
        // Saved because the new Attach would not carry the pixel state over by itself.
        LONG processed = record->processed;
        record->Attach(cropped);
        // The copy carries the same pixels: premultiplied when they were.
        record->processed = processed;
      }
    }
  } else {
    LogPrintf("SKINLoadImage: Unable to load \"%s\", Size: %d", path, static_cast<int>(iconSize));
  }
  if (made && handle) {
    // The motion plays the record as loaded (cropped when asked).
    made->image = *out;
    // A position of -1 on both axes stands for centring.
    if (centre) made->x = made->y = -1;
    made->frameCount = VYNMotionCountFrames(made);
    *motion = made;
  } else if (made) {
    VYNMotionRelease(made);
  }
  MemFree(path);
  return out;
}

// Loads through SKINLoadImage with the part's colour effect, then inspects what arrived. A missing
// or unusable handle is reported, and out is returned all the same.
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
  // Icons and cursors are not GDI objects, so GetObjectType cannot recognise them and they need a
  // test of their own.
  bool isIcon = !isBitmap && handle && ScopedIconInfo(static_cast<HICON>(handle)).valid;
  if (!isBitmap && !isIcon) {
    const char* title = (skin && skin->binding.defs) ? skin->binding.defs->name : "";
    ReportFailedImage(title, file);
  } else if (part && isBitmap) {
    // Only sizes left at 0 take the picture's. A size already set is kept.
    if (part->width == 0) part->width = bitmap.bmWidth;
    if (part->height == 0) part->height = bitmap.bmHeight;
  }
  return out;
}

// Takes a region either from stored region data in a .mask file or from the alpha of a picture. It
// returns 1 only when out was given a region, and leaves out alone otherwise.
int SKINLoadMaskRegion(const char* maskFile, VYNBASESKIN* skin, LockedSharedPointer<HGDIOBJ>* out,
                       SkinPart* part) {
  if (!out || IsEmptyString(maskFile)) return 0;
  HRGN region = nullptr;
  if (SkinLowerExtension(maskFile) == "mask") {
    char* data = nullptr;
    DWORD count = 0;
    if (ReadFileToBuffer(maskFile, &data, &count) && data && count != 0xFFFFFFFF &&
        count >= sizeof(RGNDATAHEADER)) {
      const RGNDATAHEADER* header = reinterpret_cast<const RGNDATAHEADER*>(data);
      // The rectangle count must fit the file.
      if (header->dwSize == sizeof(RGNDATAHEADER) && header->iType == RDH_RECTANGLES &&
          header->nCount <= (count - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
        // The count was checked by division because nCount * 16 could wrap around in 32 bits. A
        // 64-byte file has room for (64 - 32) / 16 = 2 rectangles. Bytes beyond the counted ones
        // are ignored.
        DWORD bytes = sizeof(RGNDATAHEADER) + header->nCount * sizeof(RECT);
        region = ExtCreateRegion(nullptr, bytes, reinterpret_cast<const RGNDATA*>(data));
      }
    }
    MemFree(data);
  } else {
    LockedSharedPointer<GdiObjectRecord> image;
    // Passing the part means that a mask picture also fills in a width or height that is still 0.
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

// Loads only what is absent, so repeated calls are cheap for loaded parts, while a failed picture
// is tried again. The picture goes before the mask, so its size is the first to fill the part's
// empty dimensions.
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

// Loads the pictures of the defined layers, then their client icons, then the skin's own three
// parts. The result is 1 even for a null skin or failed loads, so it tells nothing about success.
int SKINLoadOverlays(VYNBASESKIN* skin) {
  if (!skin) return 1;
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    SkinLayer& layer = skin->layers[i];
    if (!layer.defined) continue;
    LoadPart(skin, &layer.image);
    if (PartHasBitmap(layer.image) && layer.type != kSkinLayerVector) {
      LONG frame = layer.mesh.x[3] - layer.mesh.x[0];
      // The states lie side by side in the picture, each as wide as the layer's mesh. With a frame
      // of 20, a width of 50 gives 2 states, and a width of 100 gives 5, cut to 3.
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
