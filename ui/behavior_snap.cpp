// Snap layout (see behavior_snap.h).
#include "ui/behavior_snap.h"

#include <mshtml.h>

#include <cstdio>
#include <vector>

#include "runtime/com_pointer.h"
#include "runtime/locks.h"
#include "ui/behavior.h"
#include "ui/behavior_drawn.h"
#include "ui/behavior_element.h"

namespace {

LONG IntOf(IDispatch* object, const wchar_t* name) {
  VARIANT value;
  LONG answer = 0;
  if (object && SUCCEEDED(DispatchGetProperty(object, name, &value))) {
    VARIANT number;
    VariantInit(&number);
    if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4))) answer = V_I4(&number);
  }
  VariantClear(&value);
  return answer;
}

// A dispatch property (one reference), or null.
IDispatch* ObjectOf(IDispatch* object, const wchar_t* name) {
  VARIANT value;
  IDispatch* answer = nullptr;
  if (object && SUCCEEDED(DispatchGetProperty(object, name, &value)) && V_VT(&value) == VT_DISPATCH &&
      V_DISPATCH(&value)) {
    answer = V_DISPATCH(&value);
    // The reference is taken before VariantClear gives up the variant's own, so the object
    // outlives the variant.
    answer->AddRef();
  }
  VariantClear(&value);
  return answer;
}

void PutInt(IDispatch* object, const wchar_t* name, LONG number) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_I4;
  V_I4(&value) = number;
  DispatchPutProperty(object, name, value);
}

// Commas and semicolons as blanks; runs of blanks outside quotes as one.
std::string Blanked(const std::wstring& text) {
  // "10%, 5;;3" becomes "10% 5 3". An empty field therefore vanishes and the later ones move up; a
  // position word is skipped by writing "a" in its place.
  std::string out;
  bool quoted = false;
  for (wchar_t c : AsciiText(text)) {
    if (c == '"') quoted = !quoted;
    // Separators are turned into blanks before the run test below, so that a comma followed by a
    // blank leaves just one blank.
    if (!quoted && (c == ',' || c == ';')) c = ' ';
    if (!quoted && c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += static_cast<char>(c);
  }
  return out;
}

// Only the first character is looked at, so "a" and "auto" mean the same, and an empty word counts
// as auto too.
bool IsAuto(const std::string& word) { return word.empty() || word[0] == 'a'; }

IDispatch* FindInAll(IDispatch* owner, const wchar_t* name) {
  if (!owner || !name || !*name) return nullptr;
  // The ComPointer takes over the reference ObjectOf returned and adds none of its own.
  ComPointer<IDispatch> all(ObjectOf(owner, L"all"));
  if (!all) return nullptr;
  LONG length = IntOf(all.Get(), L"length");
  // The index counts among the elements of that name, not the whole collection; length is just an
  // upper bound, and the loop usually ends at the first miss.
  for (LONG i = 0; i < length; ++i) {
    VARIANT args[2], found;
    VariantInit(&args[0]);
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = SysAllocString(name);
    VariantInit(&args[1]);
    V_VT(&args[1]) = VT_I4;
    V_I4(&args[1]) = i;
    HRESULT hr = DispatchCallMethod(all.Get(), L"item", args, 2, &found);
    VariantClear(&args[0]);
    if (FAILED(hr) || V_VT(&found) != VT_DISPATCH || !V_DISPATCH(&found)) {
      VariantClear(&found);
      break;  // no more elements of that name
    }
    IDispatch* element = V_DISPATCH(&found);
    // Elements, not the collections a shared name would give.
    ComPointer<IHTMLElement> html;
    // An object that does not offer IHTMLElement still passes if it has a tagName.
    bool isElement = SUCCEEDED(element->QueryInterface(__uuidof(IHTMLElement),
                                                       reinterpret_cast<void**>(html.ReleaseAndGetAddress()))) ||
                     !ElementTextProperty(element, L"tagName").empty();
    if (isElement) {
      // The caller's reference must be added before the variant holding the element is cleared.
      element->AddRef();
      VariantClear(&found);
      return element;
    }
    VariantClear(&found);
  }
  return nullptr;
}

struct SnapEntry {
  LONG id;
  CVYNBehavior* behavior;
};
// Guards the list and the id counter together. The list holds plain pointers and keeps no
// behaviour alive.
CriticalSection g_snapLock;
std::vector<SnapEntry> g_snaps;
// Raised before use, so the first id is 0x5A01. 0 is never stored and stands for no behaviour.
LONG g_nextSnapId = 0x5A00;

}  // namespace

