// Skin definitions: keys of a class store read into a skin record.
#include "ui/skin_defs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/charset.h"
#include "runtime/keyed_list.h"
#include "runtime/text.h"
#include "ui/mirel_defs.h"

namespace {

// One keyword of a class file and the number that SKINParseKeyword hands to SkinKeyword to make
// its code.
struct KeywordEntry {
  const char* word;
  int number;
};

// Words are compared whole and case-sensitively, so "left" standing after "lefttop" takes nothing
// from it. "hidden" is not listed, because its code does not come from SkinKeyword.
const KeywordEntry kKeywords[] = {
    {"vertical", 1},      {"horizontal", 2},   {"tiled", 3},         {"stretched", 5},
    {"leftright", 6},     {"lefttop", 7},      {"leftbottom", 8},    {"leftcenter", 9},
    {"left", 10},         {"rightleft", 11},   {"righttop", 12},     {"rightbottom", 13},
    {"rightcenter", 14},  {"right", 15},       {"topleft", 16},      {"topright", 17},
    {"topbottom", 18},    {"topcenter", 19},   {"top", 20},          {"bottomleft", 21},
    {"bottomright", 22},  {"bottomtop", 23},   {"bottomcenter", 24}, {"bottom", 25},
    {"centerleft", 26},   {"centerright", 27}, {"centertop", 28},    {"centerbottom", 29},
    {"center", 30},
};

// Joins with a dot only when both sides have text: "layer1" and "name" give "layer1.name", an
// empty base gives just the suffix, and a null or empty suffix gives just the base.
std::string Key(const char* base, const char* suffix) {
  std::string key = base ? base : "";
  if (suffix && *suffix) {
    if (!key.empty()) key += '.';
    key += suffix;
  }
  return key;
}

// Reads keys of one skin's store in the section "#class".
class ClassKeys {
 public:
  // Borrows the store from the skin's binding and does not own it. A null skin or a skin without a
  // store is allowed: Has then answers false and the typed readers report nothing read.
  explicit ClassKeys(VYNBASESKIN* skin) : defs_(skin ? skin->binding.defs : nullptr) {}

  // True for a section's own key too, where Get gives null. Callers rely on this to ask whether a
  // section such as "title" exists before reading the keys below it.
  bool Has(const std::string& key, const char* section = kSkinClassSection) const {
    return defs_ && MirelDefsHasValue(defs_, section, key.c_str()) != 0;
  }
  // The value, or null when missing or a section's own key.
  const char* Get(const std::string& key, const char* section = kSkinClassSection) const {
    if (!defs_) return nullptr;
    return MirelDefsGetValue(defs_, section, key.c_str(), nullptr);
  }
  // Like the other typed readers here, it leaves *out alone when the key has no value. A skin that
  // is read again therefore keeps its earlier number unless the caller resets it first.
  bool Int(const std::string& key, LONG* out, const char* section = kSkinClassSection) const {
    const char* value = Get(key, section);
    if (!value) return false;
    *out = MirelDefsParseInteger(value);
    return true;
  }
  // A number written in decimal, whatever its leading zeros or letters.
  bool Decimal(const std::string& key, LONG* out, const char* section = kSkinClassSection) const {
    const char* value = Get(key, section);
    if (!value) return false;
    *out = static_cast<LONG>(strtol(value, nullptr, 10));
    return true;
  }
  // Writes the colour only when the key has a value, so the caller can set its default beforehand.
  bool Color(const std::string& key, DWORD* out, const char* section = kSkinClassSection) const {
    const char* value = Get(key, section);
    if (!value) return false;
    *out = ParseColorARGB(value);
    return true;
  }
  // Same 32 bits in a signed field: a colour of 0xFF000000 is stored as -16777216. Cast back to
  // DWORD it is the original colour.
  bool Color(const std::string& key, LONG* out, const char* section = kSkinClassSection) const {
    DWORD color = 0;
    if (!Color(key, &color, section)) return false;
    *out = static_cast<LONG>(color);
    return true;
  }
  // The two numbers start at 0, so one that ParseIntPair does not set reaches the point as 0 and
  // not as an undefined value.
  bool Pair(const std::string& key, POINT* out, const char* section = kSkinClassSection) const {
    const char* value = Get(key, section);
    if (!value) return false;
    int x = 0, y = 0;
    ParseIntPair(value, &x, &y);
    out->x = x;
    out->y = y;
    return true;
  }
  // True means that the key had a value, not that the value was a full rectangle. The pointer from
  // SKINParseRect is ignored, because it is null for a plain "1,2,3,4" as well as for text that is
  // too short.
  bool Rect(const std::string& key, RECT* out, const char* section = kSkinClassSection) const {
    const char* value = Get(key, section);
    if (!value) return false;
    SKINParseRect(value, out);
    return true;
  }
  bool Text(const std::string& key, HeapString* out, const char* section = kSkinClassSection) const {
    const char* value = Get(key, section);
    if (!value) return false;
    out->Assign(value);
    return true;
  }
  MirelDefs* defs() const { return defs_; }

