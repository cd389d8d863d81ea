// Object scopes shared between pages: a prototype scope made in one page is
// constructed from another, and an event fired on it reaches the listeners
// of both pages.
#include <gtest/gtest.h>

#include <string>

#include "host/page_host_test_support.h"
#include "script/vyncc_object.h"
#include "script/script_args.h"

namespace {

// Holds only the folder for the page files. The tests open and close their pages themselves, and
// must do so before TearDown uninitialises OLE.
class ObjectScopePageTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

TEST_F(ObjectScopePageTest, APrototypeMadeInOnePageIsConstructedInAnotherAndItsEventsReachBoth) {
  // VYNObjectToId answers a VBArray with the identifier at index 1. The page makes it while
  // loading and keeps it in id, where the test picks it up.
  folder_.Write("maker.htm",
                "<script>var heard = 0;\r\n"
                "function Counter(start) { this.value = start; }\r\n"
                "var proto = new VYNCCObjectScope(Counter, 'public prototype');\r\n"
                "proto.AddEventListener('tick', function (value) { heard = value; });\r\n"
                "var id = new VBArray(window.external.VYNObjectToId(proto)).toArray()[1];</script>\r\n" +
                    std::string(kBaseBehaviourElement));
  // Both pages have a variable named heard, each its own. This listener stores ten times the
  // value, so one event with 4 leaves 4 in the maker and 40 here, and neither result can be
  // mistaken for the other.
  folder_.Write("user.htm",
                "<script>var heard = 0, proto = null;\r\n"
                "function take(id) {\r\n"
                "  proto = new VBArray(window.external.VYNIdToObject(id)).toArray()[1];\r\n"
                "  proto.AddEventListener('tick', function (value) { heard = value * 10; });\r\n"
                "  var made = new proto(7);\r\n"
                "  return made.value;\r\n"
                "}</script>\r\n");
  // Taken before the pages open, because the maker's script already creates an identifier while it
  // loads. The check at the end compares with this count and so does not depend on identifiers
  // that existed earlier.
  const LONG liveIds = VYNLiveIds();
  HWND maker = OpenPage(folder_.Url("maker.htm"));
  HWND user = OpenPage(folder_.Url("user.htm"));
  ASSERT_TRUE(WaitPageReady(maker));
  ASSERT_TRUE(WaitPageReady(user));
  LONG id = EvaluateNumber(maker, "return id");
  // The identifier travels between the pages as a plain number in the script text. take() turns it
  // back into the scope, and new proto(7) runs the maker's Counter, which stores 7 in value.
  EXPECT_EQ(EvaluateNumber(user, "return take(" + std::to_string(id) + ")"), 7);
  Evaluate(maker, "proto.FireEvent('tick', 4)");
  // The listeners need not have run when FireEvent returns, so each page gets up to three seconds
  // of pumping to show its value.
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(maker, "return heard") == 4; }, 3000));
  EXPECT_TRUE(PumpUntil([&] { return EvaluateNumber(user, "return heard") == 40; }, 3000));
  // An identifier lives until its page closes it, as a handle does.
  Evaluate(maker, "window.external.VYNCloseId(id)");
  // Checked while both pages are still open, so it is VYNCloseId that brought the count back and
  // not the closing of a page.
  EXPECT_EQ(VYNLiveIds(), liveIds);
  ClosePage(user);
  ClosePage(maker);
}

