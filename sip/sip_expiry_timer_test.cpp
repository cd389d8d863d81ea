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
  std::shared_ptr<Entry> entry = SIPExpiryTimerOwnerLocked<Entry>(timer);
  if (!entry || entry->expiry != timer) return;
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
  void Arm(LONG milliseconds) {
    SectionLock lock(TableLock());
    SIPArmExpiryTimerLocked(&entry_->expiry, milliseconds, EntryExpired, entry_);
  }

  RecordingSink sink_;
  SIPTestEnvironment environment_;
  std::shared_ptr<Entry> entry_ = std::make_shared<Entry>();
};

TEST_F(SIPExpiryTimerTest, RestartKeepsTheTimerAndItsBox) {
  Arm(60000);
  VYNTIMER* timer = entry_->expiry;
  ASSERT_NE(nullptr, timer);
  void* box = timer->context;
  ASSERT_NE(nullptr, box);
  for (LONG milliseconds : {30000, 90000, 60000}) {
    Arm(milliseconds);
    EXPECT_EQ(timer, entry_->expiry);
    EXPECT_EQ(box, timer->context) << "a restart must not free the box a firing may read";
    EXPECT_EQ(milliseconds, timer->interval);
  }
  SectionLock lock(TableLock());
  EXPECT_EQ(entry_, SIPExpiryTimerOwnerLocked<Entry>(timer));
}

TEST_F(SIPExpiryTimerTest, FiringFindsItsEntryWhileItLives) {
  Arm(10);
  ASSERT_TRUE(PumpUntil([&] { return entry_->expired == 1; }, 8000));
  EXPECT_EQ(nullptr, entry_->expiry);
  // Armed again after it ended: a new timer, which still finds the entry.
  Arm(10);
  ASSERT_TRUE(PumpUntil([&] { return entry_->expired == 2; }, 8000));
}

TEST_F(SIPExpiryTimerTest, EntryGoneIsNotFound) {
  Arm(60000);
  VYNTIMER* timer = entry_->expiry;
  auto gone = std::make_shared<Entry>();
  {
    SectionLock lock(TableLock());
    SIPArmExpiryTimerLocked(&gone->expiry, 60000, EntryExpired, gone);
  }
  VYNTIMER* goneTimer = gone->expiry;
  gone.reset();  // its timer is still set: the box names nothing now
  {
    SectionLock lock(TableLock());
    EXPECT_EQ(nullptr, SIPExpiryTimerOwnerLocked<Entry>(goneTimer));
    EXPECT_EQ(entry_, SIPExpiryTimerOwnerLocked<Entry>(timer));
    EXPECT_EQ(nullptr, SIPExpiryTimerOwnerLocked<Entry>(nullptr));
  }
  VYNKillTimer(&goneTimer);
}

}  // namespace
