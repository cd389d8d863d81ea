// The form behaviour (see behavior_form.h).
#include "ui/behavior_form.h"

#include <map>
#include <string>

#include "runtime/com_pointer.h"
#include "runtime/thread_slot.h"
#include "ui/behavior.h"
#include "ui/behavior_element.h"
#include "ui/page_events.h"

namespace {

constexpr DWORD kSubmitGateMs = 2000;
constexpr DWORD kDeliverArrayArguments = 0x40;

// The flag is kept beside the tick because 0 is a possible tick value and cannot mean "no
// submission yet".
struct FormState {
  bool any = false;
  DWORD last = 0;
};
// The key is the behaviour's address, so FormBehaviorDetach must erase the entry; otherwise a
// later behaviour at the same address would inherit its gate.
std::map<const CVYNBehavior*, FormState>& FormStates() {
  static ThreadSlot<std::map<const CVYNBehavior*, FormState>> states;
  return states.Get();
}

bool IsFormElement(IDispatch* element) {
  return _wcsicmp(ElementTextProperty(element, L"tagName").c_str(), L"FORM") == 0;
}

// The argument borrows the form without a reference, so it is not cleared afterwards; the caller's
// pointer must hold the form during the call.
LONG RaiseWithForm(CVYNBehavior* behavior, const char* event, IDispatch* form, DWORD flags) {
  const ContainerPointer& container = behavior->container();
  if (!container.IsSet()) return kPageAnswerNoContainer;
  VARIANT argument;
  VariantInit(&argument);
  V_VT(&argument) = VT_DISPATCH;
  V_DISPATCH(&argument) = form;
  // The delivery puts the container's object first.
  return VYNDeliverAPCArgs(container->hostWindow, event, &argument, 1, nullptr, flags, container);
}

}  // namespace

// Unsigned subtraction survives the tick wrap: last 0xFFFFFF00 and now 0x00000700 differ by 0x800,
// or 2048 ms, so the gate is open.
bool FormSubmitGateOpen(DWORD last, bool any, DWORD now) { return !any || now - last >= kSubmitGateMs; }

void FormBehaviorDocumentReady(CVYNBehavior* behavior) {
  if (!behavior || behavior->kind() != kKindForm) return;
  ComPointer<IDispatch> element(behavior->Element());
  if (!element || !IsFormElement(element.Get())) return;
  FormStates()[behavior];
  // The form gets ready before the page's own document is complete: the page
  // is called while it loads, or it would never hear of its forms.
  RaiseWithForm(behavior, "VYNOnWBFormElement", element.Get(), kDeliverArrayArguments | kDeliverWhileLoading);
}

bool FormBehaviorSubmit(CVYNBehavior* behavior) {
  if (!behavior || behavior->kind() != kKindForm) return false;
  ComPointer<IDispatch> element(behavior->Element());
  if (!element) return false;
  FormState& state = FormStates()[behavior];
  DWORD now = GetTickCount();
  if (!FormSubmitGateOpen(state.last, state.any, now)) return false;
  // The gate closes before the page is called, so a report that arrives from inside the page's
  // handler is refused. Refused reports return earlier and do not extend the two seconds.
  state.any = true;
  state.last = now;
  RaiseWithForm(behavior, "VYNOnWBFormSubmit", element.Get(), 0x200 | kDeliverArrayArguments);
  return true;
}

void FormBehaviorDetach(CVYNBehavior* behavior) { FormStates().erase(behavior); }
