// What the text-out files share among themselves.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <string>

#include "ui/text_out_parts.h"

struct TextOutLayout;

// A colour text ("#RRGGBB", "#AARRGGBB", "transparent") as ARGB.
DWORD TextOutParseColor(const std::wstring& text);
// 1 when the word is in the list (words separated by blanks, commas or
// semicolons; case ignored; whole words only).
bool TextOutHasWord(const char* list, const char* word);
// A font family of the face, else of the default face, else the generic
// sans-serif family. The caller deletes it.
Gdiplus::GpFontFamily* TextOutCreateFamily(const std::wstring& face);
// Loads an image reference into the item: the shared image and a 32-bit
// ARGB GDI+ bitmap over a top-down copy of its pixels. False when nothing
// loaded (the item is left empty).
bool TextOutLoadImage(const char* reference, TextOutItem* item);
// Drops the word sizes and missing images the layout's passes remembered
// (once a text is laid out); its fonts stay with its runs.
void TextOutForgetMeasures(TextOutLayout* layout);
