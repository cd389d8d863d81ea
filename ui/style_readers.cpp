// Behaviour style readers: "-vyn" property names and the skin parts they set.
#include "ui/style_readers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/heap.h"
#include "runtime/macro_table.h"
#include "runtime/path_resolve.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "ui/mirel_defs.h"
#include "ui/motion.h"
#include "ui/skin_defs.h"

namespace {

// Doubled dashes outside double quotes become one.
std::string CollapseDashes(const std::string& text) {
  // Compares with the last character written, so a run of dashes of whatever length shrinks to
  // one. The quotes themselves are copied and switch the rule off between them.
  std::string out;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '-' && !out.empty() && out.back() == '-') continue;
    out += c;
  }
  return out;
}

bool Read(const StyleValues& values, const char* prefix, const char* property, LONG layer,
          std::string* out) {
  std::string name;
  if (!values.text || !SKINFormatStyleName(property, &name, "-vyn", prefix, layer)) return false;
  // Read into a local first, so that a callback which writes something and then fails leaves the
  // caller's text as it was.
  std::string value;
  if (!values.text(values.context, name.c_str(), &value)) return false;
  *out = value;
  return true;
}

}  // namespace

int SKINFormatStyleName(const char* property, std::string* out, const char* vyn,
                        const char* prefix, LONG layer) {
  // Null texts are refused but empty ones are not: an empty prefix gives "-vyn--image-file", which
  // collapses to "-vyn-image-file". Prefix "bar" with layer 2 gives "-vyn-bar-layer2-image-file".
  if (!property || !out || !vyn || !prefix) return 0;
  char number[16] = {};
  if (layer >= 0) snprintf(number, sizeof(number), "layer%ld-", static_cast<long>(layer));
  *out = CollapseDashes(std::string(vyn) + "-" + prefix + "-" + number + property);
  return 1;
}

bool StyleText(const StyleValues& values, const char* prefix, const char* property, LONG layer,
               std::string* out) {
  return Read(values, prefix, property, layer, out);
}

bool StyleInteger(const StyleValues& values, const char* prefix, const char* property, LONG layer,
                  LONG* out) {
  std::string name;
  // A given integer callback decides alone: when it answers false, the text is not tried as a
  // second source.
  if (values.integer) {
    return SKINFormatStyleName(property, &name, "-vyn", prefix, layer) &&
           values.integer(values.context, name.c_str(), out);
  }
  std::string text;
  if (!Read(values, prefix, property, layer, &text) || text.empty()) return false;
  char* end = nullptr;
  long value = strtol(text.c_str(), &end, 10);
  // Digits at the start are enough: "12px" reads as 12, while "px" moves the end pointer nowhere
  // and counts as unreadable.
  if (end == text.c_str()) return false;
  *out = value;
  return true;
}

bool StylePath(const StyleValues& values, const char* prefix, const char* property, LONG layer,
               std::string* out) {
  std::string text;
  // An empty text counts as missing, so it cannot clear a path that is already set.
  if (!Read(values, prefix, property, layer, &text) || text.empty()) return false;
  *out = ExpandStylePath(text);
  return true;
}

std::string ExpandStylePath(const std::string& text) {
  char* buffer = static_cast<char*>(MemAlloc(text.size() + 1));
  memcpy(buffer, text.data(), text.size());
  // The expansion may hand back another buffer, so the pointer is replaced by the result, and that
  // is the one freed below.
  buffer = ExpandMacros(buffer, nullptr, nullptr, kMacroExpandGrow);
  // The expanded text moves to a second buffer with spare room, because resolving can lengthen it.
  // ResolvePath gets the addresses of pointer and size, so the free afterwards uses whatever
  // `path` holds by then.
  size_t room = strlen(buffer) + kPathSpareRoom + 1;
  char* path = static_cast<char*>(MemAlloc(room));
  strcpy(path, buffer);
  MemFree(buffer);
  ResolvePath(&path, &room, nullptr);
  std::string resolved = path;
  MemFree(path);
  return resolved;
}

