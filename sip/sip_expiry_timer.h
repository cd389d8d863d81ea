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
// A restart cannot call back a firing whose callback already runs (it may
// wait for the table's lock): the firing sees under the lock that the timer
// was restarted since and does nothing. A firing of a timer that no entry
// holds any more (the entry is gone, or its variable holds another timer)
// kills that timer, so that it fires no more.
//
// Threads: arming from any thread, under the table's lock; the firing runs
// on the hidden main window's thread.
#pragma once

#include <memory>

#include "runtime/timer_thread.h"

// The longest subscription (seconds), granted here or taken from a peer: a
// timer of more would overflow its milliseconds.
constexpr int kSIPMaxSubscriptionSeconds = 3600;

// The seconds, at most the longest subscription.
inline int SIPCapSubscriptionSeconds(int seconds) {
  return seconds > kSIPMaxSubscriptionSeconds ? kSIPMaxSubscriptionSeconds : seconds;
}

// Under the table's lock: (re)starts the timer in *timer for the seconds
// (at most the longest subscription). A timer still set keeps its box and
// callback; a new one gets a box naming the owner, freed with the timer.
void SIPArmExpiryTimerLocked(VYNTIMER** timer, int seconds, VYNTimerCallback fired,
                             const std::weak_ptr<void>& owner);

// In the firing callback, under the table's lock: the entry the timer's
// box names while it lives, for a firing that still stands (the timer was
// not restarted or killed since it fired); else null.
std::shared_ptr<void> SIPExpiryTimerOwnerLocked(VYNTIMER* timer);
// The entry the timer's box names while it lives, whether or not the
// firing stands.
std::shared_ptr<void> SIPExpiryTimerBoxOwnerLocked(VYNTIMER* timer);

// Under the table's lock: the timer, which no entry holds, is killed (when
// it is still set).
void SIPKillOrphanExpiryTimerLocked(VYNTIMER* timer);

// In the firing callback, under the table's lock: the entry whose timer
// variable (the member) holds the timer, for a firing that still stands;
// else null, and a timer that no entry holds is killed.
template <typename T>
std::shared_ptr<T> SIPExpiryTimerOwnerLocked(VYNTIMER* timer, VYNTIMER* T::*variable) {
  auto owner = std::static_pointer_cast<T>(SIPExpiryTimerBoxOwnerLocked(timer));
  if (!owner || (*owner).*variable != timer) {
    SIPKillOrphanExpiryTimerLocked(timer);
    return nullptr;
  }
  return SIPExpiryTimerOwnerLocked(timer) ? owner : nullptr;
}
