/*
 * These tests run the records against real Windows events, a mutex and a thread, and read the
 * outcome from zero-timeout waits, which report an event's state without blocking. On an
 * auto-reset event such a wait also consumes the signal, so the order of the checks matters. The
 * last two tests are separate: they check text and number helpers with fixed inputs.
 */
#include "runtime/records.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/scoped_handle.h"
#include "runtime/system_helpers.h"
#include "runtime/text.h"

namespace {

TEST(VYNTHUNKDATA, CreateWithEventMakesATaggedRecordAndItsEvent) {
  VYNTHUNKDATA* manual = VYNTHUNKDATA::CreateWithEvent(nullptr, TRUE);
  ASSERT_NE(nullptr, manual);
  EXPECT_TRUE(IsValidRecordOf<VYNTHUNKDATA>(manual, kVYNTHUNKDATATag));
  ASSERT_NE(nullptr, manual->event);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(manual->event, 0));  // not signalled
  SetEvent(manual->event);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual->event, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manual->event, 0));  // stays set
  VYNTHUNKDATA::Delete(manual);

  // The process id keeps test programs running at the same time from sharing one event.
  const std::string name = "VYNTHUNKDATA-test-" + std::to_string(GetCurrentProcessId());
  VYNTHUNKDATA* automatic = VYNTHUNKDATA::CreateWithEvent(name.c_str(), FALSE);
  ASSERT_NE(nullptr, automatic);
  // Opening the event by name shows that the name reached the system; the signal is then sent
  // through this second handle and seen through the record's.
  ScopedHandle opened(OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str()));
  ASSERT_TRUE(opened.get());
  SetEvent(opened.get());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(automatic->event, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(automatic->event, 0));  // auto reset
  VYNTHUNKDATA::Delete(automatic);
  VYNTHUNKDATA::Delete(nullptr);
}

TEST(VYNTHUNKDATA, AnEventThatCannotBeMadeGivesNull) {
  // A name taken by another kind of object cannot name an event.
  const std::string name = "VYNTHUNKDATA-taken-" + std::to_string(GetCurrentProcessId());
  // The mutex has to stay open during the call below, because the name is taken only while a
  // handle to it exists.
  ScopedHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
  ASSERT_TRUE(mutex.get());
  EXPECT_EQ(nullptr, VYNTHUNKDATA::CreateWithEvent(name.c_str(), TRUE));
}

// A thread's start record: the starter goes on only once the thread has
// taken what it needs; the record is then the starter's to free.
struct CountingStart : BEGINTHREADEXPARAM {
  // Extra start data travels in a derived record, which the starter deletes through the derived
  // type.
  int value = 0;
};

DWORD WINAPI TakeTheValue(void* parameter) {
  auto* start = static_cast<CountingStart*>(parameter);
  // Copied to the thread's own stack before Taken, since the record may be gone right after it.
  const int value = start->value;
  start->Taken();
  Sleep(50);  // the starter frees the record meanwhile
  return static_cast<DWORD>(value);
}

TEST(BEGINTHREADEXPARAM, TheStarterWaitsUntilTheThreadHasTakenTheRecord) {
  auto* start = new CountingStart();
  EXPECT_TRUE(IsValidRecordOf<BEGINTHREADEXPARAM>(start, kBEGINTHREADEXPARAMTag));
  ASSERT_NE(nullptr, start->ready);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(start->ready, 0));  // not signalled
  // Set before the thread is created, so the thread cannot read the initial 0.
  start->value = 42;
  start->thread = CreateThread(nullptr, 0, TakeTheValue, start, 0, nullptr);
  ASSERT_NE(nullptr, start->thread);
  // The record's destructor closes only the ready event, so the thread handle needs its own owner
  // and stays usable after the record is deleted.
  ScopedHandle thread(start->thread);
  start->WaitUntilTaken();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(start->ready, 0));  // manual reset: stays set
  // The thread may still be in its sleep here; the exit code 42 checked below must therefore come
  // from its own copy.
  delete start;
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 5000));
  DWORD code = 0;
  GetExitCodeThread(thread.get(), &code);
  EXPECT_EQ(42u, code);
}

TEST(HTTPRequestEventGuard, SignalsOrResetsOnceWhenLeaving) {
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  {
    HTTPRequestEventGuard guard(event.get(), true);
  }
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0));
  {
    // The event is still signalled from the first block, which lets the check inside show that
    // building the guard resets nothing.
    HTTPRequestEventGuard guard(event.get(), false);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.get(), 0));  // not before leaving
  }
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));
  HTTPRequestEventGuard early(event.get(), true);
  EXPECT_TRUE(early.Leave());
  EXPECT_EQ(nullptr, early.event);
  // Reset by hand so that a second signal, from the next Leave, would show in the wait that
  // follows.
  ResetEvent(event.get());
  EXPECT_FALSE(early.Leave());  // the handle was cleared: nothing more happens
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.get(), 0));
  HTTPRequestEventGuard none(nullptr, true);
  EXPECT_FALSE(none.Leave());
}

TEST(RecordTextHelpers, ReplaceAllAndEraseChars) {
  struct Case {
    const char *text, *what, *with, *expected;
  };
  // The second row turns three letters into six: text just inserted is not searched again, which
  // would otherwise never end.
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"aaa", "a", "aa", "aaaaaa"},  // resumes after each replacement
      {"abc", "", "x", "abc"},       // an empty pattern changes nothing
      {"%ip%:%ip%", "%ip%", "", ":"},
      {"", "x", "y", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ReplaceAll(&text, c.what, c.with);
    EXPECT_EQ(c.expected, text) << c.text;
  }
  std::string line = "\r\nGET /a b\r\n";
  // The second argument is a set of characters, not a sequence: line breaks go from both ends
  // while the inner space stays. An empty or null set removes nothing.
  EraseChars(&line, "\r\n");
  EXPECT_EQ("GET /a b", line);
  EraseChars(&line, "");
  EXPECT_EQ("GET /a b", line);
  EraseChars(&line, nullptr);
  EXPECT_EQ("GET /a b", line);
}

// Values close to zero count as zero on both sides. The cases place the limit for positive numbers
// somewhere between 0.0009 and 0.002 without fixing it exactly.
TEST(RecordNumberHelpers, SignOfSmallFloat) {
  EXPECT_EQ(0, SignOfSmallFloat(0.0009));
  EXPECT_EQ(0, SignOfSmallFloat(-0.0009));
  EXPECT_EQ(0, SignOfSmallFloat(0.0));
  EXPECT_EQ(-1, SignOfSmallFloat(-0.5));
  EXPECT_EQ(1, SignOfSmallFloat(0.002));
  EXPECT_EQ(1, SignOfSmallFloat(1e6));
}

}  // namespace
