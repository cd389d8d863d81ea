// System area sections, events, profilers, waits and time.
#include <gtest/gtest.h>

#include "script/area_system_sync.h"
#include "runtime/script_array.h"
#include "script/class_test_util.h"
#include "script/system_area.h"

namespace {

// Drives sections, events, profilers, waits and clocks by member number, as a page would. Calls
// that create or open answer a list of status then handle, and that handle feeds the later wait,
// signal and release calls, so the order inside a test matters. Other calls answer a bare status.
// The boot time test stands apart: it builds a call by hand and passes it straight to the
// answering function.
class SystemSyncTest : public SystemAreaFixture<SystemSyncAreaDispatch> {
 protected:
  // EXPECT is used because gtest's ASSERT macros need a function returning void; a wrong type is
  // recorded and the value still goes back to the caller.
  LONG Status(DISPID member, std::initializer_list<Var> args) {
    Var result = Raw(member, args);
    EXPECT_EQ(VT_I4, result.Type());
    return result.AsInt();
  }
};

TEST_F(SystemSyncTest, ObjectNamesCarryFamilyProcessAndPageName) {
  // The C++ literal holds one backslash, so one dash comes out; process 0 still fills all eight
  // hex digits.
  EXPECT_EQ("VYNCC.EXCLUSIVESECTION.00000000.a-b", KernelObjectName("EXCLUSIVESECTION", 0, "a\\b"));
  EXPECT_EQ("VYNCC.VYNEVENT.0000ABCD.x", KernelObjectName("VYNEVENT", 0xABCD, "x"));
}

TEST_F(SystemSyncTest, ExclusiveSectionsLockRefuseAndReset) {
  std::vector<Var> first = List(1520, {Var::Str(L"sync-a"), Var::Int(0), Var::Int(1)});
  ASSERT_EQ(2u, first.size());
  ASSERT_EQ(0, first[0].AsInt());
  // The same thread asks again and is refused, so the section does not let its holder re-enter as
  // a Windows mutex would.
  std::vector<Var> again = List(1520, {Var::Str(L"sync-a"), Var::Int(50), Var::Int(1)});
  ASSERT_EQ(1u, again.size());
  EXPECT_EQ(2, again[0].AsInt()) << "the section is held: the wait times out";
  EXPECT_EQ(105, List(1520, {Var::Str(L"sync-a"), Var::Int(0), Var::Int(2)})[0].AsInt());
  EXPECT_EQ(0, Status(1521, {first[1], Var::Bool(true)}));
  std::vector<Var> next = List(1520, {Var::Str(L"sync-a"), Var::Int(0), Var::Int(0)});
  EXPECT_EQ(0, next[0].AsInt()) << "left with keep: the next one enters";
  EXPECT_EQ(2, Status(1521, {Var::Int(3), Var::Bool(true)}));
  EXPECT_EQ(0, Status(1522, {Var::Str(L"sync-a")}));
  // The first reset removed the name, so the second finds nothing to reset.
  EXPECT_EQ(2, Status(1522, {Var::Str(L"sync-a")}));
  EXPECT_EQ(2, List(1520, {Var::Str(L""), Var::Int(0), Var::Int(0)})[0].AsInt());
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeNumber(object_, 1520, DISPATCH_METHOD, {Var::Str(L"x")}, &out));
}

TEST_F(SystemSyncTest, EventObjectsSignalWaitResetAndDestroy) {
  std::vector<Var> made = List(1600, {Var::Str(L"sync-e")});
  ASSERT_EQ(0, made[0].AsInt());
  Var event = made[1];
  std::vector<Var> opened = List(1601, {Var::Str(L"sync-e")});
  ASSERT_EQ(0, opened[0].AsInt());
  EXPECT_EQ(104, List(1601, {Var::Str(L"sync-none")})[0].AsInt());
  EXPECT_EQ(201, Status(1530, {event, Var::Int(10), Var::Int(1)}));
  // Signalled through the opened handle and awaited through the created one, which shows that both
  // reach one event.
  EXPECT_EQ(0, Status(1603, {opened[1], Var::Str(L"text")}));
  EXPECT_EQ(0, Status(1602, {event, Var::Int(10), Var::Int(1)}));
  EXPECT_EQ(0, Status(1530, {event, Var::Int(10), Var::Int(0)})) << "manual reset stays set";
  EXPECT_EQ(0, Status(1604, {event}));
  EXPECT_EQ(201, Status(1530, {event, Var::Int(10), Var::Int(1)}));
  EXPECT_EQ(0, Status(1605, {event}));
  EXPECT_EQ(2, Status(1605, {event}));
  EXPECT_EQ(2, Status(1530, {Var::Int(1), Var::Int(10), Var::Int(1)}));

  // An event may go unnamed, while an empty name is refused for sections and profilers.
  std::vector<Var> unnamed = List(1600, {Var::Str(L""), Var::Bool(false)});
  ASSERT_EQ(0, unnamed[0].AsInt());
  EXPECT_EQ(0, Status(1603, {unnamed[1], Var::Str(L"")}));
  EXPECT_EQ(0, Status(1530, {unnamed[1], Var::Int(10), Var::Int(1)}));
  EXPECT_EQ(201, Status(1530, {unnamed[1], Var::Int(10), Var::Int(1)})) << "auto reset";
  Status(1605, {unnamed[1]});
}

