// Skins of the skin-painting behaviour kinds read from element properties
// (see behavior_skin_kinds.h).
#include "ui/behavior_skin_kinds.h"

#include <cstring>

#include "runtime/charset.h"
#include "runtime/element_settings.h"
#include "runtime/heap.h"
#include "runtime/paths.h"
#include "runtime/records.h"
#include "ui/behavior_element.h"
#include "ui/motion.h"
#include "ui/skin_image.h"

namespace {

// The context is the element that ElementStyleValues stored. The text comes back as a heap block
// this function owns, so it is copied into value first and then freed. False means the property is
// absent, and value is then left alone.
bool ElementStyleText(void* context, const char* name, std::string* value) {
  char* text = VYNGetElementString(AnsiToWide(name).c_str(), static_cast<IDispatch*>(context), nullptr, 0, nullptr);
  if (!text) return false;
  *value = text;
  MemFree(text);
  return true;
}

// A number alone cannot tell an absent property from one that is 0, so ElementPropertyText is
// asked first, with no output, just for presence. When it is absent, value keeps what the caller
// put there.
bool ElementStyleInteger(void* context, const char* name, LONG* value) {
  IDispatch* element = static_cast<IDispatch*>(context);
  const std::wstring wide = AnsiToWide(name);
  if (!ElementPropertyText(element, wide.c_str(), nullptr)) return false;
  *value = VYNGetElementInt(wide.c_str(), *value, element);
  return true;
}

// A dot counts only after the last slash, so "C:\pics.d\noextension" has no extension, while
// "photo.JPG" gives "jpg".
std::string LowerExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  // tolower takes only unsigned char values or EOF; a plain negative char would be undefined.
  for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

StyleValues ElementStyleValues(IDispatch* element) {
  StyleValues values;
  values.context = element;
  values.text = ElementStyleText;
  values.integer = ElementStyleInteger;
  return values;
}

void ReadKindLayers(VYNBASESKIN* skin, IDispatch* element, const std::string& prefix, SIZE element_size) {
  if (!skin || !element) return;
  ReadLayersStyle(skin, ElementStyleValues(element), prefix.c_str(), element_size);
}

// A skin from a class keeps its layers and image settings; only the icon step at the end runs for
// it. That step comes last because it needs the image text and the first layer's size, both read
// here.
std::string ReadImageKindStyles(VYNBASESKIN* skin, IDispatch* element, const std::string& prefix,
                                SIZE element_size, bool from_class) {
  if (!skin || !element) return {};
  std::string handed;
  if (!from_class) {
    const StyleValues values = ElementStyleValues(element);
    ReadLayersStyle(skin, values, prefix.c_str(), element_size);
    SkinPart& image = skin->image;
    // These defaults go in before ReadImageStyles, so that the page's own properties can still
    // replace them.
    image.offsetLeft = image.offsetTop = 0;
    image.width = element_size.cx;
    image.height = element_size.cy;
    image.index = 0;
    if (ReadImageStyles(values, &image, prefix.c_str())) handed = ImageElementSource(image.file.Text());
  }
  LoadSystemIconImage(skin, skin->image.file.Text());
  return handed;
}

std::string ImageElementSource(const char* image_text) {
  // A file's shell icon is the skin's to draw.
  if (!image_text || !*image_text || strstr(image_text, "#system.icon")) return {};
  std::string file;
  RECT source = {};
  DWORD flags = 0;
  SKINParseImageSpec(&file, image_text, &source, &flags, nullptr);
  if (file.empty() || !IsAbsolutePath(file.c_str())) return {};
  const std::string extension = LowerExtension(file);
  // A path without an extension passes this test and is handed to the element too.
  if (extension == "ico" || extension == "png" || extension == "bmp") return {};
  return file;
}

namespace {

// The image text is parsed before comparing, so quotes and a source rectangle do not hide a match.
// Case is ignored.
bool NamesFile(const SkinPart& part, const std::string& file) {
  const char* text = part.file.Text();
  if (!text || !*text) return false;
  std::string named;
  RECT source = {};
  DWORD flags = 0;
  SKINParseImageSpec(&named, text, &source, &flags, nullptr);
  return _stricmp(named.c_str(), file.c_str()) == 0;
}

}  // namespace

void ForgetSkinPicture(VYNBASESKIN* skin, const std::string& file) {
  if (!skin || file.empty()) return;
  if (NamesFile(skin->image, file)) skin->image.file.Assign("");
  // The walk stops at kSkinMaxLayers even if layerCount is larger. Only each layer's image is
  // compared, not its other parts.
  for (LONG i = 0; i < skin->layerCount && i < kSkinMaxLayers; ++i) {
    if (NamesFile(skin->layers[i].image, file)) skin->layers[i].image.file.Assign("");
  }
}

bool LoadSystemIconImage(VYNBASESKIN* skin, const char* image_text) {
  if (!skin || !image_text) return false;
  const char* marker = strstr(image_text, "#system.icon");
  if (!marker) return false;
  const SkinLayer& first = skin->layers[0];
  if (first.image.image.IsSet() && first.image.image->handle) return false;
  const std::string text(image_text);
  // Cutting at the last '#' keeps one inside the path: "C:\a#b.exe#system.icon" gives
  // "C:\a#b.exe".
  const size_t hash = text.find_last_of('#');
  std::string file = text.substr(0, hash);
  // The file may be quoted like any image text.
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  if (file.empty()) return false;
  // A first layer without a size (0 by 0) also counts as small.
  const bool small = first.image.width <= 16 && first.image.height <= 16;
  HICON icon = SKINGetFileIcon(small ? TRUE : FALSE, file.c_str());
  if (!icon) return false;
  skin->image.image.Attach(new GdiObjectRecord(icon));
  // A size already set stays; only a 0 is filled in, with 16 for the small icon or 32 for the
  // other.
  if (!skin->image.width) skin->image.width = small ? 16 : 32;
  if (!skin->image.height) skin->image.height = small ? 16 : 32;
  return true;
}
