// Snap layout: an element that names another one in its "Snap" property is
// kept on that target (its client area, less padding, plus expansion, at a
// position of auto / pixel / percentage words). The target gets a snap
// behaviour of its own ("VYNSnap"), found again through a snap id kept in
// an attribute of the target; ids are checked against the live snap
// behaviours, so that a page can never hand in an address.
//
// Page thread only.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

class CVYNBehavior;

// The attribute of a target element that holds its snap behaviour's id.
constexpr wchar_t kSnapAttribute[] = L"VYNSnap_47E727AF-4758-46A7-B5CF-FEEB4266874D";

struct SnapSettings {
  LONG padding[4] = {};  // left, top, right, bottom
  LONG expand[4] = {};
  bool noSize = false;
  std::string position[4] = {"a", "a", "a", "a"};  // left, top, width, height
};

struct ElementGeometry {
  LONG width = 0, height = 0;    // clientWidth, clientHeight
  LONG x = 0, y = 0;             // summed offsets and client edges, less the scrolls
  LONG scrollX = 0, scrollY = 0; // summed scrollLeft, scrollTop of the offset chain
};

struct SnapPlacement {
  LONG left = 0, top = 0, width = 0, height = 0;
};

// The geometry of an element through its offsetParent chain. False without
// an element.
bool GetElementGeometry(IDispatch* element, ElementGeometry* out);
// Where the snapped element goes over a target of the given geometry.
SnapPlacement ComputeSnapPlacement(const SnapSettings& settings, const ElementGeometry& target);
// Four integers of a property ("%d %d %d %d"; commas and semicolons count
// as blanks). True when present and at least one number was read; missing
// ones keep their values.
bool ReadFourInts(IDispatch* element, const wchar_t* name, LONG out[4]);
// Reads "SnapPadding", "SnapExpand", "SnapNoSize" and "SnapPosition" of the
// snapping element into the settings.
void ReadSnapSettings(IDispatch* element, SnapSettings* settings);
// Places the snapped element over the target: its style's pixelLeft,
// pixelTop and (unless no-size) pixelWidth, pixelHeight where they differ.
// 1 when placed.
int ApplySnapPlacement(IDispatch* snapped, IDispatch* target, const SnapSettings& settings);

// Copies a snap target's current value of a style property ("visibility"
// or "display") to the style of the element snapped to it, so that it shows
// and hides with its target. 1 when copied; 0 when the target has no such
// value or the snapped element no style.
int CopySnapDisplay(IDispatch* target, IDispatch* snapped, const wchar_t* name);

// The first element of the document's (or the element's descendants') all
// collection that item(name, i) answers, with a reference; null when none.
IDispatch* FindElementInDocument(IDispatch* document, const wchar_t* name);
IDispatch* FindElementInElement(IDispatch* element, const wchar_t* name);

// Checked behaviour ids (snap links, the snap attribute, blink requests
// posted to the page's thread): an id for a behaviour (made once), the
// behaviour of an id while it lives (no reference added), and the removal
// when the behaviour goes. Any thread.
LONG BehaviorIdOf(CVYNBehavior* behavior);
CVYNBehavior* BehaviorById(LONG id);
// The id a behaviour was given, or 0 (nothing made; the pointer is not
// read).
LONG FindBehaviorId(const CVYNBehavior* behavior);
void ForgetBehaviorId(CVYNBehavior* behavior);
