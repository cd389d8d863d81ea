// Notifications of the native controls of behaviours (list view, tree
// view, header) into their behaviour and page: events raised on the
// behaviour's element with their values in "VYNEventData", the page's
// answers turned into the notification's answer, item colours and fonts at
// custom drawing.
//
// Threads: the thread that owns the controls (the page's thread).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oaidl.h>

#include "runtime/records.h"
#include "runtime/shared_pointer.h"
#include "ui/item_image.h"

class CVYNBehavior;
struct JSARRAY;

// The notification of a control telling its size: a rectangle after the
// header. Its sender gets the properties "HEIGHT" and "WIDTH".
constexpr UINT kNotifySizeRect = 0x701;
struct NotifySizeRect {
  NMHDR header;
  RECT rect;
};

// Handles one WM_NOTIFY that `receiver` got. *passOn is set to 0 on entry
// and to 1 when the message is to go to the receiver's normal processing;
// otherwise the answer is the message's result.
LRESULT ControlNotifyHandler(NMHDR* notification, LONG* passOn, HWND receiver);

// Raises an event of the behaviour with the array (consumed; may be null)
// as "VYNEventData": at once with the page's answer in *answer (may be
// null), or posted (post true; no answer). True when fired or posted.
bool BehaviorRaiseArray(CVYNBehavior* behavior, const wchar_t* event, JSARRAY* data, bool post,
                        VARIANT* answer);

// Fires an event of the behaviour's element itself (not a behaviour event),
// with the array (consumed; may be null) as "VYNEventData". True when fired.
bool BehaviorFireElementEvent(CVYNBehavior* behavior, const char* event, JSARRAY* data);

// Installs, once, the item-event seam of the item records (ItemFireEvent)
// so that their events reach the control's behaviour.
void InstallBehaviorItemEvents();

// What the behaviour windows need of the page host and the script object
// model: starting a page's drag and making a "VYNMirel" object for a skin.
// Installed from app/layer_wiring.cpp (and by the page host); a null member
// leaves the feature out (StartDragDrop answers 2, MirelClass empty).

struct BehaviorServiceHooks {
  void* context = nullptr;
  // The strip of a script value that is a page's image list; false for
  // anything else.
  bool (*imageStrip)(void* context, const VARIANT* value, BehaviorImageStrip* out) = nullptr;
  int (*startDrag)(void* context, IUnknown* source, HWND window, LONG value, const char* text) = nullptr;
  // A new object with one reference, or null.
  IDispatch* (*createMirel)(void* context, CVYNBehavior* behavior) = nullptr;
  // Fires an event of the element itself (its fireEvent with a new event
  // object that carries the value, consumed, as the named attribute); the
  // page's answer in *result (may be null). True when fired.
  bool (*fireElementEvent)(void* context, IDispatch* element, const char* eventName, const char* attribute,
                           VARIANT* value, VARIANT* result) = nullptr;
};
BehaviorServiceHooks SetBehaviorServiceHooks(const BehaviorServiceHooks& hooks);
BehaviorServiceHooks GetBehaviorServiceHooks();
