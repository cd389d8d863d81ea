// Skins: the drawn appearance of a window or of a control.
//
// A skin (VYNBASESKIN) holds up to 15 layers painted in index order, each
// with up to three states ("default", "over", "down"), state sets that say
// which layers show and take the mouse, and window-level parts (title,
// splash, menu, cursors, label, images). It is filled from a class of the
// definitions language (skin_defs.h), painted (skin_paint.h), hit-tested
// (skin_hit.h) and its images are loaded through skin_image.h.
//
// Ownership: a skin lives in LockedSharedPointer<VYNBASESKIN> holders and is
// destroyed with the last one. Every sub-record owns its texts, and its
// images and regions through its own shared holders.
//
// Threads: lookups and state changes run on the thread of the skin's window
// and take no lock. Painting, preparation and SKINClearImages hold the skin
// lock (re-entrant for its holder).
//
// Colours are 0xAARRGGBB words; 0 means "none".
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/heap.h"
#include "runtime/heap_buffer.h"
#include "runtime/keyed_list_group.h"
#include "runtime/locks.h"
#include "runtime/records.h"
#include "runtime/shared_pointer.h"

struct MirelDefs;
struct VYNBASESKIN;

template <>
struct SharedPointerTraits<VYNBASESKIN> {
  static void Destroy(VYNBASESKIN* skin);
};

constexpr char kVYNBASESKINTag[] = "+VYNBASESKIN";
constexpr int kSkinMaxLayers = 15;
constexpr int kSkinStateCount = 3;  // "default", "over", "down"

// Keyword codes: 0x80000000 | (number << 20); -1 for "hidden".
constexpr LONG SkinKeyword(int number) {
  return static_cast<LONG>(0x80000000u | (static_cast<uint32_t>(number) << 20));
}
constexpr LONG kSkinKwVertical = SkinKeyword(1);
constexpr LONG kSkinKwHorizontal = SkinKeyword(2);
constexpr LONG kSkinKwTiled = SkinKeyword(3);
constexpr LONG kSkinKwStretched = SkinKeyword(5);
constexpr LONG kSkinKwLeftTop = SkinKeyword(7);
constexpr LONG kSkinKwLeftBottom = SkinKeyword(8);
constexpr LONG kSkinKwLeftCenter = SkinKeyword(9);
constexpr LONG kSkinKwLeft = SkinKeyword(10);
constexpr LONG kSkinKwRightTop = SkinKeyword(12);
constexpr LONG kSkinKwRightBottom = SkinKeyword(13);
constexpr LONG kSkinKwRightCenter = SkinKeyword(14);
constexpr LONG kSkinKwRight = SkinKeyword(15);
constexpr LONG kSkinKwTop = SkinKeyword(20);
constexpr LONG kSkinKwBottom = SkinKeyword(25);
constexpr LONG kSkinKwCenterTop = SkinKeyword(28);
constexpr LONG kSkinKwCenterBottom = SkinKeyword(29);
constexpr LONG kSkinKwCenter = SkinKeyword(30);
constexpr LONG kSkinKwHidden = -1;

// Layer types.
constexpr LONG kSkinLayerNone = 0;
constexpr LONG kSkinLayerStatic = 1;
constexpr LONG kSkinLayerMesh = 2;
constexpr LONG kSkinLayerVector = 3;

// Layer property flags.
constexpr LONG kSkinLayerHidden = 1;
constexpr LONG kSkinLayerOverdraw = 2;

// Layer display flags.
constexpr LONG kSkinShowMaximized = 2;
constexpr LONG kSkinShowNotMaximized = 4;
constexpr LONG kSkinShowActivated = 8;
constexpr LONG kSkinShowNotActivated = 0x10;

// Per-layer flags of a state set.
constexpr LONG kSkinSetShown = 1;
constexpr LONG kSkinSetHidden = 2;
constexpr LONG kSkinSetHit = 4;
constexpr LONG kSkinSetNoMouseDown = 8;
constexpr LONG kSkinSetNoMouseClick = 0x10;
constexpr LONG kSkinSetOverdraw = 0x20;
constexpr LONG kSkinSetNoHit = 0x40;

// State flags word: low 16 bits the state, and these bits.
constexpr DWORD kSkinStateDisabled = 0x10000000;
constexpr DWORD kSkinStateFocus = 0x20000000;
constexpr DWORD kSkinStateBehavior = 0x40000000;

// Position coordinate not set.
constexpr LONG kSkinUnsetPosition = static_cast<LONG>(0xCCCCCCCC);