 private:
  MirelDefs* defs_;
};

// Accepts null text, so callers can pass the result of Get straight in without testing for a key
// that is not there.
bool HasWord(const char* text, const char* word) {
  return text && StrFindToken(text, word, 1) != nullptr;
}

// Reads the number from begin up to end, or to the end of the text when end is null. Without a
// reference size the percent sign has no effect and "50%" is 50. With one, a percentage of zero or
// less counts back from the whole: for a dimension of 200, "-10%" becomes 90 and then
// PercentOf(90, 200), and "0%" means all of it.
LONG ParsePercentNumber(const char* begin, const char* end, LONG dimension, bool hasReference) {
  std::string number(begin, end ? static_cast<size_t>(end - begin) : strlen(begin));
  LONG value = atoi(number.c_str());
  if (hasReference && number.find('%') != std::string::npos) {
    if (value <= 0) value += 100;
    value = PercentOf(value, dimension);
  }
  return value;
}

// A null source empties the target as well; skipping it would leave the target's old text in the
// copy.
void CopyText(HeapBuffer* to, const HeapBuffer& from) {
  if (from.Get()) {
    to->Assign(from.Get());
  } else {
    to->Free();
  }
}

void CopyEffect(SkinColorEffect* to, const SkinColorEffect& from) { *to = from; }

}  // namespace

// Null and unknown words both give defaultCode. Callers that need to tell them apart test the key
// first, as the font reader does: no alignment key gives 0, an unknown word gives the centre code.
LONG SKINParseKeyword(const char* word, LONG defaultCode) {
  if (!word) return defaultCode;
  if (strcmp(word, "hidden") == 0) return kSkinKwHidden;
  for (const KeywordEntry& entry : kKeywords) {
    if (strcmp(word, entry.word) == 0) return SkinKeyword(entry.number);
  }
  return defaultCode;
}

// Fills left, top, right and bottom in that order and returns the text after a fourth comma, or
// null when there is none. "1,2,3,4" fills all four and still returns null; "1,2,3,4,5" returns
// "5". The output is cleared first, so it is defined even for null text.
const char* SKINParseRect(const char* text, RECT* out, const SIZE* reference) {
  if (!out) return nullptr;
  *out = RECT{};
  if (!text) return nullptr;
  LONG* fields[4] = {&out->left, &out->top, &out->right, &out->bottom};
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    const char* comma = strchr(p, ',');
    // The comma is tested before the number is stored, so the last number of a short text is
    // dropped: "1,2" gives left 1 and zeros for the rest.
    if (i < 3 && !comma) return nullptr;
    // Fields 0 and 2 are horizontal and measured against the reference width, fields 1 and 3
    // against its height.
    LONG dimension = reference ? ((i % 2 == 0) ? reference->cx : reference->cy) : 0;
    *fields[i] = ParsePercentNumber(p, comma, dimension, reference != nullptr);
    if (!comma) return nullptr;
    p = comma + 1;
  }
  return p;
}

// Differs from SKINParseRect in keeping the last number of a short list: "3,7" gives 3, 7, 0, 0.
// Null text clears all four.
void SKINParseQuad(const char* text, LONG out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = 0;
  if (!text) return;
  const char* p = text;
  for (int i = 0; i < 4 && p; ++i) {
    out[i] = atoi(p);
    p = strchr(p, ',');
    if (p) ++p;
  }
}

// Returns 0 and leaves the font untouched when the key is not there. When it is, height and weight
// start again from 0, while a face that is not written keeps its earlier text.
int SKINReadFont(VYNBASESKIN* skin, const char* section, const char* key, SkinFont* font) {
  ClassKeys keys(skin);
  if (!font || !keys.Has(key, section)) return 0;
  keys.Text(Key(key, "face"), &font->face, section);
  font->height = 0;
  font->weight = 0;
  keys.Decimal(Key(key, "height"), &font->height, section);
  keys.Decimal(Key(key, "weight"), &font->weight, section);
  const char* alignment = keys.Get(Key(key, "alignment"));
  font->alignment = alignment ? SKINParseKeyword(alignment, kSkinKwCenter) : 0;
  return 1;
}

// Adds to the effect it is given and does not clear it. The type words form an else-if chain, so
// one read sets at most one new flag even if several words are written.
int SKINReadColor(VYNBASESKIN* skin, const char* key, const char* section,
                  SkinColorEffect* effect) {
  ClassKeys keys(skin);
  if (!effect || !keys.Has(key, section)) return 0;
  const char* type = keys.Get(Key(key, "type"), section);
  if (HasWord(type, "acb")) {
    effect->kind |= 2;
  } else if (HasWord(type, "gcb")) {
    effect->kind |= 1;
  } else if (HasWord(type, "mcb")) {
    effect->kind |= 4;
  } else if (HasWord(type, "dlb")) {
    effect->kind |= 8;
  }
  // Tests the accumulated flags, so the alpha is also read when an earlier read set the flag. It
  // goes into color1, the field that the two-colour schemes below write too; a fore colour they
  // find replaces it.
  if (effect->kind & 2) {
    const char* alpha = keys.Get(Key(key, "acb.alpha"), section);
    if (alpha) effect->color1 = PercentToByteScale(atoi(alpha));
  }
  // Both two-colour kinds fill the same two colours; the flags add up over
  // reads (a named state set read again keeps its label's effect), so with
  // both set the "dlb" colours, read last, win where they are written.
  static const struct {
    LONG flag;
    const char* scheme;
  } kColorSchemes[] = {{4, "mcb"}, {8, "dlb"}};
  // Builds keys of the form key.mcb.color.fore and key.dlb.color.back. A colour that is not
  // written leaves the value from before.
  for (const auto& entry : kColorSchemes) {
    if (!(effect->kind & entry.flag)) continue;
    std::string base = Key(key, entry.scheme);
    keys.Color(Key(base.c_str(), "color.fore"), &effect->color1, section);
    keys.Color(Key(base.c_str(), "color.back"), &effect->color2, section);
  }
  RECT area;
  if (keys.Rect(Key(key, "area"), &area)) {
    effect->area[0] = area.left;
    effect->area[1] = area.top;
    effect->area[2] = area.right;
    effect->area[3] = area.bottom;
  }
  return 1;
}