int ReadImageEffect(const StyleValues& values, const char* prefix, SkinColorEffect* effect,
                    LONG layer) {
  std::string type;
  if (!effect || !Read(values, prefix, "image-effect-type", layer, &type)) return 0;
  static const struct {
    const char* word;
    LONG flag;
  } kTypes[] = {{"acb", 2}, {"gcb", 1}, {"mcb", 4}, {"dlb", 8}};
  const char* found = nullptr;
  // The order of the table decides, not the order in the text: "gcb acb" is taken as acb. The flag
  // is added to `kind`, so bits set earlier stay.
  for (const auto& t : kTypes) {
    if (StrFindToken(type.c_str(), t.word, 1)) {
      effect->kind |= t.flag;
      found = t.word;
      break;
    }
  }
  if (!found) return 0;
  if (strcmp(found, "acb") == 0) {
    // Without an alpha property the effect gets the full 255. The type gcb has no branch here, as
    // it reads no further values.
    effect->color1 = 255;
    LONG percent = 0;
    if (StyleInteger(values, prefix, "image-effect-acb-alpha", layer, &percent)) {
      effect->color1 = PercentToByteScale(static_cast<int>(percent));
    }
  } else if (strcmp(found, "mcb") == 0 || strcmp(found, "dlb") == 0) {
    char name[64];
    std::string colour;
    // The type word is part of the property name, as in "image-effect-mcb-color-fore". A missing
    // colour keeps the one already in the effect.
    snprintf(name, sizeof(name), "image-effect-%s-color-fore", found);
    if (Read(values, prefix, name, layer, &colour)) {
      effect->color1 = static_cast<LONG>(ParseColorARGB(colour.c_str()));
    }
    snprintf(name, sizeof(name), "image-effect-%s-color-back", found);
    if (Read(values, prefix, name, layer, &colour)) {
      effect->color2 = static_cast<LONG>(ParseColorARGB(colour.c_str()));
    }
  }
  return 1;
}

int ReadImageStyles(const StyleValues& values, SkinPart* image, const char* prefix, LONG layer) {
  std::string file;
  // The file is the gate: without it the other image properties are not read and the part stays
  // untouched. Past it, the results of the single reads are ignored, since a missing value leaves
  // its field alone.
  if (!image || !StylePath(values, prefix, "image-file", layer, &file) || file.empty()) return 0;
  image->file.Assign(file.c_str());
  ReadImageEffect(values, prefix, &image->effect, layer);
  StyleInteger(values, prefix, "image-offsetleft", layer, &image->offsetLeft);
  StyleInteger(values, prefix, "image-offsettop", layer, &image->offsetTop);
  StyleInteger(values, prefix, "image-width", layer, &image->width);
  StyleInteger(values, prefix, "image-height", layer, &image->height);
  StyleInteger(values, prefix, "image-index", layer, &image->index);
  std::string text;
  if (Read(values, prefix, "image-area", layer, &text)) SKINParseRect(text.c_str(), &image->area);
  // Unlike the fields above, the alignment is reset when the page gives none, so an earlier value
  // does not survive.
  image->alignment = kSkinKwLeftCenter;
  if (Read(values, prefix, "image-alignment", layer, &text)) {
    image->alignment = SKINParseKeyword(text.c_str(), kSkinKwLeftCenter);
  }
  if (Read(values, prefix, "image-position", layer, &text)) {
    int x = 0, y = 0;
    ParseIntPair(text.c_str(), &x, &y);
    image->position = POINT{x, y};
    // A position wins over an alignment, even one given in the same style: "10,20" places the
    // image at that point and clears the alignment just read.
    image->alignment = 0;
  }
  return 1;
}

