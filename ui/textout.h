// Text output: the bracket markup in which the container writes every rich
// text it draws itself (menu items, message boxes, tree items, captions),
// its layout into positioned runs, the drawing of those runs, hit testing,
// link hover marks and link opening.
//
// A caller hands VYNTextOutDraw a text, a rectangle, a default face, size,
// colour and flags; the text is wrapped into a header that sets those
// defaults, tokenized (text_out_parts.h), laid out (VYNTextOutLayout) and
// drawn. A caller may keep the laid-out TextOutLayout in a cache slot of its
// own: it is drawn again without a new layout while the rectangle stays the
// same, and the slot's owner deletes it (TextOutLayout::Delete) and clears
// the slot whenever its text, font or colour changes.
//
// Texts that come from outside (pages, peers, files) are drawn with
// kTextOutPlain unless the page asked for markup: their brackets and
// backslashes are escaped and no macro is expanded.
//
// Threads: everything runs on the thread of the window being drawn or
// hovered; hover timers are window timers of that thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"
#include "ui/text_out_parts.h"

// Flags of VYNTextOutDraw (the layout reads the low ones unchanged).
constexpr DWORD kTextOutMeasure = 0x1;
constexpr DWORD kTextOutWrap = 0x2;
constexpr DWORD kTextOutEllipsisEnd = 0x10;
constexpr DWORD kTextOutEllipsisCenter = 0x20;
constexpr DWORD kTextOutBold = 0x100;
constexpr DWORD kTextOutItalic = 0x200;
constexpr DWORD kTextOutUnderline = 0x400;
constexpr DWORD kTextOutStrikeout = 0x800;
constexpr DWORD kTextOutAlignCenter = 0x20000;
constexpr DWORD kTextOutAlignRight = 0x40000;
constexpr DWORD kTextOutVTop = 0x80000;
constexpr DWORD kTextOutVCenter = 0x100000;
constexpr DWORD kTextOutVBottom = 0x200000;
constexpr DWORD kTextOutVerticalMask = kTextOutVTop | kTextOutVCenter | kTextOutVBottom;
constexpr DWORD kTextOutAngleBrackets = 0x10000000;
// The text is plain: shown literally (brackets and backslashes escaped),
// its macros not expanded.
constexpr DWORD kTextOutPlain = 0x40000000;

// Run kinds.
constexpr LONG kRunFont = 1;
constexpr LONG kRunText = 2;
constexpr LONG kRunLine = 3;
constexpr LONG kRunColor = 4;
constexpr LONG kRunImage = 5;
constexpr LONG kRunLink = 6;
constexpr LONG kRunSymbol = 7;

// Run flags.
constexpr DWORD kRunAlignLeft = 0x10;
constexpr DWORD kRunAlignCenter = 0x20;
constexpr DWORD kRunAlignRight = 0x40;
constexpr DWORD kRunAlignMask = 0x70;
constexpr DWORD kRunLinkStart = 0x100;
constexpr DWORD kRunInLink = 0x200;
constexpr DWORD kRunLinkEnd = 0x400;
constexpr DWORD kRunHidden = 0x10000;

struct TextOutLayout;

// One positioned piece of a laid-out text. Font and symbol runs borrow their
// GDI+ font from the layout's pass cache, which owns it; text runs borrow the
// font of the font run before them; image runs own their bitmap (in `owned`)
// and share the loaded image.
struct TextOutRun {
  TextOutLayout* layout = nullptr;
  LONG kind = 0;
  wchar_t symbol[2] = {};
  void* font = nullptr;  // GpFont*, owned by the layout's pass cache
  TextOutItem owned;     // owned bitmap and image (kind 5)
  LONG hover = 0;
  LONG quality = 1;
  float x = 0, y = 0, width = 0, height = 0;  // y without the layout's vertical offset
  DWORD color = 0;
  LONG effect = 0;  // 0 none, 1 shadow, 2 glow, 3 outline
  LONG hasEffect = 0;
  DWORD effectColor = 0;
  LONG fill = 0;
  DWORD fillColor = 0;
  LONG shadowPath = 0;
  float shadowAngle = 0, effectSize = 0, shadowDx = 0, shadowDy = 0;
  float ascent = 0;
  DWORD flags = 0;
  LONG linkId = -1;
  std::string linkTarget;  // system code page
};

// A token of the markup with its run of the last layout pass.
struct TextOutToken {
  std::wstring text;
  LONG kind = kTextOutWord;  // kTextOutWord or kTextOutTag
  std::unique_ptr<TextOutRun> run;
  // The font run of a tag whose own run is a line marker ("p"): the
  // marker stays the token's run, the font lives here.
  std::unique_ptr<TextOutRun> fontRun;
  LONG fontSize = -1;     // size a font tag used last (fitting)
  bool inserted = false;  // added by a layout pass ("br", "...", bullets)
};

struct TextOutHoverTimer;

// What the layout passes of one text share (textout_layout.cpp): the fonts
// they made, which it owns and the runs borrow, the sizes of the words they
// measured and the image references that did not load.
struct TextOutPassCache;
struct TextOutPassCacheDeleter {
  void operator()(TextOutPassCache* cache) const;
};

// Eight words handed through to the run drawing: word 1 is a paint effect
// (2 = every drawn colour's alpha scaled to `effectValue` percent), the last
// the device context (none: the screen's DC for the call).
struct TextOutPaint {
  LONG_PTR reserved = 0;
  LONG_PTR effect = 0;
  LONG_PTR effectValue = 0;
  LONG_PTR more[4] = {};
  HDC dc = nullptr;
};

