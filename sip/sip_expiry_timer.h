// Expiry timers of the entries of the SIP tables (the subscriptions that
// peers make here, and those of REFERs sent or received): one timer per
// entry, on the hidden main window, whose context is a box that names the
// entry weakly.
//
// The entry's timer variable is armed, restarted and killed under its
// table's lock, and the firing reads the box under that same lock: a timer
// still set restarts with the box it has (a new box would free the old one
// under a firing that reads it), so a box lives as long as its timer.
//
// Threads: arming from any thread, under the table's lock; the firing runs
// on the hidden main window's thread.
#pragma once

#include <memory>

#include "runtime/timer_thread.h"

// Under the table's lock: (re)starts the timer in *timer for the
// milliseconds. A timer still set keeps its box and callback; a new one
// gets a box naming the owner, freed with the timer.
void SIPArmExpiryTimerLocked(VYNTIMER** timer, LONG milliseconds, VYNTimerCallback fired,
                             const std::weak_ptr<void>& owner);

// In the firing callback, under the table's lock: the entry the timer's
// box names while it lives, else null. The caller still checks that the
// entry's timer variable holds this timer (it may have ended meanwhile).
std::shared_ptr<void> SIPExpiryTimerOwnerLocked(VYNTIMER* timer);

template <typename T>
std::shared_ptr<T> SIPExpiryTimerOwnerLocked(VYNTIMER* timer) {
  return std::static_pointer_cast<T>(SIPExpiryTimerOwnerLocked(timer));
}