bool GetElementGeometry(IDispatch* element, ElementGeometry* out) {
  if (!element || !out) return false;
  *out = ElementGeometry();
  out->width = IntOf(element, L"clientWidth");
  out->height = IntOf(element, L"clientHeight");
  ComPointer<IDispatch> current(element);
  // The ComPointer above adopts a reference, so one is added here for it to release; without it
  // the caller's reference would be lost.
  element->AddRef();
  // A bound on the chain guards against a parent loop.
  for (int depth = 0; current && depth < 256; ++depth) {
    // The element's own scroll position is part of the sum, not just those of its parents.
    out->scrollX += IntOf(current.Get(), L"scrollLeft");
    out->scrollY += IntOf(current.Get(), L"scrollTop");
    out->x += IntOf(current.Get(), L"offsetLeft") + IntOf(current.Get(), L"clientLeft");
    out->y += IntOf(current.Get(), L"offsetTop") + IntOf(current.Get(), L"clientTop");
    current = ComPointer<IDispatch>(ObjectOf(current.Get(), L"offsetParent"));
  }
  // With offsets and client edges adding up to 111 and scrolls to 30, x is 81. scrollX stays at
  // 30, for ApplySnapPlacement to add back.
  out->x -= out->scrollX;
  out->y -= out->scrollY;
  return true;
}

// The right and bottom padding shrink the available size; the left and top padding only move the
// start. For a target at x 100, 200 wide, with padding 10 left and 20 right, left is 110 and the
// available width 180. An auto width is then 180 + 100 - 110 = 170, ending at 280, which is 20
// short of the target's right edge.
SnapPlacement ComputeSnapPlacement(const SnapSettings& s, const ElementGeometry& t) {
  SnapPlacement p;
  p.left = s.padding[0] + t.x;
  p.top = s.padding[1] + t.y;
  const LONG availableWidth = t.width - s.padding[2];
  const LONG availableHeight = t.height - s.padding[3];
  if (!IsAuto(s.position[0])) {
    LONG v = ParseIntOrPercent(s.position[0].c_str(), availableWidth);
    // A negative position counts back from the far end: -50 with 180 available becomes 130.
    if (v < 0) v += availableWidth;
    p.left += v;
  }
  if (!IsAuto(s.position[1])) {
    LONG v = ParseIntOrPercent(s.position[1].c_str(), availableHeight);
    if (v < 0) v += availableHeight;
    p.top += v;
  }
  // Auto fills what remains to the right of the left edge, so it must be worked out after the
  // position and before the expansion. An explicit width is measured against the whole available
  // width, wherever the left edge is.
  p.width = IsAuto(s.position[2]) ? availableWidth + t.x - p.left
                                  : ParseIntOrPercent(s.position[2].c_str(), availableWidth);
  p.height = IsAuto(s.position[3]) ? availableHeight + t.y - p.top
                                   : ParseIntOrPercent(s.position[3].c_str(), availableHeight);
  // Moving the edge out does not widen the box by itself, as expand[2] and expand[3] are added to
  // the size as they stand. Growing by 5 on every side takes 5, 5, 10, 10.
  p.left -= s.expand[0];
  p.top -= s.expand[1];
  p.width += s.expand[2];
  p.height += s.expand[3];
  return p;
}

bool ReadFourInts(IDispatch* element, const wchar_t* name, LONG out[4]) {
  std::wstring text;
  if (!ElementPropertyText(element, name, &text) || text.empty()) return false;
  // Starting from the caller's numbers lets a short list such as "4, 8" change the first two and
  // keep the rest.
  long values[4] = {out[0], out[1], out[2], out[3]};
  int read = std::sscanf(Blanked(text).c_str(), "%ld %ld %ld %ld", &values[0], &values[1], &values[2], &values[3]);
  // sscanf answers 0 when the text starts with no number and EOF when it holds only blanks; both
  // count as not read.
  if (read < 1) return false;
  for (int i = 0; i < 4; ++i) out[i] = values[i];
  return true;
}

