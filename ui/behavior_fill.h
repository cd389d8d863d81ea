// Colour fills of the drawn behaviour kinds: the fill record (one colour or
// a two-colour gradient), GDI+ gradient and solid fills, and the background
// colour kind's settings and painting.
//
// Painting needs GDI+ started by the process (without it nothing is drawn);
// any thread that owns the DC.
#pragma once

#include <windows.h>

#include <string>

// solid (fill with the first colour), first colour, gradient, second
// colour, dual (the gradient runs first, second, first).
struct FillStyle {
  LONG solid = 0;
  DWORD color = 0;
  LONG gradient = 0;
  DWORD color2 = 0;
  LONG dual = 0;
};

// One colour gives {1, colour}; two separated by a blank {1, first, 1,
// second}. Colours are "#RRGGBB", "#AARRGGBB", bare hexadecimal or
// "transparent". Always 1.
int ParseFillStyle(const char* text, FillStyle* out);
// A linear gradient from the first to the second colour over the rectangle
// (left to right, or top to bottom when vertical); dual (horizontal only)
// runs first, second, first.
int SKINFillGradientRect(HDC dc, LONG left, LONG top, LONG width, LONG height, const FillStyle& entry,
                         bool vertical);
// A solid fill of the colour (alpha blended), or the gradient of second
// when one is given.
int SKINFillRect(HDC dc, LONG left, LONG top, LONG width, LONG height, DWORD color, const FillStyle* second);

// The background colour kind's settings.
struct BkColorRecord {
  LONG gradient = 0;
  LONG vertical = 0;
  LONG dual = 0;
  LONG corners[4] = {};
  DWORD color = 0;   // RGB, alpha apart
  DWORD color2 = 0;
  LONG alpha = 255;
  LONG alpha2 = 255;
};

// The alpha of a transparency percentage (255 less 2.55 times it, truncated
// as single precision makes it: 20 gives 205, 100 gives 1).
LONG BkColorAlpha(LONG percent);
// Whether the word stands in the text (whole word between blanks, commas or
// semicolons, outside double quotes; exact case).
bool HasExactWord(const char* text, const char* word);
// Paints the background colour over the element rectangle.
int BkColorPaint(const RECT& element, const BkColorRecord& record, HDC dc);
