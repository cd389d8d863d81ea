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

void SIPArmExpiryTimerLocked(VYNTIMER** timer, int seconds, VYNTimerCallback fired,
                             const std::weak_ptr<void>& owner) {
  const LONG milliseconds = static_cast<LONG>(SIPCapSubscriptionSeconds(seconds)) * 1000;
  // A firing already queued is dropped by the restart; one whose callback
  // already runs finds its firing withdrawn (SIPExpiryTimerOwnerLocked).
  if (*timer && VYNResetTimer(*timer, milliseconds)) return;
  auto* box = new ExpiryBox{owner};
  *timer = VYNSetTimer(nullptr, *timer, milliseconds, fired, DeleteExpiryBox, box, 0);
  if (!*timer) delete box;
}

std::shared_ptr<void> SIPExpiryTimerBoxOwnerLocked(VYNTIMER* timer) {
  auto* box = timer ? static_cast<ExpiryBox*>(timer->context) : nullptr;
  return box ? box->owner.lock() : nullptr;
}

std::shared_ptr<void> SIPExpiryTimerOwnerLocked(VYNTIMER* timer) {
  // The restart and the kill clear the fired mark under the table's lock.
  if (!timer || !timer->fired) return nullptr;
  return SIPExpiryTimerBoxOwnerLocked(timer);
}

void SIPKillOrphanExpiryTimerLocked(VYNTIMER* timer) {
  if (!timer || !VYNTimerIsSet(timer)) return;
  VYNTIMER* orphan = timer;
  VYNKillTimer(&orphan);
}