// One laid-out text.
struct TextOutLayout {
  LONG left = 0, top = 0, width = 0, height = 0;
  std::vector<TextOutToken> tokens;
  float offsetY = 0;  // added to every run's y when drawing and hit testing
  float boxLeft = 0, boxTop = 0, boxWidth = 0, boxHeight = 0;
  DWORD color = 0xFF000000;  // current drawing colour while drawing
  TextOutHoverTimer* hover = nullptr;
  DWORD flags = 0;
  // Made by the first layout pass; lives as long as the layout, since its
  // fonts are those of the runs.
  std::unique_ptr<TextOutPassCache, TextOutPassCacheDeleter> passCache;
  // Set by the caller for its last layout pass: fitted fonts keep the size
  // they have reached and the pass lays out every token.
  bool fittingEnded = false;
  // The default face, size and colour a window's text was laid out with
  // (VYNTextOutDrawWindowText): another look lays the text out anew.
  std::string windowFace;
  LONG windowSize = 0;
  DWORD windowColor = 0;

  explicit TextOutLayout(const RECT* box = nullptr);
  ~TextOutLayout();
  TextOutLayout(const TextOutLayout&) = delete;
  TextOutLayout& operator=(const TextOutLayout&) = delete;

  static void Delete(TextOutLayout* layout) { delete layout; }

  // Takes the tokens of a token list (VYNTextOutTokenize); 1, 0 for none.
  int SetTokens(KeyedList* list);
  // The index of the first token whose run contains the point (relative to
  // the layout's origin), or -1. Tags count only as image runs.
  LONG HitTest(POINT point) const;
  void ClearHover();
  // Marks every run of the link that begins at token `linkId`; the union of
  // their rectangles (moved down by `top`) goes into *out. 1 when a run was
  // marked.
  int MarkLink(LONG linkId, LONG top, RECT* out);
  // Opens the link of the token's run: 0 when there is none, else 1.
  int OpenLink(LONG token, HWND window);
};

// The layout pass over a layout whose tokens are set: 1 when complete, -1
// when a fitted font overflowed and the pass must run again (never once
// the layout's fittingEnded is set). `box` is the
// layout box (left, top, width, height; in measure mode it receives 0, 0
// and the content size). Without kTextOutMeasure the runs are drawn.
int VYNTextOutLayout(LONG box[4], TextOutLayout* layout, const char* face, LONG size,
                     DWORD flags, const TextOutPaint* paint);

// Draws every run of a laid-out layout on the paint context's DC.
int VYNTextOutDrawRuns(TextOutLayout* layout, const TextOutPaint* paint);

// The one entry that draws or measures a rich text (see the file comment).
// 1 when drawn or measured, 0 for an empty text. `rect` receives the
// content size (0, 0, width, height) in measure mode. `color` is ARGB with
// an alpha byte of 0 meaning opaque.
int VYNTextOutDraw(TextOutLayout** cacheSlot, const TextOutPaint* paint, const char* text,
                   RECT* rect, const char* face, LONG size, DWORD color, DWORD flags);

// The text with "[", "]", "<", ">" and "\" escaped by a backslash.
std::string TextOutEscapePlain(const char* text);

// Replaces every CR LF, then every LF, by "[br]". 1.
int TextOutConvertLineBreaks(std::string* text);

// Hover of links: marks the link under the point (relative to the window's
// client area; `top` is the layout's top in it), sets the hand cursor and
// arms a 100 ms hover timer that removes the marks once the cursor leaves.
// 1 when a link was marked.
int VYNTextOutUpdateHotItem(TextOutLayout* layout, LONG y, TextOutManager* manager, LONG x,
                            LONG top);

// Draws a window's own text through text out (wrapping), keeping the layout
// in the window property "WINDOW::VYNTEXTOUT" and attaching a manager the
// first time. 1 when drawn.
int VYNTextOutDrawWindowText(HWND window, const TextOutPaint* paint, RECT* rect, const char* face,
                             LONG size, DWORD color);
// The layout a window keeps for its text, or null.
TextOutLayout* VYNTextOutWindowLayout(HWND window);
// Deletes that layout and removes the property (when the window's text
// changes and when it is destroyed).
void FreeTextOutRecord(HWND window);
// Mouse messages of a window that draws its text through text out: moves
// update the hover marks, a left click on a link opens it. 1 when the
// message was consumed.
int VYNTextOutWindowMouse(HWND window, UINT message, LPARAM lParam);

// What opening a link needs of other layers. Installed at start-up; called
// on the thread of the window that holds the link. The context lives for the
// process.
struct TextOutLinkHooks {
  void* context = nullptr;
  // Runs script text in the page of the container that owns the window.
  int (*runScript)(void* context, HWND window, const char* script) = nullptr;
  // Opens a target with the shell's "open" verb (http:, https:, mailto:).
  int (*openTarget)(void* context, const char* target) = nullptr;
};
TextOutLinkHooks SetTextOutLinkHooks(const TextOutLinkHooks& hooks);
// The shell's "open" verb, shown normally, without error dialogs (the
// default openTarget).
int TextOutShellOpen(void* context, const char* target);

// The target the shell is given for a link: "www." gains "http://"; texts
// of other schemes give "".
std::string TextOutShellTarget(const std::string& target);