int ReadLayersStyle(VYNBASESKIN* skin, const StyleValues& values, const char* prefix,
                    SIZE element) {
  if (!skin) return 0;
  SkinLayer& first = skin->layers[0];
  // No image file is not a failure: the skin keeps its layers and the answer is 1.
  if (!ReadImageStyles(values, &first.image, prefix)) return 1;
  std::string file;
  RECT source = {};
  DWORD flags = 0;
  SKINParseImageSpec(&file, first.image.file.Text(), &source, &flags, nullptr);
  if (file.empty()) return 0;
  first.defined = 1;
  SKINSetLayerSize(&first, element.cx, element.cy);
  LONG layers = 1;
  StyleInteger(values, prefix, "layers", -1, &layers);
  // Kept between 1 and kSkinMaxLayers, so the count cannot run past the layer array: a page's 0 or
  // -3 becomes 1.
  layers = std::max<LONG>(1, std::min<LONG>(layers, kSkinMaxLayers));
  skin->layerCount = layers;
  // With one layer the image text stays as the page wrote it; the rewriting below is needed just
  // for the cuts.
  if (layers <= 1) return 1;
  char text[MAX_PATH * 2 + 64];
  snprintf(text, sizeof(text), "\"%s\", %ld, %ld, %ld, %ld", file.c_str(),
           static_cast<long>(source.left), static_cast<long>(source.top),
           static_cast<long>(source.right), static_cast<long>(source.bottom));
  first.image.file.Assign(text);
  const LONG height = source.bottom - source.top;
  for (LONG i = 1; i < layers; ++i) {
    SkinLayer& layer = skin->layers[i];
    // The copy brings along the size, effect and other settings of the first layer; then its image
    // text is replaced by the layer's own cut.
    SKINCopyLayer(&layer, first);
    // The cuts step down by the element's height and keep the height of the first source
    // rectangle. With a source of 0,0,100,20 and an element 20 high, layer 2 gets 0,40,100,60.
    LONG top = source.top + i * element.cy;
    snprintf(text, sizeof(text), "\"%s\", %ld, %ld, %ld, %ld", file.c_str(),
             static_cast<long>(source.left), static_cast<long>(top), static_cast<long>(source.right),
             static_cast<long>(top + height));
    layer.image.file.Assign(text);
  }
  return 1;
}

void ReadImageIndexStyles(VYNBASESKIN* skin, const StyleValues& values, const char* prefix) {
  if (!skin) return;
  StyleInteger(values, prefix, "image-index", -1, &skin->image.index);
  // Property names count layers from 1 while the array starts at 0: "layer1-image-index" sets
  // layers[0]. The second bound guards the array should layerCount be larger than it.
  for (LONG n = 1; n <= skin->layerCount && n <= kSkinMaxLayers; ++n) {
    StyleInteger(values, prefix, "image-index", n, &skin->layers[n - 1].client.icon.index);
  }
}

LONG StyleZOrderFromText(const char* text, LONG current) {
  static const char* const kWords[] = {"none",          "replace-all", "replace-content",
                                       "replace-background", "below-content", "below-flow",
                                       "above-flow",    "above-content", "window-top"};
  if (!text) return current;
  const char* best = nullptr;
  LONG order = current;
  // The index in kWords is the z-order value itself, so the order of the table must not change.
  // The word standing earliest in the text wins: "window-top none" gives 8, although "none" comes
  // first in the table.
  for (LONG i = 0; i < 9; ++i) {
    const char* at = StrFindToken(text, kWords[i], 1);
    if (at && (!best || at < best)) {
      best = at;
      order = i;
    }
  }
  return order;
}

LONG ResolveBehaviorState(LONG* forced, bool over, bool down, LONG current) {
  if (!forced || *forced == -2) return current;
  if (*forced == -1) {
    *forced = -2;
    // With both flags set the first call gives 2. As the forced state is now -2, the next call
    // returns `current` whatever the flags say.
    return down ? 2 : (over ? 1 : 0);
  }
  return *forced;
}