// Succeeds even when none of the keys exist, so both callers ask for the section first.
// "horizontal" fills the four x values and "vertical" the four y values; an axis that is not
// written keeps what it had, while a short list zeroes the rest of its axis.
int SKINReadImageMode(VYNBASESKIN* skin, const char* key, SkinPartBuffer* mode) {
  ClassKeys keys(skin);
  if (!mode) return 0;
  const char* horizontal = keys.Get(Key(key, "horizontal"));
  if (horizontal) SKINParseQuad(horizontal, mode->x);
  const char* vertical = keys.Get(Key(key, "vertical"));
  if (vertical) SKINParseQuad(vertical, mode->y);
  keys.Text(Key(key, "scan"), &mode->scan);
  return 1;
}

// Returns 0 without touching the part when the key does not exist. Otherwise only the written keys
// change it, so reading into a used part lays the new values over the old ones.
int SKINReadImageDef(VYNBASESKIN* skin, const char* key, SkinPart* part) {
  ClassKeys keys(skin);
  if (!part || !keys.Has(key)) return 0;
  keys.Text(Key(key, "file"), &part->file);
  SKINReadColor(skin, Key(key, "effect").c_str(), kSkinClassSection, &part->effect);
  keys.Int(Key(key, "offset.left"), &part->offsetLeft);
  keys.Int(Key(key, "offset.top"), &part->offsetTop);
  keys.Int(Key(key, "width"), &part->width);
  keys.Int(Key(key, "height"), &part->height);
  keys.Int(Key(key, "index"), &part->index);
  keys.Rect(Key(key, "area"), &part->area);
  keys.Text(Key(key, "mask.file"), &part->maskFile);
  if (keys.Has(Key(key, "mask.vertex"))) {
    SKINReadImageMode(skin, Key(key, "mask.vertex").c_str(), &part->maskVertex);
  }
  keys.Rect(Key(key, "mask.position"), &part->maskPosition);
  const char* alignment = keys.Get(Key(key, "alignment"));
  if (alignment) part->alignment = SKINParseKeyword(alignment, kSkinKwLeftCenter);
  // Must come after the alignment: an explicit position wins over it by setting the alignment back
  // to 0.
  if (keys.Pair(Key(key, "position"), &part->position)) part->alignment = 0;
  if (HasWord(keys.Get(Key(key, "property")), "staterelative")) part->stateRelative = 1;
  return 1;
}

// fontFlag is set only when a font key was really read, which keeps a font left at its defaults
// distinct from one the class asked for.
int SKINReadLabelDef(VYNBASESKIN* skin, SkinPartSlot* slot, const char* key) {
  ClassKeys keys(skin);
  if (!slot || !keys.Has(key)) return 0;
  keys.Rect(Key(key, "area"), &slot->area);
  if (SKINReadFont(skin, kSkinClassSection, Key(key, "font").c_str(), &slot->font)) {
    slot->fontFlag = 1;
  }
  SKINReadImageDef(skin, Key(key, "image").c_str(), &slot->icon);
  return 1;
}

// Reads the text, the colour and, when an area is given, the slot of a label. The flags record
// which of the optional parts were written.
int SKINReadTextPart(const char* key, SkinNamedPart* part, VYNBASESKIN* skin) {
  ClassKeys keys(skin);
  if (!part || !keys.Has(key)) return 0;
  part->defined = 1;
  const char* text = keys.Get(Key(key, "text"));
  if (text) {
    // The store holds UTF-8 and the part keeps ANSI text. Attach hands the newly allocated buffer
    // to the part, so it is not freed here.
    char* ansi = Utf8ToAnsiAlloc(text, nullptr);
    part->text.Attach(ansi);
  }
  // The area decides for the whole slot: a font or image written for a label without an area is
  // not read. The slot is read from the label's own key, because the font and image lie beside the
  // area and not under it.
  if (keys.Has(Key(key, "area"))) {
    SKINReadLabelDef(skin, &part->slot, key);
    part->areaFlag = 1;
  }
  if (keys.Color(Key(key, "color"), &part->color)) part->colorFlag = 1;
  return 1;
}

// Turns a plain size into mesh vertices whose first three values are 0 and whose last is the size:
// 200 by 30 gives x 0, 0, 0, 200 and y 0, 0, 0, 30. Earlier vertices are lost, so a caller that
// wants its own must set them afterwards.
void SKINSetLayerSize(SkinLayer* layer, LONG width, LONG height) {
  if (!layer) return;
  layer->mesh.Free();
  for (int i = 0; i < 4; ++i) {
    layer->mesh.x[i] = 0;
    layer->mesh.y[i] = 0;
  }
  layer->mesh.x[3] = width;
  layer->mesh.y[3] = height;
  SKINLayerFreePrepared(layer);
}

// Derives the vertices from the corner rectangle with a fixed margin of 5 on every side. Corners
// 0, 0, 100, 40 give x 0, 5, 95, 100 and y 0, 5, 35, 40.
void SKINVectorMeshDefaults(SkinLayer* layer) {
  if (!layer) return;
  layer->mesh.Free();
  // The corners are stored as left, top, right, bottom, so a and b are the horizontal ends and c
  // and d the vertical ones.
  LONG a = layer->corners[0], c = layer->corners[1], b = layer->corners[2], d = layer->corners[3];
  layer->mesh.x[0] = a;
  layer->mesh.x[1] = a + 5;
  layer->mesh.x[2] = b - 5;
  layer->mesh.x[3] = b;
  layer->mesh.y[0] = c;
  layer->mesh.y[1] = c + 5;
  layer->mesh.y[2] = d - 5;
  layer->mesh.y[3] = d;
}

