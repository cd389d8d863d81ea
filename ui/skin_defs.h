// Skin definitions: the readers that fill a skin (skin.h) from the keys of
// a class's definitions store (every key below the section "#class"), the
// keyword and rectangle syntax of skin values, and the copies made when a
// class is instantiated.
//
// The readers never fail; a missing key leaves its field as it was unless a
// default is documented. They run on the thread that reads the class.
#pragma once

#include <windows.h>

#include "ui/skin.h"

constexpr char kSkinClassSection[] = "#class";

// Keyword code of a word (exact case), -1 for "hidden", else the default.
LONG SKINParseKeyword(const char* word, LONG defaultCode);

// Four comma-separated numbers into left, top, right, bottom (all first 0).
// A number containing "%" is a percentage of the reference width (first and
// third) or height (second and fourth) when a reference size is given.
// Answers the text after a comma that follows the fourth number, or null.
const char* SKINParseRect(const char* text, RECT* out, const SIZE* reference = nullptr);

// Four comma-separated integers (missing ones 0).
void SKINParseQuad(const char* text, LONG out[4]);

// Readers (section "#class"; the key is the part after it).
int SKINReadWindowClass(VYNBASESKIN* skin);
int SKINReadLayers(VYNBASESKIN* skin);
int SKINReadStateSet(VYNBASESKIN* skin, const char* name, SkinSection* set);
int SKINReadImageDef(VYNBASESKIN* skin, const char* key, SkinPart* part);
int SKINReadLabelDef(VYNBASESKIN* skin, SkinPartSlot* slot, const char* key);
int SKINReadTextPart(const char* key, SkinNamedPart* part, VYNBASESKIN* skin);
int SKINReadFont(VYNBASESKIN* skin, const char* section, const char* key, SkinFont* font);
int SKINReadColor(VYNBASESKIN* skin, const char* key, const char* section,
                  SkinColorEffect* effect);
int SKINReadImageMode(VYNBASESKIN* skin, const char* key, SkinPartBuffer* mode);

// Sets a layer's drawing size (bottom and right vertices; the others 0)
// and drops the layer's prepared bitmaps.
void SKINSetLayerSize(SkinLayer* layer, LONG width, LONG height);
// Vertices of a vector layer from its corner values.
void SKINVectorMeshDefaults(SkinLayer* layer);

// Copies (texts duplicated, images and regions shared).
void SKINCopyFontDef(SkinFont* to, const SkinFont& from);
void SKINCopyImageMode(SkinPartBuffer* to, const SkinPartBuffer& from);
void SKINCopyImageDef(SkinPart* to, const SkinPart& from);
void SKINCopyLabelDef(SkinPartSlot* to, const SkinPartSlot& from);
void SKINCopyTextPart(SkinNamedPart* to, const SkinNamedPart& from);
// Merges another skin's window-level parts into a skin: the window image,
// image list and overlay (each only when loaded in the source) and the
// window label (when defined there). 1 when anything was copied; a skin
// merged into itself is left alone (0).
int SKINMergeFrameParts(VYNBASESKIN* to, const VYNBASESKIN& from);
void SKINCopyLayer(SkinLayer* to, const SkinLayer& from);
void SKINCopyStateSet(SkinSection* to, const SkinSection& from);
void SKINCopyCursorSet(SkinWindowResources* to, const SkinWindowResources& from);
// The whole skin: name, store (shared: the copy holds a use of its own),
// layers, state entries, state sets and the window-level parts.
void SKINCopySkin(VYNBASESKIN* to, const VYNBASESKIN& from);
