// The expiry timers of the SIP tables' entries: a timer restarted while it
// is set keeps its box (a new box would free the old one under a firing
// that reads it), and a firing finds the entry the box names while the
// entry lives.
#include "sip/sip_expiry_timer.h"

#include <gtest/gtest.h>

#include <memory>

#include "runtime/locks.h"
#include "sip/sip_event_test_util.h"
#include "testing/message_pump.h"

namespace {

struct Entry {
  VYNTIMER* expiry = nullptr;
  int expired = 0;
};

CriticalSection& TableLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

void __stdcall EntryExpired(VYNTIMER* timer) {
  SectionLock lock(TableLock());
  std::shared_ptr<Entry> entry = SIPExpiryTimerOwnerLocked(timer, &Entry::expiry);
  if (!entry) return;
  ++entry->expired;
  VYNKillTimer(&entry->expiry);
}

class SIPExpiryTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(environment_.Start(&sink_)); }
  void TearDown() override {
    SectionLock lock(TableLock());
    if (entry_->expiry) VYNKillTimer(&entry_->expiry);
  }
  void Arm(int seconds) {
    SectionLock lock(TableLock());
    SIPArmExpiryTimerLocked(&entry_->expiry, seconds, EntryExpired, entry_);
  }

  RecordingSink sink_;
  SIPTestEnvironment environment_;
  std::shared_ptr<Entry> entry_ = std::make_shared<Entry>();
};

TEST_F(SIPExpiryTimerTest, RestartKeepsTheTimerAndItsBox) {
  Arm(60);
  VYNTIMER* timer = entry_->expiry;
  ASSERT_NE(nullptr, timer);
  void* box = timer->context;
  ASSERT_NE(nullptr, box);
  // More than the longest subscription is armed as the longest: its
  // milliseconds would not fit the timer's interval.
  const struct {
    int seconds;
    LONG interval;
  } restarts[] = {{30, 30000}, {90, 90000}, {3600, 3600000}, {2147484, 3600000}, {60, 60000}};
  for (const auto& r : restarts) {
    Arm(r.seconds);
    EXPECT_EQ(timer, entry_->expiry);
    EXPECT_EQ(box, timer->context) << "a restart must not free the box a firing may read";
    EXPECT_EQ(r.interval, timer->interval) << r.seconds;
  }
  SectionLock lock(TableLock());
  EXPECT_EQ(entry_, SIPExpiryTimerBoxOwnerLocked(timer));
}

TEST_F(SIPExpiryTimerTest, FiringFindsItsEntryWhileItLives) {
  Arm(1);
  ASSERT_TRUE(PumpUntil([&] { return entry_->expired == 1; }, 8000));
  EXPECT_EQ(nullptr, entry_->expiry);
  // Armed again after it ended: a new timer, which still finds the entry.
  Arm(1);
  ASSERT_TRUE(PumpUntil([&] { return entry_->expired == 2; }, 8000));
}

TEST_F(SIPExpiryTimerTest, EntryGoneIsNotFound) {
  Arm(60);
  VYNTIMER* timer = entry_->expiry;
  auto gone = std::make_shared<Entry>();
  {
    SectionLock lock(TableLock());
    SIPArmExpiryTimerLocked(&gone->expiry, 60, EntryExpired, gone);
  }
  VYNTIMER* goneTimer = gone->expiry;
  gone.reset();  // its timer is still set: the box names nothing now
  {
    SectionLock lock(TableLock());
    EXPECT_EQ(nullptr, SIPExpiryTimerBoxOwnerLocked(goneTimer));
    EXPECT_EQ(entry_, SIPExpiryTimerBoxOwnerLocked(timer));
    EXPECT_EQ(nullptr, SIPExpiryTimerBoxOwnerLocked(nullptr));
  }
  VYNKillTimer(&goneTimer);
}

// A firing of a timer that no entry holds kills it: the entry is gone, or
// its variable holds another timer (it was armed anew after it ended).
// Each firing is driven here as the timer thread hands it over.
TEST_F(SIPExpiryTimerTest, FiringOfATimerNoEntryHoldsKillsIt) {
  auto gone = std::make_shared<Entry>();
  VYNTIMER* goneTimer = nullptr;
  {
    SectionLock lock(TableLock());
    SIPArmExpiryTimerLocked(&gone->expiry, 60, EntryExpired, gone);
    goneTimer = gone->expiry;
  }
  Arm(60);
  VYNTIMER* replaced = entry_->expiry;
  {
    SectionLock lock(TableLock());
    entry_->expiry = nullptr;  // its variable left it, as an end leaves it
  }
  Arm(60);
  ASSERT_NE(replaced, entry_->expiry);
  gone.reset();
  for (VYNTIMER* orphan : {goneTimer, replaced}) {
    CountedTaggedRecord::AddRef(orphan);  // the firing's own reference
    InterlockedExchange(&orphan->fired, 1);
    EntryExpired(orphan);
    EXPECT_FALSE(VYNTimerIsSet(orphan));
    VYNTimerRelease(orphan);
  }
  EXPECT_EQ(0, entry_->expired);
  EXPECT_TRUE(VYNTimerIsSet(entry_->expiry));
}

// A restart while a firing's callback waits for the table's lock withdraws
// that firing: the callback finds the entry restarted and leaves it be.
TEST_F(SIPExpiryTimerTest, RestartWithdrawsAFiringWaitingForTheLock) {
  Arm(60);
  VYNTIMER* timer = entry_->expiry;
  InterlockedExchange(&timer->fired, 1);  // the timer thread handed a firing over
  Arm(60);                                // the entry is refreshed before its callback runs
  EntryExpired(timer);
  EXPECT_EQ(0, entry_->expired);
  EXPECT_EQ(timer, entry_->expiry);
  EXPECT_TRUE(VYNTimerIsSet(timer));
  // A firing after the restart ends it.
  InterlockedExchange(&timer->fired, 1);
  EntryExpired(timer);
  EXPECT_EQ(1, entry_->expired);
}

}  // namespace