// Hit action codes (top four bits).
constexpr DWORD kSkinHitLeft = 0x20000000;
constexpr DWORD kSkinHitTop = 0x30000000;
constexpr DWORD kSkinHitLeftTop = 0x40000000;
constexpr DWORD kSkinHitRightTop = 0x50000000;
constexpr DWORD kSkinHitBottom = 0x60000000;
constexpr DWORD kSkinHitLeftBottom = 0x70000000;
constexpr DWORD kSkinHitRightBottom = 0x80000000;
constexpr DWORD kSkinHitRight = 0x90000000;
constexpr DWORD kSkinHitGrow = 0xA0000000;
constexpr DWORD kSkinHitMove = 0xB0000000;

// Image effect (seven words, as in GdiObjectRecord::effect): kind, colour 1,
// colour 2, area x, y, width, height. Kinds: 1 "gcb", 2 "acb", 4 "mcb",
// 8 "dlb".
struct SkinColorEffect {
  LONG kind = 0;
  LONG color1 = 0;
  LONG color2 = 0;
  LONG area[4] = {};
};
static_assert(sizeof(SkinColorEffect) == 7 * sizeof(LONG), "seven effect words");

// Font record. An empty face stands for the default font.
struct SkinFont {
  HeapBuffer face;
  LONG height = 0;
  LONG weight = 0;
  LONG alignment = 0;  // keyword code; 0 absent; -1 hides the text
};

// Nine-cell vertices of an image and the scan text of strip preparation.
// y: top, inner top, inner bottom, bottom; x: left, inner left, inner right,
// right.
struct SkinPartBuffer {
  LONG y[4] = {};
  LONG x[4] = {};
  HeapString scan;
  // Frees the scan text.
  void Free() { scan.Free(); }
};

// An image part: file, loaded image, placement and mask.
struct SkinPart {
  uintptr_t spare = 0;
  HeapString file;
  LockedSharedPointer<GdiObjectRecord> image;
  LONG offsetLeft = 0;
  LONG offsetTop = 0;
  LONG height = 0;  // of one frame
  LONG width = 0;
  LONG index = 0;   // frame index
  LONG alignment = 0;
  POINT position = {};
  RECT area = {};   // insets
  uintptr_t spare2 = 0;
  HeapString maskFile;
  LockedSharedPointer<HGDIOBJ> maskRegion;
  LockedSharedPointer<HGDIOBJ> clipRegion;
  SkinPartBuffer maskVertex;
  RECT maskPosition = {};
  LONG stateRelative = 0;
  SkinColorEffect effect;  // applied to the image when it is loaded

  // An empty image record and two empty region handles.
  SkinPart();
  ~SkinPart() { SKINPartDestroy(); }
  SkinPart(const SkinPart&) = delete;
  SkinPart& operator=(const SkinPart&) = delete;
  void SKINPartDestroy();
};

// A text place of a layer: area, font and icon.
struct SkinPartSlot {
  RECT area = {};
  LONG fontFlag = 0;
  SkinFont font;
  uintptr_t spare = 0;
  SkinPart icon;
};

// A label ("label", "stateset.%s.label", ...).
struct SkinNamedPart {
  LONG defined = 0;
  HeapBuffer text;
  LONG colorFlag = 0;
  DWORD color = 0;
  LONG areaFlag = 0;
  SkinPartSlot slot;
};

struct SkinStateEntry {
  DWORD fore = 0;
  DWORD back = 0;
  DWORD line = 0;
  DWORD shadow = 0;
  DWORD separator = 0;
  DWORD disabled = 0;
  uintptr_t spare = 0;
  HeapString format;  // put before the label text in this state
};

// Prepared bitmaps of one layer state: left column, right column, top edge,
// bottom edge, whole frame.
struct BitmapSet {
  LockedSharedPointer<GdiObjectRecord> images[5];
  ~BitmapSet();
};

struct BitmapHolder {
  LockedSharedPointer<GdiObjectRecord> image;
};

struct SkinLayer {
  uintptr_t spare = 0;
  HeapString name;
  LONG defined = 0;
  LONG enabled = 1;
  LONG type = kSkinLayerNone;
  LONG property = 0;
  LONG display = 0;
  LONG stateCount = 0;
  DWORD hitAction = 0;
  uintptr_t spare2 = 0;
  HeapString click;
  uintptr_t spare3 = 0;
  HeapString tip;
  LONG staticAlignment = 0;
  POINT staticPosition = {};
  // The alignment as written: a list of "left", "center" and "right" words
  // (separated by ", ") places a menu highlight's frame once per word.
  HeapString staticAlignmentWords;
  SkinPart image;
  SkinPartBuffer mesh;
  LONG corners[4] = {};  // top-left, top-right, bottom-right, bottom-left
  LONG lineWidth = 0;
  LONG shadowType = 0;   // 1 inner, 2 outter
  SkinPartSlot header;
  SkinPartSlot client;
  SkinPartSlot footer;
  SkinColorEffect onload;
  // Paint state.
  LONG visible = 0;
  LONG hot = 0;
  LONG changed = 0;
  LONG currentState = 0;
  LONG forcedState = -1;
  // Resize border.
  LONG resizeSides = 15;  // 1 left, 2 top, 4 right, 8 bottom
  LONG resizeSize = 4;
  // Prepared pieces (one set per state) or strip.
  LONG pieceCount = 0;
  BitmapSet* pieces = nullptr;
  BitmapHolder* strip = nullptr;
  LockedSharedPointer<HGDIOBJ> spareRegion;

