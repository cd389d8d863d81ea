/*
 * Drives the hand-over wrapper with a stub page that leaves every event unanswered. The same
 * hand-over event is delivered before and after the process takes an identity, so the differing
 * answers come from the identity alone. An unrelated event then shows that pass-through still
 * works while the identity is held.
 */
#include "app/instance_identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "net/instance_command.h"
#include "ui/page_events.h"

namespace {

// A delivery that records the event and answers nothing.
class SilentPage final : public PageEventDelivery {
 public:
  LONG Deliver(HWND, const char* eventName, DWORD, const VARIANT*, int, VARIANT*, const ContainerPointer&) override {
    // A null name is stored as empty text, because a std::string cannot be assigned from a null
    // pointer.
    last = eventName ? eventName : "";
    return kPageAnswerNoContainer;
  }
  std::string last;
};

TEST(InstanceIdentity, TheContainerTakesOverAHandOverThatNoPageAnswers) {
  SilentPage page;
  std::unique_ptr<PageEventDelivery> delivery = MakeInstanceHandOverDelivery(&page);
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = SysAllocString(L"+5511 auto");
  VARIANT result;
  VariantInit(&result);

  // Without an identity of its own the answer is the page's.
  EXPECT_EQ(delivery->Deliver(nullptr, "VYNOnVYNCCInstanceMsg", 0, &argument, 1, &result, ContainerPointer()),
            kPageAnswerNoContainer);
  EXPECT_EQ(result.vt, VT_EMPTY);

  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  char name[64];
  // The process id keeps test processes running at once from competing for one identity, which
  // would make the taking return 0.
  snprintf(name, sizeof(name), "Test.Identity.%lu", GetCurrentProcessId());
  ASSERT_EQ(TakeInstanceIdentity(name, window), 1);
  EXPECT_TRUE(HoldsInstanceIdentity());
  char title[512] = {};
  GetWindowTextA(window, title, sizeof(title));
  EXPECT_EQ(std::string(title), VYNCCInstanceIdentityText(name));
  EXPECT_EQ(GetInstanceIdentity(), VYNCCInstanceIdentityText(name));

  EXPECT_EQ(delivery->Deliver(nullptr, "VYNOnVYNCCInstanceMsg", 0, &argument, 1, &result, ContainerPointer()),
            kInstanceTookOver);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, kInstanceTookOver);
  // Other events pass through untouched.
  VariantClear(&result);
  EXPECT_EQ(delivery->Deliver(nullptr, "VYNOnCloseWindow", 0, nullptr, 0, &result, ContainerPointer()),
            kPageAnswerNoContainer);
  EXPECT_EQ(page.last, "VYNOnCloseWindow");

  // Closed while the window still exists, since closing also clears that window's title.
  CloseInstanceIdentity();
  EXPECT_FALSE(HoldsInstanceIdentity());
  EXPECT_EQ(GetInstanceIdentity(), "");
  // Both hand-over deliveries share this argument, so its string is freed only here.
  VariantClear(&argument);
  DestroyWindow(window);
}

}  // namespace
