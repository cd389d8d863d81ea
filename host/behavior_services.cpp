// What the behaviour windows use of the page host and the script object
// model: page drags and "VYNMirel" objects (ui/control_notify.h).
#include "host/behavior_services.h"

#include "host/drag_source.h"
#include "script/class_mirel.h"
#include "script/dispatch_ex.h"
#include "ui/behavior.h"
#include "ui/control_notify.h"

namespace {

int StartDrag(void*, IUnknown* source, HWND window, LONG value, const char* text) {
  return VYNStartDragDrop(source, window, value, text);
}

IDispatch* CreateMirel(void*, CVYNBehavior* behavior) {
  if (!behavior || !behavior->skinHolder().IsSet()) return nullptr;
  CVYNDispatchEx* object = VYNCreateMirelObject(behavior->skinHolder());
  if (!object) return nullptr;
  IDispatch* dispatch = nullptr;
  object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  object->Release();
  return dispatch;
}

}  // namespace

void InstallBehaviorServices() {
  BehaviorServiceHooks hooks;
  hooks.startDrag = StartDrag;
  hooks.createMirel = CreateMirel;
  SetBehaviorServiceHooks(hooks);
}