// Padding and expansion keep what the settings already held when their property is missing,
// whereas the position words and the no-size flag start afresh on each call.
void ReadSnapSettings(IDispatch* element, SnapSettings* settings) {
  ReadFourInts(element, L"SnapPadding", settings->padding);
  ReadFourInts(element, L"SnapExpand", settings->expand);
  settings->noSize = ElementPropertyBool(element, L"SnapNoSize", false);
  for (std::string& word : settings->position) word = "a";
  std::wstring text;
  if (ElementPropertyText(element, L"SnapPosition", &text) && !text.empty()) {
    // Each buffer holds the 16 characters the format allows plus the terminating null. Words the
    // text does not give stay "a".
    char words[4][17] = {"a", "a", "a", "a"};
    std::sscanf(Blanked(text).c_str(), "%16s %16s %16s %16s", words[0], words[1], words[2], words[3]);
    for (int i = 0; i < 4; ++i) settings->position[i] = words[i];
  }
}

int ApplySnapPlacement(IDispatch* snapped, IDispatch* target, const SnapSettings& settings) {
  ElementGeometry e, t;
  if (!GetElementGeometry(snapped, &e) || !GetElementGeometry(target, &t)) return 0;
  ComPointer<IDispatch> style(ObjectOf(snapped, L"style"));
  if (!style) return 0;
  const SnapPlacement p = ComputeSnapPlacement(settings, t);
  // Positions are compared with the scrolls taken off, but the style wants them back: a left of 81
  // with scrollX 30 is written as 111. Values that already match are not written.
  if (p.left != e.x) PutInt(style.Get(), L"pixelLeft", p.left + t.scrollX);
  if (p.top != e.y) PutInt(style.Get(), L"pixelTop", p.top + t.scrollY);
  if (!settings.noSize) {
    if (p.width != e.width) PutInt(style.Get(), L"pixelWidth", p.width);
    if (p.height != e.height) PutInt(style.Get(), L"pixelHeight", p.height);
  }
  // Also answered when everything was already in place and nothing had to be written.
  return 1;
}

int CopySnapDisplay(IDispatch* target, IDispatch* snapped, const wchar_t* name) {
  if (!target || !snapped || !name) return 0;
  ComPointer<IDispatch> current(ObjectOf(target, L"currentStyle"));
  ComPointer<IDispatch> style(ObjectOf(snapped, L"style"));
  if (!current || !style) return 0;
  VARIANT value;
  if (FAILED(DispatchGetProperty(current.Get(), name, &value))) return 0;
  // Only a text value is copied; a value of another type answers 0 and leaves the snapped
  // element's style as it was.
  const bool text = V_VT(&value) == VT_BSTR;
  const bool copied = text && SUCCEEDED(DispatchPutProperty(style.Get(), name, value));
  VariantClear(&value);
  return copied ? 1 : 0;
}

IDispatch* FindElementInDocument(IDispatch* document, const wchar_t* name) { return FindInAll(document, name); }

IDispatch* FindElementInElement(IDispatch* element, const wchar_t* name) { return FindInAll(element, name); }

LONG BehaviorIdOf(CVYNBehavior* behavior) {
  if (!behavior) return 0;
  // The search and the insertion happen under one lock, so two callers asking for the same
  // behaviour get the same id.
  SectionLock lock(g_snapLock);
  for (const SnapEntry& entry : g_snaps) {
    if (entry.behavior == behavior) return entry.id;
  }
  LONG id = ++g_nextSnapId;
  g_snaps.push_back({id, behavior});
  return id;
}

LONG FindBehaviorId(const CVYNBehavior* behavior) {
  SectionLock lock(g_snapLock);
  for (const SnapEntry& entry : g_snaps) {
    // Pointers are only compared, so this can be asked about a behaviour that is already being
    // torn down.
    if (entry.behavior == behavior && behavior) return entry.id;
  }
  return 0;
}

// An id that was forgotten, or that a page made up, matches no entry and gives null.
CVYNBehavior* BehaviorById(LONG id) {
  SectionLock lock(g_snapLock);
  for (const SnapEntry& entry : g_snaps) {
    if (entry.id == id && id != 0) return entry.behavior;
  }
  return nullptr;
}

// Must run before the behaviour's memory is freed. Otherwise BehaviorById would go on handing out
// the dead pointer, and a new behaviour at the same address would inherit the old id.
void ForgetBehaviorId(CVYNBehavior* behavior) {
  SectionLock lock(g_snapLock);
  for (size_t i = 0; i < g_snaps.size(); ++i) {
    if (g_snaps[i].behavior == behavior) {
      g_snaps.erase(g_snaps.begin() + static_cast<long>(i));
      // BehaviorIdOf makes one entry per behaviour, so the search can stop here, before the index
      // is used on the shortened list.
      return;
    }
  }
}
