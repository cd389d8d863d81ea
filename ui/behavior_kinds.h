// The element behaviour kinds: the names pages bind elements to, with the
// kind number, painter settings and event mask of each, and the member
// names (DISPIDs) that every behaviour answers on its element.
//
// Pure tables and look-ups; any thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

// Kind numbers.
enum BehaviorKind : LONG {
  kKindNone = -1,
  kKindBase = 60000,
  kKindDummy = 60001,
  kKindContainer = 60002,
  kKindWindowBackground = 60003,
  kKindBkColor = 60004,
  kKindText = 60005,
  kKindFrame = 60006,  // frame and rollover
  kKindButton = 60007,
  kKindRadioButton = 60008,
  kKindCheckBox = 60009,
  kKindRoundRect = 600010,
  kKindForm = 600013,
  kKindAnimatedImage = 600014,
  kKindImage = 600015,
  kKindScrollBar = 600016,
  kKindSnap = 600017,
  kKindListView = 600018,
  kKindTreeView = 600019,
  kKindHeader = 600020,
  kKindAudioMeter = 600021,
  kKindAudioScope = 600022,
  kKindParseInnerText = 600023,
  kKindProgress = 600024,
  kKindOverlayWindow = 600025,
};

// Painter flags and z-orders (the rendering control's values).
constexpr DWORD kPainterOpaque = 0x1;
constexpr DWORD kPainterTransparent = 0x2;
constexpr DWORD kPainterOverlay = 0x10;
constexpr DWORD kPainterHitTest = 0x20;
constexpr DWORD kPainterNoDC = 0x1000;
constexpr DWORD kPainterNoPhysicalClip = 0x2000;
constexpr DWORD kPainterNoScrollBits = 0x20000;

constexpr LONG kZOrderNone = 0;
constexpr LONG kZOrderReplaceAll = 1;
constexpr LONG kZOrderReplaceContent = 2;
constexpr LONG kZOrderReplaceBackground = 3;
constexpr LONG kZOrderBelowContent = 4;
constexpr LONG kZOrderAboveFlow = 6;
constexpr LONG kZOrderAboveContent = 7;
constexpr LONG kZOrderWindowTop = 8;

// Element events the behaviour's sink handles.
constexpr DWORD kEventPropertyChange = 0x1;
constexpr DWORD kEventFocus = 0x2;
constexpr DWORD kEventBlur = 0x4;
constexpr DWORD kEventMove = 0x8;
constexpr DWORD kEventOver = 0x10;
constexpr DWORD kEventOut = 0x20;
constexpr DWORD kEventDown = 0x40;
constexpr DWORD kEventUp = 0x80;
constexpr DWORD kEventScroll = 0x100;
constexpr DWORD kEventPosition = 0x200;
constexpr DWORD kEventSubmit = 0x400;

// The per-kind data record a kind owns.
enum class BehaviorRecordKind {
  kNone,
  kSkin,       // frame, rollover, button, image, check box
  kRadio,
  kProgress,
  kBkColor,
  kText,
  kRoundRect,
  kAnimation,
  kTreeColors,
  kAudioMeter,
  kAudioScope,
  kParseInnerText,
};

struct BehaviorKindInfo {
  const char* name;
  LONG kind;
  DWORD painterFlags;
  LONG zOrder;
  DWORD eventsMask;
  BYTE options[4];  // the second: skin kinds; the third: element origin; the fourth: drawing kinds
  bool anyWindow;   // handed out also in windows without the object model
  BehaviorRecordKind record;
};

// Splits "Name#class" into the name and the class part. False (outputs
// empty) when the name part is empty.
bool SplitBehaviorName(const wchar_t* full, std::string* name, std::wstring* classPart);
// The kind settings of a behaviour name (any case), in the factory's order;
// null when the name is unknown or needs the object model (allowsVyn false).
const BehaviorKindInfo* FindBehaviorKind(const char* name, bool allowsVyn);
// The settings of a kind number (the first row of that kind), or null.
const BehaviorKindInfo* BehaviorKindByNumber(LONG kind);

// Built-in member numbers.
constexpr DISPID kDispVYNName = 600099;
constexpr DISPID kDispVYNRedraw = 600100;
constexpr DISPID kDispVYNForceState = 600101;
constexpr DISPID kDispVYNResetCache = 600107;
constexpr DISPID kDispStateSet = 600110;
constexpr DISPID kDispVYNRegisterEvent = 600111;
constexpr DISPID kDispVYNFireEvent = 600112;
constexpr DISPID kDispStartDragDrop = 600113;
constexpr DISPID kDispLockInterface = 600114;
constexpr DISPID kDispState = 600115;
constexpr DISPID kDispVYNEventsMask = 600200;
constexpr DISPID kDispMirelClass = 209;
constexpr DISPID kDispAnimatedPlay = 600504;
constexpr DISPID kDispAnimatedStop = 600505;
constexpr DISPID kDispScopePlay = 600506;
constexpr DISPID kDispScopeStop = 600507;
constexpr DISPID kDispHeaderFirst = 602000;
constexpr DISPID kDispHeaderLast = 602007;

// The member number of a built-in name (exact case) for a kind: the common
// names, then the header names for the header kind, then "VYNPlay" and
// "VYNStop" for the animated image and the audio scope. S_OK, or
// DISP_E_UNKNOWNNAME with -1.
HRESULT GetBuiltinDispID(LONG kind, const wchar_t* name, DISPID* out);
// The header member number of a name (exact case), or DISP_E_UNKNOWNNAME
// with -1.
HRESULT GetHeaderDispID(const wchar_t* name, DISPID* out);
