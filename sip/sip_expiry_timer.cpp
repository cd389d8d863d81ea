#include "sip/sip_expiry_timer.h"

namespace {

struct ExpiryBox {
  std::weak_ptr<void> owner;
};

void __stdcall DeleteExpiryBox(VYNTIMER* timer) {
  delete static_cast<ExpiryBox*>(timer->context);
  timer->context = nullptr;
}

}  // namespace

void SIPArmExpiryTimerLocked(VYNTIMER** timer, LONG milliseconds, VYNTimerCallback fired,
                             const std::weak_ptr<void>& owner) {
  // A firing already queued is dropped by the restart.
  if (*timer && VYNResetTimer(*timer, milliseconds)) return;
  auto* box = new ExpiryBox{owner};
  *timer = VYNSetTimer(nullptr, *timer, milliseconds, fired, DeleteExpiryBox, box, 0);
  if (!*timer) delete box;
}

std::shared_ptr<void> SIPExpiryTimerOwnerLocked(VYNTIMER* timer) {
  auto* box = timer ? static_cast<ExpiryBox*>(timer->context) : nullptr;
  return box ? box->owner.lock() : nullptr;
}
