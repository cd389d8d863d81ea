// What the behaviour windows use of the page host and the script object
// model: page drags, "VYNMirel" objects and events of page elements
// (ui/control_notify.h).
#include "host/behavior_services.h"

#include "host/drag_source.h"
#include "host/page_host.h"
#include "script/class_imagelist.h"
#include "script/class_mirel.h"
#include "script/dispatch_ex.h"
#include "ui/behavior.h"
#include "ui/control_notify.h"

namespace {

// Adapters through which the behaviour windows reach page host and script functions without
// calling them directly. InstallBehaviorServices puts the four functions in one hook table and
// hands it over. Each ignores its first argument, so no state is kept here.
int StartDrag(void*, IUnknown* source, HWND window, LONG value, const char* text) {
  return VYNStartDragDrop(source, window, value, text);
}

// Null without a behaviour or a skin holder that is set. QueryInterface takes the caller's
// reference before the creating one is released; if the query fails, the result stays null and
// that release still happens.
IDispatch* CreateMirel(void*, CVYNBehavior* behavior) {
  if (!behavior || !behavior->skinHolder().IsSet()) return nullptr;
  CVYNDispatchEx* object = VYNCreateMirelObject(behavior->skinHolder());
  if (!object) return nullptr;
  IDispatch* dispatch = nullptr;
  object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  object->Release();
  return dispatch;
}

// A size that is not positive falls back to the image's own: width 0 with a 64 pixel wide image
// gives 64. *out may be filled even when the result is false.
bool ImageStrip(void*, const VARIANT* value, BehaviorImageStrip* out) {
  ImageListInfo info;
  if (!out || !GetImageListInfo(value, &info) || !info.image.IsSet() || !info.image->handle) return false;
  out->image = info.image;
  out->width = info.width > 0 ? info.width : info.image->width;
  out->height = info.height > 0 ? info.height : info.image->height;
  return out->width > 0 && out->height > 0;
}

bool FireElementEvent(void*, IDispatch* element, const char* eventName, const char* attribute, VARIANT* value,
                      VARIANT* result) {
  return VYNFireElementEvent(element, eventName, attribute, value, result);
}

}  // namespace

void InstallBehaviorServices() {
  BehaviorServiceHooks hooks;
  hooks.imageStrip = ImageStrip;
  hooks.startDrag = StartDrag;
  hooks.createMirel = CreateMirel;
  hooks.fireElementEvent = FireElementEvent;
  SetBehaviorServiceHooks(hooks);
}