  SkinLayer() = default;
  ~SkinLayer();
  SkinLayer(const SkinLayer&) = delete;
  SkinLayer& operator=(const SkinLayer&) = delete;
};

// The state kept within the layer's states (0 for a layer without any).
inline LONG ClampLayerState(const SkinLayer& layer, LONG state) {
  LONG last = layer.stateCount - 1;
  if (state > last) state = last;
  return state < 0 ? 0 : state;
}

// A state set.
struct SkinSection {
  LONG defined = 0;
  LONG count = 0;
  LONG layers[kSkinMaxLayers];
  LONG flags[kSkinMaxLayers];
  RECT padding[kSkinMaxLayers];
  POINT position[kSkinMaxLayers];
  SkinNamedPart label;
  LONG textLayer = -1;
  LONG tipLayer = -1;

  SkinSection();
};

struct SkinDataBlock {
  SkinFont font;
  // Title colours (0xAARRGGBB); 0 is "none" as for every skin colour: no
  // fill behind the title, the text in black. Every written colour is a
  // colour, opaque white (0xFFFFFFFF) included.
  DWORD activeBack = 0;
  DWORD activeFore = 0;
  DWORD inactiveBack = 0;
  DWORD inactiveFore = 0;
  LONG alignment = 0;
  RECT position = {};
};

struct SkinCursor {
  uintptr_t spare = 0;
  HeapString name;
  LockedSharedPointer<GdiObjectRecord> cursor;
};

struct SkinWindowResources {
  LONG rebuild = 1;
  LockedSharedPointer<HGDIOBJ> frameMask;
  LockedSharedPointer<HGDIOBJ> windowRegion;
  uintptr_t spare = 0;
  LockedSharedPointer<GdiObjectRecord> image;
  SkinCursor cursors[3];  // hand, wait, arrow
  LONG menuHeight = 22;
  RECT menuPosition = {};
  LONG menuReserveArea = 0;
  LockedSharedPointer<HGDIOBJ> spareRegion;

  SkinWindowResources();
};

// What ties a skin to its window and definitions. The class fields (parent
// and base class, public and defined flags, name) are kept for the class
// table; the skin code reads only the window and the store.
struct SkinBinding {
  uintptr_t spare = 0;
  HWND window = nullptr;
  LockedSharedPointer<VYNBASESKIN> parentClass;
  LockedSharedPointer<VYNBASESKIN> baseClass;
  HeapString name;
  MirelDefs* defs = nullptr;  // 0: the skin is inactive
  LONG holdsDefsUse = 0;
  HWND instanceWindow = nullptr;
  LONG publicClass = 0;
  LONG definedClass = 0;

  SkinBinding() = default;
  // Drops the store use the skin holds.
  ~SkinBinding();
};

struct VYNBASESKIN : TaggedRecord {
  SkinBinding binding;
  LockedSharedPointer<KeyedListGroup> group;
  SkinDataBlock title;
  SkinPart splashImage;
  POINT splashPosition = {};
  SIZE splashSize = {};
  double splashFramesPerSecond = 0;
  LONG splashStopAtFirstFrame = 0;
  LONG splashOrientation = 0;
  POINT maxSize = {-1, -1};
  POINT maxPosition = {-1, -1};
  POINT minTrackSize = {-1, -1};
  POINT maxTrackSize = {-1, -1};
  SkinWindowResources resources;
  SkinPart image;
  SkinPart imageList;
  SkinPart overlay;
  LockBlock idleLock;
  SkinLayer layers[kSkinMaxLayers];
  LONG layerCount = 0;
  SkinStateEntry states[kSkinMaxLayers * kSkinStateCount];
  SkinSection sets[3];  // "default", "focus", "disabled"
  SkinNamedPart label;
  LockBlock lock;       // images, prepared bitmaps, painting
  LONG prepared = 0;
  LONG preparedWidth = 0;
  LONG preparedHeight = 0;
  // The paddings of the state set the layers were prepared for: a switch to
  // a set with other paddings prepares them again.
  RECT preparedPadding[kSkinMaxLayers] = {};
  SkinSection namedSet;
  uintptr_t spare = 0;
  HeapString namedSetName;  // "" while a built-in set is in use
  // The name the set was last switched to, built-in or named, as given ("" before
  // any switch, and after a switch to "").
  HeapString setName;
  DWORD stateFlags = 0;
  LONG checked = 0;  // the check state of the check box or radio button it paints
  LONG hotLayer = -1;
  LONG pressedLayer = -1;
  LONG hoverTimer = 0;
  LONG hoverLayer = -1;  // the layer the running hover timer carries

