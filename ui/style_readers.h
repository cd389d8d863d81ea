// Behaviour style readers: a page tunes a behaviour's skin from its element
// through properties whose names begin with "-vyn" (attributes of the same
// names win over the element's current style). This file forms the names
// and applies the values: the image definition and its effect, layers cut
// from one image, image indices, the paint z-order and the state a
// behaviour hands its skin.
//
// The behaviour supplies its element's values through StyleValues; the
// readers run on the behaviour's thread.
#pragma once

#include <windows.h>

#include <string>

#include "ui/skin.h"

// Values of an element: `text` answers the attribute of that name, else
// the value in the element's current style, trimmed and unquoted; false
// when neither is there. `integer`, when given, answers a number the
// element's way (the attribute read as an integer, else the current-style
// text read as one; false when neither is there); without it the text is
// read as a number. The context lives as long as the reader call.
struct StyleValues {
  void* context = nullptr;
  bool (*text)(void* context, const char* name, std::string* value) = nullptr;
  bool (*integer)(void* context, const char* name, LONG* value) = nullptr;
};

// "-vyn-<prefix>-<property>" or, with a layer number of 0 or more,
// "-vyn-<prefix>-layer<N>-<property>"; doubled dashes outside double quotes
// become one (an empty prefix gives "-vyn-<property>"). 1, 0 when a text is
// missing.
int SKINFormatStyleName(const char* property, std::string* out, const char* vyn,
                        const char* prefix, LONG layer = -1);

// The typed reads (the name formed from prefix, property and layer). A
// missing or unreadable value leaves the output as it was; true when read.
bool StyleText(const StyleValues& values, const char* prefix, const char* property, LONG layer,
               std::string* out);
bool StyleInteger(const StyleValues& values, const char* prefix, const char* property, LONG layer,
                  LONG* out);
// A text with its macros expanded, resolved as a path.
bool StylePath(const StyleValues& values, const char* prefix, const char* property, LONG layer,
               std::string* out);
// A path value: the text with its macros expanded, resolved as a path.
std::string ExpandStylePath(const std::string& text);

// The image definition: file, effect, offsets, size, index, area,
// alignment (default leftcenter) and position. 0 without an image file.
int ReadImageStyles(const StyleValues& values, SkinPart* image, const char* prefix,
                    LONG layer = -1);
// The image effect (type words acb, gcb, mcb, dlb). 1 when a type was given.
int ReadImageEffect(const StyleValues& values, const char* prefix, SkinColorEffect* effect,
                    LONG layer = -1);
// One image cut into "layers" stacked layers, each as high as the element.
// 0 when the image text cannot be parsed, else 1.
int ReadLayersStyle(VYNBASESKIN* skin, const StyleValues& values, const char* prefix,
                    SIZE element);
// "image-index" of the skin's window image and of each layer's client label.
void ReadImageIndexStyles(VYNBASESKIN* skin, const StyleValues& values, const char* prefix);
// The paint z-order of the first known word of a "z-order" text (none 0,
// replace-all 1, replace-content 2, replace-background 3, below-content 4,
// below-flow 5, above-flow 6, above-content 7, window-top 8); `current` when
// none is known.
LONG StyleZOrderFromText(const char* text, LONG current);
// The state a behaviour shows: a forced state of -2 keeps `current`; -1
// computes it once from the over and down flags (down wins) and becomes -2;
// other values are the state.
LONG ResolveBehaviorState(LONG* forced, bool over, bool down, LONG current);