TEST_F(SystemSyncTest, ProfilersTimeAndClocks) {
  std::vector<Var> made = List(60100, {Var::Str(L"sync-p")});
  ASSERT_EQ(0, made[0].AsInt());
  // Sleeping 30 ms against a limit of 0.02 seconds leaves room for coarse timers.
  Sleep(30);
  std::vector<Var> info = List(60102, {made[1], Var::Bool(true)});
  ASSERT_EQ(2u, info.size());
  EXPECT_EQ(VT_R8, info[1].Type());
  EXPECT_GE(V_R8(&info[1].v), 0.02);
  EXPECT_LT(V_R8(&List(60102, {made[1], Var::Bool(false)})[1].v), 0.02) << "the lap moved the start";
  EXPECT_EQ(0, Status(60101, {made[1]}));
  EXPECT_EQ(2, Status(1530, {made[1], Var::Int(0), Var::Int(1)})) << "profilers are not waited on";
  EXPECT_EQ(2, List(60100, {Var::Str(L"")})[0].AsInt());

  Var tick = Raw(1085, {});
  EXPECT_EQ(VT_UI4, tick.Type());
  DWORD start = GetTickCount();
  // A minute asked for: a call that slept would be told from one that did
  // not however slowly a loaded machine runs it.
  Raw(1086, {Var::Int(60000), Var::Int(5)});
  EXPECT_LT(GetTickCount() - start, 30000u) << "two arguments do not sleep";
  // A negative time does not sleep either (read as milliseconds, -1 would be some 49 days).
  for (LONG negative : {-1L, -60000L}) {
    // Restarted on each pass so that a slow machine's delays do not add up across passes.
    start = GetTickCount();
    EXPECT_EQ(VT_UI4, Raw(1086, {Var::Int(negative)}).Type());
    EXPECT_EQ(VT_UI4, Raw(1086, {Var::Int(negative), Var::Int(0), Var::Int(0)}).Type());
    EXPECT_LT(GetTickCount() - start, 30000u) << negative;
  }
  start = GetTickCount();
  Var after = Raw(1086, {Var::Int(60)});
  // Unsigned subtraction survives the tick counter's wrap: 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms.
  // The limit sits below 60 because the counter moves in coarse steps.
  EXPECT_GE(GetTickCount() - start, 50u);
  EXPECT_EQ(VT_UI4, after.Type());
  Var out;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeNumber(object_, 1085, DISPATCH_METHOD, {Var::Int(1)}, &out));
  std::vector<Var> input = List(60201, {});
  EXPECT_EQ(0, input[0].AsInt());
}

}  // namespace

namespace {

// Without the workstation statistics entry points the boot time answers
// [309] (the list, not only the status).
TEST(SystemBootTime, ALibraryWithoutTheEntryPointsAnswersNotPrepared) {
  SystemAreaCall call;
  // The list starts with another status, so a count of one below proves that the answer replaced
  // it instead of being appended.
  JSArrayResetULong(&call.list, kStatusGeneralFailure);
  AnswerSystemBootTime(&call, GetModuleHandleA("kernel32.dll"));
  ASSERT_EQ(1, JSArrayCount(&call.list));
  EXPECT_EQ(static_cast<LONG>(kStatusNotPrepared), VariantToInt(JSArrayFirst(&call.list)));
  EXPECT_EQ(kStatusNotPrepared, call.status);
}

}  // namespace