// The access words of scopes as another page meets them, the members a page
// defines, and the friends it names.
TEST_F(ObjectScopePageTest, OtherPagesReachOnlyWhatIsPublicAndFriendsReachTheRest) {
  // All three scopes wrap the same object, so a value written through one is read through the
  // others. Their identifiers are joined in the order readOnly, closed, defined, which become
  // scopes[0], scopes[1] and scopes[2] in the other page.
  folder_.Write("maker.htm",
                "<script>\r\n"
                "var shared = { value: 1, secret: 2 };\r\n"
                "function idOf(o) { return new VBArray(window.external.VYNObjectToId(o)).toArray()[1]; }\r\n"
                "var readOnly = new VYNCCObjectScope(shared, 'public r');\r\n"
                "var closed = new VYNCCObjectScope(shared);\r\n"
                "var defined = new VYNCCObjectScope(shared, 'private');\r\n"
                "var definedValue = defined.Define('value', 'public');\r\n"
                "var definedSecret = defined.Define('secret', 'private');\r\n"
                "var ids = [idOf(readOnly), idOf(closed), idOf(defined)].join(',');\r\n"
                "function befriend(container, values) {\r\n"
                "  return closed.Define('#FRIEND', new VBArray(values).toArray()[0]);\r\n"
                "}\r\n"
                "</script>\r\n");
  // attempt() turns an exception into "refused", so each entry of probe() tells on its own whether
  // that access was let through, and one refusal does not end the probing.
  folder_.Write("user.htm",
                "<script>\r\n"
                "var scopes = [];\r\n"
                "function take(ids) {\r\n"
                "  var list = ids.split(',');\r\n"
                "  for (var i = 0; i < list.length; i++)\r\n"
                "    scopes.push(new VBArray(window.external.VYNIdToObject(Number(list[i]))).toArray()[1]);\r\n"
                "  return scopes.length;\r\n"
                "}\r\n"
                "function attempt(f) { try { return String(f()); } catch (e) { return 'refused'; } }\r\n"
                "function probe() {\r\n"
                "  return [attempt(function() { return scopes[0].value; }),\r\n"
                "          attempt(function() { scopes[0].value = 3; return 'written'; }),\r\n"
                "          attempt(function() { return scopes[1].value; }),\r\n"
                "          attempt(function() { return scopes[2].value; }),\r\n"
                "          attempt(function() { return scopes[2].secret; }),\r\n"
                "          attempt(function() { return scopes[2].Define('secret', 'public'); }),\r\n"
                "          attempt(function() { return typeof scopes[1].Based; }),\r\n"
                "          attempt(function() { scopes[1].OnInitialize = function() {}; return 'replaced'; })].join(',');\r\n"
                "}\r\n"
                "</script>\r\n");
  const LONG liveIds = VYNLiveIds();
  HWND maker = OpenPage(folder_.Url("maker.htm"));
  HWND user = OpenPage(folder_.Url("user.htm"));
  ASSERT_TRUE(WaitPageReady(maker));
  ASSERT_TRUE(WaitPageReady(user));
  EXPECT_EQ(EvaluateText(maker, "return definedValue + ',' + definedSecret"), L"true,true");
  const std::wstring ids = EvaluateText(maker, "return ids");
  // The identifiers are digits and commas only, so narrowing the wide text character by character
  // loses nothing. take() answers the number of scopes it resolved.
  EXPECT_EQ(EvaluateNumber(user, "return take('" + std::string(ids.begin(), ids.end()) + "')"), 3);
  // In order: readOnly.value is read as 1 but not written, closed.value is refused, and
  // defined.value is open because Define made it public. The last four are defined.secret, a
  // Define from outside, and the Based and OnInitialize members of closed. The refused write
  // matters further on, as it leaves value at 1.
  EXPECT_EQ(EvaluateText(user, "return probe()"), L"1,refused,refused,1,refused,refused,refused,refused")
      << "a private scope's own members are checked first: no Based, no handler replaced";
  // The own page reads and writes everything it wrapped.
  EXPECT_EQ(EvaluateText(maker, "closed.value = 9; return readOnly.value + ',' + defined.secret"), L"9,2");
  // Named a friend, the other page reaches the private scope.
  ContainerPointer makerContainer = ContainerOf(maker);
  JSARRAY values;
  VYNArrayPushContainerObject(ContainerOf(user), &values);
  // befriend() returns what Define answered for "#FRIEND". With kAPCInterpretAnswer that true
  // comes back as kAPCAnswerTrue, so this also checks that the friend was accepted.
  EXPECT_EQ(VYNDeliverAPCArgs(HostOf(maker), "befriend", &values, nullptr, kAPCInterpretAnswer, nullptr, 0, nullptr,
                              &makerContainer),
            kAPCAnswerTrue);
  // The same read was refused in probe(). It now gives 9, the value the maker wrote through
  // closed, and not the 1 from the start.
  EXPECT_EQ(EvaluateText(user, "return attempt(function() { return scopes[1].value; })"), L"9");
  // split() gives strings, so each identifier is made a number again before it is closed. All
  // three must be closed for the count below to match.
  Evaluate(maker, "var list = ids.split(','); for (var i = 0; i < list.length; i++) window.external.VYNCloseId(Number(list[i]))");
  EXPECT_EQ(VYNLiveIds(), liveIds);
  ClosePage(user);
  ClosePage(maker);
}

// A wrapped method of an exclusive scope that calls its own scope back (its
// own members, or another wrapped method) runs inside the turn it already
// holds, at once.
TEST_F(ObjectScopePageTest, AnExclusiveScopeCalledBackFromItsOwnMethodGoesOnAtOnce) {
  // ping and pong are added to the object after the scope was made, and the scope still finds
  // them. ping, called through the scope, holds the turn while it uses the scope's own members and
  // calls scope.pong(), which reads scope.value one level deeper. An exception from any of these
  // would make run() answer "threw".
  folder_.Write("page.htm",
                "<script>\r\n"
                "var obj = { value: 5 };\r\n"
                "var scope = new VYNCCObjectScope(obj, 'private exclusive');\r\n"
                "obj.pong = function () { return scope.value; };\r\n"
                "obj.ping = function () {\r\n"
                "  return [scope.RegisterEvent('x', true), typeof scope.Based, scope.pong(),\r\n"
                "          typeof scope.FireEvent('x')].join(',');\r\n"
                "};\r\n"
                "function run() { try { return String(scope.ping()); } catch (e) { return 'threw'; } }\r\n"
                "</script>\r\n" +
                    std::string(kBaseBehaviourElement));
  HWND page = OpenPage(folder_.Url("page.htm"));
  ASSERT_TRUE(WaitPageReady(page));
  // RegisterEvent gives 0, Based is an object, pong() brings back the 5 of obj.value, and
  // FireEvent returns nothing. The second run expects the same text, so registering "x" again must
  // also give 0.
  EXPECT_EQ(EvaluateText(page, "return run()"), L"0,object,5,undefined");
  // The turn was given back: the next call takes it again.
  EXPECT_EQ(EvaluateText(page, "return run()"), L"0,object,5,undefined");
  ClosePage(page);
}

}  // namespace