  VYNBASESKIN();
  ~VYNBASESKIN();

  // A new empty skin attached to the holder (its old share released).
  static void CreateShared(LockedSharedPointer<VYNBASESKIN>* holder);
  static void Delete(VYNBASESKIN* skin);

  SkinStateEntry& State(LONG layer, LONG state) {
    return states[layer * kSkinStateCount + state];
  }
};

// True for an empty holder or a skin without definitions store.
bool SkinIsInactive(const LockedSharedPointer<VYNBASESKIN>& holder);
inline bool SkinIsInactive(const VYNBASESKIN* skin) { return !skin || !skin->binding.defs; }

// Binds the skin to a store and holds one use of it (a use it held of an
// older store is dropped).
void SKINBindDefinitions(VYNBASESKIN* skin, MirelDefs* defs);

// Process-wide count of skins made so far (the serial of the last one).
LONG SkinInstanceSerial();

// --- Lookups (no lock) ---

// The state set in force for a named-set name and a flags word.
SkinSection* SKINGetStateBlock(const char* name, VYNBASESKIN* skin, DWORD flags);
// Fore, back and line colour of a layer's state entry (layer clamped to the
// defined layers, state to the layer's states).
DWORD SKINGetLayerStateObject(LONG layer, VYNBASESKIN* skin, LONG state);
DWORD SKINGetLayerStateValue(LONG layer, VYNBASESKIN* skin, LONG state);
DWORD SKINGetLayerImage(LONG layer, VYNBASESKIN* skin, LONG state);
// The clamped state entry itself.
SkinStateEntry* SKINGetLayerStateEntry(LONG layer, VYNBASESKIN* skin, LONG state);
// The current set's position for the layer when set, else its static
// position. Always 1.
int SKINGetLayerPosition(LONG layer, VYNBASESKIN* skin, POINT* out);
// The drawing rectangle of a layer inside (left, top, right, bottom). 1 for
// typed layers, 0 for an untyped one.
int SKINGetLayerRect(LONG layer, VYNBASESKIN* skin, LONG left, RECT* out, LONG top, LONG right,
                     LONG bottom);
// Places a box of the size in the rectangle by the alignment code, else by
// the position (negative coordinates count from the right or bottom edge);
// with neither the rectangle becomes empty at its top-left corner.
void SKINAlignBox(LONG boxHeight, LONG boxWidth, RECT* rect, const POINT* position,
                  LONG alignment);
// The first layer that is hot and takes clicks in the current set; -1.
LONG SKINGetHotLayer(VYNBASESKIN* skin, const char* name);
// The frame layer: the first listed layer of the current set, else 0.
LONG SKINGetFrameLayer(VYNBASESKIN* skin);

// --- State changes ---

DWORD SKINSetStateFlags(DWORD value, VYNBASESKIN* skin, BOOL on);
// Selects a state set by name and keeps the name (setName); 0, with nothing
// changed, when the name is the current named set.
int SKINSetStateSet(VYNBASESKIN* skin, const char* name);
// The state set's name as pages read it: the name the set was last switched
// to, a built-in one as well as a named one; before any switch, the
// built-in set the skin's state selects (an undefined one gives "default").
std::string SKINGetStateSetName(VYNBASESKIN* skin);
void SKINResetHotState(VYNBASESKIN* skin);
void SKINStateSetReset(SkinSection* set);

// --- Cache control ---

int SKINResetCache(VYNBASESKIN* skin);
void SKINClearImages(VYNBASESKIN* skin);
void SKINLayerFreePrepared(SkinLayer* layer);

// The window-skin seam: the window's skin, as the windows layer keeps it.
// The windows layer installs its hooks when it makes its first window object
// (VYNCreateWindowParam); without them no window has a skin. windowSkin
// fills the holder and answers true when the window has a skin; it runs on
// any thread that paints, hit-tests or sizes a skinned window. The context
// must stay valid until other hooks are installed.
struct SkinWindowHooks {
  void* context = nullptr;
  bool (*windowSkin)(void* context, HWND window, LockedSharedPointer<VYNBASESKIN>* out) = nullptr;
};
// Installs the hooks; answers the ones installed before.
SkinWindowHooks SKINSetWindowHooks(const SkinWindowHooks& hooks);
bool SKINGetWindowSkin(HWND window, LockedSharedPointer<VYNBASESKIN>* out);
