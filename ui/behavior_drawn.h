// The behaviour kinds drawn wholly from their element's properties, without
// a skin: the text ("VYNText"), the rounded rectangle ("VYNRoundRect", a
// group-box-like frame with label, header, footer, free lines and cut-outs)
// and the scroll bar ("VYNScrollBar", a vertical bar painted over an element
// that scrolls, which also scrolls it on a click).
//
// Each kind has a record, a reader (run while the behaviour's styles are
// dirty) and a painter. Painters draw in element coordinates: the caller has
// moved the DC's viewport origin to the element.
//
// Page thread only (the element's thread); painting needs GDI+ started.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "ui/behavior_fill.h"

struct TextOutLayout;

// An integer text, or, when it contains "%", that percentage of the
// reference (truncated toward zero; negative percentages stay negative).
LONG ParseIntOrPercent(const char* text, LONG reference);

// --- The text kind ------------------------------------------------------------

struct TextKindRecord {
  TextOutLayout* layout = nullptr;  // layout cache slot of the text-out drawing
  std::string prefix;
  std::string suffix;
  std::string face;
  LONG padding[4] = {};  // left, top, right, bottom
  DWORD flags = 0;
  DWORD color = 0xFFFFFFFF;
  LONG fontSize = 12;
  // Whether the page asked for the element's text to be read as markup.
  bool markup = false;
  std::string laidOut;  // the text the cached layout was made for

  TextKindRecord() = default;
  ~TextKindRecord();
  TextKindRecord(const TextKindRecord&) = delete;
  TextKindRecord& operator=(const TextKindRecord&) = delete;
  // Drops the cached layout.
  void ReleaseLayout();
};

// Reads the text properties ("textPrefix", "textSufix", "fontFamily",
// "fontSize", "color", the paddings and the font, wrap, overflow and
// alignment words into the text-out flags). True.
bool TextReadStyles(TextKindRecord* record, IDispatch* element);
// The flags word of the style words (pure; for tests): any argument may be
// empty.
DWORD TextStyleFlags(const std::wstring& fontWeight, const std::wstring& whiteSpace,
                     const std::wstring& fontStyle, const std::wstring& textDecoration,
                     const std::wstring& textOverflow, const std::wstring& verticalAlign,
                     const std::wstring& textAlign);
// Draws prefix + inner text + suffix inside the paddings; 0 when the
// element's text is empty.
int TextKindPaint(TextKindRecord* record, IDispatch* element, HDC dc);

// The placeholder an empty element shows (any kind): the text as markup,
// centred in 0, 0, width, height in the default face at the system's font
// size. The text kind hands its record, whose layout slot then caches the
// placeholder's layout. 0 for an empty text.
int DrawEmptyTextPlaceholder(const std::wstring& text, LONG width, LONG height, HDC dc,
                             TextKindRecord* record = nullptr);

// --- The rounded rectangle ------------------------------------------------------

constexpr int kRoundRectSlots = 64;

struct RoundRectLine {
  bool present = false;
  LONG x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DWORD color = 0;
  LONG width = 1;
};

struct RoundRectClip {
  bool present = false;
  RECT rect = {};  // left, top, width, height
};

struct RoundRectRecord {
  std::string label;
  std::string borders;
  RECT labelRect = {};
  RoundRectLine lines[kRoundRectSlots];
  RoundRectClip clips[kRoundRectSlots];
  LONG footerHeight = 0;
  LONG headerHeight = 0;
  LONG labelFontSize = 12;
  std::string labelFace;
  DWORD lineColor = 0;
  DWORD bkColor = 0;
  DWORD labelColor = 0;
  DWORD headerBkColor = 0;
  DWORD footerBkColor = 0;
  LONG lineWidth = 1;
  LONG corners[4] = {};  // top-left, top-right, bottom-right, bottom-left
};

// Reads the "RoundRect..." properties for an element of width by height.
// True.
bool RoundRectReadStyles(RoundRectRecord* record, IDispatch* element, LONG width, LONG height);
// Paints the frame, header, footer, lines and label over the element
// rectangle (0, 0, width, height). 1.
int RoundRectPaint(RoundRectRecord* record, HDC dc, const RECT& element);

// --- The scroll bar -----------------------------------------------------------------

struct ScrollBarRecord {
  LONG width = 0;
  FillStyle track;
  FillStyle arrows;
  FillStyle thumb;
};

// The bar's parts for an element of clientHeight C, scrollHeight S and
// scrollTop T, in element coordinates over an element width by height.
struct ScrollBarGeometry {
  bool shown = false;  // the content does not fit (S > C)
  RECT bar = {};
  RECT upCap = {};
  RECT downCap = {};
  RECT thumb = {};
};
ScrollBarGeometry ScrollBarLayout(LONG width, LONG height, LONG barWidth, LONG clientHeight, LONG scrollHeight,
                                  LONG scrollTop);

// Reads "width" and the three colours (names prefixed with the class part).
// True.
bool ScrollBarReadStyles(ScrollBarRecord* record, IDispatch* element, const std::wstring& classPart);
// Paints the parts of a shown geometry: the track, the two caps and the
// thumb, each a rounded rectangle in its fill. 1, or 0 when not shown.
int ScrollBarPaintParts(HDC dc, const ScrollBarGeometry& geometry, const FillStyle& track, const FillStyle& arrows,
                        const FillStyle& thumb);
// Paints the track, the two caps and the thumb when the element's content
// does not fit. 1 when painted.
int ScrollBarPaint(const ScrollBarRecord& record, IDispatch* element, HDC dc, const RECT& elementRect);
// A press at (x, y) of the element (clientX, clientY in its window): on a
// cap scrolls by a line, on the track above or below the thumb by a page
// (the element's scrollTop). Left to the element where it reports its own
// scroll bar at the point (componentFromPoint). True when scrolled.
bool ScrollBarPress(const ScrollBarRecord& record, IDispatch* element, LONG x, LONG y, LONG clientX,
                    LONG clientY);