namespace {

// Fills one layer from the keys below L. index counts from 0 while the number in L counts from 1,
// so "layer1" goes to index 0. Order matters here: the type resets the mesh, and each later size
// or vertex key may overwrite what an earlier one set.
void ReadLayer(VYNBASESKIN* skin, ClassKeys& keys, int index, const std::string& L) {
  SkinLayer& layer = skin->layers[index];
  layer.defined = 1;
  keys.Text(Key(L.c_str(), "name"), &layer.name);
  SKINReadImageDef(skin, Key(L.c_str(), "image").c_str(), &layer.image);

  const char* property = keys.Get(Key(L.c_str(), "property"));
  // Starts from 0, so a word no longer in the keys does not survive from an earlier read.
  layer.property = 0;
  if (HasWord(property, "overdraw")) layer.property |= kSkinLayerOverdraw;
  if (HasWord(property, "hidden")) layer.property |= kSkinLayerHidden;

  const char* display = keys.Get(Key(L.c_str(), "display"));
  layer.display = 0;
  if (HasWord(display, "none")) layer.display |= 1;
  // Each of these four tests clears the flag of its opposite before setting its own, so a layer
  // never asks for both states. If both words are found, the negated one stays because it is
  // tested later.
  if (HasWord(display, "window.maximized")) {
    layer.display = (layer.display & ~kSkinShowNotMaximized) | kSkinShowMaximized;
  }
  if (HasWord(display, "!window.maximized")) {
    layer.display = (layer.display & ~kSkinShowMaximized) | kSkinShowNotMaximized;
  }
  if (HasWord(display, "window.activated")) {
    layer.display = (layer.display & ~kSkinShowNotActivated) | kSkinShowActivated;
  }
  if (HasWord(display, "!window.activated")) {
    layer.display = (layer.display & ~kSkinShowActivated) | kSkinShowNotActivated;
  }

  // A layer without a hit section keeps its earlier action. With one, the action is rebuilt from 0
  // and every word found adds its code.
  if (keys.Has(Key(L.c_str(), "hit"))) {
    static const struct {
      const char* word;
      DWORD code;
    } kActions[] = {{"left", kSkinHitLeft},          {"top", kSkinHitTop},
                    {"lefttop", kSkinHitLeftTop},    {"righttop", kSkinHitRightTop},
                    {"bottom", kSkinHitBottom},      {"leftbottom", kSkinHitLeftBottom},
                    {"rightbottom", kSkinHitRightBottom}, {"right", kSkinHitRight},
                    {"grow", kSkinHitGrow},          {"move", kSkinHitMove}};
    const char* action = keys.Get(Key(L.c_str(), "hit.action"));
    layer.hitAction = 0;
    for (const auto& entry : kActions) {
      if (HasWord(action, entry.word)) layer.hitAction |= entry.code;
    }
  }
  keys.Text(Key(L.c_str(), "hit.onclick"), &layer.click);
  const char* tip = keys.Get(Key(L.c_str(), "hit.tip"));
  if (tip) layer.tip.Attach(Utf8ToAnsiAlloc(tip, nullptr));

  // The type starts the layer's drawing box afresh: the sizes and vertices
  // below set it again.
  const char* type = keys.Get(Key(L.c_str(), "type"));
  // A type that is not written or not known leaves the layer at kSkinLayerNone, which still counts
  // states further down.
  layer.type = kSkinLayerNone;
  SKINSetLayerSize(&layer, 0, 0);
  if (type) {
    if (strcmp(type, "static") == 0) layer.type = kSkinLayerStatic;
    else if (strcmp(type, "mesh") == 0) layer.type = kSkinLayerMesh;
    else if (strcmp(type, "vector") == 0) layer.type = kSkinLayerVector;
  }

  POINT size = {};
  if (keys.Pair(Key(L.c_str(), "static.size"), &size)) SKINSetLayerSize(&layer, size.x, size.y);
  const char* alignment = keys.Get(Key(L.c_str(), "static.alignment"));
  // The alignment is kept both as a code and as the words written. Without the key the words are
  // freed, so they cannot outlast the code.
  layer.staticAlignment = alignment ? SKINParseKeyword(alignment, kSkinKwCenter) : 0;
  if (alignment) {
    layer.staticAlignmentWords.Assign(alignment);
  } else {
    layer.staticAlignmentWords.Free();
  }
  // A fixed position takes precedence and cancels the alignment code; the words stay as they were
  // set above.
  if (keys.Pair(Key(L.c_str(), "static.position"), &layer.staticPosition)) {
    layer.staticAlignment = 0;
  }
  // Read after static.size, so vertices written out replace the plain box.
  if (keys.Has(Key(L.c_str(), "mesh.vertex"))) {
    SKINReadImageMode(skin, Key(L.c_str(), "mesh.vertex").c_str(), &layer.mesh);
  }
  if (keys.Has(Key(L.c_str(), "vector.round"))) {
    RECT corners;
    // The RECT has no initial value and is used only after Rect has filled it. The vertices are
    // derived at once from the new corners.
    if (keys.Rect(Key(L.c_str(), "vector.round.corners"), &corners)) {
      layer.corners[0] = corners.left;
      layer.corners[1] = corners.top;
      layer.corners[2] = corners.right;
      layer.corners[3] = corners.bottom;
      SKINVectorMeshDefaults(&layer);
    }
    keys.Int(Key(L.c_str(), "vector.round.line.width"), &layer.lineWidth);
    const char* shadow = keys.Get(Key(L.c_str(), "vector.round.shadow.type"));
    if (HasWord(shadow, "inner")) layer.shadowType = 1;
    else if (HasWord(shadow, "outter")) layer.shadowType = 2;
  }
  // Comes after the corners on purpose of order: if both are written, the box from the size
  // replaces the derived vertices, while layer.corners keeps its values.
  if (keys.Pair(Key(L.c_str(), "vector.size"), &size)) SKINSetLayerSize(&layer, size.x, size.y);

  SKINReadLabelDef(skin, &layer.header, Key(L.c_str(), "header").c_str());
  SKINReadLabelDef(skin, &layer.client, Key(L.c_str(), "client").c_str());
  SKINReadLabelDef(skin, &layer.footer, Key(L.c_str(), "footer").c_str());
  if (keys.Has(Key(L.c_str(), "onload"))) {
    SKINReadColor(skin, Key(L.c_str(), "onload.effect").c_str(), kSkinClassSection, &layer.onload);
  }
  // Both the outer section and its border must exist; otherwise the earlier sides and size stay.
  if (keys.Has(Key(L.c_str(), "resize")) && keys.Has(Key(L.c_str(), "resize.border"))) {
    // A border without a side key sizes on no side.
    const char* sides = keys.Get(Key(L.c_str(), "resize.border.side"));
    layer.resizeSides = 0;
    if (sides) {
      // The sides are bits found by plain substring search, so the separator does not matter:
      // "left,bottom" gives 1 + 8 = 9. "any" sets all four, 1 + 2 + 4 + 8 = 15.
      if (strstr(sides, "left")) layer.resizeSides |= 1;
      if (strstr(sides, "top")) layer.resizeSides |= 2;
      if (strstr(sides, "right")) layer.resizeSides |= 4;
      if (strstr(sides, "bottom")) layer.resizeSides |= 8;
      if (strstr(sides, "any")) layer.resizeSides = 15;
    }
    keys.Int(Key(L.c_str(), "resize.border.size"), &layer.resizeSize);
  }

  static const char* const kStates[kSkinStateCount] = {"default", "over", "down"};
  // For these two types the line and shadow colours are read and the states are counted. For the
  // other types stateCount is not written here.
  bool countsStates = layer.type == kSkinLayerVector || layer.type == kSkinLayerNone;
  LONG states = 0;
  for (int s = 0; s < kSkinStateCount; ++s) {
    std::string S = L + ".state." + kStates[s];
    // The first state without a key ends the reading, so a "down" without an "over" is ignored and
    // the count describes an unbroken run from "default".
    if (!keys.Has(S)) break;
    SkinStateEntry& entry = skin->State(index, s);
    keys.Color(Key(S.c_str(), "color.fore"), &entry.fore);
    keys.Color(Key(S.c_str(), "color.back"), &entry.back);
    keys.Color(Key(S.c_str(), "color.separator"), &entry.separator);
    keys.Color(Key(S.c_str(), "color.disabled"), &entry.disabled);
    if (!keys.Text(Key(S.c_str(), "format"), &entry.format)) entry.format.Assign("");
    if (countsStates) {
      keys.Color(Key(S.c_str(), "color.line"), &entry.line);
      keys.Color(Key(S.c_str(), "color.shadow"), &entry.shadow);
    }
    ++states;
  }
  if (countsStates) layer.stateCount = states;
}

}  // namespace

// Returns 0 only for a null argument. A set that is not in the keys still answers 1 and is left
// reset, with nothing kept from an earlier read.
int SKINReadStateSet(VYNBASESKIN* skin, const char* name, SkinSection* set) {
  if (!skin || !set || !name) return 0;
  SKINStateSetReset(set);
  ClassKeys keys(skin);
  std::string base = std::string("stateset.") + name;
  if (!keys.Has(base)) return 1;
  set->defined = 1;

  // Children in the order their keys were first set.
  std::vector<std::pair<LONG, std::string>> children;
  KeyedList* list = MirelDefsGetSection(keys.defs(), kSkinClassSection, base.c_str(), nullptr, FALSE);
  if (list) {
    KeyedList* store = keys.defs()->list;
    // The lock covers both the search for a position and the use of that position, since a change
    // to the store between the two could move another node there. It is held until the section
    // list has been deleted.
    KeyedListLock storeLock(store);
    for (LONG i = 0; i < list->Count(); ++i) {
      LLITEM* node = list->GetNodeAt(i);
      if (!node || !node->key) continue;
      const char* full = static_cast<const char*>(node->key);
      LONG position = store->FindString(full, 1);
      LLITEM* stored = position >= 0 ? store->GetNodeAt(position) : nullptr;
      // The stored node's id gives the order; a key that is not found in the store gets the
      // largest value and goes to the end.
      children.emplace_back(stored ? stored->id : 0x7FFFFFFF, full);
    }
    // The section list was made for this call and has to be deleted here. The children hold their
    // own copies of the key texts, so they stay valid.
    KeyedList::Delete(list);
  }
  // Compares ids only. Stability matters for keys with the same id, which keep the order they had
  // in the section list.
  std::stable_sort(children.begin(), children.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  LONG visibleCount = 0, lastVisible = -1;
  bool textMarked = false;
  for (const auto& child : children) {
    const char* lastDot = strrchr(child.second.c_str(), '.');
    const char* leaf = lastDot ? lastDot + 1 : child.second.c_str();
    if (strncmp(leaf, "layer", 5) != 0) continue;
    const char* digits = leaf + 5;
    // Accepts only "layer" followed by digits. "stateset.default.layer2" has the leaf "layer2" and
    // yields n = 2 and index 1; "layer" alone and "layer2a" are skipped.
    if (!*digits || strspn(digits, "0123456789") != strlen(digits)) continue;
    int n = atoi(digits);
    // Keeps both the layer index and the number of entries within the arrays, which hold
    // kSkinMaxLayers.
    if (n < 1 || n > kSkinMaxLayers || set->count >= kSkinMaxLayers) continue;
    LONG index = n - 1;
    // layers lists indexes in key order, but flags, padding and position are addressed by the
    // layer index itself. If layer3 is written first, layers[0] is 2 and its flags are in
    // flags[2].
    set->layers[set->count++] = index;
    std::string L = base + "." + leaf;
    const char* property = keys.Get(Key(L.c_str(), "property"));
    bool hidden = HasWord(property, "hidden");
    // A layer is either a hit layer or a shown one; the word "hit" takes the place of the shown
    // flag. The words below add to that choice.
    LONG flags = HasWord(property, "hit") ? kSkinSetHit : kSkinSetShown;
    if (hidden) flags |= kSkinSetHidden;
    if (HasWord(property, "nomouseclick")) flags |= kSkinSetNoMouseClick;
    if (HasWord(property, "nomousedown")) flags |= kSkinSetNoMouseDown;
    if (HasWord(property, "overdraw")) flags |= kSkinSetOverdraw;
    if (HasWord(property, "nohit")) flags |= kSkinSetNoHit;
    // If several layers carry the word, the last one in key order gets the text. The tip layer is
    // chosen the same way.
    if (HasWord(property, "text")) {
      set->textLayer = index;
      textMarked = true;
    }
    if (HasWord(property, "tip")) set->tipLayer = index;
    set->flags[index] = flags;
    keys.Rect(Key(L.c_str(), "padding"), &set->padding[index]);
    keys.Pair(Key(L.c_str(), "position"), &set->position[index]);
    if (!hidden) {
      ++visibleCount;
      lastVisible = index;
    }
  }
  SKINReadTextPart((base + ".label").c_str(), &set->label, skin);
  // Without a marked layer the text goes to the only layer that is not hidden. With two or more
  // such layers the choice would be ambiguous, so textLayer stays as the reset left it.
  if (!textMarked && visibleCount == 1) set->textLayer = lastVisible;
  return 1;
}

// Reads layer1, layer2 and so on up to the first gap: with layer1 and layer3 written, only layer1
// is read and layerCount is 1. The three fixed state sets follow, and the named set only if a name
// has been given.
int SKINReadLayers(VYNBASESKIN* skin) {
  if (!skin) return 0;
  ClassKeys keys(skin);
  int count = 0;
  for (int n = 1; n <= kSkinMaxLayers; ++n) {
    std::string L = "layer" + std::to_string(n);
    if (!keys.Has(L)) break;
    ReadLayer(skin, keys, n - 1, L);
    ++count;
  }
  skin->layerCount = count;
  SKINReadStateSet(skin, "default", &skin->sets[0]);
  SKINReadStateSet(skin, "focus", &skin->sets[1]);
  SKINReadStateSet(skin, "disabled", &skin->sets[2]);
  if (!IsEmptyString(skin->namedSetName.Get())) {
    SKINReadStateSet(skin, skin->namedSetName.Get(), &skin->namedSet);
  }
  return 1;
}

// Reads everything a window class can define into the record. Keys that are not written mostly
// leave the field as it is, so defaults or values from an earlier read must be in place before the
// call. A null skin answers 1 here, while SKINReadLayers answers 0.
int SKINReadWindowClass(VYNBASESKIN* skin) {
  if (!skin) return 1;
  ClassKeys keys(skin);
  SKINReadLayers(skin);
  SKINReadImageDef(skin, "image", &skin->image);
  SKINReadImageDef(skin, "imagelist", &skin->imageList);
  SKINReadImageDef(skin, "overlay", &skin->overlay);
  SKINReadTextPart("label", &skin->label, skin);

  // Asking for the section first saves looking up its keys one by one when the class says nothing
  // about a title. The sections below are guarded in the same way.
  if (keys.Has("title")) {
    SkinDataBlock& title = skin->title;
    if (keys.Has("title.active")) {
      keys.Color("title.active.color.fore", &title.activeFore);
      keys.Color("title.active.color.back", &title.activeBack);
    }
    if (keys.Has("title.inactive")) {
      keys.Color("title.inactive.color.fore", &title.inactiveFore);
      keys.Color("title.inactive.color.back", &title.inactiveBack);
    }
    SKINReadFont(skin, kSkinClassSection, "title.font", &title.font);
    keys.Rect("title.position", &title.position);
    const char* alignment = keys.Get("title.alignment");
    if (alignment) title.alignment = SKINParseKeyword(alignment, kSkinKwLeftCenter);
  }
  if (keys.Has("splash")) {
    SKINReadImageDef(skin, "splash.image", &skin->splashImage);
    keys.Pair("splash.position", &skin->splashPosition);
    // Pair fills a POINT while the skin keeps a SIZE, so the value passes through a local and is
    // written back only if the key was read.
    POINT size = {skin->splashSize.cx, skin->splashSize.cy};
    if (keys.Pair("splash.size", &size)) skin->splashSize = SIZE{size.x, size.y};
    MirelDefsGetFramesPerSecond(keys.defs(), &skin->splashFramesPerSecond,
                                skin->splashFramesPerSecond);
    // The current setting serves both as the starting value and as the default, so a class without
    // this key keeps it.
    int stop = skin->splashStopAtFirstFrame;
    MirelDefsGetBool(keys.defs(), kSkinClassSection, "splash.stop at first frame", &stop, stop);
    skin->splashStopAtFirstFrame = stop;
    const char* orientation = keys.Get("splash.orientation");
    // Only the exact word "horizontal" gives 0. No key or another word gives 1, so unlike its
    // neighbours this field is always set anew once a splash section exists.
    skin->splashOrientation = (orientation && strcmp(orientation, "horizontal") == 0) ? 0 : 1;
  }
  if (keys.Has("menu")) {
    keys.Int("menu.height", &skin->resources.menuHeight);
    keys.Rect("menu.position", &skin->resources.menuPosition);
    int reserve = skin->resources.menuReserveArea;
    MirelDefsGetBool(keys.defs(), kSkinClassSection, "menu.reserve area", &reserve, reserve);
    skin->resources.menuReserveArea = reserve;
  }
  if (keys.Has("extents")) {
    // The maximum values need their own section key, whereas the minimum tracking size is read
    // whenever "extents" exists.
    if (keys.Has("extents.max")) {
      keys.Pair("extents.max.size", &skin->maxSize);
      keys.Pair("extents.max.position", &skin->maxPosition);
      keys.Pair("extents.max.tracking", &skin->maxTrackSize);
    }
    keys.Pair("extents.min.tracking", &skin->minTrackSize);
  }
  if (keys.Has("cursor")) {
    // The slots have fixed meanings: 0 is the hand, 1 the wait cursor and 2 the arrow. Only the
    // names are stored here.
    keys.Text("cursor.hand", &skin->resources.cursors[0].name);
    keys.Text("cursor.wait", &skin->resources.cursors[1].name);
    keys.Text("cursor.arrow", &skin->resources.cursors[2].name);
  }
  return 1;
}

// --- Copies ---

void SKINCopyFontDef(SkinFont* to, const SkinFont& from) {
  CopyText(&to->face, from.face);
  to->height = from.height;
  to->weight = from.weight;
  to->alignment = from.alignment;
}

void SKINCopyImageMode(SkinPartBuffer* to, const SkinPartBuffer& from) {
  for (int i = 0; i < 4; ++i) {
    to->x[i] = from.x[i];
    to->y[i] = from.y[i];
  }
  CopyText(&to->scan, from.scan);
}

// Copies one image part field by field, with null texts emptying those of the target. A field
// added to the part must be added here too, or copies will keep the target's old value.
void SKINCopyImageDef(SkinPart* to, const SkinPart& from) {
  CopyText(&to->file, from.file);
  to->image.Assign(from.image);
  to->offsetLeft = from.offsetLeft;
  to->offsetTop = from.offsetTop;
  to->height = from.height;
  to->width = from.width;
  to->index = from.index;
  to->alignment = from.alignment;
  to->position = from.position;
  to->area = from.area;
  CopyText(&to->maskFile, from.maskFile);
  to->maskRegion.Assign(from.maskRegion);
  // The clip region belongs to the size the part was last drawn at.
  CreateSharedGdiHandle(&to->clipRegion, nullptr);
  SKINCopyImageMode(&to->maskVertex, from.maskVertex);
  to->maskPosition = from.maskPosition;
  to->stateRelative = from.stateRelative;
  CopyEffect(&to->effect, from.effect);
}

void SKINCopyLabelDef(SkinPartSlot* to, const SkinPartSlot& from) {
  to->area = from.area;
  to->fontFlag = from.fontFlag;
  SKINCopyFontDef(&to->font, from.font);
  SKINCopyImageDef(&to->icon, from.icon);
}

// Lays the frame parts of one skin over another and keeps the target's part wherever the source
// has nothing to offer. Returns 1 if at least one part was taken; merging a skin into itself is
// refused.
int SKINMergeFrameParts(VYNBASESKIN* to, const VYNBASESKIN& from) {
  if (!to || to == &from) return 0;
  // A file name alone does not count: the image object must exist and hold a handle. The pointer
  // is tested first, because the handle is read through it.
  auto loaded = [](const SkinPart& part) { return part.image.IsSet() && part.image->handle; };
  int merged = 0;
  if (loaded(from.image)) {
    SKINCopyImageDef(&to->image, from.image);
    merged = 1;
  }
  if (loaded(from.imageList)) {
    SKINCopyImageDef(&to->imageList, from.imageList);
    merged = 1;
  }
  if (loaded(from.overlay)) {
    SKINCopyImageDef(&to->overlay, from.overlay);
    merged = 1;
  }
  // A label has no image that must be loaded, so being defined is enough to replace the target's
  // label.
  if (from.label.defined) {
    SKINCopyTextPart(&to->label, from.label);
    merged = 1;
  }
  return merged;
}

void SKINCopyTextPart(SkinNamedPart* to, const SkinNamedPart& from) {
  to->defined = from.defined;
  CopyText(&to->text, from.text);
  to->colorFlag = from.colorFlag;
  to->color = from.color;
  to->areaFlag = from.areaFlag;
  SKINCopyLabelDef(&to->slot, from.slot);
}

// Copies what the class defines for a layer. What belongs to the layer in use is started afresh at
// the end.
void SKINCopyLayer(SkinLayer* to, const SkinLayer& from) {
  CopyText(&to->name, from.name);
  to->defined = from.defined;
  to->enabled = from.enabled;
  to->type = from.type;
  to->property = from.property;
  to->display = from.display;
  to->stateCount = from.stateCount;
  to->hitAction = from.hitAction;
  CopyText(&to->click, from.click);
  CopyText(&to->tip, from.tip);
  to->staticAlignment = from.staticAlignment;
  CopyText(&to->staticAlignmentWords, from.staticAlignmentWords);
  to->staticPosition = from.staticPosition;
  SKINCopyImageDef(&to->image, from.image);
  SKINCopyImageMode(&to->mesh, from.mesh);
  for (int i = 0; i < 4; ++i) to->corners[i] = from.corners[i];
  to->lineWidth = from.lineWidth;
  to->shadowType = from.shadowType;
  SKINCopyLabelDef(&to->header, from.header);
  SKINCopyLabelDef(&to->client, from.client);
  SKINCopyLabelDef(&to->footer, from.footer);
  CopyEffect(&to->onload, from.onload);
  // A forced state is not inherited; the copy starts at -1 whatever the source holds.
  to->forcedState = -1;
  to->resizeSides = from.resizeSides;
  to->resizeSize = from.resizeSize;
  // Comes after the size, mesh and image have been replaced, so anything prepared from the
  // target's former values is dropped.
  SKINLayerFreePrepared(to);
}

void SKINCopyStateSet(SkinSection* to, const SkinSection& from) {
  to->defined = from.defined;
  to->count = from.count;
  // Goes through all slots and not just count of them, since flags, padding and position are
  // addressed by layer. A set naming only layer5 has count 1 but its flags are in slot 4.
  for (int i = 0; i < kSkinMaxLayers; ++i) {
    to->layers[i] = from.layers[i];
    to->flags[i] = from.flags[i];
    to->padding[i] = from.padding[i];
    to->position[i] = from.position[i];
  }
  SKINCopyTextPart(&to->label, from.label);
  to->textLayer = from.textLayer;
  to->tipLayer = from.tipLayer;
}

// Covers the cursors and the menu values only; the frame mask in the same structure is left to
// SKINCopySkin.
void SKINCopyCursorSet(SkinWindowResources* to, const SkinWindowResources& from) {
  for (int i = 0; i < 3; ++i) {
    CopyText(&to->cursors[i].name, from.cursors[i].name);
    to->cursors[i].cursor.Assign(from.cursors[i].cursor);
  }
  to->menuHeight = from.menuHeight;
  to->menuPosition = from.menuPosition;
  to->menuReserveArea = from.menuReserveArea;
}

// Makes one skin record a copy of another while both use the same key store.
// binding.instanceWindow is not assigned here, so the caller has to set the window of an instance.
void SKINCopySkin(VYNBASESKIN* to, const VYNBASESKIN& from) {
  if (!to) return;
  CopyText(&to->binding.name, from.binding.name);
  SKINBindDefinitions(to, from.binding.defs);
  to->binding.parentClass.Assign(from.binding.parentClass);
  to->binding.baseClass.Assign(from.binding.baseClass);
  to->binding.publicClass = from.binding.publicClass;
  to->binding.definedClass = from.binding.definedClass;
  to->layerCount = from.layerCount;
  for (int i = 0; i < kSkinMaxLayers; ++i) SKINCopyLayer(&to->layers[i], from.layers[i]);
  // The states of all layers lie in one flat array and are copied whole, so entries beyond
  // layerCount do not keep the target's old colours.
  for (int i = 0; i < kSkinMaxLayers * kSkinStateCount; ++i) {
    const SkinStateEntry& s = from.states[i];
    SkinStateEntry& d = to->states[i];
    d.fore = s.fore;
    d.back = s.back;
    d.line = s.line;
    d.shadow = s.shadow;
    d.separator = s.separator;
    d.disabled = s.disabled;
    CopyText(&d.format, s.format);
  }
  for (int i = 0; i < 3; ++i) SKINCopyStateSet(&to->sets[i], from.sets[i]);
  SKINCopyStateSet(&to->namedSet, from.namedSet);
  CopyText(&to->namedSetName, from.namedSetName);
  // CopyText leaves null when the source has no name; this makes sure that the name is never null
  // after a copy. setName is treated the same way below.
  if (!to->namedSetName.Get()) to->namedSetName.Assign("");
  CopyText(&to->setName, from.setName);
  if (!to->setName.Get()) to->setName.Assign("");
  SKINCopyTextPart(&to->label, from.label);
  SKINCopyFontDef(&to->title.font, from.title.font);
  to->title.activeBack = from.title.activeBack;
  to->title.activeFore = from.title.activeFore;
  to->title.inactiveBack = from.title.inactiveBack;
  to->title.inactiveFore = from.title.inactiveFore;
  to->title.alignment = from.title.alignment;
  to->title.position = from.title.position;
  SKINCopyImageDef(&to->splashImage, from.splashImage);
  to->splashPosition = from.splashPosition;
  to->splashSize = from.splashSize;
  to->splashFramesPerSecond = from.splashFramesPerSecond;
  to->splashStopAtFirstFrame = from.splashStopAtFirstFrame;
  to->splashOrientation = from.splashOrientation;
  to->maxSize = from.maxSize;
  to->maxPosition = from.maxPosition;
  to->minTrackSize = from.minTrackSize;
  to->maxTrackSize = from.maxTrackSize;
  SKINCopyCursorSet(&to->resources, from.resources);
  to->resources.frameMask.Assign(from.resources.frameMask);
  // Set whatever the source says, so that the copy builds its own window resources again although
  // it has just received the source's frame mask.
  to->resources.rebuild = 1;
  SKINCopyImageDef(&to->image, from.image);
  SKINCopyImageDef(&to->imageList, from.imageList);
  SKINCopyImageDef(&to->overlay, from.overlay);
}
